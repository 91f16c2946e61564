/*
 * Tests HexImporter::ImportHexFile on files written into a scratch folder and imported over a
 * fixed map of program and EEPROM ranges plus a user-ID range without a buffer, all at one byte
 * per address. Most cases come from one table: each gives the file's content, the expected result,
 * the exact lines printed to standard output, whether the end record was seen, and chosen
 * addresses with the bytes they must hold, 0xFF marking one the import left untouched. The cases
 * cover line endings, text after the checksum, checksum and length checks, segment and linear base
 * records, and records split between reads of HexLineReader's chunk. Names that must not open, and
 * a line longer than an address-space cap, run in child processes under an alarm.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "CaseName.h"
#include "Device.h"
#include "DeviceData.h"
#include "HexLineReader.h"
#include "ImageTestSupport.h"
#include "ImportExportHex.h"

namespace {

// One byte per address everywhere, so HEX-file address = device address.
class HexImportMap {
public:
    // The Device's geometry points here while the import is given image; the parameterised test
    // checks this map stays empty afterwards.
    DeviceData described;  // what the geometry describes; the import must not write here
    DeviceData image;
    Device device{&described};

    // The second range straddles 0x1000, the third straddles 0x30000 for the no-wrap case, and the
    // user-ID range has no buffer, so a byte sent there makes the import fail with
    // ImportMemoryAllocationFailed.
    HexImportMap()
    {
        image.ranges.emplace_back(RangeProgram, 0x0000, 0x0100, 0x100);
        image.ranges.emplace_back(RangeProgram, 0x0FE0, 0x1020, 0x40);
        image.ranges.emplace_back(RangeProgram, 0x2FFF0, 0x30010, 0x20);
        image.ranges.emplace_back(RangeEeprom, 0xF00000, 0xF00010, 0x10);
        // A user-ID range without a buffer.
        image.ranges.emplace_back();
        DeviceData::MemoryRange& noBuffer = image.ranges.back();
        noBuffer.type = RangeUserId;
        noBuffer.start = 0x300000;
        noBuffer.end = 0x300008;
        noBuffer.bufferSize = 8;
    }

    // Reads the byte from the first range whose buffer holds the address; an address no buffer
    // holds fails the test and returns -1, so a case cannot name a spot the import had nowhere to
    // write.
    int ByteAt(uint32_t address) const
    {
        for (const DeviceData::MemoryRange& range : image.ranges) {
            if (range.buffer && range.start <= address && address < range.end) {
                return range.buffer[address - range.start];
            }
        }
        ADD_FAILURE() << "no buffer holds address " << address;
        return -1;
    }
};

std::string LowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The same record with a checksum one off.
std::string WrongChecksum(std::string line)
{
    // Changes the final checksum digit ('0' to '1', anything else to '0'), so the record's sum no
    // longer checks.
    line.back() = line.back() == '0' ? '1' : '0';
    return line;
}

// End record: byte count 00, address 0000, type 01, checksum FF.
const std::string EndRecord = ":00000001FF";
// 11 22 33 44 at 0x10..0x13
const std::string Data10 = HexLine("0400100011223344");
// The only line printed after a good import; cases refused for other reasons expect no such line.
const std::string Imported = "Hex File Imported successfully.\n";
const std::string SegmentError = "Segment change error in hex file.\n";

// The address appears as the stream prints it in hexadecimal with a base prefix: "0" for zero,
// "0x20000" otherwise.
std::string SegmentLine(const std::string& address)
{
    return "Detected segment change in hex file.  New Line Address is:  " + address + "\n";
}

// bytes pairs a device address with its expected content; ByteAt reads each after the import.
struct ImportCase {
    const char* name;
    std::string content;
    ImportResult result;
    std::string output;
    bool endRecordSeen;
    std::vector<std::pair<uint32_t, int>> bytes;  // address, expected content
};

// Only the first and last of Data10's four bytes are checked, enough to show the record was stored
// whole.
const std::vector<std::pair<uint32_t, int>> Data10Stored{{0x10, 0x11}, {0x13, 0x44}};
const std::vector<std::pair<uint32_t, int>> NothingAt10{{0x10, 0xFF}, {0x11, 0xFF}};
// 55 66 77 88 at 0x20..0x23 and 99 AA BB CC at 0x30..0x33
const std::string Data20 = HexLine("0400200055667788");
const std::string Data30 = HexLine("0400300099AABBCC");
// For cases where only Data10 may be stored: the bytes of Data20 and Data30 must stay 0xFF.
const std::vector<std::pair<uint32_t, int>> OnlyData10Stored{{0x10, 0x11}, {0x13, 0x44}, {0x20, 0xFF},
                                                             {0x23, 0xFF}, {0x30, 0xFF}, {0x33, 0xFF}};

// The longest record: 0xFF bytes from address 0, byte k holding k; 521 characters.
std::string FullRecord()
{
    // Byte count FF, address 0000, type 00; with 255 data bytes at two digits each, the start code
    // and the checksum the line comes to 1 + 8 + 510 + 2 = 521 characters.
    std::string body = "FF000000";
    for (unsigned k = 0; k < 0xFF; ++k) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", k);
        body += digits;
    }
    return HexLine(body);
}
const std::vector<std::pair<uint32_t, int>> FullRecordStored{{0x00, 0x00}, {0x80, 0x80}, {0xFE, 0xFE}, {0xFF, 0xFF}};
// When the longest record is refused, even its first and middle bytes stay 0xFF.
const std::vector<std::pair<uint32_t, int>> FullRecordNotStored{{0x00, 0xFF}, {0x80, 0xFF}, {0xFE, 0xFF}};
// Longer than several reads of the file.
const std::string LongTail(200000, 'x');

// clang-format off
const ImportCase ImportCases[] = {
    {"EmptyFile", "", ImportHexFileError, "", false, {}},
    {"OnlyEndRecord", EndRecord + "\n", ImportNoAddressInRange, "", true, {}},
    {"DataAndEndRecord", Data10 + "\n" + EndRecord + "\n", ImportSuccess, Imported, true,
     {{0x0F, 0xFF}, {0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}, {0x13, 0x44}, {0x14, 0xFF}}},
    {"BlankLineBeforeEndRecordKeepsEarlierBytes", Data10 + "\n\n" + EndRecord + "\n", ImportHexFileError, "", false,
     Data10Stored},
    {"LinesAfterEndRecordAreNotRead", Data10 + "\n" + EndRecord + "\nnot a record\n" + HexLine("0100100099") + "\n",
     ImportSuccess, Imported, true, Data10Stored},
    {"MissingEndRecordWithFinalLineFeed", Data10 + "\n", ImportHexFileError, "", false, Data10Stored},
    // A file that stops before its end record was cut short, wherever it stops.
    {"MissingEndRecordWithoutFinalLineFeed", Data10, ImportHexFileError, "", false, Data10Stored},
    {"MissingEndRecordAfterCarriageReturn", Data10 + "\r\n" + Data20 + "\r", ImportHexFileError, "", false,
     {{0x10, 0x11}, {0x23, 0x88}}},
    {"MissingEndRecordWithoutFinalLineFeedOutsideRanges", HexLine("0150000011"), ImportHexFileError, "", false, {}},
    {"MissingEndRecordAfterSegmentRecord", Data10 + "\n" + HexLine("020000040000"), ImportHexFileError,
     SegmentLine("0"), false, Data10Stored},
    {"EndRecordWithoutFinalLineFeed", Data10 + "\n" + EndRecord, ImportSuccess, Imported, true, Data10Stored},
    {"EndRecordWithoutFinalLineFeedAfterCarriageReturn", Data10 + "\r\n" + EndRecord + "\r", ImportSuccess,
     Imported, true, Data10Stored},
    {"LowerCaseDigits", LowerCase(HexLine("0400A000DEADBEEF")) + "\n" + LowerCase(EndRecord) + "\n", ImportSuccess,
     Imported, true, {{0xA0, 0xDE}, {0xA3, 0xEF}}},
    {"CarriageReturnLineFeed",
     HexLine("020000040000") + "\r\n" + Data10 + "\r\n" + EndRecord + "\r\n", ImportSuccess,
     SegmentLine("0") + Imported, true, Data10Stored},
    {"CharactersAfterChecksumIgnored", Data10 + " trailing\n" + EndRecord + "\n", ImportSuccess, Imported, true,
     Data10Stored},
    {"OtherCharactersAfterChecksumIgnored", Data10 + "\t;#xFF\r\r\n" + EndRecord + "garbage\n", ImportSuccess,
     Imported, true, Data10Stored},
    {"CarriageReturnCarriageReturnLineFeed",
     HexLine("020000040000") + "\r\r\n" + Data10 + "\r\r\n" + EndRecord + "\r\r\n", ImportSuccess,
     SegmentLine("0") + Imported, true, Data10Stored},
    // Without a line feed the carriage return is the checksum's second character: one that passes,
    // so the record is stored before the missing end record refuses the file.
    {"CarriageReturnAtFileEndStaysInLine", ":02001000AA3F5\r", ImportHexFileError, "", false,
     {{0x10, 0xAA}, {0x11, 0x3F}}},
    // Lone carriage returns end no line: the first record's line holds all the others.
    {"LoneCarriageReturnsStoreNothing", Data10 + "\r" + Data20 + "\r" + EndRecord + "\r", ImportHexFileError, "",
     false, {{0x10, 0xFF}, {0x13, 0xFF}, {0x20, 0xFF}}},
    {"LoneCarriageReturnsAfterLineFeedsKeepEarlierBytes",
     Data10 + "\n" + Data20 + "\r" + Data30 + "\r" + EndRecord + "\r\n", ImportHexFileError, "", false,
     OnlyData10Stored},
    {"StartCodeRightAfterChecksum", Data10 + ":\n" + EndRecord + "\n", ImportHexFileError, "", false, NothingAt10},
    {"StartCodeAfterEndRecordChecksum", Data10 + "\n" + EndRecord + " :\n", ImportHexFileError, "", false,
     Data10Stored},
    {"StartCodeAfterLinearRecordChecksum", HexLine("020000040000") + "x:00\n" + Data10 + "\n" + EndRecord + "\n",
     ImportHexFileError, "", false, NothingAt10},
    // The checksum field's second character is no part of what follows the checksum.
    {"StartCodeWithinOneCharacterChecksum", ":02001000AA3F5:\n" + EndRecord + "\n", ImportSuccess, Imported, true,
     {{0x10, 0xAA}, {0x11, 0x3F}}},
    {"LongestRecordWithCrLf", FullRecord() + "\r\n" + EndRecord + "\r\n", ImportSuccess, Imported, true,
     FullRecordStored},
    {"StartCodeAfterLongestRecord", FullRecord() + ":\n" + EndRecord + "\n", ImportHexFileError, "", false,
     FullRecordNotStored},
    {"LongLineWithoutStartCodeLoads", Data10 + LongTail + "\r\n" + EndRecord + "\n", ImportSuccess, Imported, true,
     Data10Stored},
    {"StartCodeFarAfterChecksum", Data10 + LongTail + ":\n" + EndRecord + "\n", ImportHexFileError, "", false,
     NothingAt10},
    // After a line longer than what is held, the next line's carriage return is dropped
    // again: left in, it would stand for the last digit of a checksum of 00 (":01002000DF00").
    {"RecordCutByOneAfterLongLine", Data10 + LongTail + "\r\n:01002000DF0\r\n" + EndRecord + "\r\n",
     ImportHexFileError, "", false, {{0x10, 0x11}, {0x13, 0x44}, {0x20, 0xFF}}},
    {"FieldsStopAtFirstNonDigit", ":010030001GCE\n:01003100G1CE\n" + EndRecord + "\n", ImportSuccess, Imported, true,
     {{0x30, 0x01}, {0x31, 0x00}}},
    {"BadChecksumData", WrongChecksum(Data10) + "\n" + EndRecord + "\n", ImportHexFileError, "", false, NothingAt10},
    {"BadChecksumEndRecord", Data10 + "\n:00000001FE\n", ImportHexFileError, "", false, Data10Stored},
    {"BadChecksumType03", WrongChecksum(HexLine("0400000300001000")) + "\n" + EndRecord + "\n", ImportHexFileError,
     "", false, {}},
    {"BadChecksumType05", WrongChecksum(HexLine("0400000500001000")) + "\n" + EndRecord + "\n", ImportHexFileError,
     "", false, {}},
    {"BadChecksumSegmentRecord", WrongChecksum(HexLine("020000020100")) + "\n", ImportHexFileError, "", false, {}},
    {"OtherTypesWithGoodChecksumIgnored",
     HexLine("0400000300001000") + "\n" + HexLine("0400000500001000") + "\n" + HexLine("01001006AA") + "\n" +
         Data10 + "\n" + EndRecord + "\n",
     ImportSuccess, Imported, true, {{0x00, 0xFF}, {0x02, 0xFF}, {0x10, 0x11}, {0x13, 0x44}}},
    {"LineOfTenCharacters", ":00000001F\n" + EndRecord + "\n", ImportHexFileError, "", false, {}},
    // An end record whose one-character checksum field reads right: the length alone refuses it.
    {"LineOfTenCharactersWithPassingChecksum", Data10 + "\n:00FF00010\n" + EndRecord + "\n", ImportHexFileError, "",
     false, Data10Stored},
    {"LineOfColonOnly", ":\n", ImportHexFileError, "", false, {}},
    {"LineWithoutStartCode", ";00000001FF\n", ImportHexFileError, "", false, {}},
    {"DataShorterThanChecksumNeeds", ":10000000001122\n", ImportHexFileError, "", false, {}},
    {"SegmentShorterThanChecksumNeeds", ":040000020011\n", ImportHexFileError, "", false, {}},
    // Checksums that pass with a one-character and an empty checksum field.
    {"DataWithOneCharacterChecksum", ":02001000AA3F5\n" + EndRecord + "\n", ImportHexFileError, "", false,
     NothingAt10},
    {"OneCharacterChecksumBeforeCrLf", ":02001000AA3F5\r\n" + EndRecord + "\r\n", ImportHexFileError, "", false,
     NothingAt10},
    {"DataWithEmptyChecksumField", ":02001000AA44\n" + EndRecord + "\n", ImportHexFileError, "", false, NothingAt10},
    {"ShortSegmentRecord", ":02000002F5007\n", ImportHexFileError, SegmentError, false, {}},
    {"ShortSegmentRecordWithBadChecksum", ":02000002F5008\n", ImportHexFileError, "", false, {}},
    {"ShortLinearRecord", ":02000004FA00\n", ImportHexFileError, SegmentError, false, {}},
    {"SegmentWithByteCountZeroUsesChecksumField", ":00000002FE\n" + HexLine("0200000055AA") + "\n" + EndRecord + "\n",
     ImportSuccess, SegmentLine("0xfe0") + Imported, true, {{0xFE0, 0x55}, {0xFE1, 0xAA}}},
    {"LinearWithByteCountZeroUsesChecksumField", ":00000004FC\n" + HexLine("0100000055") + "\n" + EndRecord + "\n",
     ImportNoAddressInRange, SegmentLine("0xfc0000"), true, {{0x00, 0xFF}}},
    {"SegmentReplacesLinearBase",
     HexLine("020000040002") + "\n" + HexLine("020010020100") + "\n" + HexLine("020010007788") + "\n" + EndRecord +
         "\n",
     ImportSuccess, SegmentLine("0x20000") + SegmentLine("0x1010") + Imported, true,
     {{0x1010, 0x77}, {0x1011, 0x88}, {0x10, 0xFF}}},
    {"LinearReplacesSegmentBase",
     HexLine("02000002F000") + "\n" + HexLine("020000040000") + "\n" + Data10 + "\n" + EndRecord + "\n",
     ImportSuccess, SegmentLine("0xf0000") + SegmentLine("0") + Imported, true, Data10Stored},
    {"UnchangedBasePrintedAgain",
     HexLine("020000040000") + "\n" + HexLine("020000040000") + "\n" + Data10 + "\n" + EndRecord + "\n",
     ImportSuccess, SegmentLine("0") + SegmentLine("0") + Imported, true, Data10Stored},
    {"HighestAddressPrintsUnsigned", HexLine("02FFFF04FFFF") + "\n" + EndRecord + "\n", ImportNoAddressInRange,
     SegmentLine("0xffffffff"), true, {}},
    {"NoSixteenBitWrap",
     HexLine("020000040002") + "\n" + HexLine("10FFF800000102030405060708090A0B0C0D0E0F") + "\n" + EndRecord + "\n",
     ImportSuccess, SegmentLine("0x20000") + Imported, true,
     {{0x2FFF8, 0x00}, {0x2FFFF, 0x07}, {0x30000, 0x08}, {0x30007, 0x0F}, {0x30008, 0xFF}}},
    {"DataIntoEepromRange", HexLine("020000040" "0F0") + "\n" + HexLine("02000400A55A") + "\n" + EndRecord + "\n",
     ImportSuccess, SegmentLine("0xf00000") + Imported, true, {{0xF00004, 0xA5}, {0xF00005, 0x5A}}},
    {"RecordPartlyInsideRange", HexLine("0800FC001122334455667788") + "\n" + EndRecord + "\n", ImportSuccess,
     Imported, true, {{0xFB, 0xFF}, {0xFC, 0x11}, {0xFF, 0x44}}},
    {"LaterRecordWins", HexLine("0100200011") + "\n" + HexLine("0100200022") + "\n" + EndRecord + "\n",
     ImportSuccess, Imported, true, {{0x20, 0x22}}},
    {"DataWithByteCountZero", HexLine("00001000") + "\n" + EndRecord + "\n", ImportNoAddressInRange, "", true,
     NothingAt10},
    {"ByteIntoRangeWithoutBuffer",
     Data10 + "\n" + HexLine("020000040030") + "\n" + HexLine("0100000099") + "\n" + EndRecord + "\n",
     ImportMemoryAllocationFailed, SegmentLine("0x300000"), false, Data10Stored},
    {"BytesOutsideEveryRangeDropped", HexLine("020800001122") + "\n" + EndRecord + "\n", ImportNoAddressInRange, "",
     true, {}},
};
// clang-format on

void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexImportFiles : public testing::TestWithParam<ImportCase> {};

// Runs once per ImportCase, each with its own folder, map and importer, so no case sees another's
// bytes.
TEST_P(HexImportFiles, ResultLinesAndBytes)
{
    const ImportCase& c = GetParam();
    ScratchFolder folder;
    const std::string file = folder.Write("image.hex", c.content);
    HexImportMap map;
    HexImporter importer;
    // Starts true so the check below shows the import clears it.
    importer.configDataSeen = true;
    // ImportCapturingOutput returns the result together with everything the import printed.
    const auto [result, output] = ImportCapturingOutput(importer, file, &map.image, &map.device);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(importer.endRecordSeen, c.endRecordSeen);
    EXPECT_FALSE(importer.configDataSeen);
    for (const auto& [address, expected] : c.bytes) {
        EXPECT_EQ(map.ByteAt(address), expected) << "at address " << std::hex << address;
    }
    // The import writes only into the map it is handed, never into the one the geometry describes.
    EXPECT_TRUE(map.described.ranges.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HexImportFiles, testing::ValuesIn(ImportCases), testsupport::CaseName());

// A missing file gives ImportCouldNotOpenFile, prints nothing, and clears an endRecordSeen left
// true.
TEST(HexImport, FileThatDoesNotOpenGivesOneAndPrintsNothing)
{
    ScratchFolder folder;
    HexImportMap map;
    HexImporter importer;
    importer.endRecordSeen = true;
    testsupport::OutputCapture capture;
    EXPECT_EQ(importer.ImportHexFile((folder.path / "absent.hex").string(), &map.image, &map.device),
              ImportCouldNotOpenFile);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_FALSE(importer.endRecordSeen);
}

// Every place where a read of the file can end within a record and its line end.
TEST(HexImport, RecordsSplitBetweenReadsLoadWhole)
{
    // Each pass moves the chunk boundary one character further into the second record: with split
    // 3 it falls after ":04", and with split equal to the record's length it falls just after its
    // "\r\n".
    const std::string second = Data20 + "\r\n";
    for (size_t split = 0; split <= second.size(); ++split) {
        SCOPED_TRACE("split " + std::to_string(split));
        // A first line, its carriage return beyond the held characters, that ends where the second line must start.
        const size_t firstLength = HexLineReader::ChunkSize - split;
        // The spaces pad the first line to exactly firstLength characters; text after the checksum
        // is ignored, so the padding changes no byte.
        const std::string first = Data10 + std::string(firstLength - Data10.size() - 2, ' ') + "\r\n";
        ScratchFolder folder;
        const std::string file = folder.Write("image.hex", first + second + EndRecord + "\r\n");
        HexImportMap map;
        HexImporter importer;
        const auto [result, output] = ImportCapturingOutput(importer, file, &map.image, &map.device);
        EXPECT_EQ(result, ImportSuccess);
        EXPECT_TRUE(importer.endRecordSeen);
        for (const auto& [address, expected] :
             {std::pair{0x10u, 0x11}, {0x13u, 0x44}, {0x20u, 0x55}, {0x23u, 0x88}, {0x24u, 0xFF}}) {
            EXPECT_EQ(map.ByteAt(address), expected) << "at address " << std::hex << address;
        }
    }
}

// The imports below run in child processes, which this alarm ends should an import wait or never end.
void BoundChild()
{
    // The default action of SIGALRM ends the child, so a hung import shows up as a failed
    // EXPECT_EXIT instead of stalling the suite.
    alarm(10);
}

// Exit code 0 only when the open failed, nothing was printed and endRecordSeen, set true
// beforehand, was cleared.
int ImportDoesNotOpen(const std::string& name)
{
    BoundChild();
    HexImportMap map;
    HexImporter importer;
    importer.endRecordSeen = true;
    const auto [result, output] = ImportCapturingOutput(importer, name, &map.image, &map.device);
    return result == ImportCouldNotOpenFile && output.empty() && !importer.endRecordSeen ? 0 : 1;
}

// A FIFO without writer would block the open, /dev/zero never ends, a folder holds no lines.
TEST(HexImportDeathTest, NameOfWhatIsNoRegularFileDoesNotOpen)
{
    ScratchFolder folder;
    const std::string fifo = (folder.path / "fifo.hex").string();
    // No process ever opens this FIFO for writing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = (folder.path / "zero.hex").string();
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string directory = (folder.path / "folder.hex").string();
    std::filesystem::create_directory(directory);
    for (const std::string& name : {fifo, zero, directory}) {
        SCOPED_TRACE(name);
        // EXPECT_EXIT runs the import in a child, so a blocking open or an endless read cannot
        // hold up the test process.
        EXPECT_EXIT(std::exit(ImportDoesNotOpen(name)), testing::ExitedWithCode(0), "");
    }
}

#ifndef OLM_UNDER_ASAN
// Exit code 0 when the record before the long tail was stored with far less
// address space than the tail would take.
int ImportUnderAddressSpaceCap(const std::string& file)
{
    BoundChild();
    // Exit code 2 tells a cap that could not be set apart from a failed import.
    if (!CapAddressSpace(16u << 20)) {
        return 2;
    }
    HexImportMap map;
    HexImporter importer;
    const ImportRun run = ImportCapturingOutput(importer, file, &map.image, &map.device);
    return run.result == ImportSuccess && run.output == Imported && map.ByteAt(0x10) == 0x11 && map.ByteAt(0x13) == 0x44
               ? 0
               : 1;
}
#endif

TEST(HexImportDeathTest, LineLongerThanTheAddressSpaceCapLoadsItsRecord)
{
#ifdef OLM_UNDER_ASAN
    // The sanitizer's allocator reserves more address space than the cap allows, so the capped
    // child could not run.
    GTEST_SKIP() << "the sanitizer's allocator reserves more address space than the cap allows";
#else
    ScratchFolder folder;
    // The tail is 64 MiB, four times the 16 MiB cap, so holding the whole line at once would
    // exceed the address space the child has.
    const std::string file = folder.Write("image.hex", Data10 + std::string(64u << 20, 'x') + "\n" + EndRecord + "\n");
    EXPECT_EXIT(std::exit(ImportUnderAddressSpaceCap(file)), testing::ExitedWithCode(0), "");
#endif
}

// Record address 0x2001 at 2 bytes per address is the second byte of device address 0x1000, so the
// four bytes fill buffer indices 1 to 4 of the six-byte buffer and indices 0 and 5 keep 0xFF.
TEST(HexImport, TwoBytesPerAddressPlacesBothBytesOfEachAddress)
{
    ScratchFolder folder;
    const std::string file = folder.Write("image.hex", HexLine("0420010011223344") + "\n" + EndRecord + "\n");
    DeviceData image;
    image.ranges.emplace_back(RangeProgram, 0x1000, 0x1003, 6);
    Device device(&image);
    device.programBytesPerAddress = 2;
    HexImporter importer;
    testsupport::OutputCapture capture;
    ASSERT_EQ(importer.ImportHexFile(file, &image, &device), ImportSuccess);
    const unsigned char* buffer = image.ranges.front().buffer.get();
    const std::vector<unsigned char> expected{0xFF, 0x11, 0x22, 0x33, 0x44, 0xFF};
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 6), expected);
}

// The segment line leaves the stream in hexadecimal with base prefix, and takes
// whatever case earlier output switched on.
TEST(HexImport, SegmentLineFollowsStreamSettings)
{
    // Two linear base records, 0x0002 then 0x0000, giving bases 0x20000 and 0, and no data record,
    // so the result is ImportNoAddressInRange.
    ScratchFolder folder;
    const std::string file =
        folder.Write("image.hex", HexLine("020000040002") + "\n" + HexLine("020000040000") + "\n" + EndRecord + "\n");
    HexImportMap map;
    testsupport::OutputCapture capture;
    // Switched on before the import; the expected "0X20000" shows the importer's line keeps
    // uppercase.
    std::cout << std::uppercase;
    HexImporter importer;
    EXPECT_EQ(importer.ImportHexFile(file, &map.image, &map.device), ImportNoAddressInRange);
    // Printed after the import: "0XFF" shows the stream is left in hexadecimal with the base
    // prefix on.
    std::cout << 255 << std::endl;
    EXPECT_EQ(capture.Text(), SegmentLine("0X20000") + SegmentLine("0") + "0XFF\n");
}

}  // namespace
