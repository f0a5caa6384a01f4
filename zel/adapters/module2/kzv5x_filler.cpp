// The first 10-gigabit function-table filler: one table of (slot, memory-path
// operation, I/O-window operation) rows. Only slots 21 and 24 differ on the
// I/O window, which flag 0x4 (ZelSetIoMode 1) selects; the 16- and 8-bit
// register slots, the flash identification and percentage slots and the
// per-queue control-structure slots are emptied.
#include "kzv5x.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_slot_signatures.h"

namespace {

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION memory; // the operation on the memory path (null: empty the slot)
    ZEL_SLOT_FUNCTION window; // the operation on the I/O window, when it differs
};

const Row kRows[] = {
    {0, ZEL_SLOT_OPERATION(0, _ZelKzv5xInitializeAdapter), nullptr},
    {1, ZEL_SLOT_OPERATION(1, _ZelKzv5xReleaseAdapter), nullptr},
    {2, ZEL_SLOT_OPERATION(2, _ZelKzv5xStartAdapter), nullptr},
    {3, ZEL_SLOT_OPERATION(3, _ZelKzv5xStopAdapter), nullptr},
    {4, ZEL_SLOT_OPERATION(4, _ZelKzv5xResetAdapter), nullptr},
    {7, ZEL_SLOT_OPERATION(7, _ZelKzv5xSetIoMode), nullptr},
    {8, ZEL_SLOT_OPERATION(8, _ZelKzv5xToggleAdapterLed), nullptr},
    {20, ZEL_SLOT_OPERATION(20, _ZelKzv5xGetRegisterSetAddress), nullptr},
    {21, ZEL_SLOT_OPERATION(21, _ZelKzv5xReadMacRegister32), ZEL_SLOT_OPERATION(21, _ZelKzv5xReadMacRegisterIo32)},
    {22, nullptr, nullptr},
    {23, nullptr, nullptr},
    {24, ZEL_SLOT_OPERATION(24, _ZelKzv5xWriteMacRegister32), ZEL_SLOT_OPERATION(24, _ZelKzv5xWriteMacRegisterIo32)},
    {25, nullptr, nullptr},
    {26, nullptr, nullptr},
    {27, ZEL_SLOT_OPERATION(27, _ZelKzv5xGetRegisterSetIoAddress), nullptr},
    {31, ZEL_SLOT_OPERATION(31, _ZelKzv5xGetPhyAddress), nullptr},
    {32, ZEL_SLOT_OPERATION(32, _ZelKzv5xGetPhyId), nullptr},
    {33, ZEL_SLOT_OPERATION(33, _ZelKzv5xReadPhyRegister16), nullptr},
    {34, ZEL_SLOT_OPERATION(34, _ZelGenericReadPhyRegister16Ex), nullptr},
    {35, ZEL_SLOT_OPERATION(35, _ZelKzv5xWritePhyRegister16), nullptr},
    {36, ZEL_SLOT_OPERATION(36, _ZelGenericWritePhyRegister16Ex), nullptr},
    {55, ZEL_SLOT_OPERATION(55, _ZelKzv5xAllocateTransmitResources), nullptr},
    {57, ZEL_SLOT_OPERATION(57, _ZelKzv5xAllocateReceiveResources), nullptr},
    {58, ZEL_SLOT_OPERATION(58, _ZelKzv5xFreeTransmitResources), nullptr},
    {59, ZEL_SLOT_OPERATION(59, _ZelKzv5xFreeReceiveResources), nullptr},
    {63, ZEL_SLOT_OPERATION(63, _ZelKzv5xSetTransmitUnit), nullptr},
    {64, ZEL_SLOT_OPERATION(64, _ZelKzv5xSetReceiveUnit), nullptr},
    {65, ZEL_SLOT_OPERATION(65, _ZelKzv5xSetInterrupts), nullptr},
    {66, ZEL_SLOT_OPERATION(66, _ZelKzv5xTransmitDataOnQueue), nullptr},
    {67, ZEL_SLOT_OPERATION(67, _ZelKzv5xTransmitDataOnQueueAndConfirm), nullptr},
    {69, ZEL_SLOT_OPERATION(69, _ZelKzv5xTransmitDescriptorOnQueue), nullptr},
    {70, ZEL_SLOT_OPERATION(70, _ZelKzv5xReceiveDataOnQueue), nullptr},
    {71, ZEL_SLOT_OPERATION(71, _ZelKzv5xReceiveDataAndDescriptorOnQueue), nullptr},
    {72, ZEL_SLOT_OPERATION(72, _ZelKzv5xGetTransmitResourceCountOnQueue), nullptr},
    {73, ZEL_SLOT_OPERATION(73, _ZelKzv5xGetReceiveResourceCountOnQueue), nullptr},
    {74, ZEL_SLOT_OPERATION(74, _ZelKzv5xTransmitDataAndDescriptorOnQueue), nullptr},
    {83, ZEL_SLOT_OPERATION(83, _ZelKzv5xResetLink), nullptr},
    {84, ZEL_SLOT_OPERATION(84, _ZelKzv5xGetLinkState), nullptr},
    {85, ZEL_SLOT_OPERATION(85, _ZelKzv5xGetLinkSettings), nullptr},
    {86, ZEL_SLOT_OPERATION(86, _ZelKzv5xGetFlowControlPauseTime), nullptr},
    {87, ZEL_SLOT_OPERATION(87, _ZelKzv5xSetFlowControlPauseTime), nullptr},
    {88, ZEL_SLOT_OPERATION(88, _ZelKzv5xGetLinkCapabilities), nullptr},
    {89, ZEL_SLOT_OPERATION(89, _ZelKzv5xHasLinkChanged), nullptr},
    {92, ZEL_SLOT_OPERATION(92, _ZelKzv5xReadAdapterMacAddress), nullptr},
    {93, ZEL_SLOT_OPERATION(93, _ZelKzv5xGetEepromSize), nullptr},
    {98, ZEL_SLOT_OPERATION(98, _ZelKzv5xReadEeprom16), nullptr},
    {100, ZEL_SLOT_OPERATION(100, _ZelKzv5xWriteEeprom16), nullptr},
    {102, ZEL_SLOT_OPERATION(102, _ZelKzv5xUpdateEepromChecksum), nullptr},
    {104, ZEL_SLOT_OPERATION(104, _ZelKzv5xCalculateEepromChecksum), nullptr},
    {107, ZEL_SLOT_OPERATION(107, _ZelKzv5xWriteEepromImage), nullptr},
    {110, ZEL_SLOT_OPERATION(110, _ZelGenericWriteEepromImageToBuffer), nullptr},
    {117, ZEL_SLOT_OPERATION(117, _ZelKzv5xGetFlashAddress), nullptr},
    {118, nullptr, nullptr},
    {119, nullptr, nullptr},
    {120, nullptr, nullptr},
    {140, ZEL_SLOT_OPERATION(140, ZelMemReadFlash32), nullptr},
    {141, ZEL_SLOT_OPERATION(141, ZelMemReadFlash16), nullptr},
    {142, ZEL_SLOT_OPERATION(142, ZelMemReadFlash8), nullptr},
    {145, ZEL_SLOT_OPERATION(145, _ZelKzv5xEnableFlashWrites), nullptr},
    {146, ZEL_SLOT_OPERATION(146, _ZelKzv5xDisableFlashWrites), nullptr},
    {147, ZEL_SLOT_OPERATION(147, ZelMemWriteFlash32), nullptr},
    {148, ZEL_SLOT_OPERATION(148, ZelMemWriteFlash16), nullptr},
    {149, ZEL_SLOT_OPERATION(149, ZelMemWriteFlash8), nullptr},
    {150, ZEL_SLOT_OPERATION(150, ZelGenericEraseFlashImage), nullptr},
    {155, ZEL_SLOT_OPERATION(155, ZelGenericWriteFlashImage), nullptr},
    {162, nullptr, nullptr},
    {166, ZEL_SLOT_OPERATION(166, _ZelVerifyFlash), nullptr},
    {179, ZEL_SLOT_OPERATION(179, _ZelSerialFlashWriteStatusRegister), nullptr},
    {183, ZEL_SLOT_OPERATION(183, _ZelKzv5xGetAdapterStatistics), nullptr},
    {184, ZEL_SLOT_OPERATION(184, _ZelKzv5xClearAdapterStatistics), nullptr},
    {185, ZEL_SLOT_OPERATION(185, _ZelKzv5xUpdateTxRxStatistics), nullptr},
    {186, ZEL_SLOT_OPERATION(186, _ZelKzv5xGetHwStatFailures), nullptr},
    {191, ZEL_SLOT_OPERATION(191, _ZelKzv5xGetMediaType), nullptr},
    {194, ZEL_SLOT_OPERATION(194, _ZelKzv5xGetRxControlStructure), nullptr},
    {195, nullptr, nullptr},
    {196, ZEL_SLOT_OPERATION(196, _ZelKzv5xGetTxControlStructure), nullptr},
    {197, nullptr, nullptr},
    {210, ZEL_SLOT_OPERATION(210, _ZelKzv5xGetTxResourceAllocationAmount), nullptr},
    {211, ZEL_SLOT_OPERATION(211, _ZelKzv5xGetRxResourceAllocationAmount), nullptr},
    {214, ZEL_SLOT_OPERATION(214, _ZelKzv5xLoadPackets), nullptr},
    {216, ZEL_SLOT_OPERATION(216, _ZelKzv5xTransmitPackets), nullptr},
    {223, ZEL_SLOT_OPERATION(223, _ZelKzv5xInitAdapterFunctions), nullptr},
    {224, ZEL_SLOT_OPERATION(224, _ZelKzv5xSetPhyDevice), nullptr},
    {229, ZEL_SLOT_OPERATION(229, _ZelKzv5xGetFifoSize), nullptr},
    {231, ZEL_SLOT_OPERATION(231, _ZelKzv5xReadFifo32), nullptr},
    {234, ZEL_SLOT_OPERATION(234, _ZelKzv5xGetFifoRange), nullptr},
    {257, ZEL_SLOT_OPERATION(257, _ZelKzv5xGetAdapterFamily), nullptr},
    {258, ZEL_SLOT_OPERATION(258, _ZelKzv5xSetStoreBadPacket), nullptr},
};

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
