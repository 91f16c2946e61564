// Faults the sweep found, each kept as the run that showed it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Comm.h"
#include "InProcessRun.h"
#include "Promises.h"
#include "Roads.h"
#include "ToolRun.h"

namespace {

using namespace inprocess;
using namespace sweep;

class FoundFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBound = Comm::pollBound;
        Comm::pollBound = std::chrono::milliseconds(5);
        folder = testsupport::MakeTempFolder("found");
    }
    void TearDown() override { Comm::pollBound = savedBound; }

    // Index of the first read-data request for `address` in a run without faults.
    static int FirstReadOf(const Road& road, uint32_t address)
    {
        sim::SimModule module = road.module;
        RunOnModule(module, road.args);
        for (size_t k = 0; k < module.reportLog.size(); ++k) {
            const sim::Report& report = module.reportLog[k];
            const uint32_t at = report[2] | report[3] << 8 | report[4] << 16 | static_cast<uint32_t>(report[5]) << 24;
            if (report[1] == Comm::CmdGetData && at == address)
                return static_cast<int>(k);
        }
        return -1;
    }

    static bool ChangedTheModule(const sim::SimModule& module)
    {
        for (const sim::Report& report : module.reportLog)
            if (report[1] == Comm::CmdErase || report[1] == Comm::CmdProgram)
                return true;
        return false;
    }

    std::string folder;

private:
    std::chrono::steady_clock::duration savedBound{};
};

// A query that fails leaves no range: "-p" programs nothing and must not say it did.
TEST_F(FoundFault, QueryThatFailsIsNotReportedAsSuccessfulProgramming)
{
    for (Road road : {EepromEditRoad(), FirmwareRoad(folder)}) {
        road.module.config.faults = {{sim::FaultKind::WrongEcho, 0, 0x55}};
        sim::SimModule module = road.module;
        const Outcome outcome = RunOnModule(module, road.args);
        EXPECT_TRUE(HasLine(outcome.out, "Module Programming failed.")) << road.name << "\n" << outcome.out;
        EXPECT_FALSE(HasLine(outcome.out, SuccessLine)) << road.name;
        EXPECT_FALSE(ChangedTheModule(module)) << road.name;
    }
}

// A read-back that fails while the link stays open left 0xFF in the image:
// erasing and programming would wipe the module's bytes that the file does not bring.
TEST_F(FoundFault, ProgramMemoryThatDidNotComeBackIsNotErased)
{
    Road road = FirmwareRoad(folder);
    road.module.config.faults = {{sim::FaultKind::BadCount, FirstReadOf(road, 0x1000), 0}};
    sim::SimModule module = road.module;
    const Outcome outcome = RunOnModule(module, road.args);
    EXPECT_TRUE(HasLine(outcome.out, "Module Programming failed.")) << outcome.out;
    EXPECT_FALSE(HasLine(outcome.out, SuccessLine));
    EXPECT_FALSE(ChangedTheModule(module));
    EXPECT_EQ(module.memory, road.module.memory);
}

// Without the module's user ID the TX/RX check cannot refuse anything, so the
// file it takes must not reach the module: here RX firmware on a TX module.
TEST_F(FoundFault, FirmwareWhoseKindCouldNotBeCheckedIsNotProgrammed)
{
    Road road = RefusedFileRoad(folder);
    road.module.config.faults = {{sim::FaultKind::NoAnswer, FirstReadOf(road, 0x200000), 0}};
    sim::SimModule module = road.module;
    const Outcome outcome = RunOnModule(module, road.args);
    EXPECT_TRUE(HasLine(outcome.out, "New User ID is:  82.05.00.07")) << outcome.out;
    EXPECT_TRUE(HasLine(outcome.out, "Module Programming failed."));
    EXPECT_FALSE(ChangedTheModule(module));
    EXPECT_EQ(module.memory, road.module.memory);
}

}  // namespace
