/*
 * Drives the query readers of Comm against a simulated module through the LinkTest fixture. Each
 * test configures the module, opens the link with Connect, calls ReadBootloaderInfo or
 * ReadExtendedQueryInfo, then checks the returned code, the decoded fields, what was printed and
 * whether the link stayed open. Fault rows are run against both readers, so one table covers both.
 */
#include <cstring>

#include "LinkFixture.h"

TEST_F(LinkTest, QueryReplyIsReadAsTheDeviceSentIt)
{
    module.config.bytesPerPacket = 48;
    module.config.family = 3;
    Connect();
    Comm::BootInfo info;
    // The 0x5A fill makes any field the reader does not write stand out, which is how the check on
    // unused can tell that the reader clears it.
    std::memset(&info, 0x5A, sizeof info);

    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::Success);
    EXPECT_EQ(info.command, sim::CmdQuery);
    EXPECT_EQ(info.bytesPerPacket, 48);
    EXPECT_EQ(info.deviceFamily, 3);
    // Each row is type, address and length, in the order the reader is expected to place them.
    const sim::Region expected[] = {{1, 0x001000, 0xF000}, {2, 0xF00000, 256}, {4, 0x200000, 8}};
    for (int i = 0; i < 3; ++i) {
        // Copies: the packed fields cannot be bound to references.
        const Comm::RegionEntry region = info.regions[i];
        const uint32_t address = region.address;
        const uint32_t length = region.length;
        EXPECT_EQ(region.type, expected[i].type);
        EXPECT_EQ(address, expected[i].address);
        EXPECT_EQ(length, expected[i].length);
    }
    EXPECT_EQ(info.regions[3].type, 0xFF);
    EXPECT_EQ(info.extendedInfoMarker, 0xA5);
    // The 65th byte is no part of the answer; the reader clears it.
    EXPECT_EQ(info.unused, 0);
    EXPECT_EQ(Printed(), Lines{});
}

TEST_F(LinkTest, ExtendedQueryNeedsOnlyItsEcho)
{
    Connect();
    Comm::ExtendedQueryInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(comm.ReadExtendedQueryInfo(&info), Comm::Success);
    EXPECT_EQ(info.command, sim::CmdExtendedQuery);
    EXPECT_EQ(Printed(), Lines{});
}

namespace {

// One fault case: value goes into the fault as its third member, result is the expected return
// code, lines the expected printout, and staysOpen whether the link survives.
struct QueryFault {
    const char* name;
    sim::FaultKind kind;
    int value;
    int result;
    Lines lines;
    bool staysOpen;
};

// clang-format off
const QueryFault QueryFaultRows[] = {
    {"wrong echo", sim::FaultKind::WrongEcho, 7, Comm::IncorrectCommand, {"Received incorrect command."}, true},
    {"read error", sim::FaultKind::ReadError, 0, Comm::IncorrectCommand,
     {"Read Failed.", "Received incorrect command."}, false},
    {"write error", sim::FaultKind::WriteError, 0, Comm::Failed, {"Write Failed."}, false},
};
// clang-format on

}  // namespace

TEST_F(LinkTest, QueryReadersReportAFaultyExchange)
{
    for (const QueryFault& fault : QueryFaultRows) {
        for (uint8_t code : {sim::CmdQuery, sim::CmdExtendedQuery}) {
            SCOPED_TRACE(std::string(fault.name) + (code == sim::CmdQuery ? " / query" : " / extended query"));
            // Replacing the fault list, the log and the output on each pass keeps one case from
            // leaking into the next.
            module.config.faults = {{fault.kind, 0, fault.value}};
            module.reportLog.clear();
            ClearOutput();
            Connect();
            Comm::BootInfo info{};
            Comm::ExtendedQueryInfo extended{};
            const int result =
                code == sim::CmdQuery ? comm.ReadBootloaderInfo(&info) : comm.ReadExtendedQueryInfo(&extended);
            EXPECT_EQ(result, fault.result);
            EXPECT_EQ(Printed(), fault.lines);
            EXPECT_EQ(comm.isConnected(), fault.staysOpen);
            EXPECT_EQ(comm.hidHandle != nullptr, fault.staysOpen);
            // Closing here lets the next pass's Connect start from a closed link, whatever this
            // fault left behind.
            comm.close();
        }
    }
}

TEST_F(LinkTest, QueryAfterAWrongEchoWorks)
{
    AddFault(sim::FaultKind::WrongEcho, 0, sim::CmdExtendedQuery);
    Connect();
    Comm::BootInfo info{};
    // Only the first exchange gets the wrong echo. The second call succeeds, and the two log
    // entries show that no extra exchange was made.
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::IncorrectCommand);
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::Success);
    EXPECT_EQ(info.bytesPerPacket, 58);
    EXPECT_EQ(module.reportLog.size(), 2u);
}
