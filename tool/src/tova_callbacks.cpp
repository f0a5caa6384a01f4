// Abort check, time-out count and progress lines of the running tests.
#include "tova_callbacks.h"

#include <stdio.h>

#include "dorv.h"
#include "orvu.h"
#include "tova_print.h"
#include "tova_state.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

namespace {

constexpr u8 kEscape = 27;
constexpr u32 kStatusWaitingForLink = 2;
constexpr u32 kStatusSearchingResponder = 3;
constexpr u32 kStatusTransmitting = 7;

// A pending key is ESC.
bool EscapePending()
{
    KeyStroke key = {};
    return OrvuGetPendingKeyStroke(&key) == ORVU_SUCCESS && key.Code == kEscape;
}

void CheckForAbort()
{
    if (!EscapePending() && !OrvuWasCtrlBreakPressed())
        return;
    ZelDebugPrint("Aborting test - User has pressed the ESC key.\n");
    TovaSilentAwarePrintf("\nAttempting abort at user request...\n");
    Global_TestEvent = 1;
    Global_StopTesting = 1;
    OrvuResetCtrlBreak();
}

void CountTimeout()
{
    TOVA_TIMEOUT &timeout = Global_TimeoutStructure;
    if (!timeout.Enabled)
        return;
    timeout.ElapsedMs += TOVA_CALLBACK_INTERVAL_MS;
    if (timeout.ElapsedMs >= timeout.LimitMs) {
        timeout.Enabled = 0;
        timeout.Expired = 1;
        Global_TestEvent = 1;
    }
}

struct StatusText {
    u32 status;
    const char *text;
};

const StatusText kSendRespTexts[] = {
    {7, " Transmitting And Receiving...\n"}, {8, " Linking At 10 mbit...."},    {9, " Linking At 100 mbit..."},
    {10, " Linking At 1 gbit....."},         {11, " Linking At 2.5 gbit....."}, {12, " Linking At 5 gbit....."},
    {13, " Linking At 10 gbit...."},         {14, " Linking At 20 gbit....."},  {15, " Linking At 25 gbit....."},
    {16, " Linking At 40 gbit....."},        {17, " Linking At 50 gbit....."},  {18, " Linking At 100 gbit....."},
};

// 26 backspaces, the width of a network status text.
const char kNetworkErase[] = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
// 19 backspaces, the width of a responder activity text.
const char kResponderErase[] = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
static_assert(sizeof(kNetworkErase) == 27 && sizeof(kResponderErase) == 20, "erase widths match the texts");

} // namespace

void TovaTestCallBack(void *)
{
    CheckForAbort();
    CountTimeout();
}

void TovaNetworkTestCallBack(void *context)
{
    const u32 status = DorvGetCurrentTestStatus(static_cast<_ADAPTER_NODE *>(context));
    if (status != Global_LastNetworkStatus) {
        Global_LastNetworkStatus = status;
        if (status == kStatusTransmitting || status == kStatusSearchingResponder) {
            TovaSilentAwarePrintf("%s", Global_NetworkStatusOverwritable ? kNetworkErase : "\n");
            Global_NetworkStatusOverwritable = 1;
            TovaSilentAwarePrintf(status == kStatusTransmitting ? " Transmit and Receive....."
                                                                : " Searching for responder..");
        } else if (status == kStatusWaitingForLink && !Global_TestCallbackStart) {
            TovaSilentAwarePrintf(" Searching for link.......");
            Global_TestCallbackStart = 1;
            Global_NetworkStatusOverwritable = 0;
        }
    }
    CheckForAbort();
    CountTimeout();
}

void TovaTestSendRespCallBack(void *context)
{
    CheckForAbort();
    const u32 status = DorvGetCurrentTestStatus(static_cast<_ADAPTER_NODE *>(context));
    if (status == Global_LastSendRespStatus)
        return;
    for (const StatusText &text : kSendRespTexts) {
        if (text.status == status) {
            TovaSilentAwarePrintf("%s", text.text);
            Global_LastSendRespStatus = status;
            return;
        }
    }
}

void TovaResponderCallBack(void *context)
{
    _ADAPTER_NODE *node = static_cast<_ADAPTER_NODE *>(context);
    const _DIAG_STATS *stats = DorvGetDiagsStatsStruct(node);
    if (EscapePending())
        Global_TestEvent = 1;
    const u64 received = stats ? stats->PacketsReceived : 0;
    TovaSilentAwarePrintf("%s", kResponderErase);
    if (received > Global_LastResponderPackets) {
        TovaSilentAwarePrintf("Receiving packets  ");
    } else {
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ZelGetLinkState(DorvGetAdapterHandle(node), &state);
        TovaSilentAwarePrintf(state.LinkEstablished ? "Awaiting packets   " : "No Link            ");
    }
    fflush(stdout);
    Global_LastResponderPackets = received;
}

void TovaResetAndEnableTimeOut(u8 enable)
{
    if (Global_TimeoutCmdLineValue == 0)
        return;
    Global_TimeoutStructure.Expired = 0;
    Global_TimeoutStructure.Enabled = enable;
    Global_TimeoutStructure.ElapsedMs = 0;
    Global_TimeoutStructure.LimitMs = Global_TimeoutCmdLineValue * 1000;
    Global_TestEvent = 0;
}
