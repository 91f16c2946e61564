/*
 * Tests how a SimModule is kept in a folder: module.conf for its configuration, one regionN.bin
 * per region for memory, and reports.log with one hex line per received report. Each test gets its
 * own folder under the gtest temporary directory, named by test and process id and removed before
 * and after. Load reads a folder into a module, Save writes one back, and after WriteThroughTo
 * every report received updates the region files and the log as it acts. A configuration line that
 * is not understood makes the module absent, and a report the folder cannot keep is refused.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SimModule.h"
#include "ToolRun.h"

namespace {

using sim::FaultKind;
using sim::SimModule;

class SimStoreTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id stops two processes running the same test from sharing a folder.
        folder = ::testing::TempDir() + "simstore-" + info->name() + "-" + std::to_string(getpid());
        // A folder left by an earlier run is cleared, so every test starts from nothing.
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<std::string> LogLines() const
    {
        std::ifstream in(folder + "/reports.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    void WriteConf(const std::string& text) const
    {
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is closed and flushed before the next statement
        // reads it.
        std::ofstream(folder + "/module.conf") << text;
    }
};

void Send(SimModule& module, uint8_t command, uint32_t address = 0, uint8_t size = 0)
{
    // Each report carries 0x5A as its one data byte, right-aligned; with a size of 1, a program
    // report writes that byte.
    sim::Report report = sim::MakeReport(command, address, size, {0x5A});
    module.Write(report.data(), report.size());
}

// Compares field by field, and a length mismatch stops the comparison before the region or fault
// lists are indexed.
void ExpectSameConfig(const sim::ModuleConfig& a, const sim::ModuleConfig& b)
{
    EXPECT_EQ(a.present, b.present);
    EXPECT_EQ(a.openFails, b.openFails);
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.bytesPerPacket, b.bytesPerPacket);
    EXPECT_EQ(a.extendedInfoMarker, b.extendedInfoMarker);
    ASSERT_EQ(a.regions.size(), b.regions.size());
    for (size_t i = 0; i < a.regions.size(); ++i) {
        EXPECT_EQ(a.regions[i].type, b.regions[i].type) << i;
        EXPECT_EQ(a.regions[i].address, b.regions[i].address) << i;
        EXPECT_EQ(a.regions[i].length, b.regions[i].length) << i;
    }
    ASSERT_EQ(a.faults.size(), b.faults.size());
    for (size_t i = 0; i < a.faults.size(); ++i) {
        EXPECT_EQ(a.faults[i].kind, b.faults[i].kind) << i;
        EXPECT_EQ(a.faults[i].index, b.faults[i].index) << i;
        EXPECT_EQ(a.faults[i].value, b.faults[i].value) << i;
    }
    EXPECT_EQ(a.stuckBytes, b.stuckBytes);
    EXPECT_EQ(a.driftBytes, b.driftBytes);
}

TEST_F(SimStoreTest, SaveAndLoadKeepConfigurationMemoryAndReports)
{
    SimModule saved = SimModule::RxModule();
    saved.config.present = false;
    saved.config.openFails = true;
    saved.config.family = 4;
    saved.config.bytesPerPacket = 56;
    saved.config.extendedInfoMarker = 0;
    // A type 3 region of 0x1000000 bytes, the 16 MiB the module stores, so the largest region file
    // is saved and loaded back.
    saved.config.regions.push_back({3, 0x300000, 0x1000000});  // as long as a module folder takes
    saved.config.faults = {{FaultKind::WriteError, 7, 0},  {FaultKind::ReadError, 8, 0},
                           {FaultKind::NoAnswer, 9, 0},    {FaultKind::WrongEcho, 10, 3},
                           {FaultKind::BadCount, 11, 200}, {FaultKind::WriteZero, 12, -1}};
    saved.config.stuckBytes = {0x1004, 0xF00010};
    // 0xFFFFFFFF checks that the largest 32-bit address survives the text form.
    saved.config.driftBytes = {0xFFFFFFFF};
    saved.ResetMemory();
    // Family 4 doubles program storage, so the last byte of the 0xF000 region is at 0x1E000 - 1.
    saved.memory[0][0x1E000 - 1] = 0x42;
    saved.memory[3][5] = 0;
    Send(saved, sim::CmdQuery);
    Send(saved, sim::CmdGetData, 0xF00000, 58);
    ASSERT_TRUE(saved.Save(folder));

    SimModule loaded;
    ASSERT_TRUE(loaded.Load(folder));
    ExpectSameConfig(loaded.config, saved.config);
    EXPECT_EQ(loaded.memory, saved.memory);
    EXPECT_EQ(loaded.reportLog, saved.reportLog);
    ASSERT_EQ(LogLines().size(), 2u);
    // A log line is the 65 report bytes in hex: 00 for the report id, 07 for the command, the
    // address 00 00 F0 00 low byte first, and 3A for 58. Then come 57 zero bytes as 114 digits and
    // the data byte 5A, 130 digits in all.
    EXPECT_EQ(LogLines()[1], "00070000F0003A" + std::string(114, '0') + "5A");
}

TEST_F(SimStoreTest, ReportsReceivedAfterLoadingAreAppendedOnce)
{
    SimModule first = SimModule::TxModule();
    Send(first, sim::CmdQuery);
    ASSERT_TRUE(first.Save(folder));

    SimModule second;
    ASSERT_TRUE(second.Load(folder));
    // These reports are received after loading, so the next Save appends just them.
    Send(second, sim::CmdErase);
    Send(second, sim::CmdProgram, 0x1000, 1);
    ASSERT_TRUE(second.Save(folder));
    // A second Save with nothing new must not write the same reports again.
    ASSERT_TRUE(second.Save(folder));
    Send(second, sim::CmdProgramComplete);
    ASSERT_TRUE(second.Save(folder));
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 4), "0002");
    EXPECT_EQ(lines[1].substr(0, 4), "0004");
    EXPECT_EQ(lines[3].substr(0, 4), "0006");

    SimModule third;
    ASSERT_TRUE(third.Load(folder));
    EXPECT_EQ(third.reportLog, second.reportLog);
    EXPECT_EQ(third.memory[0][0], 0x5A);  // erased, then programmed

    // A module from elsewhere replaces the folder's log with its own.
    ASSERT_TRUE(SimModule::TxModule().Save(folder));
    EXPECT_TRUE(LogLines().empty());
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary; the result is empty when the file does not open.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A run cut off at any report leaves the folder as it left the module: nothing
// waits for a save at the end.
TEST_F(SimStoreTest, AModuleWrittenThroughStoresEachReportAsItActs)
{
    SimModule stored = SimModule::TxModule();
    // A drift byte at program address 0x1010, offset 0x10, which the program report below also
    // sets.
    stored.config.driftBytes = {0x1010};
    ASSERT_TRUE(stored.Save(folder));
    // WriteThroughTo rewrites every region file from memory at once, so this file matches the
    // loaded EEPROM before any report arrives.
    std::ofstream(folder + "/region1.bin", std::ios::trunc) << "short";  // completed from the module as loaded

    SimModule module;
    ASSERT_TRUE(module.Load(folder));
    ASSERT_TRUE(module.WriteThroughTo(folder));
    std::vector<uint8_t> eeprom = module.memory[1];
    EXPECT_EQ(FileBytes(folder + "/region1.bin"), eeprom);

    Send(module, sim::CmdErase);
    // The erase reaches region0.bin and region2.bin without a Save, and the log already holds its
    // line.
    EXPECT_EQ(FileBytes(folder + "/region0.bin"), std::vector<uint8_t>(0xF000, 0xFF));
    EXPECT_EQ(FileBytes(folder + "/region2.bin"), std::vector<uint8_t>(8, 0xFF));
    ASSERT_EQ(LogLines().size(), 1u);

    Send(module, sim::CmdProgram, 0x1010, 1);
    Send(module, sim::CmdProgram, 0xF00020, 1);
    Send(module, sim::CmdProgramComplete);  // the drift byte, now 0x5A, counts up
    std::vector<uint8_t> program(0xF000, 0xFF);
    // Flash ANDs 0x5A into the erased 0xFF, giving 0x5A, and the program-complete raises the drift
    // byte to 0x5B.
    program[0x10] = 0x5B;
    eeprom[0x20] = 0x5A;
    EXPECT_EQ(FileBytes(folder + "/region0.bin"), program);
    EXPECT_EQ(FileBytes(folder + "/region1.bin"), eeprom);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 4), "0006");

    SimModule next;
    ASSERT_TRUE(next.Load(folder));
    // A module loaded from the folder now matches the live one, though no Save was called.
    EXPECT_EQ(next.memory, module.memory);
    EXPECT_EQ(next.reportLog, module.reportLog);
}

// hid_write's result for each of `count` queries.
std::vector<int> WriteQueries(SimModule& module, int count)
{
    std::vector<int> results;
    for (int i = 0; i < count; ++i) {
        sim::Report report = sim::MakeReport(sim::CmdQuery);
        results.push_back(module.Write(report.data(), report.size()));
    }
    return results;
}

// A folder's fault strikes the same report of every run, however long the log of earlier runs.
TEST_F(SimStoreTest, FaultIndexCountsTheReportsOfTheRun)
{
    SimModule used = SimModule::TxModule();
    WriteQueries(used, 3);
    ASSERT_TRUE(used.Save(folder));
    // The fault line is appended after the saved configuration, so it is read last and adds to the
    // faults.
    std::ofstream(folder + "/module.conf", std::ios::app) << "fault=write_error 2 0\n";

    // The first two queries pass with 65 and the third hits the fault at index 2, counted from
    // this run's first report even though the log already holds three.
    const std::vector<int> thirdFails = {65, 65, -1};
    SimModule second;
    ASSERT_TRUE(second.Load(folder));
    EXPECT_EQ(WriteQueries(second, 3), thirdFails);
    ASSERT_TRUE(second.Save(folder));

    SimModule third;
    ASSERT_TRUE(third.Load(folder));
    EXPECT_EQ(third.reportLog, second.reportLog);  // every run's reports: 3, then the 2 received
    // The refused third report was never received, so the log holds 3 + 2.
    EXPECT_EQ(third.reportLog.size(), 5u);
    EXPECT_EQ(WriteQueries(third, 3), thirdFails);
}

TEST_F(SimStoreTest, LoadReadsAHandMadeModuleAndNeedsAConfiguration)
{
    SimModule module = SimModule::TxModule();
    // Without module.conf, Load fails and leaves the module's configuration as it was.
    EXPECT_FALSE(module.Load(folder));
    EXPECT_EQ(module.config.regions.size(), 3u);

    // Blank lines, lines of spaces and tabs, comments whether indented or not, and CR line ends
    // are all ignored; numbers may be decimal or 0x hex.
    WriteConf("# a hand-made module\n"
              "\n"
              "\r\n"
              "  \t \n"
              "  # an indented comment\n"
              "present=1\r\n"
              "family=0x2\n"
              "region=1 4096 0x100\n"
              "region=2 0xF00000 0x10\r\n"
              "fault=no_answer 3 0\n"
              "fault=write_zero 5 -1\n"
              "fault=write_late 1 250\n"
              "stuck=0x1001\n");
    std::ofstream(folder + "/region1.bin") << "AB";
    // Log lines must be 130 hex digits: "00" is too short and the "zz" line is not hex, so only
    // the zero line, the '1' line and the CRLF '2' line become reports.
    std::ofstream(folder + "/reports.log") << "00\n" + std::string(130, '0') + "\nzz" + std::string(128, '0') + "\n" +
                                                  std::string(130, '1') + "\r\n" + std::string(130, '2') + "\r\n";
    ASSERT_TRUE(module.Load(folder));
    EXPECT_TRUE(module.config.present);
    EXPECT_EQ(module.config.family, 2);
    // Keys not given keep the default module's values: 58 bytes per packet and the 0xA5 marker.
    EXPECT_EQ(module.config.bytesPerPacket, 58);
    EXPECT_EQ(module.config.extendedInfoMarker, 0xA5);
    // The given regions replace the default list rather than adding to it.
    ASSERT_EQ(module.config.regions.size(), 2u);
    EXPECT_EQ(module.config.regions[0].address, 0x1000u);
    EXPECT_EQ(module.config.regions[1].type, sim::RegionEeprom);
    EXPECT_EQ(module.config.regions[1].length, 0x10u);
    ASSERT_EQ(module.config.faults.size(), 3u);
    EXPECT_EQ(module.config.faults[1].kind, FaultKind::WriteZero);
    EXPECT_EQ(module.config.faults[1].value, -1);
    EXPECT_EQ(module.config.faults[2].kind, FaultKind::WriteLate);
    EXPECT_EQ(module.config.faults[2].value, 250);
    EXPECT_EQ(module.config.stuckBytes, std::vector<uint32_t>{0x1001});
    // There is no region0.bin, so 0x100 addresses at family 2 give 0x200 bytes of 0xFF.
    EXPECT_EQ(module.memory[0], std::vector<uint8_t>(0x200, 0xFF));  // family 2: two bytes per address
    ASSERT_EQ(module.memory[1].size(), 16u);
    EXPECT_EQ(module.memory[1][0], 'A');
    EXPECT_EQ(module.memory[1][1], 'B');
    // The region file gives its two bytes, and the rest of this 16-byte region is 0xFF.
    EXPECT_EQ(module.memory[1][2], 0xFF);
    ASSERT_EQ(module.reportLog.size(), 3u);
    // The line of '2' digits gives 0x22 in every byte, byte 64 included.
    EXPECT_EQ(module.reportLog[2][64], 0x22);
}

// A line that is not understood is never skipped: a user would believe a fault
// is set that the module never took. The module is then absent, and says why.
TEST_F(SimStoreTest, ALineNotUnderstoodNamesItselfAndLeavesTheModuleAbsent)
{
    // Values out of range are rejected as firmly as bad syntax: a count of 314 or an echo of 256
    // does not fit a byte, nor does type 0x101, and a length of 0x1000001 is over the 16 MiB a
    // region stores.
    const char* const badLines[] = {
        "packet=300",
        "marker=",
        "present=yes",
        "region=2 0x1000000000 4",
        "region=4 0x200000",
        "region=4 0x200000 8 9",
        "fault=wrong_echo x 1",
        "fault=bogus 1 1",
        "fault=write_error 2",
        "fault=no_answer",
        "drift=-4",
        "fault=bad_count 2 314",
        "fault=wrong_echo 2 256",
        "fault=write_error -1 0",
        "fault=write_zero 2 -2",
        "fault=write_late 2 -1",
        "region=0x101 0x1000 0x100",
        "region=0x1FF 0x1000 0x100",
        "region=1 0x20000 0x1000001",
        "region=none",
        "garbage without equals",
        "=",
        "unknown=1",
    };
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        WriteConf(std::string("family=1\nregion=1 0x1000 0x100\n# fine so far\n") + bad + "\nstuck=0x1001\n");
        SimModule module = SimModule::TxModule();
        testing::internal::CaptureStderr();
        // Load still succeeds, because the folder was read; only the module is marked absent.
        ASSERT_TRUE(module.Load(folder));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(module.config.present);
        EXPECT_TRUE(module.config.regions.empty());
        EXPECT_TRUE(module.config.stuckBytes.empty());
        // The message names the file, the line number and the line exactly as written.
        EXPECT_EQ(message, "olmsim: " + folder +
                               "/module.conf line 4 is not understood, so the module is not present: " + bad + "\n");
    }
}

// The query lists at most six regions, and a folder may not ask for more bytes
// than the module holds, whichever line comes first.
TEST_F(SimStoreTest, RegionsFitTheQueryAndWhatTheModuleHolds)
{
    struct Case {
        const char* conf;
        int badLine;  // 0: understood
    };
    const Case cases[] = {
        {"region=1 0x1000 0x100\nregion=2 0xF00000 0x100\nregion=3 0x300000 4\nregion=4 0x200000 8\n"
         "region=3 0x300004 4\nregion=3 0x300008 4\nregion=3 0x30000C 4\n",
         7},
        {"region=1 0x1000 0x800001\nfamily=2\n", 1},
        {"region=1 0x1000 0x800000\nfamily=2\n", 0},
        {"region=2 0xF00000 0x1000000\nfamily=2\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf);
        WriteConf(c.conf);
        SimModule module;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(module.Load(folder));
        const std::string message = testing::internal::GetCapturedStderr();
        // A clean load prints nothing on standard error.
        EXPECT_EQ(module.config.present, c.badLine == 0);
        if (c.badLine != 0)
            EXPECT_NE(message.find("line " + std::to_string(c.badLine) + " is not understood"), std::string::npos)
                << message;
        else
            EXPECT_EQ(message, "");
    }
}

// A new folder given only a fault is the default module with that fault.
TEST_F(SimStoreTest, KeysNotGivenTakeTheDefaultModulesValues)
{
    const SimModule tx = SimModule::TxModule();
    WriteConf("fault=write_error 2 0\n");
    SimModule module;
    ASSERT_TRUE(module.Load(folder));
    EXPECT_TRUE(module.config.present);
    ASSERT_EQ(module.config.faults.size(), 1u);
    // The expected configuration is the TX module's, with only the faults swapped for those
    // loaded.
    ExpectSameConfig(module.config, [&] {
        sim::ModuleConfig wanted = tx.config;
        wanted.faults = module.config.faults;
        return wanted;
    }());
    EXPECT_EQ(module.memory, tx.memory);

    // A region file gives the bytes it holds; the default module's stand past them.
    std::ofstream(folder + "/region1.bin") << "AB";
    // Loading again into the same object re-reads the folder, which now has the region file.
    ASSERT_TRUE(module.Load(folder));
    std::vector<uint8_t> record = tx.memory[1];
    record[0] = 'A';
    record[1] = 'B';
    EXPECT_EQ(module.memory[1], record);

    // A module that lists no region is had by saying so, and is kept so.
    WriteConf("region=none\n");
    // region=none replaces the default list with an empty one.
    ASSERT_TRUE(module.Load(folder));
    EXPECT_TRUE(module.config.regions.empty());
    // Save must write the empty list in a form that Load reads back as empty, not as the defaults.
    ASSERT_TRUE(module.Save(folder));
    SimModule again = SimModule::TxModule();
    ASSERT_TRUE(again.Load(folder));
    // A module with no regions stays present.
    EXPECT_TRUE(again.config.present);
    EXPECT_TRUE(again.config.regions.empty());
}

// Each kind of the enum has its row, and the folder reads and writes every value the row allows and no other.
TEST_F(SimStoreTest, EveryFaultKindHasARowTheFolderReadsAndWrites)
{
    // FaultKind::Count bounds the loop, so a kind added to the enum without a row fails here.
    for (int k = 0; k < static_cast<int>(FaultKind::Count); ++k) {
        SCOPED_TRACE(k);
        const FaultKind kind = static_cast<FaultKind>(k);
        const sim::FaultKindRow* row = sim::FaultKindRowOf(kind);
        ASSERT_NE(row, nullptr) << "a fault kind without a row";
        // FaultKindTable must be indexed by the enum value, and looking a row up by its name must
        // return that same row.
        ASSERT_EQ(&sim::FaultKindTable[k], row) << "rows out of the enum's order";
        ASSERT_EQ(sim::FaultKindRowNamed(row->name), row);

        SimModule saved = SimModule::TxModule();
        // Index 0 and INT_MAX, with the row's lowest and highest values, test both ends of the
        // index and value ranges.
        saved.config.faults = {{kind, 0, row->lowestValue}, {kind, INT_MAX, row->highestValue}};
        ASSERT_TRUE(saved.Save(folder));
        SimModule loaded;
        ASSERT_TRUE(loaded.Load(folder));
        ExpectSameConfig(loaded.config, saved.config);

        // The bounds are computed in long long, so one past INT_MIN or INT_MAX does not overflow.
        for (long long beyond : {static_cast<long long>(row->lowestValue) - 1, row->highestValue + 1LL}) {
            WriteConf(std::string("fault=") + row->name + " 1 " + std::to_string(beyond) + "\n");
            testing::internal::CaptureStderr();
            ASSERT_TRUE(loaded.Load(folder));
            // The message is captured and dropped; only the module's absence is checked here.
            testing::internal::GetCapturedStderr();
            EXPECT_FALSE(loaded.config.present) << beyond;
        }
    }
}

// A report the folder cannot keep is not received: the write fails, the module
// and its folder stay as they were, and the file is named once.
TEST_F(SimStoreTest, AReportTheFolderCannotKeepIsNotReceived)
{
    struct Breakage {
        const char* name;
        const char* file;
        bool symlinkToFull;  // else a folder in its place: it does not open for writing
    };
    const Breakage breakages[] = {
        {"region file that does not open", "region1.bin", false},
        {"log that does not open", "reports.log", false},
        {"log on a full disk, after the region file took the bytes", "reports.log", true},
        {"region file on a full disk", "region1.bin", true},
    };
    for (const Breakage& breakage : breakages) {
        SCOPED_TRACE(breakage.name);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(SimModule::TxModule().Save(folder));
        SimModule module;
        ASSERT_TRUE(module.Load(folder));
        ASSERT_TRUE(module.WriteThroughTo(folder));
        // A first query reaches the log before the breakage, so the log holds one line to compare
        // against.
        Send(module, sim::CmdQuery);
        const std::vector<uint8_t> regionBefore = FileBytes(folder + "/region1.bin");
        const std::vector<std::vector<uint8_t>> memoryBefore = module.memory;
        const std::string path = folder + "/" + breakage.file;
        const std::string kept = folder + "/kept";
        // The real file is moved aside and replaced, either by a symlink to /dev/full, where
        // writes fail for lack of space, or by a folder, which does not open for writing.
        std::filesystem::rename(path, kept);
        if (breakage.symlinkToFull)
            std::filesystem::create_symlink("/dev/full", path);
        else
            std::filesystem::create_directory(path);

        testing::internal::CaptureStderr();
        sim::Report program = sim::MakeReport(sim::CmdProgram, 0xF00020, 3, {0x5A, 0x5B, 0x5C});
        // Both tries fail with -1, yet standard error gets a single line naming the broken file.
        EXPECT_EQ(module.Write(program.data(), program.size()), -1);
        EXPECT_EQ(module.Write(program.data(), program.size()), -1);
        const std::string message = testing::internal::GetCapturedStderr();
        // Neither memory nor the log took the refused report.
        EXPECT_EQ(module.memory, memoryBefore);
        EXPECT_EQ(module.reportLog.size(), 1u);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "named more than once: " << message;

        std::filesystem::remove(path);
        std::filesystem::rename(kept, path);
        // Even in the case where the log failed after the region file took the bytes, that file is
        // back to its earlier bytes.
        EXPECT_EQ(FileBytes(folder + "/region1.bin"), regionBefore);
        EXPECT_EQ(LogLines().size(), 1u);
        // Once the folder takes it again, the same report is the next one received.
        EXPECT_EQ(module.Write(program.data(), program.size()), 65);
        EXPECT_EQ(FileBytes(folder + "/region1.bin")[0x20], 0x5A);
        EXPECT_EQ(LogLines().size(), 2u);
    }
}

// Save writes whole files by renaming and module.conf last: one it cannot finish
// leaves no module behind and no temporary file.
TEST_F(SimStoreTest, ASaveThatFailsLeavesNoModuleAndNoTemporaryFile)
{
    // A folder in the place of region1.bin makes Save fail on that file.
    std::filesystem::create_directories(folder + "/region1.bin");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SimModule::TxModule().Save(folder));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(folder + "/region1.bin"), std::string::npos);
    // Only region0.bin, written before the failure, and the blocking folder remain: there is no
    // module.conf and no temporary file.
    EXPECT_EQ(testsupport::FolderNames(folder), (std::vector<std::string>{"region0.bin", "region1.bin"}));
    SimModule module;
    // Without module.conf, the folder holds no module to load.
    EXPECT_FALSE(module.Load(folder));
}

}  // namespace
