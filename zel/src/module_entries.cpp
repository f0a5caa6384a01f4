// The shared answers of modules whose family is not part of the access layer.
#include "module_entries.h"

namespace zel::modules {

STATUS_CODE DeviceInformationWithoutFamily(const ModuleWithoutFamily &module, DEVICE_LOCATION, ZEL_DEVICE *device)
{
    if (!device)
        return ZEL_INVALID_PARAMETER;
    // A module that fills its virtual functions' records cannot do so without
    // its family; the others have nothing to fill.
    return module.fills_virtual_functions ? ZEL_WRONG_MODULE_FOR_DEVICE : ZEL_SUCCESS;
}

STATUS_CODE NoBrandingFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer, u32 *length)
{
    if (!information || !length)
        return ZEL_INVALID_PARAMETER;
    if (buffer && *length >= 1)
        buffer[0] = '\0';
    return ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE MacTypeWithoutFamily(const ModuleWithoutFamily &module, const DEVICE_LOCATION *, u64 *mac_type)
{
    if (!mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = module.fixed_mac_type;
    return module.fixed_mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE NoBranding(const DEVICE_LOCATION *, char *, u32 *)
{
    return ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE NoOpen(DEVICE_LOCATION, void *, ADAPTER_HANDLE *, INIT_FLAGS)
{
    return ZEL_WRONG_MODULE_FOR_DEVICE;
}

} // namespace zel::modules
