// The system-on-chip family adapter's LINK GET-STATUS, GET-STATUS-BAR and
// GET-STATS on simulated boards: the three link-status decodings, the word
// rules of each handler, the internal PHY's 28 keys and their failures, the
// external PHYs' branches, the counters in both formats and the bar's
// counters and rates.
#include <cstring>
#include <string>
#include <vector>

#include "admin_queue_ctrl_status.h"
#include "json_writer.h"
#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;

const std::vector<std::string> kStatusKeys = {
    "MAC-LINK-UP",         "LINK-UP",          "LINK-FAULT",          "TX-LOCAL-FAULT",
    "RX-LOCAL-FAULT",      "REMOTE-FAULT",     "EXTERNAL-PORT-LINK-UP", "MEDIA-AVAILABLE",
    "SIGNAL-DETECT",       "AN-COMPLETED",     "LP-AN-ABILITY",       "PARALLEL-DETECTION-FAULT",
    "FEC-ENABLED",         "LOW-POWER",        "TX-LINK-PAUSE",       "RX-LINK-PAUSE",
    "PHY-TEMPERATURE-ALARM", "EXCESSIVE-LINK-ERRORS", "FEC-MODE",      "LINK-SPEED",
    "LINK-MODE",           "AUTO-NEG-STATUS",  "LOCAL-AN-ABILITIES",  "REMOTE-AN-ABILITIES",
    "AN-MODE-ENABLED",     "MODULE-QUAL-ENABLED", "LESM-ENABLED",     "AUTO-FEC-ENABLED"};

class PalmgateLink : public PalmgateFamilyTest {
protected:
    // Board 0: a QSFP cage of four lanes, no external PHY; board 1 the LDRV
    // PHY; board 2 the QLLN PHY.
    void SetUp() override
    {
        ThreeBoards({"port-module 0:20:0x1A"}, {"port-module 0:20:0x1A"}, {"port-module 0:20:0x1A"});
        ASSERT_EQ(plain->lanesPrimaryPhyLine, 4u);
    }
    // Bytes of board 0's link-status answer held at values.
    void Status(std::initializer_list<std::pair<int, int>> bytes)
    {
        auto &port = Model(0).firmware().link.ports[0];
        port.status_bytes = zkt::sim::OzukLinkPeer::MakeFreeStatus();
        for (const auto &[at, value] : bytes)
            port.status_bytes[at] = value;
    }
    static u32 Call(CAdapter *adapter, u32 (CAdapter::*handler)(std::list<std::string> &, std::string &),
                    std::list<std::string> words, std::string &out)
    {
        return (adapter->*handler)(words, out);
    }
};

TEST_F(PalmgateLink, LinkStatusDecodings)
{
    struct Case {
        u8 fec, an;
        u16 speed;
        u64 low, high;
        const char *fecMode, *speedText, *mode;
    };
    const Case cases[] = {
        {0x00, 0x00, 0, 0, 0, "NO", "UNKNOWN", "UNKNOWN"},
        {0x00, 0x08, 1u << 5 | 1u << 7, 0, 0, "BASE-R", "10G", "UNKNOWN"},        // the lowest speed bit wins
        {0x06, 0x00, 1u << 15, 0, 0, "RS-528", "UNKNOWN", "UNKNOWN"},             // bit 15 lies past the list
        {0x04, 0x00, 1u << 11, 1ull << 22 | 1ull << 23, 0, "RS-544", "200G", "25GBASE-CR1"},
        {0x01, 0x00, 1u << 10, 0, 1, "BASE-R", "100G", "100GBASE-KR2-PAM4"},     // the high word
        {0x00, 0x00, 1u << 7, 0, 1ull << 10, "NO", "25G", "UNKNOWN"},            // a high bit past its list
    };
    AdminQueueCtrlStatus *queue = plain->selectPhy("JASTRO")->getAdminQueueObj();
    for (const Case &c : cases) {
        ozuk_aqc_get_link_status_data data{};
        data.fec_pacing = c.fec;
        data.an_info = c.an;
        data.link_speed = c.speed;
        data.phy_type_low = c.low;
        data.phy_type_high = c.high;
        EXPECT_EQ(plain->FecModeText(data), c.fecMode) << (int)c.fec;
        EXPECT_EQ(plain->LinkSpeedText(data), c.speedText) << c.speed;
        EXPECT_EQ(plain->LinkModeText(data, *queue), c.mode) << c.low << " " << c.high;
    }
}

TEST_F(PalmgateLink, InternalPhyStatusKeysAndFailures)
{
    std::string out = "untouched";
    EXPECT_EQ(Call(plain, &CAdapter::LinkGetStatus, {}, out), 1u) << "a side is needed";
    EXPECT_EQ(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:HOST"}, out), 1u);
    EXPECT_EQ(out, "untouched");

    Status({{2, 0x41}, {3, 0x08}, {8, 0x02}, {10, 1u << 7}});
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u) << out;
    auto tree = ParseJson(out);
    EXPECT_EQ(TopKeys(tree), kStatusKeys);
    EXPECT_EQ(tree.get<std::string>("MAC-LINK-UP"), "true");
    EXPECT_EQ(tree.get<std::string>("MEDIA-AVAILABLE"), "true");
    EXPECT_EQ(tree.get<std::string>("FEC-ENABLED"), "true");
    EXPECT_EQ(tree.get<std::string>("FEC-MODE"), "RS-528");
    EXPECT_EQ(tree.get<std::string>("LINK-SPEED"), "25G");
    EXPECT_EQ(tree.get<std::string>("AUTO-NEG-STATUS"), "false");
    EXPECT_TRUE(tree.get_child("LOCAL-AN-ABILITIES").empty()) << "no autonegotiation: both lists empty";

    // Autonegotiation active (P-Store 21 bits 11-13): the abilities of
    // P-Store 34 are read.
    Model(0).firmware().dnl_pstores[{0, 21}] = 0x1000;
    const size_t before = Sent(0, 0x0683).size();
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("AUTO-NEG-STATUS"), "true");
    EXPECT_EQ(Sent(0, 0x0683).size() - before, 2u);

    // A failed link-status read reads false and "NO"/"UNKNOWN".
    Model(0).faults().Arm(0x0607, Refused(5));
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u);
    tree = ParseJson(out);
    EXPECT_EQ(tree.get<std::string>("MAC-LINK-UP"), "false");
    EXPECT_EQ(tree.get<std::string>("MEDIA-AVAILABLE"), "false");
    EXPECT_EQ(tree.get<std::string>("FEC-MODE"), "NO");
    EXPECT_EQ(tree.get<std::string>("LINK-SPEED"), "UNKNOWN");

    // A failed P-Store read: its code, the text untouched.
    Model(0).faults().Arm(0x0683, Refused(6));
    out = "untouched";
    EXPECT_NE(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u);
    EXPECT_EQ(out, "untouched");

    // A failed capability read: the text with keys 25 to 28 false, and
    // the firmware's code.
    Model(0).firmware().link.ports[0].caps = 0xF0;
    Model(0).faults().Arm(0x0600, Refused(7));
    EXPECT_EQ(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 7u);
    tree = ParseJson(out);
    for (const char *key : {"AN-MODE-ENABLED", "MODULE-QUAL-ENABLED", "LESM-ENABLED", "AUTO-FEC-ENABLED"})
        EXPECT_EQ(tree.get<std::string>(key), "false") << key;
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("LESM-ENABLED"), "true");
}

// Lane and number words: checked before they are kept.
TEST_F(PalmgateLink, LaneWordsAreCheckedBeforeTheyAreKept)
{
    struct Case {
        std::list<std::string> words;
        u32 status;
        const char *lane; // laneArgument afterwards
    };
    const Case cases[] = {
        {{"L:3", "SIDE:LINE"}, 0, "3"},
        {{"L:4", "SIDE:LINE"}, 1, "3"},   // not below the four line lanes: refused, not kept
        {{"L:X", "SIDE:LINE"}, 1, "3"},
        {{"L:", "SIDE:LINE"}, 1, "3"},
        {{"7", "SIDE:LINE"}, 0, "7"},     // a number word: no lane check
        {{"70000", "SIDE:LINE"}, 1, "7"}, // over 16 bits
        {{"PORT:1", "FOO", "P", "LANE:3", "", "SIDE:LINE"}, 0, "7"},
        {{"L:1:2", "SIDE:LINE"}, 1, "7"},
        // Leading zeros of any length: the value decides, not the length.
        {{"L:000000", "SIDE:LINE"}, 0, "000000"},
        {{"000007", "SIDE:LINE"}, 0, "000007"},
        {{"0000000000000000000065535", "SIDE:LINE"}, 0, "0000000000000000000065535"},
        {{"L:000004", "SIDE:LINE"}, 1, "0000000000000000000065535"},
        {{"0000065536", "SIDE:LINE"}, 1, "0000000000000000000065535"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(Call(plain, &CAdapter::LinkGetStatus, c.words, out), c.status) << c.words.front();
        EXPECT_EQ(plain->laneArgument, c.lane) << c.words.front();
    }
}

TEST_F(PalmgateLink, ExternalPhyBranches)
{
    std::string out;
    // QLLN: the side sets the PHY-side flag, the lane becomes the low two
    // bits of the PCI function whatever came before.
    ASSERT_EQ(Call(qlln, &CAdapter::LinkGetStatus, {"PHY:QLLN", "7", "SIDE:HOST"}, out), 0u) << out;
    EXPECT_EQ(qlln->phySide, 1);
    EXPECT_EQ(qlln->laneArgument, "0");
    EXPECT_FALSE(JsonKeys(out).empty());
    EXPECT_EQ(qlln->selectJsonObj(std::string("LINK-STATUS"))->GetJsonString(), "{\r\n}") << "emptied";
    ASSERT_EQ(Call(qlln, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u) << "the QLLN PHY stays current";
    EXPECT_EQ(qlln->phySide, 0);
    EXPECT_EQ(Call(qlln, &CAdapter::LinkGetStatus, {"SIDE:ANY"}, out), 1u);

    // LDRV: the line side, then the host side without a "PHY:" word.
    ASSERT_EQ(Call(ldrv, &CAdapter::LinkGetStatus, {"PHY:LDRV", "SIDE:LINE"}, out), 0u) << out;
    EXPECT_FALSE(JsonKeys(out).empty());
    ASSERT_EQ(Call(ldrv, &CAdapter::LinkGetStatus, {"SIDE:HOST"}, out), 0u) << out;
    EXPECT_FALSE(JsonKeys(out).empty());
    EXPECT_EQ(Call(ldrv, &CAdapter::LinkGetStatus, {"SIDE:"}, out), 1u);
    // Back to the internal PHY: only the line side.
    EXPECT_EQ(Call(ldrv, &CAdapter::LinkGetStatus, {"PHY:JASTRO", "SIDE:HOST"}, out), 1u);
    EXPECT_EQ(Call(ldrv, &CAdapter::LinkGetStatus, {"SIDE:LINE"}, out), 0u);
}

TEST_F(PalmgateLink, StatisticsFormatsAndValues)
{
    // Counter 0 is a 64-bit register pair, counter 15 (CRC errors) a
    // 32-bit register, of MAC port 0.
    zkt::sim::RegisterFile &r = Model(0).registers();
    r.Poke(0x380000, 0xFFFFFFFF);
    r.Poke(0x380004, 0xFFFFFFFF);
    r.Poke(0x380100, 255);
    struct Case {
        std::list<std::string> words;
        u32 status;
        bool hex;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{"F:HEX", "F:DEC"}, 0, false},
        {{"F:DEC", "F:HEX"}, 0, true},
        {{"SIDE:LINE", "PHY:QLLN", "F:HEX"}, 0, true}, // other words ignored, the current PHY kept
        {{"F:hex"}, 1, false},
        {{"F:"}, 1, false},
        {{"F:HEX:X"}, 1, false},
    };
    for (const Case &c : cases) {
        std::string out = "untouched";
        ASSERT_EQ(Call(plain, &CAdapter::LinkGetStats, c.words, out), c.status) << out;
        EXPECT_EQ(plain->getCurrentPhy()->getTag(), "JASTRO");
        if (c.status != 0) {
            EXPECT_EQ(out, "untouched");
            continue;
        }
        const auto tree = ParseJson(out);
        const std::vector<std::string> keys = TopKeys(tree);
        ASSERT_EQ(keys.size(), 38u);
        EXPECT_EQ(keys[19], "PACKETS-RECEIVED-64");
        EXPECT_EQ(keys[26], "RECEIVE-UNDERSIZE");
        EXPECT_EQ(keys[30], "PACKETS-TRANSMITTED-64");
        EXPECT_EQ(keys[37], "MAC-SHORT-PACKET-DISCARD");
        EXPECT_EQ(tree.get<std::string>("GOOD-OCTETS-RECEIVED"), c.hex ? "ffffffffffffffff" : "18446744073709551615");
        EXPECT_EQ(tree.get<std::string>("CRC-ERRORS"), c.hex ? "ff" : "255");
        EXPECT_EQ(tree.get<std::string>("ILLEGAL-BYTES"), "0");
        EXPECT_EQ(out.find(c.hex ? "\"CRC-ERRORS\": 255" : "\"CRC-ERRORS\": \"ff\""), std::string::npos) << out;
    }
    // Running totals: a second call reads the same.
    std::string first, second;
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStats, {}, first), 0u);
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStats, {}, second), 0u);
    EXPECT_EQ(first, second);
}

// Each key reads its own counter of the port's record: every counter
// register the module reads is fed a value of its own, so a key that names
// the wrong index shows another counter's value. The indexes the module
// never writes (4, 5, 10, 11, 14) read 0.
TEST_F(PalmgateLink, StatisticsKeysReadTheirOwnCounters)
{
    struct Counter {
        const char *key;
        u32 index, low; // the counter's low register; 0: never written
    };
    const Counter counters[] = {
        {"GOOD-OCTETS-RECEIVED", 0, 0x380000},         {"UNICAST-PACKETS-RECEIVED", 1, 0x381300},
        {"MULTICAST-PACKETS-RECEIVED", 2, 0x381340},   {"BROADCAST-PACKETS-RECEIVED", 3, 0x381380},
        {"RECEIVE-DISCARD-PACKETS", 4, 0},             {"RECEIVE-ERROR-PACKETS", 5, 0},
        {"GOOD-OCTETS-TRANSMITTED", 6, 0x380B40},      {"UNICAST-PACKETS-TRANSMITTED", 7, 0x3811C0},
        {"MULTICAST-PACKETS-TRANSMITTED", 8, 0x381200}, {"BROADCAST-PACKETS-TRANSMITTED", 9, 0x381240},
        {"TRANSMITTED-DISCARD-PACKETS", 10, 0},        {"TRANSMITTED-ERROR-PACKETS", 11, 0},
        {"TRANSMIT-DROPPED-LINK-DOWN", 14, 0},         {"CRC-ERRORS", 15, 0x380100},
        {"ILLEGAL-BYTES", 16, 0x3801C0},               {"ERROR-BYTES", 17, 0x380180},
        {"MAC-LOCAL-FAULTS", 18, 0x380040},            {"MAC-REMOTE-FAULTS", 19, 0x380080},
        {"RECEIVE-LENGTH-ERRORS", 20, 0x380140},       {"PACKETS-RECEIVED-64", 65, 0x380900},
        {"PACKETS-RECEIVED-127", 66, 0x380940},        {"PACKETS-RECEIVED-255", 67, 0x380980},
        {"PACKETS-RECEIVED-511", 68, 0x3809C0},        {"PACKETS-RECEIVED-1023", 69, 0x380A00},
        {"PACKETS-RECEIVED-1522", 70, 0x380A40},       {"PACKETS-RECEIVED-9522", 71, 0x380A80},
        {"RECEIVE-UNDERSIZE", 72, 0x380200},           {"RECEIVE-FRAGMENT", 73, 0x380AC0},
        {"RECEIVE-OVERSIZE", 74, 0x380240},            {"RECEIVE-JABBER", 75, 0x380B00},
        {"PACKETS-TRANSMITTED-64", 76, 0x380B80},      {"PACKETS-TRANSMITTED-127", 77, 0x380BC0},
        {"PACKETS-TRANSMITTED-255", 78, 0x380C00},     {"PACKETS-TRANSMITTED-511", 79, 0x380C40},
        {"PACKETS-TRANSMITTED-1023", 80, 0x380C80},    {"PACKETS-TRANSMITTED-1522", 81, 0x380CC0},
        {"PACKETS-TRANSMITTED-9522", 82, 0x380D00},    {"MAC-SHORT-PACKET-DISCARD", 83, 0x3800C0},
    };
    zkt::sim::RegisterFile &r = Model(0).registers();
    for (const Counter &c : counters) {
        if (c.low)
            r.Poke(c.low, 1000 + c.index);
    }
    std::string out;
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStats, {}, out), 0u) << out;
    const auto tree = ParseJson(out);
    std::vector<std::string> keys;
    for (const Counter &c : counters) {
        keys.push_back(c.key);
        EXPECT_EQ(tree.get<std::string>(c.key), std::to_string(c.low ? 1000 + c.index : 0)) << c.key;
    }
    EXPECT_EQ(TopKeys(tree), keys);
}

// The bar's counters are sums of their own counters, and its rates are the
// octets moved since the previous bar over the virtual time between the
// two, in units of 2^20 bits per second (truncated; the bars' own admin
// commands add a little time).
TEST_F(PalmgateLink, StatusBarSumsAndRatesBetweenTwoBars)
{
    zkt::sim::RegisterFile &r = Model(0).registers();
    const std::pair<u32, u32> feeds[] = {{0x381300, 1},  {0x381340, 2},  {0x381380, 4},   // received 1-3
                                         {0x3811C0, 16}, {0x381200, 32}, {0x381240, 64},  // transmitted 7-9
                                         {0x380100, 7}};                                  // CRC errors 15
    for (const auto &[low, value] : feeds)
        r.Poke(low, value);
    std::string out;
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatusBar, {}, out), 0u) << out;
    auto tree = ParseJson(out);
    EXPECT_EQ(tree.get<std::string>("GOOD-RECEIVES"), "7");
    EXPECT_EQ(tree.get<std::string>("GOOD-TRANSMITS"), "112");
    EXPECT_EQ(tree.get<std::string>("RECEIVE-ERRORS"), "7");
    EXPECT_EQ(tree.get<std::string>("TRANSMIT-ERRORS"), "0") << "counter 11 is never written";

    constexpr u32 kMegabit = 1u << 17; // bytes of 2^20 bits
    zkt::sim::Current()->clock.Advance(1000000000ull);
    r.Poke(0x380000, 300 * kMegabit); // octets received
    r.Poke(0x380B40, 500 * kMegabit); // octets transmitted
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatusBar, {}, out), 0u) << out;
    tree = ParseJson(out);
    const u64 rx = std::stoull(tree.get<std::string>("RX-MBPS")), tx = std::stoull(tree.get<std::string>("TX-MBPS"));
    EXPECT_TRUE(rx >= 295 && rx <= 300) << rx;
    EXPECT_TRUE(tx >= 495 && tx <= 500) << tx;
}

TEST_F(PalmgateLink, StatusBarFaultsCountersAndWords)
{
    struct FaultCase {
        int linkInfo;
        const char *local, *remote, *up;
    };
    const FaultCase faults[] = {
        {0x04, "true", "false", "false"},
        {0x08, "true", "false", "false"},
        {0x10, "false", "true", "false"},
        {0x01, "false", "false", "true"},
    };
    for (const FaultCase &f : faults) {
        Status({{2, f.linkInfo}});
        std::string out;
        ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatusBar, {"SIDE:LINE"}, out), 0u) << out;
        const auto tree = ParseJson(out);
        EXPECT_EQ(tree.get<std::string>("LOCAL-FAULT"), f.local) << f.linkInfo;
        EXPECT_EQ(tree.get<std::string>("REMOTE-FAULT"), f.remote) << f.linkInfo;
        EXPECT_EQ(tree.get<std::string>("MAC-LINK-UP"), f.up) << f.linkInfo;
        EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"LOCAL-FAULT", "REMOTE-FAULT", "MAC-LINK-UP", "FEC-MODE",
                                                           "LINK-SPEED", "LINK-MODE", "GOOD-TRANSMITS",
                                                           "GOOD-RECEIVES", "TRANSMIT-ERRORS", "RECEIVE-ERRORS",
                                                           "TX-MBPS", "RX-MBPS"}));
    }

    // A failed link-status read is no failure of the bar: the link keys
    // read false and the texts "NO" and "UNKNOWN", the counters still come.
    Model(0).faults().Arm(0x0607, Refused(5));
    std::string failed;
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatusBar, {}, failed), 0u) << failed;
    const auto unread = ParseJson(failed);
    for (const char *key : {"LOCAL-FAULT", "REMOTE-FAULT", "MAC-LINK-UP"})
        EXPECT_EQ(unread.get<std::string>(key), "false") << key;
    EXPECT_EQ(unread.get<std::string>("FEC-MODE"), "NO");
    EXPECT_EQ(unread.get<std::string>("LINK-SPEED"), "UNKNOWN");
    EXPECT_EQ(unread.get<std::string>("LINK-MODE"), "UNKNOWN");
    EXPECT_EQ(TopKeys(unread).size(), 12u);

    // The counters are this call's: CRC errors (not receive errors) are
    // the receive errors. They are read after the refresh, not before it:
    // read before, a bar would show the previous call's totals (zeros on
    // the first call) beside this call's rates.
    zkt::sim::RegisterFile &r = Model(0).registers();
    r.Poke(0x380100, 1234); // CRC errors, counter 15
    std::string out;
    ASSERT_EQ(Call(plain, &CAdapter::LinkGetStatusBar, {}, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("RECEIVE-ERRORS"), "1234") << "refreshed before it is read";

    // The internal PHY is reported with the LDRV PHY current, which stays.
    Model(1).firmware().link.ports[0].status_bytes[2] = 0x08;
    ASSERT_EQ(Call(ldrv, &CAdapter::LinkGetStatusBar, {"PHY:LDRV"}, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("LOCAL-FAULT"), "true");
    EXPECT_EQ(ldrv->getCurrentPhy()->getTag(), "LDRV");

    // Words: only "PHY:" and "SIDE:LINE"; nothing is read before a refusal.
    const size_t before = Sent(0, 0x0607).size();
    for (std::list<std::string> words : {std::list<std::string>{"SIDE:HOST"}, {"FOO"}, {""}, {"SIDE:LINE:X"}}) {
        out = "untouched";
        EXPECT_EQ(plain->LinkGetStatusBar(words, out), 1u) << words.front();
        EXPECT_EQ(out, "untouched");
    }
    EXPECT_EQ(Sent(0, 0x0607).size(), before);
}

} // namespace
