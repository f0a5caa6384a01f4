// The receive-side coalescing test: three TCP flows cut into segments are
// sent interleaved; what arrives must be coalesced packets that match one of
// the flows.
#include <cstring>
#include <vector>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_steering_tests.h"
#include "dorv_traffic.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kRscTestLogMask = 0x800000;
[[maybe_unused]] constexpr u32 kRscTestAllocationFailed = 0xC86A0002u;
constexpr u32 kNotCoalesced = 0xC86B7023u;
constexpr u32 kNoMatch = 0x486B701Au;
constexpr u32 kFlows = 3;
constexpr u32 kPacketBytes = 1800;
constexpr u32 kSegmentBytes = 18252;
constexpr u32 kMostSegments = 32;
constexpr u32 kRscTestReceiveBytes = 16384;
constexpr u32 kReceiveSize = 12272;
constexpr u32 kCompareFrom = 55;
constexpr u32 kCountBits = 0x1E0000;

#define RSC_LOG(...) ZelMaskedDebugPrint(kRscTestLogMask, __VA_ARGS__)

struct Flow {
    std::vector<u8> packet = std::vector<u8>(kPacketBytes);
    std::vector<u8> segments = std::vector<u8>(kSegmentBytes);
    u32 lengths[kMostSegments] = {};
    u32 length = 0, offset = 0, count = 0;
};

// Receives every pending packet with its descriptor and checks it.
STATUS_CODE ReceiveCoalesced(_ADAPTER_NODE *node, const Flow *flows, u32 pending, u8 *rx)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 queue = ZelGetCurrentRxQueue(handle);
    STATUS_CODE result = ZEL_SUCCESS, failed_receive = ZEL_SUCCESS;
    bool judged = false;
    for (u32 i = 0; i < pending; i++) {
        u32 size = kReceiveSize;
        s32 word = 0;
        u8 descriptor[16] = {};
        if (const STATUS_CODE received = ZelReceiveDataAndDescriptorOnQueue(handle, queue, rx, &size, &word, descriptor);
            received != ZEL_SUCCESS) {
            // A bad packet ends the test; another failed receive lets the
            // next pending packet be tried.
            if (received == kNoMatch)
                return received;
            failed_receive = received;
            continue;
        }
        judged = true;
        u32 low = 0, high = 0;
        std::memcpy(&low, descriptor + 8, 4);
        std::memcpy(&high, descriptor + 12, 4);
        RSC_LOG("Descriptor value: %08X'%08X\n", high, low);
        if ((low & kCountBits) == 0) {
            RSC_LOG("RSC Offload: Packet received was not an RSC packet.\n");
            result = kNotCoalesced;
            continue;
        }
        bool matched = false;
        for (u32 k = 0; k < kFlows && !matched; k++)
            matched = _DorvFastCheckPacketDataStartingAt(node, rx, size, flows[k].packet.data(), flows[k].length,
                                                         kCompareFrom) != 0;
        if (!matched) {
            RSC_LOG("RSC Offload: Received RSC packet did not match source packet as expected.\n");
            return kNoMatch;
        }
        RSC_LOG("RSC Offload: Received RSC packet validated against source. PASS!\n");
    }
    // Pending packets none of which could be received have shown nothing
    // of the coalescing: the test fails with the receive's failure.
    return judged ? result : failed_receive;
}

// Segment s of each flow in turn, each flow's offset advancing.
STATUS_CODE SendSegments(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, Flow *flows)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    for (u32 s = 0; s < flows[0].count; s++) {
        node->CurrentTestStatus = 5;
        for (u32 k = 0; k < kFlows; k++) {
            Flow &flow = flows[k];
            if (s >= flow.count)
                continue; // a flow with fewer segments has sent them all
            const STATUS_CODE status = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle),
                                                          flow.segments.data() + flow.offset, flow.lengths[s], nullptr);
            if (status != ZEL_SUCCESS) {
                RSC_LOG("RSC Offload: Transmit failed, exiting.\n");
                RSC_LOG("RSC Offload: Unable to transmit.\n");
                return status;
            }
            flow.offset += flow.lengths[s];
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvGenericTestRscOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *link_settings,
                                       _DORV_EVENT *)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    RSC_LOG("Starting RSC Offload Test.\n");
    node->CurrentTestStatus = 1;
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 1);
    // The start's own failure (the offload mode it could not set) ends the
    // test: a second try that passes would hide it and let the test pass
    // without coalescing ever switched on.
    if (const STATUS_CODE started = _DorvStartAdapterForTestStatus(node, p, link_settings, 1); started != ZEL_SUCCESS)
        return started;
    std::vector<Flow> flows(kFlows);
    STATUS_CODE result = ZEL_SUCCESS;
    u32 total = 0;
    for (u32 k = 0; k < kFlows && result == ZEL_SUCCESS; k++) {
        Flow &flow = flows[k];
        flow.length = _DorvBuildPacketForOffload(node, p, node->PermanentNetAddress, 0, nullptr, flow.packet.data());
        flow.packet[29] = (u8)(k + 2); // the flows differ in their source address
        const STATUS_CODE status = _DorvBuildPacketSegments(node, flow.packet.data(), flow.length,
                                                            flow.segments.data(), flow.lengths, &flow.count);
        if (status != ZEL_SUCCESS && k == kFlows - 1)
            result = status;
        total += flow.count;
    }
    u32 pending = 0;
    if (result == ZEL_SUCCESS) {
        RSC_LOG("RSC Offload: Sending packet segments. %d Segments created\n", (int)total);
        result = SendSegments(node, p, flows.data());
    }
    if (result == ZEL_SUCCESS) {
        ZelStartInterruptThrottleTimer(handle, 0, 5);
        ZelDelayMilliseconds(1000);
        std::vector<u8> rx(kRscTestReceiveBytes);
        ZelGetReceiveResourceCountOnQueue(handle, ZelGetCurrentRxQueue(handle), &pending);
        if (pending == 0) {
            RSC_LOG("RSC Offload: No Packets Received or memory not allocated for receive buffer.\n");
            result = DORV_PACKET_NOT_RECEIVED;
        } else {
            RSC_LOG("RSC Offload: Transmit complete, receiving packets.\n");
            node->CurrentTestStatus = 6;
            result = ReceiveCoalesced(node, flows.data(), pending, rx.data());
        }
    }
    ZelSetOffloadMode(handle, 0);
    ZelStartInterruptThrottleTimer(handle, 0, 0);
    ZelStopAdapter(handle);
    RSC_LOG("Exiting RSC Offload test with status %d.\n", (int)result);
    return result;
}
