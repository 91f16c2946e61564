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
// A feature flag is true when its record bit is clear.
class EepromData {
public:
    uint8_t eeImage[EE_IMAGE_SIZE];
    // The record came from the module or a firmware file; UpdateInformation,
    // CheckModeName and the printouts act only then.
    bool eeValid;
    // The feature flags, each with its record bit (clear when the flag is true).
    bool laserTempCompOff;       // EE_FEATURE0 bit 0; TX only
    bool riReadRetryOff;         // EE_FEATURE1 bit 0; TX only
    bool twoByteRiReadOn;        // EE_FEATURE2 bit 0
    bool riReadClockStretchOff;  // EE_FEATURE0 bit 1
    bool cecOff;                 // EE_FEATURE0 bit 2
    bool scdcOff;                // EE_FEATURE0 bit 3
    std::string serialNumber;
    bool serialNumberValid;
    std::string labelNumber;
    bool labelNumberValid;

    // The mode tables, built from one list. The tool never reads Mode_Name2Code
    // (only CheckModeName does).
    static std::map<std::string, uint8_t> Mode_Name2Code;
    static std::map<uint8_t, std::string> Mode_Code2Name;
    static std::map<std::string, bool> Mode_Name2RxSupport;

    // A built-in record, not valid, every flag false and no serial or label.
    EepromData();
    ~EepromData();

    // Despite their names, these decode and encode the three feature bytes
    // (0xDD-0xDF), not a mask. txOnlyFeaturesApply says whether the TX-only
    // features (laserTempCompOff, riReadRetryOff) apply to the module: the tool
    // passes TxOnlyFeaturesApply(), true unless the user ID marks the module RX,
    // so also for a module of unknown or unread kind. GetFeatureMask sets the
    // flags from the bytes, the TX-only ones false unless txOnlyFeaturesApply.
    // SetFeatureMask writes the three bytes anew from the flags: every bit no
    // flag owns is 1, and so are the TX-only bits unless txOnlyFeaturesApply.
    void GetFeatureMask(bool txOnlyFeaturesApply);
    void SetFeatureMask(bool txOnlyFeaturesApply);
    // The serial number: the letters and digits from EE_SERIAL on, valid when 9
    // to 15 of them end in CR, LF or a space within the 16 bytes; else empty.
    void GetEeSerialNumber();
    // The label: printable characters from EE_LABEL_HEAD on, continued at
    // EE_LABEL_TAIL, valid when 3 to 23 of them end in CR or LF; else empty.
    void GetEeLabelNumber();
    // True (open) when the serial number's 16 bytes are all 0xFF or the lock
    // marker at EE_LOCK_TX (txModule) or EE_LOCK_RX is not "LCKD".
    bool CheckTextLockStatus(bool txModule);
    // "-WE": text of hexadecimal digits only, CC AA then CC data bytes, written
    // from offset AA on, wrapping past 0xFF, whether or not eeValid (which stays
    // as it is). False, nothing written, when the text does not have that form.
    // The decoded values are not refreshed: they keep what the last decode gave.
    bool WriteEeprom(std::string text);
    // Whether the generation byte (EE_GENERATION, 220) is 'T'; any other value
    // is overwritten with 'V' in eeImage.
    bool GetTessarineMode();
    // When valid: the feature flags (the TX-only ones as GetFeatureMask takes
    // txOnlyFeaturesApply), the serial and the label decoded anew.
    void UpdateInformation(bool txOnlyFeaturesApply);

    // Not called by the tool. Whether the module may run the named mode: false
    // for an unknown name or a record not valid, a TX-only mode only when txModule.
    bool CheckModeName(std::string name, bool txModule);
    // The serial, label, mode and feature lines, or "EEPROM Data Not Available."
    // when not valid: the mode read from the record for txModule, the rest as
    // the last decode left them.
    void DumpInformation(bool txModule);
    // The record in 16 rows of 16 bytes between its start and end lines, or
    // "EEPROM is not available." when not valid. The rows leave std::cout in
    // PrintHexByte's settings (upper-case hexadecimal, '0' fill), so a later
    // address line printed with std::showbase shows "0X..." unless it sets
    // std::nouppercase.
    void DumpEeprom();
};

#endif
