/* The iWARP cluster family's identification data: the family's own PCI
 * vendor ID (not the maker's) and its two device IDs, the branding rows and the fixed flash part.
 * The simulated host builds its functions from the same values. */
#ifndef ZEL_MODULE4_VANQ_DEVICE_DATA_H
#define ZEL_MODULE4_VANQ_DEVICE_DATA_H

#include "zel_branding.h"
#include "zel_pci.h"
#include "zel_types.h"

#define VANQ_BRANDING_ROWS 6u

extern const DEVICE_NAME_ROW Global_Module4AdapterLookupTable[VANQ_BRANDING_ROWS];

#ifdef __cplusplus
namespace zel::vanq {

inline constexpr u16 kVendorId = ZEL_IWARP_CLUSTER_VENDOR_ID;
/* The two-port board with copper XAUI, and the one with optics. */
inline constexpr u16 kCopperDeviceId = 0x7C40;
inline constexpr u16 kOpticalDeviceId = 0x7C41;
inline constexpr u16 kDeviceIds[] = {kCopperDeviceId, kOpticalDeviceId};

inline constexpr u32 kRegisterWindow = 4096;
inline constexpr u32 kEepromWords = 1024;
inline constexpr u32 kFlashBytes = 0x100000;
inline constexpr u32 kFlashSectorBytes = 0x10000;
inline constexpr u16 kFlashChipId = 0x2020;

/* The NIC queue ID of a port: its queue pair and the pair's completion queue. */
inline constexpr u32 NicQueueId(u32 port)
{
    return port ? 18u : 16u;
}

} // namespace zel::vanq
#endif

#endif
