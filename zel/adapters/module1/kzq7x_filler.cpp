// The 100-megabit function-table filler: one table of (slot, memory-path
// operation, port-path operation) rows. The port-path column differs only for
// the register slots 21-26, which flag 0x4 (ZelSetIoMode 1) switches to port
// I/O. Slots 195, 197 and 322 are emptied so the queue forms fall back to
// their plain calls and the firmware version is not implemented.
#include "kzq7x.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace {

#define KZQ7X_OP(function) reinterpret_cast<ZEL_SLOT_FUNCTION>(&function)

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION memory; // the operation on the memory path (null: empty the slot)
    ZEL_SLOT_FUNCTION port;   // the operation on the port path, when it differs
};

const Row kRows[] = {
    {0, KZQ7X_OP(_ZelKzq7xInitializeAdapter), nullptr},
    {1, KZQ7X_OP(_ZelKzq7xReleaseAdapter), nullptr},
    {2, KZQ7X_OP(_ZelKzq7xStartAdapter), nullptr},
    {3, KZQ7X_OP(_ZelKzq7xStopAdapter), nullptr},
    {4, KZQ7X_OP(_ZelKzq7xResetAdapter), nullptr},
    {7, KZQ7X_OP(_ZelKzq7xSetIoMode), nullptr},
    {8, KZQ7X_OP(_ZelKzq7xToggleAdapterLed), nullptr},
    {20, KZQ7X_OP(_ZelKzq7xGetRegisterSetAddress), nullptr},
    {21, KZQ7X_OP(_ZelKzq7xReadMacRegister32), KZQ7X_OP(_ZelKzq7xReadMacRegisterIo32)},
    {22, KZQ7X_OP(_ZelKzq7xReadMacRegister16), KZQ7X_OP(_ZelKzq7xReadMacRegisterIo16)},
    {23, KZQ7X_OP(_ZelKzq7xReadMacRegister8), KZQ7X_OP(_ZelKzq7xReadMacRegisterIo8)},
    {24, KZQ7X_OP(_ZelKzq7xWriteMacRegister32), KZQ7X_OP(_ZelKzq7xWriteMacRegisterIo32)},
    {25, KZQ7X_OP(_ZelKzq7xWriteMacRegister16), KZQ7X_OP(_ZelKzq7xWriteMacRegisterIo16)},
    {26, KZQ7X_OP(_ZelKzq7xWriteMacRegister8), KZQ7X_OP(_ZelKzq7xWriteMacRegisterIo8)},
    {27, KZQ7X_OP(_ZelKzq7xGetRegisterSetIoAddress), nullptr},
    {31, KZQ7X_OP(_ZelKzq7xGetPhyAddress), nullptr},
    {32, KZQ7X_OP(_ZelKzq7xGetPhyId), nullptr},
    {33, KZQ7X_OP(_ZelKzq7xReadPhyRegister16), nullptr},
    {34, KZQ7X_OP(_ZelGenericReadPhyRegister16Ex), nullptr},
    {35, KZQ7X_OP(_ZelKzq7xWritePhyRegister16), nullptr},
    {36, KZQ7X_OP(_ZelGenericWritePhyRegister16Ex), nullptr},
    {55, KZQ7X_OP(_ZelKzq7xAllocateTransmitResources), nullptr},
    {57, KZQ7X_OP(_ZelKzq7xAllocateReceiveResources), nullptr},
    {58, KZQ7X_OP(_ZelKzq7xFreeTransmitResources), nullptr},
    {59, KZQ7X_OP(_ZelKzq7xFreeReceiveResources), nullptr},
    {63, KZQ7X_OP(_ZelKzq7xSetTransmitUnit), nullptr},
    {64, KZQ7X_OP(_ZelKzq7xSetReceiveUnit), nullptr},
    {65, KZQ7X_OP(_ZelKzq7xSetInterrupts), nullptr},
    {66, KZQ7X_OP(_ZelKzq7xTransmitDataOnQueue), nullptr},
    {67, KZQ7X_OP(_ZelKzq7xTransmitDataOnQueueAndConfirm), nullptr},
    {70, KZQ7X_OP(_ZelKzq7xReceiveDataOnQueue), nullptr},
    {72, KZQ7X_OP(_ZelKzq7xGetTransmitResourceCountOnQueue), nullptr},
    {73, KZQ7X_OP(_ZelKzq7xGetReceiveResourceCountOnQueue), nullptr},
    {83, KZQ7X_OP(_ZelKzq7xResetLink), nullptr},
    {84, KZQ7X_OP(_ZelKzq7xGetLinkState), nullptr},
    {85, KZQ7X_OP(_ZelKzq7xGetLinkSettings), nullptr},
    {86, KZQ7X_OP(_ZelKzq7xGetFlowControlPauseTime), nullptr},
    {87, KZQ7X_OP(_ZelKzq7xSetFlowControlPauseTime), nullptr},
    {88, KZQ7X_OP(_ZelKzq7xGetLinkCapabilities), nullptr},
    {89, KZQ7X_OP(_ZelKzq7xHasLinkChanged), nullptr},
    {92, KZQ7X_OP(_ZelKzq7xReadAdapterMacAddress), nullptr},
    {93, KZQ7X_OP(_ZelKzq7xGetEepromSize), nullptr},
    {98, KZQ7X_OP(_ZelKzq7xReadEeprom16), nullptr},
    {100, KZQ7X_OP(_ZelKzq7xWriteEeprom16), nullptr},
    {102, KZQ7X_OP(_ZelKzq7xUpdateEepromChecksum), nullptr},
    {104, KZQ7X_OP(_ZelKzq7xCalculateEepromChecksum), nullptr},
    {105, KZQ7X_OP(_ZelKzq7xEvaluateManageabilityCrcs), nullptr},
    {106, KZQ7X_OP(_ZelKzq7xGetAsfEepromSupport), nullptr},
    {107, KZQ7X_OP(_ZelKzq7xWriteEepromImage), nullptr},
    {110, KZQ7X_OP(_ZelGenericWriteEepromImageToBuffer), nullptr},
    {140, KZQ7X_OP(ZelMemReadFlash32), nullptr},
    {141, KZQ7X_OP(ZelMemReadFlash16), nullptr},
    {142, KZQ7X_OP(ZelMemReadFlash8), nullptr},
    {145, KZQ7X_OP(_ZelKzq7xEnableFlashWrite), nullptr},
    {146, KZQ7X_OP(_ZelKzq7xDisableFlashWrite), nullptr},
    {147, KZQ7X_OP(ZelMemWriteFlash32), nullptr},
    {148, KZQ7X_OP(ZelMemWriteFlash16), nullptr},
    {149, KZQ7X_OP(ZelMemWriteFlash8), nullptr},
    {150, KZQ7X_OP(ZelGenericEraseFlashImage), nullptr},
    {155, KZQ7X_OP(ZelGenericWriteFlashImage), nullptr},
    {166, KZQ7X_OP(_ZelVerifyFlash), nullptr},
    {179, KZQ7X_OP(_ZelSerialFlashWriteStatusRegister), nullptr},
    {183, KZQ7X_OP(_ZelKzq7xGetAdapterStatistics), nullptr},
    {184, KZQ7X_OP(_ZelKzq7xClearAdapterStatistics), nullptr},
    {185, KZQ7X_OP(_ZelKzq7xUpdateTxRxStatistics), nullptr},
    {186, KZQ7X_OP(_ZelKzq7xGetHwStatFailures), nullptr},
    {191, KZQ7X_OP(_ZelKzq7xGetMediaType), nullptr},
    {194, KZQ7X_OP(_ZelKzq7xGetRxControlStructure), nullptr},
    {195, nullptr, nullptr},
    {196, KZQ7X_OP(_ZelKzq7xGetTxControlStructure), nullptr},
    {197, nullptr, nullptr},
    {210, KZQ7X_OP(_ZelKzq7xGetTxResourceAllocationAmount), nullptr},
    {211, KZQ7X_OP(_ZelKzq7xGetRxResourceAllocationAmount), nullptr},
    {214, KZQ7X_OP(_ZelKzq7xLoadPackets), nullptr},
    {216, KZQ7X_OP(_ZelKzq7xTransmitPackets), nullptr},
    {223, KZQ7X_OP(_ZelKzq7xInitAdapterFunctions), nullptr},
    {226, KZQ7X_OP(_ZelKzq7xGetConfigurationByteMap), nullptr},
    {227, KZQ7X_OP(_ZelKzq7xSetConfigurationByteMap), nullptr},
    {257, KZQ7X_OP(_ZelKzq7xGetAdapterFamily), nullptr},
    {288, KZQ7X_OP(_ZelKzq7xGetEepromVersion), nullptr},
    {322, nullptr, nullptr},
};

#undef KZQ7X_OP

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
