// Loopbacks outside the MAC: the internal switch (a VEB with loopback
// allowed on the main VSI), the LDRV PHY's PHY and external loopbacks with
// their readiness tests, and the line loopback of the MAC registers.
#include "ulvo_adapter.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

namespace {

constexpr u32 kUlvoLoopbackPhyPrint = ZEL_DEBUG_LINK_RESET;
constexpr STATUS_CODE kSwitchFailed = 0xC86A0006u;
constexpr u16 kSwitchSection = 0x1, kLoopbackAllowed = 0x2000, kLocalLoopback = 0x4000;
constexpr u32 kUlvoLoopbackPhyLinkControl = 0x8C260, kUlvoLoopbackPhyLinkStatus = 0x1E2420, kLineLoopback = 0x1E24E0, kLineLoopbackAlt = 0x1E3550;
constexpr u32 kLoopedControl = 0x80000404u;
constexpr u16 kLooped = 0x3310;

u16 Get16(const u8 *bytes) { return (u16)(bytes[0] | bytes[1] << 8); }
void Put16(u8 *bytes, u16 value)
{
    bytes[0] = (u8)value;
    bytes[1] = (u8)(value >> 8);
}

bool NeedsVeb(ADAPTER_HANDLE handle, u32 mode)
{
    return _ZelHandleToStructurePtr(handle)->MacType == ULVO_MAC_TYPE_DNH || mode != 1;
}

// LDRV messages name the failing call and the status text.
u8 UlvoLoopbackPhyFailed(const char *function, const char *call, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "%s: %s failed with error: 0x%x - %s\n", function, call, status,
                        ZelGetStatusCodeDescription(status));
    return 0;
}

// One readiness test: three conditions in order, the third a PHY register
// too (external loopback) or the MAC link status (PHY loopback).
u8 LdrvTest(ADAPTER_HANDLE handle, const char *function, bool external)
{
    u16 value = 0;
    STATUS_CODE status =
        external ? ZelReadPhyRegister16Ex(handle, 1, 0xE400, &value) : ZelReadPhyRegister16Ex(handle, 4, 0xC444, &value);
    if (status != ZEL_SUCCESS)
        return UlvoLoopbackPhyFailed(function, "ZelReadPhyRegister16Ex", status);
    if (!(value & (external ? 0x8000 : 0x0800))) {
        ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "%s: 1st condition does not met\n", function);
        return 0;
    }
    if ((status = ZelReadPhyRegister16Ex(handle, 4, 0xE812, &value)) != ZEL_SUCCESS)
        return UlvoLoopbackPhyFailed(function, "ZelReadPhyRegister16Ex", status);
    if (value != kLooped) {
        ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "%s: 2nd condition does not met\n", function);
        return 0;
    }
    bool third = false;
    if (external) {
        if ((status = ZelReadPhyRegister16Ex(handle, 7, 0x0001, &value)) != ZEL_SUCCESS)
            return UlvoLoopbackPhyFailed(function, "ZelReadPhyRegister16Ex", status);
        third = (value & 0x24) == 0x24;
    } else {
        u32 link = 0;
        _ZelUlvoReadMacRegister32Aq(handle, kUlvoLoopbackPhyLinkStatus + _ZelUlvoPortStride(handle), &link);
        third = link & ((1u << 28) | (1u << 30));
    }
    if (!third) {
        ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "%s: 3rd condition does not met\n", function);
        return 0;
    }
    ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, external ? "%s: INFO external loopback set\n" : "%s: INFO PHY loopback set\n",
                        function);
    return 1;
}

u8 LdrvEnable(ADAPTER_HANDLE handle, const char *function, bool external)
{
    STATUS_CODE status = _ZelUlvoSetPhyDebugMode(handle, 1, 0);
    if (status != ZEL_SUCCESS)
        return UlvoLoopbackPhyFailed(function, "_ZelUlvoSetPhyDebugMode", status);
    if (external) {
        u16 value = 0;
        status = ZelReadPhyRegister16Ex(handle, 1, 0xE400, &value);
        if (status == ZEL_SUCCESS)
            status = ZelWritePhyRegister16Ex(handle, 1, 0xE400, value | 0x8000);
    } else {
        status = ZelWritePhyRegister16Ex(handle, 4, 0xC444, 0x0803);
    }
    if (status != ZEL_SUCCESS)
        return UlvoLoopbackPhyFailed(function, "ZelWritePhyRegister16Ex", status);
    _ZelUlvoWriteMacRegister32Aq(handle, kUlvoLoopbackPhyLinkControl + _ZelUlvoPortStride(handle), kLoopedControl);
    const int tests = external ? 10 : 5;
    u8 ready = 0;
    for (int test = 0; test < tests && !ready; test++) {
        if (test)
            ulvo_msec_delay(1000);
        ready = LdrvTest(handle, function, external);
    }
    return ready;
}

u8 LdrvDisable(ADAPTER_HANDLE handle, const char *function, bool external)
{
    STATUS_CODE status;
    if (external) {
        u16 value = 0;
        status = ZelReadPhyRegister16Ex(handle, 1, 0xE400, &value);
        if (status == ZEL_SUCCESS)
            status = ZelWritePhyRegister16Ex(handle, 1, 0xE400, (u16)(value & ~0x8000u));
    } else {
        status = ZelWritePhyRegister16Ex(handle, 4, 0xC444, 0);
    }
    // The firmware gets its link management back even when the PHY would
    // not take the undo: left taken, the port would run without it.
    _ZelUlvoSetPhyDebugMode(handle, 0, 0);
    if (status != ZEL_SUCCESS)
        return UlvoLoopbackPhyFailed(function, "ZelWritePhyRegister16Ex", status);
    return 1;
}

} // namespace

STATUS_CODE _ZelUlvoSetLoopbackOnSwitch(ADAPTER_HANDLE handle, u32 mode, u8 enable)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "Entering %s\n", __func__);
    ulvo_vsi_context vsi = interface->vsi_context;
    if (ulvo_aq_get_vsi_params(hw, &vsi, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "ERROR: failed to get VSI parameters\n");
        return kSwitchFailed;
    }
    u16 flags = Get16(&vsi.info[2]);
    if (enable) {
        bool made_veb = false;
        if (NeedsVeb(handle, mode)) {
            interface->veb_seid = 0;
            ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "Create VEB\n");
            u16 veb = 0;
            if (ulvo_aq_add_veb(hw, interface->vsi_context.uplink_seid, interface->main_vsi_seid, 1, false, &veb,
                                false, nullptr) != ULVO_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "ERROR: Cannot create VEB - HwStatus=%x\n", hw->asq_last_status);
            } else {
                interface->veb_seid = veb;
                made_veb = true;
                flags |= kLoopbackAllowed;
            }
        }
        flags |= kLocalLoopback;
        Put16(&vsi.info[0], kSwitchSection);
        Put16(&vsi.info[2], flags);
        if (ulvo_aq_update_vsi_params(hw, &vsi, nullptr) != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "ERROR: failed to update VSI parameters\n");
            // The VEB made for this switch goes again: the switch is off and
            // nothing would ever delete it.
            if (made_veb) {
                ulvo_aq_delete_element(hw, interface->veb_seid, nullptr);
                interface->veb_seid = 0;
            }
            return kSwitchFailed;
        }
        return ZEL_SUCCESS;
    }
    if (NeedsVeb(handle, mode)) {
        ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "Disable VEB.\n");
        if (interface->veb_seid) {
            u16 switch_id = 0, statistic = 0, used = 0, free_count = 0;
            bool floating = false;
            if (ulvo_aq_get_veb_parameters(hw, interface->veb_seid, &switch_id, &floating, &statistic, &used,
                                           &free_count, nullptr) != ULVO_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "WARNING: Cannot find specified VEB with SEID: 0x%X.\n",
                                    interface->veb_seid);
            } else if (ulvo_aq_delete_element(hw, interface->veb_seid, nullptr) != ULVO_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "ERROR: Can't disable VEB with SEID: 0x%X.\n", interface->veb_seid);
                return kSwitchFailed;
            }
        }
        interface->veb_seid = 0;
    }
    Put16(&vsi.info[0], (u16)(Get16(&vsi.info[0]) | kSwitchSection));
    Put16(&vsi.info[2], (u16)(flags & ~kLoopbackAllowed));
    if (ulvo_aq_update_vsi_params(hw, &vsi, nullptr) != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kUlvoLoopbackPhyPrint, "ERROR: failed to update VSI parameters\n");
    return ZEL_SUCCESS;
}

u8 _ZelUlvoEnablePhyLoopbackLdrv(ADAPTER_HANDLE handle) { return LdrvEnable(handle, __func__, false); }
u8 _ZelUlvoDisablePhyLoopbackLdrv(ADAPTER_HANDLE handle) { return LdrvDisable(handle, __func__, false); }
u8 _ZelUlvoIsPhyLoopbackLdrvEnabled(ADAPTER_HANDLE handle) { return LdrvTest(handle, __func__, false); }
u8 _ZelUlvoEnableExternalLoopbackLdrv(ADAPTER_HANDLE handle) { return LdrvEnable(handle, __func__, true); }
u8 _ZelUlvoDisableExternalLoopbackLdrv(ADAPTER_HANDLE handle) { return LdrvDisable(handle, __func__, true); }
u8 _ZelUlvoIsExternalLoopbackLdrvEnabled(ADAPTER_HANDLE handle) { return LdrvTest(handle, __func__, true); }

STATUS_CODE _ZelUlvoSetLineLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    // Each bit over what its register holds: a register that cannot be
    // read is left as it was, and the first such failure is the answer.
    const STATUS_CODE first = UlvoModifyRegister(handle, kLineLoopback, enable ? 0 : 0x2u, enable ? 0x2u : 0,
                                                 ZelReadMacRegister32, ZelWriteMacRegister32);
    const STATUS_CODE second = UlvoModifyRegister(handle, kLineLoopbackAlt, enable ? 0 : 0x1u, enable ? 0x1u : 0,
                                                  ZelReadMacRegister32, ZelWriteMacRegister32);
    return first != ZEL_SUCCESS ? first : second;
}
