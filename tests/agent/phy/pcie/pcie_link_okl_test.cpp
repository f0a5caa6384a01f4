// The OKL PHY's PCIe link component over register maps of LCB space 0 and
// the adapter's configuration space: retimers and phases, the width's checks
// against the upstream port and its write sequence, the leaky-bucket trigger
// walk, framing and AER texts, and the ASPM refusals.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "pcie_link_okl.h"

namespace {

struct OklAccess {
    u32 space;
    u32 address;
    u32 value;
    bool operator==(const OklAccess &) const = default;
};

// LCB spaces and configuration space as maps; every access is logged, reads
// with value 0 (configuration space as space 99).
class OklLcbAdapter : public CAdapter {
public:
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode,
                       E_REGISTER_SPACE_PCIE_LCB space) override
    {
        if (failing == address || (mode != PCIE_LCB_READ && failingWrite == address))
            return 0xC86B8013u;
        if (mode == PCIE_LCB_READ) {
            value = lcb[address];
            reads.push_back({space, address, 0});
        } else {
            lcb[address] = value;
            writes.push_back({space, address, value});
        }
        return 0;
    }
    u32 ReadPCIe(u32 offset, u32 *value) override
    {
        *value = config[offset];
        return 0;
    }
    u32 WritePCIe(u32 offset, u32 value) override
    {
        writes.push_back({99, offset, value});
        return 0;
    }

    std::map<u32, u32> lcb, config;
    std::vector<OklAccess> reads, writes;
    u32 failing = 0, failingWrite = 0;
};

// The upstream port's widths come from a table instead of a bridge.
class LinkUnderPort : public PCIeLinkOKL {
public:
    using PCIeLinkOKL::PCIeLinkOKL;
    u32 GetRootCapability(bool &, std::list<float> &, std::list<int> &widths, std::list<std::string> &) override
    {
        widths = portWidths;
        return portStatus;
    }
    std::list<int> portWidths{1, 2, 4, 8, 16};
    u32 portStatus = 0;
};

class PCIeLinkOklTest : public ::testing::Test {
protected:
    OklLcbAdapter adapter_;
    LinkUnderPort link_{&adapter_};
};

TEST_F(PCIeLinkOklTest, RetimersAndEqualisationPhases)
{
    const struct {
        u32 word070, word41c;
        int retimers;
        std::list<int> gen3, gen4;
    } cases[] = {
        {0x00C00000u, 0x0, 2, {}, {}},
        {0x00400000u, 0x0, 1, {}, {}},
        {0x001A0000u, 0xD, 0, {0, 2, 3}, {0, 2, 3}},
        {0xFF01FFFFu, 0xFFFFFFF0u, 0, {}, {}}, // bit 16, bits 31:24 and the low half: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word070);
        adapter_.lcb[0x070] = c.word070;
        adapter_.lcb[0x41C] = c.word41c;
        int retimers = -1;
        std::list<int> gen3, gen4;
        ASSERT_EQ(link_.GetRetimerDetection(retimers), 0u);
        ASSERT_EQ(link_.GetGen3PhasesCompletionInfo(gen3), 0u);
        ASSERT_EQ(link_.GetGen4PhasesCompletionInfo(gen4), 0u);
        EXPECT_EQ(retimers, c.retimers);
        EXPECT_EQ(gen3, c.gen3);
        EXPECT_EQ(gen4, c.gen4);
    }
    // Every access is in LCB space 0.
    for (const OklAccess &read : adapter_.reads)
        EXPECT_EQ(read.space, 0u);
}

TEST_F(PCIeLinkOklTest, WidthIsCheckedAgainstThePortThenTheCore)
{
    // Not offered by a x4 port: refused before the core is read.
    link_.portWidths = {1, 2, 4};
    EXPECT_EQ(link_.SetPCIeLinkWidth(8), 1u);
    EXPECT_TRUE(adapter_.reads.empty());
    // Offered by a x16 port but not settable on the core: one read, no write.
    link_.portWidths = {1, 2, 4, 8, 16};
    for (u32 width : {2u, 12u}) {
        adapter_.reads.clear();
        link_.portWidths.push_back((int)width);
        EXPECT_EQ(link_.SetPCIeLinkWidth(width), 1u) << width;
        EXPECT_EQ(adapter_.reads, (std::vector<OklAccess>{{0, 0xAB8, 0}})) << width;
    }
    EXPECT_TRUE(adapter_.writes.empty());
    // The port's failure is handed on as it is.
    link_.portStatus = 0xC86A0001u;
    EXPECT_EQ(link_.SetPCIeLinkWidth(4), 0xC86A0001u);
    link_.portStatus = 0;
    // Width 16 on a word with bit 0 set: the width and bit 7, then bit 0.
    adapter_.lcb[0xAB8] = 1;
    ASSERT_EQ(link_.SetPCIeLinkWidth(16), 0u);
    EXPECT_EQ(adapter_.writes, (std::vector<OklAccess>{{0, 0xAB8, 0xA1}, {0, 0xAB8, 0xA1}}));
    // Other bits stay; the old width is replaced.
    adapter_.writes.clear();
    adapter_.lcb[0xAB8] = 0xF0000020u | 0x7Eu;
    ASSERT_EQ(link_.SetPCIeLinkWidth(1), 0u);
    EXPECT_EQ(adapter_.writes, (std::vector<OklAccess>{{0, 0xAB8, 0xF0000082u}, {0, 0xAB8, 0xF0000083u}}));
}

// A failed core access ends the setting with its status and nothing is
// written after it: no word built from a read that failed, and no set of
// the width's bit 0 after a width that was not written.
TEST_F(PCIeLinkOklTest, AFailedCoreAccessEndsTheSettingWithNothingWrittenAfter)
{
    adapter_.lcb[0xAB8] = 0x7Eu;
    adapter_.lcb[0xB68] = 0x0Fu;
    const struct {
        const char *what;
        u32 failing, failingWrite;
        bool width;
    } cases[] = {
        {"width register unreadable", 0xAB8, 0, true},
        {"width register unwritable", 0, 0xAB8, true},
        {"leaky bucket register unreadable", 0xB68, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        adapter_.failing = c.failing;
        adapter_.failingWrite = c.failingWrite;
        adapter_.writes.clear();
        EXPECT_EQ(c.width ? link_.SetPCIeLinkWidth(4) : link_.SetLeakyBucketTrigger({"GEN3"}), 0xC86B8013u);
        EXPECT_TRUE(adapter_.writes.empty());
    }
    EXPECT_EQ(adapter_.lcb[0xAB8], 0x7Eu);
    EXPECT_EQ(adapter_.lcb[0xB68], 0x0Fu);
}

TEST_F(PCIeLinkOklTest, LeakyBucketTriggerWalk)
{
    const struct {
        std::list<std::string> speeds;
        u32 status;
        bool written;
        u32 word;
    } cases[] = {
        {{"GEN3", "NONE", "X"}, 0, true, 0x88000001u},
        {{"GEN2", "X"}, 1, false, 0},
        {{"GEN2", "GEN4"}, 0, true, 0x8D000001u},
        {{}, 0, true, 0x88000001u},
        {{"gen3"}, 1, false, 0},
    };
    for (const auto &c : cases) {
        adapter_.lcb[0xB68] = 0x8F000001u; // threshold bit 31 and bit 0 are kept
        adapter_.writes.clear();
        EXPECT_EQ(link_.SetLeakyBucketTrigger(c.speeds), c.status);
        if (c.written)
            EXPECT_EQ(adapter_.writes, (std::vector<OklAccess>{{0, 0xB68, c.word}}));
        else
            EXPECT_TRUE(adapter_.writes.empty());
    }
    adapter_.lcb[0xB68] = 0x55000000u; // triggers GEN2, GEN4; thresholds GEN2, GEN4
    std::list<std::string> triggers{"kept"}, thresholds;
    ASSERT_EQ(link_.GetLBStatus(triggers, thresholds), 0u);
    EXPECT_EQ(triggers, (std::list<std::string>{"kept", "GEN2", "GEN4"}));
    EXPECT_EQ(thresholds, (std::list<std::string>{"GEN2", "GEN4"}));
    ASSERT_EQ(link_.ClearLeakyBucketThresholdStatus(), 0u);
    EXPECT_EQ(adapter_.lcb[0xB68], 0x05000000u);
    adapter_.lcb[0xB58] = 0x80000010u;
    bool enabled = true;
    ASSERT_EQ(link_.GetLBErrCountStatus(enabled), 0u);
    EXPECT_FALSE(enabled);
    ASSERT_EQ(link_.SetLBErrCountStatus(true), 0u);
    EXPECT_EQ(adapter_.lcb[0xB58], 0x10u);
}

TEST_F(PCIeLinkOklTest, ErrorTextsAndClears)
{
    adapter_.lcb[0x99C] = 1u << 16 | 1u << 25 | 0xFFFF; // the low half is no error
    adapter_.lcb[0xB8C] = 1u | 1u << 29;
    adapter_.config[0x104] = 1u << 5 | 1u << 20 | 1u << 21;
    adapter_.config[0x110] = 1u << 7 | 1u << 13 | 1u << 15;
    std::list<std::string> framing, ltssm, aer;
    ASSERT_EQ(link_.GetFramingErrorInfo(framing), 0u);
    EXPECT_EQ(framing, (std::list<std::string>{"DW1_ERR", "DUMP_IN-DLLP_ERR"}));
    ASSERT_EQ(link_.GetLTSSMErrorInfo(ltssm), 0u);
    EXPECT_EQ(ltssm, (std::list<std::string>{"SPEEDCHANGEFAIL", "EQMEVAL_TO"}));
    ASSERT_EQ(link_.GetAERUncorrectableErrorInfo(aer), 0u);
    ASSERT_EQ(link_.GetAERCorrectableErrorInfo(aer), 0u);
    EXPECT_EQ(aer, (std::list<std::string>{"SURPRISE-DOWN-ERROR", "UNSUPPORTED-REQUEST-ERROR", "BAD-DLLP",
                                           "ADVISORY-NON-FATAL-ERROR"}));

    adapter_.lcb[0xA68] = 0xFF << 6 | 0x4;
    adapter_.lcb[0x940] = 0x1F << 11;
    adapter_.lcb[0x988] = 0xFF;
    adapter_.lcb[0x658] = 0x18001;
    int number = 0;
    bool reversed = false;
    float ack = 0, replay = 0;
    std::list<int> lanes;
    EXPECT_EQ(link_.GetLinkNumber(number), 0u);
    EXPECT_EQ(number, 0xFF);
    EXPECT_EQ(link_.GetLaneReverseStatus(reversed), 0u);
    EXPECT_TRUE(reversed);
    EXPECT_EQ(link_.GetLinkACKTimer(ack), 0u);
    EXPECT_EQ(ack, 31.0f);
    EXPECT_EQ(link_.GetReplayTimer(replay), 0u);
    EXPECT_EQ(replay, 63.0f);
    EXPECT_EQ(link_.GetReceiversDetected(lanes), 0u);
    EXPECT_EQ(lanes, (std::list<int>{0, 15}));

    adapter_.writes.clear();
    EXPECT_EQ(link_.ClearCRCError(), 0u);
    EXPECT_EQ(link_.ClearRecoveryRXDetectStatus(), 0u);
    EXPECT_EQ(link_.ClearAERErrors(), 0u);
    EXPECT_EQ(link_.ClearPhyLogicErrors(), 0u);
    EXPECT_EQ(adapter_.writes, (std::vector<OklAccess>{{0, 0x620, 0xFFFF},
                                                       {0, 0x624, 0xFFFF0000u},
                                                       {99, 0x110, 0xFFFFFFFFu},
                                                       {99, 0x104, 0xFFFFFFFFu},
                                                       {0, 0xB8C, 0xFFFFFFFFu},
                                                       {0, 0x99C, 0xFFFFFFFFu}}));
    // The reversal flag is written false when its read fails.
    adapter_.failing = 0xA68;
    EXPECT_EQ(link_.GetLaneReverseStatus(reversed), 0xC86B8013u);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(link_.GetLinkNumber(number), 0xC86B8013u);
    EXPECT_EQ(number, 0xFF);
}

TEST_F(PCIeLinkOklTest, AspmStatesAreCaseSensitive)
{
    for (const char *state : {"l1", "disabled", "L0S", "L0S-AND-L1"})
        EXPECT_EQ(link_.SetPCIeLinkASPMState(state), 1u) << state;
    EXPECT_TRUE(adapter_.writes.empty());
    EXPECT_TRUE(adapter_.reads.empty());
    // "DISABLED" writes the adapter side first; with no bridge above this
    // adapter the upstream side's refusal then ends it.
    adapter_.lcb[0x050] = 0x13;
    EXPECT_EQ(link_.SetPCIeLinkASPMState("DISABLED"), 1u);
    EXPECT_EQ(adapter_.writes, (std::vector<OklAccess>{{0, 0x050, 0x10}}));
    std::list<std::string> triggers, thresholds;
    bool status = false;
    EXPECT_EQ(link_.GetLBErrorStatus("GEN3", status), ZEL_NOT_IMPLEMENTED);
}

} // namespace
