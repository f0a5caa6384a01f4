// VSIs behind the software handles: the four firmware commands that add,
// update, read and free a VSI, the handle-level operations over them, switch
// IDs with their VEB counter, and the bit operations the switch code shares.
#include "ozuk_common.h"

namespace {

constexpr u16 kVsiValid = 0x8000;
constexpr u16 kVsiNumMask = 0x3FF;
constexpr u16 kResSwitchId = 0x07;
constexpr u16 kResSwitchIdShared = 0x87;
constexpr u16 kResVebCounter = 0x00;

// The counts every VSI command answers with.
void TakeCounts(const ozuk_aq_desc *desc, ozuk_vsi_ctx *ctx)
{
    ctx->vsis_in_use = ozuk_desc_get16(desc, 20);
    ctx->vsis_free = ozuk_desc_get16(desc, 22);
}

s32 SendVsi(hw_100g *hw, u16 opcode, ozuk_vsi_ctx *ctx, bool with_info, u16 keep, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    ozuk_desc_put16(&desc, 16, (u16)(ctx->vsi_num | kVsiValid));
    ozuk_desc_put16(&desc, 18, keep);
    if (opcode == OZUK_AQC_UPDATE_VSI)
        desc.flags |= OZUK_AQ_FLAG_RD;
    const s32 status =
        ozuk_aq_send_cmd(hw, &desc, with_info ? ctx->info : nullptr, with_info ? sizeof(ctx->info) : 0, details);
    if (status == OZUK_SUCCESS) {
        if (opcode == OZUK_AQC_GET_VSI_PARAMS)
            ctx->vsi_num = ozuk_desc_get16(&desc, 16) & kVsiNumMask;
        TakeCounts(&desc, ctx);
    }
    return status;
}

// One element of a resource command: type, count 1, value.
s32 OneResource(hw_100g *hw, u16 opcode, u16 type, u16 *value)
{
    u16 *buf = static_cast<u16 *>(ozuk_calloc(hw, 3, sizeof(u16)));
    if (!buf)
        return OZUK_ERR_NO_MEMORY;
    buf[0] = type;
    buf[1] = 1;
    buf[2] = *value;
    const s32 status = ozuk_aq_alloc_free_res(hw, 1, buf, 3 * sizeof(u16), opcode, nullptr);
    if (status == OZUK_SUCCESS)
        *value = buf[2];
    ozuk_free(hw, buf);
    return status;
}

} // namespace

u16 ozuk_get_hw_vsi_num(hw_100g *hw, u16 vsi_handle)
{
    return hw->vsi_ctx[vsi_handle]->vsi_num;
}

s32 ozuk_aq_add_vsi(hw_100g *hw, ozuk_vsi_ctx *ctx, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_ADD_VSI);
    if (!ctx->from_pool)
        ozuk_desc_put16(&desc, 16, (u16)(ctx->vsi_num | kVsiValid));
    ozuk_desc_put16(&desc, 22, ctx->flags);
    desc.flags |= OZUK_AQ_FLAG_RD;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, ctx->info, sizeof(ctx->info), details);
    if (status == OZUK_SUCCESS) {
        ctx->vsi_num = ozuk_desc_get16(&desc, 16) & kVsiNumMask;
        TakeCounts(&desc, ctx);
    }
    return status;
}

s32 ozuk_aq_update_vsi(hw_100g *hw, ozuk_vsi_ctx *ctx, ozuk_send_details *details)
{
    return SendVsi(hw, OZUK_AQC_UPDATE_VSI, ctx, true, 0, details);
}

s32 ozuk_aq_get_vsi_params(hw_100g *hw, ozuk_vsi_ctx *ctx, ozuk_send_details *details)
{
    return SendVsi(hw, OZUK_AQC_GET_VSI_PARAMS, ctx, true, 0, details);
}

s32 ozuk_aq_free_vsi(hw_100g *hw, ozuk_vsi_ctx *ctx, bool keep_alloc, ozuk_send_details *details)
{
    return SendVsi(hw, OZUK_AQC_FREE_VSI, ctx, false, keep_alloc ? 1 : 0, details);
}

s32 ozuk_add_vsi(hw_100g *hw, u16 vsi_handle, ozuk_vsi_ctx *ctx, ozuk_send_details *details)
{
    if (vsi_handle >= OZUK_MAX_VSI)
        return OZUK_ERR_PARAM;
    const s32 status = ozuk_aq_add_vsi(hw, ctx, details);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_vsi_ctx *kept = ozuk_get_vsi_ctx(hw, vsi_handle);
    if (kept) {
        kept->vsi_num = ctx->vsi_num;
        return OZUK_SUCCESS;
    }
    kept = static_cast<ozuk_vsi_ctx *>(ozuk_calloc(hw, 1, sizeof(ozuk_vsi_ctx)));
    if (!kept) {
        ozuk_aq_free_vsi(hw, ctx, false, details);
        return OZUK_ERR_NO_MEMORY;
    }
    *kept = *ctx;
    // The caller's queue arrays and scheduler places stay the caller's.
    for (u32 tc = 0; tc < OZUK_MAX_TRAFFIC_CLASS; tc++) {
        kept->lan_q_ctx[tc] = nullptr;
        kept->lanq_count[tc] = 0;
        kept->lanq_limit[tc] = 0;
        kept->vsi_node[tc] = nullptr;
        kept->agg_node[tc] = nullptr;
        kept->bw_saved[tc] = {};
    }
    hw->vsi_ctx[vsi_handle] = kept;
    return OZUK_SUCCESS;
}

s32 ozuk_update_vsi(hw_100g *hw, u16 vsi_handle, ozuk_vsi_ctx *ctx, ozuk_send_details *details)
{
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ctx->vsi_num = ozuk_get_hw_vsi_num(hw, vsi_handle);
    return ozuk_aq_update_vsi(hw, ctx, details);
}

s32 ozuk_free_vsi(hw_100g *hw, u16 vsi_handle, ozuk_vsi_ctx *ctx, bool keep_alloc, ozuk_send_details *details)
{
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ctx->vsi_num = ozuk_get_hw_vsi_num(hw, vsi_handle);
    const s32 status = ozuk_aq_free_vsi(hw, ctx, keep_alloc, details);
    if (status == OZUK_SUCCESS)
        ozuk_clear_vsi_ctx(hw, vsi_handle);
    return status;
}

s32 ozuk_alloc_sw(hw_100g *hw, bool ena_stats, bool shared_res, u16 *sw_id, u16 *counter_id)
{
    u16 value = 0;
    s32 status = OneResource(hw, OZUK_AQC_ALLOC_RES, shared_res ? kResSwitchIdShared : kResSwitchId, &value);
    if (status != OZUK_SUCCESS)
        return status;
    *sw_id = value;
    if (ena_stats) {
        value = 0;
        status = OneResource(hw, OZUK_AQC_ALLOC_RES, kResVebCounter, &value);
        if (status != OZUK_SUCCESS)
            return status;
        *counter_id = value;
    }
    return OZUK_SUCCESS;
}

s32 ozuk_free_sw(hw_100g *hw, u16 sw_id, u16 counter_id)
{
    const s32 status = OneResource(hw, OZUK_AQC_FREE_RES, kResSwitchId, &sw_id);
    const s32 counter = OneResource(hw, OZUK_AQC_FREE_RES, kResVebCounter, &counter_id);
    if (counter != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "VEB counter resource could not be freed\n");
        return counter;
    }
    return status;
}

void ozuk_set_bit(u16 nr, u32 *bitmap)
{
    bitmap[nr / 32] |= 1u << (nr % 32);
}

u16 ozuk_find_next_bit(const u32 *bitmap, u16 size, u16 offset)
{
    for (u16 bit = offset; bit < size; bit++) {
        if (bitmap[bit / 32] & (1u << (bit % 32)))
            return bit;
    }
    return size;
}
