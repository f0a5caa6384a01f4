/* The PHY register roads of the gigabit shared code beside those in
 * tavo_api.h: the I2C PHY transaction, the paged schemes of each PHY kind
 * (M88, ZGQ with its locked forms, qzt, yqd, yqd2, Ekw) and the yqd wake-up
 * and Ekw debug register windows. Offsets of the paged schemes carry the page:
 *   ZGQ        the whole value goes to register 31, the register is its low 5 bits
 *   qzt        bits 16-23 a clause-45 device (then bits 0-15 its register), else a clause-22 register
 *   vt70q      page in bits 16-31, register in bits 0-15
 *   yqd, Ekw   page = offset >> 5, register = bits 0-4 with bits 21-31 moved to bits 5-15 */
#ifndef TAVO_PHY_PATHS_H
#define TAVO_PHY_PATHS_H

#include "tavo_hw.h"

/* One 16-bit PHY register over I2C at phy.addr (the write wants 1-7). */
ZEL_API s32 tavo_read_phy_reg_i2c(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_i2c(struct tavo_hw *hw, u32 offset, u16 data);

ZEL_API s32 tavo_read_phy_reg_m88(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_m88(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_zgq_locked(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_zgq_locked(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_qzt(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_qzt(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_yqd(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_yqd(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_yqd2(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_yqd2(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_ekw(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_read_phy_reg_ekw_locked(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_read_phy_reg_page_ekw(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_ekw(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_write_phy_reg_ekw_locked(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_write_phy_reg_page_ekw(struct tavo_hw *hw, u32 offset, u16 data);

/* The wake-up page (800) of the yqd and Ekw PHYs: opening keeps the port
 * control register's value in *saved, closing puts it back; -4 without a
 * holder. The access runs under the caller's hold of the PHY semaphore. */
ZEL_API s32 tavo_enable_phy_wakeup_reg_access_yqd(struct tavo_hw *hw, u16 *saved);
ZEL_API s32 tavo_disable_phy_wakeup_reg_access_yqd(struct tavo_hw *hw, u16 *saved);
ZEL_API s32 tavo_access_phy_wakeup_reg_yqd(struct tavo_hw *hw, u32 offset, u16 *data, bool read, bool page_set);
/* One Ekw debug register through the address-offset and data ports. */
ZEL_API s32 tavo_access_phy_debug_regs_ekw(struct tavo_hw *hw, u32 offset, u16 *data, bool read);

#endif
