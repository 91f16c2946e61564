/*
 * Drives the hidapi calls against the simulated module that sim::AttachedModule() points at,
 * checking enumeration, opening, closing and report traffic. The fixture attaches a fresh TX
 * module before each test and detaches it after, so every test starts with one present module and
 * no open handles. ListedPath and DescriptorsOn observe the state from outside: the path hidapi
 * lists, and the process's own descriptors open on that path.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <hidapi.h>

#include <filesystem>
#include <string>
#include <utility>

#include "SimModule.h"

namespace {

using sim::SimModule;

const unsigned short Vendor = 0x04D8;
const unsigned short Product = 0x003C;

class SimHidTest : public ::testing::Test {
protected:
    SimModule module = SimModule::TxModule();
    void SetUp() override { sim::AttachedModule() = &module; }
    void TearDown() override { sim::AttachedModule() = nullptr; }
};

// The path of the first device listed; empty when none is.
std::string ListedPath()
{
    hid_device_info* list = hid_enumerate(Vendor, Product);
    std::string path = list != nullptr && list->path != nullptr ? list->path : "";
    hid_free_enumeration(list);
    return path;
}

// How many of this process's descriptors are open on `path`, and how many of them for writing.
std::pair<int, int> DescriptorsOn(const std::string& path)
{
    std::pair<int, int> counts{0, 0};
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // An entry that vanishes while the directory is read, such as the iterator's own
        // descriptor, yields an empty path through the error code instead of throwing, and so
        // counts as no match.
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) != path)
            continue;
        ++counts.first;
        const int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFL);
        // Only descriptors opened read-write count in the second member, which is how an open
        // handle holds its node.
        if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR)
            ++counts.second;
    }
    return counts;
}

TEST_F(SimHidTest, EnumerationListsARealNodeThatOpeningFollows)
{
    hid_device_info* list = hid_enumerate(Vendor, Product);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vendor_id, Vendor);
    EXPECT_EQ(list->product_id, Product);
    ASSERT_NE(list->path, nullptr);
    const std::string node = list->path;
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);
    // Freeing a null list must be accepted, since that is what hid_enumerate returns when nothing
    // matches.
    hid_free_enumeration(nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(node)) << node;
    EXPECT_EQ(hid_enumerate(0x1234, Product), nullptr);
    EXPECT_EQ(hid_open_path("/dev/null"), nullptr);
    EXPECT_EQ(hid_open_path(nullptr), nullptr);

    // openFails keeps the module listed but refuses every open, while present=false and detaching
    // remove it from both enumeration and opening.
    module.config.openFails = true;
    EXPECT_EQ(ListedPath(), node);
    EXPECT_EQ(hid_open_path(node.c_str()), nullptr);

    module.config.openFails = false;
    module.config.present = false;
    EXPECT_EQ(hid_enumerate(Vendor, Product), nullptr);
    EXPECT_EQ(hid_open_path(node.c_str()), nullptr);

    sim::AttachedModule() = nullptr;
    EXPECT_EQ(hid_enumerate(Vendor, Product), nullptr);
    EXPECT_EQ(hid_open_path(node.c_str()), nullptr);
}

// As hidraw does with /dev/hidrawN, an open device holds its node open read-write.
TEST_F(SimHidTest, ModuleCountsTheHandlesOpenedOnItAndHoldsTheirNodes)
{
    const std::string node = ListedPath();
    ASSERT_NE(node, "");
    hid_device* first = hid_open_path(node.c_str());
    hid_device* second = hid_open_path(node.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(module.openHandles, 2);
    EXPECT_EQ(DescriptorsOn(node), std::make_pair(2, 2));
    hid_close(first);
    EXPECT_EQ(module.openHandles, 1);
    EXPECT_EQ(DescriptorsOn(node), std::make_pair(1, 1));
    // A failed open must not raise the count or leave a descriptor on the node.
    module.config.openFails = true;
    EXPECT_EQ(hid_open_path(node.c_str()), nullptr);
    EXPECT_EQ(module.openHandles, 1);
    hid_close(second);
    EXPECT_EQ(module.openHandles, 0);
    EXPECT_EQ(DescriptorsOn(node), std::make_pair(0, 0));
    // Closing null is accepted and changes nothing.
    hid_close(nullptr);
    EXPECT_EQ(module.openHandles, 0);
}

TEST_F(SimHidTest, AnOpenHandleCarriesReportsBothWays)
{
    hid_device* dev = hid_open_path(ListedPath().c_str());
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(hid_set_nonblocking(dev, 1), 0);
    // Byte 0 is the report id and byte 1 the command; the log check below shows this command is
    // CmdQuery.
    unsigned char buffer[65] = {0, 2};
    // In non-blocking mode, with nothing asked yet, a read returns 0 rather than waiting.
    EXPECT_EQ(hid_read(dev, buffer, sizeof buffer), 0);
    // The write counts all 65 bytes including the report id, while the answer read back has 64
    // bytes, without it.
    EXPECT_EQ(hid_write(dev, buffer, sizeof buffer), 65);
    unsigned char answer[65] = {};
    EXPECT_EQ(hid_read(dev, answer, sizeof answer), 64);
    EXPECT_EQ(answer[0], 2);
    EXPECT_EQ(answer[1], 58);
    ASSERT_EQ(module.reportLog.size(), 1u);
    EXPECT_EQ(sim::ReportCommand(module.reportLog[0]), sim::CmdQuery);

    // A module taken away under an open handle answers errors.
    sim::AttachedModule() = nullptr;
    EXPECT_EQ(hid_write(dev, buffer, sizeof buffer), -1);
    EXPECT_EQ(hid_read(dev, answer, sizeof answer), -1);
    hid_close(dev);

    // Null handles give -1 from write, read and set_nonblocking alike.
    EXPECT_EQ(hid_write(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(hid_read(nullptr, answer, sizeof answer), -1);
    EXPECT_EQ(hid_set_nonblocking(nullptr, 1), -1);
}

}  // namespace
