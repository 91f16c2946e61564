#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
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
// Read counts: none, one byte at a time, one past the data area, far beyond it.
// A write that gives 0 a few times is only waited out: the run must not change.
// A module late past the polling bound costs the sweep one bound per run, and
// a bound here is a few milliseconds.
struct FaultVariant {
    sim::FaultKind kind;
    int value;
    const char* name;
    bool waitedOut;
};

const FaultVariant Variants[] = {
    {sim::FaultKind::WriteError, 0, "write error", false},
    {sim::FaultKind::ReadError, 0, "read error", false},
    {sim::FaultKind::NoAnswer, 0, "no answer", false},
    {sim::FaultKind::WrongEcho, 0x55, "wrong echo", false},
    {sim::FaultKind::BadCount, 0, "read count 0", false},
    {sim::FaultKind::BadCount, 1, "read count 1", false},
    {sim::FaultKind::BadCount, 59, "read count 59", false},
    {sim::FaultKind::BadCount, 255, "read count 255", false},
    {sim::FaultKind::WriteZero, 3, "write giving 0 three times", true},
    {sim::FaultKind::WriteZero, -1, "write giving 0 for ever", false},
    {sim::FaultKind::WriteLate, 60000, "write a minute late", false},
};

const FaultVariant& VariantNamed(const std::string& name)
{
    for (const FaultVariant& variant : Variants)
        if (name == variant.name)
            return variant;
    return Variants[0];
}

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

std::string CleanRunBroken(const Road& road, const CleanRun& clean)
{
    const std::string difference = FirstDifference(clean.module, road.intended);
    if (!difference.empty())
        return "the module differs from its image: " + difference;
    if (HasLine(clean.outcome.out, ProgrammingFailedLine))
        return std::string("printed \"") + ProgrammingFailedLine + "\"";
    return BrokenPromise(road, ReportOf(clean.outcome, RunLimit), clean.module, {});
}

// The runs that broke a promise: every one is counted, the first few are told
// with their output, so that one fault does not hide the others.
class BrokenRuns {
public:
    void Add(const std::string& run, const std::string& promise, const std::string& out)
    {
        if (told.size() < TellAtMost)
            told.push_back(run + ": " + promise + (told.empty() ? "\n--- its output:\n" + out : std::string()));
        ++count;
    }
    size_t Count() const { return count; }
    std::string Text() const
    {
        std::string text = std::to_string(count) + " runs broke a promise";
        for (const std::string& line : told)
            text += "\n" + line;
        if (count > told.size())
            text += "\n(" + std::to_string(count - told.size()) + " more)";
        return text;
    }

private:
    static const size_t TellAtMost = 40;
    std::vector<std::string> told;
    size_t count = 0;
};

TEST_F(FaultSweep, EveryFaultAtEveryReportOfEveryRoadKeepsThePromises)
{
    const std::vector<Road> roads = SweepRoads(folder);
    int runs = 0;
    int faults = 0;
    std::map<sim::FaultKind, int> changedRuns;
    BrokenRuns broken;
    std::chrono::steady_clock::duration longest{};

    for (const Road& road : roads) {
        const CleanRun clean = RunClean(road);
        ++runs;
        const std::string cleanBroken = CleanRunBroken(road, clean);
        if (!cleanBroken.empty()) {
            broken.Add(RunName(road, nullptr, 0), cleanBroken, clean.outcome.out);
            continue;
        }

        const int reports = static_cast<int>(clean.module.reportLog.size());
        for (const FaultVariant& variant : Variants) {
            for (int index = 0; index < reports; ++index) {
                sim::SimModule module = road.module;
                module.config.faults.push_back({variant.kind, index, variant.value});
                const Outcome outcome = RunOnModule(module, road.args);
                ++runs;
                ++faults;
                longest = std::max(longest, outcome.elapsed);
                const bool changed = outcome.out != clean.outcome.out || module.memory != clean.module.memory ||
                                     module.reportLog != clean.module.reportLog;
                if (changed)
                    ++changedRuns[variant.kind];
                if (changed && variant.waitedOut)
                    broken.Add(RunName(road, &variant, index), "a write that was only slow changed the run",
                               outcome.out);

                const std::string promise = BrokenPromise(road, ReportOf(outcome, RunLimit), module, clean.failures);
                if (!promise.empty())
                    broken.Add(RunName(road, &variant, index), promise, outcome.out);
            }
        }

        // A cell that will not program: the verify must catch it wherever the run writes.
        for (uint8_t type : {TypeProgram, TypeEeprom}) {
            sim::SimModule module = road.module;
            module.config.stuckBytes = {module.config.regions[RegionOf(module, type)].address + 0x10};
            const Outcome outcome = RunOnModule(module, road.args);
            ++runs;
            ++faults;
            const std::string promise = BrokenPromise(road, ReportOf(outcome, RunLimit), module, clean.failures);
            if (!promise.empty())
                broken.Add("olmtool " + road.name + " with a stuck cell in region type " + std::to_string(type),
                           promise, outcome.out);
        }
    }

    EXPECT_EQ(broken.Count(), 0u) << broken.Text();
    // A kind the sweep has no variant of, or whose faults no longer reach the runs,
    // would pass without being tested.
    for (const sim::FaultKindRow& kind : sim::FaultKindTable)
        EXPECT_GT(changedRuns[kind.kind], 0) << "no " << kind.name << " fault changed a run";
    std::cout << "Fault sweep: " << runs << " runs on " << roads.size() << " roads, " << faults << " faults injected, "
              << broken.Count() << " broke a promise; runs each kind changed:";
    for (const sim::FaultKindRow& kind : sim::FaultKindTable)
        std::cout << " " << kind.name << " " << changedRuns[kind.kind]
                  << (&kind == std::end(sim::FaultKindTable) - 1 ? ";" : ",");
    std::cout << " longest run " << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms."
              << std::endl;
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

    for (const FaultVariant& variant : {VariantNamed("no answer"), VariantNamed("write giving 0 for ever")}) {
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
