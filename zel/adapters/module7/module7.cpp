// Module 7, the 100-gigabit adapters: the module table's eleven entries and
// the recognition of a PCI identity through the shared code's MAC type.
#include "module_table.h"
#include "ozuk_adapter.h"
#include "ozuk_device_data.h"
#include "ozuk_entries.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kRows = sizeof(kModule7Names) / sizeof(kModule7Names[0]);

} // namespace

MAC_TYPE_CODE _ZelOzukGetMacTypeFromPci(const PCI_DEVICE *device)
{
    if (!device)
        return 0;
    ScratchBlock scratch(sizeof(hw_100g));
    if (!scratch)
        return 0;
    hw_100g *hw = scratch.As<hw_100g>();
    hw->vendor_id = device->VendorId;
    hw->device_id = device->DeviceId;
    hw->revision_id = device->RevisionId;
    hw->subsystem_vendor_id = device->SubsystemVendorId;
    hw->subsystem_device_id = device->SubsystemId;
    if (ozuk_set_mac_type(hw) != OZUK_SUCCESS)
        return 0;
    switch (hw->mac_type) {
    case 1:
    case 3:
        return 0x70001;
    case 2:
        return 0x70002;
    default:
        return 0;
    }
}

u8 _ZelOzukSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    adapter->MacType = ClassifyIdentity(_ZelOzukGetMacTypeFromPci, adapter->VendorId, adapter->DeviceId,
                                        adapter->SubsystemVendorId, adapter->SubsystemId, adapter->RevisionId);
    return adapter->MacType != 0 ? 1 : 0;
}

u8 _ZelIsQelOzukDevice(const PCI_DEVICE *device)
{
    return _ZelOzukGetMacTypeFromPci(device) != 0 ? 1 : 0;
}

u8 _ZelIsActiveModule7(void)
{
    return 1;
}

u32 _ZelGetValidityCodeModule7(void)
{
    return kValidityCode;
}

STATUS_CODE _ZelModuleScanForVirtualDevicesModule7(const DEVICE_LOCATION *)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelModuleGetDeviceInformationModule7(DEVICE_LOCATION, ZEL_DEVICE *)
{
    return ZEL_SUCCESS;
}

u8 _ZelIsAnvmSupportedByAdapterFamilyModule7(const DEVICE_LOCATION *)
{
    return 1;
}

STATUS_CODE _ZelGetDeviceBrandingStringModule7FromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                              u32 *length)
{
    return BrandingFromVendorInfo(kModule7Names, kRows, information, buffer, length);
}

STATUS_CODE _ZelGetMacTypeFromPciModule7(const DEVICE_LOCATION *location, u64 *mac_type)
{
    return MacTypeFromLocation(_ZelOzukGetMacTypeFromPci, location, mac_type);
}

u8 _ZelIsSupportedDeviceModule7FromVendorInfo(const VENDOR_INFORMATION *information)
{
    return IsSupportedFromVendorInfo(_ZelOzukGetMacTypeFromPci, information);
}

u8 _ZelIsSupportedDeviceModule7(const DEVICE_LOCATION *location)
{
    return IsSupportedDevice(_ZelOzukGetMacTypeFromPci, location);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule7(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!_ZelIsSupportedDeviceModule7(location))
        return OZUK_WRONG_MODULE;
    return _ZelGetDeviceBrandingStringFromModuleTable(location, buffer, length, kModule7Names, kRows);
}

STATUS_CODE _ZelInitializeAdapterModule7(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                         INIT_FLAGS flags)
{
    if (!_ZelIsSupportedDeviceModule7(&location))
        return OZUK_WRONG_MODULE;
    return _ZelOzukInitializeAdapter(location, device, handle, flags);
}
