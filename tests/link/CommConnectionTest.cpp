#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

// The owner closes a link before it goes, but one that goes out of scope open
// must still let go of the module, or no later link in the process could have it.
TEST_F(LinkTest, ALinkGoneOutOfScopeOpenLetsGoOfTheModule)
{
    hid_device* forgotten = nullptr;
    {
        Comm scoped;
        scoped.PollUSB();
        ASSERT_EQ(scoped.open(), Comm::Success);
        forgotten = scoped.hidHandle;
    }
    Connect();
    EXPECT_GE(comm.nodeLock, 0);
    // The destructor forgets the handle; the close its owner missed.
    hid_close(forgotten);
}

namespace {

// Descriptors open in this process.
int OpenDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

std::string NodeFileForTest()
{
    const std::string node = ::testing::TempDir() + "olm-node-" + std::to_string(getpid());
    std::ofstream(node).put('\0');
    return node;
}

}  // namespace

// A HID backend whose device paths are no files claims the device itself: no
// lock is taken, and that is no failure. Any other node that will not open, or
// that is locked already, is, and leaves no descriptor open.
TEST(NodeLock, TakesTheNodeAloneOrSaysWhyNot)
{
    const std::string node = NodeFileForTest();
    int lock = 7;
    EXPECT_TRUE(LockNode(node + "-missing", &lock));
    EXPECT_EQ(lock, -1);
    const int openBefore = OpenDescriptors();
    EXPECT_FALSE(LockNode(node + "/through-a-file", &lock));  // ENOTDIR
    EXPECT_EQ(lock, -1);
    EXPECT_EQ(OpenDescriptors(), openBefore);

    ASSERT_TRUE(LockNode(node, &lock));
    EXPECT_GE(lock, 0);
    int other = -1;
    const int openWithLock = OpenDescriptors();
    EXPECT_FALSE(LockNode(node, &other));
    EXPECT_FALSE(LockNode(node, &other));
    EXPECT_EQ(other, -1);
    EXPECT_EQ(OpenDescriptors(), openWithLock);
    ReleaseNodeLock(lock);
    EXPECT_EQ(lock, -1);
    ReleaseNodeLock(lock);
    EXPECT_TRUE(LockNode(node, &other));
    ReleaseNodeLock(other);
    std::remove(node.c_str());
}

// What was opened by the node's name after the lock is the node locked only
// while the name still names it: not once another file was put in its place,
// nor once the node is gone. With no lock taken there is nothing to compare.
TEST(NodeLock, TellsWhetherTheNameStillNamesTheLockedNode)
{
    const std::string node = NodeFileForTest();
    int lock = -1;
    ASSERT_TRUE(LockNode(node, &lock));
    EXPECT_TRUE(NodeLockedAt(node, lock));

    const std::string fresh = node + "-fresh";
    std::ofstream(fresh).put('\0');
    ASSERT_EQ(std::rename(fresh.c_str(), node.c_str()), 0);
    EXPECT_FALSE(NodeLockedAt(node, lock));
    std::remove(node.c_str());
    EXPECT_FALSE(NodeLockedAt(node, lock));
    ReleaseNodeLock(lock);

    EXPECT_TRUE(NodeLockedAt(node, -1));
}
