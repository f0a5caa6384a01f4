/* The module table: the ten family modules, numbered 0 to 9, and the eleven
 * entry operations each of them offers. Every question about a device (does a
 * module claim it, its MAC type, its name) and every open goes through the
 * table by module number, so the core never names a family. */
#ifndef ZEL_MODULE_TABLE_H
#define ZEL_MODULE_TABLE_H

#include "zel_adapter.h"

#define ZEL_MODULE_COUNT 10u

/* Module numbers. */
#define ZEL_MODULE_GIGABIT 0u
#define ZEL_MODULE_100_MEGABIT 1u
#define ZEL_MODULE_FIRST_10_GIGABIT 2u
#define ZEL_MODULE_10_GIGABIT 3u
#define ZEL_MODULE_IWARP_CLUSTER 4u
#define ZEL_MODULE_40_GIGABIT 5u
#define ZEL_MODULE_SWITCH_HOST_INTERFACE 6u
#define ZEL_MODULE_100_GIGABIT 7u
#define ZEL_MODULE_100_GIGABIT_MODEL 8u
#define ZEL_MODULE_PROGRAMMABLE 9u

/* The validity code of module n: its entry of Global_DeviceValidityTable. */
#define ZEL_MODULE_VALIDITY_CODE(n) (0x7A3E0C10u + (u32)(n))

/* The eleven entry operations of one module. */
typedef struct _MODULE_ENTRIES {
    u8 (*IsActive)(void);
    u32 (*GetValidityCode)(void);
    STATUS_CODE (*ScanForVirtualDevices)(const DEVICE_LOCATION *location);
    u8 (*IsAnvmSupportedByAdapterFamily)(const DEVICE_LOCATION *location);
    STATUS_CODE (*GetDeviceInformation)(DEVICE_LOCATION location, ZEL_DEVICE *device);
    STATUS_CODE (*GetDeviceBrandingStringFromVendorInfo)
    (const VENDOR_INFORMATION *information, char *buffer, u32 *length);
    STATUS_CODE (*GetMacTypeFromPci)(const DEVICE_LOCATION *location, u64 *mac_type);
    u8 (*IsSupportedDeviceFromVendorInfo)(const VENDOR_INFORMATION *information);
    u8 (*IsSupportedDevice)(const DEVICE_LOCATION *location);
    STATUS_CODE (*GetDeviceBrandingString)(const DEVICE_LOCATION *location, char *buffer, u32 *length);
    STATUS_CODE (*InitializeAdapter)(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags);
} MODULE_ENTRIES;

/* Each module's validity code, by module number. */
extern const u32 Global_DeviceValidityTable[ZEL_MODULE_COUNT];

/* The entry operations of module N, as each module provides them. */
#define ZEL_DECLARE_MODULE_ENTRIES(N)                                                                                  \
    ZEL_API u8 _ZelIsActiveModule##N(void);                                                                            \
    ZEL_API u32 _ZelGetValidityCodeModule##N(void);                                                                    \
    ZEL_API STATUS_CODE _ZelModuleScanForVirtualDevicesModule##N(const DEVICE_LOCATION *location);                     \
    ZEL_API u8 _ZelIsAnvmSupportedByAdapterFamilyModule##N(const DEVICE_LOCATION *location);                           \
    ZEL_API STATUS_CODE _ZelModuleGetDeviceInformationModule##N(DEVICE_LOCATION location, ZEL_DEVICE *device);         \
    ZEL_API STATUS_CODE _ZelGetDeviceBrandingStringModule##N##FromVendorInfo(const VENDOR_INFORMATION *information,    \
                                                                             char *buffer, u32 *length);               \
    ZEL_API STATUS_CODE _ZelGetMacTypeFromPciModule##N(const DEVICE_LOCATION *location, u64 *mac_type);                \
    ZEL_API u8 _ZelIsSupportedDeviceModule##N##FromVendorInfo(const VENDOR_INFORMATION *information);                  \
    ZEL_API u8 _ZelIsSupportedDeviceModule##N(const DEVICE_LOCATION *location);                                        \
    ZEL_API STATUS_CODE _ZelGetDeviceBrandingStringModule##N(const DEVICE_LOCATION *location, char *buffer,            \
                                                             u32 *length);                                             \
    ZEL_API STATUS_CODE _ZelInitializeAdapterModule##N(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, \
                                                       INIT_FLAGS flags)

ZEL_DECLARE_MODULE_ENTRIES(0);
ZEL_DECLARE_MODULE_ENTRIES(1);
ZEL_DECLARE_MODULE_ENTRIES(2);
ZEL_DECLARE_MODULE_ENTRIES(3);
ZEL_DECLARE_MODULE_ENTRIES(4);
ZEL_DECLARE_MODULE_ENTRIES(5);
ZEL_DECLARE_MODULE_ENTRIES(6);
ZEL_DECLARE_MODULE_ENTRIES(7);
ZEL_DECLARE_MODULE_ENTRIES(8);
ZEL_DECLARE_MODULE_ENTRIES(9);

/* Dispatch by module number; a number above 9 reaches no module. */
ZEL_API u8 ZelModuleIsActive(u32 module);
ZEL_API u32 ZelModuleGetValidityCode(u32 module);
ZEL_API u8 ZelModuleIsSupportedDevice(const DEVICE_LOCATION *location, u32 module);
ZEL_API u8 ZelDoesAnyModuleSupportDevice(const DEVICE_LOCATION *location, s32 *module);
ZEL_API u8 ZelModuleIsSupportedDeviceFromVendorInfo(const VENDOR_INFORMATION *information, u32 module);
ZEL_API u8 ZelDoesAnyModuleSupportDeviceFromVendorInfo(const VENDOR_INFORMATION *information, s32 *module);
ZEL_API u8 ZelIsAnvmSupportedByAdapterFamily(const DEVICE_LOCATION *location);
ZEL_API u8 ZelIsAdaptersModuleValid(const DEVICE_LOCATION *location);
ZEL_API STATUS_CODE ZelModuleGetDeviceBrandingString(const DEVICE_LOCATION *location, char *buffer, u32 *length,
                                                     u32 module);
ZEL_API STATUS_CODE ZelModuleGetDeviceBrandingStringFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                                   u32 *length, u32 module);
ZEL_API u64 ZelModuleGetMacTypeFromPci(const DEVICE_LOCATION *location);
ZEL_API STATUS_CODE ZelModuleGetDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device);
ZEL_API STATUS_CODE ZelModuleInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                               INIT_FLAGS flags, u32 module);
ZEL_API STATUS_CODE ZelModuleScanForVirtualDevices(const DEVICE_LOCATION *location);
ZEL_API STATUS_CODE ZelIsBar0MemoryType64b(DEVICE_LOCATION location, u8 *is_64_bit);

/* Puts other entries in the place of a module (programs that bring a module
 * of their own, and tests); the entries in place before go to *previous when
 * it is given. Null entries put the module's own back. 1 for a number above 9
 * or null entries with nothing to restore. */
ZEL_API STATUS_CODE _ZelReplaceModuleEntries(u32 module, const MODULE_ENTRIES *entries, MODULE_ENTRIES *previous);

#endif
