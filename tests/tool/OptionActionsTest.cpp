// The option actions in-process, where a run needs a module state that the
// real binary cannot be brought to from outside.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InputParser.h"
#include "ModuleFixture.h"
#include "ToolRun.h"

namespace {

class OptionActionsTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        NoFlash = false;
    }

    void TearDown() override
    {
        NoFlash = false;
        ModuleTest::TearDown();
    }

    static void RunOptions(std::vector<std::string> args)
    {
        args.insert(args.begin(), "olmtool");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        int argc = static_cast<int>(argv.size());
        InputParser input(argc, argv.data());
        RunOptionActions(input);
    }
};

TEST_F(OptionActionsTest, ImportStoppedByARangeWithoutBufferLeavesNoFileByteToProgram)
{
    const std::vector<Bytes> moduleMemory = module.memory;
    Query(false);
    // The image could not get a buffer for the user ID; the module's own read-back could.
    RangeAt(hexData, 2).buffer.reset();
    const std::string folder = testsupport::MakeTempFolder("nobuffer");
    const std::string path = testsupport::WriteFile(folder, "fw.hex",
                                                    testsupport::HexRecord(0, 0x1000, {0x01, 0x02, 0x03, 0x04}) + "\n" +
                                                        testsupport::HexRecord(4, 0, {0x00, 0x20}) + "\n" +
                                                        testsupport::HexRecord(0, 0, {0x00, 0x02}) + "\n" +
                                                        testsupport::HexRecord(1, 0, {}) + "\n");
    ClearOutput();

    RunOptions({"-f", path, "-p"});

    EXPECT_EQ(
        Printed(),
        (Lines{"Total Programmable Regions Reported by Device:  3",
               "Detected segment change in hex file.  New Line Address is:  0x200000", "Memory allocation failed.",
               "Please close other applications to free up system RAM and try again.", "Module Programming failed."}));
    // The program bytes stored before the stop were read over again.
    EXPECT_EQ(BufferOf(RangeAt(hexData, 0)), moduleMemory[0]);
    // The user ID could not be programmed back, so the module was not erased.
    EXPECT_EQ(module.memory, moduleMemory);
    for (const sim::Report& report : module.reportLog)
        EXPECT_NE(sim::ReportCommand(report), sim::CmdErase);
}

TEST_F(OptionActionsTest, FeatureSwitchesLeaveARecordThatWasNotReadAlone)
{
    // Query, extended query, then the EEPROM read, whose answer carries no data.
    AddFault(sim::FaultKind::BadCount, 2, 0);
    NoFlash = true;
    Query(true);
    ASSERT_FALSE(LocalEeprom.eeValid);
    ClearOutput();

    RunOptions({"-SDisCec", "-SAlw2ByteRiRd", "-SDisTempComp"});

    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(LocalEeprom.cecOff);
    EXPECT_FALSE(LocalEeprom.twoByteRiReadOn);
    EXPECT_FALSE(LocalEeprom.laserTempCompOff);
    EXPECT_EQ(Bytes(LocalEeprom.eeImage + 221, LocalEeprom.eeImage + 224), (Bytes{0xFF, 0xFF, 0xFF}));
}

// Data records of `bytes`, 16 to a line, from the start of the 64 KiB segment `upperAddress`.
std::string DataRecords(uint16_t upperAddress, const Bytes& bytes)
{
    const Bytes upper = {static_cast<uint8_t>(upperAddress >> 8), static_cast<uint8_t>(upperAddress)};
    std::string text = testsupport::HexRecord(4, 0, upper) + "\n";
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const Bytes line(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 16)));
        text += testsupport::HexRecord(0, static_cast<uint16_t>(at), line) + "\n";
    }
    return text;
}

// With the module's record unread, the merge of a file's record makes a record
// to show: the file's bytes, and the default record's where the module's would stay.
TEST_F(OptionActionsTest, MergedFileRecordIsShownWhenTheModuleRecordWasNotRead)
{
    // The query, the extended query and 1060 reads of program memory come first.
    AddFault(sim::FaultKind::BadCount, 2 + 1060, 0);
    Bytes fileRecord(EE_IMAGE_SIZE);
    for (size_t k = 0; k < fileRecord.size(); ++k)
        fileRecord[k] = static_cast<uint8_t>(k ^ 0xA5);
    fileRecord[EE_MODE] = 0x82;
    const std::string folder = testsupport::MakeTempFolder("mergeunread");
    const std::string path =
        testsupport::WriteFile(folder, "fw.hex",
                               DataRecords(0x00F0, fileRecord) + DataRecords(0x0020, {0, 2, 0, 5, 0, 0, 0, 1}) +
                                   testsupport::HexRecord(1, 0, {}) + "\n");

    const Lines printed = testsupport::Lines(RunWhole({"-f", path, "-v"}).out);

    const Lines shown = {"Attempting to open device....", "Device Attached.", "Connecting...",
                         "Error reading packet with address:  0xf00000", "Error reading device.",
                         "Total Programmable Regions Reported by Device:  3",
                         "Detected segment change in hex file.  New Line Address is:  0xf00000",
                         "Detected segment change in hex file.  New Line Address is:  0x200000",
                         "Hex File Imported successfully.", "Previous User ID was:  01.03.00.03",
                         "New User ID is:  02.05.00.01",
                         // The default record has neither generation letter, serial nor label number.
                         "Vorlin       Lock Status:  OPEN", "Serial No.:      NOT VALID.", "Label No.:      NOT VALID.",
                         "Module Mode:     Normal_High_Speed_Diag.", "No Special Features.", "TX Module detected.",
                         "User ID is:      02.05.00.01", "Starting EEPROM dump."};
    ASSERT_EQ(printed.size(), shown.size() + 17);
    EXPECT_EQ(Lines(printed.begin(), printed.begin() + static_cast<long>(shown.size())), shown);
    EXPECT_EQ(printed.back(), "EEPROM dump complete.");

    EXPECT_TRUE(LocalEeprom.eeValid);
    const EepromData defaults;
    Bytes expected = fileRecord;
    for (size_t k = 0; k < EE_IMAGE_SIZE; ++k)
        if ((k >= 56 && k <= 63) || (k >= 192 && k <= 207) || (k >= 220 && k <= 239))
            expected[k] = defaults.eeImage[k];
    // No switch was given: the feature bytes are encoded from flags that are all off.
    std::fill(expected.begin() + 221, expected.begin() + 224, 0xFF);
    // The printout names the generation: a record without a letter takes V.
    expected[220] = 'V';
    EXPECT_EQ(Bytes(LocalEeprom.eeImage, LocalEeprom.eeImage + EE_IMAGE_SIZE), expected);
}

}  // namespace
