// Records whose bytes do not all go side by side into one buffer: each byte
// goes where its own address translation puts it.

#include <gtest/gtest.h>

#include <vector>

#include "CaseName.h"
#include "Device.h"
#include "DeviceData.h"
#include "ImageTestSupport.h"
#include "ImportExportHex.h"

namespace {

struct RangeLayout {
    RangeType type;
    uint32_t start;
    uint32_t end;
    uint32_t bufferSize;
};

using Bytes = std::vector<unsigned char>;

// A range of this buffer size is built without a buffer.
const uint32_t NoBuffer = 0;

struct SpreadCase {
    const char* name;
    std::vector<RangeLayout> ranges;  // in list order
    uint32_t programBytesPerAddress;
    std::string linearBase;  // hex digits of an 04 record before the data, or none
    std::string address;     // hex digits of the data record's address
    unsigned count;          // data bytes 00, 01, 02, ...
    ImportResult result;
    std::vector<Bytes> buffers;  // every buffer afterwards, in list order
};

const Bytes FF8(8, 0xFF);

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// first, first + 1, ... (count values)
Bytes Counting(unsigned char first, unsigned count)
{
    Bytes bytes;
    for (unsigned i = 0; i < count; ++i) {
        bytes.push_back(static_cast<unsigned char>(first + i));
    }
    return bytes;
}

// clang-format off
const SpreadCase SpreadCases[] = {
    {"WholeRecordInOneRange", {{RangeProgram, 0x100, 0x120, 0x20}}, 1, "", "0108", 16, ImportSuccess,
     {Join({FF8, Counting(0, 16), FF8})}},
    {"EarlierShortRangeWithinRecordTakesItsBytes",
     {{RangeUserId, 0x105, 0x10D, 8}, {RangeProgram, 0x100, 0x110, 16}}, 1, "", "0100", 16, ImportSuccess,
     {Counting(5, 8), Join({Counting(0, 5), FF8, Counting(13, 3)})}},
    // The earlier range spans two addresses fewer than the record: it fits between its first and last byte.
    {"EarlierRangeBetweenFirstAndLastByte",
     {{RangeUserId, 0x105, 0x10D, 8}, {RangeProgram, 0x100, 0x110, 16}}, 1, "", "0104", 10, ImportSuccess,
     {Counting(1, 8), Join({Bytes(4, 0xFF), {0x00}, FF8, {0x09}, Bytes(2, 0xFF)})}},
    {"RecordRunsOnIntoTheNextRange", {{RangeProgram, 0x100, 0x108, 8}, {RangeEeprom, 0x108, 0x110, 8}}, 1, "",
     "0100", 16, ImportSuccess, {Counting(0, 8), Counting(8, 8)}},
    {"EarlierRangeWithoutBufferWithinRecordEndsTheImportAtItsFirstByte",
     {{RangeUserId, 0x105, 0x10D, NoBuffer}, {RangeProgram, 0x100, 0x110, 16}}, 1, "", "0100", 16,
     ImportMemoryAllocationFailed, {{}, Join({Counting(0, 5), Bytes(11, 0xFF)})}},
    {"LaterRangeWithoutBufferUnderRecordIsNotReached",
     {{RangeProgram, 0x100, 0x110, 16}, {RangeUserId, 0x105, 0x10D, NoBuffer}}, 1, "", "0100", 16, ImportSuccess,
     {Counting(0, 16), {}}},
    {"BufferShorterThanItsRangeEndsTheImportWithinRecord", {{RangeProgram, 0x100, 0x110, 8}}, 1, "", "0100", 16,
     ImportMemoryAllocationFailed, {Counting(0, 8)}},
    {"RecordWrapsAtTheTopOfTheAddressSpace",
     {{RangeProgram, 0xFFFFFFF8, 0xFFFFFFFF, 7}, {RangeEeprom, 0x0, 0x8, 8}}, 1, "FFFF", "FFFC", 8, ImportSuccess,
     {Join({Bytes(4, 0xFF), Counting(0, 3)}), Join({Counting(4, 4), Bytes(4, 0xFF)})}},
    // Program memory at two bytes per address covers HEX addresses 0x100..0x10F, inside the EEPROM's stretch.
    {"TwoBytesPerAddressRangeWithinRecord", {{RangeProgram, 0x80, 0x88, 16}, {RangeEeprom, 0xF8, 0x118, 32}}, 2, "",
     "00F8", 32, ImportSuccess, {Counting(8, 16), Join({Counting(0, 8), FF8, FF8, Counting(24, 8)})}},
};
// clang-format on

void PrintTo(const SpreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexRecordSpread : public testing::TestWithParam<SpreadCase> {};

TEST_P(HexRecordSpread, EachBytePlacedByItsOwnAddress)
{
    const SpreadCase& c = GetParam();
    DeviceData image;
    for (const RangeLayout& range : c.ranges) {
        image.ranges.emplace_back(range.type, range.start, range.end, range.bufferSize);
        if (range.bufferSize == NoBuffer) {
            image.ranges.back().buffer.reset();
        }
    }
    Device device(&image);
    device.programBytesPerAddress = c.programBytesPerAddress;

    char countDigits[3];
    std::snprintf(countDigits, sizeof countDigits, "%02X", c.count);
    std::string data;
    for (unsigned char byte : Counting(0, c.count)) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        data += digits;
    }
    std::string content;
    if (!c.linearBase.empty()) {
        content += HexLine("020000"
                           "04" +
                           c.linearBase) +
                   "\n";
    }
    content += HexLine(countDigits + c.address + "00" + data) + "\n:00000001FF\n";
    ScratchFolder folder;
    const std::string file = folder.Write("image.hex", content);

    HexImporter importer;
    const auto [result, output] = ImportCapturingOutput(importer, file, &image, &device);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output.find("Hex File Imported successfully.") != std::string::npos, c.result == ImportSuccess);
    size_t i = 0;
    for (const DeviceData::MemoryRange& range : image.ranges) {
        ASSERT_LT(i, c.buffers.size());
        EXPECT_EQ(Bytes(range.buffer.get(), range.buffer.get() + range.bufferSize), c.buffers[i]) << "range " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HexRecordSpread, testing::ValuesIn(SpreadCases), testsupport::CaseName());

}  // namespace
