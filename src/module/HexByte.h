#ifndef OLMTOOL_MODULE_HEXBYTE_H
#define OLMTOOL_MODULE_HEXBYTE_H

#include <cstdint>
#include <ostream>

// Prints one byte as two upper-case hexadecimal digits, zero-filled and without base prefix.
// The settings made for it, all but the width, stay in effect on the stream afterwards.
void PrintHexByte(std::ostream& out, uint8_t byte);

#endif
