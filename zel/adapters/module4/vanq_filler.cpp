// The iWARP cluster function-table filler: one row per slot the module
// fills; every other slot stays empty, so its public call answers "not
// implemented" or takes the core's fallback.
#include "vanq_i.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_slot_signatures.h"

namespace {

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION operation;
};

const Row kRows[] = {
    {0, ZEL_SLOT_OPERATION(0, _ZelVanqInitializeAdapter)},
    {1, ZEL_SLOT_OPERATION(1, _ZelVanqReleaseAdapter)},
    {2, ZEL_SLOT_OPERATION(2, _ZelVanqStartAdapter)},
    {3, ZEL_SLOT_OPERATION(3, _ZelVanqStopAdapter)},
    {4, ZEL_SLOT_OPERATION(4, _ZelVanqResetAdapter)},
    {20, ZEL_SLOT_OPERATION(20, _ZelVanqGetRegisterSetAddress)},
    {21, ZEL_SLOT_OPERATION(21, _ZelVanqReadMacRegister32)},
    {24, ZEL_SLOT_OPERATION(24, _ZelVanqWriteMacRegister32)},
    {31, ZEL_SLOT_OPERATION(31, _ZelVanqGetPhyAddress)},
    {32, ZEL_SLOT_OPERATION(32, _ZelVanqGetPhyId)},
    {33, ZEL_SLOT_OPERATION(33, _ZelVanqReadPhyRegister16)},
    {34, ZEL_SLOT_OPERATION(34, _ZelVanqReadPhyRegister16Ex)},
    {35, ZEL_SLOT_OPERATION(35, _ZelVanqWritePhyRegister16)},
    {36, ZEL_SLOT_OPERATION(36, _ZelVanqWritePhyRegister16Ex)},
    {55, ZEL_SLOT_OPERATION(55, _ZelVanqAllocateTransmitResources)},
    {57, ZEL_SLOT_OPERATION(57, _ZelVanqAllocateReceiveResources)},
    {58, ZEL_SLOT_OPERATION(58, _ZelVanqFreeTransmitResources)},
    {59, ZEL_SLOT_OPERATION(59, _ZelVanqFreeReceiveResources)},
    {63, ZEL_SLOT_OPERATION(63, _ZelVanqSetTransmitUnit)},
    {64, ZEL_SLOT_OPERATION(64, _ZelVanqSetReceiveUnit)},
    {66, ZEL_SLOT_OPERATION(66, _ZelVanqTransmitDataOnQueue)},
    {67, ZEL_SLOT_OPERATION(67, _ZelVanqTransmitDataOnQueueAndConfirm)},
    {70, ZEL_SLOT_OPERATION(70, _ZelVanqReceiveDataOnQueue)},
    {72, ZEL_SLOT_OPERATION(72, _ZelGetTransmitResourceCountOnQueue)},
    {73, ZEL_SLOT_OPERATION(73, _ZelVanqGetReceiveResourceCountOnQueue)},
    {83, ZEL_SLOT_OPERATION(83, _ZelVanqResetLink)},
    {84, ZEL_SLOT_OPERATION(84, _ZelVanqGetLinkState)},
    {85, ZEL_SLOT_OPERATION(85, _ZelVanqGetLinkSettings)},
    {88, ZEL_SLOT_OPERATION(88, _ZelVanqGetLinkCapabilities)},
    {89, ZEL_SLOT_OPERATION(89, _ZelVanqHasLinkChanged)},
    {92, ZEL_SLOT_OPERATION(92, _ZelVanqReadAdapterMacAddress)},
    {93, ZEL_SLOT_OPERATION(93, _ZelVanqGetEepromSize)},
    {98, ZEL_SLOT_OPERATION(98, _ZelVanqReadEeprom16)},
    {100, ZEL_SLOT_OPERATION(100, _ZelVanqWriteEeprom16)},
    {102, ZEL_SLOT_OPERATION(102, _ZelVanqUpdateEepromSwChecksum)},
    {104, ZEL_SLOT_OPERATION(104, _ZelVanqCalculateEepromSwChecksum)},
    {107, ZEL_SLOT_OPERATION(107, _ZelVanqWriteEepromImage)},
    {110, ZEL_SLOT_OPERATION(110, _ZelVanqWriteEepromImageToBuffer)},
    {118, ZEL_SLOT_OPERATION(118, _ZelVanqGetFlashSize)},
    {119, ZEL_SLOT_OPERATION(119, _ZelVanqGetFlashChipId)},
    {120, ZEL_SLOT_OPERATION(120, _ZelVanqGetFlashChipIdString)},
    {140, ZEL_SLOT_OPERATION(140, _ZelVanqReadFlash32)},
    {141, ZEL_SLOT_OPERATION(141, _ZelVanqReadFlash16)},
    {142, ZEL_SLOT_OPERATION(142, _ZelVanqReadFlash8)},
    {143, ZEL_SLOT_OPERATION(143, _ZelVanqReadFlashImage)},
    {150, ZEL_SLOT_OPERATION(150, _ZelVanqEraseEntireFlashImage)},
    {155, ZEL_SLOT_OPERATION(155, _ZelVanqWriteFlashImage)},
    {166, ZEL_SLOT_OPERATION(166, _ZelVerifyFlash)},
    {179, ZEL_SLOT_OPERATION(179, _ZelSerialFlashWriteStatusRegister)},
    {183, ZEL_SLOT_OPERATION(183, _ZelVanqGetAdapterStatistics)},
    {184, ZEL_SLOT_OPERATION(184, _ZelVanqClearAdapterStatistics)},
    {185, ZEL_SLOT_OPERATION(185, _ZelVanqUpdateTxRxStatistics)},
    {201, ZEL_SLOT_OPERATION(201, _ZelVanqSetCurrentTxQueue)},
    {202, ZEL_SLOT_OPERATION(202, _ZelVanqSetCurrentRxQueue)},
    {206, ZEL_SLOT_OPERATION(206, _ZelVanqGetTxQueueCount)},
    {207, ZEL_SLOT_OPERATION(207, _ZelVanqGetRxQueueCount)},
    {210, ZEL_SLOT_OPERATION(210, _ZelVanqGetTxResourceAllocationAmount)},
    {214, ZEL_SLOT_OPERATION(214, _ZelVanqLoadPackets)},
    {216, ZEL_SLOT_OPERATION(216, _ZelVanqTransmitPackets)},
    {223, ZEL_SLOT_OPERATION(223, _ZelVanqInitAdapterFunctions)},
    {257, ZEL_SLOT_OPERATION(257, _ZelVanqGetAdapterFamily)},
    {266, ZEL_SLOT_OPERATION(266, _ZelVanqGetTransmitDescriptorCountOnQueue)},
    {283, ZEL_SLOT_OPERATION(283, _ZelVanqWriteMacAddressToEeprom)},
    {286, ZEL_SLOT_OPERATION(286, _ZelVanqWriteIndexedMacRegister32)},
    {287, ZEL_SLOT_OPERATION(287, _ZelVanqReadIndexedMacRegister32)},
};

} // namespace

void _ZelVanqInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS)
{
    if (!adapter)
        return;
    for (const Row &row : kRows)
        adapter->Functions.Slot[row.slot] = row.operation;
}
