// Link set-up and the link check that supervises link changes on the
// chipset LANs: speed-dependent gap and latency settings, EEE, the latency
// tolerance and buffer flush/fill values reported to the platform, and the
// lock-loss recovery of the YKH8 part.
#include "chipset_test_support.h"

namespace zkt::test {
namespace {

constexpr u64 kSecond = 1000 * kMillisecond;

class ChipsetLinkTest : public ChipsetTest {
protected:
    // Reset and init through the operation tables, then the partner's
    // autonegotiation.
    void BringUp(Chipset port)
    {
        Open(port);
        SetUpSharedCode();
        hw_.mac.autoneg = true;
        hw_.fc.requested_mode = tavo_fc_default;
        ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
        ASSERT_EQ(tavo_init_hw(&hw_), TAVO_OK);
        Wait(5 * kSecond);
        ASSERT_TRUE(model().phy().link_up());
    }
    s32 CheckLink()
    {
        hw_.mac.get_link_status = true;
        return tavo_check_for_link(&hw_);
    }
};

TEST_F(ChipsetLinkTest, LinkUpThroughTheSupervision)
{
    BringUp(Chipset::Twq);
    EXPECT_EQ(hw_.fc.current_mode, tavo_fc_full);
    ASSERT_EQ(CheckLink(), TAVO_OK);
    EXPECT_FALSE(hw_.mac.get_link_status) << "the link-up work is done";
    u16 speed = 0, duplex = 0;
    ASSERT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(duplex, 2);
    EXPECT_EQ(regs().Peek(TAVO_YKH_TX_IPG) & TAVO_YKH_TX_IPG_MASK, 0x08u);
    EXPECT_EQ(phy().Emi(TAVO_YKH_EMI_RX_CONFIG_GWQ), 1);
    EXPECT_EQ(phy().PageRegister(772, 28) & 0x07FF, 0x0FA);
    EXPECT_NE(phy().PageRegister(770, 17) & 0x0200, 0) << "K1 clock request at 1000 Mb/s";
    EXPECT_EQ((phy().PageRegister(776, 20) >> 2) & 0x3FF, 0x18) << "receive pointer gap raised to 0x18";
    EXPECT_EQ(regs().Peek(TAVO_YKH_NVM_EXT_CONFIG4) & 7u, 7u);
    // 20 KB of receive buffer, 1522-byte frames at 1000 Mb/s: 139488 ns, code
    // 0x889 (scale 2, value 137), high-water mark 20 - 17 = 3.
    EXPECT_EQ(regs().Peek(TAVO_YKH_LTR_VALUES), 0xC8898889u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_OBFF_THRESHOLD) & 0x1Fu, 3u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_OBFF_CONTROL) & 0x1001u, 0x1001u);
    // EEE at both speeds: the partner and the advertisement agree, and the
    // partner does 100 Mb/s full duplex.
    EXPECT_EQ(hw_.family_data.ykh8lan.eee_partner_ability, 0x0006);
    EXPECT_EQ(phy().PageRegister(772, 20) & 0x6000, 0x6000);
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);
    // A second check without a link change does nothing.
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
}

TEST_F(ChipsetLinkTest, GapAndPointerGapBySpeed)
{
    BringUp(Chipset::Twq);
    struct Case {
        u32 speed;
        bool full;
        u32 ipg;
        u16 emi;
        u16 pointer_gap_register;
    } cases[] = {
        {10, false, 0xFF, 0, 0xC023},
        {10, true, 0x0C, 1, 0xC023},
        {100, true, 0x0C, 1, 0xC023},
        {100, false, 0x08, 1, 0xC023},
        {1000, true, 0x08, 1, 0x18 << 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.full);
        phy().PokePageRegister(776, 20, 0);
        model().phy().SetLink(true, c.speed, c.full);
        ASSERT_EQ(CheckLink(), TAVO_OK);
        EXPECT_EQ(regs().Peek(TAVO_YKH_TX_IPG) & TAVO_YKH_TX_IPG_MASK, c.ipg);
        EXPECT_EQ(phy().Emi(TAVO_YKH_EMI_RX_CONFIG_GWQ), c.emi);
        EXPECT_EQ(phy().PageRegister(776, 20), c.pointer_gap_register);
        EXPECT_EQ(phy().PageRegister(772, 28) & 0x07FF, c.speed == 1000 ? 0x0FA : 0x3E8);
    }
}

TEST_F(ChipsetLinkTest, LinkDownReportsNoLatencyRequirement)
{
    BringUp(Chipset::Gwq);
    ASSERT_EQ(CheckLink(), TAVO_OK);
    model().phy().SetLink(false);
    EXPECT_EQ(CheckLink(), TAVO_OK);
    EXPECT_TRUE(hw_.mac.get_link_status) << "still waiting for a link";
    EXPECT_EQ(regs().Peek(TAVO_YKH_LTR_VALUES), 0x40000000u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_OBFF_THRESHOLD) & 0x1Fu, 0u);
    EXPECT_EQ(hw_.family_data.ykh8lan.eee_partner_ability, 0);
}

// Latency encoding and the high-water mark at the boundaries.
TEST_F(ChipsetTest, PlatformLatencyValues)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    model().phy().SetLink(true, 1000, true);
    struct Case {
        const char *name;
        u32 pba_kb;
        u32 max_frame;
        u16 ltr_max;
        s32 status;
        u32 code;
        u32 hwm;
    } cases[] = {
        // (1 KB - 2 * 449) * 8 ns = 1008 ns: scale 0.
        {"below 1024 ns", 1, 449, 0x100A, TAVO_OK, 1008, 1},
        // (1 KB - 2 * 448) * 8 ns = 1024 ns: scale 1, value 32.
        {"1024 ns", 1, 448, 0x100A, TAVO_OK, 1 << 10 | 32, 1},
        {"no frame size", 20, 0, 0x100A, TAVO_E_CONFIG, 0, 0},
        // Clamped to the platform's 1 ns: the mark is the whole buffer, 40 KB.
        {"mark out of range", 40, 1522, 0x0001, TAVO_E_CONFIG, 0, 0},
        {"clamped to the platform", 20, 1522, 0x0001, TAVO_OK, 1, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        regs().Poke(TAVO_YKH_PBA, c.pba_kb);
        regs().Poke(TAVO_YKH_LTR_VALUES, 0xFFFFFFFFu);
        hw_.mac.max_frame_size = c.max_frame;
        model().SetLtrMax(c.ltr_max);
        EXPECT_EQ(tavo_platform_pm_wkh_gwq(&hw_, true), c.status);
        if (c.status != TAVO_OK) {
            EXPECT_EQ(regs().Peek(TAVO_YKH_LTR_VALUES), 0xFFFFFFFFu) << "nothing reported";
            continue;
        }
        EXPECT_EQ(regs().Peek(TAVO_YKH_LTR_VALUES), c.code | c.code << 16 | 0xC0008000u);
        EXPECT_EQ(regs().Peek(TAVO_YKH_OBFF_THRESHOLD) & 0x1Fu, c.hwm);
    }
}

TEST_F(ChipsetTest, ObffTimer)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    regs().Poke(TAVO_YKH_OBFF_CONTROL, 0x00001001u);
    EXPECT_EQ(tavo_set_obff_timer(&hw_, 1000), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_OBFF_CONTROL), 256u << 16 | 0x1001u);
    EXPECT_EQ(tavo_set_obff_timer(&hw_, 0xFFFFF), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_OBFF_CONTROL), ((0xFFFFFull * 256 / 1000) & 0xFFFF) << 16 | 0x1001u);
}

// A PHY whose link stays up and whose PCS keeps losing its lock: the reads
// and resets the lock-loss recovery makes.
struct LockLossPhy {
    static inline u32 resets = 0;
    static s32 Read(tavo_hw *, u32 offset, u16 *data)
    {
        *data = offset == 1 ? 0x0004 : offset == TAVO_YKH_TLSK_DIAG ? 0x0002 : 0;
        return TAVO_OK;
    }
    static s32 Reset(tavo_hw *)
    {
        resets++;
        return TAVO_OK;
    }
};

TEST_F(ChipsetTest, LockLossRecoveryGivesUpGigabit)
{
    Open(Chipset::Ykh8);
    SetUpSharedCode();
    hw_.phy.ops.read_reg = LockLossPhy::Read;
    hw_.phy.ops.reset = LockLossPhy::Reset;
    LockLossPhy::resets = 0;
    regs().Write32(TAVO_YKH_PHY_POWER_CONTROL, 0);
    EXPECT_EQ(tavo_tlsk_lock_loss_workaround_ykh8lan(&hw_), TAVO_E_PHY);
    EXPECT_EQ(LockLossPhy::resets, 10u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_PHY_POWER_CONTROL), 0x48u) << "gigabit disabled in all states";
    // Switched off, the recovery does nothing.
    tavo_set_tlsk_lock_loss_workaround_ykh8lan(&hw_, false);
    EXPECT_EQ(tavo_tlsk_lock_loss_workaround_ykh8lan(&hw_), TAVO_OK);
    EXPECT_EQ(LockLossPhy::resets, 10u);
}

TEST_F(ChipsetTest, LockLossSwitchBelongsToTheYkh8Only)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    for (u32 type = tavo_ykh9lan; type <= tavo_wkh7lan; type++) {
        hw_.mac.type = (tavo_mac_type)type;
        hw_.family_data.ykh8lan.tlsk_lock_loss_fix_on = true;
        tavo_set_tlsk_lock_loss_workaround_ykh8lan(&hw_, false);
        EXPECT_TRUE(hw_.family_data.ykh8lan.tlsk_lock_loss_fix_on) << type;
        EXPECT_FALSE(tavo_get_tlsk_lock_loss_workaround_ykh8lan(&hw_)) << type;
    }
    hw_.mac.type = tavo_ykh8lan;
    tavo_set_tlsk_lock_loss_workaround_ykh8lan(&hw_, false);
    EXPECT_FALSE(tavo_get_tlsk_lock_loss_workaround_ykh8lan(&hw_));
    tavo_set_tlsk_lock_loss_workaround_ykh8lan(&hw_, true);
    EXPECT_TRUE(tavo_get_tlsk_lock_loss_workaround_ykh8lan(&hw_));
}

} // namespace
} // namespace zkt::test
