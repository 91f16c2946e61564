// The query and read-back as a user meets them: what a run prints when the
// module answers badly, and which requests reached the module.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleRuns.h"
#include "FaultRuns.h"

using namespace moduleruns;
using faultruns::Runs;
using faultruns::WithFaults;
using testsupport::TakeModule;

namespace {

using Sent = std::vector<std::string>;

// Report indexes of the default TX module's read-back.
const int FirstProgramRead = 2;  // after the query and the extended query
const int FirstEepromRead = FirstProgramRead + 1060;
const int FirstEepromReadWithoutFlash = FirstProgramRead;

const std::string NoFileName = " -f option specified with no filename.";
const Sent WholeReadBack = {"query", "extended", "get 1000 x1060", "get f00000 x5", "get 200000 x1"};

TEST(QueryReadBack, WholeRunReadsEveryRangeInTheOrderTheModuleListsThem)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.regions = {module.config.regions[2], module.config.regions[1], module.config.regions[0]};
    module.memory = {module.memory[2], module.memory[1], module.memory[0]};
    std::string folder = ModuleFolder("order", module);

    EXPECT_EQ(RunLines({"-f"}, folder), Transcript{NoFileName});
    EXPECT_EQ(Runs(TakeModule(folder).reportLog),
              (Sent{"query", "extended", "get 200000 x1", "get f00000 x5", "get 1000 x1060"}));
}

TEST(QueryReadBack, OneFailedRangeAmongThreeLeavesTheOthersRead)
{
    std::string folder =
        ModuleFolder("onefails", WithFaults(sim::SimModule::TxModule(), {{sim::FaultKind::BadCount, FirstEepromRead, 0}}));

    EXPECT_EQ(RunLines({"-f"}, folder),
              (Transcript{"Error reading packet with address:  0xf00000", "Error reading device.", NoFileName}));
    EXPECT_EQ(Runs(TakeModule(folder).reportLog),
              (Sent{"query", "extended", "get 1000 x1060", "get f00000 x1", "get 200000 x1"}));
}

TEST(QueryReadBack, ReadErrorClosesTheLinkAndEveryLaterRangeFails)
{
    std::string folder =
        ModuleFolder("readerror", WithFaults(sim::SimModule::TxModule(), {{sim::FaultKind::ReadError, FirstProgramRead, 0}}));

    EXPECT_EQ(RunLines({"-f"}, folder),
              (Transcript{"Read Failed.", "Error reading packet with address:  0x1000", "Error reading device.",
                          "Error reading device.", "Error reading device.", NoFileName}));
    EXPECT_EQ(Runs(TakeModule(folder).reportLog), (Sent{"query", "extended", "get 1000 x1"}));
}

struct QueryFailure {
    const char* name;
    sim::SimModule module;
    Transcript printed;
    Sent sent;
};

sim::SimModule OpenFails()
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.openFails = true;
    return module;
}

sim::SimModule PacketSizeZero()
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.bytesPerPacket = 0;
    return module;
}

sim::SimModule EndMarkerFirst()
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.regions.insert(module.config.regions.begin(), sim::Region{0xFF, 0, 0});
    module.ResetMemory();
    return module;
}

// A run whose arguments name no option: detection, opening, the query and read-back, closing.
TEST(QueryReadBack, EachQueryFailurePrintsItsLinesAndTheRunEnds)
{
    const sim::SimModule tx = sim::SimModule::TxModule();
    const QueryFailure cases[] = {
        {"openfails", OpenFails(), {"Unable to open device.", "Query not sent, device not connected."}, {}},
        {"writeerror",
         WithFaults(tx, {{sim::FaultKind::WriteError, 0, 0}}),
         {"Write Failed.", "Unable to communicate the device."},
         {}},
        {"readerror",
         WithFaults(tx, {{sim::FaultKind::ReadError, 0, 0}}),
         {"Read Failed.", "Received incorrect command.", "Unable to communicate the device."},
         {"query"}},
        {"wrongecho",
         WithFaults(tx, {{sim::FaultKind::WrongEcho, 0, 5}}),
         {"Received incorrect command.", "Unable to communicate the device."},
         {"query"}},
        {"extendedfails",
         WithFaults(tx, {{sim::FaultKind::WriteError, 1, 0}}),
         {"Write Failed.", "Error reading device.", "Error reading device."},
         {"query"}},
        {"packetzero",
         PacketSizeZero(),
         {"Error, bad parameters provided to call of GetData().", "Error reading device.",
          "Error, bad parameters provided to call of GetData().", "Error reading device."},
         {"query", "extended"}},
        {"endmarkerfirst", EndMarkerFirst(), {}, {"query", "extended"}},
    };
    for (const QueryFailure& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ModuleFolder(c.name, c.module);
        EXPECT_EQ(RunLines({"no-option"}, folder), c.printed);
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(Runs(after.reportLog), c.sent);
        EXPECT_EQ(after.memory, c.module.memory);
    }
}

TEST(QueryReadBack, EepromOnlyRunLeavesProgramMemoryUnread)
{
    std::string folder = ModuleFolder("eeonly", sim::SimModule::TxModule());

    EXPECT_EQ(RunLines({"no-option"}, folder), Transcript{});
    EXPECT_EQ(Runs(TakeModule(folder).reportLog), (Sent{"query", "extended", "get f00000 x5", "get 200000 x1"}));
}

TEST(QueryReadBack, UnreadRecordShowsAsNotAvailableAndTheUserIdStillTellsTheKind)
{
    std::string folder = ModuleFolder(
        "unreadrecord",
        WithFaults(sim::SimModule::TxModule(), {{sim::FaultKind::BadCount, FirstEepromReadWithoutFlash, 0}}));

    // The default record stands in: no generation letter, so Vorlin.
    EXPECT_EQ(RunLines({"-i"}, folder),
              (Transcript{"Error reading packet with address:  0xf00000", "Error reading device.",
                          "Vorlin       Lock Status:  OPEN", "EEPROM Data Not Available.", "TX Module detected.",
                          "User ID is:      01.03.00.03"}));
}

}  // namespace
