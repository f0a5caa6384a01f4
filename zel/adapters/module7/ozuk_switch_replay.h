/* Filter replay after a reset (one VSI, or everything), the clean-up of the
 * switch's bookkeeping lists, the switch dumps, and the VSI replay of the
 * hardware core with its end. */
#ifndef ZEL_MODULE7_OZUK_SWITCH_REPLAY_H
#define ZEL_MODULE7_OZUK_SWITCH_REPLAY_H

#include "ozuk_common.h"

s32 ozuk_replay_vsi_all_fltr(hw_100g *hw, u16 vsi_handle);
s32 ozuk_replay_all_fltr(hw_100g *hw);
void ozuk_rem_all_sw_rules_info(hw_100g *hw);
s32 ozuk_dump_sw_cfg(hw_100g *hw);
void ozuk_dump_sw_rules(hw_100g *hw, u32 lookup);
s32 ozuk_replay_vsi(hw_100g *hw, u16 vsi_handle);
void ozuk_replay_post(hw_100g *hw);

#endif
