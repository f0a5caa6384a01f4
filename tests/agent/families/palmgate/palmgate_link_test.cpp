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
