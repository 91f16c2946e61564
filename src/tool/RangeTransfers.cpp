/*
 * Filters a map's ranges by the step of a run and pairs each with the packet size and the
 * geometry's sizes for its type.
 */
#include "RangeTransfers.h"

#include "ProgramObjects.h"
#include "ProgramRefusal.h"

bool SizesInSet(RangeType type, RangeSet set, bool noFlash, TransferSizes& sizes)
{
    // ReadBack drops only program memory under noFlash; SizesOfType then drops any type the tool
    // does not map.
    const bool inSet = set == RangeSet::Programmed ? Programmed(type, noFlash) : !(type == RangeProgram && noFlash);
    return inSet && SizesOfType(*device, type, sizes);
}

std::vector<RangeTransfer> RangesInSet(DeviceData& map, RangeSet set, bool noFlash)
{
    std::vector<RangeTransfer> transfers;
    for (DeviceData::MemoryRange& range : map.ranges) {
        TransferSizes sizes;
        if (SizesInSet(range.type, set, noFlash, sizes))
            transfers.push_back({range, static_cast<uint8_t>(device->bytesPerPacket), sizes});
    }
    return transfers;
}
