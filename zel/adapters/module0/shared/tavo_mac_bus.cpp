// Generic bus information and MAC housekeeping: bus type, speed and width,
// the LAN port, the PCI-X read-count workaround, bus-master quiescing, the
// software/firmware semaphore, the NVM auto-read wait, adaptive inter-frame
// spacing, clearing the statistics, the 8-bit serial control registers and
// the MDI setting check.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kPciHeaderTypeWord = 0x0E;
constexpr u16 kPciHeaderMultiFunction = 0x80;
constexpr u32 kPcixCommandWord = 0xE6;
constexpr u32 kPcixStatusHighWord = 0xEA;
constexpr u16 kPcixCommandMmrbcMask = 0x000C;
constexpr u32 kPcixCommandMmrbcShift = 2;
constexpr u16 kPcixStatusDesignedMmrbcMask = 0x0060;
constexpr u32 kPcixStatusDesignedMmrbcShift = 5;
constexpr u16 kPcixMmrbc4K = 3;
constexpr u16 kPcixMmrbc2K = 2;
constexpr u32 kPcieLinkStatus = 0x12;

constexpr u32 kMasterDisableTimeout = 800;
constexpr u32 kAutoReadDoneTimeout = 10;
constexpr u32 kCtrlRegReadyTimeout = 640;
constexpr u32 kCtrlRegReady = 0x80000000u;

constexpr u32 kAdaptiveTxThreshold = 1000;
constexpr u16 kIpgMin = 40;
constexpr u16 kIpgMax = 80;
constexpr u16 kIpgStep = 10;
constexpr u16 kIpgRatio = 4;

// The base statistics registers, cleared by reading, in the order they are read.
constexpr u32 kBaseStatistics[] = {
    0x4000, 0x4008, 0x4010, 0x4014, 0x4018, 0x401C, 0x4020, 0x4028, 0x4030, 0x4038, 0x4040, 0x4048, 0x404C,
    0x4050, 0x4054, 0x4058, 0x4074, 0x4078, 0x407C, 0x4080, 0x4088, 0x408C, 0x4090, 0x4094, 0x40A0, 0x40A4,
    0x40A8, 0x40AC, 0x40B0, 0x40C0, 0x40C4, 0x40C8, 0x40CC, 0x40D0, 0x40D4, 0x40F0, 0x40F4,
};
static_assert(sizeof(kBaseStatistics) / sizeof(kBaseStatistics[0]) == 37, "37 base statistics registers");

u16 StatusFunction(tavo_hw *hw)
{
    return (u16)((tavo_read_reg(hw, TAVO_STATUS) & TAVO_STATUS_FUNC_MASK) >> TAVO_STATUS_FUNC_SHIFT);
}

void SetLanId(tavo_hw *hw)
{
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
}

} // namespace

void tavo_set_lan_id_single_port(tavo_hw *hw)
{
    hw->bus.func = 0;
}

void tavo_set_lan_id_multi_port_pcie(tavo_hw *hw)
{
    hw->bus.func = StatusFunction(hw);
}

void tavo_set_lan_id_multi_port_pci(tavo_hw *hw)
{
    u16 header = 0;
    tavo_read_pci_cfg(hw, kPciHeaderTypeWord, &header);
    hw->bus.func = (header & kPciHeaderMultiFunction) ? StatusFunction(hw) : 0;
}

s32 tavo_get_bus_info_pci_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 status = tavo_read_reg(hw, TAVO_STATUS);
    if (status & TAVO_STATUS_PCIX_MODE) {
        hw->bus.type = tavo_bus_type_pcix;
        switch ((status & TAVO_STATUS_PCIX_SPEED) >> TAVO_STATUS_PCIX_SPEED_SHIFT) {
        case 0:
            hw->bus.speed = tavo_bus_speed_66;
            break;
        case 1:
            hw->bus.speed = tavo_bus_speed_100;
            break;
        case 2:
            hw->bus.speed = tavo_bus_speed_133;
            break;
        default:
            hw->bus.speed = tavo_bus_speed_reserved;
            break;
        }
    } else {
        hw->bus.type = tavo_bus_type_pci;
        hw->bus.speed = (status & TAVO_STATUS_BUS66) ? tavo_bus_speed_66 : tavo_bus_speed_33;
    }
    hw->bus.width = (status & TAVO_STATUS_BUS64) ? tavo_bus_width_64 : tavo_bus_width_32;
    SetLanId(hw);
    return TAVO_OK;
}

s32 tavo_get_bus_info_pcie_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->bus.type = tavo_bus_type_pci_express;
    u16 link = 0;
    if (tavo_read_pcie_cap_reg(hw, kPcieLinkStatus, &link) != TAVO_OK) {
        hw->bus.width = tavo_bus_width_unknown;
        hw->bus.speed = tavo_bus_speed_unknown;
    } else {
        switch (link & 0xF) {
        case 1:
            hw->bus.speed = tavo_bus_speed_2500;
            break;
        case 2:
            hw->bus.speed = tavo_bus_speed_5000;
            break;
        default:
            hw->bus.speed = tavo_bus_speed_unknown;
            break;
        }
        hw->bus.width = (link >> 4) & 0x3F;
    }
    SetLanId(hw);
    return TAVO_OK;
}

void tavo_pcix_mmrbc_workaround_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->bus.type != tavo_bus_type_pcix)
        return;
    u16 command = 0, status = 0;
    tavo_read_pci_cfg(hw, kPcixCommandWord, &command);
    tavo_read_pci_cfg(hw, kPcixStatusHighWord, &status);
    const u16 count = (u16)((command & kPcixCommandMmrbcMask) >> kPcixCommandMmrbcShift);
    u16 designed = (u16)((status & kPcixStatusDesignedMmrbcMask) >> kPcixStatusDesignedMmrbcShift);
    if (designed == kPcixMmrbc4K)
        designed = kPcixMmrbc2K;
    if (count > designed) {
        command = (u16)((command & ~kPcixCommandMmrbcMask) | (designed << kPcixCommandMmrbcShift));
        tavo_write_pci_cfg(hw, kPcixCommandWord, &command);
    }
}

s32 tavo_disable_pcie_master_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->bus.type != tavo_bus_type_pci_express)
        return TAVO_OK;
    // A control word that could not be read is not written back as the bits
    // of 0 (that would clear the link and reset bits); nothing was quiesced.
    u32 control = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &control))
        return TAVO_E_MASTER_PENDING;
    tavo_write_reg(hw, TAVO_CTRL, control | TAVO_CTRL_GIO_MASTER_DISABLE);
    // A status that could not be read tells nothing of the requests: the
    // wait goes on.
    for (u32 i = 0; i < kMasterDisableTimeout; i++) {
        u32 status = 0;
        if (tavo_read_reg_checked(hw, TAVO_STATUS, &status) && !(status & TAVO_STATUS_GIO_MASTER_ENABLE))
            return TAVO_OK;
        tavo_usec_delay(100);
    }
    TAVO_DEBUGOUT("%s: Master requests are pending.\n");
    return TAVO_E_MASTER_PENDING;
}

s32 tavo_enable_pcie_master_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = 0;
    if (hw->bus.type == tavo_bus_type_pci_express && tavo_read_reg_checked(hw, TAVO_CTRL, &control))
        tavo_write_reg(hw, TAVO_CTRL, control & ~TAVO_CTRL_GIO_MASTER_DISABLE);
    return TAVO_OK;
}

void tavo_set_pcie_no_snoop_generic(tavo_hw *hw, u32 no_snoop)
{
    TAVO_DEBUGFUNC();
    if (hw->bus.type != tavo_bus_type_pci_express || no_snoop == 0)
        return;
    u32 gcr = 0;
    if (!tavo_read_reg_checked(hw, TAVO_GCR, &gcr))
        return;
    gcr &= ~TAVO_GCR_NO_SNOOP_ALL;
    gcr |= no_snoop & TAVO_GCR_NO_SNOOP_ALL;
    tavo_write_reg(hw, TAVO_GCR, gcr);
}

s32 tavo_get_hw_semaphore_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 tries = (u32)hw->nvm.word_size + 1;
    // The software semaphore: reading it clear takes it. A read that did not
    // come through took nothing and is made again.
    u32 i = 0;
    for (; i < tries; i++) {
        u32 swsm = 0;
        if (tavo_read_reg_checked(hw, TAVO_SWSM, &swsm) && !(swsm & TAVO_SWSM_SMBI))
            break;
        tavo_usec_delay(50);
    }
    if (i == tries) {
        TAVO_DEBUGOUT("%s: Driver can't access device - SMBI bit is set.\n");
        return TAVO_E_NVM;
    }
    // The software/firmware semaphore: it is ours when the set bit sticks.
    // A word that cannot be read is not written back as 0 with the bit set
    // (that would clear the software semaphore just taken): that try is
    // passed over.
    for (i = 0; i < tries; i++) {
        u32 swsm = 0;
        if (tavo_read_reg_checked(hw, TAVO_SWSM, &swsm)) {
            tavo_write_reg(hw, TAVO_SWSM, swsm | TAVO_SWSM_SWESMBI);
            if (tavo_read_reg(hw, TAVO_SWSM) & TAVO_SWSM_SWESMBI)
                return TAVO_OK;
        }
        tavo_usec_delay(50);
    }
    tavo_put_hw_semaphore_generic(hw);
    TAVO_DEBUGOUT("%s: Driver can't access the NVM\n");
    return TAVO_E_NVM;
}

void tavo_put_hw_semaphore_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // A word that cannot be read is read again rather than written back as
    // 0 over its other bits; should no read come through, both bits are
    // cleared all the same, for a semaphore left held stops every later take.
    u32 swsm = 0;
    tavo_read_reg_given_back(hw, TAVO_SWSM, &swsm);
    tavo_write_reg_given_back(hw, TAVO_SWSM, swsm & ~(TAVO_SWSM_SMBI | TAVO_SWSM_SWESMBI));
}

s32 tavo_get_auto_rd_done_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 i = 0; i < kAutoReadDoneTimeout; i++) {
        if (tavo_read_reg(hw, TAVO_EECD) & TAVO_EECD_AUTO_RD)
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: Auto read by HW from NVM has not completed.\n");
    return TAVO_E_RESET;
}

void tavo_update_adaptive_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_info &mac = hw->mac;
    if (!mac.adaptive_ipg) {
        TAVO_DEBUGOUT("%s: Not in Adaptive IFS mode!\n");
        return;
    }
    if ((u64)mac.collisions_since_update * mac.ipg_ratio > mac.tx_packets_since_update) {
        if (mac.tx_packets_since_update > kAdaptiveTxThreshold) {
            mac.ipg_adapting = true;
            if (mac.ipg_current < mac.ipg_max) {
                mac.ipg_current = mac.ipg_current == 0 ? mac.ipg_min : (u16)(mac.ipg_current + mac.ipg_step);
                tavo_write_reg(hw, TAVO_AIT, mac.ipg_current);
            }
        }
    } else if (mac.ipg_adapting && mac.tx_packets_since_update <= kAdaptiveTxThreshold) {
        mac.ipg_current = 0;
        mac.ipg_adapting = false;
        tavo_write_reg(hw, TAVO_AIT, 0);
    }
}

void tavo_reset_adaptive_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_info &mac = hw->mac;
    if (!mac.adaptive_ipg) {
        TAVO_DEBUGOUT("%s: Not in Adaptive IFS mode!\n");
        return;
    }
    mac.ipg_current = 0;
    mac.ipg_min = kIpgMin;
    mac.ipg_max = kIpgMax;
    mac.ipg_step = kIpgStep;
    mac.ipg_ratio = kIpgRatio;
    mac.ipg_adapting = false;
    tavo_write_reg(hw, TAVO_AIT, 0);
}

void tavo_clear_hw_cntrs_base_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 offset : kBaseStatistics)
        tavo_read_reg(hw, offset);
}

s32 tavo_stop_adapter(tavo_hw *hw, bool *stopped)
{
    TAVO_DEBUGFUNC();
    if (!stopped)
        return TAVO_E_INVALID_ARGUMENT;
    if (*stopped) {
        TAVO_DEBUGOUT("%s: Exiting because the adapter is already stopped!!!\n");
        return TAVO_OK;
    }
    TAVO_DEBUGOUT("%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFF);
    *stopped = true;
    return tavo_reset_hw(hw);
}

s32 tavo_write_8bit_ctrl_reg_generic(tavo_hw *hw, u32 reg, u32 offset, u8 data)
{
    TAVO_DEBUGFUNC();
    tavo_write_reg(hw, reg, (offset << 8) | data);
    for (u32 i = 0; i < kCtrlRegReadyTimeout; i++) {
        tavo_usec_delay(5);
        if (tavo_read_reg(hw, reg) & kCtrlRegReady)
            return TAVO_OK;
    }
    TAVO_DEBUGOUT("%s: Reg %08x did not indicate ready\n", reg);
    return TAVO_E_PHY;
}

s32 tavo_validate_mdi_setting_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.autoneg || hw->phy.mdix == 1 || hw->phy.mdix == 2)
        return TAVO_OK;
    TAVO_DEBUGOUT("%s: Invalid MDI setting detected\n");
    hw->phy.mdix = 1;
    return TAVO_E_CONFIG;
}

s32 tavo_validate_mdi_setting_crossover_generic(tavo_hw *)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}
