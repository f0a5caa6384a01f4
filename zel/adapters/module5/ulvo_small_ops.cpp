// Wake-up status and filters, LED identification, UDP tunnels, FCoE receive
// filtering, the LAN port, the packet context, the LAN memory cache's
// backing pages, the fixed answers of a 40-gigabit adapter, and the table
// rows of these and of the time-sync, RSS and offload operations.
#include <string.h>

#include <initializer_list>
#include <utility>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_dcb.h"
#include "ulvo_features.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "zel_call_records.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kGpioPins = 30;
constexpr u32 kWakeValid = 0x4, kWakeMagic = 0x1, kWakeLink = 0x2;
constexpr u32 kFcoeControlBit = 1u << 18, kFcoeHashBits = 0x30;
constexpr u32 kFcoeRegister = 0x269BA4, kFcoeFilter = 0x245700, kVsiFcoe = 0x205800;
constexpr u32 kHmcPdSlots = 512;

// The PF's stride of the per-function registers: none in flash-programming
// or firmware debug mode.
u32 PfStride(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface || interface->fw_debug_mode || ZelGetFlashProgrammingMode(handle) == 1)
        return 0;
    return 4u * interface->hw.pf_id;
}

// A GPIO drives this port's LED: marked as an LED, its port in bits 0-1,
// function 1 in bits 7-9 and bit 3 clear.
bool PortLed(hw_40g *hw, u32 pin, u32 *value)
{
    if (!hw->func_caps.led[pin])
        return false;
    *value = ulvo_rd32(hw, ULVO_GPIO_CTL(pin));
    return (*value & 0x3) == hw->port && (*value & 0x380) == 0x80 && !(*value & 0x8);
}

// A read-modify-write through the adapter's register path.
STATUS_CODE UlvoSmallOpsModify(ADAPTER_HANDLE handle, u32 reg, u32 clear, u32 set)
{
    return UlvoModifyRegister(handle, reg, clear, set, ZelReadMacRegister32, ZelWriteMacRegister32);
}

// A register that cannot be read is not written over: the read's failure.
STATUS_CODE SetFirmwareBit(hw_40g *hw, u32 reg, u32 bit)
{
    u32 value = 0;
    const s32 read = ulvo_rd32_status(hw, reg, &value);
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    ulvo_write_reg_admin_path(hw, reg, value | bit);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE UlvoModifyRegister(ADAPTER_HANDLE handle, u32 reg, u32 clear, u32 set, ULVO_REGISTER_READ read,
                               ULVO_REGISTER_WRITE write)
{
    u32 value = 0;
    const STATUS_CODE got = read(handle, reg, &value);
    if (got != ZEL_SUCCESS)
        return got;
    return write(handle, reg, (value & ~clear) | set);
}

STATUS_CODE _ZelUlvoGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *status)
{
    if (!status)
        return ZEL_INVALID_PARAMETER;
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, ULVO_PFPM_WUS, &value);
    if (read != ZEL_SUCCESS)
        return read;
    if (value & kWakeValid) {
        if (value & kWakeMagic)
            *status |= 1;
        if (value & kWakeLink)
            *status |= 2;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoClearWakeUpStatus(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ulvo_write_reg_admin_path(hw, ULVO_PFPM_WUS + PfStride(handle), 0xFFFFFFFFu);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetWakeUpFilters(ADAPTER_HANDLE handle, u32 filter)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 control = ULVO_PFPM_WUFC + PfStride(handle);
    for (const auto &[reg, bit] : {std::pair<u32, u32>{control + 0x4CE80, 0x1}, {control, 0x20}, {ULVO_PFPM_APM, 0x1}}) {
        const STATUS_CODE status = SetFirmwareBit(hw, reg, bit);
        if (status != ZEL_SUCCESS)
            return status;
    }
    const u32 code = filter == 2 ? 2 : filter == 0xF00FF ? 11 : 1;
    ulvo_write_reg_admin_path(hw, control + 0x200, code);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoToggleAdapterLed(ADAPTER_HANDLE handle, u8 on)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u32 pin = 0; pin < kGpioPins; pin++) {
        u32 value = 0;
        if (PortLed(hw, pin, &value))
            ulvo_wr32(hw, ULVO_GPIO_CTL(pin), on ? value | ULVO_GPIO_LED_BITS : value & ~ULVO_GPIO_LED_BITS);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBlinkAdapterLeds(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 saved[kGpioPins] = {};
    bool mine[kGpioPins] = {};
    for (u32 pin = 0; pin < kGpioPins; pin++)
        mine[pin] = PortLed(hw, pin, &saved[pin]);
    if (interval_ms) {
        const u64 total_ms = (u64)seconds * 1000;
        bool on = true;
        for (u64 elapsed = 0; elapsed < total_ms; elapsed += interval_ms) {
            ZelToggleAdapterLed(handle, on);
            on = !on;
            ZelDelayMilliseconds(interval_ms);
        }
    }
    ZelToggleAdapterLed(handle, 1);
    for (u32 pin = 0; pin < kGpioPins; pin++)
        if (mine[pin])
            ulvo_wr32(hw, ULVO_GPIO_CTL(pin), saved[pin]);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBlinkAdapterExternalPhyLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ulvo_blink_phy_link_led(hw, seconds, interval_ms) == ULVO_SUCCESS ? ZEL_SUCCESS : 0xC86A0004u;
}

STATUS_CODE _ZelUlvoAddUdpTunnel(ADAPTER_HANDLE handle, u16 udp_port, u8 tunnel_type, void *filter_index)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ulvo_aq_add_udp_tunnel(hw, udp_port, tunnel_type, static_cast<u8 *>(filter_index), nullptr) == ULVO_SUCCESS
               ? ZEL_SUCCESS
               : 0xC86A0006u;
}

STATUS_CODE _ZelUlvoDelUdpTunnel(ADAPTER_HANDLE handle, u8 filter_index)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ulvo_aq_del_udp_tunnel(hw, filter_index, nullptr) == ULVO_SUCCESS ? ZEL_SUCCESS : 0xC86A0006u;
}

STATUS_CODE _ZelUlvoEnableRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!enable) {
        UlvoSmallOpsModify(handle, ULVO_PFQF_HENA_HIGH, kFcoeHashBits, 0);
        return ZEL_NOT_IMPLEMENTED;
    }
    STATUS_CODE status = UlvoSmallOpsModify(handle, ULVO_PFQF_CTL_0, 0, kFcoeControlBit);
    status = UlvoSmallOpsModify(handle, ULVO_PFQF_HENA_HIGH, 0, kFcoeHashBits);
    status = UlvoSmallOpsModify(handle, kFcoeRegister, 0x4, 0);
    status = UlvoSmallOpsModify(handle, kFcoeFilter, 0xEE, 0); // the low byte keeps bits 0 and 4
    status = UlvoSmallOpsModify(handle, kVsiFcoe + 4u * interface->main_vsi_seid, 0, 1u << 11);
    return status;
}

u32 _ZelUlvoGetLanPort(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return 0;
    return ulvo_rd32(hw, ULVO_PFGEN_PORTNUM + 4u * hw->pf_id) & 0x3;
}

STATUS_CODE _ZelUlvoUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *record)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !record)
        return ZEL_INVALID_PARAMETER;
    u8 *stored = adapter->PacketContext;
    const u8 *fresh = static_cast<const u8 *>(record);
    bool changed = false;
    for (u32 i = 0; i < sizeof(adapter->PacketContext); i++) {
        const bool ignored = i < sizeof(ZEL_PACKET_CONTEXT::Flags) ||
                             (i >= offsetof(ZEL_PACKET_CONTEXT, PayloadLength) &&
                              i < offsetof(ZEL_PACKET_CONTEXT, PayloadLength) + sizeof(u16)) ||
                             i == offsetof(ZEL_PACKET_CONTEXT, ContextChanged);
        changed = changed || (!ignored && stored[i] != fresh[i]);
    }
    memcpy(stored, fresh, sizeof(adapter->PacketContext));
    if (changed)
        reinterpret_cast<ZEL_PACKET_CONTEXT *>(stored)->ContextChanged = 1;
    return ZEL_SUCCESS;
}

// Indexes are checked against the table's size: an index equal to the
// count names no segment or page.
STATUS_CODE _ZelUlvoGetBackingPage(ADAPTER_HANDLE handle, u32 sd_index, u32 pd_index, ULVO_BACKING_PAGE *page)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!page || !page->buffer)
        return ZEL_INVALID_PARAMETER;
    const ulvo_lan_hmc_record &hmc = hw->hmc;
    if (!hmc.sd_entries) {
        ZelMaskedDebugPrint(ZEL_DEBUG_MEMORY, "HMC is not allocated");
        return 0xC86A2032u;
    }
    page->sd_count = hmc.sd_count;
    if (sd_index >= hmc.sd_count) {
        ZelMaskedDebugPrint(ZEL_DEBUG_MEMORY, "Asked SdIndex %d is greater than limit %d", (int)sd_index,
                            (int)hmc.sd_count);
        return 0xC86A2034u;
    }
    if (pd_index >= kHmcPdSlots) {
        ZelMaskedDebugPrint(ZEL_DEBUG_MEMORY, "Asked PdIndex %d is greater than limit %d", (int)pd_index,
                            (int)kHmcPdSlots);
        return 0xC86A2034u;
    }
    const ulvo_segment_descriptor &sd = hmc.sd_entries[sd_index];
    const ulvo_dma_mem *memory = nullptr;
    if (sd.entry_type == ULVO_SD_TYPE_PAGED) {
        if (!sd.u.paged.entries)
            return 0xC86A2033u;
        const ulvo_pd_entry &pd = sd.u.paged.entries[pd_index];
        page->type = pd.valid ? 2 : 0;
        if (!pd.valid)
            return ZEL_SUCCESS;
        memory = &pd.block.memory;
        page->index = pd_index;
    } else if (sd.entry_type == ULVO_SD_TYPE_DIRECT) {
        page->type = sd.valid ? 1 : 0;
        if (!sd.valid)
            return ZEL_SUCCESS;
        memory = &sd.u.direct.memory;
        page->index = sd_index;
    } else {
        return ZEL_NOT_IMPLEMENTED;
    }
    page->address = memory->pa;
    page->size = memory->size;
    if (memory->size >= page->buffer_size)
        return ZEL_NOT_ENOUGH_SPACE;
    ulvo_memcpy_zkt(page->buffer, memory->va, memory->size, ULVO_DMA_TO_NONDMA);
    return ZEL_SUCCESS;
}

u8 _ZelUlvoIsRscCapable(ADAPTER_HANDLE)
{
    return 0;
}

u32 _ZelUlvoGetFilterCount(ADAPTER_HANDLE, u32)
{
    return 0;
}

u32 _ZelUlvoGetAdapterMsiXInterruptMask(ADAPTER_HANDLE)
{
    return 0xFFFFFFFFu;
}

STATUS_CODE _ZelUlvoEnableEth2FilterRx(ADAPTER_HANDLE, u8, u8, u16, s32)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoSetHwDcbArbiterConfiguration(ADAPTER_HANDLE, u8, void *)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoSetInterrupts(ADAPTER_HANDLE, u8)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoFakeAcquirePhyFlashOwnership(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoFakeReleasePhyFlashOwnership(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

void _ZelUlvoFillFeatureSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    ZEL_SET_SLOT(table, ToggleAdapterLed, _ZelUlvoToggleAdapterLed);
    ZEL_SET_SLOT(table, BlinkAdapterLeds, _ZelUlvoBlinkAdapterLeds);
    ZEL_SET_SLOT(table, BlinkAdapterLed, _ZelUlvoBlinkAdapterLeds);
    ZEL_SET_SLOT(table, GetQueueFromRDTable, _ZelUlvoGetQueueFromRDTable);
    ZEL_SET_SLOT(table, GetLanPort, _ZelUlvoGetLanPort);
    ZEL_SET_SLOT(table, UpdatePacketContextInfo, _ZelUlvoUpdatePacketContextInfo);
    ZEL_SET_SLOT(table, AcquirePhyFlashOwnership, _ZelUlvoFakeAcquirePhyFlashOwnership);
    ZEL_SET_SLOT(table, ReleasePhyFlashOwnership, _ZelUlvoFakeReleasePhyFlashOwnership);
    if (_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_AQPHY) || _ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_LDRV)) {
        ZEL_SET_SLOT(table, BlinkAdapterLeds, _ZelUlvoBlinkAdapterExternalPhyLed);
        ZEL_SET_SLOT(table, BlinkAdapterLed, _ZelUlvoBlinkAdapterExternalPhyLed);
    }
    if (flags && !_ZelUlvoIsDriverless()) {
        ZEL_SET_SLOT(table, AddUdpTunnel, _ZelUlvoAddUdpTunnel);
        ZEL_SET_SLOT(table, DelUdpTunnel, _ZelUlvoDelUdpTunnel);
    }
    // The interrupt capabilities as the configuration space lists them.
    ZEL_SET_SLOT(table, GetMsiCapabilities, _ZelGenericGetMsiCapabilities);
    ZEL_SET_SLOT(table, GetMsiXCapabilities, _ZelGenericGetMsiXCapabilities);
    ZEL_SET_SLOT(table, SetOffloadMode, _ZelUlvoSetOffloadMode);
    ZEL_SET_SLOT(table, InitializeOffloadCapabilities, _ZelUlvoInitOffloadCapabilities);
    ZEL_SET_SLOT(table, IsRscCapable, _ZelUlvoIsRscCapable);
    ZEL_SET_SLOT(table, GetFilterCount, _ZelUlvoGetFilterCount);
    ZEL_SET_SLOT(table, EnableEth2FilterRx, _ZelUlvoEnableEth2FilterRx);
    ZEL_SET_SLOT(table, GetRssHwSpecs, _ZelUlvoGetRssHwSpecs);
    ZEL_SET_SLOT(table, ConfigureRssForTest,
                 [](ADAPTER_HANDLE handle, u8 enable, u32, u32, u32) { return _ZelUlvoSetupRss(handle, enable); });
    ZEL_SET_SLOT(table, TimesyncGetSystemTime, _ZelUlvoTimesyncGetSystemTime);
    ZEL_SET_SLOT(table, TimesyncGetTxPacketTimestamp, _ZelUlvoTimesyncGetTxPacketTimestamp);
    ZEL_SET_SLOT(table, TimesyncGetRxPacketTimestamp, _ZelUlvoTimesyncGetRxPacketTimestamp);
    ZEL_SET_SLOT(table, TimesyncClearTxPacketTimestamp, _ZelUlvoTimesyncClearTxPacketTimestamp);
    ZEL_SET_SLOT(table, TimesyncClearRxPacketTimestamp, _ZelUlvoTimesyncClearRxPacketTimestamp);
    ZEL_SET_SLOT(table, TimesyncAdjustForClockRateError, _ZelUlvoTimesyncAdjustForClockRateError);
    ZEL_SET_SLOT(table, TimesyncSetupSystemTimer, _ZelUlvoTimesyncSetupSystemTimer);
    ZEL_SET_SLOT(table, TimesyncWriteTimeAdjustment, _ZelUlvoTimesyncWriteTimeAdjustment);
    ZEL_SET_SLOT(table, GetAdapterMsiXInterruptMask, _ZelUlvoGetAdapterMsiXInterruptMask);
    ZEL_SET_SLOT(table, EnableRxFcoeFiltering, _ZelUlvoEnableRxFcoeFiltering);
    ZEL_SET_SLOT(table, SetWakeUpFilters, _ZelUlvoSetWakeUpFilters);
    ZEL_SET_SLOT(table, ClearWakeUpStatus, _ZelUlvoClearWakeUpStatus);
    ZEL_SET_SLOT(table, GetWakeUpStatus, _ZelUlvoGetWakeUpStatus);
    ZEL_SET_SLOT(table, SetHwDceArbiterConfiguration, _ZelUlvoSetHwDcbArbiterConfiguration);
    ZEL_SET_SLOT(table, CheckOverheating, _ZelUlvoCheckOverheating);
}
