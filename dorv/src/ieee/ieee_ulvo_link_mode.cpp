// The 40-gigabit port's TESK access, its PHY hand-over and forcing one link
// mode: one table row per mode with the link-control register's changes,
// the lane word and the lane resets.
#include <iterator>

#include "dorv_ieee.h"
#include "dorv_ieee_ulvo.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "../../zel/adapters/module5/ulvo_ext_phy.h"
#include "zel_device.h"
#include "zel_generic.h"
#include "zel_link_mode.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

constexpr u32 kUlvoModule = 5;
constexpr u32 kTeskAddress = 0xA4038, kTeskData = 0xA403C;
constexpr u32 kTeskTries = 10;
constexpr u32 kIeeeUlvoLinkModeLinkControl = 0x8C260;
constexpr u32 kIeeeUlvoLinkModeLanes = 8, kIeeeUlvoLinkModeLaneSpan = 0x1000;
constexpr u32 kIeeeUlvoLinkModeLaneOverride = 0xA04, kIeeeUlvoLinkModeLaneMode = 0x814;
constexpr u32 kLaneResetLow = 0xC004, kLaneResetHigh = 0xC00C;

constexpr u32 Bit(u32 n)
{
    return 1u << n;
}

struct LinkModeRow {
    u32 mode;
    u32 clear; // bits cleared before the set bits go in
    u32 set;
    u32 laneWord;
    bool resetLow;  // lanes 0-3 through 0xC004
    bool resetHigh; // lanes 4-7 through 0xC00C
};

// Bits 10:8 carry the speed class, 3:2 / 5:4 / 1:0 the interface.
constexpr LinkModeRow kLinkModes[] = {
    {LINK_MODE_KR_10G, 0x70C, Bit(18) | Bit(26) | 0x400, 0x0484, true, true},
    {LINK_MODE_SFI_10G, 0x70C, 0x400 | 0x8, 0x2484, true, true},
    {LINK_MODE_XFI_10G, 0x70C, 0x400 | 0x4, 0x1484, false, false},
    {LINK_MODE_XAUI_10G_NO_AN, 0x730, 0x300, 0x0248, false, false},
    {LINK_MODE_KX4_10G_NO_AN, 0x730, Bit(17) | Bit(25) | 0x300 | 0x10, 0x4248, false, false},
    {LINK_MODE_CX4_10G_NO_AN, 0x730, 0x300 | 0x20, 0x8248, false, false},
    {LINK_MODE_KX_1G, 0x700 | Bit(12), Bit(6) | Bit(16) | Bit(24) | 0x200, 0x40020, false, false},
    {LINK_MODE_SFI_1G, 0x700 | Bit(6), Bit(12) | 0x200, 0x0020, false, false},
    {LINK_MODE_XLPPI, 0x703, 0x500 | 0x1, 0x10D90, true, true},
    {LINK_MODE_XLAUI, 0x703, 0x500, 0x0D90, true, true},
    {LINK_MODE_CR4_40G, 0x703, 0x3 | Bit(20) | 0x500, 0x20B50, false, false},
    {LINK_MODE_KR4_40G, 0x703, Bit(19) | 0x500 | 0x2, 0x20910, false, false},
};

const LinkModeRow *RowOf(u32 mode)
{
    for (const LinkModeRow &row : kLinkModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

u32 FieldMask(u32 high, u32 low)
{
    const u32 width = high - low + 1;
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

} // namespace

u32 _IeeeUlvoFunctionOf(ADAPTER_HANDLE handle)
{
    DEVICE_LOCATION location = {};
    ZelGetAdapterLocation(handle, &location);
    return ZEL_LOCATION_FUNCTION(location);
}

STATUS_CODE _IeeeUlvoPhyDebugMode(ADAPTER_HANDLE handle, u8 enable, u8 all)
{
    if (ZelGetAdapterFamily(handle) != kUlvoModule)
        return ZEL_NOT_IMPLEMENTED;
    return _ZelUlvoSetPhyDebugMode(handle, enable, all);
}

STATUS_CODE _IeeeUlvoSetPhyManage(ADAPTER_HANDLE handle, u32 manage)
{
    return manage == 1 ? _IeeeUlvoPhyDebugMode(handle, 0, 0) : _IeeeUlvoPhyDebugMode(handle, 1, 1);
}

STATUS_CODE _IeeeUlvoReadTesk(ADAPTER_HANDLE handle, u32 address, u32 high, u32 low, u32 *value)
{
    const u32 mask = FieldMask(high, low);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kTeskTries; attempt++) {
        _ZelUlvoWriteMacRegister32Aq(handle, kTeskAddress, address);
        ZelDelayMilliseconds(1);
        u32 data = 0;
        status = _ZelUlvoReadMacRegister32Aq(handle, kTeskData, &data);
        *value = (data >> low) & mask;
        u32 back = 0;
        _ZelUlvoReadMacRegister32Aq(handle, kTeskAddress, &back);
        if (back == address)
            break;
    }
    return status;
}

STATUS_CODE _IeeeUlvoWriteTesk(ADAPTER_HANDLE handle, u32 address, u32 high, u32 low, u32 value)
{
    const u32 mask = FieldMask(high, low);
    u32 rest = 0;
    if (mask != 0xFFFFFFFFu) {
        // The rest of the register is kept as read; without it nothing is
        // written.
        const STATUS_CODE read = _IeeeUlvoReadTesk(handle, address, 31, 0, &rest);
        if (read != ZEL_SUCCESS)
            return read;
        rest &= ~(mask << low);
    }
    _ZelUlvoWriteMacRegister32Aq(handle, kTeskAddress, address);
    return _ZelUlvoWriteMacRegister32Aq(handle, kTeskData, rest | (value & mask) << low);
}

STATUS_CODE _IeeeUlvoForceLinkMode(ADAPTER_HANDLE handle, u32 mode, u32 function)
{
    if (mode == ZEL_LINK_MODE(UNKNOWN))
        return ZEL_SUCCESS;
    _IeeeUlvoSetPhyManage(handle, 0);
    const u32 reg = kIeeeUlvoLinkModeLinkControl + 4 * function;
    u32 value = 0;
    const STATUS_CODE read = _ZelUlvoReadMacRegister32Aq(handle, reg, &value);
    const LinkModeRow *row = RowOf(mode);
    if (!row || read != ZEL_SUCCESS) {
        // Nothing was changed: the firmware gets its PHY back. An unread
        // register is not written back from a made-up value.
        _IeeeUlvoSetPhyManage(handle, 1);
        return row ? read : ZEL_NOT_IMPLEMENTED;
    }
    value &= ~Bit(13);
    value &= ~(0x00FF0000u & ~Bit(22));
    value &= ~(0xFF000000u & ~(Bit(28) | Bit(27)));
    value |= Bit(31) | Bit(30);
    value = (value & ~row->clear) | row->set;
    const STATUS_CODE status = _ZelUlvoWriteMacRegister32Aq(handle, reg, value);
    for (u32 lane = 0; lane < kIeeeUlvoLinkModeLanes; lane++) {
        const u32 block = lane * kIeeeUlvoLinkModeLaneSpan;
        _IeeeUlvoWriteTesk(handle, block + kIeeeUlvoLinkModeLaneOverride, 0, 0, 1);
        if (row->resetLow && lane < 4)
            _IeeeUlvoWriteTesk(handle, kLaneResetLow, lane, lane, 0);
        if (row->resetHigh && lane >= 4)
            _IeeeUlvoWriteTesk(handle, kLaneResetHigh, lane - 4, lane - 4, 0);
        _IeeeUlvoWriteTesk(handle, block + kIeeeUlvoLinkModeLaneMode, 31, 0, row->laneWord);
    }
    return status;
}
