// The gigabit function-table filler: puts the module's operations, the access
// layer's generic ones, or nothing into each slot of an adapter's table, by
// MAC type code and the flags of the open; and the names the module's
// operations answer to. Operations of features this tree does not carry yet
// have no entry in the list of operations, so their slots stay empty and the
// public calls answer as they do for an empty slot.
#include <string.h>

#include <array>
#include <initializer_list>

#include "gbe_device_ids.h"
#include "kzq6x_adapter.h"
#include "kzq6x_eeprom.h"
#include "kzq6x_flash.h"
#include "kzq6x_loopback.h"
#include "kzq6x_offload.h"
#include "kzq6x_queue.h"
#include "kzq6x_vf.h"
#include "public_call.h"
#include "vf_slot_signatures.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pciexp.h"

#include "netdriver.h"

namespace {

using namespace zel::module0;

STATUS_CODE GetOriginalETrackIdOffset(u32 *offset)
{
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    *offset = 0;
    return ZEL_SUCCESS;
}

#define KZQ6X_OPERATION(function) ZEL_NAMED_OPERATION(function)
// An operation of this module standing in for an access-layer operation of that name.
#define KZQ6X_OPERATION_AS(name, function) ZEL_NAMED_OPERATION_AS(name, function)

const Operation kOperations[] = {
    KZQ6X_OPERATION(_ZelKzq6xInitAdapterFunctions),
    KZQ6X_OPERATION(_ZelKzq6xInitializeAdapter),
    KZQ6X_OPERATION(_ZelKzq6xReleaseAdapter),
    KZQ6X_OPERATION(_ZelKzq6xStartAdapter),
    KZQ6X_OPERATION(_ZelKzq6xStopAdapter),
    KZQ6X_OPERATION(_ZelKzq6xResetAdapter),
    KZQ6X_OPERATION(_ZelKzq6xVfResetAdapter),
    KZQ6X_OPERATION(_ZelKzq6xResetPhy),
    KZQ6X_OPERATION(_ZelKzq6xGetMsixMemorySize),
    KZQ6X_OPERATION(_ZelKzq6xGetRegisterSetAddress),
    KZQ6X_OPERATION(_ZelKzq6xGetRegisterSetIoAddress),
    KZQ6X_OPERATION(_ZelKzq6xSetIoMode),
    KZQ6X_OPERATION(_ZelKzq6xGetAdapterFamily),
    KZQ6X_OPERATION(_ZelKzq6xReadMacRegister32),
    KZQ6X_OPERATION(_ZelKzq6xWriteMacRegister32),
    KZQ6X_OPERATION(_ZelKzq6xReadMacRegisterIo32),
    KZQ6X_OPERATION(_ZelKzq6xWriteMacRegisterIo32),
    KZQ6X_OPERATION_AS("_ZelGenericReadMacRegister32Pci", _ZelKzq6xReadMacRegisterPci32),
    KZQ6X_OPERATION_AS("_ZelGenericWriteMacRegister32Pci", _ZelKzq6xWriteMacRegisterPci32),
    KZQ6X_OPERATION(_ZelKzq6xIsPciCsrSupported),
    KZQ6X_OPERATION(_ZelKzq6xCalculateMaxPacketSize),
    KZQ6X_OPERATION(_ZelKzq6xSetInterrupts),
    KZQ6X_OPERATION(_ZelKzq6xGetAdapterMsiXInterruptMask),
    KZQ6X_OPERATION(_ZelKzq6xGetPhyAddress),
    KZQ6X_OPERATION(_ZelKzq6xGetPhyId),
    KZQ6X_OPERATION(_ZelKzq6xReadPhyRegister16),
    KZQ6X_OPERATION(_ZelKzq6xWritePhyRegister16),
    KZQ6X_OPERATION(_ZeIKzq6xReadPhyRegister16Ex),
    KZQ6X_OPERATION(_ZelKzq6xWritePhyRegister16Ex),
    KZQ6X_OPERATION(_ZeIKzq6xReadMphyRegister32),
    KZQ6X_OPERATION(_ZelKzq6xWriteMphyRegister32),
    KZQ6X_OPERATION(_ZelKzq6xSetPhyAddress),
    KZQ6X_OPERATION(_ZelKzq6xExtractPhyPage),
    KZQ6X_OPERATION(_ZelKzq6xReadI2CEeprom8),
    KZQ6X_OPERATION(_ZelKzq6xWriteI2CEeprom8),
    KZQ6X_OPERATION(_ZelKzq6xCheckIfPhyResetIsBlocked),
    KZQ6X_OPERATION(_ZelKzq6xResetLink),
    KZQ6X_OPERATION(_ZelKzq6xGetLinkState),
    KZQ6X_OPERATION(_ZelKzq6xGetLinkSettings),
    KZQ6X_OPERATION(_ZelKzq6xGetFlowControlPauseTime),
    KZQ6X_OPERATION(_ZelKzq6xSetFlowControlPauseTime),
    KZQ6X_OPERATION(_ZelKzq6xGetLinkCapabilities),
    KZQ6X_OPERATION(_ZelKzq6xReadAdapterMacAddress),
    KZQ6X_OPERATION(_ZelKzq6xHasLinkChanged),
    KZQ6X_OPERATION(_ZelKzq6xGetMediaType),
    KZQ6X_OPERATION(_ZelKzq6xGetSfpType),
    KZQ6X_OPERATION(_ZelKzq6xGetLinkMode),
    KZQ6X_OPERATION(_ZelKzq6xSetLinkMode),
    KZQ6X_OPERATION(_ZelKzq6xGetSupportedLinkMode),
    KZQ6X_OPERATION(_ZelKzq6xReadPartNumberString),
    KZQ6X_OPERATION(_ZelKzq6xGetUltData),
    KZQ6X_OPERATION(_ZelKzq6xSendPhysicalFunctionMail),
    KZQ6X_OPERATION(_ZelKzq6xRcvPhysicalFunctionMail),
    KZQ6X_OPERATION(_ZelKzq6xGetVfDeviceCount),
    KZQ6X_OPERATION(_ZelKzq6xEnableVirtualDevices),
    KZQ6X_OPERATION(_ZelKzq6xScanForEnabledVirtualDevices),
    KZQ6X_OPERATION(_ZelJQ80CheckOverheating),
    KZQ6X_OPERATION(_ZelJQ80GetOverheatingMitigation),
    KZQ6X_OPERATION(_ZelJQ80ReadThermalData),
    KZQ6X_OPERATION(_ZelJQ40GetFirmwareStatus),
    KZQ6X_OPERATION(_ZelJQ40GetFirmwareVersion),
    KZQ6X_OPERATION(_ZelJQ80GetFirmwareVersion),
    KZQ6X_OPERATION(_ZelJQ41LoadFirmware),
    KZQ6X_OPERATION(_ZelKzq6xGetNumOfSupportedVfs),
    KZQ6X_OPERATION(_ZelKzq6xGetFlashOffset),
    KZQ6X_OPERATION(_ZelBaseDriverReadFlash32),
    KZQ6X_OPERATION(_ZelBaseDriverReadFlash16),
    KZQ6X_OPERATION(_ZelBaseDriverReadFlash8),
    KZQ6X_OPERATION(_ZelBaseDriverWriteFlash32),
    KZQ6X_OPERATION(_ZelBaseDriverWriteFlash16),
    KZQ6X_OPERATION(_ZelBaseDriverWriteFlash8),
    KZQ6X_OPERATION(_ZelBaseDriverReadFlashImage),
    KZQ6X_OPERATION(_ZelBaseDriverReadRegister32),
    KZQ6X_OPERATION(_ZelBaseDriverWriteRegister32),
    // The access layer's generic operations this module's slots name.
    KZQ6X_OPERATION(_ZelGenericReadMsixMemory32),
    KZQ6X_OPERATION(_ZelGenericWriteMsixMemory32),
    KZQ6X_OPERATION(_ZelGenericGetMsiCapabilities),
    KZQ6X_OPERATION(_ZelGenericGetMsiXCapabilities),
    KZQ6X_OPERATION(_ZelGenericWriteEepromImageToBuffer),
    KZQ6X_OPERATION(_ZelGenericEraseFlashRegion),
    KZQ6X_OPERATION(_ZelVerifyFlash),
    KZQ6X_OPERATION(_ZelGetOtpSize),
    KZQ6X_OPERATION(_ZelReadOtp),
    KZQ6X_OPERATION(_ZelWriteOtp),
    KZQ6X_OPERATION(_ZelGetAvailableOtpSize),
    KZQ6X_OPERATION(_ZelKzq6xIsFpgaDevice),
    KZQ6X_OPERATION(_ZelGenericReadSerialNumber),
};
constexpr u32 kOperationCount = sizeof(kOperations) / sizeof(kOperations[0]);

// "_ZelKzq6x" and the slot's name, kept for the life of the process.
const char *OwnName(u32 slot)
{
    using Names = std::array<std::array<char, 64>, ZEL_FUNCTION_TABLE_SIZE>;
    static const Names names = [] {
        Names built{};
        for (u32 i = 0; i < ZEL_FUNCTION_TABLE_SIZE; i++)
            ZelPrintStringFormattedSafe(built[i].data(), built[i].size(), "_ZelKzq6x%s", _ZelGetFunctionTableSlotName(i));
        return built;
    }();
    return names[slot].data();
}

// Writes the operation answering to a name (null: none in this tree) or empties the slot.
class Filler {
public:
    explicit Filler(ADAPTER_STRUCTURE *adapter) : table_(adapter->Functions), block_(PrivateOf(adapter)) {}
    void Put(u32 slot, const char *name)
    {
        if (!zel::core::SetNamedSlot(&table_, slot, name ? FindOperation(name) : nullptr))
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s does not fit slot %s: the slot is left empty\n", name,
                                _ZelGetFunctionTableSlotName(slot));
        if (block_)
            block_->FilledNames[slot] = name;
    }
    void Empty(u32 slot) { Put(slot, nullptr); }
    // The module's operation named after the slot.
    void Own(u32 slot) { Put(slot, OwnName(slot)); }

private:
    ADAPTER_FUNCTION_TABLE &table_;
    KZQ6X_PRIVATE *block_;
};

#define SLOT(name) ZEL_SLOT_##name

// The six flash word-access slots with a family of operations: prefix + ReadFlash32 ...
void PutFlashWordSet(Filler &fill, const char *prefix)
{
    static const char *const kSuffixes[6] = {"ReadFlash32", "ReadFlash16", "ReadFlash8",
                                             "WriteFlash32", "WriteFlash16", "WriteFlash8"};
    static const u32 kSlots[6] = {SLOT(ReadFlash32), SLOT(ReadFlash16), SLOT(ReadFlash8),
                                  SLOT(WriteFlash32), SLOT(WriteFlash16), SLOT(WriteFlash8)};
    static const char *const kPrefixes[] = {"ZelSerial", "ZelMem", "_ZelYkh8", "_ZelBaseDriver"};
    constexpr u32 kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);
    using Names = std::array<std::array<std::array<char, 48>, 6>, kPrefixCount>;
    static const Names names = [] {
        Names built{};
        for (u32 p = 0; p < kPrefixCount; p++) {
            for (u32 i = 0; i < 6; i++)
                ZelPrintStringFormattedSafe(built[p][i].data(), built[p][i].size(), "%s%s", kPrefixes[p], kSuffixes[i]);
        }
        return built;
    }();
    for (u32 i = 0; i < 6; i++) {
        const char *name = nullptr; // an empty prefix empties the six slots
        for (u32 p = 0; p < kPrefixCount; p++) {
            if (strcmp(prefix, kPrefixes[p]) == 0)
                name = names[p][i].data();
        }
        fill.Put(kSlots[i], name);
    }
}

bool IsVirtualFunctionId(u16 device_id)
{
    return _ZelKzq6xIsVirtualFunction(device_id) != 0;
}

} // namespace

namespace zel::module0 {

const Operation *Operations(u32 *count)
{
    if (count)
        *count = kOperationCount;
    return kOperations;
}

const char *OperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kOperations) {
        if (operation.function == function)
            return operation.name;
    }
    const char *name = EepromOperationName(function);
    name = name ? name : LoopbackOperationName(function);
    name = name ? name : OffloadOperationName(function);
    name = name ? name : FlashOperationName(function);
    return name ? name : QueueOperationName(function);
}

const Operation *FindOperation(const char *name)
{
    for (const Operation &operation : kOperations) {
        if (strcmp(operation.name, name) == 0)
            return &operation;
    }
    const Operation *found = FindEepromOperation(name);
    found = found ? found : FindLoopbackOperation(name);
    found = found ? found : FindOffloadOperation(name);
    found = found ? found : FindFlashOperation(name);
    return found ? found : FindQueueOperation(name);
}

} // namespace zel::module0

void _ZelKzq6xInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    Filler fill(adapter);
    const u32 code = CodeOf(adapter);
    const tavo_hw *hw = HwOf(adapter);
    const u32 path = flags & KZQ6X_FLAG_REGISTER_PATH;
    const bool base_driver = (flags & KZQ6X_FLAG_BASE_DRIVER) ||
                             ((flags & KZQ6X_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && adapter->MemoryBarExclusive);

    // 1. Always this module's own.
    for (u32 slot : {SLOT(InitAdapterFunctions), SLOT(InitializeAdapter), SLOT(ReleaseAdapter), SLOT(StartAdapter),
                     SLOT(StopAdapter), SLOT(ResetAdapter), SLOT(ResetPhy), SLOT(GetMsixMemorySize),
                     SLOT(ToggleAdapterLed), SLOT(BlinkAdapterLed), SLOT(GetRegisterSetAddress),
                     SLOT(GetRegisterSetIoAddress), SLOT(SetIoMode), SLOT(GetAdapterFamily), SLOT(ReadMacRegister32),
                     SLOT(WriteMacRegister32), SLOT(IsFpgaDevice)})
        fill.Own(slot);
    fill.Put(SLOT(ReadSerialNumber), "_ZelGenericReadSerialNumber");
    fill.Put(SLOT(ReadMsixMemory32), "_ZelGenericReadMsixMemory32");
    fill.Put(SLOT(WriteMsixMemory32), "_ZelGenericWriteMsixMemory32");
    fill.Put(SLOT(ForceAccessToFlashByRegisters), "_ZelKzq6xForceAccessToFlashByRegisters");
    fill.Put(SLOT(GetMaxPacketSize), "_ZelKzq6xCalculateMaxPacketSize");

    // 2. The register path.
    if (path == KZQ6X_FLAG_CONFIG_WINDOW &&
        (code == 54 || code == 55 || (code >= 57 && code <= 60) || code >= 64)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Access to the CSR via PCI I/O Configuration Space - enabled\n");
        fill.Put(SLOT(ReadMacRegister32), "_ZelGenericReadMacRegister32Pci");
        fill.Put(SLOT(WriteMacRegister32), "_ZelGenericWriteMacRegister32Pci");
        fill.Put(SLOT(IsPciCsrSupported), "_ZelKzq6xIsPciCsrSupported");
    } else if (path == KZQ6X_FLAG_PORT_IO) {
        fill.Put(SLOT(ReadMacRegister32), "_ZelKzq6xReadMacRegisterIo32");
        fill.Put(SLOT(WriteMacRegister32), "_ZelKzq6xWriteMacRegisterIo32");
    }
    for (u32 slot : {SLOT(ReadMacRegister16), SLOT(ReadMacRegister8), SLOT(WriteMacRegister16), SLOT(WriteMacRegister8)})
        fill.Empty(slot);

    // 3. PHY.
    for (u32 slot : {SLOT(GetPhyAddress), SLOT(GetPhyId), SLOT(ReadPhyRegister16), SLOT(WritePhyRegister16),
                     SLOT(WritePhyRegister16Ex), SLOT(SetPhyAddress), SLOT(ReadI2CEeprom8), SLOT(WriteI2CEeprom8),
                     SLOT(ExtractPhyPage)})
        fill.Own(slot);
    fill.Put(SLOT(ReadPhyRegister16Ex), "_ZeIKzq6xReadPhyRegister16Ex");
    if (code == 67) {
        fill.Put(SLOT(ReadMphyRegister32), "_ZeIKzq6xReadMphyRegister32");
        for (u32 slot : {SLOT(WriteMphyRegister32), SLOT(SetMphyGbeMode), SLOT(SetMphySapisMode),
                         SLOT(SetMphyLoopbackInSapisMode)})
            fill.Own(slot);
    } else {
        for (u32 slot : {SLOT(ReadMphyRegister32), SLOT(WriteMphyRegister32), SLOT(SetMphyGbeMode),
                         SLOT(SetMphySapisMode), SLOT(SetMphyLoopbackInSapisMode)})
            fill.Empty(slot);
    }

    // 4. Transmit and receive.
    for (u32 slot : {SLOT(AllocateTransmitResources), SLOT(AllocateReceiveResources), SLOT(FreeTransmitResources),
                     SLOT(FreeReceiveResources), SLOT(SetTransmitUnit), SLOT(SetReceiveUnit), SLOT(SetInterrupts),
                     SLOT(TransmitDataOnQueue), SLOT(TransmitDataOnQueueAndConfirm),
                     SLOT(TransmitDataAndDescOnQueueAndConfirm), SLOT(LoadPackets), SLOT(TransmitPackets),
                     SLOT(ReceiveDataOnQueue), SLOT(SetRxDescriptorType), SLOT(GetRxDescriptorType),
                     SLOT(SetTxDescriptorType), SLOT(GetTxDescriptorType), SLOT(GetCurrentRxHwBuffer),
                     SLOT(GetCurrentTxHwBuffer), SLOT(GiveCurrentRxResourceBackToHw),
                     SLOT(GetReceiveResourceCountOnQueue), SLOT(SetResourceCalculationMethod),
                     SLOT(GetSupportedResourceMethods)})
        fill.Own(slot);
    fill.Put(SLOT(ReleaseReceiveResourcesPerQueue), "_ZelKzq6xFreeReceiveResourcesPerQueue");
    fill.Put(SLOT(GetTransmitResourceCountOnQueue), "_ZelGetTransmitResourceCountOnQueue");

    // 5. Link.
    for (u32 slot : {SLOT(ResetLink), SLOT(GetLinkState), SLOT(GetLinkSettings), SLOT(GetFlowControlPauseTime),
                     SLOT(SetFlowControlPauseTime), SLOT(GetLinkCapabilities), SLOT(ReadAdapterMacAddress),
                     SLOT(HasLinkChanged)})
        fill.Own(slot);

    // 6. EEPROM.
    for (u32 slot : {SLOT(GetEepromSize), SLOT(ManuallyDetectEeprom), SLOT(SetStoreBadPacket),
                     SLOT(ReadPartNumberString)})
        fill.Own(slot);
    if (code >= 13 && code <= 20) {
        for (u32 slot : {SLOT(CalculateEepromSizeWord), SLOT(UpdateEepromSizeWord), SLOT(VerifyEepromSizeWord)})
            fill.Own(slot);
        fill.Put(SLOT(EraseEepromImage), "_ZelKZV11EraseEepromImage");
    } else {
        fill.Put(SLOT(CalculateEepromSizeWord), "_ZelKzq6xGenericCalculateEepromSizeWord");
        fill.Put(SLOT(UpdateEepromSizeWord), "_ZelKzq6xGenericUpdateEepromSizeWord");
        fill.Put(SLOT(VerifyEepromSizeWord), "_ZelKzq6xGenericVerifyEepromSizeWord");
    }
    if (code > 60)
        fill.Put(SLOT(UpdateEepromSizeWord), "_ZelKzq6xUpdateEepromSizeWord");
    for (u32 slot : {SLOT(IsEepromSizeWordReadOnly), SLOT(ReadEeprom16), SLOT(ReadEepromBuffer16), SLOT(WriteEeprom16),
                     SLOT(UpdateEepromChecksum), SLOT(ValidateEepromChecksum), SLOT(WriteEepromImage),
                     SLOT(WriteEepromImageKeepConfig), SLOT(CalculateEepromChecksum)})
        fill.Own(slot);
    if (code < 64) {
        fill.Put(SLOT(WriteEepromImageToBuffer), "_ZelGenericWriteEepromImageToBuffer");
    } else {
        fill.Put(SLOT(WriteEepromImageToBuffer), "_ZelKzq6xWriteEepromImageToBuffer");
        fill.Put(SLOT(WriteEepromImage), "_ZelKzv2xWriteEepromImage");
    }

    // 7. Flash identity.
    if (code != 69)
        fill.Empty(SLOT(GetFlashChipIdString));
    for (u32 slot : {SLOT(GetFlashInfoStructure), SLOT(GetFlashSize), SLOT(GetFlashChipId), SLOT(GetEepromFlashSize)})
        fill.Own(slot);
    fill.Put(SLOT(VerifyFlash), "_ZelVerifyFlash");

    // 8. Statistics and queues.
    for (u32 slot : {SLOT(GetAdapterStatistics), SLOT(ClearAdapterStatistics), SLOT(UpdateTxRxStatistics),
                     SLOT(GetHwStatFailures), SLOT(GetLanPort), SLOT(GetMediaType), SLOT(GetSfpType),
                     SLOT(GetRxControlStructure), SLOT(GetRxControlStructureForQueue), SLOT(GetTxControlStructure),
                     SLOT(GetTxControlStructureForQueue), SLOT(TransmitDataAndDescriptorOnQueue),
                     SLOT(TransmitDescriptorOnQueue), SLOT(ReceiveDataAndDescriptorOnQueue), SLOT(SetCurrentTxQueue),
                     SLOT(SetCurrentRxQueue), SLOT(GetCurrentTxQueue), SLOT(GetCurrentRxQueue), SLOT(GetTxQueueCount),
                     SLOT(GetRxQueueCount), SLOT(DisableRxQueue), SLOT(GetRxResourceAllocationAmount),
                     SLOT(GetTxResourceAllocationAmount), SLOT(IsQueueEnabled), SLOT(IsLinkSecCapable),
                     SLOT(GetTransmitDescriptorCountOnQueue)})
        fill.Own(slot);
    fill.Put(SLOT(GetIpSecMaxSecurityAssociations), "_ZelKzq6xGetIpSecMaxSaCount");
    fill.Put(SLOT(GetUsedIpSecSaCount), "_ZelKzq6xGetUsedSaCount");
    fill.Put(SLOT(SendVirtualMail), "_ZelKzq6xSendPhysicalFunctionMail");
    fill.Put(SLOT(ReceiveVirtualMail), "_ZelKzq6xRcvPhysicalFunctionMail");

    // 9. FIFO.
    if (code == 62) {
        fill.Put(SLOT(GetFifoSize), "_ZelVortalmGetFifoSize");
        fill.Put(SLOT(ReadFifo32), "_ZelVortalmReadFifo32");
        fill.Put(SLOT(WriteFifo32), "_ZelVortalmWriteFifo32");
        fill.Put(SLOT(GetFifoRange), "_ZelVortalmGetFifoRange");
    } else if (code >= 64) {
        fill.Put(SLOT(GetFifoSize), "_ZelZV20GetFifoSize");
        fill.Put(SLOT(ReadFifo32), "_ZelZV20ReadFifo32");
        fill.Put(SLOT(WriteFifo32), "_ZelZV20WriteFifo32");
        fill.Put(SLOT(GetFifoRange), "_ZelZV20GetFifoRange");
        fill.Put(SLOT(ReadSelectedFifo32), "_ZelZV20ReadSelectedFifo32");
    } else {
        for (u32 slot : {SLOT(GetFifoSize), SLOT(ReadFifo32), SLOT(WriteFifo32), SLOT(GetFifoRange)})
            fill.Own(slot);
    }
    if (code > 19 && code != 62)
        fill.Put(SLOT(GetMsiCapabilities), "_ZelGenericGetMsiCapabilities");

    // 10. Virtual functions of code 62.
    if (code == 62) {
        for (u32 slot : {SLOT(GetFilterCount), SLOT(SetHwDceArbiterConfiguration), SLOT(GetVfDeviceCount),
                         SLOT(EnableVirtualDevices), SLOT(ScanForEnabledVirtualDevices)})
            fill.Own(slot);
        fill.Put(SLOT(GetNoOfVfsSupported), "_ZelKzq6xGetNumOfSupportedVfs");
        fill.Put(SLOT(GetMsiCapabilities), "_ZelGenericGetMsiCapabilities");
    }

    // 11. MSI-X.
    if (code == 31 || code > 60)
        fill.Put(SLOT(GetMsiXCapabilities), "_ZelGenericGetMsiXCapabilities");

    // 12. Offloads, receive addresses, traceability.
    for (u32 slot : {SLOT(GetUltData), SLOT(InitializeOffloadCapabilities), SLOT(SetOffloadMode), SLOT(SetRarEntry),
                     SLOT(GetRarEntry), SLOT(GetAdapterMsiXInterruptMask)})
        fill.Own(slot);
    if (code == 52 || code > 60)
        fill.Own(SLOT(SetHwMacAddressPacketClassification));
    if (code > 51)
        fill.Own(SLOT(GetNoOfVmdqPoolsSupported));
    if (code == 31 || code == 52 || code == 62 || code > 63)
        fill.Own(SLOT(CheckValidTimeStamp));

    // 13. Flash word access.
    const bool flash_port_io = (flags & KZQ6X_FLAG_FLASH_PORT_IO) || (code == 6 && hw && hw->bus.type == tavo_bus_type_pcix);
    if (path)
        PutFlashWordSet(fill, "ZelSerial");
    else if (flash_port_io) {
        fill.Put(SLOT(ReadFlash32), "_ZelKzq6xReadFlashIo32");
        fill.Put(SLOT(ReadFlash16), "_ZelKzq6xReadFlashIo16");
        fill.Put(SLOT(ReadFlash8), "_ZelKzq6xReadFlashIo8");
        fill.Put(SLOT(WriteFlash32), "_ZelKzq6xWriteFlashIo32");
        fill.Put(SLOT(WriteFlash16), "_ZelKzq6xWriteFlashIo16");
        fill.Put(SLOT(WriteFlash8), "_ZelKzq6xWriteFlashIo8");
    } else if (adapter->Flash.FlashMappedAddress)
        PutFlashWordSet(fill, "ZelMem");
    else if (code > 67)
        PutFlashWordSet(fill, "");
    else
        PutFlashWordSet(fill, "ZelSerial");

    // 14. Erase.
    if (code >= 61) {
        fill.Put(SLOT(EraseFlashImage), "_ZelKzq6xRegisterSetEraseFlashImage");
        fill.Put(SLOT(EraseFlashRegion), "_ZelSerialEraseFlashRegion");
    } else if (IsChipsetLan(code)) {
        PutFlashWordSet(fill, "_ZelYkh8");
        fill.Put(SLOT(EraseFlashImage), "_ZelYkh8EraseFlashImage");
        fill.Put(SLOT(EraseFlashRegion), "_ZelYkh8EraseFlashRegion");
    } else if (code == 30) {
        fill.Put(SLOT(EraseFlashImage), "_ZelKzq6xBramilEraseFlashImage");
        fill.Put(SLOT(EraseFlashRegion), "_ZelSerialEraseFlashRegion");
    } else if (code == 7 || code > 10) {
        fill.Put(SLOT(EraseFlashImage), "_ZelSerialEraseFlashImage");
        fill.Put(SLOT(EraseFlashRegion), "_ZelSerialEraseFlashRegion");
        if (code == 40) {
            fill.Put(SLOT(WriteFlash32), "ZelSerialWriteFlash32");
            fill.Put(SLOT(WriteFlash16), "ZelSerialWriteFlash16");
            fill.Put(SLOT(WriteFlash8), "ZelSerialWriteFlash8");
        }
    } else if (code == 1 || code == 3 || code == 6 || code == 8) {
        fill.Put(SLOT(EraseFlashImage), "ZelGenericEraseFlashImage");
        fill.Put(SLOT(EraseFlashRegion), "_ZelGenericEraseFlashRegion");
    }

    // 15. Driverless without process mapping of device memory.
    if (ZelIsDriverlessMode() && !ZelCanMapMemoryToUserSpace() && code <= 67 && !adapter->MemoryBarExclusive)
        PutFlashWordSet(fill, adapter->OsMode == ZEL_OS_MODE_DRIVERLESS ? "ZelMem" : "ZelSerial");

    // 16. Flash writing and the remaining filters.
    fill.Empty(SLOT(GetFlashWritePercentage));
    fill.Put(SLOT(WriteFlashImage), "ZelGenericWriteFlashImage");
    fill.Put(SLOT(FlashWriteEnable), "_ZelKzq6xEnableFlashWrites");
    fill.Put(SLOT(FlashWriteDisable), "_ZelKzq6xDisableFlashWrites");
    fill.Put(SLOT(SerialFlashWriteStatusRegister), "_ZelSerialFlashWriteStatusRegister");
    for (u32 slot : {SLOT(GetFlashAddress), SLOT(GetFlashVerifyStartOffset), SLOT(GetNumberOfRarEntries),
                     SLOT(IsVlanIdEnabled), SLOT(SetupVlanFiltering), SLOT(EvaluateManageabilityCrcs),
                     SLOT(GetAsfEepromSupport), SLOT(SetLineLoopback), SLOT(EnableEth2FilterRx),
                     SLOT(UpdatePacketContextInfo), SLOT(SetPromiscuousMode), SLOT(SetMacAddress),
                     SLOT(ReadMacAddressFromEeprom), SLOT(WriteMacAddressToEeprom)})
        fill.Own(slot);

    // 17.
    if (code == 31) {
        fill.Put(SLOT(EraseFlashImage), "_ZelKzq6xSolgraveEraseFlashImage");
        fill.Put(SLOT(WriteFlashImage), "_ZelKzq6xSolgraveWriteFlashImage");
    }
    if (code > 60) {
        for (u32 slot : {SLOT(GetDescriptorCacheSize), SLOT(GetDescriptorCacheRange), SLOT(ReadDescriptorCache32),
                         SLOT(ReadETrackId), SLOT(WriteETrackId)})
            fill.Own(slot);
    }

    // 18. Link modes and the ZV20 generation's filters.
    for (u32 slot : {SLOT(CheckMacAdrForQueue), SLOT(GetLinkMode), SLOT(SetLinkMode)})
        fill.Own(slot);
    fill.Put(SLOT(GetSupportedLinkModes), "_ZelKzq6xGetSupportedLinkMode");
    if (code > 63) {
        for (u32 slot : {SLOT(GetFilterCount), SLOT(GetRssHwSpecs), SLOT(GetQueueFromRDTable), SLOT(SetWakeUpFilters),
                         SLOT(ClearWakeUpStatus), SLOT(GetWakeUpStatus)})
            fill.Own(slot);
        fill.Put(SLOT(ReadMacAddressFromEeprom), "_ZelKZV20ReadMacAddressFromEeprom");
        fill.Put(SLOT(WriteMacAddressToEeprom), "_ZelKZV20WriteMacAddressToEeprom");
    }

    // 19. Versions.
    fill.Empty(SLOT(GetOtpVersion));
    fill.Own(SLOT(GetEepromVersion));

    // 20. Time synchronisation.
    if (code == 31 || code == 52 || code == 62 || code > 63) {
        for (u32 slot : {SLOT(TimesyncGetSystemTime), SLOT(TimesyncGetTxPacketTimestamp),
                         SLOT(TimesyncGetRxPacketTimestamp), SLOT(TimesyncClearTxPacketTimestamp),
                         SLOT(TimesyncClearRxPacketTimestamp)})
            fill.Own(slot);
        if (code <= 67)
            fill.Own(SLOT(TimesyncGetRxSequenceId));
        fill.Put(SLOT(TimesyncWriteTimeAdjustment), code > 67 ? "_ZelJQ40TimesyncWriteTimeAdjustment"
                                                              : "_ZelKzq6xTimesyncWriteTimeAdjustment");
        fill.Put(SLOT(TimesyncIncrementTargetTimeClock), "_ZelKzq6xUpdateTargetTimeClock");
        if (code < 64) {
            fill.Put(SLOT(TimesyncAdjustForClockRateError), "_ZelKzq6xTimesyncAdjustForClockRateError");
            fill.Put(SLOT(TimesyncSetupSystemTimer), "_ZelKzq6xTimesyncSetupSystemTimer");
        } else {
            fill.Put(SLOT(TimesyncAdjustForClockRateError), "_ZelKZV20TimesyncAdjustForClockRateError");
            fill.Put(SLOT(TimesyncSetupSystemTimer), "_ZelKZV20TimesyncSetupSystemTimer");
        }
    }

    // 21. Power features and the JQ80 generation.
    if (code >= 54 && code <= 58)
        fill.Put(SLOT(ConfigureJumboFrames), "_ZelWkh2ConfigureJumboFrames");
    if (code > 53)
        fill.Own(SLOT(ConfigureK1));
    if (code > 54)
        fill.Put(SLOT(ConfigureEcc), "_ZelWkhConfigureEcc");
    if (code > 64) {
        fill.Put(SLOT(BlinkAdapterLeds), "_ZelJQ80BlinkAdapterLeds");
        fill.Put(SLOT(GetFirmwareVersion), "_ZelJQ80GetFirmwareVersion");
        fill.Own(SLOT(SetEeeSupport));
        if (code == 67) {
            for (u32 slot : {SLOT(SetEeeParameter), SLOT(GetEeeParameter), SLOT(SetEeeParametersDefaults)})
                fill.Empty(slot);
            fill.Own(SLOT(GetEeeStatus));
        } else {
            fill.Empty(SLOT(GetEeeStatus));
            for (u32 slot : {SLOT(SetEeeParameter), SLOT(GetEeeParameter), SLOT(SetEeeParametersDefaults)})
                fill.Own(slot);
        }
    }

    // 22. Thermal.
    if (code >= 65 && code <= 67) {
        fill.Put(SLOT(CheckOverheating), "_ZelJQ80CheckOverheating");
        fill.Put(SLOT(GetOverheatingMitigation), "_ZelJQ80GetOverheatingMitigation");
        fill.Put(SLOT(ReadThermalData), "_ZelJQ80ReadThermalData");
    }

    // 23. The JQ40 generation.
    if (code > 67) {
        fill.Put(SLOT(GetFifoSize), "_ZelJQ40GetFifoSize");
        fill.Put(SLOT(GetFifoRange), "_ZelJQ40GetFifoRange");
        fill.Put(SLOT(ReadFifo32), "_ZelJQ40ReadFifo32");
        fill.Put(SLOT(WriteFifo32), "_ZelJQ40WriteFifo32");
        fill.Put(SLOT(ReadSelectedFifo32), "_ZelJQ40ReadSelectedFifo32");
        fill.Put(SLOT(GetFirmwareStatus), "_ZelJQ40GetFirmwareStatus");
        fill.Put(SLOT(GetFirmwareVersion), "_ZelJQ40GetFirmwareVersion");
        fill.Put(SLOT(GetOtpVersion), "_ZelKzq6xGetOtpVersion");
        fill.Put(SLOT(GetFlashProgrammingMode), "_ZelJQ40GetFlashProgrammingMode");
        fill.Put(SLOT(UpdateChecksumInImage), "_ZelZQ6xUpdateChecksumInImage");
        fill.Put(SLOT(LoadFirmware), "_ZelJQ41LoadFirmware");
        fill.Put(SLOT(GetModuleFromComboImage),
                 code == 70 ? "_ZelJQ63GetModuleFromComboImage" : "_ZelJQ40GetModuleFromComboImage");
        if (flags & KZQ6X_FLAG_NVM) {
            fill.Put(SLOT(InitializeOtp), "_ZelJQ40InitializeOtp");
            fill.Put(SLOT(IsOtpAvailable), "_ZelJQ40IsOtpAvailable");
            fill.Put(SLOT(ReadOtp32), "_ZelJQ40ReadOtp32");
            fill.Put(SLOT(WriteOtp32), "_ZelJQ40WriteOtp32");
            fill.Put(SLOT(GetOtpLockBit), "_ZelJQ40GetOtpLockBit");
            fill.Put(SLOT(SetOtpLockBit), "_ZelJQ40SetOtpLockBit");
            fill.Put(SLOT(GetOtpProtectionStatus), "_ZelJQ40GetOtpProtectionStatus");
            fill.Put(SLOT(GetOtpSize), "_ZelGetOtpSize");
            fill.Put(SLOT(ReadOtp), "_ZelReadOtp");
            fill.Put(SLOT(WriteOtp), "_ZelWriteOtp");
            fill.Put(SLOT(GetAvailableOtpSize), "_ZelGetAvailableOtpSize");
        }
    }

    // 24. The OS network driver's path.
    if (base_driver) {
        PutFlashWordSet(fill, "_ZelBaseDriver");
        fill.Put(SLOT(ReadFlashImage), "_ZelBaseDriverReadFlashImage");
        fill.Put(SLOT(ReadMacRegister32), "_ZelBaseDriverReadRegister32");
        fill.Put(SLOT(WriteMacRegister32), "_ZelBaseDriverWriteRegister32");
        fill.Put(SLOT(GetFlashOffset), "_ZelKzq6xGetFlashOffset");
    }

    // 25. No flash attached.
    if (code >= 67 && code <= 70 && ZelGetFlashProgrammingMode(adapter) == 2) {
        PutFlashWordSet(fill, "");
        for (u32 slot : {SLOT(EraseFlashImage), SLOT(EraseFlashRegion), SLOT(WriteFlashRegion), SLOT(FlashWriteEnable),
                         SLOT(FlashWriteDisable), SLOT(IsFlashModuleSupported), SLOT(IsFlashModuleSigned),
                         SLOT(GetFlashModuleSize), SLOT(ReadFlashModule), SLOT(UpdateFlashModule),
                         SLOT(WriteFlashImage), SLOT(WriteSharedFlashImageEx), SLOT(VerifyFlash)})
            fill.Empty(slot);
        fill.Put(SLOT(WriteOtpToShadowRam), "_ZelJQ40WriteOtpToShadowRam");
        if (code >= 68)
            fill.Empty(SLOT(GetEepromVersion));
    }

    // 26.
    if (code == 31 || code > 60)
        fill.Own(SLOT(CheckIfPhyResetIsBlocked));

    // 27. Virtual functions need no reset.
    if (IsVirtualFunctionId(adapter->DeviceId))
        fill.Put(SLOT(ResetAdapter), "_ZelKzq6xVfResetAdapter");

    // 28. The second table.
    if (adapter->VfOperations)
        ZEL_SET_VF_SLOT(adapter->VfOperations, ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET, GetOriginalETrackIdOffset);
}
