// The simulated module's folder stands for the module: what a user writes into
// it is the module they get, what the folder cannot keep the module does not
// take, and what no report changed stays as the user left it.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FaultRuns.h"
#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::RunOlmtool;
using testsupport::RunResult;
using testsupport::TakeModule;
using testsupport::WriteFile;

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : testsupport::FolderNames(folder))
        contents[name] = FileText(folder + "/" + name);
    return contents;
}

std::string Bytes(const std::vector<uint8_t>& bytes, size_t count)
{
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The example of the simulated module's README, on a folder just made: the
// default module, whose third report fails.
TEST(ModuleFolder, AFaultAloneOnANewFolderStrikesTheDefaultModule)
{
    const std::string folder = testsupport::MakeTempFolder("new-with-fault");
    WriteFile(folder, "module.conf", "fault=write_error 2 0\n");
    const Reference faulty = RunOnFreshModule(
        {"-i"}, faultruns::WithFaults(sim::SimModule::TxModule(), {{sim::FaultKind::WriteError, 2, 0}}));
    ASSERT_NE(faulty.lines, RunOnFreshModule({"-i"}).lines);
    EXPECT_EQ(RunLines({"-i"}, folder), faulty.lines);
    EXPECT_EQ(TakeModule(folder).reportLog, faulty.after.reportLog);
}

// The demo's first run: a folder that is not there yet is made and holds the default module.
TEST(ModuleFolder, AFolderNotYetMadeIsTheDefaultModule)
{
    const std::string folder = testsupport::MakeTempFolder("parent") + "/module";
    EXPECT_EQ(RunLines({"-i"}, folder), RunOnFreshModule({"-i"}).lines);
    EXPECT_EQ(testsupport::FirstDifference(TakeModule(folder), sim::SimModule::TxModule().memory), "");
}

// A folder set up by hand (a comment, decimal numbers, an EEPROM file cut
// short): its module.conf stays byte for byte, and its region files change
// only where the run's reports wrote.
TEST(ModuleFolder, AHandWrittenFolderChangesOnlyWhereReportsWrote)
{
    const sim::SimModule tx = sim::SimModule::TxModule();
    const std::string folder = testsupport::MakeTempFolder("by-hand");
    const std::string conf = "# the bench module\n"
                             "family=1\n"
                             "packet=58\n"
                             "region=1 4096 61440\n"
                             "region=2 15728640 256\n"
                             "region=4 2097152 8\n";
    WriteFile(folder, "module.conf", conf);
    WriteFile(folder, "region0.bin", Bytes(tx.memory[ProgramRegion], tx.memory[ProgramRegion].size()));
    const size_t cut = 0xF0;
    WriteFile(folder, "region1.bin", Bytes(tx.memory[EepromRegion], cut));
    WriteFile(folder, "region2.bin", Bytes(tx.memory[UserIdRegion], tx.memory[UserIdRegion].size()));
    const std::map<std::string, std::string> before = FolderContents(folder);

    RunLines({"-WE", "0190AA", "-p"}, folder);
    const std::map<std::string, std::string> after = FolderContents(folder);
    EXPECT_EQ(after.at("module.conf"), conf);
    EXPECT_EQ(after.at("region0.bin"), before.at("region0.bin"));
    EXPECT_EQ(after.at("region2.bin"), before.at("region2.bin"));
    std::string record = before.at("region1.bin");
    record[0x90] = static_cast<char>(0xAA);
    EXPECT_EQ(after.at("region1.bin").substr(0, cut), record);
}

// A module that is not there receives nothing, and its folder stays exactly as
// it is, however incomplete.
TEST(ModuleFolder, AnAbsentModulesFolderIsLeftAsItIs)
{
    for (const char* regionFile : {"", "AB"}) {
        SCOPED_TRACE(std::string("region file: \"") + regionFile + "\"");
        const std::string folder = testsupport::MakeTempFolder("absent");
        WriteFile(folder, "module.conf", "present=0\nregion=2 0xF00000 256\n");
        if (regionFile[0] != '\0')
            WriteFile(folder, "region0.bin", regionFile);
        const std::map<std::string, std::string> before = FolderContents(folder);
        const Transcript lines = RunLines({"-WE", "0190AA", "-p"}, folder);
        EXPECT_EQ(lines, (Transcript{"Device Not Detected.  Verify device is attached and in firmware update mode."}));
        EXPECT_EQ(FolderContents(folder), before);
    }
}

// Something other than a file where the node should be fails the open at once.
TEST(ModuleFolder, AFifoForTheNodeIsAFailedOpenNotAWait)
{
    const std::string folder = ModuleFolder("fifo", sim::SimModule::TxModule());
    ASSERT_EQ(mkfifo(NodeOf(folder).c_str(), 0644), 0);
    const RunResult run = RunOlmtool({"-i"}, folder, 20);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(testsupport::Lines(run.out), FailedOpenLines({"-i"}));
    EXPECT_TRUE(TakeModule(folder).reportLog.empty());
}

// A report whose line the folder cannot take (here past the largest file the
// run may write, as on a full disk) is a failed write, as the tool sees any
// other: the run prints its failure, and the module is as far as it got.
TEST(ModuleFolder, AReportTheFolderCannotKeepIsAFailedWrite)
{
    const std::vector<std::string> args = {"-WE", "0190AA", "-p"};
    const size_t program = FirstReportOf(RunOnFreshModule(args).after, CmdProgram);
    const Reference failed =
        RunOnFreshModule(args, faultruns::WithFaults(sim::SimModule::TxModule(),
                                                     {{sim::FaultKind::WriteError, static_cast<int>(program), 0}}));

    // Earlier runs' reports make the log longer than any region file, so that the
    // limit strikes the log alone, at the start of the program report's line.
    const std::string folder = ModuleFolder("full", sim::SimModule::TxModule());
    const size_t earlier = 600;
    const size_t line = 131;
    std::string log;
    for (size_t k = 0; k < earlier; ++k)
        log += "0002" + std::string(126, '0') + "\n";
    WriteFile(folder, "reports.log", log);
    testsupport::RunControl control;
    control.fileSizeLimit = static_cast<long long>((earlier + program) * line);
    const RunResult run = RunOlmtool(args, folder, 120, {}, control);

    EXPECT_EQ(testsupport::Lines(run.out), failed.lines);
    EXPECT_NE(run.err.find(folder + "/reports.log"), std::string::npos) << run.err;
    const sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(testsupport::FirstDifference(after, failed.after.memory), "");
    EXPECT_EQ(after.reportLog.size(), earlier + program);
}

}  // namespace
