// The network test entry points: the strict test against a responder with
// its retries, the preconfigured and multi-speed forms, link polling, time
// to link, the lock-step test with link, and the responder and sender tests.
#include "dorv_network.h"
#include "dorv_responder.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "dorvdiag_traffic_internal.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

using namespace dorv::traffic;

namespace {

constexpr u32 kMissingPacketRetries = 5;
constexpr u32 kLongRetry = 5;
constexpr u32 kLongRetryWaitMs = 3000;
constexpr u32 kPreconfiguredRuns = 3;
constexpr u32 kPreconfiguredPackets = 5000;
constexpr u32 kLockStepSettleMs = 1500;
constexpr u32 kAnyCapability = 0xFFFF;
constexpr u32 kUntriedCapabilities = 0x10 | 0x40 | 0x8000;
constexpr u32 kModuleFamily = 7;
constexpr u8 kQsfp28Identifier = 0x11;
constexpr u32 kTenGigabit = 0x80;
// The 2.5 and 5 Gb/s trials force their speed as well as advertising it.
constexpr u32 kForcedTrialSpeeds = 0x400 | 0x800;
constexpr u32 kErrorTrace = 0x800000;

struct Speed {
    u32 bit;
    u32 packets;
    const char *trace;
};
// In the order they are tried.
constexpr Speed kSpeeds[] = {
    {0x1, 2000, "Network test linking at 10 mbit half sending %d packets\n"},
    {0x2, 2000, "Network test linking at 10 mbit full sending %d packets\n"},
    {0x4, 5000, "Network test linking at 100 mbit half sending %d packets\n"},
    {0x8, 5000, "Network test linking at 100 mbit full sending %d packets\n"},
    {0x20, 15000, "Network test linking at 1gb full sending %d packets\n"},
    {0x400, 15000, "Network test linking at 2.5 gb full sending %d packets\n"},
    {0x800, 15000, nullptr},
    {0x80, 15000, "Network test linking at 10 gb full sending %d packets\n"},
    {0x100, 30000, "Network test linking at 20 gb full sending %d packets\n"},
    {0x200, 60000, "Network test linking at 40 gb full sending %d packets\n"},
    {0x1000, 30000, "Network test linking at 25 gb full sending %d packets\n"},
    {0x2000, 60000, "Network test linking at 50 gb full sending %d packets\n"},
    {0x4000, 120000, "Network test linking at 100 gb full sending %d packets\n"},
};

const Speed *NextSpeed(u32 mask)
{
    for (const Speed &speed : kSpeeds) {
        if (mask & speed.bit)
            return &speed;
    }
    return nullptr;
}

STATUS_CODE SenderRun(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 packets, u8 *responder, _DORV_EVENT *stop)
{
    node->CurrentTestStatus = 4;
    return _DorvGenericTransmitToSenderLockStep(node, packets, settings, 0, nullptr, DORV_STRICT_NETWORK_FORMAT,
                                                responder, stop);
}

} // namespace

u8 DorvPollForValidLinkState(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms)
{
    if (!node)
        return 0;
    _DORV_EVENT local = 0;
    return _DorvPollForValidLinkState(node, stop ? stop : &local, timeout_ms, 0);
}

u32 DorvTestTimeToLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node)
        return 0;
    if (node->TestTable.TestTimeToLink) {
        u32 time = DORV_NO_TIME_TO_LINK;
        if (node->TestTable.TestTimeToLink(node, settings, stop, &time) != ZEL_NOT_IMPLEMENTED)
            return time;
    }
    return _DorvGenericTestTimeToLink(node, settings, stop);
}

STATUS_CODE DorvFindResponderOnNetwork(_ADAPTER_NODE *node, u8 *responder, LINK_SETTINGS *settings,
                                       _DORV_EVENT *stop)
{
    if (!node || !responder)
        return ZEL_INVALID_PARAMETER;
    _DorvStartAdapterForTest(node, nullptr, nullptr, 1);
    return _DorvFindResponder(node, responder, settings, stop);
}

STATUS_CODE DorvStrictNetworkTest(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 packets, u8 retry,
                                  _DORV_EVENT *stop)
{
    if (!node || !stop)
        return ZEL_INVALID_PARAMETER;
    if (packets == 0)
        packets = DORV_STRICT_NETWORK_DEFAULT_PACKETS;
    _DorvStartAdapterForTest(node, nullptr, settings, 1);
    node->CurrentTestStatus = 3;
    u8 responder[6] = {};
    STATUS_CODE status = _DorvFindResponder(node, responder, settings, stop);
    if (status == ZEL_SUCCESS) {
        status = SenderRun(node, settings, packets, responder, stop);
        for (u32 retries = 0; status == DORV_PACKET_NOT_RECEIVED && retry == 1 && retries < kMissingPacketRetries;) {
            _DorvStartAdapterForTest(node, nullptr, settings, 1);
            retries++;
            if (retries == kLongRetry)
                ZelDelayMilliseconds(kLongRetryWaitMs);
            status = SenderRun(node, settings, packets, responder, stop);
        }
    }
    ZelStopAdapter(node->AdapterHandle);
    return status;
}

STATUS_CODE DorvPreconfiguredNetworkTest(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    for (u32 run = 0; run < kPreconfiguredRuns; run++) {
        status = DorvStrictNetworkTest(node, settings, kPreconfiguredPackets, 1, stop);
        if (status != DORV_RESPONDER_NOT_FOUND)
            break;
        ZelMaskedDebugPrint(kTestMask, "Iteration %d result = %x\n", (int)run, status);
        ZelResetAdapter(node->AdapterHandle);
    }
    return status;
}

STATUS_CODE DorvMultispeedStrictNetworkTest(_ADAPTER_NODE *node, u32 packets, u8 retry, _DORV_EVENT *stop)
{
    if (!node || !stop) {
        ZelMaskedDebugPrint(kErrorTrace, "Multispeed Test failed 0x%x (%s)\n", ZEL_INVALID_PARAMETER,
                            StatusText(ZEL_INVALID_PARAMETER));
        return ZEL_INVALID_PARAMETER;
    }
    ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS saved = {};
    saved.Size = sizeof(saved);
    ZelGetLinkSettings(handle, &saved);
    u32 mask = 0;
    const STATUS_CODE capabilities = ZelGetLinkCapabilities(handle, &mask);
    LINK_SETTINGS working = {};
    working.Size = sizeof(working);
    STATUS_CODE result = _DorvGetDefaultLinkSettings(node, &working);
    // Without the capability mask no speed is known to try: the test fails
    // with the read's status rather than pass having tried none.
    if (result == ZEL_SUCCESS && capabilities != ZEL_SUCCESS)
        result = capabilities;
    mask = mask == kAnyCapability ? 0 : mask & ~kUntriedCapabilities;
    bool loop = true;
    if (ZelGetAdapterFamily(handle) == kModuleFamily) {
        u8 identifier = 0;
        const STATUS_CODE read = ZelReadI2CEeprom8(handle, 0, &identifier);
        if (read != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kTestMask, "Could not get dongle type.\n");
            // No speed is tried without the module's type: a test that has
            // shown nothing fails with the read's status rather than pass.
            if (result == ZEL_SUCCESS)
                result = read;
            loop = false;
        } else if (identifier == kQsfp28Identifier) {
            mask &= ~kTenGigabit;
        }
    }
    for (const Speed *speed = NextSpeed(mask); loop && result == ZEL_SUCCESS && speed; speed = NextSpeed(mask)) {
        mask &= ~speed->bit;
        working.AutoNegAdvertisedSpeedDuplex = speed->bit;
        if (speed->bit & kForcedTrialSpeeds)
            working.ForcedSpeedDuplex = speed->bit;
        const u32 count = packets ? packets : speed->packets;
        if (speed->trace)
            ZelMaskedDebugPrint(kTestMask, speed->trace, (int)count);
        result = DorvStrictNetworkTest(node, &working, count, retry, stop);
        ZelMaskedDebugPrint(kTestMask, "Network test result 0x%x (%s), checking link speed\n", result,
                            StatusText(result));
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelGetLinkState(handle, &state);
        if (state.SpeedDuplex != speed->bit) {
            ZelMaskedDebugPrint(kErrorTrace, "Adapter linked at 0x%x but expected 0x%x\n", state.SpeedDuplex,
                                speed->bit);
            result = DORV_LINK_TEST_FAILED_STATUS;
        }
    }
    ZelResetLink(handle, &saved, nullptr);
    if (result != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kErrorTrace, "Multispeed Test failed 0x%x (%s)\n", result, StatusText(result));
    return result;
}

STATUS_CODE DorvTestTransmitAndReceiveLockStepWithLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                                       u8 *destination, u16 data_length, u8 *data,
                                                       _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    if (!node || !stop)
        return ZEL_INVALID_PARAMETER;
    *stop = 0;
    _DorvStartAdapterForTest(node, &parameters, settings, 1);
    if (parameters.ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    ZelDelayMilliseconds(kLockStepSettleMs);
    STATUS_CODE result = DORV_NO_LINK;
    if (_DorvPollForValidLinkState(node, stop, 0, parameters.IgnoreLinkStatus)) {
        node->CurrentTestStatus = 1;
        if (!node->TestTable.TestTransmitAndReceiveLockStep) {
            result = ZEL_NOT_IMPLEMENTED;
        } else {
            do {
                result = node->TestTable.TestTransmitAndReceiveLockStep(node, &parameters, destination, data_length,
                                                                        data, stop);
            } while (result == DORV_PACKET_NOT_RECEIVED && parameters.ContinueOnMissingPacket == 1 &&
                     !(*stop == 1));
        }
        node->CurrentTestStatus = 0;
    }
    return *stop == 1 ? ZEL_SUCCESS : result;
}

STATUS_CODE DorvTestResponder(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop,
                              _DORV_TXRX_PARAMETERS parameters)
{
    if (stop)
        *stop = 0;
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetCurrentTxQueue(handle, parameters.TxQueueNumber);
    ZelSetCurrentRxQueue(handle, parameters.RxQueueNumber);
    node->CurrentTestStatus = 1;
    // A family that leaves the slot empty (a partitioned function has no
    // responder) is answered "not implemented", not run generically.
    const STATUS_CODE status = node->TestTable.TestResponder
                                   ? node->TestTable.TestResponder(node, &parameters, settings, stop)
                                   : ZEL_NOT_IMPLEMENTED;
    node->CurrentTestStatus = 0;
    return status;
}

STATUS_CODE DorvTestSender(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                           _DORV_EVENT *stop)
{
    if (stop)
        *stop = 0;
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (settings)
        ZelResetLink(node->AdapterHandle, settings, nullptr);
    node->CurrentTestStatus = 1;
    const STATUS_CODE status = node->TestTable.TestSender
                                   ? node->TestTable.TestSender(node, packets, settings, data_length, data, stop)
                                   : ZEL_NOT_IMPLEMENTED;
    node->CurrentTestStatus = 0;
    return status;
}
