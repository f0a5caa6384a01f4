// Module 3, the 10-gigabit adapters: the module table's eleven entries and
// the identification rules behind them (MAC type from the PCI identity
// through the shared code, virtual functions by device ID, ANVM parts, the
// device names).
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "dulme_vf.h"
#include "module_entries.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"

namespace {

using namespace zel::dulme;

constexpr u32 kHeaderBytes = 256;
constexpr u32 kHeaderDwords = 16;

// A zeroed block of the access layer's allocator, freed on scope exit.
using Buffer = zel::modules::Scratch;

// The codes of the shared-code MAC type numbers 1 to 11.
constexpr MAC_TYPE_CODE kCodes[11] = {0x30001, 0x30002, 0x30064, 0x30003, 0x30064, 0x30004,
                                      0x30005, 0x30006, 0x30064, 0x30064, 0x30064};

} // namespace

MAC_TYPE_CODE _ZelDulmeGetMacTypeFromSharedCode(dulme_hw *scratch)
{
    ZelMaskedDebugPrint(0x10000, "Entering _ZelDulmeGetMacTypeFromSharedCode\n");
    if (scratch->vendor_id != kVendorId)
        return 0;
    dulme_set_mac_type(scratch);
    const u32 type = scratch->mac.type;
    return (type >= 1 && type <= 11) ? kCodes[type - 1] : 0;
}

MAC_TYPE_CODE _ZelDulmeGetMacTypeFromPci(const PCI_DEVICE *device)
{
    ZelMaskedDebugPrint(0x10000, "Entering _ZelDulmeGetMacTypeFromPci\n");
    if (!device)
        return 0;
    Buffer scratch(sizeof(dulme_hw));
    if (!scratch)
        return 0;
    dulme_hw *hw = scratch.As<dulme_hw>();
    hw->device_id = device->DeviceId;
    hw->vendor_id = device->VendorId;
    hw->subsystem_device_id = device->SubsystemId;
    hw->subsystem_vendor_id = device->SubsystemVendorId;
    hw->revision_id = device->RevisionId;
    hw->mac.type = 0;
    return _ZelDulmeGetMacTypeFromSharedCode(hw);
}

u8 _ZelDulmeSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    Buffer scratch(sizeof(dulme_hw));
    if (!scratch) {
        ZelMaskedDebugPrint(0x200000, "dulme_hw mem allocation failed!\n");
        return 0;
    }
    dulme_hw *hw = scratch.As<dulme_hw>();
    hw->device_id = adapter->DeviceId;
    hw->revision_id = adapter->RevisionId;
    hw->vendor_id = adapter->VendorId;
    hw->subsystem_device_id = adapter->SubsystemId;
    hw->subsystem_vendor_id = adapter->SubsystemVendorId;
    adapter->MacType = _ZelDulmeGetMacTypeFromSharedCode(hw);
    return adapter->MacType != 0 ? 1 : 0;
}

u8 _ZelIsQelDulmeDevice(const PCI_DEVICE *device)
{
    return _ZelDulmeGetMacTypeFromPci(device) != 0 ? 1 : 0;
}

u8 _ZelDulmeIsVirtualFunction(u16 device_id)
{
    return Contains(kVirtualFunctionIds, device_id) ? 1 : 0;
}

u8 _ZelDulmeVirtIsVirtualDevice(const DEVICE_LOCATION *location)
{
    return location && ZelIsDeviceLocationAZelDeviceLocation(location) && ZelLocationIsVirtualFunction(location) ? 1 : 0;
}

u8 _ZelIsActiveModule3(void)
{
    return 1;
}

u32 _ZelGetValidityCodeModule3(void)
{
    return kValidityCode;
}

STATUS_CODE _ZelModuleScanForVirtualDevicesModule3(const DEVICE_LOCATION *)
{
    return ZEL_SUCCESS;
}

u8 _ZelIsAnvmSupportedByAdapterFamilyModule3(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    Buffer device(sizeof(ZEL_DEVICE));
    if (!device || ZelGetDeviceInformation(*location, device.As<ZEL_DEVICE>()) != ZEL_SUCCESS)
        return 0;
    return Contains(kAnvmIds, device.As<ZEL_DEVICE>()->DeviceId) ? 1 : 0;
}

STATUS_CODE _ZelModuleGetDeviceInformationModule3(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    return _ZelDulmeGetVirtualDeviceInformation(location, device);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule3FromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                              u32 *length)
{
    if (!information || !buffer || !length || *length == 0)
        return ZEL_INVALID_PARAMETER;
    u32 name_length = 0;
    const char *name = _ZelLookupBrandingString(information, &name_length, Global_Module3AdapterLookupTable,
                                                Global_Module3AdapterLookupTableRows);
    buffer[0] = 0;
    ZelStringCopySafe(buffer, *length, name, *length - 1);
    buffer[*length - 1] = 0;
    const u32 room = *length;
    *length = name_length;
    return room > name_length ? ZEL_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
}

STATUS_CODE _ZelGetMacTypeFromPciModule3(const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    Buffer header(kHeaderBytes);
    if (!header)
        return ZEL_PCI_INVALID_SLOT;
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, header.As<void>(), kHeaderDwords);
    if (status == ZEL_SUCCESS)
        *mac_type = _ZelDulmeGetMacTypeFromPci(header.As<PCI_DEVICE>());
    return status;
}

u8 _ZelIsSupportedDeviceModule3FromVendorInfo(const VENDOR_INFORMATION *information)
{
    if (!information)
        return 0;
    Buffer buffer(kHeaderBytes);
    if (!buffer)
        return 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    zel::modules::HeaderFromVendorInfo(*information, header);
    return _ZelIsQelDulmeDevice(header);
}

u8 _ZelIsSupportedDeviceModule3(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    Buffer device(sizeof(ZEL_DEVICE));
    Buffer buffer(kHeaderBytes);
    if (!device || !buffer)
        return 0;
    if (ZelLocationIsVirtualFunction(location))
        return ZelLocationModuleNumber(location) == ZEL_MODULE_10_GIGABIT ? 1 : 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    zel::modules::ReadLocationHeader(*location, device.As<ZEL_DEVICE>(), header);
    return _ZelIsQelDulmeDevice(header);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule3(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!_ZelIsSupportedDeviceModule3(location))
        return DULME_WRONG_MODULE;
    return _ZelGetDeviceBrandingStringFromModuleTable(location, buffer, length, Global_Module3AdapterLookupTable,
                                                      Global_Module3AdapterLookupTableRows);
}

STATUS_CODE _ZelInitializeAdapterModule3(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                         INIT_FLAGS flags)
{
    if (!_ZelIsSupportedDeviceModule3(&location))
        return DULME_WRONG_MODULE;
    if (_ZelDulmeVirtIsVirtualDevice(&location))
        return _ZelDulmeVirtInitializeAdapter(location, device, handle, flags);
    return _ZelDulmeInitializeAdapter(location, device, handle, flags);
}
