// PHY reset and the configuration that follows it on the chipset LANs: the
// per-generation fix-ups, the LCD configuration from the NVM, the SMBus
// address, the OEM bits and the low-power link-up operations.
#include "chipset_test_support.h"

namespace zkt::test {
namespace {

// Drives the chipset routines against a simulated port and judges them by what the model's
// registers hold afterwards. Each test opens a port and runs the shared set-up, puts known values
// into PHY pages or MAC registers, calls the routine and reads the results back from the model.
// Routines that decide to do nothing still return TAVO_OK here, so the register contents are the
// real evidence. The table-driven tests keep one port open for all their rows, which is why each
// round writes its starting values again.
constexpr u32 kPage768 = 768;

TEST_F(ChipsetTest, PostResetConfigurationOfTheWvqPhy)
{
    Open(Chipset::Wkh2);
    SetUpSharedCode();
    // Bit 4 has to be set beforehand, otherwise the check that the reset cleared it would pass
    // without any work being done.
    phy().PokePageRegister(769, 17, 0x00FF); // host wake-up (bit 4) set
    ASSERT_EQ(tavo_phy_hw_reset_ykh8lan(&hw_), TAVO_OK);
    EXPECT_EQ(phy().Emi(TAVO_YKH_EMI_MSE_THRESHOLD_WVQ), 0x0034);
    EXPECT_EQ(phy().Emi(TAVO_YKH_EMI_MSE_LINK_DOWN_WVQ), 0x0005);
    EXPECT_EQ(phy().Emi(TAVO_YKH_EMI_LPI_UPDATE_TIMER), 0x1387);
    EXPECT_NE(phy().PageRegister(769, 16) & TAVO_YKH_TLSK_MDIO_SLOW, 0) << "slow MDIO mode";
    EXPECT_EQ(phy().PageRegister(769, 17) & 0x0010, 0) << "host wake-up cleared";
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);
}

// A blocked reset is reported as TAVO_OK, so the model's reset counter has to show that none took
// place. The post-reset configuration is then called directly and must respect the block too: the
// LPI timer stays 0, where the test above gets 0x1387.
TEST_F(ChipsetTest, BlockedResetConfiguresNothing)
{
    Open(Chipset::Wkh2);
    SetUpSharedCode();
    model().SetPhyResetBlocked(true);
    const u32 resets = model().phy_resets();
    ASSERT_EQ(tavo_phy_hw_reset_ykh8lan(&hw_), TAVO_OK);
    EXPECT_EQ(model().phy_resets(), resets);
    ASSERT_EQ(tavo_post_phy_reset_ykh8lan(&hw_), TAVO_OK);
    EXPECT_EQ(phy().Emi(TAVO_YKH_EMI_LPI_UPDATE_TIMER), 0);
}

// The LCD configuration: nothing without the configuration bit or with a
// region of length 0; a region entry with register 31 selects the page.
TEST_F(ChipsetTest, LcdConfigurationFromTheNvm)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    zkt::sim::GbeChipsetFlash &flash = model().chipset_flash();
    // The region goes into the bank the flash marks as valid, as that is the one the words are
    // expected to be read from.
    const unsigned bank = (unsigned)flash.ValidBank();
    // The region at dword 0x200 (word 0x400): (data, register) pairs.
    const u16 region[][2] = {{769u << 5, 31}, {0x1234, 18}, {0x0055, 21}, {770u << 5, 31}, {0xBEEF, 18}};
    // Entry i fills words 0x400 + 2i (data) and 0x400 + 2i + 1 (register). Entry 0 selects page
    // 769, stored as 769 << 5 = 0x6020, for entries 1 and 2; entry 3 at words 0x406 and 0x407
    // moves to page 770 for entry 4. Register 18 is used on both pages with different data, so a
    // missed page change would show.
    for (u32 i = 0; i < 5; i++) {
        flash.PokeWord(bank, 0x400 + 2 * i, region[i][0]);
        flash.PokeWord(bank, 0x400 + 2 * i + 1, region[i][1]);
    }
    regs().Write32(TAVO_LEDCTL, 0x0000A5A5);
    struct Case {
        const char *name;
        bool config_bit;
        u32 length;
        bool written;
    } cases[] = {
        {"no configuration bit", false, 5, false},
        {"length 0", true, 0, false},
        {"region of five entries", true, 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier row may have left. Register 21 of page 769 is not among these, so
        // the row that writes the region has to stay last.
        phy().PokePageRegister(769, 18, 0);
        phy().PokePageRegister(770, 18, 0);
        phy().PokePageRegister(kPage768, 26, 0);
        regs().Write32(TAVO_YKH_NVM_EXT_CONFIG, c.config_bit ? TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG : 0);
        // The pointer counts dwords, so 0x200 here is flash word 0x400 above, while the length
        // below counts register pairs.
        regs().Write32(TAVO_EXTCNF_CTRL, 0x200u << TAVO_YKH_EXTCNF_CTRL_POINTER_SHIFT);
        regs().Write32(TAVO_YKH_EXT_CONFIG_SIZE, c.length << TAVO_YKH_EXT_CONFIG_SIZE_LENGTH_SHIFT);
        ASSERT_EQ(tavo_sw_lcd_config_ykh8lan(&hw_), TAVO_OK);
        EXPECT_EQ(phy().PageRegister(769, 18), c.written ? 0x1234 : 0);
        EXPECT_EQ(phy().PageRegister(769, 21), c.written ? 0x0055 : 0);
        EXPECT_EQ(phy().PageRegister(770, 18), c.written ? 0xBEEF : 0);
        // The SMBus address from the straps (0x64, valid, PEC, frequency code 1 - 1 = 0).
        EXPECT_EQ(phy().PageRegister(kPage768, 26), c.written ? 0x0064 | 0x0080 | 0x0200 : 0);
        if (c.written) {
            EXPECT_EQ(phy().PageRegister(kPage768, 30), 0xA5A5) << "LED configuration";
        }
        EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);
    }
}

// Bits 0x0040 (gigabit disable) and 0x0004 (low-power link-up) follow the power control register,
// and 0x0400 is added only when PHY resets are not blocked. Both power bits with no block turn the
// seeded 0x8044 into 0x8444; low-power link-up alone under a block gives 0x8004.
TEST_F(ChipsetTest, OemBitsCarryGigabitDisableAndLowPowerLinkUp)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    struct Case {
        u32 power;
        bool config_bit;
        bool blocked;
        u16 expected;
    } cases[] = {
        {0, true, false, 0x0400},
        {TAVO_YKH_PHY_CTRL_GBE_DISABLE | TAVO_YKH_PHY_CTRL_D0_LPLU, true, false, 0x0444},
        {TAVO_YKH_PHY_CTRL_D0_LPLU, true, true, 0x0004},
        {TAVO_YKH_PHY_CTRL_GBE_DISABLE, false, false, 0x8000}, // left as it was
    };
    for (const Case &c : cases) {
        // The seed has both power-related bits set, so a row without them proves they are cleared,
        // and bit 15 proves that unrelated bits survive.
        phy().PokePageRegister(kPage768, 25, 0x8044);
        regs().Write32(TAVO_YKH_PHY_POWER_CONTROL, c.power);
        regs().Write32(TAVO_YKH_NVM_EXT_CONFIG, c.config_bit ? TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG : 0);
        model().SetPhyResetBlocked(c.blocked);
        EXPECT_EQ(tavo_oem_bits_config_ykh8lan(&hw_, true), TAVO_OK);
        // Without the configuration bit the seeded value must come back whole, even though that
        // row asks for gigabit disable.
        const u16 expected = c.config_bit ? (u16)(0x8000 | c.expected) : 0x8044;
        EXPECT_EQ(phy().PageRegister(kPage768, 25), expected) << c.power;
    }
}

// The strap frequency counts from 1, and 0 means none is given. The value less one is split over
// the register: its bit 0 goes to bit 8 and its bit 1 to bit 12. Frequency 3 becomes code 2 and so
// 0x1000, making the whole register 0x12A2; frequency 0 leaves the bits already there.
TEST_F(ChipsetTest, SmbusFrequencyOfTheGwqPhy)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    struct Case {
        u32 frequency;
        u16 bits; // 8 and 12
    } cases[] = {{0, 0x1100}, {1, 0x0000}, {2, 0x0100}, {3, 0x1000}};
    for (const Case &c : cases) {
        // The straps are defined anew for each row with the frequency at bit 12 and address 0x22
        // at bit 17; the write mask of 0 keeps them read-only.
        regs().Define({.offset = TAVO_YKH_HW_STRAPS, .reset = c.frequency << 12 | 0x22u << 17, .write_mask = 0},
                      nullptr);
        phy().PokePageRegister(kPage768, 26, 0x1100); // a frequency already there
        // The test holds the PHY itself around this direct call and releases it before the next
        // round can acquire it again.
        ASSERT_EQ(hw_.phy.ops.acquire(&hw_), TAVO_OK);
        EXPECT_EQ(tavo_write_smbus_addr(&hw_), TAVO_OK);
        hw_.phy.ops.release(&hw_);
        EXPECT_EQ(phy().PageRegister(kPage768, 26), 0x0022 | 0x0080 | 0x0200 | c.bits) << c.frequency;
    }
}

TEST_F(ChipsetTest, LowPowerLinkUp)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    phy().PokePageRegister(kPage768, 25, 0);
    EXPECT_EQ(tavo_set_lplu_state_wkhlan(&hw_, true), TAVO_OK);
    EXPECT_EQ(phy().PageRegister(kPage768, 25), TAVO_YKH_OEM_LPLU | TAVO_YKH_OEM_RESTART_AN);
    // The register still holds both bits from the call before, so this shows the low-power bit
    // being taken out.
    EXPECT_EQ(tavo_set_lplu_state_wkhlan(&hw_, false), TAVO_OK);
    EXPECT_EQ(phy().PageRegister(kPage768, 25), TAVO_YKH_OEM_RESTART_AN);

    // D3 on the YKH parts: only the three advertisements that LPLU can serve.
    struct Case {
        u16 advertised;
        bool sets;
    } cases[] = {{0x2F, true}, {0x0F, true}, {0x03, true}, {0x08, false}, {0x20, false}};
    hw_.phy.type = tavo_phy_zv17; // no SmartSpeed register involved
    for (const Case &c : cases) {
        // Cleared in each round so that a bit set for one advertisement cannot pass for the next.
        regs().Write32(TAVO_YKH_PHY_POWER_CONTROL, 0);
        hw_.phy.advertised_speeds = c.advertised;
        // The call succeeds even for an advertisement it does not serve, such as 0x08 (100 full
        // only); only the untouched register tells the difference.
        EXPECT_EQ(tavo_set_d3_lplu_state_ykh8lan(&hw_, true), TAVO_OK);
        EXPECT_EQ(regs().Peek(TAVO_YKH_PHY_POWER_CONTROL), c.sets ? TAVO_YKH_PHY_CTRL_NOND0_LPLU : 0u)
            << c.advertised;
    }
    EXPECT_EQ(tavo_set_d3_lplu_state_ykh8lan(&hw_, false), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_PHY_POWER_CONTROL), 0u);
    EXPECT_EQ(tavo_set_d0_lplu_state_ykh8lan(&hw_, true), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_PHY_POWER_CONTROL), TAVO_YKH_PHY_CTRL_D0_LPLU);
    // The D0 bit is still set from the call above, so a call that acted on this PHY type would
    // clear it.
    hw_.phy.type = tavo_phy_zfq;
    EXPECT_EQ(tavo_set_d0_lplu_state_ykh8lan(&hw_, false), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_PHY_POWER_CONTROL), TAVO_YKH_PHY_CTRL_D0_LPLU) << "nothing on the ZFQ PHY";
}

} // namespace
} // namespace zkt::test
