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
    {31, VANQ_OP(_ZelVanqGetPhyAddress)},
    {32, VANQ_OP(_ZelVanqGetPhyId)},
    {33, VANQ_OP(_ZelVanqReadPhyRegister16)},
    {34, VANQ_OP(_ZelVanqReadPhyRegister16Ex)},
    {35, VANQ_OP(_ZelVanqWritePhyRegister16)},
    {36, VANQ_OP(_ZelVanqWritePhyRegister16Ex)},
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
    {83, VANQ_OP(_ZelVanqResetLink)},
    {84, VANQ_OP(_ZelVanqGetLinkState)},
    {85, VANQ_OP(_ZelVanqGetLinkSettings)},
    {88, VANQ_OP(_ZelVanqGetLinkCapabilities)},
    {89, VANQ_OP(_ZelVanqHasLinkChanged)},
    {92, VANQ_OP(_ZelVanqReadAdapterMacAddress)},
    {93, VANQ_OP(_ZelVanqGetEepromSize)},
    {98, VANQ_OP(_ZelVanqReadEeprom16)},
    {100, VANQ_OP(_ZelVanqWriteEeprom16)},
    {102, VANQ_OP(_ZelVanqUpdateEepromSwChecksum)},
    {104, VANQ_OP(_ZelVanqCalculateEepromSwChecksum)},
    {107, VANQ_OP(_ZelVanqWriteEepromImage)},
    {110, VANQ_OP(_ZelVanqWriteEepromImageToBuffer)},
    {118, VANQ_OP(_ZelVanqGetFlashSize)},
    {119, VANQ_OP(_ZelVanqGetFlashChipId)},
    {120, VANQ_OP(_ZelVanqGetFlashChipIdString)},
    {140, VANQ_OP(_ZelVanqReadFlash32)},
    {141, VANQ_OP(_ZelVanqReadFlash16)},
    {142, VANQ_OP(_ZelVanqReadFlash8)},
    {143, VANQ_OP(_ZelVanqReadFlashImage)},
    {150, VANQ_OP(_ZelVanqEraseEntireFlashImage)},
    {155, VANQ_OP(_ZelVanqWriteFlashImage)},
    {166, VANQ_OP(_ZelVerifyFlash)},
    {179, VANQ_OP(_ZelSerialFlashWriteStatusRegister)},
    {183, VANQ_OP(_ZelVanqGetAdapterStatistics)},
    {184, VANQ_OP(_ZelVanqClearAdapterStatistics)},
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
    {283, VANQ_OP(_ZelVanqWriteMacAddressToEeprom)},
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
