/* Generic PHY services over the PHY table's slots: configuration-done wait,
 * reset block, DSP reset, low-power link-up in D3, master/slave set-up, the
 * third-generation ZGQ init script and the Ekw link-stall recovery. */
#ifndef TAVO_PHY_POWER_H
#define TAVO_PHY_POWER_H

#include "tavo_hw.h"

/* The PHY reset is blocked by the manageability firmware. */
#define TAVO_BLK_PHY_RESET 12

ZEL_API s32 tavo_get_cfg_done_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_check_reset_block_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_reset_dsp_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_set_d3_lplu_state_generic(struct tavo_hw *hw, bool active);
/* Applies phy.master_slave (1 master, 2 slave, 3 automatic, else unchanged)
 * and records what register 9 held in phy.initial_master_slave. */
ZEL_API s32 tavo_set_master_slave_mode(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_init_script_zgq3(struct tavo_hw *hw);
ZEL_API s32 tavo_link_stall_workaround_ekw(struct tavo_hw *hw);

#endif
