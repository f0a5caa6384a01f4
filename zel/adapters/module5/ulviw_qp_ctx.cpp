// The queue-pair host context (248 bytes: ring addresses and sizes, the
// completion queues, the offloaded TCP connection and the iWARP settings)
// and the WQEs written straight into a QP's send queue during connection
// set-up: the MPA frame send with and without a tag, ready-to-transmit and
// fast register.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"
#include "ulviw_uk.h"

namespace {

u64 UlviwQpCtxFlag(bool value, unsigned bit)
{
    return value ? 1ull << bit : 0;
}

// The first argument lands in the lower half: Pair(1, 2) is 0x0000000200000001. Swapped arguments
// would compile and exchange two connection values.
u64 Pair(u32 low, u32 high)
{
    return (u64)low | (u64)high << 32;
}

// The TCP words of the context (4-6, 9-16, 23, 24) and the TCP bits of
// words 0, 3 and 7.
void WriteTcp(u64 *ctx, const ulviw_tcp_offload_info &t, u64 *w0, u64 *w3, u64 *w7)
{
    *w0 |= UlviwQpCtxFlag(t.ipv4, 3) | UlviwQpCtxFlag(t.no_nagle, 4) | UlviwQpCtxFlag(t.insert_vlan_tag, 5) | UlviwQpCtxFlag(t.time_stamp, 7) |
           (u64)(t.cwnd_inc_limit & 3) << 12 | UlviwQpCtxFlag(t.drop_ooo_seg, 15) | (u64)(t.dup_ack_thresh & 7) << 16;
    *w3 |= (u64)t.ttl | (u64)(t.src_mac_addr_idx & 0x7F) << 16 | UlviwQpCtxFlag(t.avoid_stretch_ack, 23) | (u64)t.tos << 24 |
           (u64)t.src_port << 32 | (u64)t.dst_port << 48;
    *w7 |= (u64)(t.flow_label & 0xFFFFF) | UlviwQpCtxFlag(t.wscale, 20) | UlviwQpCtxFlag(t.ignore_tcp_opt, 22) |
           UlviwQpCtxFlag(t.ignore_tcp_uns_opt, 23) | (u64)(t.tcp_state & 0xF) << 28 | (u64)(t.rcv_wscale & 0xF) << 32 |
           (u64)(t.snd_wscale & 0xF) << 40;
    // The address is stored with its last word lowest: addr3 in the low half of word 4, addr0 in
    // the high half of word 5. The local address in words 23 and 24 follows the same order.
    set_64bit_val(ctx, 32, Pair(t.dest_ip_addr3, t.dest_ip_addr2));
    set_64bit_val(ctx, 40, Pair(t.dest_ip_addr1, t.dest_ip_addr0));
    // Segment size in bits 16-29, VLAN tag in 32-47, ARP index in 48-59; wider input is cut by the
    // masks.
    set_64bit_val(ctx, 48, (u64)(t.snd_mss & 0x3FFF) << 16 | (u64)t.vlan_tag << 32 | (u64)(t.arp_idx & 0xFFF) << 48);
    const struct {
        u32 word;
        u64 value;
    } words[] = {{9, Pair(t.time_stamp_recent, t.time_stamp_age)},
                 {10, Pair(t.snd_nxt, t.snd_wnd)},
                 {11, Pair(t.rcv_nxt, t.rcv_wnd)},
                 {12, Pair(t.snd_max, t.snd_una)},
                 {13, Pair(t.srtt, t.rtt_var)},
                 {14, Pair(t.ss_thresh, t.cwnd)},
                 {15, Pair(t.snd_wl1, t.snd_wl2)},
                 {16, (u64)t.max_snd_window | (u64)(t.rexmit_thresh & 0x3F) << 48},
                 {23, Pair(t.local_ipaddr3, t.local_ipaddr2)},
                 {24, Pair(t.local_ipaddr1, t.local_ipaddr0)}};
    // The table counts in 8-byte words while set_64bit_val takes byte offsets, so word 16 is
    // written at byte 128.
    for (const auto &w : words)
        set_64bit_val(ctx, w.word * 8, w.value);
}

// Must run before WriteTcp: word 7 is assigned here but only OR-ed there, so in the opposite order
// the TCP state, flow label and window scales would be lost.
void WriteIwarp(ulviw_sc_qp *qp, u64 *ctx, const ulviw_iwarp_offload_info &i, u64 *w0, u64 *w7)
{
    *w0 |= (u64)(i.ddp_ver & 3) | (u64)(i.rdmap_ver & 3) << 62;
    *w7 = (u64)(i.pd_id & 0x7FFF) << 48;
    set_64bit_val(ctx, 18 * 8, qp->q2_pa);
    set_64bit_val(ctx, 19 * 8, i.last_byte_sent);
    // The masks set the ranges: ord_size holds up to 127, ird_size is a two-bit code, and the
    // marker offsets have nine bits each, at 33-41 and 48-56.
    set_64bit_val(ctx, 20 * 8,
                  (u64)(i.ord_size & 0x7F) | (u64)(i.ird_size & 3) << 16 | UlviwQpCtxFlag(i.wr_rdresp_en, 20) |
                      UlviwQpCtxFlag(i.rd_enable, 21) | UlviwQpCtxFlag(i.snd_mark_en, 22) | UlviwQpCtxFlag(i.bind_en, 23) |
                      UlviwQpCtxFlag(i.fast_reg_en, 24) | UlviwQpCtxFlag(i.priv_mode_en, 25) | UlviwQpCtxFlag(i.iwarp_mode, 28) |
                      UlviwQpCtxFlag(i.rcv_mark_en, 29) | UlviwQpCtxFlag(i.align_hdrs, 30) | UlviwQpCtxFlag(i.rcv_no_mpa_crc, 31) |
                      (u64)(i.rcv_mark_offset & 0x1FF) << 33 | (u64)(i.snd_mark_offset & 0x1FF) << 48);
}

// Writes SQ WQE 0 (the quantum the QP keeps for connection set-up).
ulviw_status WriteSetupWqe(ulviw_sc_qp *qp, const u64 *words, u64 header, const char *label)
{
    // Bypasses the send ring: the slot is always the first quantum, no ring index moves and no
    // doorbell is rung here. A second set-up WQE overwrites the first.
    u64 *wqe = (u64 *)qp->qp_uk.sq_base;
    set_64bit_val(wqe, 0, words[0]);
    set_64bit_val(wqe, 8, words[1]);
    set_64bit_val(wqe, 16, words[2]);
    // The header goes in last because its bit 63 carries the polarity by which the engine
    // recognises a new WQE; the other three words have to be in place by then.
    set_64bit_val(wqe, 24, header | (u64)(qp->qp_uk.swqe_polarity & 1) << 63);
    ulviw_debug_buf(qp->dev, ULVIW_DEBUG_WQE, label, wqe, 32);
    return ULVIW_SUCCESS;
}

} // namespace

// Builds words 0, 3 and 7 in locals, since the QP, iWARP and TCP parts each add bits to them, and
// stores them at the end. The buffer is not cleared: words of a part that is not valid, and those
// after word 24, keep what the caller had there.
ulviw_status ulviw_sc_qp_setctx(ulviw_sc_qp *qp, u64 *qp_ctx, ulviw_qp_host_ctx_info *info)
{
    if (!qp || !qp_ctx || !info)
        return ULVIW_ERR_BAD_PTR;
    u64 w0 = (u64)(qp->qp_uk.rq_wqe_size & 3) << 8 | UlviwQpCtxFlag(qp->rcv_tph_en, 28) | UlviwQpCtxFlag(qp->xmit_tph_en, 29) |
             UlviwQpCtxFlag(qp->rq_tph_en, 30) | UlviwQpCtxFlag(qp->sq_tph_en, 31) | (u64)(info->push_idx & 0x3FF) << 32 |
             UlviwQpCtxFlag(info->push_mode_en, 47);
    // The four-bit size codes come from ulviw_sc_qp_init, which must have succeeded for this QP.
    u64 w3 = (u64)(qp->hw_rq_size & 0xF) << 8 | (u64)(qp->hw_sq_size & 0xF) << 12;
    u64 w7 = 0;
    set_64bit_val(qp_ctx, 8, qp->sq_pa);
    set_64bit_val(qp_ctx, 16, qp->rq_pa);
    // Completion queue numbers are 17 bits wide (up to 131071), send in the low half and receive
    // in the high half.
    set_64bit_val(qp_ctx, 17 * 8, (u64)(info->send_cq_num & 0x1FFFF) | (u64)(info->rcv_cq_num & 0x1FFFF) << 32);
    set_64bit_val(qp_ctx, 21 * 8, info->qp_compl_ctx);
    set_64bit_val(qp_ctx, 22 * 8,
                  (u64)qp->sq_tph_val | (u64)qp->rq_tph_val << 8 | (u64)(qp->qs_handle & 0x3FF) << 16 |
                      (u64)(qp->exception_lan_queue & 0xFFF) << 32);
    // A part is written only when its flag is set and its pointer is not null. The iWARP part
    // stays first because it assigns word 7.
    if (info->iwarp_info_valid && info->iwarp_info)
        WriteIwarp(qp, qp_ctx, *info->iwarp_info, &w0, &w7);
    if (info->tcp_info_valid && info->tcp_info)
        WriteTcp(qp_ctx, *info->tcp_info, &w0, &w3, &w7);
    set_64bit_val(qp_ctx, 0, w0);
    set_64bit_val(qp_ctx, 24, w3);
    set_64bit_val(qp_ctx, 56, w7);
    ulviw_debug_buf(qp->dev, ULVIW_DEBUG_WQE, "QP_HOST)CTX WQE", qp_ctx, ULVIW_QP_CTX_SIZE);
    return ULVIW_SUCCESS;
}

// The buffer's virtual address goes into word 0, so the STag in the upper half of word 1 has to
// name a registration that covers it.
ulviw_status ulviw_sc_send_lsmm(ulviw_sc_qp *qp, void *lsmm_buf, u32 size, u32 stag)
{
    if (!qp || !qp->qp_uk.sq_base)
        return ULVIW_ERR_BAD_PTR;
    const u64 words[3] = {(u64)(uintptr_t)lsmm_buf, (u64)size | (u64)stag << 32, 0};
    return WriteSetupWqe(qp, words, (u64)ULVIWQP_OP_RDMA_SEND << 32 | 1ull << 58 | 1ull << 59, "SEND_LSMM WQE");
}

// Same frame and header as the tagged form, but the STag half of word 1 stays 0.
ulviw_status ulviw_sc_send_lsmm_nostag(ulviw_sc_qp *qp, void *lsmm_buf, u32 size)
{
    if (!qp || !qp->qp_uk.sq_base)
        return ULVIW_ERR_BAD_PTR;
    const u64 words[3] = {(u64)(uintptr_t)lsmm_buf, (u64)size, 0};
    return WriteSetupWqe(qp, words, (u64)ULVIWQP_OP_RDMA_SEND << 32 | 1ull << 58 | 1ull << 59,
                         "SEND_LSMM_NOSTAG WQE");
}

// Sends a read or a write that carries no data: the low half of word 1, where the LSMM sends put
// their size, is 0 in both forms.
ulviw_status ulviw_sc_send_rtt(ulviw_sc_qp *qp, bool read)
{
    if (!qp || !qp->qp_uk.sq_base)
        return ULVIW_ERR_BAD_PTR;
    if (read) {
        const u64 words[3] = {0, 0xABCDull << 32, 0};
        return WriteSetupWqe(qp, words, (u64)ULVIWQP_OP_RDMA_READ << 32 | 0x1234, "RTR WQE");
    }
    const u64 words[3] = {0, 0, 0};
    return WriteSetupWqe(qp, words, (u64)ULVIWQP_OP_RDMA_WRITE << 32, "RTR WQE");
}

// Unlike the set-up WQEs this one takes a regular slot from the send ring, so it fails when the
// ring is full.
ulviw_status ulviw_sc_mr_fast_register(ulviw_sc_qp *qp, ulviw_fast_reg_stag_info *info, bool post_sq)
{
    if (!qp || !info)
        return ULVIW_ERR_BAD_PTR;
    u32 wqe_idx = 0;
    u64 *wqe = ulviw_qp_get_next_send_wqe(&qp->qp_uk, &wqe_idx, 32);
    if (!wqe)
        return ULVIW_ERR_QP_TOOMANY_WRS_POSTED;
    // The tracking array is optional. When present, it keeps the request id under the index of the
    // WQE just taken.
    if (qp->qp_uk.sq_wrtrk_array)
        qp->qp_uk.sq_wrtrk_array[wqe_idx] = info->wr_id;
    ulviw_debug(qp->dev, ULVIW_DEBUG_WQE, "%s: wr_id[%llxh] wqe_idx[%04d] location[%p]\n", __func__,
                (unsigned long long)info->wr_id, (int)wqe_idx, (void *)wqe);
    const bool va_based = info->addr_type == ULVIW_ADDR_TYPE_VA_BASED;
    // Word 0 has two meanings: the virtual address for a VA-based registration, the offset fbo for
    // the other kind.
    set_64bit_val(wqe, 0, va_based ? info->va : info->fbo);
    // The 28-bit PBL index is split: its upper 12 bits replace the low bits of the 4 KB aligned
    // address, and its lower 16 go to the top of word 2. Index 0x12345 gives 0x1 here and 0x2345
    // there.
    set_64bit_val(wqe, 8, (info->reg_addr_pa & ~0xFFFull) | ((info->first_pm_pbl_index >> 16) & 0xFFF));
    // The length keeps 48 bits, since the upper 16 of the word belong to the index.
    set_64bit_val(wqe, 16,
                  (info->total_len & ((1ull << 48) - 1)) | (u64)(info->first_pm_pbl_index & 0xFFFF) << 48);
    // Key and index together form the STag in bits 0-31: index 0x1234 with key 0x56 gives
    // 0x123456. Bit 63 is the ring's polarity, read after the slot was taken.
    const u64 header = (u64)info->stag_key | (u64)(info->stag_idx & 0xFFFFFF) << 8 |
                       (u64)ULVIWQP_OP_FAST_REGISTER << 32 | (u64)(info->chunk_size & 3) << 44 |
                       (u64)(info->page_size & 3) << 46 | (u64)(info->access_rights & 0x1F) << 48 |
                       (u64)(info->addr_type & 1) << 53 | UlviwQpCtxFlag(info->read_fence, 60) | UlviwQpCtxFlag(info->local_fence, 61) |
                       UlviwQpCtxFlag(info->signaled, 62) | (u64)(qp->qp_uk.swqe_polarity & 1) << 63;
    set_64bit_val(wqe, 24, header);
    ulviw_debug_buf(qp->dev, ULVIW_DEBUG_WQE, "FAST_REG WQE", wqe, 32);
    // With post_sq false the WQE is complete but not announced, so a caller can prepare several
    // and ring the doorbell once.
    if (post_sq)
        ulviw_qp_post_wr(&qp->qp_uk);
    return ULVIW_SUCCESS;
}
