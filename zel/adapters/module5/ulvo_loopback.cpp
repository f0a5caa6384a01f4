// Loopback modes of a 40-gigabit port: reading the current mode by the rules
// of the MAC type, firmware and device, and switching between modes through
// the firmware's set-loopback command, the MAC registers, the external PHY
// (LDRV, QSM, BASE-T, Halvik) or the internal switch, and the register-only
// form of a slow platform.
#include "ulvo_adapter.h"
#include "ulvo_glue.h"
#include "ulvo_common.h"
#include "ulvo_ext_phy.h"
#include "ulvo_flash.h"
#include "ulvo_nvm.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kUlvoLoopbackPrint = ZEL_DEBUG_LINK_RESET;
constexpr u32 kLinkControl = 0x8C260, kMacLoopback = 0x1E2000, kMacLoopbackAlt = 0x1E3050;
constexpr u32 kPortSetup[2] = {0x8E040, 0x8E044};
constexpr u32 kIndirectAddress = 0xA4038, kIndirectData = 0xA403C, kIndirectSelect = 0xF0009038;
constexpr u32 kIndirectBits[2] = {0x6, 0x30};

u32 Stride(ULVO_ADAPTER_INTERFACE *interface)
{
    return _ZelUlvoPortStride(interface->hw.back);
}

// The firmware version number (major << 16 | minor) of the running firmware,
// read from the device for each decision.
constexpr u32 kFirmwareSix = 0x5FFFF, kFirmwareThree = 0x30000;

STATUS_CODE RunningFirmware(ADAPTER_HANDLE handle, u32 *version)
{
    *version = 0;
    const STATUS_CODE read = _ZelUlvoGetFirmwareVersionFromDevice(handle, version);
    if (read != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "Can't read FW version from device. \n");
    return read;
}

bool CommandMacLoopback(ADAPTER_HANDLE handle, u32 firmware)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter->MacType == ULVO_MAC_TYPE_FIRST && firmware > kFirmwareSix;
}

bool FirmwareAfterThree(u32 firmware) { return firmware > kFirmwareThree; }
bool Role(const hw_40g *hw, ULVO_DEVICE_ROLE role) { return _ZelUlvoDeviceHasRole(hw->device_id, role); }
bool BaseT(const hw_40g *hw, u32 firmware)
{
    return (Role(hw, ULVO_DEV_BASET1) || Role(hw, ULVO_DEV_BASET2)) && FirmwareAfterThree(firmware);
}

// The BASE-T PHY's external loopback: register 18 of page 6 (register 22
// selects the page, given back after).
STATUS_CODE BaseT1External(ADAPTER_HANDLE handle, bool *on)
{
    u16 page = 0, value = 0;
    STATUS_CODE status = ZelReadPhyRegister16(handle, 22, &page);
    if (status == ZEL_SUCCESS)
        status = ZelWritePhyRegister16(handle, 22, 6);
    if (status == ZEL_SUCCESS)
        status = ZelReadPhyRegister16(handle, 18, &value);
    if (status == ZEL_SUCCESS)
        status = ZelWritePhyRegister16(handle, 22, page);
    *on = value & 0x8;
    return status;
}

STATUS_CODE PhyBit(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 bit, bool *on)
{
    u16 value = 0;
    const STATUS_CODE status = ZelReadPhyRegister16Ex(handle, page, reg, &value);
    *on = value & bit;
    return status;
}

// The mode the PHY side reports, 0 when none.
STATUS_CODE PhyMode(ADAPTER_HANDLE handle, hw_40g *hw, u32 *mode)
{
    bool on = false;
    STATUS_CODE status = ZEL_SUCCESS;
    if (Role(hw, ULVO_DEV_LDRV)) {
        if (_ZelUlvoIsExternalLoopbackLdrvEnabled(handle))
            *mode = 4;
        else if (_ZelUlvoIsPhyLoopbackLdrvEnabled(handle))
            *mode = 2;
    }
    if (*mode == 0 && Role(hw, ULVO_DEV_QSM)) {
        if ((status = PhyBit(handle, 3, 0x2000, 0x4000, &on)) != ZEL_SUCCESS)
            return status;
        if (on) {
            *mode = 7;
        } else {
            if ((status = PhyBit(handle, 1, 0x0000, 0x0001, &on)) != ZEL_SUCCESS)
                return status;
            if (on) {
                ZelMaskedDebugPrint(kUlvoLoopbackPrint, "PMA loopback is set.\n");
                *mode = 2;
            }
        }
    }
    return ZEL_SUCCESS;
}

bool SetLoopbackCommand(hw_40g *hw, u8 value, u8 speed = 0)
{
    return ulvo_aq_set_lb_modes(hw, value, 0, speed, nullptr) == ULVO_SUCCESS;
}

// Enables a mode other than MAC loopback; false when the device has no way.
u8 EnableOther(ADAPTER_HANDLE handle, ULVO_ADAPTER_INTERFACE *interface, u32 mode, u32 firmware)
{
    hw_40g *hw = &interface->hw;
    switch (mode) {
    case 2:
        if (Role(hw, ULVO_DEV_QSM))
            return _ZelUlvoQsmSetPmaLoopback(handle, 1);
        if (Role(hw, ULVO_DEV_LDRV)) {
            if (_ZelUlvoEnablePhyLoopbackLdrv(handle))
                return 1;
            _ZelUlvoDisablePhyLoopbackLdrv(handle); // undo the partial enable
            return 0;
        }
        return Role(hw, ULVO_DEV_TQM) && SetLoopbackCommand(hw, 5);
    case 4:
        if (Role(hw, ULVO_DEV_LDRV)) {
            if (_ZelUlvoEnableExternalLoopbackLdrv(handle))
                return 1;
            _ZelUlvoDisableExternalLoopbackLdrv(handle); // undo the partial enable
            return 0;
        }
        if (BaseT(hw, firmware))
            return SetLoopbackCommand(hw, 8);
        return Role(hw, ULVO_DEV_TQM) && SetLoopbackCommand(hw, 6);
    case 6:
        if (_ZelUlvoSetLoopbackOnSwitch(handle, 6, 1) != ZEL_SUCCESS)
            return 0;
        interface->switch_loopback = 1;
        return 1;
    case 7:
        if (Role(hw, ULVO_DEV_QSM))
            return _ZelUlvoQsmSetPcsLoopback(handle, 1);
        return Role(hw, ULVO_DEV_TQM) && SetLoopbackCommand(hw, 5);
    default:
        return 0;
    }
}

// Leaves the current mode (other than MAC loopback) for none.
u8 DisableOther(ADAPTER_HANDLE handle, ULVO_ADAPTER_INTERFACE *interface, u32 current, u32 firmware)
{
    hw_40g *hw = &interface->hw;
    const bool tqm = Role(hw, ULVO_DEV_TQM) && (current == 2 || current == 4 || current == 7);
    switch (current) {
    case 2:
        if (Role(hw, ULVO_DEV_QSM))
            return _ZelUlvoQsmSetPmaLoopback(handle, 0);
        if (Role(hw, ULVO_DEV_LDRV))
            return _ZelUlvoDisablePhyLoopbackLdrv(handle);
        break;
    case 4:
        if (Role(hw, ULVO_DEV_LDRV))
            return _ZelUlvoDisableExternalLoopbackLdrv(handle);
        if (BaseT(hw, firmware))
            return SetLoopbackCommand(hw, 16);
        break;
    case 6:
        // A VEB the firmware would not delete still loops the frames: the
        // mode stays switch loopback.
        if (_ZelUlvoSetLoopbackOnSwitch(handle, 6, 0) != ZEL_SUCCESS)
            return 0;
        interface->switch_loopback = 0;
        return 1;
    case 7:
        if (Role(hw, ULVO_DEV_QSM))
            return _ZelUlvoQsmSetPcsLoopback(handle, 0);
        break;
    default:
        break;
    }
    return tqm && SetLoopbackCommand(hw, 0);
}

// The speed selector of the MAC loopback command.
u8 MacLoopbackSpeed(hw_40g *hw)
{
    if (_ZelUlvoDeviceInSetting(hw->device_id, ULVO_IDS_FIRST_HALVIK))
        return 1;
    if (!Role(hw, ULVO_DEV_QSM))
        return 0;
    ulvo_link_status link = {};
    if (ulvo_aq_get_link_info(hw, false, &link, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "AQ command before enabling MAC loopback failed. \n");
        return 0;
    }
    const u32 t = link.phy_type;
    return (t == 2 || t == 3 || t == 11 || t == 12 || (t >= 19 && t <= 23)) ? 2 : 0;
}


void WriteFw(ADAPTER_HANDLE handle, u32 offset, u32 value) { _ZelUlvoWriteMacRegister32Aq(handle, offset, value); }

// A bit change through the firmware path that writes only over a read.
void ModifyFw(ADAPTER_HANDLE handle, u32 offset, u32 clear, u32 set)
{
    UlvoModifyRegister(handle, offset, clear, set, _ZelUlvoReadMacRegister32Aq, _ZelUlvoWriteMacRegister32Aq);
}

} // namespace

u32 _ZelUlvoPortStride(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface || interface->fw_debug_mode || ZelGetFlashProgrammingMode(handle) == 1)
        return 0;
    return 4u * interface->hw.port;
}

STATUS_CODE _ZelUlvoGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface || !mode)
        return ZEL_INVALID_PARAMETER;
    hw_40g *hw = &interface->hw;
    *mode = 0;
    // A loopback register that cannot be read shows no mode: the read's
    // failure is the answer, not loopback off.
    u32 value = 0;
    if (hw->slow_platform) {
        const STATUS_CODE read = ZelReadMacRegister32(handle, kMacLoopback, &value);
        if (read == ZEL_SUCCESS)
            *mode = (value >> 15) & 1;
        return read;
    }
    const s32 refreshed = ulvo_update_link_info(hw);
    if (refreshed != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "ERROR: failed to get link info - HW status = %x\n", refreshed);
    u32 firmware = 0;
    STATUS_CODE status = RunningFirmware(handle, &firmware);
    if (status != ZEL_SUCCESS)
        return status;
    const u8 byte = hw->link_info.loopback;
    if (CommandMacLoopback(handle, firmware)) {
        const u8 level = byte & 0x3F;
        if (level == 1)
            *mode = 1;
        else if (level == 3 || level == 4)
            *mode = byte >= 64 ? 4 : 2;
    } else if (Role(hw, ULVO_DEV_BASET1) && FirmwareAfterThree(firmware)) {
        bool on = false;
        if ((status = BaseT1External(handle, &on)) != ZEL_SUCCESS)
            return status;
        *mode = on ? 4 : 0;
    } else if (Role(hw, ULVO_DEV_BASET2) && FirmwareAfterThree(firmware)) {
        bool on = false;
        if ((status = PhyBit(handle, 1, 0xE400, 0x8000, &on)) != ZEL_SUCCESS)
            return status;
        *mode = on ? 4 : 0;
    } else {
        static constexpr u8 kByteModes[5] = {0, 2, 4, 0, 1};
        if (byte < 5)
            *mode = kByteModes[byte];
    }
    if (*mode == 0 && Role(hw, ULVO_DEV_TQM))
        *mode = byte == 5 ? 7 : byte == 6 ? 4 : 0;
    if (*mode == 0 && (status = PhyMode(handle, hw, mode)) != ZEL_SUCCESS)
        return status;
    if (*mode)
        return ZEL_SUCCESS;
    ulvo_vsi_context vsi = interface->vsi_context;
    if (ulvo_aq_get_vsi_params(hw, &vsi, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "ERROR: failed to get VSI parameters\n");
        return ZEL_SUCCESS;
    }
    const u16 switch_flags = (u16)(vsi.info[2] | vsi.info[3] << 8);
    if ((switch_flags & 0x2000) && interface->switch_loopback) {
        *mode = 6;
        return ZEL_SUCCESS;
    }
    const u32 stride = Stride(interface);
    const bool alternate = interface->mac_link_control_variant || Role(hw, ULVO_DEV_QSM);
    const STATUS_CODE read =
        _ZelUlvoReadMacRegister32Aq(handle, (alternate ? kMacLoopbackAlt : kMacLoopback) + stride, &value);
    if (read == ZEL_SUCCESS)
        *mode = alternate ? value & 1 : (value >> 15) & 1;
    return read;
}

u8 _ZelUlvoSetLoopbackModeMac(ADAPTER_HANDLE handle, u8 enable)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return 0;
    hw_40g *hw = &interface->hw;
    const u32 stride = Stride(interface);
    const u32 port = hw->port;
    const bool alternative = interface->mac_link_control_variant || Role(hw, ULVO_DEV_QSM);
    _ZelUlvoSetPhyDebugMode(handle, 1, 0);
    // Register accesses that fail leave the answer true: the caller
    // reads the mode back to learn what took effect. A register the
    // firmware would not read is not written over; without the link
    // control to start from, the enable writes nothing.
    u32 saved = 0;
    if (enable && _ZelUlvoReadMacRegister32Aq(handle, kLinkControl + stride, &saved) == ZEL_SUCCESS) {
        interface->saved_link_control = saved;
        u32 control = saved & ~(1u << 29) & ~0x700u;
        control |= 1u << 30;
        if (Role(hw, ULVO_DEV_QSM))
            control = (control & 0xDFC0F8FCu) + 0x80002u;
        if (alternative) {
            ModifyFw(handle, kMacLoopbackAlt + stride, 0, 1);
            control |= 5u << 8;
        } else {
            ModifyFw(handle, kMacLoopback + stride, 0, 0x8000);
            control |= 4u << 8;
        }
        WriteFw(handle, kLinkControl + stride, control & ~(1u << 23));
        if (port < 2) {
            WriteFw(handle, kPortSetup[port], 7);
        } else if (port < 4) {
            WriteFw(handle, kIndirectAddress, kIndirectSelect);
            ModifyFw(handle, kIndirectData, 0, kIndirectBits[port - 2]);
        }
    } else if (!enable) {
        if (alternative)
            ModifyFw(handle, kMacLoopbackAlt + stride, 1, 0);
        else
            ModifyFw(handle, kMacLoopback + stride, 0x8000, 0);
        constexpr u32 kKept = (1u << 29) | 0x700u;
        ModifyFw(handle, kLinkControl + stride, kKept | (1u << 30), interface->saved_link_control & kKept);
        if (port < 2) {
            WriteFw(handle, kPortSetup[port], 1);
        } else if (port < 4) {
            WriteFw(handle, kIndirectAddress, kIndirectSelect);
            ModifyFw(handle, kIndirectData, kIndirectBits[port - 2], 0);
        }
    }
    _ZelUlvoSetPhyDebugMode(handle, 0, 0);
    return 1;
}

u8 _ZelUlvoSetLoopbackModeFpga(ADAPTER_HANDLE handle, u32 mode)
{
    if (mode > 1) {
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "ERROR: Failed to set Loopback mode, only MAC loopback is supported on FPGA\n");
        return 0;
    }
    // A register that cannot be read is not written over: the switch failed.
    if (UlvoModifyRegister(handle, kMacLoopback, mode ? 0 : 0x8000u, mode ? 0x8000u : 0, ZelReadMacRegister32,
                           ZelWriteMacRegister32) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, mode ? "ERROR: Failed to set MAC loopback mode (FPGA)\n"
                                         : "ERROR: Failed to reset loopback mode (FPGA)\n");
        return 0;
    }
    return 1;
}

u8 _ZelUlvoSetLoopbackMode(ADAPTER_HANDLE handle, u32 mode)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return 0;
    hw_40g *hw = &interface->hw;
    ZelMaskedDebugPrint(kUlvoLoopbackPrint, "Entering %s\n", __func__);
    if (hw->slow_platform)
        return _ZelUlvoSetLoopbackModeFpga(handle, mode);
    u32 firmware = 0, current = 0;
    if (RunningFirmware(handle, &firmware) != ZEL_SUCCESS)
        return 0;
    if (_ZelUlvoGetLoopbackMode(handle, &current) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "ERROR: Failed to get Loopback mode\n");
        return 0;
    }
    if (mode == current)
        return 1;
    if (mode != 0 && current != 0 && !_ZelUlvoSetLoopbackMode(handle, 0)) {
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, "ERROR: Failed to reset Loopback mode to LPBK_NONE\n");
        return 0;
    }
    const bool by_command = CommandMacLoopback(handle, firmware);
    if (mode == 1) {
        if (!by_command) {
            ZelMaskedDebugPrint(kUlvoLoopbackPrint,
                                "AQ command for enabling MAC loopback is not implemented, reverting to old method \n");
            if (_ZelUlvoSetLoopbackOnSwitch(handle, 1, 1) != ZEL_SUCCESS)
                return 0;
            return _ZelUlvoSetLoopbackModeMac(handle, 1);
        }
        const bool ok = SetLoopbackCommand(hw, 1, MacLoopbackSpeed(hw));
        ZelMaskedDebugPrint(kUlvoLoopbackPrint, ok ? "AQ command for enabling MAC loopback succeeded. \n"
                                       : "AQ command for enabling MAC loopback failed. \n");
        return ok;
    }
    if (mode != 0)
        return EnableOther(handle, interface, mode, firmware);
    if (current != 1)
        return DisableOther(handle, interface, current, firmware);
    if (!by_command) {
        _ZelUlvoSetLoopbackOnSwitch(handle, 1, 0);
        return _ZelUlvoSetLoopbackModeMac(handle, 0);
    }
    const bool ok = SetLoopbackCommand(hw, 0);
    ZelMaskedDebugPrint(kUlvoLoopbackPrint, ok ? "AQ command for disabling MAC loopback succeeded. \n"
                                   : "AQ command for disabling MAC loopback failed. \n");
    return ok;
}
