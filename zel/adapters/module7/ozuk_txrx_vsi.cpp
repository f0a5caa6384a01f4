// VSI state and port settings for traffic on the 100-gigabit module: the
// default VSI's properties, LAN configuration and default-VSI rules set up
// and cleaned up, promiscuous modes, PXE mode and the default link settings.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_filters.h"
#include "ozuk_qctx.h"
#include "ozuk_sched.h"
#include "ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kVsi = 0x18;
constexpr u32 kPromisc = 0x800018;
constexpr u32 kLink = 0x2000;

struct DefaultRule {
    bool per_port;
    u8 direction;
    const char *set_failure;
    const char *clear_failure;
};
const DefaultRule kTransmit = {false, 2, "ERROR: ozuk_cfg_dflt_vsi FAILED for TX .\n",
                               "ERROR: ozuk_cfg_dflt_vsi for TX failed while deinitializing Vsi.\n"};
const DefaultRule kReceive = {false, 1, "ERROR: ozuk_cfg_dflt_vsi FAILED for RX.\n",
                              "ERROR: ozuk_cfg_dflt_vsi RX failed while deinitializing Vsi.\n"};
const DefaultRule kPerPort = {true, 0, "ERROR: ozuk_cfg_dflt_vsi_per_port FAILED.\n",
                              "ERROR: ozuk_cfg_dflt_vsi_per_port failed while deinitializing Vsi.\n"};

// The default-VSI rules set or cleared: per port in multi-port mode, else
// for transmit and then receive; only the first `limit` of them when given.
// The first failure ends it; the answer is how many were done.
u32 DefaultRules(hw_100g *hw, bool set, u32 limit = 2)
{
    const DefaultRule *rules[2] = {&kTransmit, &kReceive};
    u32 count = 2;
    if (hw->multi_port_mode) {
        rules[0] = &kPerPort;
        count = 1;
    }
    if (limit < count)
        count = limit;
    for (u32 i = 0; i < count; i++) {
        const DefaultRule &rule = *rules[i];
        const s32 status = rule.per_port ? ozuk_cfg_dflt_vsi_per_port(hw, hw->fw_vsi_num, set, hw->port_info)
                                         : ozuk_cfg_dflt_vsi(hw->port_info, hw->fw_vsi_num, set, rule.direction);
        if (status != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kVsi, "%s", set ? rule.set_failure : rule.clear_failure);
            return i;
        }
    }
    return count;
}

u32 DefaultRuleCount(const hw_100g *hw)
{
    return hw->multi_port_mode ? 1 : 2;
}

// A set-up that fails after the LAN configuration gives back the default
// rules it set and the configuration, so that the VSI does not stay the
// port's default with no rings behind it.
STATUS_CODE UndoVsiSetup(hw_100g *hw, u32 rules)
{
    DefaultRules(hw, false, rules);
    if (ozuk_rm_vsi_lan_cfg(hw->port_info, hw->fw_vsi_num) != OZUK_SUCCESS)
        ZelMaskedDebugPrint(kVsi, "ERROR: ozuk_rm_vsi_lan_cfg failed while deinitializing Vsi.\n");
    return OZUK_STATUS_AQ_FAILED;
}

u8 ModesOf(u32 flags)
{
    return (u8)(((flags & 1) ? 0x03 : 0) | ((flags & 2) ? 0x0C : 0) | ((flags & 4) ? 0x30 : 0));
}

} // namespace

STATUS_CODE _ZelOzukSetupInitialVsiState(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !hw->port_info)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u16 vsi = hw->fw_vsi_num;
    if (vsi >= OZUK_MAX_VSI)
        return ZEL_INVALID_PARAMETER;
    ozuk_vsi_ctx *ctx = hw->vsi_ctx[vsi];
    const bool registered = ctx != nullptr;
    if (!ctx)
        ctx = static_cast<ozuk_vsi_ctx *>(ozuk_calloc(hw, 1, sizeof(ozuk_vsi_ctx)));
    if (!ctx)
        return OZUK_STATUS_NO_SPACE;
    // The record is read afresh; the scheduler places and queue records it
    // already owns stay with it.
    memset(ctx->info, 0, sizeof(ctx->info));
    ctx->vsi_num = vsi;
    if (ozuk_aq_get_vsi_params(hw, ctx, nullptr) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kVsi, "ERROR: Could not retrieve Vsi parameters context.\n");
        if (!registered)
            ozuk_free(hw, ctx);
        return OZUK_STATUS_AQ_FAILED;
    }
    hw->vsi_ctx[vsi] = ctx;
    const u16 valid = (u16)(ctx->info[0] | ctx->info[1] << 8) | 0x0005;
    ctx->info[0] = (u8)valid;
    ctx->info[1] = (u8)(valid >> 8);
    ctx->info[2] = (u8)hw->port_info->sw_id;
    ctx->info[3] = 0xE0;
    ctx->info[4] = 0x10;
    ctx->info[12] = 0x1B;
    if (ozuk_aq_update_vsi(hw, ctx, nullptr) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kVsi, "ERROR: Could not setup Vsi Parameters Context.\n");
        return OZUK_STATUS_AQ_FAILED;
    }
    const u16 limits[OZUK_MAX_TRAFFIC_CLASS] = {1};
    if (ozuk_cfg_vsi_lan(hw->port_info, vsi, 1, limits) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kVsi, "ERROR: Could not set config for Vsi lan.\n");
        return OZUK_STATUS_AQ_FAILED;
    }
    const u32 rules = DefaultRules(hw, true);
    if (rules != DefaultRuleCount(hw))
        return UndoVsiSetup(hw, rules);
    if (ozuk_txrx_set_port_params(hw->port_info, vsi, true, true, false) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kVsi, "ERROR: ozuk_aq_set_port_params failed.\n");
        return UndoVsiSetup(hw, rules);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukCleanupVsiState(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !hw->port_info)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (DefaultRules(hw, false) != DefaultRuleCount(hw))
        return OZUK_STATUS_AQ_FAILED;
    if (ozuk_rm_vsi_lan_cfg(hw->port_info, hw->fw_vsi_num) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kVsi, "ERROR: ozuk_rm_vsi_lan_cfg failed while deinitializing Vsi.\n");
        return OZUK_STATUS_AQ_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSetPromiscuousMode(ADAPTER_HANDLE handle, u32 flags)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u8 current = 0;
    u16 vid = 0;
    s32 status = ozuk_get_vsi_promisc(hw, hw->fw_vsi_num, &current, &vid);
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kPromisc, "ERROR: Could not get promiscuous mode - HW Status %d\n", (int)status);
        return OZUK_STATUS_AQ_FAILED;
    }
    const u8 wanted = ModesOf(flags);
    const u8 clear = current & (u8)~wanted, set = wanted & (u8)~current;
    if (clear && (status = ozuk_clear_vsi_promisc(hw, hw->fw_vsi_num, clear, 0)) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kPromisc, "ERROR: Could not clear promiscuous mode - HW Status %d\n", (int)status);
        return OZUK_STATUS_AQ_FAILED;
    }
    if (set && (status = ozuk_set_vsi_promisc(hw, hw->fw_vsi_num, set, 0)) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kPromisc, "ERROR: Could not set promiscuous mode - HW Status %d\n", (int)status);
        return OZUK_STATUS_AQ_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSetPxeMode(ADAPTER_HANDLE handle, u8 enable)
{
    if (enable) {
        ZelMaskedDebugPrint(kVsi, "Cannot enable PXE mode - Feature not supported");
        return OZUK_STATUS_NOT_SUPPORTED;
    }
    if (!OpenAdapter(handle)) {
        ZelMaskedDebugPrint(kVsi, "Cannot disable PXE mode - Handle is invalid");
        return ZEL_INVALID_PARAMETER;
    }
    const STATUS_CODE status = _ZelOzukWriteMacRegister32(handle, OZUK_PXE_MODE, 1);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kVsi, "Cannot disable PXE mode - Write error %s", ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE _ZelOzukSetDefaultLinkSettings(ADAPTER_HANDLE handle, void *out)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(out);
    if (!hw || !settings)
        return ZEL_INVALID_PARAMETER;
    u32 capabilities = 0;
    ZelGetLinkCapabilities(handle, &capabilities);
    memset(settings, 0, sizeof(*settings));
    settings->Size = 36;
    settings->AutoNegEnabled = 1;
    settings->AutoNegAdvertisedSpeedDuplex = capabilities;
    settings->AutoNegAdvertisedFlowControl = 0;
    settings->ForcedSpeedDuplex = capabilities;
    settings->LoopbackMode = 0;
    settings->WaitForAutoNeg = 1;
    settings->Reserved = 0;
    u8 caps[OZUK_PHY_CAPS_BYTES] = {};
    const s32 status = ozuk_txrx_get_phy_caps(hw->port_info, 2, caps, sizeof(caps));
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLink, "ERROR: Cannot get PHY abilities - AQ cmd failed 0x%X\n", (u32)status);
        return OZUK_STATUS_AQ_FAILED;
    }
    if (!(caps[16] & 0x10))
        settings->AutoNegEnabled = 0;
    ZelMaskedDebugPrint(kLink, "_ZelOzukSetDefaultLinkSettings - link settings:\n");
    ZelMaskedDebugPrint(kLink, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
    ZelMaskedDebugPrint(kLink, " AutoNegAdvertisedFlowControl = 0x%X\n", settings->AutoNegAdvertisedFlowControl);
    ZelMaskedDebugPrint(kLink, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings->AutoNegAdvertisedSpeedDuplex);
    ZelMaskedDebugPrint(kLink, " ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
    ZelMaskedDebugPrint(kLink, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
    return ZEL_SUCCESS;
}
