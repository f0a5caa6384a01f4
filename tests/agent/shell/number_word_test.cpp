// The number-word reader: each form's accepted words, leading zeros of any
// length, values past 64 bits refused rather than wrapped, and ranges on the
// whole value (a value that would fit once narrowed is still out of range).
#include <gtest/gtest.h>

#include <string>

#include "number_word.h"

namespace {

using Base = NumberForm::Base;

constexpr NumberForm kDigits = NumberForm::Digits();
constexpr NumberForm kLenient = NumberForm::Lenient();
constexpr NumberForm kHex{Base::Hexadecimal};
constexpr NumberForm kPrefixed{Base::Prefixed};
constexpr NumberForm kSigned{Base::Decimal, true};

TEST(NumberWord, FormsValuesAndRanges)
{
    constexpr s64 kMin = std::numeric_limits<s64>::min();
    constexpr s64 kMax = std::numeric_limits<s64>::max();
    struct Case {
        const char *text;
        NumberForm form;
        s64 min, max;
        bool taken;
        s64 value;
    };
    const Case cases[] = {
        {"7", kDigits, 0, 10, true, 7},
        {"000007", kDigits, 0, 0xFFFF, true, 7},  // leading zeros, however many
        {"00000000000000000000000000001", kDigits, 0, 3, true, 1},
        {"65535", kDigits, 0, 0xFFFF, true, 65535},
        {"65536", kDigits, 0, 0xFFFF, false, 0},
        {"", kDigits, 0, 10, false, 0},
        {"5x", kDigits, 0, 10, false, 0},
        {"-1", kDigits, -5, 5, false, 0},  // no sign in this form
        {" 1", kDigits, 0, 5, false, 0},
        {"18446744073709551615", kDigits, 0, kMax, false, 0},  // fits 64 bits, not the range
        {"18446744073709551616", kDigits, 0, kMax, false, 0},  // past 64 bits
        {"9223372036854775807", kDigits, 0, kMax, true, kMax},
        // The range holds for the value as written: 2^32 + 1000 is no 1000.
        {"4294968296", kLenient, 0, 600000, false, 0},
        {"-4294967295", kLenient, 0, 600000, false, 0},
        {"600000", kLenient, 0, 600000, true, 600000},
        {"600001", kLenient, 0, 600000, false, 0},
        {"  +42", kLenient, 0, 100, true, 42},
        {"5x", kLenient, 0, 10, true, 5},  // lenient: reading stops at the letter
        {"x", kLenient, 0, 10, true, 0},   // no digits: 0
        {"", kLenient, 0, 10, true, 0},
        {"-", kLenient, 0, 10, true, 0},
        {"-7", kLenient, 0, 10, false, 0},
        {"99999999999999999999x", kLenient, 0, kMax, false, 0},  // overflow detected before the letter
        {"-9223372036854775808", kSigned, kMin, 0, true, kMin},
        {"-9223372036854775809", kSigned, kMin, 0, false, 0},
        {"-3", kSigned, -5, -2, true, -3},
        {"-1", kSigned, -5, -2, false, 0},
        {"-0", kSigned, 0, 0, true, 0},
        {"ff", kHex, 0, 0xFF, true, 0xFF},
        {"0x00FF", kHex, 0, 0xFF, true, 0xFF},
        {"0X1f", kHex, 0, 0xFF, true, 0x1F},
        {"100", kHex, 0, 0xFF, false, 0},
        {"0x", kHex, 0, 0xFF, false, 0},
        {"g", kHex, 0, 0xFF, false, 0},
        {"FFFFFFFFFFFFFFFF0", kHex, 0, kMax, false, 0},
        {"0x10", kPrefixed, 0, 100, true, 16},
        {"10", kPrefixed, 0, 100, true, 10},
        {"1f", kPrefixed, 0, 100, false, 0},  // hexadecimal digits need the prefix
        // A range above 0 holds at its lower end too (the fuzzing harness
        // found 0 taken for [65535, 65535]).
        {"0", kDigits, 1, 255, false, 0},
        {"1", kDigits, 1, 255, true, 1},
        {"0", kDigits, 65535, 65535, false, 0},
        {"65534", kDigits, 65535, 65535, false, 0},
        {"x", kLenient, 1, 10, false, 0},
        {"-0", kSigned, 1, 10, false, 0},
    };
    for (const Case &c : cases) {
        s64 value = -12345;
        EXPECT_EQ(ReadNumber(c.text, c.form, c.min, c.max, &value), c.taken) << '"' << c.text << '"';
        EXPECT_EQ(value, c.taken ? c.value : -12345) << '"' << c.text << '"';
    }
}

TEST(NumberWord, DecimalUpToALimit)
{
    u64 value = 0;
    EXPECT_TRUE(ReadDecimal("0001", 3, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(ReadDecimal("18446744073709551615", ~u64{0}, &value));
    EXPECT_EQ(value, ~u64{0});
    for (const char *refused : {"", "4", "+1", "1 ", "18446744073709551616"})
        EXPECT_FALSE(ReadDecimal(refused, 3)) << '"' << refused << '"';
}

// Hexadecimal digits alone: no prefix, sign or blank, every digit counted
// towards the limit; and the readers of words a check already passed, which
// give 0 for anything else instead of failing later.
TEST(NumberWord, HexadecimalDigitsAndCheckedWords)
{
    u64 value = 0;
    EXPECT_TRUE(ReadHexDigits("6f", 0x6F, &value));
    EXPECT_EQ(value, 0x6Fu);
    EXPECT_TRUE(ReadHexDigits("000000000000000000000A", 0xA, &value));
    EXPECT_EQ(value, 0xAu);
    EXPECT_TRUE(ReadHexDigits("FFFFFFFFFFFFFFFF", ~u64{0}, &value));
    EXPECT_EQ(value, ~u64{0});
    for (const char *refused : {"", "70", "0x5", "0X5", "x5", "-1", "+1", " 5", "5 ", "5G", "10000000000000000"})
        EXPECT_FALSE(ReadHexDigits(refused, 0x6F)) << '"' << refused << '"';
    const std::pair<const char *, u64> decimal[] = {{"42", 42}, {"007", 7}, {"", 0}, {"-1", 0}, {"1x", 0},
                                                    {"18446744073709551616", 0}};
    for (const auto &[text, expected] : decimal)
        EXPECT_EQ(CheckedDecimal(text), expected) << '"' << text << '"';
    const std::pair<const char *, u64> hex[] = {{"cafe", 0xCAFE}, {"", 0}, {"0x1", 0}, {"1G", 0}};
    for (const auto &[text, expected] : hex)
        EXPECT_EQ(CheckedHexDigits(text), expected) << '"' << text << '"';
}

} // namespace
