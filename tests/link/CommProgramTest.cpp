/*
 * Checks Comm::Program, which writes a buffer to device memory in CmdProgram packets and closes
 * with a CmdProgramComplete report. A table fixes, for each case, the packet size, bytes per
 * address and per word, family, and whether blank packets may be skipped. It also lists the exact
 * reports the simulated module must log. Further tests cover an empty range, parameter checks that
 * run before the connection check, and send failures that stop the run and close the link.
 */
#include "LinkFixture.h"
#include "TransferData.h"

namespace {

using Reports = std::vector<sim::Report>;

// Short names so the table rows stay readable.
const uint8_t Program = Comm::CmdProgram;
const uint8_t Complete = Comm::CmdProgramComplete;

// A report with the command code, start address, byte count and data bytes.
sim::Report Packet(uint8_t command, uint32_t address, uint8_t size, const Bytes& tail)
{
    return MakeReport(command, address, size, tail);
}

// The closing program-complete command: everything but the code is zero.
const sim::Report ZeroedComplete = MakeReport(Comm::CmdProgramComplete);

// The data area is cut to whole words, as these cases show. With 58-byte packets and 4-byte words
// a packet holds 56 bytes, so 61 bytes go as 56 at 0x1000, then 5 at 0x1038. The last 5 are padded
// with 3 blank bytes to 8, a whole word count. At two bytes per address, 56 bytes advance the
// address by 28, to 0x101C.
struct ProgramCase {
    const char* name;
    uint8_t bytesPerPacket;
    uint8_t bytesPerAddress;
    uint8_t bytesPerWord;
    uint8_t family;
    bool skipBlankPackets;
    Bytes data;  // the range's bytes, starting at 0x1000
    Reports expected;
};

// Distinct non-blank bytes, so any misplaced or dropped byte shows up in the compared reports.
const Bytes A = Seq(120, 1);
const Bytes B = Seq(8, 100);
// Two 4-byte words, each blank except its fourth byte; family 2 ignores that byte and finds the
// packet blank.
const Bytes Word3Marked = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x12};

// A range that the erase blanked may skip its blank packets; any other range sends them all.
const bool SkipBlank = true;
// With SkipBlank, leading blank packets are skipped without a report. A blank packet after data is
// sent as CmdProgramComplete with count 0 at its address, and later data starts a new run. If that
// closes the range, no zeroed complete follows. With SendAll, blank packets go as ordinary
// CmdProgram data.
const bool SendAll = false;

// clang-format off
const ProgramCase ProgramCases[] = {
    {"full packet then short last packet with fill", 58, 1, 4, 1, SkipBlank, Slice(A, 0, 61),
     {Packet(Program, 0x1000, 56, Slice(A, 0, 56)), Packet(Program, 0x1038, 8, Slice(A, 56, 5) + Erased(3)),
      ZeroedComplete}},
    {"two bytes per address advance by half a packet", 58, 2, 4, 1, SkipBlank, Slice(A, 0, 112),
     {Packet(Program, 0x1000, 56, Slice(A, 0, 56)), Packet(Program, 0x101C, 56, Slice(A, 56, 56)), ZeroedComplete}},
    {"short packet of whole addresses", 58, 2, 4, 1, SkipBlank, Slice(A, 0, 62),
     {Packet(Program, 0x1000, 56, Slice(A, 0, 56)), Packet(Program, 0x101C, 8, Slice(A, 56, 6) + Erased(2)),
      ZeroedComplete}},
    {"single-byte words need no fill", 58, 1, 1, 1, SkipBlank, Slice(A, 0, 61),
     {Packet(Program, 0x1000, 58, Slice(A, 0, 58)), Packet(Program, 0x103A, 3, Slice(A, 58, 3)), ZeroedComplete}},
    {"two-byte words fill the data area", 58, 1, 2, 1, SkipBlank, Slice(A, 0, 58),
     {Packet(Program, 0x1000, 58, Slice(A, 0, 58)), ZeroedComplete}},
    {"blank packets between data", 8, 1, 2, 1, SkipBlank, Slice(A, 0, 8) + Erased(16) + B,
     {Packet(Program, 0x1000, 8, Slice(A, 0, 8)), Packet(Complete, 0x1008, 0, Erased(8)), Packet(Program, 0x1018, 8, B),
      ZeroedComplete}},
    {"leading blank packets are skipped", 8, 1, 2, 1, SkipBlank, Erased(16) + B,
     {Packet(Program, 0x1010, 8, B), ZeroedComplete}},
    {"all blank", 8, 1, 2, 1, SkipBlank, Erased(24), {ZeroedComplete}},
    {"data followed only by blanks", 8, 1, 2, 1, SkipBlank, B + Erased(16),
     {Packet(Program, 0x1000, 8, B), Packet(Complete, 0x1008, 0, Erased(8))}},
    {"blank short last packet closes the run", 8, 1, 2, 1, SkipBlank, B + Erased(3),
     {Packet(Program, 0x1000, 8, B), Packet(Complete, 0x1008, 0, Erased(4))}},
    {"family 2 ignores the fourth byte of each word", 8, 2, 4, 2, SkipBlank, Word3Marked, {ZeroedComplete}},
    {"other families look at every byte", 8, 2, 4, 1, SkipBlank, Word3Marked,
     {Packet(Program, 0x1000, 8, Word3Marked), ZeroedComplete}},
    {"family 2 still sends other bytes", 8, 2, 4, 2, SkipBlank, Bytes{0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
     {Packet(Program, 0x1000, 8, Bytes{0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), ZeroedComplete}},
    {"packet size above the data area, 4-byte words", 64, 1, 4, 1, SkipBlank, Slice(A, 0, 60),
     {Packet(Program, 0x1000, 56, Slice(A, 0, 56)), Packet(Program, 0x1038, 4, Slice(A, 56, 4)), ZeroedComplete}},
    {"packet size above the data area, 2-byte words", 255, 1, 2, 1, SkipBlank, Slice(A, 0, 60),
     {Packet(Program, 0x1000, 58, Slice(A, 0, 58)), Packet(Program, 0x103A, 2, Slice(A, 58, 2)), ZeroedComplete}},
    {"not erased: an all-blank range is sent in full", 8, 1, 2, 1, SendAll, Erased(24),
     {Packet(Program, 0x1000, 8, Erased(8)), Packet(Program, 0x1008, 8, Erased(8)),
      Packet(Program, 0x1010, 8, Erased(8)), ZeroedComplete}},
    {"not erased: a blank packet between data is sent as data", 8, 1, 2, 1, SendAll, Slice(A, 0, 8) + Erased(8) + B,
     {Packet(Program, 0x1000, 8, Slice(A, 0, 8)), Packet(Program, 0x1008, 8, Erased(8)), Packet(Program, 0x1010, 8, B),
      ZeroedComplete}},
    {"not erased: trailing blanks do not close the run in place", 8, 1, 2, 1, SendAll, B + Erased(11),
     {Packet(Program, 0x1000, 8, B), Packet(Program, 0x1008, 8, Erased(8)), Packet(Program, 0x1010, 4, Erased(4)),
      ZeroedComplete}},
    {"not erased: one blank packet amid a 256-byte range", 58, 1, 1, 1, SendAll,
     Slice(A, 0, 116) + Erased(58) + Seq(82, 7),
     {Packet(Program, 0x1000, 58, Slice(A, 0, 58)), Packet(Program, 0x103A, 58, Slice(A, 58, 58)),
      Packet(Program, 0x1074, 58, Erased(58)), Packet(Program, 0x10AE, 58, Slice(Seq(82, 7), 0, 58)),
      Packet(Program, 0x10E8, 24, Slice(Seq(82, 7), 58, 24)), ZeroedComplete}},
    {"not erased: family 2 sends a packet blank but for the fourth bytes", 8, 2, 4, 2, SendAll, Word3Marked,
     {Packet(Program, 0x1000, 8, Word3Marked), ZeroedComplete}},
    {"not erased: family 2 sends an all-blank packet", 8, 2, 4, 2, SendAll, Erased(8),
     {Packet(Program, 0x1000, 8, Erased(8)), ZeroedComplete}},
};
// clang-format on

}  // namespace

TEST_F(LinkTest, ProgramSendsTheRangeInPackets)
{
    for (const ProgramCase& c : ProgramCases) {
        SCOPED_TRACE(c.name);
        module.reportLog.clear();
        ClearOutput();
        Connect();
        Bytes data = c.data;
        // For example, 112 bytes at two bytes per address give an end of 0x1000 + 56.
        const uint32_t end = 0x1000 + static_cast<uint32_t>(data.size() / c.bytesPerAddress);

        EXPECT_EQ(comm.Program(0x1000, c.bytesPerPacket, c.bytesPerAddress, c.bytesPerWord, c.family, end, data.data(),
                               c.skipBlankPackets),
                  Comm::Success);
        EXPECT_EQ(module.reportLog, c.expected);
        EXPECT_EQ(Printed(), Lines{});
        // Padding for a short packet must not be written back into the caller's buffer.
        EXPECT_EQ(data, c.data);
        comm.close();
    }
}

// An end equal to the start sends nothing, not even the closing complete.
TEST_F(LinkTest, ProgramOfAnEmptyRangeSendsNothing)
{
    Connect();
    uint8_t byte = 0;
    EXPECT_EQ(comm.Program(0x1000, 58, 1, 2, 1, 0x1000, &byte, SendAll), Comm::Success);
    EXPECT_TRUE(module.reportLog.empty());
    EXPECT_EQ(Printed(), Lines{});
}

// Unlike GetData, Program checks its parameters before the connection, so both loops print the
// same error. A packet smaller than a word is 1 < 2 bytes, and a word wider than the data area is
// 60 > 58 bytes.
TEST_F(LinkTest, ProgramRefusesBadParametersConnectedOrNot)
{
    struct BadCall {
        const char* name;
        uint32_t address;
        uint8_t bytesPerPacket;
        uint8_t bytesPerAddress;
        uint8_t bytesPerWord;
        uint32_t endAddress;
        bool nullBuffer;
    };
    const BadCall calls[] = {
        {"no buffer", 0x1000, 58, 1, 2, 0x1010, true},
        {"no bytes per address", 0x1000, 58, 0, 2, 0x1010, false},
        {"start after end", 0x1011, 58, 1, 2, 0x1010, false},
        {"no bytes per word", 0x1000, 58, 1, 0, 0x1010, false},
        {"packet smaller than a word", 0x1000, 1, 1, 2, 0x1010, false},
        {"word wider than the data area", 0x1000, 64, 1, 60, 0x1010, false},
    };
    Bytes data = Seq(64);
    for (bool connected : {false, true}) {
        if (connected) {
            Connect();
        }
        for (const BadCall& call : calls) {
            SCOPED_TRACE(std::string(call.name) + (connected ? ", connected" : ", not connected"));
            ClearOutput();
            EXPECT_EQ(comm.Program(call.address, call.bytesPerPacket, call.bytesPerAddress, call.bytesPerWord, 1,
                                   call.endAddress, call.nullBuffer ? nullptr : data.data(), SkipBlank),
                      Comm::Failed);
            EXPECT_EQ(Printed(), Lines{"Bad parameters specified when calling program() funciton."});
        }
    }
    EXPECT_TRUE(module.reportLog.empty());
    // Refused parameters do not close a connected link.
    EXPECT_TRUE(comm.isConnected());
}

namespace {

// One failure row. The first packet always succeeds and the fault hits the second report. For
// Seq(58) that report is the closing complete, which prints only the write error, or nothing at
// the polling bound.
struct ProgramFailure {
    const char* name;
    sim::FaultKind kind;
    Bytes data;  // programmed from 0x1F46 with 58-byte packets; the second one starts at 0x1F80
    int result;
    Lines lines;
    bool staysOpen;
};

// clang-format off
const ProgramFailure ProgramFailures[] = {
    {"data packet", sim::FaultKind::WriteError, Seq(116), Comm::Failed,
     {"Write Failed.", "Error during program sending packet with address:  0x1f80"}, false},
    {"program complete in place of a blank packet", sim::FaultKind::WriteError, Seq(58) + Erased(58), Comm::Failed,
     {"Write Failed.", "Error during program sending packet with address:  0x1f80"}, false},
    {"closing program complete", sim::FaultKind::WriteError, Seq(58), Comm::Failed, {"Write Failed."}, false},
    {"data packet at the polling bound", sim::FaultKind::WriteZero, Seq(116), Comm::TimedOut,
     {"Error during program sending packet with address:  0x1f80"}, false},
    {"closing program complete at the polling bound", sim::FaultKind::WriteZero, Seq(58), Comm::TimedOut, {}, false},
};
// clang-format on

}  // namespace

TEST_F(LinkTest, ProgramStopsAtTheFirstFailedSend)
{
    for (const ProgramFailure& failure : ProgramFailures) {
        SCOPED_TRACE(failure.name);
        // Index 1 is the second report sent.
        module.config.faults = {{failure.kind, 1, -1}};
        module.reportLog.clear();
        ClearOutput();
        Connect();
        ShortPollBound();
        Bytes data = failure.data;
        const uint32_t end = 0x1F46 + static_cast<uint32_t>(data.size());

        EXPECT_EQ(comm.Program(0x1F46, 58, 1, 2, 1, end, data.data(), SkipBlank), failure.result);
        EXPECT_EQ(Printed(), failure.lines);
        EXPECT_EQ(comm.isConnected(), failure.staysOpen);
        // Only the first packet is logged; the failed report never reaches the module.
        EXPECT_EQ(module.reportLog, Reports{Packet(Program, 0x1F46, 58, Slice(data, 0, 58))});
        comm.close();
    }
}

// The failed write closes the link, so the same valid call made again returns NotConnected without
// printing.
TEST_F(LinkTest, ProgramAfterAFailureFindsTheLinkClosed)
{
    AddFault(sim::FaultKind::WriteError, 0);
    Connect();
    Bytes data = Seq(8);
    EXPECT_EQ(comm.Program(0x1000, 58, 1, 2, 1, 0x1008, data.data(), SkipBlank), Comm::Failed);
    ClearOutput();
    EXPECT_EQ(comm.Program(0x1000, 58, 1, 2, 1, 0x1008, data.data(), SkipBlank), Comm::NotConnected);
    EXPECT_EQ(Printed(), Lines{});
}
