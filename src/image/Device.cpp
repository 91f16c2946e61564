#include "Device.h"

namespace {

bool HoldsRangeOfType(const DeviceData* map, RangeType type)
{
    for (const DeviceData::MemoryRange& range : map->ranges) {
        if (range.type == type) {
            return true;
        }
    }
    return false;
}

// Bytes per address is 1 or 2 on every known family: a shift in place of the
// division keeps the per-byte translation cheap.
inline uint32_t Quotient(uint32_t value, uint32_t divisor)
{
    const bool powerOfTwo = (divisor & (divisor - 1)) == 0;
    return powerOfTwo ? value >> __builtin_ctz(divisor) : value / divisor;
}

}  // namespace

Device::Device(DeviceData* map) : memoryMap(map)
{
    setUnknown();
}

void Device::setUnknown()
{
    deviceFamily = 0;
    programBytesPerWord = 2;
    eepromBytesPerWord = 1;
    configBytesPerWord = 2;
    userIdBytesPerWord = 1;
    programBytesPerAddress = 1;
    eepromBytesPerAddress = 1;
    configBytesPerAddress = 1;
    userIdBytesPerAddress = 1;
}

bool Device::hasEeprom()
{
    return HoldsRangeOfType(memoryMap, RangeEeprom);
}

bool Device::hasConfig()
{
    return HoldsRangeOfType(memoryMap, RangeConfig);
}

uint32_t Device::GetDeviceAddressFromHexAddress(uint32_t hexAddress, DeviceData* pData, unsigned char& type,
                                                bool& inRange, bool& lastByteOfRange, uint32_t& bytesPerAddress,
                                                uint32_t& rangeEnd, unsigned char*& target)
{
    const uint32_t programAddress = Quotient(hexAddress, programBytesPerAddress);
    const uint32_t eepromAddress = Quotient(hexAddress, eepromBytesPerAddress);
    const uint32_t userIdAddress = Quotient(hexAddress, userIdBytesPerAddress);

    for (DeviceData::MemoryRange& range : pData->ranges) {
        uint32_t address;
        uint32_t perAddress;
        switch (range.type) {
        case RangeProgram:
            address = programAddress;
            perAddress = programBytesPerAddress;
            break;
        case RangeEeprom:
            address = eepromAddress;
            perAddress = eepromBytesPerAddress;
            break;
        case RangeUserId:
            address = userIdAddress;
            perAddress = userIdBytesPerAddress;
            break;
        default: continue;
        }
        if (address < range.start || address >= range.end) {
            continue;
        }
        const uint32_t byteOfAddress = hexAddress - address * perAddress;
        // 64-bit so that a huge range cannot wrap the index back into the buffer.
        const uint64_t index = uint64_t(address - range.start) * perAddress + byteOfAddress;
        inRange = true;
        // A buffer smaller than its range's span holds no place for the byte,
        // like a range without a buffer: nothing is written outside it.
        target = range.buffer && index < range.bufferSize ? range.buffer.get() + index : nullptr;
        type = range.type;
        bytesPerAddress = perAddress;
        rangeEnd = range.end;
        lastByteOfRange = address == range.end - 1 && byteOfAddress == perAddress - 1;
        return address;
    }
    inRange = false;
    lastByteOfRange = false;
    target = nullptr;
    return 0;
}
