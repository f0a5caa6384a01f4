/* Further admin commands and routines of the shared code: clearing the PF
 * configuration, the firmware's internal data and manageability error codes,
 * the firmware mode, the generic-MAC check, the PSM clock, the dumps of the
 * PTP capabilities, and the default PHY types of a speed. */
#ifndef ZEL_MODULE7_OZUK_AQ_EXTRA_H
#define ZEL_MODULE7_OZUK_AQ_EXTRA_H

#include "ozuk_hw.h"

#define OZUK_AQC_CLEAR_PF_CFG 0x02A4u
#define OZUK_AQC_GET_INTERNAL_DATA 0xFF08u
#define OZUK_AQC_GET_MGBLTY_ERROR_CODE 0xFF12u
#define OZUK_REG_PSM_CLK_SELECT 0x000B826Cu
#define OZUK_REG_FW_MODE 0x000B6134u
#define OZUK_MAC_GENERIC 3u

s32 ozuk_clear_pf_cfg(hw_100g *hw);
/* size: the buffer's; data_size, next_table and next_index (each optional)
 * get the response's. */
s32 ozuk_aq_get_internal_data(hw_100g *hw, u8 cluster, u16 table, u32 start, void *buf, u16 size, u16 *data_size,
                              u16 *next_table, u32 *next_index, ozuk_send_details *details);
s32 ozuk_aq_get_mgblty_error_code_resp(hw_100g *hw, bool flag, u64 *first, u64 *second);
/* The PSM clock in Hz, also kept in the context. */
u32 ozuk_sched_get_psm_clk_freq(hw_100g *hw);
/* 1, 2 or 3 for the first of bits 0-2 of the firmware-mode register, else 0. */
u32 ozuk_get_fw_mode(hw_100g *hw);
bool ozuk_is_generic_mac(const hw_100g *hw);
void ozuk_dump_ptp_func_caps(hw_100g *hw);
void ozuk_dump_ptp_dev_caps(hw_100g *hw);

/* The PHY types of the access layer's speed bits (types[0] low, types[1] high). */
void _ZelOzukConfigureDefaultPhyTypesForSpeed(u64 *types, u32 speeds);
/* Whether the configuration's PHY types share one with the capabilities'. */
bool _ZelPhyTypeCapabilitiesSupportsConfig(const u64 *capabilities, const u64 *configuration);

#endif
