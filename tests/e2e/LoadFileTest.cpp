// Firmware loads as a user meets them: the merge that keeps the module's
// identity, the TX/RX check, every import result, and what the module holds
// after "-p" in each case.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::TakeModule;

namespace {

const std::string RegionCount = "Total Programmable Regions Reported by Device:  3";
const Transcript Refusal = {"Attempt to load TX Code to RX Module or vice-versa.",
                            "Errasing all New Program Data from Hex File and restoring Module data."};

TEST(LoadFile, TxFileOnTxModuleKeepsTheModuleIdentityAndIsProgrammed)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    const Firmware firmware = TxFirmware();
    for (size_t k = 0; k < firmware.program.size(); ++k)
        ASSERT_NE(firmware.program[k], module.memory[ProgramRegion][k]) << "program byte " << k;
    for (size_t k = 0; k < 256; ++k)
        ASSERT_NE(firmware.record[k], module.memory[EepromRegion][k]) << "record byte " << k;

    std::string folder = ModuleFolder("txload", module);
    std::string path = WriteFirmware(folder, "fw.hex", firmware);
    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              Join({{RegionCount},
                    firmware.ImportLines(),
                    {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01"}}));

    sim::SimModule after = TakeModule(folder);
    std::vector<uint8_t> program = module.memory[ProgramRegion];
    std::copy(firmware.program.begin(), firmware.program.end(), program.begin());
    EXPECT_EQ(after.memory[ProgramRegion], program);
    EXPECT_EQ(after.memory[UserIdRegion], firmware.userId);
    const std::vector<uint8_t>& record = after.memory[EepromRegion];
    EXPECT_EQ(record, MergedRecord(module.memory[EepromRegion], firmware.record));
    // The borders of the kept offsets.
    for (size_t k : {55, 64, 191, 208, 219, 240})
        EXPECT_EQ(record[k], firmware.record[k]) << "offset " << k;
    for (size_t k : {56, 63, 192, 207, 220, 239})
        EXPECT_EQ(record[k], module.memory[EepromRegion][k]) << "offset " << k;

    Information info = TxInformation();
    info.mode = "Normal_High_Speed_Diag.";
    info.userId = "02.05.00.01";
    EXPECT_EQ(RunLines({"-i"}, folder), info.Lines());
}

TEST(LoadFile, UserIdDecidesWhetherTheFileIsTaken)
{
    struct Case {
        const char* name;
        sim::SimModule module;
        std::string moduleUserId;
        uint8_t firstLocation;
        std::string fileUserId;  // empty: refused
    };
    sim::SimModule unknown = sim::SimModule::TxModule();
    unknown.memory[UserIdRegion][0] = 4;
    const Case cases[] = {
        {"tx takes tx", sim::SimModule::TxModule(), "01.03.00.03", 0x00, "02.05.00.01"},
        {"only the low four bits count", sim::SimModule::TxModule(), "01.03.00.03", 0x10, "02.05.00.01"},
        {"tx refuses rx", sim::SimModule::TxModule(), "01.03.00.03", 0x08, ""},
        {"tx refuses other", sim::SimModule::TxModule(), "01.03.00.03", 0x05, ""},
        {"rx takes rx", sim::SimModule::RxModule(), "81.03.00.03", 0x08, "82.05.00.01"},
        {"rx takes rx high bits", sim::SimModule::RxModule(), "81.03.00.03", 0x48, "82.05.00.01"},
        {"rx refuses tx", sim::SimModule::RxModule(), "81.03.00.03", 0x00, ""},
        {"rx refuses other", sim::SimModule::RxModule(), "81.03.00.03", 0x05, ""},
        {"rx refuses other with the high bit", sim::SimModule::RxModule(), "81.03.00.03", 0x0C, ""},
        {"unknown takes tx", unknown, "41.03.00.03", 0x00, "02.05.00.01"},
        {"unknown takes rx", unknown, "41.03.00.03", 0x08, "82.05.00.01"},
        {"unknown takes other", unknown, "41.03.00.03", 0x05, "52.05.00.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Firmware firmware = TxFirmware();
        firmware.userId[0] = c.firstLocation;
        std::string folder = ModuleFolder("kinds", c.module);
        std::string path = WriteFirmware(folder, "fw.hex", firmware);

        Transcript expected =
            Join({{RegionCount}, firmware.ImportLines(), {"Previous User ID was:  " + c.moduleUserId}});
        expected = Join({expected, c.fileUserId.empty() ? Refusal : Transcript{"New User ID is:  " + c.fileUserId}});
        EXPECT_EQ(RunLines({"-f", path, "-p"}, folder), expected);

        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdErase), 1u);
        if (c.fileUserId.empty()) {
            // The module's own contents were read back in place of the file's and programmed.
            EXPECT_EQ(after.memory, c.module.memory);
        } else {
            EXPECT_EQ(after.memory[UserIdRegion], firmware.userId);
            EXPECT_EQ(after.memory[EepromRegion], MergedRecord(c.module.memory[EepromRegion], firmware.record));
        }
    }
}

TEST(LoadFile, ModuleWithoutUserIdTakesAnyFile)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string dryFolder = ModuleFolder("nouseriddry", module);
    RunLines({"-f", "missing.hex"}, dryFolder);
    module.config.faults = {
        {sim::FaultKind::ReadError, static_cast<int>(FirstReadOf(TakeModule(dryFolder), 0x200000)), 0}};

    std::string folder = ModuleFolder("nouserid", module);
    const Firmware firmware = RxFirmware();
    std::string path = WriteFirmware(folder, "fw.hex", firmware);
    EXPECT_EQ(RunLines({"-f", path}, folder), Join({{"Read Failed.", "Error reading packet with address:  0x200000",
                                                     "Error reading device.", RegionCount},
                                                    firmware.ImportLines(),
                                                    {"New User ID is:  82.05.00.01"}}));
}

// The partners hold the module's read-back wherever the file brings nothing.
TEST(LoadFile, FileWithoutRecordOrUserIdLeavesTheModuleItsOwn)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    Firmware firmware = TxFirmware();
    firmware.record.clear();
    firmware.userId.clear();
    std::string folder = ModuleFolder("programonly", module);
    std::string path = WriteFirmware(folder, "fw.hex", firmware);

    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              Join({{RegionCount},
                    firmware.ImportLines(),
                    {"Previous User ID was:  01.03.00.03", "New User ID is:  01.03.00.03"}}));
    sim::SimModule after = TakeModule(folder);
    std::vector<uint8_t> program = module.memory[ProgramRegion];
    std::copy(firmware.program.begin(), firmware.program.end(), program.begin());
    EXPECT_EQ(after.memory[ProgramRegion], program);
    EXPECT_EQ(after.memory[EepromRegion], module.memory[EepromRegion]);
    EXPECT_EQ(after.memory[UserIdRegion], module.memory[UserIdRegion]);
}

TEST(LoadFile, ShortUserIdRangeTakesOnlyItsLocationsFromTheFile)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.regions[UserIdRegion].length = 3;
    module.ResetMemory();
    module.memory[UserIdRegion] = {0, 1, 0};
    std::string folder = ModuleFolder("shortuserid", module);
    std::string path = WriteFirmware(folder, "fw.hex", TxFirmware());

    // Locations 3 to 7 were never read: they keep their values from start-up (3, 0, 0, 0, 3).
    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              Join({{RegionCount},
                    TxFirmware().ImportLines(),
                    {"Previous User ID was:  01.03.00.03", "New User ID is:  02.03.00.03"}}));
    EXPECT_EQ(TakeModule(folder).memory[UserIdRegion], (std::vector<uint8_t>{0, 2, 0}));
}

TEST(LoadFile, ImportFailuresLeaveTheModuleItsOwnContents)
{
    const Firmware firmware = TxFirmware();
    const Transcript programRecords = DataRecords(static_cast<uint16_t>(ProgramStart), firmware.program);
    std::string badChecksum = testsupport::HexRecord(0, 0x2000, {1, 2, 3});
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';

    const Transcript noAddress = {"Verify the correct firware image was specified and designed for your device."};
    const Transcript hexError = {
        "Error in hex file.",
        "Please make sure the firware image supplied was designed for the device to be programmed."};
    struct Case {
        const char* name;
        bool written;
        Transcript records;
        Transcript lines;  // after the region count; a {path} placeholder is the file's name
    };
    // clang-format off
    const Case cases[] = {
        {"missing", false, {}, {"Error:  Could not open file:  {path}"}},
        {"only end record", true, {EndRecord()}, Join({{"No address within range in file:  {path}"}, noAddress})},
        {"outside every range",
         true,
         {testsupport::HexRecord(0, 0x0000, {1, 2, 3}), EndRecord()},
         Join({{"No address within range in file:  {path}"}, noAddress})},
        // The importer has stored program bytes before each of these stops.
        {"bad checksum", true, Join({programRecords, {badChecksum, EndRecord()}}), hexError},
        {"not a record", true, Join({programRecords, {"garbage", EndRecord()}}), hexError},
        {"blank line", true, Join({programRecords, {"", EndRecord()}}), hexError},
        {"short segment record",
         true,
         Join({programRecords, {":0200000400FA", EndRecord()}}),
         Join({{"Segment change error in hex file."}, hexError})},
    };
    // clang-format on
    const sim::SimModule module = sim::SimModule::TxModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ModuleFolder("importfail", module);
        std::string path = folder + "/fw.hex";
        if (c.written)
            testsupport::WriteFile(folder, "fw.hex", HexText(c.records));
        Transcript expected = {RegionCount};
        for (std::string line : c.lines) {
            size_t at = line.find("{path}");
            if (at != std::string::npos)
                line.replace(at, 6, path);
            expected.push_back(line);
        }
        EXPECT_EQ(RunLines({"-f", path, "-p"}, folder), expected);
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdErase), 1u);
        EXPECT_EQ(after.memory, module.memory);
    }
}

// The reports of a run of `module` (its faults included) with "-f" and a file that does not open.
sim::SimModule DryLoad(const sim::SimModule& module)
{
    std::string folder = ModuleFolder("restoredry", module);
    RunLines({"-f", "missing.hex"}, folder);
    return TakeModule(folder);
}

// Where the restoring read of `address` falls in the report log of a run of
// `module` with "-f": the restore reads the map again from program memory on,
// right after the reports of a run whose file does not open.
size_t RestoreReadOf(const sim::SimModule& module, uint32_t address)
{
    const sim::SimModule dry = DryLoad(module);
    return dry.reportLog.size() + FirstReadOf(dry, address) - FirstReadOf(dry, ProgramStart);
}

TEST(LoadFile, ImageStillHoldingFileBytesIsNeverProgrammed)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    const size_t restoreEepromRead = RestoreReadOf(module, 0xF00000);

    const Firmware broken = TxFirmware();
    const Firmware refused = RxFirmware();
    struct Case {
        const char* name;
        std::string text;
        Transcript lines;
        std::string eepromAddress;  // upper case once a user-ID line has been printed
    };
    const Case cases[] = {
        {"refused file", refused.Text(), Join({refused.ImportLines(), {"Previous User ID was:  01.03.00.03"}, Refusal}),
         "0XF00000"},
        {"file that stops part-way",
         HexText(Join({DataRecords(static_cast<uint16_t>(ProgramStart), broken.program), {"garbage"}})),
         {"Error in hex file.",
          "Please make sure the firware image supplied was designed for the device to be programmed."},
         "0xf00000"},
    };
    for (const Case& c : cases) {
        // A read error closes the link, so that "-p" could not program anyway; an answer
        // without data leaves it open, and only the guard keeps the image from the module.
        for (sim::FaultKind kind : {sim::FaultKind::ReadError, sim::FaultKind::BadCount}) {
            const bool closesTheLink = kind == sim::FaultKind::ReadError;
            SCOPED_TRACE(std::string(c.name) + (closesTheLink ? ", read error" : ", answer without data"));
            sim::SimModule faulty = module;
            faulty.config.faults = {{kind, static_cast<int>(restoreEepromRead), 0}};
            std::string folder = ModuleFolder("restorefails", faulty);
            std::string path = testsupport::WriteFile(folder, "fw.hex", c.text);
            // After a read error the user ID is not read again either.
            const Transcript restoreFails =
                closesTheLink
                    ? Transcript{"Read Failed.", "Error reading packet with address:  " + c.eepromAddress,
                                 "Error reading device.", "Error reading device."}
                    : Transcript{"Error reading packet with address:  " + c.eepromAddress, "Error reading device."};
            EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
                      Join({{RegionCount}, c.lines, restoreFails, {"Module Programming failed."}}));
            sim::SimModule after = TakeModule(folder);
            EXPECT_EQ(CountReports(after, CmdErase), 0u);
            EXPECT_EQ(CountReports(after, CmdProgram), 0u);
            EXPECT_EQ(after.memory, module.memory);
        }
    }
}

// The TX/RX check of a module that lists its user ID ahead of its EEPROM comes
// before the merge of the record: a refused file never reaches the record, also
// when the restore read of the EEPROM fails and could not put it right.
TEST(LoadFile, RefusedFileNeverReachesTheRecordOfAModuleListingItsUserIdFirst)
{
    sim::SimModule module = sim::SimModule::TxModule();
    const std::vector<uint8_t> record = module.memory[EepromRegion];
    // Program memory, user ID, EEPROM.
    std::swap(module.config.regions[EepromRegion], module.config.regions[UserIdRegion]);
    std::swap(module.memory[EepromRegion], module.memory[UserIdRegion]);
    const Firmware refused = RxFirmware();
    // The same module, its record never read.
    sim::SimModule unread = module;
    unread.config.faults = {{sim::FaultKind::BadCount, static_cast<int>(FirstReadOf(DryLoad(module), 0xF00000)), 0}};

    struct Case {
        const char* name;
        sim::SimModule module;
        Transcript firstReadFails;
        Transcript printout;  // the information block and the dump of the record at the end of the run
    };
    // clang-format off
    const Case cases[] = {
        {"restore read fails", module, {}, Join({TxInformation().Lines(), DumpLines(record)})},
        // The default record stays, not valid; its generation byte names no generation.
        {"every read fails", unread, {"Error reading packet with address:  0xf00000", "Error reading device."},
         {"Vorlin       Lock Status:  OPEN", "EEPROM Data Not Available.", "TX Module detected.",
          "User ID is:      01.03.00.03", "EEPROM is not available."}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimModule faulty = c.module;
        faulty.config.faults.push_back(
            {sim::FaultKind::BadCount, static_cast<int>(RestoreReadOf(c.module, 0xF00000)), 0});
        std::string folder = ModuleFolder("useridfirst", faulty);
        std::string path = WriteFirmware(folder, "fw.hex", refused);

        EXPECT_EQ(RunLines({"-f", path, "-p", "-v"}, folder),
                  Join({ProgressLines,
                        c.firstReadFails,
                        {RegionCount},
                        refused.ImportLines(),
                        {"Previous User ID was:  01.03.00.03"},
                        Refusal,
                        {"Error reading packet with address:  0XF00000", "Error reading device.",
                         "Module Programming failed."},
                        c.printout}));
        EXPECT_EQ(TakeModule(folder).memory, module.memory);
    }
}

TEST(LoadFile, LongEepromRangeMergesOnlyTheRecord)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.regions[EepromRegion].length = 512;
    module.ResetMemory();
    for (size_t k = 256; k < 512; ++k)
        module.memory[EepromRegion][k] = static_cast<uint8_t>(k * 3);

    Firmware firmware = TxFirmware();
    for (unsigned k = 256; k < 300; ++k)
        firmware.record.push_back(static_cast<uint8_t>(k ^ 0x3C));
    std::string folder = ModuleFolder("longeeprom", module);
    std::string path = WriteFirmware(folder, "fw.hex", firmware);
    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              Join({{RegionCount},
                    firmware.ImportLines(),
                    {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01"}}));

    // Past the record the range keeps what the file, or else the module, gave it.
    std::vector<uint8_t> expected = MergedRecord(module.memory[EepromRegion], firmware.record);
    std::copy(firmware.record.begin() + 256, firmware.record.end(), expected.begin() + 256);
    EXPECT_EQ(TakeModule(folder).memory[EepromRegion], expected);
}

}  // namespace
