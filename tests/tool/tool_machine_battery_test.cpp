// The wide battery on every card of the built-in host and of each named
// machine: every test passes or answers UNSUPPORTED, unless docs/families.md's
// table of the battery's failures names the machine, the card and the test
// with the reason; a row whose failure the tool does not show fails too, so
// the page says no more than the tool does. One case a machine, so that the
// machines run side by side. On the built-in host the FIFO and loopback tests
// are left out: ToolDefaultHost's run already holds them to PASSED (or
// UNSUPPORTED) on every card, and they are most of the battery's time.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/core/named_machines.h"
#include "tests/support/doc_tables.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace machine_battery {
namespace {

const std::vector<std::string> kBattery = {"/REGS", "/EEPROM", "/IRQ", "/FIFOS", "/FLASH",
                                           "/TDR",  "/LB",     "/LINK", "/TTL"};
const std::set<std::string> kJudgedByTheDefaultRun = {"/FIFOS", "/LB"};

std::vector<std::string> BatteryOf(const std::string &machine)
{
    std::vector<std::string> battery;
    for (const std::string &test : kBattery)
        if (machine != "default" || kJudgedByTheDefaultRun.count(test) == 0)
            battery.push_back(test);
    return battery;
}

using Failures = std::map<int, std::set<std::string>>; // card: the tests it fails

// The start of each failure's line and the tests it fails, by the page's
// names; the time-to-link line fails only when it ends "FAILED". A port
// whose capabilities hold no speed has its link tests refused before they
// run; that counts as their failure.
struct FailureLine {
    std::string start;
    bool ends_failed;
    std::vector<std::string> tests;
};
const std::vector<FailureLine> kFailureLines = {
    {"Device Registers...FAILED", false, {"REGS"}},
    {"EEPROM Test...FAILED", false, {"EEPROM"}},
    {"Interrupt Test...FAILED", false, {"IRQ"}},
    {"FIFO Test...FAILED", false, {"FIFOS"}},
    {"Flash Test...FAILED", false, {"FLASH"}},
    {"TDR Test...FAILED", false, {"TDR"}},
    {"Internal (Extended) Loopback Test...FAILED", false, {"LB"}},
    {"Internal Loopback Test...FAILED", false, {"LB"}},
    {"Link Test...FAILED", false, {"LINK"}},
    {"Auto-negotiating speed at:", true, {"TTL"}},
    {"Forcing speed at:", true, {"TTL"}},
    {"Selected auto negotiated speed is not supported.", false, {"LINK", "TTL"}},
};

// The failures of each card of the tool's run, by the "Card n:" line each
// card's part starts with.
Failures ToolFailures(const std::string &output)
{
    Failures failures;
    std::istringstream in(output);
    int card = 0;
    for (std::string line; std::getline(in, line);) {
        int number = 0;
        if (sscanf(line.c_str(), "Card %d:", &number) == 1)
            card = number;
        for (const FailureLine &failure : kFailureLines) {
            const bool ends_failed = line.size() >= 6 && line.compare(line.size() - 6, 6, "FAILED") == 0;
            if (card != 0 && line.rfind(failure.start, 0) == 0 && (!failure.ends_failed || ends_failed))
                failures[card].insert(failure.tests.begin(), failure.tests.end());
        }
    }
    return failures;
}

// The page's failures of the machine, from its table headed "machine",
// "cards", "fails", "why"; each row must give its reason.
Failures PageFailures(const std::string &machine)
{
    Failures failures;
    bool found = false;
    for (const DocTable &table : DocTables("docs/families.md")) {
        const int cards = table.Column("cards"), fails = table.Column("fails"), why = table.Column("why");
        if (table.header.empty() || table.header[0] != "machine" || cards < 0 || fails < 0 || why < 0)
            continue;
        found = true;
        for (size_t i = 0; i < table.rows.size(); i++) {
            const std::vector<std::string> &row = table.rows[i];
            if (row[0] != "`" + machine + "`")
                continue;
            const std::string where = "docs/families.md:" + std::to_string(table.lines[i]);
            EXPECT_FALSE(row[why].empty()) << where << ": a failure without its reason";
            const auto numbers = NumberRange(row[cards]);
            EXPECT_TRUE(numbers && !numbers->empty()) << where << ": cards \"" << row[cards] << "\"";
            std::istringstream names(row[fails]);
            for (std::string name; std::getline(names, name, ',');)
                for (int card : numbers.value_or(std::vector<int>{}))
                    failures[card].insert(Trimmed(name));
        }
    }
    EXPECT_TRUE(found) << "docs/families.md has no table of the battery's failures";
    return failures;
}

std::string Describe(const Failures &failures)
{
    std::string text;
    for (const auto &[card, tests] : failures) {
        text += "card " + std::to_string(card) + ":";
        for (const std::string &test : tests)
            text += " " + test;
        text += "\n";
    }
    return text.empty() ? "none\n" : text;
}

std::vector<std::string> Machines()
{
    std::vector<std::string> names = {"default"};
    for (const zkt::sim::NamedMachine &machine : zkt::sim::NamedMachines())
        names.push_back(machine.name);
    return names;
}

class ToolMachineBattery : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolMachineBattery, PassesOrAnswersUnsupportedOrFailsAsThePageSays)
{
    ScratchDir scratch;
    std::vector<std::string> words = {"/usr/bin/env", "-C", scratch.path().string(), "ZKT_SIMULATION=" + GetParam(),
                                      std::string(ZKT_BINARY_DIR) + "/bin/tova64e"};
    const std::vector<std::string> battery = BatteryOf(GetParam());
    words.insert(words.end(), battery.begin(), battery.end());
    std::string output;
    const int status = RunProgram(words, &output);
    ASSERT_GE(status, 0) << output;
    ASSERT_NE(output.find("Card 1:"), std::string::npos) << output;
    const Failures shown = ToolFailures(output), written = PageFailures(GetParam());
    // A failure the page gives for a test not run here would go unchecked;
    // on the built-in host the default run fails on it instead.
    for (const auto &[card, tests] : written)
        for (const std::string &test : tests)
            EXPECT_TRUE(std::find(battery.begin(), battery.end(), "/" + test) != battery.end())
                << "card " << card << ": the page names a failure of " << test << ", which this run leaves out";
    EXPECT_EQ(Describe(shown), Describe(written)) << output;
    if (written.empty()) {
        EXPECT_EQ(status, 0) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, ToolMachineBattery, ::testing::ValuesIn(Machines()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace machine_battery
} // namespace zkt::test
