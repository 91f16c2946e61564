// Whole runs in-process: whichever way a run ends, it lets go of the device.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ModuleFixture.h"
#include "ToolRun.h"

namespace {

struct RunPath {
    const char* name;
    std::vector<std::string> args;  // "{file}" stands for a firmware file that loads
    std::vector<sim::Fault> faults;
    bool present;
    bool openFails;
    bool talksToTheModule;  // the link was open and reports reached the module
    std::string shows;      // a line that tells which way the run went
};

void PrintTo(const RunPath& c, std::ostream* out)
{
    *out << c.name;
}

class RunFrameTest : public ModuleTest, public ::testing::WithParamInterface<RunPath> {};

TEST_P(RunFrameTest, EveryRunThatOpenedTheLinkClosesIt)
{
    const RunPath& c = GetParam();
    module.config.present = c.present;
    module.config.openFails = c.openFails;
    module.config.faults = c.faults;
    const std::string folder = testsupport::MakeTempFolder("runpath");
    const std::string file = testsupport::WriteFile(folder, "fw.hex",
                                                    testsupport::HexRecord(0, 0x1000, {0x12, 0x34}) + "\n" +
                                                        testsupport::HexRecord(1, 0, {}) + "\n");
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
        if (arg == "{file}")
            arg = file;

    const Lines printed = testsupport::Lines(RunWhole(args).out);

    EXPECT_EQ(!module.reportLog.empty(), c.talksToTheModule);
    EXPECT_NE(std::find(printed.begin(), printed.end(), c.shows), printed.end()) << c.shows;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Run, RunFrameTest,
    ::testing::Values(
        RunPath{"Help", {"-h"}, {}, true, false, false, " '-h'                        Display this list."},
        RunPath{"NoModule", {"-i"}, {}, false, false, false,
                "Device Not Detected.  Verify device is attached and in firmware update mode."},
        RunPath{"OpenFails", {"-v"}, {}, true, true, false, "Unable to open device."},
        RunPath{"Dump", {"-d"}, {}, true, false, true, "EEPROM dump complete."},
        RunPath{"Information", {"-i"}, {}, true, false, true, "TX Module detected."},
        RunPath{"FileOptionWithoutName", {"-f"}, {}, true, false, true, " -f option specified with no filename."},
        RunPath{"FileThatDoesNotOpen", {"-f", "missing.hex"}, {}, true, false, true,
                "Error:  Could not open file:  missing.hex"},
        RunPath{"EepromOnlyProgram", {"-p", "-SDisCec", "-v"}, {}, true, false, true,
                "Module Erase, Program, Verify Completed Successfully."},
        RunPath{"FirmwareProgram", {"-f", "{file}", "-p", "-v"}, {}, true, false, true,
                "Module Erase, Program, Verify Completed Successfully."},
        // The link closes itself after a failed write or read; the run closes nothing twice.
        RunPath{"QueryWriteFails", {"-v"}, {{sim::FaultKind::WriteError, 0, 0}}, true, false, false,
                "Unable to communicate the device."},
        RunPath{"QueryEchoWrong", {"-i"}, {{sim::FaultKind::WrongEcho, 0, 0}}, true, false, true,
                "Unable to communicate the device."},
        RunPath{"ReadBackFails", {"-p"}, {{sim::FaultKind::ReadError, 2, 0}}, true, false, true,
                "Module Programming failed."},
        // The query, its extended query, 1060 reads of program memory, 5 of the record, 1 of the user ID.
        RunPath{"EraseFails", {"-f", "{file}", "-p"}, {{sim::FaultKind::WriteError, 1068, 0}}, true, false, true,
                "Erase Failed."}),
    testsupport::CaseName());
// clang-format on

}  // namespace
