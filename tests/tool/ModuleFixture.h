#ifndef OLMTOOL_TESTS_TOOL_MODULEFIXTURE_H
#define OLMTOOL_TESTS_TOOL_MODULEFIXTURE_H

// The device operations in-process on a simulated module: the program-wide
// objects made as the run frame makes them, standard output captured, and
// everything undone afterwards so that no test sees another's state.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Comm.h"
#include "DeviceOps.h"
#include "InProcessRun.h"
#include "OutputCapture.h"
#include "ProgramObjects.h"
#include "SimModule.h"

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

class ModuleTest : public ::testing::Test {
protected:
    sim::SimModule module = sim::SimModule::TxModule();

    void SetUp() override
    {
        savedBound = Comm::pollBound;
        // Long enough for any transfer, short enough that a hanging fault fails the test quickly.
        Comm::pollBound = std::chrono::seconds(5);
        bootInfo = {};
        extendedBootInfo = {};
    }

    void TearDown() override
    {
        if (comm != nullptr)
            comm->close();
        EXPECT_EQ(module.openHandles, 0) << "closing the link left the device open";
        inprocess::FreeProgramObjects();
        inprocess::ResetProgramObjects();
        Comm::pollBound = savedBound;
        sim::AttachedModule() = nullptr;
    }

    // What the run frame does before GetQuery: the objects, then the link
    // found and opened; NoFlash is not set (false unless the test sets it).
    void Attach()
    {
        sim::AttachedModule() = &module;
        comm = new Comm();
        CreateProgramObjects();
        comm->PollUSB();
        comm->open();
    }

    void Query(bool noFlash)
    {
        Attach();
        GetQuery(noFlash);
    }

    // A whole run of the tool on the module, as a process makes it; every run
    // that opened the link closes it before it returns.
    inprocess::Outcome RunWhole(const std::vector<std::string>& args)
    {
        inprocess::Outcome outcome = inprocess::RunOnModule(module, args);
        EXPECT_FALSE(outcome.linkLeftOpen) << "the run returned with the link open";
        EXPECT_EQ(module.openHandles, 0);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        return outcome;
    }

    void AddFault(sim::FaultKind kind, int index, int value = 0)
    {
        module.config.faults.push_back({kind, index, value});
    }

    // Index of the next report the module will receive.
    int NextReport() const { return static_cast<int>(module.reportLog.size()); }

    Lines Printed() const { return output.Lines(); }

    void ClearOutput() { output.Clear(); }

    // The reports from `from` on, one word each: the command and, for data
    // commands, the address and size ("get f00000 58").
    std::vector<std::string> Commands(size_t from = 0) const
    {
        std::vector<std::string> words;
        for (size_t i = from; i < module.reportLog.size(); ++i)
            words.push_back(Describe(module.reportLog[i]));
        return words;
    }

    static std::string Describe(const sim::Report& report)
    {
        const uint8_t command = sim::ReportCommand(report);
        std::ostringstream word;
        word << sim::CommandName(command);
        if (command == sim::CmdProgram || command == sim::CmdGetData)
            word << " " << std::hex << sim::ReportAddress(report) << " " << std::dec << int(sim::ReportSize(report));
        return word.str();
    }

    static Bytes BufferOf(const DeviceData::MemoryRange& range)
    {
        return range.buffer ? Bytes(range.buffer.get(), range.buffer.get() + range.bufferSize) : Bytes();
    }

    static DeviceData::MemoryRange& RangeAt(DeviceData* map, size_t index)
    {
        return *std::next(map->ranges.begin(), static_cast<long>(index));
    }

private:
    testsupport::OutputCapture output;
    std::chrono::steady_clock::duration savedBound{};
};

#endif
