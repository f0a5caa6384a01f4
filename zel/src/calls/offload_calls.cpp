// The public offload, filter, address and virtualisation calls. Forwarding
// calls reach their slot; the offload mode is kept within the capabilities;
// the parameter calls copy records in and out of the adapter, whose filter
// and security-association tables the adapter owns, and the filter calls
// build ten default filters that stay clear of the caller's own.
#include <string.h>

#include <algorithm>

#include "call_arguments.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

using zel::calls::Answers;
using zel::core::CallAnswers;
using zel::core::kBooleanQuery;
using zel::core::kCountQuery;
using zel::core::kParameterCall;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

constexpr CallAnswers<u32> kVfCountQuery{0, 0, ZEL_NOT_IMPLEMENTED};
// Storing bad packets is optional: a family without it answers success.
constexpr CallAnswers<STATUS_CODE> kOptionalSetting{ZEL_INVALID_ADAPTER_HANDLE, ZEL_INVALID_PARAMETER, ZEL_SUCCESS};

// The primes the default filters' ports are made of.
constexpr u32 kDefaultFilterPrimes[8] = {1, 7, 11, 13, 17, 19, 23, 29};

// The tables the parameter records point to: how long the family says they
// are, where the adapter keeps its own, how entries collide with a default
// filter and how a default filter is filled.
struct FlowDirectorTable {
    static constexpr u32 kOwned = 0;
    using Params = ZEL_FD_PARAMETERS;
    using Entry = ZEL_FD_FILTER;
    static constexpr u32 kCandidates = ZEL_FD_DEFAULT_CANDIDATES;
    static u32 Length(ADAPTER_HANDLE handle) { return ZelGetFilterCount(handle, ZEL_FILTER_KIND_FLOW_DIRECTOR); }
    static Params &Stored(ADAPTER_STRUCTURE &adapter) { return adapter.Offload.FlowDirector; }
    static u32 &Capacity(ADAPTER_STRUCTURE &adapter) { return adapter.Offload.FlowDirectorCapacity; }
    static Entry *Table(const Params &params) { return params.Filters; }
    static void SetTable(Params &params, Entry *table) { params.Filters = table; }
    static bool Collides(const Entry &entry, u32 a, u32 b)
    {
        return entry.SourcePort == a || entry.SourceAddress[0] == a || entry.DestinationPort == b ||
               entry.DestinationAddress[0] == b;
    }
    static void Fill(Entry &filter, u32 a, u32 b, u32 j, const ADAPTER_STRUCTURE &)
    {
        filter = Entry{};
        filter.Valid = 1;
        filter.SourcePort = (u16)a;
        filter.DestinationPort = (u16)b;
        filter.SourceAddress[3] = a;
        filter.DestinationAddress[3] = b;
        filter.Type = 0x0800;
        filter.Queue = (u8)(j % 3);
    }
};

struct TupleTable {
    static constexpr u32 kOwned = 1;
    using Params = ZEL_TUPLE_PARAMETERS;
    using Entry = ZEL_TUPLE_FILTER;
    static constexpr u32 kCandidates = ZEL_TUPLE_DEFAULT_CANDIDATES;
    static u32 Length(ADAPTER_HANDLE handle) { return ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE); }
    static Params &Stored(ADAPTER_STRUCTURE &adapter) { return adapter.Offload.Tuple; }
    static u32 &Capacity(ADAPTER_STRUCTURE &adapter) { return adapter.Offload.TupleCapacity; }
    static Entry *Table(const Params &params) { return params.Filters; }
    static void SetTable(Params &params, Entry *table) { params.Filters = table; }
    static bool Collides(const Entry &entry, u32 a, u32 b)
    {
        return entry.SourcePort == a || entry.SourceAddress == a || entry.DestinationPort == b ||
               entry.DestinationAddress == b;
    }
    static void Fill(Entry &filter, u32 a, u32 b, u32 j, const ADAPTER_STRUCTURE &adapter)
    {
        filter = Entry{};
        filter.SourcePort = (u16)a;
        filter.DestinationPort = (u16)b;
        filter.SourceAddress = a;
        filter.DestinationAddress = b;
        filter.Queue = adapter.MacType >= 64 ? 0 : (u8)(j % 3);
    }
};

// IPsec security associations: 56-byte entries, no default filters.
struct IpSecTable {
    static constexpr u32 kOwned = 2;
    using Params = ZEL_IPSEC_PARAMETERS;
    struct Entry {
        u8 Bytes[ZEL_IPSEC_SA_SIZE];
    };
    static u32 Length(ADAPTER_HANDLE handle) { return ZelGetIpSecMaxSecurityAssociations(handle); }
    static Params &Stored(ADAPTER_STRUCTURE &adapter) { return adapter.IpSec; }
    static u32 &Capacity(ADAPTER_STRUCTURE &adapter) { return adapter.Offload.IpSecCapacity; }
    static Entry *Table(const Params &params) { return static_cast<Entry *>(params.SecurityAssociations); }
    static void SetTable(Params &params, Entry *table) { params.SecurityAssociations = table; }
};
static_assert(sizeof(IpSecTable::Entry) == ZEL_IPSEC_SA_SIZE);

// The adapter's table, made on first use with room for the family's count.
template <typename T> typename T::Entry *OwnTable(ADAPTER_STRUCTURE &adapter, u32 length)
{
    typename T::Entry *table = T::Table(T::Stored(adapter));
    void *&owned = adapter.Offload.OwnedTables[T::kOwned];
    if (!table && owned) {
        // The record lost its table to a caller's and back to none: ours again.
        table = static_cast<typename T::Entry *>(owned);
        T::SetTable(T::Stored(adapter), table);
    }
    if (!table) {
        const u32 entries = std::max(length, 1u);
        table = static_cast<typename T::Entry *>(ZelAllocateMemory(entries * (u32)sizeof(typename T::Entry)));
        if (!table)
            return nullptr;
        memset(table, 0, entries * sizeof(typename T::Entry));
        T::SetTable(T::Stored(adapter), table);
        T::Capacity(adapter) = entries;
        owned = table;
    }
    return table;
}

// The stored record over the caller's, the caller's table pointer kept; the
// adapter's table goes into the caller's table when both exist.
template <typename T>
STATUS_CODE GetWithTable(const zel::core::CallSite &site, ADAPTER_HANDLE handle, typename T::Params *out)
{
    const u32 length = T::Length(handle);
    return zel::core::WithOpenAdapter(site, handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        if (!out)
            return ZEL_INVALID_PARAMETER;
        typename T::Entry *callers = T::Table(*out);
        *out = T::Stored(adapter);
        T::SetTable(*out, callers);
        const typename T::Entry *own = T::Table(T::Stored(adapter));
        if (callers && own)
            memcpy(callers, own, std::min(length, T::Capacity(adapter)) * sizeof(typename T::Entry));
        return ZEL_SUCCESS;
    });
}

// The caller's record over the stored one, the adapter's table pointer kept.
template <typename T> void StoreKeepingTable(ADAPTER_STRUCTURE &adapter, const typename T::Params &in)
{
    typename T::Entry *own = T::Table(T::Stored(adapter));
    T::Stored(adapter) = in;
    T::SetTable(T::Stored(adapter), own);
}

// Ten default filters from the candidate port pairs no entry of the table
// uses. Ports stay 16-bit: candidates past 65535 end the search.
template <typename T> void BuildDefaultFilters(ADAPTER_STRUCTURE &adapter, const typename T::Entry *table, u32 entries)
{
    typename T::Params &stored = T::Stored(adapter);
    u32 made = 0;
    for (u32 c = 0; c < T::kCandidates && made < ZEL_DEFAULT_FILTERS; c++) {
        const u32 a = 30 * (c + 1) + kDefaultFilterPrimes[c % 8];
        const u32 b = 30 * (c + 1) + kDefaultFilterPrimes[(c + 1) % 8];
        if (b > 0xFFFF || a > 0xFFFF)
            break;
        const bool taken = std::any_of(table, table + entries, [a, b](const auto &e) { return T::Collides(e, a, b); });
        if (taken)
            continue;
        T::Fill(stored.DefaultFilters[made], a, b, made, adapter);
        made++;
    }
}

template <typename T>
STATUS_CODE SetFilters(const zel::core::CallSite &site, ADAPTER_HANDLE handle, const typename T::Params *in,
                       u8 copy_table)
{
    const u32 length = T::Length(handle);
    return zel::core::WithOpenAdapter(site, handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        if (!in)
            return ZEL_INVALID_PARAMETER;
        typename T::Entry *own = copy_table == 1 ? OwnTable<T>(adapter, length) : T::Table(T::Stored(adapter));
        if (!own)
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        StoreKeepingTable<T>(adapter, *in);
        if (copy_table != 1)
            return ZEL_SUCCESS;
        const typename T::Entry *callers = T::Table(*in);
        if (!callers)
            return ZEL_INVALID_PARAMETER;
        const u32 entries = std::min(length, T::Capacity(adapter));
        memcpy(own, callers, entries * sizeof(typename T::Entry));
        BuildDefaultFilters<T>(adapter, own, entries);
        return ZEL_SUCCESS;
    });
}

// Plain records copied into or out of the adapter.
template <typename Record, typename Fn>
STATUS_CODE CopyRecord(const zel::core::CallSite &site, ADAPTER_HANDLE handle, Record *record, Fn copy)
{
    return zel::core::WithOpenAdapter(site, handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        if (!record)
            return ZEL_INVALID_PARAMETER;
        copy(adapter, *record);
        return ZEL_SUCCESS;
    });
}

// Frees what the access layer allocated; a caller's table in the record is
// the caller's.
template <typename T> void FreeTable(ADAPTER_STRUCTURE &adapter)
{
    void *&owned = adapter.Offload.OwnedTables[T::kOwned];
    if (owned)
        ZelFreeMemory(owned);
    owned = nullptr;
    T::SetTable(T::Stored(adapter), nullptr);
    T::Capacity(adapter) = 0;
}

} // namespace

// ---- Offload capabilities and mode ----

STATUS_CODE ZelInitializeOffloadCapabilities(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(InitializeOffloadCapabilities, kParameterCall, handle);
}

u32 ZelGetOffloadCapabilities(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, 0u, [](ADAPTER_STRUCTURE &adapter) { return adapter.OffloadCapabilities; });
}

u32 ZelGetOffloadMode(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, 0u, [](ADAPTER_STRUCTURE &adapter) { return adapter.OffloadMode; });
}

u8 ZelIsOffloadCapable(ADAPTER_HANDLE handle, u32 bits)
{
    return (u8)((ZelGetOffloadCapabilities(handle) & bits) == bits && _ZelIsHandleValid(handle));
}

u8 ZelIsOffloadEnabled(ADAPTER_HANDLE handle, u32 bits)
{
    return (u8)((ZelGetOffloadMode(handle) & bits) == bits && _ZelIsHandleValid(handle));
}

// Only offloads the adapter is capable of; a failed change leaves none in use.
STATUS_CODE ZelSetOffloadMode(ADAPTER_HANDLE handle, u32 mode)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        if (adapter.OffloadCapabilities == 0 && mode == 0)
            return ZEL_SUCCESS;
        if (mode == adapter.OffloadMode)
            return ZEL_SUCCESS;
        if (mode & ~adapter.OffloadCapabilities)
            return ZEL_INVALID_PARAMETER;
        const STATUS_CODE status = ZEL_FORWARD(SetOffloadMode, kParameterCall, handle, mode);
        adapter.OffloadMode = status == ZEL_SUCCESS ? mode : 0;
        return status;
    });
}

STATUS_CODE ZelSetHwDceArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *configuration)
{
    const STATUS_CODE status =
        ZEL_FORWARD(SetHwDceArbiterConfiguration, kParameterCall, handle, enable, Required(configuration));
    if (status == ZEL_SUCCESS)
        ZelSetOffloadMode(handle, enable == 1 ? ZEL_OFFLOAD_DCE_ARBITER : 0);
    return status;
}

// ---- Parameter records ----

STATUS_CODE ZelSetRssParams(ADAPTER_HANDLE handle, const ZEL_RSS_PARAMETERS *parameters)
{
    return CopyRecord(ZEL_CALL_SITE, handle, parameters,
                      [](ADAPTER_STRUCTURE &adapter, const ZEL_RSS_PARAMETERS &in) { adapter.Offload.Rss = in; });
}

STATUS_CODE ZelGetTsoParams(ADAPTER_HANDLE handle, ZEL_TSO_PARAMETERS *parameters)
{
    return CopyRecord(ZEL_CALL_SITE, handle, parameters,
                      [](ADAPTER_STRUCTURE &adapter, ZEL_TSO_PARAMETERS &out) { out = adapter.TsoParameters; });
}

STATUS_CODE ZelSetTsoParams(ADAPTER_HANDLE handle, const ZEL_TSO_PARAMETERS *parameters)
{
    return CopyRecord(ZEL_CALL_SITE, handle, parameters,
                      [](ADAPTER_STRUCTURE &adapter, const ZEL_TSO_PARAMETERS &in) { adapter.TsoParameters = in; });
}

STATUS_CODE ZelGetMacSecParams(ADAPTER_HANDLE handle, ZEL_MACSEC_PARAMETERS *parameters)
{
    return CopyRecord(ZEL_CALL_SITE, handle, parameters,
                      [](ADAPTER_STRUCTURE &adapter, ZEL_MACSEC_PARAMETERS &out) { out = adapter.Offload.MacSec; });
}

STATUS_CODE ZelSetMacSecParams(ADAPTER_HANDLE handle, const ZEL_MACSEC_PARAMETERS *parameters)
{
    return CopyRecord(ZEL_CALL_SITE, handle, parameters, [](ADAPTER_STRUCTURE &adapter,
                                                            const ZEL_MACSEC_PARAMETERS &in) {
        adapter.Offload.MacSec = in;
    });
}

STATUS_CODE ZelGetIpSecParams(ADAPTER_HANDLE handle, ZEL_IPSEC_PARAMETERS *parameters)
{
    return GetWithTable<IpSecTable>(ZEL_CALL_SITE, handle, parameters);
}

// The adapter's association table is made on first use; the caller's table,
// when it gives one, is copied into it.
STATUS_CODE ZelSetIpSecParams(ADAPTER_HANDLE handle, const ZEL_IPSEC_PARAMETERS *parameters)
{
    const u32 length = IpSecTable::Length(handle);
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        if (!parameters)
            return ZEL_INVALID_PARAMETER;
        IpSecTable::Entry *own = OwnTable<IpSecTable>(adapter, length);
        if (!own)
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        StoreKeepingTable<IpSecTable>(adapter, *parameters);
        if (const IpSecTable::Entry *callers = IpSecTable::Table(*parameters))
            memcpy(own, callers, std::min(length, adapter.Offload.IpSecCapacity) * sizeof(IpSecTable::Entry));
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetFDParams(ADAPTER_HANDLE handle, ZEL_FD_PARAMETERS *parameters)
{
    return GetWithTable<FlowDirectorTable>(ZEL_CALL_SITE, handle, parameters);
}

STATUS_CODE ZelSetFDParams(ADAPTER_HANDLE handle, const ZEL_FD_PARAMETERS *parameters, u8 copy_table)
{
    return SetFilters<FlowDirectorTable>(ZEL_CALL_SITE, handle, parameters, copy_table);
}

STATUS_CODE ZelGet5TupleParams(ADAPTER_HANDLE handle, ZEL_TUPLE_PARAMETERS *parameters)
{
    return GetWithTable<TupleTable>(ZEL_CALL_SITE, handle, parameters);
}

STATUS_CODE ZelSetTupleParams(ADAPTER_HANDLE handle, const ZEL_TUPLE_PARAMETERS *parameters, u8 copy_table)
{
    return SetFilters<TupleTable>(ZEL_CALL_SITE, handle, parameters, copy_table);
}

void _ZelFreeOffloadTables(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter)
        return;
    FreeTable<FlowDirectorTable>(*adapter);
    FreeTable<TupleTable>(*adapter);
    FreeTable<IpSecTable>(*adapter);
}

// ---- Filters, VLAN and receive addresses ----

u8 ZelIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan_id)
{
    return ZEL_FORWARD(IsVlanIdEnabled, kBooleanQuery, handle, vlan_id);
}

STATUS_CODE ZelSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetupVlanFiltering, kParameterCall, handle, enable);
}

STATUS_CODE ZelEnableDoubleVlanTag(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(EnableDoubleVlanTag, kStatusCall, handle, enable);
}

STATUS_CODE ZelSetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetHwMacAddressPacketClassification, kParameterCall, handle, enable);
}

u32 ZelGetNumberOfRarEntries(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetNumberOfRarEntries, kCountQuery, handle);
}

STATUS_CODE ZelSetRarEntry(ADAPTER_HANDLE handle, u8 *address, u32 index)
{
    return ZEL_FORWARD(SetRarEntry, kParameterCall, handle, Required(address), index);
}

STATUS_CODE ZelGetRarEntry(ADAPTER_HANDLE handle, u32 index, u8 *address, void *pool, void *valid)
{
    return ZEL_FORWARD(GetRarEntry, kParameterCall, handle, index, Required(address), pool, valid);
}

// The three setters below refuse an unknown handle rather than answer success.
STATUS_CODE ZelSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address)
{
    return ZEL_FORWARD(SetMacAddress, kStatusCall, handle, index, address);
}

STATUS_CODE ZelSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mode)
{
    return ZEL_FORWARD(SetPromiscuousMode, kStatusCall, handle, mode);
}

STATUS_CODE ZelSetStoreBadPacket(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetStoreBadPacket, kOptionalSetting, handle, enable);
}

u8 ZelCheckMacAdrForQueue(ADAPTER_HANDLE handle, u8 *address, u32 queue)
{
    return ZEL_FORWARD(CheckMacAdrForQueue, kBooleanQuery, handle, address, queue);
}

STATUS_CODE ZelEnableEth2FilterRx(ADAPTER_HANDLE handle, u8 queue, u8 filter, u16 ethertype, s32 enable)
{
    return ZEL_FORWARD(EnableEth2FilterRx, kStatusCall, handle, queue, filter, ethertype, enable);
}

STATUS_CODE ZelUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *context)
{
    return ZEL_FORWARD(UpdatePacketContextInfo, kStatusCall, handle, context);
}

u32 ZelGetIpSecMaxSecurityAssociations(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetIpSecMaxSecurityAssociations, kCountQuery, handle);
}

// ---- Tunnels, FCoE and tagging ----

STATUS_CODE ZelAddUdpTunnel(ADAPTER_HANDLE handle, u16 udp_port, u8 tunnel_type, void *filter_index)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelAddUdpTunnel function\n");
    return ZEL_FORWARD(AddUdpTunnel, kStatusCall, handle, udp_port, tunnel_type, filter_index);
}

STATUS_CODE ZelDelUdpTunnel(ADAPTER_HANDLE handle, u8 filter_index)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelDelUdpTunnel function\n");
    return ZEL_FORWARD(DelUdpTunnel, kStatusCall, handle, filter_index);
}

STATUS_CODE _ZelConfigureVxlanUdpPort(ADAPTER_HANDLE handle, u16 udp_port)
{
    return ZEL_FORWARD(ConfigureVxlanUdpPort, kStatusCall, handle, udp_port);
}

STATUS_CODE ZelEnableRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(EnableRxFcoeFiltering, kStatusCall, handle, enable);
}

STATUS_CODE _ZelSetLegacyRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetLegacyRxFcoeFiltering, kStatusCall, handle, enable);
}

STATUS_CODE ZelGetCtsSiaHeaderInfo(ADAPTER_HANDLE handle, u32 selector, void *header, void *control,
                                   void *length_shift, void *flag_a_shift, void *flag_b_shift)
{
    return ZEL_FORWARD(GetCtsSiaHeaderInfo, kStatusCall, handle, selector, header, control, length_shift,
                       flag_a_shift, flag_b_shift);
}

STATUS_CODE ZelUpdateSiaHeaderInfo(ADAPTER_HANDLE handle, u32 header, u32 control)
{
    return ZEL_FORWARD(UpdateSiaHeaderInfo, kStatusCall, handle, header, control);
}

// ---- Virtualisation ----

STATUS_CODE ZelGetPepNumber(ADAPTER_HANDLE handle, u32 *pep_number)
{
    return ZEL_FORWARD(GetPepNumber, kParameterCall, handle, Required(pep_number));
}

STATUS_CODE ZelReadPepNumber(ADAPTER_HANDLE handle, u32 *pep_number)
{
    return ZEL_FORWARD(ReadPepNumber, kParameterCall, handle, Required(pep_number));
}

STATUS_CODE ZelEnableVirtualDevices(ADAPTER_HANDLE handle, u32 virtual_functions, u8 enable)
{
    return ZEL_FORWARD(EnableVirtualDevices, kParameterCall, handle, virtual_functions, enable);
}

STATUS_CODE ZelScanForEnabledVirtualDevices(ADAPTER_HANDLE handle, void *devices, u32 *count)
{
    return ZEL_FORWARD(ScanForEnabledVirtualDevices, kParameterCall, handle, Required(devices), Required(count));
}

STATUS_CODE ZelSendVirtualMail(ADAPTER_HANDLE handle, void *message)
{
    return ZEL_FORWARD(SendVirtualMail, kParameterCall, handle, message);
}

STATUS_CODE ZelReceiveVirtualMail(ADAPTER_HANDLE handle, void *message)
{
    return ZEL_FORWARD(ReceiveVirtualMail, kParameterCall, handle, message);
}

// An unknown handle is refused rather than answered with success and no count.
STATUS_CODE ZelGetVfDeviceCount(ADAPTER_HANDLE handle, u32 *count)
{
    return ZEL_FORWARD(GetVfDeviceCount, kStatusCall, handle, Required(count));
}

u32 ZelGetNoOfVfsSupported(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetNoOfVfsSupported, kVfCountQuery, handle);
}

// One pool of one queue unless the family says otherwise.
STATUS_CODE ZelGetNoOfVmdqPoolsSupported(ADAPTER_HANDLE handle, u32 *pools, u32 *queues_per_pool, u8 *flag)
{
    if (pools)
        *pools = 1;
    if (queues_per_pool)
        *queues_per_pool = 1;
    if (flag)
        *flag = 1;
    return ZEL_FORWARD(GetNoOfVmdqPoolsSupported, Answers<STATUS_CODE>(ZEL_SUCCESS, ZEL_SUCCESS, ZEL_SUCCESS), handle,
                       pools, queues_per_pool, flag);
}
