/* The 100-megabit family's identification data: the device table (device ID
 * and hub generation), the PHY identifiers that name the integrated and the
 * Sidrel PHYs, the mini-PCI combo boards, the fiber board, the Ulvast parts
 * and the base stand-alone device. The simulated host builds its functions
 * from the same values. */
#ifndef ZEL_MODULE1_KZQ7X_DEVICE_DATA_H
#define ZEL_MODULE1_KZQ7X_DEVICE_DATA_H

#include "zel_branding.h"
#include "zel_pci.h"
#include "zel_types.h"

/* One row of the device table, 8 bytes. */
typedef struct _KZQ7X_DEVICE_ROW {
    u16 VendorId;
    u16 DeviceId;
    u32 HubGeneration; /* 0 stand-alone; 2-7 the I/O controller hub's generation */
} KZQ7X_DEVICE_ROW;

#define KZQ7X_DEVICE_ROWS 41u
#define KZQ7X_BRANDING_ROWS 253u

extern const KZQ7X_DEVICE_ROW Global_TavkYkhLookupTable[KZQ7X_DEVICE_ROWS];
extern const DEVICE_NAME_ROW Global_Module1AdapterLookupTable[KZQ7X_BRANDING_ROWS];

#ifdef __cplusplus
static_assert(sizeof(KZQ7X_DEVICE_ROW) == 8, "a device row is 8 bytes");

namespace zel::kzq7x {

inline constexpr u16 kVendorId = ZEL_MAKER_VENDOR_ID_DEFAULT;

/* Stand-alone controllers; the first is the base device. */
inline constexpr u16 kStandAloneIds[] = {0x7A20, 0x7A21, 0x7A22, 0x7A23, 0x7A24};
inline constexpr u16 kBaseDeviceId = 0x7A20;
/* Hub-integrated controllers by generation: {generation, first ID, count}. */
struct HubRun {
    u32 generation;
    u16 first;
    u16 count;
};
inline constexpr HubRun kHubRuns[] = {{2, 0x7A30, 2}, {3, 0x7A40, 5}, {4, 0x7A50, 6},
                                      {5, 0x7A60, 8}, {6, 0x7A70, 8}, {7, 0x7A80, 7}};

/* PHY identifiers (register 2 << 16 | register 3). */
inline constexpr u32 kIntegratedPhyIds[] = {0x02A80150, 0x02A80154};
struct SidrelPhy {
    u32 id;
    MAC_TYPE_CODE mac_type;
};
inline constexpr SidrelPhy kSidrelPhys[] = {{0x03B10210, 0x1000E}, {0x03B10220, 0x1000F}, {0x03B10230, 0x10010}};

/* Mini-PCI combo boards: subsystem IDs in four runs {first, count}. */
struct SubsystemRun {
    u16 first;
    u16 count;
};
inline constexpr SubsystemRun kMiniPciComboRuns[] = {{0x2400, 6}, {0x2420, 4}, {0x2440, 5}, {0x2460, 3}};

/* The fiber board: subsystem vendor and subsystem ID together. */
inline constexpr u16 kFiberSubsystemVendor = ZEL_MAKER_VENDOR_ID_DEFAULT;
inline constexpr u16 kFiberSubsystemId = 0x3F10;

/* The Ulvast parts and the two subsystems of the second that do not count. */
inline constexpr u16 kUlvastFirstId = 0x7A23;
inline constexpr u16 kUlvastSecondId = 0x7A24;
inline constexpr u16 kUlvastExcludedSubsystems[] = {0x5010, 0x5011};

} // namespace zel::kzq7x
#endif

#endif
