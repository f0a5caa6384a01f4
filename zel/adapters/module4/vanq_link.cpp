// The iWARP cluster link: capabilities and media type by PHY type, link
// settings and state (XAUI status of the MAC, or the 10-gigabit PHY), link
// change, link reset with loopback, and the statistics block.
#include <string.h>

#include "mapped_register.h"
#include "vanq_i.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::vanq;

namespace {

constexpr u32 kTenGig = 0x80, kOneGig = 0x20;
constexpr u32 kLoopbackNone = 0, kLoopbackPhy = 2, kLoopbackTransceiver = 3, kLoopbackExternal = 4;
constexpr u32 kLoopbackRegister = 0xC000;
constexpr u16 kLoopbackBit = 0x4000;

u32 Capabilities(u32 type)
{
    switch (type) {
    case 1: case 4: case 5: case 6: case 7: case 8: case 9:
        return kTenGig;
    default:
        return 0;
    }
}

u32 MediaType(u32 type)
{
    if (type == 1)
        return 3;
    if (type == 4 || type == 8)
        return 1;
    return 0xFFFF;
}

u32 ReadIndexed(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadIndexedMacRegister32(handle, reg, &value);
    return value;
}

u16 ReadPhy(ADAPTER_HANDLE handle, u32 device, u32 reg)
{
    u16 value = 0;
    ZelReadPhyRegister16Ex(handle, device, reg, &value);
    return value;
}

u32 PortDevice(const VANQ_ADAPTER *data, u32 device)
{
    return data->Port * 32 + device;
}

// The two XAUI checks of the MAC.
bool XauiGood(ADAPTER_HANDLE handle, const VANQ_ADAPTER *data)
{
    const u32 bank = Bank(data);
    return (ReadIndexed(handle, VANQ_XAUI_LANES + bank) & 0xF) == 0xF &&
           (ReadIndexed(handle, VANQ_XAUI_STATUS + bank) & 0x0F0F0000u) == 0x0F0F0000u;
}

// The first two checks of the 10-gigabit PHY: firmware ready and link.
bool PhyGood(ADAPTER_HANDLE handle, const VANQ_ADAPTER *data)
{
    return ReadPhy(handle, PortDevice(data, 3), 0xD7FD) == 0x70 &&
           (ReadPhy(handle, PortDevice(data, 3), 0x21) & 0x8000);
}

void SetPhyLoopbackBit(ADAPTER_HANDLE handle, bool on)
{
    // A loopback register that cannot be read is not written over.
    u16 value = 0;
    if (ZelReadPhyRegister16Ex(handle, 4, kLoopbackRegister, &value) == ZEL_SUCCESS) {
        if (on)
            ZelWritePhyRegister16Ex(handle, 4, kLoopbackRegister, (u16)(value | kLoopbackBit));
        else if (value & kLoopbackBit)
            ZelWritePhyRegister16Ex(handle, 4, kLoopbackRegister, (u16)(value & ~kLoopbackBit));
    }
    ZelDelayMilliseconds(10);
}

// A type-9 PHY takes loopback through its start-up sequence: the adapter is
// reset (by the reset operation of its table, the module's own) with the
// request recorded, once per change of request.
void ResetForPhyLoopback(ADAPTER_HANDLE handle, VANQ_ADAPTER *data, bool on)
{
    data->PhyLoopbackRequested = on ? 1 : 0;
    data->PhyResetPending = 1;
    using ResetOperation = STATUS_CODE (*)(ADAPTER_HANDLE);
    const ResetOperation reset = reinterpret_cast<ResetOperation>(data->Owner->Functions.Slot[4]);
    if (reset)
        reset(handle);
    data->LastPhyLoopback = on ? 1 : 0;
    ZelDelayMilliseconds(10);
}

} // namespace

STATUS_CODE _ZelVanqGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !capabilities)
        return ZEL_INVALID_PARAMETER;
    *capabilities = Capabilities(data->PhyType);
    return ZEL_SUCCESS;
}

u32 _ZelVanqGetMediaType(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    return MediaType(data ? data->PhyType : 0);
}

void _ZelVanqSetupDefaultLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    if (!settings)
        return;
    memset(settings, 0, sizeof(*settings));
    settings->Size = sizeof(*settings);
    u32 capabilities = 0;
    ZelGetLinkCapabilities(handle, &capabilities);
    settings->AutoNegAdvertisedSpeedDuplex = capabilities;
    settings->ForcedSpeedDuplex = 0xFFFF;
    settings->AutoNegEnabled = 1;
}

STATUS_CODE _ZelVanqGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    memcpy(settings, &adapter->LinkSettings, sizeof(*settings));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !mode)
        return ZEL_INVALID_PARAMETER;
    *mode = kLoopbackNone;
    if (data->TenGigabitPhy) {
        if (ReadPhy(handle, 4, kLoopbackRegister) & kLoopbackBit)
            *mode = kLoopbackPhy;
    } else if (data->PhyType == 1 && data->CurrentLoopbackMode == kLoopbackExternal) {
        *mode = kLoopbackExternal;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!state)
        return ZEL_INVALID_PARAMETER;
    _ZelVanqGetLoopbackMode(handle, &state->LoopbackMode);
    if (!data->TenGigabitPhy) {
        if (!XauiGood(handle, data))
            return VANQ_NO_LINK;
        state->SpeedDuplex = kTenGig;
    } else {
        if (!PhyGood(handle, data))
            return VANQ_NO_LINK;
        const u16 speed = ReadPhy(handle, PortDevice(data, 7), 0x30);
        state->SpeedDuplex = speed == 9 || speed == 0x19 ? kTenGig : speed == 3 ? kOneGig : 0;
        if (ReadIndexed(handle, VANQ_PORT_STATUS + Bank(data)) & 0x8000) {
            // The link bits go over the control register as read: built over
            // a failed read they would clear its other bits, so that failure,
            // or the write's, is the answer.
            u32 control = 0;
            STATUS_CODE status = ZelReadMacRegister32(handle, VANQ_CONTROL, &control);
            if (status == ZEL_SUCCESS)
                status = ZelWriteMacRegister32(handle, VANQ_CONTROL, control | (data->Port ? 0x2Du : 0x1Du));
            if (status != ZEL_SUCCESS)
                return status;
            ZelDelayMilliseconds(500);
        }
    }
    state->LinkEstablished = 1;
    state->LinkEstablishedCopy = 1;
    state->MediaType = MediaType(data->PhyType);
    return ZEL_SUCCESS;
}

// The last link-good value is kept per adapter, so that the two ports of a
// board each see their own link changes.
u8 _ZelVanqHasLinkChanged(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return 0;
    // A link whose status could not be read (the indexed reads answer 0
    // whatever they met) has not been seen to change: the last value stays.
    const zel::core::RegisterAccessWatch watch;
    const u8 good = data->TenGigabitPhy ? PhyGood(handle, data) : XauiGood(handle, data);
    if (watch.Checked(ZEL_SUCCESS) != ZEL_SUCCESS || good == data->LastLinkGood)
        return 0;
    data->LastLinkGood = good;
    return 1;
}

void _ZelVanqSetLoopbackMode(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ZelMaskedDebugPrint(0x18, "Entering function _ZelVanqSetLoopbackMode.\n");
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !settings)
        return;
    u32 depth = 0;
    ZelDebugPrintCheckAndPushMask(0x1000, 4, &depth, 1);
    u32 mode = settings->LoopbackMode;
    if (mode == kLoopbackExternal && data->PhyType != 1)
        mode = 0xFFFFFFFFu; // refused as an unknown mode below
    switch (mode) {
    case kLoopbackNone:
        ZelMaskedDebugPrint(0x1000, "Ensuring loopback mode is not set.\n");
        if (data->TenGigabitPhy) {
            if (data->PhyType == 9 && data->LastPhyLoopback)
                ResetForPhyLoopback(handle, data, false);
            SetPhyLoopbackBit(handle, false);
        }
        data->CurrentLoopbackMode = kLoopbackNone;
        break;
    case kLoopbackPhy:
    case kLoopbackTransceiver:
        ZelMaskedDebugPrint(0x1000, "Setting PHY loopback mode.\n");
        if (data->TenGigabitPhy) {
            if (data->PhyType == 9) {
                data->PhyLoopbackRequested = 1;
                if (!data->LastPhyLoopback)
                    ResetForPhyLoopback(handle, data, true);
            }
            SetPhyLoopbackBit(handle, true);
            data->CurrentLoopbackMode = kLoopbackPhy;
        }
        break;
    case kLoopbackExternal:
        data->CurrentLoopbackMode = kLoopbackExternal;
        break;
    default:
        ZelMaskedDebugPrint(0x1000, "Invalid Loopback Mode %x specified - not setting loopback.\n",
                            settings->LoopbackMode);
        data->CurrentLoopbackMode = kLoopbackNone;
        settings->LoopbackMode = kLoopbackNone;
        break;
    }
    ZelDebugPrintCheckAndPopMask(0x1000, depth);
}

STATUS_CODE _ZelVanqResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter || !PrivateOf(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    LINK_SETTINGS *scratch =
        static_cast<LINK_SETTINGS *>(_ZelAllocateMemory(sizeof(LINK_SETTINGS), __FILE__, __LINE__));
    ZelMaskedDebugPrint(0x11000, "Entering ZelVanqResetLink ....\n");
    STATUS_CODE result = ZEL_SUCCESS;
    LINK_SETTINGS *use = settings;
    if (settings) {
        memcpy(&adapter->LinkSettings, settings, sizeof(*settings));
        ZelMaskedDebugPrint(0x1000, "ZelVanqResetLink - New specified settings:\n");
        ZelMaskedDebugPrint(0x1000, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
        ZelMaskedDebugPrint(0x1000, " AutoNegAdvertisedFlowControl = 0x%X\n", settings->AutoNegAdvertisedFlowControl);
        ZelMaskedDebugPrint(0x1000, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings->AutoNegAdvertisedSpeedDuplex);
        ZelMaskedDebugPrint(0x1000, " ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
        ZelMaskedDebugPrint(0x1000, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
    } else if (!scratch) {
        result = ZEL_NOT_ENOUGH_SPACE;
        use = nullptr;
    } else {
        ZelGetLinkSettings(handle, scratch);
        use = scratch;
    }
    if (use) {
        if (use->LoopbackMode == kLoopbackNone) {
            ZelMaskedDebugPrint(0x1000, "ZEL_LOOPBACK_MODE_NONE is set\n");
            u32 capabilities = 0;
            ZelGetLinkCapabilities(handle, &capabilities);
            if (use->AutoNegEnabled == 1) {
                ZelMaskedDebugPrint(0x1000, "Autoneg link reset\n");
                result = (use->AutoNegAdvertisedSpeedDuplex & ~capabilities) ? ZEL_INVALID_PARAMETER : ZEL_SUCCESS;
            } else if ((use->ForcedSpeedDuplex & ~capabilities) == 0) {
                ZelMaskedDebugPrint(0x1000, "Forced link reset\n");
            } else {
                ZelMaskedDebugPrint(0x1000, "Forcing an unsupported speed\n");
                result = ZEL_INVALID_PARAMETER;
            }
        }
        memcpy(&adapter->LinkSettings, use, sizeof(*use));
        _ZelVanqSetLoopbackMode(handle, use);
    }
    if (state)
        ZelGetLinkState(handle, state);
    if (scratch)
        _ZelFreeMemory(scratch, __FILE__, __LINE__);
    ZelDelayMilliseconds(10);
    return result;
}

namespace {

struct Source {
    u32 reg;
    u32 counter;
    bool wide; // a low/high pair
};

// What the statistics read adds itself, in its order.
constexpr Source kGetSources[] = {
    {0x2110, 17, false}, {0x2114, 16, false}, {0x214C, 3, false}, {0x2150, 4, false},
    {0x2174, 6, false},  {0x2178, 8, false},  {0x213C, 5, true},  {0x2100, 13, true},
};

// Every source register, in the order a clear reads them.
constexpr u32 kClearOrder[] = {0x2110, 0x2114, 0x214C, 0x2150, 0x2174, 0x2178, 0x213C, 0x2140, 0x2100, 0x2104, 0x2108,
                               0x210C, 0x2118, 0x2138, 0x2144, 0x2148, 0x2154, 0x217C, 0x2180, 0x2184, 0x2188};

} // namespace

STATUS_CODE _ZelVanqGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length)
{
    if (length < VANQ_STATISTICS_BYTES)
        return ZEL_NOT_ENOUGH_SPACE;
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    _ZelVanqUpdateTxRxStatistics(handle, 1, 1);
    const u32 bank = Bank(data);
    for (const Source &source : kGetSources) {
        u64 value = ReadIndexed(handle, source.reg + bank);
        if (source.wide)
            value |= (u64)ReadIndexed(handle, source.reg + 4 + bank) << 32;
        data->Statistics[source.counter] += value;
    }
    memcpy(buffer, data->Statistics, VANQ_STATISTICS_BYTES);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u32 reg : kClearOrder)
        ReadIndexed(handle, reg + Bank(data));
    memset(data->Statistics, 0, sizeof(data->Statistics));
    return ZEL_SUCCESS;
}
