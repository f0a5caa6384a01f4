// The chipset LANs' read-modify-writes of MAC registers when the read does
// not come through: the register keeps what it held (its other bits are not
// replaced by a failed read's 0), and a routine with a status answers it.
#include "chipset_test_support.h"

#include <functional>

namespace zkt::test {
namespace {

constexpr u32 kHeld = 0x00000A05u; // bits none of the routines set or clear

struct FailedReadCase {
    const char *name;
    Chipset port;
    u32 failed;  // the register whose reads fail
    u32 watched; // the register written from it
    std::function<void(tavo_hw *)> routine;
    u32 skip = 0; // reads of it made before the failures
    u32 held = kHeld;
    u32 taken = 0; // bits the routine sets on its way (a flag it takes)
};

class ChipsetFailedReadTest : public ChipsetTest {
protected:
    void Run(const FailedReadCase &c)
    {
        SCOPED_TRACE(c.name);
        OpenWithFailingReads(c.port);
        regs().Poke(c.watched, c.held);
        model().injected_faults().FailRegisters(0, c.failed, c.failed + 3, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery, c.skip);
        c.routine(&hw_);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.watched), c.held | c.taken);
        Close();
    }
    void OpenWithFailingReads(Chipset port)
    {
        Open(port);
        // The test open takes every read for made; here a read the OS layer
        // could not make answers its failure, as the module's own does.
        ZEL_SET_SLOT(&_ZelHandleToStructurePtr(handle_)->Functions, ReadMacRegister32,
                     [](ADAPTER_HANDLE h, u32 offset, u32 *value) -> STATUS_CODE {
                         const auto base = (u8 *)_ZelHandleToStructurePtr(h)->RegisterBase;
                         return ZelReadRegister32Checked(base + offset, value) ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
                     });
        SetUpSharedCode();
    }
    void Close()
    {
        if (flash_window_)
            ZelUnmapAddress(flash_window_, flash_physical_, 0x1000);
        if (handle_)
            ZelReleaseAdapter(handle_);
        flash_window_ = nullptr;
        handle_ = nullptr;
        hw_ = {};
    }
};

// The hardware bits and the hardware init set bits in control, transmit
// and receive registers and must leave a register they cannot read alone:
// written over a failed read, the control registers would lose their
// speed, duplex and power bits.
TEST_F(ChipsetFailedReadTest, HardwareBitsAndInitLeaveAnUnreadableRegister)
{
    const auto bits = [](tavo_hw *hw) { tavo_initialize_hw_bits_ykh8lan(hw); };
    const auto init = [](tavo_hw *hw) { tavo_init_hw_ykh8lan(hw); };
    const FailedReadCase cases[] = {
        {"bits: extended control", Chipset::Wkh, TAVO_CTRL_EXT, TAVO_CTRL_EXT, bits},
        {"bits: device control", Chipset::Gwq, TAVO_CTRL, TAVO_CTRL, bits},
        {"bits: descriptor control", Chipset::Ykh8, TAVO_YKH_TX_DESC_CONTROL0, TAVO_YKH_TX_DESC_CONTROL0, bits},
        {"bits: arbitration 0", Chipset::Ykh8, TAVO_YKH_TX_ARBITRATION0, TAVO_YKH_TX_ARBITRATION0, bits},
        {"bits: arbitration 1", Chipset::Wkh2, TAVO_YKH_TX_ARBITRATION1, TAVO_YKH_TX_ARBITRATION1, bits},
        {"bits: transmit control decides arbitration 1", Chipset::Wkh2, TAVO_TCTL, TAVO_YKH_TX_ARBITRATION1,
         bits},
        {"bits: receive filter control", Chipset::Ykh8, TAVO_YKH_RX_FILTER_CONTROL, TAVO_YKH_RX_FILTER_CONTROL,
         bits},
        {"bits: packet buffer ECC", Chipset::Twq, TAVO_YKH_PKTBUF_ECC_STATUS, TAVO_YKH_PKTBUF_ECC_STATUS, bits},
        {"init: extended control", Chipset::Wkh2, TAVO_CTRL_EXT, TAVO_CTRL_EXT, init},
        {"init: descriptor control", Chipset::Wkh2, TAVO_YKH_TX_DESC_CONTROL1, TAVO_YKH_TX_DESC_CONTROL1, init},
    };
    for (const FailedReadCase &c : cases)
        Run(c);
}

// The software flag's give-back, the PHY configuration gate, the LANPHYPC
// toggle and the SMBus unforce change a few bits of the extended
// configuration, device control and extended control; the gate and the
// link bits next to them stay as they are when the register cannot be read.
TEST_F(ChipsetFailedReadTest, FlagGateAndPhyPowerCycleLeaveAnUnreadableRegister)
{
    using Flag = zkt::sim::GigabitModel::SoftwareFlag;
    const auto refused = [this](tavo_hw *hw) {
        model().SetSoftwareFlag(Flag::Refused);
        EXPECT_EQ(tavo_acquire_swflag_ykh8lan(hw), TAVO_E_CONFIG);
        model().SetSoftwareFlag(Flag::Free);
    };
    const auto gate = [](tavo_hw *hw) { tavo_gate_hw_phy_config_ykh8lan(hw, true); };
    const auto ungate = [](tavo_hw *hw) { tavo_gate_hw_phy_config_ykh8lan(hw, false); };
    const auto toggle = [](tavo_hw *hw) { tavo_toggle_lanphypc_wkh_gwq(hw); };
    const auto accessible = [this](tavo_hw *hw) {
        regs().Poke(TAVO_FWSM, 0); // no firmware: the SMBus force is lifted
        EXPECT_TRUE(tavo_phy_is_accessible_wkhlan(hw));
    };
    const auto unreachable_start_up = [](tavo_hw *hw) {
        // The PHY answers no ID: the flow forces the SMBus, toggles the
        // PHY's power and, still unreached, lifts the force again.
        hw->phy.ops.read_reg_locked = [](tavo_hw *, u32, u16 *) -> s32 { return TAVO_E_PHY; };
        EXPECT_EQ(tavo_init_phy_workarounds_wkhlan(hw), TAVO_E_PHY);
    };
    const FailedReadCase cases[] = {
        {"flag refused, grant polls unreadable", Chipset::Twq, TAVO_EXTCNF_CTRL, TAVO_EXTCNF_CTRL, refused, 1},
        {"gate", Chipset::Wkh2, TAVO_EXTCNF_CTRL, TAVO_EXTCNF_CTRL, gate},
        {"ungate", Chipset::Gwq, TAVO_EXTCNF_CTRL, TAVO_EXTCNF_CTRL, ungate},
        {"toggle: device control", Chipset::Gwq, TAVO_CTRL, TAVO_CTRL, toggle},
        {"toggle: extended configuration 3", Chipset::Wkh, TAVO_YKH_NVM_EXT_CONFIG3, TAVO_YKH_NVM_EXT_CONFIG3,
         toggle},
        {"SMBus unforce", Chipset::Gwq, TAVO_CTRL_EXT, TAVO_CTRL_EXT, accessible},
        {"SMBus unforce, firmware state unreadable", Chipset::Gwq, TAVO_FWSM, TAVO_CTRL_EXT, accessible},
        {"start-up, PHY unreachable: SMBus force and unforce", Chipset::Gwq, TAVO_CTRL_EXT, TAVO_CTRL_EXT,
         unreachable_start_up},
    };
    for (const FailedReadCase &c : cases)
        Run(c);
}

// The MAC reset's last steps (the PHY configuration counter, the transmit
// bias) and the LAN-init wait after it change a few bits of registers whose
// other bits the reset's caller set up; a reset that could not be issued
// gives the software flag back over the word as it stands. None of them is
// written over a value that could not be read.
TEST_F(ChipsetFailedReadTest, ResetStepsLeaveAnUnreadableRegister)
{
    const auto reset = [](tavo_hw *hw) { EXPECT_EQ(tavo_reset_hw_ykh8lan(hw), TAVO_OK); };
    const auto unissued_reset = [](tavo_hw *hw) {
        // The write of the reset does not reach the device.
        ZEL_SET_SLOT(&_ZelHandleToStructurePtr(hw->back)->Functions, WriteMacRegister32,
                     [](ADAPTER_HANDLE h, u32 offset, u32 value) -> STATUS_CODE {
                         if (offset == TAVO_CTRL)
                             return ZEL_OS_IO_FAILURE;
                         ZelWriteRegister32((u8 *)_ZelHandleToStructurePtr(h)->RegisterBase + offset, value);
                         return ZEL_SUCCESS;
                     });
        EXPECT_EQ(tavo_reset_hw_ykh8lan(hw), TAVO_E_RESET);
    };
    const auto lan_init_done = [](tavo_hw *hw) { tavo_lan_init_done_ykh8lan(hw); };
    // The global reset clears what the registers held: after it they keep
    // their reset value, 0.
    const FailedReadCase cases[] = {
        {"reset: extended configuration 3", Chipset::Wkh2, TAVO_YKH_NVM_EXT_CONFIG3, TAVO_YKH_NVM_EXT_CONFIG3, reset,
         0, 0},
        {"reset: transmit bias", Chipset::Gwq, TAVO_YKH_TX_BIAS_CONTROL, TAVO_YKH_TX_BIAS_CONTROL, reset, 0, 0},
        {"LAN init done", Chipset::Gwq, TAVO_STATUS, TAVO_STATUS, lan_init_done},
        // Last: the flag that could not be given back stays taken.
        {"reset not issued: flag give-back", Chipset::Gwq, TAVO_EXTCNF_CTRL, TAVO_EXTCNF_CTRL, unissued_reset, 2,
         kHeld, TAVO_EXTCNF_CTRL_SWFLAG},
    };
    for (const FailedReadCase &c : cases)
        Run(c);
}

// The link routines force link-up, the speed and the power-management
// timers over control and timer registers; one they cannot read is left as
// it was and its failure answered, not a link set up over cleared bits.
TEST_F(ChipsetFailedReadTest, LinkRoutinesAnswerAnUnreadableRegister)
{
    const auto fails = [](s32 (*routine)(tavo_hw *)) {
        return [routine](tavo_hw *hw) { EXPECT_EQ(routine(hw), TAVO_E_CONFIG); };
    };
    const auto k1 = [](tavo_hw *hw) { return tavo_configure_k1_ykh8lan(hw, true); };
    const auto obff_timer = [](tavo_hw *hw) { return tavo_set_obff_timer_wkh_gwq(hw, 1000); };
    const auto platform_pm = [](tavo_hw *hw) { return tavo_platform_pm_wkh_gwq(hw, true); };
    const auto k1_low_power = [](tavo_hw *hw) { return tavo_k1_workaround_gwq_lp(hw, false); };
    const auto k1_ten_megabit = [](tavo_hw *hw) {
        // The PHY reports a 10 Mb/s link with autonegotiation complete.
        hw->phy.ops.read_reg = [](tavo_hw *, u32, u16 *data) -> s32 {
            *data = 0x1040;
            return TAVO_OK;
        };
        return tavo_k1_workaround_wvq(hw);
    };
    const auto check = [](tavo_hw *hw) {
        hw->mac.get_link_status = true;
        return tavo_check_for_copper_link_ykh8lan(hw);
    };
    const auto preamble = [](tavo_hw *hw) {
        // The PHY shows a link (every bit of every register set); the FIFO's
        // preamble follows the duplex the link status shows.
        static u32 fifo_writes;
        fifo_writes = 0;
        hw->phy.ops.read_reg = [](tavo_hw *, u32, u16 *data) -> s32 {
            *data = 0xFFFF;
            return TAVO_OK;
        };
        hw->phy.ops.write_reg = [](tavo_hw *, u32 offset, u16) -> s32 {
            fifo_writes += offset == TAVO_YKH_TLSK_FIFO_CONTROL;
            return TAVO_OK;
        };
        hw->mac.get_link_status = true;
        tavo_check_for_copper_link_ykh8lan(hw);
        EXPECT_EQ(fifo_writes, 0u);
    };
    const auto latency = [](tavo_hw *hw) {
        hw->mac.max_frame_size = 1522;
        EXPECT_EQ(tavo_platform_pm_wkh_gwq(hw, true), TAVO_E_CONFIG);
    };
    const auto lock_loss = [](tavo_hw *hw) {
        // Link up and the PCS lock lost in every round: gigabit is disabled.
        hw->family_data.ykh8lan.tlsk_lock_loss_fix_on = true;
        hw->phy.ops.read_reg = [](tavo_hw *, u32, u16 *data) -> s32 {
            *data = 0xFFFF;
            return TAVO_OK;
        };
        hw->phy.ops.reset = [](tavo_hw *) -> s32 { return TAVO_OK; };
        EXPECT_EQ(tavo_tlsk_lock_loss_workaround_ykh8lan(hw), TAVO_E_PHY);
    };
    const auto check_linked = [](tavo_hw *hw) {
        // The PHY shows a link (every bit of every register set).
        hw->phy.ops.read_reg = [](tavo_hw *, u32, u16 *data) -> s32 {
            *data = 0xFFFF;
            return TAVO_OK;
        };
        hw->mac.get_link_status = true;
        EXPECT_EQ(tavo_check_for_copper_link_ykh8lan(hw), TAVO_E_CONFIG);
    };
    const FailedReadCase cases[] = {
        {"link check: inter-packet gap for the speed", Chipset::Wkh2, TAVO_YKH_TX_IPG, TAVO_YKH_TX_IPG,
         check_linked},
        {"link check: K1 off from the analog configuration", Chipset::Twq, TAVO_YKH_PCIE_ANALOG_CONFIG,
         TAVO_YKH_NVM_EXT_CONFIG6, fails(check), 0, kHeld | TAVO_YKH_NVM_EXT_CONFIG6_K1_OFF},
        {"link check: preamble over an unreadable duplex", Chipset::Wkh, TAVO_STATUS, TAVO_STATUS, preamble},
        {"K1, low power: link status", Chipset::Twq, TAVO_STATUS, TAVO_YKH_NVM_EXT_CONFIG6, fails(k1_low_power)},
        {"platform power: receive buffer for the latency", Chipset::Gwq, TAVO_YKH_PBA, TAVO_YKH_LTR_VALUES,
         latency},
        {"lock loss: power control", Chipset::Ykh8, TAVO_YKH_PHY_POWER_CONTROL, TAVO_YKH_PHY_POWER_CONTROL,
         lock_loss},
        {"link check: beacon", Chipset::Gwq, TAVO_YKH_NVM_EXT_CONFIG4, TAVO_YKH_NVM_EXT_CONFIG4, fails(check)},
        {"link check: K1 off", Chipset::Twq, TAVO_YKH_NVM_EXT_CONFIG6, TAVO_YKH_NVM_EXT_CONFIG6, fails(check)},
        {"copper link: device control", Chipset::Ykh8, TAVO_CTRL, TAVO_CTRL, fails(tavo_setup_copper_link_ykh8lan)},
        {"copper link, generation 24: device control", Chipset::Gwq, TAVO_CTRL, TAVO_CTRL,
         fails(tavo_setup_copper_link_wkh_gwq)},
        {"K1: device control", Chipset::Wkh, TAVO_CTRL, TAVO_CTRL, fails(k1)},
        {"K1: extended control", Chipset::Wkh, TAVO_CTRL_EXT, TAVO_CTRL_EXT, fails(k1)},
        {"K1, low power: extended configuration 6", Chipset::Twq, TAVO_YKH_NVM_EXT_CONFIG6,
         TAVO_YKH_NVM_EXT_CONFIG6, fails(k1_low_power)},
        {"K1, 10 Mb/s: beacon", Chipset::Wkh2, TAVO_YKH_NVM_EXT_CONFIG4, TAVO_YKH_NVM_EXT_CONFIG4,
         fails(k1_ten_megabit)},
        {"OBFF timer", Chipset::Gwq, TAVO_YKH_OBFF_CONTROL, TAVO_YKH_OBFF_CONTROL, fails(obff_timer)},
        {"platform power: OBFF threshold", Chipset::Gwq, TAVO_YKH_OBFF_THRESHOLD, TAVO_YKH_OBFF_THRESHOLD,
         fails(platform_pm)},
        {"platform power: OBFF control", Chipset::Twq, TAVO_YKH_OBFF_CONTROL, TAVO_YKH_OBFF_CONTROL,
         fails(platform_pm)},
    };
    for (const FailedReadCase &c : cases)
        Run(c);
}

// The jumbo workaround turns CRC stripping and the filter's jumbo mode on
// and off, and the low-power link-up its power control bits: a receive
// control, filter word or power control that cannot be read is left as it
// was (receive enable, promiscuous and the other power bits with it) and
// the failure answered.
TEST_F(ChipsetFailedReadTest, JumboAndLowPowerLinkUpAnswerAnUnreadableRegister)
{
    const auto fails = [](s32 (*routine)(tavo_hw *, bool), bool on) {
        return [routine, on](tavo_hw *hw) { EXPECT_EQ(routine(hw, on), TAVO_E_CONFIG); };
    };
    const FailedReadCase cases[] = {
        {"jumbo on: receive control", Chipset::Wkh2, TAVO_YKH_RCTL, TAVO_YKH_RCTL,
         fails(tavo_wvq_jumbo_workaround_ykh8lan, true)},
        {"jumbo off: receive control", Chipset::Gwq, TAVO_YKH_RCTL, TAVO_YKH_RCTL,
         fails(tavo_wvq_jumbo_workaround_ykh8lan, false)},
        {"jumbo on: filter debug", Chipset::Wkh2, TAVO_YKH_FILTER_DEBUG, TAVO_YKH_FILTER_DEBUG,
         fails(tavo_wvq_jumbo_workaround_ykh8lan, true)},
        {"jumbo off: filter debug", Chipset::Twq, TAVO_YKH_FILTER_DEBUG, TAVO_YKH_FILTER_DEBUG,
         fails(tavo_wvq_jumbo_workaround_ykh8lan, false)},
        {"D0 low power on", Chipset::Wkh, TAVO_YKH_PHY_POWER_CONTROL, TAVO_YKH_PHY_POWER_CONTROL,
         fails(tavo_set_d0_lplu_state_ykh8lan, true)},
        {"D0 low power off", Chipset::Gwq, TAVO_YKH_PHY_POWER_CONTROL, TAVO_YKH_PHY_POWER_CONTROL,
         fails(tavo_set_d0_lplu_state_ykh8lan, false)},
        {"D3 low power off", Chipset::Wkh, TAVO_YKH_PHY_POWER_CONTROL, TAVO_YKH_PHY_POWER_CONTROL,
         fails(tavo_set_d3_lplu_state_ykh8lan, false)},
        {"D3 low power on", Chipset::Twq, TAVO_YKH_PHY_POWER_CONTROL, TAVO_YKH_PHY_POWER_CONTROL,
         [](tavo_hw *hw) {
             hw->phy.advertised_speeds = 0x2F;
             EXPECT_EQ(tavo_set_d3_lplu_state_ykh8lan(hw, true), TAVO_E_CONFIG);
         }},
    };
    for (const FailedReadCase &c : cases)
        Run(c);
}

// The OEM bits, the SMBus address and the LED configuration the PHY is
// given are copied from the power control, the straps and the LED control,
// under the extended configuration's say: when those cannot be read the PHY
// register keeps what it held (no gigabit enabled, no address 0 marked
// valid, no LEDs switched off) and the failure is answered. LED on and off
// write the configuration as the link state asks; unread, it is not written.
TEST_F(ChipsetFailedReadTest, PhyCopiesOfAnUnreadableRegisterAreNotWritten)
{
    constexpr u16 kPhyHeld = 0x1234;
    const struct {
        const char *name;
        u32 failed;
        u32 page, reg;
        s32 (*routine)(tavo_hw *);
        u32 skip = 0; // reads of it made before the failures (the PHY's flag)
        Chipset port = Chipset::Gwq;
    } cases[] = {
        {"OEM bits from the power control", TAVO_YKH_PHY_POWER_CONTROL, 768, 25,
         [](tavo_hw *hw) { return tavo_oem_bits_config_ykh8lan(hw, true); }},
        {"SMBus address from the straps", TAVO_YKH_HW_STRAPS, 768, 26, tavo_write_smbus_addr},
        {"LED configuration from the LED control", TAVO_LEDCTL, 768, 30, tavo_sw_lcd_config_ykh8lan},
        {"LED configuration under the extended configuration", TAVO_EXTCNF_CTRL, 768, 30,
         tavo_sw_lcd_config_ykh8lan, 2},
        {"OEM bits under the extended configuration", TAVO_EXTCNF_CTRL, 768, 25,
         [](tavo_hw *hw) { return tavo_oem_bits_config_ykh8lan(hw, true); }, 2, Chipset::Wkh},
        {"LED on over an unreadable link state", TAVO_STATUS, 768, 30,
         [](tavo_hw *hw) {
             hw->mac.led_config_mode2 = 0x0002; // LED 0 follows link-up
             return tavo_led_on_wkhlan(hw);
         }},
        {"LED off over an unreadable link state", TAVO_STATUS, 768, 30, tavo_led_off_wkhlan},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithFailingReads(c.port);
        regs().Poke(TAVO_EXTCNF_CTRL, 0);
        regs().Poke(TAVO_YKH_NVM_EXT_CONFIG, TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG);
        regs().Poke(TAVO_YKH_EXT_CONFIG_SIZE, 1u << TAVO_YKH_EXT_CONFIG_SIZE_LENGTH_SHIFT);
        phy().PokePageRegister(c.page, c.reg, kPhyHeld);
        model().injected_faults().FailRegisters(0, c.failed, c.failed + 3, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery, c.skip);
        EXPECT_EQ(c.routine(&hw_), TAVO_E_CONFIG);
        model().injected_faults().Clear();
        // A flag whose give-back could not be read stays taken.
        regs().Poke(TAVO_EXTCNF_CTRL, 0);
        EXPECT_EQ(phy().PageRegister(c.page, c.reg), kPhyHeld);
        Close();
    }
}

// The LED words start from the LED control, and management firmware is
// judged by the firmware state: an LED control that cannot be read leaves
// the words as they were (not every LED set to 0), and an unreadable
// firmware state counts as managed, so that nothing is taken from firmware
// that may be running.
TEST_F(ChipsetFailedReadTest, LedWordsAndManagementModeAreNotTakenFromAnUnreadableRegister)
{
    OpenWithFailingReads(Chipset::Gwq);
    hw_.mac.led_config_default = hw_.mac.led_config_mode1 = hw_.mac.led_config_mode2 = 0x1234;
    model().injected_faults().FailRegisters(0, TAVO_LEDCTL, TAVO_LEDCTL + 3, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    EXPECT_EQ(tavo_id_led_init_wkhlan(&hw_), TAVO_E_CONFIG);
    model().injected_faults().Clear();
    EXPECT_EQ(hw_.mac.led_config_default, 0x1234u);
    EXPECT_EQ(hw_.mac.led_config_mode1, 0x1234u);
    EXPECT_EQ(hw_.mac.led_config_mode2, 0x1234u);
    Close();

    const struct {
        Chipset port;
        bool (*check)(tavo_hw *);
    } checks[] = {{Chipset::Ykh8, tavo_check_mng_mode_ykh8lan}, {Chipset::Gwq, tavo_check_mng_mode_wkhlan}};
    for (const auto &c : checks) {
        OpenWithFailingReads(c.port);
        regs().Poke(TAVO_FWSM, 0);
        model().injected_faults().FailRegisters(0, TAVO_FWSM, TAVO_FWSM + 3, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery);
        EXPECT_TRUE(c.check(&hw_)) << (int)c.port;
        model().injected_faults().Clear();
        Close();
    }
}

// A shared receive address is written only where the firmware state leaves
// it writable, the jumbo set-up seeds the filter with each valid address's
// CRC, and the flash's bank size is strapped: from a register that cannot be
// read none of them is taken, nothing is written and the failure answered.
TEST_F(ChipsetFailedReadTest, AddressesAndFlashSizeAreNotTakenFromAnUnreadableRegister)
{
    const auto shared_address = [](tavo_hw *hw) {
        u8 address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
        EXPECT_EQ(tavo_rar_set_wkh_gwq(hw, address, 1), TAVO_E_CONFIG);
    };
    const auto jumbo = [this](tavo_hw *hw) {
        regs().Poke(TAVO_RA + 4, TAVO_RAH_AV | 0x5544);
        EXPECT_EQ(tavo_wvq_jumbo_workaround_ykh8lan(hw, true), TAVO_E_CONFIG);
    };
    const auto bank_size = [](tavo_hw *hw) {
        hw->nvm.flash_bank_words = 0x1234;
        EXPECT_EQ(tavo_init_nvm_params_ykh8lan(hw), TAVO_E_CONFIG);
        EXPECT_EQ(hw->nvm.flash_bank_words, 0x1234u);
    };
    const FailedReadCase cases[] = {
        {"shared address: firmware lock", Chipset::Gwq, TAVO_FWSM, TAVO_YKH_SHRA_GWQ, shared_address},
        {"jumbo seed: address low", Chipset::Wkh2, TAVO_RA, TAVO_YKH_RX_ADDR_CRC, jumbo},
        {"jumbo seed: address high", Chipset::Wkh2, TAVO_RA + 4, TAVO_YKH_FILTER_DEBUG, jumbo},
        {"flash bank size: straps", Chipset::Twq, TAVO_YKH_HW_STRAPS, TAVO_YKH_HW_STRAPS, bank_size},
    };
    for (const FailedReadCase &c : cases)
        Run(c);

    // The PHY's wake-up copy of an address that cannot be read is kept.
    OpenWithFailingReads(Chipset::Gwq);
    u8 address[6] = {0x02, 0x5A, 0x1E, 0x00, 0x19, 0x42};
    ASSERT_EQ(tavo_rar_set(&hw_, address, 0), TAVO_OK);
    tavo_copy_rx_addrs_to_phy_ykh8lan(&hw_);
    model().injected_faults().FailRegisters(0, TAVO_RA, TAVO_RA + 7, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    tavo_copy_rx_addrs_to_phy_ykh8lan(&hw_);
    model().injected_faults().Clear();
    EXPECT_EQ(phy().Wakeup(16), 0x5A02);
    EXPECT_EQ(phy().Wakeup(17), 0x001E);
    EXPECT_EQ(phy().Wakeup(18), 0x4219);
    EXPECT_EQ(phy().Wakeup(19), 0x8000);
    Close();
}

// The first generations' configuration-done wait runs the PHY's init script
// on a part without an NVM; an EECD that cannot be read does not say the NVM
// is absent, and a script run over a configured PHY would undo its set-up.
TEST_F(ChipsetFailedReadTest, UnreadableEecdRunsNoPhyScript)
{
    static u32 phy_writes;
    phy_writes = 0;
    OpenWithFailingReads(Chipset::Ykh8);
    ASSERT_LE(hw_.mac.type, tavo_ykh9lan);
    hw_.phy.type = tavo_phy_zgq_3;
    hw_.phy.ops.write_reg = [](tavo_hw *, u32, u16) -> s32 {
        phy_writes++;
        return TAVO_OK;
    };
    model().injected_faults().FailRegisters(0, TAVO_EECD, TAVO_EECD + 3, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    tavo_get_cfg_done_ykh8lan(&hw_);
    model().injected_faults().Clear();
    EXPECT_EQ(phy_writes, 0u);
    Close();
}

} // namespace
} // namespace zkt::test
