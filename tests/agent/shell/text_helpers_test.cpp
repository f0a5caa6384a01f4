// Tests of the agent's text and number helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "orvu_screen.h"
#include "orvu_terminal.h"
#include "text_helpers.h"

namespace {

TEST(TextHelpers, NumberToText)
{
    struct Case {
        u64 value;
        int radix;
        const char *text;
    };
    const Case cases[] = {
        {1000, 10, "1000"},       {1234567, 10, "1234567"},
        {0x1A, 16, "1A"},         {0, 10, "0"},
        {0, 16, "0"},             {~0ull, 16, "FFFFFFFFFFFFFFFF"},
        {~0ull, 10, "18446744073709551615"}, {5, 8, "bad_radix"},
    };
    for (const Case &c : cases) {
        char text[kNumberTextSize];
        std::memset(text, 'X', sizeof(text));
        EXPECT_EQ(vexanumtoa(c.value, text, c.radix), text);
        EXPECT_STREQ(text, c.text) << c.value << " radix " << c.radix;
    }
}

TEST(TextHelpers, PadNumber)
{
    char text[kNumberTextSize] = "1A";
    EXPECT_EQ(padnum(text, 4), 2);
    EXPECT_STREQ(text, "001A");
    EXPECT_EQ(padnum(text, 2), 0);
    EXPECT_STREQ(text, "001A");
    // Widths beyond the buffer are held at 63 characters.
    EXPECT_EQ(padnum(text, 500), 59);
    EXPECT_EQ(std::strlen(text), 63u);
}

TEST(TextHelpers, BitFieldsAndSignExtension)
{
    const u32 value = 0x7C0u | 0x21u; // bits 6..10 all set, plus noise
    u32 field = Extract_Bits(5, 6, value);
    EXPECT_EQ(field, 0x1Fu);
    EXPECT_EQ(static_cast<s32>(SignExt(field, 4)), -1);
    EXPECT_EQ(static_cast<s32>(SignExt(Extract_Bits(5, 6, 0x0F << 6), 4)), 15);
    EXPECT_EQ(static_cast<s32>(SignExt(Extract_Bits(5, 6, 0x10 << 6), 4)), -16);
    EXPECT_EQ(Extract_Bits(31, 1, 0xFFFFFFFFu), 0x7FFFFFFFu);
    EXPECT_EQ(Extract_Bits(1, 31, 0x80000000u), 1u);
    EXPECT_EQ(SignExt(0x80000000u, 31), 0x80000000u);
    EXPECT_EQ(SignExt(0x1u, 0), 0xFFFFFFFFu);
}

TEST(TextHelpers, CenterAndSuffix)
{
    EXPECT_EQ(CenterString("ab", 7), "  ab   ");
    EXPECT_EQ(CenterString("abc", 3), "abc");
    EXPECT_EQ(CenterString("abcd", 2), "abcd");
    EXPECT_EQ(CenterString("", 2), "  ");
    EXPECT_EQ(stringEndsWith("file.tcl", ".tcl"), 1);
    EXPECT_EQ(stringEndsWith("file.tcl", ".TCL"), 0);
    EXPECT_EQ(stringEndsWith("tcl", "file.tcl"), 0);
    EXPECT_EQ(stringEndsWith("x", ""), 1);
}

// A terminal that takes every write, so the cursor can be moved.
struct QuietTerminal {
    QuietTerminal()
    {
        table.IsTerminal = [](void *) -> u8 { return 1; };
        table.Write = [](void *context, const char *bytes, u32 count) -> STATUS_CODE {
            static_cast<QuietTerminal *>(context)->written.append(bytes, count);
            return 0;
        };
        table.Context = this;
        previousMode = OrvuGetScreenMode();
        OrvuSetTerminal(&table);
        OrvuSetScreenMode(1);
    }
    ~QuietTerminal()
    {
        OrvuSetTerminal(nullptr);
        OrvuSetScreenMode(previousMode);
    }
    ORVU_TERMINAL table = {};
    std::string written;
    u8 previousMode = 0;
};

TEST(TextHelpers, LineAdvanceScrollsOnTheLastRow)
{
    QuietTerminal terminal;
    ASSERT_EQ(OrvuSetCursorPosition(47, 12), 0u);
    u8 row = 0, column = 0;

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CrLf(), 0u);
    OrvuGetCursorPosition(&row, &column);
    EXPECT_EQ(row, 48);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(CrLf(), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    OrvuGetCursorPosition(&row, &column);
    EXPECT_EQ(row, 49);

    // On the last row the line end goes to standard output and the row stays;
    // it is written on the terminal's own last row, so that a terminal taller
    // than the console's 50 rows scrolls too.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CrLf(), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\033[999;1H\r\n");
    OrvuGetCursorPosition(&row, &column);
    EXPECT_EQ(row, 49);
    EXPECT_EQ(column, 0);
}

} // namespace
