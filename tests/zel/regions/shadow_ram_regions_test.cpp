// The region property on the 10-gigabit family's shadow RAM (module 3): the
// WQ70's, reached through its registers, and the WQ72's, through the
// firmware; runs of words change exactly those words of the model's shadow
// RAM.
#include "../module3/dulme_test_support.h"
#include "region_property.h"

namespace zkt::test {
namespace {

struct ShadowRam {
    const char *name;
    u8 device;
    u32 calls;
};

const ShadowRam kShadowRams[] = {
    {"WQ70 shadow RAM", 9, 4},
    {"WQ72 shadow RAM through the firmware", 3, 4},
};

class ShadowRamRegionsTest : public DulmeHostTest, public ::testing::WithParamInterface<ShadowRam> {
protected:
    void SetUp() override { StartHostFromText(DulmeWideWq70Topology(9)); }
};

TEST_P(ShadowRamRegionsTest, BufferWritesChangeOnlyTheirWords)
{
    const u8 device = GetParam().device;
    ASSERT_EQ(Open(device, 0x40000000), ZEL_SUCCESS);
    u32 words = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &words), ZEL_SUCCESS);
    ASSERT_GT(words, 0u);
    zkt::sim::GbeEeprom &shadow = Model(device).nvm().eeprom();
    RunNvmWordProperty(GetParam().name, handle_, words, RegionIterations(GetParam().calls),
                       ModelWords(shadow, words));
}

INSTANTIATE_TEST_SUITE_P(Rams, ShadowRamRegionsTest, ::testing::ValuesIn(kShadowRams), RegionCaseName<ShadowRam>);

} // namespace
} // namespace zkt::test
