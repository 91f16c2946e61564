// The module's bytes come first: runs where a read-back fails, the module is of
// unknown kind, or "-p" could not give back what an erase would wipe, each
// checked against the whole module afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::FirstDifference;
using testsupport::TakeModule;

namespace {

const std::string RegionCount = "Total Programmable Regions Reported by Device:  3";
const std::string ProgrammingFailed = "Module Programming failed.";
const std::string HexErrorAdvice =
    "Please make sure the firware image supplied was designed for the device to be programmed.";
const std::string RestoreLine = "Errasing all New Program Data from Hex File and restoring Module data.";

// The default TX module with every feature switch of its record set (the
// TX-only ones among them): a record re-encoded for the wrong kind of module,
// or from flags never decoded, shows in bytes 221-223.
sim::SimModule SwitchedTxModule()
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::vector<uint8_t>& record = module.memory[EepromRegion];
    record[0xDD] = 0xF0;  // temperature compensation, clock stretching, CEC and SCDC off
    record[0xDE] = 0xFE;  // RI read retry off
    record[0xDF] = 0xFE;  // 2-byte RI read on
    return module;
}

// A firmware file that stops part-way: program bytes stored, then a bad checksum.
std::string BrokenFirmwareText()
{
    Transcript records = DataRecords(static_cast<uint16_t>(ProgramStart), TxFirmware().program);
    std::string bad = testsupport::HexRecord(0, 0x2000, {1, 2, 3});
    bad.back() = bad.back() == '0' ? '1' : '0';
    records.push_back(bad);
    records.push_back(EndRecord());
    return HexText(records);
}

// The reports of a run of `module` with `args`, without faults.
sim::SimModule DryRun(const sim::SimModule& module, const std::vector<std::string>& args)
{
    std::string folder = ModuleFolder("dry", module);
    RunLines(args, folder);
    return TakeModule(folder);
}

// A read-back of the record or of the user ID answered with a count the link
// refuses (the link stays open), on every road that must then leave the module
// as it was: a refused file, a file that stops part-way, an EEPROM-only "-p".
TEST(DataSafety, FailedReadOfRecordOrUserIdNeverCostsTheModuleABytePerRoad)
{
    struct Road {
        const char* name;
        std::vector<std::string> args;  // "{file}" stands for the road's firmware file
        std::string fileText;
        std::vector<std::string> dryArgs;
        std::string lastLineEepromFailed;
        std::string lastLineUserIdFailed;
    };
    // clang-format off
    const Road roads[] = {
        {"refused file", {"-f", "{file}", "-p"}, RxFirmware().Text(), {"-f", "missing.hex"}, RestoreLine,
         ProgrammingFailed},
        {"broken file", {"-f", "{file}", "-p"}, BrokenFirmwareText(), {"-f", "missing.hex"}, HexErrorAdvice,
         ProgrammingFailed},
        {"eeprom only", {"-p"}, "", {"-d"}, ProgrammingFailed, "Error reading device."},
    };
    // clang-format on
    const uint32_t answers[] = {0xF00000, 0xF0003A, 0xF00074, 0xF000AE, 0xF000E8, 0x200000};
    const sim::SimModule module = SwitchedTxModule();

    for (const Road& road : roads) {
        const sim::SimModule dry = DryRun(module, road.dryArgs);
        for (uint32_t address : answers) {
            for (int count : {0, 59}) {
                SCOPED_TRACE(std::string(road.name) + " at " + std::to_string(address) + " count " +
                             std::to_string(count));
                sim::SimModule faulty = module;
                faulty.config.faults = {{sim::FaultKind::BadCount, static_cast<int>(FirstReadOf(dry, address)), count}};
                std::string folder = ModuleFolder("readsafety", faulty);
                std::vector<std::string> args = road.args;
                for (std::string& arg : args)
                    if (arg == "{file}")
                        arg = testsupport::WriteFile(folder, "fw.hex", road.fileText);

                const Transcript lines = RunLines(args, folder);
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(lines.back(), address == 0x200000 ? road.lastLineUserIdFailed : road.lastLineEepromFailed);
                EXPECT_EQ(FirstDifference(TakeModule(folder), module.memory), "");
            }
        }
    }
}

// A module whose firmware update stopped after the erase: program memory and
// user ID blank, the record whole. Its kind is unknown, so its TX-only
// switches stand as the record holds them.
sim::SimModule BlankedModule()
{
    sim::SimModule module = SwitchedTxModule();
    std::fill(module.memory[ProgramRegion].begin(), module.memory[ProgramRegion].end(), 0xFF);
    std::fill(module.memory[UserIdRegion].begin(), module.memory[UserIdRegion].end(), 0xFF);
    return module;
}

TEST(DataSafety, ModuleOfUnknownKindKeepsItsTxOnlySwitches)
{
    const sim::SimModule module = BlankedModule();
    Information info = TxInformation();
    info.features = {"Laser Temperature Compensation Turned Off.",
                     "HDCP RI Read Retry Feature Turned Off.",
                     "HDCP 2-Byte RI Read Turned On.",
                     "HDCP RI Read Clock Stretching Turned Off.",
                     "CEC Turned Off.",
                     "SCDC Turned Off."};
    info.kind = "Unknown Module detected.";
    info.userId = "EF.EF.EF.EF";  // 0xFF locations pack to 0xEF
    std::string folder = ModuleFolder("unknownkind", module);
    EXPECT_EQ(RunLines({"-i"}, folder), info.Lines());

    // EEPROM-only "-p" programs the record as it stands.
    EXPECT_EQ(RunLines({"-p"}, folder), Transcript{});
    EXPECT_EQ(FirstDifference(TakeModule(folder), module.memory), "");

    // The switches are taken as asked on such a module.
    sim::SimModule cleared = module;
    cleared.memory[EepromRegion][0xDD] = 0xFF;
    cleared.memory[EepromRegion][0xDE] = 0xFF;
    std::string clearedFolder = ModuleFolder("unknownswitch", cleared);
    EXPECT_EQ(RunLines({"-SDisTempComp", "-SDisDblRiRd", "-p"}, clearedFolder), Transcript{});
    sim::SimModule switched = TakeModule(clearedFolder);
    EXPECT_EQ(switched.memory[EepromRegion][0xDD], 0xFE);
    EXPECT_EQ(switched.memory[EepromRegion][0xDE], 0xFE);
}

// Recovering a blanked module as a technician would: the TX firmware makes it
// a TX module again, with the switches its record held.
TEST(DataSafety, TxFirmwareOnABlankedModuleKeepsItsSwitches)
{
    const sim::SimModule module = BlankedModule();
    const Firmware firmware = TxFirmware();
    std::string folder = ModuleFolder("recover", module);
    std::string path = WriteFirmware(folder, "fw.hex", firmware);

    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              Join({{RegionCount},
                    firmware.ImportLines(),
                    {"Previous User ID was:  EF.EF.EF.EF", "New User ID is:  02.05.00.01"}}));
    sim::SimModule after = TakeModule(folder);
    std::vector<uint8_t> program = module.memory[ProgramRegion];
    std::copy(firmware.program.begin(), firmware.program.end(), program.begin());
    EXPECT_EQ(after.memory[ProgramRegion], program);
    EXPECT_EQ(after.memory[EepromRegion], MergedRecord(module.memory[EepromRegion], firmware.record));
    EXPECT_EQ(after.memory[UserIdRegion], firmware.userId);
}

// A module that announces a packet smaller than one program word is read back
// fine, but could not be programmed: "-p" must not erase it.
TEST(DataSafety, PacketTooSmallForAWordLeavesTheModuleUnerased)
{
    struct Case {
        uint8_t family;
        uint8_t packet;
    };
    const Case cases[] = {{1, 1}, {3, 1}, {3, 3}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("family " + std::to_string(c.family) + " packet " + std::to_string(c.packet));
        sim::SimModule module = SwitchedTxModule();
        const std::vector<uint8_t> record = module.memory[EepromRegion];
        module.config.family = c.family;
        module.config.bytesPerPacket = c.packet;
        module.config.regions[ProgramRegion].length = 0x20;
        module.ResetMemory();
        module.memory[EepromRegion] = record;
        for (size_t k = 0; k < module.memory[ProgramRegion].size(); ++k)
            module.memory[ProgramRegion][k] = static_cast<uint8_t>(k * 7 + 1);
        std::string folder = ModuleFolder("smallpacket", module);
        const Firmware firmware = TxFirmware();
        std::string path = WriteFirmware(folder, "fw.hex", firmware);

        const Transcript lines = RunLines({"-f", path, "-p"}, folder);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), ProgrammingFailed);
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdErase), 0u);
        EXPECT_EQ(CountReports(after, CmdProgram), 0u);
        EXPECT_EQ(FirstDifference(after, module.memory), "");
    }
}

// A region the erase wipes that the map left out (its end would pass the top
// of the address space) could be neither read back nor programmed again.
TEST(DataSafety, RegionLeftOutOfTheMapIsNeverErased)
{
    struct Case {
        const char* name;
        int region;
        uint32_t address;
        uint32_t length;
    };
    const Case cases[] = {
        {"program memory", ProgramRegion, 0xFFFFF000, 0x2000},
        // Without its user ID the module's kind is unknown and the RX file is taken.
        {"user ID", UserIdRegion, 0xFFFFFFFC, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimModule module = SwitchedTxModule();
        const std::vector<std::vector<uint8_t>> contents = module.memory;
        module.config.regions[c.region].address = c.address;
        module.config.regions[c.region].length = c.length;
        module.ResetMemory();
        for (int region : {ProgramRegion, EepromRegion, UserIdRegion})
            if (region != c.region)
                module.memory[region] = contents[region];
        std::fill(module.memory[c.region].begin(), module.memory[c.region].end(), 0x5A);
        std::string folder = ModuleFolder("unmapped", module);
        std::string path = WriteFirmware(folder, "fw.hex", RxFirmware());

        const Transcript lines = RunLines({"-f", path, "-p", "-v"}, folder);
        EXPECT_NE(std::find(lines.begin(), lines.end(), ProgrammingFailed), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Module Erase, Program, Verify Completed Successfully."),
                  lines.end());
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdErase), 0u);
        EXPECT_EQ(FirstDifference(after, module.memory), "");
    }
}

}  // namespace
