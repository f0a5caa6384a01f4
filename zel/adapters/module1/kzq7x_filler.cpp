// The 100-megabit function-table filler: one table of (slot, memory-path
// operation, port-path operation) rows. The port-path column differs only for
// the register slots 21-26, which flag 0x4 (ZelSetIoMode 1) switches to port
// I/O. Slots 195, 197 and 322 are emptied so the queue forms fall back to
// their plain calls and the firmware version is not implemented.
#include "kzq7x.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_slot_signatures.h"

namespace {

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION memory; // the operation on the memory path (null: empty the slot)
    ZEL_SLOT_FUNCTION port;   // the operation on the port path, when it differs
};

const Row kRows[] = {
    {0, ZEL_SLOT_OPERATION(0, _ZelKzq7xInitializeAdapter), nullptr},
    {1, ZEL_SLOT_OPERATION(1, _ZelKzq7xReleaseAdapter), nullptr},
    {2, ZEL_SLOT_OPERATION(2, _ZelKzq7xStartAdapter), nullptr},
    {3, ZEL_SLOT_OPERATION(3, _ZelKzq7xStopAdapter), nullptr},
    {4, ZEL_SLOT_OPERATION(4, _ZelKzq7xResetAdapter), nullptr},
    {7, ZEL_SLOT_OPERATION(7, _ZelKzq7xSetIoMode), nullptr},
    {8, ZEL_SLOT_OPERATION(8, _ZelKzq7xToggleAdapterLed), nullptr},
    {20, ZEL_SLOT_OPERATION(20, _ZelKzq7xGetRegisterSetAddress), nullptr},
    {21, ZEL_SLOT_OPERATION(21, _ZelKzq7xReadMacRegister32), ZEL_SLOT_OPERATION(21, _ZelKzq7xReadMacRegisterIo32)},
    {22, ZEL_SLOT_OPERATION(22, _ZelKzq7xReadMacRegister16), ZEL_SLOT_OPERATION(22, _ZelKzq7xReadMacRegisterIo16)},
    {23, ZEL_SLOT_OPERATION(23, _ZelKzq7xReadMacRegister8), ZEL_SLOT_OPERATION(23, _ZelKzq7xReadMacRegisterIo8)},
    {24, ZEL_SLOT_OPERATION(24, _ZelKzq7xWriteMacRegister32), ZEL_SLOT_OPERATION(24, _ZelKzq7xWriteMacRegisterIo32)},
    {25, ZEL_SLOT_OPERATION(25, _ZelKzq7xWriteMacRegister16), ZEL_SLOT_OPERATION(25, _ZelKzq7xWriteMacRegisterIo16)},
    {26, ZEL_SLOT_OPERATION(26, _ZelKzq7xWriteMacRegister8), ZEL_SLOT_OPERATION(26, _ZelKzq7xWriteMacRegisterIo8)},
    {27, ZEL_SLOT_OPERATION(27, _ZelKzq7xGetRegisterSetIoAddress), nullptr},
    {31, ZEL_SLOT_OPERATION(31, _ZelKzq7xGetPhyAddress), nullptr},
    {32, ZEL_SLOT_OPERATION(32, _ZelKzq7xGetPhyId), nullptr},
    {33, ZEL_SLOT_OPERATION(33, _ZelKzq7xReadPhyRegister16), nullptr},
    {34, ZEL_SLOT_OPERATION(34, _ZelGenericReadPhyRegister16Ex), nullptr},
    {35, ZEL_SLOT_OPERATION(35, _ZelKzq7xWritePhyRegister16), nullptr},
    {36, ZEL_SLOT_OPERATION(36, _ZelGenericWritePhyRegister16Ex), nullptr},
    {55, ZEL_SLOT_OPERATION(55, _ZelKzq7xAllocateTransmitResources), nullptr},
    {57, ZEL_SLOT_OPERATION(57, _ZelKzq7xAllocateReceiveResources), nullptr},
    {58, ZEL_SLOT_OPERATION(58, _ZelKzq7xFreeTransmitResources), nullptr},
    {59, ZEL_SLOT_OPERATION(59, _ZelKzq7xFreeReceiveResources), nullptr},
    {63, ZEL_SLOT_OPERATION(63, _ZelKzq7xSetTransmitUnit), nullptr},
    {64, ZEL_SLOT_OPERATION(64, _ZelKzq7xSetReceiveUnit), nullptr},
    {65, ZEL_SLOT_OPERATION(65, _ZelKzq7xSetInterrupts), nullptr},
    {66, ZEL_SLOT_OPERATION(66, _ZelKzq7xTransmitDataOnQueue), nullptr},
    {67, ZEL_SLOT_OPERATION(67, _ZelKzq7xTransmitDataOnQueueAndConfirm), nullptr},
    {70, ZEL_SLOT_OPERATION(70, _ZelKzq7xReceiveDataOnQueue), nullptr},
    {72, ZEL_SLOT_OPERATION(72, _ZelKzq7xGetTransmitResourceCountOnQueue), nullptr},
    {73, ZEL_SLOT_OPERATION(73, _ZelKzq7xGetReceiveResourceCountOnQueue), nullptr},
    {83, ZEL_SLOT_OPERATION(83, _ZelKzq7xResetLink), nullptr},
    {84, ZEL_SLOT_OPERATION(84, _ZelKzq7xGetLinkState), nullptr},
    {85, ZEL_SLOT_OPERATION(85, _ZelKzq7xGetLinkSettings), nullptr},
    {86, ZEL_SLOT_OPERATION(86, _ZelKzq7xGetFlowControlPauseTime), nullptr},
    {87, ZEL_SLOT_OPERATION(87, _ZelKzq7xSetFlowControlPauseTime), nullptr},
    {88, ZEL_SLOT_OPERATION(88, _ZelKzq7xGetLinkCapabilities), nullptr},
    {89, ZEL_SLOT_OPERATION(89, _ZelKzq7xHasLinkChanged), nullptr},
    {92, ZEL_SLOT_OPERATION(92, _ZelKzq7xReadAdapterMacAddress), nullptr},
    {93, ZEL_SLOT_OPERATION(93, _ZelKzq7xGetEepromSize), nullptr},
    {98, ZEL_SLOT_OPERATION(98, _ZelKzq7xReadEeprom16), nullptr},
    {100, ZEL_SLOT_OPERATION(100, _ZelKzq7xWriteEeprom16), nullptr},
    {102, ZEL_SLOT_OPERATION(102, _ZelKzq7xUpdateEepromChecksum), nullptr},
    {104, ZEL_SLOT_OPERATION(104, _ZelKzq7xCalculateEepromChecksum), nullptr},
    {105, ZEL_SLOT_OPERATION(105, _ZelKzq7xEvaluateManageabilityCrcs), nullptr},
    {106, ZEL_SLOT_OPERATION(106, _ZelKzq7xGetAsfEepromSupport), nullptr},
    {107, ZEL_SLOT_OPERATION(107, _ZelKzq7xWriteEepromImage), nullptr},
    {110, ZEL_SLOT_OPERATION(110, _ZelGenericWriteEepromImageToBuffer), nullptr},
    {140, ZEL_SLOT_OPERATION(140, ZelMemReadFlash32), nullptr},
    {141, ZEL_SLOT_OPERATION(141, ZelMemReadFlash16), nullptr},
    {142, ZEL_SLOT_OPERATION(142, ZelMemReadFlash8), nullptr},
    {145, ZEL_SLOT_OPERATION(145, _ZelKzq7xEnableFlashWrite), nullptr},
    {146, ZEL_SLOT_OPERATION(146, _ZelKzq7xDisableFlashWrite), nullptr},
    {147, ZEL_SLOT_OPERATION(147, ZelMemWriteFlash32), nullptr},
    {148, ZEL_SLOT_OPERATION(148, ZelMemWriteFlash16), nullptr},
    {149, ZEL_SLOT_OPERATION(149, ZelMemWriteFlash8), nullptr},
    {150, ZEL_SLOT_OPERATION(150, ZelGenericEraseFlashImage), nullptr},
    {155, ZEL_SLOT_OPERATION(155, ZelGenericWriteFlashImage), nullptr},
    {166, ZEL_SLOT_OPERATION(166, _ZelVerifyFlash), nullptr},
    {179, ZEL_SLOT_OPERATION(179, _ZelSerialFlashWriteStatusRegister), nullptr},
    {183, ZEL_SLOT_OPERATION(183, _ZelKzq7xGetAdapterStatistics), nullptr},
    {184, ZEL_SLOT_OPERATION(184, _ZelKzq7xClearAdapterStatistics), nullptr},
    {185, ZEL_SLOT_OPERATION(185, _ZelKzq7xUpdateTxRxStatistics), nullptr},
    {186, ZEL_SLOT_OPERATION(186, _ZelKzq7xGetHwStatFailures), nullptr},
    {191, ZEL_SLOT_OPERATION(191, _ZelKzq7xGetMediaType), nullptr},
    {194, ZEL_SLOT_OPERATION(194, _ZelKzq7xGetRxControlStructure), nullptr},
    {195, nullptr, nullptr},
    {196, ZEL_SLOT_OPERATION(196, _ZelKzq7xGetTxControlStructure), nullptr},
    {197, nullptr, nullptr},
    {210, ZEL_SLOT_OPERATION(210, _ZelKzq7xGetTxResourceAllocationAmount), nullptr},
    {211, ZEL_SLOT_OPERATION(211, _ZelKzq7xGetRxResourceAllocationAmount), nullptr},
    {214, ZEL_SLOT_OPERATION(214, _ZelKzq7xLoadPackets), nullptr},
    {216, ZEL_SLOT_OPERATION(216, _ZelKzq7xTransmitPackets), nullptr},
    {223, ZEL_SLOT_OPERATION(223, _ZelKzq7xInitAdapterFunctions), nullptr},
    {226, ZEL_SLOT_OPERATION(226, _ZelKzq7xGetConfigurationByteMap), nullptr},
    {227, ZEL_SLOT_OPERATION(227, _ZelKzq7xSetConfigurationByteMap), nullptr},
    {257, ZEL_SLOT_OPERATION(257, _ZelKzq7xGetAdapterFamily), nullptr},
    {288, ZEL_SLOT_OPERATION(288, _ZelKzq7xGetEepromVersion), nullptr},
    {322, nullptr, nullptr},
};

} // namespace

void _ZelKzq7xInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    const bool ports = flags & KZQ7X_FLAG_IO_PORTS;
    for (const Row &row : kRows)
        adapter->Functions.Slot[row.slot] = ports && row.port ? row.port : row.memory;
}

STATUS_CODE _ZelKzq7xSetIoMode(ADAPTER_HANDLE handle, u32 mode, u32)
{
    ADAPTER_STRUCTURE *adapter = zel::kzq7x::ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq7xInitAdapterFunctions(adapter, mode == 1 ? KZQ7X_FLAG_IO_PORTS : 0);
    return ZEL_SUCCESS;
}

u32 _ZelKzq7xGetAdapterFamily(ADAPTER_HANDLE)
{
    return 1;
}
