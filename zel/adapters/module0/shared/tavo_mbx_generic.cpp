// The mailbox table's defaults: null transactions and flag checks, and the
// posted (blocking) send and receive that poll for the other end's message or
// acknowledge.
#include "tavo_api.h"
#include "tavo_osdep.h"

s32 tavo_null_mbx_transact(tavo_hw *, u32 *, u16, u16)
{
    return TAVO_OK;
}

s32 tavo_null_mbx_check_for_flag(tavo_hw *, u16)
{
    return TAVO_OK;
}

namespace {

// Polls a flag check until it reports the event; the last miss turns posted
// operations off until someone sets a timeout again.
s32 PollFor(tavo_hw *hw, s32 (*check)(tavo_hw *, u16), u16 mbx_id)
{
    u32 countdown = hw->mbx.timeout;
    if (countdown == 0)
        return TAVO_E_MAILBOX;
    if (!check)
        return TAVO_OK;
    while (check(hw, mbx_id) != TAVO_OK) {
        if (--countdown == 0) {
            hw->mbx.timeout = 0;
            return TAVO_E_MAILBOX;
        }
        tavo_usec_delay(hw->mbx.usec_delay);
    }
    return TAVO_OK;
}

} // namespace

void tavo_init_mbx_ops_generic(tavo_hw *hw)
{
    tavo_mbx_operations &mbx = hw->mbx.ops;
    mbx.init_params = tavo_null_ops_generic;
    mbx.read = tavo_null_mbx_transact;
    mbx.write = tavo_null_mbx_transact;
    mbx.read_posted = tavo_read_posted_mbx;
    mbx.write_posted = tavo_write_posted_mbx;
    mbx.check_for_msg = tavo_null_mbx_check_for_flag;
    mbx.check_for_ack = tavo_null_mbx_check_for_flag;
    mbx.check_for_rst = tavo_null_mbx_check_for_flag;
}

s32 tavo_poll_for_msg(tavo_hw *hw, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    return PollFor(hw, hw->mbx.ops.check_for_msg, mbx_id);
}

s32 tavo_poll_for_ack(tavo_hw *hw, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    return PollFor(hw, hw->mbx.ops.check_for_ack, mbx_id);
}

s32 tavo_read_posted_mbx(tavo_hw *hw, u32 *message, u16 size, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    if (!hw->mbx.ops.read)
        return TAVO_E_MAILBOX;
    const s32 status = tavo_poll_for_msg(hw, mbx_id);
    if (status != TAVO_OK)
        return status;
    return hw->mbx.ops.read(hw, message, size, mbx_id);
}

s32 tavo_write_posted_mbx(tavo_hw *hw, u32 *message, u16 size, u16 mbx_id)
{
    TAVO_DEBUGFUNC();
    if (!hw->mbx.ops.write || hw->mbx.timeout == 0)
        return TAVO_E_MAILBOX;
    const s32 status = hw->mbx.ops.write(hw, message, size, mbx_id);
    if (status != TAVO_OK)
        return status;
    return tavo_poll_for_ack(hw, mbx_id);
}
