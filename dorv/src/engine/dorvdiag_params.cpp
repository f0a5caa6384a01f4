// The traffic parameter record (allocation and its debug print) and the
// services every traffic loop shares: the transmit-statistics update, the
// periodic progress callback, per-thread contexts with their counters, the
// thread helper and the thread count.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kPrintMask = 0x18;
constexpr u32 kThreadMask = 0x10000;
constexpr u32 kThreadPollMs = 50;
constexpr u32 kFirstRefreshingThread = 2;
constexpr int kFieldWidth = 47;

// One line of the debug print: the field name padded with dots, a blank and
// the value.
void PrintField(const char *name, const char *value)
{
    char label[kFieldWidth + 1];
    const int used = std::snprintf(label, sizeof(label), "TxrxParameters->%s", name);
    for (int i = used; i < kFieldWidth; i++)
        label[i] = '.';
    label[kFieldWidth] = '\0';
    ZelMaskedDebugPrint(kPrintMask, "%s %s\n", label, value);
}

// The numbers in the order the print shows them, with their groups.
struct NumberField {
    const char *name;
    u64 (*value)(const _DORV_TXRX_PARAMETERS &p);
};
#define DORV_NUMBER(name) {#name, [](const _DORV_TXRX_PARAMETERS &p) -> u64 { return p.name; }}
const NumberField kCountFields[] = {
    DORV_NUMBER(PacketCountLimit),     DORV_NUMBER(PacketsToSend),       DORV_NUMBER(PacketsToReceive),
    DORV_NUMBER(PacketSize),           DORV_NUMBER(MinRandomPacketSize), DORV_NUMBER(MaxRandomPacketSize),
    DORV_NUMBER(HwStatErrorThreshold), DORV_NUMBER(PacketPacingMicrosecondValue), DORV_NUMBER(TxQueueNumber),
    DORV_NUMBER(RxQueueNumber),        DORV_NUMBER(TxFifoCfg),           DORV_NUMBER(RxFifoCfg),
};
const NumberField kAddressingFields[] = {
    DORV_NUMBER(NumberOfDestinationAddresses), DORV_NUMBER(DiagTestMaxMissingPackets), DORV_NUMBER(EnableOffloads)};
const NumberField kMiscellaneousFields[] = {
    DORV_NUMBER(PacketVerifyPercentage), DORV_NUMBER(BytesPerTransmit), DORV_NUMBER(Threads),
    DORV_NUMBER(TestComplexity)};
#undef DORV_NUMBER

// Numbers print as "%d" does: the low 32 bits, signed.
template <size_t N> void PrintNumbers(const _DORV_TXRX_PARAMETERS &p, const NumberField (&fields)[N])
{
    for (const NumberField &field : fields) {
        char text[24];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(field.value(p)));
        PrintField(field.name, text);
    }
}

void PrintFlag(const char *name, u8 value)
{
    PrintField(name, value == 1 ? "TRUE" : "FALSE");
}

constexpr char kRule[] = "------------------------------------------------------\n";

// The booleans in the order the print shows them, with their groups.
struct FlagField {
    const char *name;
    u8 _DORV_TXRX_PARAMETERS::*member;
};
#define DORV_FLAG(name) {#name, &_DORV_TXRX_PARAMETERS::name}
const FlagField kMiscellaneousFlags[] = {
    DORV_FLAG(ClearStatsCounts),          DORV_FLAG(StopOnDescWbError),        DORV_FLAG(IgnoreLinkStatus),
    DORV_FLAG(UseDorvHardwareStats),      DORV_FLAG(ContinueAfterVerifyError), DORV_FLAG(ConfirmEveryTransmit),
    DORV_FLAG(DontResetAdapter),          DORV_FLAG(DontStartAdapter),         DORV_FLAG(ContinueOnMissingPacket),
    DORV_FLAG(AcceptBroadcastPackets),    DORV_FLAG(CalculatePacketDataCrc),   DORV_FLAG(GenerateRandomPacketData),
    DORV_FLAG(GenerateRandomPacketSize),  DORV_FLAG(GenerateRandomPayloadData), DORV_FLAG(GenerateRandomPayloadSize),
    DORV_FLAG(SmartEchoDisabled),         DORV_FLAG(TxPacketPacingDisabled),   DORV_FLAG(StopOnHwStatError),
    DORV_FLAG(VlanStrippingEnabled),      DORV_FLAG(VlanFilteringEnabled),     DORV_FLAG(AddFabricTag),
    DORV_FLAG(EnableCustomProtocolInfo),
};
const FlagField kVerificationFlags[] = {
    DORV_FLAG(VerifyHwGeneratedCrc), DORV_FLAG(VerifyPacketDataCrc), DORV_FLAG(VerifyReceiveData),
    DORV_FLAG(RestrictToExpectedSource), DORV_FLAG(EnableThreadedTxrx), DORV_FLAG(DropBadPackets),
    DORV_FLAG(LineLoopback), DORV_FLAG(DisableK1),
};
#undef DORV_FLAG

template <size_t N> void PrintFlags(const _DORV_TXRX_PARAMETERS &p, const FlagField (&flags)[N])
{
    for (const FlagField &flag : flags)
        PrintFlag(flag.name, p.*flag.member);
}

} // namespace

_DORV_TXRX_PARAMETERS *DorvAllocateTxrxParametersStructure(u8 initialise)
{
    auto *parameters = static_cast<_DORV_TXRX_PARAMETERS *>(ZelAllocateMemory(sizeof(_DORV_TXRX_PARAMETERS)));
    if (parameters && initialise == 1) {
        parameters->ClearStatsCounts = 1;
        parameters->PacketFormat = DORV_DEFAULT_PACKET_FORMAT;
    }
    return parameters;
}

void DorvDebugPrintTxrxParametersStructure(const _DORV_TXRX_PARAMETERS *parameters)
{
    if (!parameters)
        return;
    const _DORV_TXRX_PARAMETERS &p = *parameters;
    ZelMaskedDebugPrint(kPrintMask, "%s", kRule);
    ZelMaskedDebugPrint(kPrintMask, "           DORV_TXRX_PARAMETERS\n");
    ZelMaskedDebugPrint(kPrintMask, "%s", kRule);

    ZelMaskedDebugPrint(kPrintMask, "--- Packet tx/rx options ---\n");
    PrintNumbers(p, kCountFields);
    char address[18];
    const u8 *a = p.ExpectedSourceAddress;
    std::snprintf(address, sizeof(address), "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    PrintField("ExpectedSourceAddress", address);
    PrintNumbers(p, kAddressingFields);

    ZelMaskedDebugPrint(kPrintMask, "--- Miscellaneous tx/rx options ---\n");
    char format[24];
    std::snprintf(format, sizeof(format), "0x%x", static_cast<u32>(p.PacketFormat));
    PrintField("PacketFormat", format);
    PrintNumbers(p, kMiscellaneousFields);
    PrintFlags(p, kMiscellaneousFlags);

    ZelMaskedDebugPrint(kPrintMask, "--- Packet/data verification options ---\n");
    PrintFlags(p, kVerificationFlags);
    ZelMaskedDebugPrint(kPrintMask, "%s", kRule);
}

STATUS_CODE _DorvUpdateTxStats(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters)
{
    if (!node || !parameters)
        return ZEL_INVALID_PARAMETER;
    if (parameters->UseDorvHardwareStats == 1 && node->TestTable.UpdateTxStats) {
        // The family counts from its hardware statistics; the record is the
        // caller's and the operation only reads it.
        const STATUS_CODE status =
            node->TestTable.UpdateTxStats(node, const_cast<_DORV_TXRX_PARAMETERS *>(parameters));
        if (status != ZEL_NOT_IMPLEMENTED)
            return status;
    }
    if (node->ThreadContexts)
        node->ThreadContexts[0].PacketsSent++;
    node->DiagsStats.PacketsSent++;
    return ZEL_SUCCESS;
}

void _DorvUpdateThreadTxrxStats(_ADAPTER_NODE *node, u32 count)
{
    if (!node)
        return;
    _DIAG_STATS &stats = node->DiagsStats;
    stats.PacketsSent = 0;
    stats.PacketsReceived = 0;
    stats.VerificationErrors = 0;
    if (!node->ThreadContexts)
        return;
    for (u32 i = 0; i < count; i++) {
        const _DORV_THREAD_CONTEXT &context = node->ThreadContexts[i];
        stats.PacketsSent += context.PacketsSent;
        stats.PacketsReceived += context.PacketsReceived;
        stats.VerificationErrors += context.VerificationErrors;
    }
}

void _DorvDetermineAndRunTxRxCallback(_ADAPTER_NODE *node)
{
    const u64 ticks_per_ms = ZelGetTimeStampsPerMillisecond();
    if (ticks_per_ms == 0) {
        ZelMaskedDebugPrint(kPrintMask, "_DorvDetermineAndRunTxRxCallback: Zel returned 0 TimestampsPerMicrosecond\n");
        return;
    }
    if (!node || node->CallbackInterval == 0 || !node->Callback)
        return;
    const u64 now = ZelGetTimeStamp();
    if ((now - node->LastCallbackTime) / ticks_per_ms >= node->CallbackInterval) {
        node->Callback(node->CallbackUserData);
        node->LastCallbackTime = ZelGetTimeStamp();
    }
}

_DORV_THREAD_RECORD *_DorvAllocateAndInitializeThreadContexts(_ADAPTER_NODE *node, ZEL_SPIN_LOCK *lock, u32 count)
{
    ZelMaskedDebugPrint(kThreadMask, "Allocating %d thread contexts\n", (int)count);
    _DORV_THREAD_RECORD *records = nullptr;
    bool complete = node && count > 0;
    if (complete) {
        records = static_cast<_DORV_THREAD_RECORD *>(ZelAllocateMemory(count * sizeof(_DORV_THREAD_RECORD)));
        node->ThreadContexts =
            static_cast<_DORV_THREAD_CONTEXT *>(ZelAllocateMemory(count * sizeof(_DORV_THREAD_CONTEXT)));
        complete = records && node->ThreadContexts;
        if (node->ThreadContexts)
            node->ThreadContextCount = count;
    }
    for (u32 i = 0; complete && i < count; i++) {
        records[i].Node = node;
        records[i].Index = i;
        _DORV_THREAD_CONTEXT &context = node->ThreadContexts[i];
        context.PacketInfo = ZelAllocateMemory(DORV_PACKET_INFO_BYTES);
        if (context.PacketInfo && node->PacketInfo)
            std::memcpy(context.PacketInfo, node->PacketInfo, DORV_PACKET_INFO_BYTES);
        context.TransmitBuffer = static_cast<u8 *>(ZelAllocateMemory(DORV_THREAD_BUFFER_BYTES));
        context.ReceiveBuffer = static_cast<u8 *>(ZelAllocateMemory(DORV_THREAD_BUFFER_BYTES));
        _ZelComputeMacAddress(node->PermanentNetAddress, i, context.MacAddress);
        complete = context.PacketInfo && context.TransmitBuffer && context.ReceiveBuffer;
    }
    if (!complete && node) {
        // Everything allocated so far goes; the record array goes with it.
        _DorvFreeThreadContexts(node, records, count);
        records = nullptr;
    }
    if (lock)
        ZelInitializeSpinLock(lock);
    return records;
}

void _DorvFreeThreadContexts(_ADAPTER_NODE *node, _DORV_THREAD_RECORD *records, u32 count)
{
    ZelMaskedDebugPrint(kThreadMask, "Freeing thread contexts\n");
    if (node && node->ThreadContexts) {
        for (u32 i = 0; i < count; i++) {
            _DORV_THREAD_CONTEXT &context = node->ThreadContexts[i];
            ZelFreeMemory(context.TransmitBuffer);
            ZelFreeMemory(context.ReceiveBuffer);
            ZelFreeMemory(context.PacketInfo);
        }
        ZelFreeMemory(node->ThreadContexts);
        node->ThreadContexts = nullptr;
        node->ThreadContextCount = 0;
    }
    if (records)
        ZelFreeMemory(records);
}

STATUS_CODE _DorvCreateAndWaitForThreads(void (*function)(void *record), _DORV_THREAD_RECORD *records, u32 count)
{
    ZelMaskedDebugPrint(kThreadMask, "Creating %d threads\n", (int)count);
    if (!function || !records || count == 0)
        return ZEL_SUCCESS;
    for (u32 i = 0; i < count; i++)
        ZelCreateThread(function, &records[i], &records[i].Thread);
    _ADAPTER_NODE *node = records[0].Node;
    for (u32 i = 0; i < count; i++) {
        while (ZelIsThreadRunning(&records[i].Thread)) {
            ZelDelayMilliseconds(kThreadPollMs);
            if (i >= kFirstRefreshingThread)
                _DorvUpdateThreadTxrxStats(node, count);
        }
    }
    _DorvUpdateThreadTxrxStats(node, count);
    return ZEL_SUCCESS;
}

u32 DorvGetTxrxThreadCount(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters)
{
    if (!node || !parameters || parameters->EnableThreadedTxrx != 1 || parameters->Threads <= 1)
        return 1;
    const u32 count = std::min({parameters->Threads, ZelGetTxQueueCount(node->AdapterHandle),
                                ZelGetRxQueueCount(node->AdapterHandle), ZelGetLogicalCpuCount()});
    return count > 0 ? count : 1;
}
