// The program tova64e with no words on the built-in simulated host: every
// adapter is opened and runs the default battery (registers, EEPROM, FIFO,
// internal loopback); each test it lists passes, or is unsupported where the
// family's test table has no such test; every port shows its own MAC
// address; the run ends with exit status 0. The run is the suite's one
// (default_run.h), which the families page's checks read too.
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "default_run.h"

namespace zkt::test {
namespace {

struct TestLine {
    std::string test;   // the runner's text, up to its "..."
    std::string result; // PASSED or UNSUPPORTED
};

struct Card {
    std::string name;
    std::string mac;
    std::vector<TestLine> lines;
};

// The cards the run printed, by number: the branding line after "Found",
// the MAC address and each "<test>...<result>" line up to
// "Testing completed.".
std::map<int, Card> CardsOf(const std::string &output)
{
    std::map<int, Card> cards;
    std::istringstream in(output);
    std::string found, line;
    int current = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("Found ", 0) == 0) {
            found = line.substr(6);
            continue;
        }
        int number = 0;
        if (sscanf(line.c_str(), "Card %d:", &number) == 1) {
            Card &card = cards[number];
            current = number;
            card.name = found;
            const size_t mac = line.find("MAC Address=");
            if (mac != std::string::npos)
                card.mac = line.substr(mac + 12, 12);
            found.clear();
            continue;
        }
        if (line == "Testing completed.") {
            current = 0;
            continue;
        }
        const size_t dots = line.find("...");
        if (current != 0 && dots != std::string::npos && line.find("hit <ESC>") == std::string::npos)
            cards[current].lines.push_back({line.substr(0, dots + 3), line.substr(dots + 3)});
    }
    return cards;
}

TEST(ToolDefaultHost, DefaultBatteryPassesOnEveryCard)
{
    const std::vector<TestLine> battery = {{"Device Registers...", "PASSED"},
                                           {"EEPROM Test...", "PASSED"},
                                           {"FIFO Test...", "PASSED"},
                                           {"Internal (Extended) Loopback Test...", "PASSED"}};
    // The JQ80's MAC type has no FIFO test in the gigabit table.
    std::vector<TestLine> jq80 = battery;
    jq80[2].result = "UNSUPPORTED";
    // The 100- and 40-gigabit tables have neither a FIFO test (the
    // 40-gigabit one only on its QSM devices) nor the extended loopback;
    // the tool runs the family's internal loopback.
    const std::vector<TestLine> hundred_forty = {{"Device Registers...", "PASSED"},
                                                 {"EEPROM Test...", "PASSED"},
                                                 {"FIFO Test...", "UNSUPPORTED"},
                                                 {"Extended Loopback Test...", "UNSUPPORTED"},
                                                 {"Internal Loopback Test...", "PASSED"}};
    const struct {
        int card;
        const char *name;
        const std::vector<TestLine> *lines;
    } expected[] = {
        {1, "ZV15 Gigabit ET Server Adapter", &battery},
        {2, "ZV15 Gigabit ET Server Adapter", &battery},
        {3, "ZV15 Gigabit ET Server Adapter", &battery},
        {4, "JQ80 Gigabit Server Adapter", &jq80},
        {5, "JQ40 Gigabit Server Adapter", &battery},
        {6, "WKH TWQ Gigabit Network Connection", &battery},
        {7, "ZV59 10-Gigabit Server Adapter, board 1", &battery},
        {8, "ZV59 10-Gigabit Server Adapter, board 1", &battery},
        {9, "WQ70 10-Gigabit Server Adapter, board 1", &battery},
        {10, "OKL-C 100GbE Dual-Port Adapter", &hundred_forty},
        {11, "OKL-C 100GbE Dual-Port Adapter", &hundred_forty},
        {12, "40-Gigabit Ethernet Adapter A4-Q2", &hundred_forty},
        {13, "40-Gigabit Ethernet Adapter A4-Q2", &hundred_forty},
    };

    const std::string &output = DefaultRun().output;
    const int status = DefaultRun().status;
    const std::map<int, Card> cards = CardsOf(output);
    EXPECT_EQ(output.find("FAILED init code"), std::string::npos) << "every function opens";
    ASSERT_EQ(cards.size(), std::size(expected)) << output;

    std::map<std::string, int> macs;
    for (const auto &e : expected) {
        SCOPED_TRACE("card " + std::to_string(e.card) + ", " + e.name);
        const auto found = cards.find(e.card);
        ASSERT_NE(found, cards.end());
        const Card &card = found->second;
        EXPECT_EQ(card.name, e.name);
        EXPECT_TRUE(macs.emplace(card.mac, e.card).second) << "card " << e.card << " shares MAC address " << card.mac;
        ASSERT_EQ(card.lines.size(), e.lines->size());
        for (size_t i = 0; i < e.lines->size(); i++) {
            const TestLine &want = (*e.lines)[i];
            const TestLine &got = card.lines[i];
            EXPECT_EQ(got.test + got.result, want.test + want.result) << "card " << e.card << ", line " << i + 1;
        }
    }
    EXPECT_EQ(status, 0);
    if (::testing::Test::HasFailure())
        printf("%s\n", output.c_str());
}

} // namespace
} // namespace zkt::test
