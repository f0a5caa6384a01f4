// The iWARP cluster function-table filler: one row per slot the module
// fills; every other slot stays empty, so its public call answers "not
// implemented" or takes the core's fallback.
#include "vanq_i.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace {

#define VANQ_OP(function) reinterpret_cast<ZEL_SLOT_FUNCTION>(&function)

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION operation;
};

const Row kRows[] = {
    {0, VANQ_OP(_ZelVanqInitializeAdapter)},
    {1, VANQ_OP(_ZelVanqReleaseAdapter)},
    {2, VANQ_OP(_ZelVanqStartAdapter)},
    {3, VANQ_OP(_ZelVanqStopAdapter)},
    {4, VANQ_OP(_ZelVanqResetAdapter)},
    {20, VANQ_OP(_ZelVanqGetRegisterSetAddress)},
    {21, VANQ_OP(_ZelVanqReadMacRegister32)},
    {24, VANQ_OP(_ZelVanqWriteMacRegister32)},
    {55, VANQ_OP(_ZelVanqAllocateTransmitResources)},
    {57, VANQ_OP(_ZelVanqAllocateReceiveResources)},
    {58, VANQ_OP(_ZelVanqFreeTransmitResources)},
    {59, VANQ_OP(_ZelVanqFreeReceiveResources)},
    {63, VANQ_OP(_ZelVanqSetTransmitUnit)},
    {64, VANQ_OP(_ZelVanqSetReceiveUnit)},
    {66, VANQ_OP(_ZelVanqTransmitDataOnQueue)},
    {67, VANQ_OP(_ZelVanqTransmitDataOnQueueAndConfirm)},
    {70, VANQ_OP(_ZelVanqReceiveDataOnQueue)},
    {72, VANQ_OP(_ZelGetTransmitResourceCountOnQueue)},
    {73, VANQ_OP(_ZelVanqGetReceiveResourceCountOnQueue)},
    {166, VANQ_OP(_ZelVerifyFlash)},
    {179, VANQ_OP(_ZelSerialFlashWriteStatusRegister)},
    {185, VANQ_OP(_ZelVanqUpdateTxRxStatistics)},
    {201, VANQ_OP(_ZelVanqSetCurrentTxQueue)},
    {202, VANQ_OP(_ZelVanqSetCurrentRxQueue)},
    {206, VANQ_OP(_ZelVanqGetTxQueueCount)},
    {207, VANQ_OP(_ZelVanqGetRxQueueCount)},
    {210, VANQ_OP(_ZelVanqGetTxResourceAllocationAmount)},
    {214, VANQ_OP(_ZelVanqLoadPackets)},
    {216, VANQ_OP(_ZelVanqTransmitPackets)},
    {223, VANQ_OP(_ZelVanqInitAdapterFunctions)},
    {257, VANQ_OP(_ZelVanqGetAdapterFamily)},
    {266, VANQ_OP(_ZelVanqGetTransmitDescriptorCountOnQueue)},
    {286, VANQ_OP(_ZelVanqWriteIndexedMacRegister32)},
    {287, VANQ_OP(_ZelVanqReadIndexedMacRegister32)},
};

#undef VANQ_OP

} // namespace

void _ZelVanqInitAdapterFunctions(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter)
        return;
    for (const Row &row : kRows)
        adapter->Functions.Slot[row.slot] = row.operation;
}
