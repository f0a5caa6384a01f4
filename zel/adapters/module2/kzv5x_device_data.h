/* The first 10-gigabit family's identification data: the maker's vendor ID,
 * the family's four device IDs (each naming the optics its boards carry) and
 * the vendor name a module of the maker shows in its XPAK vendor-name
 * registers. The simulated host builds its functions from the same values. */
#ifndef ZEL_MODULE2_KZV5X_DEVICE_DATA_H
#define ZEL_MODULE2_KZV5X_DEVICE_DATA_H

#include "zel_branding.h"
#include "zel_pci.h"
#include "zel_types.h"

#define KZV5X_BRANDING_ROWS 10u

extern const DEVICE_NAME_ROW Global_Module2AdapterLookupTable[KZV5X_BRANDING_ROWS];

#ifdef __cplusplus
namespace zel::kzv5x {

inline constexpr u16 kVendorId = ZEL_MAKER_VENDOR_ID_DEFAULT;

/* The device IDs, by the optics the EEPROM's device-ID word selects. */
inline constexpr u16 kW3926DeviceId = 0x7B10;
inline constexpr u16 kXpakDeviceId = 0x7B11;
inline constexpr u16 kPld40738DeviceId = 0x7B12;
inline constexpr u16 kPlainDeviceId = 0x7B13; /* no optics the module knows */
inline constexpr u16 kDeviceIds[] = {kW3926DeviceId, kXpakDeviceId, kPld40738DeviceId, kPlainDeviceId};

/* The maker's name as an XPAK module of the maker spells it, one upper-case
 * letter a register (PHY registers 1.0x803A to 1.0x803E). */
inline constexpr char kXpakMakerName[] = "CORVN";
inline constexpr u32 kXpakVendorRegister = 0x803A;
inline constexpr u32 kXpakVendorLetters = 5;

} // namespace zel::kzv5x
#endif

#endif
