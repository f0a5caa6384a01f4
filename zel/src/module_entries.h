// The entry operations of a module whose family is not part of the access
// layer: the module is present and valid but claims no device, so it is never
// asked to open one, name one or compute a MAC type from one. A module folder
// defines its eleven entries with ZEL_MODULE_ENTRIES_WITHOUT_FAMILY and replaces
// them by its own once its family is built.
#ifndef ZEL_MODULE_ENTRIES_H
#define ZEL_MODULE_ENTRIES_H

#include "module_table.h"

namespace zel::modules {

// How a module without its family still answers.
struct ModuleWithoutFamily {
    u32 validity_code;
    u64 fixed_mac_type = 0;         // a MAC type given without reading the device; 0: none
    u8 anvm_for_every_location = 0; // the alternate-NVM answer when it holds for every device
    u8 fills_virtual_functions = 0; // the family fills the records of its virtual functions
};

STATUS_CODE DeviceInformationWithoutFamily(const ModuleWithoutFamily &module, DEVICE_LOCATION location,
                                           ZEL_DEVICE *device);
STATUS_CODE NoBrandingFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer, u32 *length);
STATUS_CODE MacTypeWithoutFamily(const ModuleWithoutFamily &module, const DEVICE_LOCATION *location, u64 *mac_type);
STATUS_CODE NoBranding(const DEVICE_LOCATION *location, char *buffer, u32 *length);
STATUS_CODE NoOpen(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags);

} // namespace zel::modules

// The arguments after the module number are designated initialisers of
// ModuleWithoutFamily, for example .fixed_mac_type = 0x20001.
#define ZEL_MODULE_ENTRIES_WITHOUT_FAMILY(N, ...)                                                                      \
    namespace {                                                                                                        \
    constexpr zel::modules::ModuleWithoutFamily kModule##N = {.validity_code = ZEL_MODULE_VALIDITY_CODE(N)             \
                                                                  __VA_OPT__(, ) __VA_ARGS__};                         \
    }                                                                                                                  \
    u8 _ZelIsActiveModule##N(void)                                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    u32 _ZelGetValidityCodeModule##N(void)                                                                             \
    {                                                                                                                  \
        return kModule##N.validity_code;                                                                               \
    }                                                                                                                  \
    STATUS_CODE _ZelModuleScanForVirtualDevicesModule##N(const DEVICE_LOCATION *)                                      \
    {                                                                                                                  \
        return ZEL_SUCCESS;                                                                                            \
    }                                                                                                                  \
    u8 _ZelIsAnvmSupportedByAdapterFamilyModule##N(const DEVICE_LOCATION *)                                            \
    {                                                                                                                  \
        return kModule##N.anvm_for_every_location;                                                                     \
    }                                                                                                                  \
    STATUS_CODE _ZelModuleGetDeviceInformationModule##N(DEVICE_LOCATION location, ZEL_DEVICE *device)                  \
    {                                                                                                                  \
        return zel::modules::DeviceInformationWithoutFamily(kModule##N, location, device);                             \
    }                                                                                                                  \
    STATUS_CODE _ZelGetDeviceBrandingStringModule##N##FromVendorInfo(const VENDOR_INFORMATION *information,            \
                                                                     char *buffer, u32 *length)                        \
    {                                                                                                                  \
        return zel::modules::NoBrandingFromVendorInfo(information, buffer, length);                                    \
    }                                                                                                                  \
    STATUS_CODE _ZelGetMacTypeFromPciModule##N(const DEVICE_LOCATION *location, u64 *mac_type)                         \
    {                                                                                                                  \
        return zel::modules::MacTypeWithoutFamily(kModule##N, location, mac_type);                                     \
    }                                                                                                                  \
    u8 _ZelIsSupportedDeviceModule##N##FromVendorInfo(const VENDOR_INFORMATION *)                                      \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    u8 _ZelIsSupportedDeviceModule##N(const DEVICE_LOCATION *)                                                         \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    STATUS_CODE _ZelGetDeviceBrandingStringModule##N(const DEVICE_LOCATION *location, char *buffer, u32 *length)       \
    {                                                                                                                  \
        return zel::modules::NoBranding(location, buffer, length);                                                     \
    }                                                                                                                  \
    STATUS_CODE _ZelInitializeAdapterModule##N(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,         \
                                               INIT_FLAGS flags)                                                       \
    {                                                                                                                  \
        return zel::modules::NoOpen(location, device, handle, flags);                                                  \
    }

#endif
