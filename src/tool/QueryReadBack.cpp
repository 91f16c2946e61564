#include <algorithm>
#include <cstdint>
#include <iostream>

#include "DeviceFamily.h"
#include "DeviceOps.h"
#include "ProgramObjects.h"
#include "RangeTransfers.h"

namespace {

// Longest region the tool maps, in device addresses; longer lengths are cut to it.
const uint32_t MaxRegionLength = 0x0FFFFFFF;
const uint8_t ExtendedQueryAnnounced = 0xA5;
const uint32_t UserIdLocations = 8;

// The program (and, where the family sets them, configuration) sizes of the
// geometry's family; the EEPROM and user-ID sizes are the same in every family.
void ApplyFamilySizes(Device& geometry)
{
    const DeviceFamilyTraits& family = TraitsOfFamily(geometry.deviceFamily);
    geometry.programBytesPerWord = family.programBytesPerWord;
    geometry.programBytesPerAddress = family.programBytesPerAddress;
    if (family.configBytesPerWord != 0) {
        geometry.configBytesPerWord = family.configBytesPerWord;
        geometry.configBytesPerAddress = family.configBytesPerAddress;
    }
}

// Walks the region list of bootInfo into ranges of deviceData.
void MapRegions(bool noFlash)
{
    for (Comm::RegionEntry& region : bootInfo.regions) {
        if (region.type == RangeListEnd) {
            if (bootInfo.extendedInfoMarker == ExtendedQueryAnnounced)
                comm->ReadExtendedQueryInfo(&extendedBootInfo);
            return;
        }
        // A region the erase wipes that is not wholly in the map cannot be read
        // back or programmed whole: it counts as a region that did not come back.
        const bool erased = region.type == RangeProgram || region.type == RangeUserId;
        if (region.length > MaxRegionLength) {
            region.length = MaxRegionLength;
            erasedRangeUnread = erasedRangeUnread || erased;
        }

        TransferSizes sizes;
        if (!SizesInSet(region.type, RangeSet::ReadBack, noFlash, sizes))
            continue;
        const uint32_t address = region.address;
        const uint32_t length = region.length;
        // An end past the top of the address space would wrap below the start.
        if (length > UINT32_MAX - address) {
            erasedRangeUnread = erasedRangeUnread || erased;
            continue;
        }
        deviceData->ranges.emplace_back(region.type, address, address + length, length * sizes.bytesPerAddress);
    }
}

void CopyMapIntoHexData()
{
    hexData->ranges.clear();
    for (const DeviceData::MemoryRange& range : deviceData->ranges)
        hexData->ranges.emplace_back(range.type, range.start, range.end, range.bufferSize);
}

DeviceData::MemoryRange* FirstPartner(DeviceData& map, uint32_t start)
{
    for (DeviceData::MemoryRange& range : map.ranges)
        if (range.start == start)
            return &range;
    return nullptr;
}

// Mirrors a range read back from the module into its partner, the record and the user ID.
void MirrorReadBack(const DeviceData::MemoryRange& readBack)
{
    DeviceData::MemoryRange* partner = FirstPartner(*hexData, readBack.start);
    if (partner == nullptr)
        return;
    if (readBack.buffer && partner->buffer)
        std::copy_n(readBack.buffer.get(), std::min(readBack.bufferSize, partner->bufferSize), partner->buffer.get());

    if (readBack.type == RangeEeprom) {
        // The record has 256 bytes; a longer range keeps its further bytes to itself.
        const uint32_t recordBytes = std::min<uint32_t>(readBack.bufferSize, EE_IMAGE_SIZE);
        if (readBack.buffer)
            std::copy_n(readBack.buffer.get(), recordBytes, LocalEeprom.eeImage);
        LocalEeprom.eeValid = true;
        eepromReadFromModule = true;
        LocalEeprom.GetEeSerialNumber();
    }
    if (readBack.type == RangeUserId) {
        const uint32_t locations = std::min(readBack.bufferSize, UserIdLocations);
        if (readBack.buffer)
            std::copy_n(readBack.buffer.get(), locations, LocalUserId.idNibbles);
        LocalUserId.GetUserId();
        LocalUserId.userIdValid = true;
    }
}

}  // namespace

void GetQuery(bool noFlash)
{
    if (!comm->isConnected()) {
        std::cout << "Query not sent, device not connected." << std::endl;
        return;
    }
    switch (comm->ReadBootloaderInfo(&bootInfo)) {
    case Comm::Success: break;
    case Comm::Failed:
    case Comm::IncorrectCommand: std::cout << "Unable to communicate the device." << std::endl; return;
    case Comm::TimedOut:
        // Whatever the reply left behind is mapped all the same.
        std::cout << "Operation timed out." << std::endl;
        break;
    default: return;
    }

    deviceData->ranges.clear();
    device->deviceFamily = bootInfo.deviceFamily;
    device->bytesPerPacket = bootInfo.bytesPerPacket;
    ApplyFamilySizes(*device);
    MapRegions(noFlash);
    CopyMapIntoHexData();
    ReadDevice(noFlash);
}

void ReadDevice(bool noFlash)
{
    for (const RangeTransfer& transfer : RangesInSet(*deviceData, RangeSet::ReadBack, noFlash)) {
        DeviceData::MemoryRange& range = transfer.range;
        const int result = comm->GetData(range.start, transfer.bytesPerPacket, transfer.sizes.bytesPerAddress,
                                         transfer.sizes.bytesPerWord, range.end, range.buffer.get());
        if (result != Comm::Success) {
            std::cout << "Error reading device." << std::endl;
            ++rangeReadFailures;
            if (range.type == RangeProgram || range.type == RangeUserId)
                erasedRangeUnread = true;
            continue;
        }
        MirrorReadBack(range);
    }
}
