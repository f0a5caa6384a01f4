// Control commands on queue pairs: the kernel-side initialiser, create,
// modify (with the termination actions), destroy, flush, context upload,
// suspend and resume.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"
#include "ulviw_uk.h"

namespace {

// Highest id that fits the 18-bit id field of a command header (262143). Create checks ids against
// it; the other commands use it as a mask.
constexpr u32 kMaxQpId = 0x3FFFF;
// The one next_iwarp_state value for which modify passes termination actions on to the engine.
constexpr u8 kTerminateState = 5;

// The constant has to be 64 bits wide: flags go up to bit 62, and shifting a plain int by 32 or
// more is undefined.
u64 UlviwQpCmdsFlag(bool value, unsigned bit)
{
    return value ? 1ull << bit : 0;
}

// Folds three cases into one null result (no QP, a QP without a device, a device without a control
// queue pair), so each command needs a single test before it builds anything.
ulviw_sc_cqp *UlviwQpCmdsCqpOf(const ulviw_sc_qp *qp)
{
    return qp && qp->dev ? qp->dev->cqp : nullptr;
}

// The header bits every QP command carries: the id and the QP's type.
u64 QpBits(const ulviw_sc_qp *qp)
{
    // Id in bits 0-17, type in bits 48-49: id 5 with type 1 gives 0x0001000000000005. The casts
    // widen before the shift, which would otherwise lose the type.
    return (u64)(qp->qp_uk.qp_id & kMaxQpId) | (u64)(qp->qp_type & 3) << 48;
}

} // namespace

u64 ulviw_qp_completion_context(ulviw_qp_uk *qp)
{
    return ulviw_record_handle(qp);
}

// Fills the kernel-side record only; no command is posted. It has to run before setctx, create and
// modify, which read the addresses and size codes stored here. Fields are stored as it goes, so
// after an error return the record is partly filled and must not be used.
ulviw_status ulviw_sc_qp_init(ulviw_sc_qp *qp, ulviw_qp_init_info *info)
{
    // The whole chain is tested because the device comes from the protection domain and the
    // register base from the device's hardware record.
    if (!qp || !info || !info->pd || !info->pd->dev || !info->pd->dev->hw)
        return ULVIW_ERR_BAD_PTR;
    ulviw_sc_dev *dev = info->pd->dev;
    qp->pd = info->pd;
    qp->dev = dev;
    qp->sq_pa = info->sq_pa;
    qp->rq_pa = info->rq_pa;
    qp->hw_host_ctx_pa = info->host_ctx_pa;
    qp->q2_pa = info->q2_pa;
    qp->shadow_area_pa = info->shadow_area_pa;
    qp->q2_buf = info->q2;
    qp->back_qp = info->back_qp;
    qp->hw_host_ctx = nullptr;
    u8 *base = dev->hw->hw_addr;
    // Writes into the caller's info: whatever register pointer it held is replaced by the doorbell
    // address of this function. Without a mapped base the pointer becomes null instead of a bare
    // offset such as 0x4E3000.
    info->qp_uk_init_info.wqe_alloc_reg =
        base ? (u32 *)(base + (dev->is_pf ? ULVIW_QP_DB_OFFSET_PF : ULVIW_QP_DB_OFFSET_VF)) : nullptr;
    // Comes before the size calculations, which read the ring size, the receive queue size and the
    // fragment limit back from qp_uk.
    ulviw_status status = ulviw_qp_uk_init(&qp->qp_uk, &info->qp_uk_init_info);
    if (status)
        return status;
    qp->virtual_map = info->virtual_map;
    // With virtual_map set, sq_pa and rq_pa are not addresses but indexes into the device's PBLEs.
    // Valid indexes run from 0 to count - 1, so with a count of 0 both are refused.
    if (info->virtual_map) {
        const u32 count = ulviw_pble_count(dev);
        if (info->sq_pa >= count || info->rq_pa >= count)
            return ULVIW_ERR_INVALID_PBLE_INDEX;
    }
    // All bits set, not null, is the starting value of the stream handle. Complementing a
    // uintptr_t covers the full pointer width.
    qp->llp_stream_handle = (void *)~(uintptr_t)0;
    // A type of 0 counts as unspecified and becomes 1, which QpBits then places in the headers.
    qp->qp_type = info->qp_type ? info->qp_type : 1;
    qp->hw_sq_size = ulviw_get_encoded_wqe_size(qp->qp_uk.sq_ring.size, false);
    ulviw_debug(dev, ULVIW_DEBUG_WQE, "%s: hw_sq_size[%04d] sq_ring.size[%04d]\n", __func__, (int)qp->hw_sq_size,
                (int)qp->qp_uk.sq_ring.size);
    u32 wqe_size = 0;
    status = ulviw_fragcnt_to_wqesize_rq(qp->qp_uk.max_rq_frag_cnt, &wqe_size);
    if (status)
        return status;
    // The receive ring is measured in 32-byte quanta: with 64-byte WQEs and 128 entries, 64 / 32 *
    // 128 = 256 quanta is what gets encoded.
    qp->hw_rq_size = ulviw_get_encoded_wqe_size(wqe_size / 32 * qp->qp_uk.rq_size, false);
    ulviw_debug(dev, ULVIW_DEBUG_WQE, "%s: hw_rq_size[%04d] qp_uk.rq_size[%04d] wqe_size[%04d]\n", __func__,
                (int)qp->hw_rq_size, (int)qp->qp_uk.rq_size, (int)wqe_size);
    qp->sq_tph_val = info->sq_tph_val;
    qp->rq_tph_val = info->rq_tph_val;
    qp->sq_tph_en = info->sq_tph_en;
    qp->rq_tph_en = info->rq_tph_en;
    qp->rcv_tph_en = info->rcv_tph_en;
    qp->xmit_tph_en = info->xmit_tph_en;
    // A copy, not a link: setctx and resume use the QP's own handle, so a later change to the
    // device's handle does not reach this QP.
    qp->qs_handle = dev->qs_handle;
    qp->exception_lan_queue = dev->exception_lan_queue;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_qp_create(ulviw_sc_qp *qp, ulviw_create_qp_info *info, u64 scratch, bool post_sq)
{
    if (!qp || !info || !UlviwQpCmdsCqpOf(qp))
        return ULVIW_ERR_BAD_PTR;
    // Without the range check the mask in QpBits would alias ids: 0x40001 would become 1 and the
    // command would address another QP. Id 0 is refused as well.
    if (qp->qp_uk.qp_id < 1 || qp->qp_uk.qp_id > kMaxQpId)
        return ULVIW_ERR_INVALID_QP_ID;
    u64 words[8] = {};
    words[2] = qp->hw_host_ctx_pa;
    words[5] = qp->shadow_area_pa;
    // Bit 45 tells the engine that the ring addresses are PBLE indexes. The next state takes bits
    // 60-62 and leaves bit 63 clear.
    const u64 header = QpBits(qp) | UlviwQpCmdsFlag(info->create_flag42, 42) | UlviwQpCmdsFlag(info->create_flag43, 43) |
                       UlviwQpCmdsFlag(qp->virtual_map, 45) | UlviwQpCmdsFlag(info->create_flag47, 47) | UlviwQpCmdsFlag(info->create_flag53, 53) |
                       UlviwQpCmdsFlag(info->create_flag59, 59) | (u64)(info->next_iwarp_state & 7) << 60;
    return ulviw_cqp_build(UlviwQpCmdsCqpOf(qp), scratch, words, header, ULVIW_CQP_OP_CREATE_QP, "QP_CREATE WQE", post_sq);
}

ulviw_status ulviw_sc_qp_modify(ulviw_sc_qp *qp, ulviw_modify_qp_info *info, u64 scratch, bool post_sq)
{
    if (!qp || !info || !UlviwQpCmdsCqpOf(qp))
        return ULVIW_ERR_BAD_PTR;
    // Bit 0 suppresses the FIN and bit 1 the terminate message, so both together give 3. For any
    // state other than 5 the two flags are ignored and the field stays 0.
    const u64 term_actions = info->next_iwarp_state == kTerminateState
                                 ? (u64)(info->dont_send_fin ? 1 : 0) + (info->dont_send_term ? 2 : 0)
                                 : 0;
    u64 words[8] = {};
    // The segment size takes bits 32-45 and the terminate length bits 48-51; an MSS of 1460
    // (0x5B4) gives 0x000005B400000000.
    words[1] = (u64)(info->new_mss & 0x3FFF) << 32 | (u64)(info->termlen & 0xF) << 48;
    words[2] = qp->hw_host_ctx_pa;
    words[5] = qp->shadow_area_pa;
    const u64 header = QpBits(qp) | UlviwQpCmdsFlag(info->modify_flag42, 42) | UlviwQpCmdsFlag(info->modify_flag43, 43) |
                       UlviwQpCmdsFlag(info->modify_flag44, 44) | UlviwQpCmdsFlag(qp->virtual_map, 45) | UlviwQpCmdsFlag(info->modify_flag46, 46) |
                       UlviwQpCmdsFlag(info->modify_flag47, 47) | UlviwQpCmdsFlag(info->modify_flag52, 52) | UlviwQpCmdsFlag(info->modify_flag53, 53) |
                       UlviwQpCmdsFlag(info->modify_flag55, 55) | term_actions << 56 | UlviwQpCmdsFlag(info->modify_flag58, 58) |
                       UlviwQpCmdsFlag(info->modify_flag59, 59) | (u64)(info->next_iwarp_state & 7) << 60;
    return ulviw_cqp_build(UlviwQpCmdsCqpOf(qp), scratch, words, header, ULVIW_CQP_OP_MODIFY_QP, "QP_MODIFY WQE", post_sq);
}

// The flag for bit 55 comes before the one for bit 54. Both are bool, so a call with the two
// swapped still compiles.
ulviw_status ulviw_sc_qp_destroy(ulviw_sc_qp *qp, u64 scratch, bool destroy_flag55, bool destroy_flag54,
                                 bool post_sq)
{
    if (!qp || !UlviwQpCmdsCqpOf(qp))
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = qp->hw_host_ctx_pa;
    words[5] = qp->shadow_area_pa;
    const u64 header = QpBits(qp) | UlviwQpCmdsFlag(destroy_flag54, 54) | UlviwQpCmdsFlag(destroy_flag55, 55);
    // The QP lives on until the engine has taken the command: whoever awaits
    // its completion lets the record go, so that a refused destroy keeps the
    // QP's completions.
    return ulviw_cqp_build(UlviwQpCmdsCqpOf(qp), scratch, words, header, ULVIW_CQP_OP_DESTROY_QP, "QP_DESTROY WQE",
                           post_sq);
}

// Flushes each queue once per QP: flush_sq and flush_rq remember what was already requested, and
// only queues not yet marked enter the command.
ulviw_status ulviw_sc_qp_flush_wqes(ulviw_sc_qp *qp, ulviw_qp_flush_info *info, u64 scratch, bool post_sq)
{
    if (!qp || !info || !UlviwQpCmdsCqpOf(qp))
        return ULVIW_ERR_BAD_PTR;
    const bool flush_rq = info->rq && !qp->flush_rq;
    const bool flush_sq = info->sq && !qp->flush_sq;
    // Marked before the command is built, so the flags stand for a requested flush, not a
    // completed one.
    qp->flush_rq |= flush_rq;
    qp->flush_sq |= flush_sq;
    // Success here means that no WQE was written: no completion will arrive for scratch, and
    // generate_ae has no effect.
    if (!flush_rq && !flush_sq)
        return ULVIW_SUCCESS;
    u64 words[8] = {};
    // Codes are filled in only for a queue flushed by this command. The RQ uses bits 0-31 and the
    // SQ bits 32-63, each with the minor code below the major one.
    if (info->userflushcode) {
        if (flush_rq)
            words[2] |= (u64)info->rq_minor_code | (u64)info->rq_major_code << 16;
        if (flush_sq)
            words[2] |= (u64)info->sq_minor_code << 32 | (u64)info->sq_major_code << 48;
    }
    if (info->generate_ae)
        words[1] = (u64)info->ae_code | (u64)(info->ae_source & 0xF) << 16;
    // Built without QpBits, so this header carries the id but no QP type.
    const u64 header = (u64)(qp->qp_uk.qp_id & kMaxQpId) | UlviwQpCmdsFlag(info->generate_ae, 59) |
                       UlviwQpCmdsFlag(info->userflushcode, 60) | UlviwQpCmdsFlag(flush_sq, 61) | UlviwQpCmdsFlag(flush_rq, 62);
    return ulviw_cqp_build(UlviwQpCmdsCqpOf(qp), scratch, words, header, ULVIW_CQP_OP_FLUSH_WQES, "QP_FLUSH WQE", post_sq);
}

// Works from an id and type in info, without a QP record, and therefore takes the control queue
// pair from the device. The type field is four bits wide here, against two in QpBits.
ulviw_status ulviw_sc_qp_upload_context(ulviw_sc_dev *dev, ulviw_upload_context_info *info, u64 scratch,
                                        bool post_sq)
{
    if (!dev || !info || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = info->buf_pa;
    const u64 header = (u64)(info->qp_id & kMaxQpId) | (u64)(info->qp_type & 0xF) << 48 |
                       UlviwQpCmdsFlag(info->raw_format, 61) | UlviwQpCmdsFlag(info->freeze_qp, 62);
    return ulviw_cqp_build(dev->cqp, scratch, words, header, ULVIW_CQP_OP_UPLOAD_CONTEXT, "QP_UPLOAD_CTX WQE",
                           post_sq);
}

// Has no post_sq parameter: the WQE is posted at once, as in resume.
ulviw_status ulviw_sc_suspend_qp(ulviw_sc_cqp *cqp, ulviw_sc_qp *qp, u64 scratch)
{
    if (!cqp || !qp)
        return ULVIW_ERR_BAD_PTR;
    const u64 words[8] = {};
    return ulviw_cqp_build(cqp, scratch, words, qp->qp_uk.qp_id & kMaxQpId, ULVIW_CQP_OP_SUSPEND_QP,
                           "SUSPEND_QP WQE", true);
}

ulviw_status ulviw_sc_resume_qp(ulviw_sc_cqp *cqp, ulviw_sc_qp *qp, u64 scratch)
{
    if (!cqp || !qp)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    // Resume hands the engine the queue-set handle again; suspend needs nothing beyond the id.
    words[2] = qp->qs_handle;
    return ulviw_cqp_build(cqp, scratch, words, qp->qp_uk.qp_id & kMaxQpId, ULVIW_CQP_OP_RESUME_QP, "RESUME_QP WQE",
                           true);
}
