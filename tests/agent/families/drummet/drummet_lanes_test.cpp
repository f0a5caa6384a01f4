// The Drummet family's lane operations on the simulated chipset (function 0
// on PHY port 2, side-band port 1; function 1 with an external LDRV PHY):
// test patterns with the COMPLIANCE DFX mode, the lane checks, the status
// objects, DFX mode, loopback, polarity, TX FFE forcing, margining and the
// time to link.
#include <string>

#include "drummet_family_support.h"
#include "phy.h"
#include "phy_builder.h"

namespace {

using zkt::test::DrummetFamilyTest;

constexpr u32 kLaneTarget = 1;  // function 0's side-band port
constexpr u32 kDfxRegister = 0x5054, kPrbsSelect = 0x4E50;

class DrummetLanesTest : public DrummetFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        // Function 1 with an external LDRV PHY beside the internal one, as
        // init builds it when it detects one.
        Adapter_Drummet &adapter = Adapter(1);
        adapter.externalPhyType = PHY_TYPE_LDRV;
        adapter.externalPhy = adapter.phyBuilder->createExternalPhy(&adapter, PHY_TYPE_LDRV, "LDRV");
        adapter.addPhy(adapter.externalPhy);
        adapter.SetMaxLanes();
    }
    u32 Dfx() { return Space(0).Peek(kLaneTarget, kDfxRegister) >> 5 & 3; }
    static size_t Count(const std::string &text, const std::string &part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            count++;
        return count;
    }
};

TEST_F(DrummetLanesTest, Patterns)
{
    Adapter_Drummet &adapter = Adapter(0);
    struct Case {
        const char *lane, *pattern;
        u32 status;
        u32 selector;  // bits 2..0 of 0x4E50 after the call; 7: nothing written
        const char *line;
        size_t lines;
    } const cases[] = {
        {"0", "PRBS31", 0, 3, "PATTERN:PRBS31\r\n", 2},
        {"256", "PRBS9", 0, 0, "PATTERN:PRBS9\r\n", 2},  // low 8 bits: lane 0
        {"1", "PRBS9", 1, 7, "PATTERN", 0},
        {"x", "PRBS9", 1, 7, "PATTERN", 0},
        {"0", "prbs31", 0, 7, "Error: Pattern is not supported\r\n", 1},
        {"0", "HIGHFREQ", 0, 7, "Error: Pattern is not supported\r\n", 1},  // in the help, not here
    };
    for (const Case &c : cases) {
        Space(0).Poke(kLaneTarget, kDfxRegister, 0);
        Space(0).Poke(kLaneTarget, kPrbsSelect, 7);
        Space(0).ClearLog();
        const std::string out = Printed([&] { EXPECT_EQ(adapter.TxSetPattern(c.lane, c.pattern), c.status); });
        EXPECT_EQ(Count(out, c.line), c.lines) << c.lane << " " << c.pattern << ": " << out;
        EXPECT_EQ(Space(0).Peek(kLaneTarget, kPrbsSelect) & 7, c.selector) << c.lane << " " << c.pattern;
        EXPECT_EQ(Dfx(), c.selector == 7 ? 0u : 3u) << "COMPLIANCE with the pattern, " << c.pattern;
        if (c.selector == 7) {
            EXPECT_TRUE(Space(0).writes().empty()) << c.lane << " " << c.pattern;
        }
    }
    // A generator that fails its writes is not reported as set.
    Space(0).FailWrites(kLaneTarget, kPrbsSelect, 0xC86A4012u);
    EXPECT_NE(adapter.TxSetPattern("0", "PRBS31"), 0u);
}

TEST_F(DrummetLanesTest, DfxModeAndTransmitStatus)
{
    Adapter_Drummet &adapter = Adapter(0);
    EXPECT_EQ(adapter.SetDfxMode("0", "HALT-AT-LANE-INIT"), 0u);
    EXPECT_EQ(Dfx(), 1u);
    EXPECT_EQ(adapter.SetDfxMode("1", "COMPLIANCE"), 1u);
    EXPECT_EQ(adapter.SetDfxMode("0", "compliance"), 1u) << "the component's refusal";
    EXPECT_EQ(Dfx(), 1u);
    std::string first, second;
    EXPECT_EQ(adapter.TxGetStatus("0", first), 0u);
    EXPECT_NE(first.find("\"DFX-MODE\":\"HALT-AT-LANE-INIT\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"INVERT-POLARITY\""), std::string::npos) << first;
    EXPECT_EQ(adapter.TxGetStatus("0", second), 0u);
    EXPECT_EQ(first, second) << "the object is emptied after each read";
    std::string kept = "kept";
    EXPECT_EQ(adapter.TxGetStatus("1", kept), 1u);
    EXPECT_EQ(kept, "kept");
    // With the external LDRV PHY current the lane is not even looked at.
    Adapter_Drummet &withLdrv = Adapter(1);
    ASSERT_EQ(withLdrv.externalPhyType, 7u);
    ASSERT_EQ(withLdrv.setCurrentPhy("LDRV"), 0u);
    EXPECT_EQ(withLdrv.TxGetStatus("x", kept), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(kept, "kept");
}

// A polarity or DFX-mode register the side band cannot read fails the
// transmit status with the read's status rather than a report of status 0
// without that key; the others' keys stay in the text and the object is
// emptied.
TEST_F(DrummetLanesTest, UnreadableTransmitRegisterFailsTheStatus)
{
    Adapter_Drummet &adapter = Adapter(0);
    struct Case {
        u32 reg;
        const char *missing;
    };
    for (const Case &c : {Case{0x5500, "\"INVERT-POLARITY\""}, Case{kDfxRegister, "\"DFX-MODE\""}}) {
        SCOPED_TRACE(c.missing);
        Space(0).FailReads(kLaneTarget, c.reg, 0xC86A4012u);
        std::string out;
        EXPECT_EQ(adapter.TxGetStatus("0", out), 0xC86A4012u);
        EXPECT_EQ(out.find(c.missing), std::string::npos) << out;
        EXPECT_NE(out, "{\r\n}") << "the other components' keys";
        Space(0).FailReads(kLaneTarget, c.reg, 0);
        std::string again;
        EXPECT_EQ(adapter.TxGetStatus("0", again), 0u);
        EXPECT_NE(again.find(c.missing), std::string::npos) << again;
    }
}

TEST_F(DrummetLanesTest, ReceiveObjects)
{
    Adapter_Drummet &adapter = Adapter(0);
    std::string line;
    EXPECT_EQ(adapter.RxGetStatus("0", line), 0u);
    EXPECT_NE(line, "{\r\n}");
    // The Ravesk73 PHY has no lane on the host side: lane 0 is refused there
    // before the component is asked.
    adapter.phySide = 1;
    std::string host = "kept";
    EXPECT_EQ(adapter.RxGetStatus("0", host), 1u);
    EXPECT_EQ(host, "kept");
    adapter.phySide = 0;

    std::string json = "kept";
    EXPECT_EQ(adapter.GetTrainingCoeffLogs("256", json), 1u) << "the whole number is compared";
    EXPECT_EQ(adapter.RxGetStatus("1", json), 1u);
    EXPECT_EQ(adapter.RxGetEyeScore("0", json), ZEL_NOT_IMPLEMENTED) << "no LDRV PHY, no eye score";
    EXPECT_EQ(json, "kept");
    EXPECT_EQ(adapter.GetTrainingCoeffLogs("0", json), 0u);
    EXPECT_NE(json, "kept");
}

TEST_F(DrummetLanesTest, LoopbackPolarityAndTxffe)
{
    Adapter_Drummet &adapter = Adapter(0);
    EXPECT_EQ(adapter.SetLoopback("PCS", true), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.SetLoopback("XGMII", true), 0u);

    struct Case {
        const char *direction;
        i32 lane;
        u32 status;
    } const cases[] = {
        {"TX", 0, 0}, {"RX", 0, 0}, {"XX", 0, ZEL_NOT_IMPLEMENTED}, {"tx", 0, ZEL_NOT_IMPLEMENTED},
        {"TX", 1, 1}, {"RX", -1, 1},  // -1 passes the adapter, the component takes only digits
    };
    for (const Case &c : cases) {
        Space(0).ClearLog();
        EXPECT_EQ(adapter.SetTxRxPolarity(c.direction, true, c.lane), c.status) << c.direction << " " << c.lane;
        EXPECT_EQ(Space(0).writes().empty(), c.status != 0) << c.direction << " " << c.lane;
    }

    PHY_PARAM params;
    params.lane = 4;
    EXPECT_EQ(adapter.SetTXFFEForce(params), 1u);
    params.lane = 3;
    EXPECT_NE(adapter.SetTXFFEForce(params), 0u) << "the component's own lane check";
    EXPECT_EQ(adapter.EnableForcedTXFFE("0", true), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter.EnableForcedTXFFE("2", true), 1u);
}

TEST_F(DrummetLanesTest, MarginingAndTimeToLink)
{
    Adapter_Drummet &adapter = Adapter(1);
    _EHM_PARAMS ehm{};
    ehm.polls = 5;
    std::string out = "kept";
    EXPECT_EQ(adapter.RxGetEHM(ehm, "1", out), 1u);
    EXPECT_EQ(ehm.polls, 5u);
    adapter.RxGetEHM(ehm, "0", out);
    EXPECT_EQ(ehm.polls, 20u);
    EXPECT_EQ(out, "kept");

    // Function 0 (no external PHY) measures and answers 0.
    Adapter_Drummet &plain = Adapter(0);
    _TTL_PARAMS ttl = LinkTtlDefaults();
    ttl.laneText = "L0";
    ttl.timeoutMs = 2000;  // the link walk takes 600 ms of virtual time
    ttl.pollIntervalMs = 10;
    const std::string printed = Printed([&] { EXPECT_EQ(plain.getTTL(ttl, "0", out), 0u); });
    EXPECT_EQ(ttl.laneText, "L1");
    EXPECT_NE(printed.find("\"ERROR\":\"None\""), std::string::npos) << printed;
    // A link that never goes down makes no time to link: that is answered
    // (it was answered as a measurement before).
    Platform(0).link(1).HoldUp(0, true);
    ttl.timeoutMs = 50;  // the wait for the link to go down polls without pause
    EXPECT_NE(plain.getTTL(ttl, "0", out), 0u);
    // With the external PHY current the run still takes the internal one,
    // and the external one stays current.
    ASSERT_EQ(adapter.setCurrentPhy("LDRV"), 0u);
    ttl.laneText = "L0";
    EXPECT_NE(Printed([&] { adapter.getTTL(ttl, "0", out); }).find("\"MAC-TTL(ms)\""), std::string::npos);
    EXPECT_EQ(ttl.laneText, "L1");
    EXPECT_EQ(adapter.getCurrentPhy()->getTag(), "LDRV");
}

} // namespace
