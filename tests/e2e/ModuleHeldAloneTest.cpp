// One run at a time on a module, and nothing of a run but its reports reaching
// it: a run holds the module's node alone and works only on the node it holds;
// a run started without its standard descriptors sends no message line into the
// node, and stops before the module when they cannot be filled; and a run cut
// off at one report of its verify leaves the module as far as it got.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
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

// Whether the read-fault library noted its fault in `log`.
bool FaultMet(const std::string& log)
{
    std::ifstream in(log);
    return in.peek() != std::ifstream::traits_type::eof();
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

// With no /dev/null to fill a closed standard descriptor (a bare container or
// chroot), whatever the run opened next would take it: the run stops before it
// looks for the module, prints nothing, sends nothing and writes nothing into
// the node. Every combination of closed descriptors.
TEST(ClosedStandardDescriptors, WithoutDevNullTheRunStopsBeforeTheModule)
{
    for (unsigned closedMask = 1; closedMask < 8; ++closedMask) {
        std::vector<int> closed;
        std::string name;
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            if (closedMask & (1u << descriptor)) {
                closed.push_back(descriptor);
                name += " " + std::to_string(descriptor);
            }
        }
        SCOPED_TRACE("closed:" + name);
        const std::string folder = ModuleFolder("nodevnull", sim::SimModule::TxModule());
        const std::string firmware = WriteFirmware(folder, "fw.hex", TxFirmware());
        const std::string log = folder + "/fault.log";
        testsupport::RunControl control;
        control.closedDescriptors = closed;
        const RunResult run = RunOlmtool({"-f", firmware, "-p", "-v"}, folder, 120,
                                         testsupport::RunFaultOf(testsupport::RunFault::NoDevNull, log), control);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(FaultMet(log)) << "no open of /dev/null was refused";
        struct stat node;
        EXPECT_TRUE(stat(NodeOf(folder).c_str(), &node) != 0 || node.st_size == 0) << node.st_size << " bytes";
        const sim::SimModule after = TakeModule(folder);
        EXPECT_TRUE(after.reportLog.empty()) << after.reportLog.size() << " reports";
        EXPECT_EQ(testsupport::FirstDifference(after, sim::SimModule::TxModule().memory), "");
    }
}

// A node put in place of the locked one between the lock and the open (or
// removed and made again by the next run) is not the node held: the run is a
// failed open that sends nothing, as another run may hold the node it opened.
TEST(ModuleHeldAlone, ANodeReplacedAfterItsLockIsAFailedOpen)
{
    const std::string folder = ModuleFolder("replaced", sim::SimModule::TxModule());
    const std::vector<std::string> args = {"-f", WriteFirmware(folder, "fw.hex", TxFirmware()), "-p", "-v"};
    const std::string log = folder + "/fault.log";
    const RunResult run =
        RunOlmtool(args, folder, 120, testsupport::RunFaultOf(testsupport::RunFault::NodeReplacedAtLock, log));
    EXPECT_TRUE(FaultMet(log)) << "the node was not replaced";
    EXPECT_EQ(testsupport::Lines(run.out), FailedOpenLines(args));
    const sim::SimModule untouched = TakeModule(folder);
    EXPECT_TRUE(untouched.reportLog.empty()) << untouched.reportLog.size() << " reports";
    EXPECT_EQ(testsupport::FirstDifference(untouched, sim::SimModule::TxModule().memory), "");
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
