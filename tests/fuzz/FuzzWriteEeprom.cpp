// Any "-WE" text: the raw write either refuses it and leaves the record as it
// was, or writes exactly the bytes the text names, and never outside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EepromData.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexByte(const std::string& text, size_t at)
{
    return HexDigit(text[at]) * 16 + HexDigit(text[at + 1]);
}

bool AllHexDigits(const std::string& text)
{
    for (char c : text)
        if (HexDigit(c) < 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    EepromData record;
    uint8_t before[EE_IMAGE_SIZE];
    std::memcpy(before, record.eeImage, sizeof before);

    const bool applied = record.WriteEeprom(text);

    const bool wellFormed = text.size() >= 4 && AllHexDigits(text) &&
                            text.size() == 2 * static_cast<size_t>(HexByte(text, 0)) + 4;
    if (applied != wellFormed)
        std::abort();
    if (!applied) {
        if (std::memcmp(before, record.eeImage, sizeof before) != 0)
            std::abort();
        return 0;
    }
    const int count = HexByte(text, 0);
    const int first = HexByte(text, 2);
    for (int offset = 0; offset < EE_IMAGE_SIZE; ++offset) {
        const int j = (offset - first + EE_IMAGE_SIZE) % EE_IMAGE_SIZE;
        const int expected = j < count ? HexByte(text, 4 + 2 * static_cast<size_t>(j)) : before[offset];
        if (record.eeImage[offset] != expected)
            std::abort();
    }
    return 0;
}
