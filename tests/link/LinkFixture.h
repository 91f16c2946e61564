#ifndef OLMTOOL_TESTS_LINK_LINKFIXTURE_H
#define OLMTOOL_TESTS_LINK_LINKFIXTURE_H

// A link to a simulated module attached in-process, with standard output captured.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Comm.h"
#include "OutputCapture.h"
#include "SimModule.h"

using sim::MakeReport;

class LinkTest : public ::testing::Test {
protected:
    sim::SimModule module = sim::SimModule::TxModule();
    Comm comm;

    void SetUp() override
    {
        sim::AttachedModule() = &module;
        savedBound = Comm::pollBound;
        // Long enough never to cut a transfer short, short enough that a fault found here cannot hang the run.
        Comm::pollBound = std::chrono::seconds(5);
    }

    void TearDown() override
    {
        comm.close();
        Comm::pollBound = savedBound;
        sim::AttachedModule() = nullptr;
    }

    void Connect()
    {
        comm.PollUSB();
        ASSERT_EQ(comm.open(), Comm::Success);
        ASSERT_TRUE(comm.isConnected());
    }

    // For the tests of the polling bound: a device that never completes gives up at once.
    static void ShortPollBound() { Comm::pollBound = std::chrono::milliseconds(2); }

    void AddFault(sim::FaultKind kind, int index, int value = 0)
    {
        module.config.faults.push_back({kind, index, value});
    }

    std::vector<std::string> Printed() const { return output.Lines(); }

    void ClearOutput() { output.Clear(); }

private:
    testsupport::OutputCapture output;
    std::chrono::steady_clock::duration savedBound{};
};

using Lines = std::vector<std::string>;

#endif
