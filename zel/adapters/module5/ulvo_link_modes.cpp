// Link modes of a 40-gigabit port (one table from the link's PHY type to the
// mode, and from the mode to the PHY-type bits it is offered and set by), the
// physical-layer mask of the PHY-type set, FEC capabilities and setting, the
// QSM PHY's autonegotiation advertisement and link events.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kPrint = ZEL_DEBUG_LINK_RESET;
constexpr STATUS_CODE kAdminFailed = 0xC86A0A02u, kNotAvailable = 0xC86A0007u, kNotSupported = 0xC86A0003u;

struct ModeRow {
    u8 phy_types[5]; // the link's PHY types of the mode; 0xFF ends the list
    u32 mode;
    const char *name;
    u32 bits;     // PHY-type bits that offer and set it
    u8 ext_bits;  // extended PHY-type bits
};
constexpr u8 kEnd = 0xFF;
const ModeRow kModes[] = {
    {{0, kEnd}, LINK_MODE_SGMII, LINK_MODE_NAME_SGMII, 0x1, 0},
    {{1, kEnd}, LINK_MODE_KX_1G, LINK_MODE_NAME_KX_1G, 0x2, 0},
    {{2, kEnd}, LINK_MODE_KX4_10G_NO_AN, LINK_MODE_NAME_KX4_10G_NO_AN, 0x4, 0},
    {{3, kEnd}, LINK_MODE_KR_10G, LINK_MODE_NAME_KR_10G, 0x8, 0},
    {{4, kEnd}, LINK_MODE_KR4_40G, LINK_MODE_NAME_KR4_40G, 0x10, 0},
    {{5, kEnd}, LINK_MODE_XAUI_10G_NO_AN, LINK_MODE_NAME_XAUI_10G_NO_AN, 0x20, 0},
    {{6, kEnd}, LINK_MODE_XFI_10G, LINK_MODE_NAME_XFI_10G, 0x40, 0},
    {{7, kEnd}, LINK_MODE_SFI_10G, LINK_MODE_NAME_SFI_10G, 0x80, 0},
    {{8, kEnd}, LINK_MODE_XLAUI, LINK_MODE_NAME_XLAUI, 0x100, 0},
    {{9, kEnd}, LINK_MODE_XLPPI, LINK_MODE_NAME_XLPPI, 0x200, 0},
    {{10, 24, kEnd}, LINK_MODE_CR4_40G, LINK_MODE_NAME_CR4_40G, 0x1000400, 0},
    {{11, 22, 23, kEnd}, LINK_MODE_CR1_10G, LINK_MODE_NAME_CR1_10G, 0xC00800, 0},
    {{17, 18, 19, 48, 49}, LINK_MODE_COPPER, LINK_MODE_NAME_COPPER, 0xE0000, 0xC0},
    {{20, kEnd}, LINK_MODE_SR_10G, LINK_MODE_NAME_SR_10G, 0x100000, 0},
    {{21, kEnd}, LINK_MODE_LR_10G, LINK_MODE_NAME_LR_10G, 0x200000, 0},
    {{25, kEnd}, LINK_MODE_SR4_40G, LINK_MODE_NAME_SR4_40G, 0x2000000, 0},
    {{26, kEnd}, LINK_MODE_LR4_40G, LINK_MODE_NAME_LR4_40G, 0x4000000, 0},
    {{30, kEnd}, LINK_MODE_KR2_20G, LINK_MODE_NAME_KR2_20G, 0x40000000, 0},
    {{31, kEnd}, LINK_MODE_KR_25G, LINK_MODE_NAME_KR_25G, 0, 0x1},
    {{32, kEnd}, LINK_MODE_CR_25G, LINK_MODE_NAME_CR_25G, 0, 0x2},
    {{33, kEnd}, LINK_MODE_SR_25G, LINK_MODE_NAME_SR_25G, 0, 0x4},
    {{34, kEnd}, LINK_MODE_LR_25G, LINK_MODE_NAME_LR_25G, 0, 0x8},
    {{35, kEnd}, LINK_MODE_AOC_25G, LINK_MODE_NAME_AOC_25G, 0, 0},
    {{36, kEnd}, LINK_MODE_ACC_25G, LINK_MODE_NAME_ACC_25G, 0, 0},
};

const ModeRow *RowOfType(u32 phy_type)
{
    for (const ModeRow &row : kModes) {
        for (u8 type : row.phy_types) {
            if (type == kEnd)
                break;
            if (type == phy_type)
                return &row;
        }
    }
    return nullptr;
}

struct MaskBit {
    u64 phy_bit;
    u64 mask;
};
constexpr MaskBit kLayerBits[] = {
    {0x1, 0x100000},       {0x2, 0x200},          {0x4, 0x80},         {0x8, 0x800},         {0x10, 0x4000},
    {0x20, 0x1000},        {0x40, 0x200000},      {0x80, 0x400000},    {0x100, 0x800000},    {0x200, 0x1000000},
    {0x400, 0x8000},       {0x800, 0x10000},      {0x20000, 0x4},      {0x40000, 0x2},       {0x80000, 0x1},
    {0x100000, 0x40},      {0x200000, 0x10},      {0x400000, 0x8},     {0x800000, 0x10000},  {0x1000000, 0x8000},
    {0x2000000, 0x20000},  {0x4000000, 0x40000},  {0x40000000, 0x80000},
};
constexpr MaskBit kLayerExtBits[] = {{0x1, 0x2000000}, {0x2, 0x4000000},    {0x4, 0x8000000},
                                     {0x8, 0x2000000}, {0x40, 0x100000000}, {0x80, 0x200000000}};

bool FirstMacFirmwareSix(ADAPTER_HANDLE handle, const hw_40g *hw)
{
    return _ZelHandleToStructurePtr(handle)->MacType == ULVO_MAC_TYPE_FIRST && hw->fw_maj_ver >= 6;
}

// The abilities under the tools queue, current (report_initial false) or
// default: the queue's failure, or 0xC86A0A02 for the command's.
STATUS_CODE Abilities(ADAPTER_HANDLE handle, bool report_initial, ulvo_aq_get_phy_abilities_resp *abilities)
{
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    memset(abilities, 0, sizeof(*abilities));
    const s32 status =
        ulvo_aq_get_phy_capabilities(_ZelUlvoHwFromHandle(handle), false, report_initial, abilities, nullptr);
    _ZelUlvoReleaseToolsAq(handle);
    return status == ULVO_SUCCESS ? ZEL_SUCCESS : kAdminFailed;
}

// QSM PHY advertisement registers (device 7).
constexpr u32 kAn = 7;
constexpr u16 kControl = 0x0000, kAdvertisement = 0x0011, kExtra = 0x8014, kExtraBits = 0x330;

} // namespace

u8 _ZelUlvoFecByte(u8 current, u32 mode)
{
    u8 fec = current & (u8)~0x1C;
    if ((mode & 2) || (mode & 0xC) == 0xC)
        fec |= 0x10;
    else if (mode & 4)
        fec |= 0x04;
    else if (mode & 8)
        fec |= 0x08;
    return fec;
}

LINK_MODE _ZelUlvoGetLinkMode(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const LINK_MODE unknown = ZEL_LINK_MODE(UNKNOWN);
    if (!hw || _ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
        return unknown;
    const s32 status = ulvo_update_link_info(hw);
    _ZelUlvoReleaseToolsAq(handle);
    const ModeRow *row = status == ULVO_SUCCESS ? RowOfType(hw->link_info.phy_type) : nullptr;
    return row ? _ZelMakeLinkMode(row->mode, row->name) : unknown;
}

STATUS_CODE _ZelUlvoGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count)
{
    if (!modes || !count)
        return ZEL_INVALID_PARAMETER;
    ulvo_aq_get_phy_abilities_resp abilities;
    const STATUS_CODE read = Abilities(handle, true, &abilities);
    if (read != ZEL_SUCCESS)
        return read;
    u32 found = 0;
    for (const ModeRow &row : kModes) {
        if ((abilities.phy_type & row.bits) || (abilities.phy_type_ext & row.ext_bits))
            modes[found++] = _ZelMakeLinkMode(row.mode, row.name);
    }
    *count = found;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ModeRow *row = nullptr;
    for (const ModeRow &candidate : kModes) {
        if (candidate.mode == mode && (candidate.bits || candidate.ext_bits))
            row = &candidate;
    }
    // A mode outside the table would send PHY type 0, which takes every
    // PHY type off the port: it is refused instead.
    if (!row)
        return ZEL_INVALID_PARAMETER;
    if (hw->dev_caps.flex10_enable) {
        ZelMaskedDebugPrint(kPrint, "Speed & duplex settings are not available in current mode\n");
        return kNotAvailable;
    }
    ulvo_aq_get_phy_abilities_resp abilities;
    const STATUS_CODE read = Abilities(handle, false, &abilities);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to get PHY capabilities\n");
        return read;
    }
    ulvo_aq_phy_config config;
    memset(&config, 0, sizeof(config));
    config.phy_type = row->bits;
    config.phy_type_ext = row->ext_bits;
    config.link_speed = abilities.link_speed;
    if (ulvo_get_media_type(hw) == ULVO_MEDIA_TYPE_DA)
        config.link_speed &= (u8)~0x04;
    config.abilities = abilities.abilities | ULVO_AQ_PHY_ENABLE_ATOMIC_LINK;
    if (FirstMacFirmwareSix(handle, hw))
        config.abilities &= (u8)~ULVO_AQ_PHY_ENABLE_LINK;
    config.eee_capability = abilities.eee_capability;
    config.eeer = abilities.eeer_val;
    config.low_power_ctrl = abilities.d3_lpan;
    config.fec_config = 0;
    STATUS_CODE status = _ZelUlvoAquireToolsAq(handle, 1);
    if (status != ZEL_SUCCESS)
        return status;
    if (ulvo_aq_set_phy_config(hw, &config, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: AQ set link settings failed\n");
        status = kAdminFailed;
    }
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}

STATUS_CODE _ZelUlvoGetSupportedPhyLayerType(ADAPTER_HANDLE handle, u64 *mask)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !mask)
        return ZEL_INVALID_PARAMETER;
    if (_ZelHandleToStructurePtr(handle)->MacType == ULVO_MAC_TYPE_FIRST && hw->slow_platform)
        return kNotSupported;
    ulvo_aq_get_phy_abilities_resp abilities;
    const STATUS_CODE read = Abilities(handle, true, &abilities);
    if (read != ZEL_SUCCESS)
        return read;
    u64 result = 0;
    for (const MaskBit &bit : kLayerBits) {
        if (abilities.phy_type & bit.phy_bit)
            result |= bit.mask;
    }
    for (const MaskBit &bit : kLayerExtBits) {
        if (abilities.phy_type_ext & bit.phy_bit)
            result |= bit.mask;
    }
    *mask = result;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFecCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    if (!_ZelUlvoHwFromHandle(handle) || !capabilities)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kPrint, "Entering %s.\n", __func__);
    ulvo_aq_get_phy_abilities_resp abilities;
    const STATUS_CODE status = Abilities(handle, false, &abilities);
    if (status == kAdminFailed) {
        ZelMaskedDebugPrint(kPrint, "%s: ERROR: Failed to get PHY capabilities\n", __func__);
    } else if (status == ZEL_SUCCESS) {
        const u8 fec = abilities.fec_cfg_curr_mod_ext_info;
        *capabilities = 1 | ((fec & 0x01) ? 4 : 0) | ((fec & 0x02) ? 8 : 0);
    }
    ZelMaskedDebugPrint(kPrint, "Leaving %s with status 0x%X.\n", __func__, status);
    return status;
}

STATUS_CODE _ZelUlvoSetFecMode(ADAPTER_HANDLE handle, u32 mode)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kPrint, "Entering %s.\n", __func__);
    STATUS_CODE status = _ZelUlvoAquireToolsAq(handle, 1);
    if (status != ZEL_SUCCESS)
        return status;
    ulvo_aq_get_phy_abilities_resp abilities;
    memset(&abilities, 0, sizeof(abilities));
    if (ulvo_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "%s: AQ ERROR: Failed to get PHY capabilities\n", __func__);
        status = kAdminFailed;
    } else {
        ulvo_aq_phy_config config;
        memset(&config, 0, sizeof(config));
        config.phy_type = abilities.phy_type;
        config.phy_type_ext = abilities.phy_type_ext;
        config.link_speed = abilities.link_speed;
        config.abilities = abilities.abilities;
        if (FirstMacFirmwareSix(handle, hw))
            config.abilities &= (u8)~ULVO_AQ_PHY_ENABLE_LINK;
        config.eee_capability = abilities.eee_capability;
        config.eeer = abilities.eeer_val;
        config.low_power_ctrl = abilities.d3_lpan;
        config.fec_config = _ZelUlvoFecByte(abilities.fec_cfg_curr_mod_ext_info, mode);
        adapter->LinkSettings.FecRequest = mode;
        if (ulvo_aq_set_phy_config(hw, &config, nullptr) != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kPrint, "%s: AQ ERROR: Can't set FEC setiings.\n", __func__);
            status = kAdminFailed;
        }
    }
    _ZelUlvoReleaseToolsAq(handle);
    ZelMaskedDebugPrint(kPrint, "Leaving %s with status 0x%X.\n", __func__, status);
    return status;
}

STATUS_CODE _ZelUlvoGetAutoNegAdvertisedMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !mode)
        return ZEL_INVALID_PARAMETER;
    *mode = 0;
    if (!_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_QSM))
        return ZEL_SUCCESS;
    u16 advertisement = 0, extra = 0;
    STATUS_CODE status = ZelReadPhyRegister16Ex(handle, kAn, kAdvertisement, &advertisement);
    if (status == ZEL_SUCCESS)
        status = ZelReadPhyRegister16Ex(handle, kAn, kExtra, &extra);
    if (status != ZEL_SUCCESS)
        return status;
    const bool any = extra & kExtraBits;
    const u16 speeds = advertisement & 0xFFE0;
    if (speeds == 0xFFE0 && (extra & kExtraBits) == kExtraBits)
        *mode = 5;
    else if (speeds == 0x00A0)
        *mode = any ? 3 : 0;
    else if (speeds == 0)
        *mode = any ? 2 : 4;
    else
        *mode = any ? 3 : 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetAutoNegAdvertisedMode(ADAPTER_HANDLE handle, u32 mode)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_QSM))
        return ZEL_SUCCESS;
    u16 control = 0, advertisement = 0, extra = 0;
    STATUS_CODE status = ZelReadPhyRegister16Ex(handle, kAn, kControl, &control);
    if (status == ZEL_SUCCESS)
        status = ZelReadPhyRegister16Ex(handle, kAn, kAdvertisement, &advertisement);
    if (status == ZEL_SUCCESS)
        status = ZelReadPhyRegister16Ex(handle, kAn, kExtra, &extra);
    if (status != ZEL_SUCCESS)
        return status;
    control &= (u16)~0x1000;
    advertisement &= 0x1F;
    extra &= (u16)~kExtraBits;
    if (mode == 1 || mode == 5)
        advertisement |= 0xFFE0;
    if (mode == 2 || mode == 5)
        extra |= kExtraBits;
    if (mode == 0)
        advertisement |= 0x00A0;
    if ((status = ZelWritePhyRegister16Ex(handle, kAn, kAdvertisement, advertisement)) != ZEL_SUCCESS ||
        (status = ZelWritePhyRegister16Ex(handle, kAn, kExtra, extra)) != ZEL_SUCCESS ||
        (status = ZelWritePhyRegister16Ex(handle, kAn, kControl, control)) != ZEL_SUCCESS)
        return status;
    ulvo_msec_delay(100);
    return ZelWritePhyRegister16Ex(handle, kAn, kControl, (u16)(control | 0x1200));
}

u8 _ZelUlvoHasLinkChanged(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || hw->slow_platform || !hw->arq.count)
        return 0;
    bool changed = false;
    ulvo_arq_event_info event;
    memset(&event, 0, sizeof(event));
    for (u32 taken = 0; taken <= hw->num_asq_entries; taken++) {
        u16 pending = 0;
        if (ulvo_clean_arq_element(hw, &event, &pending) != ULVO_SUCCESS)
            break;
        if (event.desc.opcode == 0x0607)
            changed = true;
        if (!pending)
            break;
    }
    return changed;
}
