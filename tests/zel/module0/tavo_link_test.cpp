// Generic link set-up and flow control against the simulated gigabit port:
// the flow-control resolution table, the NVM default, the registers and
// watermarks, and the copper, fiber and SerDes link checks.
#include "gbe_test_support.h"

namespace zkt::test {
namespace {

constexpr u16 kPause = 0x0400;
constexpr u16 kAsm = 0x0800;
constexpr u32 kRfce = TAVO_CTRL_RFCE;
constexpr u32 kTfce = TAVO_CTRL_TFCE;

class LinkTest : public GbeTest {
protected:
    void SetUp() override
    {
        GbeTest::SetUp();
        SetUpSharedCode();
    }
    u32 FlowControlBits() { return regs().Peek(TAVO_CTRL) & (kRfce | kTfce); }
};

TEST_F(LinkTest, FlowControlResolvedFromBothEndsAbilities)
{
    // Expected modes worked out from the resolution rules: both pause gives
    // full (when asked for) or receive; asymmetric local against a partner
    // with both gives transmit; both local against an asymmetric-only partner
    // gives receive; half duplex turns it all off.
    struct Case {
        const char *name;
        u16 local;
        u16 partner;
        tavo_fc_mode requested;
        bool full_duplex;
        tavo_fc_mode mode;
        u32 ctrl;
    };
    const Case cases[] = {
        {"both ends symmetric, full asked", kPause | kAsm, kPause | kAsm, tavo_fc_full, true, tavo_fc_full, kRfce | kTfce},
        {"partner pause only, full asked", kPause | kAsm, kPause, tavo_fc_full, true, tavo_fc_full, kRfce | kTfce},
        {"both symmetric, receive asked", kPause | kAsm, kPause | kAsm, tavo_fc_rx_pause, true, tavo_fc_rx_pause, kRfce},
        {"local asymmetric only", kAsm, kPause | kAsm, tavo_fc_full, true, tavo_fc_tx_pause, kTfce},
        {"partner asymmetric only", kPause | kAsm, kAsm, tavo_fc_full, true, tavo_fc_rx_pause, kRfce},
        {"both asymmetric only", kAsm, kAsm, tavo_fc_full, true, tavo_fc_none, 0},
        {"local pause without asymmetric, partner asymmetric", kPause, kAsm, tavo_fc_full, true, tavo_fc_none, 0},
        {"local nothing", 0, kPause | kAsm, tavo_fc_full, true, tavo_fc_none, 0},
        {"half duplex", kPause | kAsm, kPause | kAsm, tavo_fc_full, false, tavo_fc_none, 0},
    };
    for (const Case &c : cases) {
        model().phy().SetLink(true, c.full_duplex ? 1000 : 100, c.full_duplex, (u16)(0x01E1 | c.partner));
        ASSERT_EQ(MdicWrite(&hw_, 4, (u16)(0x01E1 | c.local)), TAVO_OK);
        hw_.fc.requested_mode = c.requested;
        hw_.fc.current_mode = c.requested;
        hw_.mac.autoneg_failure = false;
        EXPECT_EQ(tavo_config_fc_after_link_up_generic(&hw_), TAVO_OK) << c.name;
        EXPECT_EQ(hw_.fc.current_mode, c.mode) << c.name;
        EXPECT_EQ(FlowControlBits(), c.ctrl) << c.name;
    }
}

TEST_F(LinkTest, NoResolutionBeforeAutonegotiationCompletes)
{
    model().phy().SetLink(false);
    hw_.fc.current_mode = tavo_fc_tx_pause;
    EXPECT_EQ(tavo_config_fc_after_link_up_generic(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.fc.current_mode, tavo_fc_tx_pause);
    EXPECT_EQ(FlowControlBits(), kTfce) << "copper forces the current mode first";
    // A PHY that does not answer is an error, not a resolution.
    hw_.phy.addr = 7;
    model().phy().SetLink(true);
    EXPECT_EQ(tavo_config_fc_after_link_up_generic(&hw_), TAVO_E_PHY);
}

TEST_F(LinkTest, TheDefaultModeComesFromTheNvm)
{
    struct Case {
        u16 word;
        tavo_fc_mode mode;
    };
    const Case cases[] = {{0x0000, tavo_fc_none}, {0x2000, tavo_fc_tx_pause}, {0x1000, tavo_fc_full},
                          {0x3000, tavo_fc_full}, {0x2FFF, tavo_fc_tx_pause}};
    for (const Case &c : cases) {
        model().eeprom().SetWord(0x0F, c.word);
        hw_.fc.requested_mode = tavo_fc_default;
        EXPECT_EQ(tavo_setup_link(&hw_), TAVO_OK);
        EXPECT_EQ(hw_.fc.requested_mode, c.mode) << std::hex << c.word;
        EXPECT_EQ(hw_.fc.current_mode, c.mode);
    }
    EXPECT_EQ(regs().Peek(TAVO_FCT), 0x8808u);
    EXPECT_EQ(regs().Peek(TAVO_FCAH), 0x0100u);
    EXPECT_EQ(regs().Peek(TAVO_FCAL), 0x00C28001u);
}

TEST_F(LinkTest, AnNvmFailureLeavesFullAndTouchesNoRegister)
{
    hw_.nvm.word_size = 8; // word 0x0F is out of bounds now
    hw_.fc.requested_mode = tavo_fc_default;
    regs().Poke(TAVO_FCT, 0); // not its reset value, so that a write shows
    EXPECT_EQ(tavo_setup_link(&hw_), TAVO_E_NVM);
    EXPECT_EQ(hw_.fc.requested_mode, tavo_fc_full);
    EXPECT_EQ(regs().Peek(TAVO_FCT), 0u);
    EXPECT_EQ(regs().Peek(TAVO_FCRTH), 0u);
}

TEST_F(LinkTest, AFirmwareHeldPhyIsLeftAlone)
{
    hw_.phy.ops.check_reset_block = [](tavo_hw *) { return (s32)TAVO_BLK_PHY_RESET; };
    hw_.fc.requested_mode = tavo_fc_default;
    regs().Poke(TAVO_FCT, 0); // not its reset value, so that a write shows
    EXPECT_EQ(tavo_setup_link(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.fc.requested_mode, tavo_fc_default);
    EXPECT_EQ(regs().Peek(TAVO_FCT), 0u);
}

TEST_F(LinkTest, WatermarksOnlyWithTransmitPause)
{
    hw_.fc.low_water = 0x1000;
    hw_.fc.high_water = 0x2000;
    hw_.fc.send_resume_frames = true;
    const tavo_fc_mode modes[] = {tavo_fc_none, tavo_fc_rx_pause, tavo_fc_tx_pause, tavo_fc_full};
    for (tavo_fc_mode mode : modes) {
        hw_.fc.current_mode = mode;
        EXPECT_EQ(tavo_set_fc_watermarks_generic(&hw_), TAVO_OK);
        const bool transmit = mode == tavo_fc_tx_pause || mode == tavo_fc_full;
        EXPECT_EQ(regs().Peek(TAVO_FCRTL), transmit ? 0x80001000u : 0u) << mode;
        EXPECT_EQ(regs().Peek(TAVO_FCRTH), transmit ? 0x2000u : 0u) << mode;
    }
    hw_.fc.send_resume_frames = false;
    tavo_set_fc_watermarks_generic(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_FCRTL), 0x1000u);
}

TEST_F(LinkTest, TransmitConfigurationWordAndForcedEnablesByMode)
{
    struct Case {
        u32 mode;
        s32 status;
        u32 word;
        u32 ctrl;
    };
    const Case cases[] = {
        {tavo_fc_none, TAVO_OK, 0x80000020, 0},
        {tavo_fc_rx_pause, TAVO_OK, 0x800001A0, kRfce},
        {tavo_fc_tx_pause, TAVO_OK, 0x80000120, kTfce},
        {tavo_fc_full, TAVO_OK, 0x800001A0, kRfce | kTfce},
        {5, TAVO_E_CONFIG, 0x800001A0, kRfce | kTfce}, // refused: the registers keep the last values
    };
    for (const Case &c : cases) {
        hw_.fc.current_mode = (tavo_fc_mode)c.mode;
        EXPECT_EQ(tavo_commit_fc_settings_generic(&hw_), c.status) << c.mode;
        EXPECT_EQ(regs().Peek(TAVO_TXCW), c.word) << c.mode;
        EXPECT_EQ(tavo_force_mac_fc(&hw_), c.status) << c.mode;
        EXPECT_EQ(FlowControlBits(), c.ctrl) << c.mode;
    }
    EXPECT_EQ(hw_.mac.tx_config_word, 0x800001A0u);
}

TEST_F(LinkTest, CopperLinkCheck)
{
    hw_.fc.requested_mode = tavo_fc_full;
    hw_.mac.get_link_status = false;
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);

    hw_.mac.get_link_status = true;
    model().phy().SetLink(false);
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_TRUE(hw_.mac.get_link_status) << "no link yet";

    model().phy().SetLink(true, 1000, true, 0x0DE1);
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.mac.get_link_status);
    EXPECT_EQ(hw_.fc.current_mode, tavo_fc_full);
    EXPECT_EQ((regs().Peek(TAVO_TCTL) & TAVO_TCTL_COLD) >> TAVO_TCTL_COLD_SHIFT, 63u);

    hw_.mac.get_link_status = true;
    hw_.mac.autoneg = false;
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_E_CONFIG);
}

TEST_F(LinkTest, FiberGetsOneGracePeriodThenTheLinkIsForced)
{
    hw_.phy.media_type = tavo_media_type_fiber;
    hw_.mac.ops.check_for_link = tavo_check_for_fiber_link_generic;
    hw_.mac.tx_config_word = 0x800001A0;
    hw_.fc.current_mode = tavo_fc_full;
    model().phy().SetLink(false);
    regs().Poke(TAVO_CTRL, TAVO_CTRL_SWDPIN1); // signal detected, no link, no /C/
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_TRUE(hw_.mac.autoneg_failure);
    EXPECT_EQ(regs().Peek(TAVO_CTRL), TAVO_CTRL_SWDPIN1) << "the first period changes nothing";

    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_TXCW), 0x000001A0u) << "autonegotiation off";
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & (TAVO_CTRL_SLU | TAVO_CTRL_FD), TAVO_CTRL_SLU | TAVO_CTRL_FD);
    EXPECT_EQ(FlowControlBits(), kRfce | kTfce);

    // Ordered sets arrive on the forced link: autonegotiation takes over.
    regs().Poke(TAVO_RXCW, TAVO_RXCW_C);
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_TXCW), 0x800001A0u);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & TAVO_CTRL_SLU, 0u);
    EXPECT_TRUE(hw_.mac.serdes_link_up);
}

TEST_F(LinkTest, SerdesVerdicts)
{
    hw_.phy.media_type = tavo_media_type_internal_serdes;
    struct Case {
        const char *name;
        bool autoneg;
        bool link;
        u32 rxcw;
        bool up;
    };
    const Case cases[] = {
        {"forced and synchronised", false, true, TAVO_RXCW_SYNCH, true},
        {"forced without sync", false, true, 0, false},
        {"autonegotiated and valid", true, true, TAVO_RXCW_SYNCH, true},
        {"autonegotiated with invalid code words", true, true, TAVO_RXCW_SYNCH | TAVO_RXCW_IV, false},
        {"autonegotiated without sync", true, true, 0, false},
    };
    for (const Case &c : cases) {
        model().phy().SetLink(c.link);
        regs().Poke(TAVO_TXCW, c.autoneg ? TAVO_TXCW_ANE : 0);
        regs().Poke(TAVO_RXCW, c.rxcw | TAVO_RXCW_C);
        regs().Poke(TAVO_CTRL, 0);
        hw_.mac.serdes_link_up = !c.up;
        EXPECT_EQ(tavo_check_for_serdes_link_generic(&hw_), TAVO_OK) << c.name;
        EXPECT_EQ(hw_.mac.serdes_link_up, c.up) << c.name;
    }

    // No link and no ordered sets: autonegotiation gets one more period,
    // and the link is down meanwhile; an earlier verdict does not stay.
    model().phy().SetLink(false);
    regs().Poke(TAVO_TXCW, TAVO_TXCW_ANE);
    regs().Poke(TAVO_RXCW, TAVO_RXCW_SYNCH);
    regs().Poke(TAVO_CTRL, 0);
    hw_.mac.autoneg_failure = false;
    hw_.mac.serdes_link_up = true;
    EXPECT_EQ(tavo_check_for_serdes_link_generic(&hw_), TAVO_OK);
    EXPECT_TRUE(hw_.mac.autoneg_failure);
    EXPECT_FALSE(hw_.mac.serdes_link_up);
}

TEST_F(LinkTest, FiberSetUpPollsFiftyTimesThenForces)
{
    hw_.phy.media_type = tavo_media_type_fiber;
    hw_.mac.ops.check_for_link = tavo_check_for_fiber_link_generic;
    hw_.fc.current_mode = tavo_fc_none;
    model().phy().SetLink(false);

    // Without signal nothing is polled.
    u64 start = Now();
    EXPECT_EQ(tavo_setup_fiber_serdes_link_generic(&hw_), TAVO_OK);
    EXPECT_LT(Now() - start, 5000000u);

    regs().Poke(TAVO_CTRL, TAVO_CTRL_SWDPIN1);
    start = Now();
    EXPECT_EQ(tavo_setup_fiber_serdes_link_generic(&hw_), TAVO_OK);
    EXPECT_GE(Now() - start, 500000000u) << "fifty polls 10 ms apart";
    EXPECT_FALSE(hw_.mac.autoneg_failure);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & TAVO_CTRL_SLU, TAVO_CTRL_SLU) << "the link was forced";

    model().phy().SetLink(true);
    start = Now();
    EXPECT_EQ(tavo_poll_fiber_serdes_link_generic(&hw_), TAVO_OK);
    EXPECT_LT(Now() - start, 20000000u);
}

TEST_F(LinkTest, SpeedAndDuplexFromTheStatusRegister)
{
    struct Case {
        u32 speed;
        bool full;
        u16 duplex;
    };
    const Case cases[] = {{1000, true, 2}, {100, false, 1}, {100, true, 2}, {10, false, 1}};
    for (const Case &c : cases) {
        model().phy().SetLink(true, c.speed, c.full);
        u16 speed = 0, duplex = 0;
        EXPECT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(duplex, c.duplex);
    }
    u16 speed = 0, duplex = 0;
    EXPECT_EQ(tavo_get_speed_and_duplex_fiber_serdes_generic(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(duplex, 2);
}

TEST_F(LinkTest, CollisionDistanceKeepsTheOtherBits)
{
    regs().Poke(TAVO_TCTL, 0xFFC00FFF | (5u << 12));
    tavo_config_collision_dist(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_TCTL), 0xFFC00FFFu | (63u << 12));
}

// Link reset and the collision distance are set over the register as read;
// one that could not be read is left as it is instead of being written over
// 0 (transmit enable, pins and link bits wiped), and the set-up says so.
TEST_F(LinkTest, AFailedReadOfTheLinkRegistersWritesNothing)
{
    const std::vector<FailedReadCase> cases = {
        {"fiber set-up, device control", TAVO_CTRL,
         [](tavo_hw *hw) { return tavo_setup_fiber_serdes_link_generic(hw); }, TAVO_E_CONFIG},
        {"collision distance", TAVO_TCTL,
         [](tavo_hw *hw) {
             tavo_config_collision_dist_generic(hw);
             return TAVO_OK;
         },
         TAVO_OK},
        {"forced flow control, device control", TAVO_CTRL,
         [](tavo_hw *hw) { return tavo_force_mac_fc_generic(hw); }, TAVO_E_CONFIG},
    };
    hw_.phy.media_type = tavo_media_type_fiber;
    hw_.mac.ops.check_for_link = tavo_check_for_fiber_link_generic;
    hw_.fc.current_mode = tavo_fc_none;
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00A5A5AAu); // link reset set, collision distance 0x25A
}

// After an autonegotiated PCS link, flow control is forced through a bit of
// the PCS link control, set over the value read: one that could not be read
// is not written back as the bits of 0, and the resolution fails.
TEST_F(LinkTest, AFailedReadOfThePcsLinkControlForcesNoFlowControl)
{
    hw_.phy.media_type = tavo_media_type_internal_serdes;
    hw_.mac.autoneg = true;
    hw_.mac.autoneg_failure = false;
    regs().Poke(TAVO_PCS_LSTAT, TAVO_PCS_LSTAT_AN_COMPLETE);
    const std::vector<FailedReadCase> cases = {
        {"flow control after PCS link-up", TAVO_PCS_LCTL,
         [](tavo_hw *hw) { return tavo_config_fc_after_link_up_generic(hw); }, TAVO_E_CONFIG},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00010041u); // forced link, flow control bit clear
}

// The pause abilities of both ends decide the mode forced into the PCS link
// control and device control: abilities that could not be read decide
// nothing (they would read as none and switch flow control off), nor does a
// PCS link state that could not be read (negotiation not known complete);
// the resolution fails.
TEST_F(LinkTest, AFailedReadOfThePcsStateOrAbilitiesForcesNoFlowControl)
{
    hw_.phy.media_type = tavo_media_type_internal_serdes;
    hw_.mac.autoneg = true;
    hw_.mac.autoneg_failure = false;
    regs().Poke(TAVO_PCS_LSTAT, TAVO_PCS_LSTAT_AN_COMPLETE);
    const u32 control = 0x18000241u; // both pause enables, link up, full duplex
    for (const u32 reg : {TAVO_PCS_LSTAT, TAVO_PCS_ANADV, TAVO_PCS_LPAB}) {
        SCOPED_TRACE(reg);
        hw_.fc.current_mode = tavo_fc_full;
        regs().Poke(TAVO_CTRL, control);
        regs().Poke(TAVO_PCS_LCTL, 0x00010041u);
        model().injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1, 0);
        EXPECT_EQ(tavo_config_fc_after_link_up_generic(&hw_), TAVO_E_CONFIG);
        model().injected_faults().Clear();
        EXPECT_EQ(hw_.fc.current_mode, tavo_fc_full);
        EXPECT_EQ(regs().Peek(TAVO_CTRL), control);
        EXPECT_EQ(regs().Peek(TAVO_PCS_LCTL), 0x00010041u);
    }
}

// The fiber and SerDes link checks force the link up, or free it, by writing
// device control as read: one that could not be read is not written back as
// the bits of 0 (the link's speed and duplex with them), and the check fails.
TEST_F(LinkTest, AFailedReadOfDeviceControlForcesNoLink)
{
    model().phy().SetLink(false);
    regs().Poke(TAVO_RXCW, 0);
    hw_.mac.autoneg_failure = true; // the period granted is over: the link would be forced
    const std::vector<FailedReadCase> cases = {
        {"fiber check", TAVO_CTRL, [](tavo_hw *hw) { return tavo_check_for_fiber_link_generic(hw); }, TAVO_E_CONFIG},
        {"SerDes check", TAVO_CTRL, [](tavo_hw *hw) { return tavo_check_for_serdes_link_generic(hw); },
         TAVO_E_CONFIG},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00080200u); // signal present, speed bits
}

// The link is forced when the signal is there without link or ordered sets:
// a link state or configuration word that could not be read says neither,
// and would force a link that is up (or being negotiated). Such a check
// forces nothing and fails.
TEST_F(LinkTest, AFailedReadOfTheLinkStateForcesNoLink)
{
    const struct {
        const char *name;
        s32 (*check)(tavo_hw *);
        u32 failed;
        bool link;
        u32 rxcw;
    } cases[] = {
        {"fiber, link state", tavo_check_for_fiber_link_generic, TAVO_STATUS, true, 0},
        {"fiber, configuration word", tavo_check_for_fiber_link_generic, TAVO_RXCW, false, TAVO_RXCW_C},
        {"SerDes, link state", tavo_check_for_serdes_link_generic, TAVO_STATUS, true, 0},
        {"SerDes, configuration word", tavo_check_for_serdes_link_generic, TAVO_RXCW, false, TAVO_RXCW_C},
    };
    const u32 control = 0x00080200u; // signal present, speed bits
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model().phy().SetLink(c.link);
        regs().Poke(TAVO_RXCW, c.rxcw);
        regs().Poke(TAVO_CTRL, control);
        regs().Poke(TAVO_TXCW, 0x800001A0u);
        hw_.mac.autoneg_failure = true; // the period granted is over: the link would be forced
        model().injected_faults().FailRegisters(0, c.failed, c.failed + 3, zkt::sim::Faults::Access::Read, 1, 0);
        EXPECT_EQ(c.check(&hw_), TAVO_E_CONFIG);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(TAVO_CTRL), control);
        EXPECT_EQ(regs().Peek(TAVO_TXCW), 0x800001A0u);
    }
}

// The JQ63 copper set-up and its low-power link states set bits over device
// control and the PHY power register as read: a register that could not be
// read is left as it is, and the set-up fails.
TEST_F(LinkTest, Jq63AFailedReadOfAPowerOrControlRegisterWritesNothing)
{
    const std::vector<FailedReadCase> cases = {
        {"copper set-up, device control", TAVO_CTRL, [](tavo_hw *hw) { return tavo_setup_copper_link_jq63(hw); },
         TAVO_E_CONFIG},
        {"copper set-up, PHY power", TAVO_ZV15_PHPM, [](tavo_hw *hw) { return tavo_setup_copper_link_jq63(hw); },
         TAVO_E_CONFIG},
        {"D0 low-power link", TAVO_ZV15_PHPM, [](tavo_hw *hw) { return tavo_set_d0_lplu_state_jq63(hw, true); },
         TAVO_OK},
        {"D3 low-power link", TAVO_ZV15_PHPM, [](tavo_hw *hw) { return tavo_set_d3_lplu_state_jq63(hw, true); },
         TAVO_OK},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00A5A5A0u);
}

} // namespace
} // namespace zkt::test
