/*
 * Keeps the tool's copy of the module's 256-byte EEPROM record, starting from a built-in record,
 * and decodes it into feature flags, a serial number and a label. UpdateInformation runs the three
 * decoders only once eeValid is set. SetFeatureMask writes the flags back into the feature bytes.
 * WriteEeprom patches raw bytes from hexadecimal text without refreshing the decoded values.
 * CheckTextLockStatus and GetTessarineMode read fixed offsets, and GetTessarineMode may also
 * rewrite the generation byte.
 */
#include "EepromData.h"

#include <algorithm>

namespace {

// The record a new object holds until the module or a firmware file supplies one.
// clang-format off
const uint8_t DefaultImage[EE_IMAGE_SIZE] = {
    0xE0, 0xFC, 0x81, 0x1F, 0x08, 0x00, 0x00, 0x30, 0xB5, 0x2F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x24, 0x24, 0x00, 0x26, 0x22, 0x0C, 0x24, 0x24, 0x08, 0x24, 0x24, 0x00, 0x17, 0x27, 0x27, 0x27,
    0xF5, 0xF5, 0xF5, 0xF5, 0x1F, 0x1F, 0x1F, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x80, 0xFF, 0x12, 0x01, 0x20, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x20, 0x4F, 0x9A, 0xFF, 0xFF, 0xFF,
    0x02, 0x02, 0x02, 0x02, 0x05, 0x05, 0x05, 0x05, 0x07, 0x07, 0x07, 0x07, 0x08, 0x08, 0x08, 0x08,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x10, 0x40, 0x10, 0x40, 0x10, 0x40, 0x10,
    0xFD, 0x9E, 0x01, 0x80, 0x90, 0xFF, 0xFF, 0xFF, 0xFD, 0x9E, 0x01, 0xB0, 0x90, 0xFF, 0xFF, 0xFF,
    0xFC, 0x00, 0x60, 0x00, 0x50, 0x00, 0x00, 0x60, 0x0F, 0x04, 0x50, 0x07, 0x00, 0x07, 0xC0, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x04, 0x5C, 0x07, 0x00, 0x67, 0x0C, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x06, 0xF3, 0x18, 0x90, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x1C, 0x6A, 0x0E, 0x93, 0xF2, 0x48, 0xA7, 0x05, 0xD9, 0x3B, 0x71, 0xC4, 0x08, 0xE6, 0x5F, 0x2D,
};
// clang-format on

const int SerialLength = 16;
// The terminator must fall at index 9 or later, so with 16 bytes a valid serial has 9 to 15
// characters.
const int SerialMinChars = 9;
const int LabelHeadLength = 16;
// 16 head bytes plus 8 tail bytes; LabelOffset maps the index across the two areas.
const int LabelMaxBytes = 24;
const int LabelMinChars = 3;
const uint8_t CarriageReturn = 0x0D;
const uint8_t LineFeed = 0x0A;
// SetFeatureMask starts each feature byte from this value, so every bit that no flag owns stays 1.
const uint8_t Erased = 0xFF;
const char LockMarker[] = "LCKD";
const int LockMarkerLength = 4;

bool IsLetterOrDigit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsPrintable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

// -1 for a character that is no hexadecimal digit.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Value of the (at most) two hexadecimal digits at position pos; the text holds only digits.
int HexPairValue(const std::string& text, size_t pos)
{
    int value = 0;
    // An invalid digit would add -1 and spoil the value, which is why WriteEeprom tests every
    // character first; "1A" gives 1*16+10 = 26.
    for (size_t i = pos; i < pos + 2 && i < text.size(); i++)
        value = value * 16 + HexDigitValue(text[i]);
    return value;
}

// The label's characters 17 to 24 follow its first 16 in a separate area of the record.
int LabelOffset(int index)
{
    // Index 5 maps to 0xC5, index 16 to EE_LABEL_TAIL (0x38), and index 23 to 0x3F.
    return index < LabelHeadLength ? EE_LABEL_HEAD + index : EE_LABEL_TAIL + index - LabelHeadLength;
}

bool BitClear(uint8_t byte, int bit)
{
    return (byte & (1 << bit)) == 0;
}

uint8_t ClearBitIf(uint8_t byte, int bit, bool condition)
{
    return condition ? static_cast<uint8_t>(byte & ~(1 << bit)) : byte;
}

}  // namespace

EepromData::EepromData()
    : eeValid(false), laserTempCompOff(false), riReadRetryOff(false), twoByteRiReadOn(false),
      riReadClockStretchOff(false), cecOff(false), scdcOff(false), serialNumberValid(false), labelNumberValid(false)
{
    std::copy(DefaultImage, DefaultImage + EE_IMAGE_SIZE, eeImage);
}

EepromData::~EepromData() = default;

void EepromData::GetFeatureMask(bool txOnlyFeaturesApply)
{
    // A clear bit turns a flag true: 0xFA in EE_FEATURE0 has bits 0 and 2 clear, giving cecOff
    // and, only when txOnlyFeaturesApply, laserTempCompOff.
    laserTempCompOff = txOnlyFeaturesApply && BitClear(eeImage[EE_FEATURE0], 0);
    riReadClockStretchOff = BitClear(eeImage[EE_FEATURE0], 1);
    cecOff = BitClear(eeImage[EE_FEATURE0], 2);
    scdcOff = BitClear(eeImage[EE_FEATURE0], 3);
    riReadRetryOff = txOnlyFeaturesApply && BitClear(eeImage[EE_FEATURE1], 0);
    twoByteRiReadOn = BitClear(eeImage[EE_FEATURE2], 0);
}

void EepromData::SetFeatureMask(bool txOnlyFeaturesApply)
{
    uint8_t feature0 = Erased;
    feature0 = ClearBitIf(feature0, 0, txOnlyFeaturesApply && laserTempCompOff);
    feature0 = ClearBitIf(feature0, 1, riReadClockStretchOff);
    feature0 = ClearBitIf(feature0, 2, cecOff);
    feature0 = ClearBitIf(feature0, 3, scdcOff);
    eeImage[EE_FEATURE0] = feature0;
    // With only cecOff and scdcOff set, feature0 becomes 0xFF minus bits 2 and 3, which is 0xF3;
    // EE_FEATURE1 and EE_FEATURE2 are 0xFF unless their flag clears bit 0.
    eeImage[EE_FEATURE1] = ClearBitIf(Erased, 0, txOnlyFeaturesApply && riReadRetryOff);
    eeImage[EE_FEATURE2] = ClearBitIf(Erased, 0, twoByteRiReadOn);
}

void EepromData::GetEeSerialNumber()
{
    serialNumber.clear();
    serialNumberValid = false;
    for (int i = 0; i < SerialLength; i++) {
        uint8_t c = eeImage[EE_SERIAL + i];
        if (IsLetterOrDigit(c)) {
            serialNumber += static_cast<char>(c);
            continue;
        }
        // The first byte that is not a letter or digit decides validity; 16 letters or digits with
        // no terminator also leave it invalid.
        serialNumberValid = i >= SerialMinChars && (c == CarriageReturn || c == LineFeed || c == ' ');
        break;
    }
    if (!serialNumberValid)
        serialNumber.clear();
}

void EepromData::GetEeLabelNumber()
{
    labelNumber.clear();
    labelNumberValid = false;
    for (int i = 0; i < LabelMaxBytes; i++) {
        uint8_t c = eeImage[LabelOffset(i)];
        if (IsPrintable(c)) {
            labelNumber += static_cast<char>(c);
            continue;
        }
        // A space is printable and so is part of the label, not a terminator; 24 printable bytes
        // with no CR or LF leave the label invalid.
        labelNumberValid = i >= LabelMinChars && (c == CarriageReturn || c == LineFeed);
        break;
    }
    if (!labelNumberValid)
        labelNumber.clear();
}

bool EepromData::CheckTextLockStatus(bool txModule)
{
    const uint8_t* serial = eeImage + EE_SERIAL;
    // An all-erased serial area counts as open, whatever the marker holds.
    if (std::all_of(serial, serial + SerialLength, [](uint8_t c) { return c == Erased; }))
        return true;
    const uint8_t* marker = eeImage + (txModule ? EE_LOCK_TX : EE_LOCK_RX);
    // Only the four marker bytes are compared, not LockMarker's terminating NUL.
    return !std::equal(marker, marker + LockMarkerLength, LockMarker);
}

bool EepromData::WriteEeprom(std::string text)
{
    if (!std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; }))
        return false;
    // For "0210AABB" the count is 2, the length 2*2+4 = 8 matches, and 0xAA and 0xBB go to offsets
    // 0x10 and 0x11. Empty text gives count 0, fails the length test and returns false.
    int count = HexPairValue(text, 0);
    if (text.size() != static_cast<size_t>(2 * count + 4))
        return false;
    int address = HexPairValue(text, 2);
    for (int j = 0; j < count; j++) {
        eeImage[address] = static_cast<uint8_t>(HexPairValue(text, 2 * j + 4));
        // Offset 0xFF wraps to 0, so a write never leaves the image.
        address = (address + 1) % EE_IMAGE_SIZE;
    }
    return true;
}

bool EepromData::GetTessarineMode()
{
    if (eeImage[EE_GENERATION] == 'T')
        return true;
    // A side effect: calling this on a record with any other generation byte changes eeImage.
    eeImage[EE_GENERATION] = 'V';
    return false;
}

void EepromData::UpdateInformation(bool txOnlyFeaturesApply)
{
    // Without a valid record the flags, serial and label keep their previous values.
    if (!eeValid)
        return;
    GetFeatureMask(txOnlyFeaturesApply);
    GetEeSerialNumber();
    GetEeLabelNumber();
}
