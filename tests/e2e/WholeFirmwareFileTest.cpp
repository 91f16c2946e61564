// Firmware files that stop short, cut off or broken by a failed read: nothing of
// them reaches the module, the import never reports success, and the module's
// own bytes are programmed back.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

}  // namespace
