/*
 * Checks how EepromData reports itself: the three mode tables, CheckModeName, the information
 * printout of DumpInformation and the hex dump of DumpEeprom, all captured from std::cout through
 * OutputCapture. The module kind is derived the way the tool derives it, from a user ID decoded by
 * UserIdData, so the printout is tested on TX, RX and other modules alike. The dump tests also pin
 * down which formatting each printer leaves on the stream.
 */
#include "EepromData.h"
#include "OutputCapture.h"
#include "UserIdData.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Expected row of the mode tables: name, code byte, and whether a module that is not TX may run
// the mode.
struct ModeRow {
    std::string name;
    unsigned int code;
    bool rxSupport;
};

// clang-format off
const ModeRow ModeRows[18] = {
    {"Normal", 0x80, true},          {"Normal_High_Speed_Diag", 0x82, true}, {"No_Low_Speed_Mode", 0x00, true},
    {"Uart_Bert_Only", 0x10, true},  {"Uart_Force_Zero", 0x12, true},        {"Uart_Force_One", 0x13, true},
    {"Normal_Dummy_Edid", 0x81, false}, {"Only_780nm", 0x01, false},         {"Only_800nm", 0x02, false},
    {"Only_825nm", 0x03, false},     {"Only_850nm", 0x04, false},            {"Only_Low_Speed", 0x05, false},
    {"Bias_All", 0x08, false},       {"Bias_780nm", 0x09, false},            {"Bias_800nm", 0x0A, false},
    {"Bias_825nm", 0x0B, false},     {"Bias_850nm", 0x0C, false},            {"Uart_Bert_Video_On", 0x11, false},
};
// clang-format on

// A record as read from a module: valid image, decoded serial and label.
EepromData ValidRecord()
{
    // Serial and label are set as decoded fields with their valid flags, and DumpInformation
    // prints these fields as set. The mode comes from the image byte at EE_MODE.
    EepromData ee;
    ee.eeValid = true;
    ee.serialNumber = "K7Q3M9X2P";
    ee.serialNumberValid = true;
    ee.labelNumber = "OLM 850 TX";
    ee.labelNumberValid = true;
    return ee;
}

// The kind of module comes from its user ID, as the tool derives it.
bool TxModuleFromUserId(uint8_t firstLocation)
{
    // Both of the first two nibbles get the same value. GetUserId decodes them and ChkXmtMode
    // gives the kind, so the values in Kinds reach the printout only through that decoding.
    UserIdData id;
    id.idNibbles[0] = firstLocation;
    id.idNibbles[1] = firstLocation;
    id.userIdValid = true;
    id.GetUserId();
    return id.ChkXmtMode();
}

struct ModuleKind {
    const char* name;
    uint8_t firstLocation;
};
const ModuleKind Kinds[] = {{"TX", 0x00}, {"RX", 0x08}, {"neither TX nor RX", 0x0F}};

}  // namespace

TEST(EepromModeTables, HoldExactlyTheEighteenModes)
{
    // The sizes are asserted first because the loop looks up only the 18 listed rows. With equal
    // sizes, no extra row can hide in any of the maps.
    ASSERT_EQ(EepromData::Mode_Name2Code.size(), 18u);
    ASSERT_EQ(EepromData::Mode_Code2Name.size(), 18u);
    ASSERT_EQ(EepromData::Mode_Name2RxSupport.size(), 18u);
    for (const ModeRow& row : ModeRows) {
        auto code = EepromData::Mode_Name2Code.find(row.name);
        ASSERT_NE(code, EepromData::Mode_Name2Code.end()) << row.name;
        EXPECT_EQ(code->second, row.code) << row.name;
        // The code-to-name map is keyed by a byte, hence the cast from the row's unsigned code.
        auto name = EepromData::Mode_Code2Name.find(static_cast<uint8_t>(row.code));
        ASSERT_NE(name, EepromData::Mode_Code2Name.end()) << row.name;
        EXPECT_EQ(name->second, row.name);
        auto support = EepromData::Mode_Name2RxSupport.find(row.name);
        ASSERT_NE(support, EepromData::Mode_Name2RxSupport.end()) << row.name;
        EXPECT_EQ(support->second, row.rxSupport) << row.name;
    }
}

TEST(EepromModeName, AcceptsOnlyExactNamesThisModuleMayRun)
{
    // A name is accepted only with a valid image and an exact, case-sensitive match. On a module
    // that is not TX, the mode's RX flag must also be set: Bias_All passes on TX and fails
    // elsewhere, while Uart_Force_One passes on both.
    struct Case {
        std::string name;
        bool eeValid, txModule, accepted;
    } cases[] = {
        {"", true, true, false},
        {"", true, false, false},
        {"Normal", false, true, false},
        {"Normal", true, false, true},
        {"Bias_All", true, true, true},
        {"Bias_All", true, false, false},
        {"Uart_Force_One", true, true, true},
        {"Uart_Force_One", true, false, true},
        {"Uart_Bert_Video_On", true, false, false},
        {"No_Low_Speed_Mode", true, false, true},
        {"normal", true, true, false},
        {"Normal ", true, true, false},
        {"Only_900nm", true, true, false},
    };
    for (const Case& c : cases) {
        EepromData ee;
        ee.eeValid = c.eeValid;
        testsupport::OutputCapture out;
        EXPECT_EQ(ee.CheckModeName(c.name, c.txModule), c.accepted)
            << "'" << c.name << "' valid " << c.eeValid << " tx " << c.txModule;
        // CheckModeName must answer without printing anything, even when it rejects.
        EXPECT_EQ(out.Text(), "");
    }
    // Re-checked after the loop, so that a look-up that inserts a missing key, as
    // std::map::operator[] does, would show as a grown table.
    EXPECT_EQ(EepromData::Mode_Name2Code.size(), 18u) << "a look-up added a row";
}

TEST(EepromInformation, ModeLineOnEachKindOfModule)
{
    // Codes whose RX flag is set print their name on every kind. TX-only codes print NOT VALID on
    // other modules, and codes absent from the table print NOT VALID everywhere.
    struct Case {
        uint8_t code;
        const char* onTx;
        const char* onOthers;
    } cases[] = {
        {0x80, "Normal.", "Normal."},
        {0x00, "No_Low_Speed_Mode.", "No_Low_Speed_Mode."},
        {0x82, "Normal_High_Speed_Diag.", "Normal_High_Speed_Diag."},
        {0x13, "Uart_Force_One.", "Uart_Force_One."},
        {0x81, "Normal_Dummy_Edid.", "NOT VALID."},
        {0x11, "Uart_Bert_Video_On.", "NOT VALID."},
        {0x0C, "Bias_850nm.", "NOT VALID."},
        {0x06, "NOT VALID.", "NOT VALID."},
        {0x7F, "NOT VALID.", "NOT VALID."},
        {0x83, "NOT VALID.", "NOT VALID."},
        {0xFF, "NOT VALID.", "NOT VALID."},
    };
    for (const ModuleKind& kind : Kinds) {
        // Any kind for which ChkXmtMode returns false, the third one included, is checked against
        // onOthers.
        bool txModule = TxModuleFromUserId(kind.firstLocation);
        for (const Case& c : cases) {
            EepromData ee = ValidRecord();
            ee.eeImage[EE_MODE] = c.code;
            testsupport::OutputCapture out;
            ee.DumpInformation(txModule);
            Lines lines = out.Lines();
            // Four lines: serial, label, mode, then the single no-feature line.
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[2], std::string("Module Mode:     ") + (txModule ? c.onTx : c.onOthers))
                << kind.name << " code " << int(c.code);
        }
    }
    EXPECT_EQ(EepromData::Mode_Code2Name.size(), 18u) << "a look-up added a row";
}

TEST(EepromInformation, PrintsTheDecodedValuesAsTheyStand)
{
    // There is one feature line per set flag, in the order of the flags. A flag is printed as
    // stored, even on a module that is not TX. An invalid serial or label prints NOT VALID.
    struct Case {
        const char* what;
        bool serialValid, labelValid;
        bool flags[6];  // laserTempComp, riReadRetry, twoByteRi, clockStretch, cec, scdc
        bool txModule;
        Lines lines;
    } cases[] = {
        {"no feature",
         true,
         true,
         {},
         true,
         {"Serial No.:      K7Q3M9X2P", "Label No.:      OLM 850 TX", "Module Mode:     Normal.",
          "No Special Features."}},
        {"all features",
         true,
         true,
         {true, true, true, true, true, true},
         true,
         {"Serial No.:      K7Q3M9X2P", "Label No.:      OLM 850 TX", "Module Mode:     Normal.",
          "Laser Temperature Compensation Turned Off.", "HDCP RI Read Retry Feature Turned Off.",
          "HDCP 2-Byte RI Read Turned On.", "HDCP RI Read Clock Stretching Turned Off.", "CEC Turned Off.",
          "SCDC Turned Off."}},
        {"some features, in table order",
         true,
         true,
         {false, false, true, false, true, false},
         false,
         {"Serial No.:      K7Q3M9X2P", "Label No.:      OLM 850 TX", "Module Mode:     Normal.",
          "HDCP 2-Byte RI Read Turned On.", "CEC Turned Off."}},
        {"TX-only flag shown as it stands",
         true,
         true,
         {true, false, false, false, false, true},
         false,
         {"Serial No.:      K7Q3M9X2P", "Label No.:      OLM 850 TX", "Module Mode:     Normal.",
          "Laser Temperature Compensation Turned Off.", "SCDC Turned Off."}},
        {"serial and label not valid",
         false,
         false,
         {},
         false,
         {"Serial No.:      NOT VALID.", "Label No.:      NOT VALID.", "Module Mode:     Normal.",
          "No Special Features."}},
    };
    for (const Case& c : cases) {
        EepromData ee = ValidRecord();
        ee.serialNumberValid = c.serialValid;
        ee.labelNumberValid = c.labelValid;
        ee.laserTempCompOff = c.flags[0];
        ee.riReadRetryOff = c.flags[1];
        ee.twoByteRiReadOn = c.flags[2];
        ee.riReadClockStretchOff = c.flags[3];
        ee.cecOff = c.flags[4];
        ee.scdcOff = c.flags[5];
        testsupport::OutputCapture out;
        ee.DumpInformation(c.txModule);
        EXPECT_EQ(out.Lines(), c.lines) << c.what;
        // After the printout, cout must still hold decimal, skipws and a space fill, so
        // DumpInformation leaves no formatting behind.
        EXPECT_EQ(std::cout.flags(), std::ios_base::dec | std::ios_base::skipws) << c.what;
        EXPECT_EQ(std::cout.fill(), ' ') << c.what;
    }
}

TEST(EepromInformation, NotValidImageGivesOneLine)
{
    EepromData ee = ValidRecord();
    ee.eeValid = false;
    testsupport::OutputCapture out;
    ee.DumpInformation(true);
    // An invalid image prints this single line, even though serial and label are marked valid.
    EXPECT_EQ(out.Text(), "EEPROM Data Not Available.\n");
}

TEST(EepromDump, PrintsTheWholeRecordInEighteenLines)
{
    EepromData ee;
    ee.eeValid = true;
    // The one changed byte at offset 0x0B appears as 0A in row 00, so the dump prints the current
    // image and not the default.
    ee.eeImage[0x0B] = 0x0A;
    testsupport::OutputCapture out;
    ee.DumpEeprom();
    // Eighteen lines: a header, then sixteen rows of sixteen bytes, each row prefixed with its
    // two-digit hex offset and each byte followed by a space, then a footer.
    EXPECT_EQ(out.Text(), "Starting EEPROM dump.\n"
                          "00: E0 FC 81 1F 08 00 00 30 B5 2F 00 0A FF FF FF FF \n"
                          "10: 24 24 00 26 22 0C 24 24 08 24 24 00 17 27 27 27 \n"
                          "20: F5 F5 F5 F5 1F 1F 1F 1F 00 00 00 00 00 00 00 00 \n"
                          "30: 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF \n"
                          "40: 80 FF 12 01 20 FF FF FF 45 23 20 4F 9A FF FF FF \n"
                          "50: 02 02 02 02 05 05 05 05 07 07 07 07 08 08 08 08 \n"
                          "60: 00 00 00 00 00 00 00 00 40 10 40 10 40 10 40 10 \n"
                          "70: FD 9E 01 80 90 FF FF FF FD 9E 01 B0 90 FF FF FF \n"
                          "80: FC 00 60 00 50 00 00 60 0F 04 50 07 00 07 C0 00 \n"
                          "90: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
                          "A0: FF FF FF FF FF FF FF FF 0F 04 5C 07 00 67 0C 00 \n"
                          "B0: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
                          "C0: 06 F3 18 90 00 FF FF FF FF FF FF FF FF FF FF FF \n"
                          "D0: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
                          "E0: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
                          "F0: 1C 6A 0E 93 F2 48 A7 05 D9 3B 71 C4 08 E6 5F 2D \n"
                          "EEPROM dump complete.\n");
}

TEST(EepromDump, NotValidImageGivesOneLineAndKeepsTheFormatting)
{
    EepromData ee;
    testsupport::OutputCapture out;
    // These unusual settings must come through the invalid path unchanged.
    std::cout << std::oct << std::showbase << std::left << std::setfill('*');
    const std::ios_base::fmtflags before = std::cout.flags();
    ee.DumpEeprom();
    EXPECT_EQ(out.Text(), "EEPROM is not available.\n");
    EXPECT_EQ(std::cout.flags(), before);
    EXPECT_EQ(std::cout.fill(), '*');
}

TEST(EepromDump, LeavesUpperCaseZeroFilledHexOnTheStream)
{
    EepromData ee;
    ee.eeValid = true;
    testsupport::OutputCapture out;
    // Settings opposite to the dump's, so that each one it makes shows afterwards.
    std::cout << std::nouppercase << std::showbase << std::dec << std::left << std::setfill('*');
    ee.DumpEeprom();
    // No pending field width is left after the dump.
    EXPECT_EQ(std::cout.width(), 0);
    // 171 with width 4 prints as 00AB, which shows hex, upper case, zero fill and right alignment
    // left by the dump, with showbase cleared. 5 shows the width applied only once. 8064 with
    // showbase set again gives 0X1F80, with the prefix in upper case too.
    std::cout << std::setw(4) << 171 << " " << 5 << " " << std::showbase << 8064 << std::endl;
    Lines lines = out.Lines();
    // Eighteen dump lines plus the one written here.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines.back(), "00AB 5 0X1F80");
}
