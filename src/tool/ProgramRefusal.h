#ifndef OLMTOOL_TOOL_PROGRAMREFUSAL_H
#define OLMTOOL_TOOL_PROGRAMREFUSAL_H

#include "DeviceData.h"

// Whether "-p" programs and verifies ranges of this type in this run: program
// memory and the user ID unless noFlash, no other type but the record. The
// record goes to the module only when it was read back from the module in this
// run: a record that was never read, whose kept identity bytes are then not the
// module's, never reaches it. What goes is that read-back record with the file's
// bytes, the "-WE" edits and the switches over it; "-WE" may change any offset,
// the serial and label numbers too, but the three feature bytes, which the
// switches' step encodes anew from the flags.
bool Programmed(RangeType type, bool noFlash);

// Why "-p" may not touch the module, decided before anything is sent; each
// reason would otherwise erase what cannot be given back, or program what
// the module must not take. The erased-region, buffer and packet reasons apply
// to runs with "-f" only: an EEPROM-only run erases nothing, and there the
// link refuses a range itself when "-p" comes to it.
enum class ProgramRefusal {
    None,
    // The image still holds bytes of a refused or partly imported file.
    ImageHoldsRefusedFile,
    // With "-f": a region the erase wipes (program memory, user ID) did not
    // come back from the module, or is not wholly in the map.
    ErasedRegionNotReadBack,
    // With "-f": a range to program has no buffer in the image.
    RangeWithoutBuffer,
    // With "-f": the link would refuse to program a range (its packet cannot
    // hold a word).
    PacketTooSmall,
    // No range this run would program: the map (if any) lists none that
    // Programmed takes, such as a module listing only configuration or, without
    // "-f", a record that was not listed or not read back.
    NothingToProgram,
};

// The first reason that applies in this run, or ProgramRefusal::None.
ProgramRefusal ReasonToRefuseProgramming(bool noFlash);

#endif
