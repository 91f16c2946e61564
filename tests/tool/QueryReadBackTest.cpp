/*
 * Tests the query and read-back against a simulated module. Each test adjusts the module's region
 * list, packet size, family byte or faults, runs the fixture's Query or ReadDevice, and compares
 * the results with expectations. Those results are the ranges built in deviceData and hexData, the
 * EEPROM record and user ID copied into LocalEeprom and LocalUserId, the printed lines and the
 * command log. The helpers reduce ranges and records to plain values so that whole maps and byte
 * runs compare with one EXPECT_EQ. Parameterised suites cover the family bytes, region lists and
 * query faults.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "CaseName.h"
#include "ModuleFixture.h"
#include "QueryFaults.h"

namespace {

// The comparable part of a mapped range, with the buffer left out. The equality operator lets
// vectors of shapes be compared, and operator<< makes a failing comparison print each shape
// readably.
struct RangeShape {
    RangeType type;
    uint32_t start;
    uint32_t end;
    uint32_t bufferSize;
    bool operator==(const RangeShape& other) const
    {
        return type == other.type && start == other.start && end == other.end && bufferSize == other.bufferSize;
    }
};

// Prints addresses and size in hex, then switches the stream back to decimal so that later output
// on it is not left in hex.
std::ostream& operator<<(std::ostream& out, const RangeShape& shape)
{
    return out << "{type " << int(shape.type) << std::hex << ", " << shape.start << ".." << shape.end << ", "
               << shape.bufferSize << std::dec << "}";
}

// Keeps the ranges in map order, so a comparison checks their order as well as their shapes; map
// must not be null.
std::vector<RangeShape> ShapesOf(const DeviceData* map)
{
    std::vector<RangeShape> shapes;
    for (const DeviceData::MemoryRange& range : map->ranges)
        shapes.push_back({range.type, range.start, range.end, range.bufferSize});
    return shapes;
}

// The EE_IMAGE_SIZE bytes of a freshly constructed record, which the tests expect wherever a read
// left the record untouched or only partly written.
Bytes DefaultRecord()
{
    EepromData fresh;
    return Bytes(fresh.eeImage, fresh.eeImage + EE_IMAGE_SIZE);
}

Bytes RecordOf(const EepromData& record)
{
    return Bytes(record.eeImage, record.eeImage + EE_IMAGE_SIZE);
}

// The eight user ID locations as bytes, in the same layout as the module's user ID region.
Bytes LocationsOf(const UserIdData& userId)
{
    return Bytes(userId.idNibbles, userId.idNibbles + 8);
}

// What an image range holds when its read fails or never reaches it.
Bytes Erased(size_t count)
{
    return Bytes(count, 0xFF);
}

class QueryTest : public ModuleTest {
protected:
    // Requests that the read-back of the default TX module takes for each of its ranges.
    static const int ProgramReads = 1060;  // 0xF000 bytes in packets of 58
    // 256 record bytes in packets of 58 take four full packets and one of 256 - 232 = 24, seen as
    // "get f000e8 24".
    static const int EepromReads = 5;
    static const int FirstProgramRead = 2;  // after the query and the extended query
    // Index in the command log of the first EEPROM request: 2 + 1060 = 1062.
    static const int FirstEepromRead = FirstProgramRead + ProgramReads;
    // Index of the single user ID request, 1067, which makes 1068 commands in a full run.
    static const int UserIdRead = FirstEepromRead + EepromReads;
};

TEST_F(QueryTest, TxModuleIsMappedInReplyOrderAndMirroredIntoBothImagesTheRecordAndTheUserId)
{
    // False keeps program memory in the run; RegionCase's noFlash flag shows that true leaves it
    // out.
    Query(false);

    EXPECT_EQ(Printed(), Lines{});
    const std::vector<RangeShape> shapes = {{RangeProgram, 0x1000, 0x10000, 0xF000},
                                            {RangeEeprom, 0xF00000, 0xF00100, 256},
                                            {RangeUserId, 0x200000, 0x200008, 8}};
    EXPECT_EQ(ShapesOf(deviceData), shapes);
    EXPECT_EQ(ShapesOf(hexData), shapes);
    for (size_t i = 0; i < shapes.size(); ++i) {
        // Both maps must hold equal contents in separate buffers, so that editing the image cannot
        // alter the device copy.
        EXPECT_EQ(BufferOf(RangeAt(deviceData, i)), module.memory[i]) << "range " << i;
        EXPECT_EQ(BufferOf(RangeAt(hexData, i)), module.memory[i]) << "range " << i;
        EXPECT_NE(RangeAt(deviceData, i).buffer.get(), RangeAt(hexData, i).buffer.get());
    }
    EXPECT_EQ(RecordOf(LocalEeprom), module.memory[1]);
    EXPECT_TRUE(LocalEeprom.eeValid);
    EXPECT_TRUE(eepromReadFromModule);
    EXPECT_TRUE(LocalEeprom.serialNumberValid);
    EXPECT_EQ(LocalEeprom.serialNumber, "K7Q3M9X2P4");
    EXPECT_EQ(LocationsOf(LocalUserId), module.memory[2]);
    EXPECT_TRUE(LocalUserId.userIdValid);
    // Packed only later, by the option actions.
    EXPECT_EQ(Bytes(LocalUserId.userId, LocalUserId.userId + 4), Bytes(4, 0));

    const std::vector<std::string> commands = Commands();
    // ASSERT rather than EXPECT, because the indexing below would go out of bounds on a shorter
    // log.
    ASSERT_EQ(commands.size(), size_t(UserIdRead + 1));
    EXPECT_EQ(commands[0], "query");
    EXPECT_EQ(commands[1], "extended");
    EXPECT_EQ(commands[FirstProgramRead], "get 1000 58");
    // Each request starts 58 (0x3A) bytes after the last: 0x1000 + 0x3A = 0x103A.
    EXPECT_EQ(commands[FirstProgramRead + 1], "get 103a 58");
    // The last program request takes the remaining 0xF000 - 1059 * 58 = 18 bytes, starting at
    // 0x10000 - 0x12 = 0xFFEE.
    EXPECT_EQ(commands[FirstEepromRead - 1], "get ffee 18");
    EXPECT_EQ(std::vector<std::string>(commands.begin() + FirstEepromRead, commands.end()),
              (std::vector<std::string>{"get f00000 58", "get f0003a 58", "get f00074 58", "get f000ae 58",
                                        "get f000e8 24", "get 200000 8"}));
    EXPECT_EQ(bootInfo.command, sim::CmdQuery);
    EXPECT_EQ(extendedBootInfo.command, sim::CmdExtendedQuery);
}

// The byte widths expected on the device after a query that reports this family byte.
struct FamilyRow {
    uint8_t family;
    uint32_t programWord, programAddress, configWord, configAddress;
};

void PrintTo(const FamilyRow& row, std::ostream* out)
{
    *out << "family " << int(row.family);
}

class FamilyTest : public QueryTest, public ::testing::WithParamInterface<FamilyRow> {};

TEST_P(FamilyTest, FamilyByteSetsTheProgramSizesAndOnlyFamilyTwoTheConfigurationSizes)
{
    const FamilyRow& row = GetParam();
    module.config.family = row.family;
    // With 40 bytes per packet, the 20 program addresses still fit in a single request when two
    // bytes are kept per address.
    module.config.bytesPerPacket = 40;
    module.config.regions = {{RangeProgram, 0x800, 20}, {RangeEeprom, 0xF00000, 16}, {RangeUserId, 0x200000, 8}};
    module.ResetMemory();
    // A pattern that does not repeat within the range, so that misplaced or dropped bytes show in
    // the comparison.
    for (size_t k = 0; k < module.memory[0].size(); ++k)
        module.memory[0][k] = static_cast<uint8_t>(k * 7);
    Query(false);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_EQ(device->deviceFamily, row.family);
    EXPECT_EQ(device->bytesPerPacket, 40u);
    EXPECT_EQ(device->programBytesPerWord, row.programWord);
    EXPECT_EQ(device->programBytesPerAddress, row.programAddress);
    EXPECT_EQ(device->configBytesPerWord, row.configWord);
    EXPECT_EQ(device->configBytesPerAddress, row.configAddress);
    EXPECT_EQ(device->eepromBytesPerWord, 1u);
    EXPECT_EQ(device->eepromBytesPerAddress, 1u);
    EXPECT_EQ(device->userIdBytesPerWord, 1u);
    EXPECT_EQ(device->userIdBytesPerAddress, 1u);
    const DeviceData::MemoryRange& program = RangeAt(hexData, 0);
    EXPECT_EQ(program.end, 0x800u + 20);
    // The buffer size is the address count times the bytes per address, for example 20 * 2 = 40
    // for families 2 and 4.
    EXPECT_EQ(program.bufferSize, 20 * row.programAddress);
    // The simulated module keeps two bytes per address in families 2 and 4, as the bootloader does.
    EXPECT_EQ(BufferOf(program), module.memory[0]);
}

// Families 0, 1, 5 and 255 all expect the widths 2/1/2/1. Family 2 doubles every width, family 3
// widens only the program word, and family 4 widens the program word and address but not the
// configuration widths. Each case is named after its family byte.
INSTANTIATE_TEST_SUITE_P(Query, FamilyTest,
                         ::testing::Values(FamilyRow{0, 2, 1, 2, 1}, FamilyRow{1, 2, 1, 2, 1}, FamilyRow{2, 4, 2, 4, 2},
                                           FamilyRow{3, 4, 1, 2, 1}, FamilyRow{4, 2, 2, 2, 1}, FamilyRow{5, 2, 1, 2, 1},
                                           FamilyRow{255, 2, 1, 2, 1}),
                         [](const ::testing::TestParamInfo<FamilyRow>& info) {
                             return "Family" + std::to_string(info.param.family);
                         });

// One region-list case: the regions the module reports, its extended-info marker, the flag passed
// to Query, and the ranges and commands expected from them.
struct RegionCase {
    const char* name;
    std::vector<sim::Region> regions;
    uint8_t marker;
    bool noFlash;
    std::vector<RangeShape> ranges;
    std::vector<std::string> commands;
};

void PrintTo(const RegionCase& c, std::ostream* out)
{
    *out << c.name;
}

class RegionListTest : public QueryTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionListTest, MapsTheRegionsItShouldAndReadsThem)
{
    const RegionCase& c = GetParam();
    module.config.regions = c.regions;
    // In these cases a marker of 0xA5 adds the "extended" request and 0x00 leaves it out, unless
    // six records fill the list without an end marker.
    module.config.extendedInfoMarker = c.marker;
    module.ResetMemory();
    Query(c.noFlash);

    EXPECT_EQ(ShapesOf(deviceData), c.ranges);
    EXPECT_EQ(ShapesOf(hexData), c.ranges);
    EXPECT_EQ(Commands(), c.commands);
    EXPECT_EQ(Printed(), Lines{});
}

// 0x40 program bytes take one request of 58 and one of 64 - 58 = 6, seen as "get 103a 6".
const std::vector<sim::Region> TxRegions = {
    {RangeProgram, 0x1000, 0x40}, {RangeEeprom, 0xF00000, 16}, {RangeUserId, 0x200000, 8}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Query, RegionListTest,
    ::testing::Values(
        RegionCase{"FirstRecordEndsTheListAndAnnouncesTheExtendedQuery",
                   {{RangeListEnd, 0, 0}, {RangeEeprom, 0xF00000, 16}}, 0xA5, false, {}, {"query", "extended"}},
        RegionCase{"FirstRecordEndsTheListWithoutAnnouncement",
                   {{RangeListEnd, 0, 0}, {RangeEeprom, 0xF00000, 16}}, 0x00, false, {}, {"query"}},
        RegionCase{"RecordAfterTheEndMarkerMakesNoRange",
                   {{RangeEeprom, 0xF00000, 16}, {RangeListEnd, 0, 0}, {RangeUserId, 0x200000, 8}}, 0xA5, true,
                   {{RangeEeprom, 0xF00000, 0xF00010, 16}}, {"query", "extended", "get f00000 16"}},
        RegionCase{"SixRecordsWithoutEndMarkerAreAllHandledAndTheMarkerIsNotLookedAt",
                   {{RangeEeprom, 0xF00000, 4}, {RangeConfig, 0x300000, 14}, {0, 0x10, 4}, {7, 0x20, 4},
                    {RangeUserId, 0x200000, 8}, {RangeEeprom, 0xF00100, 3}},
                   0xA5, false,
                   {{RangeEeprom, 0xF00000, 0xF00004, 4},
                    {RangeUserId, 0x200000, 0x200008, 8},
                    {RangeEeprom, 0xF00100, 0xF00103, 3}},
                   {"query", "get f00000 4", "get 200000 8", "get f00100 3"}},
        RegionCase{"EepromOnlyRunLeavesProgramMemoryOut", TxRegions, 0x00, true,
                   {{RangeEeprom, 0xF00000, 0xF00010, 16}, {RangeUserId, 0x200000, 0x200008, 8}},
                   {"query", "get f00000 16", "get 200000 8"}},
        RegionCase{"WholeRunMapsProgramMemoryFirstAsListed", TxRegions, 0x00, false,
                   {{RangeProgram, 0x1000, 0x1040, 0x40},
                    {RangeEeprom, 0xF00000, 0xF00010, 16},
                    {RangeUserId, 0x200000, 0x200008, 8}},
                   {"query", "get 1000 58", "get 103a 6", "get f00000 16", "get 200000 8"}},
        RegionCase{"UserIdListedAheadOfEeprom",
                   {{RangeUserId, 0x200000, 8}, {RangeEeprom, 0xF00000, 16}}, 0x00, true,
                   {{RangeUserId, 0x200000, 0x200008, 8}, {RangeEeprom, 0xF00000, 0xF00010, 16}},
                   {"query", "get 200000 8", "get f00000 16"}},
        // An end past the top of the address space would wrap below the start.
        RegionCase{"RegionPastTheTopOfTheAddressSpaceIsLeftOut",
                   {{RangeEeprom, 0xFFFFFF80, 0x81}, {RangeUserId, 0xFFFFFFF0, 0x0F}}, 0x00, true,
                   {{RangeUserId, 0xFFFFFFF0, 0xFFFFFFFF, 0x0F}}, {"query", "get fffffff0 15"}},
        RegionCase{"ZeroLengthRegionsAreMappedAndNeedNoRequest",
                   {{RangeEeprom, 0xF00000, 0}, {RangeUserId, 0x200000, 0}}, 0x00, true,
                   {{RangeEeprom, 0xF00000, 0xF00000, 0}, {RangeUserId, 0x200000, 0x200000, 0}}, {"query"}}),
    testsupport::CaseName());
// clang-format on

TEST_F(QueryTest, LengthsAboveTheLimitAreCutInTheReplyWhateverTheType)
{
    module.config.bytesPerPacket = 0;  // nothing is read: the cut range stays affordable
    // Three lengths are beyond 0x0FFFFFFF and one is just below it; with Query(true) only the
    // EEPROM region is expected to be mapped.
    module.config.regions = {{RangeProgram, 0x1000, 0x10000000},
                             {RangeConfig, 0x300000, 0xFFFFFFFF},
                             {RangeEeprom, 0xF00000, 0x10000000},
                             {RangeConfig, 0x400000, 0x0FFFFFFE}};
    module.ResetMemory();
    Query(true);

    std::vector<uint32_t> lengths;
    for (const Comm::RegionEntry& region : bootInfo.regions)
        lengths.push_back(uint32_t{region.length});
    // Lengths above the limit come back as 0x0FFFFFFF, while 0x0FFFFFFE passes unchanged; the two
    // unused entries of the six-entry reply are zero.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFE, 0, 0}));
    // The cut EEPROM range ends at 0xF00000 + 0x0FFFFFFF = 0x10EFFFFF.
    EXPECT_EQ(ShapesOf(deviceData), (std::vector<RangeShape>{{RangeEeprom, 0xF00000, 0x10F00000 - 1, 0x0FFFFFFF}}));
    // Program memory cut short could not be programmed back whole after an erase.
    EXPECT_TRUE(erasedRangeUnread);
}

TEST_F(QueryTest, ZeroLengthEepromAndUserIdStillCountAsRead)
{
    // Zero-length regions send no request. The test still expects both to be marked valid, with
    // the record left at its default and the user ID locations at 0,1,0,3,0,0,0,3.
    module.config.regions = {{RangeEeprom, 0xF00000, 0}, {RangeUserId, 0x200000, 0}};
    module.ResetMemory();
    Query(true);

    EXPECT_TRUE(LocalEeprom.eeValid);
    EXPECT_EQ(RecordOf(LocalEeprom), DefaultRecord());
    EXPECT_FALSE(LocalEeprom.serialNumberValid);  // decoded from the default record's erased serial
    EXPECT_TRUE(LocalUserId.userIdValid);
    EXPECT_EQ(LocationsOf(LocalUserId), (Bytes{0, 1, 0, 3, 0, 0, 0, 3}));
}

TEST_F(QueryTest, ShortEepromAndUserIdReplaceOnlyTheirFirstBytes)
{
    module.config.regions = {{RangeEeprom, 0xF00000, 100}, {RangeUserId, 0x200000, 3}};
    module.ResetMemory();
    // The module's memory follows region order rather than type, so index 0 here is the EEPROM and
    // index 1 the user ID.
    module.memory[0].assign(100, 0x5A);
    module.memory[1] = {9, 8, 7};
    Query(true);

    Bytes expected = DefaultRecord();
    // Only the 100 bytes read replace the default record; the rest keeps its default contents.
    std::fill(expected.begin(), expected.begin() + 100, 0x5A);
    EXPECT_EQ(RecordOf(LocalEeprom), expected);
    // The three bytes read replace the first three locations, and the other five keep 3,0,0,0,3.
    EXPECT_EQ(LocationsOf(LocalUserId), (Bytes{9, 8, 7, 3, 0, 0, 0, 3}));
    EXPECT_TRUE(LocalUserId.userIdValid);
}

TEST_F(QueryTest, LongEepromFillsTheRecordFromItsFirst256BytesAndTheImageWithAll)
{
    // 300 bytes are more than the 256-byte record, so the record takes the first 256 while the
    // image range keeps all 300.
    module.config.regions = {{RangeEeprom, 0xF00000, 300}};
    module.ResetMemory();
    for (size_t k = 0; k < 300; ++k)
        module.memory[0][k] = static_cast<uint8_t>(k * 3 + 1);
    Query(true);

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_EQ(RecordOf(LocalEeprom), Bytes(module.memory[0].begin(), module.memory[0].begin() + 256));
    EXPECT_EQ(BufferOf(RangeAt(hexData, 0)), module.memory[0]);
}

TEST_F(QueryTest, SharedStartSendsBothReadBacksToTheFirstPartner)
{
    // Both regions start at 0xF00000. Both reads go to the first range with that start, so the
    // user ID image stays erased and LocalUserId receives the first eight EEPROM bytes.
    module.config.regions = {{RangeEeprom, 0xF00000, 16}, {RangeUserId, 0xF00000, 8}};
    module.ResetMemory();
    for (size_t k = 0; k < 16; ++k)
        module.memory[0][k] = static_cast<uint8_t>(0x40 + k);
    Query(true);

    EXPECT_EQ(Commands(), (std::vector<std::string>{"query", "extended", "get f00000 16", "get f00000 8"}));
    EXPECT_EQ(BufferOf(RangeAt(hexData, 0)), module.memory[0]);
    EXPECT_EQ(BufferOf(RangeAt(hexData, 1)), Erased(8));
    EXPECT_EQ(LocationsOf(LocalUserId), Bytes(module.memory[0].begin(), module.memory[0].begin() + 8));
}

// Each fault case supplies a change to the module together with the lines it should print and the
// commands it should send.
class QueryFailureTest : public QueryTest, public ::testing::WithParamInterface<testsupport::QueryFault> {};

TEST_P(QueryFailureTest, BuildsNoRangeAndReadsNothing)
{
    const testsupport::QueryFault& c = GetParam();
    module = c.On(module);
    Query(false);

    EXPECT_EQ(Printed(), c.printed);
    EXPECT_TRUE(deviceData->ranges.empty());
    EXPECT_TRUE(hexData->ranges.empty());
    // These defaults, family 0 with widths 2 and 1, are what a failed query is expected to leave
    // on the device.
    EXPECT_EQ(device->deviceFamily, 0u);
    EXPECT_EQ(device->programBytesPerWord, 2u);
    EXPECT_EQ(device->programBytesPerAddress, 1u);
    EXPECT_FALSE(LocalEeprom.eeValid);
    EXPECT_FALSE(eepromReadFromModule);
    EXPECT_FALSE(LocalUserId.userIdValid);
    EXPECT_EQ(Commands(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Query, QueryFailureTest, ::testing::ValuesIn(testsupport::QueryFaults()),
                         testsupport::CaseName());

TEST_F(QueryTest, TimedOutQueryWithNoReplyMapsNothingFromTheZeroReply)
{
    // A short poll bound makes the timeout come after 20 ms, so the test stays quick.
    Comm::pollBound = std::chrono::milliseconds(20);
    AddFault(sim::FaultKind::WriteZero, 0, -1);
    Query(false);

    EXPECT_EQ(Printed(), Lines{"Operation timed out."});
    EXPECT_EQ(device->deviceFamily, 0u);
    EXPECT_EQ(device->bytesPerPacket, 0u);
    EXPECT_EQ(device->programBytesPerWord, 2u);
    EXPECT_EQ(device->programBytesPerAddress, 1u);
    EXPECT_TRUE(deviceData->ranges.empty());
    EXPECT_TRUE(module.reportLog.empty());
    EXPECT_FALSE(LocalEeprom.eeValid);
    // The timeout is expected to close the link as well as leave the device fields at their
    // defaults.
    EXPECT_FALSE(comm->isConnected());
}

TEST_F(QueryTest, FailedExtendedQueryStillMapsAndEveryReadThenFails)
{
    // The fault hits request 1, the extended query. All three ranges are still mapped, but each of
    // their reads then fails.
    AddFault(sim::FaultKind::WriteError, 1);
    Query(false);

    EXPECT_EQ(Printed(),
              (Lines{"Write Failed.", "Error reading device.", "Error reading device.", "Error reading device."}));
    EXPECT_EQ(deviceData->ranges.size(), 3u);
    // The EEPROM image range stays at 0xFF, and neither the record nor the user ID is marked
    // valid.
    EXPECT_EQ(BufferOf(RangeAt(hexData, 1)), Erased(256));
    EXPECT_FALSE(LocalEeprom.eeValid);
    EXPECT_FALSE(LocalUserId.userIdValid);
}

TEST_F(QueryTest, OneFailedRangeAmongThreeLeavesTheOthersMirrored)
{
    // A bad count on the first EEPROM packet fails only that range; the program and user ID ranges
    // around it still arrive.
    AddFault(sim::FaultKind::BadCount, FirstEepromRead, 0);
    Query(false);

    EXPECT_EQ(Printed(), (Lines{"Error reading packet with address:  0xf00000", "Error reading device."}));
    EXPECT_EQ(BufferOf(RangeAt(hexData, 0)), module.memory[0]);
    EXPECT_EQ(BufferOf(RangeAt(hexData, 1)), Erased(256));
    EXPECT_EQ(BufferOf(RangeAt(hexData, 2)), module.memory[2]);
    EXPECT_FALSE(LocalEeprom.eeValid);
    EXPECT_FALSE(eepromReadFromModule);
    EXPECT_EQ(RecordOf(LocalEeprom), DefaultRecord());
    EXPECT_TRUE(LocalUserId.userIdValid);
    EXPECT_EQ(LocationsOf(LocalUserId), module.memory[2]);
    EXPECT_EQ(rangeReadFailures, 1u);
}

TEST_F(QueryTest, ReadErrorClosesTheLinkAndEveryLaterRangeFailsWithoutALinkLine)
{
    // A read error on the first program request closes the link. The report log stops after 3
    // entries, and each later range prints only "Error reading device.".
    AddFault(sim::FaultKind::ReadError, FirstProgramRead);
    Query(false);

    EXPECT_EQ(Printed(), (Lines{"Read Failed.", "Error reading packet with address:  0x1000", "Error reading device.",
                                "Error reading device.", "Error reading device."}));
    EXPECT_EQ(module.reportLog.size(), size_t(FirstProgramRead + 1));
    EXPECT_FALSE(LocalEeprom.eeValid);
    EXPECT_FALSE(LocalUserId.userIdValid);
    EXPECT_EQ(rangeReadFailures, 3u);
}

TEST_F(QueryTest, PacketSizeZeroMakesEveryReadFail)
{
    // With a packet size of zero, no "get" is sent. The EEPROM and user ID ranges of this
    // Query(true) run each fail with the bad-parameters line.
    module.config.bytesPerPacket = 0;
    Query(true);

    EXPECT_EQ(Printed(), (Lines{"Error, bad parameters provided to call of GetData().", "Error reading device.",
                                "Error, bad parameters provided to call of GetData().", "Error reading device."}));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"query", "extended"}));
    EXPECT_FALSE(LocalEeprom.eeValid);
    EXPECT_FALSE(LocalUserId.userIdValid);
}

TEST_F(QueryTest, RangeWithoutBufferIsReportedAsAFailedRead)
{
    Query(true);
    // Clears the first run's output and validity flags so that only the second read's effects are
    // checked.
    ClearOutput();
    LocalEeprom.eeValid = false;
    eepromReadFromModule = false;
    RangeAt(deviceData, 0).buffer.reset();  // as an allocation the heap could not meet leaves it
    RangeAt(hexData, 1).buffer.reset();
    // Fills the locations with a value the module does not hold, so the test can see whether the
    // user ID arrived.
    std::fill(LocalUserId.idNibbles, LocalUserId.idNibbles + 8, 0xEE);

    // After Query(true), device range 0 is the EEPROM and image range 1 is the user ID. The EEPROM
    // read fails for want of a buffer, while the user ID is expected to reach LocalUserId.
    ReadDevice(true);

    EXPECT_EQ(Printed(), (Lines{"Error, bad parameters provided to call of GetData().", "Error reading device."}));
    EXPECT_FALSE(LocalEeprom.eeValid);
    // The user ID arrives although its image range has no buffer to take it.
    EXPECT_EQ(LocationsOf(LocalUserId), module.memory[2]);
}

TEST_F(QueryTest, SecondReadRestoresTheImageAndPacksTheUserId)
{
    Query(false);
    // Wipes the image, corrupts one record byte and one user ID location, so the second read has
    // to restore all of them.
    for (DeviceData::MemoryRange& range : hexData->ranges)
        std::memset(range.buffer.get(), 0x00, range.bufferSize);
    LocalEeprom.eeImage[7] ^= 0xFF;
    LocalUserId.idNibbles[0] = 8;
    const size_t firstRun = module.reportLog.size();

    ReadDevice(false);

    EXPECT_EQ(Printed(), Lines{});
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(BufferOf(RangeAt(hexData, i)), module.memory[i]) << "range " << i;
    EXPECT_EQ(RecordOf(LocalEeprom), module.memory[1]);
    EXPECT_EQ(LocationsOf(LocalUserId), module.memory[2]);
    // Unlike after Query, ReadDevice is expected to leave the user ID packed into four bytes.
    EXPECT_EQ(Bytes(LocalUserId.userId, LocalUserId.userId + 4), (Bytes{0x01, 0x03, 0x00, 0x03}));
    // The second run sends no query: 1060 + 5 + 1 = 1066 requests.
    EXPECT_EQ(Commands(firstRun).size(), size_t(ProgramReads + EepromReads + 1));
}

}  // namespace
