// Module 8, the 100-gigabit family's simulator model: the module table's
// entries over the simulator classification, and the open of a recognised
// function through the simulator module.
#include "../module7/ozuk_device_data.h"
#include "../module7/ozuk_entries.h"
#include "module_table.h"
#include "ozukx_i.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kRows = sizeof(kModule8Names) / sizeof(kModule8Names[0]);

} // namespace

MAC_TYPE_CODE _ZelOzukxGetMacTypeFromPci(const PCI_DEVICE *device)
{
    if (!device)
        return 0;
    ScratchBlock scratch(sizeof(hw_100g_sim));
    if (!scratch)
        return 0;
    hw_100g_sim *hw = scratch.As<hw_100g_sim>();
    hw->vendor_id = device->VendorId;
    hw->device_id = device->DeviceId;
    hw->revision_id = device->RevisionId;
    hw->subsystem_vendor_id = device->SubsystemVendorId;
    hw->subsystem_device_id = device->SubsystemId;
    if (ozukx_set_mac_type(hw) != OZUK_SUCCESS)
        return 0;
    return hw->mac_type == 1 ? 0x80001 : 0;
}

u8 _ZelOzukxSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    adapter->MacType = ClassifyIdentity(_ZelOzukxGetMacTypeFromPci, adapter->VendorId, adapter->DeviceId,
                                        adapter->SubsystemVendorId, adapter->SubsystemId, adapter->RevisionId);
    return adapter->MacType != 0 ? 1 : 0;
}

u8 _ZelIsOzukxDevice(const PCI_DEVICE *device)
{
    return _ZelOzukxGetMacTypeFromPci(device) != 0 ? 1 : 0;
}

u8 _ZelIsActiveModule8(void)
{
    return 1;
}

u32 _ZelGetValidityCodeModule8(void)
{
    return kSimulatorValidityCode;
}

STATUS_CODE _ZelModuleScanForVirtualDevicesModule8(const DEVICE_LOCATION *)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelModuleGetDeviceInformationModule8(DEVICE_LOCATION, ZEL_DEVICE *)
{
    return ZEL_SUCCESS;
}

u8 _ZelIsAnvmSupportedByAdapterFamilyModule8(const DEVICE_LOCATION *)
{
    return 0;
}

STATUS_CODE _ZelGetDeviceBrandingStringModule8FromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                              u32 *length)
{
    return BrandingFromVendorInfo(kModule8Names, kRows, information, buffer, length);
}

STATUS_CODE _ZelGetMacTypeFromPciModule8(const DEVICE_LOCATION *location, u64 *mac_type)
{
    return MacTypeFromLocation(_ZelOzukxGetMacTypeFromPci, location, mac_type);
}

u8 _ZelIsSupportedDeviceModule8FromVendorInfo(const VENDOR_INFORMATION *information)
{
    return IsSupportedFromVendorInfo(_ZelOzukxGetMacTypeFromPci, information);
}

u8 _ZelIsSupportedDeviceModule8(const DEVICE_LOCATION *location)
{
    return IsSupportedDevice(_ZelOzukxGetMacTypeFromPci, location);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule8(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!_ZelIsSupportedDeviceModule8(location))
        return OZUK_WRONG_MODULE;
    return _ZelGetDeviceBrandingStringFromModuleTable(location, buffer, length, kModule8Names, kRows);
}

STATUS_CODE _ZelInitializeAdapterModule8(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                         INIT_FLAGS flags)
{
    if (!_ZelIsSupportedDeviceModule8(&location))
        return OZUK_WRONG_MODULE;
    return _ZelOzukxInitializeAdapter(location, device, handle, flags);
}
