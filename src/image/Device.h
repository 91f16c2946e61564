#ifndef OLMTOOL_IMAGE_DEVICE_H
#define OLMTOOL_IMAGE_DEVICE_H

#include <cstdint>

#include "DeviceData.h"

// The device's geometry and the memory map it describes.
class Device {
public:
    uint32_t deviceFamily;
    // 0, a packet that holds no word, until the query sets the module's size.
    uint32_t bytesPerPacket = 0;
    uint32_t programBytesPerWord;
    uint32_t eepromBytesPerWord;
    uint32_t configBytesPerWord;
    uint32_t userIdBytesPerWord;
    uint32_t programBytesPerAddress;
    uint32_t eepromBytesPerAddress;
    uint32_t configBytesPerAddress;
    uint32_t userIdBytesPerAddress;
    // Not owned: the geometry never frees it; only hasEeprom and hasConfig read it.
    DeviceData* memoryMap;

    // Over map: the sizes of an unknown family (setUnknown) and bytesPerPacket 0.
    explicit Device(DeviceData* map);

    // Word sizes 2, 1, 2, 1 (program, EEPROM, configuration, user ID), one byte per
    // address, family 0; bytesPerPacket keeps its value.
    void setUnknown();
    // Whether the map holds a range of that type; the tool does not call them.
    bool hasEeprom();
    bool hasConfig();

    // Places the byte of a HEX-file address: the address divided by the bytes per
    // address of each range type (none may be 0) is looked up in the ranges of pData (program
    // memory, EEPROM and user ID only), first match in list order. On a match it
    // gives the device address and sets inRange, type, bytesPerAddress, rangeEnd,
    // lastByteOfRange (the last byte of the range's last address) and target, the
    // byte's place in the range's buffer, or null when the buffer is missing or
    // too small for it. Without a match it gives 0 and sets inRange and
    // lastByteOfRange false and target null; type, bytesPerAddress and rangeEnd
    // are then left as they were and must not be read.
    uint32_t GetDeviceAddressFromHexAddress(uint32_t hexAddress, DeviceData* pData, unsigned char& type, bool& inRange,
                                            bool& lastByteOfRange, uint32_t& bytesPerAddress, uint32_t& rangeEnd,
                                            unsigned char*& target);
};

#endif
