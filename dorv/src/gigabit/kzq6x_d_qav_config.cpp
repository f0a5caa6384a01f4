// The configuration of the time-aware shaping tests: the save and restore of
// the shaping registers, the per-test set-up of the link, the global record
// and the queue records, and their writing into the shaping registers.
#include <cstring>

#include "kzq6x_d_qav.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kKzq6xDQavConfigTestMask = 0x100000;
constexpr u32 kKzq6xDQavConfigErrorMask = 0x900000;
constexpr u32 kKzq6xDQavConfigTctl = 0x0400;
constexpr u32 kMaxPacketSize = 0x355C;
constexpr u32 kShapingControl = 0x3570;
constexpr u32 kBufferSizes = 0x3404;
constexpr u32 kArbitration = 0x3574;
constexpr u32 kLaunchOffset = 0xB640;
constexpr u32 kCreditMaxCredit = 0x81DCD000u;

void Kzq6xDQavConfigWrite(_ADAPTER_NODE *node, u32 offset, u32 value)
{
    _DorvKzq6xWriteRegister(node, offset, value);
}

u32 DescriptorControl(u32 queue)
{
    return queue < 4 ? 0x3828 + 0x100 * queue : 0xE028 + 0x40 * queue;
}

// The save area of the shaping registers.
struct RegsState {
    u32 values[14];
    bool saved;
};
RegsState g_regs_state = {};

const char *YesNo(u8 value)
{
    return value == 1 ? "Yes" : "No";
}

// The slope of a share of the line rate; the JQ63 counts in units 2.5 times
// as large.
u32 Slope(u32 percent, u32 code)
{
    const u32 slope = KZQ6X_QAV_MAX_IDLE_SLOPE * percent / 100;
    return code == 70 ? (u32)(slope / 2.5) : slope;
}

struct TestSetup {
    u32 buffers_per_queue;
    STATUS_CODE status;
};

TestSetup SetUpTest(_ADAPTER_NODE *node, u32 test_id, LINK_SETTINGS *settings, KZQ6X_QAV_GLOBAL *global)
{
    const u32 code = _DorvKzq6xMacType(node);
    KZQ6X_QAV_QUEUE *q = global->Queues;
    switch (test_id) {
    case 52:
        q[1].Enabled = 1;
        q[1].SrModeEnabled = 1;
        q[1].TxBufferSize = 10;
        q[1].IdleSlope = Slope(12, code);
        q[1].CreditMax = 0x81C9C000u;
        [[fallthrough]];
    case 51:
        q[0].Enabled = 1;
        q[0].SrModeEnabled = 1;
        q[0].IdleSlope = Slope(25, code);
        q[0].CreditMax = kCreditMaxCredit;
        q[0].TxBufferSize = 20 - q[1].TxBufferSize;
        return {32, ZEL_SUCCESS};
    case 53:
        settings->AutoNegEnabled = 1;
        settings->WaitForAutoNeg = 1;
        settings->AutoNegAdvertisedSpeedDuplex = 8;
        settings->ForcedSpeedDuplex = 8;
        settings->LoopbackMode = 2;
        global->LaunchPolicy = 0;
        for (u32 i = 0; i < global->NumberOfQueues; i++) {
            q[i].Enabled = 1;
            q[i].TxBufferSize = 20 / global->NumberOfQueues;
            if (i < 2) {
                q[i].SrModeEnabled = 1;
                q[i].CreditMax = kCreditMaxCredit;
                q[i].IdleSlope = 0;
            }
        }
        return {384, ZEL_SUCCESS};
    case 54:
        q[0].Enabled = 1;
        q[0].SrModeEnabled = 1;
        q[0].TxBufferSize = 20;
        q[0].IdleSlope = Slope(100, code);
        q[0].CreditMax = kCreditMaxCredit;
        global->FetchTimerEnabled = 1;
        return {32, ZEL_SUCCESS};
    default:
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "Unknown QAV test !\n");
        return {0, ZEL_INVALID_PARAMETER};
    }
}

} // namespace

const u32 Kzq6xQavSavedRegisters[14] = {kKzq6xDQavConfigTctl,  kMaxPacketSize, kShapingControl, kBufferSizes, kArbitration,
                                        kLaunchOffset, 0x3828, 0x3928, 0x3A28, 0x3B28,
                                        0x3004, 0x3044, 0x300C, 0x304C};

STATUS_CODE QavTestsRegistersContext(_ADAPTER_NODE *node, u32 operation)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (operation == 0) {
        // A register that could not be read would be put back as 0 (the
        // transmit control among them, the port left not sending): nothing
        // is saved, so nothing is put back, and the test does not start.
        g_regs_state.saved = false;
        for (u32 i = 0; i < 14; i++) {
            const STATUS_CODE read =
                ZelReadMacRegister32(node->AdapterHandle, Kzq6xQavSavedRegisters[i], &g_regs_state.values[i]);
            if (read == ZEL_SUCCESS)
                continue;
            ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "MAC register 0x%05x cannot be saved for the QAV test\n",
                                Kzq6xQavSavedRegisters[i]);
            return read;
        }
        g_regs_state.saved = true;
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "MAC registers being changed in QAV test SAVED !\n");
    } else if (operation == 1 && g_regs_state.saved) {
        for (u32 i = 0; i < 14; i++)
            Kzq6xDQavConfigWrite(node, Kzq6xQavSavedRegisters[i], g_regs_state.values[i]);
        g_regs_state.saved = false;
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "MAC registers changed during QAV test RESTORED !\n");
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvSetQavConfigurationGlobalParameters(_ADAPTER_NODE *node, const KZQ6X_QAV_GLOBAL *g)
{
    if (!node || !g)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xDQavConfigTestMask, "Entering _DorvSetQavConfigurationGlobalParameters function.....\n");
    if (g->TxPacketMaxSize > 9727) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "TxPacketMaxSize out of range\n");
        return ZEL_INVALID_PARAMETER;
    }
    // A shaping register that cannot be read or written leaves the port shaped
    // otherwise than the test will judge: its failure is the answer.
    Kzq6xQavRegisters regs{node->AdapterHandle};
    regs.Write(kMaxPacketSize, g->TxPacketMaxSize / 64);
    ZelMaskedDebugPrint(kKzq6xDQavConfigTestMask,
                        "Settings applied to hardware:\nNumber of queues:\t%d\nQAV mode active:\t%s\nFetching "
                        "policy:\t%s\nLaunch policy:\t%s\nFetch timer enabled:\t%s\nLaunch timer "
                        "enabled:\t%s\nMAX packet size:\t%d\n",
                        g->NumberOfQueues, YesNo(g->QavModeActive),
                        g->FetchingPolicy == 1 ? "Most Empty First" : "Round Robin", g->LaunchPolicy == 1 ? "SR" : "SP",
                        YesNo(g->FetchTimerEnabled), YesNo(g->LaunchTimerEnabled), g->TxPacketMaxSize);
    u32 control = regs.Read(kShapingControl) & ~(0x1u | 0x10u | 0x20u | 0x100u | 0x200u);
    if (g->FetchingPolicy > 1) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "Unknown fetching policy type !\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (g->FetchingPolicy == 1)
        control |= 0x10;
    if (g->FetchTimerEnabled == 1)
        control |= 0x20;
    if (g->LaunchPolicy > 1) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "Unknown transmission policy type !\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (g->LaunchPolicy == 1)
        control |= 0x100;
    if (g->LaunchTimerEnabled == 1)
        control = (control & 0xFFFF) | 0x200 | 0x100000;
    if (g->QavModeActive == 1)
        control |= 0x1;
    regs.Write(kShapingControl, control);
    return regs.first;
}

STATUS_CODE _DorvSetQavConfigurationQueueParameters(_ADAPTER_NODE *node, u32 queue, const KZQ6X_QAV_GLOBAL *g)
{
    if (!node || !g || !g->Queues)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xDQavConfigTestMask, "Entering _DorvSetQavConfigurationQueueParameters function .....\n");
    if (queue >= g->NumberOfQueues || queue >= KZQ6X_QAV_MAX_QUEUES) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "QAV queue config parameter out of range!\n");
        return ZEL_INVALID_PARAMETER;
    }
    const KZQ6X_QAV_QUEUE &q = g->Queues[queue];
    ZelMaskedDebugPrint(kKzq6xDQavConfigTestMask,
                        "Settings applied for queue #%d:\nQueue is :\t%s\nMain queue priority:\t%d\nSR mode "
                        "enabled:\t%s\nQAV queue priority:\t%d\nIdle slope:\t0x%04X\nCredit Max:\t0x%08X\nQueue Tx "
                        "buffer size:\t%d\nTx prefetch threshold:\t%d\n\n",
                        queue, q.Enabled == 1 ? "Enabled" : "Disabled", q.MainQueuePriority, YesNo(q.SrModeEnabled),
                        q.QavQueuePriority, q.IdleSlope, q.CreditMax, q.TxBufferSize, q.TxPrefetchThreshold);
    if (q.MainQueuePriority > 1 || q.TxBufferSize > 60 || q.TxPrefetchThreshold > 16) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "QAV queue config parameter out of range!\n");
        return ZEL_INVALID_PARAMETER;
    }
    Kzq6xQavRegisters regs{node->AdapterHandle};
    const u32 shift = 6 * queue;
    const u32 sizes = regs.Read(kBufferSizes) & ~(0x3Fu << shift);
    regs.Write(kBufferSizes, sizes | (q.TxBufferSize << shift));
    u32 control = regs.Read(DescriptorControl(queue)) & ~(0x1Fu | 1u << 27);
    control |= q.TxPrefetchThreshold | q.MainQueuePriority;
    if (q.Enabled == 1)
        control |= 1u << 25;
    else
        control &= ~(1u << 25 | 1u << 27);
    regs.Write(DescriptorControl(queue), control);
    if (queue < 2) {
        if (q.QavQueuePriority > 3 || q.IdleSlope > KZQ6X_QAV_MAX_IDLE_SLOPE) {
            ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "QAV queue config parameter out of range!\n");
            return ZEL_INVALID_PARAMETER;
        }
        const u32 credit = 0x3004 + 0x40 * queue;
        u32 value = regs.Read(credit) & 0x7FFF0000u;
        if (q.SrModeEnabled == 1)
            value |= 0x80000000u;
        regs.Write(credit, value | q.IdleSlope);
        const u32 high = 0x300C + 0x40 * queue;
        const u32 kept = regs.Read(high) & 0xFFFF0000u;
        regs.Write(high, kept | q.CreditMax);
    }
    const u32 two = 2 * queue;
    const u32 priorities = regs.Read(kArbitration) & ~(0x3u << two);
    regs.Write(kArbitration, priorities | ((u32)q.QavQueuePriority << two));
    return regs.first;
}

STATUS_CODE _DorvConfigureQavTest(_ADAPTER_NODE *node, u32 test_id, LINK_SETTINGS *settings, KZQ6X_QAV_GLOBAL *g)
{
    if (!node || !g || !g->Queues)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDQavConfigTestMask, "Entering _DorvConfigureQavTest function .....\n");
    if (const STATUS_CODE saved = QavTestsRegistersContext(node, 0); saved != ZEL_SUCCESS)
        return saved;
    ZelSetTxDescriptorType(handle, 0);
    ZelSetRxDescriptorType(handle, 0);
    if (!settings) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "Link settings pointer doesn't point to valid object !\n");
        return ZEL_INVALID_PARAMETER;
    }
    *settings = LINK_SETTINGS{};
    settings->Size = sizeof(*settings);
    settings->ForcedSpeedDuplex = 0x20;
    settings->LoopbackMode = 1;
    KZQ6X_QAV_QUEUE *queues = g->Queues;
    *g = KZQ6X_QAV_GLOBAL{};
    g->Queues = queues;
    g->TxPacketMaxSize = 4096;
    g->QavModeActive = 1;
    g->FetchingPolicy = 1;
    g->LaunchPolicy = 1;
    // The engine keeps state for four queues at most.
    const u32 count = ZelGetTxQueueCount(handle);
    g->NumberOfQueues = (u8)(count < KZQ6X_QAV_MAX_QUEUES ? count : KZQ6X_QAV_MAX_QUEUES);
    for (u32 i = 0; i < g->NumberOfQueues; i++) {
        g->Queues[i] = KZQ6X_QAV_QUEUE{};
        g->Queues[i].IdleSlope = KZQ6X_QAV_MAX_IDLE_SLOPE;
    }
    const TestSetup setup = SetUpTest(node, test_id, settings, g);
    if (setup.status != ZEL_SUCCESS)
        return setup.status;
    if (!ZelGetGenericTxControlPointer(handle)) {
        ZelMaskedDebugPrint(kKzq6xDQavConfigErrorMask, "TxControl points to NULL !\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZelFreeTransmitResources(handle);
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    const u32 size = largest < 0x4000 ? largest : 0x4000;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter ||
        _ZelAllocateTransmitBuffers(adapter, g->NumberOfQueues * setup.buffers_per_queue, size, 0) != ZEL_SUCCESS ||
        ZelAllocateTransmitResources(handle, setup.buffers_per_queue, 0) != ZEL_SUCCESS)
        return ZEL_INVALID_PARAMETER;
    if (_DorvStartAdapterForTest(node, nullptr, settings, 1))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _DorvSetQavConfigurationGlobalParameters(node, g);
    for (u32 i = 0; status == ZEL_SUCCESS && i < g->NumberOfQueues; i++)
        status = _DorvSetQavConfigurationQueueParameters(node, i, g);
    const STATUS_CODE launch = ZelWriteMacRegister32(handle, kLaunchOffset, 0);
    return status != ZEL_SUCCESS ? status : launch;
}
