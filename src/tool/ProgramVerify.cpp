#include <algorithm>
#include <cstdint>
#include <iostream>

#include "DeviceFamily.h"
#include "DeviceOps.h"
#include "ProgramObjects.h"
#include "ProgramRefusal.h"
#include "RangeTransfers.h"

namespace {

// EEPROM bytes the module rewrites by itself, as device addresses (both ends
// inclusive): the verify does not compare them.
const uint32_t EE_VERIFY_SKIP_TX_FIRST = 0xF000D0;
const uint32_t EE_VERIFY_SKIP_TX_LAST = 0xF000D7;
const uint32_t EE_VERIFY_SKIP_RX_FIRST = 0xF000B0;
const uint32_t EE_VERIFY_SKIP_RX_LAST = 0xF000B7;

bool MapHoldsEeprom()
{
    for (const DeviceData::MemoryRange& range : deviceData->ranges)
        if (range.type == RangeEeprom)
            return true;
    return false;
}

// The record, one byte per address, into every image range that shares the
// start of an EEPROM range; offsets from 256 on keep what the image holds.
void PutRecordIntoImage()
{
    for (const DeviceData::MemoryRange& eeprom : deviceData->ranges) {
        if (eeprom.type != RangeEeprom)
            continue;
        for (DeviceData::MemoryRange& image : hexData->ranges) {
            if (image.start != eeprom.start || !image.buffer)
                continue;
            const uint32_t offsets =
                std::min({image.end - image.start, image.bufferSize, static_cast<uint32_t>(EE_IMAGE_SIZE)});
            std::copy_n(LocalEeprom.eeImage, offsets, image.buffer.get());
        }
    }
}

bool InVerifyWindow(uint32_t address)
{
    return (address >= EE_VERIFY_SKIP_TX_FIRST && address <= EE_VERIFY_SKIP_TX_LAST) ||
           (address >= EE_VERIFY_SKIP_RX_FIRST && address <= EE_VERIFY_SKIP_RX_LAST);
}

// Program memory of a family whose odd addresses end in a byte that is no memory cell.
bool ProgramWithNoCellBytes(RangeType type)
{
    return type == RangeProgram && TraitsOfFamily(device->deviceFamily).secondByteOfOddAddressIsNoCell;
}

bool ExemptFromVerify(RangeType type, uint32_t address, uint32_t byteOfAddress)
{
    if (ProgramWithNoCellBytes(type))
        return address % 2 == 1 && byteOfAddress == 1;
    if (type == RangeEeprom)
        return InVerifyWindow(address);
    return false;
}

// The value a mismatch report shows for byte k of a buffer: for program memory
// with no-cell bytes a 16-bit word of this byte and the next, where the buffer
// holds a next one; else the byte alone.
uint16_t ReportedValue(const DeviceData::MemoryRange& range, uint32_t k, bool wordValues)
{
    uint16_t value = range.buffer[k];
    if (wordValues && k + 1 < range.bufferSize)
        value = static_cast<uint16_t>(value | range.buffer[k + 1] << 8);
    return value;
}

void PrintMismatch(const DeviceData::MemoryRange& readBack, const DeviceData::MemoryRange& image, uint32_t k,
                   uint32_t address)
{
    const bool wordValues = ProgramWithNoCellBytes(readBack.type);
    std::cout << "Device:  " << std::hex << std::showbase << ReportedValue(readBack, k, wordValues)
              << "Hex:  " << std::hex << std::showbase << ReportedValue(image, k, wordValues) << std::endl;
    std::cout << "Failed verify at address:  " << std::hex << std::showbase << address << std::endl;
}

// Compares the read-back with one image range, byte by byte in rising order;
// reports the first difference and gives true for it.
bool ReportFirstDifference(const DeviceData::MemoryRange& readBack, const DeviceData::MemoryRange& image, uint32_t step)
{
    if (!readBack.buffer || !image.buffer)
        return false;
    const uint32_t comparable = std::min(readBack.bufferSize, image.bufferSize);
    for (uint32_t address = readBack.start; address < readBack.end; ++address) {
        for (uint32_t j = 0; j < step; ++j) {
            const uint32_t k = (address - readBack.start) * step + j;
            if (k >= comparable)
                return false;
            if (readBack.buffer[k] == image.buffer[k] || ExemptFromVerify(readBack.type, address, j))
                continue;
            PrintMismatch(readBack, image, k, address);
            return true;
        }
    }
    return false;
}

// A failed read gives no expected or actual value: both lines show 0.
void PrintClosingReport(uint32_t address)
{
    const uint16_t noValue = 0;
    std::cout << "Verify failed at address:  " << std::hex << std::showbase << address << std::endl;
    std::cout << "Expected result:  " << std::hex << std::showbase << noValue << std::endl;
    std::cout << "Actual result:  " << std::hex << std::showbase << noValue << std::endl;
    std::cout << "Operation aborted due to error encountered during verify operation." << std::endl;
    std::cout << "Please try the erase/program/verify sequence again." << std::endl;
    std::cout << "If repeated failures are encountered, this may indicate the flash" << std::endl;
    std::cout << "memory has worn out, that the device has been damaged, or that" << std::endl;
    std::cout << "there is some other unidentified problem." << std::endl;
}

}  // namespace

void WriteDevice(bool noFlash)
{
    if (ReasonToRefuseProgramming(noFlash) != ProgramRefusal::None) {
        failureDetected = true;
        return;
    }
    if (eepromReadFromModule)
        PutRecordIntoImage();
    else if (MapHoldsEeprom())
        failureDetected = true;  // the module's EEPROM is left as it is

    if (!noFlash)
        EraseDevice();

    for (const RangeTransfer& transfer : RangesInSet(*hexData, RangeSet::Programmed, noFlash)) {
        const DeviceData::MemoryRange& range = transfer.range;
        const int result = comm->Program(range.start, transfer.bytesPerPacket, transfer.sizes.bytesPerAddress,
                                         transfer.sizes.bytesPerWord, static_cast<uint8_t>(device->deviceFamily),
                                         range.end, range.buffer.get(),
                                         range.type != RangeEeprom);  // the erase never blanks the EEPROM
        if (result != Comm::Success) {
            std::cout << "Programming failed." << std::endl;
            failureDetected = true;
            return;
        }
    }
    VerifyDevice(noFlash);
}

void EraseDevice()
{
    if (comm->Erase() != Comm::Success) {
        std::cout << "Erase Failed." << std::endl;
        failureDetected = true;
        return;
    }
    // Only bootInfo takes the reply: the map and the geometry stay as built.
    comm->ReadBootloaderInfo(&bootInfo);
}

void VerifyDevice(bool noFlash)
{
    bool readFailed = false;
    uint32_t reportAddress = 0;

    for (const RangeTransfer& transfer : RangesInSet(*deviceData, RangeSet::Programmed, noFlash)) {
        const DeviceData::MemoryRange& readBack = transfer.range;
        const int result = comm->GetData(readBack.start, transfer.bytesPerPacket, transfer.sizes.bytesPerAddress,
                                         transfer.sizes.bytesPerWord, readBack.end, readBack.buffer.get());
        if (result != Comm::Success) {
            if (!readFailed)
                reportAddress = readBack.start;
            readFailed = true;
            std::cout << "Error reading device." << std::endl;
        }
        // Compared all the same: a difference is reported in preference to the failed read.
        for (const DeviceData::MemoryRange& image : hexData->ranges) {
            if (image.start != readBack.start)
                continue;
            if (ReportFirstDifference(readBack, image, transfer.sizes.bytesPerAddress)) {
                failureDetected = true;
                return;
            }
        }
    }
    if (readFailed) {
        failureDetected = true;
        PrintClosingReport(reportAddress);
    }
}
