// Device identification, start-up, PF reset, clearing leftovers, basic
// configuration, PXE mode, the MFP alternate-RAM set-up, the port MAC address
// commands and the two small checks.
#include "ulvo_common.h"

#include <string.h>

#include <initializer_list>

#include "ulvo_adminq.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"

namespace {

constexpr u32 kMaxResetWaits = 160;

void EnterTrace(const char *function)
{
    ZelMaskedDebugPrint(ULVO_DEBUG_ENTER_MASK, "Entering %s\n", function);
}

// Changes bits over the register as read: a register that cannot be read is
// not written over zeros, and the read's failure is the answer.
s32 ModifyBits(hw_40g *hw, u32 reg, u32 clear, u32 set)
{
    u32 value = 0;
    const s32 read = ulvo_rd32_status(hw, reg, &value);
    if (read != ULVO_SUCCESS)
        return read;
    ulvo_wr32(hw, reg, (value & ~clear) | set);
    return ULVO_SUCCESS;
}

// A wait's read that failed shows nothing of the device: it is not taken
// for the reset state read as clear.
bool ResetClear(hw_40g *hw, u32 *rstat)
{
    return ulvo_rd32_status(hw, ULVO_GLGEN_RSTAT, rstat) == ULVO_SUCCESS && !(*rstat & 0x3);
}

} // namespace

s32 ulvo_set_mac_type(hw_40g *hw)
{
    EnterTrace(__func__);
    s32 status = ULVO_SUCCESS;
    if (hw->vendor_id != ULVO_VENDOR_ID) {
        status = ULVO_ERR_DEVICE_NOT_SUPPORTED;
    } else {
        const ulvo_device_id_row *row = ulvo_find_device_id(hw->device_id);
        hw->mac_type = row ? (u32)row->mac_type : (u32)ULVO_MAC_GENERIC;
    }
    ulvo_debug(hw, 0, "%s: ulvo_set_mac_type found mac: %d, returns: %d\n", __func__, hw->mac_type, status);
    return status;
}

s32 ulvo_init_shared_code(hw_40g *hw)
{
    EnterTrace(__func__);
    ulvo_set_mac_type(hw);
    if (hw->mac_type != ULVO_MAC_FIRST && hw->mac_type != ULVO_MAC_SECOND)
        return ULVO_ERR_DEVICE_NOT_SUPPORTED;
    hw->get_link_info = true;
    // The port and function come from registers as read: one that cannot
    // be read names no port or PF (read as 0 it would name port 0 and PF 0).
    static constexpr u32 kIdentity[3] = {ULVO_PFGEN_PORTNUM, ULVO_PF_FUNC_RID, ULVO_GLPCI_CAPSUP};
    u32 identity[3] = {};
    for (u32 i = 0; i < 3; i++) {
        const s32 read = ulvo_rd32_status(hw, kIdentity[i], &identity[i]);
        if (read != ULVO_SUCCESS)
            return read;
    }
    hw->port = (u8)(identity[0] & 0x3);
    hw->pf_id = (u8)(identity[1] & ((identity[2] & 0x10) ? 0xFF : 0x7));
    const ulvo_device_id_row *row = ulvo_find_device_id(hw->device_id);
    hw->slow_platform = row && row->slow_platform;
    return ulvo_init_nvm(hw);
}

void ulvo_set_pci_config_data(hw_40g *hw, u16 link_status)
{
    hw->bus_type = 3;
    const u32 width = (link_status >> 4) & 0x3F;
    hw->bus_width = (width == 1 || width == 2 || width == 4 || width == 8) ? width : 0;
    switch (link_status & 0xF) {
    case 1:
        hw->bus_speed = 2500;
        break;
    case 2:
        hw->bus_speed = 5000;
        break;
    case 3:
        hw->bus_speed = 8000;
        break;
    default:
        hw->bus_speed = 0;
        break;
    }
}

s32 ulvo_poll_globr(hw_40g *hw, u32 retries)
{
    u32 value = 0;
    for (u32 i = 0; i < retries; i++) {
        if (ResetClear(hw, &value))
            return ULVO_SUCCESS;
        ulvo_msec_delay(100);
    }
    ulvo_debug(hw, 0, "%s: Global reset failed.\n", __func__);
    ulvo_debug(hw, 0, "%s: ULVO_GLGEN_RSTAT = 0x%x\n", __func__, value);
    return ULVO_ERR_RESET_FAILED;
}

s32 ulvo_pf_reset(hw_40g *hw)
{
    s32 status = ULVO_SUCCESS;
    if (hw->slow_platform && ((status = ModifyBits(hw, 0x78E8C, 0, 0x2)) != ULVO_SUCCESS ||
                              (status = ModifyBits(hw, ULVO_GLGEN_RSTCTL, 0x3F, 8)) != ULVO_SUCCESS))
        return status;
    // The delay field sets how long a global reset is waited for: one that
    // cannot be read is not taken as no wait at all.
    u32 rstctl = 0;
    if ((status = ulvo_rd32_status(hw, ULVO_GLGEN_RSTCTL, &rstctl)) != ULVO_SUCCESS)
        return status;
    u32 retries = 20 * (rstctl & 0x3F);
    if (retries > kMaxResetWaits)
        retries = kMaxResetWaits;

    bool waited = false;
    u32 rstat = 0;
    for (u32 count = 0;; count++) {
        if (ResetClear(hw, &rstat))
            break;
        if (count >= retries) {
            ulvo_debug(hw, 0, "%s: Global reset polling failed to complete.\n", __func__);
            return ULVO_ERR_RESET_FAILED;
        }
        ulvo_msec_delay(100);
        waited = true;
    }

    const u32 ready = ULVO_GLNVM_ULD_CORER_DONE | ULVO_GLNVM_ULD_GLOBR_DONE;
    u32 uld = 0;
    u32 count = 0;
    for (; count < 200; count++) {
        uld = ulvo_rd32(hw, ULVO_GLNVM_ULD) & ready;
        if (uld == ready)
            break;
        ulvo_msec_delay(10);
    }
    if (uld == ready) {
        ulvo_debug(hw, 0, "%s: Core and Global modules ready %d\n", __func__, count);
    } else if (!(uld & ready)) {
        ulvo_debug(hw, 0, "%s: wait for FW Reset complete timedout\n", __func__);
        ulvo_debug(hw, 0, "%s: ULVO_GLNVM_ULD = 0x%x\n", __func__, uld);
        return ULVO_ERR_RESET_FAILED;
    }

    if (!waited) {
        // A request register that cannot be read is not rewritten; a request
        // that never reached the device read back clear and passed for a
        // finished reset.
        u32 ctrl = 0;
        if ((status = ulvo_rd32_status(hw, ULVO_PFGEN_CTRL, &ctrl)) != ULVO_SUCCESS)
            return status;
        if (ulvo_wr32_status(hw, ULVO_PFGEN_CTRL, ctrl | 0x1) != ULVO_SUCCESS) {
            ulvo_debug(hw, 0, "%s: PF reset could not be requested.\n", __func__);
            return ULVO_ERR_RESET_FAILED;
        }
        bool global_started = false;
        u32 polls = 0;
        for (; polls < 200; polls++) {
            // Only a request bit read as clear ends the PF reset.
            ctrl = 0x1;
            const bool ctrl_read = ulvo_rd32_status(hw, ULVO_PFGEN_CTRL, &ctrl) == ULVO_SUCCESS;
            rstat = 0;
            if (ulvo_rd32_status(hw, ULVO_GLGEN_RSTAT, &rstat) == ULVO_SUCCESS && (rstat & 0x3)) {
                global_started = true;
                break;
            }
            if (ctrl_read && !(ctrl & 0x1))
                break;
            ulvo_msec_delay(1);
            if (hw->slow_platform)
                ulvo_msec_delay(500);
        }
        if (global_started) {
            if (ulvo_poll_globr(hw, retries) != ULVO_SUCCESS)
                return ULVO_ERR_RESET_FAILED;
        } else if (polls == 200) {
            ulvo_debug(hw, 0, "%s: PF reset polling failed to complete.\n", __func__);
            return ULVO_ERR_RESET_FAILED;
        }
    }
    if (hw->slow_platform)
        ulvo_msec_delay(2000);
    return ULVO_SUCCESS;
}

void ulvo_pre_tx_queue_cfg(hw_40g *hw, u32 queue, bool enable)
{
    const u32 absolute = queue + hw->func_caps.base_queue;
    u32 reg = ULVO_GLLAN_TXPRE_QDIS;
    u32 index = absolute;
    if (absolute >= 128) {
        reg += 4 * (absolute / 128);
        index = absolute % 128;
    }
    ModifyBits(hw, reg, 0x7FF, (index & 0x7FF) | (enable ? 0x80000000u : 0x40000000u));
}

void ulvo_clear_hw(hw_40g *hw)
{
    const u32 cnf2 = ulvo_rd32(hw, ULVO_GLPCI_CNF2);
    const u32 num_pf_int = (cnf2 >> 2) & 0x7FF;
    const u32 num_vf_int = (cnf2 >> 13) & 0x7FF;
    // A range whose last index lies below its first is empty.
    auto range = [](u32 first, u32 last, bool valid) { return valid && last >= first ? last - first + 1 : 0; };
    const u32 qalloc = ulvo_rd32(hw, ULVO_PFLAN_QALLOC);
    const u32 base_queue = qalloc & 0x7FF;
    const u32 num_queues = range(base_queue, (qalloc >> 16) & 0x7FF, (qalloc & 0x80000000u) != 0);
    const u32 vfalloc = ulvo_rd32(hw, ULVO_PF_VT_PFALLOC);
    const u32 num_vfs = range(vfalloc & 0xFF, (vfalloc >> 8) & 0xFF, (vfalloc & 0x80000000u) != 0);

    ulvo_wr32(hw, 0x38800, 0);
    const u32 pf_vectors = num_pf_int > 2 ? num_pf_int - 2 : 0;
    for (u32 i = 0; i < pf_vectors; i++)
        ulvo_wr32(hw, 0x34800 + 4 * i, 0x18);
    ulvo_wr32(hw, 0x38500, 0x7FF);
    for (u32 i = 0; i < pf_vectors; i++)
        ulvo_wr32(hw, 0x35000 + 4 * i, 0x7FF);
    for (u32 i = 0; i < num_vfs; i++)
        ulvo_wr32(hw, 0x2A800 + 4 * i, 0x7FF);
    const u32 vf_vectors = num_vf_int > 2 ? num_vf_int - 2 : 0;
    for (u32 i = 0; i < vf_vectors; i++)
        ulvo_wr32(hw, 0x25000 + 4 * i, 0x7FF);

    if (num_queues) {
        for (u32 i = 0; i < num_queues; i++) {
            // The pre-queue register takes the absolute queue number.
            const u32 absolute = base_queue + i;
            u32 reg = ULVO_GLLAN_TXPRE_QDIS + (absolute >= 128 ? 4 * (absolute / 128) : 0);
            ModifyBits(hw, reg, 0x7FF, (absolute >= 128 ? absolute % 128 : absolute) | 0x40000000u);
        }
        ulvo_usec_delay(400);
        for (u32 k = 0; k < num_queues; k++) {
            ulvo_wr32(hw, 0x3C000 + 4 * k, 0);
            ulvo_wr32(hw, 0x100000 + 4 * k, 0);
            ulvo_wr32(hw, 0x3A000 + 4 * k, 0);
            ulvo_wr32(hw, 0x120000 + 4 * k, 0);
        }
    } else {
        ulvo_usec_delay(400);
    }
    ulvo_usec_delay(50);
}

s32 ulvo_configure_hw(hw_40g *hw)
{
    ulvo_write_reg_admin_path(hw, ULVO_GLGEN_RSTCTL, 8);
    ulvo_wr32(hw, 0xC0800 + 4 * hw->pf_id, hw->pf_id | 0x10000u);
    ulvo_wr32(hw, 0xC0C00 + 4 * hw->pf_id, hw->pf_id);
    ulvo_wr32(hw, 0xC0B00 + 4 * hw->pf_id, 0x80000000u);
    for (u32 reg : {0x442F0u, 0xAE080u}) {
        const s32 status = ModifyBits(hw, reg, 0xF, 1);
        if (status != ULVO_SUCCESS)
            return status;
    }
    if (hw->mac_type > ULVO_MAC_FIRST_VF)
        return ULVO_SUCCESS;
    const u32 gens = ulvo_rd32(hw, ULVO_GLNVM_GENS);
    if ((gens & 0x02000001u) != 0x02000001u) {
        ulvo_debug(hw, 0, "%s: NVM Autoload failed : Error Configuring HW\n", __func__);
        return ULVO_ERR_NVM;
    }
    ulvo_write_rx_ctl(hw, 0x246280, 2);
    return ULVO_SUCCESS;
}

s32 ulvo_aq_clear_pxe_mode(hw_40g *hw, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_clear_pxe_mode);
    ulvo_desc_put8(&desc, 16, 2);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    ulvo_wr32(hw, ULVO_GLLAN_RCTL_0, 1);
    return status;
}

s32 ulvo_clear_pxe_mode(hw_40g *hw)
{
    if (hw->slow_platform)
        return ModifyBits(hw, ULVO_GLLAN_RCTL_0, 0, 1);
    if (!ulvo_check_asq_alive(hw))
        return ULVO_SUCCESS;
    return ulvo_aq_clear_pxe_mode(hw, nullptr);
}

s32 ulvo_configure_alternate_structure(hw_40g *hw, u32 pf_count)
{
    ulvo_debug(hw, 0, "%s: Start alt ram config for %d pfs\n", __func__, pf_count);
    for (u32 j = 0; j < pf_count; j++) {
        const s32 status =
            ulvo_aq_alternate_write(hw, 64 * j + 13, 0x80000000u | (j + 1), 64 * j + 12, 0x80000000u);
        if (status == ULVO_SUCCESS) {
            ulvo_debug(hw, 0, "%s: AQ command sent Status : Success\n", __func__);
            ulvo_debug(hw, 0, "%s: PF[%d], after alternate_set_outer _vlan_user_priority , status = 0x%x\n", __func__,
                       j, status);
        } else if (status == ULVO_ERR_ADMIN_QUEUE_ERROR) {
            ulvo_debug(hw, 0, "%s: AQ command set outer vlan tag priority failed Opcode %x AQ Error: %d\n", __func__,
                       ulvo_aqc_opc_alternate_write, hw->asq_last_status);
        } else {
            ulvo_debug(hw, 0, "%s: AQ command set outer vlan tag priority failed Opcode %x Status: %d\n", __func__,
                       ulvo_aqc_opc_alternate_write, status);
        }
    }
    bool reset_needed = false;
    const s32 status = ulvo_aq_alternate_write_done(hw, 0, &reset_needed);
    if (status == ULVO_SUCCESS)
        ulvo_debug(hw, 0, "%s: AQ command sent Status : Success\n", __func__);
    else if (status == ULVO_ERR_ADMIN_QUEUE_ERROR)
        ulvo_debug(hw, 0, "%s: AQ command alternate_write_done failed Opcode %x AQ Error: %d\n", __func__,
                   ulvo_aqc_opc_alternate_write_done, hw->asq_last_status);
    else
        ulvo_debug(hw, 0, "%s: AQ command alternate_write_done failed Opcode %x Status: %d\n", __func__,
                   ulvo_aqc_opc_alternate_write_done, status);
    ulvo_debug(hw, 0, "%s: end atr ram config , status = 0x%x\n", __func__, status);
    return status;
}

s32 ulvo_init_mfp_altram(hw_40g *hw, u32 mode)
{
    if (hw->pf_id != 0)
        return ULVO_SUCCESS;
    if (mode != 1)
        return ULVO_ERR_CONFIG;
    const u32 pf_count = ulvo_rd32(hw, ULVO_GLGEN_PCIFCNCNT) & 0x1F;
    if (!(ulvo_rd32(hw, ULVO_GLPCI_MFP) & 0x2)) {
        ulvo_debug(hw, 0, "%s: MFP Flex10 mode disabled\n", __func__);
        return ULVO_SUCCESS;
    }
    ulvo_debug(hw, 0, "%s: MFP Flex10 mode enabled\n", __func__);
    s32 status = ulvo_configure_alternate_structure(hw, pf_count);
    if (status)
        return status;
    ulvo_idle_aq(hw);
    ulvo_write_reg_admin_path(hw, ULVO_GLGEN_RTRIG, 1);
    ulvo_msec_delay(1000);
    u32 uld = 0;
    int reads = 0;
    for (; reads < 102; reads++) {
        uld = ulvo_rd32(hw, ULVO_GLNVM_ULD);
        if (uld & ULVO_GLNVM_ULD_CORER_DONE) {
            ulvo_debug(hw, 0, "%s: wait for CoreR done #%d\n", __func__, reads);
            break;
        }
        ulvo_msec_delay(50);
    }
    if (reads == 102) {
        ulvo_debug(hw, 0, "%s: wait for Reset done timeout\n", __func__);
        status = ULVO_ERR_TIMEOUT;
    }
    ulvo_debug(hw, 0, "%s: ULVO_GLNVM_ULD = 0x%x\n", __func__, uld);
    ulvo_msec_delay(100);
    ulvo_resume_aq(hw);
    ulvo_msec_delay(100);
    return status;
}

s32 ulvo_aq_mac_address_read(hw_40g *hw, u16 *flags, void *addrs, ulvo_asq_cmd_details *details)
{
    if (!flags || !addrs)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_mac_address_read);
    desc.flags |= ULVO_AQ_FLAG_BUF;
    const s32 status = ulvo_asq_send_command(hw, &desc, addrs, 24, details);
    *flags = ulvo_desc_get16(&desc, 16);
    return status;
}

s32 ulvo_aq_mac_address_write(hw_40g *hw, u16 flags, const u8 *mac, ulvo_asq_cmd_details *details)
{
    if (!mac)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_mac_address_write);
    ulvo_desc_put16(&desc, 16, flags);
    ulvo_desc_put16(&desc, 18, (u16)(mac[0] << 8 | mac[1]));
    ulvo_desc_put32(&desc, 20, (u32)mac[2] << 24 | (u32)mac[3] << 16 | (u32)mac[4] << 8 | mac[5]);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_get_mac_addr(hw_40g *hw, u8 *mac)
{
    u8 addrs[24] = {};
    u16 flags = 0;
    const s32 status = ulvo_aq_mac_address_read(hw, &flags, addrs, nullptr);
    if (flags & ULVO_AQC_MAC_ADDR_LAN_VALID)
        memcpy(mac, addrs, 6);
    return status;
}

s32 ulvo_get_port_mac_addr(hw_40g *hw, u8 *mac)
{
    u8 addrs[24] = {};
    u16 flags = 0;
    const s32 status = ulvo_aq_mac_address_read(hw, &flags, addrs, nullptr);
    if (status)
        return status;
    if (!(flags & ULVO_AQC_MAC_ADDR_PORT_VALID))
        return ULVO_ERR_INVALID_MAC_ADDR;
    memcpy(mac, addrs + 12, 6);
    return ULVO_SUCCESS;
}

s32 ulvo_validate_mac_addr(const u8 *mac)
{
    EnterTrace(__func__);
    if (mac[0] & 0x1)
        return ULVO_ERR_INVALID_MAC_ADDR;
    for (int i = 0; i < 6; i++) {
        if (mac[i])
            return ULVO_SUCCESS;
    }
    return ULVO_ERR_INVALID_MAC_ADDR;
}

void ulvo_internally_validate_ptype_table(void)
{
    ulvo_debug(nullptr, 0, "%s: internally_validate_ptype_table\n", __func__);
    ulvo_debug(nullptr, 0, "%s: Table size:  0x%x\n", __func__, 256);
    const u32 *rows = ulvo_ptype_table();
    for (u32 i = 0; i < 256; i++) {
        if ((rows[i] & 0xFF) != i)
            ulvo_debug(nullptr, 0, "%s: Row 0x%X contains ptype 0x%X\n", __func__, i, rows[i] & 0xFF);
    }
}
