// Link modes of the ZV58 and ZV59 MACs chosen directly through their AN
// control registers: the modes each MAC lists, the mode read back from the
// registers, setting a mode, and the PHY address.
#include "dulme.h"
#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "shared/dulme_api.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_phy_calls.h"

namespace {

using namespace zel::dulme;

constexpr u32 kDulmeLinkModesAutoc = 0x42A0, kDulmeLinkModesAutoc2 = 0x42A8;
constexpr u32 kModeSelect = 0xE000, kRestart = 0x1000, kSerialMask = 0x30000;

struct ModeName {
    u32 code;
    const char *name;
};
// The names of the modes these MACs know.
const ModeName kNames[] = {
    {0, LINK_MODE_NAME_UNKNOWN},          {6, LINK_MODE_NAME_XAUI_10G_NO_AN},   {7, LINK_MODE_NAME_CX4_10G_NO_AN},
    {8, LINK_MODE_NAME_KX_KX4_1G_10G},    {9, LINK_MODE_NAME_KX_KX4_CL37},      {10, LINK_MODE_NAME_BX_1G},
    {11, LINK_MODE_NAME_BX_1G_CL37},      {12, LINK_MODE_NAME_KX4_10G_NO_AN},   {13, LINK_MODE_NAME_KX_1G},
    {14, LINK_MODE_NAME_SFI_1G},          {15, LINK_MODE_NAME_SFI_1G_CL37},     {16, LINK_MODE_NAME_SFI_10G},
    {17, LINK_MODE_NAME_KR_10G},          {18, LINK_MODE_NAME_XFI_10G},         {19, LINK_MODE_NAME_KR_KX4_KX_NO_AN},
    {20, LINK_MODE_NAME_KR_KX4_KX_CL37},  {21, LINK_MODE_NAME_KR_KX4_KX_SGMII}, {22, LINK_MODE_NAME_SGMII_KX},
    {23, LINK_MODE_NAME_SGMII_SFI},       {24, LINK_MODE_NAME_KX_BX_1G},        {25, LINK_MODE_NAME_KX_BX_1G_CL37},
};

constexpr u32 kZv58Modes[] = {6, 7, 8, 9, 10, 11, 12, 13};
constexpr u32 kZv59Modes[] = {6, 7, 22, 23, 24, 25, 14, 15, 16, 17, 18, 19, 20, 21, 12};

LINK_MODE Make(u32 code)
{
    for (const ModeName &m : kNames) {
        if (m.code == code)
            return _ZelMakeLinkMode(m.code, m.name);
    }
    return _ZelMakeLinkMode(0, LINK_MODE_NAME_UNKNOWN);
}

// A mode's change of AN control (clear, set) and of control 2's serial
// field (-1: unchanged).
struct ModeChange {
    u32 code, clear, set;
    int serial;
};
constexpr ModeChange kChanges[] = {
    {6, 0x180, 0x2000, -1},   {7, 0x80, 0x2100, -1},    {12, 0x2180, 0x2080, -1}, {8, 0x8380, 0x8280, -1},
    {9, 0xC380, 0xC280, -1},  {13, 0, 0x200, -1},       {24, 0, 0x200, -1},       {10, 0x200, 0, -1},
    {14, 0x200, 0, -1},       {11, 0x4200, 0x4000, -1}, {15, 0x4200, 0x4000, -1}, {16, 0, 0x6000, 2},
    {17, 0, 0x6000, 0},       {18, 0, 0x6000, 1},       {19, 0x8380, 0x8280, 0},  {20, 0xC380, 0xC280, 0},
    {21, 0xE380, 0xE280, 0},  {22, 0, 0xA200, -1},      {23, 0x200, 0xA000, -1},  {25, 0, 0x4200, -1},
};

// The modes the adapter's MAC lists (none for other MACs).
void ListOf(const dulme_hw *hw, const u32 **list, u32 *count)
{
    *list = hw->mac.type == kMacZv58 ? kZv58Modes : hw->mac.type == kMacZv59 ? kZv59Modes : nullptr;
    *count = hw->mac.type == kMacZv58 ? 8 : hw->mac.type == kMacZv59 ? 15 : 0;
}

u32 ModeOf(const dulme_hw *hw, u32 autoc, u32 autoc2)
{
    const u32 h = (autoc >> 13) & 0x7, p = (autoc >> 7) & 0x3, s = (autoc2 >> 16) & 0x3;
    const bool k = (autoc & 0x200) != 0;
    u32 mode = 0;
    if (h == 1)
        mode = p == 1 ? 12 : p == 2 ? 7 : p == 0 ? 6 : 0;
    if (hw->mac.type != kMacZv58) {
        if (h == 2)
            mode = k ? 25 : 15;
        else if (h == 0)
            mode = k ? 24 : 14;
        else if (h == 5)
            mode = k ? 22 : 23;
        else if (h == 3)
            mode = s == 2 ? 16 : s == 1 ? 18 : s == 0 ? 17 : mode;
        else if (p == 1 && k && s == 0 && (h == 4 || h == 6 || h == 7))
            mode = h == 4 ? 19 : h == 6 ? 20 : 21;
    } else if (k) {
        if (h == 0)
            mode = 13;
        else if (p == 1 && h == 6)
            mode = 9;
        else if (p == 1 && h == 4)
            mode = 8;
    } else if (h == 2) {
        mode = 11;
    } else if (h == 0) {
        mode = 10;
    }
    return mode;
}

} // namespace

STATUS_CODE _ZelDulmeGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !count)
        return ZEL_INVALID_PARAMETER;
    const u32 *list = nullptr;
    ListOf(HwOf(adapter), &list, count);
    if (!*count)
        return ZEL_FEATURE_NOT_SUPPORTED;
    for (u32 i = 0; modes && i < *count; i++)
        modes[i] = Make(list[i]);
    return ZEL_SUCCESS;
}

LINK_MODE _ZelDulmeGetLinkMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return Make(0);
    dulme_hw *hw = HwOf(adapter);
    // Registers that could not be read show no mode: "Unknown", not the
    // mode an all-zero control would mean.
    u32 autoc = 0, autoc2 = 0;
    if (ZelReadMacRegister32(handle, kDulmeLinkModesAutoc, &autoc) != ZEL_SUCCESS ||
        ZelReadMacRegister32(handle, kDulmeLinkModesAutoc2, &autoc2) != ZEL_SUCCESS)
        return Make(0);
    return Make(ModeOf(hw, autoc, autoc2));
}

// A mode without a register change of its own (one the MAC does not list)
// still clears the mode select and restarts autonegotiation; the access
// layer hands this slot listed modes only.
STATUS_CODE _ZelDulmeSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    const bool zv59 = hw->mac.type == kMacZv59;
    u32 autoc = 0, autoc2 = 0;
    if (hw->mac.orig_link_settings_stored) {
        autoc = hw->mac.orig_autoc;
        autoc2 = hw->mac.orig_autoc2;
    } else if (ZelReadMacRegister32(handle, kDulmeLinkModesAutoc, &autoc) != ZEL_SUCCESS ||
               (zv59 && ZelReadMacRegister32(handle, kDulmeLinkModesAutoc2, &autoc2) != ZEL_SUCCESS)) {
        // The mode changes the controls as read: built from controls that
        // could not be read it would wipe their other settings, and every
        // later reset would write that back as the saved value. Nothing is
        // written or saved.
        return ZEL_SUCCESS;
    }
    autoc &= ~kModeSelect;
    for (const ModeChange &c : kChanges) {
        if (c.code != mode)
            continue;
        autoc = (autoc & ~c.clear) | c.set;
        if (c.serial >= 0)
            autoc2 = (autoc2 & ~kSerialMask) | (u32)c.serial << 16;
    }
    if (zv59) {
        hw->mac.orig_autoc2 = autoc2;
        ZelWriteMacRegister32(handle, kDulmeLinkModesAutoc2, autoc2);
    }
    hw->mac.orig_autoc = autoc;
    ZelWriteMacRegister32(handle, kDulmeLinkModesAutoc, autoc | kRestart);
    if (zv59)
        (void)dulme_reset_pipeline_ZV59(hw);
    hw->mac.orig_link_settings_stored = true;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetPhyAddress(ADAPTER_HANDLE handle, u32 address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (address > 31)
        return ZEL_INVALID_PARAMETER;
    HwOf(adapter)->phy.addr = address;
    return ZEL_SUCCESS;
}
