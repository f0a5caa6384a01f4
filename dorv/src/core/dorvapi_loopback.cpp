// The public loopback test entry points: the six loopback tests with a
// caller's parameter record, the preconfigured loopback tests (the family's
// own first, else the generic test with the default record), the selection
// by preferred loopback mode, the extended and TSO variants and the external
// loopback test.
#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_traffic.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kLoopbackTestMask = 0x100000;
constexpr u32 kLoopbackErrorMask = 0x900000;
constexpr u32 kLoopbackEntryMask = 0x10000;
constexpr u8 kMacFlag = 0;
constexpr u8 kPhyFlag = 1;
constexpr u32 kTsoOffload = 0x2000;
constexpr u32 kAdvancedDescriptors = 1;

using T = _DORV_TEST_TABLE;
using LoopbackSlot = DorvTestMacLoopbackSlot;


// The lines and the slot of one loopback test with a parameter record.
struct LoopbackTest {
    const char *begin;
    const char *end;
    LoopbackSlot T::*slot;
};
constexpr LoopbackTest kMac = {"\nMAC Loopback Test Beginning\n", "MAC Loopback Test ending returning %08x - %s\n",
                               &T::TestMacLoopback};
constexpr LoopbackTest kPhy = {"\nPHY Loopback Test Beginning\n", "PHY Loopback Test ending returning %08x - %s\n",
                               &T::TestPhyLoopback};
constexpr LoopbackTest kPcsPhy = {"\nPCS PHY Loopback Test Beginning\n",
                                  "PCS PHY Loopback Test ending returning %08x - %s\n", &T::TestPcsPhyLoopback};
constexpr LoopbackTest kSwitch = {"\nSwitch Loopback Test Beginning\n",
                                  "Switch Loopback Test ending returning %08x - %s\n", &T::TestSwitchLoopback};

// The common road of a loopback test once the node is known: reset (unless
// told not to), the queues, the test status and statistics, the operation,
// and a verification failure overriding the operation's answer.
template <typename Operation>
STATUS_CODE RunPrepared(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS &parameters, Operation operation)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (parameters.DontResetAdapter != 1)
        ZelResetAdapter(handle);
    ZelSetCurrentTxQueue(handle, parameters.TxQueueNumber);
    ZelSetCurrentRxQueue(handle, parameters.RxQueueNumber);
    node->CurrentTestStatus = 1;
    if (parameters.ClearStatsCounts == 1)
        DorvClearAdapterStatistics(node);
    STATUS_CODE status = operation();
    if (parameters.VerifyReceiveData == 1 && node->DiagsStats.VerificationErrors != 0)
        status = DORV_VALIDATION_FAILED;
    node->CurrentTestStatus = 0;
    return status;
}

STATUS_CODE RunLoopbackTest(const LoopbackTest &test, _ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length,
                            u8 *data, _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    ZelMaskedDebugPrint(kLoopbackTestMask, "%s", test.begin);
    dorv::StoreStopWord(stop, 0);
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (node) {
        status = RunPrepared(node, parameters, [&] {
            const LoopbackSlot operation = node->TestTable.*test.slot;
            return operation ? operation(node, &parameters, settings, data_length, data, stop) : ZEL_NOT_IMPLEMENTED;
        });
    }
    ZelMaskedDebugPrint(kLoopbackTestMask, test.end, status, _DorvLookupStatusCodeString(status, nullptr));
    return status;
}

// The preconfigured tests refuse a missing stop word and one that already
// asks to stop, without touching the adapter.
bool LoopbackPreconfiguredArgumentsBad(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    return !node || !stop || dorv::StopRequested(stop);
}

bool PrefersPhyLoopback(const _ADAPTER_NODE *node)
{
    return node->PreferredLoopbackMode == 2 || node->PreferredLoopbackMode == 3;
}

// The family's preconfigured test; 0xC86A0003 when it has none.
template <auto Slot> STATUS_CODE FamilyPreconfigured(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop)
{
    return dorv::CallSlot<Slot>(node, phy_flag, stop);
}

} // namespace

STATUS_CODE DorvTestMacLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    return RunLoopbackTest(kMac, node, settings, data_length, data, stop, parameters);
}

STATUS_CODE DorvTestPhyLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    return RunLoopbackTest(kPhy, node, settings, data_length, data, stop, parameters);
}

STATUS_CODE DorvTestPcsPhyLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                   _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    return RunLoopbackTest(kPcsPhy, node, settings, data_length, data, stop, parameters);
}

STATUS_CODE DorvTestSwitchLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                   _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    return RunLoopbackTest(kSwitch, node, settings, data_length, data, stop, parameters);
}

STATUS_CODE DorvTestTcvrLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                 _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    dorv::StoreStopWord(stop, 0);
    if (!node) {
        ZelMaskedDebugPrint(kLoopbackEntryMask, "DorvTestTcvrLoopback Adapter node is invalid\n");
        return ZEL_INVALID_PARAMETER;
    }
    return RunPrepared(node, parameters, [&] {
        ZelMaskedDebugPrint(kLoopbackEntryMask, "Calling DorvFuncTestTcvrLoopback\n");
        return DORV_CALL_SLOT(node, TestTcvrLoopback, &parameters, settings, data_length, data, stop);
    });
}

STATUS_CODE DorvTestLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                             _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    dorv::StoreStopWord(stop, 0);
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 mode = settings ? settings->LoopbackMode : node->PreferredLoopbackMode;
    const STATUS_CODE status = RunPrepared(node, parameters, [&] {
        return DORV_CALL_SLOT(node, TestLoopback, &parameters, settings, data_length, data, stop, mode);
    });
    ZelMaskedDebugPrint(kLoopbackTestMask, "Loopback Test ending returning %08x - %s\n", status,
                        _DorvLookupStatusCodeString(status, nullptr));
    return status;
}

STATUS_CODE DorvPreconfiguredMacLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE own = FamilyPreconfigured<&T::PreconfiguredLoopbackTest>(node, kMacFlag, stop);
    if (own != ZEL_NOT_IMPLEMENTED)
        return own;
    ZelMaskedDebugPrint(kLoopbackTestMask, "Using generic preconfigured MAC loopback\n");
    return DorvTestMacLoopback(node, nullptr, 0, nullptr, stop, _DorvDefaultLoopbackParameters());
}

STATUS_CODE DorvPreconfiguredPhyLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE own = FamilyPreconfigured<&T::PreconfiguredLoopbackTest>(node, kPhyFlag, stop);
    if (own != ZEL_NOT_IMPLEMENTED)
        return own;
    ZelMaskedDebugPrint(kLoopbackTestMask, "Using generic preconfigured PHY loopback\n");
    // Fibre and other non-copper media loop in the transceiver.
    if (ZelGetMediaType(node->AdapterHandle) != 0)
        return DorvTestTcvrLoopback(node, nullptr, 0, nullptr, stop, _DorvDefaultLoopbackParameters());
    return DorvTestPhyLoopback(node, nullptr, 0, nullptr, stop, _DorvDefaultLoopbackParameters());
}

STATUS_CODE DorvPreconfiguredPcsPhyLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kLoopbackTestMask, "Using generic preconfigured PHY PCS loopback\n");
    return DorvTestPcsPhyLoopback(node, nullptr, 0, nullptr, stop, _DorvDefaultLoopbackParameters());
}

STATUS_CODE DorvPreconfiguredSwitchLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kLoopbackTestMask, "Using generic preconfigured Switch loopback\n");
    return DorvTestSwitchLoopback(node, nullptr, 0, nullptr, stop, _DorvDefaultLoopbackParameters());
}

STATUS_CODE DorvPreconfiguredLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (PrefersPhyLoopback(node))
        return DorvPreconfiguredPhyLoopbackTest(node, stop);
    if (node->PreferredLoopbackMode == 6) {
        ZelMaskedDebugPrint(kLoopbackTestMask, "And here comes the Switch loopback test...\n");
        return DorvPreconfiguredSwitchLoopbackTest(node, stop);
    }
    return DorvIsTestSupported(node, DORV_TEST_MAC_LOOPBACK) ? DorvPreconfiguredMacLoopbackTest(node, stop)
                                                             : ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE DorvPreconfiguredExtendedMacLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    return FamilyPreconfigured<&T::PreconfiguredExtendedLoopbackTest>(node, kMacFlag, stop);
}

STATUS_CODE DorvPreconfiguredExtendedPhyLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    return FamilyPreconfigured<&T::PreconfiguredExtendedLoopbackTest>(node, kPhyFlag, stop);
}

STATUS_CODE DorvPreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (PrefersPhyLoopback(node))
        return DorvPreconfiguredExtendedPhyLoopbackTest(node, stop);
    return DorvIsTestSupported(node, DORV_TEST_MAC_LOOPBACK) ? DorvPreconfiguredExtendedMacLoopbackTest(node, stop)
                                                             : ZEL_NOT_IMPLEMENTED;
}

namespace {

// An offload-mode switch's status as the TSO test judges it.
STATUS_CODE Switched(STATUS_CODE status)
{
    return status == ZEL_NOT_IMPLEMENTED ? ZEL_SUCCESS : status;
}

} // namespace

STATUS_CODE DorvPreconfiguredTsoTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (LoopbackPreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    // The loop runs without a reset of its own: a reset that did not come
    // through leaves the port as it was, and the test fails with it.
    const STATUS_CODE reset = ZelResetAdapter(handle);
    if (reset != ZEL_SUCCESS)
        return reset;
    _DORV_TXRX_PARAMETERS parameters = _DorvDefaultLoopbackParameters();
    parameters.MinRandomPacketSize = 64;
    ZelGetMaxPacketSize(handle, &parameters.MaxRandomPacketSize);
    parameters.EnableOffloads = kTsoOffload;
    parameters.PacketFormat = 0xFFFFFFFFFF060001ull;
    parameters.PacketVerifyPercentage = 0;
    parameters.DontResetAdapter = 1;
    const u32 saved = ZelGetOffloadMode(handle);
    // Segmentation that could not be switched on is not tested by the loop:
    // its status is the answer. The mode found is put back on every path,
    // and a mode that cannot be put back fails a loop that passed. A module
    // without an offload-mode operation has no mode to switch (it answers
    // not implemented): its loop runs as before.
    STATUS_CODE status = Switched(ZelSetOffloadMode(handle, kTsoOffload));
    if (status == ZEL_SUCCESS) {
        ZelSetTxDescriptorType(handle, kAdvancedDescriptors);
        status = DorvTestLoopback(node, nullptr, 0, nullptr, stop, parameters);
    }
    const STATUS_CODE restored = Switched(ZelSetOffloadMode(handle, saved));
    return status != ZEL_SUCCESS ? status : restored;
}

STATUS_CODE DorvTestExternalLoopback(_ADAPTER_NODE *node, void *test_parameter, char *text, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kLoopbackTestMask, "\nExternal Loopback Test Beginning\n");
    _DORV_EVENT local_stop = 0;
    _DORV_EVENT *event = stop ? stop : &local_stop;
    dorv::StoreStopWord(event, 0);
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (node) {
        node->CurrentTestStatus = 1;
        DorvClearAdapterStatistics(node);
        status = DORV_CALL_SLOT(node, ExternalLoopbackTest, test_parameter, text, event);
        node->CurrentTestStatus = 0;
    }
    ZelMaskedDebugPrint(kLoopbackTestMask, "External Loopback ending returning %08x - %s\n", status,
                        _DorvLookupStatusCodeString(status, nullptr));
    return status;
}

_DORV_TXRX_PARAMETERS _DorvDefaultLoopbackParameters()
{
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = 50000;
    p.PacketSize = 1008;
    p.MinRandomPacketSize = 100;
    p.MaxRandomPacketSize = 1024;
    p.HwStatErrorThreshold = 1;
    p.PacketFormat = 0xFFFFFFFFFF020001ull;
    p.PacketVerifyPercentage = 100;
    p.ClearStatsCounts = 1;
    p.StopOnDescWbError = 1;
    p.ConfirmEveryTransmit = 1;
    p.ContinueOnMissingPacket = 1;
    p.GenerateRandomPacketData = 1;
    p.GenerateRandomPayloadData = 1;
    p.GenerateRandomPacketSize = 1;
    p.StopOnHwStatError = 1;
    p.VerifyReceiveData = 1;
    return p;
}

STATUS_CODE _DorvRunLoopbackInMode(DorvFamilyLoop loop, _ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p,
                                   LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelClearAdapterStatistics(handle);
    ZelStartAdapter(handle);
    LINK_SETTINGS local = {};
    local.Size = sizeof(local);
    if (!settings) {
        ZelGetLinkSettings(handle, &local);
        settings = &local;
    }
    settings->LoopbackMode = mode;
    const STATUS_CODE status = loop(node, p, settings, data_length, data, stop);
    settings->LoopbackMode = 0;
    ZelResetLink(handle, settings, nullptr);
    ZelStopAdapter(handle);
    return status;
}

STATUS_CODE _DorvRunLockStepOverUnits(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u16 data_length, u8 *data,
                                      _DORV_EVENT *stop, const char *zero_line)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    STATUS_CODE status =
        _DorvGenericTestTransmitAndReceiveLockStep(node, p, node->PermanentNetAddress, data_length, data, stop);
    ZelDelayMilliseconds(5);
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    if (status == ZEL_SUCCESS && node->DiagsStats.PacketsSent == 0) {
        ZelMaskedDebugPrint(0x900000, "%s", zero_line);
        status = DORV_ZERO_PACKETS_SENT;
    }
    return status;
}

u32 _DorvLoopbackRestartLimit(u64 packets_to_send)
{
    const u32 low = (u32)packets_to_send;
    return low < 20000 ? 3 : low / 5000;
}

namespace {

// After a round that lost a packet: true to restart the adapter and go on.
bool WorthRestarting(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *stop, u64 previous,
                     const DORV_RESTART_LINES &lines)
{
    if (dorv::StopRequested(stop) || node->DiagsStats.PacketsSent <= previous + 1)
        return false;
    if (p->StopOnHwStatError == 1) {
        const u32 errors = ZelGetHwStatFailures(node->AdapterHandle);
        ZelMaskedDebugPrint(kLoopbackTestMask, "Errors: %d\n", errors);
        if (errors > p->HwStatErrorThreshold) {
            ZelMaskedDebugPrint(kLoopbackErrorMask, "%s", lines.hw_errors);
            return false;
        }
    }
    return true;
}

} // namespace

STATUS_CODE _DorvRunRestartingLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                       u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop,
                                       const DORV_RESTART_LINES &lines)
{
    const u32 limit = _DorvLoopbackRestartLimit(p->PacketsToSend);
    const u32 to_send = (u32)p->PacketsToSend;
    u64 previous = node->DiagsStats.PacketsSent;
    u32 restarts = 0;
    for (;;) {
        // The family's lock-step operation (the fillers install the
        // library's generic one).
        const STATUS_CODE round =
            DORV_CALL_SLOT(node, TestTransmitAndReceiveLockStep, p, destination, data_length, data, stop);
        if (round != DORV_PACKET_NOT_RECEIVED) {
            if (round == ZEL_SUCCESS && node->DiagsStats.PacketsSent == 0) {
                ZelMaskedDebugPrint(kLoopbackErrorMask, "%s", lines.zero_packets);
                return DORV_ZERO_PACKETS_SENT;
            }
            return round;
        }
        if (!WorthRestarting(node, p, stop, previous, lines))
            break;
        ZelMaskedDebugPrint(kLoopbackTestMask, lines.resetting, (u32)node->DiagsStats.PacketsSent);
        _DorvStartAdapterForTest(node, p, settings, 1);
        node->DiagsStats.PacketsSent = node->DiagsStats.PacketsReceived;
        if (++restarts > limit) {
            ZelMaskedDebugPrint(kLoopbackErrorMask, "%s", lines.too_many);
            break;
        }
        previous = node->DiagsStats.PacketsSent;
        // A run without a count (0) stops at its first restart: rounds that
        // went on would let a later stop answer a pass over the lost frame.
        if (to_send != 0xFFFFFFFFu && node->DiagsStats.PacketsSent >= to_send)
            break;
    }
    return DORV_PACKET_NOT_RECEIVED;
}

DorvPublicLoopback _DorvLoopbackForPhyFlag(_ADAPTER_NODE *node, u8 phy_flag)
{
    if (phy_flag != 1) {
        ZelMaskedDebugPrint(kLoopbackTestMask, "Running MAC loopback\n");
        return DorvTestMacLoopback;
    }
    if (ZelGetMediaType(node->AdapterHandle) != 0) {
        ZelMaskedDebugPrint(kLoopbackTestMask, "Running Transceiver loopback\n");
        return DorvTestTcvrLoopback;
    }
    ZelMaskedDebugPrint(kLoopbackTestMask, "Running PHY loopback\n");
    return DorvTestPhyLoopback;
}

STATUS_CODE _DorvRunPreconfiguredLoopback(_ADAPTER_NODE *node, u8 phy_flag, u8 tso, _DORV_EVENT *stop,
                                          DorvPreconfiguredRun run)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    LINK_SETTINGS saved = {};
    saved.Size = sizeof(saved);
    ZelGetLinkSettings(handle, &saved);
    STATUS_CODE status;
    if (tso) {
        status = DorvPreconfiguredTsoTest(node, stop);
        ZelMaskedDebugPrint(kLoopbackTestMask, "TSO test function returned %08x\n", status);
    } else {
        status = run(node, phy_flag, stop);
        ZelMaskedDebugPrint(kLoopbackTestMask, "Loopback function returned %08x\n", status);
    }
    ZelSetResetDelay(handle, 0);
    saved.LoopbackMode = 0;
    ZelResetLink(handle, &saved, nullptr);
    ZelStopAdapter(handle);
    return status;
}
