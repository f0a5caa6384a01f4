// The command-line parser and the tool's small utilities, without a host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "murlio.h"
#include "tova_cmdparse.h"
#include "tova_help.h"

namespace zkt::test {
namespace {

// Loads the parser's global table that the other parser calls read, so a test calls this first and
// may call it again to start over with new words. The program name goes in front, which puts the
// first word a test passes at index 1. The strings end with this call, so what the tests check
// afterwards is what the parser stored for itself.
void Parse(std::vector<std::string> words)
{
    // Inserting must come before the pointers are collected, because it can move the strings they
    // would point to.
    words.insert(words.begin(), "tova64e");
    std::vector<const char *> argv;
    // The loop variable has to be a reference: a copy would leave each stored pointer dangling
    // after its iteration.
    for (const std::string &word : words)
        argv.push_back(word.c_str());
    CmdParseInitialize(static_cast<int>(argv.size()), argv.data());
}

TEST(ToolParser, OptionsMatchWithoutCaseOrPrefixAndOnlyTheFirstIsUsed)
{
    Parse({"/card=2", "-CARD=3", "/Card=4"});
    u32 value = 0;
    EXPECT_EQ(CmdParseGetValueInt("CARD", &value), 1);
    EXPECT_EQ(value, 2u);
    // Finders and readers return the index of the matching word, 0 being the program name; here
    // the match is word 1.
    EXPECT_EQ(CmdParseFindParameter("-card"), 1) << "only the first occurrence is ever found";
    char bad[CMDPARSE_WORD_SIZE];
    // Words 2 and 3 were both never used; the check reports the lowest index and copies that word
    // out as typed.
    EXPECT_EQ(CmdParseCheckForBadParameters(bad), 2);
    EXPECT_STREQ(bad, "-CARD=3");
    EXPECT_EQ(CmdParseCompareParameters("/card=2", "-CARD"), 1);
    // Names must match in full, so CARDS is not taken for CARD, while in the line above the text
    // from the equals sign on is ignored.
    EXPECT_EQ(CmdParseCompareParameters("/CARDS", "CARD"), 0);
}

TEST(ToolParser, ValueReaders)
{
    Parse({"/CARD=", "/NIC=12x", "/LOOP", "/T=0x1F", "/F=file=x", "1a", "12x", "ab", "0x10"});
    u32 value = 7;
    EXPECT_EQ(CmdParseGetValueInt("CARD", &value), 1) << "an empty value is found";
    EXPECT_EQ(value, 7u) << "and leaves the destination unchanged";
    EXPECT_EQ(CmdParseGetValueInt("NIC", &value), -1);
    EXPECT_EQ(CmdParseGetValueInt("LOOP", &value), -1) << "no equals sign";
    EXPECT_EQ(CmdParseGetValueInt("ABSENT", &value), -1);
    EXPECT_EQ(CmdParseGetValueHex("T", &value), 4);
    EXPECT_EQ(value, 0x1Fu);
    char text[CMDPARSE_WORD_SIZE];
    // The value starts after the first equals sign, so a later one stays part of it.
    EXPECT_EQ(CmdParseGetValueString("F", text), 5);
    EXPECT_STREQ(text, "file=x");

    struct ByIndex {
        s32 index;
        s16 result;
        u32 value;
    };
    // Decimal reading by index accepts a word made of hex digits but stops at the first letter:
    // "1a" gives 1 and "ab" gives 0, both as successes. The x in "12x" is no hex digit, so that
    // word is refused. Index 10 is one past the last word, and every refusal leaves the 99 in
    // place.
    for (const ByIndex &c : {ByIndex{6, 6, 1}, ByIndex{7, -1, 99}, ByIndex{8, 8, 0}, ByIndex{10, -1, 99},
                             ByIndex{-1, -1, 99}}) {
        SCOPED_TRACE(c.index);
        u32 number = 99;
        EXPECT_EQ(CmdParseGetIntValueByIndex(c.index, &number), c.result);
        EXPECT_EQ(number, c.value);
    }
    u32 hex = 0;
    EXPECT_EQ(CmdParseGetHexValueByIndex(9, &hex), 9);
    EXPECT_EQ(hex, 0x10u);
    EXPECT_EQ(CmdParseGetHexValueByIndex(7, &hex), -1) << "12x";

    char bad[CMDPARSE_WORD_SIZE];
    // A named option counts as used even when its value is refused, which is why /NIC=12x at 2 and
    // /LOOP at 3 are not reported. A word refused when read by index stays unused.
    EXPECT_EQ(CmdParseCheckForBadParameters(bad), 7) << "12x was never taken";
    EXPECT_STREQ(bad, "12x");
}

// Every number reader refuses a value past 32 bits instead of wrapping it
// (a /LOOP count of twenty digits ran for ever), and takes the largest one.
TEST(ToolParser, NumbersPast32BitsAreRefused)
{
    Parse({"/A=4294967295", "/B=4294967296", "/C=0xFFFFFFFF", "/D=0x100000000", "4294967295", "99999999999999999999",
           "4294967296a", "FFFFFFFF", "100000000"});
    u32 value = 7;
    EXPECT_EQ(CmdParseGetValueInt("A", &value), 1);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // Reset before a read that must fail, so that an unchanged destination can be told from one
    // written again.
    value = 7;
    EXPECT_EQ(CmdParseGetValueInt("B", &value), -1);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(CmdParseGetValueHex("C", &value), 3);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    value = 7;
    EXPECT_EQ(CmdParseGetValueHex("D", &value), -1);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(CmdParseGetIntValueByIndex(5, &value), 5);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    value = 7;
    EXPECT_EQ(CmdParseGetIntValueByIndex(6, &value), -1);
    // Read like "1a", this word would yield the digits before the letter, 4294967296, which is one
    // more than 32 bits hold.
    EXPECT_EQ(CmdParseGetIntValueByIndex(7, &value), -1) << "the leading digits are past 32 bits";
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(CmdParseGetHexValueByIndex(8, &value), 8);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // Read as hex without a prefix, 100000000 is 2 to the power 32, the first value refused.
    EXPECT_EQ(CmdParseGetHexValueByIndex(9, &value), -1);
    char bad[CMDPARSE_WORD_SIZE];
    EXPECT_EQ(CmdParseCheckForBadParameters(bad), 6) << "a refused word stays unused";
    EXPECT_STREQ(bad, "99999999999999999999");
}

TEST(ToolParser, NextWordsAndFileNames)
{
    Parse({"/FORCEDSPEED", "100Fxyzzy", "/X", "name.cfg"});
    // Room for seven characters and the terminator. The call takes no size, so this buffer must
    // not be shorter.
    char next[8];
    // The index returned is that of the following word, not of the option.
    EXPECT_EQ(CmdParseGetNextParameter("FORCEDSPEED", next), 2);
    EXPECT_STREQ(next, "100Fxyz") << "seven characters";
    EXPECT_EQ(CmdParseCheckForDelimiter(3), 1);
    EXPECT_EQ(CmdParseCheckForDelimiter(2), 0);
    // An index past the last word answers 0, the same as a word without a delimiter.
    EXPECT_EQ(CmdParseCheckForDelimiter(9), 0);
    char file[CMDPARSE_WORD_SIZE];
    EXPECT_EQ(CmdParseGetFileName(file), 0) << "the program name is the first non-option word";
    // The count includes the program name: four words and one.
    EXPECT_EQ(CmdParseGetParameterCount(), 5u);
}

// A word of 300 characters keeps its first 255; words past the 50-entry
// table are never stored and are reported as bad parameters.
TEST(ToolParser, LongWordsAndLongCommandLines)
{
    const std::string long_word = "/" + std::string(299, 'A');
    Parse({long_word});
    EXPECT_EQ(std::string(GlobalParameters[1].Word), long_word.substr(0, 255));

    std::vector<std::string> words;
    // With the program name in entry 0, w1 to w49 fill entries 1 to 49, and w50 is the first word
    // left over.
    for (int i = 1; i <= 55; i++)
        words.push_back("w" + std::to_string(i));
    Parse(words);
    EXPECT_EQ(CmdParseGetParameterCount(), CMDPARSE_MAX_WORDS);
    // With every stored word marked, only a word that did not fit can be reported. Entry 0 needs
    // no mark, as the check does not report the program name.
    for (s32 i = 1; i < static_cast<s32>(CMDPARSE_MAX_WORDS); i++)
        CmdParseMarkParameterUsed(i);
    char bad[CMDPARSE_WORD_SIZE];
    EXPECT_EQ(CmdParseCheckForBadParameters(bad), static_cast<s16>(CMDPARSE_MAX_WORDS));
    EXPECT_STREQ(bad, "w50");
}

TEST(ToolUtilities, Classifiers)
{
    struct HexCase {
        const char *text;
        u8 hex, uint, bits32, bits16, bits8;
    };
    // The width checks count digits after any 0x prefix and ignore the value: "007" is too long
    // for 8 bits although it is 7, and "12345" too long for 16. A bare "0x" has no digits and fits
    // every width, but an empty string fits none.
    const HexCase cases[] = {
        {"0x", 1, 0, 1, 1, 1},        {"", 0, 0, 0, 0, 0},          {"0x1g", 0, 0, 0, 0, 0},
        {"0xFFFF", 1, 0, 1, 1, 0},    {"FFFF", 1, 0, 1, 1, 0},      {"12345", 1, 1, 1, 0, 0},
        {"0Xab", 1, 0, 1, 1, 1},      {"123456789", 1, 1, 0, 0, 0}, {"007", 1, 1, 1, 1, 0},
    };
    for (const HexCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MurlIsHexString(c.text), c.hex);
        EXPECT_EQ(MurlIsUintString(c.text), c.uint);
        EXPECT_EQ(MurlIs32bitHexValue(c.text), c.bits32);
        EXPECT_EQ(MurlIs16bitHexValue(c.text), c.bits16);
        EXPECT_EQ(MurlIs8bitHexValue(c.text), c.bits8);
    }
    EXPECT_EQ(MurlCharToUpper('q'), 'Q');
    EXPECT_EQ(MurlCharToUpper('['), '[');
    EXPECT_EQ(MurlCharToLower('Q'), 'q');
    EXPECT_EQ(MurlIsHexDigit('G'), 0);
    EXPECT_STREQ(MurlOperatingSystemName(4), "Linux");
    EXPECT_STREQ(MurlOperatingSystemName(12), "Unknown Operating System");
    EXPECT_STREQ(MurlOperatingSystemName(0), "Unknown Operating System");
}

// Without a message box the printers print: the error line indented and
// closed, the message as it is; the wrong-system line names the system.
TEST(ToolUtilities, MessagePrintersAndTheWrongSystemLine)
{
    ::testing::internal::CaptureStdout();
    MurlPrintErrorMessage("code %d", 7);
    MurlPrintMessage("%s|", "plain");
    MurlPrintTargetOsError("TOVA", 10);
    MurlPrintTargetOsError("TOVA", 99);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " code 7\nplain|"
              "\nThis version of TOVA cannot run at the same time as Windows(R) XP.\n"
              "\nThis version of TOVA cannot run at the same time as Unknown Operating System.\n");
}

TEST(ToolUtilities, OtpTokenMatchers)
{
    // Three blanks and five characters make the 8 in left. A match skips the blanks and leaves the
    // cursor just behind the keyword.
    const char text[] = "   bit=1";
    const char *cursor = text;
    u32 left = 8;
    EXPECT_EQ(MurlParseOtpString("bit", &cursor, &left), 1);
    EXPECT_EQ(*cursor, '=');
    cursor = text;
    // The blanks use up three of these five, leaving two characters for a keyword of three.
    left = 5;
    EXPECT_EQ(MurlParseOtpString("bit", &cursor, &left), 0) << "fewer characters left than the keyword has";
    cursor = "Bit";
    left = 3;
    EXPECT_EQ(MurlParseOtpString("bit", &cursor, &left), 0) << "case matters";

    // In the set, a backslash and dash between two characters form a range, so this one holds the
    // digits 0 to 9 and the underscore. A match moves the cursor by one character.
    for (const char *yes : {"_", "0", "5", "9"}) {
        const char *at = yes;
        EXPECT_EQ(MurlParseOtpCharsSet("0\\-9_", &at), 1) << yes;
        EXPECT_EQ(at, yes + 1);
    }
    const char *a = "a";
    EXPECT_EQ(MurlParseOtpCharsSet("0\\-9_", &a), 0);
    const char *dash = "-";
    // Nothing follows the dash here, so no range is formed and the dash matches as an ordinary
    // member.
    EXPECT_EQ(MurlParseOtpCharsSet("a\\-", &dash), 1) << "a range needs all four characters";
}

TEST(ToolUtilities, HexConversionStopsBeforeOverflow)
{
    const char two[] = "1F";
    // The second pointer names the last digit itself, not the place after it: 1 * 16 + 15 = 31. A
    // start beyond the end, as in the next check, gives 0.
    EXPECT_EQ(MurlConvertHexStringToHexNumber64(two, two + 1), 31u);
    EXPECT_EQ(MurlConvertHexStringToHexNumber64(two + 1, two), 0u);
    const char lower[] = "ff";
    EXPECT_EQ(MurlConvertHexStringToHexNumber64(lower, lower + 1), 255u);
    const char many[] = "123456789ABCDEF012";
    // Sixteen digits of four bits fill the 64-bit result, so the final "12" of the eighteen digits
    // is left out.
    EXPECT_EQ(MurlConvertHexStringToHexNumber64(many, many + 17), 0x123456789ABCDEF0u) << "the first 16 digits";
}

TEST(ToolHelp, NinePagesWithTheirContinueLines)
{
    EXPECT_EQ(TovaHelpPage(0), nullptr);
    EXPECT_EQ(TovaHelpPage(10), nullptr);
    for (u32 page = 1; page <= TOVA_HELP_PAGES; page++) {
        SCOPED_TRACE(page);
        // Building a string from a null pointer is undefined, so the loop must stay within pages 1
        // to TOVA_HELP_PAGES.
        const std::string text = TovaHelpPage(page);
        const bool six_dash = text.find("\n  --------  Press any key to continue ---------\n") != std::string::npos;
        // The newline in both patterns fixes the indent: page 2 has one space before the dashes,
        // the others two, and page 9 has no such line.
        const bool short_dash = text.find("\n --------  Press any key to continue ---------\n") != std::string::npos;
        EXPECT_EQ(six_dash, page != 2 && page != 9);
        EXPECT_EQ(short_dash, page == 2);
    }
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // page begins.
    EXPECT_EQ(std::string(TovaHelpPage(1)).rfind("TOVA [Options]\nOPTIONS:\nNon-Network Diagnostics:\n", 0), 0u);
    EXPECT_NE(std::string(TovaHelpPage(9)).find("/PRINT_STATS"), std::string::npos);
}

} // namespace
} // namespace zkt::test
