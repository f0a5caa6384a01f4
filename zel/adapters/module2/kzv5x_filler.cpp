// The first 10-gigabit function-table filler: one table of (slot, memory-path
// operation, I/O-window operation) rows. Only slots 21 and 24 differ on the
// I/O window, which flag 0x4 (ZelSetIoMode 1) selects; the 16- and 8-bit
// register slots, the flash identification and percentage slots and the
// per-queue control-structure slots are emptied.
#include "kzv5x.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace {

#define KZV5X_OP(function) reinterpret_cast<ZEL_SLOT_FUNCTION>(&function)

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION memory; // the operation on the memory path (null: empty the slot)
    ZEL_SLOT_FUNCTION window; // the operation on the I/O window, when it differs
};

const Row kRows[] = {
    {0, KZV5X_OP(_ZelKzv5xInitializeAdapter), nullptr},
    {1, KZV5X_OP(_ZelKzv5xReleaseAdapter), nullptr},
    {2, KZV5X_OP(_ZelKzv5xStartAdapter), nullptr},
    {3, KZV5X_OP(_ZelKzv5xStopAdapter), nullptr},
    {4, KZV5X_OP(_ZelKzv5xResetAdapter), nullptr},
    {7, KZV5X_OP(_ZelKzv5xSetIoMode), nullptr},
    {8, KZV5X_OP(_ZelKzv5xToggleAdapterLed), nullptr},
    {20, KZV5X_OP(_ZelKzv5xGetRegisterSetAddress), nullptr},
    {21, KZV5X_OP(_ZelKzv5xReadMacRegister32), KZV5X_OP(_ZelKzv5xReadMacRegisterIo32)},
    {22, nullptr, nullptr},
    {23, nullptr, nullptr},
    {24, KZV5X_OP(_ZelKzv5xWriteMacRegister32), KZV5X_OP(_ZelKzv5xWriteMacRegisterIo32)},
    {25, nullptr, nullptr},
    {26, nullptr, nullptr},
    {27, KZV5X_OP(_ZelKzv5xGetRegisterSetIoAddress), nullptr},
    {31, KZV5X_OP(_ZelKzv5xGetPhyAddress), nullptr},
    {32, KZV5X_OP(_ZelKzv5xGetPhyId), nullptr},
    {33, KZV5X_OP(_ZelKzv5xReadPhyRegister16), nullptr},
    {34, KZV5X_OP(_ZelGenericReadPhyRegister16Ex), nullptr},
    {35, KZV5X_OP(_ZelKzv5xWritePhyRegister16), nullptr},
    {36, KZV5X_OP(_ZelGenericWritePhyRegister16Ex), nullptr},
    {55, KZV5X_OP(_ZelKzv5xAllocateTransmitResources), nullptr},
    {57, KZV5X_OP(_ZelKzv5xAllocateReceiveResources), nullptr},
    {58, KZV5X_OP(_ZelKzv5xFreeTransmitResources), nullptr},
    {59, KZV5X_OP(_ZelKzv5xFreeReceiveResources), nullptr},
    {63, KZV5X_OP(_ZelKzv5xSetTransmitUnit), nullptr},
    {64, KZV5X_OP(_ZelKzv5xSetReceiveUnit), nullptr},
    {65, KZV5X_OP(_ZelKzv5xSetInterrupts), nullptr},
    {66, KZV5X_OP(_ZelKzv5xTransmitDataOnQueue), nullptr},
    {67, KZV5X_OP(_ZelKzv5xTransmitDataOnQueueAndConfirm), nullptr},
    {69, KZV5X_OP(_ZelKzv5xTransmitDescriptorOnQueue), nullptr},
    {70, KZV5X_OP(_ZelKzv5xReceiveDataOnQueue), nullptr},
    {71, KZV5X_OP(_ZelKzv5xReceiveDataAndDescriptorOnQueue), nullptr},
    {72, KZV5X_OP(_ZelKzv5xGetTransmitResourceCountOnQueue), nullptr},
    {73, KZV5X_OP(_ZelKzv5xGetReceiveResourceCountOnQueue), nullptr},
    {74, KZV5X_OP(_ZelKzv5xTransmitDataAndDescriptorOnQueue), nullptr},
    {83, KZV5X_OP(_ZelKzv5xResetLink), nullptr},
    {84, KZV5X_OP(_ZelKzv5xGetLinkState), nullptr},
    {85, KZV5X_OP(_ZelKzv5xGetLinkSettings), nullptr},
    {86, KZV5X_OP(_ZelKzv5xGetFlowControlPauseTime), nullptr},
    {87, KZV5X_OP(_ZelKzv5xSetFlowControlPauseTime), nullptr},
    {88, KZV5X_OP(_ZelKzv5xGetLinkCapabilities), nullptr},
    {89, KZV5X_OP(_ZelKzv5xHasLinkChanged), nullptr},
    {92, KZV5X_OP(_ZelKzv5xReadAdapterMacAddress), nullptr},
    {93, KZV5X_OP(_ZelKzv5xGetEepromSize), nullptr},
    {98, KZV5X_OP(_ZelKzv5xReadEeprom16), nullptr},
    {100, KZV5X_OP(_ZelKzv5xWriteEeprom16), nullptr},
    {102, KZV5X_OP(_ZelKzv5xUpdateEepromChecksum), nullptr},
    {104, KZV5X_OP(_ZelKzv5xCalculateEepromChecksum), nullptr},
    {107, KZV5X_OP(_ZelKzv5xWriteEepromImage), nullptr},
    {110, KZV5X_OP(_ZelGenericWriteEepromImageToBuffer), nullptr},
    {117, KZV5X_OP(_ZelKzv5xGetFlashAddress), nullptr},
    {118, nullptr, nullptr},
    {119, nullptr, nullptr},
    {120, nullptr, nullptr},
    {140, KZV5X_OP(ZelMemReadFlash32), nullptr},
    {141, KZV5X_OP(ZelMemReadFlash16), nullptr},
    {142, KZV5X_OP(ZelMemReadFlash8), nullptr},
    {145, KZV5X_OP(_ZelKzv5xEnableFlashWrites), nullptr},
    {146, KZV5X_OP(_ZelKzv5xDisableFlashWrites), nullptr},
    {147, KZV5X_OP(ZelMemWriteFlash32), nullptr},
    {148, KZV5X_OP(ZelMemWriteFlash16), nullptr},
    {149, KZV5X_OP(ZelMemWriteFlash8), nullptr},
    {150, KZV5X_OP(ZelGenericEraseFlashImage), nullptr},
    {155, KZV5X_OP(ZelGenericWriteFlashImage), nullptr},
    {162, nullptr, nullptr},
    {166, KZV5X_OP(_ZelVerifyFlash), nullptr},
    {179, KZV5X_OP(_ZelSerialFlashWriteStatusRegister), nullptr},
    {183, KZV5X_OP(_ZelKzv5xGetAdapterStatistics), nullptr},
    {184, KZV5X_OP(_ZelKzv5xClearAdapterStatistics), nullptr},
    {185, KZV5X_OP(_ZelKzv5xUpdateTxRxStatistics), nullptr},
    {186, KZV5X_OP(_ZelKzv5xGetHwStatFailures), nullptr},
    {191, KZV5X_OP(_ZelKzv5xGetMediaType), nullptr},
    {194, KZV5X_OP(_ZelKzv5xGetRxControlStructure), nullptr},
    {195, nullptr, nullptr},
    {196, KZV5X_OP(_ZelKzv5xGetTxControlStructure), nullptr},
    {197, nullptr, nullptr},
    {210, KZV5X_OP(_ZelKzv5xGetTxResourceAllocationAmount), nullptr},
    {211, KZV5X_OP(_ZelKzv5xGetRxResourceAllocationAmount), nullptr},
    {214, KZV5X_OP(_ZelKzv5xLoadPackets), nullptr},
    {216, KZV5X_OP(_ZelKzv5xTransmitPackets), nullptr},
    {223, KZV5X_OP(_ZelKzv5xInitAdapterFunctions), nullptr},
    {224, KZV5X_OP(_ZelKzv5xSetPhyDevice), nullptr},
    {229, KZV5X_OP(_ZelKzv5xGetFifoSize), nullptr},
    {231, KZV5X_OP(_ZelKzv5xReadFifo32), nullptr},
    {234, KZV5X_OP(_ZelKzv5xGetFifoRange), nullptr},
    {257, KZV5X_OP(_ZelKzv5xGetAdapterFamily), nullptr},
    {258, KZV5X_OP(_ZelKzv5xSetStoreBadPacket), nullptr},
};

#undef KZV5X_OP

} // namespace

void _ZelKzv5xInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    const bool window = flags & KZV5X_FLAG_IO_WINDOW;
    for (const Row &row : kRows)
        adapter->Functions.Slot[row.slot] = window && row.window ? row.window : row.memory;
}

STATUS_CODE _ZelKzv5xSetIoMode(ADAPTER_HANDLE handle, u32 register_mode, u32 flash_mode)
{
    ADAPTER_STRUCTURE *adapter = zel::kzv5x::ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    INIT_FLAGS flags = register_mode == 2 ? 0x1u : register_mode == 1 ? KZV5X_FLAG_IO_WINDOW : 0u;
    flags |= flash_mode == 2 ? 0x100u : flash_mode == 1 ? 0x200u : 0u;
    _ZelKzv5xInitAdapterFunctions(adapter, flags);
    return ZEL_SUCCESS;
}
