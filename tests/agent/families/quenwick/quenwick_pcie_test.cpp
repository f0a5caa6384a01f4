// The copper family's PCIe commands on the copper board: the link report's
// keys and words, the device's link capabilities decoded, the replay timer by
// root speed, lanes against the root port's current width, the target
// speed, width and ASPM setters, the counter clears, equalisation through
// the root port's Link Control 3 (with its virtual 100 ms wait) and the
// leaky-bucket error count.
#include <list>
#include <string>
#include <vector>

#include "json_writer.h"
#include "quenwick_family_support.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/machine.h"
#include "sim/halvik/copper_board_topology.h"
#include "ondel_trigger_cases.h"
#include "tests/support/json_keys.h"

namespace {

using zkt::test::JsonKeys;
using zkt::test::ParseJson;
using zkt::test::QuenwickFamilyTest;


// Runs the adapter's PCIe commands against a simulated board and checks the status they return
// together with the registers or report text they leave. Every test starts with OpenWith, which
// boots the board and then finds the root port and its PCI Express capability; Port, SetRootLink
// and TargetSpeed depend on port_ and cap_ and must not run before it. Device registers are seeded
// and inspected through core(), the root port's config space through port_. The rows of a table
// share one board, so the loops put back the state they compare before the next request.
class QuenwickPcie : public QuenwickFamilyTest {
protected:
    // The board with the root port's topology line edited (from, to).
    void OpenWith(const std::vector<std::pair<std::string, std::string>> &edits = {})
    {
        std::string text = zkt::sim::CopperBoardTopology(true);
        // Edits apply in order and each replaces the first match alone, so a later edit searches
        // the text an earlier one produced. A pattern that is not found fails the test, which
        // keeps a reworded topology from silently running the unedited board.
        for (const auto &[from, to] : edits) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        // A fatal assertion only leaves the function it stands in. Without this wrapper a failed
        // open would run on into the port lookup, and the tests wrap OpenWith for the same reason.
        ASSERT_NO_FATAL_FAILURE(OpenOn(text));
        port_ = zkt::sim::Current()->Function("0005:00:1c.0");
        ASSERT_NE(port_, nullptr);
        // 0x10 is the PCI Express capability ID and 0 means not found. Offsets from cap_ used
        // below: 0x0C Link Capabilities, 0x10 Link Control, 0x12 Link Status, 0x30 Link Control 2.
        cap_ = port_->config().FindCapability(0x10);
        ASSERT_NE(cap_, 0);
    }
    zkt::sim::OndelPcieCore &core() { return model().windows().lcb(); }
    u32 Port(u32 offset, unsigned width) { return port_->config().Get(offset, width); }
    // The root port's current link: speed code and negotiated width.
    void SetRootLink(u32 speedCode, u32 width)
    {
        // The low ten bits hold speed (bits 0-3) and width (bits 4-9); the rest of Link Status is
        // kept. Speed code 3 with width 4 gives 4 << 4 | 3 = 0x43. The arguments are not masked,
        // so a speed code above 15 would spill into the width.
        const u32 status = Port(cap_ + 0x12, 2);
        port_->config().Set(cap_ + 0x12, 2, (status & ~0x3FFu) | width << 4 | speedCode);
    }
    // Target Link Speed is the low four bits of Link Control 2: 1 is 2.5 GT/s, 2 is 5 GT/s, 3 is 8
    // GT/s. The tests use 0 as the mark of a field that was not written.
    u32 TargetSpeed() { return Port(cap_ + 0x30, 2) & 0xF; }

    zkt::sim::SimFunction *port_ = nullptr;
    u8 cap_ = 0;
};

TEST_F(QuenwickPcie, LinkReportKeysAndWords)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    // Compared as a whole vector, so a missing key, an extra key or a changed order fails, not
    // just a wrong name.
    const std::vector<std::string> kKeys = {
        "ROOT-DATA-LINK-LAYER",   "ROOT-SUPPORTED-LINK-SPEEDS", "ROOT-SUPPORTED-LINK-WIDTHS",
        "ROOT-SUPPORTED-ASPM-STATES", "SPEED",                  "LINK-WIDTH",
        "CURRENT-ASPM-STATE",     "REPLAY-TIMER",               "ACK-TIMER",
        "SUPPORTED-LINK-SPEEDS",  "SUPPORTED-LINK-WIDTHS",      "SUPPORTED-ASPM-STATES",
        "L0S-EXIT-LATENCY",       "L1-EXIT-LATENCY",            "EQ-PHASES-GEN3",
        "LINK-NUMBER",            "LANE-REVERSAL",              "RECEIVERS-DETECTED",
        "CRC-ERRORS",             "RECOVERY-COUNTER",           "AER-CORRECTABLE-ERRORS",
        "AER-UNCORRECTABLE-ERRORS"};
    struct Case {
        std::list<std::string> words;
        u32 status;
    };
    const Case cases[] = {
        {{}, 0},           {{"A:HOST"}, 0},       {{"A:JTAG"}, ZEL_NOT_IMPLEMENTED},
        {{"A:HOSTX"}, 1},  {{"PHY:YSKA"}, 1},     {{""}, 1},
        {{"A:HOST", "A:JTAG"}, ZEL_NOT_IMPLEMENTED},
    };
    for (const Case &c : cases) {
        // A marker no report would contain: a refused request has to leave the caller's string
        // alone, not empty it.
        std::string out = "untouched";
        // back() on an empty list is undefined, hence the check before the label is taken.
        const std::string label = c.words.empty() ? "(none)" : c.words.back();
        ASSERT_EQ(adapter_->PCIeLinkGetStatus(c.words, out), c.status) << label;
        if (c.status) {
            EXPECT_EQ(out, "untouched") << label;
            continue;
        }
        EXPECT_EQ(JsonKeys(out), kKeys) << out;
    }
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "YSKA");
}

// Link Capabilities words and what each field decodes to.
TEST_F(QuenwickPcie, LinkCapabilitiesDecoded)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    struct Case {
        // Fields from the low end: speed code at bit 0, width at bit 4, ASPM support at bit 10,
        // L0s exit latency at bit 12, L1 exit latency at bit 15.
        u32 word;
        const char *speeds, *widths, *aspm, *l0s, *l1;
    };
    // The first word is 0x3DC83. Speed code 3 lists every speed up to 8 GT/s, width 8 lists 1, 4
    // and 8, ASPM 3 is both states, and latency codes 5 and 7 read "1us to 2us" and "> 64us".
    // Speed and width lists are cumulative for known codes, but an unlisted code such as width 2
    // gives an empty list, not the smaller entries.
    const Case cases[] = {
        {0x3 | 8 << 4 | 3 << 10 | 5 << 12 | 7 << 15, "[2.5,5,8]", "[1,4,8]", R"(["L0S-AND-L1","NO-SUPPORT"])",
         "1us to 2us", "> 64us"},
        {0x1 | 1 << 4 | 1 << 10, "[2.5]", "[1]", R"(["L0S","NO-SUPPORT"])", "0ns to 64ns", "0us to 1us"},
        {0x2 | 16 << 4 | 2 << 10 | 7 << 12 | 3 << 15, "[2.5,5]", "[1,4,8,16]", R"(["L1","NO-SUPPORT"])", "> 4us",
         "4us to 8us"},
        {0x4 | 2 << 4, "[]", "[]", R"(["NO-SUPPORT"])", "0ns to 64ns", "0us to 1us"}, // 16 GT/s and x2 not listed
        {0x0 | 4 << 4, "[]", "[1,4]", R"(["NO-SUPPORT"])", "0ns to 64ns", "0us to 1us"},
    };
    for (const Case &c : cases) {
        core().Poke(0, 0x304C, c.word);
        JSONWriter w;
        ASSERT_EQ(adapter_->GetPCIeLinkCapabilities(w), 0u);
        const std::string text = w.GetJsonString();
        // Stripping blanks and line ends lets the arrays be matched as flat text whatever the
        // writer's indentation. It would also strip blanks inside strings, so it suits only
        // expected values that have none.
        const auto compact = [](std::string s) {
            std::erase_if(s, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t'; });
            return s;
        };
        const std::string flat = compact(text);
        // The key is part of the pattern, so an equal array under another key cannot satisfy the
        // check.
        EXPECT_NE(flat.find(std::string("\"SUPPORTED-LINK-SPEEDS\":") + c.speeds), std::string::npos) << text;
        EXPECT_NE(flat.find(std::string("\"SUPPORTED-LINK-WIDTHS\":") + c.widths), std::string::npos) << text;
        EXPECT_NE(flat.find(std::string("\"SUPPORTED-ASPM-STATES\":") + c.aspm), std::string::npos) << text;
        // The latencies are read from the unstripped text, since compact would turn "1us to 2us"
        // into "1usto2us".
        const auto tree = ParseJson(text);
        EXPECT_EQ(tree.get<std::string>("L0S-EXIT-LATENCY"), c.l0s) << text;
        EXPECT_EQ(tree.get<std::string>("L1-EXIT-LATENCY"), c.l1) << text;
    }
}

// The replay timer's units are twice as long at 2.5 GT/s; speeds print as
// the float they are.
TEST_F(QuenwickPcie, ReplayTimerAndSpeedByRootSpeed)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    // One raw count serves all three rows. Only the root port's speed code changes between them,
    // so 12 reading as 24 us in the first row and 12 us in the others comes from that code alone.
    core().Poke(0, 0x3988, 12);
    struct Case {
        u32 code;
        const char *speed, *replay;
    };
    const Case cases[] = {{1, "2.5 GT/s", "24 us"}, {2, "5 GT/s", "12 us"}, {3, "8 GT/s", "12 us"}};
    for (const Case &c : cases) {
        SetRootLink(c.code, 4);
        std::string out;
        ASSERT_EQ(adapter_->PCIeLinkGetStatus({}, out), 0u);
        const auto tree = ParseJson(out);
        EXPECT_EQ(tree.get<std::string>("SPEED"), c.speed) << out;
        EXPECT_EQ(tree.get<std::string>("REPLAY-TIMER"), c.replay) << out;
        EXPECT_EQ(tree.get<u32>("LINK-WIDTH"), 4u) << out;
    }
}

// Lanes are checked against the width the root port reports now (4 here);
// the readings of lane 0 give their keys.
TEST_F(QuenwickPcie, LanesAgainstTheRootWidth)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    // Width 4 makes lanes 0 to 3 valid, so the rows for lanes 3 and 4 sit on either side of the
    // limit.
    SetRootLink(3, 4);
    struct Case {
        std::list<std::string> words;
        u32 status;
    };
    // The lane is judged by value, not by length: leading zeros are accepted, while an empty,
    // signed or non-numeric lane is refused. A good lane does not excuse a bad word beside it, as
    // the PHY and empty-word rows show. The two access refusals differ: JTAG answers
    // ZEL_NOT_IMPLEMENTED, USB answers 1.
    const Case cases[] = {
        {{"L:0"}, 0},        {{"A:HOST", "L:3"}, 0}, {{"L:4"}, 1},      {{"L:-1"}, 1},
        {{"L:x"}, 1},        {{"L:99999"}, 1},       {{"L:"}, 1},       {{"L:1:2"}, 1},
        {{"A:HOST"}, 1},     {{}, 1},                {{"A:JTAG", "L:0"}, ZEL_NOT_IMPLEMENTED},
        {{"A:USB", "L:0"}, 1}, {{"L:0", "PHY:YSKA"}, 1}, {{"L:0", ""}, 1},
        {{"L:0000003"}, 0},  {{"L:0000004"}, 1},     {{"L:000000000000000000000"}, 0},
    };
    for (const Case &c : cases) {
        const std::string label = c.words.empty() ? "(none)" : c.words.front() + " " + c.words.back();
        std::string out = "untouched";
        ASSERT_EQ(adapter_->PCIeRxGetStatus(c.words, out), c.status) << label;
        // Both directions must refuse the same lists with the same status. The string is not reset
        // between the two calls, so the second check still proves that neither wrote to it.
        if (c.status) {
            EXPECT_EQ(out, "untouched") << label;
            EXPECT_EQ(adapter_->PCIeTxGetStatus(c.words, out), c.status) << label;
            EXPECT_EQ(out, "untouched") << label;
            continue;
        }
        EXPECT_EQ(JsonKeys(out), std::vector<std::string>{"RX-DETECT"}) << out;
        // The string still holds the receiver report here; finding only transmitter keys
        // afterwards shows that the call replaces the text and does not append to it.
        ASSERT_EQ(adapter_->PCIeTxGetStatus(c.words, out), 0u) << label;
        EXPECT_EQ(JsonKeys(out), (std::vector<std::string>{
                                     "GEN3-PARTNER-LOW-FREQ", "GEN3-PARTNER-FULL-SWING",
                                     "GEN3-PARTNER-LOW-FREQ-LANES-SYNCED", "GEN3-PARTNER-FULL-SWING-LANES-SYNCED",
                                     "GEN3-LOW-FREQ", "GEN3-FULL-SWING", "GEN3-NEGOTIATED-CM1", "GEN3-NEGOTIATED-C0",
                                     "GEN3-NEGOTIATED-C1", "GEN3-PARTNER-CM1", "GEN3-PARTNER-C0", "GEN3-PARTNER-C1"}))
            << out;
    }
    std::string vom;
    ASSERT_EQ(adapter_->PCIeRxGetVOM({"L:0"}, vom), 0u);
    EXPECT_EQ(JsonKeys(vom), std::vector<std::string>{"VOM"}) << vom;
    // The same limit as for the other lane readings: with a width of 4, lane 4 is one too many.
    EXPECT_EQ(adapter_->PCIeRxGetVOM({"L:4"}, vom), 1u);
}

TEST_F(QuenwickPcie, SpeedWidthAndAspmSetters)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    // Selects the setter to call and also which register is checked afterwards.
    enum Op { kSpeed, kWidth, kAspm };
    struct Case {
        Op op;
        std::list<std::string> words;
        u32 status;
    };
    // Order matters for the ASPM rows, because Link Control is not reset in the loop: S:L1 leaves
    // 2 there, and the S:DISABLED row then has to bring it back to 0. Keep those two in this order
    // when adding rows.
    const Case cases[] = {
        {kSpeed, {"SPD:8"}, 0},
        {kSpeed, {"A:HOSTILE", "SPD:5.0"}, 0}, // any word beginning "A:HOST"
        {kSpeed, {"SPD:16"}, 1},
        {kSpeed, {"SPD:0"}, 1},
        {kSpeed, {"SPD:abc"}, 1},
        {kSpeed, {"SPD:8 "}, 1},
        {kSpeed, {"A:HOST"}, 1},
        {kSpeed, {}, 1},
        {kSpeed, {"SPD:8", "X:1"}, 1},
        {kSpeed, {"A:JTAG", "SPD:8"}, ZEL_NOT_IMPLEMENTED},
        // A bad value ends the words where it stands: a later value word
        // does not hide it, a later access word does not answer for it.
        {kSpeed, {"SPD:abc", "SPD:8"}, 1},
        {kSpeed, {"SPD:abc", "A:JTAG"}, 1},
        {kSpeed, {"SPD:abc", "A:HOST", "SPD:5.0"}, 1},
        {kWidth, {"W:9"}, 1},
        {kWidth, {"W:0"}, 1},
        {kWidth, {"W:-1"}, 1}, // wraps far above 8
        {kWidth, {"W:x"}, 1},
        {kWidth, {"W:2"}, 1}, // the component sets 1, 4 and 8 only
        {kWidth, {"W:4"}, 0},
        {kWidth, {"A:JTAGX", "W:4"}, ZEL_NOT_IMPLEMENTED},
        {kWidth, {"W:x", "W:4"}, 1},
        {kWidth, {"W:x", "A:JTAG"}, 1},
        {kAspm, {"S:"}, 1},
        {kAspm, {"S:BOGUS"}, 1},
        {kAspm, {"S:L1"}, 0},
        {kAspm, {"S:DISABLED", "A:HOST"}, 0},
        {kAspm, {}, 1},
    };
    for (const Case &c : cases) {
        // The setter works on its own copy, so whatever it does to the list cannot affect the
        // label or the expectations drawn from the row.
        std::list<std::string> words = c.words;
        const std::string label = std::to_string(c.op) + " " + (c.words.empty() ? "" : c.words.back());
        // Zeroing the target speed is what makes a refusal visible: otherwise the 3 left by an
        // earlier successful SPD:8 would look like a write by this row.
        port_->config().Set(cap_ + 0x30, 2, Port(cap_ + 0x30, 2) & ~0xFu);
        // The width check asks whether a register was written, so writes logged by earlier rows
        // have to go first.
        core().ClearLog();
        const u32 status = c.op == kSpeed   ? adapter_->PCIeLinkSetCurrentSpeed(words)
                           : c.op == kWidth ? adapter_->PCIeLinkSetCurrentWidth(words)
                                            : adapter_->PCIeLinkSetCurrentASPMState(words);
        EXPECT_EQ(status, c.status) << label;
        if (c.op == kSpeed) {
            // The expected code comes from the last word: SPD:8 gives 3 and any other accepted
            // list gives 2. A new successful row must therefore end with its speed word, and a
            // speed besides 8 and 5.0 needs a further case here.
            EXPECT_EQ(TargetSpeed(), c.status ? 0u : c.words.back() == "SPD:8" ? 3u : 2u) << label;
        }
        if (c.op == kWidth) {
            // Checks that a write to 0x70B8 happened exactly when the width was accepted; the
            // value written is not compared.
            EXPECT_EQ(zkt::test::LcbWrites(core(), 0x70B8).empty(), c.status != 0) << label;
        }
        if (c.op == kAspm && c.status == 0) {
            // The low two bits of Link Control are ASPM control: 2 is L1, 0 is disabled. The state
            // is taken from the first word, so an accepted ASPM row must begin with it. Refused
            // rows are checked by status alone.
            EXPECT_EQ(Port(cap_ + 0x10, 2) & 3, c.words.front() == "S:L1" ? 2u : 0u) << label;
        }
    }
}

TEST_F(QuenwickPcie, ClearsByKind)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    struct Case {
        std::list<std::string> words;
        u32 status;
        bool crcCleared, aerCleared;
    };
    const Case cases[] = {
        {{"T:CRC-ERRORS"}, 0, true, false},
        {{"T:CRC-ERRORS", "T:AER-ERRORS"}, 0, false, true}, // the last kind counts
        {{"A:HOST", "T:AER-ERRORS"}, 0, false, true},       // other words skipped
        {{"A:HOST"}, 1, false, false},
        {{"T:CRC"}, 1, false, false},
        {{"T:CRC-ERRORS:X"}, 1, false, false},
        {{}, 1, false, false},
    };
    for (const Case &c : cases) {
        // Both kinds are seeded for every row, so a request that clears the wrong one, or both, is
        // caught as well as one that clears nothing.
        core().Poke(0, 0x3320, 5);
        core().Poke(0, 0x3110, 1u << 6);
        std::list<std::string> words = c.words;
        const std::string label = c.words.empty() ? "(none)" : c.words.back();
        EXPECT_EQ(adapter_->PCIeClear(words), c.status) << label;
        // Only the low 15 bits are compared here, whereas the AER word below must match in full.
        EXPECT_EQ(core().Peek(0, 0x3320) & 0x7FFF, c.crcCleared ? 0u : 5u) << label;
        EXPECT_EQ(core().Peek(0, 0x3110), c.aerCleared ? 0u : 1u << 6) << label;
    }
    // Seeded again so that the direct call has a bit to clear whatever the last row left behind.
    core().Poke(0, 0x3110, 1u << 6);
    EXPECT_EQ(adapter_->PCIeClearAERErrors(), 0u);
    EXPECT_EQ(core().Peek(0, 0x3110), 0u);
}

// Perform Equalization in the root port's Link Control 3; with GEN3 the 8 GT/s
// target and a 100 ms wait, which follows a failed speed change too.
TEST_F(QuenwickPcie, PerformEqualisation)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    // 0x0019 is the Secondary PCI Express extended capability; Link Control 3 lies 4 bytes into
    // it, with Perform Equalization in bit 0.
    const u16 secondary = port_->config().FindExtendedCapability(0x0019);
    ASSERT_NE(secondary, 0);
    // The original word is kept so that each row changes only the maximum speed in its low four
    // bits.
    const u32 linkCaps = Port(cap_ + 0x0C, 4);
    struct Case {
        u32 rootMaxSpeed; // the root port's Link Capabilities field
        std::list<std::string> words;
        u32 status;
        bool performEq;
        u32 target;  // Target Link Speed afterwards
        bool waited; // 100 ms of virtual time
    };
    // No words, T:NONE and an unknown word such as FOO all ask for plain equalisation. An unknown
    // T: value is refused before the bit is set. JTAG answers 1 here, unlike the
    // ZEL_NOT_IMPLEMENTED of the other commands.
    const Case cases[] = {
        {3, {}, 0, true, 0, false},
        {3, {"T:NONE", "FOO"}, 0, true, 0, false},
        {3, {"A:HOST", "T:GEN3"}, 0, true, 3, true},
        {2, {"T:GEN3"}, 1, true, 0, true}, // 8 GT/s not offered: the change fails, the bit stays
        {3, {"A:JTAG"}, 1, false, 0, false},
        {3, {"T:GEN4"}, 1, false, 0, false},
        {3, {"T:GEN3:X"}, 1, false, 0, false},
    };
    for (const Case &c : cases) {
        const std::string label = c.words.empty() ? "(none)" : c.words.back();
        port_->config().Set(cap_ + 0x0C, 4, (linkCaps & ~0xFu) | c.rootMaxSpeed);
        port_->config().Set(cap_ + 0x30, 2, Port(cap_ + 0x30, 2) & ~0xFu);
        // Link Control 3 starts at zero, so a set bit 0 afterwards is this row's doing and not
        // left over from the one before.
        port_->config().Set(secondary + 4, 4, 0);
        std::list<std::string> words = c.words;
        const u64 before = Now();
        EXPECT_EQ(adapter_->PciePerformEqImproved(words), c.status) << label;
        EXPECT_EQ(Port(secondary + 4, 4) & 1, c.performEq ? 1u : 0u) << label;
        EXPECT_EQ(TargetSpeed(), c.target) << label;
        // Now() counts virtual nanoseconds, so 100'000'000 is 100 ms. This is a lower bound for
        // the waiting rows, and the other rows must stay below it.
        EXPECT_EQ(Now() - before >= 100'000'000u, c.waited) << label;
    }
}

// Without the Secondary PCI Express capability the root port has no Link
// Control 3: the lookup finds nothing, so nothing is read or written and the
// request answers success.
TEST_F(QuenwickPcie, PerformEqualisationWithoutTheSecondaryCapability)
{
    // The pattern takes in the indent and the line end, so the whole topology line goes and no
    // blank line is left in its place.
    ASSERT_NO_FATAL_FAILURE(OpenWith({{"  extended secondary\n", ""}}));
    ASSERT_EQ(port_->config().FindExtendedCapability(0x0019), 0);
    std::vector<u32> before;
    // A snapshot of the full 4 KiB config space, one entry per 32-bit word: offset 0x30 is entry
    // 12, which is why the comparison below indexes by offset / 4.
    for (u32 offset = 0; offset < 0x1000; offset += 4)
        before.push_back(Port(offset, 4));
    std::list<std::string> words;
    EXPECT_EQ(adapter_->PciePerformEqImproved(words), 0u);
    for (u32 offset = 0; offset < 0x1000; offset += 4)
        EXPECT_EQ(Port(offset, 4), before[offset / 4]) << offset;
}

TEST_F(QuenwickPcie, LeakyBucketErrorCount)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith());
    struct Case {
        std::list<std::string> words;
        u32 status;
        bool counting; // bit 31 of 0x7148 clear
    };
    // When several E: words are given the last one decides. An access word that cannot be served
    // refuses the list even with a valid E:TRUE after it.
    const Case cases[] = {
        {{"E:TRUE"}, 0, true},
        {{"E:FALSE"}, 0, false},
        {{"X:1", "A:HOST", "E:TRUE"}, 0, true}, // a word of another letter is skipped
        {{"E:TRUE", "E:FALSE"}, 0, false},
        {{"X:1"}, 1, false},
        {{}, 1, false},
        {{"E:MAYBE"}, 1, false},
        {{"A:USB", "E:TRUE"}, 1, false},
        {{"A:JTAG", "E:TRUE"}, ZEL_NOT_IMPLEMENTED, false},
    };
    for (const Case &c : cases) {
        // Bit 31 starts set, meaning not counting. An accepted E:FALSE and a refusal therefore
        // leave the same register, and only the status tells them apart.
        core().Poke(0, 0x7148, 0x80000000u);
        std::list<std::string> words = c.words;
        const std::string label = c.words.empty() ? "(none)" : c.words.back();
        EXPECT_EQ(adapter_->PCIeDisableLBErrCnt(words), c.status) << label;
        // Whatever the method's name suggests, E:TRUE switches counting on, by clearing the bit.
        EXPECT_EQ((core().Peek(0, 0x7148) & 0x80000000u) == 0, c.counting) << label;
    }
}

} // namespace
