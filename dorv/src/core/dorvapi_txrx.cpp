// The transmit and receive entry points: the queue-based frame around the
// family's traffic operations, the blast test, multi-queue receive, the
// bit-error runs with their link settings per speed code, the peer,
// dual-adapter and multi-adapter tests, the virtual-function traffic test
// and the time-synchronisation loop.
#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_pair_tests.h"
#include "dorv_txrx_tests.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kTxrxEntryMask = 0x10000;
constexpr u32 kTxrxTestMask = 0x100000;
constexpr u32 kTxrxTransmitMask = 0x18;
constexpr u32 kResetMask = 0x800;
constexpr u32 kUserDataPattern = 3;
constexpr u64 kBerFormat = 0xFFFFFFFFFF010001ull;
constexpr u64 kPeerFormat = 0xFFFFFFFFFF020001ull;
constexpr u32 kBerPacketSize = 1024;
constexpr u32 kRandomMin = 64;
constexpr u32 kRandomMax = 1500;

using T = _DORV_TEST_TABLE;

bool UserDataWithout(const _DORV_TXRX_PARAMETERS &p, const void *data, u32 length)
{
    return (p.PacketFormat & 0xFFFF) == kUserDataPattern && (!data || length == 0);
}

// An operation run with the node's status at 1 while it runs.
template <auto Slot, typename... Args> STATUS_CODE RunSlot(_ADAPTER_NODE *node, Args... args)
{
    node->CurrentTestStatus = 1;
    const STATUS_CODE status = dorv::CallSlot<Slot>(node, args...);
    node->CurrentTestStatus = 0;
    return status;
}

void SetQueues(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS &p, bool transmit)
{
    if (transmit)
        ZelSetCurrentTxQueue(node->AdapterHandle, p.TxQueueNumber);
    ZelSetCurrentRxQueue(node->AdapterHandle, p.RxQueueNumber);
}

// A parameter record from the access layer's allocator, freed with the
// object.
struct Record {
    explicit Record(u8 initialise) : p(DorvAllocateTxrxParametersStructure(initialise)) {}
    ~Record()
    {
        if (p)
            ZelFreeMemory(p);
    }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    _DORV_TXRX_PARAMETERS *p;
};

// The node's link settings as they are now, the adapter reset.
LINK_SETTINGS CurrentSettingsAfterReset(_ADAPTER_NODE *node)
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(node->AdapterHandle, &settings);
    ZelResetAdapter(node->AdapterHandle);
    return settings;
}

// The link settings and pacing of a plain bit-error run by speed code. The
// receiver takes the code it is given: forcing another mode than the
// transmitter advertises would keep the pair from linking.
void BerSettings(u32 speed, bool transmit, LINK_SETTINGS *s, _DORV_TXRX_PARAMETERS *p)
{
    s->AutoNegEnabled = 1;
    s->ForcedSpeedDuplex = 0;
    switch (speed) {
    case 1:
    case 2:
        s->AutoNegEnabled = 0;
        s->AutoNegAdvertisedSpeedDuplex = speed;
        s->ForcedSpeedDuplex = speed;
        if (transmit)
            p->PacketPacingMicrosecondValue = 500;
        break;
    case 4:
    case 8:
        // The sender keeps its code; a receiver listens at 100 Mb/s half duplex.
        if (transmit) {
            s->AutoNegAdvertisedSpeedDuplex = speed;
            p->PacketPacingMicrosecondValue = 300;
        } else {
            s->AutoNegAdvertisedSpeedDuplex = s->ForcedSpeedDuplex = 4;
        }
        break;
    case 16:
        if (!transmit)
            s->AutoNegAdvertisedSpeedDuplex = s->ForcedSpeedDuplex = 32;
        break;
    case 32:
    case 1024:
        s->AutoNegAdvertisedSpeedDuplex = speed;
        if (transmit)
            p->PacketPacingMicrosecondValue = 2;
        else
            s->ForcedSpeedDuplex = speed;
        break;
    default:
        break;
    }
}

template <auto Slot>
STATUS_CODE RunBer(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop, bool transmit)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    LINK_SETTINGS settings = CurrentSettingsAfterReset(node);
    Record record(0);
    if (!record.p)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS *p = record.p;
    if (transmit) {
        p->PacketsToSend = packets;
        p->PacketSize = kBerPacketSize;
        p->PacketFormat = kBerFormat;
        p->GenerateRandomPacketData = 1;
    } else {
        p->PacketsToReceive = packets;
    }
    BerSettings(speed, transmit, &settings, p);
    return RunSlot<Slot>(node, &settings, p, stop);
}

// The smart pair's record and link: autonegotiation advertising the code.
template <typename Run> STATUS_CODE RunSmartBer(_ADAPTER_NODE *node, u32 speed, bool transmit, Run run)
{
    Record record(0);
    if (!record.p)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS *p = record.p;
    p->PacketSize = kBerPacketSize;
    p->PacketFormat = kBerFormat;
    p->GenerateRandomPacketData = 1;
    p->AcceptBroadcastPackets = 1;
    p->DisableK1 = 1;
    p->ConfirmEveryTransmit = transmit ? 1 : 0;
    LINK_SETTINGS settings = CurrentSettingsAfterReset(node);
    settings.AutoNegEnabled = 1;
    settings.LoopbackMode = 0;
    settings.AutoNegAdvertisedSpeedDuplex = speed;
    if (transmit) {
        if (speed == 1 || speed == 2) {
            p->PacketPacingMicrosecondValue = 500;
            settings.AutoNegAdvertisedSpeedDuplex = 2;
        } else if (speed == 4 || speed == 8) {
            p->PacketPacingMicrosecondValue = 300;
            settings.AutoNegAdvertisedSpeedDuplex = 8;
        } else {
            p->PacketPacingMicrosecondValue = 2;
        }
    }
    node->CurrentTestStatus = 1;
    const STATUS_CODE status = run(&settings, p);
    node->CurrentTestStatus = 0;
    return status;
}

} // namespace

STATUS_CODE DorvTestTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination, u16 data_length,
                             u8 *data, _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    ZelMaskedDebugPrint(kTxrxTransmitMask, "Entering DorvTestTransmit\n");
    if (!node || UserDataWithout(parameters, data, data_length))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTxrxTransmitMask, "Setting queues: TX Queue: %d, RX Queue: %d\n", parameters.TxQueueNumber,
                        parameters.RxQueueNumber);
    SetQueues(node, parameters, true);
    _DorvStartAdapterForTest(node, &parameters, settings, 0);
    dorv::StoreStopWord(stop, 0);
    return RunSlot<&T::TestTransmit>(node, &parameters, settings, destination, data_length, data, stop);
}

STATUS_CODE DorvTestReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                            _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    SetQueues(node, parameters, false);
    if (parameters.DontResetAdapter != 1) {
        ZelResetAdapter(node->AdapterHandle);
        if (settings)
            ZelResetLink(node->AdapterHandle, settings, nullptr);
    }
    dorv::StoreStopWord(stop, 0);
    return RunSlot<&T::TestReceive>(node, &parameters, settings, data_length, data, stop);
}

STATUS_CODE DorvTestTransmitAndReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination,
                                       u16 data_length, u8 *data, _DORV_EVENT *stop,
                                       _DORV_TXRX_PARAMETERS parameters)
{
    ZelMaskedDebugPrint(kTxrxEntryMask, "Entering %s\n", "DorvTestTransmitAndReceive");
    if (!node)
        return ZEL_INVALID_PARAMETER;
    SetQueues(node, parameters, true);
    _DorvStartAdapterForTest(node, &parameters, settings, 1);
    dorv::StoreStopWord(stop, 0);
    return RunSlot<&T::TestTransmitAndReceive>(node, &parameters, settings, destination, data_length, data, stop);
}

STATUS_CODE DorvTestTransmitAndReceiveLockStep(_ADAPTER_NODE *node, u8 *destination, u16 data_length, u8 *data,
                                               _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    SetQueues(node, parameters, true);
    _DorvStartAdapterForTest(node, &parameters, nullptr, 1);
    return RunSlot<&T::TestTransmitAndReceiveLockStep>(node, &parameters, destination, data_length, data, stop);
}

STATUS_CODE DorvTestTransmitAndReceiveIncPayload(_ADAPTER_NODE *node, u8 *destination, _DORV_EVENT *stop,
                                                 _DORV_TXRX_PARAMETERS parameters)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    SetQueues(node, parameters, true);
    dorv::StoreStopWord(stop, 0);
    return RunSlot<&T::TestTransmitAndReceiveIncPayload>(node, &parameters, destination, stop);
}

STATUS_CODE DorvTestBlastTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination, void *data,
                                  _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    ZelMaskedDebugPrint(kTxrxTransmitMask, "Entering DorvTestTransmit\n");
    dorv::StoreStopWord(stop, 0);
    if (!node || UserDataWithout(parameters, data, data ? 1 : 0))
        return ZEL_INVALID_PARAMETER;
    return RunSlot<&T::TestBlastTransmit>(node, &parameters, settings, destination, data, stop);
}

STATUS_CODE DorvEnableMultiQueueReceiveOnQueue(_ADAPTER_NODE *node, u32 queue)
{
    if (!node || !node->RxQueueTable)
        return ZEL_INVALID_PARAMETER;
    auto *table = static_cast<DORV_RX_QUEUE_ENTRY *>(node->RxQueueTable);
    const u32 count = ZelGetRxQueueCount(node->AdapterHandle);
    if (queue == DORV_NO_RX_QUEUES) {
        for (u32 q = 0; q < count; q++)
            table[q].InUse = 0;
        ZelMaskedDebugPrint(kTxrxTestMask, "Cleared RX all queues for multi queue rx function\n");
        return ZEL_SUCCESS;
    }
    if (queue != DORV_ALL_RX_QUEUES && queue >= count) {
        ZelMaskedDebugPrint(kTxrxTestMask, "Cannot enable queue 0x%08x. Invalid range\n", queue);
        return ZEL_INVALID_PARAMETER;
    }
    for (u32 q = 0; q < count; q++) {
        if (queue == DORV_ALL_RX_QUEUES || q == queue) {
            table[q].InUse = 1;
            ZelMaskedDebugPrint(kTxrxTestMask, "Enabling RX queue %d for multi queue rx function\n", q);
        }
    }
    return ZEL_SUCCESS;
}

u64 DorvGetPacketsCountReceivedOnQueue(_ADAPTER_NODE *node, u32 queue)
{
    if (!node || !node->RxQueueTable || queue >= ZelGetRxQueueCount(node->AdapterHandle))
        return 0;
    return static_cast<DORV_RX_QUEUE_ENTRY *>(node->RxQueueTable)[queue].PacketCount;
}

STATUS_CODE DorvMultiQueueReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node || !stop || !node->RxQueueTable)
        return ZEL_INVALID_PARAMETER;
    const auto *table = static_cast<const DORV_RX_QUEUE_ENTRY *>(node->RxQueueTable);
    const u32 count = ZelGetRxQueueCount(node->AdapterHandle);
    bool any = false;
    for (u32 q = 0; q < count; q++)
        any = any || table[q].InUse;
    if (!any) {
        ZelMaskedDebugPrint(kTxrxTestMask, "DorvMultiQueueReceive exiting. No queues enabled\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (settings)
        ZelResetLink(node->AdapterHandle, settings, nullptr);
    DorvClearAdapterStatistics(node);
    return _DorvGenericMultiQueueReceive(node, stop);
}

STATUS_CODE DorvTestPerformBerTransmit(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop)
{
    return RunBer<&T::PerformBerTransmit>(node, speed, packets, stop, true);
}

STATUS_CODE DorvTestPerformBerReceive(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop)
{
    return RunBer<&T::PerformBerReceive>(node, speed, packets, stop, false);
}

STATUS_CODE DorvTestPeformSmartBerTransmit(_ADAPTER_NODE *node, u32 speed, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return RunSmartBer(node, speed, true, [&](LINK_SETTINGS *settings, _DORV_TXRX_PARAMETERS *p) {
        return _DorvGenericPerformSmartBerTransmit(node, settings, p, stop);
    });
}

STATUS_CODE DorvTestPeformSmartBerReceive(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop,
                                          void *ieee_stats)
{
    if (!node || !ieee_stats)
        return ZEL_INVALID_PARAMETER;
    return RunSmartBer(node, speed, false, [&](LINK_SETTINGS *settings, _DORV_TXRX_PARAMETERS *p) {
        p->PacketsToSend = p->PacketsToReceive = packets;
        return _DorvGenericPerformSmartBerReceive(node, settings, p, stop, ieee_stats);
    });
}

STATUS_CODE DorvTestPeerSenderResponder(_ADAPTER_NODE *node, DEVICE_LOCATION *peer, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kTxrxEntryMask, "Entering %s\n", "DorvTestPeerSenderResponder");
    ZelMaskedDebugPrint(kTxrxEntryMask, "Test peer sender responder\n");
    Record record(0);
    auto *second = static_cast<_ADAPTER_NODE *>(ZelAllocateMemory(sizeof(_ADAPTER_NODE)));
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (node && peer && stop && record.p && second) {
        _DORV_TXRX_PARAMETERS *p = record.p;
        p->PacketFormat = kPeerFormat;
        p->VerifyReceiveData = 1;
        p->PacketVerifyPercentage = 100;
        p->GenerateRandomPacketData = p->GenerateRandomPayloadData = 1;
        p->GenerateRandomPacketSize = p->GenerateRandomPayloadSize = 1;
        p->MinRandomPacketSize = kRandomMin;
        p->MaxRandomPacketSize = kRandomMax;
        p->ConfirmEveryTransmit = p->AcceptBroadcastPackets = p->RestrictToExpectedSource = 1;
        // A peer whose header cannot be read is not opened: its node would
        // stand as a device of IDs 0.
        status = DorvGenerateAdapterNode(peer, second);
        if (status == ZEL_SUCCESS)
            status = DorvInitializeAdapter(DORV_PEER_INIT_FLAGS, second);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kTxrxEntryMask, "Error: adapter initialization failed\n");
        else
            status = _DorvGenericTestPeerSenderResponder(node, second, p, stop);
        DorvReleaseAdapter(second); // whatever the open left behind
    }
    if (second)
        ZelFreeMemory(second);
    return status;
}

STATUS_CODE DorvTestDualAdapterSenderResponder(_ADAPTER_NODE *sender, _ADAPTER_NODE *responder,
                                               _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                               u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    return _DorvGenericTestDualAdapterSenderResponder(sender, responder, parameters, settings, data_length, data,
                                                      stop);
}

STATUS_CODE DorvTestMultipleAdapterTransmitAndReceive(_DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                                      u16 data_length, u8 *data, _DORV_EVENT *stop)
{
    if (Global_TxRxAdapterCount == 0)
        return DORV_TXRX_LIST_EMPTY;
    if (!parameters)
        return ZEL_INVALID_PARAMETER;
    return _DorvGenericTestMultipleAdapterTransmitAndReceive(parameters, settings, data_length, data, stop);
}

STATUS_CODE DorvTestMultipleAdapterExternalLoopback(u32 mode, _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters)
{
    dorv::StoreStopWord(stop, 0);
    return _DorvLaunchMultipleAdapterExternalLoopback(&parameters, mode, stop);
}

STATUS_CODE DorvTestIovTransmitAndReceive(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    Record record(1);
    if (!record.p)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    _DORV_TXRX_PARAMETERS *p = record.p;
    p->PacketsToSend = 500;
    p->DiagTestMaxMissingPackets = 10;
    p->PacketSize = 1008;
    p->MinRandomPacketSize = kRandomMin;
    p->MaxRandomPacketSize = kRandomMax;
    p->HwStatErrorThreshold = 1;
    p->PacketVerifyPercentage = 100;
    p->PacketFormat = kPeerFormat;
    p->ClearStatsCounts = p->VerifyReceiveData = 1;
    p->GenerateRandomPacketData = p->GenerateRandomPayloadData = p->GenerateRandomPacketSize = 1;
    p->ConfirmEveryTransmit = p->StopOnHwStatError = p->StopOnDescWbError = 1;
    p->ContinueOnMissingPacket = p->DontResetAdapter = 0;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    struct Step {
        u32 mask;
        const char *failure;
        STATUS_CODE (*run)(ADAPTER_HANDLE);
    };
    static const Step kSteps[] = {
        {kResetMask, "DorvTestIovTransmitAndReceive: Adapter reset failed\n", ZelResetAdapter},
        {kTxrxTransmitMask, "DorvTestIovTransmitAndReceive: Could not enable transmit unit\n",
         [](ADAPTER_HANDLE h) { return ZelSetTransmitUnit(h, 1); }},
        {kTxrxTransmitMask, "DorvTestIovTransmitAndReceive: Could not enable receive unit\n",
         [](ADAPTER_HANDLE h) { return ZelSetReceiveUnit(h, 1); }},
        {kTxrxTransmitMask, "DorvTestIovTransmitAndReceive: Could not set transmit descriptor type\n",
         [](ADAPTER_HANDLE h) { return ZelSetTxDescriptorType(h, 1); }},
        {kTxrxTransmitMask, "DorvTestIovTransmitAndReceive: Could not set receive descriptor type\n",
         [](ADAPTER_HANDLE h) { return ZelSetRxDescriptorType(h, 1); }},
    };
    for (const Step &step : kSteps) {
        if (step.run(handle) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(step.mask, "%s", step.failure);
            return DORV_ADAPTER_NOT_READY;
        }
    }
    STATUS_CODE status = _DorvGenericTestTransmitAndReceiveLockStep(node, p, node->PermanentNetAddress, 0, nullptr,
                                                                   stop);
    if (status != ZEL_SUCCESS) {
        ZelResetAdapter(handle);
        status = _DorvGenericTestTransmitAndReceiveLockStep(node, p, node->PermanentNetAddress, 0, nullptr, stop);
    }
    ZelStopAdapter(handle);
    return status;
}

STATUS_CODE DorvTestTimesyncLoop(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *parameters, _DORV_EVENT *stop)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (!ZelIsOffloadCapable(handle, DORV_TIMESYNC_CAPABILITY))
        return DORV_TIMESYNC_NOT_SUPPORTED;
    SetQueues(node, parameters->Parameters, true);
    ZelSetTimesyncMode(handle, parameters->Mode);
    ZelSetTimesyncSystemTimerResolution(handle, parameters->TimerResolution);
    if (parameters->TargetClockFlag &&
        ZelTimesyncSetupTargetTimeClock(handle, parameters->TargetTime, 1) != ZEL_SUCCESS)
        parameters->TargetClockFlag = 0;
    _DorvStartAdapterForTest(node, &parameters->Parameters, nullptr, 1);
    return parameters->Mode == 0 ? RunSlot<&T::TestTimesyncMasterMode>(node, parameters, stop)
                                 : RunSlot<&T::TestTimesyncSlaveMode>(node, parameters, stop);
}
