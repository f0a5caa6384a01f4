/* The PHY identifiers the gigabit code knows (register 2 in the high half,
 * register 3 without its revision nibble in the low half) and the PHY type
 * each one of the identifier table is. The simulated host's PHYs carry
 * identifiers their family supports. */
#ifndef TAVO_PHY_IDS_H
#define TAVO_PHY_IDS_H

#include "tavo_hw.h"

/* The identifier table: X(name, id, type). Only these identifiers have a
 * PHY type of the table; a family that knows more of the maker's
 * identifiers checks them itself. */
#define TAVO_PHY_IDS(X)                                                                                                \
    X(M88_C20, 0x01410C20u, tavo_phy_m88)                                                                              \
    X(M88_C30, 0x01410C30u, tavo_phy_m88)                                                                              \
    X(M88_C50, 0x01410C50u, tavo_phy_m88)                                                                              \
    X(M88_C90, 0x01410C90u, tavo_phy_m88)                                                                              \
    X(M88_CC0, 0x01410CC0u, tavo_phy_m88)                                                                              \
    X(M88_CD0, 0x01410CD0u, tavo_phy_m88)                                                                              \
    X(M88_DC0, 0x01410DC0u, tavo_phy_m88)                                                                              \
    X(M88_DD0, 0x01410DD0u, tavo_phy_m88)                                                                              \
    X(M88_DF0, 0x01410DF0u, tavo_phy_m88)                                                                              \
    X(M88_EA0, 0x01410EA0u, tavo_phy_m88)                                                                              \
    X(ZGQ_2, 0x0E5A0D10u, tavo_phy_zgq_2)                                                                              \
    X(ZQ83, 0x0E5A0D20u, tavo_phy_ggzq83)                                                                              \
    X(ZGQ_3, 0x0E5A0D30u, tavo_phy_zgq_3)                                                                              \
    X(ZFQ, 0x0E5A0D40u, tavo_phy_zfq)                                                                                  \
    X(ZFQ_2, 0x0E5A0D41u, tavo_phy_zfq)                                                                                \
    X(ZFQ_3, 0x0E5A0D42u, tavo_phy_zfq)                                                                                \
    X(ZFQ_4, 0x0E5A0D43u, tavo_phy_zfq)                                                                                \
    X(YQD, 0x01410D50u, tavo_phy_yqd)                                                                                  \
    X(YQD_2, 0x01410D51u, tavo_phy_yqd)                                                                                \
    X(EKW_SKARN, 0x0E5A0D60u, tavo_phy_ekw)                                                                            \
    X(EKW_SKARN_2, 0x0E5A0D61u, tavo_phy_ekw)                                                                          \
    X(EKW_SKARN_3, 0x0E5A0D62u, tavo_phy_ekw)                                                                          \
    X(EKW_SKARN_4, 0x0E5A0E60u, tavo_phy_ekw)                                                                          \
    X(ZV17, 0x0E5A0D70u, tavo_phy_zv17)                                                                                \
    X(ZV17_2, 0x0E5A0D71u, tavo_phy_zv17)                                                                              \
    X(ZV17_3, 0x0E5A0D72u, tavo_phy_zv17)                                                                              \
    X(ZV17_4, 0x0E5A0D73u, tavo_phy_zv17)                                                                              \
    X(WVQ, 0x0E5A0D80u, tavo_phy_zv17_b)                                                                               \
    X(GWQ, 0x0E5A0D90u, tavo_phy_zv17_c)                                                                               \
    X(ZV20, 0x0E5A0DA0u, tavo_phy_zv20)                                                                                \
    X(JQ40, 0x0E5A0DB0u, tavo_phy_vt70q)                                                                               \
    X(JQ63, 0x0E5A0DC0u, tavo_phy_qzt)

/* The maker's M88-class identifiers outside the table: the boards' paged
 * Quillon PHYs (registers paged through 22 and 29), the JQ84's and the
 * ZV14 board's. */
enum : u32 {
    TAVO_PHY_ID_M88_PAGED_A = 0x0E5A0C30u,
    TAVO_PHY_ID_M88_PAGED_B = 0x0E5A0C40u,
    TAVO_PHY_ID_M88_PAGED_C = 0x0E5A0C50u,
    TAVO_PHY_ID_M88_PAGED_D = 0x0E5A0C60u,
    TAVO_PHY_ID_M88_PAGED_E = 0x0E5A0C70u,
    TAVO_PHY_ID_M88_PAGED_F = 0x0E5A0C80u,
    TAVO_PHY_ID_M88_JQ84 = 0x0E5A0C90u,
    TAVO_PHY_ID_M88_ZV14 = 0x0E5A0CA0u,
};

#define TAVO_PHY_ID_ENUMERATOR(name, id, type) TAVO_PHY_ID_##name = id,
enum : u32 { TAVO_PHY_IDS(TAVO_PHY_ID_ENUMERATOR) };
#undef TAVO_PHY_ID_ENUMERATOR

/* The M88 PHY whose reset on an emulation platform ends with a register-24 write. */
#define TAVO_PHY_ID_M88_EMULATION_FIX TAVO_PHY_ID_M88_CD0
/* The M88 PHYs with the newer forced-link and cable-length handling. */
#define TAVO_PHY_IS_M88_GEN2(id)                                                                                       \
    ((id) == TAVO_PHY_ID_M88_C90 || (id) == TAVO_PHY_ID_M88_DC0 || (id) == TAVO_PHY_ID_M88_DD0 ||                      \
     (id) == TAVO_PHY_ID_M88_DF0 || (id) == TAVO_PHY_ID_M88_EA0)

/* The PHY that hardware initialisation powers up after the MAC's init. */
#define TAVO_PHY_ID_POWER_UP_AFTER_INIT TAVO_PHY_ID_ZV17

/* The PHY type of an ID; tavo_phy_unknown for an ID not in the table. */
ZEL_API enum tavo_phy_type tavo_get_phy_type_from_id(u32 id);
/* True for the Quillon M88 IDs whose registers are paged through 22 and 29. */
ZEL_API bool tavo_is_paged_m88(u32 id);
/* The module's own classing, for its paged register access: the table's type,
 * and M88 for the maker's paged M88 identifiers. */
ZEL_API enum tavo_phy_type tavo_get_maker_phy_type(u32 id);
/* The address scan with the classifier that decides which identifier is a
 * PHY; tavo_determine_phy_address uses the table's. */
ZEL_API s32 tavo_determine_phy_address_by(struct tavo_hw *hw, enum tavo_phy_type (*classify)(u32 id));

#endif
