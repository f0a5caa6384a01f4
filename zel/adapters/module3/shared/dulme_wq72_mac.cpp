// MAC operations of the WQ72 family beyond the WQ70 set: the receive disable
// through the firmware (0xDE) with its register fallback, clause-22 MDIO of
// the 1GBASE-T devices, the MDIO clock, the firmware's management-interface
// selection, the embedded variants' bus information and MAC reset,
// malicious-driver detection and DMA coalescing.
#include <string.h>

#include "../dulme_wq72_roles.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72_api.h"

namespace {

using zel::dulme::RoleOf;
using zel::dulme::Wq72Role;

constexpr u32 kDulmeWq72MacCtrl = 0x00000, kDulmeWq72MacCtrlReset = 0x04000000u, kCtrlLinkReset = 0x8;
constexpr u32 kRxCtrl = 0x03000, kRxEnable = 0x1, kSwitchCtrl = 0x08220, kLoopbackEnable = 0x1;
constexpr u8 kDisableRxCommand = 0xDE;
constexpr u32 kMdioCommand = 0x0425C, kMdioData = 0x04260, kMdioBusy = 0x40000000u;
constexpr u32 kMdioC22Start = 0x10000000u, kMdioWrite = 0x04000000u, kMdioRead = 0x08000000u;
constexpr u32 kMacConfig = 0x04240, kMdioClockSelect = 0x10000;
constexpr u32 kMngIfSel = 0x11178, kMngMdioActive = 0x2;
constexpr u32 kTxDmaCtrl = 0x04A80, kTxMdd = 0x60, kRxDmaCtrl = 0x02F00, kRxMdd = 0x30000000u;
constexpr u32 kRxQueueBlocked = 0x02FB0, kTxQueueBlocked = 0x08130, kMrqc = 0x05818;
constexpr u32 kDmacCtrl = 0x02400, kDmacEnable = 0x80000000u, kDmacBit28 = 0x10000000u;
constexpr u32 kDmacThreshold = 0x03300, kDulmeWq72MacRxPbSize = 0x03C00, kMaxFrameSize = 0x04268;

u32 DulmeWq72MacMdioCommand(dulme_hw *hw, u32 reg, u32 direction)
{
    return reg << 16 | hw->phy.addr << 21 | kMdioC22Start | direction | kMdioBusy;
}

// Queues a VF owns by the multiple-receive-queue mode, and their mask.
void QueuesPerVf(dulme_hw *hw, u32 *queues, u32 *mask)
{
    switch (DULME_READ_REG(hw, kMrqc) & 0xF) {
    case 0xA:
    case 0xD:
        *queues = 4;
        *mask = 0xF;
        return;
    case 0xC:
        *queues = 8;
        *mask = 0xFF;
        return;
    default: /* 0xB and the rest */
        *queues = 2;
        *mask = 0x3;
        return;
    }
}

// Resets the MAC once with the kind the link state asks for.
s32 DulmeWq72MacResetOnce(dulme_hw *hw)
{
    u32 bit = kCtrlLinkReset;
    if (!hw->force_full_reset) {
        u32 speed = 0;
        bool up = false;
        (void)dulme_check_link(hw, &speed, &up, false);
        bit = up ? kDulmeWq72MacCtrlReset : kCtrlLinkReset;
    }
    const s32 status = dulme_acquire_swfw_semaphore(hw, hw->phy.phy_semaphore_mask);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: semaphore failed with %d\n", (int)status);
        return DULME_ERR_SWFW_SYNC;
    }
    // A reset bit that could not be set (control unread or unwritten) leaves
    // nothing to poll for.
    const s32 written = DULME_SET_REG_BITS(hw, kDulmeWq72MacCtrl, bit);
    DULME_WRITE_FLUSH(hw);
    dulme_release_swfw_semaphore(hw, hw->phy.phy_semaphore_mask);
    if (written != DULME_OK)
        return written;
    // Only a read that was made can show both bits clear.
    bool done = false;
    for (int i = 0; i < 10 && !done; i++) {
        ZelDelayMicroseconds(1);
        u32 ctrl = 0;
        done = DULME_READ_REG_STATUS(hw, kDulmeWq72MacCtrl, &ctrl) == DULME_OK &&
               !(ctrl & (kDulmeWq72MacCtrlReset | kCtrlLinkReset));
    }
    if (!done) {
        DULME_DEBUG("%s: Reset polling failed to complete.\n");
        return DULME_ERR_RESET_TIMEOUT;
    }
    ZelDelayMilliseconds(50);
    return DULME_OK;
}

s32 ResetHw(dulme_hw *hw)
{
    s32 status = dulme_stop_adapter(hw);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Failed to stop adapter, STATUS = %d\n", (int)status);
        return status;
    }
    dulme_clear_tx_pending(hw);
    dulme_set_mdio_speed(hw);
    status = hw->phy.ops.init ? hw->phy.ops.init(hw) : DULME_OK;
    if (status != DULME_OK)
        DULME_DEBUG("%s: Failed to initialize PHY ops, STATUS = %d\n", (int)status);
    if (hw->phy.type == dulme_phy_ext_t) {
        status = dulme_init_ext_t_wq72em(hw);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Failed to start the external PHY, STATUS = %d\n", (int)status);
            return status;
        }
    }
    if (hw->phy.sfp_setup_needed) {
        if (hw->mac.ops.setup_sfp)
            (void)hw->mac.ops.setup_sfp(hw);
        hw->phy.sfp_setup_needed = 0;
    }
    if (!hw->phy.reset_disable && hw->phy.ops.reset) {
        status = hw->phy.ops.reset(hw);
        if (status == DULME_ERR_OVER_TEMPERATURE)
            return status;
    }
    for (;;) {
        status = DulmeWq72MacResetOnce(hw);
        if (status != DULME_OK)
            return status;
        if (!(hw->mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED))
            break;
        hw->mac.flags &= (u8)~DULME_FLAGS_DOUBLE_RESET_REQUIRED;
    }
    (void)dulme_get_mac_addr(hw, hw->mac.perm_addr);
    hw->mac.num_rar_entries = 128;
    (void)dulme_init_rx_addrs(hw);
    dulme_set_mdio_speed(hw);
    if (hw->mac.type == zel::dulme::kMacWq72EmX && RoleOf(hw->device_id) == Wq72Role::kSfp)
        dulme_setup_mux_ctl(hw);
    return DULME_OK;
}

} // namespace

void dulme_disable_rx_wq72(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 rxctrl = DULME_READ_REG(hw, kRxCtrl);
    if (!(rxctrl & kRxEnable))
        return;
    const u32 pfdtxgswc = DULME_READ_REG(hw, kSwitchCtrl);
    if (pfdtxgswc & kLoopbackEnable) {
        DULME_WRITE_REG(hw, kSwitchCtrl, pfdtxgswc & ~kLoopbackEnable);
        hw->mac.set_lben = 1;
    } else {
        hw->mac.set_lben = 0;
    }
    const u8 bytes[8] = {kDisableRxCommand, 1, 0, 0xFF, hw->bus.lan_id, 0, 0, 0};
    u32 command[2];
    memcpy(command, bytes, sizeof(bytes));
    if (dulme_host_interface_command(hw, command, sizeof(command), 500, true) != DULME_OK) {
        // The firmware did not take it: clear the enable directly.
        const u32 now = DULME_READ_REG(hw, kRxCtrl);
        if (now & kRxEnable)
            DULME_WRITE_REG(hw, kRxCtrl, now & ~kRxEnable);
    }
}

s32 dulme_write_phy_reg_mdi_22(dulme_hw *hw, u32 reg, u32, u16 data)
{
    DULME_TRACE();
    // A data or command register write the OS layer could not make starts
    // no write (or one of stale data): its status is the answer.
    s32 status = DULME_WRITE_REG_STATUS(hw, kMdioData, data);
    if (status == DULME_OK)
        status = DULME_WRITE_REG_STATUS(hw, kMdioCommand, DulmeWq72MacMdioCommand(hw, reg, kMdioWrite));
    if (status != DULME_OK) {
        DULME_DEBUG("%s: MDIO register write failed\n");
        return status;
    }
    status = dulme_wait_mdio_idle(hw);
    if (status == DULME_ERR_PHY)
        DULME_DEBUG("%s: PHY write cmd didn't complete\n\n");
    return status;
}

s32 dulme_read_phy_reg_mdi_22(dulme_hw *hw, u32 reg, u32, u16 *data)
{
    DULME_TRACE();
    s32 status = DULME_WRITE_REG_STATUS(hw, kMdioCommand, DulmeWq72MacMdioCommand(hw, reg, kMdioRead));
    if (status != DULME_OK) {
        DULME_DEBUG("%s: MDIO command register write failed\n");
        return status;
    }
    status = dulme_wait_mdio_idle(hw);
    if (status == DULME_ERR_PHY)
        DULME_DEBUG("%s: PHY read command did not complete.\n\n");
    if (status != DULME_OK)
        return status;
    // A data register that cannot be read is the read's answer, not a 0.
    u32 value = 0;
    status = DULME_READ_REG_STATUS(hw, kMdioData, &value);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: MDIO data register read failed\n");
        return status;
    }
    *data = (u16)(value >> 16);
    return DULME_OK;
}

void dulme_set_mdio_speed(dulme_hw *hw)
{
    const Wq72Role role = RoleOf(hw->device_id);
    bool clear = false, set = false;
    if (hw->mac.type == zel::dulme::kMacWq72EmX) {
        clear = role == Wq72Role::kTenGT;
    } else if (hw->mac.type == zel::dulme::kMacWq72EmA) {
        clear = role == Wq72Role::kSgmii || role == Wq72Role::kTenGT || role == Wq72Role::kQsfp ||
                role == Wq72Role::kSfp || role == Wq72Role::kSfpN;
        set = role == Wq72Role::kOneGT;
    }
    if (!clear && !set)
        return;
    (void)DULME_MODIFY_REG(hw, kMacConfig, set ? 0 : kMdioClockSelect, set ? kMdioClockSelect : 0);
}

s32 dulme_read_mng_if_sel_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    hw->phy.nw_mng_if_sel = DULME_READ_REG(hw, kMngIfSel);
    if (hw->mac.type == zel::dulme::kMacWq72EmA && (hw->phy.nw_mng_if_sel & kMngMdioActive))
        hw->phy.addr = (hw->phy.nw_mng_if_sel >> 3) & 0x1F;
    const u32 expected = zel::dulme::ExpectedMngIfSel(hw->mac.type, hw->device_id);
    if (expected && hw->phy.nw_mng_if_sel != expected)
        DULME_DEBUG("%s: Invalid NW_MNG_IF_SEL: 0x%08X for device: 0x%04X\n", (unsigned)hw->phy.nw_mng_if_sel,
                    (unsigned)hw->device_id);
    else
        DULME_DEBUG("%s: NW_MNG_IF_SEL value: 0x%08X for device: 0x%04X\n", (unsigned)hw->phy.nw_mng_if_sel,
                    (unsigned)hw->device_id);
    return DULME_OK;
}

s32 dulme_get_bus_info_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    hw->bus.width = 0;
    hw->bus.speed = 0;
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
    return DULME_OK;
}

s32 dulme_reset_hw_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 status = ResetHw(hw);
    if (status != DULME_OK)
        DULME_DEBUG("%s: Reset HW failed, STATUS = %d\n", (int)status);
    return status;
}

void dulme_enable_mdd_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    // A DMA control that could not be read is not written (its transmit or
    // receive enable would be cleared with the rest).
    (void)DULME_MODIFY_REG(hw, kTxDmaCtrl, 0, kTxMdd);
    (void)DULME_MODIFY_REG(hw, kRxDmaCtrl, 0, kRxMdd);
}

void dulme_disable_mdd_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    (void)DULME_MODIFY_REG(hw, kTxDmaCtrl, kTxMdd, 0);
    (void)DULME_MODIFY_REG(hw, kRxDmaCtrl, kRxMdd, 0);
}

void dulme_mdd_event_WQ72(dulme_hw *hw, u32 *vf_bitmap)
{
    DULME_TRACE();
    u32 queues = 2, mask = 0;
    QueuesPerVf(hw, &queues, &mask);
    for (u32 i = 0; i < 4; i++) {
        const u32 blocked = DULME_READ_REG(hw, kTxQueueBlocked + 4 * i) | DULME_READ_REG(hw, kRxQueueBlocked + 4 * i);
        for (u32 j = 0; j < 32; j++) {
            if (!(blocked & (1u << j)))
                continue;
            const u32 vf = (32 * i + j) / queues;
            vf_bitmap[vf / 32] |= 1u << (vf % 32);
        }
    }
}

void dulme_restore_mdd_vf_WQ72(dulme_hw *hw, u32 vf)
{
    DULME_TRACE();
    u32 queues = 2, mask = 0;
    QueuesPerVf(hw, &queues, &mask);
    const u32 first = vf * queues;
    const u32 index = first / 32;
    if (index >= 4)
        return;
    mask <<= first % 32;
    DULME_WRITE_REG(hw, kTxQueueBlocked + 4 * index, mask);
    DULME_WRITE_REG(hw, kRxQueueBlocked + 4 * index, mask);
}

s32 dulme_dmac_config_tcs_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    u32 headroom = 0x55;
    switch (hw->mac.dmac_config.link_speed) {
    case DULME_LINK_SPEED_10_FULL:
    case DULME_LINK_SPEED_100_FULL:
        headroom = 1;
        break;
    case DULME_LINK_SPEED_1GB_FULL:
        headroom = 9;
        break;
    default:
        break;
    }
    const u32 max_frame_kb = DULME_READ_REG(hw, kMaxFrameSize) >> 26;
    for (u32 tc = 0; tc < 8; tc++) {
        // A class whose threshold or buffer size could not be read keeps its
        // threshold: it is not built from nothing.
        u32 threshold = 0, buffer = 0;
        if (DULME_READ_REG_STATUS(hw, kDmacThreshold + 4 * tc, &threshold) != DULME_OK)
            continue;
        threshold &= ~0x1FFu;
        if (tc < hw->mac.dmac_config.num_tcs) {
            if (DULME_READ_REG_STATUS(hw, kDulmeWq72MacRxPbSize + 4 * tc, &buffer) != DULME_OK)
                continue;
            const u32 buffer_kb = (buffer >> 10) & 0x3FF;
            u32 value = buffer_kb > headroom ? buffer_kb - headroom : 0;
            if (value < max_frame_kb)
                value = max_frame_kb;
            threshold |= value & 0x1FF;
        }
        DULME_WRITE_REG(hw, kDmacThreshold + 4 * tc, threshold);
    }
    return DULME_OK;
}

s32 dulme_dmac_config_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    const dulme_dmac_settings &config = hw->mac.dmac_config;
    // A coalescing control that could not be read is not written over; the
    // read's failure is the answer.
    s32 read = DULME_MODIFY_REG(hw, kDmacCtrl, kDmacEnable, 0);
    if (read != DULME_OK || !config.watchdog_timer)
        return read;
    (void)dulme_dmac_config_tcs_WQ72(hw);
    u32 control = 0;
    read = DULME_READ_REG_STATUS(hw, kDmacCtrl, &control);
    if (read != DULME_OK)
        return read;
    control &= 0xFF000000u;
    control |= (u32)config.watchdog_timer * 100 / 4096;
    if (config.fcoe_en)
        control |= ((1u << config.fcoe_tc) & 0xFF) << 16;
    control |= kDmacEnable | kDmacBit28;
    DULME_WRITE_REG(hw, kDmacCtrl, control);
    return DULME_OK;
}

s32 dulme_dmac_update_tcs_WQ72(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 read = DULME_MODIFY_REG(hw, kDmacCtrl, kDmacEnable, 0);
    if (read != DULME_OK)
        return read;
    (void)dulme_dmac_config_tcs_WQ72(hw);
    return DULME_MODIFY_REG(hw, kDmacCtrl, 0, kDmacEnable);
}
