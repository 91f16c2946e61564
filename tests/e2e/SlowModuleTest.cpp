// A module takes its time over a report while it erases: the link waits for it
// as long as the polling bound allows, and a bound cut short would give up on a
// module that was only busy.

#include <gtest/gtest.h>

#include "FaultRuns.h"
#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::TakeModule;

namespace {

// Seconds beyond any bound short enough to cut off a module that is only erasing.
const int BusySeconds = 6;

TEST(SlowModule, AReportTakenSecondsLateStillGoesThrough)
{
    const std::string referenceFolder = ModuleFolder("prompt", sim::SimModule::TxModule());
    const std::vector<std::string> args = {"-f", WriteFirmware(referenceFolder, "fw.hex", TxFirmware()), "-p", "-v"};
    const Transcript prompt = RunLines(args, referenceFolder);
    const sim::SimModule programmed = TakeModule(referenceFolder);
    const size_t erase = FirstReportOf(programmed, CmdErase);
    ASSERT_LT(erase, programmed.reportLog.size());

    const std::string folder = ModuleFolder(
        "slow", faultruns::WithFaults(sim::SimModule::TxModule(),
                                      {{sim::FaultKind::WriteLate, static_cast<int>(erase), BusySeconds * 1000}}));
    EXPECT_EQ(RunLines(args, folder), prompt);
    const sim::SimModule slow = TakeModule(folder);
    EXPECT_EQ(testsupport::FirstDifference(slow, programmed.memory), "");
    EXPECT_EQ(slow.reportLog.size(), programmed.reportLog.size());
}

}  // namespace
