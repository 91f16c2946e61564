// The erase never blanks the EEPROM, so a packet of the record that holds only
// 0xFF must still be written: a packet left out keeps the module's old bytes
// there and the verify fails on every "-p".

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FaultRuns.h"
#include "ModuleRuns.h"

using namespace moduleruns;
using faultruns::Runs;
using testsupport::TakeModule;

namespace {

using Sent = std::vector<std::string>;
using Record = std::vector<uint8_t>;

// The record gets 0xFF at offsets first .. first + count - 1.
Record Blanked(Record record, size_t first, size_t count)
{
    std::fill(record.begin() + static_cast<long>(first), record.begin() + static_cast<long>(first + count), 0xFF);
    return record;
}

// "-WE" argument: count, offset, then count bytes of 0xFF.
std::string BlankWrite(unsigned first, unsigned count)
{
    char head[5];
    std::snprintf(head, sizeof head, "%02X%02X", count, first);
    std::string argument = head;
    for (unsigned k = 0; k < count; ++k)
        argument += "FF";
    return argument;
}

struct BlankWriteCase {
    const char* name;
    unsigned first;
    unsigned count;
};

}  // namespace

// Offsets 0x74 .. 0xAD are the third packet of 58 bytes; 232 .. 255 the short last
// packet (the serial number's tail and the bytes after it).
TEST(EepromBlankPacket, WrittenBlankPacketReachesTheModuleAndVerifies)
{
    const BlankWriteCase cases[] = {
        {"third packet", 0x74, 58},
        {"short last packet", 232, 24},
    };
    for (const BlankWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::SimModule module = sim::SimModule::TxModule();
        std::string folder = ModuleFolder("eeblank", module);

        EXPECT_EQ(RunLines({"-WE", BlankWrite(c.first, c.count), "-p"}, folder), Transcript{});

        sim::SimModule after = TakeModule(folder);
        // Every packet of the record goes out as data in one run, closed once at the end.
        EXPECT_EQ(Runs(after.reportLog), (Sent{"query", "extended", "get f00000 x5", "get 200000 x1",
                                               "program f00000 x5", "complete", "get f00000 x5"}));
        EXPECT_EQ(CountReports(after, CmdErase), 0u);
        // No feature switch is given: the feature bytes 221-223 are encoded again as they were.
        EXPECT_EQ(after.memory[EepromRegion], Blanked(module.memory[EepromRegion], c.first, c.count));
        EXPECT_EQ(after.memory[ProgramRegion], module.memory[ProgramRegion]);
        EXPECT_EQ(after.memory[UserIdRegion], module.memory[UserIdRegion]);

        // The next "-p" finds the module as programmed and has nothing to report either.
        EXPECT_EQ(RunLines({"-p"}, folder), Transcript{});
    }
}

// In one run with an erase, program memory still skips its erased stretches while
// the record sends its blank packet.
TEST(EepromBlankPacket, FirmwareRecordWithABlankPacketIsProgrammedInFull)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    Firmware firmware = TxFirmware();
    firmware.record = Blanked(firmware.record, 0x74, 58);
    std::string folder = ModuleFolder("eeblankfw", module);
    std::string path = WriteFirmware(folder, "fw.hex", firmware);

    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              Join({{"Total Programmable Regions Reported by Device:  3"},
                    firmware.ImportLines(),
                    {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01"}}));

    sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(Runs(after.reportLog),
              (Sent{"query", "extended", "get 1000 x1060", "get f00000 x5", "get 200000 x1", "erase", "query",
                    "program 1000 x142", "complete 302c", "program f00000 x5", "complete", "program 200000 x1",
                    "complete", "get 1000 x1060", "get f00000 x5", "get 200000 x1"}));
    Record record = MergedRecord(module.memory[EepromRegion], firmware.record);
    EXPECT_EQ(Record(record.begin() + 0x74, record.begin() + 0xAE), Record(58, 0xFF));
    EXPECT_EQ(after.memory[EepromRegion], record);
}
