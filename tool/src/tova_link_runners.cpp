// The link and traffic runners: speed names, the external loopback test over
// the speeds the adapter can do (with the time-out armed around it), the
// network test with its status texts, the time-to-link test, the peer
// sender/responder test, and the responder mode.
#include <stdio.h>
#include <string.h>

#include "dorv_link.h"
#include "dorv_network.h"
#include "dorv_tests.h"
#include "dorv_txrx_tests.h"
#include "tova_callbacks.h"
#include "tova_diag_runners.h"
#include "tova_link_runners.h"
#include "tova_log.h"
#include "tova_print.h"
#include "tova_state.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

namespace {

// These test numbers serve twice: they are what TovaIsTestSupported and DorvPerformDiagnosticTest
// take, and what TovaLogError looks up in the text table of tova_log.cpp. Test 8, for example,
// finds "External Loopback test PASSED" there, so a number changed here must keep its row in that
// table.
constexpr u32 kTestExternalLoopback = 8;
constexpr u32 kTestLink = 11;
constexpr u32 kTestNetwork = 12;
// One value for the timer period, the default settle time after a timed call, and the interval
// handed to the diagnostic call.
constexpr u32 kIntervalMs = 250;
// From here on, the failure values are what the runners return to their caller, a separate set
// from the test numbers: 11 is a failed loopback here and the link test above.
constexpr u32 kExternalLoopbackFailed = 11;
constexpr u32 kNetworkFailed = 10;
// Returned for a speed the adapter family refuses, and also when the progress timer cannot be
// registered.
constexpr u32 kBadSpeed = 18;
constexpr u32 kNoLink = 22;
// Not a duration but the mark for "no link": the time-to-link runner presets it and compares the
// library's answer with it.
constexpr u32 kNoLinkTime = 0xFFFFFFFFu;
// Only a row number in the log's text table; the peer test asks no TovaIsTestSupported question
// with it.
constexpr u32 kPeerLogNumber = 69;
constexpr u32 kPeerFailed = 17;

constexpr u32 kFamilyGigabit = 0;
constexpr u32 kFamilyFastEthernet = 1;
constexpr u32 kFamilyTenGigabit = 3;
constexpr u32 kFamilyFortyGigabit = 5;
constexpr u32 kFamilyHundredGigabit = 7;
// The 40-gigabit device whose plug runs at 10 Gb/s only.
constexpr u16 kFortyGigabitTenOnlyDevice = 0x4E14;
// The speeds the 40-gigabit family's plug test runs at (100 Mb/s full
// duplex, 1, 2.5, 5, 10 and 40 Gb/s): a speed the port can link at but the
// test never runs (20 Gb/s, 100 Mb/s half duplex) is not named either.
constexpr u32 kFortyGigabitPlugSpeeds = 0x8 | 0x20 | 0x400 | 0x800 | 0x80 | 0x200;

// Shared by two tables that read the value differently: kSpeedNames compares it whole,
// kCannotLinkAt tests it as a bit mask.
struct SpeedName {
    u32 value;
    const char *name;
};

// Matched by equality, so a combination of speeds needs a row of its own. 0x2F and 0xAF have one;
// another combination such as 0x28 comes out as "Unknown".
const SpeedName kSpeedNames[] = {
    {0x1, "10 Mb Half Duplex"},    {0x2, "10 Mb Full Duplex"},    {0x4, "100 Mb Half Duplex"},
    {0x8, "100 Mb Full Duplex"},   {0x20, "1 Gb Full Duplex"},    {0x2F, "Default Speed"},
    {0xAF, "Default Speed"},       {0x80, "10 Gb Full Duplex"},   {0x100, "20 Gb Full Duplex"},
    {0x200, "40 Gb Full Duplex"},  {0x400, "2.5 Gb Full Duplex"}, {0x800, "5 Gb Full Duplex"},
    {0x1000, "25 Gb Full Duplex"}, {0x2000, "50 Gb Full Duplex"}, {0x4000, "100 Gb Full Duplex"},
};

// The external loopback speeds in the selection's order: capability bits,
// the text of the speeds line and the slot of the library's eleven counts.
struct LoopbackSpeed {
    // One shared bit is enough for the speed to run: a port with only 0x8 still runs the 0xC row.
    u32 bits;
    const char *text;
    u32 slot;
};

// The row index is also the index into ExternalLoopbackCounts, so the order is fixed by the
// selection. The slot differs from the index from the fifth row on: 10000 is row 4 but slot 5,
// because no row fills slot 4.
const LoopbackSpeed kLoopbackSpeeds[] = {
    {0x3, " 10,", 0},       {0xC, " 100,", 1},        {0x20, " 1000,", 2},    {0x400, " 2500,", 3},
    {0x80, " 10000,", 5},   {0x100, " 20000,", 6},    {0x1000, " 25000,", 7}, {0x200, " 40000,", 8},
    {0x2000, " 50000,", 9}, {0x4000, " 100000,", 10},
};
// Checks the number of rows only, not their order. The speeds line below also has exactly ten %s
// fields, so a new row needs a new field there.
static_assert(sizeof(kLoopbackSpeeds) / sizeof(kLoopbackSpeeds[0]) == TOVA_EXTLB_SPEEDS, "one a count");

// Where the adapter cannot link, first match of the advertised value.
const SpeedName kCannotLinkAt[] = {
    {0x4000, "100 Gbps \n"}, {0x2000, "50 Gbps \n"}, {0x200, "40 Gbps \n"}, {0x1000, "25 Gbps \n"},
    {0x100, "20 Gbps \n"},   {0xC0, "10 Gbps \n"},   {0x800, "5 Gbps \n"},  {0x400, "2.5 Gbps \n"},
    {0x30, "1 Gbps \n"},     {0xC, "100 Mbps  \n"},  {0x3, "10 Mbps \n"},
};

// The capabilities the plug can be run at on this adapter; false (after the
// failure is reported) when the module's plug cannot be read.
bool LoopbackCapabilities(_ADAPTER_NODE *node, u32 card, u32 *capabilities)
{
    // The result is a mask that the caller ANDs with each row of kLoopbackSpeeds. Families without
    // a branch below keep what the library reported.
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
    // When the capabilities cannot be read, every bit of the low 16 is assumed and the family
    // rules below do the narrowing. On the 40-gigabit family that leaves 0xFFFF & 0xEA8 = 0xEA8.
    if (ZelGetLinkCapabilities(handle, capabilities) != ZEL_SUCCESS)
        *capabilities = 0xFFFF;
    const u32 family = ZelGetAdapterFamily(handle);
    // With media type 0 and 10 Gb/s on offer, the slower speeds are dropped and only 10 Gb/s is
    // run.
    if (family == kFamilyTenGigabit && ZelGetMediaType(handle) == 0 && (*capabilities & 0x80)) {
        *capabilities = 0x80;
    } else if (family == kFamilyHundredGigabit) {
        // Here the plug itself decides. 1 Gb/s is dropped in either case and 10 Gb/s only when the
        // byte read is 0x11: a mask of 0xFFFF becomes 0xFF5F with that plug and 0xFFDF with
        // another.
        u8 plug = 0;
        if (ZelReadI2CEeprom8(handle, 0, &plug) != ZEL_SUCCESS) {
            TovaSilentAwarePrintf("Could not read dongle type...\n");
            TovaLogError(kTestExternalLoopback, card, 0);
            return false;
        }
        if (plug == 0x11)
            *capabilities &= ~0x80u;
        *capabilities &= ~0x20u;
    } else if (family == kFamilyFortyGigabit) {
        // The single-speed device is told apart by its device id. If the device information cannot
        // be read, the port is treated like the rest of its family.
        ZEL_DEVICE device = {};
        if (ZelGetDeviceInformation(node->DeviceLocation, &device) == ZEL_SUCCESS &&
            device.DeviceId == kFortyGigabitTenOnlyDevice)
            *capabilities = 0x80;
        else
            *capabilities &= kFortyGigabitPlugSpeeds;
    }
    return true;
}

void LogResultText()
{
    // Needs the full log: in error-log mode Global_LogFileFlag is 0 and the detail text is not
    // written by this function. An empty message is skipped because TovaLogPrintf counts zero
    // characters written as an error.
    if (Global_LogFileFlag && Global_ErrorMessage[0])
        TovaLogPrintf("%s", Global_ErrorMessage);
}

// The fastest speed of `value` in the cannot-link table, or null.
const char *CannotLinkAt(u32 value)
{
    // The table runs from fastest to slowest, not by bit value (0x200 stands before 0x1000), so
    // the first hit is the fastest speed. 0xAF stops at the 0xC0 row and gives "10 Gbps", 0x2F at
    // the 0x30 row and gives "1 Gbps"; 0 matches nothing. The texts carry their own line end.
    for (const SpeedName &speed : kCannotLinkAt)
        if (value & speed.value)
            return speed.name;
    return nullptr;
}

void PrintNetworkFailure(_ADAPTER_NODE *node, STATUS_CODE status, const LINK_SETTINGS &settings)
{
    switch (status) {
    case 0x486B7001u:
        TovaSilentAwarePrintf(" -No responder was found\n");
        break;
    case 0x486B701Au:
        TovaSilentAwarePrintf(" -Data verification error (packet corruption or unexpected packet)\n");
        break;
    case 0xC86A2008u:
        // This status alone does not tell a port with no link from one that fails only at the
        // asked speed, so link is tested again: without it the first text is printed, with it the
        // asked speed is named.
        if (DorvTestForLink(node, &Global_TestEvent) != ZEL_SUCCESS) {
            TovaSilentAwarePrintf(" -The adapter did not have link\n");
            break;
        }
        TovaSilentAwarePrintf(" -The adapter can not link at ");
        if (const char *name = CannotLinkAt(settings.AutoNegAdvertisedSpeedDuplex))
            TovaSilentAwarePrintf("%s", name);
        break;
    case 0xC86B7014u: {
        // The statistics pointer may be null, in which case both counts print as 0.
        const _DIAG_STATS *stats = DorvGetDiagsStatsStruct(node);
        TovaSilentAwarePrintf(" -Too many sent packets were missing and not received.\n");
        TovaSilentAwarePrintf("  Sent %d packets\n", stats ? (int)stats->PacketsSent : 0);
        TovaSilentAwarePrintf("  Received %d packets\n", stats ? (int)stats->PacketsReceived : 0);
        break;
    }
    default:
        TovaSilentAwarePrintf(" -Unknown error with code %x\n", status);
        break;
    }
}

// Runs a library call with a progress callback on the access layer's timer,
// then waits `settle_ms` for the last callback to pass; false (reported)
// when the timer cannot take it and `required`, in which case the call does
// not run.
template <typename Call>
bool WithTimerCallback(void (*callback)(void *), void *context, Call call, u32 settle_ms = kIntervalMs,
                       bool required = true)
{
    // The period is passed by address and so needs a variable. The callback and its context must
    // stay valid until the settle delay has passed, since a callback may still be running after it
    // is unregistered.
    u32 period = kIntervalMs;
    u32 id = 0;
    // If registration fails and the callback is optional, the call still runs, nothing is
    // unregistered and the delay is kept.
    const bool registered = ZelRegisterTimerCallback(callback, &period, context, &id) == ZEL_SUCCESS;
    if (!registered && required) {
        ZelDebugPrint("Failed in the ZelRegisterTimerCallback function\n");
        TovaSilentAwarePrintf("Failed in the ZelRegisterTimerCallback function\n");
        return false;
    }
    call();
    if (registered)
        ZelUnregisterTimerCallback(id);
    ZelDelayMilliseconds(settle_ms);
    return true;
}

// A port that can run the copper speeds: a 100-megabit device, or a gigabit
// one with copper media.
bool CopperCapable(_ADAPTER_NODE *node)
{
    // Reads DeviceInfo as a PCI_DEVICE, so that data must begin with one. A 100-megabit device
    // needs no media check; a gigabit one counts only when its media type is 0.
    const auto *header = reinterpret_cast<const PCI_DEVICE *>(node->DeviceInfo);
    if (ZelIsQel100Device(header))
        return true;
    return ZelIsQel1000Device(header) && ZelGetMediaType(DorvGetAdapterHandle(node)) == 0;
}

} // namespace

void GetSpeedDuplexString(_ADAPTER_NODE *, const LINK_SETTINGS *settings, char *text)
{
    // With either pointer null the buffer is left untouched. Otherwise it must hold
    // TOVA_SPEED_TEXT_SIZE bytes, 24, which fits the longest names of 18 characters with their
    // terminator.
    if (!settings || !text)
        return;
    // Only the field in use is looked at: the advertised mask with auto-negotiation on, the forced
    // speed with it off.
    const u32 value = settings->AutoNegEnabled ? settings->AutoNegAdvertisedSpeedDuplex : settings->ForcedSpeedDuplex;
    for (const SpeedName &speed : kSpeedNames) {
        if (speed.value == value) {
            snprintf(text, TOVA_SPEED_TEXT_SIZE, "%s", speed.name);
            return;
        }
    }
    snprintf(text, TOVA_SPEED_TEXT_SIZE, "Unknown");
    ZelDebugPrint("Unknown speed %x\n", value);
}

u32 TovaRunExternalLoopbackTest(_ADAPTER_NODE *node, const TOVA_TEST_SELECTION *selection, u32 card)
{
    // An unsupported test returns 0 like a passed one, without printing or logging a result.
    if (!TovaIsTestSupported(node, kTestExternalLoopback))
        return 0;
    u32 capabilities = 0;
    // The helper has already printed and logged the reason, so only the failure code is passed up.
    if (!LoopbackCapabilities(node, card, &capabilities))
        return kExternalLoopbackFailed;
    u32 counts[11] = {};
    const char *texts[TOVA_EXTLB_SPEEDS];
    bool any = false;
    for (u32 i = 0; i < TOVA_EXTLB_SPEEDS; i++) {
        const LoopbackSpeed &speed = kLoopbackSpeeds[i];
        // A speed runs when the user asked for it with a nonzero count and the port or plug can do
        // it. Speeds asked for but not possible are left out without a message, as long as another
        // one runs.
        const bool runs = selection->ExternalLoopbackCounts[i] != 0 && (capabilities & speed.bits);
        texts[i] = runs ? speed.text : "";
        if (runs) {
            counts[speed.slot] = selection->ExternalLoopbackCounts[i];
            any = true;
        }
    }
    // Cleared before the test, because the log takes this buffer as the failure text of test 8 and
    // text from an earlier test would otherwise be written for this one.
    Global_ErrorMessage[0] = '\0';
    // No speed left to run counts as a failure, not as a skipped test; the library is not called
    // and the time-out is not armed.
    if (!any) {
        TovaLogError(kTestExternalLoopback, card, 0);
        TovaSilentAwarePrintf("FAILED\n");
        LogResultText();
        if (Global_PrintDiagStats == 1)
            PrintDiagStats(node);
        return kExternalLoopbackFailed;
    }
    // Skipped speeds contribute empty strings, so a run at 1 and 10 Gb/s prints "at speeds: 1000,
    // 10000,...".
    TovaSilentAwarePrintf("External Loopback Test at speeds:%s%s%s%s%s%s%s%s%s%s...", texts[0], texts[1], texts[2],
                          texts[3], texts[4], texts[5], texts[6], texts[7], texts[8], texts[9]);
    TovaResetAndEnableTimeOut(1);
    const STATUS_CODE status = DorvPerformDiagnosticTest(node, TovaTestCallBack, kIntervalMs, kTestExternalLoopback,
                                                         &Global_TestEvent, counts, Global_ErrorMessage);
    // Copied before the next call disarms the time-out, so the message below does not depend on
    // what that call leaves in the structure.
    const bool timed_out = Global_TimeoutStructure.Expired;
    TovaResetAndEnableTimeOut(0);
    u32 code = 0;
    if (status != ZEL_SUCCESS) {
        TovaLogError(kTestExternalLoopback, card, 0);
        LogResultText();
        TovaSilentAwarePrintf("FAILED\n");
        if (timed_out)
            TovaSilentAwarePrintf("Time out occurred, aborting this test...\n");
        else
            TovaSilentAwarePrintf("%s", Global_ErrorMessage);
        code = kExternalLoopbackFailed;
    } else {
        TovaLogError(kTestExternalLoopback, card, 1);
        TovaSilentAwarePrintf("PASSED\n");
        // A passed test may leave a text as well; it is shown and, with the full log on, written
        // after the result line.
        if (Global_ErrorMessage[0]) {
            TovaSilentAwarePrintf("%s", Global_ErrorMessage);
            LogResultText();
        }
    }
    if (Global_PrintDiagStats == 1)
        PrintDiagStats(node);
    return code;
}

u32 TovaRunNetworkTest(_ADAPTER_NODE *node, u32 card, LINK_SETTINGS *settings)
{
    if (!TovaIsTestSupported(node, kTestNetwork))
        return 0;
    TovaSilentAwarePrintf("Network Test\n");
    char speed[TOVA_SPEED_TEXT_SIZE];
    GetSpeedDuplexString(node, settings, speed);
    const char *mode = settings->AutoNegEnabled ? "AutoNeg" : "Forced";
    const u32 family = ZelGetAdapterFamily(DorvGetAdapterHandle(node));
    const u32 advertised = settings->AutoNegAdvertisedSpeedDuplex;
    // Only a value equal to one of these speeds is refused. A mask that merely includes one, such
    // as 0xAF, goes on to the test. A refusal returns 18 and writes no log line.
    if (family == kFamilyGigabit && (advertised == 0x80 || advertised == 0x40)) {
        TovaSilentAwarePrintf("-ABORTED %s Speed at %s not supported on Gigabit Adapters\n", mode, speed);
        return kBadSpeed;
    }
    if (family == kFamilyFastEthernet &&
        (advertised == 0x10 || advertised == 0x20 || advertised == 0x40 || advertised == 0x80)) {
        TovaSilentAwarePrintf("-ABORTED %s Speed at %s not supported on 10/100 adapters\n", mode, speed);
        return kBadSpeed;
    }
    Global_TestCallbackStart = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    // The lambda stores its result by reference, and status is read only if the call ran: when the
    // timer is refused the function leaves here, so the initial ZEL_SUCCESS is never taken for a
    // pass.
    if (!WithTimerCallback(TovaNetworkTestCallBack, node,
                           [&] { status = DorvPreconfiguredNetworkTest(node, settings, &Global_TestEvent); }))
        return kBadSpeed;
    TovaSilentAwarePrintf("\n");
    if (status == ZEL_SUCCESS) {
        TovaLogError(kTestNetwork, card, 1);
        TovaSilentAwarePrintf(" -Packets successfully received and validated\n");
        TovaSilentAwarePrintf(" -PASSED\n");
        return 0;
    }
    TovaLogError(kTestNetwork, card, 0);
    PrintNetworkFailure(node, status, *settings);
    TovaSilentAwarePrintf(" -FAILED\n");
    return kNetworkFailed;
}

u32 TovaRunTimeToLinkTest(_ADAPTER_NODE *node, u32 card, LINK_SETTINGS *settings)
{
    // Returns 0 for a pass or an unsupported test, 1 when stopped, 18 when the timer is refused
    // and 22 when no link came up.
    if (!TovaIsTestSupported(node, kTestLink))
        return 0;
    char speed[TOVA_SPEED_TEXT_SIZE];
    GetSpeedDuplexString(node, settings, speed);
    TovaSilentAwarePrintf("\nTTL Test\n");
    TovaSilentAwarePrintf(settings->AutoNegEnabled ? "Auto-negotiating speed at: %s" : "Forcing speed at: %s", speed);
    // The test stops on a word of its own, not on the callbacks' stop word.
    _DORV_EVENT stop = 0;
    u32 milliseconds = kNoLinkTime;
    if (!WithTimerCallback(TovaTestCallBack, node, [&] { milliseconds = DorvTestTimeToLink(node, settings, &stop); }))
        return kBadSpeed;
    // Comes before the result is judged, so a stopped test is logged neither as passed nor as
    // failed.
    if (Global_TestEvent == 1)
        return 1;
    if (milliseconds == kNoLinkTime) {
        TovaLogError(kTestLink, card, 0);
        TovaSilentAwarePrintf(" FAILED\n");
        TovaSilentAwarePrintf("Could not establish link\n");
        // The test asked for one speed (the fastest the port can do unless
        // the command line chose one): a partner that links only below it
        // leaves the port without link here, while the link test, which
        // takes any speed, passes. The line says which speed was tried.
        const u32 asked = settings->AutoNegEnabled ? settings->AutoNegAdvertisedSpeedDuplex : settings->ForcedSpeedDuplex;
        if (const char *name = CannotLinkAt(asked))
            TovaSilentAwarePrintf(" -The adapter can not link at %s", name);
        return kNoLink;
    }
    TovaLogError(kTestLink, card, 1);
    TovaSilentAwarePrintf(" PASSED\n");
    TovaSilentAwarePrintf("Link established in %d ms\n", milliseconds);
    return 0;
}

u32 TovaRunPeerSenderResponderTest(const TOVA_TEST_SELECTION *selection)
{
    if (ZelIsDriverlessMode() == 1) {
        TovaSilentAwarePrintf("Peer Sender/Responder Test...UNSUPPORTED\n");
        return 0;
    }
    TovaSilentAwarePrintf("Peer Sender/Responder Test\n");
    // Cards are numbered from 1 in messages and in the log: sender index 0 is card 1.
    const u32 card = selection->SenderIndex + 1;
    // Preset to an error, so a selection lacking either adapter skips the test and ends in the
    // failure branch with this status described.
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (selection->SenderAdapter && selection->ResponderAdapter) {
        _ADAPTER_NODE *sender = &selection->SenderAdapter->Node;
        // The location is copied, so the library gets a pointer to this local and not to the
        // responder's own structure.
        DEVICE_LOCATION responder = *DorvGetDeviceLocationStruct(&selection->ResponderAdapter->Node);
        // A stop left over from an earlier test would otherwise end this one or be reported as a
        // user abort below.
        Global_TestEvent = 0;
        // The progress callback only reports; the test runs without it.
        WithTimerCallback(
            TovaTestSendRespCallBack, sender,
            [&] { status = DorvTestPeerSenderResponder(sender, &responder, &Global_TestEvent); }, 2 * kIntervalMs,
            false);
        // Looked at before the status: an aborted test returns 0 and is not logged, whatever the
        // library returned.
        if (Global_TestEvent == 1) {
            TovaSilentAwarePrintf("INTERRUPTED - User aborted test.\n");
            return 0;
        }
    }
    if (status == ZEL_SUCCESS) {
        if (Global_Verbose == 1)
            TovaSilentAwarePrintf("CARD%d_PASSED!\n", (int)card);
        else
            TovaSilentAwarePrintf("PASSED!\n");
        return 0;
    }
    if (Global_Verbose == 1)
        TovaSilentAwarePrintf("CARD%d_FAILED\n", (int)card);
    else
        TovaSilentAwarePrintf("FAILED\n");
    TovaSilentAwarePrintf("Error: %s\n", ZelGetStatusCodeDescription(status));
    TovaLogError(kPeerLogNumber, card, 0);
    return kPeerFailed;
}

u32 _TovaFillPossibleSpeedArray(_ADAPTER_NODE *sender, _ADAPTER_NODE *responder, u8 *speeds)
{
    // Both ends must be able to run copper speeds; a null adapter on either side counts as not
    // able.
    const bool copper = sender && responder && CopperCapable(sender) && CopperCapable(responder);
    // A caller may pass null to learn only the count. Otherwise the array needs four bytes. The
    // result is the number of ones: two copper ports give 1, 1, 0, 1 and 3; another pair gives 0,
    // 0, 0, 1 and 1.
    if (speeds) {
        speeds[0] = copper ? 1 : 0;
        speeds[1] = copper ? 1 : 0;
        speeds[2] = 0;
        speeds[3] = 1;
    }
    return copper ? 3 : 1;
}

void TovaSetUpAsResponder(_ADAPTER_NODE *node)
{
    Global_TestEvent = 0;
    // Refused before the callback is registered, so this early return has nothing to undo.
    if (ZelIsDriverlessMode() == 1) {
        TovaSilentAwarePrintf("Responder is not supported in driverless mode, aborting \n");
        return;
    }
    DorvClearAdapterStatistics(node);
    DorvRegisterTxRxCallback(node, TovaResponderCallBack, 500, node);
    TovaSilentAwarePrintf("Waiting for packets");
    // The text has no line end, so a buffered terminal would not show it until later, after the
    // waiting had begun.
    fflush(stdout);
    _DORV_TXRX_PARAMETERS parameters;
    memset(&parameters, 0, sizeof(parameters));
    // Neither packet count sets an end to the run; the library is given Global_TestEvent as the
    // word to stop on.
    parameters.PacketCountLimit = DORV_NO_PACKET_LIMIT;
    parameters.PacketsToSend = DORV_NO_PACKET_LIMIT;
    parameters.PacketSize = 1008;
    parameters.PacketFormat = DORV_DEFAULT_PACKET_FORMAT;
    parameters.ClearStatsCounts = 1;
    parameters.TxPacketPacingDisabled = 1;
    parameters.SmartEchoDisabled = 0;
    parameters.VerifyReceiveData = 0;
    // Only an unimplemented responder is reported; other results end the mode without a message.
    // The callback is removed in every case.
    if (DorvTestResponder(node, nullptr, &Global_TestEvent, parameters) == ZEL_NOT_IMPLEMENTED)
        TovaSilentAwarePrintf("\nResponder is not supported by current adapter configuration, e.g NPAR is enabled.\n");
    DorvUnregisterTxRxCallback(node);
    TovaSilentAwarePrintf("\n");
}
