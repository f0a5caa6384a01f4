// Receive-side scaling of a 40-gigabit port (its specifications, set-up and
// the key and lookup-table fills through registers or the firmware) and the
// offload mode with its capabilities and defaults.
#include <stdlib.h>
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_dcb.h"
#include "ulvo_features.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "ulvo_switch.h"
#include "ulvo_txrx.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_rss_data.h"

namespace {

constexpr u32 kRss = ZEL_DEBUG_INIT;
constexpr u32 kKeyRegisters = 13, kTableQueues = 8, kLargeTable = 512;
constexpr u32 kLargeTableBit = 1u << 16;
constexpr u16 kQueueMappingValid = 0x40;
constexpr u32 kTcMappingAt = 60; /* TC 0's mapping in the VSI properties */
constexpr u16 kMaxFrame = 9728;
constexpr u32 kMacLinkControl = 0x1E2000, kMacLinkControlBit = 1u << 10;
constexpr u32 kMacConfig = 0x1E3560, kMacConfigBit = 1u << 3;

bool RssSupported(hw_40g *hw)
{
    if (hw->dev_caps.rss)
        return true;
    ZelMaskedDebugPrint(kRss, "RSS is not supported by this device.\n");
    return false;
}

STATUS_CODE MacConfig(hw_40g *hw, bool crc_stripping)
{
    const s32 status = ulvo_aq_set_mac_config(hw, kMaxFrame, crc_stripping, 0, false, nullptr);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kRss, "Error - failed to set mac config (SC %d)\n", (int)status);
        return 0xC86A2026u;
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelUlvoGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *table_size)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !queues || !table_size)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kRss, "Entering %s.\n", __func__);
    if (!RssSupported(hw))
        return ZEL_NOT_IMPLEMENTED;
    *queues = kTableQueues;
    *table_size = hw->dev_caps.rss_table_size;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoFillLookUpTableForRss(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u32 i = 0; i < kKeyRegisters; i++) {
        const u8 *b = ZelRssRandomKey + 4 * i;
        ulvo_wr32(hw, ULVO_PFQF_HKEY(i), (u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24);
    }
    for (u32 k = 0; k < hw->dev_caps.rss_table_size / 4; k++) {
        u32 value = 0;
        for (u32 m = 0; m < 4; m++)
            value |= ((4 * k + m) % kTableQueues) << (8 * m);
        ulvo_wr32(hw, ULVO_PFQF_HLUT(k), value);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDnhFillLookUpTableForRss(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    const u16 vsi = interface->vsi_context.vsi_number;
    u8 key[ULVO_RSS_KEY_SIZE];
    memcpy(key, ZelRssRandomKey, sizeof(key));
    s32 status = ulvo_aq_set_rss_key(hw, vsi, key);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kRss, "ERROR: failed to setup RSS Key (SC %d)\n", (int)status);
        return 0xC86A0A02u;
    }
    const u32 size = hw->dev_caps.rss_table_size;
    u8 *table = static_cast<u8 *>(ZelAllocateMemory(size ? size : 1));
    if (!table)
        return ZEL_NOT_ENOUGH_SPACE;
    for (u32 j = 0; j < size; j++)
        table[j] = (u8)(j % kTableQueues);
    status = ulvo_aq_set_rss_lut(hw, vsi, true, table, (u16)size);
    ZelFreeMemory(table);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kRss, "ERROR: failed to setup RSS LUT (SC %d)\n", (int)status);
        return 0xC86A0A02u;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetupRss(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    ZelMaskedDebugPrint(kRss, "Entering %s.\n", __func__);
    if (!RssSupported(hw))
        return ZEL_NOT_IMPLEMENTED;
    if (!enable) {
        ulvo_write_rx_ctl(hw, ULVO_PFQF_HENA_LOW, 0);
        ulvo_write_rx_ctl(hw, ULVO_PFQF_HENA_HIGH, 0);
        return ZEL_SUCCESS;
    }
    // The large-table bit goes over what the control holds; a control that
    // cannot be read stops the set-up before anything is written.
    u32 control = 0;
    const s32 got = ulvo_read_rx_ctl_status(hw, ULVO_PFQF_CTL_0, &control);
    if (got != ULVO_SUCCESS)
        return (STATUS_CODE)got;
    ulvo_write_rx_ctl(hw, ULVO_PFQF_CTL_0, hw->dev_caps.rss_table_size == kLargeTable ? control | kLargeTableBit
                                                                                      : control & ~kLargeTableBit);
    const STATUS_CODE filled = adapter->MacType == ULVO_MAC_TYPE_DNH ? _ZelDnhFillLookUpTableForRss(handle)
                                                                     : _ZelUlvoFillLookUpTableForRss(handle);
    if (filled != ZEL_SUCCESS)
        return filled;
    ulvo_write_rx_ctl(hw, ULVO_PFQF_HENA_LOW, 0x80000000u);
    ulvo_write_rx_ctl(hw, ULVO_PFQF_HENA_HIGH, 0x7A1E);
    _ZelUlvoDisableRxQueue(handle, 0);
    _ZelUlvoFreeReceiveResourcesPerQueue(handle, 0);
    ulvo_vsi_context &vsi = interface->vsi_context;
    const s32 read = ulvo_aq_get_vsi_params(hw, &vsi, nullptr);
    if (read != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kRss, "Error - failed to setup VSI loopback (SC %d)\n", (int)read);
        return 0xC86A0A02u;
    }
    vsi.info[0] = (u8)kQueueMappingValid;
    vsi.info[1] = 0;
    const u16 mapping = (u16)(vsi.info[kTcMappingAt] | vsi.info[kTcMappingAt + 1] << 8);
    const u16 updated = (u16)((mapping & 0xF000) | 0x600);
    vsi.info[kTcMappingAt] = (u8)updated;
    vsi.info[kTcMappingAt + 1] = (u8)(updated >> 8);
    ulvo_aq_update_vsi_params(hw, &vsi, nullptr); // its result is not needed
    return ZEL_SUCCESS;
}

u32 _ZelUlvoGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 index)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return 0;
    return (ulvo_rd32(hw, ULVO_PFQF_HLUT((index / 4) % 128)) >> (8 * (index % 4))) & 0xFF;
}

STATUS_CODE _ZelUlvoInitOffloadCapabilities(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    adapter->OffloadCapabilities = ULVO_OFFLOAD_CAPABILITIES;
    return ZEL_SUCCESS;
}

void _ZelUlvoInitOffloadDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return;
    if (adapter->OffloadCapabilities & ULVO_OFFLOAD_TSO)
        _ZelSetupTsoDefaults(handle);
    if (adapter->OffloadCapabilities & ULVO_OFFLOAD_TIMESYNC)
        _ZelUlvoSetupTimeSyncDefaults(handle);
}

STATUS_CODE _ZelUlvoSetOffloadMode(ADAPTER_HANDLE handle, u32 mode)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    ZelMaskedDebugPrint(kRss, "Entering %s\n", __func__);
    const u32 current = ZelGetOffloadMode(handle);
    const u32 on = mode & ~current, off = current & ~mode;
    STATUS_CODE status = ZEL_SUCCESS;
    if (on & ULVO_OFFLOAD_CRC_STRIPPED) {
        if ((status = MacConfig(hw, true)) != ZEL_SUCCESS)
            return status;
        // The bit is set over what the register holds: a read that failed
        // writes nothing (the other bits would be cleared), and a read or
        // write that failed is the answer, not an offload switched on.
        const bool link_control = interface->mac_link_control_variant;
        const u32 reg = link_control ? kMacLinkControl : kMacConfig;
        u32 value = 0;
        s32 access = ulvo_rd32_status(hw, reg, &value);
        if (access == ULVO_SUCCESS)
            access = ulvo_wr32_status(hw, reg, value | (link_control ? kMacLinkControlBit : kMacConfigBit));
        if (access != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kRss, "Error - failed to set CRC stripping in register 0x%X\n", reg);
            return (STATUS_CODE)access;
        }
        ZelDelayMilliseconds(100);
    }
    if (on & ULVO_OFFLOAD_CRC_KEPT) {
        if ((status = MacConfig(hw, false)) != ZEL_SUCCESS)
            return status;
        ZelDelayMilliseconds(100);
    }
    // Each switch in the order of the flags; the first failure ends it.
    const struct {
        u32 flag;
        bool enable;
        const char *name;
    } switches[] = {
        {on & ULVO_OFFLOAD_TIMESYNC, true, "_ZelUlvoSetupTimesyncOffload"},
        {on & ULVO_OFFLOAD_RSS, true, "_ZelUlvoSetupRss"},
        {off & ULVO_OFFLOAD_TIMESYNC, false, "_ZelUlvoSetupTimesyncOffload"},
        {off & ULVO_OFFLOAD_RSS, false, "_ZelUlvoSetupRss"},
    };
    for (const auto &step : switches) {
        if (!step.flag)
            continue;
        status = step.flag == ULVO_OFFLOAD_RSS ? _ZelUlvoSetupRss(handle, step.enable)
                                                : _ZelUlvoSetupTimesyncOffload(handle, 0, step.enable);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kRss, "%s fail on %s \n", __func__, step.name);
            return status;
        }
    }
    return ZEL_SUCCESS;
}
