// Module 5, the 40-gigabit adapters: the module table's eleven entries. Which
// devices belong to the module is decided by the family's device test on a
// PCI header image; the entries give MAC types, branding names and the ANVM
// answer, and hand an open to the module's adapter open.
#include "module_table.h"
#include "ulvo_adapter.h"
#include "zel_pci.h"

namespace {

constexpr u32 kHeaderDwords = 16;

// A 256-byte PCI header image, zeroed.
union HeaderImage {
    PCI_DEVICE pci;
    u8 bytes[256];
};

bool ReadHeader(const DEVICE_LOCATION *location, HeaderImage *image)
{
    if (ZelIsDeviceLocationAZelDeviceLocation(location)) {
        ZEL_DEVICE device{};
        if (ZelGetDeviceInformation(*location, &device) != ZEL_SUCCESS)
            return false;
        return ZelGetPciDeviceFromZelDevice(&device, &image->pci) == ZEL_SUCCESS;
    }
    return ZelGetPciDeviceInformation(*location, image->bytes, kHeaderDwords) == ZEL_SUCCESS;
}

void HeaderFromVendorInfo(const VENDOR_INFORMATION *information, HeaderImage *image)
{
    image->pci.VendorId = information->VendorId;
    image->pci.DeviceId = information->DeviceId;
    image->pci.RevisionId = information->RevisionId;
    image->pci.SubsystemVendorId = information->SubsystemVendorId;
    image->pci.SubsystemId = information->SubsystemId;
}

} // namespace

u8 _ZelIsActiveModule5(void)
{
    return 1;
}

u32 _ZelGetValidityCodeModule5(void)
{
    return ZEL_MODULE_VALIDITY_CODE(5);
}

STATUS_CODE _ZelModuleScanForVirtualDevicesModule5(const DEVICE_LOCATION *)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelModuleGetDeviceInformationModule5(DEVICE_LOCATION, ZEL_DEVICE *)
{
    return ZEL_SUCCESS;
}

u8 _ZelIsAnvmSupportedByAdapterFamilyModule5(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    ZEL_DEVICE device{};
    if (ZelGetDeviceInformation(*location, &device) != ZEL_SUCCESS)
        return 0;
    PCI_DEVICE pci{};
    ZelGetPciDeviceFromZelDevice(&device, &pci);
    return _ZelUlvoIsAnvmDevice(pci.DeviceId);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule5FromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                              u32 *length)
{
    if (!information || !buffer || !length || *length == 0)
        return ZEL_INVALID_PARAMETER;
    const char *name = _ZelLookupBrandingString(information, nullptr, Global_Module5AdapterLookupTable,
                                                Global_Module5AdapterLookupTableRows);
    return zel::branding::CopyText(name, buffer, length);
}

STATUS_CODE _ZelGetMacTypeFromPciModule5(const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    HeaderImage image{};
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, image.bytes, kHeaderDwords);
    if (status == ZEL_SUCCESS)
        *mac_type = _ZelUlvoGetMacTypeFromPci(&image.pci);
    return status;
}

u8 _ZelIsSupportedDeviceModule5FromVendorInfo(const VENDOR_INFORMATION *information)
{
    if (!information)
        return 0;
    HeaderImage image{};
    HeaderFromVendorInfo(information, &image);
    return _ZelIsQelUlvoDevice(&image.pci);
}

u8 _ZelIsSupportedDeviceModule5(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    HeaderImage image{};
    ReadHeader(location, &image);
    return _ZelIsQelUlvoDevice(&image.pci);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule5(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!_ZelIsSupportedDeviceModule5(location))
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return _ZelGetDeviceBrandingStringFromModuleTable(location, buffer, length, Global_Module5AdapterLookupTable,
                                                      Global_Module5AdapterLookupTableRows);
}

STATUS_CODE _ZelInitializeAdapterModule5(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                         INIT_FLAGS flags)
{
    if (!_ZelIsSupportedDeviceModule5(&location))
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return _ZelUlvoInitializeAdapter(location, device, handle, flags);
}
