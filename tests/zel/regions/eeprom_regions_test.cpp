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
    {"SPI EEPROM of 16-bit addresses", Port::Zv15, 6},
    {"microwire EEPROM", Port::Zq66, 6},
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
    const auto read = [&] {
        std::vector<u16> all(words);
        for (u32 i = 0; i < words; i++)
            all[i] = part.Word(i);
        return all;
    };
    RegionStream stream(RegionSeed() + 3);
    for (u32 n = 0; n < RegionIterations(GetParam().calls); n++) {
        const u32 start = stream.Below(3) == 0 ? words - 1 - stream.Below(40) : stream.Below(words);
        const u32 lengths[] = {1, 32, 33 + stream.Below(64), words - start};
        u32 count = lengths[stream.Below(4)];
        if (count > words - start)
            count = words - start;
        std::vector<u16> data(count);
        for (u16 &word : data)
            word = (u16)(stream.random()() >> 7);
        std::vector<u16> want = read();
        std::copy(data.begin(), data.end(), want.begin() + start);
        const std::string where = GetParam().name + std::string(": ") + std::to_string(count) + " words at " +
                                  std::to_string(start) + " (seed " + std::to_string(RegionSeed() + 3) + ")";
        // The family may leave the buffer write to its callers (it answers
        // "not implemented"); the word write is then the entry.
        STATUS_CODE status = ZelWriteEepromBuffer16(handle(port), start, count, data.data());
        if (status == ZEL_NOT_IMPLEMENTED) {
            status = ZEL_SUCCESS;
            for (u32 i = 0; status == ZEL_SUCCESS && i < count; i++)
                status = ZelWriteEeprom16(handle(port), start + i, data[i]);
        }
        ASSERT_EQ(status, ZEL_SUCCESS) << where;
        const std::vector<u16> after = read();
        for (u32 i = 0; i < words; i++)
            ASSERT_EQ(after[i], want[i]) << where << ": word " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, EepromRegionsTest, ::testing::ValuesIn(kEepromParts), RegionCaseName<EepromPart>);

} // namespace
} // namespace zkt::test
