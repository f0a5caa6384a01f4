// The entry operations of a module. A module whose family is not part of the
// access layer defines its eleven entries with ZEL_MODULE_ENTRIES_WITHOUT_FAMILY:
// the module is present and valid but claims no device, so it is never asked to
// open one, name one or compute a MAC type from one. Once its family is built
// it takes ZEL_MODULE_ENTRIES_WITH_FAMILY, the same eleven entries over the
// family's test, branding table, MAC-type rule and opening.
#ifndef ZEL_MODULE_ENTRIES_H
#define ZEL_MODULE_ENTRIES_H

#include "module_table.h"
#include "zel_branding.h"
#include "zel_pci.h"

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

// The location of VF `index` of a physical function, as the VF scans make
// it: the PF's bus, the device/function byte (first-VF offset / 8 + index x
// stride, 7 bits; the PF's function bit 0 as bit 7), the PF's packed
// location in bytes 8-11, the serving module and the VF mark.
DEVICE_LOCATION VirtualFunctionLocation(const DEVICE_LOCATION &pf, u32 first_offset, u32 stride, u32 index,
                                        u16 module_number);
// The physical function behind a VF location (bytes 8-11): its location, its
// device record and the PCI identity a family's MAC-type rule reads. A
// failure is printed under 0x400000 and returned.
STATUS_CODE ParentOfVirtualFunction(const DEVICE_LOCATION &vf, DEVICE_LOCATION *parent, ZEL_DEVICE *parent_device,
                                    PCI_DEVICE *identity);

// A zeroed block of the access layer's allocator, freed on scope exit.
class Scratch {
public:
    explicit Scratch(u32 size);
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    template <typename T> T *As() const { return static_cast<T *>(data_); }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void *data_;
};

// The PCI header image of a location, into a zeroed `header` of at least 64
// bytes: from the device record (read into `device`) for a location of this
// layer's scans, else from configuration space. A failed read leaves the
// image zeroed, which no family claims.
void ReadLocationHeader(const DEVICE_LOCATION &location, ZEL_DEVICE *device, PCI_DEVICE *header);
// The identity fields of a vendor record into a zeroed PCI header image.
void HeaderFromVendorInfo(const VENDOR_INFORMATION &information, PCI_DEVICE *header);

// What a module with its family supplies to the entries.
struct ModuleFamily {
    u32 validity_code;
    u8 (*is_family)(const PCI_DEVICE *header);            // the family test on a PCI header image
    STATUS_CODE (*mac_type)(const DEVICE_LOCATION *location, u64 *mac_type); // the MAC-type rule
    const DEVICE_NAME_ROW *names;                         // the branding table
    u32 name_rows;
    STATUS_CODE (*open)(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags);
};

u8 FamilyClaimsLocation(const ModuleFamily &module, const DEVICE_LOCATION *location);
u8 FamilyClaimsVendorInfo(const ModuleFamily &module, const VENDOR_INFORMATION *information);
STATUS_CODE FamilyBrandingFromVendorInfo(const ModuleFamily &module, const VENDOR_INFORMATION *information,
                                         char *buffer, u32 *length);
STATUS_CODE FamilyBranding(const ModuleFamily &module, const DEVICE_LOCATION *location, char *buffer, u32 *length);
STATUS_CODE FamilyOpen(const ModuleFamily &module, DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                       INIT_FLAGS flags);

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

// The eleven entries of module N over its ModuleFamily object, for example
// ZEL_MODULE_ENTRIES_WITH_FAMILY(1, kKzq7xFamily).
#define ZEL_MODULE_ENTRIES_WITH_FAMILY(N, family)                                                                      \
    u8 _ZelIsActiveModule##N(void)                                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    u32 _ZelGetValidityCodeModule##N(void)                                                                             \
    {                                                                                                                  \
        return (family).validity_code;                                                                                 \
    }                                                                                                                  \
    STATUS_CODE _ZelModuleScanForVirtualDevicesModule##N(const DEVICE_LOCATION *)                                      \
    {                                                                                                                  \
        return ZEL_SUCCESS;                                                                                            \
    }                                                                                                                  \
    u8 _ZelIsAnvmSupportedByAdapterFamilyModule##N(const DEVICE_LOCATION *)                                            \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    STATUS_CODE _ZelModuleGetDeviceInformationModule##N(DEVICE_LOCATION, ZEL_DEVICE *)                                 \
    {                                                                                                                  \
        return ZEL_SUCCESS;                                                                                            \
    }                                                                                                                  \
    STATUS_CODE _ZelGetDeviceBrandingStringModule##N##FromVendorInfo(const VENDOR_INFORMATION *information,            \
                                                                     char *buffer, u32 *length)                        \
    {                                                                                                                  \
        return zel::modules::FamilyBrandingFromVendorInfo((family), information, buffer, length);                      \
    }                                                                                                                  \
    STATUS_CODE _ZelGetMacTypeFromPciModule##N(const DEVICE_LOCATION *location, u64 *mac_type)                         \
    {                                                                                                                  \
        return (family).mac_type(location, mac_type);                                                                  \
    }                                                                                                                  \
    u8 _ZelIsSupportedDeviceModule##N##FromVendorInfo(const VENDOR_INFORMATION *information)                           \
    {                                                                                                                  \
        return zel::modules::FamilyClaimsVendorInfo((family), information);                                            \
    }                                                                                                                  \
    u8 _ZelIsSupportedDeviceModule##N(const DEVICE_LOCATION *location)                                                 \
    {                                                                                                                  \
        return zel::modules::FamilyClaimsLocation((family), location);                                                 \
    }                                                                                                                  \
    STATUS_CODE _ZelGetDeviceBrandingStringModule##N(const DEVICE_LOCATION *location, char *buffer, u32 *length)       \
    {                                                                                                                  \
        return zel::modules::FamilyBranding((family), location, buffer, length);                                       \
    }                                                                                                                  \
    STATUS_CODE _ZelInitializeAdapterModule##N(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,         \
                                               INIT_FLAGS flags)                                                       \
    {                                                                                                                  \
        return zel::modules::FamilyOpen((family), location, device, handle, flags);                                    \
    }

#endif
