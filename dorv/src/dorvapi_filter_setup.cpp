// Preparing the filters and security associations the feature tests need:
// a requested number of 5-tuple filters and of IPsec associations, grown
// from or shrunk to what the adapter holds, new entries filled from the
// process-wide pseudo-random generator.
#include <cstdlib>
#include <cstring>

#include "dorv.h"
#include "dorv_filter_tests.h"
#include "zel_adapter.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

u32 Random() { return static_cast<u32>(std::rand()); }

// Association record words (u32 index): the ninth the destination, the
// tenth the SPI, the eleventh the protocol, the twelfth and thirteenth the
// TCP sequence number and the sequence counter; bytes 52 and 53 flags.
constexpr u32 kDestinationWord = 8, kSpiWord = 9, kProtocolWord = 10, kFirstIdWord = 11, kSecondIdWord = 12;
constexpr u32 kFlagBytes = 52;

void PutWord(u8 *record, u32 word, u32 value) { std::memcpy(record + 4 * word, &value, 4); }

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
        u8 *sa = table + j * ZEL_IPSEC_SA_BYTES;
        std::memset(sa, 0, ZEL_IPSEC_SA_BYTES);
        for (u32 word = 0; word < 5; word++)
            PutWord(sa, word, Random());
        PutWord(sa, kDestinationWord, most == 256 ? Random() : Random() % 128);
        PutWord(sa, kSpiWord, Random());
        PutWord(sa, kProtocolWord, j % 3);
        PutWord(sa, kFirstIdWord, j);
        PutWord(sa, kSecondIdWord, j);
        sa[kFlagBytes] = sa[kFlagBytes + 1] = 0;
    }
    ZelSetIpSecParams(handle, record);
    return ZEL_SUCCESS;
}
