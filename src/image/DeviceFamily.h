#ifndef OLMTOOL_IMAGE_DEVICEFAMILY_H
#define OLMTOOL_IMAGE_DEVICEFAMILY_H

#include <cstdint>

// What a device family changes: the sizes of its program (and configuration)
// memory, and the program bytes that are no memory cell.
struct DeviceFamilyTraits {
    uint32_t family;
    uint32_t programBytesPerWord;
    uint32_t programBytesPerAddress;
    // 0 in both: the configuration sizes keep their defaults.
    uint32_t configBytesPerWord;
    uint32_t configBytesPerAddress;
    // The fourth byte of each program word: an erased word may hold anything there.
    // No tool code reads it: the link, which may not call this subsystem, keeps a
    // copy of its own (in an erased range, a packet blank but for those bytes is
    // not programmed), and a test checks that copy against this table, the
    // reference, for every family code.
    // The simulated module keeps no such rule: it erases to 0xFF and programs
    // every byte it is sent.
    bool fourthByteOfWordIsNoCell;
    // The second byte of each odd program address: the verify passes over it,
    // and a mismatch shows the 16-bit word of the byte and the next.
    bool secondByteOfOddAddressIsNoCell;
};

// The traits of a family code; a code the table does not list gets those of an unknown family.
const DeviceFamilyTraits& TraitsOfFamily(uint32_t family);

#endif
