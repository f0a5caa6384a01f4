/* The gigabit module's glue: device identification (the module-0 MAC type
 * code of a configuration header, the family's device check), the branding
 * table, and the open and virtual-function entries the module table reaches
 * through module 0. */
#ifndef ZEL_MODULE0_KZQ6X_H
#define ZEL_MODULE0_KZQ6X_H

#include "shared/tavo_hw.h"
#include "zel_adapter.h"
#include "zel_branding.h"

/* Module-0 MAC type codes: the family index of MAC_TYPE_CODE for module 0,
 * one per shared-code MAC type (0 for none). */
#define ZEL_KZQ6X_CODE_NONE 0u
extern const u32 Global_Kzq6xMacTypeCodes[tavo_num_macs];

/* The module-0 code of a configuration header (0: not a gigabit device). The
 * header's IDs go into the record, or into a temporary one when it is null. */
ZEL_API u32 _ZelKzq6xGetMacIdFromPci(const PCI_DEVICE *header, struct tavo_hw *hw);
/* True for a header of the maker's vendor ID with a gigabit device ID. */
ZEL_API u8 ZelIsQel1000Device(const PCI_DEVICE *header);
/* True for a location that carries the virtual-function mark. */
ZEL_API u8 _ZelKzq6xVirtIsVirtualDevice(const DEVICE_LOCATION *location);

/* Opening a physical or virtual gigabit function, and the device record of a
 * gigabit virtual-function location. */
ZEL_API STATUS_CODE _ZelKzq6xInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                               INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelKzq6xVirtInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                                   INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelKzq6xGetVirtualDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device);

extern const DEVICE_NAME_ROW Global_Module0AdapterLookupTable[];
extern const u32 Global_Module0AdapterLookupTableRows;

#ifdef __cplusplus
namespace zel::module0 {

/* The name of the first row that matches, or "Unknown Device"; its length. */
const char *LookupBrandingString(const VENDOR_INFORMATION *information, u32 *length, const DEVICE_NAME_ROW *table,
                                 u32 rows);
/* Copies a name into a caller's buffer of *size bytes (at least 1): cut and
 * always terminated; *size becomes the name's length; 0xC86A0002 when it was cut. */
STATUS_CODE CopyBrandingString(const char *name, u32 length, char *buffer, u32 *size);
/* The branding name of the device at a location, by a module's table. */
STATUS_CODE BrandingStringFromTable(const DEVICE_LOCATION *location, char *buffer, u32 *size,
                                    const DEVICE_NAME_ROW *table, u32 rows);

} // namespace zel::module0
#endif

#endif
