/*
 * Checks how EepromData decodes and encodes its 256-byte image: the default image, the serial and
 * label numbers, the lock markers, the three feature bytes, raw write texts, the byte at 220 and
 * UpdateInformation, which ties the decoders together. Helpers place raw bytes at fixed offsets
 * and compare whole images, so each case also proves that nothing outside the expected bytes
 * changed.
 */
#include "EepromData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// offset plus the length of bytes must stay within 256. Each char is written as its byte value, so
// strings may carry 0x00 and 0xFF.
void PutBytes(EepromData& ee, int offset, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); i++)
        ee.eeImage[offset + i] = static_cast<uint8_t>(bytes[i]);
}

// Label character i lives at 192 + i for the first 16, at 40 + i (56 to 63) for the rest.
void PutLabel(EepromData& ee, const std::string& bytes)
{
    // For a 24-character label, index 16 lands at 56 and index 23 at 63.
    for (size_t i = 0; i < bytes.size(); i++)
        ee.eeImage[i < 16 ? 192 + i : 40 + i] = static_cast<uint8_t>(bytes[i]);
}

// Copies all 256 bytes, so the image before a call can be compared whole with the image after it.
std::vector<uint8_t> Image(const EepromData& ee)
{
    return std::vector<uint8_t>(ee.eeImage, ee.eeImage + 256);
}

// Mirrors the six feature flags so they can be compared, and printed in failure messages.
struct Flags {
    bool laserTempCompOff, riReadRetryOff, twoByteRiReadOn, riReadClockStretchOff, cecOff, scdcOff;
    bool operator==(const Flags& o) const
    {
        return laserTempCompOff == o.laserTempCompOff && riReadRetryOff == o.riReadRetryOff &&
               twoByteRiReadOn == o.twoByteRiReadOn && riReadClockStretchOff == o.riReadClockStretchOff &&
               cecOff == o.cecOff && scdcOff == o.scdcOff;
    }
};

std::ostream& operator<<(std::ostream& out, const Flags& f)
{
    return out << "{tempComp " << f.laserTempCompOff << ", retry " << f.riReadRetryOff << ", twoByte "
               << f.twoByteRiReadOn << ", clkStretch " << f.riReadClockStretchOff << ", cec " << f.cecOff << ", scdc "
               << f.scdcOff << "}";
}

Flags FlagsOf(const EepromData& ee)
{
    return {ee.laserTempCompOff,      ee.riReadRetryOff, ee.twoByteRiReadOn,
            ee.riReadClockStretchOff, ee.cecOff,         ee.scdcOff};
}

void SetFlags(EepromData& ee, const Flags& f)
{
    ee.laserTempCompOff = f.laserTempCompOff;
    ee.riReadRetryOff = f.riReadRetryOff;
    ee.twoByteRiReadOn = f.twoByteRiReadOn;
    ee.riReadClockStretchOff = f.riReadClockStretchOff;
    ee.cecOff = f.cecOff;
    ee.scdcOff = f.scdcOff;
}

const Flags AllOff = {false, false, false, false, false, false};
const Flags AllOn = {true, true, true, true, true, true};
// The two flags left false, laser temperature compensation and RI read retry, are the ones the
// feature tests show are decoded only on a TX module.
const Flags AllButTxOnly = {false, false, true, true, true, true};

std::array<uint8_t, 3> FeatureBytes(const EepromData& ee)
{
    return {ee.eeImage[221], ee.eeImage[222], ee.eeImage[223]};
}

}  // namespace

TEST(EepromDefaultImage, NewRecordHoldsTheDefaultImageRowForRow)
{
    const char* rows[16] = {
        "E0 FC 81 1F 08 00 00 30 B5 2F 00 FF FF FF FF FF", "24 24 00 26 22 0C 24 24 08 24 24 00 17 27 27 27",
        "F5 F5 F5 F5 1F 1F 1F 1F 00 00 00 00 00 00 00 00", "00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF",
        "80 FF 12 01 20 FF FF FF 45 23 20 4F 9A FF FF FF", "02 02 02 02 05 05 05 05 07 07 07 07 08 08 08 08",
        "00 00 00 00 00 00 00 00 40 10 40 10 40 10 40 10", "FD 9E 01 80 90 FF FF FF FD 9E 01 B0 90 FF FF FF",
        "FC 00 60 00 50 00 00 60 0F 04 50 07 00 07 C0 00", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
        "FF FF FF FF FF FF FF FF 0F 04 5C 07 00 67 0C 00", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
        "06 F3 18 90 00 FF FF FF FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
        "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF", "1C 6A 0E 93 F2 48 A7 05 D9 3B 71 C4 08 E6 5F 2D",
    };
    EepromData ee;
    for (int r = 0; r < 16; r++) {
        std::istringstream row(rows[r]);
        std::vector<uint8_t> expected;
        // Reading into unsigned int with std::hex parses each token as a number rather than as one
        // character. The loop ends when the row runs out.
        for (unsigned int byte; row >> std::hex >> byte;)
            expected.push_back(static_cast<uint8_t>(byte));
        ASSERT_EQ(expected.size(), 16u);
        std::vector<uint8_t> actual(ee.eeImage + 16 * r, ee.eeImage + 16 * r + 16);
        EXPECT_EQ(actual, expected) << "row " << r;
    }
}

TEST(EepromDefaultImage, NewRecordIsNotValidAndDecodesToNothing)
{
    EepromData ee;
    EXPECT_FALSE(ee.eeValid);
    EXPECT_EQ(FlagsOf(ee), AllOff);
    EXPECT_TRUE(ee.serialNumber.empty());
    EXPECT_FALSE(ee.serialNumberValid);
    EXPECT_TRUE(ee.labelNumber.empty());
    EXPECT_FALSE(ee.labelNumberValid);

    // Even when marked valid, the default image yields nothing: its serial area at 224 is erased,
    // its first label byte is 0x06 and its feature bytes are all 0xFF, so the lock check finds the
    // module open.
    ee.eeValid = true;
    ee.UpdateInformation(true);
    EXPECT_EQ(FlagsOf(ee), AllOff);
    EXPECT_FALSE(ee.serialNumberValid);
    EXPECT_FALSE(ee.labelNumberValid);
    EXPECT_TRUE(ee.CheckTextLockStatus(true));
    EXPECT_EQ(ee.eeImage[EE_MODE], 0x80);
}

TEST(EepromSerialNumber, DecodesOnlyWellFormedNumbers)
{
    const std::string ff(16, '\xFF');
    // A serial is 9 to 15 letters or digits from 224, ended by CR, LF or a space, so the
    // terminator lies at 233 to 239. A hyphen, 0x00, a tab, an erased byte, or no terminator
    // within 16 bytes makes it invalid. Bytes after the terminator are not read.
    struct Case {
        const char* what;
        std::string bytes;  // from offset 224 on, the rest of the area stays erased
        bool valid;
        std::string number;
    } cases[] = {
        {"nine characters and CR at 233", "K7Q3M9X2P\r", true, "K7Q3M9X2P"},
        {"eight characters and CR at 232", "K7Q3M9X2\r", false, ""},
        {"fifteen characters and a space at 239", "ABCDEFGHIJ12345 ", true, "ABCDEFGHIJ12345"},
        {"sixteen characters, no terminator", "ABCDEFGHIJ123456", false, ""},
        {"a hyphen before 233", "K7Q3-M9X2P\r", false, ""},
        {"nine characters and 0x00", std::string("K7Q3M9X2P\0", 10), false, ""},
        {"nine characters and an erased byte", "K7Q3M9X2P", false, ""},
        {"nine characters and a tab", "K7Q3M9X2P\t", false, ""},
        {"lower case letters and LF", "abcdefghi\n", true, "abcdefghi"},
        {"nine characters and a space", "123456789 ", true, "123456789"},
        {"bytes after the terminator are not read", "K7Q3M9X2P\r-?\x01", true, "K7Q3M9X2P"},
        {"erased area", "", false, ""},
    };
    for (const Case& c : cases) {
        EepromData ee;
        // Erasing first makes every byte after the case's bytes 0xFF, so a terminator can only
        // come from the case itself.
        PutBytes(ee, 224, ff);
        PutBytes(ee, 224, c.bytes);
        // Stale values opposite to the expected ones show that both fields are rewritten, and that
        // an invalid decode empties the number.
        ee.serialNumber = "STALE";
        ee.serialNumberValid = !c.valid;
        ee.GetEeSerialNumber();
        EXPECT_EQ(ee.serialNumberValid, c.valid) << c.what;
        EXPECT_EQ(ee.serialNumber, c.number) << c.what;
    }
}

TEST(EepromLabelNumber, DecodesAcrossBothAreas)
{
    const std::string head16 = "LBL-0123456789AB";
    // A label is 3 to 23 characters, spaces and punctuation included, ended by CR or LF. After the
    // 16 characters at 192..207 it continues at 56, so the longest label has its terminator at 63.
    // Twenty-four printable characters with no terminator are refused, as are 0x00 and DEL.
    struct Case {
        const char* what;
        std::string bytes;  // label characters from index 0 on, terminator included
        bool valid;
        std::string label;
    } cases[] = {
        {"three characters and CR", "AB1\r", true, "AB1"},
        {"two characters and CR", "AB\r", false, ""},
        {"lower case", "abc\n", true, "abc"},
        {"spaces belong to the label", "A B C\n", true, "A B C"},
        {"sixteen characters and LF at 56", head16 + "\n", true, head16},
        {"twenty-three characters and CR at 63", head16 + "tail/7!\r", true, head16 + "tail/7!"},
        {"twenty-four printable characters", head16 + "tail/78~", false, ""},
        {"three characters and 0x00", std::string("ABC\0", 4), false, ""},
        {"three characters and DEL", "ABC\x7F", false, ""},
        {"terminator at index 0", "\r", false, ""},
        {"first byte of the default image", "\x06", false, ""},
    };
    for (const Case& c : cases) {
        EepromData ee;
        // Printable bytes right after the head area: the label must not continue there.
        PutBytes(ee, 208, "ZZZZZZZZ");
        PutLabel(ee, c.bytes);
        ee.labelNumber = "STALE";
        ee.labelNumberValid = !c.valid;
        ee.GetEeLabelNumber();
        EXPECT_EQ(ee.labelNumberValid, c.valid) << c.what;
        EXPECT_EQ(ee.labelNumber, c.label) << c.what;
    }
}

TEST(EepromLockStatus, MarkerOfTheModuleKindDecidesUnlessSerialAreaIsErased)
{
    const std::string erased(16, '\xFF');
    const std::string serial = "K7Q3M9X2P\r\xFF\xFF\xFF\xFF\xFF\xFF";
    const std::string oneByte = std::string(15, '\xFF') + '\0';
    // A serial area of all 0xFF leaves the module open whatever the markers hold. Otherwise a TX
    // module is locked by LCKD at 216 and any other module by LCKD at 184, matched exactly. One
    // non-erased byte is enough, even without a valid serial.
    struct Case {
        const char* what;
        std::string serialArea, txMarker, rxMarker;
        bool txModule, open;
    } cases[] = {
        {"erased serial, both locked, TX", erased, "LCKD", "LCKD", true, true},
        {"erased serial, both locked, not TX", erased, "LCKD", "LCKD", false, true},
        {"TX marker on a TX module", serial, "LCKD", "", true, false},
        {"TX marker only, module not TX", serial, "LCKD", "", false, true},
        {"both markers, module not TX", serial, "LCKD", "LCKD", false, false},
        {"RX marker only, TX module", serial, "", "LCKD", true, true},
        {"lower case marker", serial, "lckd", "", true, true},
        {"last marker byte differs", serial, "LCKX", "", true, true},
        {"one non-erased byte, no valid serial", oneByte, "LCKD", "", true, false},
    };
    for (const Case& c : cases) {
        EepromData ee;
        PutBytes(ee, 224, c.serialArea);
        PutBytes(ee, 216, c.txMarker);
        PutBytes(ee, 184, c.rxMarker);
        std::vector<uint8_t> before = Image(ee);
        EXPECT_EQ(ee.CheckTextLockStatus(c.txModule), c.open) << c.what;
        // The check only reads: the image stays as it was, byte for byte.
        EXPECT_EQ(Image(ee), before) << c.what;
    }
}

TEST(EepromFeatures, DecodingDependsOnTheModuleKind)
{
    // The bits are active low, so a clear bit sets its flag. Bit 0 of 221 is laser temperature
    // compensation, bits 1 to 3 of 221 are clock stretching, CEC and SCDC, bit 0 of 222 is RI read
    // retry and bit 0 of 223 is the two-byte RI read. On a module that is not TX, bit 0 of 221 and
    // bit 0 of 222 are ignored.
    struct Case {
        std::array<uint8_t, 3> bytes;
        bool txModule;
        Flags flags;
    } cases[] = {
        {{0xF0, 0xFE, 0xFE}, true, AllOn},
        {{0xF0, 0xFE, 0xFE}, false, AllButTxOnly},
        {{0xFF, 0xFF, 0xFF}, true, AllOff},
        {{0xFF, 0xFF, 0xFF}, false, AllOff},
        {{0xFE, 0xFF, 0xFF}, true, {true, false, false, false, false, false}},
        {{0xFD, 0xFF, 0xFF}, false, {false, false, false, true, false, false}},
        {{0xFB, 0xFF, 0xFF}, false, {false, false, false, false, true, false}},
        {{0xF7, 0xFF, 0xFF}, false, {false, false, false, false, false, true}},
        {{0xFF, 0xFE, 0xFF}, true, {false, true, false, false, false, false}},
        {{0xFF, 0xFF, 0xFE}, false, {false, false, true, false, false, false}},
        // Bits that carry no feature are ignored.
        {{0x0F, 0x01, 0x01}, true, AllOff},
    };
    for (const Case& c : cases) {
        EepromData ee;
        PutBytes(ee, 221, std::string(c.bytes.begin(), c.bytes.end()));
        // Each flag starts as the opposite of its expected value, so the decode must write every
        // flag.
        SetFlags(ee, {!c.flags.laserTempCompOff, !c.flags.riReadRetryOff, !c.flags.twoByteRiReadOn,
                      !c.flags.riReadClockStretchOff, !c.flags.cecOff, !c.flags.scdcOff});
        ee.GetFeatureMask(c.txModule);
        EXPECT_EQ(FlagsOf(ee), c.flags) << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " "
                                        << int(c.bytes[2]) << " tx " << c.txModule;
    }
}

TEST(EepromFeatures, EncodingRebuildsTheThreeBytes)
{
    // Encoding sets every unused bit and clears the bit of each set flag. On a module that is not
    // TX, the two TX-only bits stay set. For example, clock stretching and SCDC on TX clear bits 1
    // and 3 of 0xFF, giving 0xF5.
    struct Case {
        Flags flags;
        bool txModule;
        std::array<uint8_t, 3> bytes;
    } cases[] = {
        {AllOff, true, {0xFF, 0xFF, 0xFF}},
        {AllOff, false, {0xFF, 0xFF, 0xFF}},
        {AllOn, true, {0xF0, 0xFE, 0xFE}},
        {AllOn, false, {0xF1, 0xFF, 0xFE}},
        {{true, true, false, false, false, false}, false, {0xFF, 0xFF, 0xFF}},
        {{false, false, false, true, false, true}, true, {0xF5, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        EepromData ee;
        // Zeroed first, so that each of the three bytes must be rewritten, not only the bits that
        // change.
        PutBytes(ee, 221, std::string(3, '\0'));
        SetFlags(ee, c.flags);
        std::vector<uint8_t> expected = Image(ee);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 221);
        ee.SetFeatureMask(c.txModule);
        EXPECT_EQ(Image(ee), expected) << c.flags << " tx " << c.txModule;
        EXPECT_EQ(FlagsOf(ee), c.flags) << "encoding changed the flags";
    }
}

TEST(EepromFeatures, DecodeThenEncodeKeepsOnlyKnownBits)
{
    EepromData ee;
    PutBytes(ee, 221, std::string(3, '\0'));
    // All-zero bytes decode to every flag set, and encoding sets the unused bits again, so the
    // round trip gives F0 FE FE.
    ee.GetFeatureMask(true);
    ee.SetFeatureMask(true);
    EXPECT_EQ(FeatureBytes(ee), (std::array<uint8_t, 3>{0xF0, 0xFE, 0xFE}));
}

TEST(EepromFeatures, TxOnlySwitchOnOtherModuleIsDroppedByTheNextUpdate)
{
    EepromData ee;
    ee.eeValid = true;
    ee.riReadRetryOff = true;
    // The retry switch is not written on a module that is not TX, and the next decode for that
    // kind clears the flag.
    ee.SetFeatureMask(false);
    EXPECT_EQ(FeatureBytes(ee), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    ee.UpdateInformation(false);
    EXPECT_FALSE(ee.riReadRetryOff);
}

TEST(EepromRawWrite, AppliesWellFormedTexts)
{
    // A text is two hex digits of count, two of start offset, then count data pairs. Digits may be
    // either case, offsets past 255 wrap to 0, a count of 0 writes nothing, and the image need not
    // be valid.
    struct Case {
        std::string text;
        std::vector<std::pair<int, uint8_t>> writes;
    } cases[] = {
        {"0110FF", {{16, 0xFF}}},
        {"02FEaaBB", {{254, 0xAA}, {255, 0xBB}}},
        {"03FF010203", {{255, 0x01}, {0, 0x02}, {1, 0x03}}},
        {"00AA", {}},
        {"0240c3A5", {{64, 0xC3}, {65, 0xA5}}},
    };
    for (const Case& c : cases) {
        // A new record: its image is not valid, and the write applies all the same.
        EepromData ee;
        std::vector<uint8_t> expected = Image(ee);
        for (const auto& w : c.writes)
            expected[w.first] = w.second;
        EXPECT_TRUE(ee.WriteEeprom(c.text)) << c.text;
        EXPECT_EQ(Image(ee), expected) << c.text;
        EXPECT_FALSE(ee.eeValid) << c.text;
    }
}

TEST(EepromRawWrite, RefusesMalformedTextsAndWritesNothing)
{
    // A text is refused unless its length is exactly 4 plus twice the count and every character is
    // a hex digit. FF10 alone announces 255 bytes that it does not carry.
    const char* texts[] = {
        "",        "0",      "011",    "0110F",    "0210FF", "011000FF", "0x0110FF",
        "01 10FF", "0110FG", "-110FF", "0110FF\n", "+1",     "FF10",
    };
    for (const char* text : texts) {
        EepromData ee;
        ee.eeValid = true;
        std::vector<uint8_t> before = Image(ee);
        EXPECT_FALSE(ee.WriteEeprom(text)) << "'" << text << "'";
        EXPECT_EQ(Image(ee), before) << "'" << text << "'";
    }
}

TEST(EepromRawWrite, LongestTextWrapsPastTheEndOfTheRecord)
{
    std::string text = "FF10";
    std::vector<uint8_t> data;
    // 255 pairs make 4 + 510 = 514 characters. Written from offset 16, they reach 255 and wrap to
    // 0..14.
    for (int j = 0; j < 255; j++) {
        data.push_back(static_cast<uint8_t>(0x80 ^ j));
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", data.back());
        text += pair;
    }
    ASSERT_EQ(text.size(), 514u);

    EepromData ee;
    std::vector<uint8_t> expected = Image(ee);
    for (int j = 0; j < 255; j++)
        expected[(16 + j) % 256] = data[j];
    EXPECT_TRUE(ee.WriteEeprom(text));
    EXPECT_EQ(Image(ee), expected);
    EXPECT_EQ(ee.eeImage[15], 0xFF);  // the one offset the write does not reach keeps its byte

    EepromData refused;
    std::vector<uint8_t> before = Image(refused);
    // Two more characters make the length wrong for a count of 255, so the whole text is refused.
    EXPECT_FALSE(refused.WriteEeprom(text + "00"));
    EXPECT_EQ(Image(refused), before);
}

TEST(EepromGeneration, OnlyTStaysTessarineAnythingElseBecomesV)
{
    // GetTessarineMode returns true only for 'T' at 220. In every other case it writes 'V' there,
    // lower-case t and erased bytes included.
    struct Case {
        uint8_t byte;
        bool tessarine;
        uint8_t after;
    } cases[] = {
        {'T', true, 'T'}, {'V', false, 'V'}, {0xFF, false, 'V'}, {'t', false, 'V'}, {0x00, false, 'V'},
    };
    for (const Case& c : cases) {
        EepromData ee;
        ee.eeImage[220] = c.byte;
        std::vector<uint8_t> expected = Image(ee);
        expected[220] = c.after;
        EXPECT_EQ(ee.GetTessarineMode(), c.tessarine) << int(c.byte);
        EXPECT_EQ(Image(ee), expected) << int(c.byte);
    }
}

TEST(EepromUpdateInformation, DecodesEverythingOnlyWhenTheImageIsValid)
{
    EepromData ee;
    PutBytes(ee, 224, "K7Q3M9X2P\r");
    PutLabel(ee, "OLM-TX 1\n");
    PutBytes(ee, 221, "\xF0\xFE\xFE");

    // With the image not valid, the update decodes nothing, so the bytes placed above have no
    // effect yet.
    ee.UpdateInformation(true);
    EXPECT_EQ(FlagsOf(ee), AllOff);
    EXPECT_FALSE(ee.serialNumberValid);
    EXPECT_FALSE(ee.labelNumberValid);

    ee.eeValid = true;
    // Once the image is valid, the kind passed decides the features: AllButTxOnly for a module
    // that is not TX, AllOn for TX.
    ee.UpdateInformation(false);
    EXPECT_EQ(FlagsOf(ee), AllButTxOnly);
    EXPECT_EQ(ee.serialNumber, "K7Q3M9X2P");
    EXPECT_EQ(ee.labelNumber, "OLM-TX 1");
    ee.UpdateInformation(true);
    EXPECT_EQ(FlagsOf(ee), AllOn);

    // Once invalid again, an update keeps the values of the last decoding.
    PutBytes(ee, 224, std::string(16, '\xFF'));
    PutLabel(ee, "\x06");
    PutBytes(ee, 221, "\xFF\xFF\xFF");
    ee.eeValid = false;
    ee.UpdateInformation(true);
    EXPECT_EQ(FlagsOf(ee), AllOn);
    EXPECT_EQ(ee.serialNumber, "K7Q3M9X2P");
    EXPECT_TRUE(ee.serialNumberValid);
    EXPECT_EQ(ee.labelNumber, "OLM-TX 1");
    EXPECT_TRUE(ee.labelNumberValid);
}
