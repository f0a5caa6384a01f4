// The 10-gigabit module's loopback modes: the dispatch of apply and revert,
// the set operation, the mode read back from the hardware, MAC and PHY
// loopback, the ZV58 transmitter's analog switch and the line loopback
// (transceiver and external loopback: dulme_loopback_media.cpp).
#include "dulme_loopback_util.h"

using namespace zel::dulme;
using namespace zel::dulme::loopback;

void _ZelZV58DisableTxDrovel(ADAPTER_HANDLE handle)
{
    for (u32 reg : {0x24u, 11u, 12u, 13u})
        (void)AnalogBits(handle, reg, reg == 0x24 ? 0x10 : 0xF0, 0);
}

STATUS_CODE _ZelZV58EnableTxDrovel(ADAPTER_HANDLE handle)
{
    // A switch register that cannot be read says nothing about the
    // transmitter; an access that fails ends the power-up with its status.
    u8 value = 0;
    STATUS_CODE status = _ZelDulmeReadAnalogReg8(handle, 0x24, &value);
    if (status != ZEL_SUCCESS || !(value & 0x10))
        return status;
    for (u32 reg : {0x24u, 11u, 12u, 13u}) {
        status = AnalogBits(handle, reg, 0, reg == 0x24 ? 0x10 : 0xF0);
        if (status != ZEL_SUCCESS)
            break;
    }
    return status;
}

void _ZelDulmeApplyMacLoopbackMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    dulme_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kLinkReset, "Entering MAC loopback\n");
    if (From(hw, kMacWq70)) {
        SetMac(handle, kMacLoopbackEnable, 0x1, 0);
        SetMac(handle, kMacControl, kMacLoopbackBit, 0);
    } else {
        u32 autoc = kAutocForceUp | kAutocRestart;
        if (adapter->LinkSettings.ForcedSpeedDuplex != DULME_LINK_SPEED_1GB_FULL)
            autoc |= 0x2000;
        (void)RewriteMac(handle, kAutoc, ~kAutocModes, autoc);
        if (hw->mac.type == kMacZv59)
            ResetPipeline(hw);
        SetMac(handle, kMacControl, kMacLoopbackBit, 0);
        if (hw->mac.type == kMacZv58)
            _ZelZV58DisableTxDrovel(handle);
    }
    ZelMaskedDebugPrint(kFlow, "Applied MAC loopback mode.\n");
    Block(adapter)->LoopbackMode = 1;
}

void _ZelDulmeRevertMacLoopbackMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    dulme_hw *hw = HwOf(adapter);
    SetMac(handle, kMacControl, 0, kMacLoopbackBit);
    if (From(hw, kMacWq70)) {
        SetMac(handle, kMacLoopbackEnable, 0, 0x1);
    } else {
        (void)RewriteMac(handle, kAutoc, ~(kAutocModes | kAutocForceUp),
                         (hw->mac.orig_autoc & kAutocModes) | kAutocRestart);
        if (hw->mac.type == kMacZv59)
            ResetPipeline(hw);
    }
    ZelMaskedDebugPrint(kFlow, "Cleared MAC loopback mode.\n");
    Block(adapter)->LoopbackMode = 0;
}

namespace {

bool PhyLoopbackType(const dulme_hw *hw)
{
    switch (hw->phy.type) {
    case dulme_phy_tn:
    case dulme_phy_aq:
    case dulme_phy_ext_t:
    case dulme_phy_ext_1g_t:
    case dulme_phy_fw:
        return true;
    default:
        return false;
    }
}

} // namespace

STATUS_CODE _ZelDulmeApplyPhyLoopbackMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    (void)_ZelDulmeDetectPhy(handle);
    if (!PhyLoopbackType(hw))
        return kUnsupported;
    STATUS_CODE result = ZEL_SUCCESS;
    if (hw->mac.type == kMacWq72) {
        ZelMaskedDebugPrint(kFlow, "Setting up PHY System Interface - System Loopback\n");
        (void)PhyBits(hw, kVendorDevice, kSystemLoopback, kSystemBits, 0);
        SetMac(handle, kMacLoopbackEnable, 0x1, 0);
    } else if (IsCopperLike(hw)) {
        ZelMaskedDebugPrint(kLinkReset, "Setting Q88E1500 PHY into loopback at 1000 Mbps\n");
        result = (STATUS_CODE)PhyBits(hw, 0, kC22Control, kPcsLoopback, 0);
        if (hw->mac.type == kMacWq72EmA)
            result = SideBand(handle, hw, 0x5054, 0, 0xA0000000u, 0x70000000u);
    } else {
        ZelMaskedDebugPrint(kFlow, "Setting up PHY 10G PCS DSQ System Loopback\n");
        (void)PhyBits(hw, kPcsDevice, 0, kPcsLoopback, 0);
        if (From(hw, kMacWq70))
            SetMac(handle, kMacLoopbackEnable, 0x1, 0);
    }
    if (hw->phy.type == dulme_phy_tn)
        ZelDelayMilliseconds(4000);
    ZelMaskedDebugPrint(kFlow, "Applied PHY loopback mode.\n");
    Block(adapter)->LoopbackMode = 2;
    return result;
}

STATUS_CODE _ZelDulmeRevertPhyLoopbackMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    (void)_ZelDulmeDetectPhy(handle);
    if (!PhyLoopbackType(hw))
        return kUnsupported;
    if (hw->mac.type == kMacWq72) {
        SetMac(handle, kMacLoopbackEnable, 0, 0x1);
        (void)PhyBits(hw, kVendorDevice, kSystemLoopback, 0, kSystemBits);
    } else if (IsCopperLike(hw)) {
        (void)PhyBits(hw, 0, kC22Control, 0, kPcsLoopback);
        if (hw->mac.type == kMacWq72EmA)
            (void)SideBand(handle, hw, 0x5054, 0, 0xC0000000u, 0x70000000u);
    } else {
        ZelMaskedDebugPrint(kFlow, "Undo PHY 10G PCS DSQ System Loopback\n");
        if (From(hw, kMacWq70))
            SetMac(handle, kMacLoopbackEnable, 0, 0x1);
        (void)PhyBits(hw, kPcsDevice, 0, 0, kPcsLoopback);
    }
    ZelMaskedDebugPrint(kFlow, "Cleared PHY loopback mode.\n");
    Block(adapter)->LoopbackMode = 0;
    return ZEL_SUCCESS;
}


STATUS_CODE _ZelDulmeApplyLoopbackMode(ADAPTER_HANDLE handle, u32 mode)
{
    switch (mode) {
    case 0:
        return ZEL_SUCCESS;
    case 1:
        _ZelDulmeApplyMacLoopbackMode(handle);
        return ZEL_SUCCESS;
    case 2:
        return _ZelDulmeApplyPhyLoopbackMode(handle);
    case 3:
        return _ZelDulmeApplyTranscieverLoopbackMode(handle);
    case 4:
        return _ZelDulmeApplyExternalLoopbackMode(handle);
    default:
        return kUnsupported;
    }
}

STATUS_CODE _ZelDulmeRevertLoopbackMode(ADAPTER_HANDLE handle, u32 mode)
{
    STATUS_CODE status = ZEL_SUCCESS;
    switch (mode) {
    case 0:
        break;
    case 1:
        _ZelDulmeRevertMacLoopbackMode(handle);
        break;
    case 2:
        status = _ZelDulmeRevertPhyLoopbackMode(handle);
        break;
    case 3:
        status = _ZelDulmeRevertTranscieverLoopbackMode(handle);
        break;
    case 4:
        status = _ZelDulmeRevertExternalLoopbackMode(handle);
        break;
    default:
        status = kUnsupported;
        break;
    }
    if (ADAPTER_STRUCTURE *adapter = OpenAdapter(handle))
        Block(adapter)->LoopbackMode = 0;
    return status;
}

STATUS_CODE _ZelDulmeGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !mode)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    (void)_ZelDulmeDetectPhy(handle);
    *mode = 0;
    if (Mac(handle, kMacControl) & kMacLoopbackBit) {
        *mode = 1;
        return ZEL_SUCCESS;
    }
    const u16 id = hw->device_id;
    if (hw->mac.type == kMacWq72EmA && (IsKr(id) || IsSgmii(id) || id == kWq72EmASfpNId)) {
        u32 value = 0;
        const STATUS_CODE status =
            ZelReadSideBandOxbrRegister32(handle, 0x4010 + (hw->bus.lan_id ? 0x4000 : 0), 0, &value);
        if (value & 0x400)
            *mode = 3;
        return status;
    }
    if (hw->mac.slow_platform)
        return ZEL_SUCCESS;
    const bool copper = dulme_get_media_type(hw) == dulme_media_copper;
    if (!copper) {
        if (hw->mac.type == kMacZv58) {
            // A switch register that cannot be read answers its status, not mode 0.
            u8 value = 0;
            const STATUS_CODE status = _ZelDulmeReadAnalogReg8(handle, 0x24, &value);
            if (status != ZEL_SUCCESS)
                return status;
            *mode = (value & 0x1) ? 3 : 0;
        } else if (hw->mac.type == kMacWq72EmX && hw->phy.type == dulme_phy_kr) {
            // Like the switch register above: a register that could not be
            // read answers its status, not "no loopback".
            u32 value = 0;
            const STATUS_CODE status =
                ZelReadSideBandOxbrRegister32(handle, 0x4E08 + (hw->bus.lan_id ? 0x4000 : 0), 0, &value);
            if (status != ZEL_SUCCESS)
                return status;
            *mode = (value & 0x20000) ? 3 : 0;
        } else if (hw->phy.type == dulme_phy_kx4) {
            u32 value = 0;
            const STATUS_CODE status =
                ZelReadSideBandOxbrRegister32(handle, hw->bus.lan_id ? 0x8000 : 0x4000, 1, &value);
            if (status != ZEL_SUCCESS)
                return status;
            *mode = (value & 0x20) ? 3 : 0;
        } else if (hw->mac.type == kMacZv59) {
            u8 value = 0;
            const s32 taken = dulme_acquire_swfw_semaphore(hw, kMacResource);
            if (taken != DULME_OK)
                return (STATUS_CODE)taken;
            (void)dulme_write_analog_reg8(hw, 1, 4);
            const s32 read = dulme_read_analog_reg8(hw, 0x86, &value);
            dulme_release_swfw_semaphore(hw, kMacResource);
            if (read != DULME_OK)
                return (STATUS_CODE)read;
            if (value & 0x2)
                *mode = 3;
            if (id == kZv59ExternalLoopbackSfpId && (Mac(handle, kAutoc2) & 0x30000) == 0x20000) {
                const s32 again = dulme_acquire_swfw_semaphore(hw, kMacResource);
                if (again != DULME_OK)
                    return (STATUS_CODE)again;
                (void)dulme_write_analog_reg8(hw, 1, 7);
                (void)dulme_read_analog_reg8(hw, 3, &value);
                dulme_release_swfw_semaphore(hw, kMacResource);
                if (value == 0x40)
                    *mode = 4;
            }
        }
        return ZEL_SUCCESS;
    }
    switch (hw->phy.type) {
    case dulme_phy_tn:
    case dulme_phy_aq:
    case dulme_phy_ext_t: {
        u16 value = 0;
        if (From(hw, kMacWq70) && dulme_read_phy_reg(hw, kExternalLoopback, kPmaDevice, &value) == DULME_OK &&
            (value & kExternalBit)) {
            *mode = 4;
            return ZEL_SUCCESS;
        }
        if (hw->mac.type == kMacWq72 && dulme_read_phy_reg(hw, kSystemLoopback, kVendorDevice, &value) == DULME_OK &&
            (value & 0x800))
            *mode = 2;
        if (dulme_read_phy_reg(hw, 0, kPcsDevice, &value) == DULME_OK && (value & kPcsLoopback))
            *mode = 2;
        return ZEL_SUCCESS;
    }
    case dulme_phy_ext_1g_t:
    case dulme_phy_fw: {
        u16 value = 0;
        const s32 status = dulme_read_phy_reg(hw, kC22Control, 0, &value);
        if (value & kPcsLoopback) {
            *mode = 2;
        } else {
            bool set = false;
            (void)C22ExternalBit(hw, C22Op::Read, &set);
            *mode = set ? 4 : 0;
        }
        return (STATUS_CODE)status;
    }
    default:
        return kUnsupported;
    }
}

STATUS_CODE _ZelDulmeSetLoopbackMode(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !settings)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    if (hw->mac.type == kMacZv58)
        (void)_ZelZV58EnableTxDrovel(handle);
    u32 current = 0;
    STATUS_CODE status = _ZelDulmeGetLoopbackMode(handle, &current);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlow, "_ZelDulmeGetLoopbackMode failed!\n");
        return status;
    }
    if (current == settings->LoopbackMode) {
        Block(adapter)->LoopbackMode = current;
        return ZEL_SUCCESS;
    }
    status = _ZelDulmeRevertLoopbackMode(handle, current);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlow, "_ZelDulmeRevertLoopbackMode failed!\n");
        return status;
    }
    status = _ZelDulmeApplyLoopbackMode(handle, settings->LoopbackMode);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFlow, "_ZelDulmeApplyLoopbackMode failed!\n");
    return status;
}

STATUS_CODE _ZelDulmeSetLineLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    LINK_STATE state = {};
    (void)ZelGetLinkState(handle, &state);
    if (hw->phy.type == dulme_phy_tn) {
        (void)PhyBits(hw, 4, 0, enable ? kPcsLoopback : 0, enable ? 0 : kPcsLoopback);
        return ZEL_SUCCESS;
    }
    if (enable && state.LoopbackMode)
        return kUnsupported;
    SetMac(handle, kLineControl, enable ? 0x800 : 0, enable ? 0 : 0x800);
    return ZEL_SUCCESS;
}
