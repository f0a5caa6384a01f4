// The simulator model's shared code besides its queue engine: the MAC type,
// the firmware version and driver version commands, queue shutdown,
// firmware resources with their retries, resets, the part-number string
// and the hardware initialisation.
#include <string.h>

#include "../module7/ozuk_common.h"
#include "../module7/ozuk_device_data.h"
#include "../module7/ozuk_pf_reset.h"
#include "ozukx_hw.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kResetStatus = 0xB8188, kResetControl = 0xB8180, kNvmLoaded = 0xB6008;
constexpr u32 kLoadedDone = 0x18; // GLNVM_ULD bits 3-4
constexpr u32 kLoadedPolls = 200, kPfResetPolls = 200;
constexpr u16 kPbaFlagWord = 0x15, kPbaBlockWord = 0x16;

// A reset state that cannot be read shows nothing of the device: it is not
// taken for a reset that has ended.
bool SimResetPending(hw_100g_sim *hw)
{
    u32 state = 0;
    return ozukx_rd32_checked(hw, kResetStatus, &state) != ZEL_SUCCESS || (state & 0x3) != 0;
}

bool NoWorkAnswered(const hw_100g_sim *hw, s32 status)
{
    return status == OZUK_ERR_AQ_ERROR && hw->aq.sq_last_retval == OZUKX_RC_NO_WORK;
}

void SimNoWork(hw_100g_sim *hw, u16 access)
{
    ozukx_debug(hw, 0x20000,
                access == OZUK_RES_WRITE ? "resource indicates no work to do.\n"
                                         : "Warning: OZUKX_ERR_AQ_NO_WORK not expected\n");
}

} // namespace

s32 ozukx_set_mac_type(hw_100g_sim *hw)
{
    if (!hw)
        return OZUK_ERR_PARAM;
    ozukx_debug(hw, 1, "ozukx_set_mac_type\n");
    s32 status = OZUK_SUCCESS;
    if (hw->vendor_id == kVendorId)
        hw->mac_type = hw->device_id == kSimulatorId ? 1 : 0;
    else
        status = OZUK_ERR_DEVICE_NOT_SUPPORTED;
    ozukx_debug(hw, 2, "found mac_type: %d, status: %d\n", hw->mac_type, status);
    return status;
}

s32 ozukx_aq_q_shutdown(hw_100g_sim *hw, bool unloading)
{
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_Q_SHUTDOWN);
    if (unloading)
        ozuk_desc_put32(&desc, 16, 1);
    return ozukx_aq_send_command(hw, &desc, nullptr, 0, nullptr);
}

s32 ozukx_aq_get_fw_ver(hw_100g_sim *hw, ozuk_aq_desc *writeback)
{
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_VER);
    const s32 status = ozukx_aq_send_command(hw, &desc, nullptr, 0, writeback);
    if (status != OZUK_SUCCESS)
        return status;
    const u8 *b = ozuk_desc_bytes(&desc);
    hw->fw_build_no = ozuk_desc_get32(&desc, 20);
    hw->fw_major = b[25];
    hw->fw_minor = b[26];
    hw->api_line = b[28];
    hw->api_major = b[29];
    hw->api_minor = b[30];
    hw->api_patch_no = b[31];
    return OZUK_SUCCESS;
}

s32 ozukx_aq_send_driver_ver(hw_100g_sim *hw, const u8 *drv_version, ozuk_aq_desc *writeback)
{
    if (!drv_version)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    u8 copy[32] = {};
    const u16 length = ozuk_fill_driver_ver(&desc, drv_version, copy);
    return ozukx_aq_send_command(hw, &desc, length ? copy : nullptr, length, writeback);
}

s32 ozukx_aq_req_res(hw_100g_sim *hw, u16 res, u16 access, u8 sdp, u32 *timeout, ozuk_aq_desc *writeback)
{
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_REQUEST_RES);
    ozuk_desc_put16(&desc, 16, res);
    ozuk_desc_put16(&desc, 18, access);
    ozuk_desc_put32(&desc, 24, sdp);
    const s32 status = ozukx_aq_send_command(hw, &desc, nullptr, 0, writeback);
    if (timeout && (status == OZUK_SUCCESS || hw->aq.sq_last_retval == OZUKX_RC_BUSY))
        *timeout = ozuk_desc_get32(&desc, 20);
    return status;
}

s32 ozukx_acquire_res(hw_100g_sim *hw, u16 res, u16 access)
{
    ozukx_debug(hw, 1, "%s\n", __func__);
    u32 timeout = 0;
    s32 status = ozukx_aq_req_res(hw, res, access, 0, &timeout, nullptr);
    if (NoWorkAnswered(hw, status)) {
        SimNoWork(hw, access);
        return OZUK_ERR_AQ_NO_WORK;
    }
    if (status != OZUK_SUCCESS)
        ozukx_debug(hw, 0x20000, "resource %d acquire type %d failed.\n", res, access);
    u32 budget = timeout;
    while (status != OZUK_SUCCESS && budget && timeout) {
        ozuk_msec_delay(10);
        budget = budget > 10 ? budget - 10 : 0;
        timeout = 0;
        status = ozukx_aq_req_res(hw, res, access, 0, &timeout, nullptr);
        if (NoWorkAnswered(hw, status)) {
            SimNoWork(hw, access);
            return OZUK_ERR_AQ_NO_WORK;
        }
    }
    if (status != OZUK_SUCCESS)
        ozukx_debug(hw, 0x20000, "resource acquire timed out.\n");
    return status;
}

s32 ozukx_aq_release_res(hw_100g_sim *hw, u16 res, u8 sdp, ozuk_aq_desc *writeback)
{
    ozuk_aq_desc desc;
    ozukx_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_RELEASE_RES);
    ozuk_desc_put16(&desc, 16, res);
    ozuk_desc_put32(&desc, 24, sdp);
    return ozukx_aq_send_command(hw, &desc, nullptr, 0, writeback);
}

void ozukx_release_res(hw_100g_sim *hw, u16 res)
{
    ozukx_debug(hw, 1, "%s\n", __func__);
    for (u32 tries = 0; tries < hw->aq.sq_poll_limit; tries++) {
        if (ozukx_aq_release_res(hw, res, 0, nullptr) != OZUK_ERR_AQ_TIMEOUT)
            return;
        ozuk_msec_delay(1);
    }
}

s32 ozukx_check_reset(hw_100g_sim *hw)
{
    // The wait's length comes from the reset control: one that cannot be
    // read gives no length to wait by.
    u32 control = 0;
    if (ozukx_rd32_checked(hw, kResetControl, &control) != ZEL_SUCCESS) {
        ozukx_debug(hw, 2, "Global reset polling failed to complete.\n");
        return OZUK_ERR_RESET_FAILED;
    }
    const u32 limit = (control & 0x3F) + 10;
    for (u32 waits = 0; SimResetPending(hw);) {
        ozuk_msec_delay(100);
        if (++waits >= limit && SimResetPending(hw)) {
            ozukx_debug(hw, 2, "Global reset polling failed to complete.\n");
            return OZUK_ERR_RESET_FAILED;
        }
    }
    u32 value = 0;
    for (u32 reads = 1; reads <= kLoadedPolls; reads++) {
        value = ozukx_rd32(hw, kNvmLoaded);
        if ((value & kLoadedDone) == kLoadedDone) {
            ozukx_debug(hw, 2, "Global reset processes done. %d\n", reads);
            return OZUK_SUCCESS;
        }
        ozuk_msec_delay(10);
    }
    ozukx_debug(hw, 2, "Wait for Reset Done timed out. GLNVM_ULD = 0x%x\n", value);
    return OZUK_ERR_RESET_FAILED;
}

s32 ozukx_pf_reset(hw_100g_sim *hw)
{
    const OzukPfResetPace pace = {10, kPfResetPolls, ~0ull};
    return ozuk_pf_reset_run(hw->adapter, pace, [hw] { return ozukx_check_reset(hw); });
}

s32 ozukx_reset(hw_100g_sim *hw, u32 request)
{
    static const char *const kNames[] = {"CoreR requested\n", "GlobalR requested\n", "EMP Reset requested\n"};
    if (request == 1)
        return ozukx_pf_reset(hw);
    if (request < 2 || request > 4) {
        ozukx_debug(hw, 2, "Unknown RESET type requested\n");
        return OZUK_ERR_OUT_OF_RANGE;
    }
    ozukx_debug(hw, 2, "%s", kNames[request - 2]);
    if (ozuk_trigger_reset(hw->adapter, 1u << (request - 2)) != OZUK_SUCCESS)
        return OZUK_ERR_RESET_FAILED;
    return ozukx_check_reset(hw);
}

s32 ozukx_read_pba_string(hw_100g_sim *hw, u8 *buf, u32 len)
{
    if (!buf)
        return OZUK_ERR_PARAM;
    u16 flag = 0;
    s32 status = ozukx_read_sr_word(hw, kPbaFlagWord, &flag);
    if (status != OZUK_SUCCESS || flag != OZUKX_PBA_FLAG) {
        ozukx_debug(hw, 2, "Failed to read PBA flags or flag is invalid.\n");
        // A flag word that reads but is not the PBA flag is a failure, not
        // an answer with an untouched buffer.
        return status != OZUK_SUCCESS ? status : OZUK_ERR_NVM;
    }
    u16 pointer = 0;
    status = ozukx_read_sr_word(hw, kPbaBlockWord, &pointer);
    if (status != OZUK_SUCCESS) {
        ozukx_debug(hw, 2, "Failed to read PBA Block pointer.\n");
        return status;
    }
    u16 size = 0;
    status = ozukx_read_sr_word(hw, pointer, &size);
    if (status != OZUK_SUCCESS) {
        ozukx_debug(hw, 2, "Failed to read PBA Block size.\n");
        return status;
    }
    if (size == 0 || len < 2u * (size - 1u) + 1u) {
        ozukx_debug(hw, 2, "Buffer to small for PBA data.\n");
        return OZUK_ERR_PARAM;
    }
    for (u16 i = 0; i + 1u < size; i++) {
        u16 word = 0;
        // A block word past 0xFFFF lies beyond the shadow RAM; cut to 16
        // bits it would be one of the first words, taken for the part number.
        const u32 at = (u32)pointer + 1 + i;
        status = at > 0xFFFFu ? OZUK_ERR_PARAM : ozukx_read_sr_word(hw, (u16)at, &word);
        if (status != OZUK_SUCCESS) {
            ozukx_debug(hw, 2, "Failed to read PBA Block word %d.\n", i);
            return status;
        }
        buf[2 * i] = (u8)(word >> 8);
        buf[2 * i + 1] = (u8)word;
    }
    buf[2 * (size - 1)] = 0;
    return OZUK_SUCCESS;
}

s32 ozukx_init_hw(hw_100g_sim *hw)
{
    ozukx_debug(hw, 1, "ozukx_init_hw\n");
    s32 status = ozukx_set_mac_type(hw);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozukx_init_ctrlq(hw, 1);
    if (status != OZUK_SUCCESS)
        return status;
    // The shadow-RAM size and the NVM words every EEPROM operation needs.
    status = ozukx_init_nvm(hw);
    if (status != OZUK_SUCCESS)
        ozukx_shutdown_ctrlq(hw, 1);
    return status;
}
