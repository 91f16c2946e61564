#ifndef OLMTOOL_TOOL_RANGETRANSFERS_H
#define OLMTOOL_TOOL_RANGETRANSFERS_H

#include <cstdint>
#include <vector>

#include "DeviceData.h"
#include "TransferSizes.h"

// The ranges one step of a run moves over the link.
enum class RangeSet {
    // The query's map and read-back, and the restore read after a file is
    // refused or stops part-way: every type SizesOfType knows, program memory
    // only when noFlash is false.
    ReadBack,
    // "-p"'s programming and verify: the types Programmed gives for this run.
    Programmed,
};

// One range of a walk, with the packet size and the sizes the link takes for it.
struct RangeTransfer {
    DeviceData::MemoryRange& range;
    uint8_t bytesPerPacket;
    TransferSizes sizes;
};

// Whether ranges of this type are in `set` in this run; when they are, their
// sizes from the geometry of `device`.
bool SizesInSet(RangeType type, RangeSet set, bool noFlash, TransferSizes& sizes);

// The ranges of `map` in `set`, in map order, each with the packet size and
// sizes of `device` as they are at the call; each refers to the map's own range.
std::vector<RangeTransfer> RangesInSet(DeviceData& map, RangeSet set, bool noFlash);

#endif
