/*
 * End-to-end checks of the tool's outer frame: help text, a module that is absent or fails to
 * open, and arguments that name no option. Each test builds a simulated module in a temporary
 * folder and runs the tool against that folder with RunOlmtool. It then compares stdout, stderr
 * and the exit status with the expected text. It also inspects the module that TakeModule returns,
 * checking its memory and its report log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ToolRun.h"

using namespace testsupport;

namespace {

std::string Golden(const std::string& name)
{
    // Opened in binary so the golden text keeps its exact line ends and compares byte for byte
    // with the captured output.
    std::ifstream file(std::string(OLM_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(RunFrame, HelpTextWithoutTouchingTheModule)
{
    // No arguments, a bare "-h", and "-h" placed among other options must all give the same help
    // text, so "-h" takes effect wherever it stands.
    const std::vector<std::vector<std::string>> argLists = {{}, {"-h"}, {"-p", "-f", "x.hex", "-h", "-v"}};
    for (const auto& args : argLists) {
        // A folder that does not exist: any hid call would make the simulated module create it.
        std::string folder = MakeTempFolder("help") + "/module";
        RunResult run = RunOlmtool(args, folder);
        EXPECT_EQ(run.out, Golden("help.txt"));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the help path looked for the module";
    }
}

TEST(RunFrame, AbsentModuleGivesOnlyTheDetectionLine)
{
    sim::SimModule module = sim::SimModule::TxModule();
    // With present false, the simulated module cannot be detected, so each run stops at detection.
    module.config.present = false;
    std::string folder = ModuleFolder("absent", module);
    // These lists include a programming run, and even that run prints only the detection line.
    for (const auto& args : std::vector<std::vector<std::string>>{{"-v"}, {"-i", "-v"}, {"-p", "-f", "fw.hex"}}) {
        RunResult run = RunOlmtool(args, folder);
        EXPECT_EQ(run.out, "Device Not Detected.  Verify device is attached and in firmware update mode.\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
    // An empty report log shows that no command reached the module.
    EXPECT_TRUE(TakeModule(folder).reportLog.empty());
}

TEST(RunFrame, FailedOpenPrintsItsLinesInOrderAndTheRunGoesOn)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.openFails = true;
    std::string folder = ModuleFolder("openfails", module);
    RunResult run = RunOlmtool({"-v"}, folder);
    // The final printout works on the record and user ID that were never read.
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  "Attempting to open device....",
                                  "Unable to open device.",
                                  "Device Attached.",
                                  "Connecting...",
                                  "Query not sent, device not connected.",
                                  "Vorlin       Lock Status:  OPEN",
                                  "EEPROM Data Not Available.",
                                  "USER ID is not available.",
                                  "EEPROM is not available.",
                              }));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // After the failed open, the queries and reads are refused before any report is sent.
    EXPECT_TRUE(TakeModule(folder).reportLog.empty());
}

TEST(RunFrame, ArgumentsThatNameNoOptionOnlyReadTheModule)
{
    sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("nooption", module);
    // None of these three arguments matches an option exactly, so the run only queries and reads,
    // and it prints nothing.
    RunResult run = RunOlmtool({"unknown", "-x", "-F"}, folder);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    sim::SimModule after = TakeModule(folder);
    // Memory compared with the module as built, so nothing was written.
    EXPECT_EQ(after.memory, module.memory);
    // Queried and read back; "-F" is not "-f", so program memory (from 0x1000) is not read.
    ASSERT_FALSE(after.reportLog.empty());
    EXPECT_EQ(sim::ReportCommand(after.reportLog.front()), sim::CmdQuery);
    bool recordRead = false;
    for (const sim::Report& report : after.reportLog) {
        const uint8_t command = sim::ReportCommand(report);
        EXPECT_TRUE(command == sim::CmdQuery || command == sim::CmdGetData || command == sim::CmdExtendedQuery)
            << sim::CommandName(command);
        const uint32_t address = sim::ReportAddress(report);
        EXPECT_FALSE(command == sim::CmdGetData && address < 0x10000) << "program memory read at " << address;
        recordRead = recordRead || (command == sim::CmdGetData && address == 0xF00000);
    }
    EXPECT_TRUE(recordRead);
}

}  // namespace
