#ifndef OLMTOOL_IMAGE_DEVICEDATA_H
#define OLMTOOL_IMAGE_DEVICEDATA_H

#include <cstdint>
#include <list>
#include <memory>

typedef uint8_t RangeType;
const RangeType RangeProgram = 1;
const RangeType RangeEeprom = 2;
const RangeType RangeConfig = 3;
const RangeType RangeUserId = 4;
const RangeType RangeListEnd = 0xFF;

// A memory map: the ranges in the order the device reports its regions.
class DeviceData {
public:
    class MemoryRange {
    public:
        RangeType type = 0;
        // Device addresses: start is the first, end the one after the last.
        uint32_t start = 0;
        uint32_t end = 0;
        // Bytes of the buffer: the query's map makes it the length (end - start)
        // times the bytes per address of the range's type.
        uint32_t bufferSize = 0;
        // Owned; null when the buffer could not be allocated.
        std::unique_ptr<unsigned char[]> buffer;

        MemoryRange() = default;
        // A range of bufferSize bytes, every byte 0xFF; without a buffer when the
        // allocation cannot be met.
        MemoryRange(RangeType type, uint32_t start, uint32_t end, uint32_t bufferSize);
    };

    std::list<MemoryRange> ranges;

    DeviceData();
    ~DeviceData();
};

#endif
