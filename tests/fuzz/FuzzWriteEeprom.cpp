// Any "-WE" text: the raw write either refuses it and leaves the record as it
// was, or writes exactly the bytes the text names, and never outside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EepromData.h"
#include "EepromWriteModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static_assert(EE_IMAGE_SIZE == eepromwrite::RecordSize, "the model writes a record of the tool's size");
    const std::string text(reinterpret_cast<const char*>(data), size);
    EepromData record;
    uint8_t expected[EE_IMAGE_SIZE];
    std::memcpy(expected, record.eeImage, sizeof expected);

    const bool applied = record.WriteEeprom(text);
    if (applied != eepromwrite::Apply(text, expected))
        std::abort();
    if (std::memcmp(expected, record.eeImage, sizeof expected) != 0)
        std::abort();
    return 0;
}
