/* Module 6's recognition, naming and opening of the switch host interface
 * PEPs: the branding table, the MAC type from a PCI header, from the shared
 * code and from a location, the three windows, the opening's steps and the
 * filling of the function tables. */
#include <string.h>

#include "module_entries.h"
#include "pn40r_device_ids.h"
#include "pn40r_flash.h"
#include "pn40r_flash_data.h"
#include "pn40r_module.h"
#include "pn40r_nvm.h"
#include "pn40r_queues.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"
#include "zel_offload_calls.h"
#include "zel_slot_signatures.h"

namespace {

constexpr u32 kInit = ZEL_DEBUG_INIT;
constexpr u32 kEntering = ZEL_DEBUG_SDK_TRACE;
constexpr INIT_FLAGS kRefusedAccess = 0x2u | 0x4u; /* through the PCI configuration window or I/O ports */
constexpr u32 kBar4Control = PN40R_BAR4_REGISTER | 3u;
constexpr u16 kAny = ZEL_BRANDING_ANY_ID;
constexpr u8 kAnyRevision = ZEL_BRANDING_ANY_REVISION;
constexpr u16 kVendor = PN40R_VENDOR_ID;

// A type other than PF or VF gives 0, and the recognition functions below pass that 0 on as "not
// recognised". A new shared-code type therefore stays unknown to the module until it gets a branch
// here.
u64 MacTypeCode(u32 shared_code_type)
{
    return shared_code_type == PN40R_MAC_PF ? PN40R_MAC_TYPE_PF
           : shared_code_type == PN40R_MAC_VF ? PN40R_MAC_TYPE_VF
                                              : 0;
}

} // namespace

// The rows with exact subsystem IDs stand before the kAny row of the same device, so a search that
// takes the first match finds the precise name: 0x6A40 with subsystem kVendor, 0x0002 fits the
// second and the third row. PN40R_BRANDING_ROWS has to follow the number of rows: too small does
// not compile, too large leaves zeroed rows at the end.
const DEVICE_NAME_ROW Global_Module6AdapterLookupTable[PN40R_BRANDING_ROWS] = {
    {kVendor, 0x6A40, kVendor, 0x0001, kAnyRevision, "PN40R Switch Host Interface Dual 100G Adapter", ""},
    {kVendor, 0x6A40, kVendor, 0x0002, kAnyRevision, "PN40R Switch Host Interface Quad 25G Adapter", ""},
    {kVendor, 0x6A40, kAny, kAny, kAnyRevision, "PN40R Switch Host Interface", ""},
    {kVendor, 0x6A41, kVendor, 0x0011, kAnyRevision, "PN40R Switch Host Interface 100G Adapter", ""},
    {kVendor, 0x6A41, kAny, kAny, kAnyRevision, "PN40R Switch Host Interface", ""},
    {kVendor, 0x6A42, kAny, kAny, kAnyRevision, "PN40R Switch Host Interface Backplane Connection", ""},
    {kVendor, 0x6A4F, kAny, kAny, kAnyRevision, "PN40R Switch Host Interface Virtual Function", ""},
};

// Null comes back both for a handle without an adapter and for an adapter whose FamilyPrivate is
// empty, as after a release or a failed opening. One check of the result covers both cases.
pn40r_family_record *_ZelPn40rFamilyOf(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
}

// The flag lives in the adapter's general FamilyState byte, and the reference lets callers assign
// to it. The adapter must not be null.
u8 &_ZelPn40rHardwareInitialized(ADAPTER_STRUCTURE *adapter)
{
    return adapter->FamilyState;
}

// Kept in the FamilyOperationsInstalled byte, so writing that byte for another purpose changes
// what the next start does. With 1, _ZelPn40rStartAdapter runs the queue set-up and then clears
// the flag; an opening for transmit and receive and a successful stop set it.
u8 &_ZelPn40rStopped(ADAPTER_STRUCTURE *adapter)
{
    return adapter->FamilyOperationsInstalled;
}

// Works from the header's IDs alone, in a zeroed record on the stack without a register base, so
// no open adapter is needed. A null header and a device that pn40r_set_mac_type refuses both give
// 0.
u64 _ZelPn40rGetMacTypeFromPci(const PCI_DEVICE *header)
{
    if (!header)
        return 0;
    hw_switch_host hw = {};
    hw.vendor_id = header->VendorId;
    hw.device_id = header->DeviceId;
    hw.revision_id = header->RevisionId;
    hw.subsystem_vendor_id = header->SubsystemVendorId;
    hw.subsystem_device_id = header->SubsystemId;
    if (pn40r_set_mac_type(&hw) != PN40R_SUCCESS)
        return 0;
    return MacTypeCode(hw.mac_type);
}

u8 _ZelIsRurPn40rDevice(const PCI_DEVICE *header)
{
    return _ZelPn40rGetMacTypeFromPci(header) != 0;
}

u64 _ZelPn40rGetMacTypeFromSharedCode(hw_switch_host *hw)
{
    ZelMaskedDebugPrint(kEntering, "Entering %s\n", __func__);
    // The result of pn40r_set_mac_type is not looked at below, so the type is reset first: if that
    // call leaves it alone, MacTypeCode meets the unknown value and gives 0, not a type from an
    // earlier use of the record.
    hw->mac_type = PN40R_MAC_UNKNOWN;
    if (hw->vendor_id != PN40R_VENDOR_ID)
        return 0;
    pn40r_set_mac_type(hw);
    return MacTypeCode(hw->mac_type);
}

// Uses a record of its own, freed before the return, and does not touch family->hw, which
// PrepareSharedCode fills later. An unrecognised device sets adapter->MacType to 0; a failed
// allocation also answers 0 but leaves MacType as it was.
u8 _ZelPn40rSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    auto *hw = static_cast<hw_switch_host *>(_ZelAllocateMemory(sizeof(hw_switch_host), __FILE__, __LINE__));
    if (!hw) {
        ZelMaskedDebugPrint(ZEL_DEBUG_MEMORY, "pn40r_hw mem allocation failed!\n");
        return 0;
    }
    memset(hw, 0, sizeof(*hw));
    hw->vendor_id = adapter->VendorId;
    hw->device_id = adapter->DeviceId;
    hw->subsystem_vendor_id = adapter->SubsystemVendorId;
    hw->subsystem_device_id = adapter->SubsystemId;
    hw->revision_id = adapter->RevisionId;
    adapter->MacType = _ZelPn40rGetMacTypeFromSharedCode(hw);
    _ZelFreeMemory(hw, __FILE__, __LINE__);
    return adapter->MacType != 0;
}

// Success says that the configuration read worked, not that the device belongs to this module: a
// foreign device gives ZEL_SUCCESS with *mac_type 0, so a caller has to look at both.
STATUS_CODE _ZelPn40rGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    zel::modules::Scratch image(ZEL_PCI_CONFIG_BYTES);
    if (!image)
        return ZEL_PCI_INVALID_SLOT;
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, image.As<void>(), 16);
    if (status == ZEL_SUCCESS)
        *mac_type = _ZelPn40rGetMacTypeFromPci(image.As<PCI_DEVICE>());
    return status;
}

// *mapped is read as well as written: a window that is already mapped is kept, so the pointer must
// be null or valid on entry. An absent resource gives *physical 0 and maps nothing; a failed
// mapping leaves *mapped null while *physical keeps the address. Callers therefore judge by the
// mapped pointer. An index above 2 changes neither.
void _ZelPn40rGetMemoryAddress(ADAPTER_STRUCTURE *, const ZEL_DEVICE *device, u32 index, u32 size, void **mapped,
                               u64 *physical)
{
    if (index > 2)
        return;
    *physical = ZelGetMemoryResource(device, index, ZEL_RESOURCE_MEMORY);
    if (*physical && !*mapped) {
        u32 length = size;
        if (ZelMmapAddress(mapped, *physical, &length) != ZEL_SUCCESS)
            *mapped = nullptr;
    }
}

void _ZelPn40rGetMsixAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    // The null handle works because _ZelPn40rGetMsixMemorySize ignores its argument. It returns
    // PN40R_MSIX_WINDOW_BYTES, the size that Abandon and the release pass when they unmap, and the
    // two have to stay equal.
    _ZelPn40rGetMemoryAddress(adapter, device, 1, _ZelPn40rGetMsixMemorySize(nullptr), &adapter->MsixTable,
                              &adapter->MsixTablePhysical);
}

namespace {

// Pairs a slot's index with the operation in the table's general function type. The rows below
// name their slot twice, as the index and inside ZEL_SLOT_OPERATION, and the two have to agree.
struct Row {
    u32 slot;
    ZEL_SLOT_FUNCTION operation;
};

/* The life cycle, the register access and the core's generic operations. */
const Row kRows[] = {
    {ZEL_SLOT_InitializeAdapter, ZEL_SLOT_OPERATION(ZEL_SLOT_InitializeAdapter, _ZelPn40rInitializeAdapter)},
    {ZEL_SLOT_ReleaseAdapter, ZEL_SLOT_OPERATION(ZEL_SLOT_ReleaseAdapter, _ZelPn40rReleaseAdapter)},
    {ZEL_SLOT_StartAdapter, ZEL_SLOT_OPERATION(ZEL_SLOT_StartAdapter, _ZelPn40rStartAdapter)},
    {ZEL_SLOT_StopAdapter, ZEL_SLOT_OPERATION(ZEL_SLOT_StopAdapter, _ZelPn40rStopAdapter)},
    {ZEL_SLOT_ResetAdapter, ZEL_SLOT_OPERATION(ZEL_SLOT_ResetAdapter, _ZelPn40rResetAdapter)},
    {ZEL_SLOT_GetRegisterSetAddress,
     ZEL_SLOT_OPERATION(ZEL_SLOT_GetRegisterSetAddress, _ZelPn40rGetRegisterSetAddress)},
    {ZEL_SLOT_ReadMacRegister32, ZEL_SLOT_OPERATION(ZEL_SLOT_ReadMacRegister32, _ZelPn40rReadMacRegister32)},
    {ZEL_SLOT_WriteMacRegister32, ZEL_SLOT_OPERATION(ZEL_SLOT_WriteMacRegister32, _ZelPn40rWriteMacRegister32)},
    {ZEL_SLOT_ReadMsixMemory32, ZEL_SLOT_OPERATION(ZEL_SLOT_ReadMsixMemory32, _ZelGenericReadMsixMemory32)},
    {ZEL_SLOT_WriteMsixMemory32, ZEL_SLOT_OPERATION(ZEL_SLOT_WriteMsixMemory32, _ZelGenericWriteMsixMemory32)},
    {ZEL_SLOT_GetMsiXCapabilities, ZEL_SLOT_OPERATION(ZEL_SLOT_GetMsiXCapabilities, _ZelGenericGetMsiXCapabilities)},
    {ZEL_SLOT_VerifyFlash, ZEL_SLOT_OPERATION(ZEL_SLOT_VerifyFlash, _ZelVerifyFlash)},
    {223, ZEL_SLOT_OPERATION(223, _ZelPn40rInitAdapterFunctions)},
};

} // namespace

// The rows are written first and the groups afterwards, so if two of them write the same slot the
// later one stays. Slot 223 holds this very function. VfOperations may be null, and the VF slot is
// then left out.
void _ZelPn40rInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    for (const Row &row : kRows)
        table->Slot[row.slot] = row.operation;
    _ZelPn40rInitOperationFunctions(table);
    _ZelPn40rInitFlashFunctions(table);
    _ZelPn40rInitFlashDataFunctions(table);
    _ZelPn40rInitNvmFunctions(table);
    _ZelPn40rInitNvmUpdateFunctions(table);
    _ZelPn40rInitQueueFunctions(table);
    _ZelPn40rInitPacketFunctions(table);
    if (adapter->VfOperations)
        ZEL_SET_VF_SLOT(adapter->VfOperations, ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET,
                        _ZelPn40rGetOriginalETrackIdOffset);
}

namespace {

/* Fills the hardware record from the adapter and runs the shared code's
 * initialisation and bus read; the failure's status, or success. */
STATUS_CODE PrepareSharedCode(ADAPTER_STRUCTURE *adapter, ADAPTER_HANDLE handle, pn40r_family_record *family)
{
    // A reference into the family record, not a copy: the start, stop, reset, link and statistics
    // functions go on using what is filled here while the adapter is open.
    hw_switch_host &hw = family->hw;
    memset(&hw, 0, sizeof(hw));
    hw.reg_base = adapter->RegisterBase;
    hw.adapter_handle = handle;
    hw.device_id = adapter->DeviceId;
    hw.vendor_id = adapter->VendorId;
    hw.subsystem_device_id = adapter->SubsystemId;
    hw.subsystem_vendor_id = adapter->SubsystemVendorId;
    hw.revision_id = adapter->RevisionId;
    const s32 result = pn40r_init_shared_code(&hw);
    if (result != PN40R_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Failed to init Shared Code. Status: 0x%08x\n", (u32)result);
        return ZEL_ADAPTER_INIT_FAILED;
    }
    // The same constant sizes the queue-record arrays in PrepareTransmitAndReceive, so the shared
    // code and the arrays agree on the number of queues.
    hw.queue_count = PN40R_QUEUE_COUNT;
    if (pn40r_get_bus_info(&hw) != PN40R_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Failed to get bus information\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    return ZEL_SUCCESS;
}

/* Sets BAR4 register 3's bit 3, clearing bit 2 first, unless bit 3 is
 * already set. A register that could not be read is left alone: written
 * back as 0 it would lose its other bits. */
void AdjustBar4Control(ADAPTER_HANDLE handle)
{
    // A value of 0x05 is written as 0x01 and then as 0x09, so bit 2 goes down in a write of its
    // own before bit 3 goes up. A value of 0x0C already has bit 3 and causes no write.
    u32 value = 0;
    if (ZelReadMacRegister32(handle, kBar4Control, &value) != ZEL_SUCCESS || (value & 0x8))
        return;
    value &= ~0x4u;
    ZelWriteMacRegister32(handle, kBar4Control, value);
    ZelWriteMacRegister32(handle, kBar4Control, value | 0x8);
}

/* Allocates the zeroed queue-record arrays and takes the transmit and
 * receive defaults. */
STATUS_CODE PrepareTransmitAndReceive(ADAPTER_STRUCTURE *adapter, ADAPTER_HANDLE handle, pn40r_family_record *family)
{
    // The capability behind these defaults is worked out from family->hw, which PrepareSharedCode
    // clears and fills, so this function has to come after it.
    _ZelPn40rSetupDefaultLinkSettings(adapter, &adapter->LinkSettings);
    family->tx_queue_count = PN40R_QUEUE_COUNT;
    family->rx_queue_count = PN40R_QUEUE_COUNT;
    ZelMaskedDebugPrint(kInit, "Queue Counts: Tx = %d, Rx = %d\n", family->tx_queue_count, family->rx_queue_count);
    const u32 tx_bytes = PN40R_QUEUE_COUNT * PN40R_TX_QUEUE_RECORD_BYTES;
    const u32 rx_bytes = PN40R_QUEUE_COUNT * PN40R_RX_QUEUE_RECORD_BYTES;
    family->tx_queues = _ZelAllocateMemory(tx_bytes, __FILE__, __LINE__);
    family->rx_queues = _ZelAllocateMemory(rx_bytes, __FILE__, __LINE__);
    // One allocation may have succeeded when the other failed. Both pointers are already in the
    // family record, so Abandon finds and frees that one.
    if (!family->tx_queues || !family->rx_queues) {
        ZelMaskedDebugPrint(kInit, "Error: allocating memory for Tx/Rx control structures\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(family->tx_queues, 0, tx_bytes);
    memset(family->rx_queues, 0, rx_bytes);
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    adapter->MaxPacketSize = largest < PN40R_MAX_PACKET_BYTES ? largest : PN40R_MAX_PACKET_BYTES;
    _ZelPn40rInitOffloadCapabilities(handle);
    _ZelPn40rInitOffloadDefaults(handle);
    ZelSetTxMode(handle, 0);
    if (family->bar4_available)
        AdjustBar4Control(handle);
    // The queues of a transmit/receive adapter are set up by its first
    // start, which sets them up only after a stop.
    _ZelPn40rStopped(adapter) = 1;
    // The statistics count from the opening on: the block takes the
    // counters' present values as its bases, so that the first read counts
    // the frames sent before it.
    pn40r_rebind_hw_stats(&family->hw, &family->stats);
    return ZEL_SUCCESS;
}

/* A failed opening keeps nothing: the queue records, the family record and
 * the windows it mapped are given back. */
STATUS_CODE Abandon(ADAPTER_STRUCTURE *adapter, STATUS_CODE status)
{
    // The queue records are reached through the family record and so are freed before it. The
    // opening zeroes the record, which keeps the pointers null until they are allocated; this lets
    // Abandon run after a failure at any later step.
    if (auto *family = static_cast<pn40r_family_record *>(adapter->FamilyPrivate)) {
        if (family->tx_queues)
            _ZelFreeMemory(family->tx_queues, __FILE__, __LINE__);
        if (family->rx_queues)
            _ZelFreeMemory(family->rx_queues, __FILE__, __LINE__);
        _ZelFreeMemory(family, __FILE__, __LINE__);
    }
    adapter->FamilyPrivate = nullptr;
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, PN40R_REGISTER_WINDOW_BYTES);
    if (adapter->MsixTable)
        ZelUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, PN40R_MSIX_WINDOW_BYTES);
    if (adapter->Bar4Base)
        ZelUnmapAddress(adapter->Bar4Base, adapter->Bar4BasePhysical, PN40R_BAR4_WINDOW_BYTES);
    adapter->RegisterBase = nullptr;
    adapter->MsixTable = nullptr;
    adapter->Bar4Base = nullptr;
    // The core's discard of a failed opening calls the release slot; with
    // nothing left the module's release must not run.
    adapter->Functions.Slot[ZEL_SLOT_ReleaseAdapter] = nullptr;
    return status;
}

} // namespace

// The adapter behind *handle must already exist and carry its PCI IDs. Failures before
// FamilyPrivate is set return directly, since nothing has been acquired yet; later ones go through
// Abandon, which undoes as much as was reached. The register window and the function table come
// before the BAR4 question, the flash information and the shared code, which work on the device
// through them.
STATUS_CODE _ZelPn40rInitializeAdapter(DEVICE_LOCATION location, void *device_information, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(kEntering | kInit, "_ZelPn40rInitializeAdapter %d:%d.%d flags=0x%08x\n", location.Bus,
                        ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location), flags);
    if (!handle || !device_information) {
        ZelMaskedDebugPrint(kInit, "Error: Invalid parameters.\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZelMaskedDebugPrint(kInit, "  DeviceInfo      = 0x%p\n", device_information);
    ZelMaskedDebugPrint(kInit, "  Handle          = 0x%p\n", (void *)handle);
    ZelMaskedDebugPrint(kInit, "  InitFlags       = 0x%08X\n", flags);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kInit, "Invalid adapter handle\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (flags & kRefusedAccess) {
        ZelMaskedDebugPrint(kInit, "Invalid init options - PN40R does not support IO mode\n");
        return ZEL_INVALID_PARAMETER;
    }
    auto *family =
        static_cast<pn40r_family_record *>(_ZelAllocateMemory(sizeof(pn40r_family_record), __FILE__, __LINE__));
    if (!family) {
        ZelMaskedDebugPrint(kInit, "Failed to allocate memory for AdapterInterface\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(family, 0, sizeof(*family));
    adapter->FamilyPrivate = family;
    const ZEL_DEVICE *device = static_cast<const ZEL_DEVICE *>(device_information);

    if (!_ZelPn40rSetMacTypeFromPci(adapter)) {
        ZelMaskedDebugPrint(kInit, "Device appears to be a non-supported PN40R device\n");
        return Abandon(adapter, ZEL_ADAPTER_INIT_FAILED);
    }
    if (flags & ZEL_INIT_PCI_COMMAND) {
        ZelMaskedDebugPrint(kInit, "Setting up command register through PCI\n");
        // Comes before the first register access, because a PCI device answers memory accesses
        // only while its command register enables them.
        _ZelSetUpCommandRegister(&location, 1);
    }
    _ZelPn40rGetMemoryAddress(adapter, device, 0, PN40R_REGISTER_WINDOW_BYTES, &adapter->RegisterBase,
                              &adapter->RegisterBasePhysical);
    ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n", (u32)(adapter->RegisterBasePhysical >> 32),
                        (u32)adapter->RegisterBasePhysical);
    _ZelPn40rGetMsixAddress(adapter, device);
    // Of the three windows this one is required. Without the MSI-X or the BAR4 window the opening
    // goes on, and their pointers stay null.
    if (!adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Device could not get mapped memory address\n");
        return Abandon(adapter, ZEL_ADAPTER_INIT_FAILED);
    }
    _ZelPn40rInitAdapterFunctions(adapter, flags);

    if (_ZelPn40rIsBar4Enabled(adapter)) {
        _ZelPn40rGetMemoryAddress(adapter, device, 2, PN40R_BAR4_WINDOW_BYTES, &adapter->Bar4Base,
                                  &adapter->Bar4BasePhysical);
        if (adapter->Bar4Base)
            family->bar4_available = 1;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "BAR4: Physical = 0x%016llx, Virtual = 0x%016llx\n",
                        (unsigned long long)adapter->Bar4BasePhysical,
                        (unsigned long long)(uintptr_t)adapter->Bar4Base);
    adapter->EepromInfo.eeprom_type = ZEL_EEPROM_TYPE_NONE;
    adapter->EepromInfo.eeprom_present = 0;
    adapter->EepromInfo.eeprom_detected = 0;
    adapter->EepromInfo.eeprom_probed = 0;
    // Zeroed whether or not the flash is looked at, so that an opening without ZEL_INIT_FULL or
    // without BAR4 leaves an empty description and no old values.
    memset(&adapter->Flash, 0, sizeof(adapter->Flash));
    if ((flags & ZEL_INIT_FULL) && family->bar4_available) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | kInit, "Determining FLASH information\n");
        _ZelPn40rGetFlashInformation(adapter);
    }

    STATUS_CODE status = PrepareSharedCode(adapter, *handle, family);
    if (status != ZEL_SUCCESS)
        return Abandon(adapter, status);
    u32 pep = PN40R_NO_PEP;
    if (ZelReadPepNumber(*handle, &pep) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Unable to read PEP number\n");
        // An unreadable PEP number does not end the opening. The value is set again in case the
        // failed read wrote to pep; pep_number then keeps its low 8 bits.
        pep = PN40R_NO_PEP;
    }
    family->pep_number = (u8)pep;
    // Without ZEL_INIT_TXRX the opening is complete here, with no queue records, offload settings
    // or statistics bases. The life-cycle functions test the same bit in adapter->InitFlags before
    // they touch the queues.
    if (!(flags & ZEL_INIT_TXRX))
        return ZEL_SUCCESS;
    status = PrepareTransmitAndReceive(adapter, *handle, family);
    if (status != ZEL_SUCCESS)
        return Abandon(adapter, status);
    return ZEL_SUCCESS;
}
