// The command-line parser: a table of cases over one option table, the
// table check, lists, the last-error record, and the number tests.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvu.h"

namespace orvu::test {
namespace {

enum Row { kSpeed, kMask, kName, kLabel, kQuiet, kLoud, kPorts, kModes, kRowCount };

struct Table {
    ParseOption rows[kRowCount + 1] = {};
    ParseOption ports[4] = {};
    ParseOption modes[4] = {};

    Table()
    {
        rows[kSpeed] = {"speed", ORVU_PARSE_UNSIGNED, 0, 10, 0, 1000, 0, nullptr, 0};
        rows[kMask] = {"mask", ORVU_PARSE_HEX, 0, 0, 0, 0, 0, nullptr, 0};
        rows[kName] = {"name", ORVU_PARSE_TEXT, 0, 0, 0, 0, 0, nullptr, 0};
        rows[kLabel] = {"label", ORVU_PARSE_OPTIONAL_TEXT, 0, 0, 0, 0, 0, nullptr, 0};
        rows[kQuiet] = {"quiet", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0x1, nullptr, 0};
        rows[kLoud] = {"loud", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0x3, nullptr, 0};
        rows[kPorts] = {"ports", ORVU_PARSE_VALUE_LIST, 0, 1, 0, 3, 0, ports, 0};
        rows[kModes] = {"modes", ORVU_PARSE_KEYWORD_LIST, 0, 1, 0, 2, 0, modes, 0};
        ports[0] = {"first", ORVU_PARSE_LIST_DECIMAL, 0, 0, 0, 99, 0, nullptr, 0};
        ports[1] = {"second", ORVU_PARSE_LIST_HEX, 0, 0, 0, 0, 0, nullptr, 0};
        ports[2] = {"third", ORVU_PARSE_LIST_TEXT, 0, 0, 0, 0, 0, nullptr, 0};
        modes[0] = {"FAST", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0, nullptr, 0};
        modes[1] = {"SLOW", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0, nullptr, 0};
        modes[2] = {"AUTO", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0, nullptr, 0};
    }

    STATUS_CODE Parse(const std::vector<std::string> &arguments)
    {
        std::vector<const char *> argv = {"tool"};
        for (const std::string &argument : arguments)
            argv.push_back(argument.c_str());
        return OrvuParseCommandLine((u32)argv.size(), argv.data(), rows);
    }

    const char *Text(Row row) const { return (const char *)(uintptr_t)rows[row].Value; }
};

struct Case {
    std::vector<std::string> arguments;
    STATUS_CODE status;
    s32 row;       // the row at fault, or the row to look at when it succeeds
    u64 value;     // the value of that row when it succeeds
    s32 other;     // the other row of a duplicate or conflict
    const char *token;
};

TEST(OrvuParser, TableOfCases)
{
    const Case cases[] = {
        {{}, ORVU_SUCCESS, -1, 0, -1, nullptr},
        {{"-speed=100"}, ORVU_SUCCESS, kSpeed, 100, -1, nullptr},
        {{"/SPEED", "0x64"}, ORVU_SUCCESS, kSpeed, 100, -1, nullptr},
        {{"-Speed,100"}, ORVU_SUCCESS, kSpeed, 100, -1, nullptr},
        {{"-speed", "=100"}, ORVU_SUCCESS, kSpeed, 100, -1, nullptr},
        {{"-speed=1000"}, ORVU_SUCCESS, kSpeed, 1000, -1, nullptr},
        {{"-speed=5"}, ORVU_OUT_OF_RANGE, kSpeed, 0, -1, "5"},
        {{"-speed=1001"}, ORVU_OUT_OF_RANGE, kSpeed, 0, -1, "1001"},
        {{"-speed=99999999999999999999999"}, ORVU_OUT_OF_RANGE, kSpeed, 0, -1, nullptr},
        {{"-speed"}, ORVU_PARSE_NO_PARAMETERS, kSpeed, 0, -1, "-speed"},
        {{"-speed", "-quiet"}, ORVU_PARSE_NO_PARAMETERS, kSpeed, 0, -1, "-quiet"},
        {{"-speed=fast"}, ORVU_PARSE_INVALID_OPTION, kSpeed, 0, -1, "fast"},
        {{"-speed=100", "200"}, ORVU_PARSE_INVALID_OPTION, kSpeed, 0, -1, "200"},
        {{"-speed=100", "-speed=10"}, ORVU_PARSE_DUPLICATE, kSpeed, 0, kSpeed, "-speed"},
        {{"-mask=ff"}, ORVU_SUCCESS, kMask, 0xFF, -1, nullptr},
        {{"-mask", "0XAbC"}, ORVU_SUCCESS, kMask, 0xABC, -1, nullptr},
        {{"-mask=100"}, ORVU_SUCCESS, kMask, 0x100, -1, nullptr},
        {{"-mask=0x"}, ORVU_SUCCESS, kMask, 0, -1, nullptr},
        {{"-mask=12g"}, ORVU_PARSE_INVALID_OPTION, kMask, 0, -1, "12g"},
        {{"-mask"}, ORVU_PARSE_NO_PARAMETERS, kMask, 0, -1, "-mask"},
        {{"-name"}, ORVU_PARSE_NO_PARAMETERS, kName, 0, -1, "-name"},
        {{"-name", "-other"}, ORVU_SUCCESS, kName, 0, -1, nullptr},
        {{"-label"}, ORVU_SUCCESS, kLabel, 0, -1, nullptr},
        {{"-label", "-quiet"}, ORVU_SUCCESS, kQuiet, 0, -1, nullptr},
        {{"-quiet=1"}, ORVU_PARSE_INVALID_OPTION, kQuiet, 0, -1, "1"},
        {{"-quiet", "-loud"}, ORVU_PARSE_CONFLICT, kLoud, 0, kQuiet, "-loud"},
        {{"-loud", "-quiet"}, ORVU_PARSE_CONFLICT, kQuiet, 0, kLoud, "-quiet"},
        {{"-unknown"}, ORVU_PARSE_INVALID_OPTION, -1, 0, -1, "-unknown"},
        {{"stray"}, ORVU_PARSE_INVALID_OPTION, -1, 0, -1, "stray"},
        {{"--speed=100"}, ORVU_PARSE_INVALID_OPTION, -1, 0, -1, nullptr},
        {{"value=3"}, ORVU_PARSE_INVALID_OPTION, -1, 0, -1, nullptr},
        {{"-speed==100"}, ORVU_PARSE_INVALID_OPTION, -1, 0, -1, nullptr},
        {{"-speed,=100"}, ORVU_PARSE_INVALID_OPTION, -1, 0, -1, nullptr},
        {{"", "-quiet", ""}, ORVU_SUCCESS, kQuiet, 0, -1, nullptr},
        {{"-ports=5,0x1F,abc"}, ORVU_SUCCESS, kPorts, 3, -1, nullptr},
        {{"-ports", "5"}, ORVU_SUCCESS, kPorts, 1, -1, nullptr},
        {{"-ports"}, ORVU_PARSE_NO_PARAMETERS, kPorts, 0, -1, "-ports"},
        {{"-ports=5,0x1F,abc,more"}, ORVU_PARSE_INVALID_OPTION, kPorts, 0, -1, "more"},
        {{"-ports=100"}, ORVU_OUT_OF_RANGE, kPorts, 0, -1, "100"},
        {{"-ports=x5"}, ORVU_PARSE_INVALID_OPTION, kPorts, 0, -1, "x5"},
        {{"-ports=5,zz"}, ORVU_PARSE_INVALID_OPTION, kPorts, 0, -1, "zz"},
        {{"-modes=fast,auto"}, ORVU_SUCCESS, kModes, 2, -1, nullptr},
        {{"-modes=fast,slow,auto"}, ORVU_OUT_OF_RANGE, kModes, 0, -1, "auto"},
        {{"-modes=fast,fast"}, ORVU_PARSE_DUPLICATE, kModes, 0, -1, "fast"},
        {{"-modes=quick"}, ORVU_PARSE_INVALID_OPTION, kModes, 0, -1, "quick"},
        {{"-speed=100", "-mask=1", "-quiet"}, ORVU_SUCCESS, kMask, 1, -1, nullptr},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &argument : c.arguments)
            shown += "[" + argument + "] ";
        SCOPED_TRACE(shown);
        Table table;
        EXPECT_EQ(table.Parse(c.arguments), c.status);
        s32 row = 99, other = 99;
        const char *token = "unset";
        EXPECT_EQ(OrvuGetLastParseError(&row, &other, &token), c.status) << "the failure that happened";
        if (c.status == ORVU_SUCCESS) {
            if (c.row >= 0) {
                EXPECT_EQ(table.rows[c.row].Present, 1);
                if (c.row != kName && c.row != kLabel && c.row != kQuiet) {
                    EXPECT_EQ(table.rows[c.row].Value, c.value);
                }
            }
            EXPECT_EQ(row, -1);
            EXPECT_EQ(token, nullptr);
            continue;
        }
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(other, c.other);
        if (c.token) {
            ASSERT_NE(token, nullptr);
            EXPECT_STREQ(token, c.token);
        }
        if (c.row >= 0 && c.status != ORVU_PARSE_DUPLICATE) {
            EXPECT_EQ((STATUS_CODE)table.rows[c.row].Present, c.status) << "the row keeps the status";
        }
    }
}

TEST(OrvuParser, TextValuesPointIntoTheTokenStore)
{
    Table table;
    ASSERT_EQ(table.Parse({"-name=\"a,b\"", "-label", "plain"}), ORVU_SUCCESS);
    EXPECT_STREQ(table.Text(kName), "\"a,b\"") << "quoted parts keep their quotes and separators";
    EXPECT_STREQ(table.Text(kLabel), "plain");
    Table second;
    ASSERT_EQ(second.Parse({"-name", "x=\"1=2\""}), ORVU_PARSE_INVALID_OPTION) << "= after a value";
    Table third;
    ASSERT_EQ(third.Parse({"-name", "\"x=1\""}), ORVU_SUCCESS);
    EXPECT_STREQ(third.Text(kName), "\"x=1\"");
}

TEST(OrvuParser, ListEntriesAreMarked)
{
    Table table;
    ASSERT_EQ(table.Parse({"-ports=7,a", "-modes", "SLOW"}), ORVU_SUCCESS);
    EXPECT_EQ(table.ports[0].Present, 1);
    EXPECT_EQ(table.ports[0].Value, 7u);
    EXPECT_EQ(table.ports[1].Value, 0xAu);
    EXPECT_EQ(table.ports[2].Present, 0);
    EXPECT_EQ(table.modes[1].Present, 1) << "keywords match ignoring case";
    EXPECT_EQ(table.modes[0].Present, 0);
    u32 index = 0;
    EXPECT_EQ(OrvuIsParameterPresent("-PORTS", table.rows, &index), 1);
    EXPECT_EQ(index, (u32)kPorts);
    EXPECT_EQ(OrvuIsParameterPresent("/speed", table.rows, &index), 0);
    EXPECT_EQ(OrvuGetParamIndex("nothing", table.rows), (u32)kRowCount);
    EXPECT_EQ(OrvuGetParamIndex("-", table.rows), (u32)kRowCount);
}

TEST(OrvuParser, MalformedTablesAreRefused)
{
    struct Break {
        void (*apply)(Table &);
        s32 row;
    };
    const Break breaks[] = {
        {[](Table &t) { t.rows[kMask].Name = "ma-sk"; }, kMask},
        {[](Table &t) { t.rows[kMask].Name = ""; }, kMask},
        {[](Table &t) { t.rows[kName].Name = nullptr; }, kName},
        {[](Table &t) { t.rows[kQuiet].Present = 1; }, kQuiet},
        {[](Table &t) { t.rows[kSpeed].Value = 5; }, kSpeed},
        {[](Table &t) { t.rows[kLabel].Kind = 9; }, kLabel},
        {[](Table &t) { t.ports[1].Kind = ORVU_PARSE_FLAG; }, kPorts},
        {[](Table &t) { t.modes[2].Name = "-AUTO"; }, kModes},
        {[](Table &t) { t.modes[0].Present = 1; }, kModes},
        {[](Table &t) { t.rows[kModes].SubTable = nullptr; }, kModes},
    };
    for (const Break &b : breaks) {
        SCOPED_TRACE(b.row);
        Table table;
        b.apply(table);
        EXPECT_EQ(table.Parse({"-speed=100"}), ORVU_PARSE_LIST_MALFORMED);
        s32 row = 0, other = 0;
        const char *token = "unset";
        EXPECT_EQ(OrvuGetLastParseError(&row, &other, &token), ORVU_PARSE_LIST_MALFORMED);
        EXPECT_EQ(row, b.row);
        EXPECT_EQ(token, nullptr) << "a table error names no token";
    }
    Table no_maximum;
    no_maximum.rows[kSpeed].Value = 0;
    EXPECT_EQ(no_maximum.Parse({"-speed=5000000"}), ORVU_SUCCESS) << "a minimum without a largest value";
    EXPECT_EQ(OrvuParseCommandLine(1, nullptr, no_maximum.rows), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuParseCommandLine(0, nullptr, nullptr), ORVU_INVALID_PARAMETER);
}

TEST(OrvuParser, TokenLimits)
{
    // The arguments are split before the table is checked: a token too long
    // is the failure even over a broken table.
    Table broken;
    broken.rows[kMask].Name = "ma-sk";
    EXPECT_EQ(broken.Parse({"-name=" + std::string(192, 'n')}), ORVU_PARSE_INVALID_OPTION);
    Table table;
    EXPECT_EQ(table.Parse({"-name=" + std::string(191, 'n')}), ORVU_SUCCESS);
    Table longer;
    EXPECT_EQ(longer.Parse({"-name=" + std::string(192, 'n')}), ORVU_PARSE_INVALID_OPTION);
    std::string many = "-ports=1";
    for (int i = 0; i < 252; i++)
        many += ",1";
    Table crowded;
    EXPECT_EQ(crowded.Parse({many}), ORVU_PARSE_INVALID_OPTION) << "too many values, but within the store";
    Table full;
    EXPECT_EQ(full.Parse({many + ",1"}), ORVU_PARSE_INVALID_OPTION) << "a 256th token";
}

TEST(OrvuNumbers, HexAndDecimalTexts)
{
    EXPECT_EQ(OrvuIsHexString("0x1aF"), 1);
    EXPECT_EQ(OrvuIsHexString("0X"), 1);
    EXPECT_EQ(OrvuIsHexString("ABC"), 1);
    EXPECT_EQ(OrvuIsHexString(""), 0);
    EXPECT_EQ(OrvuIsHexString("0xg"), 0);
    EXPECT_EQ(OrvuIsHexString(nullptr), 0);
    EXPECT_EQ(_OrvuAsciiToHex("0x1aF"), 0x1AFu);
    EXPECT_EQ(_OrvuAsciiToHex("FFFFFFFFFFFFFFFF"), ~0ull);
    EXPECT_EQ(_OrvuAsciiToHex("123456789ABCDEF01"), 0x123456789ABCDEF0ull) << "at most 16 characters";
    EXPECT_EQ(_OrvuAsciiToHexLen("ABCD", 2), 0xABu);
    EXPECT_EQ(_OrvuIsIntString("-12"), 1);
    EXPECT_EQ(_OrvuIsIntString("-"), 0);
    EXPECT_EQ(_OrvuIsIntString("1-2"), 0);
    EXPECT_EQ(_OrvuIsUintString("123"), 1);
    EXPECT_EQ(_OrvuIsUintString("-1"), 0);
    EXPECT_EQ(_OrvuIsUintString(""), 0);
    EXPECT_EQ(_OrvuIsPrintableChar('~'), 1);
    EXPECT_EQ(_OrvuIsPrintableChar('\x7f'), 0);
    EXPECT_EQ(_OrvuIsHexNumber('g'), 0);
    EXPECT_EQ(_OrvuIsDecimalNumber('7'), 1);
}

} // namespace
} // namespace orvu::test
