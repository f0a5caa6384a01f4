/* The switch host interface family's PCI identity: the maker's vendor ID and
 * the family's device IDs with their role. The shared code and the simulated
 * PEPs take them from here. */
#ifndef PN40R_DEVICE_IDS_H
#define PN40R_DEVICE_IDS_H

#include "zel_types.h"

#define PN40R_VENDOR_ID 0x1E5Au

struct pn40r_device_id {
    u16 device_id;
    u32 mac_type; /* 1 PF, 2 VF */
};

inline constexpr pn40r_device_id pn40r_device_ids[] = {
    {0x6A40, 1},
    {0x6A41, 1},
    {0x6A42, 1},
    {0x6A4F, 2},
};

#define PN40R_PF_DEVICE_ID 0x6A40u
#define PN40R_VF_DEVICE_ID 0x6A4Fu

#endif
