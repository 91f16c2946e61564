#include "ImportExportHex.h"

#include <array>
#include <cstring>
#include <functional>
#include <iostream>
#include <string_view>

#include "HexLineReader.h"

namespace {

const signed char NotAHexDigit = -1;

// Digit value of every character, NotAHexDigit for the others.
constexpr std::array<signed char, 256> MakeDigitTable()
{
    std::array<signed char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = NotAHexDigit;
    }
    for (int d = 0; d < 10; ++d) {
        table['0' + d] = static_cast<signed char>(d);
    }
    for (int d = 0; d < 6; ++d) {
        table['A' + d] = static_cast<signed char>(10 + d);
        table['a' + d] = static_cast<signed char>(10 + d);
    }
    return table;
}

constexpr std::array<signed char, 256> DigitValue = MakeDigitTable();

// The number that up to `width` characters from `position` spell in hexadecimal;
// reading stops at the line's end or the first character that is no digit.
uint32_t ReadField(std::string_view line, size_t position, size_t width)
{
    uint32_t value = 0;
    const size_t stop = position + width < line.size() ? position + width : line.size();
    for (size_t i = position; i < stop; ++i) {
        const signed char digit = DigitValue[static_cast<unsigned char>(line[i])];
        if (digit == NotAHexDigit) {
            break;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

uint8_t ReadByte(std::string_view line, size_t position)
{
    return static_cast<uint8_t>(ReadField(line, position, 2));
}

// ReadByte for a field whose two characters both lie within the line: the per-byte path.
inline uint8_t ReadWholeByte(const char* field)
{
    const signed char high = DigitValue[static_cast<unsigned char>(field[0])];
    if (high == NotAHexDigit) {
        return 0;
    }
    const signed char low = DigitValue[static_cast<unsigned char>(field[1])];
    if (low == NotAHexDigit) {
        return static_cast<uint8_t>(high);
    }
    return static_cast<uint8_t>(high * 16 + low);
}

const unsigned RecordData = 0x00;
const unsigned RecordEndOfFile = 0x01;
const unsigned RecordExtendedSegment = 0x02;
const unsigned RecordExtendedLinear = 0x04;

const size_t ShortestRecord = 11;  // a record without data bytes
const size_t DataStart = 9;

// Where one hexadecimal byte address is placed (the translation's other outputs are not needed here).
struct Placement {
    unsigned char type = 0;
    bool inRange = false;
    unsigned char* target = nullptr;
};

Placement Place(uint32_t hexAddress, DeviceData* data, Device* device)
{
    Placement placement;
    bool lastByteOfRange = false;
    uint32_t bytesPerAddress = 0;
    uint32_t rangeEnd = 0;
    device->GetDeviceAddressFromHexAddress(hexAddress, data, placement.type, placement.inRange, lastByteOfRange,
                                           bytesPerAddress, rangeEnd, placement.target);
    return placement;
}

bool InBuffer(const unsigned char* byte, const DeviceData::MemoryRange& range)
{
    const unsigned char* begin = range.buffer.get();
    const std::less<const unsigned char*> before;
    return begin != nullptr && !before(byte, begin) && before(byte, begin + range.bufferSize);
}

// The place of the first of `count` (at least 2) bytes from hexAddress when all
// of them go side by side into one buffer, so that one copy stores the record;
// null when the bytes must be placed one by one. A range matches a stretch of
// hexadecimal addresses without holes, at least as long as its span of device
// addresses unless it reaches the top of the address space. So when the first
// and the last byte go count - 1 bytes apart into the same range R, the bytes
// between them go between them too, unless a range listed before R takes some
// of them; such a range would lie wholly between the two and so span fewer
// than count - 1 addresses.
unsigned char* PlaceOfWholeRecord(uint32_t hexAddress, size_t count, DeviceData* data, Device* device,
                                  unsigned char& type)
{
    const Placement first = Place(hexAddress, data, device);
    const Placement last = Place(hexAddress + static_cast<uint32_t>(count - 1), data, device);
    if (first.target == nullptr || last.target == nullptr) {
        return nullptr;
    }
    for (const DeviceData::MemoryRange& range : data->ranges) {
        if (InBuffer(first.target, range)) {
            type = first.type;
            const bool sideBySide =
                InBuffer(last.target, range) && last.target - first.target == static_cast<std::ptrdiff_t>(count - 1);
            return sideBySide ? first.target : nullptr;
        }
        if (range.end - range.start < count - 1) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

HexImporter::HexImporter() = default;
HexImporter::~HexImporter() = default;

ImportResult HexImporter::ImportHexFile(std::string fileName, DeviceData* data, Device* device)
{
    endRecordSeen = false;
    HexLineReader file;
    if (!file.Open(fileName)) {
        return ImportCouldNotOpenFile;
    }
    uint32_t segmentBase = 0;
    bool dataStored = false;
    configDataSeen = false;

    // Decoded data bytes of the current record; a byte count field holds at most 0xFF.
    uint8_t bytes[0xFF];
    // A file counts only when read to its end record: one that stops before it was
    // cut short (a copy broken off, a file still being written, a failed read).
    HexLineReader::LineEnd lineEnd = HexLineReader::LineEnd::LineFeed;
    while (lineEnd == HexLineReader::LineEnd::LineFeed) {
        lineEnd = file.ReadLine();
        if (lineEnd == HexLineReader::LineEnd::ReadFailed) {
            return ImportHexFileError;
        }
        const std::string_view line = file.Line();
        if (line.size() < ShortestRecord || line[0] != ':') {
            return ImportHexFileError;
        }
        const size_t count = ReadField(line, 1, 2);
        const uint32_t recordAddress = ReadField(line, 3, 4);
        const unsigned recordType = ReadField(line, 7, 2);
        const uint32_t byteAddress = recordAddress + segmentBase;

        // The checksum is tested first, for every record type.
        const size_t checksumPosition = DataStart + 2 * count;
        if (line.size() < checksumPosition) {
            return ImportHexFileError;
        }
        uint8_t sum = static_cast<uint8_t>(count + ReadByte(line, 3) + ReadByte(line, 5) + recordType);
        const char* dataField = line.data() + DataStart;
        for (size_t i = 0; i < count; ++i, dataField += 2) {
            bytes[i] = ReadWholeByte(dataField);
            sum = static_cast<uint8_t>(sum + bytes[i]);
        }
        if (static_cast<uint8_t>(-sum) != ReadByte(line, checksumPosition)) {
            return ImportHexFileError;
        }
        const size_t recordEnd = checksumPosition + 2;
        // A start code after the checksum is a further record on the same line, as in a
        // file whose lines end in a lone carriage return: acting on the first record
        // alone would load part of the file as if it were the whole.
        if (line.find(':', recordEnd) != std::string_view::npos || file.StartCodeBeyondHeld()) {
            return ImportHexFileError;
        }
        const bool complete = line.size() >= recordEnd;

        if (recordType == RecordEndOfFile) {
            endRecordSeen = true;
            break;
        }
        if (recordType == RecordExtendedSegment || recordType == RecordExtendedLinear) {
            if (!complete) {
                std::cout << "Segment change error in hex file." << std::endl;
                return ImportHexFileError;
            }
            // With a byte count other than 2 the base is still read from the first four digits.
            const uint32_t value = ReadField(line, DataStart, 4);
            segmentBase = recordType == RecordExtendedSegment ? value * 16 : value * 65536;
            const uint32_t newAddress = recordAddress + segmentBase;
            std::cout << "Detected segment change in hex file.  New Line Address is:  " << std::hex << std::showbase
                      << newAddress << std::endl;
            continue;
        }
        if (recordType != RecordData) {
            continue;
        }
        if (!complete) {
            return ImportHexFileError;
        }
        unsigned char type = 0;
        unsigned char* wholeRecord = count > 1 ? PlaceOfWholeRecord(byteAddress, count, data, device, type) : nullptr;
        if (wholeRecord != nullptr) {
            std::memcpy(wholeRecord, bytes, count);
            dataStored = true;
            if (type == RangeConfig) {
                configDataSeen = true;
            }
            continue;
        }
        bool inRange = false;
        bool lastByteOfRange = false;
        uint32_t bytesPerAddress = 0;
        uint32_t rangeEnd = 0;
        unsigned char* target = nullptr;
        for (size_t i = 0; i < count; ++i) {
            device->GetDeviceAddressFromHexAddress(byteAddress + static_cast<uint32_t>(i), data, type, inRange,
                                                   lastByteOfRange, bytesPerAddress, rangeEnd, target);
            if (!inRange) {
                continue;
            }
            if (target == nullptr) {
                return ImportMemoryAllocationFailed;
            }
            *target = bytes[i];
            dataStored = true;
            if (type == RangeConfig) {
                configDataSeen = true;
            }
        }
    }
    if (!endRecordSeen) {
        return ImportHexFileError;
    }
    // Rewritten in place while it was read (a build or a copy writing it meanwhile),
    // the lines read may come from two versions, each checksum holding.
    if (file.ChangedSinceOpen()) {
        return ImportHexFileError;
    }
    if (!dataStored) {
        return ImportNoAddressInRange;
    }
    std::cout << "Hex File Imported successfully." << std::endl;
    return ImportSuccess;
}
