// The link and the simulated module each keep their own copy of the family
// rules they need; for every family code both must agree with the image's
// family table, which the tool reads.

#include <gtest/gtest.h>

#include <string>

#include "DeviceFamily.h"
#include "ModuleFixture.h"

namespace {

const unsigned FamilyCodes = 256;

class FamilyCopiesTest : public ModuleTest {};

TEST_F(FamilyCopiesTest, LinkSkipsTheFourthByteOfAWordExactlyInTheFamiliesOfTheTable)
{
    Attach();
    // Two 4-byte words, erased but for their fourth bytes.
    Bytes words = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    for (unsigned family = 0; family < FamilyCodes; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        module.reportLog.clear();

        ASSERT_EQ(comm->Program(0x1000, 8, 2, 4, static_cast<uint8_t>(family), 0x1004, words.data(), true),
                  Comm::Success);

        const bool sent = module.reportLog.front()[1] == Comm::CmdProgram;
        EXPECT_EQ(sent, !TraitsOfFamily(family).fourthByteOfWordIsNoCell);
    }
}

TEST_F(FamilyCopiesTest, SimulatedModuleHoldsTheProgramBytesPerAddressOfTheTable)
{
    const uint32_t length = 3;
    module.config.regions = {{RangeProgram, 0x1000, length}, {RangeEeprom, 0xF00000, length}};
    for (unsigned family = 0; family < FamilyCodes; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        module.config.family = static_cast<uint8_t>(family);
        module.ResetMemory();

        EXPECT_EQ(module.memory[0].size(), length * TraitsOfFamily(family).programBytesPerAddress);
        EXPECT_EQ(module.memory[1].size(), length);
    }
}

}  // namespace
