/*
 * Prints the EEPROM record to standard output in two forms: a decoded information block and a raw
 * hex dump of the image. The information block shows the serial number, the label number, the mode
 * named from the image's mode byte through the mode tables, and each feature flag that is set.
 * Each of the two prints only a short notice and stops when eeValid is false.
 */
#include "EepromData.h"
#include "HexByte.h"

#include <iostream>

namespace {

const int DumpRowLength = 16;

// The mode name with its full stop, or "NOT VALID." for an unknown code or a mode this module may not run.
std::string ModeText(uint8_t code, bool txModule)
{
    auto mode = EepromData::Mode_Code2Name.find(code);
    if (mode == EepromData::Mode_Code2Name.end())
        return "NOT VALID.";
    auto support = EepromData::Mode_Name2RxSupport.find(mode->second);
    // A name missing from the RX table counts as not supported, the same as a false entry.
    bool rxSupport = support != EepromData::Mode_Name2RxSupport.end() && support->second;
    // The condition groups as (txModule || rxSupport), so a TX module may show any known mode.
    return txModule || rxSupport ? mode->second + "." : "NOT VALID.";
}

}  // namespace

void EepromData::DumpInformation(bool txModule)
{
    if (!eeValid) {
        std::cout << "EEPROM Data Not Available." << std::endl;
        return;
    }
    std::cout << "Serial No.:      " << (serialNumberValid ? serialNumber : "NOT VALID.") << std::endl;
    std::cout << "Label No.:      " << (labelNumberValid ? labelNumber : "NOT VALID.") << std::endl;
    std::cout << "Module Mode:     " << ModeText(eeImage[EE_MODE], txModule) << std::endl;

    // The lines print in this table's order, each only when its flag is true.
    const std::pair<bool, const char*> features[] = {
        {laserTempCompOff, "Laser Temperature Compensation Turned Off."},
        {riReadRetryOff, "HDCP RI Read Retry Feature Turned Off."},
        {twoByteRiReadOn, "HDCP 2-Byte RI Read Turned On."},
        {riReadClockStretchOff, "HDCP RI Read Clock Stretching Turned Off."},
        {cecOff, "CEC Turned Off."},
        {scdcOff, "SCDC Turned Off."},
    };
    bool anyFeature = false;
    for (const auto& feature : features) {
        if (!feature.first)
            continue;
        std::cout << feature.second << std::endl;
        anyFeature = true;
    }
    // Printed only when all six flags are false.
    if (!anyFeature)
        std::cout << "No Special Features." << std::endl;
}

void EepromData::DumpEeprom()
{
    if (!eeValid) {
        std::cout << "EEPROM is not available." << std::endl;
        return;
    }
    std::cout << "Starting EEPROM dump." << std::endl;
    // Each row begins with its start offset as two hex digits; for example, the row at offset 16
    // begins "10: ".
    for (int rowStart = 0; rowStart < EE_IMAGE_SIZE; rowStart += DumpRowLength) {
        PrintHexByte(std::cout, static_cast<uint8_t>(rowStart));
        std::cout << ": ";
        for (int offset = rowStart; offset < rowStart + DumpRowLength; offset++) {
            PrintHexByte(std::cout, eeImage[offset]);
            std::cout << " ";
        }
        std::cout << std::endl;
    }
    std::cout << "EEPROM dump complete." << std::endl;
}
