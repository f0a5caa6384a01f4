// The FCoE offload test in loopback: frames sent without their FC CRC and
// end-of-frame must come back with the CRC the adapter appended, on the
// receive queue their exchange ID selects (the FCoE redirector), in the
// adapter's default mode, its legacy mode, or both.
#include <algorithm>
#include <cstring>

#include "dorv_offload_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kFcoeTestsLogMask = 0x800000;
constexpr u32 kFcoeTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kQueues = 8;
constexpr u32 kSteeredQueues = 7;
constexpr u32 kFramesPerForm = 1000;
constexpr u32 kPendingTimeout = 200;
constexpr u32 kFcTrailer = 8;
constexpr u16 kAppendFcTrailer = 128; // packet-context flags: the adapter appends CRC and end-of-frame
constexpr u32 kMacTypeBothModes = 0x30003;
constexpr u32 kResponderBit = 1u << 23; // F_CTL: exchange context

// Offsets in the FCoE entry (host order).
constexpr u32 kTypeAndFrameControl = 40, kOriginatorExchange = 48, kResponderExchange = 50;

struct Form {
    u32 format;
    u32 kind;
    bool responder;
};
constexpr Form kForms[2] = {{0xFF170001u, 23, true}, {0xFF0B0001u, 11, false}};

u32 Get32(const u8 *at)
{
    u32 v;
    std::memcpy(&v, at, 4);
    return v;
}
void Put32(u8 *at, u32 v) { std::memcpy(at, &v, 4); }
void Or16(u8 *at, u16 bits)
{
    u16 v;
    std::memcpy(&v, at, 2);
    v = static_cast<u16>(v | bits);
    std::memcpy(at, &v, 2);
}

struct FcoeTestsBuffers {
    PacketBuffer build, send, receive;
    explicit operator bool() const { return build && send && receive; }
};

// The frame of form f and number k: 0 when it could not be built.
u32 BuildFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const Form &form, bool legacy, u32 k, u32 *crc,
               u8 *buffer)
{
    p->PacketFormat = (p->PacketFormat & ~0xFFFFFFFFull) | form.format;
    DorvClearProtocolInfo(node);
    _DORV_PROTOCOL_INFO *entry = DorvAddProtocol(node, form.kind);
    if (!entry || entry->HeaderType != form.kind)
        return 0;
    u8 *h = entry->Fcoe.Header;
    const u32 control = Get32(h + kTypeAndFrameControl);
    Put32(h + kTypeAndFrameControl, form.responder ? control | kResponderBit : control & ~kResponderBit);
    const u16 exchange = static_cast<u16>(k % kSteeredQueues);
    Or16(h + (!form.responder && legacy ? kResponderExchange : kOriginatorExchange), exchange);
    entry->Fcoe.FcCrc = 0;
    entry->Fcoe.Second = 0;
    return _DorvBuildFcoeFrame(node, p, crc, buffer);
}

// Receives from the queue until a frame of ours comes: its length, 0 for none.
u32 ReceiveOurs(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 queue, u8 *buffer, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 pending = _DorvPollForPendingRxResource(node, queue, kPendingTimeout, stop);
    for (u32 n = 0; n < pending; n++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        u8 descriptor[16] = {};
        if (ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer, &size, &word, descriptor) != ZEL_SUCCESS)
            continue;
        if (_DorvIsPacketMyPacketOnQueue(node, buffer, p, queue) == 1)
            return size;
    }
    return 0;
}

STATUS_CODE FcoeFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const Form &form, bool legacy, u32 k,
                      FcoeTestsBuffers &b, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 expected = 0;
    const u32 length = BuildFrame(node, p, form, legacy, k, &expected, b.build.get());
    if (length <= kFcTrailer)
        return DORV_VALIDATION_FAILED;
    ZEL_PACKET_CONTEXT context = {};
    _ZelGetPacketContextInfo(handle, &context);
    context.Flags = kAppendFcTrailer;
    ZelUpdatePacketContextInfo(handle, &context);
    std::memcpy(b.send.get(), b.build.get(), length - kFcTrailer);
    u32 flags = 1;
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), b.send.get(), length - kFcTrailer, &flags);
    const u32 queue = k % kSteeredQueues;
    const u32 size = ReceiveOurs(node, p, queue, b.receive.get(), stop);
    if (size == 0) {
        ZelMaskedDebugPrint(kFcoeTestsLogMask, "_DorvGenericTestFcoeTxRxFeatures: No packet received in FCoE Rx Filter "
                                      "Test.\n FCoE Redirector did not forward to correct queue, or packet went to "
                                      "wrong queue.\n");
        return DORV_PACKET_NOT_RECEIVED;
    }
    const u8 *got = b.receive.get() + (length - kFcTrailer);
    const u8 want[4] = {static_cast<u8>(expected >> 24), static_cast<u8>(expected >> 16),
                        static_cast<u8>(expected >> 8), static_cast<u8>(expected)};
    if (size >= length && std::equal(want, want + 4, got))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kFcoeTestsLogMask, "\n_DorvGenericTestFcoeTxRxFeatures: Fcoe Crc does not match.\n");
    for (int i = 0; i < 4; i++)
        ZelMaskedDebugPrint(kFcoeTestsLogMask, "FcCrcExpected[%d]=%02X, RxBuffer[%d+%d]=%02X\n", i, want[i],
                            (int)(length - kFcTrailer), i, got[i]);
    return DORV_VALIDATION_FAILED;
}

STATUS_CODE RunMode(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, bool legacy, FcoeTestsBuffers &b, _DORV_EVENT *stop)
{
    node->CurrentTestStatus = 7;
    const u64 frames =
        dorv::traffic::Limited(p->PacketsToSend) ? std::min<u64>(p->PacketsToSend, kFramesPerForm) : kFramesPerForm;
    const u64 caller_format = p->PacketFormat;
    STATUS_CODE result = ZEL_SUCCESS;
    for (const Form &form : kForms)
        for (u32 k = 0; k < frames && result == ZEL_SUCCESS; k++)
            result = FcoeFrame(node, p, form, legacy, k, b, stop);
    p->PacketFormat = caller_format;
    return result;
}

} // namespace

STATUS_CODE _DorvGenericTestFcoeTxRxFeatures(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                             _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_SUCCESS;
    if (!p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    node->CurrentTestStatus = 1;
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 0);
    _DorvStartAdapterForTest(node, p, settings, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    ZelMaskedDebugPrint(kFcoeTestsLogMask, "Starting FCoE test\n");
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    for (u32 queue = 0; queue < kQueues; queue++)
        ZelSetCurrentRxQueue(handle, queue);
    STATUS_CODE result = ZelEnableRxFcoeFiltering(handle, 1);
    FcoeTestsBuffers b;
    const u32 mac_type = ZelGetMacType(handle);
    if (b && result == ZEL_SUCCESS) {
        if (mac_type == kMacTypeBothModes) {
            // The legacy mode first; the default mode follows when the
            // adapter takes the switch back to it.
            _ZelSetLegacyRxFcoeFiltering(handle, 1);
            ZelMaskedDebugPrint(kFcoeTestsLogMask, "Testing FCoE in LEGACY mode.");
            result = RunMode(node, p, true, b, stop);
            if (result == ZEL_SUCCESS && _ZelSetLegacyRxFcoeFiltering(handle, 0) == ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kFcoeTestsLogMask, "Testing FCoE in default mode.");
                result = RunMode(node, p, false, b, stop);
            }
        } else {
            result = RunMode(node, p, mac_type < kMacTypeBothModes, b, stop);
        }
    } else if (result == ZEL_SUCCESS) {
        result = kFcoeTestsAllocationFailed;
    }
    node->CurrentTestStatus = 0;
    for (u32 queue = 1; queue < kQueues; queue++) {
        ZelReleaseReceiveResourcesPerQueue(handle, queue);
        ZelDisableRxQueue(handle, queue);
    }
    ZelEnableRxFcoeFiltering(handle, 0);
    return result;
}
