// Any answers from the module. The input's first byte picks one of the fault
// sweep's roads (a command line with the module it meets), and the hid_* calls
// are answered here in one of two ways:
// - first byte below 0x80: the rest is read as the module's answers, 64 bytes
//   each, in the order the tool reads them (the query reply first); the run
//   must keep the promises that hold whatever a module answers;
// - from 0x80 on: the road's simulated module answers, with the faults that the
//   rest lists, three bytes each (kind, report, value), several in one run; the
//   run must keep every promise of the sweep, the module's bytes among them.
#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Comm.h"
#include "InProcessRun.h"
#include "Promises.h"
#include "Roads.h"
#include "SimModule.h"
#include "ToolRun.h"

struct hid_device_ {
    int unused;
};

namespace {

const size_t AnswerSize = 64;
const size_t RegionRecords = 6;
const size_t RegionRecordSize = 9;
const size_t FirstLengthOffset = 3 + 5;
// A region of many megabytes costs time and memory and reaches no code that a short one does not.
const uint32_t LongestRegion = 0x1000;

const uint8_t FaultModeFirst = 0x80;
const size_t FaultBytes = 3;
const size_t MostFaults = 8;
// Beyond the reports of the longest road (about forty), where a fault reaches nothing.
const int ReportsReached = 64;

struct AnswerSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    uint8_t lastCommand = 0;
};

AnswerSource source;
// Every report the tool wrote while the input answers.
std::vector<sim::Report> written;
// The road's module while it answers; null while the input answers.
sim::SimModule* simulated = nullptr;
hid_device theDevice;
hid_device_info theDeviceInfo;

void ShortenRegions(unsigned char* reply)
{
    for (size_t i = 0; i < RegionRecords; ++i) {
        unsigned char* length = reply + FirstLengthOffset + i * RegionRecordSize;
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value |= static_cast<uint32_t>(length[k]) << (8 * k);
        value %= LongestRegion;
        for (int k = 0; k < 4; ++k)
            length[k] = static_cast<unsigned char>(value >> (8 * k));
    }
}

inprocess::Outcome RunOn(sim::SimModule& module, const std::vector<std::string>& args)
{
    simulated = &module;
    const inprocess::Outcome outcome = inprocess::RunInProcess(args);
    simulated = nullptr;
    return outcome;
}

// The sweep's roads, and the failure lines each prints without a fault.
struct FuzzSetting {
    std::vector<sweep::Road> roads;
    std::vector<std::set<std::string>> cleanFailures;

    FuzzSetting() : roads(sweep::SweepRoads(testsupport::MakeTempFolder("fuzz-roads")))
    {
        Comm::pollBound = std::chrono::milliseconds(10);
        for (const sweep::Road& road : roads) {
            sim::SimModule module = road.module;
            cleanFailures.push_back(sweep::FailureLines(RunOn(module, road.args).out));
        }
    }
};

// The kinds fuzzing can afford: a kind that waits in real time would make each input take wall-clock time.
std::vector<const sim::FaultKindRow*> KindsWithoutWaiting()
{
    std::vector<const sim::FaultKindRow*> kinds;
    for (const sim::FaultKindRow& row : sim::FaultKindTable)
        if (!row.waitsInRealTime)
            kinds.push_back(&row);
    return kinds;
}

// A byte of the input as a value the kind takes: a kind whose values start below 0 (-1: for ever) gets it at 0xFF.
int ValueOf(const sim::FaultKindRow& row, uint8_t byte)
{
    const long long value = row.lowestValue < 0 && byte == 0xFF ? -1 : byte;
    return static_cast<int>(std::max<long long>(row.lowestValue, std::min<long long>(row.highestValue, value)));
}

std::vector<sim::Fault> FaultsOf(const uint8_t* data, size_t size)
{
    static const std::vector<const sim::FaultKindRow*> kinds = KindsWithoutWaiting();
    std::vector<sim::Fault> faults;
    for (size_t at = 0; at + FaultBytes <= size && faults.size() < MostFaults; at += FaultBytes) {
        const sim::FaultKindRow& row = *kinds[data[at] % kinds.size()];
        faults.push_back({row.kind, data[at + 1] % ReportsReached, ValueOf(row, data[at + 2])});
    }
    return faults;
}

void Broken(const sweep::Road& road, const std::string& promise, const std::string& out)
{
    std::cerr << "olmtool " << road.name << ": " << promise << "\n--- its output:\n" << out;
    std::abort();
}

// libFuzzer's own time limit catches a run that does not end.
sweep::RunReport ReportOf(const inprocess::Outcome& outcome)
{
    return {outcome.out, outcome.err, outcome.status, true};
}

void RunOnAnswers(const sweep::Road& road, const uint8_t* data, size_t size)
{
    source = AnswerSource{data, size, 0, 0};
    written.clear();
    const inprocess::Outcome outcome = inprocess::RunInProcess(road.args);
    const sweep::RunReport run = ReportOf(outcome);
    for (const std::string& promise : {sweep::BrokenRunPromise(run), sweep::BrokenCommandPromise(road.args, written),
                                       sweep::BrokenReportPromise(outcome.out)})
        if (!promise.empty())
            Broken(road, promise, outcome.out);
}

void RunWithFaults(const sweep::Road& road, const std::set<std::string>& cleanFailures, const uint8_t* data,
                   size_t size)
{
    sim::SimModule module = road.module;
    module.config.faults = FaultsOf(data, size);
    const inprocess::Outcome outcome = RunOn(module, road.args);
    const std::string promise = sweep::BrokenPromise(road, ReportOf(outcome), module, cleanFailures);
    if (!promise.empty())
        Broken(road, promise, outcome.out);
}

}  // namespace

struct hid_device_info* hid_enumerate(unsigned short, unsigned short)
{
    theDeviceInfo = hid_device_info{};
    // No file has this name: the link opens the device without a lock on its node.
    theDeviceInfo.path = const_cast<char*>("fuzz:module");
    return &theDeviceInfo;
}

void hid_free_enumeration(struct hid_device_info*) {}

hid_device* hid_open_path(const char*)
{
    return &theDevice;
}

int hid_set_nonblocking(hid_device*, int)
{
    return 0;
}

int hid_write(hid_device*, const unsigned char* data, size_t length)
{
    if (simulated != nullptr)
        return simulated->Write(data, length);
    sim::Report report{};
    std::copy(data, data + std::min(length, report.size()), report.begin());
    written.push_back(report);
    source.lastCommand = length > 1 ? data[1] : 0;
    return static_cast<int>(length);
}

// When the input runs out the module is gone: every further read fails.
int hid_read(hid_device*, unsigned char* data, size_t length)
{
    if (simulated != nullptr)
        return simulated->Read(data, length);
    if (source.size - source.at < AnswerSize || length < AnswerSize)
        return -1;
    std::memcpy(data, source.data + source.at, AnswerSize);
    source.at += AnswerSize;
    if (source.lastCommand == Comm::CmdQuery)
        ShortenRegions(data);
    return static_cast<int>(AnswerSize);
}

void hid_close(hid_device*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const FuzzSetting setting;
    const size_t road = data[0] % setting.roads.size();
    if (data[0] < FaultModeFirst)
        RunOnAnswers(setting.roads[road], data + 1, size - 1);
    else
        RunWithFaults(setting.roads[road], setting.cleanFailures[road], data + 1, size - 1);
    return 0;
}
