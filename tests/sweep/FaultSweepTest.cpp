#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// Every fault the module can show, with the values that make it hostile.
struct FaultVariant {
    sim::FaultKind kind;
    int value;
    const char* name;
};

const FaultVariant Variants[] = {
    {sim::FaultKind::WriteError, 0, "write error"},
    {sim::FaultKind::ReadError, 0, "read error"},
    {sim::FaultKind::NoAnswer, 0, "no answer"},
    {sim::FaultKind::WrongEcho, 0x55, "wrong echo"},
    {sim::FaultKind::BadCount, 0, "read count 0"},
    {sim::FaultKind::BadCount, 1, "read count 1"},
    {sim::FaultKind::BadCount, 255, "read count 255"},
    {sim::FaultKind::WriteZero, 3, "write giving 0 three times"},
    {sim::FaultKind::WriteZero, -1, "write giving 0 for ever"},
};

// How long the sweep's link waits for a silent module; RunLimit is far beyond
// any run that waits once, and any run that hangs.
const std::chrono::milliseconds SweepPollBound(5);
const std::chrono::seconds RunLimit(5);

class FaultSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBound = Comm::pollBound;
        Comm::pollBound = SweepPollBound;
        folder = testsupport::MakeTempFolder("sweep");
    }
    void TearDown() override { Comm::pollBound = savedBound; }

    std::string folder;

private:
    std::chrono::steady_clock::duration savedBound{};
};

std::string RunName(const Road& road, const FaultVariant* variant, int index)
{
    if (variant == nullptr)
        return "olmtool " + road.name + " (no fault)";
    return "olmtool " + road.name + " with " + variant->name + " at report " + std::to_string(index);
}

RunReport ReportOf(const Outcome& outcome, std::chrono::steady_clock::duration limit)
{
    return {outcome.out, outcome.err, outcome.status, outcome.elapsed < limit};
}

// The road without a fault: it must go through, and it gives the number of
// reports to put faults into and the failure lines that belong to the road.
struct CleanRun {
    sim::SimModule module;
    Outcome outcome;
    std::set<std::string> failures;
};

CleanRun RunClean(const Road& road)
{
    CleanRun clean{road.module, {}, {}};
    clean.outcome = RunOnModule(clean.module, road.args);
    clean.failures = FailureLines(clean.outcome.out);
    return clean;
}

TEST_F(FaultSweep, EveryFaultAtEveryReportOfEveryRoadKeepsThePromises)
{
    const std::vector<Road> roads = {FirmwareRoad(folder), EepromEditRoad(), InformationRoad(),
                                     RefusedFileRoad(folder), BrokenFileRoad(folder)};
    int runs = 0;
    int faults = 0;
    int faultsThatBit = 0;
    std::chrono::steady_clock::duration longest{};

    for (const Road& road : roads) {
        const CleanRun clean = RunClean(road);
        ++runs;
        ASSERT_EQ(FirstDifference(clean.module, road.intended), "")
            << RunName(road, nullptr, 0) << "\n" << clean.outcome.out;
        ASSERT_FALSE(HasLine(clean.outcome.out, "Module Programming failed.")) << RunName(road, nullptr, 0);
        ASSERT_EQ(BrokenPromise(road, ReportOf(clean.outcome, RunLimit), clean.module, {}), "")
            << RunName(road, nullptr, 0);

        const int reports = static_cast<int>(clean.module.reportLog.size());
        for (const FaultVariant& variant : Variants) {
            for (int index = 0; index < reports; ++index) {
                sim::SimModule module = road.module;
                module.config.faults.push_back({variant.kind, index, variant.value});
                const Outcome outcome = RunOnModule(module, road.args);
                ++runs;
                ++faults;
                if (outcome.out != clean.outcome.out || module.memory != clean.module.memory)
                    ++faultsThatBit;
                longest = std::max(longest, outcome.elapsed);

                const std::string broken =
                    BrokenPromise(road, ReportOf(outcome, RunLimit), module, clean.failures);
                ASSERT_EQ(broken, "") << RunName(road, &variant, index) << "\n--- its output:\n" << outcome.out;
            }
        }
    }
    // A cell that will not program: the verify must catch it wherever the run writes.
    for (const Road& road : roads) {
        const CleanRun clean = RunClean(road);
        for (uint8_t type : {TypeProgram, TypeEeprom}) {
            sim::SimModule module = road.module;
            module.config.stuckBytes = {module.config.regions[RegionOf(module, type)].address + 0x10};
            const Outcome outcome = RunOnModule(module, road.args);
            ++runs;
            ++faults;
            const std::string broken = BrokenPromise(road, ReportOf(outcome, RunLimit), module, clean.failures);
            ASSERT_EQ(broken, "") << "olmtool " << road.name << " with a stuck cell in region type " << int(type)
                                  << "\n--- its output:\n" << outcome.out;
        }
    }
    std::cout << "Fault sweep: " << runs << " runs on " << roads.size() << " roads, " << faults
              << " faults injected (" << faultsThatBit << " changed the run), all " << faults
              << " survived with every promise kept; longest run "
              << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms." << std::endl;
}

// A module that stops answering, or an HID layer that stops taking reports,
// costs one polling bound: the run does not wait again for every command left.
// The bound is long beside a run's own work (a few milliseconds), so that a
// second wait, not a slow machine, is what exceeds two bounds.
TEST_F(FaultSweep, SilentModuleCostsOneBoundAtMost)
{
    Comm::pollBound = std::chrono::seconds(1);
    const Road road = FirmwareRoad(folder);
    const CleanRun clean = RunClean(road);

    // The first read-back request, the erase, the first program packet and the first verify request.
    std::vector<int> indexes;
    const std::vector<sim::Report>& log = clean.module.reportLog;
    for (uint8_t command : {Comm::CmdGetData, Comm::CmdErase, Comm::CmdProgram})
        for (size_t k = 0; k < log.size(); ++k)
            if (log[k][1] == command) {
                indexes.push_back(static_cast<int>(k));
                break;
            }
    for (size_t k = log.size(); k-- > 0;)
        if (log[k][1] == Comm::CmdProgramComplete) {
            indexes.push_back(static_cast<int>(k) + 1);
            break;
        }
    ASSERT_EQ(indexes.size(), 4u);

    for (const FaultVariant& variant : {Variants[2], Variants[8]}) {
        for (int index : indexes) {
            sim::SimModule module = road.module;
            module.config.faults.push_back({variant.kind, index, variant.value});
            const Outcome outcome = RunOnModule(module, road.args);
            EXPECT_LT(outcome.elapsed, 2 * Comm::pollBound) << RunName(road, &variant, index) << "\n" << outcome.out;
            EXPECT_EQ(BrokenPromise(road, ReportOf(outcome, RunLimit), module, clean.failures), "")
                << RunName(road, &variant, index);
        }
    }
}

}  // namespace
