// Link services of the traffic engine: starting an adapter for a test, the
// valid-link check and the link wait, the time-to-link measurement, the link
// test, line loopback, the preferred loopback mode, default link settings
// and the wire speed of a running test.
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kLinkTestMask = 0x100000;
constexpr u32 kLinkMask = 0x2000;
constexpr u32 kK1MacType = 0x36;
constexpr u32 kPollStepMs = 100;
constexpr u32 kFibrePollStepMs = 500;
constexpr u32 kLinkSettleMs = 1000;
constexpr u32 kIgnoreLinkWaitMs = 5000;
constexpr u32 kTimeToLinkLimitMs = 30000;
constexpr u32 kTimeToLinkPasses = 5;
constexpr u32 kFlopChecks = 5;
constexpr u32 kFlopCheckMs = 600;
constexpr u32 kLineLoopbackPollMs = 250;
constexpr u32 kForcedNone = 0x8000;
constexpr u32 kLinkDownStatus = 0xC86A2008u;

// Loopback modes that carry packets without link; 0, 4 (external) and
// anything above 7 need the link up.
bool LoopbackCarriesWithoutLink(u32 mode)
{
    return mode >= 1 && mode <= 7 && mode != 4;
}

const char *TrueFalse(bool value)
{
    return value ? "TRUE" : "FALSE";
}

// Whole milliseconds between two time stamps.
u64 ElapsedMs(u64 since)
{
    const u64 ticks_per_ms = ZelGetTimeStampsPerMillisecond();
    return ticks_per_ms ? (ZelGetTimeStamp() - since) / ticks_per_ms : 0;
}

} // namespace

u8 _DorvStartAdapterForTest(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                            u8 enable_units)
{
    return _DorvStartAdapterForTestStatus(node, parameters, settings, enable_units) != ZEL_SUCCESS ? 1 : 0;
}

STATUS_CODE _DorvStartAdapterForTestStatus(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters,
                                           LINK_SETTINGS *settings, u8 enable_units)
{
    if (!node)
        return ZEL_SUCCESS;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (parameters && (parameters->GenerateRandomPacketData == 1 || parameters->GenerateRandomPayloadData == 1))
        _DorvShuffleRandomTable(node, 0);
    if (parameters && parameters->DontResetAdapter == 1) {
        if (parameters->DontStartAdapter == 1) {
            ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Skipping adapter reset and start\n");
        } else {
            ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Starting adapter\n");
            if (ZelStartAdapter(handle) != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Can't start adapter\n");
        }
    } else {
        ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Resetting adapter\n");
        if (ZelResetAdapter(handle) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Can't reset adapter\n");
    }
    if (settings) {
        ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Resetting link\n");
        ZelResetLink(handle, settings, nullptr);
    } else {
        ZelMaskedDebugPrint(kLinkTestMask, "_DorvStartAdapterForTest: Skipping link reset\n");
    }
    const STATUS_CODE offload = parameters ? ZelSetOffloadMode(handle, parameters->EnableOffloads) : ZEL_SUCCESS;
    std::memset(&node->CachedLinkState, 0, sizeof(node->CachedLinkState));
    ZelGetLinkState(handle, &node->CachedLinkState);
    if (enable_units == 1) {
        ZelSetTransmitUnit(handle, 1);
        ZelSetReceiveUnit(handle, 1);
    }
    if (parameters && parameters->DisableK1 == 1 && ZelGetMacType(handle) == kK1MacType)
        ZelConfigureK1(handle, 0);
    return offload;
}

u8 _DorvCheckForValidLinkState(_ADAPTER_NODE *node)
{
    if (!node)
        return 0;
    std::memset(&node->CachedLinkState, 0, sizeof(node->CachedLinkState));
    ZelGetLinkState(node->AdapterHandle, &node->CachedLinkState);
    const LINK_STATE &state = node->CachedLinkState;
    const bool link = state.LinkEstablished != 0;
    const bool valid = link || LoopbackCarriesWithoutLink(state.LoopbackMode);
    ZelMaskedDebugPrint(kLinkMask, "_DorvCheckForValidLinkState - link: %s, speed: 0x%x, loopback: 0x%x, returning %s\n",
                        TrueFalse(link), state.SpeedDuplex, state.LoopbackMode, TrueFalse(valid));
    return valid ? 1 : 0;
}

u8 _DorvPollForValidLinkState(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms, u8 ignore_link)
{
    if (!node)
        return 0;
    if (node->TestTable.PollForValidLinkState)
        return node->TestTable.PollForValidLinkState(node, stop, timeout_ms, ignore_link);
    return _DorvPollLinkWithin(node, stop, timeout_ms ? timeout_ms : DORV_DEFAULT_LINK_TIMEOUT_MS, ignore_link);
}

u8 _DorvPollLinkWithin(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms, u8 ignore_link)
{
    if (ignore_link == 1) {
        ZelDelayMilliseconds(kIgnoreLinkWaitMs);
        ZelDelayMilliseconds(kLinkSettleMs);
        return 1;
    }
    const u64 start = ZelGetTimeStamp();
    for (;;) {
        if (dorv::StopRequested(stop))
            return 0;
        ZelDelayMilliseconds(kPollStepMs);
        _DorvDetermineAndRunTxRxCallback(node);
        if (_DorvCheckForValidLinkState(node)) {
            ZelDelayMilliseconds(kLinkSettleMs);
            return 1;
        }
        if (ElapsedMs(start) >= timeout_ms)
            return 0;
    }
}

u32 _DorvGenericTestTimeToLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kLinkTestMask, "\nBeginning Time To Link Test\n");
    auto *current = static_cast<LINK_SETTINGS *>(ZelAllocateMemory(sizeof(LINK_SETTINGS)));
    if (!current || !node) {
        if (current)
            ZelFreeMemory(current);
        return DORV_NO_TIME_TO_LINK;
    }
    _DORV_EVENT never_set = 0;
    _DORV_EVENT *event = stop ? stop : &never_set;
    ADAPTER_HANDLE handle = node->AdapterHandle;

    ZelMaskedDebugPrint(kLinkTestMask, "Resetting Adapter\n");
    ZelResetAdapter(handle);
    if (!settings) {
        ZelGetLinkSettings(handle, current);
        settings = current;
    }
    const u64 start = ZelGetTimeStamp();
    ZelMaskedDebugPrint(kLinkTestMask, "Resetting Link on Adapter\n");
    ZelResetLink(handle, settings, nullptr);

    const u32 step = ZelGetMediaType(handle) == 1 ? kFibrePollStepMs : kPollStepMs;
    u32 result = DORV_NO_TIME_TO_LINK;
    u32 polled_ms = 0;
    bool failed = false;
    for (u32 pass = 1; !failed && result == DORV_NO_TIME_TO_LINK; pass++) {
        ZelMaskedDebugPrint(kLinkTestMask, "Starting main TTL Loop %d of 5 max\n", (int)pass);
        // Wait for a valid link state.
        for (;;) {
            if (dorv::StopRequested(event)) {
                failed = true;
                break;
            }
            ZelMaskedDebugPrint(kLinkTestMask, "Starting Link Check Loop. %d of 30000 ms have passed\n", (int)polled_ms);
            ZelDelayMilliseconds(step);
            polled_ms += step;
            _DorvDetermineAndRunTxRxCallback(node);
            if (_DorvCheckForValidLinkState(node))
                break;
            if (polled_ms > kTimeToLinkLimitMs - 1) {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        // The link must stay up through the flop checks.
        const u64 link_time = ZelGetTimeStamp();
        ZelHasLinkChanged(handle); // clears the indication of this link coming up
        bool flopped = false;
        for (u32 check = 1; check <= kFlopChecks && !flopped; check++) {
            ZelMaskedDebugPrint(kLinkTestMask, "Starting Link Flop Check loop %d of 5.\n", (int)check);
            flopped = ZelHasLinkChanged(handle) != 0;
            if (!flopped) {
                ZelDelayMilliseconds(kFlopCheckMs);
                polled_ms += kFlopCheckMs;
            }
        }
        if (!flopped) {
            ZelMaskedDebugPrint(kLinkTestMask, "Link didn't flop, exiting with pass\n");
            const u64 ticks_per_ms = ZelGetTimeStampsPerMillisecond();
            result = ticks_per_ms ? static_cast<u32>((link_time - start) / ticks_per_ms) : 0;
            break;
        }
        ZelMaskedDebugPrint(kLinkTestMask, "Link Flopped, restarting link check\n");
        if (pass >= kTimeToLinkPasses || polled_ms >= kTimeToLinkLimitMs)
            failed = true;
    }
    if (failed)
        ZelMaskedDebugPrint(kLinkTestMask, "No link obtained, failing test\n");
    ZelFreeMemory(current);
    ZelMaskedDebugPrint(kLinkTestMask, "Time To Link Test ending returning %d milliseconds\n", (int)result);
    return result;
}

STATUS_CODE _DorvGenericTestForLink(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelStartAdapter(node->AdapterHandle);
    node->CurrentTestStatus = 2;
    return _DorvPollForValidLinkState(node, stop, 0, 0) ? ZEL_SUCCESS : DORV_LINK_TEST_FAILED;
}

STATUS_CODE DorvTestLineLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvStartAdapterForTest(node, nullptr, settings, 1);
    _DorvDetermineAndRunTxRxCallback(node);
    STATUS_CODE status = ZEL_SUCCESS;
    while (!dorv::StopRequested(stop)) {
        if (ZelHasLinkChanged(handle)) {
            ZelMaskedDebugPrint(kLinkMask, "Link changed interrupt - querying\n");
            std::memset(&node->CachedLinkState, 0, sizeof(node->CachedLinkState));
            ZelGetLinkState(handle, &node->CachedLinkState);
            status = ZelSetLineLoopback(handle, 1);
            if (status == ZEL_NOT_IMPLEMENTED)
                break;
        }
        ZelDelayMilliseconds(kLineLoopbackPollMs);
    }
    ZelSetLineLoopback(handle, 0);
    ZelStopAdapter(handle);
    return status;
}

STATUS_CODE _DorvSetPreferredLoopbackMode(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    LINK_SETTINGS preferred = {};
    if (!settings) {
        if (node->PreferredLoopbackMode == 0)
            return ZEL_NOT_IMPLEMENTED;
        preferred.ForcedSpeedDuplex = kForcedNone;
        preferred.LoopbackMode = node->PreferredLoopbackMode;
        settings = &preferred;
    }
    // A loopback without link leaves the link down: that is what was asked.
    const STATUS_CODE status = ZelResetLink(node->AdapterHandle, settings, nullptr);
    return status == kLinkDownStatus ? ZEL_SUCCESS : status;
}

STATUS_CODE _DorvGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    if (!node || !settings)
        return ZEL_INVALID_PARAMETER;
    std::memset(settings, 0, sizeof(*settings));
    return DORV_CALL_SLOT(node, GetDefaultLinkSettings, settings);
}

STATUS_CODE DorvCalculateCurrentWireSpeed(_ADAPTER_NODE *node)
{
    return node ? DORV_CALL_SLOT(node, CalculateCurrentWireSpeed) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE DorvGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    return node && bytes ? DORV_CALL_SLOT(node, GetTotalBytesTransmitted, bytes) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE DorvGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    return node && bytes ? DORV_CALL_SLOT(node, GetTotalBytesReceived, bytes) : ZEL_INVALID_PARAMETER;
}

namespace {

// Bytes per second over the elapsed ticks, in single precision and
// truncated: (ticks per ms x bytes x 1000) / ticks. The product is formed
// wide first, so no byte count of a second's traffic can overflow it. A
// total below the previous one (a counter cleared or restarted under the
// node, or the family's total of another queue) moved nothing in between.
u64 BytesPerSecond(u64 ticks_per_ms, u64 total, u64 previous, u64 elapsed_ticks)
{
    const u64 bytes = total >= previous ? total - previous : 0;
    const auto product = static_cast<float>(static_cast<double>(ticks_per_ms) * static_cast<double>(bytes) * 1000.0);
    const float rate = product / static_cast<float>(elapsed_ticks);
    // A rate the 64 bits cannot hold is kept at their largest value.
    constexpr float kBeyond = 18446744073709551616.0f;
    return rate < kBeyond ? static_cast<u64>(rate) : ~0ull;
}

} // namespace

STATUS_CODE _DorvCalculateCurrentWireSpeed(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DIAG_STATS &stats = node->DiagsStats;
    stats.CurrentTimeStamp = ZelGetTimeStamp();
    DorvGetTotalBytesTransmitted(node, &stats.TotalBytesTransmitted);
    DorvGetTotalBytesReceived(node, &stats.TotalBytesReceived);
    stats.TotalMbps = 0;
    if (stats.CurrentTimeStamp == stats.PreviousTimeStamp)
        return ZEL_SUCCESS;
    const u64 elapsed = stats.CurrentTimeStamp - stats.PreviousTimeStamp;
    const u64 ticks_per_ms = ZelGetTimeStampsPerMillisecond();
    stats.TransmitBitsPerSecond =
        BytesPerSecond(ticks_per_ms, stats.TotalBytesTransmitted, stats.PreviousBytesTransmitted, elapsed) * 8;
    stats.TransmitMbps = stats.TransmitBitsPerSecond >> 20;
    stats.ReceiveBitsPerSecond =
        BytesPerSecond(ticks_per_ms, stats.TotalBytesReceived, stats.PreviousBytesReceived, elapsed) * 8;
    stats.ReceiveMbps = stats.ReceiveBitsPerSecond >> 20;
    stats.TotalMbps = stats.TransmitMbps + stats.ReceiveMbps;
    stats.PreviousBytesTransmitted = stats.TotalBytesTransmitted;
    stats.PreviousBytesReceived = stats.TotalBytesReceived;
    stats.PreviousTimeStamp = stats.CurrentTimeStamp;
    return ZEL_SUCCESS;
}
