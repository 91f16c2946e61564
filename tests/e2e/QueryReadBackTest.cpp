// The query and read-back as a user meets them: what a run prints when the
// module answers badly, and which requests reached the module.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleRuns.h"
#include "FaultRuns.h"
#include "QueryFaults.h"

using namespace moduleruns;
using faultruns::Runs;
using faultruns::WithFaults;
using testsupport::TakeModule;

namespace {

using Sent = std::vector<std::string>;

// Report indexes of the default TX module's read-back.
const int FirstProgramRead = 2;  // after the query and the extended query
// The program range is read one packet per report, 1060 of them ("get 1000 x1060"), so the
// record's first read is report 1062, right after the query and the extended query.
const int FirstEepromRead = FirstProgramRead + 1060;
// An EEPROM-only run skips program memory, so its first read is the record's, right after the two
// queries.
const int FirstEepromReadWithoutFlash = FirstProgramRead;

// The leading space is part of the expected line, since transcripts are compared line for line.
const std::string NoFileName = " -f option specified with no filename.";
const Sent WholeReadBack = {"query", "extended", "get 1000 x1060", "get f00000 x5", "get 200000 x1"};

// Reads follow the module's own region list, not a fixed order of program, record and user ID.
TEST(QueryReadBack, WholeRunReadsEveryRangeInTheOrderTheModuleListsThem)
{
    sim::SimModule module = sim::SimModule::TxModule();
    // Regions and memory are reversed together so that each region keeps its own bytes; reversing
    // only one would pair a range with the wrong contents.
    module.config.regions = {module.config.regions[2], module.config.regions[1], module.config.regions[0]};
    module.memory = {module.memory[2], module.memory[1], module.memory[0]};
    std::string folder = ModuleFolder("order", module);

    // Even with no filename, "-f" queries and reads back every range before printing its error.
    EXPECT_EQ(RunLines({"-f"}, folder), Transcript{NoFileName});
    EXPECT_EQ(Runs(TakeModule(folder).reportLog),
              (Sent{"query", "extended", "get 200000 x1", "get f00000 x5", "get 1000 x1060"}));
}

// One fault case: the module with its faults, the arguments of the run, the lines it must print,
// and the requests the module must log.
struct ReadBackFault {
    std::string name;
    sim::SimModule module;
    std::vector<std::string> args;
    Transcript printed;
    Sent sent;
};

// A packet size of zero fails both reads of an EEPROM-only run, the record and the user ID, before
// any request is sent, so only the two queries are logged.
sim::SimModule PacketSizeZero()
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.bytesPerPacket = 0;
    return module;
}

// With the end marker first, no range is listed. ResetMemory rebuilds memory to match the new
// region list, and the run reads nothing and prints nothing.
sim::SimModule EndMarkerFirst()
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.regions.insert(module.config.regions.begin(), sim::Region{sim::RegionListEnd, 0, 0});
    module.ResetMemory();
    return module;
}

// "no-option" names no option: detection, opening, the query and read-back, closing.
std::vector<ReadBackFault> ReadBackFaults()
{
    const sim::SimModule tx = sim::SimModule::TxModule();
    std::vector<ReadBackFault> cases;
    // Each shared query fault is applied to the default TX module and run with no option.
    for (const testsupport::QueryFault& fault : testsupport::QueryFaults())
        cases.push_back({fault.name, fault.On(tx), {"no-option"}, fault.printed, fault.sent});
    const std::vector<ReadBackFault> readFaults = {
        {"extendedfails",
         WithFaults(tx, {{sim::FaultKind::WriteError, 1, 0}}),
         {"no-option"},
         {"Write Failed.", "Error reading device.", "Error reading device."},
         {"query"}},
        {"packetzero",
         PacketSizeZero(),
         {"no-option"},
         {"Error, bad parameters provided to call of GetData().", "Error reading device.",
          "Error, bad parameters provided to call of GetData().", "Error reading device."},
         {"query", "extended"}},
        {"endmarkerfirst", EndMarkerFirst(), {"no-option"}, {}, {"query", "extended"}},
        // "-f" reads program memory too.
        {"onerangefails",
         WithFaults(tx, {{sim::FaultKind::BadCount, FirstEepromRead, 0}}),
         {"-f"},
         {"Error reading packet with address:  0xf00000", "Error reading device.", NoFileName},
         {"query", "extended", "get 1000 x1060", "get f00000 x1", "get 200000 x1"}},
        // The read error closes the link: every later range fails without a link line.
        {"readerrorclosesthelink",
         WithFaults(tx, {{sim::FaultKind::ReadError, FirstProgramRead, 0}}),
         {"-f"},
         {"Read Failed.", "Error reading packet with address:  0x1000", "Error reading device.",
          "Error reading device.", "Error reading device.", NoFileName},
         {"query", "extended", "get 1000 x1"}},
        // The default record stands in: no generation letter, so Vorlin; the user ID still tells the kind.
        {"unreadrecord",
         WithFaults(tx, {{sim::FaultKind::BadCount, FirstEepromReadWithoutFlash, 0}}),
         {"-i"},
         {"Error reading packet with address:  0xf00000", "Error reading device.", "Vorlin       Lock Status:  OPEN",
          "EEPROM Data Not Available.", "TX Module detected.", "User ID is:      01.03.00.03"},
         {"query", "extended", "get f00000 x1", "get 200000 x1"}},
    };
    // The read-back faults follow the query faults, and all of them share one loop.
    cases.insert(cases.end(), readFaults.begin(), readFaults.end());
    return cases;
}

TEST(QueryReadBack, EachFaultPrintsItsLinesReadsWhatItCanAndLeavesTheModuleAlone)
{
    for (const ReadBackFault& c : ReadBackFaults()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder under its name, so no module state carries from one case
        // to the next.
        std::string folder = ModuleFolder(c.name, c.module);
        EXPECT_EQ(RunLines(c.args, folder), c.printed);
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(Runs(after.reportLog), c.sent);
        // A read-back never writes, so the module must still hold exactly what it started with.
        EXPECT_EQ(after.memory, c.module.memory);
    }
}

TEST(QueryReadBack, EepromOnlyRunLeavesProgramMemoryUnread)
{
    std::string folder = ModuleFolder("eeonly", sim::SimModule::TxModule());

    // With no option, the run prints nothing and reads only the record and the user ID.
    EXPECT_EQ(RunLines({"no-option"}, folder), Transcript{});
    EXPECT_EQ(Runs(TakeModule(folder).reportLog), (Sent{"query", "extended", "get f00000 x5", "get 200000 x1"}));
}

}  // namespace
