// The Energy Efficient Ethernet test: the link must be in low-power idle
// before traffic, leave it while traffic runs (watched from the progress
// callback every 250 ms, for at most 30 s) and be back in it afterwards;
// traffic that failed is the answer. The EEE support state found at the start
// is put back on every path once it could be read.
#include "dorv_power_tests.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_tests.h"
#include "dorv_txrx_tests.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

namespace {

constexpr u32 kEeeTestLogMask = 0x800000;
constexpr u32 kNoLpi = 0xC86B8022u;
constexpr u32 kCallbackMs = 250;
constexpr u64 kLongestTrafficMs = 30000;
constexpr u32 kLpiState = 7, kForcedAutoneg = 5;

// Whether EEE support is on (all three of its bits); a bit that cannot be
// read is the answer, with no state.
STATUS_CODE ReadSupport(ADAPTER_HANDLE handle, bool *on)
{
    *on = true;
    for (u32 parameter = 1; parameter <= 3; parameter++) {
        u32 value = 0;
        if (const STATUS_CODE read = ZelGetEeeParameter(handle, parameter, &value); read != ZEL_SUCCESS)
            return read;
        if (value == 0)
            *on = false;
    }
    return ZEL_SUCCESS;
}

// The low-power-idle state; false with a read that failed.
bool ReadLowPowerIdle(ADAPTER_HANDLE handle, bool *idle)
{
    u32 state = 0;
    if (ZelGetEeeParameter(handle, kLpiState, &state) != ZEL_SUCCESS)
        return false;
    *idle = state != 0;
    return true;
}

// In low-power idle, a state that cannot be read counting as not in it.
bool InLowPowerIdle(ADAPTER_HANDLE handle)
{
    bool idle = false;
    return ReadLowPowerIdle(handle, &idle) && idle;
}

} // namespace

void _DorvEeeTestCallback(void *context)
{
    auto *record = static_cast<_DORV_EEE_CALLBACK_RECORD *>(context);
    if (!record || !record->Node)
        return;
    ZelMaskedDebugPrint(kEeeTestLogMask, "DorvEeeTestCallback: Running the EEE test callback.\n");
    record->ElapsedMs += record->Node->CallbackInterval;
    if (record->ElapsedMs > kLongestTrafficMs) {
        ZelMaskedDebugPrint(kEeeTestLogMask, "DorvEeeTestCallback: Error, test took too much time.\n");
        dorv::StoreStopWord(record->Stop, 1);
        if (record->Result)
            *record->Result = kNoLpi;
        record->StopRequested = 1;
    }
    // Traffic takes the link out of low-power idle: that is what was awaited.
    // A state that cannot be read is not that: the traffic goes on and the
    // next interval reads again.
    bool idle = true;
    if (ReadLowPowerIdle(record->Node->AdapterHandle, &idle) && !idle) {
        dorv::StoreStopWord(record->Stop, 1);
        record->StopRequested = 1;
    }
}

STATUS_CODE _DorvGenericTestEee(_ADAPTER_NODE *node, LINK_SETTINGS *link_settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Running the EEE Test\n");
    // The support state found is put back at the end: one that cannot be
    // read would be put back as off. The test ends before it changes anything.
    bool support_was_on = false;
    if (const STATUS_CODE read = ReadSupport(handle, &support_was_on); read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Error, the EEE support state cannot be read.\n");
        return read;
    }
    ZelResetAdapter(handle);
    LINK_SETTINGS own = {};
    LINK_SETTINGS *settings = link_settings;
    if (!settings) {
        own.Size = sizeof(own);
        ZelGetLinkSettings(handle, &own);
        ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Setting the PHY loopback.\n");
        own.LoopbackMode = 2;
        settings = &own;
    }
    ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Setting the default values in the EEE Setup register.\n");
    ZelSetEeeParametersDefaults(handle);
    ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Enabling the EEE support.\n");
    ZelSetEeeSupport(handle, 1);

    STATUS_CODE result = ZEL_SUCCESS;
    _DORV_TXRX_PARAMETERS start = {};
    const u8 start_failed = _DorvStartAdapterForTest(node, &start, settings, 1);
    if (start_failed) {
        result = start_failed;
        ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Error, adapter did not start. Status code %d.\n",
                            (int)result);
    } else {
        const bool forced = settings->LoopbackMode == 2 || settings->LoopbackMode == 4;
        if (forced) {
            ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Forcing the EEE autoneg.\n");
            ZelSetEeeParameter(handle, kForcedAutoneg, 1);
        }
        ZelDelayMilliseconds(1000);
        ZelDelayMicroseconds(100);
        if (!InLowPowerIdle(handle)) {
            result = kNoLpi;
            ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Error, no LPI state before transmit.\n");
        }
        // Without a caller's stop word the callback still needs one to end the traffic.
        _DORV_EVENT own_stop = 0;
        if (!stop)
            stop = &own_stop;
        _DORV_EEE_CALLBACK_RECORD record = {node, stop, &result, 0, 0};
        DorvRegisterTxRxCallback(node, _DorvEeeTestCallback, kCallbackMs, &record);
        _DORV_TXRX_PARAMETERS traffic = {};
        traffic.PacketsToSend = 0xFFFFFFFFull;
        traffic.PacketFormat = 0xFFFFFFFFFF020000ull;
        traffic.DontResetAdapter = 1;
        // Traffic that failed never took the link out of idle: a test passed
        // over it would have seen idle before and after and nothing between.
        // Its failure is the answer when nothing failed before it.
        const STATUS_CODE traffic_status =
            DorvTestTransmitAndReceive(node, settings, nullptr, 0, nullptr, stop, traffic);
        if (traffic_status != ZEL_SUCCESS && result == ZEL_SUCCESS) {
            result = traffic_status;
            ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Error, the traffic did not run: %s\n",
                                ZelGetStatusCodeDescription(traffic_status));
        }
        if (record.StopRequested)
            dorv::StoreStopWord(stop, 0);
        ZelDelayMicroseconds(500);
        if (!InLowPowerIdle(handle)) {
            result = kNoLpi;
            ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Error, no LPI state after transmit.\n");
        }
        DorvUnregisterTxRxCallback(node);
        if (forced) {
            ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Disabling the EEE autoneg.\n");
            ZelSetEeeParameter(handle, kForcedAutoneg, 0);
        }
        ZelStopAdapter(handle);
    }
    ZelMaskedDebugPrint(kEeeTestLogMask, "DorvGenericTestEee: Restoring initial state of EEE support.\n");
    ZelSetEeeSupport(handle, support_was_on ? 1 : 0);
    return result;
}
