#include "LinkFixture.h"

// The unfinished write would swallow the next report; and a run that went on
// would wait out the bound once more for every command left.
TEST_F(LinkTest, WriteThatNeverCompletesTimesOutAndClosesTheLink)
{
    AddFault(sim::FaultKind::WriteZero, 0, -1);
    Connect();
    ShortPollBound();
    sim::Report report = MakeReport(sim::CmdErase);

    EXPECT_EQ(comm.SendPacket(report.data(), Comm::PacketSize), Comm::TimedOut);
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(comm.isConnected());
    EXPECT_EQ(comm.hidHandle, nullptr);
    EXPECT_TRUE(module.reportLog.empty());
    EXPECT_EQ(comm.Erase(), Comm::NotConnected);
}

TEST_F(LinkTest, MissingAnswerTimesOutAndKeepsTheLinkOpen)
{
    Connect();
    ShortPollBound();
    unsigned char buffer[Comm::PacketSize] = {};

    EXPECT_EQ(comm.ReceivePacket(buffer, Comm::PacketSize), Comm::TimedOut);
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_TRUE(comm.isConnected());
    EXPECT_NE(comm.hidHandle, nullptr);
}

TEST_F(LinkTest, QueryReadersAtThePollingBound)
{
    Connect();
    ShortPollBound();
    Comm::BootInfo info{};

    // Send time-out: passed on at once, nothing printed, the link closed.
    module.config.faults = {{sim::FaultKind::WriteZero, 0, -1}};
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::TimedOut);
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_FALSE(comm.isConnected());

    // Receive time-out: the reply is still zero and fails the echo test; the link stays open.
    Connect();
    module.config.faults = {{sim::FaultKind::NoAnswer, 0, 0}};
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::IncorrectCommand);
    EXPECT_EQ(Printed(), Lines{"Received incorrect command."});
    EXPECT_TRUE(comm.isConnected());
    EXPECT_EQ(module.reportLog.size(), 1u);
}

TEST_F(LinkTest, EraseAtThePollingBound)
{
    AddFault(sim::FaultKind::WriteZero, 0, -1);
    Connect();
    ShortPollBound();
    EXPECT_EQ(comm.Erase(), Comm::TimedOut);
    EXPECT_EQ(Printed(), Lines{"Erasing Device Failed."});
    EXPECT_FALSE(comm.isConnected());
}

TEST_F(LinkTest, WriteThatTakesAWhileReachesTheDeviceOnce)
{
    AddFault(sim::FaultKind::WriteZero, 0, 3);
    AddFault(sim::FaultKind::WriteZero, 1, 5);
    Connect();
    EXPECT_EQ(comm.Erase(), Comm::Success);
    Comm::BootInfo info{};
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::Success);
    EXPECT_EQ(info.command, sim::CmdQuery);
    EXPECT_EQ(module.reportLog, (std::vector<sim::Report>{MakeReport(sim::CmdErase), MakeReport(sim::CmdQuery)}));
    EXPECT_EQ(Printed(), Lines{});
}

// The bound is a time, not a number of calls: an HID layer may report
// "not done yet" far more often than any count would allow while a slow
// module works.
TEST_F(LinkTest, ManyNotYetAnswersWithinTheBoundStillSucceed)
{
    Comm::pollBound = std::chrono::milliseconds(Comm::SyncWaitTime);
    AddFault(sim::FaultKind::WriteZero, 0, 200000);
    Connect();
    EXPECT_EQ(comm.Erase(), Comm::Success);
    EXPECT_EQ(module.reportLog.size(), 1u);
}
