#include "DeviceData.h"

#include <cstring>
#include <new>

DeviceData::MemoryRange::MemoryRange(RangeType type, uint32_t start, uint32_t end, uint32_t bufferSize)
    : type(type), start(start), end(end), bufferSize(bufferSize),
      // A request the heap cannot meet leaves the range without a buffer; the
      // transfers and the importer refuse such a range instead of the run ending.
      buffer(new (std::nothrow) unsigned char[bufferSize])
{
    if (buffer) {
        std::memset(buffer.get(), 0xFF, bufferSize);
    }
}

DeviceData::DeviceData() = default;
DeviceData::~DeviceData() = default;
