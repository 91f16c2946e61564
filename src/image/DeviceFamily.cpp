#include "DeviceFamily.h"

namespace {

// clang-format off
const DeviceFamilyTraits FamilyTable[] = {
    // family, program bytes per word and per address, configuration bytes per word and per address,
    // fourth byte of a word no cell, second byte of an odd address no cell
    {1, 2, 1, 0, 0, false, false},
    {2, 4, 2, 4, 2, true, true},
    {3, 4, 1, 0, 0, false, false},
    {4, 2, 2, 0, 0, false, false},
};
// clang-format on
const DeviceFamilyTraits UnknownFamily = {0, 2, 1, 0, 0, false, false};

}  // namespace

const DeviceFamilyTraits& TraitsOfFamily(uint32_t family)
{
    for (const DeviceFamilyTraits& row : FamilyTable) {
        if (row.family == family) {
            return row;
        }
    }
    return UnknownFamily;
}
