// Two ports of one host cabled to each other, one process playing both
// roles: the dual-adapter round trip (A sends, B echoes, A checks) and the
// peer test that runs it at every speed both ports support.
#include "dorv_pair_tests.h"
#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "dorv_txrx_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kLinkingStatus = 2;
constexpr u32 kPeerRunningStatus = 7;
constexpr u32 kFirstSpeedStatus = 8;
constexpr u32 kResetAttempts = 3;
constexpr u32 kPasses = 5;
constexpr u32 kRetryWaitMs = 2000;
constexpr u32 kExternalLoopback = 4;
constexpr MAC_TYPE_CODE kSharedPortMacType = 0x30002;

// The speeds of the peer test in their order.
struct PeerSpeed {
    u32 bit;
    u32 packets;
    const char *line;
};
constexpr PeerSpeed kSpeeds[] = {
    {0x2, 500, "Link 10mbit entered for testing\n"},      {0x8, 5000, "Link 100mbit entered for testing\n"},
    {0x20, 15000, "Link 1 gbit entered for testing\n"},   {0x400, 15000, "Link 2.5 gbit entered for testing\n"},
    {0x800, 15000, "Link 5 gbit entered for testing\n"},  {0x80, 15000, "Link 10 gbit entered for testing\n"},
    {0x100, 15000, "Link 20 gbit entered for testing\n"}, {0x1000, 15000, "Link 25 gbit entered for testing\n"},
    {0x200, 15000, "Link 40 gbit entered for testing\n"}, {0x2000, 15000, "Link 50 gbit entered for testing\n"},
    {0x4000, 15000, "Link 100 gbit entered for testing\n"},
};

bool Retryable(STATUS_CODE status)
{
    return status == DORV_NO_LINK || status == 0xC86A2024u || status == DORV_PACKET_NOT_RECEIVED;
}

// Both ports are functions of one PCI device.
bool SameDevice(const _ADAPTER_NODE *a, const _ADAPTER_NODE *b)
{
    return a->DeviceLocation.Segment == b->DeviceLocation.Segment && a->DeviceLocation.Bus == b->DeviceLocation.Bus &&
           ZEL_LOCATION_DEVICE(a->DeviceLocation) == ZEL_LOCATION_DEVICE(b->DeviceLocation);
}

MAC_TYPE_CODE MacTypeOf(const _ADAPTER_NODE *node)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    return adapter ? adapter->MacType : 0;
}

// One round of the dual test; ZEL_SUCCESS when A got its echo intact.
STATUS_CODE Round(_ADAPTER_NODE *a, _ADAPTER_NODE *b, _DORV_TXRX_PARAMETERS *p, u8 *packet, u32 length,
                  u8 *b_receive, u8 *a_receive, _DORV_EVENT *stop)
{
    if (p->TxQueueNumber == 0xFFFFFFFFu)
        _DorvSetTxRxQueue(a, p, 1);
    STATUS_CODE status = _DorvSendOnePacket(a, p, ZelGetCurrentTxQueue(a->AdapterHandle), packet, length, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrorMask, "ZelTransmitDataAndConfirm failed code %08x, %s\n", status,
                            StatusText(status));
        return status;
    }
    if (p->RestrictToExpectedSource == 1)
        std::memcpy(p->ExpectedSourceAddress, a->PermanentNetAddress, 6);
    u32 echo_length = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    status = _DorvPollForAndReceivePacket(b, p, ZelGetCurrentRxQueue(b->AdapterHandle), b_receive, &echo_length,
                                          stop, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrorMask, "Packet was sent but was not received by responder\n");
        return status;
    }
    const bool turn = p->SmartEchoDisabled != 1;
    if (turn) {
        std::memcpy(b_receive, b_receive + 6, 6);
        std::memcpy(b_receive + 6, b->PermanentNetAddress, 6);
    }
    const u32 b_queue = ZelGetCurrentTxQueue(b->AdapterHandle);
    u32 flags = 1;
    status = ZelTransmitDataOnQueueAndConfirm(b->AdapterHandle, b_queue, b_receive, echo_length, kConfirmTimeoutMs,
                                              &flags);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrorMask, "Responder was unable to transmit on queue %d failed code %08x, %s\n",
                            b_queue, status, StatusText(status));
        return status;
    }
    if (p->RestrictToExpectedSource == 1 && turn)
        std::memcpy(p->ExpectedSourceAddress, b->PermanentNetAddress, 6);
    u32 back_length = DORV_PACKET_BUFFER_BYTES;
    status = _DorvPollForAndReceivePacket(a, p, ZelGetCurrentRxQueue(a->AdapterHandle), a_receive, &back_length,
                                          stop, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrorMask, "Packet was not received from the responder\n");
        return status;
    }
    if (p->VerifyReceiveData == 1 &&
        _DorvFastCheckPacketData(a, a_receive, back_length, packet, length, p->PacketVerifyPercentage) != 1) {
        ZelMaskedDebugPrint(kErrorMask, "Packet was received but failed verification (corrupted)\n");
        if (p->ContinueAfterVerifyError != 1)
            return DORV_VALIDATION_FAILED;
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvGenericTestDualAdapterSenderResponder(_ADAPTER_NODE *a, _ADAPTER_NODE *b,
                                                       _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                                       u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kEntryMask, "Entering %s\n", "_DorvGenericTestDualAdapterSenderResponder");
    if (!a || !b || !p)
        return ZEL_INVALID_PARAMETER;
    for (_ADAPTER_NODE *node : {a, b}) {
        _DorvStartAdapterForTest(node, p, settings, 1);
        if (p->ClearStatsCounts == 1)
            DorvClearAdapterStatistics(node);
    }
    _DorvSetTxRxQueue(a, p, 1);
    _DorvSetTxRxQueue(a, p, 0);
    a->CurrentTestStatus = kLinkingStatus;
    STATUS_CODE result = DORV_NO_LINK;
    if (!_DorvPollForValidLinkState(a, stop, 0, p->IgnoreLinkStatus) ||
        !_DorvPollForValidLinkState(b, stop, 0, p->IgnoreLinkStatus)) {
        ZelMaskedDebugPrint(kErrorMask,
                            "Test did not start because one of the adapters did not have link - returning 0x%x\n",
                            DORV_NO_LINK);
    } else {
        PacketBuffer transmit, a_receive, b_receive;
        _DorvDetermineAndRunTxRxCallback(a);
        DoneChecks done;
        done.Start(a, *p, true, true);
        a->CurrentTestStatus = kPeerRunningStatus;
        u32 length = 0;
        for (u32 round = 0; transmit && a_receive && b_receive && !dorv::StopRequested(stop); round++) {
            if (round == 0 || RandomContent(*p)) {
                _DorvSetIpSec(a, p, round);
                length = _DorvBuildPacket(a, p, b->PermanentNetAddress, data_length, data, transmit.get());
            }
            result = Round(a, b, p, transmit.get(), length, b_receive.get(), a_receive.get(), stop);
            if (result != ZEL_SUCCESS || done.Update(a, *p))
                break;
        }
    }
    ZelStopAdapter(a->AdapterHandle);
    ZelStopAdapter(b->AdapterHandle);
    ZelMaskedDebugPrint(kTestMask, "_DorvGenericTestDualAdapterSenderResponder returning 0x%08x!\n", result);
    return result;
}

u8 _DorvGenericTestPeerSenderResponderReset(_ADAPTER_NODE *a, _ADAPTER_NODE *b, LINK_SETTINGS *settings,
                                            _DORV_EVENT *stop)
{
    if (!a || !b || !settings)
        return 0;
    for (u32 attempt = 0; attempt < kResetAttempts && !dorv::StopRequested(stop); attempt++) {
        ZelMaskedDebugPrint(kTestMask, "Resetting both adapters\n");
        for (_ADAPTER_NODE *node : {a, b})
            ZelResetAdapter(node->AdapterHandle);
        for (_ADAPTER_NODE *node : {a, b})
            ZelResetLink(node->AdapterHandle, settings, nullptr);
        if (_DorvPollForValidLinkState(a, stop, 0, 0) && _DorvPollForValidLinkState(b, stop, 0, 0))
            return 1;
        ZelMaskedDebugPrint(kTestMask,
                            "Could not link at speed %d... resetting and retrying - previous link attempts %d\n",
                            settings->AutoNegAdvertisedSpeedDuplex, attempt + 1);
    }
    return 0;
}

STATUS_CODE _DorvGenericTestPeerSenderResponder(_ADAPTER_NODE *a, _ADAPTER_NODE *b, _DORV_TXRX_PARAMETERS *p,
                                                _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kEntryMask, "Entering %s\n", "_DorvGenericTestPeerSenderResponder");
    if (!a || !b || !p)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTestMask, "Entering peer sender responder test.\n");
    u32 caps[2] = {};
    for (u32 i = 0; i < 2; i++) {
        const STATUS_CODE status = ZelGetLinkCapabilities((i ? b : a)->AdapterHandle, &caps[i]);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrorMask, "Get Link Capabilities failed - %s.\n", StatusText(status));
            return DORV_HW_CONFIGURATION_FAILURE;
        }
    }
    ZelMaskedDebugPrint(kTestMask, "Link Capabilities: 0x%08x, 0x%08x\n", caps[0], caps[1]);
    const u32 common = caps[0] & caps[1];
    for (const PeerSpeed &speed : kSpeeds) {
        if (common & speed.bit)
            ZelMaskedDebugPrint(kTestMask, "%s", speed.line);
    }
    // The round trip must not undo the speed's link set-up.
    p->DontResetAdapter = p->DontStartAdapter = p->ClearStatsCounts = 1;
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = 1;
    if (SameDevice(a, b) && MacTypeOf(a) == kSharedPortMacType)
        settings.LoopbackMode = kExternalLoopback;
    u32 tested = 0;
    bool stopped_early = dorv::StopRequested(stop);
    if (stopped_early)
        ZelMaskedDebugPrint(kTestMask, "Breaking due to user hitting escape - pass %d\n", 0);
    for (u32 index = 0; index < std::size(kSpeeds) && !dorv::StopRequested(stop); index++) {
        const PeerSpeed &speed = kSpeeds[index];
        if (common & speed.bit) {
            p->PacketsToSend = speed.packets;
            settings.AutoNegAdvertisedSpeedDuplex = speed.bit;
            ZelMaskedDebugPrint(kTestMask, "Linking at speed %d (0=10, 1=100, 2=1gb, 3=10gb)\n", index);
            STATUS_CODE status = DORV_NO_LINK;
            for (u32 pass = 0; pass < kPasses && !dorv::StopRequested(stop); pass++) {
                a->CurrentTestStatus = kFirstSpeedStatus + index;
                if (!_DorvGenericTestPeerSenderResponderReset(a, b, &settings, stop)) {
                    ZelMaskedDebugPrint(kTestMask, "Breaking out due to no link\n");
                    status = DORV_NO_LINK;
                    continue;
                }
                if (pass > 0)
                    ZelDelayMilliseconds(kRetryWaitMs);
                ZelMaskedDebugPrint(kTestMask, "Calling DorvTestDualAdapterSenderResponder\n");
                a->CurrentTestStatus = kPeerRunningStatus;
                status = DorvTestDualAdapterSenderResponder(a, b, p, nullptr, 0, nullptr, stop);
                if (status == ZEL_SUCCESS)
                    break;
                if (!Retryable(status)) {
                    ZelMaskedDebugPrint(kErrorMask, "Error: %s on pass %d. breaking and ending test...\n",
                                        StatusText(status), pass);
                    break;
                }
                ZelMaskedDebugPrint(kErrorMask, "Error: %s on pass %d. Retrying....\n", StatusText(status), pass);
            }
            tested++;
            ZelMaskedDebugPrint(kTestMask, "Pass %d of DorvTestDualAdapterSenderResponder returned code 0x%08x %s\n",
                                index, status, StatusText(status));
            if (status != ZEL_SUCCESS)
                return status;
        }
        if (dorv::StopRequested(stop))
            ZelMaskedDebugPrint(kTestMask, "Breaking due to user hitting escape - pass %d\n", index);
    }
    if (tested == 0 && (stopped_early || dorv::StopRequested(stop)))
        return DORV_PEER_TEST_STOPPED; // the operator ended it: no verdict on the partner
    if (tested == 0) {
        ZelMaskedDebugPrint(kErrorMask,
                            "The test was unable to run. No link speeds were in common on the two adapters.\n");
        return DORV_NO_COMPATIBLE_PARTNER;
    }
    return ZEL_SUCCESS;
}
