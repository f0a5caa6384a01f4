// The older families' link, LED, filter and interconnect settings over
// registers they cannot read: the bits go over the value read, so a read
// that fails writes nothing and the routine answers the failure.
#include "oldmac_test_support.h"

#include <functional>

namespace zkt::test {
namespace {

class OldMacFailedReads : public OldMacTest {
protected:
    // Every read of `failed` fails while `call` runs; `watched` keeps the
    // value it held and `call` answers `expected`.
    void ExpectLeftAlone(Port port, u32 failed, u32 watched, const std::function<s32(tavo_hw *)> &call,
                         s32 expected)
    {
        if (!handles_.count(port)) {
            ASSERT_EQ(Open(port), ZEL_SUCCESS);
        }
        // Bits no routine here touches, and the ones they set left clear.
        regs(port).Poke(watched, 0x00440808u);
        const u32 before = regs(port).Peek(watched);
        model(port).injected_faults().FailRegisters(0, failed, failed + 3, zkt::sim::Faults::Access::Read,
                                                    zkt::sim::Faults::kEvery);
        EXPECT_EQ(call(&hw(port)), expected);
        model(port).injected_faults().Clear();
        EXPECT_EQ(regs(port).Peek(watched), before);
    }
};

constexpr u32 kTipg = 0x0410;
constexpr u32 kRctl = 0x0100;
constexpr u32 kSoftwareFlag = 0x20;
constexpr s32 kNoStatus = 1; // the routine answers nothing

// Device control holds the port's speed, duplex and link settings, the
// extended control its link mode, the filter table the VLANs taken in, the
// inter-packet gap the transmit timing. Written as the routine's bits over
// 0 they would lose all that; a register that cannot be read keeps it and
// the routine answers the failure.
TEST_F(OldMacFailedReads, SettingsLeaveARegisterTheyCannotRead)
{
    struct Case {
        const char *what;
        Port port;
        u32 reg;
        std::function<s32(tavo_hw *)> call;
        s32 expected = TAVO_E_CONFIG;
    };
    const Case cases[] = {
        {"ZQ60 copper link", Port::Zq66, TAVO_CTRL, tavo_setup_copper_link_zq60},
        {"ZQ61 copper link", Port::Zq61, TAVO_CTRL, tavo_setup_copper_link_zq61},
        {"ZQ63 copper link", Port::Zq63Copper, TAVO_CTRL, tavo_setup_copper_link_zq63},
        {"ZQ63 MAC to PHY", Port::Zq63Copper, TAVO_CTRL, tavo_config_mac_to_phy_zq63},
        {"ZQ63 LED on", Port::Zq63Copper, TAVO_CTRL, tavo_led_on_zq63},
        {"ZQ63 LED off", Port::Zq63Copper, TAVO_CTRL, tavo_led_off_zq63},
        {"ZQ63 fiber link", Port::Zq63Fiber, TAVO_CTRL, tavo_setup_fiber_link_zq63},
        {"ZQ63 fiber link check", Port::Zq63Fiber, TAVO_CTRL, tavo_check_for_fiber_link_zq63},
        {"ZV11 copper link", Port::Zv11Copper, TAVO_CTRL, tavo_setup_copper_link_zv11},
        {"tv3lan copper link", Port::Tv3lan, TAVO_CTRL, tavo_setup_copper_link_tv3lan},
        {"tv3lan interconnect set-up", Port::Tv3lan, TAVO_CTRL_EXT, tavo_copper_link_setup_ggzq83_tv3lan},
        {"tv3lan gigabit interconnect", Port::Tv3lan, kTipg, tavo_cfg_tlsk_1000_tv3lan},
        // Receive control holds the buffer and filter settings besides the
        // bit that stores bad packets, set over it at a gigabit link-up;
        // the link check has no failure of its own to give for it.
        {"ZQ63 store bad packets at gigabit link-up", Port::Zq63Copper, kRctl,
         [](tavo_hw *hw) {
             tavo_set_tbi_compatibility_zq63(hw, true);
             hw->mac.get_link_status = true;
             const s32 status = tavo_check_for_copper_link_zq63(hw);
             const bool kept = tavo_tbi_sbp_enabled_zq63(hw);
             tavo_set_tbi_compatibility_zq63(hw, false);
             return kept ? TAVO_E_CONFIG : status; // the mode is not taken on without its bit
         },
         TAVO_OK},
    };
    // The ZQ63 copper port with its gigabit link up.
    ASSERT_EQ(Open(Port::Zq63Copper), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle(Port::Zq63Copper)), ZEL_SUCCESS);
    Wait(3 * kSecond);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c.port, c.reg, c.reg, c.call, c.expected);
    }
}

// The software flag of the configuration control is taken and given back
// over the value read; the register holds the PHY configuration pointer and
// its enables besides. A take that cannot read it writes nothing and answers
// that it could not get the PHY; a give-back leaves it as it is.
TEST_F(OldMacFailedReads, SoftwareFlagLeavesAControlItCannotRead)
{
    struct Case {
        const char *what;
        u32 before;
        s32 expected;
        std::function<s32(tavo_hw *)> call;
    };
    const Case cases[] = {
        {"take", 0x00440808u, TAVO_E_PHY, tavo_get_hw_semaphore_zv13},
        {"give back, ZV13", 0x00440808u | kSoftwareFlag, kNoStatus,
         [](tavo_hw *hw) {
             tavo_put_hw_semaphore_zv13(hw);
             return kNoStatus;
         }},
        {"give back, ZV14", 0x00440808u | kSoftwareFlag, kNoStatus,
         [](tavo_hw *hw) {
             tavo_put_hw_semaphore_zv14(hw);
             return kNoStatus;
         }},
    };
    ASSERT_EQ(Open(Port::Zv11Copper), ZEL_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs(Port::Zv11Copper).Poke(TAVO_EXTCNF_CTRL, c.before);
        const u32 before = regs(Port::Zv11Copper).Peek(TAVO_EXTCNF_CTRL);
        model(Port::Zv11Copper)
            .injected_faults()
            .FailRegisters(0, TAVO_EXTCNF_CTRL, TAVO_EXTCNF_CTRL + 3, zkt::sim::Faults::Access::Read,
                           zkt::sim::Faults::kEvery);
        EXPECT_EQ(c.call(&hw(Port::Zv11Copper)), c.expected);
        model(Port::Zv11Copper).injected_faults().Clear();
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_EXTCNF_CTRL), before);
    }
}

// The tv3lan's hardware bits go over the registers as read, and bit 28 of
// the second arbitration register follows transmit control's: with a
// register unread, it and what follows from it are left as they are.
TEST_F(OldMacFailedReads, Tv3lanHardwareBitsLeaveWhatTheyCannotRead)
{
    struct Case {
        const char *what;
        u32 failed;
        u32 watched;
    };
    const Case cases[] = {
        {"transmit descriptor control", 0x3828, 0x3828},
        {"second arbitration, transmit control unread", TAVO_TCTL, 0x3940},
        {"receive filter control", 0x5008, 0x5008},
    };
    ASSERT_EQ(Open(Port::Tv3lan), ZEL_SUCCESS);
    tavo_hw &record = hw(Port::Tv3lan);
    record.mac.skip_hw_bit_setup = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs(Port::Tv3lan).Poke(c.watched, 0x00440808u);
        const u32 before = regs(Port::Tv3lan).Peek(c.watched);
        model(Port::Tv3lan)
            .injected_faults()
            .FailRegisters(0, c.failed, c.failed + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        tavo_initialize_hw_bits_tv3lan(&record);
        model(Port::Tv3lan).injected_faults().Clear();
        EXPECT_EQ(regs(Port::Tv3lan).Peek(c.watched), before);
    }
}

// The ZQ63 clocks its MDIO frames and drives its PHY reset through pins of
// device control and extended control, each bit over the value read; those
// registers also hold the link settings. A register that cannot be read is
// not driven at all, and the PHY access answers that it could not be made.
TEST_F(OldMacFailedReads, Zq63MdioBusLeavesAControlItCannotRead)
{
    struct Case {
        const char *what;
        u32 reg;
        std::function<s32(tavo_hw *)> call;
    };
    const Case cases[] = {
        {"PHY read", TAVO_CTRL,
         [](tavo_hw *hw) {
             u16 value = 0;
             return tavo_read_phy_reg_zq63(hw, 1, &value);
         }},
        {"PHY write", TAVO_CTRL, [](tavo_hw *hw) { return tavo_write_phy_reg_zq63(hw, 0, 0x1140); }},
        {"PHY reset pin", TAVO_CTRL_EXT, tavo_phy_hw_reset_zq63},
    };
    ASSERT_EQ(Open(Port::Zq63Copper), ZEL_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs(Port::Zq63Copper).Poke(c.reg, 0x00440808u);
        const u32 before = regs(Port::Zq63Copper).Peek(c.reg);
        model(Port::Zq63Copper).injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read,
                                                                zkt::sim::Faults::kEvery);
        EXPECT_EQ(c.call(&hw(Port::Zq63Copper)), TAVO_E_PHY);
        model(Port::Zq63Copper).injected_faults().Clear();
        EXPECT_EQ(regs(Port::Zq63Copper).Peek(c.reg), before);
    }
}

// The ZV11's low-power link-up bits share the PHY power management register
// with its other power settings, and its second arbitration's bits are
// chosen by transmit control: a register that cannot be read leaves the
// one written from it as it was. The low-power settings answer 0 either way.
TEST_F(OldMacFailedReads, Zv11PowerAndArbitrationLeaveWhatTheyCannotRead)
{
    constexpr u32 kPowerManagement = 0x0F10, kArbitration1 = 0x3940;
    struct Case {
        const char *what;
        u32 failed;
        u32 watched;
        std::function<s32(tavo_hw *)> call;
    };
    const auto d3_on = [](tavo_hw *hw) {
        hw->phy.advertised_speeds = 0x000F;
        return tavo_set_d3_lplu_state_zv14(hw, true);
    };
    const Case cases[] = {
        {"D0 low power on", kPowerManagement, kPowerManagement,
         [](tavo_hw *hw) { return tavo_set_d0_lplu_state_zv14(hw, true); }},
        {"D3 low power on", kPowerManagement, kPowerManagement, d3_on},
        {"D3 low power off", kPowerManagement, kPowerManagement,
         [](tavo_hw *hw) { return tavo_set_d3_lplu_state_zv14(hw, false); }},
        {"hardware bits: arbitration 1, transmit control unread", TAVO_TCTL, kArbitration1,
         [](tavo_hw *hw) {
             hw->mac.skip_hw_bit_setup = false;
             tavo_initialize_hw_bits_zv11(hw);
             return TAVO_OK;
         }},
    };
    ASSERT_EQ(Open(Port::Zv11Copper), ZEL_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs(Port::Zv11Copper).Poke(c.watched, 0x00440808u | (c.watched == kPowerManagement ? 0x4u : 0));
        const u32 before = regs(Port::Zv11Copper).Peek(c.watched);
        model(Port::Zv11Copper)
            .injected_faults()
            .FailRegisters(0, c.failed, c.failed + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_EQ(c.call(&hw(Port::Zv11Copper)), TAVO_OK);
        model(Port::Zv11Copper).injected_faults().Clear();
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(c.watched), before);
    }
}

// The hardware init of each older family sets the transmit descriptor
// thresholds, the transmit control extension and the inter-packet gap over
// the value read; those registers hold the rest of the transmit set-up, so
// one that cannot be read is left as it was.
TEST_F(OldMacFailedReads, HardwareInitLeavesATransmitRegisterItCannotRead)
{
    constexpr u32 kTxdctl0 = 0x3828, kTxdctl1 = 0x3928, kTctlExt = 0x0404;
    struct Case {
        const char *what;
        Port port;
        u32 reg;
        s32 (*init)(tavo_hw *);
    };
    const Case cases[] = {
        {"ZQ60 descriptor control", Port::Zq66, kTxdctl0, tavo_init_hw_zq60},
        {"ZQ61 descriptor control", Port::Zq61, kTxdctl0, tavo_init_hw_zq61},
        {"ZV11 descriptor control 0", Port::Zv11Copper, kTxdctl0, tavo_init_hw_zv11},
        {"ZV11 descriptor control 1", Port::Zv11Copper, kTxdctl1, tavo_init_hw_zv11},
        {"tv3lan descriptor control 1", Port::Tv3lan, kTxdctl1, tavo_init_hw_tv3lan},
        {"tv3lan transmit control extension", Port::Tv3lan, kTctlExt, tavo_init_hw_tv3lan},
        {"tv3lan inter-packet gap", Port::Tv3lan, kTipg, tavo_init_hw_tv3lan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The init's own result follows from its link set-up, not from the register.
        ExpectLeftAlone(
            c.port, c.reg, c.reg,
            [&c](tavo_hw *hw) {
                c.init(hw);
                return TAVO_OK;
            },
            TAVO_OK);
    }
}

// Resets, parameter set-ups and the flash commit of the older families over
// registers they cannot read: the management control's ARP bit, the LED
// modes, the port marker and the semaphore a previous owner left, and the
// EEPROM control's commit bit are set or cleared over the value read, so a
// register that cannot be read is not written at all; the EEPROM's kind and
// the flash part's needs are read, so a set-up or commit that cannot read
// them answers an NVM failure. (A reset puts the model's registers back to
// their defaults, so the write is caught by a write fault left unspent.)
TEST_F(OldMacFailedReads, ResetsAndNvmWriteNothingOverWhatTheyCannotRead)
{
    constexpr u32 kPortMarker = 0x5B58, kFlashMarker = 0x103C;
    struct Case {
        const char *what;
        Port port;
        u32 unreadable, written;
        std::function<s32(tavo_hw *)> call;
        s32 expected;
    };
    // The marker and the semaphore are looked at by the first ZV11s only.
    static const auto as_zv11 = [](tavo_hw *hw) {
        const tavo_mac_type type = hw->mac.type;
        hw->mac.type = tavo_zv11;
        const s32 status = hw->mac.ops.init_params(hw);
        hw->mac.type = type;
        return status;
    };
    const Case cases[] = {
        {"ZQ60 reset, management control", Port::Zq66, TAVO_MANC, TAVO_MANC, tavo_reset_hw_zq60, TAVO_OK},
        {"ZQ61 reset, management control", Port::Zq61, TAVO_MANC, TAVO_MANC, tavo_reset_hw_zq61, TAVO_OK},
        {"ZQ61 reset, LED control", Port::Zq61, TAVO_LEDCTL, TAVO_LEDCTL, tavo_reset_hw_zq61, TAVO_OK},
        {"ZQ61 NVM kind and size", Port::Zq61, TAVO_EECD, TAVO_EECD,
         [](tavo_hw *hw) { return hw->nvm.ops.init_params(hw); }, TAVO_E_NVM},
        {"ZV14 flash commit, EEPROM control", Port::Zv11Copper, TAVO_EECD, TAVO_EECD, tavo_update_nvm_checksum,
         TAVO_E_NVM},
        {"ZV14 flash commit, flash part marker", Port::Zv11Copper, kFlashMarker, TAVO_EECD, tavo_update_nvm_checksum,
         TAVO_E_NVM},
        {"ZV11 port marker", Port::Zv11Copper, kPortMarker, kPortMarker, as_zv11, TAVO_OK},
        {"ZV11 semaphore left by a previous owner", Port::Zv11Copper, TAVO_SWSM, TAVO_SWSM,
         [](tavo_hw *hw) {
             tavo_write_reg(hw, kPortMarker, 0); // the first port here
             return as_zv11(hw);
         },
         TAVO_OK},
    };
    // The ZV11 port as a ZV14 with its NVM in the flash.
    sim().Function(AddressOf(Port::Zv11Copper))->config().Set(0x02, 2, 0x1200);
    model(Port::Zv11Copper).oldmac().SetNvmFlash(true);
    model(Port::Zv11Copper).phy().SetId(0x01410CD0u);
    model(Port::Zv11Copper).DeviceReset();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!handles_.count(c.port)) {
            ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
        }
        zkt::sim::Faults &faults = model(c.port).injected_faults();
        faults.FailRegisters(0, c.unreadable, c.unreadable + 3, zkt::sim::Faults::Access::Read,
                             zkt::sim::Faults::kEvery);
        faults.FailRegisters(0, c.written, c.written + 3, zkt::sim::Faults::Access::Write);
        EXPECT_EQ(c.call(&hw(c.port)), c.expected);
        EXPECT_TRUE(faults.TakeRegister(0, c.written, true)) << "nothing written";
        faults.Clear();
    }
}

// The NVM set-ups take the EEPROM's size (and address width) from the EEPROM
// control. One that could not be read gives no size rather than the smallest
// part's: a write with a guessed address width would land on the wrong words
// of a larger part, so every NVM access answers out of bounds instead. The
// set-ups still answer 0, as their callers expect.
TEST_F(OldMacFailedReads, NvmSizeIsNotTakenFromAControlThatCannotBeRead)
{
    for (Port port : {Port::Zq66, Port::Tv3lan, Port::Zv11Copper}) {
        SCOPED_TRACE(AddressOf(port));
        ASSERT_EQ(Open(port), ZEL_SUCCESS);
        tavo_hw &record = hw(port);
        ASSERT_NE(record.nvm.word_size, 0);
        zkt::sim::Faults &faults = model(port).injected_faults();
        faults.FailRegisters(0, TAVO_EECD, TAVO_EECD + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_EQ(record.nvm.ops.init_params(&record), TAVO_OK);
        faults.Clear();
        EXPECT_EQ(record.nvm.word_size, 0);
        u16 word = 0;
        EXPECT_EQ(tavo_read_nvm(&record, 0, 1, &word), TAVO_E_NVM);
        // Read again, the control gives the size back.
        EXPECT_EQ(record.nvm.ops.init_params(&record), TAVO_OK);
        EXPECT_EQ(tavo_read_nvm(&record, 0, 1, &word), TAVO_OK);
    }
}

} // namespace
} // namespace zkt::test
