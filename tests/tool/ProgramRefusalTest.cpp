/*
 * Checks, for each row of a parameter table, which reason ReasonToRefuseProgramming gives and that
 * WriteDevice acts on it. Each row first reshapes the simulated module and may inject a fault at a
 * chosen report index. The fixture then queries the module and reads it back, and the row's before
 * step may change the image or load a file. Output is cleared and the report count noted, so the
 * checks see only what "-p" did. A refusal must print nothing, send no new command and set
 * failureDetected, while None must send at least one report.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "CaseName.h"
#include "ModuleFixture.h"
#include "ProgramRefusal.h"
#include "ToolRun.h"

namespace {

// Report indexes of the small module's first read-back: query, extended query,
// program memory (two requests), the record (five), the user ID.
const int FirstProgramRead = 2;
// Reports are counted from 0: query 0, extended query 1, program memory 2 and 3, the record 4 to
// 8, so the user ID read is report 9.
const int UserIdRead = 9;
// This index lies past the ten reports of the first read-back, so a fault here can only hit a
// later read, which the rows using it get from a before step that loads a file.
const int RestoreEepromRead = 12;
// In an EEPROM-only run program memory is not read.
const int EepromOnlyFirstEepromRead = 2;
// Without the two program-memory reads the record takes reports 2 to 6, so the user ID read moves
// from 9 to 7.
const int EepromOnlyUserIdRead = 7;

// Puts text into fw.hex inside a temporary folder made for tag and returns what WriteFile returns,
// the value that LoadFile is later given.
std::string FirmwareFile(const std::string& tag, const std::string& text)
{
    return testsupport::WriteFile(testsupport::MakeTempFolder(tag), "fw.hex", text);
}

// RX firmware for the TX module: refused by the TX/RX check.
std::string RxFirmwareFile()
{
    return FirmwareFile("rxfile", testsupport::HexRecord(0, 0x1000, {1, 2, 3, 4}) + "\n" +
                                      testsupport::HexRecord(4, 0, {0x00, 0x20}) + "\n" +
                                      testsupport::HexRecord(0, 0, {0x08, 0x01}) + "\n" +
                                      testsupport::HexRecord(1, 0, {}) + "\n");
}

// Program bytes, then a line that is no record.
std::string BrokenFirmwareFile()
{
    // The second line is text, not a record; the BrokenFile rows load this file to reach the
    // image-holds-refused-file reason when the record is not read back again.
    return FirmwareFile("broken", testsupport::HexRecord(0, 0x1000, {1, 2, 3, 4}) + "\ngarbage\n");
}

// One row of the table; the same noFlash value is handed to Query, ReasonToRefuseProgramming and
// WriteDevice.
struct RefusalCase {
    const char* name;
    std::function<void(sim::SimModule&)> shape;  // the module before the run
    bool noFlash;
    std::function<void()> before;  // what the run does between the read-back and "-p"
    // None means the write must go ahead and send at least one report; any other value means it
    // must send none.
    ProgramRefusal expected;
};

// Lets GoogleTest print a row by its name instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

// Makes report number index come back with a bad count, which the NotReadBack rows use to make one
// read-back fail.
void Fault(sim::SimModule& module, int index)
{
    module.config.faults.push_back({sim::FaultKind::BadCount, index, 0});
}

// Row step that changes nothing after the read-back.
void Nothing() {}

class RefusalTest : public ModuleTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        // Cutting program memory to 0x40 bytes keeps the report indexes above small; ResetMemory
        // must follow so memory is rebuilt at the new length.
        module.config.regions[0].length = 0x40;
        module.ResetMemory();
    }
};

// Every reason is decided before anything is sent: a refused "-p" sends no
// report at all, prints nothing of its own and counts as failed.
TEST_P(RefusalTest, ReasonIsDecidedBeforeAnyReport)
{
    const RefusalCase& c = GetParam();
    // The row's shape only edits the config; the ResetMemory after it rebuilds memory to match, as
    // in SetUp.
    c.shape(module);
    module.ResetMemory();
    Query(c.noFlash);
    c.before();
    ClearOutput();
    // Reports sent from here on belong to "-p" alone, which is what Commands(reportsBefore) then
    // lists.
    const size_t reportsBefore = module.reportLog.size();

    // The reason is asked before the write; had asking sent a report, the empty command list
    // checked below would fail.
    EXPECT_EQ(ReasonToRefuseProgramming(c.noFlash), c.expected);
    WriteDevice(c.noFlash);

    if (c.expected == ProgramRefusal::None) {
        // For accepted rows only the fact that something was sent is checked.
        EXPECT_GT(module.reportLog.size(), reportsBefore);
        return;
    }
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_EQ(Commands(reportsBefore), std::vector<std::string>{});
    EXPECT_TRUE(failureDetected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ProgramRefusal, RefusalTest,
    ::testing::Values(
        RefusalCase{"WholeModule", [](sim::SimModule&) {}, false, Nothing, ProgramRefusal::None},
        RefusalCase{"EepromOnlyRun", [](sim::SimModule&) {}, true, Nothing, ProgramRefusal::None},
        RefusalCase{"ProgramMemoryNotReadBack", [](sim::SimModule& m) { Fault(m, FirstProgramRead); }, false,
                    Nothing, ProgramRefusal::ErasedRegionNotReadBack},
        RefusalCase{"UserIdNotReadBack", [](sim::SimModule& m) { Fault(m, UserIdRead); }, false, Nothing,
                    ProgramRefusal::ErasedRegionNotReadBack},
        // Nothing is erased without a firmware file, so the record may still be programmed.
        RefusalCase{"UserIdNotReadBackInAnEepromOnlyRun", [](sim::SimModule& m) { Fault(m, EepromOnlyUserIdRead); },
                    true, Nothing, ProgramRefusal::None},
        RefusalCase{"ProgramMemoryPastTheTopOfTheAddressSpace",
                    [](sim::SimModule& m) {
                        // 0xFFFFF000 plus 0x2000 is 0x100001000, past the top of a 32-bit address,
                        // so this range cannot be read back whole.
                        m.config.regions[0].address = 0xFFFFF000;
                        m.config.regions[0].length = 0x2000;
                    },
                    false, Nothing, ProgramRefusal::ErasedRegionNotReadBack},
        RefusalCase{"UserIdPastTheTopOfTheAddressSpace",
                    [](sim::SimModule& m) { m.config.regions[2].address = 0xFFFFFFFC; }, false, Nothing,
                    ProgramRefusal::ErasedRegionNotReadBack},
        RefusalCase{"RangeWithoutBuffer", [](sim::SimModule&) {}, false,
                    [] { std::next(hexData->ranges.begin())->buffer.reset(); }, ProgramRefusal::RangeWithoutBuffer},
        RefusalCase{"PacketOfOneByteOnFamilyOne", [](sim::SimModule& m) { m.config.bytesPerPacket = 1; }, false,
                    Nothing, ProgramRefusal::PacketTooSmall},
        RefusalCase{"PacketOfTwoBytesOnFamilyTwo",
                    [](sim::SimModule& m) {
                        // Together with the rows around it: one byte on family 1, two on family 2
                        // and three on family 3 are all refused as too small.
                        m.config.family = 2;
                        m.config.bytesPerPacket = 2;
                    },
                    false, Nothing, ProgramRefusal::PacketTooSmall},
        RefusalCase{"PacketOfThreeBytesOnFamilyThree",
                    [](sim::SimModule& m) {
                        m.config.family = 3;
                        m.config.bytesPerPacket = 3;
                    },
                    false, Nothing, ProgramRefusal::PacketTooSmall},
        RefusalCase{"PacketOfOneWordOnFamilyThree",
                    [](sim::SimModule& m) {
                        // Four bytes on family 3 is accepted, the same size the verify tests use
                        // as one family-3 word.
                        m.config.family = 3;
                        m.config.bytesPerPacket = 4;
                    },
                    false, Nothing, ProgramRefusal::None},
        // The link refuses the record's range by itself there, and nothing was erased.
        RefusalCase{"PacketOfOneByteInAnEepromOnlyRun", [](sim::SimModule& m) { m.config.bytesPerPacket = 1; }, true,
                    Nothing, ProgramRefusal::None},
        RefusalCase{"UnreadRecordInAnEepromOnlyRun", [](sim::SimModule& m) { Fault(m, EepromOnlyFirstEepromRead); },
                    true, Nothing, ProgramRefusal::NothingToProgram},
        RefusalCase{"MapWithoutRanges",
                    [](sim::SimModule& m) { m.config.faults.push_back({sim::FaultKind::WrongEcho, 0, 0}); }, false,
                    Nothing, ProgramRefusal::NothingToProgram},
        RefusalCase{"RefusedFileNotReadBackAgain", [](sim::SimModule& m) { Fault(m, RestoreEepromRead); }, false,
                    [] { LoadFile(RxFirmwareFile()); }, ProgramRefusal::ImageHoldsRefusedFile},
        RefusalCase{"RefusedFileReadBackAgain", [](sim::SimModule&) {}, false, [] { LoadFile(RxFirmwareFile()); },
                    ProgramRefusal::None},
        RefusalCase{"BrokenFileNotReadBackAgain", [](sim::SimModule& m) { Fault(m, RestoreEepromRead); }, false,
                    [] { LoadFile(BrokenFirmwareFile()); }, ProgramRefusal::ImageHoldsRefusedFile},
        RefusalCase{"BrokenFileReadBackAgain", [](sim::SimModule&) {}, false, [] { LoadFile(BrokenFirmwareFile()); },
                    ProgramRefusal::None}),
    testsupport::CaseName());
// clang-format on

}  // namespace
