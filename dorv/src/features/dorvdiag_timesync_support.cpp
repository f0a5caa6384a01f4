// The time-sync support test: PTP packets sent in loopback must come back
// with a valid receive (and transmit) time stamp latched.
#include <cstring>

#include "dorv_link.h"
#include "dorv_timesync_tests.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kTimesyncSupportLogMask = 0x800000;
constexpr u32 kNoTimeStamp = 0xC86B8017u;
constexpr u32 kTimesyncSupportAllocationFailed = 0xC86A0002u;
constexpr u32 kPackets = 256;
constexpr u32 kOwnStackFormat = 0xFF370001u;

STATUS_CODE SendAndCheck(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u8 *tx, u32 length, u8 *rx, _DORV_EVENT *stop,
                         bool *end)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE status = _DorvSendOnePacket(node, p, 0, tx, length, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTimesyncSupportLogMask, "Timesync Error, packet did not transmit.\n");
        *end = true;
        return status;
    }
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    status = _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop, &word);
    if (status == DORV_PACKET_NOT_RECEIVED) {
        ZelMaskedDebugPrint(kTimesyncSupportLogMask, "Packet was not received TimeSync test.\n");
        *end = true;
    } else if (status == DORV_VALIDATION_FAILED) {
        ZelMaskedDebugPrint(kTimesyncSupportLogMask, "Packet validation error TimeSync test.\n");
        *end = true;
    } else if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTimesyncSupportLogMask, "TimeSync Test successfully received packet.\n");
        // Any answer but 0, "not implemented" included, is no time stamp.
        if (ZelCheckValidTimeStamp(handle) != ZEL_SUCCESS) {
            *end = true;
            return kNoTimeStamp;
        }
    }
    return status;
}

} // namespace

STATUS_CODE _DorvGenericTestTimeSyncSupportinHw(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                                _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(link_settings);
    _DorvStartAdapterForTest(node, p, settings, 1);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    STATUS_CODE result = ZEL_SUCCESS;
    {
        PacketBuffer tx, rx;
        if (!tx || !rx) {
            // Nothing was sent: that is no pass.
            result = kTimesyncSupportAllocationFailed;
        } else {
            p->PacketFormat = (p->PacketFormat & ~0xFFFFFFFFull) | kOwnStackFormat;
            p->AcceptBroadcastPackets = 1;
            DorvClearProtocolInfo(node);
            DorvAddProtocol(node, DORV_HDR_TCP);
            DorvAddProtocol(node, DORV_HDR_IPV4);
            DorvAddProtocol(node, DORV_HDR_PTPV2);
            DorvAddProtocol(node, DORV_HDR_ETHII);
            const u32 length = DorvBuildProtocolPacket(node, p, nullptr, 0, tx.get());
            ZelMaskedDebugPrint(kTimesyncSupportLogMask, "Running TimeSync support test\n");
            bool end = false;
            for (u32 k = 0; k < kPackets && !end; k++)
                result = SendAndCheck(node, p, tx.get(), length, rx.get(), stop, &end);
        }
    }
    ZelSetOffloadMode(handle, 0);
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 0);
    ZelStopAdapter(handle);
    return result;
}
