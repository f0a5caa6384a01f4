// The ZQ61 family (ZQ61, ZQ67 and their second revisions) with the
// integrated ZGQ PHY: parameter set-ups and installer, reset and
// initialisation, the PHY script with its fused-trim correction, copper link
// set-up and link check with the DSP and FFE adjustments, cable length from
// the AGC registers, low-power link-up, LEDs, the TTL workaround and the
// ZQ67 transmit-FIFO wrap workaround.
#include <iterator>
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"

namespace {

// Runs one controller family through operation tables: tavo_init_function_pointers_zq61 installs
// three init_params hooks, and these fill in the MAC, NVM and PHY tables that lead to most of the
// code here. What must outlast a call is kept in family_data.zq61: the DSP and FFE states, the TTL
// counter, the saved PHY register 20 and a software copy of the transmit FIFO head. Link set-up
// picks the starting DSP state, and the link check tunes the PHY on link up and undoes that on
// link loss. tavo_init_hw_zq61 must run before the FIFO workaround, which needs the start and size
// it works out.
constexpr u32 kTctlEnable = 0x00000002u;
constexpr u32 kPba = 0x01000u;
constexpr u32 kTdfh = 0x03410u, kTdft = 0x03418u, kTdfhs = 0x03420u, kTdfts = 0x03428u;
constexpr u32 kTdh = 0x03810u, kTdt = 0x03818u;
constexpr u32 kTavoZq61Txdctl = 0x03828u;
constexpr u32 kTavoZq61MancArpEnable = 0x00002000u;
constexpr u32 kEecdMicrowireSize = 0x00000200u; // bit 9
constexpr u32 kEecdSpiWidth = 0x00000400u;      // bit 10
constexpr u32 kEecdSpi = 0x00002000u;           // bit 13
// The clear mask empties bits 8 to 11 and the set mask puts 3 there. Bits 24 to 26 of the set mask
// lie outside the clear mask, so they are only ORed in.
constexpr u32 kLedControlClear = 0x00000F00u;
constexpr u32 kLedControlSet = 0x07000300u;

// ZGQ registers (page << 5 | register where above 31).
constexpr u32 kPhyControl = 0;
constexpr u32 kPhyLpAbility = 5;
constexpr u32 kPhyLpExpansion = 6;
constexpr u32 kPhyGigabitStatus = 10;
constexpr u32 kZgqPortConfig = 16;
constexpr u32 kZgqPhyControl = 20; // bit 4 D3 low-power link-up on types 10 and 12
constexpr u32 kZgqFfe = 0x1F35;
constexpr u32 kZgqTtl = 0x1F33;
constexpr u32 kZgqAnalogPower = 0x2F5B;
constexpr u16 kFfeNormal = 0x002A;
constexpr u16 kFfeActive = 0x0069;
// Both arrays address the same four pages: 0x1172 is page 0x8B register 0x12, and 0x1171 is
// register 0x11 of that page.
constexpr u32 kAgcRegisters[] = {0x1172, 0x1272, 0x1472, 0x1872};
constexpr u32 kDspRegisters[] = {0x1171, 0x1271, 0x1471, 0x1871};

// Link up at 1000 with a minimum cable length of 50 or more moves armed to active, and link loss
// moves active back to armed. The link code leaves disabled alone.
constexpr u32 kDspDisabled = 0, kDspArmed = 1, kDspActive = 2;

// Cable lengths in metres by AGC index, as index ranges.
struct CableRange {
    // Inclusive upper index. A range starts one past the previous row's last, so the rows must
    // stay in ascending order.
    u8 last;
    u8 length;
};
// Index 23 gives 10 m and index 24 already gives 20 m, from the row that ends at 28.
constexpr CableRange tavo_zgq_cable_length_table[] = {{16, 5},  {23, 10}, {28, 20},  {35, 25},   {39, 30},
                                                       {48, 40}, {55, 50}, {64, 60},  {70, 70},   {76, 80},
                                                       {85, 90}, {99, 100}, {117, 110}, {127, 120}};

tavo_dev_spec_zq61 &State(tavo_hw *hw)
{
    return hw->family_data.zq61;
}

// The first revisions: they take the long PHY script, an extra PHY reset, the LED override and the
// TTL workaround, and their DSP adjustment stays disabled at link set-up.
bool IsType9Or11(const tavo_hw *hw)
{
    return hw->mac.type == tavo_zq61 || hw->mac.type == tavo_zq67;
}

// The second revisions, which switch D3 low-power link-up through PHY register 20 rather than the
// generic routine.
bool IsType10Or12(const tavo_hw *hw)
{
    return hw->mac.type == tavo_zq61_b || hw->mac.type == tavo_zq67_b;
}

void SetLedControl(tavo_hw *hw)
{
    tavo_modify_reg(hw, TAVO_LEDCTL, kLedControlClear, kLedControlSet);
}

// Writes around a DSP change: the analog power register held at 3 and the
// PHY restarted at 1000 full forced, then autonegotiation again.
struct AnalogHold {
    tavo_hw *hw;
    u16 saved = 0;
    // A constructor cannot return a result, so callers must check this before they touch any
    // register under the hold.
    s32 status = TAVO_OK;
    explicit AnalogHold(tavo_hw *h) : hw(h)
    {
        status = tavo_read_phy_reg(hw, kZgqAnalogPower, &saved);
        if (status != TAVO_OK)
            return;
        status = tavo_write_phy_reg(hw, kZgqAnalogPower, 0x0003);
        if (status != TAVO_OK)
            return;
        tavo_msec_delay(20);
        status = tavo_write_phy_reg(hw, kPhyControl, 0x0140);
    }
    // Leaves the hold in reverse: autonegotiation is restarted first, then the analog register
    // gets its saved value back. There is no destructor, so the caller has to call this once its
    // writes are done.
    s32 End()
    {
        s32 result = tavo_write_phy_reg(hw, kPhyControl, 0x3300);
        if (result != TAVO_OK)
            return result;
        tavo_msec_delay(20);
        return tavo_write_phy_reg(hw, kZgqAnalogPower, saved);
    }
};

// Only fills in fields and pointers and touches no register, so it can run before the hardware is
// reset.
s32 tavo_init_mac_params_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.media_type = tavo_media_type_copper;
    hw->mac.mcast_table_size = 128;
    // tavo_init_hw_zq61 passes this count to the receive-address initialisation.
    hw->mac.rx_addr_count = 15;
    hw->mac.mng_firmware_present = true;
    tavo_mac_operations &mac = hw->mac.ops;
    mac.get_bus_info = tavo_get_bus_info_pci_generic;
    mac.set_lan_id = tavo_set_lan_id_single_port;
    mac.reset_hw = tavo_reset_hw_zq61;
    mac.init_hw = tavo_init_hw_zq61;
    mac.setup_link = tavo_setup_link_generic;
    mac.setup_physical_interface = tavo_setup_copper_link_zq61;
    mac.check_for_link = tavo_check_for_link_zq61;
    mac.get_link_up_info = tavo_get_link_up_info_zq61;
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.write_vfta = tavo_write_vfta_generic;
    mac.clear_vfta = tavo_clear_vfta_generic;
    mac.id_led_init = tavo_id_led_init_generic;
    mac.led_on = tavo_led_on_generic;
    mac.led_off = tavo_led_off_generic;
    mac.setup_led = tavo_setup_led_zq61;
    mac.cleanup_led = tavo_cleanup_led_zq61;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_zq61;
    return TAVO_OK;
}

s32 tavo_init_nvm_params_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The EEPROM's kind (SPI or Microwire) and size come from its control: one
    // that could not be read decides nothing (it is not taken as a small
    // Microwire part).
    u32 eecd = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd))
        return TAVO_E_NVM;
    bool spi;
    // An override fixes the kind of part and patches the size bit in the local copy only. The code
    // below can then test the same bit whether it was forced or read, and the register itself is
    // not written.
    switch (hw->nvm.override) {
    case tavo_nvm_override_spi_small:
        eecd &= ~kEecdSpiWidth;
        spi = true;
        break;
    case tavo_nvm_override_spi_large:
        eecd |= kEecdSpiWidth;
        spi = true;
        break;
    case tavo_nvm_override_microwire_small:
        eecd &= ~kEecdMicrowireSize;
        spi = false;
        break;
    case tavo_nvm_override_microwire_large:
        eecd |= kEecdMicrowireSize;
        spi = false;
        break;
    default:
        // Without an override bit 13 chooses between SPI and Microwire, and the size bits stay as
        // read.
        spi = (eecd & kEecdSpi) != 0;
        break;
    }
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.acquire = tavo_acquire_nvm_generic;
    nvm.release = tavo_release_nvm_generic;
    nvm.update = tavo_update_nvm_checksum_generic;
    nvm.validate = tavo_validate_nvm_checksum_generic;
    nvm.valid_led_default = tavo_valid_led_default_generic;
    if (spi) {
        const bool wide = (eecd & kEecdSpiWidth) != 0;
        hw->nvm.type = tavo_nvm_eeprom_spi;
        hw->nvm.address_width = wide ? 16 : 8;
        hw->nvm.page_size = wide ? 32 : 8;
        hw->nvm.delay_usec = 1;
        hw->nvm.opcode_width = 8;
        // A provisional size, large enough to contain word 0x12, which is read below. It also
        // stands as the final size when that word's size field is 0.
        hw->nvm.word_size = 64;
        nvm.read = tavo_read_nvm_spi;
        nvm.write = tavo_write_nvm_spi;
        // The size word tells the part's real size.
        u16 size_word = 0;
        // The type, widths, delay and acquire hooks are set before this read, because it already
        // goes through the part being described.
        const s32 status = tavo_read_nvm_spi(hw, 0x12, 1, &size_word);
        if (status != TAVO_OK)
            return status;
        const u32 size = (size_word >> 10) & 0x7;
        // The three-bit field is a power of two offset by 7: a size word of 0x0800 gives field 2
        // and 512 words. The largest field, 7, gives 16384, which still fits in 16 bits.
        if (size)
            hw->nvm.word_size = (u16)(1u << (size + 7));
    } else {
        const bool large = (eecd & kEecdMicrowireSize) != 0;
        hw->nvm.type = tavo_nvm_eeprom_microwire;
        // The address width matches the word count: 8 bits reach 256 words and 6 bits reach 64.
        hw->nvm.address_width = large ? 8 : 6;
        hw->nvm.word_size = large ? 256 : 64;
        hw->nvm.delay_usec = 50;
        hw->nvm.opcode_width = 3;
        nvm.read = tavo_read_nvm_microwire;
        nvm.write = tavo_write_nvm_microwire;
    }
    return TAVO_OK;
}

s32 tavo_init_phy_params_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.addr = 1;
    hw->phy.autoneg_speed_mask = 0x2F;
    hw->phy.reset_delay_usec = 10000;
    hw->phy.type = tavo_phy_zgq;
    tavo_phy_operations &phy = hw->phy.ops;
    phy.check_polarity = tavo_check_polarity_zgq;
    phy.force_speed_duplex = tavo_phy_force_speed_duplex_zgq;
    phy.get_cable_length = tavo_get_cable_length_zgq_zq61;
    phy.get_cfg_done = tavo_get_cfg_done_generic;
    phy.get_info = tavo_get_phy_info_zgq;
    // Has to come before tavo_get_phy_id below, which needs working register access to identify
    // the PHY.
    tavo_set_phy_access_zq61(hw);
    phy.reset = tavo_phy_hw_reset_zq61;
    phy.set_d3_lplu_state = tavo_set_d3_lplu_state_zq61;
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper_zq61;
    const s32 status = tavo_get_phy_id(hw);
    if (status != TAVO_OK)
        return status;
    // Any other PHY id fails the set-up, even though the operation table has been filled in by
    // then.
    return hw->phy.id == TAVO_PHY_ID_ZGQ_2 ? TAVO_OK : TAVO_E_PHY;
}

} // namespace

// No PHY semaphore on this family: acquire and release stay the null
// operations.
void tavo_set_phy_access_zq61(tavo_hw *hw)
{
    hw->phy.ops.read_reg = tavo_read_phy_reg_zgq;
    hw->phy.ops.write_reg = tavo_write_phy_reg_zgq;
}

// ---- Switches ----

void tavo_set_dsp_config_zq61(tavo_hw *hw, u32 state)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type != tavo_phy_zgq) {
        TAVO_DEBUGOUT("%s: Supported only on ZGQ (Rev 1) PHY.\n");
        return;
    }
    // Stored without a range check. tavo_setup_copper_link_zq61 overwrites it, so a value set here
    // lasts only until the next link set-up.
    State(hw).dsp_config_state = state;
}

u32 tavo_get_dsp_config_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type != tavo_phy_zgq) {
        TAVO_DEBUGOUT("%s: Supported only on ZGQ (Rev 1) PHY.\n");
        // Also a valid state, so a caller cannot tell an unsupported PHY from a disabled
        // adjustment.
        return kDspDisabled;
    }
    return State(hw).dsp_config_state;
}

void tavo_set_ffe_config_zq61(tavo_hw *hw, u32 state)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type != tavo_phy_zgq) {
        TAVO_DEBUGOUT("%s: Supported only on ZGQ (Rev 1) PHY.\n");
        return;
    }
    // 0 lets the idle-error watch run on a short cable, and 1 says the stronger setting is in
    // force and is to be undone on link loss. Another value, such as 2, stops both and also
    // survives link set-up.
    State(hw).ffe_config_state = state;
}

u32 tavo_get_ffe_config_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type != tavo_phy_zgq) {
        TAVO_DEBUGOUT("%s: Supported only on ZGQ (Rev 1) PHY.\n");
        return 0;
    }
    return State(hw).ffe_config_state;
}

void tavo_init_script_state_zq61(tavo_hw *hw, bool state)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type != tavo_phy_zgq) {
        TAVO_DEBUGOUT("%s: Initialization script not necessary.\n");
        return;
    }
    // Read each time the script is about to run, so a change counts from the next reset on. The
    // call is ignored until phy.type is ZGQ, which tavo_init_phy_params_zq61 sets.
    State(hw).phy_init_script_enabled = state;
}

void tavo_set_ttl_workaround_state_zq61(tavo_hw *hw, bool state)
{
    TAVO_DEBUGFUNC();
    if (IsType9Or11(hw))
        State(hw).ttl_workaround_enabled = state;
}

bool tavo_ttl_workaround_enabled_zq61(tavo_hw *hw)
{
    // The type is tested again here, so the flag means nothing on the second revisions whatever it
    // holds.
    return IsType9Or11(hw) && State(hw).ttl_workaround_enabled;
}

// ---- PHY script, resets, initialisation ----

s32 tavo_phy_init_script_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // A disabled script counts as success, so the reset paths can call this without testing the
    // switch themselves.
    if (!State(hw).phy_init_script_enabled)
        return TAVO_OK;
    tavo_msec_delay(20);
    u16 saved = 0;
    const s32 status = tavo_read_phy_reg(hw, kZgqAnalogPower, &saved);
    // The same bracket as AnalogHold, written out: the analog register is held at 3 and the PHY
    // forced to 1000 full while the script's registers are written.
    tavo_write_phy_reg(hw, kZgqAnalogPower, 0x0003);
    tavo_msec_delay(20);
    tavo_write_phy_reg(hw, kPhyControl, 0x0140);
    tavo_msec_delay(5);
    if (IsType9Or11(hw)) {
        static constexpr struct {
            u32 reg;
            u16 value;
        } kScript[] = {{0x1F95, 0x0001}, {0x1F71, 0xBD21}, {0x1F79, 0x0018}, {0x1F30, 0x1600}, {0x1F31, 0x0014},
                       {0x1F32, 0x161C}, {0x1F94, 0x0003}, {0x1F96, 0x003F}, {0x2010, 0x0008}};
        // The steps are written in table order, so a new entry has to go where its register is
        // due.
        for (const auto &step : kScript)
            tavo_write_phy_reg(hw, step.reg, step.value);
    } else {
        tavo_write_phy_reg(hw, 0x1F73, 0x0099);
    }
    // In the standard control register 0x3300 includes the enable and restart bits of
    // autonegotiation, which ends the forced mode. The saved analog value follows only after the
    // wait.
    tavo_write_phy_reg(hw, kPhyControl, 0x3300);
    tavo_msec_delay(20);
    tavo_write_phy_reg(hw, kZgqAnalogPower, saved);
    if (hw->mac.type == tavo_zq67) {
        u16 fused = 0;
        tavo_read_phy_reg(hw, 0x20D1, &fused);
        // The trim is corrected only while bit 8 of this register is clear; otherwise the PHY is
        // left as it is.
        if (!(fused & 0x0100)) {
            tavo_read_phy_reg(hw, 0x20D0, &fused);
            // The trim word splits into bits 4 to 6, bits 7 to 11 and bits 12 to 15. Bits 0 to 3
            // are dropped from the value written back.
            u16 fine = fused & 0x0070;
            u16 coarse = fused & 0x0F80;
            const u16 rest = fused & 0xF000;
            // For 0x0650 fine is 0x0050 and coarse 0x0600; they become 0x0040 and 0x0580, and
            // 0x05C0 is written. For 0x0640 fine stays and coarse drops to 0x0100, giving 0x0140.
            // The masks keep a borrow from spilling into the neighbouring fields. A smaller fine
            // value passes through unchanged.
            if (fine > 0x0040) {
                fine = (u16)((fine - 0x0010) & 0x0070);
                coarse = (u16)((coarse - 0x0080) & 0x0F80);
            } else if (fine == 0x0040) {
                coarse = (u16)((coarse - 0x0500) & 0x0F80);
            }
            tavo_write_phy_reg(hw, 0x20DC, (u16)(rest | fine | coarse));
            tavo_write_phy_reg(hw, 0x20DE, 0x0002);
        }
    }
    return status;
}

s32 tavo_phy_hw_reset_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_phy_hw_reset_generic(hw);
    if (status != TAVO_OK)
        return status;
    // The PHY has just been reset, so the script's settings have to be put in again; the LED
    // override follows for the same reason.
    tavo_phy_init_script_zq61(hw);
    if (IsType9Or11(hw))
        SetLedControl(hw);
    return TAVO_OK;
}

s32 tavo_reset_hw_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The software head must follow the hardware FIFO, which starts over with the reset.
    State(hw).tx_fifo_head = 0;
    tavo_quiesce_mac_oldmac(hw, __func__);
    // Read once and used for both reset writes, so the PHY reset bit is not carried into the MAC
    // reset.
    u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    if (IsType9Or11(hw)) {
        tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_PHY_RST);
        tavo_write_flush(hw);
        tavo_msec_delay(5);
    }
    TAVO_DEBUGOUT("%s: Issuing a global reset to ZQ61/ZQ67 MAC\n");
    // Both ZQ61 revisions take the reset bit through port I/O, and the ZQ67 ones through the
    // ordinary register write.
    if (hw->mac.type == tavo_zq61 || hw->mac.type == tavo_zq61_b)
        _ZelTAVOWriteMacRegPortIo(hw->back, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    else
        tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    // The MAC needs time to come out of reset before the register accesses below.
    tavo_msec_delay(20);
    tavo_modify_reg(hw, TAVO_MANC, kTavoZq61MancArpEnable, 0);
    if (IsType9Or11(hw)) {
        // Has to follow the global reset, so that the script and the LED override are not undone
        // by it.
        tavo_phy_init_script_zq61(hw);
        SetLedControl(hw);
    }
    TAVO_DEBUGOUT("%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    // The value is thrown away: the read serves to clear interrupt causes still pending, after all
    // of them have been masked.
    tavo_read_reg(hw, TAVO_ICR);
    return TAVO_OK;
}

s32 tavo_init_hw_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // A failure here is only logged, since the controller can carry traffic without its
    // identification LED.
    if (tavo_id_led_init(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error initializing identification LED\n");
    // Gives tavo_cleanup_led_zq61 a valid value to write back even if tavo_setup_led_zq61 has not
    // run.
    s32 status = tavo_read_phy_reg(hw, kZgqPhyControl, &State(hw).phy_reg20_saved);
    if (status != TAVO_OK)
        return status;
    const u32 pba = tavo_read_reg(hw, kPba);
    // The low half of PBA becomes a FIFO pointer value and the high half a size in bytes. With
    // 0x00100030 the start is 0x30 << 7 = 0x1800 and the size 16 * 1024 = 16384.
    State(hw).tx_fifo_start = (pba & 0xFFFFu) << 7;
    State(hw).tx_fifo_size = (pba >> 16) * 1024;
    TAVO_DEBUGOUT("%s: Initializing the IEEE VLAN\n");
    tavo_clear_vfta(hw);
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    tavo_zero_mta_oldmac(hw, __func__, true);
    // The result is kept and returned at the end, so a failed link set-up does not skip the
    // descriptor control and counter steps.
    status = tavo_setup_link(hw);
    // The clear mask works out as 0x013F0000: the field in bits 16 to 21 is replaced by 1, and bit
    // 24 is set.
    tavo_modify_reg(hw, kTavoZq61Txdctl, ~0xFEC0FFFFu, 0x01010000u);
    // Comes after link set-up so that errors counted while the link was being brought up are
    // dropped.
    tavo_clear_hw_cntrs(hw);
    return status;
}

// ---- Link ----

s32 tavo_setup_copper_link_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Device control holds the link settings: one that cannot be read is not
    // written as the link-up bit over 0.
    if (!tavo_modify_reg(hw, TAVO_CTRL, 0x00000800u | 0x00001000u, TAVO_CTRL_SLU)) {
        TAVO_DEBUGOUT("%s: Device control cannot be read\n");
        return TAVO_E_CONFIG;
    }
    hw->phy.reset_disable = false;
    if (IsType9Or11(hw)) {
        // Chosen afresh at each link set-up. In this state the link check leaves the DSP registers
        // alone; the second revisions start armed instead.
        State(hw).dsp_config_state = kDspDisabled;
        hw->phy.mdix = 1;
    } else {
        State(hw).dsp_config_state = kDspArmed;
    }
    s32 status = tavo_copper_link_setup_zgq(hw);
    if (status != TAVO_OK)
        return status;
    // Back at 0, the state lets the next link up on a short cable measure its idle errors again.
    // With forced speed it is left as it was.
    if (hw->mac.autoneg && State(hw).ffe_config_state == 1)
        State(hw).ffe_config_state = 0;
    SetLedControl(hw);
    return tavo_setup_copper_link_generic(hw);
}

s32 tavo_check_for_link_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Nothing is done unless a link change is waiting to be looked at, so OK here does not mean
    // that the link is up.
    if (!hw->mac.get_link_status)
        return TAVO_OK;
    bool link = false;
    s32 status = tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (status != TAVO_OK)
        return status;
    // The flag stays set while there is no link, so each later call polls the PHY again.
    if (!link)
        return tavo_config_dsp_after_link_change_zq61(hw, false);
    hw->mac.get_link_status = false;
    tavo_check_downshift_generic(hw);
    // Forced speed stops here with TAVO_E_CONFIG although the link is up. The flag is already
    // cleared, so the next call returns OK at once.
    if (!hw->mac.autoneg)
        return TAVO_E_CONFIG;
    // The result is not used: a failed adjustment does not fail the link check.
    tavo_config_dsp_after_link_change_zq61(hw, true);
    tavo_config_collision_dist(hw);
    status = tavo_config_fc_after_link_up_generic(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error configuring flow control\n");
    return status;
}

s32 tavo_config_dsp_after_link_change_zq61(tavo_hw *hw, bool link_up)
{
    TAVO_DEBUGFUNC();
    tavo_dev_spec_zq61 &state = State(hw);
    s32 status = TAVO_OK;
    if (link_up) {
        u16 speed = 0, duplex = 0;
        status = tavo_get_speed_and_duplex(hw, &speed, &duplex);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error getting link speed and duplex\n");
            return status;
        }
        // The DSP and FFE adjustments apply to gigabit links only; at 10 or 100 the states stay as
        // they are.
        if (speed != 1000)
            return TAVO_OK;
        status = tavo_get_cable_length(hw);
        if (status != TAVO_OK)
            return status;
        // The minimum is the table length less 10, so 50 means a table length of at least 60 m,
        // that is an AGC index of 56 or more.
        if (state.dsp_config_state == kDspArmed && hw->phy.cable_length_min >= 50) {
            for (u32 reg : kDspRegisters) {
                u16 value = 0;
                if ((status = tavo_read_phy_reg(hw, reg, &value)) != TAVO_OK ||
                    (status = tavo_write_phy_reg(hw, reg, (u16)(value & 0x3FFF))) != TAVO_OK)
                    return status;
            }
            // Set only once all the registers are written. After a failure the state is still
            // armed, and the next link up starts again from the first register.
            state.dsp_config_state = kDspActive;
        }
        if (state.ffe_config_state != 0 || hw->phy.cable_length_min >= 50)
            return TAVO_OK;
        // Short cable: watch the idle errors; many of them call for the
        // stronger FFE setting.
        u16 idle = 0;
        // The low byte of this register counts idle errors and clears when read, so this first
        // read discards what built up before the watch.
        if ((status = tavo_read_phy_reg(hw, kPhyGigabitStatus, &idle)) != TAVO_OK)
            return status;
        u32 sum = 0;
        u32 passes = 20;
        // A quiet link is watched for 20 passes of about 1 ms. The first error stretches the watch
        // to 100 passes, and more than 5 errors in total switch the setting: 2 errors on one pass
        // and 4 on a later one make 6 and end it there.
        for (u32 pass = 0; pass < passes; pass++) {
            tavo_usec_delay(1000);
            if ((status = tavo_read_phy_reg(hw, kPhyGigabitStatus, &idle)) != TAVO_OK)
                return status;
            sum += idle & 0xFF;
            if (sum > 5) {
                state.ffe_config_state = 1;
                return tavo_write_phy_reg(hw, kZgqFfe, kFfeActive);
            }
            if (sum)
                passes = 100;
        }
        return TAVO_OK;
    }
    // Link loss: only what link up changed is undone, as the two states record it.
    if (state.dsp_config_state == kDspActive) {
        AnalogHold hold(hw);
        if (hold.status != TAVO_OK)
            return hold.status;
        for (u32 reg : kDspRegisters) {
            u16 value = 0;
            // Clears bit 14 and sets bit 15, keeping the rest: 0x1234 becomes 0x9234.
            if ((status = tavo_read_phy_reg(hw, reg, &value)) != TAVO_OK ||
                (status = tavo_write_phy_reg(hw, reg, (u16)((value & 0x3FFF) | 0x8000))) != TAVO_OK)
                return status;
        }
        if ((status = hold.End()) != TAVO_OK)
            return status;
        // Armed again only after the hold has ended without error, so a failed attempt is repeated
        // on the next check without link.
        state.dsp_config_state = kDspArmed;
    }
    if (state.ffe_config_state == 1) {
        // A hold of its own, since the FFE state can be 1 while the DSP state is not active.
        AnalogHold hold(hw);
        if (hold.status != TAVO_OK)
            return hold.status;
        if ((status = tavo_write_phy_reg(hw, kZgqFfe, kFfeNormal)) != TAVO_OK)
            return status;
        if ((status = hold.End()) != TAVO_OK)
            return status;
        state.ffe_config_state = 0;
    }
    return status;
}

u16 tavo_zgq_cable_length_zq61(u32 index)
{
    for (const CableRange &range : tavo_zgq_cable_length_table) {
        if (index <= range.last)
            return range.length;
    }
    // Only an index above 127 gets here, and it is given the longest length.
    return tavo_zgq_cable_length_table[std::size(tavo_zgq_cable_length_table) - 1].length;
}

s32 tavo_get_cable_length_zgq_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // 128 is above the largest reading accepted, 126, so the first register always replaces it.
    u16 min_agc = 128, sum = 0;
    for (u32 reg : kAgcRegisters) {
        u16 reading = 0;
        const s32 status = tavo_read_phy_reg(hw, reg, &reading);
        if (status != TAVO_OK)
            return status;
        const u16 value = reading >> 7;
        // One reading out of range fails the whole measurement, and the cable fields keep their
        // earlier values.
        if (value == 0 || value > 126)
            return TAVO_E_PHY;
        sum = (u16)(sum + value);
        if (value < min_agc)
            min_agc = value;
    }
    // From a sum of 200, an average of 50, all four readings are averaged; below that the lowest
    // is left out. 60, 60, 60 and 40 add up to 220 and give 55. 30, 30, 33 and 20 add up to 113
    // and give (113 - 20) / 3 = 31.
    const u32 index = sum >= 200 ? sum >> 2 : (u32)(sum - min_agc) / 3;
    const u16 length = tavo_zgq_cable_length_zq61(index);
    // The range is 10 m either side, stopped at 0. Index 31 means 25 m, so 15 to 35; a 5 m entry
    // gives 0 to 15 and a middle value of 7.
    hw->phy.cable_length_min = length > 10 ? (u16)(length - 10) : 0;
    hw->phy.cable_length_max = (u16)(length + 10);
    hw->phy.cable_length = (u16)((hw->phy.cable_length_min + hw->phy.cable_length_max) / 2);
    return TAVO_OK;
}

s32 tavo_set_d3_lplu_state_zq61(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    if (!IsType10Or12(hw))
        return tavo_set_d3_lplu_state_generic(hw, active);
    u16 value = 0;
    s32 status = tavo_read_phy_reg(hw, kZgqPhyControl, &value);
    if (status != TAVO_OK)
        return status;
    if (active) {
        const u16 advertised = hw->phy.advertised_speeds;
        // Low-power link-up is switched on for these three advertised sets only. With another set
        // the call succeeds and changes nothing.
        if (advertised != 0x0003 && advertised != 0x000F && advertised != 0x002F)
            return TAVO_OK;
        if ((status = tavo_write_phy_reg(hw, kZgqPhyControl, (u16)(value | 0x0010))) != TAVO_OK)
            return status;
        if ((status = tavo_read_phy_reg(hw, kZgqPortConfig, &value)) != TAVO_OK)
            return status;
        // Bit 7 is the smart-speed bit handled below; it is cleared whenever low-power link-up
        // goes on.
        return tavo_write_phy_reg(hw, kZgqPortConfig, (u16)(value & ~0x0080));
    }
    if ((status = tavo_write_phy_reg(hw, kZgqPhyControl, (u16)(value & ~0x0010))) != TAVO_OK)
        return status;
    // Only 1 (on) and 2 (off) decide the smart-speed bit. With another value it stays as the PHY
    // has it.
    if (hw->phy.smart_speed != 1 && hw->phy.smart_speed != 2)
        return TAVO_OK;
    if ((status = tavo_read_phy_reg(hw, kZgqPortConfig, &value)) != TAVO_OK)
        return status;
    value = hw->phy.smart_speed == 1 ? (u16)(value | 0x0080) : (u16)(value & ~0x0080);
    return tavo_write_phy_reg(hw, kZgqPortConfig, value);
}

s32 tavo_get_link_up_info_zq61(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_get_speed_and_duplex_copper_generic(hw, speed, duplex);
    // The duplex mode needs a second look only after a downshift; otherwise the generic answer
    // stands.
    if (status != TAVO_OK || !hw->phy.speed_downshifted)
        return status;
    u16 expansion = 0;
    if ((status = tavo_read_phy_reg(hw, kPhyLpExpansion, &expansion)) != TAVO_OK)
        return status;
    // Bit 0 says whether the partner can autonegotiate. If it cannot, its ability register is not
    // consulted and the link is reported as half duplex.
    if (expansion & 0x0001) {
        u16 partner = 0;
        if ((status = tavo_read_phy_reg(hw, kPhyLpAbility, &partner)) != TAVO_OK)
            return status;
        // The reported duplex stands if the partner offers full duplex at this speed, or if the
        // speed is neither 10 nor 100. At 100 with a partner value of 0x0081, bit 8 is clear and
        // half is reported.
        if ((*speed == 100 && (partner & 0x0100)) || (*speed == 10 && (partner & 0x0040)) ||
            (*speed != 10 && *speed != 100))
            return status;
    }
    *duplex = 1; // half
    return status;
}

// ---- Power, LEDs, counters ----

void tavo_power_down_phy_copper_zq61(tavo_hw *hw)
{
    tavo_power_down_phy_copper_mng(hw);
}

s32 tavo_setup_led_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Saved afresh at each set-up, so each one should be followed by a clean-up: a second set-up
    // in a row would save the value with bit 5 already cleared.
    s32 status = tavo_read_phy_reg(hw, kZgqPhyControl, &State(hw).phy_reg20_saved);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_phy_reg(hw, kZgqPhyControl, (u16)(State(hw).phy_reg20_saved & ~0x0020));
    if (status != TAVO_OK)
        return status;
    tavo_write_reg(hw, TAVO_LEDCTL, hw->mac.led_config_mode1);
    return TAVO_OK;
}

s32 tavo_cleanup_led_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Needs a value saved by tavo_init_hw_zq61 or tavo_setup_led_zq61, as the whole register is
    // written back.
    const s32 status = tavo_write_phy_reg(hw, kZgqPhyControl, State(hw).phy_reg20_saved);
    if (status != TAVO_OK)
        return status;
    tavo_write_reg(hw, TAVO_LEDCTL, hw->mac.led_config_default);
    return TAVO_OK;
}

void tavo_clear_hw_cntrs_zq61(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_family_counters(hw, TAVO_COUNTERS_ZQ6X);
}

// ---- ZQ67 workarounds ----

s32 tavo_zgq_ttl_workaround_zq67(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!tavo_ttl_workaround_enabled_zq61(hw))
        return TAVO_OK;
    tavo_dev_spec_zq61 &state = State(hw);
    bool link = false;
    s32 status = tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (status != TAVO_OK)
        return status;
    if (link) {
        // A count of 0 means no attempt is under way, so a steady link costs no register write.
        if (state.ttl_workaround_count == 0)
            return TAVO_OK;
        state.ttl_workaround_count = 0;
        return tavo_write_phy_reg(hw, kZgqTtl, 0);
    }
    if (state.ttl_workaround_count == 0) {
        u16 expansion = 0;
        if ((status = tavo_read_phy_reg(hw, kPhyLpExpansion, &expansion)) != TAVO_OK)
            return status;
        if (!(expansion & 0x0010)) // no parallel-detection fault
            return TAVO_OK;
        state.ttl_workaround_count = 1;
    }
    if (state.ttl_workaround_count > 10) {
        state.ttl_workaround_count = 0;
        return tavo_write_phy_reg(hw, kZgqTtl, 0);
    }
    // Each call makes one step: counts 1 to 10 write 2, 0, 2, 0 and so on. The call that finds 11
    // writes 0 and ends the round, and a new one starts only if the fault bit is seen again.
    status = tavo_write_phy_reg(hw, kZgqTtl, (state.ttl_workaround_count & 1) ? 2 : 0);
    state.ttl_workaround_count++;
    return status;
}

void tavo_update_tx_fifo_head_zq67(tavo_hw *hw, u32 length)
{
    if (hw->mac.type != tavo_zq67)
        return;
    tavo_dev_spec_zq61 &state = State(hw);
    // A packet takes its length plus 16 bytes, rounded up to a multiple of 16: 60 gives 76, which
    // becomes 80. The head moves by that amount and wraps at the FIFO size.
    state.tx_fifo_head += (length + 31) & ~0xFu;
    if (state.tx_fifo_head > state.tx_fifo_size)
        state.tx_fifo_head -= state.tx_fifo_size;
}

s32 tavo_fifo_workaround_zq67(tavo_hw *hw, u32 length)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_zq67)
        return TAVO_OK;
    tavo_dev_spec_zq61 &state = State(hw);
    const u32 rounded = (length + 31) & 0xFFF0u;
    // With a size of 16384 and a length of 1514, rounded is 1536. At head 15000 the sum of 16536
    // is below 17376 and the packet may go; at head 16000 it is 17536, and the pointers must be
    // reset first.
    if (rounded < 1024 || rounded + state.tx_fifo_head < state.tx_fifo_size + 992)
        return TAVO_OK;
    // The pointers may move only when the descriptor ring and the FIFO are both empty, which equal
    // heads and tails show. Otherwise the caller gets TAVO_E_FIFO_BUSY and has to hold the packet
    // and try again.
    if (tavo_read_reg(hw, kTdt) != tavo_read_reg(hw, kTdh) || tavo_read_reg(hw, kTdft) != tavo_read_reg(hw, kTdfh) ||
        tavo_read_reg(hw, kTdfts) != tavo_read_reg(hw, kTdfhs))
        return TAVO_E_FIFO_BUSY;
    // Transmit control is put back as read once the pointers are reset: one
    // that cannot be read would be put back as 0, the transmitter off.
    u32 tctl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_TCTL, &tctl))
        return TAVO_E_FIFO_BUSY;
    // The transmitter stays off while the four pointers are rewritten, so it cannot fetch from a
    // half-moved FIFO.
    tavo_write_reg(hw, TAVO_TCTL, tctl & ~kTctlEnable);
    tavo_write_reg(hw, kTdft, state.tx_fifo_start);
    tavo_write_reg(hw, kTdfh, state.tx_fifo_start);
    tavo_write_reg(hw, kTdfts, state.tx_fifo_start);
    tavo_write_reg(hw, kTdfhs, state.tx_fifo_start);
    tavo_write_reg(hw, TAVO_TCTL, tctl);
    tavo_write_flush(hw);
    // Matches the pointers just reset. The waiting packet is not counted here; that is left to
    // tavo_update_tx_fifo_head_zq67.
    state.tx_fifo_head = 0;
    return TAVO_OK;
}

void tavo_init_function_pointers_zq61(tavo_hw *hw)
{
    // Relies on the family's types being neighbours in the enumeration, from tavo_zq61 to
    // tavo_zq67_b. For other types the tables are left untouched.
    if (hw->mac.type < tavo_zq61 || hw->mac.type > tavo_zq67_b)
        return;
    hw->mac.ops.init_params = tavo_init_mac_params_zq61;
    hw->nvm.ops.init_params = tavo_init_nvm_params_zq61;
    hw->phy.ops.init_params = tavo_init_phy_params_zq61;
}
