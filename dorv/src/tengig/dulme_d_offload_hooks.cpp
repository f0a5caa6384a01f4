// The 10-gigabit family's hooks of the generic offload tests (the 5-tuple
// filter set-up, the WQ72's tunnelled-packet flow-director filter, the SCTP
// CRC verdict of an advanced receive descriptor, the IPv4 checksum verdict
// of a legacy one) and its own FCoE transmit-CRC test.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_offload_tests.h"
#include "dorv_packet.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"
#include "../../zel/adapters/module3/dulme_offload_setups.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kDulmeDOffloadHooksTestMask = 0x100000;
constexpr u32 kDulmeDOffloadHooksErrorMask = 0x900000;
constexpr u32 kAllocationFailed = 0xC86A0002u;
constexpr u32 kPendingPolls = 200;

// Advanced receive descriptor: packet-type bit of the first word, status
// and error bits of the second.
constexpr u64 kSctpPacketType = 0x400;
constexpr u64 kL4Computed = 0x20;
constexpr u64 kL4Error = 0x40000000u;
// Legacy receive descriptor: status byte 12, error byte 13.
constexpr u8 kIpv4Computed = 0x40, kIpv4Error = 0x80;

constexpr u32 kSctpCrcOffload = 0x200000;

STATUS_CODE Failed(const char *line)
{
    ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "%s", line);
    return DORV_VALIDATION_FAILED;
}

STATUS_CODE Passed(const char *line)
{
    ZelMaskedDebugPrint(kDulmeDOffloadHooksTestMask, "%s", line);
    return ZEL_SUCCESS;
}

// ---- 5-tuple filters ----

// Compare masks by priority (index 1 to 7): a set bit leaves its field out.
constexpr u8 kTupleMask[8] = {0, 0x10, 0x0F, 0x0D, 0x0E, 0x0C, 0x04, 0x00};

u8 TupleProtocol(u32 i, u32 priority)
{
    if (priority == 2)
        return (u8)((i & 1u) + 1);
    if (priority == 1)
        return 0;
    return (u8)(i % 3);
}

// ---- FCoE ----

constexpr u32 kFcoeFrames = 1000;
constexpr u32 kFcTrailer = 8;
constexpr u32 kLongestSend = 16380;
constexpr u16 kAppendFcTrailer = 0x80;

struct FcoeForm {
    u32 format;
    u32 kind;
};
constexpr FcoeForm kFcoeForms[2] = {{0xFF170001u, 23}, {0xFF0B0001u, 11}};

struct FcoeBuffers {
    PacketBuffer build, send, receive;
    explicit operator bool() const { return build && send && receive; }
};

// Receives on queue 0 until this test's frame comes: its length, 0 for none.
u32 ReceiveFcoe(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 expected, u8 *buffer, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 pending = _DorvPollForPendingRxResource(node, 0, kPendingPolls, stop);
    for (u32 n = 0; n < pending; n++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        ZEL_DESCRIPTOR d = {};
        if (ZelReceiveDataAndDescriptorOnQueue(handle, 0, buffer, &size, &word, &d) != ZEL_SUCCESS)
            break;
        ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "Expected Crc = %08X\n", expected);
        if (_DorvIsPacketMyPacketOnQueue(node, buffer, p, 0) == 1)
            return size;
    }
    return 0;
}

STATUS_CODE FcoeFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const FcoeForm &form, FcoeBuffers &b,
                      _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    p->PacketFormat = form.format;
    DorvClearProtocolInfo(node);
    _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, form.kind);
    if (!entry)
        return kAllocationFailed;
    entry->Fcoe.FcCrc = 0;
    entry->Fcoe.Second = 0;
    u32 expected = 0;
    const u32 built = _DorvBuildFcoeFrame(node, p, &expected, b.build.get());
    ZEL_PACKET_CONTEXT context = {};
    _ZelGetPacketContextInfo(handle, &context);
    context.Flags = kAppendFcTrailer;
    ZelUpdatePacketContextInfo(handle, &context);
    if (built <= kFcTrailer || built - kFcTrailer > kLongestSend)
        return kAllocationFailed;
    const u32 length = built - kFcTrailer;
    std::memcpy(b.send.get(), b.build.get(), length);
    u32 flags = 1;
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), b.send.get(), length, &flags);
    std::memset(b.receive.get(), 0, DORV_PACKET_BUFFER_BYTES);
    const u32 size = ReceiveFcoe(node, p, expected, b.receive.get(), stop);
    if (size == 0) {
        ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "\nNo packet received in FCoE Tx checksum offload test.\n");
        return DORV_VALIDATION_FAILED;
    }
    const u8 *got = b.receive.get() + length;
    const u8 want[4] = {(u8)(expected >> 24), (u8)(expected >> 16), (u8)(expected >> 8), (u8)expected};
    if (size >= length + 4 && std::memcmp(want, got, 4) == 0)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "\nFcoe Crc does not match.\n");
    for (int i = 0; i < 4; i++)
        ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "FcCrcExpected[%d]=%02X, RxBuffer[%d+%d]=%02X\n", i, want[i], (int)length,
                            i, got[i]);
    return DORV_VALIDATION_FAILED;
}

} // namespace

STATUS_CODE _DorvDulmeConfigureTupleFiltersForTest(_ADAPTER_NODE *node, void *tuple_parameters)
{
    if (!node || !tuple_parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    auto *record = static_cast<ZEL_TUPLE_PARAMETERS *>(tuple_parameters);
    if (!record->Filters)
        return ZEL_INVALID_PARAMETER;
    const u32 count = ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE);
    const u32 queues = ZelGetRxQueueCount(handle);
    record->EnabledTypes = 7;
    bool mapped[4] = {};
    for (u32 i = 0; i < count; i++) {
        ZEL_TUPLE_FILTER &entry = record->Filters[i];
        const u32 priority = i % 7 + 1;
        entry.Priority = (u8)priority;
        entry.Flags = kTupleMask[priority];
        entry.SourceAddress = i + 1;
        entry.DestinationAddress = 0x101 + i;
        entry.SourcePort = (u16)(0x101 + i);
        entry.DestinationPort = (u16)(i + 1);
        entry.Protocol = TupleProtocol(i, priority);
        if (queues != 0) {
            entry.Queue = (u8)(i % queues);
            entry.ImmediateInterrupt = 1; // the queue-enable flag
        }
        if (priority == 2 && entry.Protocol < 4 && !mapped[entry.Protocol]) {
            mapped[entry.Protocol] = true;
            record->QueueMap[entry.Protocol] = entry.Queue;
        }
    }
    record->DisableAllFirst = 1;
    return ZelSetTupleParams(handle, record, 1);
}

STATUS_CODE _DorvWQ72ConfigureFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 queue, void *arguments)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 count = ZelGetFilterCount(handle, ZEL_FILTER_KIND_FLOW_DIRECTOR);
    if (count == 0)
        return 1;
    if (auto *p = static_cast<_DORV_TXRX_PARAMETERS *>(arguments))
        p->EnableOffloads = 0x2000000;
    auto *entries = static_cast<DULME_FD_FILTER *>(ZelAllocateMemory(count * (u32)sizeof(DULME_FD_FILTER)));
    if (!entries) {
        ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "Failed to allocate memory for Flow Director filters.\n");
        return kAllocationFailed;
    }
    std::memset(entries, 0, count * sizeof(DULME_FD_FILTER));
    entries[0].FlowKind = 13; // a tunnelled flow of any inner protocol
    entries[0].Queue = (u8)queue;
    entries[0].InUse = 1;
    entries[0].Action = 0;
    entries[0].ModeWord = DULME_FD_CLOUD_MODE;
    for (u32 i = 1; i < count; i++)
        entries[i].Action = 1;
    ZEL_FD_PARAMETERS record = {};
    record.Filters = reinterpret_cast<ZEL_FD_FILTER *>(entries);
    record.Mode = DULME_FD_PERFECT_MODE;
    record.Flags = DULME_FD_REINITIALISE;
    record.GenerationMode = 0;
    const STATUS_CODE status = ZelSetFDParams(handle, &record, 1);
    ZelFreeMemory(entries);
    return status == ZEL_SUCCESS ? ZEL_SUCCESS : 1;
}

STATUS_CODE _DorvDulmeValidateSctpTxRxOffload(_ADAPTER_NODE *node, u64 word0, u64 word1, u32 expected_crc,
                                              u8 *packet, u32 pass)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 mac = _DorvDulmeMacType(node);
    if (mac < 0x30002 || mac > 0x30063)
        return DORV_VALIDATION_FAILED;
    if (!(word0 & kSctpPacketType) || !(word1 & kL4Computed))
        return Failed("SCTP packet is not recognized.\n");
    const bool crc_error = (word1 & kL4Error) != 0;
    const u32 offloads = ZelGetOffloadMode(node->AdapterHandle);
    if (offloads & kSctpCrcOffload) {
        if (!packet)
            return ZEL_INVALID_PARAMETER;
        u32 header = 34; // Ethernet and IPv4 headers
        if (offloads & DORV_OFFLOAD_CTS_L2)
            header = _DorvGetCtsSiaHeaderLength(node, DORV_OFFLOAD_CTS_L2) + 20;
        else if (offloads & DORV_OFFLOAD_SIA)
            header = _DorvGetCtsSiaHeaderLength(node, DORV_OFFLOAD_SIA) + 20;
        const u8 *at = packet + header + 8;
        const u32 checksum = (u32)at[0] << 24 | (u32)at[1] << 16 | (u32)at[2] << 8 | at[3];
        ZelMaskedDebugPrint(kDulmeDOffloadHooksTestMask, "\nPacketChecksum in Rx'd buffer = %08X\n", checksum);
        if (checksum == expected_crc && !crc_error)
            return Passed("SCTP Tx CRC offload passed.\n");
        ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "SCTP CRC offload failed.\n");
        ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "Checksum = %08X.  Expected checksum = %08X.\n", checksum, expected_crc);
        return DORV_VALIDATION_FAILED;
    }
    if (pass == 1)
        return crc_error ? Passed("TestPass1: SCTP CRC error bit set passed.\n")
                         : Failed("TestPass1: SCTP CRC error bit set failed.\n");
    return crc_error ? Failed("TestPass 0: SCTP CRC error bit not set failed.\n")
                     : Passed("TestPass 0: SCTP CRC error bit not set passed.\n");
}

STATUS_CODE _DorvDulmeReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  _DORV_EVENT *stop, u8 *checksum_good)
{
    if (!node || !parameters || !checksum_good)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 queue = ZelGetCurrentRxQueue(handle);
    PacketBuffer buffer;
    if (!buffer)
        return kAllocationFailed;
    std::memset(buffer.get(), 0, DORV_PACKET_BUFFER_BYTES);
    const u32 pending = _DorvPollForPendingRxResource(node, queue, kPendingPolls, stop);
    for (u32 n = 0; n < pending; n++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        ZEL_DESCRIPTOR d = {};
        if (ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer.get(), &size, &word, &d) != ZEL_SUCCESS)
            break;
        if (_DorvIsPacketMyPacketOnQueue(node, buffer.get(), parameters, queue) != 1)
            continue;
        const u8 status = (u8)d.Dword[3], errors = (u8)(d.Dword[3] >> 8);
        if (!(status & kIpv4Computed))
            return Failed("IPv4 checksum test failed to set IPCS in RX descriptor.\n");
        *checksum_good = (errors & kIpv4Error) ? 0 : 1;
        return ZEL_SUCCESS;
    }
    return DORV_PACKET_NOT_RECEIVED;
}

STATUS_CODE _DorvDulmeTestFcoeTxCrcOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                           _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvStartAdapterForTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), 1);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    _DorvSetPreferredLoopbackMode(node, static_cast<LINK_SETTINGS *>(link_settings));
    ZelMaskedDebugPrint(kDulmeDOffloadHooksErrorMask, "LoopBack Mode in fcoe test= %d\n", (int)node->PreferredLoopbackMode);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    ZelMaskedDebugPrint(kDulmeDOffloadHooksTestMask, "Testing FCOE TX CRC offload.\n");
    STATUS_CODE result = ZEL_SUCCESS;
    {
        FcoeBuffers b;
        if (!b)
            result = kAllocationFailed;
        const u64 caller_format = p->PacketFormat;
        for (const FcoeForm &form : kFcoeForms)
            for (u32 k = 0; k < kFcoeFrames && result == ZEL_SUCCESS; k++)
                result = FcoeFrame(node, p, form, b, stop);
        p->PacketFormat = caller_format;
        DorvClearProtocolInfo(node);
    }
    ZelSetOffloadMode(handle, 0);
    ZelStopAdapter(handle);
    return result;
}
