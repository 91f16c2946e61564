/*
 * Exercises SimModule directly through Write and Read, without hidapi, to pin down the simulated
 * module's memory model, its answers and its faults. Reports are built with MakeReport; a program
 * report carries its data at the end of the 65 bytes, and a read-data answer right-aligns its
 * bytes at the end of the 64. The three constants are the start addresses of the default module's
 * program, EEPROM and user ID regions, which ByteAt maps onto memory[0], memory[1] and memory[2].
 * Faults are listed by report index counted from zero, and each strikes only the report at its
 * index.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimModule.h"

namespace {

using namespace sim;

const uint32_t ProgramStart = 0x001000;
const uint32_t EepromStart = 0xF00000;
const uint32_t UserIdStart = 0x200000;

// A program report with `data` right-aligned, as the link builds it.
sim::Report ProgramReport(uint32_t address, const std::vector<uint8_t>& data)
{
    // The size byte is the data's length, so the module takes exactly these bytes from the end of
    // the report.
    return MakeReport(CmdProgram, address, static_cast<uint8_t>(data.size()), data);
}

int Send(SimModule& module, const sim::Report& report)
{
    // Returns Write's count: 65 when the report is taken, 0 when it is held back, and -1 when a
    // fault or failure refuses it.
    return module.Write(report.data(), report.size());
}

struct Answer {
    int result = 0;
    // Room for 65 bytes; answers come back as 64, with the command echo at byte 0.
    std::array<uint8_t, 65> bytes{};
};

Answer Receive(SimModule& module)
{
    Answer answer;
    answer.result = module.Read(answer.bytes.data(), answer.bytes.size());
    return answer;
}

Answer ReadData(SimModule& module, uint32_t address, uint8_t size)
{
    // A request that is not taken fails the test, but the read still happens, so a missing answer
    // shows as result 0.
    EXPECT_GT(Send(module, MakeReport(CmdGetData, address, size)), 0);
    return Receive(module);
}

TEST(SimModuleDefaults, TxAndRxRecordsCarryTheirIdentity)
{
    struct Case {
        SimModule module;
        std::string label;
        std::string serial;
        uint8_t userIdFirst;
    };
    // The user ID's first location is 0 for TX and 8 for RX, the values UserIdData reads as those
    // kinds.
    Case cases[] = {{SimModule::TxModule(), "OLM4K-TX-0412", "K7Q3M9X2P4", 0},
                    {SimModule::RxModule(), "OLM4K-RX-0412", "R5T8W2N6C1", 8}};
    for (Case& c : cases) {
        SimModule& m = c.module;
        ASSERT_EQ(m.config.regions.size(), 3u);
        ASSERT_EQ(m.memory.size(), 3u);
        EXPECT_EQ(m.memory[0].size(), 0xF000u);
        const std::vector<uint8_t>& ee = m.memory[1];
        ASSERT_EQ(ee.size(), 256u);
        // Both strings end in 0x0D, which is checked just after each one.
        EXPECT_EQ(std::string(ee.begin() + 192, ee.begin() + 192 + c.label.size()), c.label);
        EXPECT_EQ(ee[192 + c.label.size()], 0x0D);
        EXPECT_EQ(std::string(ee.begin() + 224, ee.begin() + 224 + c.serial.size()), c.serial);
        EXPECT_EQ(ee[224 + c.serial.size()], 0x0D);
        EXPECT_EQ(ee[220], 'T');
        EXPECT_EQ(ee[221], 0xFF);
        EXPECT_EQ(ee[64], 0x80);
        EXPECT_EQ(ee[0], 0xE2);
        EXPECT_EQ(ee[255], 0xCF);
        EXPECT_EQ(std::string(ee.begin() + 216, ee.begin() + 220), std::string(4, '\xFF'));
        EXPECT_EQ(m.memory[2], (std::vector<uint8_t>{c.userIdFirst, 1, 0, 3, 0, 0, 0, 3}));
        // The first program byte holds data while offset 0x2000 is erased, so the default program
        // is shorter than its region.
        EXPECT_NE(m.memory[0][0], 0xFF);
        EXPECT_EQ(m.memory[0][0x2000], 0xFF);
        // In the default family one program address is one byte, so ProgramStart + 0x1FFF lands on
        // offset 0x1FFF.
        EXPECT_EQ(*m.ByteAt(ProgramStart + 0x1FFF), m.memory[0][0x1FFF]);
    }
}

TEST(SimModuleMemory, ByteAtMapsAddressesByFamilyAndCapsHugeRegions)
{
    SimModule m = SimModule::TxModule();
    // Family 2 doubles program storage: the default region of 0xF000 addresses takes 0x1E000 bytes
    // and ProgramStart + 3 maps to byte 6, while the EEPROM keeps one byte per address.
    m.config.family = 2;
    // A region of 0x10000000 addresses is stored only up to 16 MiB; under family 2, address start
    // + 8 MiB would be byte 16 MiB, just beyond that.
    m.config.regions.push_back({1, 0x10000000, 0x10000000});
    m.ResetMemory();
    EXPECT_EQ(m.memory[0].size(), 0x1E000u);  // two bytes per program address
    EXPECT_EQ(m.memory[3].size(), 16u * 1024 * 1024);
    int region = -1;
    EXPECT_EQ(m.ByteAt(ProgramStart + 3, &region), &m.memory[0][6]);
    EXPECT_EQ(region, 0);
    EXPECT_EQ(m.ByteAt(EepromStart + 3, &region), &m.memory[1][3]);
    EXPECT_EQ(region, 1);
    EXPECT_EQ(m.ByteAt(ProgramStart - 1), nullptr);
    EXPECT_EQ(m.ByteAt(ProgramStart + 0xF000), nullptr);
    EXPECT_EQ(m.ByteAt(0x10000000 + 8 * 1024 * 1024), nullptr);  // beyond the stored part

    // Reads beyond the stored part give 0xFF and writes there are ignored.
    m.config.family = 1;
    m.ResetMemory();
    // Under family 1 the stored part ends at start + 16 MiB, so of the two bytes written at beyond
    // - 1 only the first lands.
    uint32_t beyond = 0x10000000 + 16 * 1024 * 1024;
    Send(m, ProgramReport(beyond - 1, {0x00, 0x00}));
    Answer a = ReadData(m, beyond - 1, 2);
    // The two bytes asked for are right-aligned at 62 and 63.
    EXPECT_EQ(a.bytes[62], 0x00);
    EXPECT_EQ(a.bytes[63], 0xFF);
}

TEST(SimModuleMemory, FlashOnlyClearsBitsEraseRestoresItEepromTakesBytesAsGiven)
{
    SimModule m = SimModule::TxModule();
    std::vector<uint8_t> eeBefore = m.memory[1];
    // Erase clears the program and user ID regions to 0xFF but leaves the EEPROM as it was.
    ASSERT_GT(Send(m, MakeReport(CmdErase)), 0);
    EXPECT_EQ(m.memory[0], std::vector<uint8_t>(0xF000, 0xFF));
    EXPECT_EQ(m.memory[2], std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(m.memory[1], eeBefore);

    // Flash keeps the AND of the old and new bytes: 0xF0 then 0x0F gives 0x00, while 0x3C then
    // 0xFF keeps 0x3C.
    Send(m, ProgramReport(ProgramStart + 0x10, {0xF0, 0x3C}));
    Send(m, ProgramReport(ProgramStart + 0x10, {0x0F, 0xFF}));
    EXPECT_EQ(m.memory[0][0x10], 0x00);
    EXPECT_EQ(m.memory[0][0x11], 0x3C);
    // The user ID region behaves as flash too: 0x08 & 0xF1 = 0x00.
    Send(m, ProgramReport(UserIdStart, {0x08, 0x01}));
    Send(m, ProgramReport(UserIdStart, {0xF1, 0xFF}));
    EXPECT_EQ(m.memory[2][0], 0x00);
    EXPECT_EQ(m.memory[2][1], 0x01);
    Send(m, ProgramReport(EepromStart + 5, {0x12, 0xFF, 0x00}));
    // EEPROM bytes are replaced outright: byte 6 goes from 0xFF to 0xAB.
    Send(m, ProgramReport(EepromStart + 6, {0xAB}));
    EXPECT_EQ(m.memory[1][5], 0x12);
    EXPECT_EQ(m.memory[1][6], 0xAB);
    EXPECT_EQ(m.memory[1][7], 0x00);

    // The data are the last bytes of the report, not the first of the data area.
    sim::Report misplaced = MakeReport(CmdProgram, ProgramStart, 1);
    // With size 1 the data byte is read from index 64 and the 0x00 at index 7 is ignored, so the
    // erased byte stays 0xFF.
    misplaced[7] = 0x00;
    misplaced[64] = 0xFF;
    Send(m, misplaced);
    EXPECT_EQ(m.memory[0][0], 0xFF);
    ASSERT_GT(Send(m, MakeReport(CmdErase)), 0);
    EXPECT_EQ(m.memory[0][0x10], 0xFF);
    EXPECT_EQ(m.memory[1][5], 0x12);
}

TEST(SimModuleAnswers, ReadDataRightAlignsTheCountAskedAndFillsOutsideWithFF)
{
    SimModule m = SimModule::TxModule();
    Answer a = ReadData(m, EepromStart + 192, 5);
    // The checks show the layout: the command echo at 0, the address from byte 1 low byte first
    // (0xF000C0 gives 0xC0 at 1 and 0xF0 at 3), the count at 5, and data ending at byte 63 with
    // zeros before it.
    ASSERT_EQ(a.result, 64);
    EXPECT_EQ(a.bytes[0], 7);
    EXPECT_EQ(a.bytes[1], 0xC0);
    EXPECT_EQ(a.bytes[3], 0xF0);
    EXPECT_EQ(a.bytes[5], 5);
    EXPECT_EQ(std::string(a.bytes.begin() + 59, a.bytes.begin() + 64), "OLM4K");
    EXPECT_EQ(a.bytes[58], 0);
    EXPECT_EQ(Receive(m).result, 0);  // one answer per request

    // Asking for 10 bytes from offset 250 puts offsets 250 to 255 at bytes 54 to 59 and fills the
    // four addresses past the region with 0xFF.
    a = ReadData(m, EepromStart + 250, 10);  // runs past the EEPROM's end
    EXPECT_EQ(a.bytes[54], m.memory[1][250]);
    EXPECT_EQ(a.bytes[59], m.memory[1][255]);
    EXPECT_EQ(a.bytes[60], 0xFF);
    EXPECT_EQ(a.bytes[63], 0xFF);

    // The count is cut to 58, the size of the data area from byte 6 to 63, so offsets 0 to 57 fill
    // it.
    a = ReadData(m, ProgramStart, 200);  // more than a packet holds
    EXPECT_EQ(a.bytes[5], 58);
    EXPECT_EQ(a.bytes[6], m.memory[0][0]);
    EXPECT_EQ(a.bytes[63], m.memory[0][57]);

    // Family 4 also stores two bytes per program address, so ProgramStart + 1 reads offsets 2 and
    // 3.
    m.config.family = 4;
    m.ResetMemory();
    m.memory[0][2] = 0x11;
    m.memory[0][3] = 0x22;
    a = ReadData(m, ProgramStart + 1, 2);
    EXPECT_EQ(a.bytes[62], 0x11);
    EXPECT_EQ(a.bytes[63], 0x22);
}

TEST(SimModuleAnswers, QueryListsRegionsThenEndMarker)
{
    SimModule m = SimModule::TxModule();
    ASSERT_GT(Send(m, MakeReport(CmdQuery)), 0);
    Answer a = Receive(m);
    ASSERT_EQ(a.result, 64);
    // Bytes 0 to 2 are the echo, 58 and 1. Then come nine-byte records of type, address and
    // length, each four bytes low first: type 1 at 0x1000 of 0xF000, type 2 at 0xF00000 of 0x100,
    // and type 4 at 0x200000 of 8. The 0xFF end marker follows.
    const uint8_t head[] = {2,    58,   1,    1,    0x00, 0x10, 0x00, 0x00, 0x00, 0xF0, 0x00,
                            0x00, 2,    0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x00, 4,
                            0x00, 0x00, 0x20, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(std::memcmp(a.bytes.data(), head, sizeof head), 0);
    for (size_t i = sizeof head; i < 57; ++i)
        EXPECT_EQ(a.bytes[i], 0) << i;
    // The marker byte sits at 57 whatever the number of records.
    EXPECT_EQ(a.bytes[57], 0xA5);

    m.config.regions.assign(6, sim::Region{sim::RegionConfig, 0x300000, 4});
    Send(m, MakeReport(CmdQuery));
    a = Receive(m);
    // The sixth record starts at 3 + 5*9 = 48 and ends at 56, leaving no byte for the end marker
    // before 57.
    EXPECT_EQ(a.bytes[3 + 45], sim::RegionConfig);  // sixth record, no end marker
    EXPECT_EQ(a.bytes[57], 0xA5);

    Send(m, MakeReport(CmdExtendedQuery));
    a = Receive(m);
    EXPECT_EQ(a.result, 64);
    EXPECT_EQ(a.bytes[0], CmdExtendedQuery);
    for (uint8_t command :
         {CmdLockUnlockConfig, CmdErase, CmdProgram, CmdProgramComplete, CmdReset, CmdSignFlash, uint8_t{0x42}}) {
        EXPECT_GT(Send(m, MakeReport(command)), 0);
        EXPECT_EQ(Receive(m).result, 0) << int(command);
    }
    // Two queries, the extended query and seven silent commands make ten: every taken report is
    // logged, whether it is answered or not.
    EXPECT_EQ(m.reportLog.size(), 10u);
    EXPECT_EQ(sim::ReportCommand(m.reportLog[2]), CmdExtendedQuery);
}

TEST(SimModuleMemory, StuckBytesKeepTheirValueAndDriftBytesCountProgramCompletes)
{
    SimModule m = SimModule::TxModule();
    // Stuck bytes ignore both erase and program; a drift byte rises by one at each
    // program-complete, wrapping as a byte.
    m.config.stuckBytes = {ProgramStart + 1, EepromStart + 2};
    m.config.driftBytes = {EepromStart + 3};
    uint8_t stuckProgram = m.memory[0][1];
    uint8_t drifting = m.memory[1][3];
    Send(m, MakeReport(CmdErase));
    EXPECT_EQ(m.memory[0][0], 0xFF);
    EXPECT_EQ(m.memory[0][1], stuckProgram);
    Send(m, ProgramReport(ProgramStart, {0x00, 0x00, 0x00}));
    Send(m, ProgramReport(EepromStart + 2, {0x55}));
    EXPECT_EQ(m.memory[0][1], stuckProgram);
    EXPECT_EQ(m.memory[0][2], 0x00);
    // The stuck EEPROM byte is compared with a fresh TX module's byte, since the 0x55 written to
    // it must not land.
    EXPECT_EQ(m.memory[1][2], SimModule::TxModule().memory[1][2]);
    EXPECT_EQ(m.memory[1][3], drifting);
    Send(m, MakeReport(CmdProgramComplete));
    Send(m, MakeReport(CmdProgramComplete));
    EXPECT_EQ(m.memory[1][3], static_cast<uint8_t>(drifting + 2));
}

// A session of five queries, the third (index 2) carrying the fault.
struct FaultCase {
    const char* name;
    FaultKind kind;
    // The fault's parameter: the echo byte for wrong_echo, the count for bad_count.
    int value;
    int writeResult;  // of report 2
    int readResult;   // of the answer to report 2
    int echo;         // byte 0 of that answer, -1: none read
};

TEST(SimModuleFaults, EachFaultFiresAtItsIndexOnly)
{
    const FaultCase cases[] = {
        {"write_error", FaultKind::WriteError, 0, -1, 0, -1},
        {"read_error", FaultKind::ReadError, 0, 65, -1, -1},
        {"no_answer", FaultKind::NoAnswer, 0, 65, 0, -1},
        {"wrong_echo", FaultKind::WrongEcho, 9, 65, 64, 9},
        {"bad_count (no effect on a query)", FaultKind::BadCount, 200, 65, 64, 2},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimModule m = SimModule::TxModule();
        // Each fault is given as kind, report index and value; index 2 is the third report sent.
        m.config.faults = {{c.kind, 2, c.value}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Send(m, MakeReport(CmdQuery)), 65);
            Answer a = Receive(m);
            EXPECT_EQ(a.result, 64);
            EXPECT_EQ(a.bytes[0], 2);
        }
        // write_error refuses the report, so it is not logged and no answer waits: the log stays
        // at two.
        EXPECT_EQ(Send(m, MakeReport(CmdQuery)), c.writeResult);
        Answer a = Receive(m);
        EXPECT_EQ(a.result, c.readResult);
        if (c.echo >= 0) {
            EXPECT_EQ(a.bytes[0], c.echo);
        }
        // No fault leaves a second answer queued.
        EXPECT_EQ(Receive(m).result, 0);
        if (c.writeResult < 0) {
            EXPECT_EQ(m.reportLog.size(), 2u);
            continue;
        }
        EXPECT_EQ(m.reportLog.size(), 3u);
        // The report after the faulty one is answered normally, so the fault fires only once.
        EXPECT_EQ(Send(m, MakeReport(CmdQuery)), 65);
        a = Receive(m);
        EXPECT_EQ(a.result, 64);
        EXPECT_EQ(a.bytes[0], 2);
    }
}

TEST(SimModuleFaults, BadCountSetsTheCountAndKeepsTheDataRightAligned)
{
    SimModule m = SimModule::TxModule();
    // The faults sit at indexes 1 and 2; the first ReadData is report 0 and is answered normally.
    m.config.faults = {{FaultKind::BadCount, 1, 3}, {FaultKind::BadCount, 2, 255}};
    Answer a = ReadData(m, EepromStart + 192, 5);
    EXPECT_EQ(a.bytes[5], 5);
    a = ReadData(m, EepromStart + 192, 5);
    // The count byte becomes 3, and only three data bytes fill the packet, still ending at byte
    // 63.
    EXPECT_EQ(a.bytes[5], 3);
    EXPECT_EQ(std::string(a.bytes.begin() + 61, a.bytes.begin() + 64), "OLM");
    EXPECT_EQ(a.bytes[60], 0);
    a = ReadData(m, ProgramStart, 58);
    EXPECT_EQ(a.bytes[0], 7);
    // With a count of 255 the data still end at byte 63, now holding offset 254, so byte 6 holds
    // offset 254 - 57 = 197: the packet shows the last 58 of the 255 bytes.
    EXPECT_EQ(a.bytes[5], 255);
    EXPECT_EQ(a.bytes[63], m.memory[0][254]);
    EXPECT_EQ(a.bytes[6], m.memory[0][197]);
}

TEST(SimModuleFaults, WriteZeroHoldsTheReportBackThenTakesItOnce)
{
    SimModule m = SimModule::TxModule();
    // WriteZero at index 1 with value 3: the second report is refused with 0 three times, then
    // taken on the fourth try.
    m.config.faults = {{FaultKind::WriteZero, 1, 3}};
    sim::Report erase = MakeReport(CmdErase);
    EXPECT_EQ(Send(m, erase), 65);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Send(m, MakeReport(CmdQuery)), 0);
    // Only the erase is logged while the query is held back.
    EXPECT_EQ(m.reportLog.size(), 1u);
    EXPECT_EQ(Send(m, MakeReport(CmdQuery)), 65);
    EXPECT_EQ(Receive(m).bytes[0], 2);
    EXPECT_EQ(Send(m, MakeReport(CmdQuery)), 65);
    // The index counts taken reports, not Write calls, so the query after the one held back is
    // report 2 and is not affected; the log holds the erase and two queries.
    EXPECT_EQ(m.reportLog.size(), 3u);

    SimModule stuck = SimModule::TxModule();
    // A value of -1 holds the report back without end.
    stuck.config.faults = {{FaultKind::WriteZero, 0, -1}};
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Send(stuck, MakeReport(CmdQuery)), 0);
    EXPECT_TRUE(stuck.reportLog.empty());
    // A report that was never taken leaves nothing to read.
    EXPECT_EQ(Receive(stuck).result, 0);
}

}  // namespace
