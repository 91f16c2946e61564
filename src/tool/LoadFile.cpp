#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "DeviceOps.h"
#include "ImportExportHex.h"
#include "ModuleKind.h"
#include "ProgramObjects.h"

namespace {

// Offsets of the EEPROM record that stay the module's when a firmware file is
// loaded: its identity (label, generation, feature bytes, serial number).
struct OffsetSpan {
    int first;
    int last;
};

// clang-format off
const OffsetSpan KeptOffsets[] = {
    {EE_LABEL_TAIL, EE_LABEL_TAIL + 7},
    {EE_LABEL_HEAD, EE_LABEL_HEAD + 15},
    {EE_GENERATION, EE_FEATURE2},
    {EE_SERIAL, EE_SERIAL + 15},
};
// clang-format on

const int UserIdLocations = 8;
const uint8_t TxFirmwareKind = 0x0;
const uint8_t RxFirmwareKind = 0x8;

bool IsKeptOffset(int offset)
{
    return std::any_of(std::begin(KeptOffsets), std::end(KeptOffsets),
                       [offset](const OffsetSpan& span) { return offset >= span.first && offset <= span.last; });
}

DeviceData::MemoryRange* PartnerInHexData(const DeviceData::MemoryRange& range)
{
    for (DeviceData::MemoryRange& candidate : hexData->ranges)
        if (candidate.start == range.start)
            return &candidate;
    return nullptr;
}

// EEPROM and user-ID ranges hold one byte per address; a range without a
// buffer holds none.
uint32_t BytesToVisit(const DeviceData::MemoryRange& range, uint32_t limit)
{
    if (!range.buffer)
        return 0;
    return std::min(range.end - range.start, std::min(range.bufferSize, limit));
}

// The record has EE_IMAGE_SIZE bytes: offsets of a longer range past it are left as the file gave them.
void MergeEeprom(DeviceData::MemoryRange& hexRange)
{
    uint32_t count = BytesToVisit(hexRange, EE_IMAGE_SIZE);
    for (uint32_t offset = 0; offset < count; ++offset) {
        if (IsKeptOffset(static_cast<int>(offset)))
            hexRange.buffer[offset] = LocalEeprom.eeImage[offset];
        else
            LocalEeprom.eeImage[offset] = hexRange.buffer[offset];
    }
    LocalEeprom.eeValid = true;
}

// Reads the module back over the image so that no byte of a file it must not
// take stays there; a range that does not come back leaves the image unfit to program.
// The record and user ID are decoded again as after the first read, so that the
// feature bytes encoded later are the module's own, whichever read failed first.
void RestoreModuleContents()
{
    unsigned failuresBefore = rangeReadFailures;
    ReadDevice(NoFlash);
    if (rangeReadFailures != failuresBefore)
        imageHoldsRejectedFile = true;
    DecodeModuleData();
}

void PrintUserIdLine(const char* label)
{
    std::cout << label;
    PrintUserIdText(std::cout, LocalUserId.userId);
    std::cout << std::endl;
}

bool FileFitsModule(uint8_t fileKind)
{
    if (LocalUserId.ChkRcvMode() && fileKind != RxFirmwareKind)
        return false;
    if (LocalUserId.ChkXmtMode() && fileKind != TxFirmwareKind)
        return false;
    return true;
}

// Takes the file's user ID, or refuses firmware made for the other kind of module.
// Gives false when the file was refused.
bool TakeUserId(const DeviceData::MemoryRange& hexRange)
{
    if (LocalUserId.userIdValid)
        PrintUserIdLine("Previous User ID was:  ");
    uint32_t count = BytesToVisit(hexRange, UserIdLocations);
    for (uint32_t location = 0; location < count; ++location)
        LocalUserId.idNibbles[location] = hexRange.buffer[location];

    if (!FileFitsModule(LocalUserId.idNibbles[0] & 0x0F)) {
        std::cout << "Attempt to load TX Code to RX Module or vice-versa." << std::endl;
        std::cout << "Errasing all New Program Data from Hex File and restoring Module data." << std::endl;
        RestoreModuleContents();
        return false;
    }
    LocalUserId.userIdValid = true;
    LocalUserId.GetUserId();
    PrintUserIdLine("New User ID is:  ");
    return true;
}

// What the load relies on:
// - deviceData and hexData hold the same ranges in the same order, so a range's
//   partner is the hexData range at its start, and the merge goes in the
//   module's region order: an EEPROM range listed before the user ID is merged
//   before the kind test, and after a refusal only a restore read that succeeds
//   gives the record back; one listed after it a refusal leaves unmerged.
// - The file's user-ID locations are taken into LocalUserId before the kind
//   test, while its packed userId is still the module's: the test names the
//   module, and location 0 gives the file's kind. After a refusal they stay
//   until the restore read replaces them; when that read fails, the decode
//   packs the file's user ID.
// - The restore read runs from inside this loop; ReadDevice neither adds nor
//   removes a range, so the loop's place stays valid, and it ends right after.
void MergeModuleData()
{
    for (const DeviceData::MemoryRange& range : deviceData->ranges) {
        if (range.type != RangeEeprom && range.type != RangeUserId)
            continue;
        DeviceData::MemoryRange* hexRange = PartnerInHexData(range);
        if (hexRange == nullptr)
            continue;
        if (range.type == RangeEeprom)
            MergeEeprom(*hexRange);
        else if (!TakeUserId(*hexRange))
            return;
    }
}

void PrintImportFailure(int result, const std::string& fileName)
{
    switch (result) {
    case ImportCouldNotOpenFile: std::cout << "Error:  Could not open file:  " << fileName << std::endl; break;
    case ImportNoAddressInRange:
        std::cout << "No address within range in file:  " << fileName << std::endl;
        std::cout << "Verify the correct firware image was specified and designed for your device." << std::endl;
        break;
    case ImportHexFileError:
        std::cout << "Error in hex file." << std::endl;
        std::cout << "Please make sure the firware image supplied was designed for the device to be programmed."
                  << std::endl;
        break;
    case ImportMemoryAllocationFailed:
        std::cout << "Memory allocation failed." << std::endl;
        std::cout << "Please close other applications to free up system RAM and try again." << std::endl;
        break;
    default: std::cout << "Failed to import:  " << result << std::endl; break;
    }
}

// The importer refused the file after it had stored some of it in the image:
// a broken or cut file, one that changed while it was read, a byte without a buffer.
bool StoppedPartWay(int result)
{
    return result == ImportHexFileError || result == ImportMemoryAllocationFailed;
}

}  // namespace

void LoadFile(std::string fileName)
{
    std::cout << "Total Programmable Regions Reported by Device:  " << std::dec << std::noshowbase
              << deviceData->ranges.size() << std::endl;

    HexImporter importer;
    int result = importer.ImportHexFile(fileName, hexData, device);
    if (result != ImportSuccess) {
        PrintImportFailure(result, fileName);
        if (StoppedPartWay(result))
            RestoreModuleContents();
        return;
    }
    MergeModuleData();
}
