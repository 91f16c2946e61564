#ifndef OLMTOOL_TESTS_SUPPORT_INPROCESSRUN_H
#define OLMTOOL_TESTS_SUPPORT_INPROCESSRUN_H

// One whole run of the tool in this process, as a fresh process would make it:
// the program-wide objects start anew, both output streams are captured, and
// what the run made is freed afterwards.

#include <chrono>
#include <string>
#include <vector>

#include "DeviceOps.h"
#include "OutputCapture.h"
#include "RunFrame.h"
#include "ProgramObjects.h"
#include "SimModule.h"

namespace inprocess {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
    std::chrono::steady_clock::duration elapsed{};
    // The run opened the module and returned without closing it.
    bool linkLeftOpen = false;
};

// Handles of the attached module that are open.
inline int OpenHandles()
{
    return sim::AttachedModule() != nullptr ? sim::AttachedModule()->openHandles : 0;
}

// The state a process starts with; a run leaves its traces in these.
inline void ResetProgramObjects()
{
    comm = nullptr;
    deviceData = nullptr;
    hexData = nullptr;
    device = nullptr;
    NoFlash = false;
    bootInfo = {};
    extendedBootInfo = {};
    failureDetected = false;
    eepromReadFromModule = false;
    imageHoldsRejectedFile = false;
    erasedRangeUnread = false;
    rangeReadFailures = 0;
    LocalEeprom = EepromData();
    LocalUserId = UserIdData();
}

// The objects live until a process ends; here the next run needs them gone.
inline void FreeProgramObjects()
{
    delete comm;
    delete device;
    delete hexData;
    delete deviceData;
    comm = nullptr;
    device = nullptr;
    hexData = nullptr;
    deviceData = nullptr;
}

// The run talks to whatever answers the hid_* calls in this process.
inline Outcome RunInProcess(const std::vector<std::string>& args)
{
    ResetProgramObjects();

    std::vector<std::string> words = {"olmtool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    Outcome outcome;
    {
        testsupport::OutputCapture capture;
        const int handlesBefore = OpenHandles();
        const auto start = std::chrono::steady_clock::now();
        outcome.status = RunTool(static_cast<int>(words.size()), argv.data());
        outcome.elapsed = std::chrono::steady_clock::now() - start;
        // Before the objects are freed: a process ends there, and nothing after it closes the link.
        outcome.linkLeftOpen = OpenHandles() > handlesBefore;
        outcome.out = capture.Text();
        outcome.err = capture.Errors();
    }
    FreeProgramObjects();
    return outcome;
}

inline Outcome RunOnModule(sim::SimModule& module, const std::vector<std::string>& args)
{
    sim::AttachedModule() = &module;
    Outcome outcome = RunInProcess(args);
    sim::AttachedModule() = nullptr;
    return outcome;
}

}  // namespace inprocess

#endif
