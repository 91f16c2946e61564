// The option actions in-process, where a run needs a module state that the
// real binary cannot be brought to from outside.

#include <gtest/gtest.h>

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
    const std::string path = testsupport::WriteFile(
        folder, "fw.hex",
        testsupport::HexRecord(0, 0x1000, {0x01, 0x02, 0x03, 0x04}) + "\n" + testsupport::HexRecord(4, 0, {0x00, 0x20}) +
            "\n" + testsupport::HexRecord(0, 0, {0x00, 0x02}) + "\n" + testsupport::HexRecord(1, 0, {}) + "\n");
    ClearOutput();

    RunOptions({"-f", path, "-p"});

    EXPECT_EQ(Printed(), (Lines{"Total Programmable Regions Reported by Device:  3",
                                "Detected segment change in hex file.  New Line Address is:  0x200000",
                                "Memory allocation failed.",
                                "Please close other applications to free up system RAM and try again.",
                                "Module Programming failed."}));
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

}  // namespace
