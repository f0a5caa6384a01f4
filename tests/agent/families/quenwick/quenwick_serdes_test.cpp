// The copper family's SerDes transmit and receive commands on the Halvik
// board: the status handlers' words and lanes (the internal PHY's lane is the
// lane-map entry of the PHY port), the copper PHY's pair status with the link
// up and down, the 43 test-mode names, the internal PHY's IEEE patterns (the
// library's set-up and link-mode calls recorded), forced coefficients and the
// test-mode reset that ending a test asks for.
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "adapter_brenmoor.h"
#include "quenwick_family_support.h"
#include "sim/brenmoor/brenmoor_hss_model.h"
#include "tests/support/json_keys.h"
#include "zel_link_mode.h"

namespace {

using zkt::sim::BrenmoorHssModel;
using zkt::test::JsonKeys;
using zkt::test::ParseJson;
using zkt::test::QuenwickFamilyTest;


// The library's calls as the pattern set-up makes them.
struct IeeeCall {
    // True for an entry from RecordSetup, false for one from RecordForce; it decides which of its
    // two meanings value has.
    bool setup;
    u32 value; // the test number, or the link mode
    u32 port;
};
// File-wide because the recorders are free functions with no fixture pointer. Entries stand in
// call order, which the pattern test relies on, so the list is emptied in SetUp and again before
// each pattern case.
std::vector<IeeeCall> g_ieeeCalls;

// The non-zero return is deliberate: accepted patterns below still expect status 0 and calls for
// all four ports, so a refused link-mode call neither stops the loop nor reaches the caller.
STATUS_CODE RecordForce(ADAPTER_HANDLE, u32 mode, u32 port)
{
    g_ieeeCalls.push_back({false, mode, port});
    return 0xC86A0003u; // not the test's answer
}

// This call carries no port, so 0 is stored in its place. Returning 0 lets the pattern code go on
// to its link-mode calls.
STATUS_CODE RecordSetup(_ADAPTER_NODE *, u32 setting, IEEE_ADAPTER_SETTINGS *)
{
    g_ieeeCalls.push_back({true, setting, 0});
    return 0;
}

class QuenwickSerdes : public QuenwickFamilyTest {
protected:
    // The adapter is opened first; if that fails, the macro returns before the library's entry
    // points are replaced by the recorders.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        BrenmoorIeee() = {RecordForce, RecordSetup};
        g_ieeeCalls.clear();
    }
    void TearDown() override
    {
        // BrenmoorIeee() outlives the fixture, so the default entries go back in here; otherwise
        // whatever ran next in this process would still call the recorders.
        BrenmoorIeee() = DefaultBrenmoorIeee();
        QuenwickFamilyTest::TearDown();
    }
    // Reads the simulated SerDes register straight from the model, so a check does not depend on
    // the adapter code it is checking.
    u32 Tesk(u32 offset) { return model().windows().serdes().Peek(BrenmoorHssModel::kSerdes, offset); }
};

TEST_F(QuenwickSerdes, StatusHandlersWordsAndLanes)
{
    // The values 0, 1 and 2 also index Case::status and firstKeys, so the three orders have to
    // stay the same.
    enum Op { kVom, kTx, kRx };
    // Gives the three handlers one shape, so that each row of the table runs through all of them.
    const auto handle = [this](int op, std::list<std::string> &words, std::string &out) {
        return op == kVom ? adapter_->RxGetVOM(words, out)
               : op == kTx ? adapter_->TxGetStatus(words, out)
                           : adapter_->RxGetStatus(words, out);
    };
    // First JSON key expected from each handler for the internal PHY, indexed by Op; a handler
    // that printed another one's report would fail on it.
    const std::vector<std::string> firstKeys[] = {{"VOM"}, {"INVERT-POLARITY"}, {"SIGNAL-DETECT"}};
    ASSERT_EQ(adapter_->GetPhyLaneCount(), 0u) << "the copper PHY has no SerDes lanes";
    struct Case {
        std::list<std::string> words;
        u32 status[3]; // VOM, TX, RX
        // Tag of the current PHY after the call. A known PHY word takes effect even when the
        // command is then refused: PHY:ONDEL_BNQ with L:1 answers 1 but leaves ONDEL_BNQ current,
        // while the unknown PHY:NOPE leaves YSKA.
        const char *currentAfter;
    };
    const Case cases[] = {
        {{"PHY:ONDEL_BNQ", "SIDE:LINE", "L:0"}, {0, 0, 0}, "ONDEL_BNQ"},
        {{"PHY:ONDEL_BNQ", "L:1"}, {1, 1, 1}, "ONDEL_BNQ"}, // the board's internal PHY has one lane
        {{"PHY:ONDEL_BNQ", "L:4"}, {1, 1, 1}, "ONDEL_BNQ"},
        {{"PHY:ONDEL_BNQ", "L:99999"}, {1, 1, 1}, "ONDEL_BNQ"},
        {{"PHY:ONDEL_BNQ", "SIDE:LINE", "L:0000000"}, {0, 0, 0}, "ONDEL_BNQ"}, // leading zeros: lane 0
        {{"PHY:ONDEL_BNQ", "L:-1"}, {1, 1, 1}, "ONDEL_BNQ"},
        {{"PHY:ONDEL_BNQ"}, {1, 1, 1}, "ONDEL_BNQ"}, // no lane
        {{"PHY:ONDEL_BNQ", "L:0", "FOO"}, {1, 1, 1}, "ONDEL_BNQ"},
        {{"PHY:ONDEL_BNQ", "L:0", ""}, {1, 1, 1}, "ONDEL_BNQ"},
        {{"PHY:ONDEL_BNQ", "SIDE:HOST", "L:0"}, {1, 1, 1}, "ONDEL_BNQ"},
        {{}, {1, 1, 1}, "YSKA"},
        {{"PHY:NOPE", "L:0"}, {1, 1, 1}, "YSKA"},
        {{"L:0"}, {1, ZEL_NOT_IMPLEMENTED, 0}, "YSKA"}, // the copper PHY: no margin, no transmit status, pair 0
    };
    for (const Case &c : cases) {
        for (int op = kVom; op <= kRx; op++) {
            // The handler before may have moved the current PHY. Rows without a PHY word, such as
            // {"L:0"}, depend on starting at YSKA.
            ASSERT_EQ(adapter_->setCurrentPhy("YSKA"), 0u);
            // The handlers take the list by non-const reference, so each gets its own copy of the
            // row's words.
            std::list<std::string> words = c.words;
            // A marker rather than an empty string, so that a refused command that cleared or
            // wrote the output would be noticed.
            std::string out = "untouched";
            const std::string label = std::to_string(op) + " " + (c.words.empty() ? "" : c.words.back());
            EXPECT_EQ(handle(op, words, out), c.status[op]) << label;
            EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), c.currentAfter) << label;
            if (c.status[op]) {
                EXPECT_EQ(out, "untouched") << label;
                continue;
            }
            // The last row also succeeds for RxGetStatus, but on the copper PHY, whose report has
            // other keys; CopperPairStatusWithTheLinkUpAndDown covers those.
            if (adapter_->getCurrentPhy()->getTag() == "ONDEL_BNQ") {
                const std::vector<std::string> keys = JsonKeys(out);
                ASSERT_FALSE(keys.empty()) << label << out;
                EXPECT_EQ(keys.front(), firstKeys[op].front()) << label << out;
            }
        }
    }
}

// The internal PHY acts on the lane-map entry of the PHY port (port 1: lane
// 2); a port the map does not hold is refused rather than read past the map.
TEST_F(QuenwickSerdes, TheLaneOfThePhyPort)
{
    // The expected lane 2 below holds for port 1, so the port is checked before anything is
    // derived from it.
    ASSERT_EQ(adapter_->phyPort, 1u);
    std::list<std::string> words = {"PHY:ONDEL_BNQ", "L:0", "CM1:-10", "C0:40", "C1:-13"};
    ASSERT_EQ(adapter_->SetTxffeForce(words), 0u);
    // Lanes are 0x1000 apart, so lane 2's register is at 0x2834. L:0 in the command is the PHY's
    // own lane number; the lane map turns it into lane 2, and lane 0's register has to stay 0.
    const u32 forced = Tesk(2 * 0x1000 + 0x834);
    EXPECT_EQ(forced & 1, 1u) << std::hex << forced;
    EXPECT_EQ(Tesk(0 * 0x1000 + 0x834), 0u);

    adapter_->phyPort = 4;
    using Handler = u32 (Adapter_Quenwick::*)(std::list<std::string> &, std::string &);
    for (Handler handler : {Handler(&Adapter_Quenwick::RxGetVOM), Handler(&Adapter_Quenwick::TxGetStatus),
                            Handler(&Adapter_Quenwick::RxGetStatus)}) {
        // There is no PHY word here: the SetTxffeForce call above has already made ONDEL_BNQ
        // current, and these commands act on it.
        std::list<std::string> lane0 = {"L:0"};
        std::string out;
        EXPECT_EQ((adapter_->*handler)(lane0, out), 1u);
    }
    std::list<std::string> again = words;
    EXPECT_EQ(adapter_->SetTxffeForce(again), 1u);
    // Puts back the port found at the start before the fixture takes the adapter down.
    adapter_->phyPort = 1;
}

TEST_F(QuenwickSerdes, CopperPairStatusWithTheLinkUpAndDown)
{
    const std::vector<std::string> firstThree = {"PMD-SIGNAL-DETECTED", "SKEW-DELAY", "MDI-PAIR-POLARITY"};
    for (const bool up : {true, false}) {
        phy().link.up = up;
        std::list<std::string> words = {"PHY:YSKA", "L:2"};
        std::string out;
        ASSERT_EQ(adapter_->RxGetStatus(words, out), 0u) << up;
        const std::vector<std::string> keys = JsonKeys(out);
        ASSERT_EQ(keys.size(), 5u) << out;
        // The last two keys change places with the link state, so position and name are checked
        // together: with the link up the minimum margin comes first, with it down second.
        EXPECT_EQ(keys[3], up ? "SNR-MIN-OP-MARGIN" : "SNR-OP-MARGIN") << out;
        EXPECT_EQ(keys[4], up ? "SNR-OP-MARGIN" : "SNR-MIN-OP-MARGIN") << out;
        const auto tree = ParseJson(out);
        // Comparing with !up checks both directions: NO-LINK has to appear with the link down and
        // must not appear with it up.
        EXPECT_EQ(tree.get<std::string>("SNR-OP-MARGIN") == "NO-LINK", !up) << out;
        EXPECT_EQ(tree.get<std::string>("SNR-MIN-OP-MARGIN") == "NO-LINK", !up) << out;
    }
    // The pairs are numbered 0 to 3, so 4 is the first one refused; the other two words hold no
    // number at all.
    for (const char *bad : {"L:4", "L:x", "L:"}) {
        std::list<std::string> words = {"PHY:YSKA", bad};
        std::string out;
        EXPECT_EQ(adapter_->RxGetStatus(words, out), 1u) << bad;
    }
    std::list<std::string> noLane = {"PHY:YSKA"};
    std::string out;
    EXPECT_EQ(adapter_->RxGetStatus(noLane, out), 1u) << "a pair is required";
}

// Every one of the 43 names, in lower case, reaches the PHY; names beside
// them are refused, words of other kinds ignored.
TEST_F(QuenwickSerdes, TestModeNames)
{
    // Two prefixes with modes 0 to 4 give 10 names; three prefixes with 11 suffixes give 33. The
    // multi-gigabit speeds have no plain mode 4, which comes with one of the tones dt1 to dt5
    // instead.
    std::vector<std::string> names;
    for (const char *prefix : {"100m", "g"})
        for (int mode = 0; mode <= 4; mode++)
            names.push_back(prefix + std::to_string(mode));
    for (const char *prefix : {"2p5g", "5g", "xg"}) {
        for (const char *suffix : {"0", "1", "2", "3", "4dt1", "4dt2", "4dt3", "4dt4", "4dt5", "5", "6"})
            names.push_back(std::string(prefix) + suffix);
    }
    ASSERT_EQ(names.size(), 43u);
    for (const std::string &name : names) {
        // FOO is skipped here, whereas the status handlers and SetTxffeForce refuse a command that
        // contains it.
        std::list<std::string> words = {"PHY:YSKA", "FOO", "MODE:" + name};
        std::string out;
        EXPECT_EQ(adapter_->TxSetPattern(words, out), 0u) << name;
        EXPECT_TRUE(out.empty());
    }
    // These sit just beside the accepted names: XG4 lacks its tone, G5 and 100M5 are one past the
    // last mode, XG4DT6 and 5G4DT0 are one outside the tones 1 to 5, and XG0: has a trailing
    // colon.
    for (const char *refused : {"XG4", "G5", "100M5", "2P5G4", "XG4DT6", "5G4DT0", "XG7", "10G0", "", "XG0:"}) {
        std::list<std::string> words = {"PHY:YSKA", std::string("MODE:") + refused};
        std::string out;
        EXPECT_EQ(adapter_->TxSetPattern(words, out), 1u) << refused;
    }
    std::list<std::string> none;
    std::string out;
    EXPECT_EQ(adapter_->TxSetPattern(none, out), 1u);
}

// MODE:xg4dt2 puts test mode 4 and tone 2 into 1.0084; what ending a
// 10-gigabit test passes puts mode 0 back.
TEST_F(QuenwickSerdes, CopperTestModeAndItsReset)
{
    // The two low bits lie outside the mode and tone fields; finding them again below shows that
    // the register is read, changed and written back.
    phy().Poke(1, 0x0084, 0x0003);
    std::list<std::string> words = {"PHY:YSKA", "MODE:xg4dt2"};
    std::string out;
    ASSERT_EQ(adapter_->TxSetPattern(words, out), 0u);
    // 4 << 13 is 0x8000 and 2 << 10 is 0x0800; with the 3 poked earlier the register reads 0x8803.
    EXPECT_EQ(phy().Peek(1, 0x0084), 4u << 13 | 2u << 10 | 3);
    // Leaves the copper PHY on purpose, so the reset has to return to it through its own PHY word;
    // the tag check below confirms that it did.
    ASSERT_EQ(adapter_->setCurrentPhy("ONDEL_BNQ"), 0u);
    // The two spaces between the words are part of the case: splitting the string must not turn
    // the gap into a word that spoils the command.
    EXPECT_EQ(adapter_->ResetTestModes("PHY:YSKA  MODE:XG0"), 0u);
    EXPECT_EQ(phy().Peek(1, 0x0084) >> 13, 0u) << "test mode 0";
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "YSKA");
    EXPECT_EQ(adapter_->ResetTestModes("PHY:YSKA MODE:XG"), 1u);
}

TEST_F(QuenwickSerdes, InternalPhyIeeePatterns)
{
    const u32 kr = _ZelMakeLinkMode(17, "KR 10gb Serial No Backplane AN");
    const u32 sfi1g = _ZelMakeLinkMode(14, "SFI 1gb");
    struct Case {
        std::list<std::string> words;
        u32 status;
        // For an accepted row, the test number the pattern maps to (PRBS31 to 62, SQUARE8 to 57)
        // and the link mode the speed maps to.
        u32 test, mode; // test 0: no library call
    };
    // L:65536 would become 0 if it were cut to 16 bits, so its refusal shows that the whole number
    // is compared. L:+0 is accepted as lane 0.
    const Case cases[] = {
        {{"PHY:ONDEL_BNQ", "SPD:10G-KR", "PAT:PRBS31"}, 1, 0, 0}, // no L:0
        {{"PHY:ONDEL_BNQ", "SPD:10G-KR", "PAT:PRBS31", "L:0"}, 0, 62, kr},
        {{"PHY:ONDEL_BNQ", "SPD:1G-SFI", "PAT:SQUARE8", "L:+0"}, 0, 57, sfi1g},
        {{"PHY:ONDEL_BNQ", "SPD:10G-KR", "PAT:PRBS31", "L:1"}, 1, 0, 0},
        {{"PHY:ONDEL_BNQ", "SPD:10G-KR", "PAT:PRBS31", "L:65536"}, 1, 0, 0},
        {{"PHY:ONDEL_BNQ", "SPD:10G-KR", "PAT:PRBS7", "L:0"}, 1, 0, 0},
        {{"PHY:ONDEL_BNQ", "SPD:25G-KR", "PAT:PRBS31", "L:0"}, 1, 0, 0},
        {{"PHY:ONDEL_BNQ", "PAT:PRBS31", "L:0"}, 1, 0, 0},
        // A later speed or pattern word replaces an earlier one; a lane that
        // does not convert ends the words, whatever lane follows.
        {{"PHY:ONDEL_BNQ", "SPD:25G-KR", "SPD:10G-KR", "PAT:PRBS7", "PAT:PRBS31", "L:0"}, 0, 62, kr},
        {{"PHY:ONDEL_BNQ", "SPD:10G-KR", "PAT:PRBS31", "L:x", "L:0"}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        g_ieeeCalls.clear();
        // Clears what an accepted row left behind; otherwise a refused row could not be shown to
        // leave the settings alone.
        adapter_->ieeeSettings.TestMode = 0;
        std::list<std::string> words = c.words;
        std::string out;
        const std::string label = c.words.back();
        EXPECT_EQ(adapter_->TxSetPattern(words, out), c.status) << label;
        if (c.test == 0) {
            EXPECT_TRUE(g_ieeeCalls.empty()) << label;
            EXPECT_EQ(adapter_->ieeeSettings.TestMode, 0u) << label;
            continue;
        }
        EXPECT_EQ(adapter_->ieeeSettings.TestMode, c.test) << label;
        EXPECT_EQ(adapter_->ieeeSettings.LinkMode, c.mode) << label;
        // One set-up call followed by one link-mode call for each of the ports 0 to 3, in that
        // order.
        ASSERT_EQ(g_ieeeCalls.size(), 5u) << label;
        EXPECT_TRUE(g_ieeeCalls[0].setup);
        EXPECT_EQ(g_ieeeCalls[0].value, c.test);
        for (u32 port = 0; port < 4; port++) {
            EXPECT_FALSE(g_ieeeCalls[1 + port].setup);
            EXPECT_EQ(g_ieeeCalls[1 + port].value, c.mode);
            EXPECT_EQ(g_ieeeCalls[1 + port].port, port);
        }
    }
    g_ieeeCalls.clear();
    // Called directly, without the word parsing in front of it: the pattern name is refused here
    // as well, before any library call.
    EXPECT_EQ(adapter_->SetZKTPattern("10G-SFI", "NOPE"), 1u);
    EXPECT_TRUE(g_ieeeCalls.empty());
}

TEST_F(QuenwickSerdes, ForcedCoefficients)
{
    struct Case {
        std::list<std::string> words;
        u32 status;
    };
    // The magnitudes may add up to 63 at most. CM1 and C1 are given as zero or negative, so CM1:5
    // is refused although 5 + 40 + 13 is only 58. The rows with 64 in a single coefficient pass
    // that limit on their own.
    const Case cases[] = {
        {{"L:0", "CM1:-10", "C0:40", "C1:-13"}, 0}, // 40 + 10 + 13 = 63
        {{"L:0", "CM1:-10", "C0:40", "C1:-14"}, 1}, // 64
        {{"L:0", "CM1:5", "C0:40", "C1:-13"}, 1},
        {{"L:0", "CM1:-64", "C0:0", "C1:0"}, 1},
        {{"L:0", "CM1:0", "C0:64", "C1:0"}, 1},
        {{"L:0", "CM1:0", "C0:+63", "C1:-0"}, 0},
        {{"L:0", "CM1:-10", "C1:-13"}, 1}, // C0 missing
        {{"CM1:-10", "C0:40", "C1:-13"}, 1}, // lane missing
        {{"L:1", "CM1:-10", "C0:40", "C1:-13"}, 1},
        {{"L:0", "CM1:x", "C0:40", "C1:-13"}, 1},
        {{"L:0", "CM1:-10", "C0:40", "C1:-13", "FOO"}, 1},
        {{}, 1},
    };
    for (const Case &c : cases) {
        // None of the rows has a PHY word, so the internal PHY is selected before each one.
        ASSERT_EQ(adapter_->setCurrentPhy("ONDEL_BNQ"), 0u);
        std::list<std::string> words = c.words;
        EXPECT_EQ(adapter_->SetTxffeForce(words), c.status) << (c.words.empty() ? "" : c.words.back());
    }
    // The same words that succeed on the internal PHY get a different answer on the copper PHY:
    // not implemented, rather than the 1 given for bad words.
    ASSERT_EQ(adapter_->setCurrentPhy("YSKA"), 0u);
    std::list<std::string> words = {"L:0", "CM1:-10", "C0:40", "C1:-13"};
    EXPECT_EQ(adapter_->SetTxffeForce(words), ZEL_NOT_IMPLEMENTED);
}

} // namespace
