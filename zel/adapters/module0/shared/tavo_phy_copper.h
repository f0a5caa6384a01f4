/* Copper link set-up of the gigabit shared code over the PHY table's slots:
 * the generic set-up (autonegotiate or force, then look for link), the
 * advertisement and its restart, the wait for autonegotiation, forcing speed
 * and duplex per PHY kind, and each kind's preparation (crossover, polarity
 * correction, downshift, master/slave). */
#ifndef TAVO_PHY_COPPER_H
#define TAVO_PHY_COPPER_H

#include "tavo_hw.h"

/* Advertisement bits of phy.advertised_speeds and phy.autoneg_speed_mask. */
#define TAVO_ADVERTISE_10_HALF 0x0001
#define TAVO_ADVERTISE_10_FULL 0x0002
#define TAVO_ADVERTISE_100_HALF 0x0004
#define TAVO_ADVERTISE_100_FULL 0x0008
#define TAVO_ADVERTISE_1000_HALF 0x0010
#define TAVO_ADVERTISE_1000_FULL 0x0020
#define TAVO_ADVERTISE_2500_HALF 0x0040
#define TAVO_ADVERTISE_2500_FULL 0x0080
/* mac.forced_speed_duplex. */
#define TAVO_FORCE_10_HALF 0x01
#define TAVO_FORCE_10_FULL 0x02
#define TAVO_FORCE_100_HALF 0x04
#define TAVO_FORCE_100_FULL 0x08

ZEL_API s32 tavo_setup_copper_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_copper_link_autoneg(struct tavo_hw *hw);
/* The start every copper set-up shares: autonegotiation or forced speed and
 * duplex, then a wait for the link; its messages name `routine`. */
ZEL_API s32 tavo_copper_link_start(struct tavo_hw *hw, const char *routine, bool *link);
ZEL_API s32 tavo_phy_setup_autoneg(struct tavo_hw *hw);
ZEL_API s32 tavo_wait_autoneg(struct tavo_hw *hw);
/* Applies mac.forced_speed_duplex to the PHY control value and the device
 * control register; the caller writes the value back to PHY register 0. */
ZEL_API s32 tavo_phy_force_speed_duplex_setup(struct tavo_hw *hw, u16 *phy_ctrl);
ZEL_API s32 tavo_phy_force_speed_duplex_m88(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_force_speed_duplex_zgq(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_force_speed_duplex_zfq(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_force_speed_duplex_zv17(struct tavo_hw *hw);
ZEL_API s32 tavo_copper_link_setup_m88(struct tavo_hw *hw);
ZEL_API s32 tavo_copper_link_setup_m88_gen2(struct tavo_hw *hw);
ZEL_API s32 tavo_copper_link_setup_zgq(struct tavo_hw *hw);
ZEL_API s32 tavo_copper_link_setup_zv17(struct tavo_hw *hw);

/* Link state read back from the PHY (polarity, crossover, receivers,
 * downshift, cable length) per PHY kind. */
ZEL_API s32 tavo_check_polarity_m88(struct tavo_hw *hw);
ZEL_API s32 tavo_check_polarity_zgq(struct tavo_hw *hw);
ZEL_API s32 tavo_check_polarity_zfq(struct tavo_hw *hw);
ZEL_API s32 tavo_check_polarity_zv17(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_info_m88(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_info_zgq(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_info_zfq(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_info_zv17(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cable_length_m88(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cable_length_m88_gen2(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cable_length_zgq_2(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cable_length_zv17(struct tavo_hw *hw);

/* The cable-length tables: M88 length codes 0-6 and ZGQ AGC indexes 0-112. */
extern const u16 tavo_m88_cable_length_table[7];
extern const u16 tavo_zgq_2_cable_length_table[113];

#endif
