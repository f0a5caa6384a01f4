// Receive classification of the gigabit module from the ZV16 generation on:
// 5-tuple filters, receive-side scaling (redirection table and hash key), the
// Ethertype filter, receive addresses written and checked against a queue's
// pool, the filter counts, and the packet context the transmit offloads read.
#include <string.h>

#include "kzq6x_offload.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_rss_data.h"
#include "zel_txrx_calls.h"

using namespace zel::module0;

namespace {

constexpr u32 kRxChecksumControl = 0x5000;
constexpr u32 kMultipleQueues = 0x5818;
constexpr u32 kRedirectionTable = 0x5C00;
constexpr u32 kRssKey = 0x5C80;
constexpr u32 kEthertypeFilter = 0x5CB0;
constexpr u32 kQueueFilter = 0x59E0;
constexpr u32 kPortFilter = 0x5A80;
constexpr u32 kFilterMask = 0x5AA0;
constexpr u32 kCmTagEthertype = 0xB200;
constexpr u32 kCmTagControl = 0x35A4;
constexpr u32 kRedirectionEntries = 128;
constexpr u16 kCmTagType = 0x8886;

const PACKET_CONTEXT_INFO &StoredContext(const ADAPTER_STRUCTURE *adapter)
{
    return *reinterpret_cast<const PACKET_CONTEXT_INFO *>(adapter->PacketContext);
}

} // namespace

u32 _ZelKzq6xGetFilterCount(ADAPTER_HANDLE handle, u32 kind)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    if (kind == ZEL_FILTER_KIND_ETHERTYPE)
        return 8;
    if (kind == ZEL_FILTER_KIND_TUPLE && CodeOf(adapter) > 63)
        return 8;
    return 0;
}

u32 _ZelKzq6xGetNumberOfRarEntries(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? HwOf(adapter)->mac.rx_addr_count : 0;
}

STATUS_CODE _ZelKzq6xSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    const u32 entries = code == 62 || code >= 64 ? 24 : 8;
    if (!address || index >= entries)
        return ZEL_INVALID_PARAMETER;
    return tavo_rar_set(HwOf(adapter), address, index) == TAVO_OK ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

u8 _ZelKzq6xCheckMacAdrForQueue(ADAPTER_HANDLE handle, u8 *address, u32 queue)
{
    if (!OpenAdapter(handle) || !address)
        return 0;
    u32 pools = 0;
    ZelGetNoOfVmdqPoolsSupported(handle, &pools, nullptr, nullptr);
    const u32 entries = ZelGetNumberOfRarEntries(handle);
    for (u32 j = 0; j < entries; j++) {
        u8 entry[6] = {};
        u64 pool = 0;
        u8 valid = 0;
        ZelGetRarEntry(handle, j, entry, &pool, &valid);
        // Without pools the queue is compared as it is.
        const bool in_pool = pool == queue || (pools != 0 && pool == queue % pools);
        if (valid && in_pool && memcmp(entry, address, sizeof(entry)) == 0)
            return 1;
    }
    return 0;
}

// ---- 5-tuple filters ----

STATUS_CODE _ZelKzq6xDisableTupleFilter(ADAPTER_HANDLE handle, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    WriteRegister(adapter, kQueueFilter + 4 * index, 0);
    ModifyRegister(adapter, kPortFilter + 4 * index, ~0x0FFE0000u, 0);
    ModifyRegister(adapter, kFilterMask + 4 * index, 0x7FFFFu, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupTupleFilters(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 count = ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE);
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "In function _ZelKzq6xSetupTupleFilters\n");
    if (enable == 0) {
        for (u32 j = 0; j < count; j++)
            _ZelKzq6xDisableTupleFilter(handle, j);
        return ZEL_SUCCESS;
    }
    const ZEL_TUPLE_PARAMETERS &parameters = adapter->Offload.Tuple;
    if (enable != 1 || !parameters.Filters)
        return KZQ6X_TUPLE_FILTERS_NOT_SET;
    if (parameters.DisableAllFirst == 1) {
        for (u32 j = 0; j < count; j++)
            _ZelKzq6xDisableTupleFilter(handle, j);
    }
    // Only as many records as the adapter's table holds.
    const u32 records = count < adapter->Offload.TupleCapacity ? count : adapter->Offload.TupleCapacity;
    for (u32 j = 0; j < records; j++) {
        const ZEL_TUPLE_FILTER &filter = parameters.Filters[j];
        if (filter.Action == 1) {
            _ZelKzq6xDisableTupleFilter(handle, j);
            continue;
        }
        if (filter.Action != 0 || filter.DestinationPort == 0)
            continue;
        // A filter register that cannot be read is not written over 0.
        u32 queue_filter = 0;
        const bool queue_read = ZelReadMacRegister32(adapter, kQueueFilter + 4 * j, &queue_filter) == ZEL_SUCCESS;
        queue_filter &= ~(1u << 28);
        if (filter.Protocol == 0)
            queue_filter |= 0x06;
        else if (filter.Protocol == 1)
            queue_filter |= 0x11;
        else if (filter.Protocol == 2)
            queue_filter = (queue_filter & ~0xFFu) | 0x84;
        if (filter.Flags & 0x10)
            queue_filter |= 1u << 28;
        if (filter.ImmediateInterrupt == 1)
            queue_filter |= 1u << 8;
        queue_filter |= (u32)filter.Priority << 16;
        if (queue_read)
            WriteRegister(adapter, kQueueFilter + 4 * j, queue_filter);
        const u16 port = filter.DestinationPort;
        u32 port_filter = (u32)(u16)((port >> 8) | (port << 8));
        port_filter |= (u32)filter.Queue << 29;
        if (filter.Flags & 0x08)
            port_filter |= 1u << 17;
        ModifyRegister(adapter, kPortFilter + 4 * j, ~0x0FFC0000u, port_filter);
        ModifyRegister(adapter, kFilterMask + 4 * j, 0, 0x81FFFu);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupTupleDefaults(ADAPTER_HANDLE handle)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 count = ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE);
    if (count == 0)
        return ZEL_SUCCESS;
    auto *filters = static_cast<ZEL_TUPLE_FILTER *>(ZelAllocateMemory(count * (u32)sizeof(ZEL_TUPLE_FILTER)));
    if (!filters)
        return ZEL_SUCCESS;
    memset(filters, 0, count * sizeof(ZEL_TUPLE_FILTER));
    ZEL_TUPLE_FILTER &first = filters[0];
    first.SourceAddress = 20;
    first.DestinationAddress = 21;
    first.SourcePort = 20;
    first.DestinationPort = 21;
    first.Protocol = 0;
    first.Priority = 1;
    first.Queue = 1;
    first.ImmediateInterrupt = 1;
    first.Action = 1;
    ZEL_TUPLE_PARAMETERS parameters;
    memset(&parameters, 0, sizeof(parameters));
    parameters.Filters = filters;
    parameters.DisableAllFirst = 1;
    ZelSetTupleParams(handle, &parameters, 1);
    ZelFreeMemory(filters);
    return ZEL_SUCCESS;
}

// ---- Receive-side scaling ----

STATUS_CODE _ZelKzq6xGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *table_size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (queues)
        *queues = 0;
    if (table_size)
        *table_size = 0;
    if (PrivateOf(adapter)->PoolMode)
        return ZEL_SUCCESS;
    const u32 code = CodeOf(adapter);
    if (queues)
        *queues = code == 68 || code == 70 ? 4 : code == 69 ? 2 : 8;
    if (table_size)
        *table_size = kRedirectionEntries;
    return ZEL_SUCCESS;
}

// Entry i takes queue i mod q; without RSS queues (pool mode) every entry is queue 0.
STATUS_CODE _ZelKzq6xSetupRssRedirectionTable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 queues = 0;
    _ZelKzq6xGetRssHwSpecs(handle, &queues, nullptr);
    for (u32 i = 0; i < kRedirectionEntries; i += 4) {
        u32 word = 0;
        for (u32 k = 0; k < 4; k++) {
            const u32 queue = queues ? ((i + k) % queues) & 0xFu : 0;
            word |= queue << (8 * k);
        }
        WriteRegister(adapter, kRedirectionTable + i, word);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupRss(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (enable != 1) {
        WriteRegister(adapter, kMultipleQueues, 0);
        PrivateOf(adapter)->PoolMode = 0; // the pool sorting went with the register
        ModifyRegister(adapter, kRxChecksumControl, 1u << 13, 0);
        return ZEL_SUCCESS;
    }
    _ZelKzq6xSetupRssRedirectionTable(handle);
    ZelDelayMilliseconds(100);
    ModifyRegister(adapter, kMultipleQueues, 0, 0x330002u);
    for (u32 i = 0; i < 10; i++) {
        const u8 *bytes = ZelRssRandomKey + 4 * i;
        WriteRegister(adapter, kRssKey + 4 * i,
                      (u32)bytes[0] | (u32)bytes[1] << 8 | (u32)bytes[2] << 16 | (u32)bytes[3] << 24);
    }
    ModifyRegister(adapter, kRxChecksumControl, 0, 1u << 13);
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    return (ReadRegister(adapter, kRedirectionTable + (index & 0x7Cu)) >> (8 * (index & 3u))) & 0xFu;
}

// ---- Ethertype filter ----

STATUS_CODE _ZelKzq6xEnableEth2FilterRx(ADAPTER_HANDLE handle, u8 queue, u8 filter, u16 ethertype, s32 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 filters = ZelGetFilterCount(handle, ZEL_FILTER_KIND_ETHERTYPE);
    const u32 queues = ZelGetRxQueueCount(handle);
    if (CodeOf(adapter) != 62 || filters == 0 || queues == 0)
        return ZEL_NOT_IMPLEMENTED;
    const u32 offset = kEthertypeFilter + 4 * (filter % filters);
    const u32 q = queue % queues;
    if (enable != 1) {
        WriteRegister(adapter, kCmTagEthertype, 0);
        WriteRegister(adapter, kCmTagControl, 0);
        WriteRegister(adapter, offset, 0);
    } else if (ethertype == kCmTagType) {
        WriteRegister(adapter, kCmTagEthertype, 0x88860001u);
        WriteRegister(adapter, kCmTagControl, 3);
        ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "Queue %d and filter %d for BCN\n", (int)q, (int)(filter % filters));
        WriteRegister(adapter, offset, ((q + 0xB400u) << 16) | kCmTagType);
    } else {
        WriteRegister(adapter, offset, ((q + 0xA400u) << 16) | ethertype);
    }
    return ZEL_SUCCESS;
}

// ---- Packet context ----

// A new context is marked changed unless it differs from the stored one only
// in the protocol flags (and, above code 60, the payload length).
STATUS_CODE _ZelKzq6xUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *context)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!context)
        return ZEL_INVALID_PARAMETER;
    PACKET_CONTEXT_INFO incoming;
    memcpy(&incoming, context, sizeof(incoming));
    PACKET_CONTEXT_INFO copy = StoredContext(adapter);
    copy.ProtocolFlags = incoming.ProtocolFlags;
    copy.ContextChanged = incoming.ContextChanged;
    if (CodeOf(adapter) > 60)
        copy.PayloadLength = incoming.PayloadLength;
    memcpy(adapter->PacketContext, &incoming, sizeof(incoming));
    if (memcmp(&incoming, &copy, sizeof(incoming)) != 0)
        reinterpret_cast<PACKET_CONTEXT_INFO *>(adapter->PacketContext)->ContextChanged = 1;
    return ZEL_SUCCESS;
}
