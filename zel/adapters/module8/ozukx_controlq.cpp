// The simulator model's control-queue engine: its one admin queue on the
// simulator's register set, rings in DMA memory programmed length first
// and enabled last, a send polled every millisecond with 8-byte write-back
// details per slot, a receive whose error events still arrive, and
// teardown that always clears the registers.
#include <string.h>

#include <initializer_list>

#include "../module7/ozuk_common.h"
#include "ozukx_hw.h"
#include "zel_adapter.h"

namespace {

// A ring's head, with the OS layer's answer.
STATUS_CODE ReadSimRingHead(hw_100g_sim *hw, const ozuk_cq_ring *ring, u32 *head)
{
    return ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), ring->head, head);
}

// Head, tail, the length without the enable bit, the base, then the length
// with it; the base low is read back. A write that does not reach the
// device leaves a ring the model would run from a stale head, tail, length
// or address, so it fails the programming as a base that does not read back.
s32 SimProgramRing(hw_100g_sim *hw, const ozuk_cq_ring *ring, u16 entries)
{
    const u32 writes[][2] = {{ring->head, 0},
                             {ring->tail, 0},
                             {ring->len, entries},
                             {ring->bal, (u32)ring->ring_mem.pa},
                             {ring->bah, (u32)(ring->ring_mem.pa >> 32)},
                             {ring->len, entries | ring->len_ena_mask}};
    for (const auto &[reg, value] : writes)
        if (ozukx_wr32_checked(hw, reg, value) != ZEL_SUCCESS)
            return OZUK_ERR_AQ_ERROR;
    return ozukx_rd32(hw, ring->bal) == (u32)ring->ring_mem.pa ? OZUK_SUCCESS : OZUK_ERR_AQ_ERROR;
}

void SimClearRing(hw_100g_sim *hw, const ozuk_cq_ring *ring)
{
    for (u32 reg : {ring->head, ring->tail, ring->len, ring->bal, ring->bah})
        ozukx_wr32(hw, reg, 0);
}

s32 AllocBufs(hw_100g_sim *hw, ozuk_cq_ring *ring, u16 entries, u16 size)
{
    ring->slot_bufs = static_cast<ozuk_dma_block *>(ozukx_calloc(entries, sizeof(ozuk_dma_block)));
    if (!ring->slot_bufs)
        return OZUK_ERR_NO_MEMORY;
    for (u16 i = 0; i < entries; i++) {
        if (!ozukx_alloc_dma_mem_zkt(hw, &ring->slot_bufs[i], size))
            return OZUK_ERR_NO_MEMORY;
    }
    return OZUK_SUCCESS;
}

void FreeBufs(hw_100g_sim *hw, ozuk_cq_ring *ring, u16 entries)
{
    if (!ring->slot_bufs)
        return;
    for (u16 i = 0; i < entries; i++)
        ozukx_free_dma_mem_zkt(hw, &ring->slot_bufs[i]);
    ozukx_free(ring->slot_bufs);
    ring->slot_bufs = nullptr;
}

s32 AllocDescriptors(hw_100g_sim *hw, ozuk_cq_ring *ring, u16 entries)
{
    if (!ozukx_alloc_dma_mem_zkt(hw, &ring->ring_mem, (u64)entries * sizeof(ozuk_aq_desc)))
        return OZUK_ERR_NO_MEMORY;
    ozukx_memset_zkt(ring->ring_mem.va, 0, ring->ring_mem.size, OZUK_NONDMA_TO_DMA);
    return OZUK_SUCCESS;
}

void SetRing(ozuk_cq_ring *ring, u32 head, u32 tail, u32 len, u32 bah, u32 bal, u32 len_mask, u32 head_mask)
{
    ring->head = head;
    ring->tail = tail;
    ring->len = len;
    ring->bah = bah;
    ring->bal = bal;
    ring->len_mask = len_mask;
    ring->len_ena_mask = OZUKX_QUEUE_ENABLE;
    ring->head_mask = head_mask;
}

void DestroyLocks(ozuk_cq_record *cq)
{
    ozukx_destroy_lock_zkt(&cq->sq_guard);
    ozukx_destroy_lock_zkt(&cq->rq_guard);
}

} // namespace

void ozukx_fill_dflt_direct_cmd_desc(ozuk_aq_desc *desc, u16 opcode)
{
    ozuk_fill_dflt_direct_cmd_desc(desc, opcode);
}

void ozukx_adminq_init_regs(hw_100g_sim *hw)
{
    SetRing(&hw->aq.sq, OZUKX_SQ_HEAD, OZUKX_SQ_TAIL, OZUKX_SQ_LEN, OZUKX_SQ_BAH, OZUKX_SQ_BAL, 0x3FF, 0x3FF);
    SetRing(&hw->aq.rq, OZUKX_RQ_HEAD, OZUKX_RQ_TAIL, OZUKX_RQ_LEN, OZUKX_RQ_BAH, OZUKX_RQ_BAL, 0xFFFFFFFFu,
            0xFFFFFFFFu);
}

s32 ozukx_cfg_sq_regs(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    return SimProgramRing(hw, &cq->sq, cq->sq_slots);
}

s32 ozukx_cfg_rq_regs(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    const s32 status = SimProgramRing(hw, &cq->rq, cq->rq_slots);
    if (status != OZUK_SUCCESS)
        return status;
    // A tail never written gives the model no slot to post events to.
    return ozukx_wr32_checked(hw, cq->rq.tail, (u32)(cq->rq_slots - 1)) == ZEL_SUCCESS ? OZUK_SUCCESS
                                                                                        : OZUK_ERR_AQ_ERROR;
}

s32 ozukx_alloc_ctrlq_sq_ring(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    return AllocDescriptors(hw, &cq->sq, cq->sq_slots);
}

s32 ozukx_alloc_ctrlq_rq_ring(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    return AllocDescriptors(hw, &cq->rq, cq->rq_slots);
}

s32 ozukx_alloc_sq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    hw->aq_sq_details = static_cast<ozuk_aq_desc **>(ozukx_calloc(cq->sq_slots, sizeof(ozuk_aq_desc *)));
    if (!hw->aq_sq_details)
        return OZUK_ERR_NO_MEMORY;
    const s32 status = AllocBufs(hw, &cq->sq, cq->sq_slots, cq->sq_slot_size);
    if (status != OZUK_SUCCESS)
        ozukx_free_sq_bufs(hw, cq);
    return status;
}

s32 ozukx_alloc_rq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    const s32 status = AllocBufs(hw, &cq->rq, cq->rq_slots, cq->rq_slot_size);
    if (status != OZUK_SUCCESS) {
        ozukx_free_rq_bufs(hw, cq);
        return status;
    }
    for (u16 i = 0; i < cq->rq_slots; i++)
        ozuk_arm_rq_slot(cq, i);
    return OZUK_SUCCESS;
}

void ozukx_free_sq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    FreeBufs(hw, &cq->sq, cq->sq_slots);
    ozukx_free(hw->aq_sq_details);
    hw->aq_sq_details = nullptr;
}

void ozukx_free_rq_bufs(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    FreeBufs(hw, &cq->rq, cq->rq_slots);
}

void ozukx_free_ctrlq_sq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    ozukx_free_dma_mem_zkt(hw, &cq->sq.ring_mem);
}

void ozukx_free_ctrlq_rq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    ozukx_free_dma_mem_zkt(hw, &cq->rq.ring_mem);
}

s32 ozukx_init_sq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    if (cq->sq.count)
        return OZUK_ERR_NOT_READY;
    cq->sq.fill_idx = cq->sq.clean_idx = 0;
    s32 status = ozukx_alloc_ctrlq_sq_ring(hw, cq);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozukx_alloc_sq_bufs(hw, cq);
    if (status == OZUK_SUCCESS) {
        status = ozukx_cfg_sq_regs(hw, cq);
        if (status != OZUK_SUCCESS)
            ozukx_free_sq_bufs(hw, cq);
    }
    if (status != OZUK_SUCCESS) {
        ozukx_free_ctrlq_sq(hw, cq);
        return status;
    }
    cq->sq.count = cq->sq_slots;
    return OZUK_SUCCESS;
}

s32 ozukx_init_rq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    if (cq->rq.count)
        return OZUK_ERR_NOT_READY;
    cq->rq.fill_idx = cq->rq.clean_idx = 0;
    s32 status = ozukx_alloc_ctrlq_rq_ring(hw, cq);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozukx_alloc_rq_bufs(hw, cq);
    if (status == OZUK_SUCCESS) {
        status = ozukx_cfg_rq_regs(hw, cq);
        if (status != OZUK_SUCCESS)
            ozukx_free_rq_bufs(hw, cq);
    }
    if (status != OZUK_SUCCESS) {
        ozukx_free_ctrlq_rq(hw, cq);
        return status;
    }
    cq->rq.count = cq->rq_slots;
    return OZUK_SUCCESS;
}

s32 ozukx_init_ctrlq(hw_100g_sim *hw, u32 type)
{
    ozukx_debug(hw, 1, "%s\n", __func__);
    if (type != 1)
        return OZUK_ERR_PARAM;
    ozukx_adminq_init_regs(hw);
    ozuk_cq_record *cq = &hw->aq;
    cq->q_kind = type;
    if (!cq->rq_slots || !cq->sq_slots || !cq->rq_slot_size || !cq->sq_slot_size)
        return OZUK_ERR_CFG;
    ozukx_init_lock_zkt(&cq->sq_guard);
    ozukx_init_lock_zkt(&cq->rq_guard);
    cq->sq_poll_limit = OZUKX_SQ_POLL_LIMIT;
    s32 status = ozukx_init_sq(hw, cq);
    if (status != OZUK_SUCCESS) {
        DestroyLocks(cq);
        return status;
    }
    status = ozukx_init_rq(hw, cq);
    if (status != OZUK_SUCCESS) {
        ozukx_shutdown_sq(hw, cq);
        DestroyLocks(cq);
        return status;
    }
    for (u32 tries = 0; tries < OZUKX_VERSION_TRIES; tries++) {
        status = ozukx_aq_get_fw_ver(hw, nullptr);
        if (status != OZUK_ERR_AQ_TIMEOUT)
            break;
        ozuk_msec_delay(100);
    }
    if (status != OZUK_SUCCESS) {
        ozukx_shutdown_rq(hw, cq);
        ozukx_shutdown_sq(hw, cq);
        DestroyLocks(cq);
    }
    return status;
}

bool ozukx_check_sq_alive(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    return cq->sq.len && (ozukx_rd32(hw, cq->sq.len) & cq->sq.len_ena_mask) != 0;
}

s32 ozukx_shutdown_sq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    ozukx_acquire_lock_zkt(&cq->sq_guard);
    SimClearRing(hw, &cq->sq);
    const bool was_up = cq->sq.count != 0;
    if (was_up) {
        ozukx_free_sq_bufs(hw, cq);
        ozukx_free_ctrlq_sq(hw, cq);
        cq->sq.count = 0;
    }
    ozukx_release_lock_zkt(&cq->sq_guard);
    return was_up ? OZUK_SUCCESS : OZUK_ERR_NOT_READY;
}

s32 ozukx_shutdown_rq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    ozukx_acquire_lock_zkt(&cq->rq_guard);
    SimClearRing(hw, &cq->rq);
    const bool was_up = cq->rq.count != 0;
    if (was_up) {
        ozukx_free_rq_bufs(hw, cq);
        ozukx_free_ctrlq_rq(hw, cq);
        cq->rq.count = 0;
    }
    ozukx_release_lock_zkt(&cq->rq_guard);
    return was_up ? OZUK_SUCCESS : OZUK_ERR_NOT_READY;
}

void ozukx_shutdown_ctrlq(hw_100g_sim *hw, u32 type)
{
    ozukx_debug(hw, 1, "%s\n", __func__);
    if (type != 1)
        return;
    ozuk_cq_record *cq = &hw->aq;
    if (ozukx_check_sq_alive(hw, cq))
        ozukx_aq_q_shutdown(hw, true);
    ozukx_shutdown_sq(hw, cq);
    ozukx_shutdown_rq(hw, cq);
    DestroyLocks(cq);
}

u16 ozukx_clean_sq(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    ozuk_cq_ring *ring = &cq->sq;
    u16 clean = ring->clean_idx;
    // A head that cannot be read reclaims nothing further.
    for (u16 steps = 0; ring->count && steps < ring->count; steps++) {
        u32 head = 0;
        if (ReadSimRingHead(hw, ring, &head) != ZEL_SUCCESS || head == clean)
            break;
        ozukx_memset_zkt(ozuk_ring_desc(ring, clean), 0, sizeof(ozuk_aq_desc), OZUK_NONDMA_TO_DMA);
        hw->aq_sq_details[clean] = nullptr;
        clean = (u16)((clean + 1) % ring->count);
    }
    ring->clean_idx = clean;
    const int free_count =
        (ring->clean_idx <= ring->fill_idx ? ring->count : 0) + ring->clean_idx - ring->fill_idx - 1;
    return (u16)(free_count < 0 ? 0 : free_count);
}

bool ozukx_sq_done(hw_100g_sim *hw, ozuk_cq_record *cq)
{
    // A poll that cannot be read is no completion: the wait polls again, and
    // a wait whose polls all fail times out.
    u32 head = 0;
    return ReadSimRingHead(hw, &cq->sq, &head) == ZEL_SUCCESS && head == cq->sq.fill_idx;
}

void ozukx_debug_cq(hw_100g_sim *hw, u64 category, const ozuk_aq_desc *desc, const void *, u16)
{
    if (!desc)
        return;
    ozukx_debug(hw, category, "CQ CMD: opcode 0x%04X, flags 0x%04X, datalen 0x%04X, retval 0x%04X\n", desc->opcode,
                desc->flags, desc->datalen, desc->retval);
    ozukx_debug(hw, category, "\tcookie (h,l) 0x%08X 0x%08X\n", desc->cookie_high, desc->cookie_low);
    ozukx_debug(hw, category, "\tparam (0,1)  0x%08X 0x%08X\n", desc->param0, desc->param1);
    ozukx_debug(hw, category, "\taddr (h,l)   0x%08X 0x%08X\n", desc->addr_high, desc->addr_low);
}

namespace {

s32 SendLocked(hw_100g_sim *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u16 buf_size,
               ozuk_aq_desc *writeback)
{
    cq->sq_last_retval = 0;
    ozuk_cq_ring *ring = &cq->sq;
    if (!ring->count) {
        ozukx_debug(hw, 0x1000000, "Control Send queue not initialized.\n");
        return OZUK_ERR_AQ_EMPTY;
    }
    if ((buf_size && !buf) || (buf && !buf_size))
        return OZUK_ERR_PARAM;
    if (buf) {
        if (buf_size > cq->sq_slot_size) {
            ozukx_debug(hw, 0x1000000, "Invalid buffer size for Control Send queue: %d.\n", buf_size);
            return OZUK_ERR_INVAL_SIZE;
        }
        desc->flags |= OZUK_AQ_FLAG_BUF;
        if (buf_size > OZUK_AQ_LARGE_BUF)
            desc->flags |= OZUK_AQ_FLAG_LB;
    }
    // A head that cannot be read cannot show room on the ring: nothing is
    // placed, and the OS layer's failure is the answer.
    u32 head = 0;
    const STATUS_CODE read = ReadSimRingHead(hw, ring, &head);
    if (read != ZEL_SUCCESS)
        return (s32)read;
    if (head >= cq->sq_slots) {
        ozukx_debug(hw, 0x1000000, "head overrun at %d in the Control Send Queue ring\n", head);
        return OZUK_ERR_AQ_EMPTY;
    }
    const u16 slot = ring->fill_idx;
    hw->aq_sq_details[slot] = writeback;
    if (ozukx_clean_sq(hw, cq) == 0) {
        ozukx_debug(hw, 0x1000000, "Error: Control Send Queue is full.\n");
        return OZUK_ERR_AQ_FULL;
    }
    ozuk_aq_desc *ring_desc = ozuk_ring_desc(ring, slot);
    ozuk_aq_desc placed = *desc;
    if (buf) {
        const ozuk_dma_block &dma = ring->slot_bufs[slot];
        ozukx_memcpy_zkt(dma.va, buf, buf_size, OZUK_NONDMA_TO_DMA);
        placed.datalen = buf_size;
        placed.addr_high = (u32)(dma.pa >> 32);
        placed.addr_low = (u32)dma.pa;
    }
    ozukx_memcpy_zkt(ring_desc, &placed, sizeof(placed), OZUK_NONDMA_TO_DMA);
    ozukx_debug(hw, 0x2000000, "ATQ: Control Send queue desc and buffer:\n");
    ozukx_debug_cq(hw, 0x2000000, &placed, buf, buf_size);
    // A doorbell that does not reach the model leaves the command on the
    // ring unposted, where the next command's doorbell would post it after
    // its caller was told it timed out: the slot is taken back, and the OS
    // layer's failure is the answer.
    const u16 next = (u16)((ring->fill_idx + 1) % ring->count);
    const STATUS_CODE rung = ozukx_wr32_checked(hw, ring->tail, next);
    if (rung != ZEL_SUCCESS) {
        ozukx_memset_zkt(ring_desc, 0, sizeof(ozuk_aq_desc), OZUK_NONDMA_TO_DMA);
        hw->aq_sq_details[slot] = nullptr;
        ozukx_debug(hw, 0x1000000, "Control Send queue tail not written.\n");
        return (s32)rung;
    }
    ring->fill_idx = next;

    ozuk_aq_desc polled = {};
    bool completed = false;
    for (u32 polls = 0; polls < cq->sq_poll_limit; polls++) {
        ozukx_memcpy_zkt(&polled, ring_desc, sizeof(polled), OZUK_DMA_TO_NONDMA);
        if (ozukx_sq_done(hw, cq)) {
            completed = true;
            break;
        }
        ozuk_msec_delay(1);
    }
    s32 status = OZUK_SUCCESS;
    if (completed) {
        *desc = polled;
        if (buf)
            ozukx_memcpy_zkt(buf, ring->slot_bufs[slot].va, buf_size, OZUK_DMA_TO_NONDMA);
        if (polled.retval)
            ozukx_debug(hw, 0x1000000, "Control Send Queue command completed with error 0x%x\n", polled.retval);
        cq->sq_last_retval = polled.retval & 0xFFu;
        if (cq->sq_last_retval)
            status = OZUK_ERR_AQ_ERROR;
    }
    ozukx_debug(hw, 0x1000000, "ATQ: desc and buffer writeback:\n");
    ozukx_debug_cq(hw, 0x1000000, desc, buf, buf_size);
    if (hw->aq_sq_details[slot])
        *hw->aq_sq_details[slot] = polled;
    if (!completed) {
        ozukx_debug(hw, 0x1000000, "Control Send Queue Writeback timeout.\n");
        return OZUK_ERR_AQ_TIMEOUT;
    }
    return status;
}

} // namespace

s32 ozukx_sq_send_command(hw_100g_sim *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u16 buf_size,
                          ozuk_aq_desc *writeback)
{
    ozukx_acquire_lock_zkt(&cq->sq_guard);
    const s32 status = SendLocked(hw, cq, desc, buf, buf_size, writeback);
    ozukx_release_lock_zkt(&cq->sq_guard);
    return status;
}

s32 ozukx_aq_send_command(hw_100g_sim *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_aq_desc *writeback)
{
    return ozukx_sq_send_command(hw, &hw->aq, desc, buf, (u16)buf_size, writeback);
}

s32 ozukx_clean_rq_element(hw_100g_sim *hw, ozuk_cq_record *cq, ozuk_received_event *event, u16 *pending)
{
    ozukx_acquire_lock_zkt(&cq->rq_guard);
    memset(&event->desc, 0, sizeof(event->desc));
    ozuk_cq_ring *ring = &cq->rq;
    if (!ring->count) {
        ozukx_debug(hw, 0x1000000, "Control Receive queue not initialized.\n");
        ozukx_release_lock_zkt(&cq->rq_guard);
        return OZUK_ERR_AQ_EMPTY;
    }
    // A head that cannot be read shows no event: taking it for 0 handed out
    // a slot the firmware had not filled and moved past it. The ring stays
    // as it was, and the OS layer's failure is the answer.
    u32 head = 0;
    const STATUS_CODE read = ReadSimRingHead(hw, ring, &head);
    if (read != ZEL_SUCCESS) {
        if (pending)
            *pending = 0;
        ozukx_release_lock_zkt(&cq->rq_guard);
        return (s32)read;
    }
    head &= ring->head_mask;
    s32 status = OZUK_SUCCESS;
    if (head == ring->clean_idx) {
        status = OZUK_ERR_AQ_NO_WORK;
    } else {
        const u16 slot = ring->clean_idx;
        ozuk_aq_desc desc;
        ozukx_memcpy_zkt(&desc, ozuk_ring_desc(ring, slot), sizeof(desc), OZUK_DMA_TO_NONDMA);
        if (desc.flags & OZUK_AQ_FLAG_ERR) {
            ozukx_debug(hw, 0x1000000, "Control Receive Queue Event received with error 0x%x\n", desc.retval);
            cq->rq_last_retval = desc.retval;
            status = OZUK_ERR_AQ_ERROR;
        }
        event->desc = desc;
        u16 copied = desc.datalen < event->buf_len ? desc.datalen : event->buf_len;
        if (copied > cq->rq_slot_size)
            copied = cq->rq_slot_size;
        event->copied_len = copied;
        if (event->copy_buf && copied)
            ozukx_memcpy_zkt(event->copy_buf, ring->slot_bufs[slot].va, copied, OZUK_DMA_TO_NONDMA);
        ozukx_debug(hw, 0x2000000, "ARQ: desc and buffer:\n");
        ozukx_debug_cq(hw, 0x2000000, &desc, event->copy_buf, copied);
        ozuk_arm_rq_slot(cq, slot);
        ozukx_wr32(hw, ring->tail, slot);
        ring->clean_idx = (u16)((slot + 1) % cq->rq_slots);
        ring->fill_idx = (u16)head;
    }
    if (pending) {
        const u32 now = ozukx_rd32(hw, ring->head) & ring->head_mask;
        *pending = (u16)(now - ring->clean_idx + (now < ring->clean_idx ? ring->count : 0));
    }
    ozukx_release_lock_zkt(&cq->rq_guard);
    return status;
}
