#include <gtest/gtest.h>

#include <hidapi.h>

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

TEST_F(SimHidTest, EnumerationAndOpeningFollowTheModule)
{
    hid_device_info* list = hid_enumerate(Vendor, Product);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vendor_id, Vendor);
    EXPECT_EQ(list->product_id, Product);
    EXPECT_NE(list->path, nullptr);
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);
    hid_free_enumeration(nullptr);
    EXPECT_EQ(hid_enumerate(0x1234, Product), nullptr);

    module.config.openFails = true;
    EXPECT_NE((list = hid_enumerate(Vendor, Product)), nullptr);
    hid_free_enumeration(list);
    EXPECT_EQ(hid_open(Vendor, Product, nullptr), nullptr);

    module.config.openFails = false;
    module.config.present = false;
    EXPECT_EQ(hid_enumerate(Vendor, Product), nullptr);
    EXPECT_EQ(hid_open(Vendor, Product, nullptr), nullptr);

    sim::AttachedModule() = nullptr;
    EXPECT_EQ(hid_enumerate(Vendor, Product), nullptr);
    EXPECT_EQ(hid_open(Vendor, Product, nullptr), nullptr);
}

TEST_F(SimHidTest, ModuleCountsTheHandlesOpenedOnItAndNotYetClosed)
{
    hid_device* first = hid_open(Vendor, Product, nullptr);
    hid_device* second = hid_open(Vendor, Product, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(module.openHandles, 2);
    hid_close(first);
    EXPECT_EQ(module.openHandles, 1);
    module.config.openFails = true;
    EXPECT_EQ(hid_open(Vendor, Product, nullptr), nullptr);
    EXPECT_EQ(module.openHandles, 1);
    hid_close(second);
    EXPECT_EQ(module.openHandles, 0);
    hid_close(nullptr);
    EXPECT_EQ(module.openHandles, 0);
}

TEST_F(SimHidTest, AnOpenHandleCarriesReportsBothWays)
{
    hid_device* dev = hid_open(Vendor, Product, nullptr);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(hid_set_nonblocking(dev, 1), 0);
    unsigned char buffer[65] = {0, 2};
    EXPECT_EQ(hid_read(dev, buffer, sizeof buffer), 0);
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

    EXPECT_EQ(hid_write(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(hid_read(nullptr, answer, sizeof answer), -1);
    EXPECT_EQ(hid_set_nonblocking(nullptr, 1), -1);
}

}  // namespace
