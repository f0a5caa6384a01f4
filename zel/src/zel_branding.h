/* Branding and name strings: the marketing name of a device from the
 * branding tables (one per family module and a generic one for devices no
 * module claims), the name of an adapter's physical-layer type and flash
 * chip, and the OS network-interface name of a device. Texts go into a
 * caller's buffer whose size is passed in and whose text length comes out. */
#ifndef ZEL_BRANDING_H
#define ZEL_BRANDING_H

#include "zel_adapter.h"

/* One row of a branding table; 0xFFFF subsystem IDs and a 0xFF revision match
 * any, a matching row without a name ends the search without one. */
typedef struct _DEVICE_NAME_ROW {
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemVendorId;
    u16 SubsystemId;
    u8 RevisionId;
    const char *BrandingName;
    const char *ControllerName;
} DEVICE_NAME_ROW;
#define ZEL_BRANDING_ANY_ID 0xFFFFu
#define ZEL_BRANDING_ANY_REVISION 0xFFu

#define ZEL_UNKNOWN_DEVICE_NAME "Unknown Device"
#define ZEL_NO_FLASH_TEXT "No FLASH"
#ifndef ZEL_FLASH_DOES_NOT_EXIST
#define ZEL_FLASH_DOES_NOT_EXIST 0xC86A200Du
#endif
#ifndef ZEL_FLASH_ID_UNKNOWN
#define ZEL_FLASH_ID_UNKNOWN 0x086A200Eu
#endif

/* The generic table: devices of the maker that no module claims. */
extern const DEVICE_NAME_ROW Global_GenericAdapterLookupTable[];
extern const u32 Global_GenericAdapterLookupTableRows;

ZEL_API const char *_ZelLookupBrandingString(const VENDOR_INFORMATION *information, u32 *length,
                                             const DEVICE_NAME_ROW *table, u32 rows);
ZEL_API STATUS_CODE _ZelGetDeviceBrandingStringFromModuleTable(const DEVICE_LOCATION *location, char *buffer,
                                                               u32 *length, const DEVICE_NAME_ROW *table, u32 rows);
ZEL_API STATUS_CODE ZelGetDeviceBrandingString(const DEVICE_LOCATION *location, char *buffer, u32 *length);
ZEL_API STATUS_CODE ZelGetDeviceBrandingStringFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                             u32 *length);
ZEL_API STATUS_CODE ZelGetPciDeviceBrandingString(const PCI_DEVICE *pci_device, char *buffer, u32 *length);
ZEL_API STATUS_CODE ZelGetAdapterBrandingString(ADAPTER_HANDLE handle, char *buffer, u32 *length);
ZEL_API STATUS_CODE ZelGetPhyLayerTypeString(ADAPTER_HANDLE handle, char *buffer, u32 *length);
ZEL_API STATUS_CODE ZelGetFlashChipIdString(ADAPTER_HANDLE handle, char *buffer, u32 *length, void *family_argument);
ZEL_API STATUS_CODE _ZelLookupFlashChipIdAndStatus(u16 flash_id, const char **description);
ZEL_API STATUS_CODE ZelGetDeviceInterfaceNameString(const DEVICE_LOCATION *location, char *buffer, u32 *length);
ZEL_API STATUS_CODE ZelGetSupportedPhysicalLayerType(ADAPTER_HANDLE handle, u64 *types);

/* The name of a physical-layer type value (exact values, not bits). */
ZEL_API const char *_ZelPhyLayerTypeName(u64 type);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(GetFlashChipIdString, STATUS_CODE, char *, u32 *, void *);
ZEL_SLOT_SIGNATURE(GetSupportedPhysicalLayerType, STATUS_CODE, u64 *);

namespace zel::branding {

// Where the description of a chip ID comes from: the flash chip table (with
// the rows of the flash table file) unless another is installed; null puts
// the table back. The answer is null for an ID it does not know.
using FlashChipDescriber = const char *(*)(u16 flash_id);
void SetFlashChipDescriber(FlashChipDescriber describer);

// Copies a text into a caller's buffer of *size bytes: cut to the buffer and
// always terminated; *size becomes the text's length; 0xC86A0002 when cut.
STATUS_CODE CopyText(const char *text, char *buffer, u32 *size);

} // namespace zel::branding
#endif

#endif
