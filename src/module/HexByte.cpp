/*
 * Writes one byte as hex digits, cast to print as a number.
 */
#include "HexByte.h"

#include <iomanip>

void PrintHexByte(std::ostream& out, uint8_t byte)
{
    out << std::uppercase << std::noshowbase << std::hex << std::setw(2) << std::right << std::setfill('0')
        << static_cast<unsigned int>(byte);
}
