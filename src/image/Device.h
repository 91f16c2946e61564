#ifndef OLMTOOL_IMAGE_DEVICE_H
#define OLMTOOL_IMAGE_DEVICE_H

#include <cstdint>

#include "DeviceData.h"

// The device's geometry and the memory map it describes.
class Device {
public:
    uint32_t deviceFamily;
    uint32_t bytesPerPacket;
    uint32_t programBytesPerWord;
    uint32_t eepromBytesPerWord;
    uint32_t configBytesPerWord;
    uint32_t userIdBytesPerWord;
    uint32_t programBytesPerAddress;
    uint32_t eepromBytesPerAddress;
    uint32_t configBytesPerAddress;
    uint32_t userIdBytesPerAddress;
    DeviceData* memoryMap;

    explicit Device(DeviceData* map);

    void setUnknown();
    bool hasEeprom();
    bool hasConfig();

    uint32_t GetDeviceAddressFromHexAddress(uint32_t hexAddress, DeviceData* pData, unsigned char& type, bool& inRange,
                                            bool& lastByteOfRange, uint32_t& bytesPerAddress, uint32_t& rangeEnd,
                                            unsigned char*& target);
};

#endif
