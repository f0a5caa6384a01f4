// The PF/VF mailbox's generic entry points: read and write with the size
// rules, the indication checks, the PF's clear, the polls and the posted
// (waiting) read and write.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "zel_os.h"

namespace {

using Check = s32 (*)(dulme_hw *, u16);

// At most `timeout` checks, the poll delay between consecutive ones.
s32 PollFor(dulme_hw *hw, Check check, u32 id, const char *function, const char *what)
{
    u32 countdown = hw->mbx.timeout;
    if (countdown == 0)
        return DULME_ERR_MAILBOX;
    if (!check)
        return DULME_OK;
    while (check(hw, (u16)id) != DULME_OK) {
        if (countdown == 1) {
            ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: Polling for VF%d mailbox %s timedout\n", function, (int)id,
                                what);
            return DULME_ERR_MAILBOX;
        }
        ZelDelayMicroseconds(hw->mbx.usec_delay);
        countdown--;
    }
    return DULME_OK;
}

s32 RunCheck(dulme_hw *hw, Check check, u32 id)
{
    return check ? check(hw, (u16)id) : DULME_ERR_MAILBOX;
}

} // namespace

void dulme_init_mbx_ops_generic(dulme_hw *hw)
{
    hw->mbx.ops.read_posted = [](dulme_hw *h, u32 *m, u16 size, u16 id) { return dulme_read_posted_mbx(h, m, size, id); };
    hw->mbx.ops.write_posted = [](dulme_hw *h, u32 *m, u16 size, u16 id) {
        return dulme_write_posted_mbx(h, m, size, id);
    };
}

s32 dulme_read_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id)
{
    DULME_TRACE();
    if (size > hw->mbx.size)
        size = hw->mbx.size;
    if (!hw->mbx.ops.read)
        return DULME_ERR_MAILBOX;
    return hw->mbx.ops.read(hw, message, (u16)size, (u16)id);
}

s32 dulme_write_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id)
{
    DULME_TRACE();
    if (size > hw->mbx.size) {
        DULME_DEBUG("%s: Invalid mailbox message size %d\n", (int)size);
        return DULME_ERR_MAILBOX;
    }
    if (!hw->mbx.ops.write)
        return DULME_OK;
    return hw->mbx.ops.write(hw, message, (u16)size, (u16)id);
}

s32 dulme_check_for_msg(dulme_hw *hw, u32 id)
{
    DULME_TRACE();
    return RunCheck(hw, hw->mbx.ops.check_for_msg, id);
}

s32 dulme_check_for_ack(dulme_hw *hw, u32 id)
{
    DULME_TRACE();
    return RunCheck(hw, hw->mbx.ops.check_for_ack, id);
}

s32 dulme_check_for_rst(dulme_hw *hw, u32 id)
{
    DULME_TRACE();
    return RunCheck(hw, hw->mbx.ops.check_for_rst, id);
}

s32 dulme_clear_mbx(dulme_hw *hw, u32 id)
{
    DULME_TRACE();
    return hw->mbx.ops.clear ? hw->mbx.ops.clear(hw, (u16)id) : DULME_OK;
}

s32 dulme_poll_for_msg(dulme_hw *hw, u32 id)
{
    DULME_TRACE();
    return PollFor(hw, hw->mbx.ops.check_for_msg, id, __func__, "message");
}

s32 dulme_poll_for_ack(dulme_hw *hw, u32 id)
{
    DULME_TRACE();
    return PollFor(hw, hw->mbx.ops.check_for_ack, id, __func__, "ack");
}

s32 dulme_read_posted_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id)
{
    DULME_TRACE();
    if (!hw->mbx.ops.read)
        return DULME_ERR_MAILBOX;
    const s32 status = dulme_poll_for_msg(hw, id);
    if (status != DULME_OK)
        return status;
    return hw->mbx.ops.read(hw, message, (u16)size, (u16)id);
}

s32 dulme_write_posted_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id)
{
    DULME_TRACE();
    if (!hw->mbx.ops.write || hw->mbx.timeout == 0)
        return DULME_ERR_MAILBOX;
    const s32 status = hw->mbx.ops.write(hw, message, (u16)size, (u16)id);
    if (status != DULME_OK)
        return status;
    return dulme_poll_for_ack(hw, id);
}
