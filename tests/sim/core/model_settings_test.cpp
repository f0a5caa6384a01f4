// The number readers of the models' topology settings: a setting written
// with a sign, a blank, trailing characters or a value past 64 bits is a
// refused setting (the topology names it), never a number silently wrapped
// or cut to its limit.
#include <gtest/gtest.h>

#include "sim/core/model_settings.h"

namespace zkt::sim {
namespace {

TEST(ModelSettings, NumbersAreReadWholeOrRefused)
{
    struct Case {
        const char *text;
        bool number, u64, size;  // taken by ParseSettingNumber (limit 0xFFFF), ParseSettingU64, ParseSettingSize
        std::uint64_t value;     // the value read (the size's unscaled when it has no suffix)
    };
    const Case cases[] = {
        {"0", true, true, true, 0},
        {"42", true, true, true, 42},
        {"0x2A", true, true, true, 42},
        {"052", true, true, true, 42},
        {"0xFFFF", true, true, true, 0xFFFF},
        {"0x10000", false, true, true, 0x10000},
        {"18446744073709551615", false, true, true, UINT64_MAX},
        {"18446744073709551616", false, false, false, 0},
        {"99999999999999999999999", false, false, false, 0},
        {"-1", false, false, false, 0},
        {"+1", false, false, false, 0},
        {" 1", false, false, false, 0},
        {"1 ", false, false, false, 0},
        {"", false, false, false, 0},
        {"0x", false, false, false, 0},
        {"08", false, false, false, 0},
        {"12Q", false, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        unsigned long number = 7;
        std::uint64_t u64 = 7, size = 7;
        EXPECT_EQ(ParseSettingNumber(c.text, 0xFFFF, &number), c.number);
        EXPECT_EQ(ParseSettingU64(c.text, &u64), c.u64);
        EXPECT_EQ(ParseSettingSize(c.text, &size), c.size);
        EXPECT_EQ(number, c.number ? c.value : 7);
        EXPECT_EQ(u64, c.u64 ? c.value : 7);
        EXPECT_EQ(size, c.size ? c.value : 7);
    }
    std::uint64_t size = 0;
    EXPECT_TRUE(ParseSettingSize("4K", &size));
    EXPECT_EQ(size, 4096u);
    EXPECT_TRUE(ParseSettingSize("0x10M", &size));
    EXPECT_EQ(size, 16u << 20);
    // A size whose scaling would pass 64 bits is refused, not wrapped.
    EXPECT_FALSE(ParseSettingSize("0xFFFFFFFFFFFFFM", &size));
    EXPECT_FALSE(ParseSettingSize("4G", &size));
}

} // namespace
} // namespace zkt::sim
