// The copper family's link commands on the Halvik board: link status by PHY,
// the time-to-link measurement's parameters, statistics in both forms, and
// the firmware commands that restart, link management and the PCS
// configuration send (read from the 40-gigabit model's queue log), by PHY.
#include <list>
#include <string>
#include <vector>

#include "json_writer.h"
#include "quenwick_family_support.h"
#include "sim/blocks/descriptor_queue.h"
#include "sim/brenmoor/brenmoor_firmware.h"
#include "ttl_ctrl.h"
#include "tests/support/json_keys.h"

namespace {

using zkt::test::JsonKeys;
using zkt::test::ParseJson;
using zkt::test::QuenwickFamilyTest;

class QuenwickLink : public QuenwickFamilyTest {
protected:
    zkt::sim::DescriptorQueueEngine &queue() { return model().queue(zkt::sim::BrenmoorFirmware::kPfQueue); }
    std::vector<u16> Opcodes()
    {
        std::vector<u16> opcodes;
        for (const auto &entry : queue().log())
            opcodes.push_back(zkt::sim::DescGet16(entry.written, 2));
        return opcodes;
    }
};

TEST_F(QuenwickLink, StatisticsFormats)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    registers().Poke(0x300088, 255); // CRC errors of MAC port 1
    struct Case {
        std::list<std::string> words;
        u32 status;
        bool hex;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{"F:HEX"}, 0, true},
        {{"F:HEX", "F:DEC"}, 0, false},
        {{"PHY:ONDEL_BNQ", "", "F::HEX"}, 0, true}, // other words skipped, a run of colons one separator
        {{"F:hex"}, 1, false},
        {{"F:"}, 1, false},
        {{"F:HEX:X"}, 1, false},
    };
    for (const Case &c : cases) {
        std::list<std::string> words = c.words;
        std::string out = "untouched";
        ASSERT_EQ(adapter_->LinkGetStats(words, out), c.status) << out;
        EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "YSKA") << "GET-STATS reads no PHY word";
        if (c.status) {
            EXPECT_EQ(out, "untouched");
            continue;
        }
        EXPECT_EQ(out.find("\"GOOD-OCTETS-RECEIVED\""), out.find('"')) << out;
        EXPECT_NE(out.find(c.hex ? "\"CRC-ERRORS\":\"ff\"" : "\"CRC-ERRORS\":255"), std::string::npos) << out;
        EXPECT_LT(out.find("\"RECEIVE-LENGTH-ERRORS\""), out.find("\"PACKETS-RECEIVED-64\"")) << out;
        EXPECT_NE(out.find("\"MAC-SHORT-PACKET-DISCARD\""), std::string::npos) << out;
    }
}

// Each command from the copper PHY current: its answer, the firmware
// commands sent and the PHY current afterwards.
TEST_F(QuenwickLink, FirmwareCommandsByPhy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    enum Op { kRestart, kManage, kPcs };
    struct Case {
        Op op;
        std::list<std::string> words;
        u32 status;
        std::vector<u16> sent;
        const char *currentAfter;
    };
    const Case cases[] = {
        {kRestart, {"PHY:ONDEL_BNQ"}, 0, {0x0605}, "ONDEL_BNQ"},
        {kRestart, {"PHY:ONDEL_BNQ", "SIDE:HOST"}, 1, {}, "ONDEL_BNQ"},
        {kRestart, {"PHY:NOPE"}, 1, {}, "YSKA"},
        {kRestart, {""}, 1, {}, "YSKA"},
        {kManage, {"EN:FALSE"}, 1, {}, "YSKA"},
        {kManage, {"PHY:ONDEL_BNQ", "EN:FALSE"}, 0, {0x0622}, "ONDEL_BNQ"},
        {kManage, {"PHY:ONDEL_BNQ", "EN:NO"}, 1, {}, "ONDEL_BNQ"},
        {kPcs, {}, 1, {}, "YSKA"},
        {kPcs, {"MODE:1GBASE-T"}, ZEL_NOT_IMPLEMENTED, {}, "YSKA"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T"}, 0, {0x0601, 0x0605}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:10GBASE-KR", "SPD:5G"}, 0, {0x0601, 0x0605}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T", "FEC:RS"}, 1, {}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:40GBASE-KR4"}, 1, {}, "ONDEL_BNQ"},
        // The mode is checked after the words: a later "MODE:" word replaces an earlier one.
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:40GBASE-KR4", "MODE:1GBASE-T"}, 0, {0x0601, 0x0605}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T", "MODE:40GBASE-KR4"}, 1, {}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T", "X:1"}, 1, {}, "ONDEL_BNQ"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(adapter_->setCurrentPhy("YSKA"), 0u);
        queue().ClearLog();
        std::list<std::string> words = c.words;
        std::string out;
        const u32 status = c.op == kRestart ? adapter_->RestartLink(words, out)
                           : c.op == kManage ? adapter_->EnableLinkManagement(words)
                                             : adapter_->SetPhyConfig(words, out);
        const std::string label = std::to_string(c.op) + " " + (c.words.empty() ? "" : c.words.back());
        EXPECT_EQ(status, c.status) << label;
        std::vector<u16> sent = Opcodes();
        // The configuration is read before it is set (and the link restarted after).
        std::erase(sent, u16{0x0600});
        EXPECT_EQ(sent, c.sent) << label;
        EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), c.currentAfter) << label;
        EXPECT_TRUE(out.empty()) << label;
    }
}

// With the copper PHY current the MAC keys come first, then the copper
// PHY's; each call starts from an empty writer.
TEST_F(QuenwickLink, StatusOfTheCopperPhy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    std::list<std::string> words = {"PHY:YSKA", "SIDE:LINE"};
    std::string first, second;
    ASSERT_EQ(adapter_->LinkGetStatus(words, first), 0u);
    const std::vector<std::string> keys = JsonKeys(first);
    ASSERT_GE(keys.size(), 4u) << first;
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
              (std::vector<std::string>{"LINK-UP", "LOCAL-FAULT", "REMOTE-FAULT"}))
        << first;
    EXPECT_NE(first.find("\"CURRENT-MS-CONFIG\""), std::string::npos) << first;
    std::list<std::string> none;
    ASSERT_EQ(adapter_->LinkGetStatus(none, second), 0u);
    EXPECT_EQ(JsonKeys(second), keys) << "a second call repeats no key";
    EXPECT_EQ(adapter_->selectJsonObj("LINK-STATUS")->GetJsonString(), JSONWriter().GetJsonString());
}

TEST_F(QuenwickLink, StatusThroughTheInternalPhyAndRefusedWords)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    std::list<std::string> words = {"PHY:ONDEL_BNQ"};
    std::string out;
    queue().ClearLog();
    ASSERT_EQ(adapter_->LinkGetStatus(words, out), 0u);
    const std::vector<std::string> keys = JsonKeys(out);
    ASSERT_FALSE(keys.empty()) << out;
    EXPECT_EQ(keys.front(), "LOCAL-AN-ABILITIES") << out;
    EXPECT_NE(out.find("\"MAC-LINK-UP\""), std::string::npos) << out;
    EXPECT_NE(Opcodes(), std::vector<u16>{}) << "the firmware is asked";
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "ONDEL_BNQ");

    for (const std::list<std::string> &bad : std::vector<std::list<std::string>>{
             {""}, {"SIDE:HOST"}, {"PHY:YSKA", "X:1"}, {"PHY:NOPE"}, {"PHY:YSKA:X"}}) {
        std::list<std::string> w = bad;
        std::string text = "untouched";
        EXPECT_EQ(adapter_->LinkGetStatus(w, text), 1u) << bad.back();
        EXPECT_EQ(text, "untouched");
    }
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "YSKA") << "a PHY word before a bad word stays done";
}

// The measurement's printed parameters by words; the internal PHY measures
// whichever PHY is current, and the current PHY stays. The board's MAC link
// is down, so every measurement reports that in its JSON and answers the
// component's failure; refused words measure nothing.
TEST_F(QuenwickLink, TimeToLinkParameters)
{
    // The cases are about the words: with the link down each measurement
    // ends at once ("Link is not up."), whatever time-out it was given.
    ASSERT_NO_FATAL_FAILURE(Open(true, {"link-up no"}));
    struct Case {
        std::list<std::string> words;
        bool refused;
        long timeout, gdDuration, gdInterval;
    };
    const Case cases[] = {
        {{}, false, 15000, 0, 1000},
        {{"T:2000", "GDS:20", "GDI:100", "ST:0", "PS:1"}, false, 2000, 100, 20},
        {{"T:  3000x"}, false, 3000, 0, 1000}, // strtol: leading blanks, stops at the letter
        {{"T:ABC"}, false, 0, 0, 1000},        // no digits: 0
        {{"T:0000000000002000"}, false, 2000, 0, 1000}, // leading zeros however many
        {{"T:2147483647"}, false, 2147483647, 0, 1000},
        {{"T:4294967297"}, true, 0, 0, 0},  // past 32 bits: refused, not cut to 1 ms
        {{"T:2147483648"}, true, 0, 0, 0},  // would turn negative in 32 bits
        {{"LD:AN-RESTART", "SIDE:LINE", "PHY:YSKA"}, false, 15000, 0, 1000},
        {{"LD:PHY-RESET"}, true, 0, 0, 0},
        {{"T:-1"}, true, 0, 0, 0}, // negative times would be near-endless waits
        {{"ST:-5"}, true, 0, 0, 0},
        {{"GDI:-1"}, true, 0, 0, 0},
        {{"GDS:-2"}, true, 0, 0, 0},
        {{"PS:-3"}, true, 0, 0, 0},
        {{"X:1"}, true, 0, 0, 0},
        {{"T:1:2"}, true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        std::list<std::string> words = c.words;
        std::string out;
        u32 status = 0;
        const std::string printed = Printed([&] { status = adapter_->LinkGetTTL(words, out); });
        const std::string label = c.words.empty() ? "(none)" : c.words.front();
        EXPECT_EQ(status, c.refused ? 1u : kTtlMeasurementFailed) << label << printed;
        EXPECT_TRUE(out.empty()) << label;
        EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "YSKA") << label;
        if (c.refused) {
            EXPECT_EQ(printed.find("TIME-OUT"), std::string::npos) << label << printed;
            continue;
        }
        const auto report = ParseJson(printed);
        EXPECT_EQ(report.get<long>("TIME-OUT(ms)"), c.timeout) << label << printed;
        EXPECT_EQ(report.get<long>("GD-DURATION(ms)"), c.gdDuration) << label;
        EXPECT_EQ(report.get<long>("GD-SAMPLING-INTERVAL(ms)"), c.gdInterval) << label;
        EXPECT_EQ(report.get<std::string>("LINK-DOWN-METHOD"), "AN-RESTART") << label;
        EXPECT_FALSE(report.get<std::string>("ERROR").empty()) << label;
    }
}

} // namespace
