// Number and string conversions.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvu.h"

namespace orvu::test {
namespace {

TEST(OrvuConvert, SixtyFourBitValuesAsText)
{
    // One buffer serves all the conversions, so each result has to be checked before the next call
    // overwrites it.
    char buffer[ORVU_GROUPED_TEXT_SIZE];
    EXPECT_STREQ(OrvuU64ToHexString(buffer, 0), "0000000000000000");
    EXPECT_STREQ(OrvuU64ToHexString(buffer, ~0ull), "FFFFFFFFFFFFFFFF");
    EXPECT_STREQ(OrvuU64ToHexString(buffer, 0xABCDEF), "0000000000ABCDEF");
    struct Case {
        u64 value;
        const char *grouped;
        const char *plain;
    };
    const Case cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1000"},
        {1234567, "1,234,567", "1234567"},
        {~0ull, "18,446,744,073,709,551,615", "18446744073709551615"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(OrvuU64ToDecimalString(buffer, c.value), c.grouped);
        // A third argument of 1 leaves out the grouping commas. The next line passes 0x101 and
        // 0x100, whose low bytes are again 1 and 0, and must give the same text.
        EXPECT_STREQ(OrvuU64ToXXString(buffer, c.value, 1, 0), c.plain);
        EXPECT_STREQ(OrvuU64ToXXString(buffer, c.value, 0x101, 0x100), c.plain) << "only the low bytes count";
    }
    // The largest value has 20 digits and 6 commas, so the buffer must hold 26 characters and the
    // terminator.
    EXPECT_EQ(strlen(OrvuU64ToDecimalString(buffer, ~0ull)), 26u);
    EXPECT_STREQ(OrvuFormatVeryLargeNumber(buffer, "123"), "123");
    EXPECT_STREQ(OrvuFormatVeryLargeNumber(buffer, "12345"), "12,345");
    EXPECT_STREQ(OrvuFormatVeryLargeNumber(buffer, "abcd"), "a,bcd") << "any text is grouped";
    // The text is reversed in place, so it has to be a writable array and not a string literal.
    // The size passed, 4, includes the terminator, which must stay at the end.
    char text[] = "abc";
    EXPECT_STREQ(_OrvuStrRev(text, sizeof(text)), "cba");
}

TEST(OrvuConvert, TextsToNumbers)
{
    EXPECT_EQ(OrvuDecimalStringToU64("1234"), 1234u);
    EXPECT_EQ(OrvuDecimalStringToU64(""), 0u);
    EXPECT_EQ(OrvuDecimalStringToU64("18446744073709551615"), ~0ull);
    // Each character adds its distance from '0' after the sum is multiplied by ten: 'a' is 97 - 48
    // = 49, so "1a" gives 59.
    EXPECT_EQ(OrvuDecimalStringToU64("1a"), 10u + ('a' - '0')) << "no character is refused";
    // The minus sign is 45 - 48 = -3, so the sum is -30 + 1 = -29, wrapped to an unsigned 64-bit
    // value.
    EXPECT_EQ(OrvuDecimalStringToU64("-1"), (u64)(('-' - '0') * 10 + 1));
    EXPECT_EQ(OrvuBinaryStringToNumber("101"), 5u);
    // A character that is no binary digit counts as 0 but keeps its place: 4 + 0 + 1 = 5.
    EXPECT_EQ(OrvuBinaryStringToNumber("1x1"), 5u);
    EXPECT_EQ(OrvuBinaryStringToNumber(("1" + std::string(32, '0')).c_str()), 0u) << "bit 32 counts for nothing";
    EXPECT_EQ(OrvuBinaryStringToNumber(("1" + std::string(31, '0')).c_str()), 0x80000000u);
}

TEST(OrvuConvert, BinaryDigits)
{
    // The second argument is the number of hex digits, each giving four bits; the third puts a
    // blank between the groups.
    EXPECT_STREQ(OrvuHexToBinary(0xA, 1, 0), "1010");
    EXPECT_STREQ(OrvuHexToBinary(5, 2, 1), "0000 0101");
    EXPECT_STREQ(OrvuHexToBinary(0xF0F0F0F0, 9, 0), "11110000111100001111000011110000") << "9 digits are 8";
    // Eight groups of four digits and seven blanks make 39 characters.
    EXPECT_EQ(strlen(OrvuHexToBinary(0, 8, 1)), 39u);
    EXPECT_STREQ(OrvuHexToBinary(0xFF, 0, 1), "");
    EXPECT_STREQ(OrvuHexAsciiToBinary("0x3", 1), "0000 0000 0011") << "length 3 counts the prefix";
    EXPECT_STREQ(OrvuHexAsciiToBinary("C", 0), "1100");
    EXPECT_EQ(OrvuHexAsciiToBinary(nullptr, 0), nullptr);
    // Each pair is a width in bits and the hex digits needed for it, rounded up: 5 bits need 2
    // digits.
    const u8 widths[][2] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {16, 4}, {32, 8}};
    for (const auto &w : widths)
        EXPECT_EQ(OrvuGetMinWidth(w[0]), w[1]) << (int)w[0];
}

TEST(OrvuConvert, BitFields)
{
    EXPECT_EQ(OrvuExtractBits(0xF0, 4, 4), 0xFu);
    // A length of 0 stands for the whole value, not for an empty field.
    EXPECT_EQ(OrvuExtractBits(0x12345678, 0, 0), 0x12345678u);
    EXPECT_EQ(OrvuExtractBits(0x80000000, 31, 1), 1u);
    // A full-width field needs care in the mask, since shifting a 32-bit value by 32 is undefined
    // in C++.
    EXPECT_EQ(OrvuExtractBits(0xFFFFFFFF, 0, 32), 0xFFFFFFFFu);
    EXPECT_EQ(OrvuInsertBits(0xFF, 0, 4, 4), 0xFu);
    // A length of 0 replaces the whole word and ignores the position, here 4.
    EXPECT_EQ(OrvuInsertBits(0xFF, 0x1234, 4, 0), 0x1234u);
    EXPECT_EQ(OrvuInsertBits(0, 0xFF, 0, 5), 0xFFu) << "a wider value sets bits above the field";
    // Eight bits from position 28 cover bits 28 to 31 and then 0 to 3, so both end digits are
    // cleared.
    EXPECT_EQ(OrvuInsertBits(0xFFFFFFFF, 0, 28, 8), 0x0FFFFFF0u) << "positions wrap at 32";
}

TEST(OrvuConvert, AsciiHexBuffers)
{
    std::string text = "1234 ABCD\r\n; a comment line\r\n0001\n";
    std::vector<u8> buffer(text.begin(), text.end());
    u32 length = (u32)buffer.size();
    EXPECT_EQ(_OrvuIsBinBuf(buffer.data(), &length), 0);
    // The conversion works in place and the length is both input and output: it goes in as
    // characters and comes back as bytes. Three words of four digits leave 6 bytes.
    OrvuAsciiHexBufToBinBuf(buffer.data(), &length);
    ASSERT_EQ(length, 6u);
    u16 words[3];
    // Copying into u16 variables avoids an unaligned read from the byte buffer; the words are
    // stored in the byte order of the host.
    memcpy(words, buffer.data(), sizeof(words));
    EXPECT_EQ(words[0], 0x1234);
    EXPECT_EQ(words[1], 0xABCD);
    EXPECT_EQ(words[2], 0x0001);

    // Each buffer has one feature that makes it count as binary: a tab, a comment without a line
    // end, a control character among the digits, and one inside a comment. The literal "12\x01" is
    // split from "4" because the hex escape would otherwise take in the 4.
    for (const std::string &binary : {std::string("1234\tABCD\n"), std::string("1234\n; no line end"),
                                      std::string("12\x01" "4"), std::string("; \x02\n")}) {
        std::vector<u8> data(binary.begin(), binary.end());
        u32 size = (u32)data.size();
        EXPECT_EQ(_OrvuIsBinBuf(data.data(), &size), 1) << binary;
        OrvuAsciiHexBufToBinBuf(data.data(), &size);
        EXPECT_EQ(size, binary.size()) << "left untouched";
        EXPECT_EQ(std::string(data.begin(), data.end()), binary);
    }
    // An empty buffer and a null pointer both count as not binary.
    u32 zero = 0;
    EXPECT_EQ(_OrvuIsBinBuf(buffer.data(), &zero), 0);
    EXPECT_EQ(_OrvuIsBinBuf(nullptr, &length), 0);
}

TEST(OrvuConvert, FileNamePieces)
{
    char out[64];
    struct Case {
        u32 (*function)(const char *, char *);
        const char *input;
        u32 result;
        const char *output;
    };
    // OrvuExtractFilename cuts at the first dot and the path form at the last, so "a.b.c" gives
    // "a.b". The extension is whatever follows the last dot, even when that dot belongs to a
    // directory: "dir.d/file" gives "d/file".
    const Case cases[] = {
        {OrvuExtractFilename, "report.txt", 0, "report"},
        {OrvuExtractFilename, "archive.tar.gz", 0, "archive"},
        {OrvuExtractFilename, ".hidden", 0, ""},
        {OrvuExtractFilename, "plain", 0, "plain"},
        {OrvuExtractFilename, "", 0, ""},
        {OrvuExtractFilenameFromPath, "/var/log/trace.log", 0, "trace"},
        {OrvuExtractFilenameFromPath, "C:\\dir\\a.b.c", 0, "a.b"},
        {OrvuExtractFilenameFromPath, "x.y/a.b", 0, "a"},
        {OrvuExtractExtension, "dir.d/file.txt", 0, "txt"},
        {OrvuExtractExtension, "dir.d/file", 0, "d/file"},
        {OrvuExtractExtension, "nodot", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        // The filler shows that an empty result was really written and is not just an untouched
        // buffer.
        strcpy(out, "untouched");
        EXPECT_EQ(c.function(c.input, out), c.result);
        EXPECT_STREQ(out, c.output);
    }
    // Without a dot the path form returns 1 and leaves the output alone, whereas
    // OrvuExtractFilename accepts "plain" as it stands.
    strcpy(out, "untouched");
    EXPECT_EQ(OrvuExtractFilenameFromPath("/var/log/README", out), 1u);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(OrvuExtractFilenameFromPath(nullptr, out), 1u);
    char upper[] = "MiXed 1";
    EXPECT_EQ(OrvuConvertToUppercase(upper), 0u);
    EXPECT_STREQ(upper, "MIXED 1");
}

} // namespace
} // namespace orvu::test
