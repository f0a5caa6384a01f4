// Function-memory query and commit: the two control commands with their
// waits, the images of the query and commit buffers, and the per-function
// steps that query the engine's limits and commit the chosen counts.
#include "ulviw_fpm.h"
#include "ulviw_hmc.h"

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

namespace {

constexpr u32 kFpmPolls = 100000;
constexpr u32 kFpmCommitUnit = 512;
constexpr u32 kFpmBufferWords = ULVIW_FPM_BUF_SIZE / 8;

// Where each object type's maximum and size sit in the query buffer: word
// i + 1 for types 0-4, word i for types 6-14; type 5 has no word. The
// maximum's width differs for types 0 and 1.
struct QueryField {
    u8 word;
    u8 max_bits;
};
constexpr QueryField kQueryFields[ULVIW_HMC_IW_MAX] = {
    {1, 19}, {2, 18}, {3, 32}, {4, 32}, {5, 32}, {0, 0},   {6, 32},  {7, 32},
    {8, 32}, {9, 32}, {10, 32}, {11, 32}, {12, 32}, {13, 32}, {14, 32},
};

u64 FpmBits(u64 word, unsigned low, unsigned count)
{
    return count >= 64 ? word >> low : (word >> low) & ((1ull << count) - 1);
}

ulviw_status FpmCommand(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *buffer, bool post_sq,
                        u8 wait_type, u8 opcode, const char *label)
{
    if (!cqp || !cqp->dev || !buffer)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = hmc_fn_id;
    words[4] = buffer->pa;
    ulviw_status status = ulviw_cqp_build(cqp, scratch, words, 0, opcode, label, false);
    if (status)
        return status;
    u32 tail = 0;
    status = ulviw_cqp_read_tail(cqp, &tail);
    if (status || !post_sq)
        return status;
    if (wait_type == ULVIW_FPM_WAIT_POLL || wait_type == ULVIW_FPM_WAIT_CCQ)
        return ulviw_cqp_post_and_wait(cqp, wait_type == ULVIW_FPM_WAIT_POLL, tail, kFpmPolls, opcode);
    return ulviw_sc_cqp_post_sq(cqp);
}

// The commit image of a function's counts: word i the count of type i, and
// the accelerated-port table's word 0 (the engine sizes that table itself,
// whatever the count).
void WriteCommitImage(u64 *buffer, const ulviw_hmc_obj_info *hmc_obj)
{
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++)
        set_64bit_val(buffer, type * 8, hmc_obj[type].cnt);
    set_64bit_val(buffer, ULVIW_HMC_IW_APBVT * 8, 0);
}

// A VF's query and commit: sent on the working engine, whose control
// completion queue takes their completions (polled on the registers, a
// completion would stay there and keep its WQE from the ring).
ulviw_status ulviw_cqp_query_fpm_values_cmd(ulviw_sc_dev *dev, ulviw_dma_mem *buffer, u8 hmc_fn_id)
{
    return ulviw_sc_query_fpm_values(dev->cqp, 0, hmc_fn_id, buffer, true, ULVIW_FPM_WAIT_CCQ);
}

ulviw_status ulviw_cqp_commit_fpm_values_cmd(ulviw_sc_dev *dev, ulviw_dma_mem *buffer, u8 hmc_fn_id)
{
    return ulviw_sc_commit_fpm_values(dev->cqp, 0, hmc_fn_id, buffer, true, ULVIW_FPM_WAIT_CCQ);
}

// A VF's function memory is committed at its maxima as soon as it is
// queried, in the buffer that carried the query's answer; the engine's
// layout comes back in it, and the VF's SD table gets one entry per SD of
// the function (first_sd_index included).
ulviw_status CommitVfFunction(ulviw_sc_dev *dev, ulviw_hmc_info *hmc_info, u8 hmc_fn_id, ulviw_dma_mem *buffer)
{
    ulviw_hmc_obj_info *obj = hmc_info->hmc_obj;
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++)
        obj[type].cnt = obj[type].max_cnt;
    u64 *words = static_cast<u64 *>(buffer->va);
    WriteCommitImage(words, obj);
    ulviw_status status = ulviw_cqp_commit_fpm_values_cmd(dev, buffer, hmc_fn_id);
    if (status)
        return status;
    ulviw_sc_parse_fpm_commit_buf(words, obj);
    ulviw_debug_buf(dev, ULVIW_DEBUG_WQE, "COMMIT FPM BUFFER", words, ULVIW_FPM_BUF_SIZE);
    return ulviw_fpm_new_sd_table(dev, &hmc_info->sd_table, hmc_info->sd_table.sd_cnt);
}

// The own id, or a VF's id 16-46.
bool ValidFpmId(const ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    if (hmc_fn_id > ULVIW_MAX_FPM_ID)
        return false;
    return hmc_fn_id == dev->hmc_fn_id || hmc_fn_id >= ULVIW_FIRST_VF_FPM_ID;
}

} // namespace

ulviw_status ulviw_sc_query_fpm_values(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *buffer,
                                       bool post_sq, u8 wait_type)
{
    return FpmCommand(cqp, scratch, hmc_fn_id, buffer, post_sq, wait_type, ULVIW_CQP_OP_QUERY_FPM_VALUES,
                      "QUERY_FPM WQE");
}

ulviw_status ulviw_sc_commit_fpm_values(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *buffer,
                                        bool post_sq, u8 wait_type)
{
    return FpmCommand(cqp, scratch, hmc_fn_id, buffer, post_sq, wait_type, ULVIW_CQP_OP_COMMIT_FPM_VALUES,
                      "COMMIT_FPM_VALUES WQE");
}

ulviw_status ulviw_sc_query_fpm_values_done(ulviw_sc_cqp *cqp)
{
    return ulviw_sc_poll_for_cqp_op_done(cqp, ULVIW_CQP_OP_QUERY_FPM_VALUES, nullptr);
}

ulviw_status ulviw_sc_commit_fpm_values_done(ulviw_sc_cqp *cqp)
{
    return ulviw_sc_poll_for_cqp_op_done(cqp, ULVIW_CQP_OP_COMMIT_FPM_VALUES, nullptr);
}

ulviw_status ulviw_sc_parse_fpm_query_buf(u64 *buf, ulviw_hmc_info *hmc_info, ulviw_hmc_fpm_misc *hmc_fpm_misc)
{
    if (!buf || !hmc_info || !hmc_info->hmc_obj || !hmc_fpm_misc)
        return ULVIW_ERR_BAD_PTR;
    u64 w[kFpmBufferWords];
    for (u32 i = 0; i < kFpmBufferWords; i++)
        get_64bit_val(buf, i * 8, &w[i]);
    hmc_info->first_sd_index = (u16)FpmBits(w[0], 0, 14);
    hmc_fpm_misc->max_sds = (u32)FpmBits(w[0], 32, 14);
    hmc_info->sd_table.sd_cnt = hmc_fpm_misc->max_sds + hmc_info->first_sd_index;
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
        const QueryField &field = kQueryFields[type];
        if (!field.word)
            continue;
        ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[type];
        obj.max_cnt = (u32)FpmBits(w[field.word], 0, field.max_bits);
        obj.size = 1ull << FpmBits(w[field.word], 32, 6);
    }
    hmc_fpm_misc->xf_block_size = (u32)FpmBits(w[8], 32, 32);
    hmc_fpm_misc->q1_block_size = (u32)FpmBits(w[10], 32, 32);
    hmc_fpm_misc->max_ceqs = (u32)FpmBits(w[15], 0, 8);
    hmc_fpm_misc->ht_multiplier = (u32)FpmBits(w[15], 16, 4);
    hmc_fpm_misc->timer_bucket = (u32)FpmBits(w[15], 32, 16);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_parse_fpm_commit_buf(u64 *buf, ulviw_hmc_obj_info *hmc_obj)
{
    if (!buf || !hmc_obj)
        return ULVIW_ERR_BAD_PTR;
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
        u64 word = 0;
        get_64bit_val(buf, type * 8, &word);
        hmc_obj[type].base = FpmBits(word, 32, 32) * kFpmCommitUnit;
        const u32 granted = (u32)word;
        if (granted)
            hmc_obj[type].cnt = granted;
    }
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_fpm_new_sd_table(ulviw_sc_dev *dev, ulviw_hmc_sd_table *table, u32 entries)
{
    if (table->addr.va)
        ulviw_free_virt_mem(dev->hw, &table->addr);
    table->sd_entry = nullptr;
    const ulviw_status status = ulviw_allocate_virt_mem(dev->hw, &table->addr, entries * sizeof(ulviw_hmc_sd_entry));
    if (status) {
        table->addr = {};
        return status;
    }
    table->sd_entry = static_cast<ulviw_hmc_sd_entry *>(table->addr.va);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_init_iw_hmc(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    if (!ValidFpmId(dev, hmc_fn_id)) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "hmc_fn_id %u, dev->hmc_fn_id %u\n", (unsigned)hmc_fn_id,
                    (unsigned)dev->hmc_fn_id);
        return ULVIW_ERR_INVALID_HMCFN_ID;
    }
    const bool own = hmc_fn_id == dev->hmc_fn_id;
    ulviw_hmc_info *hmc_info = own ? dev->hmc_info : ulviw_vf_hmcinfo_from_fpm(dev, hmc_fn_id);
    if (!hmc_info || !hmc_info->hmc_obj) {
        if (!own)
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "ulviw_sc_init_iw_hmc: incorrect vf_dev\n");
        return ULVIW_ERR_BAD_PTR;
    }
    if (!dev->fpm_query_buf)
        return ULVIW_ERR_BAD_PTR;
    hmc_info->hmc_fn_id = hmc_fn_id;
    hmc_info->signature = ULVIW_SIG_HMC;
    ulviw_dma_mem query = {dev->fpm_query_buf, dev->fpm_query_buf_pa, ULVIW_FPM_BUF_SIZE};
    ulviw_status status = own ? ulviw_sc_query_fpm_values(dev->cqp, 0, hmc_fn_id, &query, true, ULVIW_FPM_WAIT_POLL)
                              : ulviw_cqp_query_fpm_values_cmd(dev, &query, hmc_fn_id);
    if (status)
        return status;
    ulviw_sc_parse_fpm_query_buf(dev->fpm_query_buf, hmc_info, &dev->hmc_fpm_misc);
    ulviw_debug_buf(dev, ULVIW_DEBUG_WQE, "QUERY FPM BUFFER", dev->fpm_query_buf, ULVIW_FPM_BUF_SIZE);
    if (!own) {
        status = CommitVfFunction(dev, hmc_info, hmc_fn_id, &query);
        if (status)
            return status;
    }
    ulviw_hmc_obj_info *obj = hmc_info->hmc_obj;
    obj[ULVIW_HMC_IW_TYPE8].size = 4;
    obj[ULVIW_HMC_IW_TYPE10].size = 4;
    obj[ULVIW_HMC_IW_PBLE].size = 8;
    obj[ULVIW_HMC_IW_APBVT].size = 8192;
    obj[ULVIW_HMC_IW_APBVT].max_cnt = 1;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_configure_iw_fpm(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    if (!ValidFpmId(dev, hmc_fn_id)) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "hmc_fn_id %u, dev->hmc_fn_id %u\n", (unsigned)hmc_fn_id,
                    (unsigned)dev->hmc_fn_id);
        return ULVIW_ERR_INVALID_HMCFN_ID;
    }
    const bool own = hmc_fn_id == dev->hmc_fn_id;
    ulviw_hmc_info *hmc_info = own ? dev->hmc_info : ulviw_vf_hmcinfo_from_fpm(dev, hmc_fn_id);
    if (!hmc_info || hmc_info->signature != ULVIW_SIG_HMC || !hmc_info->hmc_obj || !dev->fpm_commit_buf)
        return ULVIW_ERR_BAD_PTR;
    u64 *commit = dev->fpm_commit_buf;
    WriteCommitImage(commit, hmc_info->hmc_obj);
    ulviw_dma_mem buffer = {commit, dev->fpm_commit_buf_pa, ULVIW_FPM_BUF_SIZE};
    const ulviw_status status = ulviw_sc_commit_fpm_values(dev->cqp, 0, hmc_fn_id, &buffer, true,
                                                           own ? ULVIW_FPM_WAIT_POLL : ULVIW_FPM_WAIT_CCQ);
    if (status)
        return status;
    ulviw_sc_parse_fpm_commit_buf(commit, hmc_info->hmc_obj);
    ulviw_debug_buf(dev, ULVIW_DEBUG_WQE, "COMMIT FPM BUFFER", commit, ULVIW_FPM_BUF_SIZE);
    return ULVIW_SUCCESS;
}
