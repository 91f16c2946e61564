/*
 * Table-driven tests for Device::GetDeviceAddressFromHexAddress, which maps a HEX-file byte
 * address to a range of a given map. Each case lists range layouts, the bytes per address of
 * program, EEPROM and user-ID memory, one HEX-file address, and what must come out: the index of
 * the matching range or NoMatch, the device address, the offset into that range's buffer, and
 * whether the byte is the range's last. The parameterised test builds the map from the layouts and
 * translates against it while the Device's own geometry points at another, empty map. Output
 * arguments start at sentinel values so a miss can show it left them alone. One more test covers a
 * buffer shorter than its range's span.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CaseName.h"
#include "Device.h"
#include "DeviceData.h"

namespace {

// With withBuffer false the range is built by the default constructor and given its fields by
// hand, so it keeps a bufferSize but holds no buffer.
struct RangeLayout {
    RangeType type;
    uint32_t start;
    uint32_t end;
    bool withBuffer;
};

// Stands in matchedRange for "no range takes the address"; the other expected fields of such a
// case are not checked.
const int NoMatch = -1;

struct TranslationCase {
    const char* name;
    std::vector<RangeLayout> ranges;
    uint32_t programBytesPerAddress;
    uint32_t eepromBytesPerAddress;
    uint32_t userIdBytesPerAddress;
    uint32_t hexAddress;
    int matchedRange;  // index into ranges, or NoMatch
    // Expected results, worked for "TwoBytesPerAddressLastByte": the range 0x1000..0x1010 at 2
    // bytes per address covers HEX addresses 0x2000..0x201F, so 0x201F gives device address 0x100F
    // and buffer index 0x1F, the last of 0x20 bytes.
    uint32_t deviceAddress;
    uint32_t bufferIndex;
    bool lastByteOfRange;
};

// Sizes as the query builds them: span times the bytes per address of the type.
uint32_t PerAddressOf(const TranslationCase& c, RangeType type)
{
    // Config memory, and any type not named here, counts one byte per address; the test needs this
    // both to size buffers and to check the bytesPerAddress the call returns.
    switch (type) {
    case RangeProgram: return c.programBytesPerAddress;
    case RangeEeprom: return c.eepromBytesPerAddress;
    case RangeUserId: return c.userIdBytesPerAddress;
    default: return 1;
    }
}

// One byte per address, so HEX addresses 0x100 through 0x1FF fall inside and 0xFF and 0x200 just
// outside, as the boundary cases expect.
const RangeLayout Program100{RangeProgram, 0x100, 0x200, true};

// clang-format off
const TranslationCase TranslationCases[] = {
    {"EmptyMap", {}, 1, 1, 1, 0x1234, NoMatch, 0, 0, false},
    {"FirstByteOfRange", {Program100}, 1, 1, 1, 0x100, 0, 0x100, 0, false},
    {"LastByteOfRange", {Program100}, 1, 1, 1, 0x1FF, 0, 0x1FF, 0xFF, true},
    {"JustPastEnd", {Program100}, 1, 1, 1, 0x200, NoMatch, 0, 0, false},
    {"JustBeforeStart", {Program100}, 1, 1, 1, 0xFF, NoMatch, 0, 0, false},
    {"TwoBytesPerAddressSecondByteOfOneAddressRange",
     {{RangeProgram, 0x1000, 0x1001, true}}, 2, 1, 1, 0x2001, 0, 0x1000, 1, true},
    {"TwoBytesPerAddressFirstByteIsNotLast", {{RangeProgram, 0x1000, 0x1001, true}}, 2, 1, 1, 0x2000, 0, 0x1000, 0,
     false},
    {"TwoBytesPerAddressSecondByteInsideLongerRange", {{RangeProgram, 0x1000, 0x1010, true}}, 2, 1, 1, 0x2001, 0,
     0x1000, 1, false},
    {"TwoBytesPerAddressLastByte", {{RangeProgram, 0x1000, 0x1010, true}}, 2, 1, 1, 0x201F, 0, 0x100F, 0x1F, true},
    {"TwoBytesPerAddressPastEnd", {{RangeProgram, 0x1000, 0x1010, true}}, 2, 1, 1, 0x2020, NoMatch, 0, 0, false},
    {"TwoBytesPerAddressBeforeStart", {{RangeProgram, 0x1000, 0x1010, true}}, 2, 1, 1, 0x1FFF, NoMatch, 0, 0, false},
    {"RangeAtAddressZero", {{RangeProgram, 0, 0x10, true}}, 1, 1, 1, 0, 0, 0, 0, false},
    {"ConfigRangeNeverMatches", {{RangeConfig, 0, 0x100, true}}, 1, 1, 1, 0x10, NoMatch, 0, 0, false},
    {"ConfigRangeLetsLaterRangeMatch", {{RangeConfig, 0, 0x100, true}, {RangeEeprom, 0, 0x100, true}}, 1, 1, 1, 0x10,
     1, 0x10, 0x10, false},
    {"UnknownTypeNeverMatches", {{RangeListEnd, 0, 0x100, true}}, 1, 1, 1, 0x10, NoMatch, 0, 0, false},
    {"OverlapFirstInListWins", {{RangeProgram, 0, 0x100, true}, {RangeProgram, 0x80, 0x180, true}}, 1, 1, 1, 0x90, 0,
     0x90, 0x90, false},
    {"OverlapSecondTakesWhatFirstLacks", {{RangeProgram, 0, 0x100, true}, {RangeProgram, 0x80, 0x180, true}}, 1, 1, 1,
     0x150, 1, 0x150, 0xD0, false},
    {"EepromUsesItsOwnBytesPerAddress", {Program100, {RangeEeprom, 0xF00000, 0xF00100, true}}, 2, 1, 1, 0xF00005, 1,
     0xF00005, 5, false},
    {"EepromWithTwoBytesPerAddress", {{RangeEeprom, 0x100, 0x180, true}}, 1, 2, 1, 0x201, 0, 0x100, 1, false},
    {"UserIdUsesItsOwnBytesPerAddress", {{RangeUserId, 0x200000, 0x200008, true}}, 2, 1, 1, 0x200007, 0, 0x200007, 7,
     true},
    {"UserIdWithTwoBytesPerAddress", {{RangeUserId, 0x100, 0x108, true}}, 1, 1, 2, 0x20F, 0, 0x107, 0xF, true},
    {"RangeWithoutBuffer", {{RangeEeprom, 0xF00000, 0xF00100, false}}, 1, 1, 1, 0xF00010, 0, 0xF00010, 0, false},
};
// clang-format on

void PrintTo(const TranslationCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs PlacesTheByte once per entry of TranslationCases; PrintTo gives each case its name in
// failure messages.
class AddressTranslation : public testing::TestWithParam<TranslationCase> {};

TEST_P(AddressTranslation, PlacesTheByte)
{
    const TranslationCase& c = GetParam();
    DeviceData map;
    std::vector<DeviceData::MemoryRange*> built;
    for (const RangeLayout& layout : c.ranges) {
        if (layout.withBuffer) {
            // Buffer size is span times bytes per address, e.g. Program100 at one byte per address
            // gets 0x100 bytes.
            map.ranges.emplace_back(layout.type, layout.start, layout.end,
                                    (layout.end - layout.start) * PerAddressOf(c, layout.type));
        } else {
            // Same fields as the branch above, but without a buffer, so a match here must give a
            // null target.
            map.ranges.emplace_back();
            DeviceData::MemoryRange& range = map.ranges.back();
            range.type = layout.type;
            range.start = layout.start;
            range.end = layout.end;
            range.bufferSize = (layout.end - layout.start) * PerAddressOf(c, layout.type);
        }
        // built lists the ranges in case order, so matchedRange indexes it to find the range the
        // call should report.
        built.push_back(&map.ranges.back());
    }
    // The geometry describes a different map: the translation must search the one it is given.
    DeviceData otherMap;
    // The translation is handed map explicitly; otherMap stays empty, so a match can only come
    // from searching map.
    Device device(&otherMap);
    device.programBytesPerAddress = c.programBytesPerAddress;
    device.eepromBytesPerAddress = c.eepromBytesPerAddress;
    device.userIdBytesPerAddress = c.userIdBytesPerAddress;

    // Values that no match may overwrite; the two flags start opposite to what the call must give.
    unsigned char type = 0x77;
    // Each flag starts opposite to its expected value, so a call that never sets it fails the
    // check.
    bool inRange = c.matchedRange == NoMatch;
    bool lastByteOfRange = !c.lastByteOfRange;
    // Sentinels that a miss must leave as they are; target points at a local byte so a null
    // afterwards shows the call cleared it.
    uint32_t bytesPerAddress = 0x55;
    uint32_t rangeEnd = 0xDEAD;
    unsigned char marker = 0;
    unsigned char* target = &marker;

    const uint32_t result = device.GetDeviceAddressFromHexAddress(c.hexAddress, &map, type, inRange, lastByteOfRange,
                                                                  bytesPerAddress, rangeEnd, target);

    // On a miss both flags are false, target is null and the result is 0, while type,
    // bytesPerAddress and rangeEnd keep their sentinels.
    if (c.matchedRange == NoMatch) {
        EXPECT_FALSE(inRange);
        EXPECT_FALSE(lastByteOfRange);
        EXPECT_EQ(target, nullptr);
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(type, 0x77);
        EXPECT_EQ(bytesPerAddress, 0x55u);
        EXPECT_EQ(rangeEnd, 0xDEADu);
        return;
    }
    // On a match every output describes the range at matchedRange: its type, its end, and the
    // bytes per address of its type.
    const DeviceData::MemoryRange& range = *built[c.matchedRange];
    EXPECT_TRUE(inRange);
    EXPECT_EQ(result, c.deviceAddress);
    EXPECT_EQ(type, range.type);
    EXPECT_EQ(bytesPerAddress, PerAddressOf(c, range.type));
    EXPECT_EQ(rangeEnd, range.end);
    EXPECT_EQ(lastByteOfRange, c.lastByteOfRange);
    // A range built without a buffer still matches (inRange true) but gives no place to write.
    if (range.buffer) {
        EXPECT_EQ(target, range.buffer.get() + c.bufferIndex);
    } else {
        EXPECT_EQ(target, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressTranslation, testing::ValuesIn(TranslationCases), testsupport::CaseName());

// The range spans 0x100 addresses but its buffer holds 0x10 bytes: 0x0F is the buffer's last byte
// and gets a place, while 0x10 is still inside the range yet past the buffer, so inRange is true
// and target null.
TEST(AddressTranslationBounds, BufferShorterThanItsRangeGivesNoPlace)
{
    DeviceData map;
    map.ranges.emplace_back(RangeProgram, 0, 0x100, 0x10);
    Device device(&map);
    unsigned char type = 0;
    bool inRange = false;
    bool lastByteOfRange = false;
    uint32_t bytesPerAddress = 0;
    uint32_t rangeEnd = 0;
    unsigned char* target = nullptr;

    device.GetDeviceAddressFromHexAddress(0x0F, &map, type, inRange, lastByteOfRange, bytesPerAddress, rangeEnd,
                                          target);
    EXPECT_EQ(target, map.ranges.front().buffer.get() + 0x0F);

    device.GetDeviceAddressFromHexAddress(0x10, &map, type, inRange, lastByteOfRange, bytesPerAddress, rangeEnd,
                                          target);
    EXPECT_TRUE(inRange);
    EXPECT_EQ(target, nullptr);
}

}  // namespace
