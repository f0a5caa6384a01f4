// The access layer's link queries on a 100-gigabit port: link up, the
// link-state record, the link mode by PHY type, media and SFP types, the
// speed capabilities, the stored link settings, link-change events, the
// link register of an adapter opened without queues, and link enable.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_link.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kLinkDebug = 0x2000;
constexpr u32 kLinkRegister = 0x001E47A0;
constexpr STATUS_CODE kOzukILinkAqFailed = 0xC86A0A02u;
constexpr u32 kMediaUnknown = 0xFFFF;

// Link modes by the port's PHY type: word 0 the low word (any high word),
// word 1 the high word with the low word 0.
struct ModeRow {
    u8 word;
    u64 value;
    LINK_MODE mode;
    const char *name;
};
#define OZUK_MODE(word, value, NAME) {word, value, LINK_MODE_##NAME, LINK_MODE_NAME_##NAME}
const ModeRow kModes[] = {
    OZUK_MODE(1, 0x1, KR2_100G),
    OZUK_MODE(1, 0x2, AOC_ACC_100G),
    OZUK_MODE(1, 0x8, AOC_ACC_100G),
    OZUK_MODE(1, 0x4, BACKPLANE_100G),
    OZUK_MODE(1, 0x10, BACKPLANE_100G),
    OZUK_MODE(0, 0x1, COPPER),
    OZUK_MODE(0, 0x4, COPPER),
    OZUK_MODE(0, 0x8, COPPER),
    OZUK_MODE(0, 0x10, COPPER),
    OZUK_MODE(0, 0x80, COPPER),
    OZUK_MODE(0, 0x1000, COPPER),
    OZUK_MODE(0, 0x80000, COPPER),
    OZUK_MODE(0, 0x2, SGMII),
    OZUK_MODE(0, 0x40, SGMII),
    OZUK_MODE(0, 0x20, KX_1G),
    OZUK_MODE(0, 0x100, 2500BASE_X),
    OZUK_MODE(0, 0x200, 2500BASE_KX),
    OZUK_MODE(0, 0x400, COPPER_5G),
    OZUK_MODE(0, 0x800, KR_5G),
    OZUK_MODE(0, 0x2000, SFI_10G),
    OZUK_MODE(0, 0x4000, SR_10G),
    OZUK_MODE(0, 0x8000, LR_10G),
    OZUK_MODE(0, 0x10000, KR_10G),
    OZUK_MODE(0, 0x20000, AOC_ACC_10G),
    OZUK_MODE(0, 0x40000, C2C_10G),
    OZUK_MODE(0, 0x100000, CR_25G),
    OZUK_MODE(0, 0x400000, CR_25G),
    OZUK_MODE(0, 0x800000, SR_25G),
    OZUK_MODE(0, 0x1000000, LR_25G),
    OZUK_MODE(0, 0x2000000, KR_25G),
    OZUK_MODE(0, 0x8000000, KR_25G),
    OZUK_MODE(0, 0x10000000, AOC_ACC_25G),
    OZUK_MODE(0, 0x20000000, C2C_25G),
    OZUK_MODE(0, 0x40000000, CR4_40G),
    OZUK_MODE(0, 0x80000000, SR4_40G),
    OZUK_MODE(0, 0x100000000, LR4_40G),
    OZUK_MODE(0, 0x200000000, KR4_40G),
    OZUK_MODE(0, 0x400000000, XLAUI),
    OZUK_MODE(0, 0x800000000, XLAUI),
    OZUK_MODE(0, 0x1000000000, CR2_50G),
    OZUK_MODE(0, 0x8000000000, KR2_50G),
    OZUK_MODE(0, 0x100000000000, CP_50G),
    OZUK_MODE(0, 0x200000000000, SR_50G),
    OZUK_MODE(0, 0x800000000000, LR_50G),
    OZUK_MODE(0, 0x8000000000000, CR4_100G),
    OZUK_MODE(0, 0x10000000000000, SR4_100G),
    OZUK_MODE(0, 0x20000000000000, LR4_100G),
    OZUK_MODE(0, 0x40000000000000, KR4_100G),
    OZUK_MODE(0, 0x80000000000000, AOC_ACC_100G),
    OZUK_MODE(0, 0x100000000000000, BACKPLANE_100G),
    OZUK_MODE(0, 0x2000000000000000, CP2_100G),
    OZUK_MODE(0, 0x4000000000000000, SR2_100G),
    OZUK_MODE(0, 0x8000000000000000, DR_100G),
};
#undef OZUK_MODE

// Firmware link speed → speed bit.
const u32 kFirmwareSpeeds[][2] = {{0x1, 0x2},    {0x2, 0x8},     {0x4, 0x20},    {0x8, 0x400},
                                  {0x10, 0x800}, {0x20, 0x80},   {0x40, 0x100},  {0x80, 0x1000},
                                  {0x100, 0x200}, {0x200, 0x2000}, {0x400, 0x4000}};
// Speed code of the link register → speed bit.
const u32 kRegisterSpeeds[16] = {0x2, 0x8, 0x20, 0x400, 0x800, 0x80, 0x100, 0x1000, 0x200, 0x2000, 0x4000};

// PHY-type bit groups of the capabilities and of a link reset's request.
struct SpeedTypes {
    u32 speeds; // any of these speed bits
    u64 low;
    u64 high;
};
const SpeedTypes kSpeedTypes[] = {
    {0x4 | 0x8, 0x3, 0},
    {0x20, 0x7C, 0},
    {0x400, 0x380, 0},
    {0x800, 0xC00, 0},
    {0x80, 0x7F000, 0},
    {0x1000, 0x3FF80000, 0},
    {0x200, 0xFC0000000, 0},
    {0x2000, 0x7FFF000000000, 0},
    {0x4000, 0xFFF8000000000000, 0x1F},
};
constexpr u32 kCapabilitySpeedOf[] = {0x8, 0x20, 0x400, 0x800, 0x80, 0x1000, 0x200, 0x2000, 0x4000};

// Media codes of the shared code → the access layer's with their texts.
struct MediaRow {
    u32 shared;
    u32 media;
    const char *text;
};
const MediaRow kMedia[] = {
    {OZUK_MEDIA_FIBER, 1, "Media type is fiber.\n"},
    {OZUK_MEDIA_BASET, 0, "Media type is copper.\n"},
    {OZUK_MEDIA_BACKPLANE, 7, "Media type is backplane.\n"},
    {OZUK_MEDIA_DA, 6, "Media type is Direct Attach.\n"},
};
const u32 kSfpTypes[8] = {0, 1, 3, 3, 3, 3, 0, 1};

u32 HighestBit(u64 value)
{
    return 63 - (u32)__builtin_clzll(value);
}

void LogLinkInfo(const ozuk_link_status &li)
{
    ZelMaskedDebugPrint(kLinkDebug,
                        "\tphy_type_low: 0x%llx\n\tphy_type_high: 0x%llx\n\ttopo_media_conflict: 0x%x\n"
                        "\tmax_frame_size: 0x%x\n\tlink_speed: 0x%x\n\treq_speeds: 0x%x \n",
                        (unsigned long long)li.phy_type_low, (unsigned long long)li.phy_type_high,
                        li.topo_media_conflict, li.max_frame_size, li.link_speed, (u16)0);
    ZelMaskedDebugPrint(kLinkDebug,
                        "\tlse_ena: 0x%x\n\tlink_info: 0x%x\n\tan_info: 0x%x\n\text_info: 0x%x\n"
                        "\tfec_info: 0x%x\n\tpacing: 0x%x \n",
                        li.lse_ena, li.link_info, li.an_info, li.ext_info, li.fec_info, li.pacing);
}

u32 FlowControlOf(u8 an_info)
{
    const bool rx = an_info & OZUK_AN_RX_PAUSE, tx = an_info & OZUK_AN_TX_PAUSE;
    return rx && tx ? 3 : rx ? 2 : tx ? 1 : 0;
}

void ResetState(LINK_STATE *state)
{
    memset(state, 0, sizeof(*state));
    state->Size = sizeof(*state);
}

} // namespace

LINK_MODE _ZelOzukLinkModeOfPhyType(u64 phy_type_low, u64 phy_type_high)
{
    for (const ModeRow &row : kModes) {
        if ((row.word == 0 && phy_type_low == row.value) ||
            (row.word == 1 && phy_type_low == 0 && phy_type_high == row.value))
            return _ZelMakeLinkMode(row.mode, row.name);
    }
    return ZEL_LINK_MODE(UNKNOWN);
}

u32 _ZelOzukSpeedOfFirmwareSpeed(u16 link_speed)
{
    for (const auto &row : kFirmwareSpeeds) {
        if (row[0] == link_speed)
            return row[1];
    }
    return 0;
}

u32 _ZelOzukCapabilitiesOfPhyTypes(u64 phy_type_low, u64 phy_type_high)
{
    u32 speeds = 0;
    for (u32 i = 0; i < sizeof(kSpeedTypes) / sizeof(kSpeedTypes[0]); i++) {
        if ((phy_type_low & kSpeedTypes[i].low) || (phy_type_high & kSpeedTypes[i].high))
            speeds |= kCapabilitySpeedOf[i];
    }
    return speeds;
}

void _ZelOzukPhyTypesOfSpeeds(u32 speeds, u64 *phy_type_low, u64 *phy_type_high)
{
    *phy_type_low = *phy_type_high = 0;
    for (const SpeedTypes &row : kSpeedTypes) {
        if (speeds & row.speeds) {
            *phy_type_low |= row.low;
            *phy_type_high |= row.high;
        }
    }
}

void _ZelOzukMaskMinSupportedSpeeds(u32 *speeds)
{
    if (!speeds)
        return;
    if (*speeds & 0x4000)
        *speeds &= ~(0x8u | 0x20u | 0x80u | 0x400u | 0x800u);
    else
        *speeds &= ~0x8u;
}

STATUS_CODE _ZelOzukGetLinkStateFromRegisters(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !state)
        return ZEL_INVALID_PARAMETER;
    // A register that cannot be read shows no link: its failed value
    // (0xDEADBEEF) has the link bit set. The state stays down and the read's
    // failure is the answer.
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, kLinkRegister, &value);
    if (read != ZEL_SUCCESS)
        return read;
    state->LinkEstablished = (value >> 30) & 1;
    state->LinkEstablishedCopy = state->LinkEstablished;
    state->SpeedDuplex = kRegisterSpeeds[(value >> 26) & 0xF];
    return ZEL_SUCCESS;
}

u8 _ZelOzukGetLinkStatus(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !hw->port_info) {
        ZelMaskedDebugPrint(kLinkDebug, "Adapter handle is invalid\n");
        return 0;
    }
    bool up = false;
    const s32 status = ozuk_get_link_status(hw->port_info, &up);
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLinkDebug, "Cannot read link from shared code: %d\n", status);
        return 0;
    }
    return up ? 1 : 0;
}

STATUS_CODE _ZelOzukGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (!hw || !state)
        return ZEL_INVALID_PARAMETER;
    ResetState(state);
    if (adapter->InitFlags == 0)
        return _ZelOzukGetLinkStateFromRegisters(handle, state);
    if (_ZelOzukIsRecoveryMode(handle) || !hw->port_info)
        return ZEL_SUCCESS;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    port_info_100g *pi = hw->port_info;
    pi->phy.refresh_link_info = 1;
    bool up = false;
    if (ozuk_get_link_status(pi, &up) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLinkDebug, "Couldn't get link info.\n");
        return kOzukILinkAqFailed;
    }
    state->LinkEstablishedCopy = (pi->phy.link_info.link_info >> 6) & 1;
    state->LinkEstablished = _ZelOzukGetLinkStatus(handle);
    ozuk_link_status block = {};
    if (ozuk_aq_get_link_info(pi, true, &block, nullptr) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLinkDebug, "Couldn't get link info.\n");
    } else {
        ZelMaskedDebugPrint(kLinkDebug, "Current SC link status: .\n");
        LogLinkInfo(block);
        state->SpeedDuplex = _ZelOzukSpeedOfFirmwareSpeed(block.link_speed);
        state->MediaType = _ZelOzukGetMediaType(handle);
        state->FlowControl = FlowControlOf(block.an_info);
    }
    if (adapter->LinkSettings.LoopbackMode == 1) {
        state->LinkEstablished = 1;
        state->FlowControl = 3;
        state->SpeedDuplex = 0x4000;
        state->LoopbackMode = 1;
    }
    ZelMaskedDebugPrint(kLinkDebug, "Link status: %s, speed: 0x%X, loopback: 0x%X\n",
                        state->LinkEstablished ? "UP" : "DOWN", state->SpeedDuplex, state->LoopbackMode);
    return ZEL_SUCCESS;
}

LINK_MODE _ZelOzukGetLinkMode(ADAPTER_HANDLE handle)
{
    LINK_MODE mode = ZEL_LINK_MODE(UNKNOWN);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !hw->port_info)
        return mode;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return mode;
    port_info_100g *pi = hw->port_info;
    pi->phy.refresh_link_info = 1;
    ozuk_link_status block = {};
    if (ozuk_aq_get_link_info(pi, true, &block, nullptr) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLinkDebug, "Couldn't get link info.\n");
        return mode;
    }
    LogLinkInfo(block);
    return _ZelOzukLinkModeOfPhyType(block.phy_type_low, block.phy_type_high);
}

u32 _ZelOzukGetMediaType(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block || !block->Hw.port_info)
        return kMediaUnknown;
    port_info_100g *pi = block->Hw.port_info;
    // In tools-queue mode the admin record is the tools ring, stopped by
    // the last give-back: the query needs a reference of its own there too.
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return kMediaUnknown;
    u32 media = kMediaUnknown;
    u32 shared = pi->media_type;
    bool known = true;
    if (ozuk_update_link_info(pi) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLinkDebug, "Couldn't get link info.\n");
        known = false;
    } else if ((pi->phy.link_info.link_info & OZUK_LINK_INFO_MEDIA) &&
               !(pi->phy.link_info.link_info & OZUK_LINK_INFO_UP)) {
        auto *caps = static_cast<ozuk_aqc_get_phy_caps_data *>(ozuk_calloc(&block->Hw, 1, OZUK_PHY_CAPS_SIZE));
        if (!caps || ozuk_aq_get_phy_caps(pi, false, 2, caps, nullptr) != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kLinkDebug, "Couldn't get media type from PHY capabilities\n");
            known = false;
        } else {
            const u64 high = caps->phy_type_high & 0x7FFFFFFFFFFFFFFFull;
            const u64 low = caps->phy_type_low & 0x7FFFFFFFFFFFFFFFull;
            ozuk_link_status &li = pi->phy.link_info;
            li.phy_type_high = high ? 1ull << HighestBit(high) : 0;
            li.phy_type_low = !high && low ? 1ull << HighestBit(low) : 0;
            shared = pi->media_type = ozuk_get_media_type(pi);
        }
        ozuk_free(&block->Hw, caps);
    } else {
        shared = pi->media_type;
    }
    if (known) {
        const char *text = "Media type unknown.\n";
        for (const MediaRow &row : kMedia) {
            if (row.shared == shared) {
                media = row.media;
                text = row.text;
            }
        }
        ZelMaskedDebugPrint(kLinkDebug, "%s", text);
    }
    return media;
}

u32 _ZelOzukGetSfpType(ADAPTER_HANDLE handle)
{
    const u32 media = _ZelOzukGetMediaType(handle);
    return media < 8 ? kSfpTypes[media] : 3;
}

STATUS_CODE _ZelOzukGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !hw->port_info || !capabilities)
        return ZEL_INVALID_PARAMETER;
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    u8 lenient = 0;
    const STATUS_CODE lenient_status = _ZelOzukIsLenientLinkMode(handle, &lenient);
    if (lenient_status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kLinkDebug, "Could not get lenient mode: 0x%X\n", lenient_status);
    auto *caps = static_cast<ozuk_aqc_get_phy_caps_data *>(ozuk_calloc(hw, 1, OZUK_PHY_CAPS_SIZE));
    if (!caps)
        return ZEL_RESOURCE_UNAVAILABLE;
    STATUS_CODE status = kOzukILinkAqFailed;
    if (lenient_status == ZEL_SUCCESS &&
        ozuk_aq_get_phy_caps(hw->port_info, false, lenient ? 0 : 2, caps, nullptr) == OZUK_SUCCESS) {
        u32 speeds = _ZelOzukCapabilitiesOfPhyTypes(caps->phy_type_low, caps->phy_type_high);
        _ZelOzukMaskMinSupportedSpeeds(&speeds);
        *capabilities = speeds;
        ZelMaskedDebugPrint(kLinkDebug, "Returned Phy Abilities:\n");
        ZelMaskedDebugPrint(kLinkDebug, "\tphy_type_low: 0x%llx\n", (unsigned long long)caps->phy_type_low);
        ZelMaskedDebugPrint(kLinkDebug, "\tphy_type_high: 0x%llx\n", (unsigned long long)caps->phy_type_high);
        ZelMaskedDebugPrint(kLinkDebug, "\tcaps: 0x%x\n", caps->caps);
        ZelMaskedDebugPrint(kLinkDebug, "\teee_cap: 0x%x\n", caps->eee_cap);
        ZelMaskedDebugPrint(kLinkDebug, "\teeer_value: 0x%x\n", caps->eeer_value);
        ZelMaskedDebugPrint(kLinkDebug, "\tlink_fec_options: 0x%x\n", caps->link_fec_options);
        ZelMaskedDebugPrint(kLinkDebug, "\tlow_power_ctrl: 0x%x\n", caps->low_power_ctrl_an);
        ZelMaskedDebugPrint(kLinkDebug, "\tqualified_module_count: %d\n", caps->qualified_module_count);
        status = ZEL_SUCCESS;
    }
    ozuk_free(hw, caps);
    return status;
}

STATUS_CODE _ZelOzukGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!settings || !adapter)
        return 1;
    *settings = adapter->LinkSettings;
    return ZEL_SUCCESS;
}

u8 _ZelOzukHasLinkChanged(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || block->RegisterWindowToolsQueue || block->Hw.mac_type == 1)
        return 0;
    hw_100g *hw = &block->Hw;
    ozuk_cq_record *cq = &hw->cq[OZUK_CQ_ADMIN];
    u8 changed = 0;
    for (u32 i = 0; i <= cq->rq_slots; i++) {
        ozuk_received_event event = {};
        u16 pending = 0;
        if (ozuk_clean_rq_elem(hw, cq, &event, &pending) != OZUK_SUCCESS)
            break;
        if (event.desc.opcode == OZUK_AQC_GET_LINK_STATUS)
            changed = 1;
        if (!pending)
            break;
    }
    return changed;
}

STATUS_CODE _ZelOzukSetLinkStatus(ADAPTER_HANDLE handle, u8 enable)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !hw->port_info) {
        ZelMaskedDebugPrint(kLinkDebug, "Adapter handle is invalid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    auto *caps = static_cast<ozuk_aqc_get_phy_caps_data *>(ozuk_calloc(hw, 1, OZUK_PHY_CAPS_SIZE));
    if (!caps)
        return ZEL_RESOURCE_UNAVAILABLE;
    const s32 read = ozuk_aq_get_phy_caps(hw->port_info, false, 4, caps, nullptr);
    if (read != OZUK_SUCCESS) {
        ozuk_free(hw, caps);
        ZelMaskedDebugPrint(kLinkDebug, "Cannot get PHY capabilities: %d\n", read);
        return 0xC86A2002u;
    }
    ozuk_aqc_set_phy_cfg_data cfg;
    ozuk_copy_phy_caps_to_cfg(hw->port_info, caps, &cfg);
    cfg.module_compliance_enforcement = 0;
    ozuk_free(hw, caps);
    if (enable)
        cfg.caps |= OZUK_CAPS_LINK_ENABLE;
    else
        cfg.caps &= (u8)~OZUK_CAPS_LINK_ENABLE;
    const s32 sent = ozuk_aq_set_phy_cfg(hw, hw->port_info, &cfg, nullptr);
    if (sent != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kLinkDebug, "Cannot set PHY configuration: %d\n", sent);
        return kOzukILinkAqFailed;
    }
    return ZEL_SUCCESS;
}
