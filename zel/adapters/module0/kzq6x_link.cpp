// Gigabit link settings, link state and media: the mapping between the
// access layer's link-settings record and the shared code's MAC, PHY and
// flow-control records, link reset and state, capabilities, pause time, link
// modes, media and SFP answers, and the adapter's MAC address.
#include <string.h>

#include "gbe_device_ids.h"
#include "kzq6x_adapter.h"
#include "kzq6x_loopback.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_ykh8lan.h"
#include "zel_debug.h"

namespace {

using namespace zel::module0;

constexpr u32 kLinkReset = ZEL_DEBUG_LINK_RESET;
constexpr u32 kGetLink = ZEL_DEBUG_GET_LINK;
constexpr u32 kFullDuplex = 2;
constexpr u32 kInterruptCause = 0xC0;
constexpr u32 kLinkStatusChange = 0x4;
constexpr u32 kCopperFibreSwitch = 0x34;
constexpr u32 kLinkModeShift = 22;
constexpr u32 kLinkModeMask = 0x3u << kLinkModeShift;
constexpr u32 kEepromPresent = 0x100;
constexpr u32 kEkwK1Workaround = 0x6053; // the Ekw PHY's K1 register, written before K1 goes off

// The 2.5 Gb/s bit differs between the two encodings of advertised speeds.
constexpr u32 kAdvertiseAccessLayer2500 = 0x42F, kAdvertiseShared2500 = 0xAF;
constexpr u32 kAdvertiseAccessLayer2500Low = 0x40F, kAdvertiseShared2500Low = 0x8F;

// The JQ84 boards: one fixed at 1 Gb/s, one able to run a 2.5 Gb/s backplane.
constexpr u16 kJq84OneGigabit = 0x1311;
constexpr u16 kJq84Backplane2500 = 0x1312;

bool Is100BaseFxModule(const tavo_hw *hw)
{
    return (hw->family_data.zv15.eth_flags & 0x20) != 0;
}

u32 SharedSpeedsFromSettings(u32 speeds)
{
    if (speeds == kAdvertiseAccessLayer2500)
        return kAdvertiseShared2500;
    if (speeds == kAdvertiseAccessLayer2500Low)
        return kAdvertiseShared2500Low;
    return speeds;
}

u32 SettingsSpeedsFromShared(u32 speeds)
{
    if (speeds == kAdvertiseShared2500)
        return kAdvertiseAccessLayer2500;
    if (speeds == kAdvertiseShared2500Low)
        return kAdvertiseAccessLayer2500Low;
    return speeds;
}

u32 SpeedDuplexBits(u16 speed, u16 duplex)
{
    if (duplex == kFullDuplex) {
        switch (speed) {
        case 2500:
            return 0x400;
        case 1000:
            return 0x20;
        case 100:
            return 0x8;
        case 10:
            return 0x2;
        default:
            return KZQ6X_SPEED_NONE;
        }
    }
    switch (speed) {
    case 1000:
        return 0x10;
    case 100:
        return 0x4;
    case 10:
        return 0x1;
    default:
        return KZQ6X_SPEED_NONE;
    }
}

u32 Capabilities(ADAPTER_STRUCTURE *adapter)
{
    u32 capabilities = 0;
    _ZelKzq6xGetLinkCapabilities(adapter, &capabilities);
    return capabilities;
}

void PrintSettings(const LINK_SETTINGS &settings)
{
    ZelMaskedDebugPrint(kLinkReset, "_ZelKzq6xResetLink - New specified settings:\n");
    ZelMaskedDebugPrint(kLinkReset, " AutoNegEnabled               = %d\n", settings.AutoNegEnabled);
    ZelMaskedDebugPrint(kLinkReset, " AutoNegAdvertisedFlowControl = 0x%X\n", settings.AutoNegAdvertisedFlowControl);
    ZelMaskedDebugPrint(kLinkReset, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings.AutoNegAdvertisedSpeedDuplex);
    ZelMaskedDebugPrint(kLinkReset, " ForcedSpeedDuplex            = 0x%X\n", settings.ForcedSpeedDuplex);
    ZelMaskedDebugPrint(kLinkReset, " LoopbackMode                 = 0x%X\n", settings.LoopbackMode);
}

STATUS_CODE LinkStateReturns(STATUS_CODE status)
{
    ZelMaskedDebugPrint(kGetLink, "_ZelKzq6xGetLinkState: returning(%08X)\n", status);
    return status;
}

// The forced speed and duplex: 0 in the shared code stands for none.
void _ZelKzq6xSetForcedSpeedDuplexSettings(const LINK_SETTINGS *settings, tavo_hw *hw)
{
    hw->mac.forced_speed_duplex =
        settings->ForcedSpeedDuplex == KZQ6X_SPEED_NONE ? 0 : (u8)settings->ForcedSpeedDuplex;
}

void _ZelKzq6xGetForcedSpeedDuplexSettings(const tavo_hw *hw, LINK_SETTINGS *settings)
{
    settings->ForcedSpeedDuplex = hw->mac.forced_speed_duplex ? hw->mac.forced_speed_duplex : KZQ6X_SPEED_NONE;
}

} // namespace

void _ZelKzq6xMapLinkSettingsToShared(const LINK_SETTINGS *settings, tavo_hw *hw)
{
    if (!settings || !hw)
        return;
    hw->mac.autoneg = settings->AutoNegEnabled != 0;
    hw->fc.current_mode = (tavo_fc_mode)settings->AutoNegAdvertisedFlowControl;
    hw->fc.requested_mode = hw->fc.current_mode; // the next link set-up takes the requested mode
    hw->phy.advertised_speeds = (u16)SharedSpeedsFromSettings(settings->AutoNegAdvertisedSpeedDuplex);
    hw->phy.wait_for_autoneg = settings->WaitForAutoNeg != 0;
    _ZelKzq6xSetForcedSpeedDuplexSettings(settings, hw);
}

void _ZelKzq6xMapSharedToLinkSettings(const tavo_hw *hw, LINK_SETTINGS *settings)
{
    if (!settings || !hw)
        return;
    settings->Size = sizeof(LINK_SETTINGS);
    settings->AutoNegEnabled = hw->mac.autoneg ? 1 : 0;
    settings->AutoNegAdvertisedFlowControl = hw->fc.current_mode;
    settings->AutoNegAdvertisedSpeedDuplex = SettingsSpeedsFromShared(hw->phy.advertised_speeds);
    settings->WaitForAutoNeg = hw->phy.wait_for_autoneg ? 1 : 0;
    _ZelKzq6xGetForcedSpeedDuplexSettings(hw, settings);
    settings->LoopbackMode = KZQ6X_LOOPBACK_UNCHANGED;
}

void _ZelKzq6xSetDefaultLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !settings)
        return;
    memset(settings, 0, sizeof(*settings));
    settings->Size = sizeof(LINK_SETTINGS);
    settings->AutoNegEnabled = 1;
    settings->AutoNegAdvertisedFlowControl = 0;
    settings->LoopbackMode = KZQ6X_LOOPBACK_UNCHANGED;
    settings->WaitForAutoNeg = 0;
    if (HwOf(adapter)->phy.media_type != tavo_media_type_copper) {
        const u32 speed = (Capabilities(adapter) & 0x20) ? 0x20 : 0x8;
        settings->AutoNegAdvertisedSpeedDuplex = speed;
        settings->ForcedSpeedDuplex = speed;
    } else {
        settings->AutoNegAdvertisedSpeedDuplex = CodeOf(adapter) == 70 ? 0x42F : 0x2F;
        settings->ForcedSpeedDuplex = KZQ6X_SPEED_NONE;
    }
}

STATUS_CODE _ZelKzq6xGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    *settings = adapter->LinkSettings;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ZelMaskedDebugPrint(kLinkReset, "Entering _ZelKzq6xResetLink ....\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kLinkReset, "ZelKzq6x failed because parameters were invalid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    tavo_hw *hw = HwOf(adapter);
    LINK_SETTINGS current = {};
    if (settings) {
        // A loopback mode the module cannot set up is refused before the
        // settings are taken: the device and the adapter's settings stay as
        // they are. Speeds are the shared code's to narrow to what the PHY
        // can do, so any advertisement or forced speed goes through.
        const u32 mode = settings->LoopbackMode;
        if (mode != KZQ6X_LOOPBACK_UNCHANGED && !LoopbackModeSupported(adapter, mode)) {
            if (mode > 5)
                _ZelKzq6xSetLoopbackMode(adapter, settings); // the refusal: no loopback recorded
            return ZEL_INVALID_ADAPTER_HANDLE;
        }
        _ZelKzq6xMapLinkSettingsToShared(settings, hw);
        adapter->LinkSettings = *settings;
        PrintSettings(*settings);
    } else {
        ZelGetLinkSettings(handle, &current);
    }
    LINK_SETTINGS &used = settings ? *settings : current;
    STATUS_CODE status = ZEL_SUCCESS;
    if (used.LoopbackMode == 0) {
        _ZelKzq6xSetLoopbackMode(adapter, &used); // clears any loopback
        used.LoopbackMode = KZQ6X_LOOPBACK_UNCHANGED;
    } else if (used.LoopbackMode != KZQ6X_LOOPBACK_UNCHANGED) {
        status = _ZelKzq6xSetLoopbackMode(adapter, &used) ? ZEL_SUCCESS : ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (used.LoopbackMode == KZQ6X_LOOPBACK_UNCHANGED) {
        s32 shared = TAVO_OK;
        {
            DebugClassScope scope(kLinkReset, ZEL_DEBUG_SHARED_CODE);
            shared = tavo_setup_link(hw);
        }
        if (shared != TAVO_OK) {
            ZelMaskedDebugPrint(kLinkReset, "tavo_setup_link failed\n");
            status = ZEL_INVALID_ADAPTER_HANDLE;
        } else {
            ZelMaskedDebugPrint(kLinkReset, "tavo_setup_link success\n");
            status = ZEL_SUCCESS;
        }
        const u32 code = CodeOf(adapter);
        if (code == 53) {
            ZelMaskedDebugPrint(kLinkReset, "Reset Link: WKH disabling K1\n");
            tavo_configure_k1_ykh8lan(hw, false);
        }
        if (code == 61 || code == 62) {
            ZelMaskedDebugPrint(kLinkReset, "Reset Link: Disabling SmartSpeed functionality.\n");
            u16 value = 0;
            if (_ZelKzq6xReadPhyRegister16(handle, 16, &value) == ZEL_SUCCESS)
                _ZelKzq6xWritePhyRegister16(handle, 16, (u16)(value & ~0x80u));
        }
    }
    if (used.LoopbackMode == KZQ6X_LOOPBACK_UNCHANGED)
        used.LoopbackMode = 0;
    if (settings)
        adapter->LinkSettings.LoopbackMode = settings->LoopbackMode;

    ZelMaskedDebugPrint(kLinkReset, "Calling ZelGetLinkState\n");
    LINK_STATE scratch = {};
    scratch.Size = sizeof(LINK_STATE);
    LINK_STATE *target = state ? state : &scratch;
    ZelGetLinkState(handle, target);
    if (!target->LinkEstablished && status == ZEL_SUCCESS)
        status = KZQ6X_LINK_NOT_ESTABLISHED;
    if (CodeOf(adapter) == 67)
        ZelDelayMilliseconds(100);
    return status;
}

u8 _ZelKzq6xHasLinkChanged(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    return (ReadRegister(adapter, kInterruptCause) & kLinkStatusChange) ? 1 : 0;
}

STATUS_CODE _ZelKzq6xGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    if (!state)
        return LinkStateReturns(ZEL_INVALID_PARAMETER);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return LinkStateReturns(ZEL_INVALID_ADAPTER_HANDLE);
    tavo_hw *hw = HwOf(adapter);
    hw->mac.get_link_status = false;
    if (ZelHasLinkChanged(handle))
        hw->mac.get_link_status = true;
    if (hw->mac.get_link_status && (adapter->InitFlags >> 24) != 0) {
        tavo_check_for_link(hw);
        if (CodeOf(adapter) == 53) {
            ZelMaskedDebugPrint(kGetLink, "WKH disabling K1\n");
            if (hw->phy.type == tavo_phy_ekw)
                tavo_write_phy_reg(hw, kEkwK1Workaround, 0x100);
            tavo_configure_k1_ykh8lan(hw, false);
        }
    }
    _ZelKzq6xGetLoopbackMode(adapter, &state->LoopbackMode, state->MediaType);

    STATUS_CODE status = ZEL_SUCCESS;
    bool link = false;
    u32 speed = KZQ6X_SPEED_NONE;
    switch (hw->phy.media_type) {
    case tavo_media_type_copper: {
        // A PHY that cannot be read tells nothing about the link: down.
        u16 value = 0;
        status = _ZelKzq6xReadPhyRegister16(handle, 1, &value);
        if (status == ZEL_SUCCESS)
            status = _ZelKzq6xReadPhyRegister16(handle, 1, &value);
        link = status == ZEL_SUCCESS && (value & 0x4) != 0;
        ZelMaskedDebugPrint(kGetLink, "Loopback mode %d\n", (int)state->LoopbackMode);
        if (status == ZEL_SUCCESS && (link || state->LoopbackMode != 0)) {
            // The YKH8 lock-loss recovery would fight a loopback: off around
            // the speed read, back on only when it was on.
            const bool around = CodeOf(adapter) == 50 && state->LoopbackMode != 0;
            const bool lock_loss_fix = around && tavo_get_tlsk_lock_loss_workaround_ykh8lan(hw);
            if (around) {
                ZelMaskedDebugPrint(kGetLink, "Disable tslk lock loss for loopback mode %d\n",
                                    (int)state->LoopbackMode);
                tavo_set_tlsk_lock_loss_workaround_ykh8lan(hw, false);
            }
            u16 mbps = 0, duplex = 0;
            if (tavo_get_speed_and_duplex(hw, &mbps, &duplex) == TAVO_OK)
                speed = SpeedDuplexBits(mbps, duplex);
            if (lock_loss_fix)
                tavo_set_tlsk_lock_loss_workaround_ykh8lan(hw, true);
        }
        break;
    }
    case tavo_media_type_internal_serdes: {
        hw->mac.serdes_link_up = false;
        tavo_check_for_link(hw);
        link = hw->mac.serdes_link_up;
        const u32 capabilities = Capabilities(adapter);
        speed = (capabilities & 0x400) ? 0x400 : (capabilities & 0x20) ? 0x20 : 0x8;
        break;
    }
    default: {
        // A status that cannot be read: the link is down and the read's
        // failure answered, as for a PHY that cannot be read.
        u32 value = 0;
        status = ZelReadMacRegister32(adapter, TAVO_STATUS, &value);
        link = status == ZEL_SUCCESS && (value & TAVO_STATUS_LU) != 0;
        speed = link ? 0x20 : KZQ6X_SPEED_NONE;
        break;
    }
    }
    state->Size = sizeof(LINK_STATE);
    state->LinkEstablished = link ? 1 : 0;
    state->SpeedDuplex = speed;
    state->LinkEstablishedCopy = state->LinkEstablished;
    state->FlowControl = hw->fc.current_mode;
    state->MediaType = _ZelKzq6xGetMediaType(handle);
    if (status != ZEL_SUCCESS)
        return LinkStateReturns(status);
    LinkStateReturns(ZEL_SUCCESS);
    ZelMaskedDebugPrint(kGetLink, " LinkEstablished = %d\n", state->LinkEstablished);
    ZelMaskedDebugPrint(kGetLink, " LinkSpeedDuplex = 0x%x\n", state->SpeedDuplex);
    ZelMaskedDebugPrint(kGetLink, " MediaType       = %d\n", (int)state->MediaType);
    ZelMaskedDebugPrint(kGetLink, " LoopbackMode    = 0x%x\n", state->LoopbackMode);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!capabilities)
        return ZEL_INVALID_PARAMETER;
    const tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    const u32 all_copper = code == 70 ? 0x42F : 0x2F;
    u32 value;
    if (code >= 64 && hw->family_data.zv15.sgmii_active)
        value = Is100BaseFxModule(hw) ? 0x8 : all_copper;
    else if (hw->phy.media_type != tavo_media_type_copper)
        value = 0x20;
    else
        value = code >= 64 && Is100BaseFxModule(hw) ? 0x8 : all_copper;
    if (hw->phy.type == tavo_phy_zfq)
        value &= ~0x20u;
    if (code == 67 && adapter->VendorId == zel::gbe::kVendorId) {
        if (adapter->DeviceId == kJq84OneGigabit)
            value = 0x20;
        else if (adapter->DeviceId == kJq84Backplane2500)
            value = ((ReadRegister(adapter, TAVO_STATUS) >> 12) & 0x3) == 1 ? 0x400 : 0x20;
    }
    *capabilities = value;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *pause_time)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!pause_time)
        return ZEL_INVALID_PARAMETER;
    // A timer that cannot be read answers the read's failure, not a 0.
    return ZelReadMacRegister32(adapter, TAVO_FCTTV, pause_time);
}

STATUS_CODE _ZelKzq6xSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 pause_time)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    HwOf(adapter)->fc.pause_time = (u16)pause_time;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!modes || !count)
        return ZEL_INVALID_PARAMETER;
    const u32 code = CodeOf(adapter);
    if (code < 61)
        return KZQ6X_LINK_MODE_NOT_SUPPORTED;
    u32 n = 0;
    modes[n++] = ZEL_LINK_MODE(COPPER);
    modes[n++] = ZEL_LINK_MODE(SGMII);
    modes[n++] = ZEL_LINK_MODE(SERDES);
    if (code >= 64)
        modes[n++] = ZEL_LINK_MODE(1000BASE_KX);
    *count = n;
    return ZEL_SUCCESS;
}

LINK_MODE _ZelKzq6xGetLinkMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) < 61)
        return ZEL_LINK_MODE(UNKNOWN);
    // Extended control that cannot be read tells no mode (not copper's 0).
    u32 ctrl_ext = 0;
    if (ZelReadMacRegister32(adapter, TAVO_CTRL_EXT, &ctrl_ext) != ZEL_SUCCESS)
        return ZEL_LINK_MODE(UNKNOWN);
    switch ((ctrl_ext & kLinkModeMask) >> kLinkModeShift) {
    case 0:
        return ZEL_LINK_MODE(COPPER);
    case 1:
        if (adapter->DeviceId == kJq84Backplane2500 && ((ReadRegister(adapter, TAVO_STATUS) >> 12) & 0x3) == 1)
            return ZEL_LINK_MODE(2500BASE_KX);
        return ZEL_LINK_MODE(1000BASE_KX);
    case 2:
        return ZEL_LINK_MODE(SGMII);
    default:
        return ZEL_LINK_MODE(SERDES);
    }
}

STATUS_CODE _ZelKzq6xSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code < 61)
        return KZQ6X_LINK_MODE_NOT_SUPPORTED;
    // The registers are written over the values read; one that cannot be
    // read ends the call with its failure before anything is written.
    u32 ctrl_ext = 0, switch_reg = 0, pcs = 0, ctrl = 0, eecd = 0;
    const struct {
        u32 offset;
        u32 *value;
    } reads[] = {{TAVO_CTRL_EXT, &ctrl_ext},
                 {kCopperFibreSwitch, &switch_reg},
                 {TAVO_PCS_LCTL, &pcs},
                 {TAVO_CTRL, &ctrl},
                 {TAVO_EECD, &eecd}};
    for (const auto &r : reads) {
        const STATUS_CODE status = ZelReadMacRegister32(adapter, r.offset, r.value);
        if (status != ZEL_SUCCESS)
            return status;
    }
    ctrl_ext &= ~kLinkModeMask;
    const bool no_eeprom = !(eecd & kEepromPresent);
    const u32 value = mode;
    switch (value) {
    case 2: // copper
        if ((code == 61 || code == 62) && no_eeprom)
            ctrl_ext &= ~(1u << 10);
        return WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext);
    case 3: // SGMII
        ctrl_ext |= 1u << 23;
        if (code == 61 || code == 62) {
            if (no_eeprom) {
                WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext | (1u << 10));
                ctrl_ext &= ~(1u << 6);
            }
            return WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext);
        }
        if (code >= 64) {
            pcs = (pcs | (1u << 16)) & ~(1u << 18);
            WriteRegister(adapter, kCopperFibreSwitch, switch_reg & ~(1u << 2));
            WriteRegister(adapter, TAVO_PCS_LCTL, pcs);
        }
        return WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext);
    case 4: // SerDes
        if (code >= 64) {
            ctrl_ext |= kLinkModeMask;
            WriteRegister(adapter, TAVO_CTRL, ctrl | (1u << 7));
            WriteRegister(adapter, kCopperFibreSwitch, switch_reg | (1u << 2));
            WriteRegister(adapter, TAVO_PCS_LCTL, pcs | (1u << 16) | (1u << 18));
        }
        return WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext);
    case 5: // 1000BASE-KX
        if (code < 64)
            return ZEL_INVALID_PARAMETER;
        ctrl_ext |= 1u << 22;
        WriteRegister(adapter, TAVO_CTRL, ctrl | 0xA40u);
        WriteRegister(adapter, kCopperFibreSwitch, switch_reg & ~(1u << 2));
        WriteRegister(adapter, TAVO_PCS_LCTL, pcs & ~((1u << 16) | (1u << 18)));
        return WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext);
    default:
        return WriteRegister(adapter, TAVO_CTRL_EXT, ctrl_ext);
    }
}

u32 _ZelKzq6xGetMediaType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_MEDIA_UNKNOWN;
    switch (HwOf(adapter)->phy.media_type) {
    case tavo_media_type_copper:
        return ZEL_MEDIA_COPPER;
    case tavo_media_type_fiber:
        return ZEL_MEDIA_FIBER;
    case tavo_media_type_internal_serdes:
        return ZEL_MEDIA_SERDES;
    default:
        return ZEL_MEDIA_UNKNOWN;
    }
}

STATUS_CODE _ZelKzq6xSetCurrentMediaType(ADAPTER_HANDLE handle, u32 phy_mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    u16 value = 0;
    STATUS_CODE status;
    bool fibre;
    if (phy_mode == 2) {
        status = _ZeIKzq6xReadPhyRegister16Ex(handle, 1, 5, &value);
        fibre = (value & 0x8000) != 0;
    } else if (phy_mode == 3) {
        status = _ZeIKzq6xReadPhyRegister16Ex(handle, 1, 17, &value);
        fibre = (value & 0x0400) != 0;
    } else {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Incorrect PHY mode.\n");
        return ZEL_INVALID_PARAMETER;
    }
    // A register that could not be read decides nothing.
    if (status != ZEL_SUCCESS)
        return status;
    hw->phy.media_type = fibre ? tavo_media_type_fiber : tavo_media_type_copper;
    return ZEL_SUCCESS;
}

u8 _ZelZQ6xIsSfpModulePlugged(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) < 61)
        return 0;
    return HwOf(adapter)->family_data.zv15.module_plugged ? 1 : 0;
}

u32 _ZelKzq6xGetSfpType(ADAPTER_HANDLE handle)
{
    if (!_ZelZQ6xIsSfpModulePlugged(handle))
        return 2;
    switch (_ZelKzq6xGetMediaType(handle)) {
    case ZEL_MEDIA_COPPER:
        return 0;
    case ZEL_MEDIA_FIBER:
    case ZEL_MEDIA_SERDES:
        return 1;
    default:
        return 3;
    }
}

namespace zel::module0 {

STATUS_CODE ReadAddressRegisters(ADAPTER_STRUCTURE *adapter, u8 *bytes)
{
    STATUS_CODE first = ZEL_SUCCESS;
    const auto read = [&](u32 offset) {
        u32 value = 0;
        const STATUS_CODE status = ZelReadMacRegister32(adapter, offset, &value);
        if (first == ZEL_SUCCESS)
            first = status;
        return status == ZEL_SUCCESS ? value : 0;
    };
    u32 low = read(TAVO_RA);
    if (low == 0 && (read(TAVO_RA + 4) & 0xFFFF) == 0) {
        const STATUS_CODE reload = WriteRegister(adapter, TAVO_CTRL_EXT, read(TAVO_CTRL_EXT) | TAVO_CTRL_EXT_EE_RST);
        if (first == ZEL_SUCCESS)
            first = reload;
        ZelDelayMilliseconds(100);
        low = read(TAVO_RA);
    }
    const u32 high = read(TAVO_RA + 4);
    for (u32 i = 0; i < 4; i++)
        bytes[i] = (u8)(low >> (8 * i));
    bytes[4] = (u8)high;
    bytes[5] = (u8)(high >> 8);
    return first;
}

} // namespace zel::module0

STATUS_CODE _ZelKzq6xReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    // A register that could not be read gives no address: its failure is
    // the answer, and neither the caller's bytes nor the shared code's
    // addresses change.
    u8 bytes[6];
    const STATUS_CODE status = ReadAddressRegisters(adapter, bytes);
    if (status != ZEL_SUCCESS)
        return status;
    memcpy(address, bytes, 6);
    tavo_hw *hw = HwOf(adapter);
    memcpy(hw->mac.addr, bytes, 6);
    memcpy(hw->mac.permanent_addr, bytes, 6);
    return status;
}
