// "-p" as a user meets it: the requests that erase, program and verify the
// module, what a run prints when one of them fails, and what the module holds
// afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleRuns.h"
#include "FaultRuns.h"
#include "CaseName.h"

using namespace moduleruns;
using faultruns::Runs;
using faultruns::WithFaults;
using testsupport::TakeModule;

namespace {

using Sent = std::vector<std::string>;

const std::string ProgramFailure = "Module Programming failed.";
const std::string RegionCount = "Total Programmable Regions Reported by Device:  3";
const Transcript TakenTxFile = {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01"};

// Report indexes of a whole run on the default TX module with TxFirmware.
const int FirstEepromRead = 2 + 1060;
const int EraseReport = FirstEepromRead + 5 + 1;
const int FirstProgramPacket = EraseReport + 2;
// The application ends at 0x3000; the first erased packet after it closes the run in its place.
const int FirstVerifyRead = FirstProgramPacket + 142 + 1 + 6 + 2;
const int FirstRecordVerifyRead = FirstVerifyRead + 1060;

const Sent ReadBack = {"query", "extended", "get 1000 x1060", "get f00000 x5", "get 200000 x1"};
const Sent EraseAndQuery = {"erase", "query"};
const Sent ProgramAll = {"program 1000 x142", "complete 302c",     "program f00000 x5",
                         "complete",          "program 200000 x1", "complete"};
const Sent VerifyAll = {"get 1000 x1060", "get f00000 x5", "get 200000 x1"};

// EEPROM-only runs read, program and verify the record alone.
const Sent ReadBackWithoutFlash = {"query", "extended", "get f00000 x5", "get 200000 x1"};
const Sent ProgramRecord = {"program f00000 x5", "complete"};
const Sent VerifyRecord = {"get f00000 x5"};
const int FirstEepromReadWithoutFlash = 2;

const std::string ProgramSuccess = "Module Erase, Program, Verify Completed Successfully.";

// The progress lines of "-v" and the line that "-p" closes with.
Transcript OpeningLines(const Transcript& lines)
{
    return Transcript(lines.begin(), lines.begin() + static_cast<long>(std::min<size_t>(lines.size(), 4)));
}

const Transcript ClosingReportTail = {
    "Operation aborted due to error encountered during verify operation.",
    "Please try the erase/program/verify sequence again.",
    "If repeated failures are encountered, this may indicate the flash",
    "memory has worn out, that the device has been damaged, or that",
    "there is some other unidentified problem.",
};

// The module as a whole run with TxFirmware leaves it.
sim::SimModule ProgrammedWith(const sim::SimModule& module, const Firmware& firmware)
{
    sim::SimModule programmed = module;
    std::copy(firmware.program.begin(), firmware.program.end(), programmed.memory[ProgramRegion].begin());
    programmed.memory[EepromRegion] = MergedRecord(module.memory[EepromRegion], firmware.record);
    programmed.memory[UserIdRegion] = firmware.userId;
    return programmed;
}

struct FirmwareRun {
    std::string folder;
    std::string path;
};

FirmwareRun WithTxFirmware(const std::string& tag, const sim::SimModule& module)
{
    FirmwareRun run;
    run.folder = ModuleFolder(tag, module);
    run.path = WriteFirmware(run.folder, "fw.hex", TxFirmware());
    return run;
}

Transcript LoadLines()
{
    return Join({{RegionCount}, TxFirmware().ImportLines(), TakenTxFile});
}

TEST(ProgramVerify, RoadOfOneRequestErasesQueriesProgramsRangeByRangeAndVerifies)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    FirmwareRun run = WithTxFirmware("road", module);

    EXPECT_EQ(RunLines({"-f", run.path, "-p"}, run.folder), LoadLines());

    sim::SimModule after = TakeModule(run.folder);
    EXPECT_EQ(Runs(after.reportLog), Join({ReadBack, EraseAndQuery, ProgramAll, VerifyAll}));
    EXPECT_EQ(after.memory, ProgrammedWith(module, TxFirmware()).memory);
}

TEST(ProgramVerify, EepromOnlyRunProgramsAndVerifiesTheRecordAndLeavesTheRestAlone)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("eeonly", module);

    EXPECT_EQ(OpeningLines(RunLines({"-p", "-SDisCec", "-v"}, folder)), Join({ProgressLines, {ProgramSuccess}}));

    sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(Runs(after.reportLog), Join({ReadBackWithoutFlash, ProgramRecord, VerifyRecord}));
    EXPECT_EQ(after.memory[ProgramRegion], module.memory[ProgramRegion]);
    EXPECT_EQ(after.memory[UserIdRegion], module.memory[UserIdRegion]);
    // The switch reached the module through the feature bytes, and nothing else changed.
    std::vector<uint8_t> record = after.memory[EepromRegion];
    EXPECT_NE(
        std::vector<uint8_t>(record.begin() + 221, record.begin() + 224),
        std::vector<uint8_t>(module.memory[EepromRegion].begin() + 221, module.memory[EepromRegion].begin() + 224));
    std::copy(module.memory[EepromRegion].begin() + 221, module.memory[EepromRegion].begin() + 224,
              record.begin() + 221);
    EXPECT_EQ(record, module.memory[EepromRegion]);
}

Transcript ClosingReport(const std::string& address)
{
    return Join(
        {{"Verify failed at address:  " + address, "Expected result:  0", "Actual result:  0"}, ClosingReportTail});
}

// A run with TxFirmware that loads it as usual, then prints `printed` and counts as failed.
Transcript FailedAfterTheLoad(const Transcript& printed)
{
    return Join({LoadLines(), printed, {ProgramFailure}});
}

// What the module holds after the run.
enum class Holds { NotLookedAt, ItsOwn, TheFirmware, TheFirmwareButItsOwnRecord };

struct Failure {
    const char* name;
    sim::SimModule module;
    bool withFirmware;  // "-f" with TxFirmware ahead of `args`
    std::vector<std::string> args;
    Transcript printed;  // "{firmware}" stands for the firmware file's path
    Sent sent;
    Holds holds = Holds::NotLookedAt;
};

void PrintTo(const Failure& c, std::ostream* out)
{
    *out << c.name;
}

sim::SimModule TxWith(std::vector<sim::Fault> faults, std::vector<uint32_t> driftBytes = {})
{
    sim::SimModule module = WithFaults(sim::SimModule::TxModule(), faults);
    module.config.driftBytes = driftBytes;
    return module;
}

sim::SimModule TxWithPacketSize(uint8_t bytesPerPacket)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.bytesPerPacket = bytesPerPacket;
    return module;
}

// EEPROM-only: the query, the record in five reads, the user ID in one, then the record programmed.
const int FirstRecordVerifyReadWithoutFlash = 2 + 5 + 1 + 5 + 1;

std::vector<Failure> Failures()
{
    using sim::FaultKind;
    return {
        // The write error closes the link: programming starts and finds it closed.
        {"erasefails",
         TxWith({{FaultKind::WriteError, EraseReport, 0}}),
         true,
         {"-p"},
         FailedAfterTheLoad({"Write Failed.", "Erasing Device Failed.", "Erase Failed.", "Programming failed."}),
         ReadBack},
        {"programfails",
         TxWith({{FaultKind::WriteError, FirstProgramPacket + 1, 0}}),
         true,
         {"-p"},
         FailedAfterTheLoad(
             {"Write Failed.", "Error during program sending packet with address:  0X103A", "Programming failed."}),
         Join({ReadBack, EraseAndQuery, {"program 1000 x1"}})},
        {"userIdprogramfails",
         TxWith({{FaultKind::WriteError, FirstVerifyRead - 2, 0}}),
         true,
         {"-p"},
         FailedAfterTheLoad(
             {"Write Failed.", "Error during program sending packet with address:  0X200000", "Programming failed."}),
         Join({ReadBack, EraseAndQuery, {"program 1000 x142", "complete 302c", "program f00000 x5", "complete"}})},
        // Each program-complete adds 1 to a drifting byte: three of them after the file's 0x7D.
        {"bytediffers",
         TxWith({}, {0xF000D8}),
         true,
         {"-p"},
         FailedAfterTheLoad({"Device:  0X7FHex:  0X7D", "Failed verify at address:  0XF000D8"}),
         Join({ReadBack, EraseAndQuery, ProgramAll, {"get 1000 x1060", "get f00000 x5"}})},
        // The range is compared all the same: its buffer still holds the record read before the load.
        {"readbackfailsthenbytediffers",
         TxWith({{FaultKind::BadCount, FirstRecordVerifyRead, 0}}),
         true,
         {"-p"},
         FailedAfterTheLoad({"Error reading packet with address:  0XF00000", "Error reading device.",
                             "Device:  0XE2Hex:  0XA5", "Failed verify at address:  0XF00000"}),
         Join({ReadBack, EraseAndQuery, ProgramAll, {"get 1000 x1060", "get f00000 x1"}})},
        {"readbackfailswithoutdifference",
         TxWith({{FaultKind::BadCount, FirstRecordVerifyReadWithoutFlash + 2, 0}}),
         false,
         {"-p"},
         Join({{"Error reading packet with address:  0xf00074", "Error reading device."},
               ClosingReport("0xf00000"),
               {ProgramFailure}}),
         Join({ReadBackWithoutFlash, ProgramRecord, {"get f00000 x3"}})},
        // The reply to the query after the erase is not looked at: the run goes on and succeeds.
        {"queryaftertheerasefails",
         TxWith({{FaultKind::WrongEcho, EraseReport + 1, 0}}),
         true,
         {"-p"},
         Join({LoadLines(), {"Received incorrect command."}}),
         Join({ReadBack, EraseAndQuery, ProgramAll, VerifyAll}),
         Holds::TheFirmware},
        // Only a record read back from the module in this run is programmed into it.
        {"recordnotread",
         TxWith({{FaultKind::BadCount, FirstEepromReadWithoutFlash, 0}}),
         false,
         {"-p", "-WE", "01C041"},
         {"Error reading packet with address:  0xf00000", "Error reading device.", ProgramFailure},
         {"query", "extended", "get f00000 x1", "get 200000 x1"},
         Holds::ItsOwn},
        {"firmwarewithoutunreadrecord",
         TxWith({{FaultKind::BadCount, FirstEepromRead, 0}}),
         true,
         {"-p"},
         Join({{"Error reading packet with address:  0xf00000", "Error reading device."}, FailedAfterTheLoad({})}),
         {"query", "extended", "get 1000 x1060", "get f00000 x1", "get 200000 x1", "erase", "query",
          "program 1000 x142", "complete 302c", "program 200000 x1", "complete", "get 1000 x1060", "get 200000 x1"},
         Holds::TheFirmwareButItsOwnRecord},
        // The query mapped nothing: no erase, which would only wipe the module.
        {"nomap",
         TxWith({{FaultKind::WrongEcho, 0, 0}}),
         true,
         {"-p"},
         {"Received incorrect command.", "Unable to communicate the device.",
          "Total Programmable Regions Reported by Device:  0",
          "Detected segment change in hex file.  New Line Address is:  0xf00000",
          "Detected segment change in hex file.  New Line Address is:  0x200000",
          "No address within range in file:  {firmware}",
          "Verify the correct firware image was specified and designed for your device.", ProgramFailure},
         {"query"},
         Holds::ItsOwn},
        {"packetsizezero",
         TxWithPacketSize(0),
         false,
         {"-p"},
         {"Error, bad parameters provided to call of GetData().", "Error reading device.",
          "Error, bad parameters provided to call of GetData().", "Error reading device.", ProgramFailure},
         {"query", "extended"}},
    };
}

class FailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTest, FailureIsReportedAndTheModuleHoldsWhatReachedIt)
{
    const Failure& c = GetParam();
    FirmwareRun run = WithTxFirmware(c.name, c.module);
    std::vector<std::string> args = c.args;
    if (c.withFirmware)
        args.insert(args.begin(), {"-f", run.path});
    const std::string placeholder = "{firmware}";
    Transcript expected = c.printed;
    for (std::string& line : expected) {
        const size_t at = line.find(placeholder);
        if (at != std::string::npos)
            line.replace(at, placeholder.size(), run.path);
    }

    EXPECT_EQ(RunLines(args, run.folder), expected);
    sim::SimModule after = TakeModule(run.folder);
    EXPECT_EQ(Runs(after.reportLog), c.sent);
    sim::SimModule programmed = ProgrammedWith(c.module, TxFirmware());
    switch (c.holds) {
    case Holds::NotLookedAt: break;
    case Holds::ItsOwn: EXPECT_EQ(after.memory, c.module.memory); break;
    case Holds::TheFirmware: EXPECT_EQ(after.memory, programmed.memory); break;
    case Holds::TheFirmwareButItsOwnRecord:
        // Serial and label number kept: the record was never programmed.
        programmed.memory[EepromRegion] = c.module.memory[EepromRegion];
        EXPECT_EQ(after.memory, programmed.memory);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramVerify, FailureTest, ::testing::ValuesIn(Failures()), testsupport::CaseName());

struct WindowCase {
    uint32_t driftByte;
    Transcript printed;
};

// One program-complete in an EEPROM-only run: each drifting byte ends 1 above what was programmed.
TEST(ProgramVerify, VerifyWindowsPassTheirBytesAndReportTheBytesAroundThem)
{
    const WindowCase cases[] = {
        {0xF000D0, {}},
        {0xF000D7, {}},
        {0xF000B0, {}},
        {0xF000B7, {}},
        {0xF000D8, {"Device:  0Hex:  0xff", "Failed verify at address:  0xf000d8", ProgramFailure}},
        {0xF000AF, {"Device:  0x1Hex:  0", "Failed verify at address:  0xf000af", ProgramFailure}},
        {0xF000B8, {"Device:  0Hex:  0xff", "Failed verify at address:  0xf000b8", ProgramFailure}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.driftByte);
        sim::SimModule module = sim::SimModule::TxModule();
        module.config.driftBytes = {c.driftByte};
        std::string folder = ModuleFolder("window", module);

        EXPECT_EQ(RunLines({"-p"}, folder), c.printed);
    }
}

TEST(ProgramVerify, AllWindowBytesDriftingTogetherStillPass)
{
    sim::SimModule module = sim::SimModule::TxModule();
    for (uint32_t address = 0xF000B0; address <= 0xF000B7; ++address)
        module.config.driftBytes.push_back(address);
    for (uint32_t address = 0xF000D0; address <= 0xF000D7; ++address)
        module.config.driftBytes.push_back(address);
    std::string folder = ModuleFolder("windows", module);

    EXPECT_EQ(OpeningLines(RunLines({"-p", "-v"}, folder)), Join({ProgressLines, {ProgramSuccess}}));
    EXPECT_EQ(Runs(TakeModule(folder).reportLog), Join({ReadBackWithoutFlash, ProgramRecord, VerifyRecord}));
}

// Family 2 holds two bytes per program address: HEX address 0x2000 is device address 0x1000.
TEST(ProgramVerify, FamilyTwoProgramsTwoBytesPerAddressAndReportsSixteenBitValues)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.family = 2;
    module.config.regions[ProgramRegion].length = 0x20;
    module.ResetMemory();
    std::vector<uint8_t> program;
    for (unsigned k = 0; k < 0x40; ++k)
        program.push_back(static_cast<uint8_t>(0x40 + k));
    const std::string file = HexText(Join({DataRecords(0x2000, program), {EndRecord()}}));

    std::string folder = ModuleFolder("family2", module);
    std::string path = testsupport::WriteFile(folder, "fw.hex", file);
    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              (Transcript{RegionCount, "Hex File Imported successfully.", "Previous User ID was:  01.03.00.03",
                          "New User ID is:  01.03.00.03"}));
    sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(after.memory[ProgramRegion], program);
    // Reads of 58 bytes step 29 addresses, packets of 56 bytes (whole 4-byte words) 28.
    EXPECT_EQ(Runs(after.reportLog),
              (Sent{"query", "extended", "get 1000 x1", "get 101d x1", "get f00000 x5", "get 200000 x1", "erase",
                    "query", "program 1000 x1", "program 101c x1", "complete", "program f00000 x5", "complete",
                    "program 200000 x1", "complete", "get 1000 x1", "get 101d x1", "get f00000 x5", "get 200000 x1"}));

    // The first byte of odd address 0x1001 drifts: three program-completes after it was programmed.
    module.config.driftBytes = {0x1001};
    folder = ModuleFolder("family2drift", module);
    path = testsupport::WriteFile(folder, "fw.hex", file);
    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
              (Transcript{RegionCount, "Hex File Imported successfully.", "Previous User ID was:  01.03.00.03",
                          "New User ID is:  01.03.00.03", "Device:  0X4345Hex:  0X4342",
                          "Failed verify at address:  0X1001", ProgramFailure}));
}

}  // namespace
