/* The flow director of the ZV59 and later MACs: its registers, the flow
 * input record, the two hash keys (shared with the simulated controller, so
 * that the hardware's hashes and the module's agree), the signature and
 * perfect hashes, the table starts, the input masks and the filter commands. */
#ifndef ZEL_MODULE3_DULME_FDIR_H
#define ZEL_MODULE3_DULME_FDIR_H

#include "dulme_hw.h"

#define DULME_FDIRCTRL 0x0EE00u
#define DULME_FDIRSIP6(i) (0x0EE0Cu + 4u * (i))
#define DULME_FDIRIPSA 0x0EE18u
#define DULME_FDIRIPDA 0x0EE1Cu
#define DULME_FDIRPORT 0x0EE20u
#define DULME_FDIRVLAN 0x0EE24u
#define DULME_FDIRHASH 0x0EE28u
#define DULME_FDIRCMD 0x0EE2Cu
#define DULME_FDIRFREE 0x0EE38u
#define DULME_FDIRDIP4M 0x0EE3Cu
#define DULME_FDIRSIP4M 0x0EE40u
#define DULME_FDIRTCPM 0x0EE44u
#define DULME_FDIRUDPM 0x0EE48u
#define DULME_FDIRSTAT(i) (0x0EE4Cu + 4u * (i)) /* five, read to clear */
#define DULME_FDIRHKEY 0x0EE68u
#define DULME_FDIRSKEY 0x0EE6Cu
#define DULME_FDIRM 0x0EE70u
#define DULME_FDIRIP6M 0x0EE74u
#define DULME_FDIRSCTPM 0x0EE78u

#define DULME_FDIRCTRL_INIT_DONE 0x8u
#define DULME_FDIRCMD_CMD_MASK 0x3u
#define DULME_FDIRCMD_ADD 0x1u
#define DULME_FDIRCMD_REMOVE 0x2u
#define DULME_FDIRCMD_QUERY_REMOVE 0x3u
#define DULME_FDIRCMD_FILTER_VALID 0x4u
#define DULME_FDIRCMD_CLEARHT 0x100u
#define DULME_FDIRCMD_DROP 0x200u
#define DULME_FDIRCMD_TUNNEL 0x800000u
#define DULME_FDIR_DROP_QUEUE 127u

#include "dulme_fdir_hash.h"

s32 dulme_init_fdir_signature_ZV59(dulme_hw *hw, u32 control);
s32 dulme_init_fdir_perfect_ZV59(dulme_hw *hw, u32 control, bool cloud);
void dulme_fdir_enable_ZV59(dulme_hw *hw, u32 control);
void dulme_set_fdir_drop_queue_ZV59(dulme_hw *hw, u8 queue);
s32 dulme_reinit_fdir_tables_ZV59(dulme_hw *hw);
s32 dulme_fdir_set_input_mask_ZV59(dulme_hw *hw, dulme_atr_input *mask, bool cloud);
u32 dulme_atr_compute_sig_hash_ZV59(u32 input, u32 common);
void dulme_atr_compute_perfect_hash_ZV59(dulme_atr_input *input, const dulme_atr_input *mask);
u32 dulme_get_fdirtcpm_ZV59(const dulme_atr_input *mask);
void dulme_fdir_add_signature_filter_ZV59(dulme_hw *hw, u32 input, u32 common, u8 queue);
s32 dulme_fdir_add_perfect_filter_ZV59(dulme_hw *hw, dulme_atr_input *input, dulme_atr_input *mask, u16 index,
                                       u8 queue, bool cloud);
s32 dulme_fdir_write_perfect_filter_ZV59(dulme_hw *hw, dulme_atr_input *input, u16 index, u8 queue, bool cloud);
s32 dulme_fdir_erase_perfect_filter_ZV59(dulme_hw *hw, dulme_atr_input *input, u16 index);
s32 dulme_fdir_check_cmd_complete(dulme_hw *hw, u32 *command);

#endif
