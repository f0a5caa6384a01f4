/* The simulator model's shared-code record (module 8): its one admin
 * queue, firmware and API versions, identity and NVM fields, and the
 * reduced shared code's operations and constants. */
#ifndef ZEL_MODULE8_OZUKX_HW_H
#define ZEL_MODULE8_OZUKX_HW_H

#include "../module7/ozuk_hw.h"
#include "ozukx_osdep.h"

/* The admin queue's register set. */
#define OZUKX_SQ_HEAD 0x00106000u
#define OZUKX_SQ_TAIL 0x0014E000u
#define OZUKX_SQ_LEN 0x0015E000u
#define OZUKX_SQ_BAH 0x00156000u
#define OZUKX_SQ_BAL 0x00146000u
#define OZUKX_RQ_HEAD 0x00086000u
#define OZUKX_RQ_TAIL 0x000C6000u
#define OZUKX_RQ_LEN 0x0009E000u
#define OZUKX_RQ_BAH 0x00096000u
#define OZUKX_RQ_BAL 0x0008E000u
#define OZUKX_QUEUE_ENABLE 0x80000000u

#define OZUKX_SQ_POLL_LIMIT 20000u
#define OZUKX_VERSION_TRIES 10u
#define OZUKX_RC_BUSY 12u
#define OZUKX_RC_NO_WORK 13u
#define OZUKX_PBA_FLAG 0xFAFAu
#define OZUKX_CHECKSUM_BASE 0xBABAu

/* The NVM fields of the record. The shadow-RAM size is held in 32 bits so
 * that size code 7 (65536 words) keeps its true value. */
struct ozukx_nvm_info {
    u32 sr_size; /* words */
    u8 blank_nvm_mode;
    u32 eetrack;
    u32 oem_ver;
    u16 nvm_ver;
};

struct hw_100g_sim {
    void *adapter;
    ozuk_cq_record aq;
    /* The send ring's details: per slot the caller's write-back descriptor. */
    ozuk_aq_desc **aq_sq_details;
    u32 mac_type;
    u8 api_line, api_major, api_minor, api_patch_no;
    u8 fw_major, fw_minor;
    u32 fw_build_no;
    u16 device_id;
    u16 vendor_id;
    u16 subsystem_vendor_id;
    u16 subsystem_device_id;
    u8 revision_id;
    u8 pf_index;
    ozukx_nvm_info nvm;
};

/* Control queue. */
void ozukx_fill_dflt_direct_cmd_desc(ozuk_aq_desc *desc, u16 opcode);
void ozukx_adminq_init_regs(hw_100g_sim *hw);
s32 ozukx_init_ctrlq(hw_100g_sim *hw, u32 type);
s32 ozukx_cfg_sq_regs(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_cfg_rq_regs(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_alloc_ctrlq_sq_ring(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_alloc_ctrlq_rq_ring(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_alloc_sq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_alloc_rq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq);
void ozukx_free_sq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq);
void ozukx_free_rq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq);
void ozukx_free_ctrlq_sq(hw_100g_sim *hw, ozuk_cq_record *cq);
void ozukx_free_ctrlq_rq(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_init_sq(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_init_rq(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_shutdown_sq(hw_100g_sim *hw, ozuk_cq_record *cq);
s32 ozukx_shutdown_rq(hw_100g_sim *hw, ozuk_cq_record *cq);
void ozukx_shutdown_ctrlq(hw_100g_sim *hw, u32 type);
bool ozukx_check_sq_alive(hw_100g_sim *hw, ozuk_cq_record *cq);
u16 ozukx_clean_sq(hw_100g_sim *hw, ozuk_cq_record *cq);
bool ozukx_sq_done(hw_100g_sim *hw, ozuk_cq_record *cq);
/* writeback: when given, receives the descriptor as the firmware wrote it back. */
s32 ozukx_sq_send_command(hw_100g_sim *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u16 buf_size,
                          ozuk_aq_desc *writeback);
s32 ozukx_aq_send_command(hw_100g_sim *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_aq_desc *writeback);
s32 ozukx_clean_rq_element(hw_100g_sim *hw, ozuk_cq_record *cq, ozuk_received_event *event, u16 *pending);
void ozukx_debug_cq(hw_100g_sim *hw, u64 category, const ozuk_aq_desc *desc, const void *buf, u16 len);

/* Admin commands, resources, resets, part number and initialisation. */
s32 ozukx_aq_q_shutdown(hw_100g_sim *hw, bool unloading);
s32 ozukx_aq_get_fw_ver(hw_100g_sim *hw, ozuk_aq_desc *writeback);
s32 ozukx_aq_send_driver_ver(hw_100g_sim *hw, const u8 *drv_version, ozuk_aq_desc *writeback);
s32 ozukx_set_mac_type(hw_100g_sim *hw);
s32 ozukx_aq_req_res(hw_100g_sim *hw, u16 res, u16 access, u8 sdp, u32 *timeout, ozuk_aq_desc *writeback);
s32 ozukx_acquire_res(hw_100g_sim *hw, u16 res, u16 access);
s32 ozukx_aq_release_res(hw_100g_sim *hw, u16 res, u8 sdp, ozuk_aq_desc *writeback);
void ozukx_release_res(hw_100g_sim *hw, u16 res);
s32 ozukx_check_reset(hw_100g_sim *hw);
s32 ozukx_pf_reset(hw_100g_sim *hw);
s32 ozukx_reset(hw_100g_sim *hw, u32 request);
s32 ozukx_read_pba_string(hw_100g_sim *hw, u8 *buf, u32 len);
s32 ozukx_init_hw(hw_100g_sim *hw);

/* NVM. */
s32 ozukx_aq_read_nvm(hw_100g_sim *hw, u8 module, u32 offset, u16 length, void *data, bool last,
                      ozuk_aq_desc *writeback);
s32 ozukx_aq_update_nvm(hw_100g_sim *hw, u8 module, u32 offset, u16 length, void *data, bool last,
                        ozuk_aq_desc *writeback);
s32 ozukx_aq_erase_nvm(hw_100g_sim *hw, u8 module, ozuk_aq_desc *writeback);
/* mode: 1 verify, 2 recalculate. */
s32 ozukx_aq_nvm_checksum(hw_100g_sim *hw, u8 mode, ozuk_aq_desc *writeback);
s32 ozukx_nvm_validate_checksum(hw_100g_sim *hw);
s32 ozukx_aq_read_nvm_cfg(hw_100g_sim *hw, u8 flags, u16 field_id, void *data, u16 size, u16 *elements,
                          ozuk_aq_desc *writeback);
s32 ozukx_aq_write_nvm_cfg(hw_100g_sim *hw, u8 flags, void *data, u16 size, u16 elements, ozuk_aq_desc *writeback);
s32 ozukx_acquire_nvm(hw_100g_sim *hw);
void ozukx_release_nvm(hw_100g_sim *hw);
s32 ozukx_check_sr_access_params(hw_100g_sim *hw, u32 offset, u16 words);
s32 ozukx_read_sr_aq(hw_100g_sim *hw, u32 offset, u16 words, u16 *data, bool last);
s32 ozukx_read_sr_word_aq(hw_100g_sim *hw, u16 offset, u16 *data);
s32 __ozukx_read_sr_word(hw_100g_sim *hw, u16 offset, u16 *data);
s32 ozukx_read_sr_buf_aq(hw_100g_sim *hw, u32 offset, u16 *words, u16 *data);
s32 ozukx_read_sr_word(hw_100g_sim *hw, u16 offset, u16 *data);
s32 ozukx_read_sr_buf(hw_100g_sim *hw, u32 offset, u16 *words, u16 *data);
s32 ozukx_write_sr_aq(hw_100g_sim *hw, u32 offset, const u16 *data, bool last);
s32 __ozukx_write_sr_word(hw_100g_sim *hw, u32 offset, const u16 *data);
s32 ozukx_calc_sr_checksum(hw_100g_sim *hw, u16 *checksum);
s32 ozukx_validate_sr_checksum(hw_100g_sim *hw, u16 *checksum);
s32 ozukx_update_sr_checksum(hw_100g_sim *hw);
s32 ozukx_init_nvm(hw_100g_sim *hw);

#endif
