// The shared code's hardware start-up and teardown with its three clean-up
// depths, the function, core, global and EMP resets with their polls, the
// PXE clear, the one-time register set-up and the port lookups.
#include <string.h>

#include "ozuk_adv_rule.h"
#include "ozuk_common.h"
#include "ozuk_pf_reset.h"
#include "ozuk_aq_extra.h"
#include "ozuk_sched.h"
#include "ozuk_txrx.h"

namespace {

constexpr u32 kOzukInitHwResetStatus = 0xB8188;
constexpr u32 kResetControl = 0xB8180;
constexpr u32 kNvmLoaded = 0xB6008;
constexpr u32 kResetFlush = 0xB612C;
constexpr u32 kPfNumber = 0x9E880;
constexpr u32 kLoadedBits = 0x18;
constexpr u32 kMaxPolls = 2000000;
constexpr u32 kDefaultBurst = 15360;

// A reset state that cannot be read shows nothing of the device: it is not
// taken for a reset that has ended.
bool GlobalResetPending(hw_100g *hw)
{
    u32 state = 0;
    return ozuk_rd32_checked(hw, kOzukInitHwResetStatus, &state) != ZEL_SUCCESS || (state & 0x3) != 0;
}

s32 PfReset(hw_100g *hw)
{
    const OzukPfResetPace pace = {1, kMaxPolls, OZUK_PF_RESET_LIMIT_MS};
    return ozuk_pf_reset_run(hw->adapter, pace, [hw] { return ozuk_check_reset(hw); });
}

void FreePorts(hw_100g *hw)
{
    ozuk_free(hw, hw->port_info);
    hw->port_info = nullptr;
}

// Clean-up A: the control queues, unless the register window carries the commands.
s32 CleanupA(hw_100g *hw, s32 status)
{
    if (!(hw->tools_q_mode && hw->revision_id))
        ozuk_shutdown_all_ctrlq(hw);
    return status;
}

s32 CleanupB(hw_100g *hw, s32 status)
{
    FreePorts(hw);
    return CleanupA(hw, status);
}

s32 CleanupC(hw_100g *hw, s32 status)
{
    ozuk_sched_cleanup_all(hw);
    return CleanupB(hw, status);
}

u32 PortRecords(const hw_100g *hw)
{
    // In multi-port mode every walk over the ports covers entries 0 to 20,
    // so the array always has all 21 records.
    return hw->multi_port_mode ? OZUK_MAX_PORTS : 1;
}

// Changes fields over the register as read: a register that cannot be read
// is not written over zeros, which would clear its other fields.
void ModifyFields(hw_100g *hw, u32 reg, u32 keep, u32 set)
{
    u32 value = 0;
    if (ozuk_rd32_checked(hw, reg, &value) == ZEL_SUCCESS)
        ozuk_wr32(hw, reg, (value & keep) | set);
}

} // namespace

s32 ozuk_init_hw(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u8 mac[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
    s32 status = ozuk_set_mac_type(hw);
    if (status != OZUK_SUCCESS)
        return status;
    // A PF number that cannot be read is no PF 0: the resets, the PF context
    // and the PF-0-only steps would all run for another function.
    u32 pf = 0;
    if (ozuk_rd32_checked(hw, kPfNumber, &pf) != ZEL_SUCCESS) {
        ozuk_debug(hw, 1, "Cannot read the PF number.\n");
        return OZUK_ERR_NOT_READY;
    }
    hw->pf_index = (u8)(pf & 7);
    if (!hw->skip_reset) {
        status = ozuk_reset(hw, hw->multi_port_mode ? 1 : 4);
        if (status != OZUK_SUCCESS)
            return status;
    }
    hw->fw_vsi_num = 0xFF;
    if (!(hw->tools_q_mode && hw->revision_id)) {
        status = ozuk_init_all_ctrlq(hw);
        if (status != OZUK_SUCCESS)
            return CleanupA(hw, status);
    }
    status = ozuk_init_nvm(hw);
    if (status != OZUK_SUCCESS)
        return CleanupA(hw, status);
    if (!hw->tools_q_mode)
        ozuk_clear_pxe_mode(hw);
    if (hw->skip_shutdown)
        return OZUK_SUCCESS;
    status = ozuk_get_caps(hw);
    if (status != OZUK_SUCCESS)
        return CleanupA(hw, status);
    hw->ena_lports |= 1u << 20;
    hw->num_ports = (u8)(hw->num_lports + 1);
    if (hw->multi_port_mode && hw->num_ports > OZUK_MAX_PORTS) {
        ozuk_debug(hw, 2, "num_ports %d above %d\n", hw->num_ports, OZUK_MAX_PORTS);
        return CleanupA(hw, OZUK_ERR_CFG);
    }
    hw->port_info = static_cast<port_info_100g *>(ozuk_calloc(hw, PortRecords(hw), sizeof(port_info_100g)));
    if (!hw->port_info)
        return CleanupA(hw, OZUK_ERR_NO_MEMORY);
    for (u32 i = 0; i < PortRecords(hw); i++)
        hw->port_info[i].hw = hw;
    status = ozuk_get_initial_sw_cfg(hw);
    if (status != OZUK_SUCCESS)
        return CleanupB(hw, status);
    hw->veb_mode = hw->multi_port_mode ? 0 : 1;
    ozuk_sched_get_psm_clk_freq(hw);
    if (hw->txrx_enabled) {
        status = ozuk_sched_query_res_alloc(hw);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, 0x4000, "Failed to get scheduler allocated resources\n");
            return CleanupB(hw, status);
        }
    }
    const u32 walked = hw->multi_port_mode ? hw->num_ports : 1;
    for (u32 i = 0; i < walked; i++) {
        status = ozuk_sched_init_port(&hw->port_info[i]);
        if (status != OZUK_SUCCESS)
            return CleanupC(hw, status);
    }
    if (hw->txrx_enabled && hw->sw_entry_point_layer == 0) {
        ozuk_debug(hw, 0x4000, "invalid sw entry point\n");
        return CleanupC(hw, OZUK_ERR_CFG);
    }
    ozuk_list_init_head(&hw->agg_list);
    if (hw->burst_size == 0)
        ozuk_cfg_rl_burst_size(hw, kDefaultBurst);
    hw->switch_state = static_cast<ozuk_switch_state *>(ozuk_calloc(hw, 1, sizeof(ozuk_switch_state)));
    if (!hw->switch_state)
        return CleanupC(hw, OZUK_ERR_NO_MEMORY);
    ozuk_list_init_head(&hw->switch_state->vsi_list_map_head);
    status = ozuk_init_def_sw_recp(hw);
    if (status != OZUK_SUCCESS)
        return CleanupC(hw, status);
    ozuk_dev_onetime_setup(hw);
    if (hw->multi_port_mode) {
        for (u32 i = 0; i < hw->num_ports; i++) {
            mac[5] = (u8)(i + 1);
            memcpy(hw->port_info[i].mac_addr, mac, 6);
            memcpy(hw->port_info[i].perm_addr, mac, 6);
        }
        if (hw->txrx_enabled && (status = ozuk_txrx_set_mac_cfg(hw, 9728)) != OZUK_SUCCESS) {
            ozuk_cleanup_fltr_mgmt_struct(hw);
            return CleanupC(hw, status);
        }
    }
    status = ozuk_init_hw_tbls(hw);
    if (status != OZUK_SUCCESS) {
        ozuk_cleanup_fltr_mgmt_struct(hw);
        return CleanupC(hw, status);
    }
    return OZUK_SUCCESS;
}

void ozuk_deinit_hw(hw_100g *hw)
{
    ozuk_cleanup_fltr_mgmt_struct(hw);
    ozuk_sched_cleanup_all(hw);
    ozuk_sched_clear_agg(hw);
    ozuk_free_seg(hw);
    ozuk_free_hw_tbls(hw);
    FreePorts(hw);
    ozuk_shutdown_all_ctrlq(hw);
    ozuk_clear_all_vsi_ctx(hw);
}

void ozuk_cleanup_fltr_mgmt_struct(hw_100g *hw)
{
    ozuk_switch_state *sw = hw->switch_state;
    if (!sw)
        return;
    while (!ozuk_list_empty(&sw->vsi_list_map_head)) {
        ozuk_list *entry = sw->vsi_list_map_head.next;
        ozuk_list_del(entry);
        ozuk_free(hw, entry);
    }
    if (sw->recipe_list) {
        for (u32 i = 0; i < OZUK_MAX_RECIPES; i++) {
            ozuk_recipe_record &recipe = sw->recipe_list[i];
            ozuk_destroy_lock_zkt(&recipe.filt_rule_lock);
            while (!ozuk_list_empty(&recipe.filt_rules)) {
                ozuk_list *entry = recipe.filt_rules.next;
                ozuk_list_del(entry);
                if (recipe.is_advanced)
                    ozuk_free_adv_rule(hw, entry); // with its lookups and element
                else
                    ozuk_free(hw, entry);
            }
            ozuk_free(hw, recipe.root_buf);
            recipe.root_buf = nullptr;
        }
    }
    ozuk_rm_all_sw_replay_rule_info(hw);
    ozuk_free(hw, sw->recipe_list);
    ozuk_free(hw, sw);
    hw->switch_state = nullptr;
}

s32 ozuk_reset(hw_100g *hw, u32 request)
{
    static const char *const kNames[] = {"CoreR requested\n", "GlobalR requested\n", "EMP Reset requested\n"};
    if (request >= 1 && request <= 3) {
        ozuk_debug(hw, 2, "%s", kNames[request - 1]);
        if (ozuk_trigger_reset(hw->adapter, 1u << (request - 1)) != OZUK_SUCCESS)
            return OZUK_ERR_RESET_FAILED;
        ozuk_rd32(hw, kResetFlush);
        return ozuk_check_reset(hw);
    }
    if (request == 4)
        return PfReset(hw);
    return OZUK_ERR_PARAM;
}

s32 ozuk_check_reset(hw_100g *hw)
{
    // The wait's length comes from the reset control: one that cannot be
    // read gives no length to wait by.
    u32 control = 0;
    if (ozuk_rd32_checked(hw, kResetControl, &control) != ZEL_SUCCESS) {
        ozuk_debug(hw, 2, "Global reset polling failed to complete.\n");
        return OZUK_ERR_RESET_FAILED;
    }
    const u32 limit = (control & 0x3F) + 10;
    u32 waits = 0;
    do {
        ozuk_msec_delay(100);
        waits++;
        if (!GlobalResetPending(hw))
            break;
        if (waits >= limit) {
            ozuk_debug(hw, 2, "Global reset polling failed to complete.\n");
            return OZUK_ERR_RESET_FAILED;
        }
    } while (true);
    const u64 start = ozuk_time_stamp();
    u32 reads = 0;
    u32 value = 0;
    while (reads < kMaxPolls) {
        value = ozuk_rd32(hw, kNvmLoaded);
        reads++;
        if ((value & kLoadedBits) == kLoadedBits) {
            ozuk_debug(hw, 2, "Global reset processes done. %d\n", reads);
            return OZUK_SUCCESS;
        }
        if (ozuk_elapsed_ms(start) >= OZUK_RESET_DONE_LIMIT_MS)
            break;
        ozuk_msec_delay(100);
    }
    ozuk_debug(hw, 2, "Wait for Reset Done timed out. GLNVM_ULD = 0x%x\n", value & kLoadedBits);
    return OZUK_ERR_RESET_FAILED;
}

void ozuk_clear_pxe_mode(hw_100g *hw)
{
    if (!ozuk_check_sq_alive(hw, &hw->cq[OZUK_CQ_ADMIN]))
        return;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_CLEAR_PXE);
    ozuk_desc_bytes(&desc)[16] = 2;
    ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

void ozuk_dev_onetime_setup(hw_100g *hw)
{
    if (hw->txrx_enabled) {
        ModifyFields(hw, 0xFC0B8, ~0x3F80u, 0x1F80u);
        ozuk_wr32(hw, 0x2D2D68, 0x10200400u);
        ozuk_wr32(hw, 0x2D2DA8, 8);
    }
    if (!hw->tools_q_mode) {
        ozuk_wr32(hw, 0x2300F8, 0x80000001u);
        ozuk_wr32(hw, 0x2300FC, 0x80000002u);
        ModifyFields(hw, 0x52054, 0xFFE0FC0Fu, 0x30030u);
    }
}

s32 ozuk_aq_get_fw_ver(hw_100g *hw, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_VER);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status != OZUK_SUCCESS)
        return status;
    const u8 *b = ozuk_desc_bytes(&desc);
    hw->fw_line = b[24];
    hw->fw_major = b[25];
    hw->fw_minor = b[26];
    hw->fw_patch_no = b[27];
    hw->fw_build_no = ozuk_desc_get32(&desc, 20);
    hw->api_line = b[28];
    hw->api_major = b[29];
    hw->api_minor = b[30];
    hw->api_patch_no = b[31];
    return OZUK_SUCCESS;
}

s32 ozuk_aq_send_driver_ver(hw_100g *hw, const u8 *drv_version, ozuk_send_details *details)
{
    if (!drv_version)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    u8 copy[32] = {};
    const u16 length = ozuk_fill_driver_ver(&desc, drv_version, copy);
    return ozuk_aq_send_cmd(hw, &desc, length ? copy : nullptr, length, details);
}

u16 ozuk_fill_driver_ver(ozuk_aq_desc *desc, const u8 *drv_version, u8 (&text)[32])
{
    ozuk_fill_dflt_direct_cmd_desc(desc, OZUK_AQC_DRIVER_VER);
    desc->flags |= OZUK_AQ_FLAG_RD;
    memcpy(ozuk_desc_bytes(desc) + 16, drv_version, 4);
    const u8 *given = drv_version + 4;
    u16 length = 0;
    while (length < 32 && given[length] != 0 && !(given[length] & 0x80))
        length++;
    memcpy(text, given, length);
    return length;
}

void ozuk_get_nvm_version(hw_100g *hw, u8 *oem_version, u16 *oem_build_no, u8 *oem_patch_no, u8 *nvm_major,
                          u8 *nvm_minor)
{
    const u32 oem = hw->nvm.oem_ver;
    *oem_version = (u8)(oem >> 24);
    *oem_build_no = (u16)(oem >> 8);
    *oem_patch_no = (u8)oem;
    *nvm_major = (u8)((hw->nvm.nvm_ver >> 12) & 0xF);
    *nvm_minor = (u8)hw->nvm.nvm_ver;
}

bool ozuk_fw_supports_link_override(hw_100g *hw)
{
    if (hw->api_major > 1)
        return true;
    if (hw->api_major == 1 && hw->api_minor > 5)
        return true;
    return hw->api_major == 1 && hw->api_minor == 5 && hw->api_patch_no > 1;
}

u32 ozuk_get_port_info_idx(hw_100g *hw, u32 n)
{
    if (n >= hw->num_ports)
        return 0xFFFFFFFFu;
    u32 seen = 0;
    for (u32 bit = 0; bit < OZUK_MAX_PORTS; bit++) {
        if (!(hw->ena_lports & 1u << bit))
            continue;
        if (seen++ == n)
            return bit;
    }
    return 0xFFFFFFFFu;
}

port_info_100g *ozuk_find_port_info(hw_100g *hw, u8 lport)
{
    if (hw->port_info) {
        const u32 records = PortRecords(hw);
        for (u32 i = 0; i < records; i++) {
            if ((hw->ena_lports & 1u << i) && hw->port_info[i].lport == lport)
                return &hw->port_info[i];
        }
    }
    ozuk_debug(hw, 0x4002, "Port Info not found for port_num=%d\n", lport);
    return nullptr;
}
