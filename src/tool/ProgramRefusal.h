#ifndef OLMTOOL_TOOL_PROGRAMREFUSAL_H
#define OLMTOOL_TOOL_PROGRAMREFUSAL_H

#include "DeviceData.h"

// Whether "-p" programs and verifies ranges of this type in this run. The
// record goes to the module only when it came from the module in this run, so
// the module never receives a serial or label number that is not its own.
bool Programmed(RangeType type, bool noFlash);

// Why "-p" may not touch the module, decided before anything is sent; each
// reason would otherwise erase what cannot be given back, or program what
// the module must not take.
enum class ProgramRefusal {
    None,
    // The image still holds bytes of a refused or partly imported file.
    ImageHoldsRefusedFile,
    // A region the erase wipes (program memory, user ID) did not come back from
    // the module, or is not wholly in the map.
    ErasedRegionNotReadBack,
    // A range to program has no buffer in the image.
    RangeWithoutBuffer,
    // The link would refuse to program a range (its packet cannot hold a word).
    PacketTooSmall,
    // No map, or only a record that was not read back: there is nothing to program.
    NothingToProgram,
};

// The first reason that applies in this run, or ProgramRefusal::None.
ProgramRefusal ReasonToRefuseProgramming(bool noFlash);

#endif
