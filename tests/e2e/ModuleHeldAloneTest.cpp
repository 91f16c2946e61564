// One run at a time on a module, and nothing of a run but its reports reaching
// it: a run holds the module's node alone, a run started without its standard
// descriptors sends no message line into the node, and a run cut off at any
// report leaves the module as far as it got.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FaultRuns.h"
#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::RunOlmtool;
using testsupport::RunResult;
using testsupport::TakeModule;

namespace {

size_t LoggedReports(const std::string& folder)
{
    return TakeModule(folder).reportLog.size();
}

// Another process holds the module: the run is a failed open, sends nothing and
// waits for nothing; once the holder lets go, the next run has the module.
TEST(ModuleHeldAlone, ANodeLockedElsewhereIsAFailedOpen)
{
    const std::string folder = ModuleFolder("locked", sim::SimModule::TxModule());
    const std::vector<std::string> args = {"-f", WriteFirmware(folder, "fw.hex", TxFirmware()), "-p", "-v"};
    const int holder = open(NodeOf(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(RunLines(args, folder), FailedOpenLines(args));
    const sim::SimModule untouched = TakeModule(folder);
    EXPECT_TRUE(untouched.reportLog.empty());
    EXPECT_EQ(testsupport::FirstDifference(untouched, sim::SimModule::TxModule().memory), "");

    close(holder);
    const Reference free = RunOnFreshModule(args);
    EXPECT_EQ(RunLines(args, folder), free.lines);
    EXPECT_EQ(testsupport::FirstDifference(TakeModule(folder), free.after.memory), "");
}

// A run held up between finding the module and opening it (here by a full
// standard output at its first line) works on the module as it is when it
// opens it: another run's change made meanwhile stays.
TEST(ModuleHeldAlone, ARunHeldBeforeItsOpenKeepsTheChangeMadeMeanwhile)
{
    const std::vector<std::string> first = {"-WE", "0190AA", "-p", "-v"};
    const std::vector<std::string> meanwhile = {"-WE", "0191BB", "-p", "-v"};
    const std::string inTurn = ModuleFolder("in-turn", sim::SimModule::TxModule());
    const Transcript meanwhileLines = RunLines(meanwhile, inTurn);
    const Transcript firstLines = RunLines(first, inTurn);

    const std::string folder = ModuleFolder("held", sim::SimModule::TxModule());
    RunResult other;
    testsupport::RunControl control;
    control.whileStdoutFull = [&] { other = RunOlmtool(meanwhile, folder); };
    const RunResult held = RunOlmtool(first, folder, 120, {}, control);
    EXPECT_EQ(testsupport::Lines(other.out), meanwhileLines);
    EXPECT_EQ(testsupport::Lines(held.out), firstLines);
    const sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(after.memory[EepromRegion][0x90], 0xAA);
    EXPECT_EQ(after.memory[EepromRegion][0x91], 0xBB);
    EXPECT_EQ(testsupport::FirstDifference(after, TakeModule(inTurn).memory), "");
}

// A run refused the module neither reads nor writes its folder, but for the
// node it found: on a new folder, no default module is stored by it.
TEST(ModuleHeldAlone, ARefusedRunStoresNothingInANewFolder)
{
    const std::string folder = testsupport::MakeTempFolder("refused");
    const int holder = open(NodeOf(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(RunLines({"-i"}, folder), FailedOpenLines({"-i"}));
    EXPECT_EQ(testsupport::FolderNames(folder), std::vector<std::string>{sim::NodeFileName});
    close(holder);
    EXPECT_EQ(RunLines({"-i"}, folder), RunOnFreshModule({"-i"}).lines);
}

// Started without standard descriptors, the run would give them to the first
// files it opens, the module's node among them, and write its lines into the
// module. No "-v": its first line, written to a closed descriptor, would stop
// standard output before the node could take it.
TEST(ClosedStandardDescriptors, NoLineStraysIntoTheModule)
{
    const Reference open = RunOnFreshModule(
        {"-f", WriteFirmware(ModuleFolder("fw", sim::SimModule::TxModule()), "fw.hex", TxFirmware()), "-p", "-i"});
    const std::vector<std::vector<int>> closedSets = {{1}, {0, 1}, {1, 2}, {0, 1, 2}, {0, 2}};
    for (const std::vector<int>& closed : closedSets) {
        std::string name;
        for (int descriptor : closed)
            name += " " + std::to_string(descriptor);
        SCOPED_TRACE("closed:" + name);
        const std::string folder = ModuleFolder("closed", sim::SimModule::TxModule());
        const std::string firmware = WriteFirmware(folder, "fw.hex", TxFirmware());
        testsupport::RunControl control;
        control.closedDescriptors = closed;
        const RunResult run = RunOlmtool({"-f", firmware, "-p", "-i"}, folder, 120, {}, control);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        struct stat node;
        ASSERT_EQ(stat(NodeOf(folder).c_str(), &node), 0);
        EXPECT_EQ(node.st_size, 0);
        const sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(testsupport::FirstDifference(after, open.after.memory), "");
        EXPECT_TRUE(after.reportLog == open.after.reportLog)
            << after.reportLog.size() << " reports, with descriptors open " << open.after.reportLog.size();
    }
}

// The module stops answering in the verify and the run is killed there: the
// folder holds what the run had programmed, a second run meanwhile is refused
// without sending a report, and the next run after the kill sees the programmed module.
TEST(KilledRun, LeavesWhatItProgrammedAndHeldTheModuleUntilThen)
{
    const std::vector<std::string> args = {"-SDisCec", "-p"};
    const Reference whole = RunOnFreshModule(args);
    const size_t verifyRead =
        FirstReportOf(whole.after, CmdGetData, LastReportOf(whole.after, sim::CmdProgramComplete) + 1);
    ASSERT_LT(verifyRead, whole.after.reportLog.size());

    const std::string folder =
        ModuleFolder("killed", faultruns::WithFaults(sim::SimModule::TxModule(),
                                                     {{sim::FaultKind::NoAnswer, static_cast<int>(verifyRead), 0}}));
    RunResult meanwhile;
    size_t loggedMeanwhile = 0;
    testsupport::RunControl control;
    control.killWhen = [&] {
        if (LoggedReports(folder) <= verifyRead)
            return false;
        meanwhile = RunOlmtool({"-i"}, folder);
        loggedMeanwhile = LoggedReports(folder);
        return true;
    };
    const RunResult killed = RunOlmtool(args, folder, 120, {}, control);
    ASSERT_TRUE(killed.killed) << killed.out;
    EXPECT_EQ(testsupport::Lines(meanwhile.out), FailedOpenLines({"-i"}));
    EXPECT_EQ(loggedMeanwhile, verifyRead + 1);

    const sim::SimModule left = TakeModule(folder);
    EXPECT_EQ(left.reportLog.size(), verifyRead + 1);
    EXPECT_EQ(testsupport::FirstDifference(left, whole.after.memory), "");
    const Transcript programmed = RunOnFreshModule({"-i"}, whole.after).lines;
    EXPECT_NE(programmed, RunOnFreshModule({"-i"}).lines);
    EXPECT_EQ(RunLines({"-i"}, folder), programmed);
}

}  // namespace
