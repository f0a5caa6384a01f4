/* The device roles of the WQ72 family: which device IDs are the KR, KX4,
 * XFI, SFP, copper and SGMII parts of the two embedded variants, and the
 * slow-platform IDs. They agree with the roles the other tables give the
 * same IDs (dulme_device_ids.h, the loopback rows). */
#ifndef ZEL_MODULE3_DULME_WQ72_ROLES_H
#define ZEL_MODULE3_DULME_WQ72_ROLES_H

#include "dulme_device_ids.h"

namespace zel::dulme {

enum class Wq72Role : u32 {
    kOther,
    kKr,      /* the first KR ID of WQ72EM_x; the WQ72EM_a KR IDs */
    kKr2,     /* the second WQ72EM_x KR ID */
    kKrL,     /* WQ72EM_a KR-L: 1G only */
    kKx4,
    kXfi,
    kSfp,     /* through the OR4227/OR4223 retimer */
    kSfpN,    /* WQ72EM_a native SFI */
    kQsfp,    /* WQ72EM_a QSFP and QSFP-N */
    kTenGT,   /* external 10GBASE-T PHY */
    kOneGT,   /* WQ72EM_x: external 1GBASE-T PHY; WQ72EM_a: the firmware's PHY */
    kSgmii,   /* WQ72EM_a SGMII and SGMII-L */
};

struct Wq72RoleRow {
    u16 id;
    Wq72Role role;
};

inline constexpr Wq72RoleRow kWq72RoleRows[] = {
    {0x2A60, Wq72Role::kKr},    {0x2A61, Wq72Role::kKr2},  {0x2A62, Wq72Role::kKx4},   {0x2A63, Wq72Role::kTenGT},
    {0x2A64, Wq72Role::kSfp},   {0x2A65, Wq72Role::kXfi},  {0x2A66, Wq72Role::kOneGT}, {0x2A70, Wq72Role::kTenGT},
    {0x2A71, Wq72Role::kSfpN},  {0x2A72, Wq72Role::kSgmii}, {0x2A73, Wq72Role::kSgmii}, {0x2A74, Wq72Role::kTenGT},
    {0x2A75, Wq72Role::kSfp},   {0x2A76, Wq72Role::kOneGT}, {0x2A77, Wq72Role::kOneGT}, {0x2A78, Wq72Role::kQsfp},
    {0x2A79, Wq72Role::kQsfp},  {0x2A7A, Wq72Role::kKrL},  {0x2A7C, Wq72Role::kKr},
};

constexpr Wq72Role RoleOf(u16 device_id)
{
    for (const Wq72RoleRow &row : kWq72RoleRows) {
        if (row.id == device_id)
            return row.role;
    }
    return Wq72Role::kOther;
}

/* The NW_MNG_IF_SEL value a WQ72EM_a device expects (0: any value). */
constexpr u32 ExpectedMngIfSel(u32 mac_type, u16 device_id)
{
    if (mac_type != kMacWq72EmA)
        return 0;
    switch (RoleOf(device_id)) {
    case Wq72Role::kSfpN:
        return 0x20000001u;
    case Wq72Role::kSfp:
        return 0x290020FBu;
    case Wq72Role::kKr:
    case Wq72Role::kKrL:
        return 0x500u;
    default:
        return 0;
    }
}

} // namespace zel::dulme

#endif
