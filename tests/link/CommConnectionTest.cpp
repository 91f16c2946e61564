#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "LinkFixture.h"
#include "NodeLock.h"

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

    // Nothing is held: once the device opens again, another link has it.
    EXPECT_EQ(comm.nodeLock, -1);
    module.config.openFails = false;
    Comm other;
    other.PollUSB();
    EXPECT_EQ(other.open(), Comm::Success);
    other.close();
}

// An open link opened again lets go of its device and its lock first, so the
// second open finds the module free and one handle stays open.
TEST_F(LinkTest, OpeningAnOpenLinkAgainClosesItFirst)
{
    Connect();
    EXPECT_EQ(comm.open(), Comm::Success);
    EXPECT_EQ(module.openHandles, 1);
    EXPECT_GE(comm.nodeLock, 0);
    EXPECT_EQ(Printed(), Lines{});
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

// One link at a time holds the module, here as between two runs: a second link
// is a failed open that sends nothing, until the first lets go.
TEST_F(LinkTest, AModuleHeldByOneLinkIsAFailedOpenForAnother)
{
    Connect();
    ASSERT_GE(comm.nodeLock, 0);
    Comm second;
    second.PollUSB();
    EXPECT_EQ(second.open(), Comm::NotConnected);
    EXPECT_EQ(Printed(), Lines{"Unable to open device."});
    EXPECT_FALSE(second.isConnected());
    EXPECT_EQ(second.hidHandle, nullptr);
    EXPECT_EQ(second.nodeLock, -1);
    EXPECT_EQ(module.openHandles, 1);

    comm.close();
    EXPECT_EQ(comm.nodeLock, -1);
    EXPECT_EQ(second.open(), Comm::Success);
    EXPECT_GE(second.nodeLock, 0);
    second.close();
    EXPECT_EQ(module.openHandles, 0);
}

// A HID backend whose device paths are no files claims the device itself: no
// lock is taken, and that is no failure. Any other node that will not open, or
// that is locked already, is.
TEST(NodeLock, TakesTheNodeAloneOrSaysWhyNot)
{
    const std::string node = ::testing::TempDir() + "olm-node-" + std::to_string(getpid());
    std::ofstream(node).put('\0');
    int lock = 7;
    EXPECT_TRUE(LockNode(node + "-missing", &lock));
    EXPECT_EQ(lock, -1);
    EXPECT_FALSE(LockNode(node + "/through-a-file", &lock));  // ENOTDIR
    EXPECT_EQ(lock, -1);

    ASSERT_TRUE(LockNode(node, &lock));
    EXPECT_GE(lock, 0);
    int other = -1;
    EXPECT_FALSE(LockNode(node, &other));
    EXPECT_EQ(other, -1);
    ReleaseNodeLock(lock);
    EXPECT_EQ(lock, -1);
    ReleaseNodeLock(lock);
    EXPECT_TRUE(LockNode(node, &other));
    ReleaseNodeLock(other);
    std::remove(node.c_str());
}
