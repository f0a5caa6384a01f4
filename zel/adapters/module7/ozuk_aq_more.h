/* Further admin commands of the hardware core (the alternate structure, RSS
 * key and lookup table, MAC address read and write), the statistics counter
 * updates, and the NVM access command handler. */
#ifndef ZEL_MODULE7_OZUK_AQ_MORE_H
#define ZEL_MODULE7_OZUK_AQ_MORE_H

#include "ozuk_hw.h"

#define OZUK_AQC_MANAGE_MAC_READ 0x0107u
#define OZUK_AQC_MANAGE_MAC_WRITE 0x0108u
#define OZUK_AQC_ALT_WRITE 0x0900u
#define OZUK_AQC_ALT_READ 0x0902u
#define OZUK_AQC_ALT_WRITE_DONE 0x0904u
#define OZUK_AQC_ALT_CLEAR 0x0906u
#define OZUK_AQC_SET_RSS_KEY 0x0B02u
#define OZUK_AQC_SET_RSS_LUT 0x0B03u
#define OZUK_AQC_GET_RSS_KEY 0x0B04u
#define OZUK_AQC_GET_RSS_LUT 0x0B05u
#define OZUK_RSS_KEY_SIZE 52u
#define OZUK_MANAGE_MAC_MULTI_PORT_SIZE 168u
#define OZUK_REPC_BASE 0x295804u

s32 ozuk_aq_alternate_write(hw_100g *hw, u32 reg_addr0, u32 reg_val0, u32 reg_addr1, u32 reg_val1);
s32 ozuk_aq_alternate_read(hw_100g *hw, u32 reg_addr0, u32 *reg_val0, u32 reg_addr1, u32 *reg_val1);
s32 ozuk_aq_alternate_write_done(hw_100g *hw, u8 bios_mode, bool *reset_needed);
s32 ozuk_aq_alternate_clear(hw_100g *hw);
s32 ozuk_aq_set_rss_key(hw_100g *hw, u16 vsi_handle, const u8 *key);
s32 ozuk_aq_get_rss_key(hw_100g *hw, u16 vsi_handle, u8 *key);
s32 ozuk_aq_set_rss_lut(hw_100g *hw, u16 vsi_handle, u8 lut_type, u8 *lut, u16 lut_size);
s32 ozuk_aq_get_rss_lut(hw_100g *hw, u16 vsi_handle, u8 lut_type, u8 *lut, u16 lut_size);
s32 ozuk_aq_manage_mac_read(hw_100g *hw, void *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_aq_manage_mac_write(hw_100g *hw, const u8 *mac, u8 pf_num, u8 flags, ozuk_send_details *details);

/* The REPC counters of a VSI's statistics. */
struct ozuk_repc_stats {
    u64 repc_low;
    u64 repc_high;
};
void ozuk_stat_update32(hw_100g *hw, u32 reg, bool prev_valid, u64 *prev, u64 *cur);
void ozuk_stat_update40(hw_100g *hw, u32 reg, bool prev_valid, u64 *prev, u64 *cur);
void ozuk_stat_update_repc(hw_100g *hw, u16 vsi_handle, bool prev_valid, ozuk_repc_stats *cur);

/* The NVM access command record and its handler. */
struct ozuk_nvm_access_cmd {
    u32 command;
    u32 config;
    u32 offset;
    u32 data_size;
};
struct ozuk_nvm_features {
    u8 major;
    u8 minor;
    u16 size;
    u8 features[12];
};
#ifdef __cplusplus
static_assert(sizeof(ozuk_nvm_features) == 16, "the NVM access feature record is 16 bytes");
#endif
#define OZUK_NVM_CMD_READ 11u
#define OZUK_NVM_CMD_WRITE 12u
s32 ozuk_handle_nvm_access(hw_100g *hw, const ozuk_nvm_access_cmd *cmd, u8 *data);
u32 ozuk_nvm_access_get_module(const ozuk_nvm_access_cmd *cmd);
u32 ozuk_nvm_access_get_flags(const ozuk_nvm_access_cmd *cmd);
u32 ozuk_nvm_access_get_adapter(const ozuk_nvm_access_cmd *cmd);
s32 ozuk_validate_nvm_rw_reg(const ozuk_nvm_access_cmd *cmd);
s32 ozuk_nvm_access_read(hw_100g *hw, const ozuk_nvm_access_cmd *cmd, u8 *data);
s32 ozuk_nvm_access_write(hw_100g *hw, const ozuk_nvm_access_cmd *cmd, const u8 *data);
s32 ozuk_nvm_access_get_features(const ozuk_nvm_access_cmd *cmd, u8 *data);

#endif
