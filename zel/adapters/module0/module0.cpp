// Module 0, the gigabit adapters: the module table's eleven entries. They
// decide which devices the gigabit code handles (the maker's vendor ID and a
// device ID the shared code maps to a MAC type), give their MAC type codes
// and branding names, and hand an open to the gigabit open.
#include "kzq6x.h"
#include "module_entries.h"
#include "module_table.h"
#include "zel_pci.h"

namespace {

constexpr u32 kHeaderBytes = 256;
constexpr u32 kHeaderDwords = sizeof(PCI_DEVICE) / 4;

using zel::modules::Scratch;

} // namespace

u8 _ZelIsActiveModule0(void)
{
    return 1;
}

u32 _ZelGetValidityCodeModule0(void)
{
    return ZEL_MODULE_VALIDITY_CODE(ZEL_MODULE_GIGABIT);
}

STATUS_CODE _ZelModuleScanForVirtualDevicesModule0(const DEVICE_LOCATION *)
{
    return ZEL_SUCCESS; // gigabit virtual functions come from the access layer's own scan
}

u8 _ZelIsAnvmSupportedByAdapterFamilyModule0(const DEVICE_LOCATION *)
{
    return 0;
}

STATUS_CODE _ZelModuleGetDeviceInformationModule0(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    return _ZelKzq6xGetVirtualDeviceInformation(location, device);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule0FromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                              u32 *length)
{
    if (!information || !buffer || !length || *length == 0)
        return ZEL_INVALID_PARAMETER;
    u32 name_length = 0;
    const char *name = zel::module0::LookupBrandingString(information, &name_length, Global_Module0AdapterLookupTable,
                                                          Global_Module0AdapterLookupTableRows);
    return zel::module0::CopyBrandingString(name, name_length, buffer, length);
}

STATUS_CODE _ZelGetMacTypeFromPciModule0(const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    Scratch header(kHeaderBytes);
    if (!header)
        return ZEL_PCI_INVALID_SLOT;
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, header.As<void>(), kHeaderDwords);
    if (status == ZEL_SUCCESS)
        *mac_type = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, _ZelKzq6xGetMacIdFromPci(header.As<PCI_DEVICE>(), nullptr));
    return status;
}

u8 _ZelIsSupportedDeviceModule0FromVendorInfo(const VENDOR_INFORMATION *information)
{
    if (!information)
        return 0;
    Scratch buffer(kHeaderBytes);
    if (!buffer)
        return 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    zel::modules::HeaderFromVendorInfo(*information, header);
    return ZelIsQel1000Device(header);
}

u8 _ZelIsSupportedDeviceModule0(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    Scratch device(sizeof(ZEL_DEVICE));
    Scratch buffer(kHeaderBytes);
    if (!device || !buffer)
        return 0;
    // A virtual-function location names the module that serves it.
    if (ZelLocationIsVirtualFunction(location))
        return ZelLocationModuleNumber(location) == ZEL_MODULE_GIGABIT ? 1 : 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    zel::modules::ReadLocationHeader(*location, device.As<ZEL_DEVICE>(), header);
    return ZelIsQel1000Device(header);
}

STATUS_CODE _ZelGetDeviceBrandingStringModule0(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!_ZelIsSupportedDeviceModule0(location))
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return zel::module0::BrandingStringFromTable(location, buffer, length, Global_Module0AdapterLookupTable,
                                                 Global_Module0AdapterLookupTableRows);
}

STATUS_CODE _ZelInitializeAdapterModule0(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                         INIT_FLAGS flags)
{
    if (!_ZelIsSupportedDeviceModule0(&location))
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    if (_ZelKzq6xVirtIsVirtualDevice(&location))
        return _ZelKzq6xVirtInitializeAdapter(location, device, handle, flags);
    return _ZelKzq6xInitializeAdapter(location, device, handle, flags);
}
