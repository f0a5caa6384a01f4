// What every control-command builder shares: take a WQE, store the words,
// store the header last with the opcode and valid bit, trace, post.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

ulviw_status ulviw_cqp_build(ulviw_sc_cqp *cqp, u64 scratch, const u64 *words, u64 header, u8 opcode,
                             const char *label, bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    u64 *wqe = ulviw_sc_cqp_get_next_send_wqe(cqp, scratch);
    if (!wqe)
        return ULVIW_ERR_RING_FULL;
    for (u32 i = 0; i < 8; i++) {
        if (i != 3 && words[i])
            set_64bit_val(wqe, i * 8, words[i]);
    }
    set_64bit_val(wqe, 24, header | ULVIW_WQE_OPCODE(opcode) | ULVIW_WQE_VALID(cqp->polarity));
    ulviw_debug_buf(cqp->dev, ULVIW_DEBUG_WQE, label, wqe, ULVIW_CQP_WQE_SIZE);
    return post_sq ? ulviw_sc_cqp_post_sq(cqp) : ULVIW_SUCCESS;
}

u64 ulviw_mac_word(const u8 *mac)
{
    return (u64)mac[0] << 40 | (u64)mac[1] << 32 | (u64)mac[2] << 24 | (u64)mac[3] << 16 | (u64)mac[4] << 8 |
           (u64)mac[5];
}
