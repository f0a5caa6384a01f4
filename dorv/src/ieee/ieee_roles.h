// Device IDs and PHY identifiers that the IEEE test modes decide on, as one
// table of settings: values of the maker's parts the routines name by role.
#ifndef DORV_IEEE_ROLES_H
#define DORV_IEEE_ROLES_H

#include "zel_types.h"

namespace dorv::ieee {

struct Roles {
    // PHY vendor codes (upper half of the identifier).
    u16 quillonVendor;
    u16 skarnVendor;
    u16 mmdVendor;    // the PHY reached through MMD registers 13/14
    u16 makerVendor;  // the maker's own gigabit PHY
    u16 lodricVendor; // also the 10 GbE copper PHYs
    // The maker's PHY that gets the extra 1000BASE-T steps.
    u32 makerGigabitExtraId;
    // Lodric PHYs 1 (two identifiers) to 4.
    u32 lodric1[2];
    u32 lodric2;
    u32 lodric3;
    u32 lodric4;
    // The Skarn-type 100 Mb/s PHYs.
    u32 skarnFastEthernet[2];
    // The system-on-chip platform ports: the backplane port's device ID, the
    // first of four 40 GbE port IDs, and the 10 GbE copper PHY identifiers.
    u16 socBackplaneDevice;
    u16 soc40GbeFirstDevice;
    u32 socCopperPhy[4];
};

inline constexpr Roles kRoles = {
    0x0141, 0x004D, 0x67C9, 0x0E5A, 0x03A2,
    0x0E5A0D10u,
    {0x03A2B400u, 0x03A2B401u}, 0x03A2B410u, 0x03A2B420u, 0x03A2B430u,
    {0x004DD072u, 0x004DD074u},
    0x2A65, 0x4E30,
    {0x03A2B500u, 0x03A2B501u, 0x03A2B502u, 0x03A2B503u},
};

} // namespace dorv::ieee

#endif
