// Preparing the filters and security associations the feature tests need:
// a requested number of 5-tuple filters and of IPsec associations, grown
// from or shrunk to what the adapter holds, new entries filled from the
// process-wide pseudo-random generator.
#include <cstdlib>
#include <cstring>

#include "dorv.h"
#include "dorv_filter_tests.h"
#include "dorvpkt_internal.h"
#include "zel_adapter.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

u32 Random() { return static_cast<u32>(std::rand()); }

namespace sa = dorv::pkt::sa;

void Put(u8 *entry, u32 at, u32 value) { std::memcpy(entry + at, &value, 4); }

} // namespace

STATUS_CODE DorvInitMultiple5TupleFilters(_ADAPTER_NODE *node, ZEL_TUPLE_PARAMETERS *record)
{
    if (!node || !record)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 supported = ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE);
    u32 queues = ZelGetRxQueueCount(handle);
    if (queues == 0)
        queues = 1;
    const u32 wanted = record->FilterCount;
    if (wanted == 0) {
        ZelSetTupleParams(handle, record, 1);
        return ZEL_SUCCESS;
    }
    if (!record->Filters) {
        record->Filters = static_cast<ZEL_TUPLE_FILTER *>(ZelAllocateMemory(supported * sizeof(ZEL_TUPLE_FILTER)));
        if (record->Filters)
            std::memset(record->Filters, 0, supported * sizeof(ZEL_TUPLE_FILTER));
        ZelSetTupleParams(handle, record, 1);
        return ZEL_SUCCESS;
    }
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const u32 stored = adapter ? adapter->Offload.Tuple.FilterCount : 0;
    // Entries past the request are cleared; only the new ones are filled.
    for (u32 j = wanted; j < stored && j < supported; j++)
        record->Filters[j] = ZEL_TUPLE_FILTER{};
    for (u32 j = stored; j < wanted && j < supported; j++) {
        ZEL_TUPLE_FILTER &f = record->Filters[j];
        f = ZEL_TUPLE_FILTER{};
        f.SourceAddress = Random();
        f.DestinationAddress = Random();
        f.SourcePort = static_cast<u16>(Random());
        f.DestinationPort = static_cast<u16>(Random());
        f.Protocol = static_cast<u8>(j % 3);
        f.Queue = static_cast<u8>(j % queues);
        f.Priority = static_cast<u8>(j % 31);
        f.Flags = static_cast<u8>(j % 7 + 1);
        f.ImmediateInterrupt = 1;
        f.Action = 0;
    }
    ZelSetTupleParams(handle, record, 1);
    return ZEL_SUCCESS;
}

STATUS_CODE DorvInitMultipleIpSecSa(_ADAPTER_NODE *node, ZEL_IPSEC_PARAMETERS *record)
{
    if (!node || !record || !record->SecurityAssociations)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u16 wanted = 0;
    std::memcpy(&wanted, record->Flags, 2);
    if (wanted == 0) {
        ZelSetIpSecParams(handle, record);
        return ZEL_SUCCESS;
    }
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    u16 stored = 0;
    if (adapter)
        std::memcpy(&stored, adapter->IpSec.Flags, 2);
    const u32 most = ZelGetIpSecMaxSecurityAssociations(handle);
    u8 *table = static_cast<u8 *>(record->SecurityAssociations);
    for (u32 j = wanted; j < stored; j++)
        std::memset(table + j * ZEL_IPSEC_SA_BYTES, 0, ZEL_IPSEC_SA_BYTES);
    for (u32 j = stored; j < wanted; j++) {
        u8 *entry = table + j * ZEL_IPSEC_SA_BYTES;
        std::memset(entry, 0, ZEL_IPSEC_SA_BYTES);
        for (u32 at = 0; at <= sa::kSalt; at += 4) // key and salt
            Put(entry, at, Random());
        Put(entry, sa::kDestination, most == 256 ? Random() : Random() % 128);
        Put(entry, sa::kSpi, Random());
        Put(entry, sa::kProtocol, j % 3);
        Put(entry, sa::kTcpSequence, j);
        Put(entry, sa::kSequence, j);
        entry[sa::kFlags] = entry[sa::kFlags + 1] = 0;
    }
    ZelSetIpSecParams(handle, record);
    return ZEL_SUCCESS;
}
