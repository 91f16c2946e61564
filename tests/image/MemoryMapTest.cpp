#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

#include "Device.h"
#include "DeviceData.h"
#include "ImageTestSupport.h"

namespace {

TEST(MemoryRange, NewRangeHoldsOnlyErasedBytes)
{
    DeviceData::MemoryRange range(RangeProgram, 0x800, 0x1000, 0x1000);
    EXPECT_EQ(range.type, RangeProgram);
    EXPECT_EQ(range.start, 0x800u);
    EXPECT_EQ(range.end, 0x1000u);
    EXPECT_EQ(range.bufferSize, 0x1000u);
    ASSERT_NE(range.buffer, nullptr);
    EXPECT_TRUE(
        std::all_of(range.buffer.get(), range.buffer.get() + 0x1000, [](unsigned char b) { return b == 0xFF; }));
}

#ifndef OLM_UNDER_ASAN
// Caps the address space at 1 GiB beyond what is in use, then asks for 4 GiB:
// exit code 0 when that range came back without a buffer and a small one still
// got its erased buffer.
int AllocateUnderAddressSpaceCap()
{
    if (!CapAddressSpace(size_t(1) << 30)) {
        return 2;
    }
    DeviceData::MemoryRange huge(RangeProgram, 0, 0xFFFFFFFF, 0xFFFFFFFF);
    DeviceData::MemoryRange small(RangeEeprom, 0, 0x100, 0x100);
    return huge.buffer == nullptr && small.buffer != nullptr && small.buffer[0xFF] == 0xFF ? 0 : 1;
}
#endif

// The request that cannot be met must not end the process.
TEST(MemoryRangeDeathTest, AllocationThatCannotBeMetLeavesRangeWithoutBuffer)
{
#ifdef OLM_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's allocator reserves more address space than the cap allows";
#else
    EXPECT_EXIT(std::exit(AllocateUnderAddressSpaceCap()), testing::ExitedWithCode(0), "");
#endif
}

TEST(Device, ConstructionSetsDefaultsAndKeepsMap)
{
    DeviceData map;
    Device device(&map);
    EXPECT_EQ(device.memoryMap, &map);
    EXPECT_EQ(device.deviceFamily, 0u);
    EXPECT_EQ(device.programBytesPerWord, 2u);
    EXPECT_EQ(device.eepromBytesPerWord, 1u);
    EXPECT_EQ(device.configBytesPerWord, 2u);
    EXPECT_EQ(device.userIdBytesPerWord, 1u);
    EXPECT_EQ(device.programBytesPerAddress, 1u);
    EXPECT_EQ(device.eepromBytesPerAddress, 1u);
    EXPECT_EQ(device.configBytesPerAddress, 1u);
    EXPECT_EQ(device.userIdBytesPerAddress, 1u);
}

// The tool makes its geometry on the heap, where the block may hold old bytes:
// no packet size may come from them before the query sets one.
TEST(Device, NewGeometryHasNoPacketSizeWhateverItsMemoryHeld)
{
    DeviceData map;
    alignas(Device) unsigned char storage[sizeof(Device)];
    std::fill(std::begin(storage), std::end(storage), 0xA5);
    Device* device = new (storage) Device(&map);
    EXPECT_EQ(device->bytesPerPacket, 0u);
}

TEST(Device, SetUnknownRestoresDefaultsButNotPacketSize)
{
    DeviceData map;
    Device device(&map);
    device.deviceFamily = 2;
    device.bytesPerPacket = 58;
    device.programBytesPerWord = 4;
    device.programBytesPerAddress = 2;
    device.configBytesPerWord = 4;
    device.configBytesPerAddress = 2;
    device.setUnknown();
    EXPECT_EQ(device.deviceFamily, 0u);
    EXPECT_EQ(device.bytesPerPacket, 58u);
    EXPECT_EQ(device.programBytesPerWord, 2u);
    EXPECT_EQ(device.programBytesPerAddress, 1u);
    EXPECT_EQ(device.configBytesPerWord, 2u);
    EXPECT_EQ(device.configBytesPerAddress, 1u);
    EXPECT_EQ(device.memoryMap, &map);
}

TEST(Device, HasEepromAndHasConfigLookAtTheDescribedMap)
{
    DeviceData map;
    DeviceData otherMap;
    otherMap.ranges.emplace_back(RangeEeprom, 0, 0x100, 0x100);
    otherMap.ranges.emplace_back(RangeConfig, 0x300000, 0x300010, 0x10);
    Device device(&map);
    EXPECT_FALSE(device.hasEeprom());
    EXPECT_FALSE(device.hasConfig());

    map.ranges.emplace_back(RangeProgram, 0, 0x1000, 0x1000);
    map.ranges.emplace_back(RangeUserId, 0x200000, 0x200008, 8);
    EXPECT_FALSE(device.hasEeprom());
    EXPECT_FALSE(device.hasConfig());

    map.ranges.emplace_back(RangeConfig, 0x300000, 0x300010, 0x10);
    EXPECT_FALSE(device.hasEeprom());
    EXPECT_TRUE(device.hasConfig());

    map.ranges.emplace_back(RangeEeprom, 0xF00000, 0xF00100, 0x100);
    EXPECT_TRUE(device.hasEeprom());
}

}  // namespace
