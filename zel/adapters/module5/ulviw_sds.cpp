// Segment-descriptor updates through the control queue pair: three entries
// travel in the WQE, up to eight more in the CQP's 128-byte buffer.
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

namespace {

constexpr u32 kEntriesInWqe = 3;
// Marks entries 1 and 2 of the WQE as present. Entry 0 goes in without it.
constexpr u64 kEntryValid = 1ull << 63;
constexpr u32 kNoCcqPolls = 100000;

} // namespace

// Takes a ring slot and fills it but does not post, so both callers below choose their own way of
// posting. The count is checked before the slot is taken, so a refused request uses no slot.
ulviw_status cqp_sds_wqe_fill(ulviw_sc_cqp *cqp, ulviw_update_sds_info *info, u64 scratch)
{
    if (!cqp || !info)
        return ULVIW_ERR_BAD_PTR;
    // The WQE and the buffer hold eleven entries between them.
    if (info->cnt > ULVIW_MAX_SD_ENTRIES)
        return ULVIW_ERR_INVALID_SIZE;
    u64 *wqe = ulviw_sc_cqp_get_next_send_wqe(cqp, scratch);
    if (!wqe)
        return ULVIW_ERR_RING_FULL;
    // Eight entries, for example, split into 3 in the WQE and 5 in the buffer (80 bytes).
    const u32 wqe_entries = info->cnt < kEntriesInWqe ? info->cnt : kEntriesInWqe;
    const u32 mem_entries = info->cnt - wqe_entries;
    const u64 fn_id = info->hmc_fn_id & 0x3F;
    if (mem_entries) {
        ulviw_update_sd_entry image[ULVIW_MAX_SD_ENTRIES - kEntriesInWqe] = {};
        for (u32 i = 0; i < mem_entries; i++) {
            image[i].cmd = info->entry[kEntriesInWqe + i].cmd & 0xFFFFFFFFull;
            image[i].data = info->entry[kEntriesInWqe + i].data;
        }
        ulviw_write_queue_memory(cqp->sdbuf.va, image, mem_entries * (u32)sizeof(image[0]));
        // The function id shares the word with the buffer address, so the buffer must be aligned
        // to at least 64 bytes to keep the low six bits free.
        set_64bit_val(wqe, 16, cqp->sdbuf.pa | fn_id);
    } else {
        set_64bit_val(wqe, 16, fn_id);
    }
    if (wqe_entries > 2) {
        set_64bit_val(wqe, 48, (info->entry[2].cmd & 0xFFFFFFFFull) | kEntryValid);
        set_64bit_val(wqe, 56, info->entry[2].data);
    }
    if (wqe_entries > 1) {
        set_64bit_val(wqe, 32, (info->entry[1].cmd & 0xFFFFFFFFull) | kEntryValid);
        set_64bit_val(wqe, 40, info->entry[1].data);
    }
    if (wqe_entries > 0) {
        set_64bit_val(wqe, 0, info->entry[0].cmd & 0xFFFFFFFFull);
        set_64bit_val(wqe, 8, info->entry[0].data);
    }
    // The low four bits tell the engine how many entries to fetch from the buffer (0-8).
    set_64bit_val(wqe, 24, ULVIW_WQE_VALID(cqp->polarity) | ULVIW_WQE_OPCODE(ULVIW_CQP_OP_UPDATE_PE_SDS) |
                               (mem_entries & 0xF));
    ulviw_debug_buf(cqp->dev, ULVIW_DEBUG_WQE, "UPDATE_PE_SDS WQE", wqe, ULVIW_CQP_WQE_SIZE);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_update_pe_sds(ulviw_sc_dev *dev, ulviw_update_sds_info *info, u64 scratch)
{
    if (!dev || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    ulviw_status status = cqp_sds_wqe_fill(dev->cqp, info, scratch);
    if (!status)
        status = ulviw_sc_cqp_post_sq(dev->cqp);
    return status;
}

// Waits on the control queue's tail register instead of a completion queue entry, so it works
// before a CCQ exists.
ulviw_status ulviw_update_sds_noccq(ulviw_sc_dev *dev, ulviw_update_sds_info *info)
{
    if (!dev || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    ulviw_sc_cqp *cqp = dev->cqp;
    ulviw_status status = cqp_sds_wqe_fill(cqp, info, 0);
    if (status)
        return status;
    u32 tail = 0;
    // Read before the post: the wait compares against this old tail, and a tail read afterwards
    // might already include the command.
    status = ulviw_cqp_read_tail(cqp, &tail);
    if (status)
        return status;
    return ulviw_cqp_post_and_wait(cqp, true, tail, kNoCcqPolls, ULVIW_CQP_OP_UPDATE_PE_SDS);
}

ulviw_status ulviw_cqp_sds_cmd(ulviw_sc_dev *, ulviw_update_sds_info *)
{
    return ULVIW_SUCCESS;
}
