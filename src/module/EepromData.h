#ifndef OLMTOOL_MODULE_EEPROMDATA_H
#define OLMTOOL_MODULE_EEPROMDATA_H

#include <cstdint>
#include <map>
#include <string>

// Layout of the module's 256-byte EEPROM record (offsets).
const int EE_IMAGE_SIZE = 256;
const int EE_LABEL_TAIL = 0x38;  // label characters 17 to 24, 8 bytes
const int EE_MODE = 0x40;
const int EE_LOCK_RX = 0xB8;     // "LCKD" in a locked RX module
const int EE_LABEL_HEAD = 0xC0;  // label characters 1 to 16
const int EE_LOCK_TX = 0xD8;     // "LCKD" in a locked TX module
const int EE_GENERATION = 0xDC;
const int EE_FEATURE0 = 0xDD;
const int EE_FEATURE1 = 0xDE;
const int EE_FEATURE2 = 0xDF;
const int EE_SERIAL = 0xE0;  // 16 bytes

// The tool's copy of the module's EEPROM record and the values decoded from it.
class EepromData {
public:
    uint8_t eeImage[EE_IMAGE_SIZE];
    bool eeValid;
    bool laserTempCompOff;
    bool riReadRetryOff;
    bool twoByteRiReadOn;
    bool riReadClockStretchOff;
    bool cecOff;
    bool scdcOff;
    std::string serialNumber;
    bool serialNumberValid;
    std::string labelNumber;
    bool labelNumberValid;

    static std::map<std::string, uint8_t> Mode_Name2Code;
    static std::map<uint8_t, std::string> Mode_Code2Name;
    static std::map<std::string, bool> Mode_Name2RxSupport;

    EepromData();
    ~EepromData();

    void GetFeatureMask(bool txModule);
    void SetFeatureMask(bool txModule);
    void GetEeSerialNumber();
    void GetEeLabelNumber();
    bool CheckTextLockStatus(bool txModule);
    bool WriteEeprom(std::string text);
    bool GetTessarineMode();
    void UpdateInformation(bool txModule);

    bool CheckModeName(std::string name, bool txModule);
    void DumpInformation(bool txModule);
    void DumpEeprom();
};

#endif
