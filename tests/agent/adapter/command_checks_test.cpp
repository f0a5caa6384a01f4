// The shared routines of the adapter commands: parameter-word checks, status
// reports, text tests, the strict integer comparison of the list sort and the
// command lookup by function name.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "agent_adapter_support.h"
#include "command_checks.h"

namespace {

using zkt::test::AgentAdapterTest;

class CommandChecksTest : public AgentAdapterTest {
protected:
    void SetUp() override { StartAgent(); }
    std::string Take()
    {
        std::string text = capture_->Text();
        capture_->Clear();
        return text;
    }
};

TEST(CommandChecks, IntegerComparisonIsStrictAndThirtyTwoBit)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"-2147483648", "2147483647", -1}, {"2000000000", "-2000000000", 1}, {"+7", "7", 0},
        {"007", "7", 0},                   {"-0", "0", 0},                   {"9", "10", -1},
    };
    for (const Case &c : cases) {
        const char *texts[2] = {c.a, c.b};
        EXPECT_EQ(qsort_cmp_int(&texts[0], &texts[1]), c.expected) << c.a << " " << c.b;
    }
    // Refused texts raise a conversion error naming the text; the first text
    // is converted first.
    for (const char *bad : {" 7", "7 ", "0x7", "7.0", "2147483648", "-2147483649", "", "+", "-", "1,000", "++1"}) {
        const char *texts[2] = {bad, "1"};
        try {
            qsort_cmp_int(&texts[0], &texts[1]);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(std::string(error.what()), bad);
        }
    }
    const char *both_bad[2] = {"x", "y"};
    EXPECT_THROW(
        {
            try {
                qsort_cmp_int(&both_bad[0], &both_bad[1]);
            } catch (const std::invalid_argument &error) {
                EXPECT_STREQ(error.what(), "x");
                throw;
            }
        },
        std::invalid_argument);
}

TEST(CommandChecks, ParameterWordsAndTextTests)
{
    const std::list<std::string> hex = {"#"};
    for (const char *yes : {"1A", "ff", ""})
        EXPECT_TRUE(IsParamValid(hex, yes)) << yes;
    for (const char *no : {"1G", "0x10"})
        EXPECT_FALSE(IsParamValid(hex, no)) << no;
    const std::list<std::string> words = {"ON", "OFF"};
    EXPECT_TRUE(IsParamValid(words, "OFF"));
    EXPECT_FALSE(IsParamValid(words, "off"));
    EXPECT_FALSE(IsParamValid(words, "ONE"));
    EXPECT_FALSE(IsParamValid({}, ""));
    EXPECT_FALSE(IsNumber(""));
    EXPECT_TRUE(IsNumber("0123"));
    EXPECT_FALSE(IsNumber("-1"));
    EXPECT_TRUE(IsHex(""));
    EXPECT_FALSE(IsHex("0x1"));
}

// Addresses and range options: the whole text, hexadecimal with or without
// 0x, as a 32-bit value; leading zeros are no digits of the value.
TEST(CommandChecks, StrictHexReadsWholeThirtyTwoBitTexts)
{
    const std::pair<const char *, u32> accepted[] = {
        {"10", 0x10},       {"0x10", 0x10},       {"0X1c", 0x1C},        {"000000010", 0x10},
        {"0", 0},           {"0x0000", 0},        {"FFFFFFFF", 0xFFFFFFFFu}, {"0x00000000FFFFFFFF", 0xFFFFFFFFu},
    };
    for (const auto &[text, expected] : accepted) {
        u32 value = 0xDEAD;
        EXPECT_TRUE(StrictHex(text, &value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (const char *refused : {"", "0x", "123456789", "0x100000000", "1G", " 1", "1 ", "-1", "0x-1"}) {
        u32 value = 0xDEAD;
        EXPECT_FALSE(StrictHex(refused, &value)) << refused;
        EXPECT_EQ(value, 0xDEADu) << refused;
    }
}

// The lenient readers stop at the first character that is not a digit and
// read no digits as 0; a number past 32 bits reads as all ones rather than
// its low 32 bits, which would name another slot or register (ADD
// 4294967297 added adapter 1, WMAC 100000004 wrote register 4).
TEST(CommandChecks, LenientNumbersPastThirtyTwoBitsReadAsAllOnes)
{
    struct Case {
        const char *text;
        u32 hex, decimal;
    } const cases[] = {
        {"12Z", 0x12, 12},
        {"  0x1F", 0x1F, 0},
        {"", 0, 0},
        {"FFFFFFFF", 0xFFFFFFFF, 0},
        {"4294967295", 0xFFFFFFFF, 4294967295u},
        {"4294967297", 0xFFFFFFFF, 0xFFFFFFFF},
        {"100000004", 0xFFFFFFFF, 100000004},
        {"99999999999999999999999", 0xFFFFFFFF, 0xFFFFFFFF},
        {"-1", 0xFFFFFFFF, 0xFFFFFFFF},
        {"-5", 0xFFFFFFFB, 0xFFFFFFFB},
        {"-2147483648", 0xFFFFFFFF, 0x80000000},
        {"-4294967295", 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LenientHex(c.text), c.hex) << c.text;
        EXPECT_EQ(LenientDecimal(c.text), c.decimal) << c.text;
    }
    EXPECT_EQ(LenientHex(nullptr), 0u);
}

TEST_F(CommandChecksTest, AnAdapterNumberPastThirtyTwoBitsNamesNoDevice)
{
    Run("ADD 4294967297");
    EXPECT_EQ(Take(), "Error: Adapter is not in Device List.\r\n");
    EXPECT_EQ(adapterList->activeNode, nullptr) << "adapter 1 was not added";
}

TEST_F(CommandChecksTest, ReportsFirstBadWordAndStatusText)
{
    EXPECT_FALSE(IsParamListValid({"A", "B"}, {"A", "C", "D"}));
    EXPECT_EQ(Take(), "Error: C is an invalid parameter!\r\n");
    EXPECT_TRUE(IsParamListValid({"A"}, {}));
    EXPECT_EQ(Take(), "");

    EXPECT_FALSE(ShowStatusErr(0));
    EXPECT_EQ(Take(), "");
    EXPECT_TRUE(ShowStatusErr(0xC86A0003u));
    EXPECT_EQ(Take(), std::string("Error: ") + ZelGetStatusCodeDescription(0xC86A0003u) +
                          " Status -932577277, 0xc86a0003\r\n");
}

TEST_F(CommandChecksTest, LookupAndCallByFunctionName)
{
    char word[] = "H";
    char *argv[] = {word};
    EXPECT_TRUE(lookupAndCall("vexaCommandH", interp, 1, argv, nullptr));
    EXPECT_NE(Take(), "");
    char infoWord[] = "INFOLIST";
    char *infoArgv[] = {infoWord};
    EXPECT_TRUE(lookupAndCall("vexaCommandInfoList", interp, 1, infoArgv, nullptr));
    Take();
    // HSS is reached by its function name too; without an adapter it says so.
    char hssWord[] = "HSS";
    char *hssArgv[] = {hssWord};
    EXPECT_TRUE(lookupAndCall("vexaCommandHss", interp, 1, hssArgv, nullptr));
    EXPECT_EQ(Take(), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
    // T1 too; without an adapter it says so.
    char t1Word[] = "T1";
    char *t1Argv[] = {t1Word};
    EXPECT_TRUE(lookupAndCall("vexaCommandT1", interp, 1, t1Argv, nullptr));
    EXPECT_EQ(Take(), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
    // Names outside the table and names in another case call nothing.
    for (const char *name : {"vexaCommandh", "vexaCommandAdd", ""})
        EXPECT_FALSE(lookupAndCall(name, interp, 1, argv, nullptr)) << name;
    EXPECT_FALSE(lookupAndCall(nullptr, interp, 1, argv, nullptr));
    EXPECT_EQ(Take(), "");
}

} // namespace
