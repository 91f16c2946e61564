#include "LinkFixture.h"

TEST_F(LinkTest, AbsentDeviceLeavesTheLinkNotConnected)
{
    module.config.present = false;
    comm.PollUSB();
    EXPECT_FALSE(comm.isConnected());
    EXPECT_EQ(comm.hidHandle, nullptr);
    EXPECT_EQ(Printed(), Lines{});
}

TEST_F(LinkTest, DetectionAloneOpensNothing)
{
    comm.PollUSB();
    EXPECT_TRUE(comm.isConnected());
    EXPECT_EQ(comm.hidHandle, nullptr);
}

TEST_F(LinkTest, OpeningGivesAHandleWithNonBlockingReads)
{
    comm.PollUSB();
    EXPECT_EQ(comm.open(), Comm::Success);
    EXPECT_TRUE(comm.isConnected());
    EXPECT_NE(comm.hidHandle, nullptr);
    // A blocking read would wait for an answer past the polling bound.
    EXPECT_TRUE(module.nonBlocking);
    EXPECT_EQ(Printed(), Lines{});
}

TEST_F(LinkTest, FailedOpenLeavesTheLinkNotConnectedAndSendsNothing)
{
    module.config.openFails = true;
    comm.PollUSB();
    ASSERT_TRUE(comm.isConnected());

    EXPECT_EQ(comm.open(), Comm::NotConnected);
    EXPECT_EQ(Printed(), Lines{"Unable to open device."});
    EXPECT_FALSE(comm.isConnected());
    EXPECT_EQ(comm.hidHandle, nullptr);

    Comm::BootInfo info{};
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::NotConnected);
    EXPECT_TRUE(module.reportLog.empty());
}

TEST_F(LinkTest, CloseIsHarmlessInEveryCondition)
{
    comm.close();
    comm.close();
    EXPECT_FALSE(comm.isConnected());

    comm.PollUSB();
    comm.close();
    EXPECT_FALSE(comm.isConnected());

    Connect();
    comm.close();
    EXPECT_FALSE(comm.isConnected());
    EXPECT_EQ(comm.hidHandle, nullptr);
    comm.close();
    EXPECT_FALSE(comm.isConnected());
    EXPECT_EQ(Printed(), Lines{});
}

TEST_F(LinkTest, ClosedLinkStaysClosed)
{
    Connect();
    comm.close();
    EXPECT_EQ(comm.Erase(), Comm::NotConnected);
    EXPECT_TRUE(module.reportLog.empty());
}
