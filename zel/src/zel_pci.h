/* PCI configuration access, the bus scan, device locations and device
 * information records, and the device-ID substitution table. */
#ifndef ZEL_PCI_H
#define ZEL_PCI_H

#include "zel_device.h"
#include "zel_status.h"

/* Standard configuration space: 64 dwords. */
#define ZEL_PCI_CONFIG_DWORDS 64u
#define ZEL_PCI_CONFIG_BYTES 256u

/* Capability IDs the layer looks for itself. */
#define ZEL_PCI_CAPABILITY_PCIX 0x07u
#define ZEL_PCI_CAPABILITY_PCI_EXPRESS 0x10u
/* The most capabilities 256 bytes can hold: the bound of a list walk. */
#define ZEL_PCI_CAPABILITY_WALK_LIMIT 48u

/* The vendor of the iWARP cluster adapters, whose vendor ID a substitution keeps. */
#define ZEL_IWARP_CLUSTER_VENDOR_ID 0x1678u
/* The maker's vendor ID unless a program sets another. */
#define ZEL_MAKER_VENDOR_ID_DEFAULT 0x1E5Au

#define ZEL_SUBST_DEVICE_TABLE_SIZE 128u

#pragma pack(push, 1)
/* One entry of the device-ID substitution table: 0 marks a free entry. */
typedef struct _SUBST_DEVICE_ENTRY {
    u16 DeviceId;
    DEVICE_LOCATION Location;
} SUBST_DEVICE_ENTRY;
#pragma pack(pop)

#ifdef __cplusplus
#if defined(_WIN32)
static_assert(sizeof(SUBST_DEVICE_ENTRY) == 266, "a Windows substitution entry is 266 bytes");
#else
static_assert(sizeof(SUBST_DEVICE_ENTRY) == 18, "a substitution entry is 18 bytes");
#endif
#endif

extern SUBST_DEVICE_ENTRY Global_SubstDeviceTable[ZEL_SUBST_DEVICE_TABLE_SIZE];

/* The maker's vendor ID (a setting): what a device-ID substitution writes as vendor ID. */
ZEL_API u16 ZelGetMakerVendorId(void);
ZEL_API void ZelSetMakerVendorId(u16 vendor_id);

/* Configuration registers by dword index 0-63; a byte mask selects bytes
 * of a dword (bit n: byte n). */
ZEL_API STATUS_CODE ZelReadPciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE ZelWritePciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE ZelReadPciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 *value);
ZEL_API STATUS_CODE ZelWritePciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value);
/* 16-bit registers at an even byte offset 0-254. */
ZEL_API STATUS_CODE _ZelReadPciConfig16(DEVICE_LOCATION location, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelWritePciConfig16(DEVICE_LOCATION location, u32 offset, u16 value);
/* The first dword_count dwords (1-64) into the buffer, substitution applied. */
ZEL_API STATUS_CODE ZelGetPciDeviceInformation(DEVICE_LOCATION location, void *buffer, u32 dword_count);
ZEL_API STATUS_CODE _ZelFillPciConfigSpec(DEVICE_LOCATION location, void *buffer, u32 dword_count);

/* The bus scan: a count query (null array: the count is written and
 * 0xC86A0002 answered), then an array of that many locations. */
ZEL_API STATUS_CODE ZelScanPciBus(DEVICE_LOCATION *locations, u32 *count);
ZEL_API STATUS_CODE ZelGetPciMaxFunction(DEVICE_LOCATION location, u32 *max_function);

/* Capabilities: a pointer into the 256-byte image at the capability, or null. */
ZEL_API u8 *ZelFindPciCapability(u8 *image, u8 capability_id, u32 *offset);
ZEL_API u8 ZelHasPciCapability(const DEVICE_LOCATION *location, u8 capability_id, u32 *offset);
ZEL_API u8 ZelIsPcixAdapter(const DEVICE_LOCATION *location);
/* The physical slot number from "bus/pci/slots", or 0xFFFFFFFF. */
ZEL_API u32 ZelGetPhysicalSlotNumber(const DEVICE_LOCATION *location);

/* Enabling a device through its sysfs enable file (driverless mode). */
ZEL_API STATUS_CODE _ZelOsPciDeviceEnableSysfs(DEVICE_LOCATION location);
ZEL_API STATUS_CODE _ZelOsPciDeviceDisableSysfs(DEVICE_LOCATION location);

/* Device locations and records */
ZEL_API u8 ZelIsDeviceLocationAZelDeviceLocation(const void *location);
ZEL_API u8 ZelIsDeviceAZelDevice(const void *device);
ZEL_API STATUS_CODE ZelScanForDevices(DEVICE_LOCATION *locations, u32 *count);
ZEL_API STATUS_CODE ZelScanForPhysicalDevices(DEVICE_LOCATION *locations, u32 *count);
ZEL_API u32 ZelGetDeviceCount(void);
ZEL_API STATUS_CODE ZelGetDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device);
ZEL_API STATUS_CODE _ZelFillDeviceStructure(const DEVICE_LOCATION *location, ZEL_DEVICE *device);
/* The record filled from the location's configuration header (IDs, class, interrupt line, BARs). */
ZEL_API STATUS_CODE _ZelFillDeviceStructureFromPci(const DEVICE_LOCATION *location, ZEL_DEVICE *device);
#if defined(_WIN32)
/* The configuration header rebuilt from a device record of the device manager (always 0). */
ZEL_API STATUS_CODE _ZelGetPciDeviceFromZelDevice(const ZEL_DEVICE *device, PCI_DEVICE *pci_device);
#endif
ZEL_API STATUS_CODE ZelGetPciDeviceFromZelDevice(const ZEL_DEVICE *device, PCI_DEVICE *pci_device);
ZEL_API STATUS_CODE ZelGetDeviceLocationFromZelDevice(const ZEL_DEVICE *device, DEVICE_LOCATION *location);
/* The base address of the index-th resource of the type (counting from 0), or 0. */
ZEL_API u64 ZelGetMemoryResource(const ZEL_DEVICE *device, u32 index, u32 type);
struct _ADAPTER_STRUCTURE;
ZEL_API STATUS_CODE _ZelGenericGetIoAddress(struct _ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, u16 *port);
ZEL_API u8 ZelDoDeviceLocationsMatch(const DEVICE_LOCATION *first, const DEVICE_LOCATION *second);
ZEL_API STATUS_CODE ZelGetDeviceLocationFromPciSlot(const DEVICE_LOCATION *location, DEVICE_LOCATION *found);
/* value: bus in bits 0-7, device and function byte in bits 8-15. */
ZEL_API STATUS_CODE ZelGetDeviceLocationFromPciExpressSlot(u16 value, DEVICE_LOCATION *found);
ZEL_API STATUS_CODE ZelGetDeviceLocationFromPciDevice(const PCI_DEVICE *image, DEVICE_LOCATION *found);

/* Device-ID substitution: record is a ZEL_DEVICE, a PCI_DEVICE or null. */
ZEL_API STATUS_CODE ZelSubstituteDeviceId(const DEVICE_LOCATION *location, u16 device_id, void *record);
ZEL_API STATUS_CODE ZelGetSubstitutedDeviceId(const DEVICE_LOCATION *location, u16 *device_id);

/* "ssss:bb:dd.f" into the buffer: size is the buffer size on entry and the
 * text length on return; a cut text answers 0xC86A0002. */
ZEL_API STATUS_CODE ZelFormatDeviceLocation(const DEVICE_LOCATION *location, char *buffer, u32 *size);
/* "[segment:]bus:device.function" in hexadecimal into a scan-style location
 * (bytes 4-15 zero); 1 for a text that is not one. */
ZEL_API STATUS_CODE ZelParseDeviceLocation(const char *text, DEVICE_LOCATION *location);

/* Device information of virtual-function locations comes from the module
 * that serves them (module numbers 0 and 3); the module registers its
 * routine when it starts. */
typedef STATUS_CODE (*ZEL_VIRTUAL_DEVICE_INFORMATION)(DEVICE_LOCATION location, ZEL_DEVICE *device);
ZEL_API void _ZelRegisterVirtualDeviceInformation(u16 module_number, ZEL_VIRTUAL_DEVICE_INFORMATION routine);

/* Zeroes the substitution table and the PCI Express configuration store
 * (the OS layer's start does this). */
ZEL_API void _ZelClearPciTables(void);

#endif
