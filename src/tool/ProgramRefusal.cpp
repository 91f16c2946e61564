#include "ProgramRefusal.h"

#include "ProgramObjects.h"
#include "RangeTransfers.h"

namespace {

bool AnyRangeProgrammed(bool noFlash)
{
    return !RangesInSet(*hexData, RangeSet::Programmed, noFlash).empty();
}

bool EveryProgrammedRangeHasABuffer(bool noFlash)
{
    for (const RangeTransfer& transfer : RangesInSet(*hexData, RangeSet::Programmed, noFlash))
        if (!transfer.range.buffer)
            return false;
    return true;
}

// The same test the link applies before it programs a range.
bool LinkTakesEveryProgrammedRange(bool noFlash)
{
    for (const RangeTransfer& transfer : RangesInSet(*hexData, RangeSet::Programmed, noFlash)) {
        const DeviceData::MemoryRange& range = transfer.range;
        if (!Comm::ProgramParametersAccepted(range.start, transfer.bytesPerPacket, transfer.sizes.bytesPerAddress,
                                             transfer.sizes.bytesPerWord, range.end, range.buffer.get()))
            return false;
    }
    return true;
}

}  // namespace

bool Programmed(RangeType type, bool noFlash)
{
    switch (type) {
    case RangeProgram:
    case RangeUserId: return !noFlash;
    case RangeEeprom: return eepromReadFromModule;
    default: return false;
    }
}

// The erase comes first in a run that loads firmware, so every reason that
// would leave a wiped range unprogrammed is tested there; an EEPROM-only run
// erases nothing, and a range the link refuses there says so itself.
ProgramRefusal ReasonToRefuseProgramming(bool noFlash)
{
    if (imageHoldsRejectedFile)
        return ProgramRefusal::ImageHoldsRefusedFile;
    if (!noFlash && erasedRangeUnread)
        return ProgramRefusal::ErasedRegionNotReadBack;
    if (!noFlash && !EveryProgrammedRangeHasABuffer(noFlash))
        return ProgramRefusal::RangeWithoutBuffer;
    if (!noFlash && !LinkTakesEveryProgrammedRange(noFlash))
        return ProgramRefusal::PacketTooSmall;
    if (!AnyRangeProgrammed(noFlash))
        return ProgramRefusal::NothingToProgram;
    return ProgramRefusal::None;
}
