/* PHY register roads beside the plain MDIO transaction: clause-45 registers
 * through clause-22 registers 13 and 14, the 32-bit mPHY registers, the
 * registers of the MAC-to-PHY interconnect, and the PHY address a page of the
 * paged schemes lives at. */
#ifndef TAVO_PHY_ACCESS_H
#define TAVO_PHY_ACCESS_H

#include "tavo_hw.h"

/* Clause-45 register of device dev_addr, each step through the read_reg and
 * write_reg slots. */
ZEL_API s32 tavo_read_xmdio_reg(struct tavo_hw *hw, u16 addr, u8 dev_addr, u16 *data);
ZEL_API s32 tavo_write_xmdio_reg(struct tavo_hw *hw, u16 addr, u8 dev_addr, u16 data);

/* mPHY registers: 32-bit data behind an address/control register. */
ZEL_API bool tavo_is_mphy_ready(struct tavo_hw *hw);
ZEL_API s32 tavo_read_phy_reg_mphy(struct tavo_hw *hw, u32 address, u32 *data);
ZEL_API s32 tavo_write_phy_reg_mphy(struct tavo_hw *hw, u32 address, u32 data, bool line_override);

/* Interconnect registers (5-bit offsets); the locked forms leave the PHY
 * semaphore to the caller. */
ZEL_API s32 tavo_read_tlsk_reg_generic(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_read_tlsk_reg_locked(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_tlsk_reg_generic(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_write_tlsk_reg_locked(struct tavo_hw *hw, u32 offset, u16 data);

/* The MDIO address of a page: 1 from page 768 on (and, on the yqd PHYs, for
 * the paged offsets 25 and 31: page 0 registers 25 and 31), else 2. */
ZEL_API u32 tavo_get_phy_addr_for_yqd_page(u32 page, u32 offset);
ZEL_API u32 tavo_get_phy_addr_for_ekw_page(u32 page);

#endif
