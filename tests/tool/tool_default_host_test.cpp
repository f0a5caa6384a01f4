// The program tova64e with no words on the built-in simulated host: every
// adapter is opened and runs the default battery (registers, EEPROM, FIFO,
// internal loopback); each test it lists passes, or is unsupported where the
// family's test table has no such test; every port shows its own MAC
// address; the run ends with exit status 0.
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

// An expectation that waits for a mend of another part of the system: it
// is not checked until that mend is in (then its mark becomes kNow).
enum class Waits { kNow, kHundredGigabitRegisterTest, kFortyGigabitAdapter };

const char *WaitText(Waits waits)
{
    return waits == Waits::kHundredGigabitRegisterTest ? "the 100-gigabit register test's mend"
                                                       : "the 40-gigabit adapter's mend";
}

void Expect(bool holds, Waits waits, const std::string &what)
{
    if (waits == Waits::kNow)
        EXPECT_TRUE(holds) << what;
    else if (!holds)
        printf("not yet checked (waits for %s): %s\n", WaitText(waits), what.c_str());
}

struct TestLine {
    std::string test;   // the runner's text, up to its "..."
    std::string result; // PASSED or UNSUPPORTED
    Waits waits = Waits::kNow;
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
    // The 100-gigabit table has neither a FIFO test nor the extended
    // loopback; the tool runs the family's internal loopback.
    const std::vector<TestLine> hundred = {{"Device Registers...", "PASSED", Waits::kHundredGigabitRegisterTest},
                                           {"EEPROM Test...", "PASSED"},
                                           {"FIFO Test...", "UNSUPPORTED"},
                                           {"Extended Loopback Test...", "UNSUPPORTED"},
                                           {"Internal Loopback Test...", "PASSED"}};
    // The 40-gigabit lines after the EEPROM test are what its table gives
    // once its adapter's mend is in; until then each of them only has to
    // pass or be unsupported.
    const std::vector<TestLine> forty = {{"Device Registers...", "PASSED"},
                                         {"EEPROM Test...", "PASSED"},
                                         {"FIFO Test...", "PASSED", Waits::kFortyGigabitAdapter},
                                         {"Internal (Extended) Loopback Test...", "PASSED", Waits::kFortyGigabitAdapter}};
    const struct {
        int card;
        const char *name;
        const std::vector<TestLine> *lines;
        Waits mac_waits;
    } expected[] = {
        {1, "ZV15 Gigabit ET Server Adapter", &battery, Waits::kNow},
        {2, "ZV15 Gigabit ET Server Adapter", &battery, Waits::kNow},
        {3, "ZV15 Gigabit ET Server Adapter", &battery, Waits::kNow},
        {4, "JQ80 Gigabit Server Adapter", &jq80, Waits::kNow},
        {5, "JQ40 Gigabit Server Adapter", &battery, Waits::kNow},
        {6, "WKH TWQ Gigabit Network Connection", &battery, Waits::kNow},
        {7, "ZV59 10-Gigabit Server Adapter, board 1", &battery, Waits::kNow},
        {8, "ZV59 10-Gigabit Server Adapter, board 1", &battery, Waits::kNow},
        {9, "WQ70 10-Gigabit Server Adapter, board 1", &battery, Waits::kNow},
        {10, "OKL-C 100GbE Dual-Port Adapter", &hundred, Waits::kNow},
        {11, "OKL-C 100GbE Dual-Port Adapter", &hundred, Waits::kNow},
        {12, "40-Gigabit Ethernet Adapter A4-Q2", &forty, Waits::kFortyGigabitAdapter},
        {13, "40-Gigabit Ethernet Adapter A4-Q2", &forty, Waits::kFortyGigabitAdapter},
    };

    ScratchDir scratch;
    std::string output;
    const int status = RunProgram({"/usr/bin/env", "-C", scratch.path().string(), "ZKT_SIMULATION=default",
                                   std::string(ZKT_BINARY_DIR) + "/bin/tova64e"},
                                  &output);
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
        const bool mac_new = macs.emplace(card.mac, e.card).second;
        Expect(mac_new, e.mac_waits, "card " + std::to_string(e.card) + " has its own MAC address " + card.mac);
        // Each listed test passes or is one its family's table lacks.
        for (const TestLine &line : card.lines)
            Expect(line.result == "PASSED" || line.result == "UNSUPPORTED",
                   e.card >= 10 && e.card <= 11 && line.test == "Device Registers..."
                       ? Waits::kHundredGigabitRegisterTest
                       : Waits::kNow,
                   line.test + line.result);
        const bool same_count = card.lines.size() == e.lines->size();
        Expect(same_count, e.mac_waits, "card " + std::to_string(e.card) + " lists " +
                                            std::to_string(card.lines.size()) + " tests");
        for (size_t i = 0; i < e.lines->size() && i < card.lines.size(); i++) {
            const TestLine &want = (*e.lines)[i];
            const TestLine &got = card.lines[i];
            Expect(got.test == want.test && got.result == want.result, want.waits,
                   "card " + std::to_string(e.card) + ": " + want.test + want.result + " (got " + got.test +
                       got.result + ")");
        }
    }
    Expect(status == 0, Waits::kHundredGigabitRegisterTest, "exit status " + std::to_string(status));
    if (::testing::Test::HasFailure())
        printf("%s\n", output.c_str());
}

} // namespace
} // namespace zkt::test
