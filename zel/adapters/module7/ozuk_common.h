/* The shared driver code's operations the hardware core, the control
 * queues, capability discovery and the start-up pieces of the switch,
 * scheduler, NVM and classification layers offer. */
#ifndef ZEL_MODULE7_OZUK_COMMON_H
#define ZEL_MODULE7_OZUK_COMMON_H

#include "ozuk_hw.h"

/* Admin opcodes the hardware core sends. */
#define OZUK_AQC_GET_VER 0x0001u
#define OZUK_AQC_DRIVER_VER 0x0002u
#define OZUK_AQC_Q_SHUTDOWN 0x0003u
#define OZUK_AQC_SET_PF_CONTEXT 0x0004u
#define OZUK_AQC_LIST_FUNC_CAPS 0x000Au
#define OZUK_AQC_LIST_DEV_CAPS 0x000Bu
#define OZUK_AQC_CLEAR_PXE 0x0110u
#define OZUK_AQC_GET_SW_CFG 0x0200u
#define OZUK_AQC_REQUEST_RES 0x0008u
#define OZUK_AQC_RELEASE_RES 0x0009u
#define OZUK_AQC_ALLOC_RES 0x0208u
#define OZUK_AQC_FREE_RES 0x0209u
#define OZUK_AQC_SIDEBAND_MSG 0x0C00u
#define OZUK_AQC_NVM_READ 0x0701u
#define OZUK_AQC_NVM_ERASE 0x0702u
#define OZUK_AQC_NVM_ACCESS_RESPONSE 0x0703u
#define OZUK_AQC_NVM_UPDATE OZUK_AQC_NVM_ACCESS_RESPONSE
#define OZUK_AQC_NVM_CFG_READ 0x0704u
#define OZUK_AQC_NVM_CFG_WRITE 0x0705u
#define OZUK_AQC_NVM_CHECKSUM 0x0706u
#define OZUK_AQC_NVM_WRITE_ACTIVATE 0x0707u
#define OZUK_AQC_NVM_SAVE_FACTORY 0x0708u
#define OZUK_AQC_NVM_UPDATE_EMPR 0x0709u
#define OZUK_AQC_NVM_PKG_DATA 0x070Au
#define OZUK_AQC_NVM_PASS_COMPONENT 0x070Bu
#define OZUK_AQC_FW_LOG 0xFF11u

/* Resources and their access. */
#define OZUK_RES_NVM 1u
#define OZUK_RES_CHANGE_LOCK 3u
#define OZUK_RES_GLOBAL_CFG_LOCK 4u
#define OZUK_RES_READ 1u
#define OZUK_RES_WRITE 2u
#define OZUK_NVM_TIMEOUT_MS 360000u

/* A register access on another device of the chip. */
struct ozuk_sb_request {
    u8 target_dev;
    u8 opcode; /* 0 read, else write */
    u16 target_addr_low;
    u32 target_addr_high;
    u32 data;
};

/* Register sets and descriptor preparation. */
void ozuk_fill_dflt_direct_cmd_desc(ozuk_aq_desc *desc, u16 opcode);
/* The driver-version command: its descriptor and text (at most 32 bytes,
 * up to a 0 or a byte with bit 7); the text's length. */
u16 ozuk_fill_driver_ver(ozuk_aq_desc *desc, const u8 *drv_version, u8 (&text)[32]);
/* A ring's descriptor by slot, and a receive slot given back to the firmware
 * with its buffer. */
ozuk_aq_desc *ozuk_ring_desc(ozuk_cq_ring *ring, u16 index);
void ozuk_arm_rq_slot(ozuk_cq_record *cq, u16 index);
void ozuk_adminq_init_regs(hw_100g *hw);
void ozuk_mailbox_init_regs(hw_100g *hw);
void ozuk_sb_init_regs(hw_100g *hw);
void ozuk_ctl_q_init_regs(hw_100g *hw, u32 type);
/* The record of a queue type (null for 0 and above 9). */
ozuk_cq_record *ozuk_cq_of_type(hw_100g *hw, u32 type);

/* The engine. */
s32 ozuk_init_ctrlq(hw_100g *hw, u32 type);
s32 ozuk_init_all_ctrlq(hw_100g *hw);
s32 ozuk_create_all_ctrlq(hw_100g *hw);
s32 ozuk_init_check_adminq(hw_100g *hw);
s32 ozuk_sq_send_cmd(hw_100g *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u32 buf_size,
                     ozuk_send_details *details);
s32 ozuk_sq_send_cmd_nolock(hw_100g *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u16 buf_size,
                            ozuk_send_details *details);
s32 ozuk_aq_send_cmd_sc(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_send_details *details);
u16 ozuk_clean_sq(hw_100g *hw, ozuk_cq_record *cq);
bool ozuk_sq_done(hw_100g *hw, ozuk_cq_record *cq);
s32 ozuk_clean_rq_elem(hw_100g *hw, ozuk_cq_record *cq, ozuk_received_event *event, u16 *pending);
s32 ozuk_shutdown_sq(hw_100g *hw, ozuk_cq_record *cq);
s32 ozuk_shutdown_rq(hw_100g *hw, ozuk_cq_record *cq);
void ozuk_shutdown_ctrlq(hw_100g *hw, u32 type);
void ozuk_shutdown_all_ctrlq(hw_100g *hw);
void ozuk_destroy_all_ctrlq(hw_100g *hw);
bool ozuk_check_sq_alive(hw_100g *hw, ozuk_cq_record *cq);
s32 ozuk_aq_q_shutdown(hw_100g *hw, ozuk_cq_record *cq, bool unloading);
bool ozuk_aq_ver_check(hw_100g *hw);
/* Frees the rings of every record without a command or a register write
 * (what a start that skipped the queues' shutdown leaves at release). */
void ozuk_release_ctrlq_memory(hw_100g *hw);
void ozuk_debug_cq(hw_100g *hw, const ozuk_aq_desc *desc, const void *buf, u16 len);
/* Ring programming, also used to re-arm the tools ring. */
s32 ozuk_cfg_sq_regs(hw_100g *hw, ozuk_cq_record *cq);
s32 ozuk_cfg_rq_regs(hw_100g *hw, ozuk_cq_record *cq);

/* Routing and the register window. */
s32 ozuk_aq_send_cmd(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_send_details *details);
s32 ozuk_csr_send_cmd(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_send_details *details);
bool ozuk_uses_register_window(hw_100g *hw);

/* Hardware core. */
s32 ozuk_init_hw(hw_100g *hw);
void ozuk_deinit_hw(hw_100g *hw);
s32 ozuk_reset(hw_100g *hw, u32 request);
s32 ozuk_check_reset(hw_100g *hw);
void ozuk_clear_pxe_mode(hw_100g *hw);
void ozuk_dev_onetime_setup(hw_100g *hw);
s32 ozuk_aq_get_fw_ver(hw_100g *hw, ozuk_send_details *details);
s32 ozuk_aq_send_driver_ver(hw_100g *hw, const u8 *drv_version, ozuk_send_details *details);
s32 ozuk_aq_set_pf_context(hw_100g *hw, u8 pf_index, ozuk_send_details *details);
void ozuk_get_nvm_version(hw_100g *hw, u8 *oem_version, u16 *oem_build_no, u8 *oem_patch_no, u8 *nvm_major,
                          u8 *nvm_minor);
bool ozuk_fw_supports_link_override(hw_100g *hw);
u32 ozuk_get_port_info_idx(hw_100g *hw, u32 n);
port_info_100g *ozuk_find_port_info(hw_100g *hw, u8 lport);
void ozuk_cleanup_fltr_mgmt_struct(hw_100g *hw);
/* Elapsed-time bounds of the reset polls, in milliseconds. */
#define OZUK_PF_RESET_LIMIT_MS 5000u
#define OZUK_RESET_DONE_LIMIT_MS 30000u

/* Capabilities. */
s32 ozuk_aq_discover_caps(hw_100g *hw, void *buf, u16 buf_size, u32 *cap_count, u16 opcode,
                          ozuk_send_details *details);
s32 ozuk_discover_caps(hw_100g *hw, u16 opcode);
s32 ozuk_get_caps(hw_100g *hw);
void ozuk_dump_caps(hw_100g *hw);
void ozuk_dump_common_caps(hw_100g *hw, const ozuk_common_caps *caps, const char *prefix);
void ozuk_print_led_caps(hw_100g *hw, const ozuk_common_caps *caps, const char *prefix, bool debug);
void ozuk_print_sdp_caps(hw_100g *hw, const ozuk_common_caps *caps, const char *prefix, bool debug);

/* Resources and side-band access. */
s32 ozuk_acquire_res(hw_100g *hw, u16 res, u16 access, u32 timeout_ms);
void ozuk_release_res(hw_100g *hw, u16 res);
s32 ozuk_aq_alloc_free_res(hw_100g *hw, u16 num_entries, void *buf, u16 buf_size, u16 opcode,
                           ozuk_send_details *details);
s32 ozuk_alloc_hw_res(hw_100g *hw, u16 type, u16 num, bool btm, u16 *res);
s32 ozuk_free_hw_res(hw_100g *hw, u16 type, u16 num, u16 *res);
s32 ozuk_sbq_rw_reg(hw_100g *hw, ozuk_sb_request *in);
s32 ozuk_sbq_rw_reg_lp(hw_100g *hw, ozuk_sb_request *in, bool lock);
void ozuk_sbq_lock(hw_100g *hw);
void ozuk_sbq_unlock(hw_100g *hw);

/* The NVM layer. */
s32 ozuk_init_nvm(hw_100g *hw);
s32 ozuk_acquire_nvm(hw_100g *hw, u16 access);
void ozuk_release_nvm(hw_100g *hw);
s32 ozuk_aq_read_nvm(hw_100g *hw, u16 module, u32 offset, u16 length, void *data, bool last, bool read_shadow_ram,
                     ozuk_send_details *details);
s32 ozuk_aq_update_nvm(hw_100g *hw, u16 module, u32 offset, u16 length, void *data, bool last, bool preservation,
                       u8 command_flags, ozuk_send_details *details);
s32 ozuk_aq_erase_nvm(hw_100g *hw, u16 module, ozuk_send_details *details);
s32 ozuk_check_sr_access_params(hw_100g *hw, u32 offset, u16 words);
s32 ozuk_read_sr_aq(hw_100g *hw, u32 offset, u16 words, u16 *data, bool last);
s32 ozuk_write_sr_aq(hw_100g *hw, u32 offset, u16 words, const u16 *data, bool last);
s32 ozuk_read_sr_word_aq(hw_100g *hw, u16 offset, u16 *data);
s32 __ozuk_read_sr_word(hw_100g *hw, u16 offset, u16 *data);
s32 __ozuk_write_sr_word(hw_100g *hw, u32 offset, const u16 *data);
s32 __ozuk_write_sr_buf(hw_100g *hw, u32 offset, u16 words, const u16 *data);
s32 ozuk_read_sr_buf_aq(hw_100g *hw, u32 offset, u16 *words, u16 *data);
s32 ozuk_read_sr_word(hw_100g *hw, u16 offset, u16 *data);
/* A word whose number is summed from a pointer and offsets: one past 0xFFFF
 * lies beyond the shadow RAM and answers OZUK_ERR_PARAM unread. */
s32 ozuk_read_sr_word_within(hw_100g *hw, u32 offset, u16 *data);
s32 ozuk_read_sr_buf(hw_100g *hw, u32 offset, u16 *words, u16 *data);
s32 ozuk_calc_sr_checksum(hw_100g *hw, u16 *checksum);
s32 ozuk_update_sr_checksum(hw_100g *hw);
s32 ozuk_validate_sr_checksum(hw_100g *hw, u16 *checksum);
s32 ozuk_nvm_checksum(hw_100g *hw, bool recalculate, ozuk_send_details *details);
s32 ozuk_nvm_validate_checksum(hw_100g *hw);
s32 ozuk_aq_read_nvm_cfg(hw_100g *hw, u8 flags, u16 field_id, void *data, u16 size, u16 *elements,
                         ozuk_send_details *details);
s32 ozuk_aq_write_nvm_cfg(hw_100g *hw, u8 flags, void *data, u16 size, u16 elements, ozuk_send_details *details);
s32 ozuk_nvm_write_activate(hw_100g *hw, u8 flags);
s32 ozuk_nvm_save_factory_settings(hw_100g *hw);
s32 ozuk_aq_nvm_update_empr(hw_100g *hw);
/* 0x070A: the update's package data, bit 0 of parameter byte 3 marking the last. */
s32 ozuk_nvm_set_pkg_data(hw_100g *hw, bool last, u8 *data, u16 length, ozuk_send_details *details);
s32 ozuk_nvm_pass_component_tbl(hw_100g *hw, u8 *data, u16 length, u8 transfer_flag, u8 *component_response,
                                u8 *response_code, ozuk_send_details *details);
s32 ozuk_aq_get_fw_log(hw_100g *hw, u16 size, void *data, ozuk_send_details *details);

/* Switch start-up and teardown. */
bool ozuk_is_vsi_valid(hw_100g *hw, u16 vsi_handle);
ozuk_vsi_ctx *ozuk_get_vsi_ctx(hw_100g *hw, u16 vsi_handle);
void ozuk_clear_vsi_ctx(hw_100g *hw, u16 vsi_handle);
void ozuk_clear_all_vsi_ctx(hw_100g *hw);
s32 ozuk_aq_get_sw_cfg(hw_100g *hw, void *buf, u16 buf_size, u16 *cursor, u16 *count, ozuk_send_details *details);
s32 ozuk_get_initial_sw_cfg(hw_100g *hw);
void ozuk_init_port_info(hw_100g *hw, port_info_100g *pi, u16 number, u8 type, u16 sw_id, u16 pf_vf_number,
                         bool is_vf);
s32 ozuk_init_def_sw_recp(hw_100g *hw);
/* Frees the replay lists of every recipe with rules (advanced or not). */
void ozuk_rm_sw_replay_rule_info(hw_100g *hw, ozuk_switch_state *sw);
void ozuk_rm_all_sw_replay_rule_info(hw_100g *hw);

/* VSIs behind software handles, switch IDs and the switch's bitmaps. */
#define OZUK_AQC_ADD_VSI 0x0210u
#define OZUK_AQC_UPDATE_VSI 0x0211u
#define OZUK_AQC_GET_VSI_PARAMS 0x0212u
#define OZUK_AQC_FREE_VSI 0x0213u
u16 ozuk_get_hw_vsi_num(hw_100g *hw, u16 vsi_handle);
s32 ozuk_aq_add_vsi(hw_100g *hw, ozuk_vsi_ctx *ctx, ozuk_send_details *details);
s32 ozuk_aq_update_vsi(hw_100g *hw, ozuk_vsi_ctx *ctx, ozuk_send_details *details);
s32 ozuk_aq_get_vsi_params(hw_100g *hw, ozuk_vsi_ctx *ctx, ozuk_send_details *details);
s32 ozuk_aq_free_vsi(hw_100g *hw, ozuk_vsi_ctx *ctx, bool keep_alloc, ozuk_send_details *details);
s32 ozuk_add_vsi(hw_100g *hw, u16 vsi_handle, ozuk_vsi_ctx *ctx, ozuk_send_details *details);
s32 ozuk_update_vsi(hw_100g *hw, u16 vsi_handle, ozuk_vsi_ctx *ctx, ozuk_send_details *details);
s32 ozuk_free_vsi(hw_100g *hw, u16 vsi_handle, ozuk_vsi_ctx *ctx, bool keep_alloc, ozuk_send_details *details);
s32 ozuk_alloc_sw(hw_100g *hw, bool ena_stats, bool shared_res, u16 *sw_id, u16 *counter_id);
s32 ozuk_free_sw(hw_100g *hw, u16 sw_id, u16 counter_id);
void ozuk_set_bit(u16 nr, u32 *bitmap);
u16 ozuk_find_next_bit(const u32 *bitmap, u16 size, u16 offset);

/* Scheduler start-up and teardown. */
s32 ozuk_sched_init_port(port_info_100g *pi);
void ozuk_sched_cleanup_all(hw_100g *hw);
void ozuk_sched_clear_agg(hw_100g *hw);
s32 ozuk_cfg_rl_burst_size(hw_100g *hw, u32 bytes);

/* Package and classification tables. */
void ozuk_free_seg(hw_100g *hw);
s32 ozuk_init_hw_tbls(hw_100g *hw);
void ozuk_free_hw_tbls(hw_100g *hw);

#endif
