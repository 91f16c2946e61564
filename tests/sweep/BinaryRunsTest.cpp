// A handful of the sweep's runs on the real binary with the module preloaded:
// what holds in-process holds for the program as a user starts it. Faults that
// wait for the polling bound are left to the in-process sweep.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Comm.h"
#include "InProcessRun.h"
#include "Promises.h"
#include "Roads.h"
#include "ToolRun.h"

namespace {

using namespace inprocess;
using namespace sweep;

// The index of the n-th report (from 0) with this command in a run without faults.
int ReportIndex(const Road& road, uint8_t command, int n = 0)
{
    // A copy of the road's module, so the road stays untouched while this clean run fills the
    // copy's reportLog.
    sim::SimModule module = road.module;
    RunOnModule(module, road.args);
    // Byte 1 of each report is the command; n counts down only on a match, so n = 0 gives the
    // first such report and n = 11 the twelfth, while -1 means the clean run sent fewer.
    for (size_t k = 0; k < module.reportLog.size(); ++k)
        if (module.reportLog[k][1] == command && n-- == 0)
            return static_cast<int>(k);
    return -1;
}

RunReport RunBinary(const Road& road, const std::string& tag, sim::SimModule& after)
{
    // A fresh folder for every call, so no run sees the module state or reports left by another.
    const std::string folder = testsupport::MakeTempFolder(tag);
    testsupport::PutModule(road.module, folder);
    const testsupport::RunResult result = testsupport::RunOlmtool(road.args, folder, 60);
    // `after` gets the module as stored after the run, together with the reports that run
    // produced.
    after = testsupport::TakeModule(folder);
    // The last field is true unless the 60-second limit killed the run.
    return {result.out, result.err, result.status, !result.timedOut};
}

TEST(BinaryRuns, RealBinaryKeepsThePromisesOnTheSweepsRoads)
{
    const std::string folder = testsupport::MakeTempFolder("binary");
    const std::vector<Road> roads = SweepRoads(folder);
    int runs = 0;
    int faults = 0;
    for (const Road& road : roads) {
        sim::SimModule after;
        const RunReport run = RunBinary(road, "clean", after);
        ++runs;
        EXPECT_EQ(BrokenPromise(road, run, after, {}), "") << road.name << "\n" << run.out;
        EXPECT_EQ(FirstDifference(after, road.intended), "") << road.name << "\n" << run.out;
    }

    const Road firmware = FirmwareRoad(folder);
    const std::set<std::string> noFailures;
    // The twelfth CmdGetData of the clean firmware run, which is taken to be the first read of the
    // verify step.
    const int firstVerifyRead = ReportIndex(firmware, Comm::CmdGetData, 11);
    // Each fault is injected alone, at a report index found in a clean run; index 0 hits the very
    // first report.
    const std::vector<sim::Fault> firmwareFaults = {
        {sim::FaultKind::WrongEcho, 0, 0x55},
        {sim::FaultKind::BadCount, ReportIndex(firmware, Comm::CmdGetData, 5), 255},
        {sim::FaultKind::WriteError, ReportIndex(firmware, Comm::CmdErase), 0},
        {sim::FaultKind::WriteZero, ReportIndex(firmware, Comm::CmdProgram), 1000},
        {sim::FaultKind::ReadError, firstVerifyRead, 0},
    };
    for (const sim::Fault& fault : firmwareFaults) {
        Road road = firmware;
        road.module.config.faults = {fault};
        sim::SimModule after;
        const RunReport run = RunBinary(road, "fault", after);
        ++runs;
        ++faults;
        ASSERT_EQ(BrokenPromise(road, run, after, noFailures), "")
            << road.name << " with fault kind " << static_cast<int>(fault.kind) << " at report " << fault.index << "\n"
            << run.out;
    }

    // With absent = true the module is missing; with false it is present, but opening it fails.
    for (bool absent : {true, false}) {
        Road road = PrintoutRoad("-i");
        road.module.config.present = !absent;
        road.module.config.openFails = !absent;
        sim::SimModule after;
        const RunReport run = RunBinary(road, "nomodule", after);
        ++runs;
        ++faults;
        ASSERT_EQ(BrokenPromise(road, run, after, noFailures), "") << (absent ? "absent module" : "open fails");
        // In both cases the run must send no report at all.
        EXPECT_TRUE(after.reportLog.empty());
    }
    std::cout << "Real binary: " << runs << " runs, " << faults << " faults survived with every promise kept."
              << std::endl;
}

}  // namespace
