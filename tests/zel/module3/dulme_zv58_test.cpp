// The ZV58 MAC's operations on the model's ZV58 function: media, layers and
// capabilities by device role and link mode, a backplane link, flow control
// at 1 Gb/s, the resets (Drovel power-up after MAC loopback, ten passes on
// revision 0), the link-ready check, pools and VLANs, and the module EEPROM
// through the NL PHY's I2C bridge.
#include "dulme_test_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace dulme_zv58 {

constexpr u8 kZv58 = 2;
constexpr u32 kAutoc = 0x42A0, kLinks = 0x42A4, kKx4 = 0x80000000u, kKx = 0x40000000u;
constexpr u64 kMs = 1000000;

class DulmeZv58Test : public DulmeHostTest {
protected:
    void SetUp() override { DulmeHostTest::SetUp(); }
    zkt::sim::DulmeModel &Zv58() { return Model(kZv58); }
    u32 Reg(u32 offset) { return Zv58().registers().Peek(offset); }
};

TEST_F(DulmeZv58Test, MediaLayersAndCapabilitiesByRole)
{
    struct Case {
        u16 id;
        u32 autoc;
        u32 media;
        u64 layers;
        s32 caps_status;
        u32 speed;
        bool autoneg;
    } cases[] = {
        {0x2A00, 0x8000 | kKx4 | kKx, dulme_media_backplane, 0x280, DULME_OK, 0xA0, true},
        {0x2A01, 0x4000, dulme_media_backplane, 0x400, DULME_OK, 0x20, true},
        {0x2A02, 0x2000, dulme_media_fiber, 0x40, DULME_OK, 0x80, false},
        {0x2A05, 0x2000, dulme_media_fiber, 0x8, DULME_OK, 0x80, false},
        {0x2A06, 0x2000, dulme_media_fiber, 0x10, DULME_OK, 0x80, false},
        {0x2A07, 0x0200, dulme_media_fiber, 0x200, DULME_OK, 0x20, false}, // SFP LOM keeps the mode's layer
        {0x2A08, 0x2100, dulme_media_cx4, 0x100, DULME_OK, 0x80, false},
        {0x2A09, 0xC000 | kKx, dulme_media_cx4, 0x200, DULME_OK, 0x20, true},
        {0x2A0A, 0x2080, dulme_media_copper, 0x80, DULME_OK, 0x80, false},
        {0x2A00, 0x6000, dulme_media_backplane, 0, DULME_ERR_LINK_SPEED, 0, false},
    };
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    for (const Case &c : cases) {
        hw().device_id = c.id;
        hw().mac.orig_link_settings_stored = false;
        Zv58().registers().Poke(kAutoc, c.autoc);
        EXPECT_EQ(dulme_get_media_type(&hw()), c.media) << std::hex << c.id;
        EXPECT_EQ(dulme_get_supported_physical_layer(&hw()), c.layers) << std::hex << c.id << " " << c.autoc;
        u32 speed = 0;
        bool autoneg = false;
        EXPECT_EQ(dulme_get_link_capabilities(&hw(), &speed, &autoneg), c.caps_status) << std::hex << c.autoc;
        if (c.caps_status == DULME_OK) {
            EXPECT_EQ(speed, c.speed) << std::hex << c.autoc;
            EXPECT_EQ(autoneg, c.autoneg) << std::hex << c.autoc;
        }
    }
}

TEST_F(DulmeZv58Test, BackplaneLinkAndFlowControlAtOneGigabit)
{
    struct Case {
        bool partner_10g;
        u32 requested, mode, fctrl_rfce, rmcs_tfce;
    } cases[] = {
        {false, dulme_fc_full, dulme_fc_tx_pause, 0, 0x8},
        {false, dulme_fc_rx_pause, dulme_fc_none, 0, 0},
        {true, dulme_fc_full, dulme_fc_full, 0x8000, 0x8},
    };
    for (const Case &c : cases) {
        Zv58().link().SetPartnerSpeeds(c.partner_10g, true);
        Zv58().registers().Poke(kAutoc, 0x8000 | kKx4 | kKx);
        ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
        LINK_SETTINGS settings = DulmeLinkSettings(true, 0xA0);
        ASSERT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
        sim_->clock.Advance(30 * kMs);
        LINK_STATE state = {};
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 1);
        EXPECT_EQ(state.SpeedDuplex, c.partner_10g ? 0x80u : 0x20u);

        hw().fc.disable_fc_autoneg = 1;
        hw().fc.requested_mode = c.requested;
        hw().fc.pause_time = 0x680;
        ASSERT_EQ(dulme_fc_enable(&hw()), DULME_OK);
        EXPECT_EQ(hw().fc.current_mode, c.mode) << c.requested;
        EXPECT_EQ(Reg(0x5080) & 0xC000, c.fctrl_rfce) << c.requested;
        EXPECT_EQ(Reg(0x5080) & 0x2000, 0x2000u) << "pause frames discarded";
        EXPECT_EQ(Reg(0x3D00) & 0x18, c.rmcs_tfce) << c.requested;
        EXPECT_EQ(Reg(0x3200), 0x06800680u);
        EXPECT_EQ(Reg(0x32A0), 0x340u);
        Release();
    }
    // The filter control or RMCS that could not be read is not written over
    // (the filter's other bits would be lost): the failure is the answer.
    for (const u32 unread : {0x5080u, 0x3D00u}) {
        ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
        hw().fc.disable_fc_autoneg = 1;
        hw().fc.requested_mode = dulme_fc_rx_pause;
        hw().fc.pause_time = 0x680;
        Zv58().registers().Poke(unread, 0x00000602);
        Zv58().injected_faults().FailRegisters(0, unread, unread + 3, zkt::sim::Faults::Access::Read,
                                               zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_fc_enable(&hw()), (s32)ZEL_OS_IO_FAILURE) << std::hex << unread;
        Zv58().injected_faults().Clear();
        EXPECT_EQ(Reg(unread), 0x00000602u) << std::hex << unread;
        Release();
    }
}

TEST_F(DulmeZv58Test, ResetsPowerUpTheTransmitterAndRunTenPassesOnRevisionZero)
{
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    // MAC loopback switches the Drovel transmitter off; the next reset powers it up.
    LINK_SETTINGS settings = DulmeLinkSettings(false, 0x80);
    settings.LoopbackMode = 1;
    ASSERT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Zv58().analog().Peek(0x24) & 0x10, 0x10);
    EXPECT_EQ(Zv58().analog().Peek(0x0C) & 0xF0, 0xF0);
    Zv58().analog().Poke(0x0C, 0xF5);
    Zv58().registers().Poke(0x110B0, 0xFFFFFFFF);
    ASSERT_EQ(dulme_reset_hw_ZV58(&hw()), DULME_OK);
    EXPECT_EQ(Zv58().analog().Peek(0x24) & 0x10, 0);
    EXPECT_EQ(Zv58().analog().Peek(0x0C), 0x05) << "bits 7:4 cleared, the rest kept";
    EXPECT_EQ(Reg(0x110B0), 0xFFDBFDBFu);
    EXPECT_TRUE(hw().mac.orig_link_settings_stored);

    // A later reset restores the AN control saved at the first.
    const u32 saved = hw().mac.orig_autoc;
    Zv58().registers().Poke(kAutoc, saved ^ 0x2000);
    ASSERT_EQ(dulme_reset_hw_ZV58(&hw()), DULME_OK);
    EXPECT_EQ(Reg(kAutoc), saved);

    struct Case {
        bool second_reset;
        u32 resets;
    } cases[] = {{false, 10}, {true, 11}};
    for (const Case &c : cases) {
        hw().mac.flags = c.second_reset ? DULME_FLAGS_DOUBLE_RESET_REQUIRED : 0;
        const u32 before = Zv58().mac_resets();
        ASSERT_EQ(dulme_reset_hw_rev_0_ZV58(&hw()), DULME_OK);
        EXPECT_EQ(Zv58().mac_resets() - before, c.resets);
        EXPECT_EQ(hw().mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED, 0);
    }
    // The revision picks the routine.
    hw().revision_id = 0;
    dulme_init_mac_ops_ZV58(&hw());
    EXPECT_EQ(hw().mac.ops.reset_hw, dulme_reset_hw_rev_0_ZV58);
}

// An access of the Drovel analog control register that fails ends the analog
// access with its status: a read command that did not land or a byte that
// could not be read back is no analog byte (the caller's byte is left as it
// was), and a write that did not land changed nothing. Either used to answer
// success, the failed read with a byte of 0. The reset's transmit power-up
// stops at such an access and the reset answers it, rather than writing a
// lane register from a byte it never read.
TEST_F(DulmeZv58Test, FailedAnalogControlAccessEndsTheAnalogAccessWithItsStatus)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kAnalog = 0x4800;
    constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    ExpectFailedAnalogAccessesAnswerTheirStatus(kZv58, kAnalog);
    // The public call answers the failure too.
    Zv58().injected_faults().FailRegisters(0, kAnalog, kAnalog, Access::Read);
    u8 byte = 0xA5;
    EXPECT_EQ(ZelReadAnalogReg8(handle_, 0, 0x24, &byte), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(byte, 0xA5);

    // The transmitter left off; the read of lane register 0x0B fails (the
    // second analog read of the power-up).
    Zv58().analog().Poke(0x24, 0x10);
    for (u32 reg = 0x0B; reg <= 0x0D; reg++)
        Zv58().analog().Poke(reg, 0xF5);
    Zv58().injected_faults().FailRegisters(0, kAnalog, kAnalog, Access::Read, 1, 1);
    EXPECT_EQ(dulme_reset_hw_ZV58(&hw()), kFailed);
    EXPECT_EQ(Zv58().analog().Peek(0x24), 0x00) << "the switch written before the failure";
    for (u32 reg = 0x0B; reg <= 0x0D; reg++)
        EXPECT_EQ(Zv58().analog().Peek(reg), 0xF5) << std::hex << reg;
    // A switch register that cannot be read: nothing is written at all.
    Zv58().analog().Poke(0x24, 0x10);
    Zv58().injected_faults().FailRegisters(0, kAnalog, kAnalog, Access::Read);
    EXPECT_EQ(dulme_reset_hw_ZV58(&hw()), kFailed);
    EXPECT_EQ(Zv58().analog().Peek(0x24), 0x10);
    EXPECT_EQ(Zv58().analog().Peek(0x0B), 0xF5);
    // The fault spent, the next reset powers the transmitter up.
    ASSERT_EQ(dulme_reset_hw_ZV58(&hw()), DULME_OK);
    EXPECT_EQ(Zv58().analog().Peek(0x24), 0x00);
    for (u32 reg = 0x0B; reg <= 0x0D; reg++)
        EXPECT_EQ(Zv58().analog().Peek(reg), 0x05) << std::hex << reg;
}

// The second 10GBASE-T part: LINKS up is not enough while the PHY's
// autonegotiation has not completed.
// Registers a reset or start rewrites are not written over from a read that
// failed, and an AN control that could not be read at the first reset is not
// kept as the original that later resets write back.
TEST_F(DulmeZv58Test, ARegisterItCouldNotReadIsNotWrittenOverOrKept)
{
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    auto &faults = Zv58().injected_faults();
    struct Case {
        const char *what;
        u32 reg;
        void (*call)(dulme_hw *);
    } cases[] = {
        {"PCIe control", 0x11000, dulme_set_pcie_completion_timeout},
        {"transmit cache control", 0x7200, [](dulme_hw *hw) { (void)dulme_start_hw_ZV58(hw); }},
        {"fix-ups", 0x110B0, [](dulme_hw *hw) { (void)dulme_reset_hw_ZV58(hw); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Zv58().registers().Poke(c.reg, 0x00240A41);
        faults.FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        c.call(&hw());
        faults.Clear();
        EXPECT_EQ(Reg(c.reg), 0x00240A41u);
    }
    // The completion time-out range goes into PCIe device control 2 over its
    // other bits; a word that could not be read is left as it is.
    Zv58().registers().Poke(0x11000, 0x40000);
    Zv58().SetDeviceControl2(0x0410);
    faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0xC8, 0xCB, zkt::sim::Faults::Access::Read,
                         zkt::sim::Faults::kEvery);
    dulme_set_pcie_completion_timeout(&hw());
    faults.Clear();
    EXPECT_EQ(Zv58().DeviceControl2(), 0x0410u) << "device control 2 unread";
    Zv58().registers().Poke(0x11000, 0x40000);
    dulme_set_pcie_completion_timeout(&hw());
    EXPECT_EQ(Zv58().DeviceControl2(), 0x0415u) << "device control 2 read";

    hw().mac.orig_link_settings_stored = false;
    faults.FailRegisters(0, kAutoc, kAutoc + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    (void)dulme_reset_hw_ZV58(&hw());
    faults.Clear();
    EXPECT_FALSE(hw().mac.orig_link_settings_stored);
}

TEST_F(DulmeZv58Test, LinkReadyCheck)
{
    std::string error;
    ASSERT_TRUE(Zv58().Configure("phy", "tn", &error)) << error;
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    hw().device_id = 0x2A0B;
    Zv58().registers().Poke(kLinks, 0x60000000);
    u32 speed = 0;
    bool up = true;
    const u64 start = Now();
    ASSERT_EQ(dulme_check_mac_link_ZV58(&hw(), &speed, &up, false), DULME_OK);
    EXPECT_FALSE(up);
    EXPECT_GE(Now() - start, 4900 * kMs) << "50 polls, 100 ms apart";
    Zv58().phy().Poke(7, 1, 0x24);
    ASSERT_EQ(dulme_check_mac_link_ZV58(&hw(), &speed, &up, false), DULME_OK);
    EXPECT_TRUE(up);
    EXPECT_EQ(speed, 0x80u);
    // Another part takes LINKS as it is.
    hw().device_id = 0x2A0A;
    Zv58().phy().Poke(7, 1, 0);
    ASSERT_EQ(dulme_check_mac_link_ZV58(&hw(), &speed, &up, false), DULME_OK);
    EXPECT_TRUE(up);
}

TEST_F(DulmeZv58Test, PoolsAndVlans)
{
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    ASSERT_EQ(dulme_set_vmdq(&hw(), 3, 0x1B), DULME_OK);
    EXPECT_EQ(Reg(0x5404 + 8 * 3) & 0x3C0000, 0xB0000u << 2) << "pool & 0xF in bits 21:18";
    ASSERT_EQ(dulme_clear_vmdq(&hw(), 3, 0), DULME_OK);
    EXPECT_EQ(Reg(0x5404 + 8 * 3) & 0x3C0000, 0u);
    EXPECT_EQ(dulme_set_vmdq(&hw(), 16, 1), DULME_ERR_BAD_ARGUMENT) << "16 entries";

    // VLAN 100 = 0b1100100: bank (bits 4:3) 0, register 3, nibble 4.
    ASSERT_EQ(dulme_set_vfta(&hw(), 100, 5, true, false), DULME_OK);
    EXPECT_EQ(Reg(0xA200 + 4 * 3), 5u << 16);
    EXPECT_EQ(Reg(0xA000 + 4 * 3), 1u << 4);
    // VLAN 4095: bank 3, register 127, nibble 7.
    ASSERT_EQ(dulme_set_vfta(&hw(), 4095, 9, true, false), DULME_OK);
    EXPECT_EQ(Reg(0xA200 + 0x200 * 3 + 4 * 127), 9u << 28);
    ASSERT_EQ(dulme_set_vfta(&hw(), 100, 5, false, false), DULME_OK);
    EXPECT_EQ(Reg(0xA000 + 4 * 3), 0u);
    const u32 before = Reg(0xA000), pools = Reg(0xA200);
    EXPECT_EQ(dulme_set_vfta(&hw(), 4096, 1, true, false), DULME_ERR_RANGE);
    EXPECT_EQ(Reg(0xA000), before);
    EXPECT_EQ(Reg(0xA200), pools);
    ASSERT_EQ(dulme_clear_vfta(&hw()), DULME_OK);
    EXPECT_EQ(Reg(0xA200 + 0x200 * 3 + 4 * 127), 0u);
    // A pool or filter word that could not be read is not written over: the
    // other VLANs sharing it would lose their entries.
    for (const u32 unread : {0xA200u + 4 * 3, 0xA000u + 4 * 3}) {
        Zv58().registers().Poke(unread, 0x00000001);
        Zv58().injected_faults().FailRegisters(0, unread, unread + 3, zkt::sim::Faults::Access::Read,
                                               zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_set_vfta(&hw(), 100, 5, true, false), (s32)ZEL_OS_IO_FAILURE) << std::hex << unread;
        Zv58().injected_faults().Clear();
        EXPECT_EQ(Reg(unread), 0x00000001u) << std::hex << unread;
    }
    // Likewise an entry's high word: its address and valid bit would be lost.
    const u32 rah = 0x5404 + 8 * 3;
    Zv58().registers().Poke(rah, 0x80000302u);
    Zv58().injected_faults().FailRegisters(0, rah, rah + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_set_vmdq(&hw(), 3, 0x1B), DULME_OK);
    Zv58().injected_faults().Clear();
    EXPECT_EQ(Reg(rah), 0x80000302u);
}

TEST_F(DulmeZv58Test, ModuleEepromThroughTheNlPhy)
{
    std::string error;
    ASSERT_TRUE(Zv58().Configure("phy", "nl", &error)) << error;
    ASSERT_TRUE(Zv58().i2c().SetModule("lr", "corvane"));
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    u8 byte = 0;
    ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_OK);
    EXPECT_EQ(byte, 0x03);
    ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 3, &byte), DULME_OK);
    EXPECT_EQ(byte, 0x20);
    ASSERT_EQ(hw().phy.ops.read_i2c_sff8472(&hw(), 0, &byte), DULME_OK);
    Zv58().i2c().module().SetPresent(false);
    EXPECT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_ERR_MODULE_ABSENT);
    // The LAN function picks the PHY semaphore: over a status register that
    // cannot be read no semaphore is taken and no transfer started.
    Zv58().i2c().module().SetPresent(true);
    const u32 transfers = Zv58().phy().bridge_reads();
    Zv58().injected_faults().FailRegisters(0, 0x8, 0xB, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(dulme_read_i2c_eeprom(&hw(), 3, &byte), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(Zv58().phy().bridge_reads(), transfers);
    // Any other PHY has no bridge.
    hw().phy.type = dulme_phy_tn;
    EXPECT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_ERR_PHY);
}

// An MDIO access of the bridge that fails ends the module read with its
// status, the byte left as it was: the read command's data write (no
// transfer is started), the status poll and the byte's register. Before,
// such a read went on polling or answered a byte of 0 as read.
TEST_F(DulmeZv58Test, ModuleEepromThroughTheNlPhyAnswersAFailedMdioAccess)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kMsrwd = 0x4260;
    constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;
    std::string error;
    ASSERT_TRUE(Zv58().Configure("phy", "nl", &error)) << error;
    ASSERT_TRUE(Zv58().i2c().SetModule("lr", "corvane"));
    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    Zv58().phy().SetBridgeTimeNs(0); // one status poll: the transfer is done at once
    const struct {
        const char *name;
        Access access;
        u32 skip; // data register accesses let through first
        u32 transfers; // the bridge transfers started
    } cases[] = {
        {"the read command", Access::Write, 0, 0},
        {"the status poll", Access::Read, 0, 1},
        {"the byte", Access::Read, 1, 1},
    };
    for (const auto &c : cases) {
        const u32 before = Zv58().phy().bridge_reads();
        Zv58().injected_faults().FailRegisters(0, kMsrwd, kMsrwd, c.access, 1, c.skip);
        u8 byte = 0xA5;
        EXPECT_EQ(dulme_read_i2c_eeprom(&hw(), 3, &byte), kFailed) << c.name;
        EXPECT_EQ(byte, 0xA5) << c.name;
        EXPECT_EQ(Zv58().phy().bridge_reads() - before, c.transfers) << c.name;
        ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 3, &byte), DULME_OK) << c.name << ": the semaphore is free";
        EXPECT_EQ(byte, 0x20) << c.name;
    }
}

} // namespace dulme_zv58
} // namespace zkt::test
