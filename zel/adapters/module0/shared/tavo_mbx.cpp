// The PF/VF mailbox: the dispatchers over the mailbox table, the VF end (its
// control register's read-to-clear bits kept in the record until a check
// consumes them) and the PF end (one buffer and control register per VF, the
// shared interrupt-cause and reset-event registers), with the ownership bits
// as the only lock.
#include "tavo_osdep.h"
#include "tavo_vf.h"

namespace {

constexpr u32 kLockRetryUs = 1000;

u32 &RegisterCopy(tavo_hw *hw)
{
    return hw->family_data.vf.mailbox_register_copy;
}

void ResetStatistics(tavo_mbx_info &mbx)
{
    mbx.messages_sent = 0;
    mbx.messages_received = 0;
    mbx.acks_count = 0;
    mbx.requests_count = 0;
    mbx.resets_count = 0;
}

// ---- VF end ----

s32 CheckForBitVf(tavo_hw *hw, u32 mask)
{
    const u32 value = tavo_read_v2p_mailbox(hw);
    RegisterCopy(hw) &= ~mask;
    return (value & mask) ? TAVO_OK : TAVO_E_MAILBOX;
}

s32 ObtainLockVf(tavo_hw *hw)
{
    for (u32 attempt = 0; attempt < TAVO_MAILBOX_LOCK_TRIES; attempt++) {
        tavo_write_reg(hw, TAVO_VF_MAILBOX, TAVO_VF_MAILBOX_VF_OWNS);
        if (tavo_read_v2p_mailbox(hw) & TAVO_VF_MAILBOX_VF_OWNS)
            return TAVO_OK;
        tavo_usec_delay(kLockRetryUs);
    }
    TAVO_DEBUGOUT("%s: Failed to obtain mailbox lock\n");
    return TAVO_E_MAILBOX;
}

// ---- PF end ----

// The PF end serves VF numbers 0 to 7; a larger number would address another
// VF's registers or the VF window's own.
bool ValidVf(u16 vf)
{
    return vf < TAVO_MAILBOX_MAX_VFS;
}

s32 CheckForBitPf(tavo_hw *hw, u32 mask)
{
    if (!(tavo_read_reg(hw, TAVO_PF_MAILBOX_CAUSE) & mask))
        return TAVO_E_MAILBOX;
    tavo_write_reg(hw, TAVO_PF_MAILBOX_CAUSE, mask);
    return TAVO_OK;
}

s32 ObtainLockPf(tavo_hw *hw, u16 vf)
{
    if (!ValidVf(vf))
        return TAVO_E_MAILBOX;
    for (u32 attempt = 0; attempt < TAVO_MAILBOX_LOCK_TRIES; attempt++) {
        tavo_write_reg(hw, TAVO_PF_MAILBOX(vf), TAVO_PF_MAILBOX_PF_OWNS);
        if (tavo_read_reg(hw, TAVO_PF_MAILBOX(vf)) & TAVO_PF_MAILBOX_PF_OWNS)
            return TAVO_OK;
        tavo_usec_delay(kLockRetryUs);
    }
    TAVO_DEBUGOUT("%s: Failed to obtain mailbox lock\n");
    return TAVO_E_MAILBOX;
}

} // namespace

// ---- Dispatchers ----

s32 tavo_read_mbx(tavo_hw *hw, u32 *message, u16 size, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    if (size > hw->mbx.size)
        size = hw->mbx.size; // a longer request reads the whole buffer
    if (!hw->mbx.ops.read || (!message && size))
        return TAVO_E_MAILBOX;
    return hw->mbx.ops.read(hw, message, size, mbx_id);
}

s32 tavo_write_mbx(tavo_hw *hw, u32 *message, u16 size, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    if (size > hw->mbx.size || (!message && size))
        return TAVO_E_MAILBOX;
    if (!hw->mbx.ops.write)
        return TAVO_OK;
    return hw->mbx.ops.write(hw, message, size, mbx_id);
}

s32 tavo_check_for_msg(tavo_hw *hw, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    return hw->mbx.ops.check_for_msg ? hw->mbx.ops.check_for_msg(hw, mbx_id) : TAVO_E_MAILBOX;
}

s32 tavo_check_for_ack(tavo_hw *hw, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    return hw->mbx.ops.check_for_ack ? hw->mbx.ops.check_for_ack(hw, mbx_id) : TAVO_E_MAILBOX;
}

s32 tavo_check_for_rst(tavo_hw *hw, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    return hw->mbx.ops.check_for_rst ? hw->mbx.ops.check_for_rst(hw, mbx_id) : TAVO_E_MAILBOX;
}

// ---- VF end ----

u32 tavo_read_v2p_mailbox(tavo_hw *hw)
{
    const u32 value = tavo_read_reg(hw, TAVO_VF_MAILBOX) | RegisterCopy(hw);
    RegisterCopy(hw) |= value & TAVO_VF_MAILBOX_READ_TO_CLEAR;
    return value;
}

s32 tavo_check_for_msg_vf(tavo_hw *hw, u16)
{
    TAVO_DEBUGFUNC();
    if (CheckForBitVf(hw, TAVO_VF_MAILBOX_PF_POSTED) != TAVO_OK)
        return TAVO_E_MAILBOX;
    hw->mbx.requests_count++;
    return TAVO_OK;
}

s32 tavo_check_for_ack_vf(tavo_hw *hw, u16)
{
    TAVO_DEBUGFUNC();
    if (CheckForBitVf(hw, TAVO_VF_MAILBOX_PF_ACKED) != TAVO_OK)
        return TAVO_E_MAILBOX;
    hw->mbx.acks_count++;
    return TAVO_OK;
}

s32 tavo_check_for_rst_vf(tavo_hw *hw, u16)
{
    TAVO_DEBUGFUNC();
    if (CheckForBitVf(hw, TAVO_VF_MAILBOX_PF_RESETTING | TAVO_VF_MAILBOX_PF_RESET_DONE) != TAVO_OK)
        return TAVO_E_MAILBOX;
    hw->mbx.resets_count++;
    return TAVO_OK;
}

s32 tavo_write_mbx_vf(tavo_hw *hw, u32 *message, u16 size, u16)
{
    TAVO_DEBUGFUNC();
    const s32 status = ObtainLockVf(hw);
    if (status != TAVO_OK)
        return status;
    // A message or acknowledge nobody consumed belongs to an earlier exchange.
    tavo_check_for_msg_vf(hw, 0);
    tavo_check_for_ack_vf(hw, 0);
    for (u16 i = 0; i < size; i++)
        tavo_write_reg_array(hw, TAVO_VF_MAILBOX_BUFFER, i, message[i]);
    hw->mbx.messages_sent++;
    tavo_write_reg(hw, TAVO_VF_MAILBOX, TAVO_VF_MAILBOX_REQ);
    return TAVO_OK;
}

s32 tavo_read_mbx_vf(tavo_hw *hw, u32 *message, u16 size, u16)
{
    TAVO_DEBUGFUNC();
    const s32 status = ObtainLockVf(hw);
    if (status != TAVO_OK)
        return status;
    for (u16 i = 0; i < size; i++)
        message[i] = tavo_read_reg_array(hw, TAVO_VF_MAILBOX_BUFFER, i);
    tavo_write_reg(hw, TAVO_VF_MAILBOX, TAVO_VF_MAILBOX_ACK);
    hw->mbx.messages_received++;
    return TAVO_OK;
}

s32 tavo_init_mbx_params_vf(tavo_hw *hw)
{
    tavo_mbx_info &mbx = hw->mbx;
    mbx.timeout = 0;
    mbx.usec_delay = 500;
    mbx.size = TAVO_MAILBOX_SIZE;
    ResetStatistics(mbx);
    mbx.ops.read = tavo_read_mbx_vf;
    mbx.ops.write = tavo_write_mbx_vf;
    mbx.ops.read_posted = tavo_read_posted_mbx;
    mbx.ops.write_posted = tavo_write_posted_mbx;
    mbx.ops.check_for_msg = tavo_check_for_msg_vf;
    mbx.ops.check_for_ack = tavo_check_for_ack_vf;
    mbx.ops.check_for_rst = tavo_check_for_rst_vf;
    return TAVO_OK;
}

// ---- PF end ----

s32 tavo_check_for_msg_pf(tavo_hw *hw, u16 vf)
{
    TAVO_DEBUGFUNC();
    if (!ValidVf(vf) || CheckForBitPf(hw, 1u << vf) != TAVO_OK)
        return TAVO_E_MAILBOX;
    hw->mbx.requests_count++;
    return TAVO_OK;
}

s32 tavo_check_for_ack_pf(tavo_hw *hw, u16 vf)
{
    TAVO_DEBUGFUNC();
    if (!ValidVf(vf) || CheckForBitPf(hw, 0x10000u << vf) != TAVO_OK)
        return TAVO_E_MAILBOX;
    hw->mbx.acks_count++;
    return TAVO_OK;
}

s32 tavo_check_for_rst_pf(tavo_hw *hw, u16 vf)
{
    TAVO_DEBUGFUNC();
    if (!ValidVf(vf) || !(tavo_read_reg(hw, TAVO_PF_VF_RESET_EVENTS) & (1u << vf)))
        return TAVO_E_MAILBOX;
    tavo_write_reg(hw, TAVO_PF_VF_RESET_EVENTS, 1u << vf);
    hw->mbx.resets_count++;
    return TAVO_OK;
}

s32 tavo_write_mbx_pf(tavo_hw *hw, u32 *message, u16 size, u16 vf)
{
    TAVO_DEBUGFUNC();
    const s32 status = ObtainLockPf(hw, vf);
    if (status != TAVO_OK)
        return status;
    tavo_check_for_msg_pf(hw, vf);
    tavo_check_for_ack_pf(hw, vf);
    for (u16 i = 0; i < size; i++)
        tavo_write_reg_array(hw, TAVO_PF_MAILBOX_BUFFER(vf), i, message[i]);
    tavo_write_reg(hw, TAVO_PF_MAILBOX(vf), TAVO_PF_MAILBOX_POSTED);
    hw->mbx.messages_sent++;
    return TAVO_OK;
}

s32 tavo_read_mbx_pf(tavo_hw *hw, u32 *message, u16 size, u16 vf)
{
    TAVO_DEBUGFUNC();
    const s32 status = ObtainLockPf(hw, vf);
    if (status != TAVO_OK)
        return status;
    for (u16 i = 0; i < size; i++)
        message[i] = tavo_read_reg_array(hw, TAVO_PF_MAILBOX_BUFFER(vf), i);
    tavo_write_reg(hw, TAVO_PF_MAILBOX(vf), TAVO_PF_MAILBOX_ACK);
    hw->mbx.messages_received++;
    return TAVO_OK;
}

s32 tavo_init_mbx_params_pf(tavo_hw *hw)
{
    if (hw->mac.type != tavo_zv16 && hw->mac.type != tavo_jq80 && hw->mac.type != tavo_jq84)
        return TAVO_OK;
    tavo_mbx_info &mbx = hw->mbx;
    mbx.timeout = 0;
    mbx.usec_delay = 0;
    mbx.size = TAVO_MAILBOX_SIZE;
    ResetStatistics(mbx);
    mbx.ops.read = tavo_read_mbx_pf;
    mbx.ops.write = tavo_write_mbx_pf;
    mbx.ops.read_posted = tavo_read_posted_mbx;
    mbx.ops.write_posted = tavo_write_posted_mbx;
    mbx.ops.check_for_msg = tavo_check_for_msg_pf;
    mbx.ops.check_for_ack = tavo_check_for_ack_pf;
    mbx.ops.check_for_rst = tavo_check_for_rst_pf;
    return TAVO_OK;
}

void tavo_init_function_pointers_sriov_pf(tavo_hw *hw)
{
    tavo_init_function_pointers_zv15(hw);
    if (hw->mac.ops.init_params)
        hw->mbx.ops.init_params = tavo_init_mbx_params_pf;
}
