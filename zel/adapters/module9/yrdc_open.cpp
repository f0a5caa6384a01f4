// The programmable adapter's opening and release, its 4 KiB register window
// reached by byte offset, the fixed protected-flash description and the
// eight slots of the function table.
#include <string.h>

#include "mapped_register.h"
#include "yrdc.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_os.h"
#include "zel_slot_signatures.h"

namespace {

constexpr u32 kInit = 0x200u;
constexpr INIT_FLAGS kFlagFlash = 0x40000000u;
constexpr u16 kProtectedFlashId = 0xFEFE;
constexpr u32 kFlashBytes = 0x100000;
constexpr u32 kFlashLargeSector = 0x10000;
constexpr u32 kChipProtected = 2;

ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle)
{
    return _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
}

// The byte of the window at `offset`, or null when the 32-bit register there
// would not lie wholly inside it.
u8 *RegisterAt(ADAPTER_STRUCTURE *adapter, u32 offset)
{
    if (offset > YRDC_LARGEST_OFFSET || !adapter->RegisterBase)
        return nullptr;
    return static_cast<u8 *>(adapter->RegisterBase) + offset;
}

struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION operation;
};

const Row kRows[] = {
    {0, ZEL_SLOT_OPERATION(0, _ZelYrdcInitializeAdapter)},
    {1, ZEL_SLOT_OPERATION(1, _ZelYrdcReleaseAdapter)},
    {4, ZEL_SLOT_OPERATION(4, _ZelYrdcResetAdapter)},
    {20, ZEL_SLOT_OPERATION(20, _ZelYrdcGetRegisterSetAddress)},
    {21, ZEL_SLOT_OPERATION(21, _ZelYrdcReadMacRegister32)},
    {24, ZEL_SLOT_OPERATION(24, _ZelYrdcWriteMacRegister32)},
    {223, ZEL_SLOT_OPERATION(223, _ZelYrdcInitAdapterFunctions)},
    {257, ZEL_SLOT_OPERATION(257, _ZelYrdcGetAdapterFamily)},
};

} // namespace

void _ZelYrdcInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS)
{
    if (!adapter)
        return;
    for (const Row &row : kRows)
        adapter->Functions.Slot[row.slot] = row.operation;
}

// The window is the function's third memory resource.
void _ZelYrdcGetMemoryAddress(ADAPTER_STRUCTURE *, const ZEL_DEVICE *device, void **mapped, u64 *physical)
{
    *physical = ZelGetMemoryResource(device, 2, ZEL_RESOURCE_MEMORY);
    if (*physical && !*mapped) {
        u32 length = YRDC_WINDOW_BYTES;
        if (ZelMmapAddress(mapped, *physical, &length) != ZEL_SUCCESS)
            *mapped = nullptr;
    }
}

STATUS_CODE _ZelYrdcMapAndIdFlash(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter || adapter->MacType != YRDC_MAC_TYPE)
        return ZEL_SUCCESS;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    flash.FlashId = kProtectedFlashId;
    flash.FlashSize = kFlashBytes;
    flash.FlashChipSize = kFlashBytes;
    FLASH_CHIP_INFORMATION &chip = flash.ChipInformation;
    chip.FlashId = kProtectedFlashId;
    chip.FlashSize = kFlashBytes;
    chip.SectorSize = 0;
    chip.BlockSize = kFlashLargeSector;
    chip.Name = "Protected Flash";
    chip.WriteStrategy = kChipProtected;
    chip.ChipEraseCommand = 0;
    chip.SectorEraseCommand = 0;
    chip.BlockEraseCommand = 0;
    chip.ReadCommand = 0;
    chip.ProgramCommand = 0;
    chip.PrefixOpcodes = 0;
    chip.UnprotectRequired = 0;
    flash.FlashInformationValid = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYrdcInitializeAdapter(DEVICE_LOCATION location, void *device_information, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering %s\n", __func__);
    if (!handle || !device_information)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_DEVICE *device = static_cast<const ZEL_DEVICE *>(device_information);
    auto *record = static_cast<HW_PROGRAMMABLE *>(_ZelAllocateMemory(sizeof(HW_PROGRAMMABLE), __FILE__, __LINE__));
    if (!record)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(record, 0, sizeof(*record));
    adapter->FamilyPrivate = record;
    // A failed opening gives its record back: the handle it leaves is not
    // released by the caller.
    auto abandon = [adapter]() {
        _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
        adapter->FamilyPrivate = nullptr;
        return ZEL_ADAPTER_INIT_FAILED;
    };

    if (!_ZelYrdcSetMacTypeFromPci(adapter))
        return abandon();
    if (flags & ZEL_INIT_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1);
    _ZelYrdcGetMemoryAddress(adapter, device, &adapter->RegisterBase, &adapter->RegisterBasePhysical);
    if (!adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Register set address is NULL. Cannot continue init\n");
        return abandon();
    }
    ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n", (u32)(adapter->RegisterBasePhysical >> 32),
                        (u32)adapter->RegisterBasePhysical);
    adapter->MsixTable = nullptr;

    record->RegisterBase = adapter->RegisterBase;
    record->Back = adapter;
    record->VendorId = adapter->VendorId;
    record->DeviceId = adapter->DeviceId;
    record->SubsystemId = adapter->SubsystemId;
    record->SubsystemVendorId = adapter->SubsystemVendorId;
    record->RevisionId = adapter->RevisionId;

    _ZelYrdcInitAdapterFunctions(adapter, flags);
    if (flags & kFlagFlash)
        _ZelYrdcMapAndIdFlash(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYrdcReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, YRDC_WINDOW_BYTES);
    adapter->RegisterBase = nullptr;
    if (adapter->FamilyPrivate)
        _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
    adapter->FamilyPrivate = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYrdcResetAdapter(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

void *_ZelYrdcGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (physical)
        *physical = adapter ? adapter->RegisterBasePhysical : 0;
    return adapter ? adapter->RegisterBase : nullptr;
}

STATUS_CODE _ZelYrdcReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 *address = RegisterAt(adapter, offset);
    if (!address)
        return YRDC_INVALID_MAC_REGISTER;
    return zel::core::ReadMappedRegister(address, value);
}

STATUS_CODE _ZelYrdcWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u8 *address = RegisterAt(adapter, offset);
    if (!address)
        return YRDC_INVALID_MAC_REGISTER;
    return zel::core::WriteMappedRegister(address, value);
}
