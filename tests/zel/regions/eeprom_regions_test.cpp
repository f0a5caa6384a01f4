// The region property on the gigabit family's EEPROM parts: a buffer of
// words written from a start (on a write page, inside one, the last words)
// changes exactly those words, as the part's own words show.
#include "../flashmap/flashmap_test_support.h"
#include "region_property.h"

namespace zkt::test {
namespace {

// A port and its part (the SPI part of 16 address bits and 64-byte pages,
// the older microwire part).
struct EepromPart {
    const char *name;
    Port port;
    u32 calls;
};

const EepromPart kEepromParts[] = {
    {"SPI EEPROM of 16-bit addresses", Port::Zv15, 3},
    {"microwire EEPROM", Port::Zq66, 4},
};

class EepromRegionsTest : public FlashMapTest, public ::testing::WithParamInterface<EepromPart> {};

TEST_P(EepromRegionsTest, BufferWritesChangeOnlyTheirWords)
{
    const Port port = GetParam().port;
    ASSERT_EQ(Open(port), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &part = model(port).eeprom();
    u32 words = 0;
    ASSERT_EQ(ZelGetEepromSize(handle(port), &words), ZEL_SUCCESS);
    ASSERT_GT(words, 0u);
    RunNvmWordProperty(GetParam().name, handle(port), words, RegionIterations(GetParam().calls),
                       ModelWords(part, words));
}

INSTANTIATE_TEST_SUITE_P(Parts, EepromRegionsTest, ::testing::ValuesIn(kEepromParts), RegionCaseName<EepromPart>);

} // namespace
} // namespace zkt::test
