#ifndef OLMTOOL_TESTS_FUZZ_EEPROMWRITEMODEL_H
#define OLMTOOL_TESTS_FUZZ_EEPROMWRITEMODEL_H

// What a "-WE" text does to a 256-byte record, worked out apart from the tool:
// a count, an address and that many data bytes, all hexadecimal digits in
// pairs; the write wraps at the end of the record.

#include <cstddef>
#include <cstdint>
#include <string>

namespace eepromwrite {

const int RecordSize = 256;

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

inline int HexByte(const std::string& text, size_t at)
{
    return HexDigit(text[at]) * 16 + HexDigit(text[at + 1]);
}

inline bool WellFormed(const std::string& text)
{
    for (char c : text)
        if (HexDigit(c) < 0)
            return false;
    return text.size() >= 4 && text.size() == 2 * static_cast<size_t>(HexByte(text, 0)) + 4;
}

// Writes the bytes `text` names into `record` and gives true, or leaves it as it is and gives false.
inline bool Apply(const std::string& text, uint8_t* record)
{
    if (!WellFormed(text))
        return false;
    const int count = HexByte(text, 0);
    const int first = HexByte(text, 2);
    for (int j = 0; j < count; ++j)
        record[(first + j) % RecordSize] = static_cast<uint8_t>(HexByte(text, 4 + 2 * static_cast<size_t>(j)));
    return true;
}

}  // namespace eepromwrite

#endif
