/* The admin queue of the 40-gigabit firmware: ring start-up and shutdown,
 * the send path, firmware events, resume and idle, and the descriptor dump. */
#ifndef ULVO_ADMINQ_H
#define ULVO_ADMINQ_H

#include "ulvo_hw.h"

/* Ring register offsets of one register set. */
struct ulvo_adminq_regs {
    u32 asq_tail, asq_head, asq_len, asq_bal, asq_bah;
    u32 arq_tail, arq_head, arq_len, arq_bal, arq_bah;
};
ZEL_API const ulvo_adminq_regs *ulvo_adminq_pf_regs(void);
ZEL_API const ulvo_adminq_regs *ulvo_adminq_tools_regs(void);
ZEL_API const ulvo_adminq_regs *ulvo_adminq_vf_regs(void);

#define ULVO_AQ_LEN_MASK 0x3FFu
#define ULVO_AQ_LEN_CRITICAL 0x40000000u
#define ULVO_AQ_LEN_ENABLE 0x80000000u
#define ULVO_ARQ_HEAD_MASK 0x3FFu
#define ULVO_ASQ_CMD_TIMEOUT 500000u
#define ULVO_ASQ_LONG_CMD_TIMEOUT 40000000u

ZEL_API void ulvo_fill_default_direct_cmd_desc(ulvo_aq_desc *desc, u16 opcode);
ZEL_API s32 ulvo_init_adminq(hw_40g *hw);
ZEL_API s32 ulvo_shutdown_adminq(hw_40g *hw);
ZEL_API s32 ulvo_asq_send_command_sc(hw_40g *hw, ulvo_aq_desc *desc, void *buffer, u16 buffer_size,
                                     ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_clean_arq_element(hw_40g *hw, ulvo_arq_event_info *event, u16 *pending);
ZEL_API s32 ulvo_resume_aq(hw_40g *hw);
ZEL_API void ulvo_idle_aq(hw_40g *hw);
ZEL_API bool ulvo_check_asq_alive(hw_40g *hw);
ZEL_API s32 ulvo_aq_queue_shutdown(hw_40g *hw, bool unloading);
ZEL_API void ulvo_set_hw_flags(hw_40g *hw);
ZEL_API void ulvo_adminq_init_regs(hw_40g *hw);
ZEL_API s32 ulvo_init_asq(hw_40g *hw);
ZEL_API s32 ulvo_init_arq(hw_40g *hw);
ZEL_API s32 ulvo_shutdown_asq(hw_40g *hw);
ZEL_API s32 ulvo_shutdown_arq(hw_40g *hw);
ZEL_API s32 ulvo_config_asq_regs(hw_40g *hw);
ZEL_API s32 ulvo_config_arq_regs(hw_40g *hw);
ZEL_API s32 ulvo_alloc_adminq_asq_ring(hw_40g *hw);
ZEL_API s32 ulvo_alloc_adminq_arq_ring(hw_40g *hw);
ZEL_API s32 ulvo_alloc_asq_bufs(hw_40g *hw);
ZEL_API s32 ulvo_alloc_arq_bufs(hw_40g *hw);
ZEL_API void ulvo_free_asq_bufs(hw_40g *hw);
ZEL_API void ulvo_free_arq_bufs(hw_40g *hw);
ZEL_API void ulvo_free_adminq_asq(hw_40g *hw);
ZEL_API void ulvo_free_adminq_arq(hw_40g *hw);
ZEL_API u16 ulvo_clean_asq(hw_40g *hw);
ZEL_API bool ulvo_asq_done(hw_40g *hw);
ZEL_API void ulvo_debug_aq(hw_40g *hw, u32 mask, void *desc, void *buffer, u16 buffer_length);

/* Debug-mask bits of the descriptor dump. */
#define ULVO_DEBUG_AQ_DESCRIPTOR 0x2000000u
#define ULVO_DEBUG_AQ_DESC_BUFFER 0x4000000u
#define ULVO_DEBUG_AQ 0x6000000u

#endif
