// Firmware files that stop short, cut off or broken by a failed read, or that
// change while they are read: nothing of them reaches the module, the import
// never reports success, and the module's own bytes are programmed back. A read
// interrupted by a signal, or a file renamed over while it is read, loads whole.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::TakeModule;

namespace {

const std::string RegionCount = "Total Programmable Regions Reported by Device:  3";

// A firmware file with CR LF line ends, where each of its lines starts, and the
// segment changes its import prints, in file order.
struct CrLfFile {
    Transcript records;
    std::string text;
    std::vector<size_t> lineStarts;
    Transcript segmentLines;

    explicit CrLfFile(const Firmware& firmware) : records(firmware.Records()), segmentLines(firmware.ImportLines())
    {
        segmentLines.pop_back();  // the success line
        for (const std::string& record : records) {
            lineStarts.push_back(text.size());
            text += record + "\r\n";
        }
    }
    // The offset just after the checksum of line `line`.
    size_t ChecksumEnd(size_t line) const { return lineStarts[line] + records[line].size(); }
};

// What "-f F -p -v" prints on the default TX module when the import fails after
// handling the first `handledLines` lines of the file: their segment changes,
// the broken-file lines, then the run as it goes on with the module's own bytes.
Transcript BrokenLoad(const CrLfFile& file, size_t handledLines)
{
    const size_t segmentsHandled =
        static_cast<size_t>(std::count_if(file.records.begin(), file.records.begin() + static_cast<long>(handledLines),
                                          [](const std::string& record) { return record.compare(7, 2, "04") == 0; }));
    const Transcript segmentLines(file.segmentLines.begin(),
                                  file.segmentLines.begin() + static_cast<long>(segmentsHandled));
    const sim::SimModule module = sim::SimModule::TxModule();
    return Join({ProgressLines,
                 {RegionCount},
                 segmentLines,
                 {"Error in hex file.",
                  "Please make sure the firware image supplied was designed for the device to be programmed.",
                  "Module Erase, Program, Verify Completed Successfully."},
                 TxInformation().Lines(),
                 DumpLines(module.memory[EepromRegion])});
}

void ExpectModuleUnchanged(const std::string& folder)
{
    const sim::SimModule before = sim::SimModule::TxModule();
    EXPECT_EQ(testsupport::FirstDifference(TakeModule(folder), before.memory), "");
}

struct CutCase {
    const char* name;
    size_t charactersAfterChecksum;  // 0: right after it, 1: after its CR, 2: after its LF
};

// clang-format off
const CutCase CutCases[] = {
    {"AfterChecksum", 0},
    {"AfterCarriageReturn", 1},
    {"AfterLineFeed", 2},
};
// clang-format on

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutFirmwareFile : public testing::TestWithParam<CutCase> {};

// RX firmware on a TX module is the dangerous one: its user ID comes late in the
// file, so a load that took a cut file for whole would never see it.
TEST_P(CutFirmwareFile, EveryCutBeforeTheEndRecordLeavesTheModuleAsItWas)
{
    const CutCase& c = GetParam();
    for (const auto& [kind, firmware] : {std::pair{"rx", RxFirmware()}, std::pair{"tx", TxFirmware()}}) {
        const CrLfFile file(firmware);
        for (size_t line = 0; line + 1 < file.records.size(); ++line) {
            SCOPED_TRACE(std::string(kind) + " firmware cut at line " + std::to_string(line));
            const std::string folder = ModuleFolder("cut", sim::SimModule::TxModule());
            const std::string path = testsupport::WriteFile(
                folder, "fw.hex", file.text.substr(0, file.ChecksumEnd(line) + c.charactersAfterChecksum));
            EXPECT_EQ(RunLines({"-f", path, "-p", "-v"}, folder), BrokenLoad(file, line + 1));
            ExpectModuleUnchanged(folder);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CutFirmwareFile, testing::ValuesIn(CutCases), testsupport::CaseName());

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads of the file fail from a byte on, as on a bad sector: every line the reader
// did not finish before the failure is lost, and the import must not take the rest
// for the whole file.
TEST(FailedFileRead, NeverPassesForTheEndOfTheFile)
{
    const CrLfFile file(RxFirmware());
    const size_t twelfth = 11;
    struct Case {
        const char* name;
        size_t badByte;
        size_t handledLines;
    };
    const Case cases[] = {
        {"first byte", 0, 0},
        {"inside the twelfth line", file.lineStarts[twelfth] + 5, twelfth},
        {"after the twelfth line's checksum", file.ChecksumEnd(twelfth), twelfth},
        {"after its carriage return", file.ChecksumEnd(twelfth) + 1, twelfth},
        {"after its line feed", file.ChecksumEnd(twelfth) + 2, twelfth + 1},
        {"after the user ID's line", file.lineStarts.back(), file.records.size() - 1},
        {"inside the end record", file.lineStarts.back() + 10, file.records.size() - 1},
        {"after the end record's checksum", file.ChecksumEnd(file.records.size() - 1), file.records.size() - 1},
        {"after the end record's carriage return", file.ChecksumEnd(file.records.size() - 1) + 1,
         file.records.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = ModuleFolder("readfault", sim::SimModule::TxModule());
        const std::string path = testsupport::WriteFile(folder, "fw.hex", file.text);
        const std::string log = folder + "/read-faults.log";
        const testsupport::RunResult run = testsupport::RunOlmtool(
            {"-f", path, "-p", "-v"}, folder, 120, testsupport::ReadFailsFrom(path, static_cast<long>(c.badByte), log));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(testsupport::Lines(run.out), BrokenLoad(file, c.handledLines));
        EXPECT_NE(ReadText(log), "") << "the read fault was never met";
        ExpectModuleUnchanged(folder);
    }
}

// The TX firmware built again: the same records at the same addresses, other
// program bytes, so that text cut from the one and the other holds every checksum.
Firmware SecondBuild()
{
    Firmware firmware = TxFirmware();
    for (uint8_t& byte : firmware.program) {
        byte = static_cast<uint8_t>(~byte);
    }
    return firmware;
}

// What "-f F -p -v" prints on the default TX module when it loads `firmware`.
Transcript TxLoad(const Firmware& firmware)
{
    Information info = TxInformation();
    info.mode = "Normal_High_Speed_Diag.";
    info.userId = "02.05.00.01";
    const sim::SimModule module = sim::SimModule::TxModule();
    return Join({ProgressLines,
                 {RegionCount},
                 firmware.ImportLines(),
                 {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01",
                  "Module Erase, Program, Verify Completed Successfully."},
                 info.Lines(),
                 DumpLines(MergedRecord(module.memory[EepromRegion], firmware.record))});
}

// The default TX module's memory once `firmware` is loaded.
std::vector<std::vector<uint8_t>> TxMemoryAfterLoading(const Firmware& firmware)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    std::vector<std::vector<uint8_t>> memory = module.memory;
    std::copy(firmware.program.begin(), firmware.program.end(), memory[ProgramRegion].begin());
    memory[EepromRegion] = MergedRecord(module.memory[EepromRegion], firmware.record);
    memory[UserIdRegion] = firmware.userId;
    return memory;
}

// Writes folder/fw.hex with times long past, so that a rewrite in the clock
// tick of this write still shows.
std::string WriteFileOfLongAgo(const std::string& folder, const std::string& text)
{
    const std::string path = testsupport::WriteFile(folder, "fw.hex", text);
    const timespec longAgo[2] = {{86400, 0}, {86400, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
    return path;
}

// A file that changes while it is read may hand the import the first lines of one
// build and the rest of another, every checksum holding. Rewritten in place, it is
// refused, also when its size and times stay as they were; a file renamed over the
// name leaves the one being read whole, and that one loads, as does a file whose
// read a signal interrupts or that is rewritten with its own bytes.
TEST(FileChangedWhileRead, IsRefusedUnlessTheOldFileIsReadWhole)
{
    using testsupport::FileFault;
    const Firmware build = TxFirmware();
    const CrLfFile file(build);
    const std::string secondText = CrLfFile(SecondBuild()).text;
    ASSERT_EQ(secondText.size(), file.text.size());
    // Inside the address field, which the two builds share.
    const size_t insideALine = file.lineStarts[2] + 5;
    ASSERT_EQ(file.text.compare(file.lineStarts[2], 9, secondText, file.lineStarts[2], 9), 0);
    // Each seam gives a file of neither build.
    ASSERT_NE(file.text.compare(0, file.lineStarts[1], secondText, 0, file.lineStarts[1]), 0);
    ASSERT_NE(file.text.compare(file.lineStarts[2], std::string::npos, secondText, file.lineStarts[2]), 0);
    struct Case {
        const char* name;
        std::optional<FileFault> fault;
        size_t offset;
        bool refused;
        bool rewrittenWithItself = false;  // the rewrite's source holds the file's own bytes
    };
    const Case cases[] = {
        {"left alone", std::nullopt, 0, false},
        {"rewritten at a line start", FileFault::RewriteInPlace, file.lineStarts[1], true},
        {"rewritten inside a line", FileFault::RewriteInPlace, insideALine, true},
        {"rewritten with its times set back", FileFault::RewriteKeepingTimes, insideALine, true},
        // Size and times as they were: only the bytes show it.
        {"rewritten within one clock tick at a line start", FileFault::RewriteWithinTick, file.lineStarts[1], true},
        {"rewritten within one clock tick inside a line", FileFault::RewriteWithinTick, insideALine, true},
        {"rewritten within one clock tick with its own bytes", FileFault::RewriteWithinTick, insideALine, false, true},
        // The status-change time moves together with the link count, as in a rename over it.
        {"rewritten with its times set back and given a second name", FileFault::RewriteLinkedKeepingTimes, insideALine,
         true},
        {"renamed over at a line start", FileFault::RenameOver, file.lineStarts[1], false},
        {"renamed over inside a line", FileFault::RenameOver, insideALine, false},
        {"interrupted at the first byte", FileFault::InterruptOnce, 0, false},
        {"interrupted inside a line", FileFault::InterruptOnce, insideALine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = ModuleFolder("changed", sim::SimModule::TxModule());
        const std::string path = WriteFileOfLongAgo(folder, file.text);
        const std::string source =
            testsupport::WriteFile(folder, "second.hex", c.rewrittenWithItself ? file.text : secondText);
        const std::string log = folder + "/file-faults.log";
        const testsupport::Preload preload =
            c.fault ? testsupport::FileFaultAt(*c.fault, path, static_cast<long>(c.offset), log, source)
                    : testsupport::Preload{};
        const testsupport::RunResult run = testsupport::RunOlmtool({"-f", path, "-p", "-v"}, folder, 120, preload);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(testsupport::Lines(run.out), c.refused ? BrokenLoad(file, file.records.size()) : TxLoad(build));
        if (c.fault) {
            EXPECT_EQ(testsupport::Lines(ReadText(log)).size(), 1u) << "the fault was not met once";
        }
        const sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(testsupport::FirstDifference(after, c.refused ? sim::SimModule::TxModule().memory
                                                                : TxMemoryAfterLoading(build)),
                  "");
    }
}

// A file none of whose bytes falls into a range of the module, rewritten in place
// while it is read: refused as a broken file is, not taken for a file made for
// another device, since what it held may come from either version.
TEST(FileChangedWhileRead, IsRefusedEvenWhenNoByteFallsIntoARange)
{
    // Data below the program memory, which starts at 0x1000.
    const auto belowProgramMemory = [](uint8_t fill) {
        return HexText(Join({DataRecords(0x0000, std::vector<uint8_t>(64, fill)), {EndRecord()}}));
    };
    const std::string text = belowProgramMemory(0x11);
    // "-f F -p -v" on a fresh TX module with `content` as F, rewritten after its first line when `rewritten`.
    const auto load = [&](const std::string& content, bool rewritten) {
        const std::string folder = ModuleFolder("outside", sim::SimModule::TxModule());
        const std::string path = WriteFileOfLongAgo(folder, content);
        const std::string log = folder + "/file-faults.log";
        const testsupport::Preload rewrite = testsupport::FileFaultAt(
            testsupport::FileFault::RewriteInPlace, path, static_cast<long>(text.find('\n') + 1), log,
            testsupport::WriteFile(folder, "second.hex", belowProgramMemory(0x22)));
        const testsupport::RunResult run = testsupport::RunOlmtool({"-f", path, "-p", "-v"}, folder, 120,
                                                                   rewritten ? rewrite : testsupport::Preload{});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (rewritten) {
            EXPECT_EQ(testsupport::Lines(ReadText(log)).size(), 1u) << "the rewrite was not met once";
        }
        ExpectModuleUnchanged(folder);
        return testsupport::Lines(run.out);
    };
    const Transcript leftAlone = load(text, false);
    // The same lines without their end record: a broken file.
    const Transcript broken = load(text.substr(0, text.size() - EndRecord().size() - 1), false);
    ASSERT_NE(leftAlone, broken);
    EXPECT_EQ(load(text, true), broken);
}

}  // namespace
