/*
 * Checks Comm::GetData, which reads a device range by sending CmdGetData requests and copying each
 * answer's bytes into the caller's buffer. Each test sets the simulated module's family and
 * injected faults, connects, and reads into a GuardedBuffer. It then compares the request log with
 * the expected reports and the buffer with the module's memory. Guard bytes around and inside the
 * buffer show what was never written and catch writes outside the range.
 */
#include "LinkFixture.h"
#include "TransferData.h"

namespace {

using Reports = std::vector<sim::Report>;

// The request GetData should send: the address it starts at and how many bytes it asks for.
sim::Report Request(uint32_t address, uint8_t size)
{
    return MakeReport(sim::CmdGetData, address, size);
}

}  // namespace

// Every read here starts at 0x1000, so byte i of the buffer must match byte i of module.memory[0].
class GetDataTest : public LinkTest {
protected:
    // The module's program memory from 0x1000 on, as it holds it.
    Bytes ProgramMemory(size_t n) const { return Slice(module.memory[0], 0, n); }
};

// Requests never ask for more than 58 bytes. For 100 bytes at one byte per address, the first asks
// 58 at 0x1000 and the next 42 at 0x1000 + 58 = 0x103A. At two bytes per address, 58 bytes cover
// 29 addresses, so the second request starts at 0x101D. Packet sizes 64 and 255 are cut to 58.
// Size 7 stays 7 even though it is odd.
TEST_F(GetDataTest, ReadsTheRangeInPacketsOfAtMost58Bytes)
{
    struct ReadCase {
        const char* name;
        uint8_t family;
        uint8_t bytesPerPacket;
        uint8_t bytesPerAddress;
        uint32_t endAddress;
        std::vector<sim::Fault> answers;  // answers whose count differs from the request
        Reports expected;
    };
    // The device may answer with fewer bytes than asked; the next request starts after what it gave.
    const sim::Fault first40 = {sim::FaultKind::BadCount, 0, 40};
    // After a 40-byte answer the next request starts at 0x1028 and asks 58 of the 60 left, then 2
    // at 0x1062. With two bytes per address, 56 bytes are 28 addresses, so 0x101C follows and 44
    // bytes remain.
    const sim::Fault first56 = {sim::FaultKind::BadCount, 0, 56};
    // clang-format off
    const ReadCase cases[] = {
        {"100 bytes, 58 then 42", 1, 58, 1, 0x1064, {}, {Request(0x1000, 58), Request(0x103A, 42)}},
        {"two bytes per address", 2, 58, 2, 0x1032, {}, {Request(0x1000, 58), Request(0x101D, 42)}},
        {"packet size is not reduced to whole words", 1, 7, 1, 0x100A, {}, {Request(0x1000, 7), Request(0x1007, 3)}},
        {"packet size above the data area", 1, 64, 1, 0x1064, {}, {Request(0x1000, 58), Request(0x103A, 42)}},
        {"largest packet size", 1, 255, 1, 0x1064, {}, {Request(0x1000, 58), Request(0x103A, 42)}},
        {"fewer bytes than asked", 1, 58, 1, 0x1064, {first40},
         {Request(0x1000, 58), Request(0x1028, 58), Request(0x1062, 2)}},
        {"fewer bytes than asked, two bytes per address", 2, 58, 2, 0x1032, {first56},
         {Request(0x1000, 58), Request(0x101C, 44)}},
    };
    // clang-format on
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        module.config.family = c.family;
        module.config.faults = c.answers;
        // Memory is reset for each row so that it is compared against fresh contents after the
        // family changes.
        module.ResetMemory();
        module.reportLog.clear();
        Connect();
        // For example, end 0x1032 at two bytes per address gives 0x32 * 2 = 100 bytes.
        const size_t bytes = (c.endAddress - 0x1000) * c.bytesPerAddress;
        GuardedBuffer buffer(bytes);

        EXPECT_EQ(comm.GetData(0x1000, c.bytesPerPacket, c.bytesPerAddress, 2, c.endAddress, buffer.data()),
                  Comm::Success);
        EXPECT_EQ(module.reportLog, c.expected);
        EXPECT_EQ(buffer.Contents(), ProgramMemory(bytes));
        EXPECT_TRUE(buffer.GuardsIntact());
        comm.close();
    }
    // A successful read prints nothing; this is checked once for all rows.
    EXPECT_EQ(Printed(), Lines{});
}

TEST_F(GetDataTest, EmptyRangeSendsNothing)
{
    Connect();
    GuardedBuffer buffer(0);
    // An end equal to the start is an empty range, not a bad parameter, and no request goes out.
    EXPECT_EQ(comm.GetData(0x1000, 58, 1, 2, 0x1000, buffer.data()), Comm::Success);
    EXPECT_TRUE(module.reportLog.empty());
    EXPECT_TRUE(buffer.GuardsIntact());
}

// Refusing depends on the link: not connected wins, returning NotConnected with no output. Only a
// connected link checks the parameters and prints the error. The bad end is 0x1011 because an
// equal end is allowed.
TEST_F(GetDataTest, BadParametersAreRefusedOnlyOnAConnectedLink)
{
    struct BadCall {
        const char* name;
        uint32_t address;
        uint8_t bytesPerPacket;
        uint8_t bytesPerAddress;
        uint32_t endAddress;
        bool nullBuffer;
    };
    const BadCall calls[] = {
        {"no buffer", 0x1000, 58, 1, 0x1010, true},
        {"end before start", 0x1011, 58, 1, 0x1010, false},
        {"no packet size", 0x1000, 0, 1, 0x1010, false},
        {"no bytes per address", 0x1000, 58, 0, 0x1010, false},
    };
    Bytes data(64);
    for (bool connected : {false, true}) {
        if (connected) {
            Connect();
        }
        for (const BadCall& call : calls) {
            SCOPED_TRACE(std::string(call.name) + (connected ? ", connected" : ", not connected"));
            ClearOutput();
            EXPECT_EQ(comm.GetData(call.address, call.bytesPerPacket, call.bytesPerAddress, 2, call.endAddress,
                                   call.nullBuffer ? nullptr : data.data()),
                      connected ? Comm::Failed : Comm::NotConnected);
            EXPECT_EQ(Printed(), connected ? Lines{"Error, bad parameters provided to call of GetData()."} : Lines{});
        }
    }
    // Neither path sends a request.
    EXPECT_TRUE(module.reportLog.empty());
}

namespace {

// One failure row. requestsReceived is 1 for send failures, since a failed write never reaches the
// log, and 2 for answer failures. Only a missing answer keeps the link open.
struct ReadFailure {
    const char* name;
    sim::FaultKind kind;
    int result;
    Lines lines;
    size_t requestsReceived;
    bool staysOpen;
};

// The fault hits the second request, at 0x103A, of a 100-byte range.
// clang-format off
const ReadFailure ReadFailures[] = {
    {"request not sent", sim::FaultKind::WriteError, Comm::Failed,
     {"Write Failed.", "Error during verify sending packet with address:  0x103a"}, 1, false},
    {"answer not read", sim::FaultKind::ReadError, Comm::Failed,
     {"Read Failed.", "Error reading packet with address:  0x103a"}, 2, false},
    {"request at the polling bound", sim::FaultKind::WriteZero, Comm::TimedOut,
     {"Error during verify sending packet with address:  0x103a"}, 1, false},
    {"answer at the polling bound", sim::FaultKind::NoAnswer, Comm::TimedOut,
     {"Error reading packet with address:  0x103a"}, 2, true},
};
// clang-format on

}  // namespace

TEST_F(GetDataTest, StopsAtTheFirstFailureKeepingWhatArrived)
{
    for (const ReadFailure& failure : ReadFailures) {
        SCOPED_TRACE(failure.name);
        // The fault hits the second request, so the first 58 bytes always arrive.
        module.config.faults = {{failure.kind, 1, -1}};
        module.reportLog.clear();
        ClearOutput();
        Connect();
        // Keeps the two time-out rows short.
        ShortPollBound();
        GuardedBuffer buffer(100);

        EXPECT_EQ(comm.GetData(0x1000, 58, 1, 2, 0x1064, buffer.data()), failure.result);
        EXPECT_EQ(Printed(), failure.lines);
        EXPECT_EQ(comm.isConnected(), failure.staysOpen);
        EXPECT_EQ(module.reportLog.size(), failure.requestsReceived);
        EXPECT_EQ(Slice(buffer.Contents(), 0, 58), ProgramMemory(58));
        // The 42 bytes the second request would have filled keep their guard value: nothing of a
        // failed answer is copied.
        EXPECT_EQ(Slice(buffer.Contents(), 58, 42), Bytes(42, GuardedBuffer::GuardByte));
        EXPECT_TRUE(buffer.GuardsIntact());
        comm.close();
    }
}

// The device's count decides how much is taken from the answer; a count that
// does not fit the request would overrun the range, read outside the answer
// or make no progress.
TEST_F(GetDataTest, AnswerWithACountThatDoesNotFitStopsTheTransfer)
{
    // The bad counts, by case: 0 makes no progress. 50 exceeds the 42 asked in the second request.
    // 59 and 255 exceed the 58-byte data area. 57 is not whole two-byte addresses. 1 is less than
    // one address.
    struct BadCount {
        const char* name;
        uint8_t family;
        uint8_t bytesPerAddress;
        int request;  // which request gets the bad answer
        int count;
        const char* line;
    };
    const BadCount cases[] = {
        {"no bytes", 1, 1, 0, 0, "Error reading packet with address:  0x1000"},
        {"more than the short request", 1, 1, 1, 50, "Error reading packet with address:  0x103a"},
        {"more than the data area", 1, 1, 0, 59, "Error reading packet with address:  0x1000"},
        {"far more than the data area", 1, 1, 1, 255, "Error reading packet with address:  0x103a"},
        {"not whole addresses", 2, 2, 0, 57, "Error reading packet with address:  0x1000"},
        {"less than one address", 2, 2, 1, 1, "Error reading packet with address:  0x101d"},
    };
    for (const BadCount& c : cases) {
        SCOPED_TRACE(c.name);
        module.config.family = c.family;
        module.ResetMemory();
        module.config.faults = {{sim::FaultKind::BadCount, c.request, c.count}};
        module.reportLog.clear();
        ClearOutput();
        Connect();
        // Gives 0x1064 at one byte per address or 0x1032 at two, which is 100 bytes either way.
        const uint32_t end = 0x1000 + 100 / c.bytesPerAddress;
        GuardedBuffer buffer(100);

        EXPECT_EQ(comm.GetData(0x1000, 58, c.bytesPerAddress, 2, end, buffer.data()), Comm::Failed);
        EXPECT_EQ(Printed(), Lines{c.line});
        // Requests stop with the one that got the bad answer.
        EXPECT_EQ(module.reportLog.size(), static_cast<size_t>(c.request + 1));
        // A bad first answer leaves nothing copied, and a bad second answer keeps the first 58
        // bytes.
        const size_t kept = c.request == 0 ? 0 : 58;
        EXPECT_EQ(Slice(buffer.Contents(), 0, kept), ProgramMemory(kept));
        EXPECT_EQ(Slice(buffer.Contents(), kept, 100 - kept), Bytes(100 - kept, GuardedBuffer::GuardByte));
        EXPECT_TRUE(buffer.GuardsIntact());
        comm.close();
    }
}

// Printing 255 after the call shows the state GetData leaves std::cout in: hexadecimal with a base
// prefix, and upper case only if it was already set. Address 0 prints as "0" because showbase adds
// no prefix to zero.
TEST_F(GetDataTest, AddressLinesKeepTheStreamsHexadecimalSettings)
{
    struct AddressCase {
        const char* name;
        bool upperCase;
        uint32_t address;
        const char* line;
        const char* after;  // 255 printed after the line
    };
    // clang-format off
    const AddressCase cases[] = {
        {"lower case", false, 0x1F80, "Error during verify sending packet with address:  0x1f80", "0xff"},
        {"upper case switched on earlier", true, 0x1F80, "Error during verify sending packet with address:  0X1F80",
         "0XFF"},
        {"address 0", false, 0, "Error during verify sending packet with address:  0", "0xff"},
        {"unsigned 32 bits", false, 0xFFFFFFC0, "Error during verify sending packet with address:  0xffffffc0",
         "0xff"},
    };
    // clang-format on
    AddFault(sim::FaultKind::WriteError, 0);
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting dec clears every other flag, including upper case left by an earlier row.
        std::cout.flags(std::ios_base::dec);
        if (c.upperCase) {
            std::cout << std::uppercase;
        }
        ClearOutput();
        Connect();
        Bytes data(16);
        // The end is the address plus 16, which stays within 32 bits even for 0xFFFFFFC0.
        EXPECT_EQ(comm.GetData(c.address, 58, 1, 2, c.address + 16, data.data()), Comm::Failed);
        std::cout << 255 << std::endl;
        EXPECT_EQ(Printed(), (Lines{"Write Failed.", c.line, c.after}));
    }
}
