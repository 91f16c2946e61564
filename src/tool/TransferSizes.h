#ifndef OLMTOOL_TOOL_TRANSFERSIZES_H
#define OLMTOOL_TOOL_TRANSFERSIZES_H

#include <cstdint>

#include "Device.h"
#include "DeviceData.h"

// How the link moves the bytes of one range: buffer bytes per device address
// and bytes per programmable word, as the geometry gives them for its type.
struct TransferSizes {
    uint8_t bytesPerAddress = 0;
    uint8_t bytesPerWord = 0;
};

// The sizes of a range type that the tool maps; false for any other type.
inline bool SizesOfType(const Device& geometry, RangeType type, TransferSizes& sizes)
{
    switch (type) {
    case RangeProgram:
        sizes.bytesPerAddress = static_cast<uint8_t>(geometry.programBytesPerAddress);
        sizes.bytesPerWord = static_cast<uint8_t>(geometry.programBytesPerWord);
        return true;
    case RangeEeprom:
        sizes.bytesPerAddress = static_cast<uint8_t>(geometry.eepromBytesPerAddress);
        sizes.bytesPerWord = static_cast<uint8_t>(geometry.eepromBytesPerWord);
        return true;
    case RangeUserId:
        sizes.bytesPerAddress = static_cast<uint8_t>(geometry.userIdBytesPerAddress);
        sizes.bytesPerWord = static_cast<uint8_t>(geometry.userIdBytesPerWord);
        return true;
    default: return false;
    }
}

#endif
