// Files that this code did not write: HEX images made from random data by GNU
// objcopy and by srec_cat must import to exactly the bytes that objcopy reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "CaseName.h"
#include "Device.h"
#include "DeviceData.h"
#include "ImageTestSupport.h"
#include "ImportExportHex.h"

namespace {

// One tool run: random data of size bytes is placed by the tool at HEX address base, then imported
// into a device whose program memory holds programBytesPerAddress bytes per address.
struct ToolCase {
    const char* name;
    // {bin}, {hex} and {base} are filled in.
    const char* command;
    uint32_t base;
    uint32_t size;
    uint32_t programBytesPerAddress;
};

// The binary starts at address 0, so shifting it by base puts its first byte at HEX address base.
const char* const ObjcopyCommand = "objcopy -I binary -O ihex --change-addresses={base} {bin} {hex}";

// clang-format off
const ToolCase ToolCases[] = {
    {"ObjcopyAtZero", ObjcopyCommand, 0x0, 1000, 1},
    {"ObjcopySegmentAcross64KiB", ObjcopyCommand, 0xFF00, 5000, 1},
    {"ObjcopySegmentNear1MiB", ObjcopyCommand, 0xE0000, 70000, 1},
    {"ObjcopyLinearAbove1MiB", ObjcopyCommand, 0x1F0000, 70000, 1},
    {"ObjcopyTwoBytesPerAddress", ObjcopyCommand, 0x12000, 3001, 2},
    {"SrecLinearBlock16", "srec_cat {bin} -Binary -offset {base} -o {hex} -Intel -Output_Block_Size=16", 0x12FFF0,
     4096, 1},
    {"SrecSegmentBlock32CrLf",
     "srec_cat {bin} -Binary -offset {base} -o {hex} -Intel -address-length=3 -Output_Block_Size=32 -crlf", 0x7FF80,
     3000, 1},
    {"SrecLinearBlock255CrLf",
     "srec_cat {bin} -Binary -offset {base} -o {hex} -Intel -Output_Block_Size=255 -crlf", 0x2FFF00, 2000, 1},
    {"SrecSegmentBlock7TwoBytesPerAddress",
     "srec_cat {bin} -Binary -offset {base} -o {hex} -Intel -address-length=3 -Output_Block_Size=7", 0xFF00, 777, 2},
    {"SrecSixteenBitAddresses", "srec_cat {bin} -Binary -offset {base} -o {hex} -Intel -address-length=2", 0x100, 600,
     1},
};
// clang-format on

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string FillIn(std::string command, const std::string& key, const std::string& value)
{
    // The search resumes past the inserted value, so a value that itself holds the key is not
    // filled in again; "{bin} {bin}" with "a.bin" becomes "a.bin a.bin".
    for (size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size())) {
        command.replace(at, key.size(), value);
    }
    return command;
}

std::vector<unsigned char> ReadFile(const std::string& name)
{
    // A file that cannot be opened reads as an empty vector.
    std::ifstream file(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class HexToolFiles : public testing::TestWithParam<ToolCase> {};

TEST_P(HexToolFiles, ImportHoldsWhatObjcopyReads)
{
    const ToolCase& c = GetParam();
    ScratchFolder folder;

    // Seeding from base and size gives each case its own data, the same on every run.
    std::mt19937 random(c.base ^ c.size);
    std::string data(c.size, '\0');
    for (char& byte : data) {
        byte = static_cast<char>(random() & 0xFF);
    }
    const std::string bin = folder.Write("data.bin", data);
    const std::string hex = (folder.path / "image.hex").string();
    const std::string readBack = (folder.path / "read-back.bin").string();

    std::string command = FillIn(c.command, "{bin}", bin);
    command = FillIn(command, "{hex}", hex);
    command = FillIn(command, "{base}", std::to_string(c.base));
    // A nonzero status, as when the tool is not installed, ends the case here.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string readCommand = "objcopy -I ihex -O binary " + hex + " " + readBack;
    ASSERT_EQ(std::system(readCommand.c_str()), 0) << readCommand;
    const std::vector<unsigned char> expected = ReadFile(readBack);
    // If objcopy does not read back the input, the tools disagree and the importer is not at
    // fault.
    ASSERT_EQ(expected, std::vector<unsigned char>(data.begin(), data.end())) << "the tools disagree on the file";

    // A program range with 16 spare addresses on each side, and ranges elsewhere.
    const uint32_t b = c.programBytesPerAddress;
    const uint32_t first = c.base / b;
    // Below address 16 the spare margin is cut short, so ObjcopyAtZero starts its range at 0.
    const uint32_t start = first >= 16 ? first - 16 : 0;
    // Rounds the data's end up to whole addresses; for ObjcopyTwoBytesPerAddress, base 0x12000
    // (73728) and size 3001 give first 0x9000, start 0x8FF0, end (73728 + 3002) / 2 + 16 = 38381,
    // a buffer of 3066 bytes.
    const uint32_t end = (c.base + c.size + b - 1) / b + 16;
    DeviceData image;
    // The EEPROM and user ID ranges lie away from every case's data addresses.
    image.ranges.emplace_back(RangeEeprom, 0xF00000, 0xF00100, 0x100);
    image.ranges.emplace_back(RangeProgram, start, end, (end - start) * b);
    image.ranges.emplace_back(RangeUserId, 0xF80000, 0xF80008, 8);
    Device device(&image);
    device.programBytesPerAddress = b;

    HexImporter importer;
    const auto [result, output] = ImportCapturingOutput(importer, hex, &image, &device);
    ASSERT_EQ(result, ImportSuccess) << output;
    EXPECT_TRUE(importer.endRecordSeen);
    const std::string success = "Hex File Imported successfully.\n";
    // The success message must be the last text printed; the min keeps substr in range when the
    // output is shorter than the message.
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), success.size())), success);

    // The second range in list order is the program range.
    const DeviceData::MemoryRange& program = *std::next(image.ranges.begin());
    const unsigned char* buffer = program.buffer.get();
    // With the numbers above, offset is 73728 - 36848 * 2 = 32, and the data fills bytes 32 to
    // 3032.
    const size_t offset = c.base - start * b;
    EXPECT_EQ(std::vector<unsigned char>(buffer + offset, buffer + offset + c.size), expected);
    // Every byte outside the data must still hold 0xFF, the value a new buffer starts with.
    for (size_t i = 0; i < program.bufferSize; ++i) {
        if (i < offset || i >= offset + c.size) {
            ASSERT_EQ(buffer[i], 0xFF) << "spare byte " << i << " was written";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HexToolFiles, testing::ValuesIn(ToolCases), testsupport::CaseName());

}  // namespace
