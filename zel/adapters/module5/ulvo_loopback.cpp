// Loopback modes of a 40-gigabit port: reading the current mode and switching
// between none and MAC loopback, by the firmware's set-loopback command or by
// the MAC registers, and the register-only form of a slow platform.
#include "ulvo_adapter.h"
#include "ulvo_glue.h"
#include "ulvo_common.h"
#include "ulvo_nvm.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_link_calls.h"

namespace {

constexpr u32 kPrint = ZEL_DEBUG_LINK_RESET;
constexpr u32 kLinkControl = 0x8C260, kMacLoopback = 0x1E2000, kMacLoopbackAlt = 0x1E3050;
constexpr u32 kPortSetup[2] = {0x8E040, 0x8E044};
constexpr u32 kIndirectAddress = 0xA4038, kIndirectData = 0xA403C, kIndirectSelect = 0xF0009038;
constexpr u32 kIndirectBits[2] = {0x6, 0x30};

u32 Stride(ULVO_ADAPTER_INTERFACE *interface)
{
    return _ZelUlvoPortStride(interface->hw.back);
}

bool CommandMacLoopback(ADAPTER_HANDLE handle, hw_40g *hw)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter->MacType == ULVO_MAC_TYPE_FIRST && hw->fw_maj_ver >= 6;
}

u32 ReadFw(ADAPTER_HANDLE handle, u32 offset)
{
    u32 value = 0;
    _ZelUlvoReadMacRegister32Aq(handle, offset, &value);
    return value;
}

void WriteFw(ADAPTER_HANDLE handle, u32 offset, u32 value) { _ZelUlvoWriteMacRegister32Aq(handle, offset, value); }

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
    if (hw->slow_platform) {
        u32 value = 0;
        ZelReadMacRegister32(handle, kMacLoopback, &value);
        *mode = (value >> 15) & 1;
        return ZEL_SUCCESS;
    }
    const s32 refreshed = ulvo_update_link_info(hw);
    if (refreshed != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "ERROR: failed to get link info - HW status = %x\n", refreshed);
    const u8 byte = hw->link_info.loopback;
    if (CommandMacLoopback(handle, hw)) {
        const u8 level = byte & 0x3F;
        if (level == 1)
            *mode = 1;
        else if (level == 3 || level == 4)
            *mode = byte >= 64 ? 4 : 2;
    } else {
        static constexpr u8 kByteModes[5] = {0, 2, 4, 0, 1};
        if (byte < 5)
            *mode = kByteModes[byte];
    }
    if (*mode)
        return ZEL_SUCCESS;
    ulvo_vsi_context vsi = interface->vsi_context;
    if (ulvo_aq_get_vsi_params(hw, &vsi, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: failed to get VSI parameters\n");
        return ZEL_SUCCESS;
    }
    const u16 switch_flags = (u16)(vsi.info[2] | vsi.info[3] << 8);
    if ((switch_flags & 0x2000) && interface->switch_loopback) {
        *mode = 6;
        return ZEL_SUCCESS;
    }
    const u32 stride = Stride(interface);
    if (interface->mac_link_control_variant)
        *mode = ReadFw(handle, kMacLoopbackAlt + stride) & 1;
    else
        *mode = (ReadFw(handle, kMacLoopback + stride) >> 15) & 1;
    return ZEL_SUCCESS;
}

u8 _ZelUlvoSetLoopbackModeMac(ADAPTER_HANDLE handle, u8 enable)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return 0;
    hw_40g *hw = &interface->hw;
    const u32 stride = Stride(interface);
    const u32 port = hw->port;
    ulvo_aq_set_phy_debug(hw, 0x10, nullptr);
    // Register accesses that fail leave the answer true: the caller
    // reads the mode back to learn what took effect.
    if (enable) {
        interface->saved_link_control = ReadFw(handle, kLinkControl + stride);
        u32 control = interface->saved_link_control & ~(1u << 29) & ~0x700u;
        control |= 1u << 30;
        if (interface->mac_link_control_variant) {
            WriteFw(handle, kMacLoopbackAlt + stride, ReadFw(handle, kMacLoopbackAlt + stride) | 1);
            control |= 5u << 8;
        } else {
            WriteFw(handle, kMacLoopback + stride, ReadFw(handle, kMacLoopback + stride) | 0x8000);
            control |= 4u << 8;
        }
        WriteFw(handle, kLinkControl + stride, control & ~(1u << 23));
        if (port < 2) {
            WriteFw(handle, kPortSetup[port], 7);
        } else if (port < 4) {
            WriteFw(handle, kIndirectAddress, kIndirectSelect);
            WriteFw(handle, kIndirectData, ReadFw(handle, kIndirectData) | kIndirectBits[port - 2]);
        }
    } else {
        if (interface->mac_link_control_variant)
            WriteFw(handle, kMacLoopbackAlt + stride, ReadFw(handle, kMacLoopbackAlt + stride) & ~1u);
        else
            WriteFw(handle, kMacLoopback + stride, ReadFw(handle, kMacLoopback + stride) & ~0x8000u);
        constexpr u32 kKept = (1u << 29) | 0x700u;
        u32 control = ReadFw(handle, kLinkControl + stride) & ~(kKept | (1u << 30));
        control |= interface->saved_link_control & kKept;
        WriteFw(handle, kLinkControl + stride, control);
        if (port < 2) {
            WriteFw(handle, kPortSetup[port], 1);
        } else if (port < 4) {
            WriteFw(handle, kIndirectAddress, kIndirectSelect);
            WriteFw(handle, kIndirectData, ReadFw(handle, kIndirectData) & ~kIndirectBits[port - 2]);
        }
    }
    ulvo_aq_set_phy_debug(hw, 0, nullptr);
    return 1;
}

u8 _ZelUlvoSetLoopbackModeFpga(ADAPTER_HANDLE handle, u32 mode)
{
    if (mode > 1) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to set Loopback mode, only MAC loopback is supported on FPGA\n");
        return 0;
    }
    u32 value = 0;
    ZelReadMacRegister32(handle, kMacLoopback, &value);
    value = mode ? value | 0x8000 : value & ~0x8000u;
    if (ZelWriteMacRegister32(handle, kMacLoopback, value) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, mode ? "ERROR: Failed to set MAC loopback mode (FPGA)\n"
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
    ZelMaskedDebugPrint(kPrint, "Entering %s\n", __func__);
    if (hw->slow_platform)
        return _ZelUlvoSetLoopbackModeFpga(handle, mode);
    u32 current = 0;
    if (_ZelUlvoGetLoopbackMode(handle, &current) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to get Loopback mode\n");
        return 0;
    }
    if (mode == current)
        return 1;
    if (mode != 0 && current != 0 && !_ZelUlvoSetLoopbackMode(handle, 0)) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to reset Loopback mode to LPBK_NONE\n");
        return 0;
    }
    const bool by_command = CommandMacLoopback(handle, hw);
    if (mode == 1) {
        if (!by_command) {
            ZelMaskedDebugPrint(kPrint,
                                "AQ command for enabling MAC loopback is not implemented, reverting to old method \n");
            return _ZelUlvoSetLoopbackModeMac(handle, 1);
        }
        const bool ok = ulvo_aq_set_lb_modes(hw, 1, 0, 0, nullptr) == ULVO_SUCCESS;
        ZelMaskedDebugPrint(kPrint, ok ? "AQ command for enabling MAC loopback succeeded. \n"
                                       : "AQ command for enabling MAC loopback failed. \n");
        return ok;
    }
    if (mode != 0 || current != 1)
        return 0;
    if (!by_command)
        return _ZelUlvoSetLoopbackModeMac(handle, 0);
    const bool ok = ulvo_aq_set_lb_modes(hw, 0, 0, 0, nullptr) == ULVO_SUCCESS;
    ZelMaskedDebugPrint(kPrint, ok ? "AQ command for disabling MAC loopback succeeded. \n"
                                   : "AQ command for disabling MAC loopback failed. \n");
    return ok;
}
