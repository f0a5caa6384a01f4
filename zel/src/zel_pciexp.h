/* PCI Express configuration space (4096 bytes): dword, byte-masked and block
 * access, capability and extended-capability walks, link status and
 * control, the bridge above a device, the store of whole configuration
 * spaces and hot-plug slot control. */
#ifndef ZEL_PCIEXP_H
#define ZEL_PCIEXP_H

#include "zel_pci.h"

#define ZEL_PCIEX_CONFIG_DWORDS 1024u
#define ZEL_PCIEX_CONFIG_BYTES 4096u

/* Offsets inside the PCI Express capability. */
#define ZEL_PCIEX_DEVICE_CONTROL 0x08u
#define ZEL_PCIEX_DEVICE_STATUS 0x0Au
#define ZEL_PCIEX_LINK_CAPABILITIES 0x0Cu
#define ZEL_PCIEX_LINK_CONTROL 0x10u
#define ZEL_PCIEX_LINK_STATUS 0x12u
#define ZEL_PCIEX_SLOT_CAPABILITIES 0x14u
#define ZEL_PCIEX_SLOT_CONTROL 0x18u
#define ZEL_PCIEX_SLOT_STATUS 0x1Au

/* Slot capability, control and status bits used by the slot calls. */
#define ZEL_SLOT_CAP_POWER_CONTROLLER 0x00000002u
#define ZEL_SLOT_CAP_POWER_INDICATOR 0x00000010u
#define ZEL_SLOT_CAP_HOTPLUG_CAPABLE 0x00000040u
#define ZEL_SLOT_CTL_HOTPLUG_INTERRUPT 0x0020u
#define ZEL_SLOT_CTL_POWER_INDICATOR_MASK 0x0300u
#define ZEL_SLOT_CTL_POWER_INDICATOR_BLINK 0x0200u
#define ZEL_SLOT_CTL_POWER_INDICATOR_OFF 0x0300u
#define ZEL_SLOT_CTL_POWER_OFF 0x0400u
#define ZEL_SLOT_STS_PRESENCE_DETECT 0x0040u

/* Link control bit: retrain the link. */
#define ZEL_LINK_CTL_RETRAIN 0x0020u

#pragma pack(push, 1)
/* The PCI Express capability's first 28 bytes. */
typedef struct _PCIEXP_CAP_REG_SET {
    u8 CapabilityId;
    u8 NextPointer;
    u16 Capabilities;
    u32 DeviceCapabilities;
    u16 DeviceControl;
    u16 DeviceStatus;
    u32 LinkCapabilities;
    u16 LinkControl;
    u16 LinkStatus;
    u32 SlotCapabilities;
    u16 SlotControl;
    u16 SlotStatus;
} PCIEXP_CAP_REG_SET;

/* One capability of a configuration image. */
typedef struct _PCIEX_CAPABILITY_ENTRY {
    u16 Offset;
    u16 Id;
    u8 Extended; /* 1 for an extended capability (from 0x100) */
    u8 Version;  /* extended capabilities: the header's version */
    u16 Reserved;
} PCIEX_CAPABILITY_ENTRY;

/* The link as the PCI Express capability reports it. Speeds are the link
 * speed codes (1 2.5 GT/s, 2 5 GT/s, 3 8 GT/s, 4 16 GT/s, 5 32 GT/s, 6 64 GT/s). */
typedef struct _PCIEX_LINK_STATUS {
    u8 CurrentSpeed;
    u8 CurrentWidth;
    u8 MaxSpeed;
    u8 MaxWidth;
    u8 Training;       /* 1 while the link trains */
    u8 DataLinkActive; /* 1 when the data link layer is up (ports that report it) */
    u16 LinkControl;
    u16 LinkStatus;
    u32 LinkCapabilities;
} PCIEX_LINK_STATUS;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PCIEXP_CAP_REG_SET) == 28, "the PCI Express register set is 28 bytes");
static_assert(sizeof(PCIEX_CAPABILITY_ENTRY) == 8, "a capability entry is 8 bytes");
#endif

/* Dwords 0-1023 */
ZEL_API STATUS_CODE ZelReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE ZelWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE ZelReadPciExConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 *value);
ZEL_API STATUS_CODE ZelWritePciExConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value);
/* Bytes 0-4095 */
ZEL_API STATUS_CODE ZelWritePciExConfig8(DEVICE_LOCATION location, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelWritePciExConfig16(DEVICE_LOCATION location, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelReadPciExConfigspace(DEVICE_LOCATION location, u32 offset, u32 count, void *buffer);
ZEL_API STATUS_CODE ZelWritePciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 count, const void *data);
/* The first dword_count dwords (1-1024), substitution applied. */
ZEL_API STATUS_CODE ZelGetPciExDeviceInformation(DEVICE_LOCATION location, void *buffer, u32 dword_count);

/* Words of an open adapter's configuration space; the handle is an
 * ADAPTER_HANDLE. A bad handle reads 0 and answers 0xC86A2001 to a write. */
ZEL_API u16 _ZelReadPciExWord(void *handle, u32 offset);
/* The same word with the read's status: 0xC86A2001 for a bad handle, else
 * the configuration read's (a null value is refused); the value is left as it was on a failure. */
ZEL_API STATUS_CODE _ZelReadPciExWordStatus(void *handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelWritePciExWord(void *handle, u32 offset, u16 value);

/* Capabilities. The image walks take a 4096-byte image. */
ZEL_API u8 *ZelFindPciExCapability(u8 *image, u8 capability_id, u32 *offset);
/* 0 with the offset when found, 0xC86A4008 when the list ends, or a read's status. */
ZEL_API STATUS_CODE ZelHasPciExCapability(const DEVICE_LOCATION *location, u8 capability_id, u32 *offset);
ZEL_API STATUS_CODE ZelIsPciExAdapter(const DEVICE_LOCATION *location);
/* The extended list from 0x100, following only next pointers that move
 * forward; ID 0 gives 1, as does a null image or offset. */
ZEL_API STATUS_CODE ZelFindPciExExtendedCapability(const u8 *image, u16 capability_id, u32 *offset);
ZEL_API STATUS_CODE ZelHasPciExExtendedCapability(const DEVICE_LOCATION *location, u16 capability_id, u32 *offset);
/* The Device Serial Number capability (ID 3): the low half in the dword after
 * its header, the high half in the next. */
#define ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER 0x0003u
/* Read where the family places it, at a fixed byte offset of the adapter's
 * configuration space: 0xC86A4008 when another capability sits there. */
ZEL_API STATUS_CODE _ZelReadSerialNumberAt(void *handle, u32 offset, u64 *serial);
/* At 0x140: the gigabit, 40-gigabit and 10-gigabit modules' operation. */
ZEL_API STATUS_CODE _ZelGenericReadSerialNumber(void *handle, u64 *serial);
/* Found by walking the extended list of the device's whole space read
 * through the OS layer; a failed read answers its status. */
ZEL_API STATUS_CODE ZelReadPciExSerialNumber(const DEVICE_LOCATION *location, u64 *serial);
/* Every capability of an image of image_size bytes (256: the standard list
 * only; 4096: both lists), in list order. count: capacity in, number out;
 * 0xC86A0002 when the capacity is short. */
ZEL_API STATUS_CODE ZelListPciExCapabilities(const u8 *image, u32 image_size, PCIEX_CAPABILITY_ENTRY *entries,
                                            u32 *count);

/* Link status and control */
ZEL_API STATUS_CODE ZelGetPciExLinkStatus(const DEVICE_LOCATION *location, PCIEX_LINK_STATUS *status);
/* Link control = (link control & ~clear) | set; the link status bits are left as they are. */
ZEL_API STATUS_CODE ZelModifyPciExLinkControl(const DEVICE_LOCATION *location, u16 clear, u16 set);
ZEL_API STATUS_CODE ZelRetrainPciExLink(const DEVICE_LOCATION *location);
/* "2.5GT/s" ... "64GT/s", or "unknown". */
ZEL_API const char *ZelGetPciExLinkSpeedText(u8 speed);

/* The memory-mapped configuration window of the ACPI MCFG table: its base
 * (0xC86A1002 without a table), and accesses through it (dword index below
 * 1024, offset plus count at most 4096). */
ZEL_API STATUS_CODE ZelGetPciExpressBaseAddress(u32 *base);
ZEL_API STATUS_CODE _ZelGenericReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelGenericWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE _ZelGenericReadPciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 count, void *buffer);
ZEL_API STATUS_CODE _ZelGenericWritePciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 count,
                                                    const void *data);

/* Bus scan of segment 0 through the PCI Express dword reads. */
ZEL_API STATUS_CODE ZelScanPciExBus(DEVICE_LOCATION *locations, u32 *count);
/* The PCI Express bridge whose secondary bus is the device's bus. */
ZEL_API STATUS_CODE ZelGetPciExpParentBridge(const DEVICE_LOCATION *location, DEVICE_LOCATION *bridge);
/* Aligns the maximum payload size of the device and its parent bridge. */
ZEL_API STATUS_CODE _ZelInitializePciExConfig(const DEVICE_LOCATION *location);

/* Configuration store and slot control */
#define ZEL_PCIEXP_CONFIG_STORE_SIZE 32u
#define ZEL_SAVED_DEVICE_LOCATIONS 32u

#pragma pack(push, 1)
typedef struct _PCIEXP_CONFIG_STORE_ENTRY {
    DEVICE_LOCATION Location;
    u8 Image[ZEL_PCIEX_CONFIG_BYTES]; /* free while its first dword is 0 */
} PCIEXP_CONFIG_STORE_ENTRY;
#pragma pack(pop)

#ifdef __cplusplus
#if defined(_WIN32)
static_assert(sizeof(PCIEXP_CONFIG_STORE_ENTRY) == 4360, "a Windows configuration store entry is 4,360 bytes");
#else
static_assert(sizeof(PCIEXP_CONFIG_STORE_ENTRY) == 4112, "a configuration store entry is 4,112 bytes");
#endif
#endif

extern PCIEXP_CONFIG_STORE_ENTRY Global_PciExpConfigStore[ZEL_PCIEXP_CONFIG_STORE_SIZE];
extern DEVICE_LOCATION Global_SavedDeviceLocations[ZEL_SAVED_DEVICE_LOCATIONS];
extern u32 Global_SavedDeviceLocationMaxIndex;

ZEL_API PCIEXP_CONFIG_STORE_ENTRY *_ZelFindStorageForConfigSpace(const DEVICE_LOCATION *location);
/* Empties the store and the saved-location list. */
ZEL_API void _ZelClearConfigStore(void);
ZEL_API STATUS_CODE _ZelStoreConfigSpace(DEVICE_LOCATION location);
ZEL_API STATUS_CODE _ZelRestoreConfigSpace(DEVICE_LOCATION location);

/* The bridge above the device from header type and secondary bus (bytes
 * 0-3 of the out location written). */
ZEL_API STATUS_CODE ZelFindVirtualBridgeAssociatedWithTheSlot(const DEVICE_LOCATION *location,
                                                             DEVICE_LOCATION *bridge);
ZEL_API STATUS_CODE ZelGetPciExpCapRegSetOfVBridge(const DEVICE_LOCATION *location, u8 skip_check,
                                                  PCIEXP_CAP_REG_SET *registers, DEVICE_LOCATION *bridge,
                                                  u32 *capability_offset);
ZEL_API STATUS_CODE ZelInitHotPlug(DEVICE_LOCATION bridge);
ZEL_API STATUS_CODE ZelPowerOffSlot(DEVICE_LOCATION location, u8 store);
ZEL_API STATUS_CODE ZelPowerOnSlot(DEVICE_LOCATION location, u8 restore);
ZEL_API STATUS_CODE ZelFlashSlotLeds(DEVICE_LOCATION location);
ZEL_API u8 ZelIsCardPresent(const DEVICE_LOCATION *location);
ZEL_API u8 ZelIsHotplugCapable(const DEVICE_LOCATION *location, DEVICE_LOCATION *bridge);

#endif
