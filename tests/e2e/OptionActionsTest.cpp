// The option actions as a user meets them: whole transcripts of runs on the
// simulated module, and what the module holds afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::TakeModule;

namespace {

// The expected line begins with a space; the transcript comparison is exact, so that space is part
// of what the tool must print.
const std::string FileNameMissing = " -f option specified with no filename.";
const std::string ProgramSuccess = "Module Erase, Program, Verify Completed Successfully.";
const std::string ProgramFailure = "Module Programming failed.";

sim::SimModule UnknownModule()
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.memory[UserIdRegion] = {4, 1, 0, 3, 0, 0, 0, 3};
    return module;
}

// Overwrites bytes in place from `offset` on. The region must already be at least offset +
// bytes.size() long, because nothing here grows it.
void PutBytes(sim::SimModule& module, int region, size_t offset, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), module.memory[region].begin() + static_cast<long>(offset));
}

// Record offsets 221, 222 and 223 are the three feature bytes that the switch tests compare. They
// lie inside 220-239, which MergedRecord keeps from the module.
std::vector<uint8_t> FeatureBytes(const sim::SimModule& module)
{
    const std::vector<uint8_t>& record = module.memory[EepromRegion];
    return {record[221], record[222], record[223]};
}

// Each case is run three ways on its own folder. After each case, the folder's memory must equal
// the case's module and hold no program report.
TEST(OptionActions, InformationOnEachKindOfModule)
{
    sim::SimModule lockedVorlin = sim::SimModule::TxModule();
    // Lock marker "LCKD" at 216, generation 'V' at 220, then feature bytes 0xF0 0xFE 0xFE with
    // every feature bit clear. This gives the Vorlin LOCKED line and six feature lines.
    PutBytes(lockedVorlin, EepromRegion, 216, {'L', 'C', 'K', 'D', 'V', 0xF0, 0xFE, 0xFE});
    Information lockedVorlinInfo = TxInformation();
    lockedVorlinInfo.lockLine = "Vorlin       Lock Status:  LOCKED";
    lockedVorlinInfo.features = {"Laser Temperature Compensation Turned Off.",
                                 "HDCP RI Read Retry Feature Turned Off.",
                                 "HDCP 2-Byte RI Read Turned On.",
                                 "HDCP RI Read Clock Stretching Turned Off.",
                                 "CEC Turned Off.",
                                 "SCDC Turned Off."};

    // An RX module is tested at its own lock marker, and TX-only features never show on it.
    sim::SimModule rxWithTxMarker = sim::SimModule::RxModule();
    // The TX marker at 216 is ignored, so the lock line stays the default OPEN one. Feature bytes
    // 0xF0 0xFE 0xFF show only the three features that are not TX-only.
    PutBytes(rxWithTxMarker, EepromRegion, 216, {'L', 'C', 'K', 'D', 'T', 0xF0, 0xFE, 0xFF});
    Information rxWithTxMarkerInfo = RxInformation();
    rxWithTxMarkerInfo.features = {"HDCP RI Read Clock Stretching Turned Off.", "CEC Turned Off.", "SCDC Turned Off."};

    Information unknownInfo = TxInformation();
    unknownInfo.kind = "Unknown Module detected.";
    unknownInfo.userId = "41.03.00.03";

    // A module of unknown kind is no TX module: it is tested at the RX lock
    // marker, and mode 0x01, a TX-only mode, is not valid on it.
    sim::SimModule unknownLocked = UnknownModule();
    // Offset 184 is where the RX-side "LCKD" marker goes; here it yields the LOCKED line.
    PutBytes(unknownLocked, EepromRegion, 184, {'L', 'C', 'K', 'D'});
    // Offset 64 (0x40) is the mode byte, the same byte that "-WE 0140AA" edits elsewhere.
    PutBytes(unknownLocked, EepromRegion, 64, {0x01});
    Information unknownLockedInfo = unknownInfo;
    unknownLockedInfo.lockLine = "Tessarine    Lock Status:  LOCKED";
    unknownLockedInfo.mode = "NOT VALID.";

    struct Case {
        const char* name;
        sim::SimModule module;
        Information info;
    };
    const Case cases[] = {
        {"tx", sim::SimModule::TxModule(), TxInformation()}, {"rx", sim::SimModule::RxModule(), RxInformation()},
        {"unknown", UnknownModule(), unknownInfo},           {"lockedvorlin", lockedVorlin, lockedVorlinInfo},
        {"rxtxmarker", rxWithTxMarker, rxWithTxMarkerInfo},  {"unknownlocked", unknownLocked, unknownLockedInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ModuleFolder(c.name, c.module);
        EXPECT_EQ(RunLines({"-i"}, folder), c.info.Lines());
        EXPECT_EQ(RunLines({"-i", "-v"}, folder), Join({ProgressLines, c.info.Lines()}));
        // "-i" ends the run: the file name is not looked at and nothing is programmed.
        EXPECT_EQ(RunLines({"-p", "-f", "-i", "-SDisCec"}, folder), c.info.Lines());
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(after.memory, c.module.memory);
        EXPECT_EQ(CountReports(after, CmdProgram), 0u);
    }
}

TEST(OptionActions, DumpComesFirstAndEndsTheRun)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("dump", module);
    Transcript dump = DumpLines(module.memory[EepromRegion]);
    // Wherever "-d" stands, and whatever else is given, only the dump is printed. The last list
    // would otherwise program, write and load a file.
    const std::vector<std::vector<std::string>> argLists = {
        {"-d"}, {"-d", "-i"}, {"-i", "-d"}, {"-p", "-WE", "0140AA", "-SDisCec", "-f", "x.hex", "-d"}};
    for (const auto& args : argLists)
        EXPECT_EQ(RunLines(args, folder), dump);
    // "-v" only puts the progress lines in front of the dump.
    EXPECT_EQ(RunLines({"-d", "-v"}, folder), Join({ProgressLines, dump}));

    sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(after.memory, module.memory);
    EXPECT_EQ(CountReports(after, CmdProgram), 0u);
    EXPECT_EQ(CountReports(after, CmdErase), 0u);
}

TEST(OptionActions, FileOptionWithoutUsableNameEndsTheRunUnprogrammed)
{
    sim::SimModule module = sim::SimModule::TxModule();
    const std::vector<std::vector<std::string>> argLists = {
        {"-f"}, {"-f", ""}, {"-f", "-p"}, {"-WE", "0140AA", "-f", "-fw.hex", "-p"}};
    for (const auto& args : argLists) {
        // The last argument labels the case; it is unique in each of the four lists.
        SCOPED_TRACE(args.back());
        std::string folder = ModuleFolder("noname", module);
        EXPECT_EQ(RunLines(args, folder), Transcript{FileNameMissing});
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdProgram), 0u);
        EXPECT_EQ(CountReports(after, CmdErase), 0u);
        // "-f" was given, so program memory was read back before the line.
        EXPECT_LT(FirstReadOf(after, ProgramStart), after.reportLog.size());
    }
}

// "-f" ends the EEPROM-only mode before the steps look at any option, so program
// memory is read back even when the run then ends at the dump or the information block.
TEST(OptionActions, FileOptionReadsProgramMemoryAlsoWhenTheRunEndsEarly)
{
    sim::SimModule module = sim::SimModule::TxModule();
    const Transcript dump = DumpLines(module.memory[EepromRegion]);
    struct Case {
        std::vector<std::string> args;
        Transcript printed;
        bool programMemoryRead;
    };
    // The first read of ProgramStart appears in the log only when "-f" is present, whether "-f"
    // comes before or after the action that ends the run.
    const Case cases[] = {
        {{"-d"}, dump, false},
        {{"-f", "x.hex", "-d"}, dump, true},
        {{"-i"}, TxInformation().Lines(), false},
        {{"-i", "-f", "x.hex"}, TxInformation().Lines(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::string folder = ModuleFolder("fileearly", module);
        EXPECT_EQ(RunLines(c.args, folder), c.printed);
        sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(FirstReadOf(after, ProgramStart) < after.reportLog.size(), c.programMemoryRead);
        // The EEPROM region at 0xF00000 is read back in every case, with or without "-f".
        EXPECT_LT(FirstReadOf(after, 0xF00000), after.reportLog.size());
    }
}

TEST(OptionActions, HexExtensionIsAppendedUnlessTheNameEndsInIt)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("names", module);
    const Firmware firmware = TxFirmware();
    WriteFirmware(folder, "fw.hex", firmware);
    WriteFirmware(folder, "a.hex", firmware);
    // The name is written in upper case, so "FW.HEX" does not count as ending in ".hex" and its
    // lookup falls on "FW.HEX.hex", which is never written.
    WriteFirmware(folder, "FW.HEX", firmware);

    const Transcript loaded =
        Join({firmware.ImportLines(), {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01"}});
    struct Case {
        std::string given;
        std::string used;
        bool announced;
        bool opens;
    };
    // given is what follows "-f"; used is the path the tool tries; announced is whether it prints
    // "New File Name is:"; opens is whether that path exists. For example, "fw" becomes "fw.hex",
    // which is announced and loads. ".hex" is used as it is, unannounced, and is not found in the
    // working directory.
    const Case cases[] = {
        {folder + "/fw", folder + "/fw.hex", true, true},
        {folder + "/FW.HEX", folder + "/FW.HEX.hex", true, false},
        {"hex", "hex.hex", true, false},
        {".hex", ".hex", false, false},
        {folder + "/a.hex", folder + "/a.hex", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Transcript expected;
        if (c.announced)
            expected.push_back("New File Name is:  " + c.used);
        // The region count is printed before the file is opened, so it shows even when the open
        // fails.
        expected.push_back("Total Programmable Regions Reported by Device:  3");
        if (c.opens)
            expected = Join({expected, loaded});
        else
            expected.push_back("Error:  Could not open file:  " + c.used);
        // With no "-p", every successful load here stays in the tool's memory, which the check
        // after the loop relies on.
        EXPECT_EQ(RunLines({"-f", c.given}, folder), expected);
    }
    // Without "-p" nothing reaches the module.
    EXPECT_EQ(TakeModule(folder).memory, module.memory);
}

TEST(OptionActions, StepsRunInTheirOwnOrderWhateverTheOrderOfTheArguments)
{
    const Firmware firmware = TxFirmware();
    // The firmware record replaces the module's record except at offsets 56-63, 192-207 and
    // 220-239. So the feature bytes, and with them the features printed, come from the module, not
    // the file.
    std::vector<uint8_t> record = MergedRecord(sim::SimModule::TxModule().memory[EepromRegion], firmware.record);
    record[0x40] = 0xAA;  // the "-WE" write comes after the load
    record[221] = 0xFB;   // CEC off

    Information info = TxInformation();
    // 0xAA at the mode byte is no valid mode, hence "NOT VALID.".
    info.mode = "NOT VALID.";
    info.features = {"CEC Turned Off."};
    info.userId = "02.05.00.01";

    // Both argument orders must give the same transcript and the same record. The order of the
    // steps is fixed by the tool, not by the command line.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "scrambled");
        std::string folder = ModuleFolder("order", sim::SimModule::TxModule());
        std::string path = WriteFirmware(folder, "fw.hex", firmware);
        std::vector<std::string> args = {"-v", "-p", "-SDisCec", "-WE", "0140AA", "-f", path};
        if (reversed)
            args = {"-f", path, "-WE", "0140AA", "-SDisCec", "-p", "-v"};
        // Fixed order: progress, region count, import, user-ID change, EEPROM write, programming,
        // then the final information block and dump of the record as programmed.
        Transcript expected = Join({ProgressLines,
                                    {"Total Programmable Regions Reported by Device:  3"},
                                    firmware.ImportLines(),
                                    {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01",
                                     "Write EEPROM Success.", ProgramSuccess},
                                    info.Lines(),
                                    DumpLines(record)});
        EXPECT_EQ(RunLines(args, folder), expected);
        EXPECT_EQ(TakeModule(folder).memory[EepromRegion], record);
    }
}

TEST(OptionActions, WriteEepromEditsTheRecordInMemoryOnly)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("we", module);

    std::vector<uint8_t> edited = module.memory[EepromRegion];
    edited[0x40] = 0xAB;
    edited[0x41] = 0x12;
    Information editedInfo = TxInformation();
    editedInfo.mode = "NOT VALID.";
    // Value format as the expected bytes show: a count (02), an offset (40), then that many data
    // bytes (ab 12). Lower-case hex is accepted. The edited mode byte 0xAB makes the mode "NOT
    // VALID.".
    EXPECT_EQ(RunLines({"-WE", "0240ab12", "-v"}, folder),
              Join({ProgressLines, {"Write EEPROM Success."}, editedInfo.Lines(), DumpLines(edited)}));

    // A successful write without "-v" prints nothing at all.
    EXPECT_EQ(RunLines({"-WE", "0240AB12"}, folder), Transcript{});
    // Count 1 at offset 0x10 but only one hex digit of data, so the write fails and nothing is
    // edited.
    EXPECT_EQ(RunLines({"-WE", "0110F"}, folder), Transcript{"Write EEPROM Failed."});
    // With "-v", a failed write leaves the printout showing the unedited record.
    EXPECT_EQ(RunLines({"-WE", "0110F", "-v"}, folder), Join({ProgressLines,
                                                              {"Write EEPROM Failed."},
                                                              TxInformation().Lines(),
                                                              DumpLines(module.memory[EepromRegion])}));
    // A missing or empty value is silently ignored; no failure line is printed.
    EXPECT_EQ(RunLines({"-WE"}, folder), Transcript{});
    EXPECT_EQ(RunLines({"-WE", ""}, folder), Transcript{});

    // None of these runs had "-p", so every edit stayed in the tool's memory and the module is as
    // it was.
    sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(after.memory, module.memory);
    EXPECT_EQ(CountReports(after, CmdProgram), 0u);
}

TEST(OptionActions, WriteEepromFollowedByProgramIsRefusedAndTheModuleStillProgrammed)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("weprogram", module);
    // "-p" right after "-WE" is taken as its value and fails to parse, yet it still counts as the
    // program option.
    EXPECT_EQ(RunLines({"-WE", "-p"}, folder), Transcript{"Write EEPROM Failed."});
    sim::SimModule after = TakeModule(folder);
    // EEPROM-only: the record is programmed, nothing is erased.
    EXPECT_GT(CountReports(after, CmdProgram), 0u);
    EXPECT_EQ(CountReports(after, CmdErase), 0u);
    EXPECT_EQ(after.memory, module.memory);
}

// "04DB11560000" writes 0x11 at 0xDB, 'V' at 0xDC (220, the generation byte), and zeros at
// 221-222. Those zeros do not survive: the feature bytes are rebuilt from the decoded flags before
// programming.
TEST(OptionActions, ProgrammedWriteKeepsTheFeatureBytesOfTheFlags)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("wefeatures", module);
    // Generation V and feature bytes 0: the feature bytes are encoded again from the flags.
    EXPECT_EQ(RunLines({"-WE", "04DB11560000", "-p"}, folder), Transcript{});
    std::vector<uint8_t> expected = module.memory[EepromRegion];
    expected[0xDB] = 0x11;
    expected[0xDC] = 'V';
    EXPECT_EQ(TakeModule(folder).memory[EepromRegion], expected);

    Information info = TxInformation();
    // Generation 'V' at 220 selects the Vorlin name in the lock line. The lock status is still
    // OPEN because no "LCKD" marker was written.
    info.lockLine = "Vorlin       Lock Status:  OPEN";
    EXPECT_EQ(RunLines({"-i"}, folder), info.Lines());
}

TEST(OptionActions, FeatureSwitchesReachTheModuleThroughProgram)
{
    const std::vector<uint8_t> none = {0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> all = {0xF0, 0xFE, 0xFE};
    struct Case {
        bool rx;
        std::vector<std::string> switches;
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
    };
    // From these cases, "-S" clears the feature's bit and "-C" sets it. Byte 221 holds bits 0-3
    // for TempComp, RiRdClkStretch, Cec and Scdc; bit 0 of byte 222 is DblRiRd; bit 0 of byte 223
    // is Alw2ByteRiRd. For example, -CDisCec on 0xF0 sets bit 2 and gives 0xF4.
    const Case cases[] = {
        {false, {"-SDisTempComp"}, none, {0xFE, 0xFF, 0xFF}},
        {false, {"-SDisRiRdClkStretch"}, none, {0xFD, 0xFF, 0xFF}},
        {false, {"-SDisCec"}, none, {0xFB, 0xFF, 0xFF}},
        {false, {"-SDisScdc"}, none, {0xF7, 0xFF, 0xFF}},
        {false, {"-SDisDblRiRd"}, none, {0xFF, 0xFE, 0xFF}},
        {false, {"-SAlw2ByteRiRd"}, none, {0xFF, 0xFF, 0xFE}},
        {false, {"-CDisTempComp"}, all, {0xF1, 0xFE, 0xFE}},
        {false, {"-CDisRiRdClkStretch"}, all, {0xF2, 0xFE, 0xFE}},
        {false, {"-CDisCec"}, all, {0xF4, 0xFE, 0xFE}},
        {false, {"-CDisScdc"}, all, {0xF8, 0xFE, 0xFE}},
        {false, {"-CDisDblRiRd"}, all, {0xF0, 0xFF, 0xFE}},
        {false, {"-CAlw2ByteRiRd"}, all, {0xF0, 0xFE, 0xFF}},
        // Both of a pair: the clearing one wins, whatever their order.
        {false, {"-SDisCec", "-CDisCec"}, none, none},
        {false, {"-CDisCec", "-SDisCec"}, none, none},
        {false, {"-SDisScdc", "-CDisScdc"}, all, {0xF8, 0xFE, 0xFE}},
        // No switch: the bytes are encoded again all the same, unused bits set.
        {false, {}, {0x00, 0x00, 0x00}, all},
        // TX-only features never reach an RX module.
        {true, {"-SDisTempComp", "-SDisDblRiRd", "-SDisCec"}, none, {0xFB, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        std::string names;
        for (const std::string& s : c.switches)
            names += s + " ";
        SCOPED_TRACE(names);
        sim::SimModule module = c.rx ? sim::SimModule::RxModule() : sim::SimModule::TxModule();
        // The starting bytes are planted before the folder is made, so the run reads them as the
        // module's own.
        PutBytes(module, EepromRegion, 221, c.before);
        std::string folder = ModuleFolder("switches", module);
        std::vector<std::string> args = c.switches;
        args.push_back("-p");
        // "-p" without "-v" prints nothing on success; only the module shows the result.
        EXPECT_EQ(RunLines(args, folder), Transcript{});
        EXPECT_EQ(FeatureBytes(TakeModule(folder)), c.after);
    }
}

// A module that is neither TX nor RX takes the kind of the firmware it loads:
// the TX-only switch reaches the record of a TX module only, and the final
// printout tells the new kind.
TEST(OptionActions, KindTakenFromTheLoadedFileDecidesTheSwitchesAndThePrintout)
{
    const sim::SimModule module = UnknownModule();
    Information tx = TxInformation();
    // The firmware's mode byte 0x82 at 0x40 decodes as Normal_High_Speed_Diag.
    tx.mode = "Normal_High_Speed_Diag.";
    tx.features = {"Laser Temperature Compensation Turned Off."};
    tx.userId = "02.05.00.01";
    Information rx = tx;
    // The RX case shows no features: -SDisTempComp is TX-only, so its bit stays set.
    rx.features = {"No Special Features."};
    rx.kind = "RX Module detected.";
    rx.userId = "82.05.00.01";
    struct Case {
        const char* name;
        Firmware firmware;
        Information info;
        uint8_t featureByte;
    };
    // The TX case clears bit 0 of byte 221 (0xFE). In the RX case, where RxFirmware changes only
    // the first user-ID byte, that bit stays set (0xFF).
    const Case cases[] = {{"tx firmware", TxFirmware(), tx, 0xFE}, {"rx firmware", RxFirmware(), rx, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ModuleFolder("kindafterload", module);
        std::string path = WriteFirmware(folder, "fw.hex", c.firmware);
        std::vector<uint8_t> record = MergedRecord(module.memory[EepromRegion], c.firmware.record);
        // 0xDD is offset 221, kept from the module by MergedRecord. Only the switch changes it,
        // and that happens only when the loaded kind is TX.
        record[0xDD] = c.featureByte;
        // There is no "-p", so the dump shows the record in memory after the load and the switch.
        EXPECT_EQ(RunLines({"-f", path, "-SDisTempComp", "-v"}, folder),
                  Join({ProgressLines,
                        {"Total Programmable Regions Reported by Device:  3"},
                        c.firmware.ImportLines(),
                        {"Previous User ID was:  41.03.00.03", "New User ID is:  " + c.info.userId},
                        c.info.Lines(),
                        DumpLines(record)}));
    }
}

// The record's values are decoded again for the final printout: an edited serial number shows.
TEST(OptionActions, FinalPrintoutShowsTheSerialNumberThatWriteEepromGave)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("serialedit", module);

    std::vector<uint8_t> edited = module.memory[EepromRegion];
    edited[0xE0] = 'A';
    edited[0xE1] = 'B';
    edited[0xE2] = 'C';
    Information info = TxInformation();
    // The serial number starts at 0xE0. Replacing its first three bytes with 'A' 'B' 'C' turns
    // "K7Q3M9X2P4" into "ABC3M9X2P4", which the final printout decodes afresh.
    info.serial = "ABC3M9X2P4";
    EXPECT_EQ(RunLines({"-WE", "03E0414243", "-v"}, folder),
              Join({ProgressLines, {"Write EEPROM Success."}, info.Lines(), DumpLines(edited)}));
}

TEST(OptionActions, VerboseEndsWithThePrintoutOfTheRecordInMemory)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("verbose", module);
    const Transcript unchanged = Join({TxInformation().Lines(), DumpLines(module.memory[EepromRegion])});

    EXPECT_EQ(RunLines({"-v"}, folder), Join({ProgressLines, unchanged}));
    // "-p" adds only the success line; the record itself is unchanged.
    EXPECT_EQ(RunLines({"-v", "-p"}, folder), Join({ProgressLines, {ProgramSuccess}, unchanged}));

    std::vector<uint8_t> cecOff = module.memory[EepromRegion];
    cecOff[221] = 0xFB;
    Information info = TxInformation();
    info.features = {"CEC Turned Off."};
    // The switch shows in the printout of the record in memory. Without "-p" the module keeps 221
    // as it was, as the next check requires.
    EXPECT_EQ(RunLines({"-SDisCec", "-v"}, folder), Join({ProgressLines, info.Lines(), DumpLines(cecOff)}));
    EXPECT_EQ(TakeModule(folder).memory, module.memory);
}

TEST(OptionActions, FailedProgrammingIsNeverReportedAsSuccess)
{
    const Firmware firmware = TxFirmware();
    const std::vector<uint8_t> merged = MergedRecord(sim::SimModule::TxModule().memory[EepromRegion], firmware.record);
    Information loadedInfo = TxInformation();
    loadedInfo.mode = "Normal_High_Speed_Diag.";
    loadedInfo.userId = "02.05.00.01";

    // The user-ID lines have switched the stream to upper case.
    const Transcript load = Join({{"Total Programmable Regions Reported by Device:  3"},
                                  firmware.ImportLines(),
                                  {"Previous User ID was:  01.03.00.03", "New User ID is:  02.05.00.01"}});
    // 0XC3 is firmware.program[0] (0 * 29 + 0xC3). The device side is whatever the stuck byte
    // reads back. Upper case follows from the user-ID lines printed earlier in the same run.
    const Transcript programMismatch = {"Device:  0XBHex:  0XC3", "Failed verify at address:  0X1000", ProgramFailure};
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "program byte that will not program, -v" : "program byte that will not program");
        sim::SimModule module = sim::SimModule::TxModule();
        // A stuck byte at ProgramStart makes the program verify fail at its first address, 0x1000.
        module.config.stuckBytes = {ProgramStart};
        std::string folder = ModuleFolder("stuckprogram", module);
        std::string path = WriteFirmware(folder, "fw.hex", firmware);
        // With "-v" the failure is followed by the printout of the merged record in memory, not of
        // the module.
        if (verbose)
            EXPECT_EQ(RunLines({"-f", path, "-p", "-v"}, folder),
                      Join({ProgressLines, load, programMismatch, loadedInfo.Lines(), DumpLines(merged)}));
        else
            EXPECT_EQ(RunLines({"-f", path, "-p"}, folder), Join({load, programMismatch}));
    }
    {
        SCOPED_TRACE("EEPROM byte that will not program");
        sim::SimModule module = sim::SimModule::TxModule();
        module.config.stuckBytes = {0xF00040};
        std::string folder = ModuleFolder("stuckeeprom", module);
        // This run prints no user-ID lines, so the same values appear in lower case.
        Transcript mismatch = {"Device:  0x80Hex:  0xaa", "Failed verify at address:  0xf00040", ProgramFailure};
        EXPECT_EQ(RunLines({"-WE", "0140AA", "-p"}, folder), mismatch);
        std::vector<uint8_t> edited = module.memory[EepromRegion];
        edited[0x40] = 0xAA;
        Information info = TxInformation();
        info.mode = "NOT VALID.";
        // The module still holds its old byte at 0xF00040 after the first run, so the second run
        // fails in the same way. The "-v" printout shows the edited record in memory.
        EXPECT_EQ(RunLines({"-v", "-WE", "0140AA", "-p"}, folder),
                  Join({ProgressLines, {"Write EEPROM Success."}, mismatch, info.Lines(), DumpLines(edited)}));
    }
}

}  // namespace
