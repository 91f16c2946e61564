/*
 * Runs "-p" and verify against a simulated TX module and checks the exact commands it logs, the
 * printed lines and failureDetected. A whole write sends erase and query, then for each range its
 * program packets and a closing complete, then get read-backs for verify, which stops at the first
 * difference. ProgramTest shrinks program memory so the sequence can be written out in full.
 * ReadModule must run first: it queries and reads the module back and records how many reports
 * that took, so CommandsOfWrite lists only what comes after. Report-index constants let faults hit
 * a chosen report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "CaseName.h"
#include "ModuleFixture.h"

namespace {

using Sent = std::vector<std::string>;

// Formats as the tool's reports do: Hex(0xF000AF) gives "0xf000af", while showbase adds no prefix
// to zero, so Hex(0) is "0", matching lines such as "Hex:  0".
std::string Hex(unsigned value)
{
    std::ostringstream text;
    text << std::hex << std::showbase << value;
    return text.str();
}

// A TX module small enough to write its whole report sequence down: program
// memory 0x1000-0x103F (two read packets), the 256-byte record, the user ID.
class ProgramTest : public ModuleTest {
public:
    // Report indexes: the query, the extended query and the read-back of the
    // small module take ten reports, the record's first read being the fifth.
    static const int QueryReports = 10;
    // Query 0, extended query 1, program memory 2 and 3, so the record's reads start at 4.
    static const int FirstEepromRead = 4;
    // The first report of "-p" comes right after the ten of the read-back.
    static const int EraseReport = QueryReports;
    // Erase is report 10 and the query after it is 11, so the first program packet is 12.
    static const int FirstProgramPacket = QueryReports + 2;
    // Two program packets and their complete take 12 to 14, so the record starts at 15.
    static const int FirstEepromPacket = FirstProgramPacket + 3;
    // Five record packets and a complete take 15 to 20, putting the user ID packet at 21.
    static const int UserIdPacket = FirstEepromPacket + 6;
    // The user ID's complete is 22, so the verify's first get is 23.
    static const int FirstVerifyRead = UserIdPacket + 2;

protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        // 0x40 bytes give exactly the two packets of ProgramSmallModule and ReadProgram;
        // ResetMemory rebuilds memory at that size.
        module.config.regions[0].length = 0x40;
        module.ResetMemory();
    }

    // The run up to "-p": query and read-back, then nothing printed so far.
    void ReadModule(bool noFlash)
    {
        Query(noFlash);
        // A printed line here means the read-back already failed, so the test stops instead of
        // blaming the write.
        ASSERT_EQ(Printed(), Lines{});
        ClearOutput();
        // Later command lists start after this count.
        readBackReports = module.reportLog.size();
    }

    Sent CommandsOfWrite() const { return Commands(readBackReports); }

    size_t readBackReports = 0;
};

// 0x40 bytes in 58-byte packets: 58 at 0x1000, then 6 at 0x1000 + 0x3a; addresses are hex, lengths
// decimal, and complete closes the range.
const Sent ProgramSmallModule = {"program 1000 58", "program 103a 6", "complete"};
// 256 bytes as four 58-byte packets stepping by 0x3a, 232 bytes in all, and a last one of 24 at
// 0xf000e8.
const Sent ProgramRecord = {"program f00000 58", "program f0003a 58", "program f00074 58",
                            "program f000ae 58", "program f000e8 24", "complete"};
// The user ID fits one 8-byte packet.
const Sent ProgramUserId = {"program 200000 8", "complete"};
// Verify reads back in the same packets the programming used, with get in place of program.
const Sent ReadProgram = {"get 1000 58", "get 103a 6"};
const Sent ReadRecord = {"get f00000 58", "get f0003a 58", "get f00074 58", "get f000ae 58", "get f000e8 24"};
const Sent ReadUserId = {"get 200000 8"};

// Concatenates the parts in order, so expected sequences read as the run sends them.
Sent Join(std::initializer_list<Sent> parts)
{
    Sent all;
    for (const Sent& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Lines ClosingReportTail = {
    "Operation aborted due to error encountered during verify operation.",
    "Please try the erase/program/verify sequence again.",
    "If repeated failures are encountered, this may indicate the flash",
    "memory has worn out, that the device has been damaged, or that",
    "there is some other unidentified problem.",
};

Lines ClosingReport(const std::string& address)
{
    // Only the address varies; both result lines are fixed at 0 in every use here.
    Lines lines = {"Verify failed at address:  " + address, "Expected result:  0", "Actual result:  0"};
    lines.insert(lines.end(), ClosingReportTail.begin(), ClosingReportTail.end());
    return lines;
}

TEST_F(ProgramTest, WholeRunErasesQueriesProgramsRangeByRangeAndVerifiesSilently)
{
    ReadModule(false);
    RangeAt(hexData, 0).buffer[5] = 0x00;  // a byte of new firmware
    LocalEeprom.eeImage[EE_MODE] = 0x81;   // an edit of the record

    WriteDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(failureDetected);
    // The query after the erase comes before any packet, and verify reads only once all three
    // ranges are programmed.
    EXPECT_EQ(CommandsOfWrite(), Join({{"erase", "query"},
                                       ProgramSmallModule,
                                       ProgramRecord,
                                       ProgramUserId,
                                       ReadProgram,
                                       ReadRecord,
                                       ReadUserId}));
    // Program memory now holds the whole image range, the changed byte 5 included.
    EXPECT_EQ(module.memory[0], BufferOf(RangeAt(hexData, 0)));
    EXPECT_EQ(module.memory[0][5], 0x00);
    // The edited record byte reaches the module through the image: the next check shows the
    // record's image range now equals LocalEeprom.eeImage.
    EXPECT_EQ(module.memory[1][EE_MODE], 0x81);
    EXPECT_EQ(BufferOf(RangeAt(hexData, 1)), Bytes(LocalEeprom.eeImage, LocalEeprom.eeImage + EE_IMAGE_SIZE));
    // Verify's read-back lands in deviceData, so its record range matches what the module holds.
    EXPECT_EQ(BufferOf(RangeAt(deviceData, 1)), module.memory[1]);
    EXPECT_EQ(module.memory[2], (Bytes{0, 1, 0, 3, 0, 0, 0, 3}));
}

TEST_F(ProgramTest, EepromOnlyRunProgramsAndVerifiesTheRecordAlone)
{
    ReadModule(true);
    LocalEeprom.eeImage[0x10] = 0x42;

    WriteDevice(true);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(failureDetected);
    // In an EEPROM-only run no erase or query precedes the record, and program memory and the user
    // ID are neither programmed nor read.
    EXPECT_EQ(CommandsOfWrite(), Join({ProgramRecord, ReadRecord}));
    EXPECT_EQ(module.memory[1][0x10], 0x42);
}

// One failing report: report is where the WriteError goes, and printed and sent are what must
// follow it.
struct ProgramFailure {
    const char* name;
    int report;
    Lines printed;
    Sent sent;
};

void PrintTo(const ProgramFailure& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramFailureTest : public ProgramTest, public ::testing::WithParamInterface<ProgramFailure> {};

TEST_P(ProgramFailureTest, FirstFailedProgramCommandEndsTheWriteWithoutVerify)
{
    const ProgramFailure& c = GetParam();
    ReadModule(false);
    // The failing report never shows in sent: each list stops at the command before it, and no get
    // follows.
    AddFault(sim::FaultKind::WriteError, c.report);

    WriteDevice(false);

    EXPECT_EQ(Printed(), c.printed);
    EXPECT_EQ(CommandsOfWrite(), c.sent);
    EXPECT_TRUE(failureDetected);
}

// A failed packet prints the packet's address; a failed complete prints no address line.
INSTANTIATE_TEST_SUITE_P(
    Program, ProgramFailureTest,
    ::testing::Values(ProgramFailure{"ProgramMemory",
                                     ProgramTest::FirstProgramPacket,
                                     {"Write Failed.", "Error during program sending packet with address:  0x1000",
                                      "Programming failed."},
                                     {"erase", "query"}},
                      ProgramFailure{"ClosingProgramComplete",
                                     ProgramTest::FirstProgramPacket + 2,
                                     {"Write Failed.", "Programming failed."},
                                     {"erase", "query", "program 1000 58", "program 103a 6"}},
                      ProgramFailure{"Eeprom",
                                     ProgramTest::FirstEepromPacket + 1,
                                     {"Write Failed.", "Error during program sending packet with address:  0xf0003a",
                                      "Programming failed."},
                                     Join({{"erase", "query"}, ProgramSmallModule, {"program f00000 58"}})},
                      ProgramFailure{"UserId",
                                     ProgramTest::UserIdPacket,
                                     {"Write Failed.", "Error during program sending packet with address:  0x200000",
                                      "Programming failed."},
                                     Join({{"erase", "query"}, ProgramSmallModule, ProgramRecord})}),
    testsupport::CaseName());

TEST_F(ProgramTest, FailedEraseSendsNoQueryAndProgrammingStillStarts)
{
    ReadModule(false);
    // The erase itself fails, so not even the erase shows in the command list.
    AddFault(sim::FaultKind::WriteError, EraseReport);

    WriteDevice(false);

    // The write error closed the link: the first program command finds it closed.
    EXPECT_EQ(Printed(), (Lines{"Write Failed.", "Erasing Device Failed.", "Erase Failed.", "Programming failed."}));
    EXPECT_EQ(CommandsOfWrite(), Sent{});
    EXPECT_TRUE(failureDetected);
}

TEST_F(ProgramTest, FailedQueryAfterTheEraseLeavesTheRestOfTheRunAlone)
{
    ReadModule(false);
    // The reply to the query after the erase echoes the wrong command.
    AddFault(sim::FaultKind::WrongEcho, EraseReport + 1, 0);

    WriteDevice(false);

    // The bad echo is printed but does not count as failure: every later command still goes out
    // and failureDetected stays false.
    EXPECT_EQ(Printed(), Lines{"Received incorrect command."});
    EXPECT_EQ(CommandsOfWrite(), Join({{"erase", "query"},
                                       ProgramSmallModule,
                                       ProgramRecord,
                                       ProgramUserId,
                                       ReadProgram,
                                       ReadRecord,
                                       ReadUserId}));
    EXPECT_FALSE(failureDetected);
}

TEST_F(ProgramTest, QueryAfterTheEraseRefreshesOnlyTheReply)
{
    ReadModule(false);
    // A reply that would give other sizes, had the geometry been rebuilt from it.
    module.config.bytesPerPacket = 32;
    module.config.family = 3;

    WriteDevice(false);

    // bootInfo takes the values of the new reply.
    EXPECT_EQ(bootInfo.bytesPerPacket, 32);
    EXPECT_EQ(bootInfo.deviceFamily, 3);
    // The geometry read before the erase stays: 58-byte packets and 2 program bytes per word, so
    // the commands match those of the whole run.
    EXPECT_EQ(device->bytesPerPacket, 58u);
    EXPECT_EQ(device->programBytesPerWord, 2u);
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_EQ(CommandsOfWrite(), Join({{"erase", "query"},
                                       ProgramSmallModule,
                                       ProgramRecord,
                                       ProgramUserId,
                                       ReadProgram,
                                       ReadRecord,
                                       ReadUserId}));
}

struct DriftCase {
    const char* name;
    // Module addresses whose byte the simulator bumps by 1 at each program-complete.
    std::vector<uint32_t> driftBytes;
    Lines printed;
};

void PrintTo(const DriftCase& c, std::ostream* out)
{
    *out << c.name;
}

class DriftTest : public ProgramTest, public ::testing::WithParamInterface<DriftCase> {};

// Each program-complete adds 1 to a drifting byte: the whole run sends three.
TEST_P(DriftTest, VerifyComparesOutsideTheWindowsAndReportsTheFirstDifferenceOnly)
{
    // When two bytes drift, only the first in verify order is reported, so program memory comes
    // before the record.
    const DriftCase& c = GetParam();
    // Set before the read-back; no complete is sent during it, so the read-back still matches the
    // module.
    module.config.driftBytes = c.driftBytes;
    ReadModule(false);

    WriteDevice(false);

    // Expected device values are the image byte plus the completes from its own range's onward,
    // modulo 256: 0x30 + 3 = 0x33 in program memory, 0xff + 2 wraps to 0x1 in the record, 0 + 1 in
    // the user ID. Bytes 0xF000B0-B7 and 0xF000D0-D7 are skipped.
    EXPECT_EQ(Printed(), c.printed);
    // Any printed line must come with failure, and no line with success.
    EXPECT_EQ(failureDetected, !c.printed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Verify, DriftTest,
    ::testing::Values(
        DriftCase{"InsideBothWindows", {0xF000D0, 0xF000D3, 0xF000D7, 0xF000B0, 0xF000B5, 0xF000B7}, {}},
        DriftCase{"TxLockMarker", {0xF000D8}, {"Device:  0x1Hex:  0xff", "Failed verify at address:  0xf000d8"}},
        DriftCase{"BelowTheRxWindow", {0xF000AF}, {"Device:  0x2Hex:  0", "Failed verify at address:  0xf000af"}},
        DriftCase{"RxLockMarker", {0xF000B8}, {"Device:  0x1Hex:  0xff", "Failed verify at address:  0xf000b8"}},
        DriftCase{"UserIdHasNoWindow", {0x200000}, {"Device:  0x1Hex:  0", "Failed verify at address:  0x200000"}},
        DriftCase{"ProgramMemoryFirst",
                  {0xF000D8, 0x1001},
                  {"Device:  0x33Hex:  0x30", "Failed verify at address:  0x1001"}}),
    testsupport::CaseName());

TEST_F(ProgramTest, NothingIsReadAfterTheFirstDifference)
{
    // A drift in program memory, the first range verified.
    module.config.driftBytes = {0x1001};
    ReadModule(false);

    WriteDevice(false);

    // Only ReadProgram follows the programming: the record and the user ID are never read once the
    // difference is found.
    EXPECT_EQ(CommandsOfWrite(),
              Join({{"erase", "query"}, ProgramSmallModule, ProgramRecord, ProgramUserId, ReadProgram}));
    EXPECT_TRUE(failureDetected);
}

TEST_F(ProgramTest, ReportsKeepHexWithBaseAndFollowUpperCaseSetEarlier)
{
    module.config.driftBytes = {0xF000D8};
    ReadModule(false);
    // Set on std::cout before the run; the report must then print uppercase hex with the 0X
    // prefix.
    std::cout << std::uppercase;

    WriteDevice(false);

    EXPECT_EQ(Printed(), (Lines{"Device:  0X1Hex:  0XFF", "Failed verify at address:  0XF000D8"}));
    // After the run std::cout is left in hex with showbase, which these flag checks pin down.
    EXPECT_EQ(std::cout.flags() & std::ios::basefield, std::ios::hex);
    EXPECT_TRUE(std::cout.flags() & std::ios::showbase);
}

TEST_F(ProgramTest, WindowsAreDeviceAddressesWhereverTheEepromRangeStarts)
{
    // A single EEPROM range starting 0x80 past 0xF00000, so range offsets and device addresses
    // differ by 0x80.
    module.config.regions = {{RangeEeprom, 0xF00080, 256}};
    module.ResetMemory();
    for (size_t k = 0; k < 256; ++k)
        module.memory[0][k] = static_cast<uint8_t>(0x80 + k);
    ReadModule(true);
    struct Case {
        uint32_t address;
        bool reported;
    };
    // Window edges 0xF000B0, B7, D0 and D7 are skipped. The bytes just outside them, and 0xF00130
    // and 0xF00150, which sit at range offsets 0xB0 and 0xD0, are reported, so the windows are not
    // offsets from the range start.
    const Case cases[] = {{0xF000B0, false}, {0xF000B7, false}, {0xF000D0, false}, {0xF000D7, false}, {0xF000AF, true},
                          {0xF000B8, true},  {0xF000CF, true},  {0xF000D8, true},  {0xF00130, true},  {0xF00150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.address));
        // Device address to range offset: 0xF000B0 - 0xF00080 = 0x30.
        uint8_t& imageByte = RangeAt(hexData, 0).buffer[c.address - 0xF00080];
        const uint8_t moduleByte = imageByte;
        imageByte = 0x00;
        ClearOutput();
        // Cleared per case, so one reported case cannot carry into the next.
        failureDetected = false;

        // Verify alone, with no programming, compares the image with the module.
        VerifyDevice(true);

        // Restored before the checks, so a failed EXPECT still leaves the next case with only one
        // changed byte.
        imageByte = moduleByte;
        EXPECT_EQ(failureDetected, c.reported);
        const Lines expected = {"Device:  " + Hex(moduleByte) + "Hex:  0",
                                "Failed verify at address:  " + Hex(c.address)};
        EXPECT_EQ(Printed(), c.reported ? expected : Lines{});
    }
}

TEST_F(ProgramTest, EveryImageRangeSharingTheEepromStartGetsTheRecordAndIsCompared)
{
    // Two image ranges start at the same address: the 16-byte record range and an 8-byte user ID
    // range.
    module.config.regions = {{RangeEeprom, 0xF00000, 16}, {RangeUserId, 0xF00000, 8}};
    module.ResetMemory();
    for (size_t k = 0; k < 16; ++k)
        module.memory[0][k] = static_cast<uint8_t>(0x40 + k);
    ReadModule(true);
    // The second partner never received a read-back: it differs from the module.
    VerifyDevice(true);
    // Before the write, verify finds 0x40 in the module against 0xff in the second range's image.
    EXPECT_EQ(Printed(), (Lines{"Device:  0x40Hex:  0xff", "Failed verify at address:  0xf00000"}));
    ClearOutput();
    failureDetected = false;

    // An edit of the record that the write must copy into both ranges.
    LocalEeprom.eeImage[3] = 0x99;
    WriteDevice(true);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(failureDetected);
    // The second range now holds the record's first 8 bytes, so verify passes against both ranges.
    EXPECT_EQ(BufferOf(RangeAt(hexData, 1)), Bytes(LocalEeprom.eeImage, LocalEeprom.eeImage + 8));
    EXPECT_EQ(module.memory[0][3], 0x99);
}

struct ReadBackFailure {
    const char* name;
    sim::Fault fault;  // counted from the first read-back of the verify
    std::vector<uint32_t> driftBytes;
    bool readBufferLost;  // the record's read-back range has no buffer (verify alone)
    Lines printed;
    Sent sent;
};

void PrintTo(const ReadBackFailure& c, std::ostream* out)
{
    *out << c.name;
}

class ReadBackFailureTest : public ProgramTest, public ::testing::WithParamInterface<ReadBackFailure> {};

// A range whose read-back failed is compared all the same, with what its buffer holds.
TEST_P(ReadBackFailureTest, FailedReadBackCountsAsFailedAndIsReportedOnce)
{
    const ReadBackFailure& c = GetParam();
    module.config.driftBytes = c.driftBytes;
    ReadModule(false);
    if (c.readBufferLost) {
        // Without its buffer the record cannot be read back, so this row verifies alone and sends
        // no programming.
        RangeAt(deviceData, 1).buffer.reset();
        VerifyDevice(false);
    } else {
        // Shifted by FirstVerifyRead, so fault index 0 is the verify's first get and 2 is the
        // first record read.
        AddFault(c.fault.kind, FirstVerifyRead + c.fault.index, c.fault.value);
        WriteDevice(false);
    }

    EXPECT_EQ(Printed(), c.printed);
    // A bad count on one record read skips that range's later gets but still reads the user ID. A
    // read error closes the link, so each later range prints only "Error reading device.". A later
    // value difference prints the mismatch report instead of the closing report. A missing buffer
    // prints the GetData error.
    EXPECT_EQ(CommandsOfWrite(), c.sent);
    EXPECT_TRUE(failureDetected);
}

// The programming that every writing row shares, up to the verify's first get.
const Sent ProgramAllOfTheSmallModule = Join({{"erase", "query"}, ProgramSmallModule, ProgramRecord, ProgramUserId});

INSTANTIATE_TEST_SUITE_P(
    Verify, ReadBackFailureTest,
    ::testing::Values(
        // The first read of the record carries no data; the user ID after it is read back and compared as usual.
        ReadBackFailure{"ComparedAllTheSameAndEndsInTheClosingReport",
                        {sim::FaultKind::BadCount, 2, 0},
                        {},
                        false,
                        Join({{"Error reading packet with address:  0xf00000", "Error reading device."},
                              ClosingReport("0xf00000")}),
                        Join({ProgramAllOfTheSmallModule, ReadProgram, {"get f00000 58"}, ReadUserId})},
        // The read error closes the link: the later ranges fail without a line of the link
        // and are compared with what their buffers held before.
        ReadBackFailure{"ClosingReportNamesTheFirstRangeWhoseReadFailed",
                        {sim::FaultKind::ReadError, 0, 0},
                        {},
                        false,
                        Join({{"Read Failed.", "Error reading packet with address:  0x1000", "Error reading device.",
                               "Error reading device.", "Error reading device."},
                              ClosingReport("0x1000")}),
                        Join({ProgramAllOfTheSmallModule, {"get 1000 58"}})},
        ReadBackFailure{"DifferenceAfterItGivesTheMismatchReportAlone",
                        {sim::FaultKind::BadCount, 2, 0},
                        {0x200000},
                        false,
                        {"Error reading packet with address:  0xf00000", "Error reading device.", "Device:  0x1Hex:  0",
                         "Failed verify at address:  0x200000"},
                        Join({ProgramAllOfTheSmallModule, ReadProgram, {"get f00000 58"}, ReadUserId})},
        ReadBackFailure{"RangeWithoutBufferFailsAndIsNotCompared",
                        {},
                        {},
                        true,
                        Join({{"Error, bad parameters provided to call of GetData().", "Error reading device."},
                              ClosingReport("0xf00000")}),
                        Join({ReadProgram, ReadUserId})}),
    testsupport::CaseName());

// Only a record that came from the module goes back to it.
TEST_F(ProgramTest, UnreadRecordIsNeitherProgrammedNorVerifiedAndTheRunCountsAsFailed)
{
    // The record's first read during the query fails, so the record counts as not read.
    AddFault(sim::FaultKind::BadCount, FirstEepromRead, 0);
    Query(false);
    // The failure is reported during the query, before "-p".
    ASSERT_EQ(Printed(), (Lines{"Error reading packet with address:  0xf00000", "Error reading device."}));
    ClearOutput();
    readBackReports = module.reportLog.size();
    // Kept to show afterwards that the module's record is untouched.
    const Bytes moduleRecord = module.memory[1];
    LocalEeprom.eeValid = true;  // as a merged firmware file leaves it
    // An edit that must not reach the module.
    LocalEeprom.eeImage[EE_SERIAL] = 'X';

    WriteDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_TRUE(failureDetected);
    // The write programs and verifies program memory and the user ID, skipping the record, yet
    // still counts as failed.
    EXPECT_EQ(CommandsOfWrite(),
              Join({{"erase", "query"}, ProgramSmallModule, ProgramUserId, ReadProgram, ReadUserId}));
    EXPECT_EQ(module.memory[1], moduleRecord);
}

struct NothingToProgram {
    const char* name;
    std::vector<sim::Region> regions;  // empty: the fixture's module
    // Injected before the query; its index counts from the first query.
    sim::Fault fault;
    bool noFlash;
};

void PrintTo(const NothingToProgram& c, std::ostream* out)
{
    *out << c.name;
}

class NothingToProgramTest : public ProgramTest, public ::testing::WithParamInterface<NothingToProgram> {};

// With nothing to program, "-p" sends nothing at all: an erase with nothing
// programmed after it would only wipe the module.
TEST_P(NothingToProgramTest, SendsNothingAndTheRunCountsAsFailed)
{
    const NothingToProgram& c = GetParam();
    if (!c.regions.empty()) {
        module.config.regions = c.regions;
        module.ResetMemory();
    }
    AddFault(c.fault.kind, c.fault.index, c.fault.value);
    // A failed first record read in an EEPROM-only run (index 2, since program memory is not
    // read), a wrong echo to the first query leaving no ranges, and a module whose only range is
    // the record with its read failed.
    Query(c.noFlash);
    ClearOutput();
    readBackReports = module.reportLog.size();

    WriteDevice(c.noFlash);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_EQ(CommandsOfWrite(), Sent{});
    EXPECT_TRUE(failureDetected);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramTest, NothingToProgramTest,
    ::testing::Values(NothingToProgram{"UnreadRecordInAnEepromOnlyRun", {}, {sim::FaultKind::BadCount, 2, 0}, true},
                      NothingToProgram{"MapWithoutRanges", {}, {sim::FaultKind::WrongEcho, 0, 0}, false},
                      NothingToProgram{"OnlyRangeAnUnreadRecord",
                                       {{RangeEeprom, 0xF00000, 256}},
                                       {sim::FaultKind::BadCount, 2, 0},
                                       false}),
    testsupport::CaseName());

TEST_F(ProgramTest, LongEepromRangeTakesTheRecordInItsFirst256BytesAndKeepsTheRest)
{
    // 300 bytes, more than the 256-byte record.
    module.config.regions = {{RangeEeprom, 0xF00000, 300}};
    module.ResetMemory();
    // Module bytes hold their own offsets modulo 256, so untouched tail bytes are easy to check.
    for (size_t k = 0; k < 300; ++k)
        module.memory[0][k] = static_cast<uint8_t>(k);
    ReadModule(true);
    LocalEeprom.eeImage[10] = 0xAB;
    RangeAt(hexData, 0).buffer[280] = 0x77;  // a byte past the record, as a firmware file may set it

    WriteDevice(true);

    EXPECT_EQ(Printed(), Lines{});
    Bytes expected(LocalEeprom.eeImage, LocalEeprom.eeImage + EE_IMAGE_SIZE);
    // Bytes 256 to 299 keep their read-back values, offset k, except byte 280, which carries the
    // image's 0x77.
    for (size_t k = 256; k < 300; ++k)
        expected.push_back(static_cast<uint8_t>(k == 280 ? 0x77 : k));
    EXPECT_EQ(module.memory[0], expected);
    EXPECT_EQ(module.memory[0][10], 0xAB);
}

// An erase before a range that cannot be programmed would leave that range,
// and every range after it (here the user ID), blank.
TEST_F(ProgramTest, ImageRangeWithoutBufferKeepsTheModuleFromBeingErased)
{
    ReadModule(false);
    // Copied to show that no byte of the module changes.
    const std::vector<Bytes> moduleMemory = module.memory;
    // As a buffer that the heap could not give leaves its range.
    RangeAt(hexData, 1).buffer.reset();

    WriteDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_EQ(CommandsOfWrite(), Sent{});
    EXPECT_TRUE(failureDetected);
    // Nothing was erased: the refusal came before the erase.
    EXPECT_EQ(module.memory, moduleMemory);
}

TEST_F(ProgramTest, RangeWithoutBufferFailsItsTransfersWithoutACrash)
{
    ReadModule(true);
    RangeAt(hexData, 0).buffer.reset();

    WriteDevice(true);

    // In an EEPROM-only run the missing buffer surfaces as program()'s parameter error, and still
    // no command goes out.
    EXPECT_EQ(Printed(), (Lines{"Bad parameters specified when calling program() funciton.", "Programming failed."}));
    EXPECT_EQ(CommandsOfWrite(), Sent{});
    EXPECT_TRUE(failureDetected);
}

struct WordMarkedPacket {
    const char* name;
    uint8_t family;
    uint8_t bytesPerPacket;
    uint32_t addresses;  // of the program range
    bool programmed;     // the marked bytes reach the module
    Sent sent;
};

void PrintTo(const WordMarkedPacket& c, std::ostream* out)
{
    *out << c.name;
}

class WordMarkedPacketTest : public ProgramTest, public ::testing::WithParamInterface<WordMarkedPacket> {};

// Program memory erased but for the fourth byte of every four: only family 2,
// whose fourth byte is no cell, may take such a packet for blank.
TEST_P(WordMarkedPacketTest, OnlyFamilyTwoSkipsTheFourthByteOfEachWord)
{
    const WordMarkedPacket& c = GetParam();
    module.config.family = c.family;
    // Family 3 cuts the 58-byte packet to whole 4-byte words: 56 bytes, then 8 at 0x1038. Families
    // 2 and 4 advance the address by half the bytes, so their second packet starts at 0x101d.
    module.config.bytesPerPacket = c.bytesPerPacket;
    // addresses counts program addresses: 0x20 in families 2 and 4 and 0x40 in family 3 each make
    // 64 bytes.
    module.config.regions = {{RangeProgram, 0x1000, c.addresses}};
    module.ResetMemory();
    ReadModule(false);
    DeviceData::MemoryRange& image = RangeAt(hexData, 0);
    for (uint32_t k = 0; k < image.bufferSize; ++k)
        image.buffer[k] = k % 4 == 3 ? static_cast<uint8_t>(k) : 0xFF;

    WriteDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(failureDetected);
    EXPECT_EQ(CommandsOfWrite(), c.sent);
    // Left unprogrammed, the module keeps the erased 0xFF everywhere.
    EXPECT_EQ(module.memory[0], c.programmed ? BufferOf(image) : Bytes(image.bufferSize, 0xFF));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Program, WordMarkedPacketTest,
    ::testing::Values(
        // 64 bytes each: two bytes per address in families 2 and 4; packets of whole words.
        WordMarkedPacket{"FamilyTwo", 2, 58, 0x20, false,
                         {"erase", "query", "complete", "get 1000 58", "get 101d 6"}},
        WordMarkedPacket{"FamilyThree", 3, 58, 0x40, true,
                         {"erase", "query", "program 1000 56", "program 1038 8", "complete", "get 1000 58",
                          "get 103a 6"}},
        WordMarkedPacket{"FamilyFour", 4, 58, 0x20, true,
                         {"erase", "query", "program 1000 58", "program 101d 6", "complete", "get 1000 58",
                          "get 101d 6"}},
        // A packet may be exactly one word long.
        WordMarkedPacket{"OneWordPackets", 3, 4, 8, true,
                         {"erase", "query", "program 1000 4", "program 1004 4", "complete", "get 1000 4",
                          "get 1004 4"}}),
    testsupport::CaseName());
// clang-format on

// Family 2 keeps two bytes per program address; the second byte of an odd address is no cell.
class FamilyTwoTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        module.config.family = 2;
        // Three program addresses hold six bytes in family 2.
        module.config.regions = {{RangeProgram, 0x1000, 3}, {RangeEeprom, 0xF00000, 16}};
        module.ResetMemory();
        // Set after ResetMemory, which would otherwise overwrite it.
        module.memory[0] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    }
};

TEST_F(FamilyTwoTest, ProgramsTwoBytesPerAddressAndVerifiesThem)
{
    ReadModule(false);
    // The read-back puts the six module bytes into the image as they are.
    ASSERT_EQ(BufferOf(RangeAt(hexData, 0)), module.memory[0]);
    RangeAt(hexData, 0).buffer[2] = 0x30;

    WriteDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    // Only byte 2, the first byte of address 0x1001, changed.
    EXPECT_EQ(module.memory[0], (Bytes{0x11, 0x22, 0x30, 0x44, 0x55, 0x66}));
}

// A family-2 image holds 0x00 in the fourth byte of each word where the module
// has no cell: words erased but for that byte are erased all the same.
TEST_F(FamilyTwoTest, WordsErasedButForTheirFourthByteAreNotProgrammed)
{
    ReadModule(false);
    const Bytes image = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF};
    // Raw copy over the six image bytes.
    std::copy(image.begin(), image.end(), RangeAt(hexData, 0).buffer.get());

    WriteDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    // Program memory gets only its complete, with no packet, while the record is programmed;
    // verify still reads all six bytes.
    EXPECT_EQ(CommandsOfWrite(),
              (Sent{"erase", "query", "complete", "program f00000 16", "complete", "get 1000 6", "get f00000 16"}));
    // The erase alone set these bytes.
    EXPECT_EQ(module.memory[0], Bytes(6, 0xFF));
}

TEST_F(FamilyTwoTest, SecondByteOfAnOddAddressIsExemptAndMismatchValuesAreWords)
{
    ReadModule(false);
    struct Case {
        uint32_t byte;
        Lines printed;
    };
    // Byte k belongs to address 0x1000 + k/2. A mismatch prints the little-endian 16-bit value
    // starting at byte k: changing byte 1 gives 0x3322 against 0x3399 at 0x1000. Byte 3, the
    // second byte of odd address 0x1001, is not compared.
    const Case cases[] = {
        {3, {}},
        {0, {"Device:  0x2211Hex:  0x2299", "Failed verify at address:  0x1000"}},
        {1, {"Device:  0x3322Hex:  0x3399", "Failed verify at address:  0x1000"}},
        {2, {"Device:  0x4433Hex:  0x4499", "Failed verify at address:  0x1001"}},
        {4, {"Device:  0x6655Hex:  0x6699", "Failed verify at address:  0x1002"}},
        // The last address is even: its second byte has no byte after it.
        {5, {"Device:  0x66Hex:  0x99", "Failed verify at address:  0x1002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        uint8_t& imageByte = RangeAt(hexData, 0).buffer[c.byte];
        const uint8_t moduleByte = imageByte;
        // 0x99 differs from every module byte here.
        imageByte = 0x99;
        ClearOutput();
        failureDetected = false;

        VerifyDevice(false);

        // Restored, so each case changes a single byte.
        imageByte = moduleByte;
        EXPECT_EQ(Printed(), c.printed);
        EXPECT_EQ(failureDetected, !c.printed.empty());
    }
}

}  // namespace
