// The control-queue engine: rings in DMA memory, their register
// programming, one command at a time on a send ring with a polled
// write-back, events drained from a receive ring, and teardown.
#include <string.h>

#include <initializer_list>

#include "ozuk_common.h"
#include "zel_adapter.h"

namespace {

// A ring's head register as the device holds it: the OS layer's failure
// when it could not be read (a head never read tells nothing of the ring).
STATUS_CODE ReadRingHead(hw_100g *hw, const ozuk_cq_ring *ring, u32 *head)
{
    return ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), ring->head, head);
}

// Programs a ring's registers. A write that does not reach the device
// leaves a ring the firmware would run from a stale head, tail, length or
// address, so it fails the programming as a base that does not read back.
s32 ProgramRing(hw_100g *hw, const ozuk_cq_ring *ring, u16 entries)
{
    const u32 writes[][2] = {{ring->head, 0},
                             {ring->tail, 0},
                             {ring->len, entries | ring->len_ena_mask},
                             {ring->bal, (u32)ring->ring_mem.pa},
                             {ring->bah, (u32)(ring->ring_mem.pa >> 32)}};
    for (const auto &[reg, value] : writes)
        if (ozuk_wr32_checked(hw, reg, value) != ZEL_SUCCESS)
            return OZUK_ERR_AQ_ERROR;
    if (ozuk_rd32(hw, ring->bal) != (u32)ring->ring_mem.pa)
        return OZUK_ERR_AQ_ERROR;
    return OZUK_SUCCESS;
}

// Frees whatever a ring holds: the slot buffers that exist, the details
// array, the buffer array and the descriptor ring.
void FreeRing(hw_100g *hw, ozuk_cq_ring *ring, u16 entries)
{
    if (ring->slot_bufs) {
        for (int i = (int)entries - 1; i >= 0; i--)
            ozuk_free_dma_mem_zkt(hw, &ring->slot_bufs[i]);
        ozuk_free(hw, ring->slot_bufs);
        ring->slot_bufs = nullptr;
    }
    ozuk_free(hw, ring->slot_details);
    ring->slot_details = nullptr;
    ozuk_free_dma_mem_zkt(hw, &ring->ring_mem);
}

// Allocates a ring's descriptors, its slot buffers (and for a send ring its
// details array). Every failure frees all of it.
s32 AllocRing(hw_100g *hw, ozuk_cq_ring *ring, u16 entries, u16 slot_size, bool send)
{
    if (!ozuk_alloc_dma_mem_zkt(hw, &ring->ring_mem, (u64)entries * sizeof(ozuk_aq_desc)))
        return OZUK_ERR_NO_MEMORY;
    ozuk_memset_zkt(ring->ring_mem.va, 0, ring->ring_mem.size, OZUK_NONDMA_TO_DMA);
    if (send) {
        ring->slot_details = static_cast<ozuk_send_details *>(ozuk_calloc(hw, entries, sizeof(ozuk_send_details)));
        if (!ring->slot_details) {
            FreeRing(hw, ring, entries);
            return OZUK_ERR_NO_MEMORY;
        }
    }
    ring->slot_bufs = static_cast<ozuk_dma_block *>(ozuk_calloc(hw, entries, sizeof(ozuk_dma_block)));
    if (!ring->slot_bufs) {
        FreeRing(hw, ring, entries);
        return OZUK_ERR_NO_MEMORY;
    }
    for (u16 i = 0; i < entries; i++) {
        if (!ozuk_alloc_dma_mem_zkt(hw, &ring->slot_bufs[i], slot_size)) {
            FreeRing(hw, ring, entries);
            return OZUK_ERR_NO_MEMORY;
        }
    }
    return OZUK_SUCCESS;
}

s32 InitSendRing(hw_100g *hw, ozuk_cq_record *cq)
{
    ozuk_cq_ring *ring = &cq->sq;
    if (ring->count)
        return OZUK_ERR_NOT_READY;
    if (!cq->sq_slots || !cq->sq_slot_size)
        return OZUK_ERR_CFG;
    ring->fill_idx = ring->clean_idx = 0;
    s32 status = AllocRing(hw, ring, cq->sq_slots, cq->sq_slot_size, true);
    if (status != OZUK_SUCCESS)
        return status;
    status = ProgramRing(hw, ring, cq->sq_slots);
    if (status != OZUK_SUCCESS) {
        FreeRing(hw, ring, cq->sq_slots);
        return status;
    }
    ring->count = cq->sq_slots;
    return OZUK_SUCCESS;
}

s32 InitReceiveRing(hw_100g *hw, ozuk_cq_record *cq)
{
    ozuk_cq_ring *ring = &cq->rq;
    if (ring->count)
        return OZUK_ERR_NOT_READY;
    if (!cq->rq_slots || !cq->rq_slot_size)
        return OZUK_ERR_CFG;
    ring->fill_idx = ring->clean_idx = 0;
    s32 status = AllocRing(hw, ring, cq->rq_slots, cq->rq_slot_size, false);
    if (status != OZUK_SUCCESS)
        return status;
    for (u16 i = 0; i < cq->rq_slots; i++)
        ozuk_arm_rq_slot(cq, i);
    status = ProgramRing(hw, ring, cq->rq_slots);
    if (status != OZUK_SUCCESS) {
        FreeRing(hw, ring, cq->rq_slots);
        return status;
    }
    // A tail never written gives the firmware no slot to post events to.
    if (ozuk_wr32_checked(hw, ring->tail, (u32)(cq->rq_slots - 1)) != ZEL_SUCCESS) {
        FreeRing(hw, ring, cq->rq_slots);
        return OZUK_ERR_AQ_ERROR;
    }
    ring->count = cq->rq_slots;
    return OZUK_SUCCESS;
}

s32 ShutdownRing(hw_100g *hw, ozuk_cq_ring *ring, ozuk_lock *lock)
{
    ozuk_acquire_lock_zkt(lock);
    if (!ring->count) {
        ozuk_release_lock_zkt(lock);
        return OZUK_ERR_NOT_READY;
    }
    if (!hw->tools_q_mode) {
        ozuk_wr32(hw, ring->head, 0);
        ozuk_wr32(hw, ring->tail, 0);
        ozuk_wr32(hw, ring->len, 0);
        ozuk_wr32(hw, ring->bal, 0);
        ozuk_wr32(hw, ring->bah, 0);
    }
    const u16 entries = ring->count;
    ring->count = 0;
    FreeRing(hw, ring, entries);
    ozuk_release_lock_zkt(lock);
    return OZUK_SUCCESS;
}

bool IsAdminBlockType(u32 type)
{
    return type == 1 || type == 4 || type == 6 || type == 7;
}

} // namespace

ozuk_aq_desc *ozuk_ring_desc(ozuk_cq_ring *ring, u16 index)
{
    return static_cast<ozuk_aq_desc *>(ring->ring_mem.va) + index;
}

void ozuk_arm_rq_slot(ozuk_cq_record *cq, u16 index)
{
    ozuk_aq_desc desc = {};
    const ozuk_dma_block &buffer = cq->rq.slot_bufs[index];
    desc.flags = OZUK_AQ_FLAG_BUF;
    if (cq->rq_slot_size > OZUK_AQ_LARGE_BUF)
        desc.flags |= OZUK_AQ_FLAG_LB;
    desc.datalen = (u16)buffer.size;
    desc.addr_high = (u32)(buffer.pa >> 32);
    desc.addr_low = (u32)buffer.pa;
    ozuk_memcpy_zkt(ozuk_ring_desc(&cq->rq, index), &desc, sizeof(desc), OZUK_NONDMA_TO_DMA);
}

s32 ozuk_cfg_sq_regs(hw_100g *hw, ozuk_cq_record *cq)
{
    return ProgramRing(hw, &cq->sq, cq->sq.count ? cq->sq.count : cq->sq_slots);
}

s32 ozuk_cfg_rq_regs(hw_100g *hw, ozuk_cq_record *cq)
{
    const u16 entries = cq->rq.count ? cq->rq.count : cq->rq_slots;
    const s32 status = ProgramRing(hw, &cq->rq, entries);
    if (status == OZUK_SUCCESS)
        ozuk_wr32(hw, cq->rq.tail, (u32)(entries - 1));
    return status;
}

s32 ozuk_init_ctrlq(hw_100g *hw, u32 type)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (type == 0 || type > 9)
        return OZUK_ERR_PARAM;
    switch (type) {
    case 1:
        ozuk_adminq_init_regs(hw);
        break;
    case 2:
        ozuk_mailbox_init_regs(hw);
        break;
    case 3:
        ozuk_sb_init_regs(hw);
        break;
    default:
        ozuk_ctl_q_init_regs(hw, type);
        break;
    }
    ozuk_cq_record *cq = ozuk_cq_of_type(hw, type);
    cq->q_kind = type;
    if (!cq->rq_slots || !cq->sq_slots || !cq->rq_slot_size || !cq->sq_slot_size)
        return OZUK_ERR_CFG;
    cq->sq_poll_limit = 100000;
    s32 status = InitSendRing(hw, cq);
    if (status != OZUK_SUCCESS)
        return status;
    status = InitReceiveRing(hw, cq);
    if (status != OZUK_SUCCESS)
        ozuk_shutdown_sq(hw, cq);
    return status;
}

s32 ozuk_init_all_ctrlq(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    s32 status = ozuk_init_ctrlq(hw, 1);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_init_check_adminq(hw);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_init_ctrlq(hw, 3);
}

s32 ozuk_create_all_ctrlq(hw_100g *hw)
{
    for (u32 index : {OZUK_CQ_ADMIN, OZUK_CQ_SIDEBAND, OZUK_CQ_MAILBOX}) {
        ozuk_init_lock_zkt(&hw->cq[index].sq_guard);
        ozuk_init_lock_zkt(&hw->cq[index].rq_guard);
    }
    return ozuk_init_all_ctrlq(hw);
}

s32 ozuk_init_check_adminq(hw_100g *hw)
{
    const s32 status = ozuk_aq_get_fw_ver(hw, nullptr);
    if (status != OZUK_SUCCESS) {
        ozuk_cq_record *cq = &hw->cq[OZUK_CQ_ADMIN];
        ozuk_shutdown_rq(hw, cq);
        ozuk_shutdown_sq(hw, cq);
    }
    return status;
}

u16 ozuk_clean_sq(hw_100g *hw, ozuk_cq_record *cq)
{
    ozuk_cq_ring *ring = &cq->sq;
    u16 clean = ring->clean_idx;
    // At most one pass over the ring, whatever the head register says.
    // A head that cannot be read reclaims nothing further.
    for (u16 steps = 0; ring->count && steps < ring->count; steps++) {
        u32 head = 0;
        if (ReadRingHead(hw, ring, &head) != ZEL_SUCCESS || head == clean)
            break;
        ozuk_debug(hw, 0x1000000, "ntc %d head %d.\n", clean, head);
        ozuk_memset_zkt(ozuk_ring_desc(ring, clean), 0, sizeof(ozuk_aq_desc), OZUK_NONDMA_TO_DMA);
        memset(&ring->slot_details[clean], 0, sizeof(ozuk_send_details));
        clean = (u16)((clean + 1) % ring->count);
    }
    ring->clean_idx = clean;
    const int free_count = (ring->clean_idx <= ring->fill_idx ? ring->count : 0) + ring->clean_idx -
                           ring->fill_idx - 1;
    return (u16)(free_count < 0 ? 0 : free_count);
}

bool ozuk_sq_done(hw_100g *hw, ozuk_cq_record *cq)
{
    // A poll that cannot be read is no completion: the wait polls again, and
    // a last poll that fails leaves the command timed out.
    u32 head = 0;
    return ReadRingHead(hw, &cq->sq, &head) == ZEL_SUCCESS && head == cq->sq.fill_idx;
}

s32 ozuk_sq_send_cmd(hw_100g *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u32 buf_size,
                     ozuk_send_details *details)
{
    ozuk_acquire_lock_zkt(&cq->sq_guard);
    const s32 status = ozuk_sq_send_cmd_nolock(hw, cq, desc, buf, (u16)buf_size, details);
    ozuk_release_lock_zkt(&cq->sq_guard);
    return status;
}

s32 ozuk_sq_send_cmd_nolock(hw_100g *hw, ozuk_cq_record *cq, ozuk_aq_desc *desc, void *buf, u16 buf_size,
                            ozuk_send_details *details)
{
    cq->sq_last_retval = 0;
    ozuk_cq_ring *ring = &cq->sq;
    if (!ring->count) {
        ozuk_debug(hw, 0x1000000, "Control Send queue not initialized.\n");
        return OZUK_ERR_AQ_EMPTY;
    }
    if (buf) {
        if (buf_size == 0)
            return OZUK_ERR_PARAM;
        if (buf_size > cq->sq_slot_size) {
            ozuk_debug(hw, 0x1000000, "Invalid buffer size for Control Send queue: %d.\n", buf_size);
            return OZUK_ERR_INVAL_SIZE;
        }
        desc->flags |= OZUK_AQ_FLAG_BUF;
        if (buf_size > OZUK_AQ_LARGE_BUF)
            desc->flags |= OZUK_AQ_FLAG_LB;
    } else {
        buf_size = 0;
    }
    // A head that cannot be read cannot show room on the ring: nothing is
    // placed, and the OS layer's failure is the answer.
    u32 head = 0;
    const STATUS_CODE read = ReadRingHead(hw, ring, &head);
    if (read != ZEL_SUCCESS)
        return (s32)read;
    if (head >= cq->sq_slots) {
        ozuk_debug(hw, 0x1000000, "head overrun at %d in the Control Send Queue ring\n", head);
        return OZUK_ERR_AQ_FULL;
    }
    const u16 slot = ring->fill_idx;
    if (details)
        ring->slot_details[slot] = *details;
    else
        memset(&ring->slot_details[slot], 0, sizeof(ozuk_send_details));
    if (ozuk_clean_sq(hw, cq) == 0) {
        ozuk_debug(hw, 0x1000000, "Error: Control Send Queue is full.\n");
        return OZUK_ERR_AQ_FULL;
    }
    ozuk_aq_desc *ring_desc = ozuk_ring_desc(ring, slot);
    ozuk_aq_desc placed = *desc;
    if (buf) {
        const ozuk_dma_block &dma = ring->slot_bufs[slot];
        ozuk_memcpy_zkt(dma.va, buf, buf_size, OZUK_NONDMA_TO_DMA);
        placed.datalen = buf_size;
        placed.addr_high = (u32)(dma.pa >> 32);
        placed.addr_low = (u32)dma.pa;
    }
    ozuk_memcpy_zkt(ring_desc, &placed, sizeof(placed), OZUK_NONDMA_TO_DMA);
    ozuk_debug(hw, 0x2000000, "ATQ: Control Send queue desc and buffer:\n");
    ozuk_debug_cq(hw, &placed, buf, buf_size);
    // A doorbell that does not reach the device leaves the command on the
    // ring unposted, where the next command's doorbell would post it after
    // its caller was told it failed: the slot is taken back, and the OS
    // layer's failure is the answer.
    const u16 next = (u16)((ring->fill_idx + 1) % ring->count);
    const STATUS_CODE rung = ozuk_wr32(hw, ring->tail, next);
    if (rung != ZEL_SUCCESS) {
        ozuk_memset_zkt(ring_desc, 0, sizeof(ozuk_aq_desc), OZUK_NONDMA_TO_DMA);
        ozuk_debug(hw, 0x1000000, "Control Send queue tail not written.\n");
        return (s32)rung;
    }
    ring->fill_idx = next;

    ozuk_aq_desc polled = {};
    bool completed = false;
    for (u32 polls = 0; polls < cq->sq_poll_limit; polls++) {
        ozuk_memcpy_zkt(&polled, ring_desc, sizeof(polled), OZUK_DMA_TO_NONDMA);
        if (ozuk_sq_done(hw, cq)) {
            completed = true;
            break;
        }
        ozuk_usec_delay(10);
    }
    if (!completed && ozuk_sq_done(hw, cq)) {
        ozuk_memcpy_zkt(&polled, ring_desc, sizeof(polled), OZUK_DMA_TO_NONDMA);
        completed = true;
    }
    s32 status = OZUK_SUCCESS;
    if (completed) {
        *desc = polled;
        if (buf) {
            if (polled.datalen > buf_size) {
                ozuk_debug(hw, 0x1000000, "Return len %d > than buf len %d\n", polled.datalen, buf_size);
                status = OZUK_ERR_AQ_ERROR;
            } else {
                ozuk_memcpy_zkt(buf, ring->slot_bufs[slot].va, polled.datalen, OZUK_DMA_TO_NONDMA);
            }
        }
        if (polled.retval)
            ozuk_debug(hw, 0x1000000, "Control Send Queue command 0x%04X completed with error 0x%X\n",
                       polled.opcode, polled.retval);
        cq->sq_last_retval = polled.retval & 0xFFu;
        if (status == OZUK_SUCCESS && (polled.retval & 0xFF))
            status = OZUK_ERR_AQ_ERROR;
    }
    ozuk_debug(hw, 0x1000000, "ATQ: desc and buffer writeback:\n");
    ozuk_debug_cq(hw, desc, buf, buf_size);
    const ozuk_send_details &kept = ring->slot_details[slot];
    if (kept.writeback_copy)
        *kept.writeback_copy = polled;
    if (!completed) {
        ozuk_debug(hw, 0x1000000, "Control Send Queue Writeback timeout.\n");
        return OZUK_ERR_AQ_TIMEOUT;
    }
    return status;
}

s32 ozuk_aq_send_cmd_sc(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_send_details *details)
{
    return ozuk_sq_send_cmd(hw, &hw->cq[OZUK_CQ_ADMIN], desc, buf, buf_size, details);
}

s32 ozuk_clean_rq_elem(hw_100g *hw, ozuk_cq_record *cq, ozuk_received_event *event, u16 *pending)
{
    ozuk_acquire_lock_zkt(&cq->rq_guard);
    memset(&event->desc, 0, sizeof(event->desc));
    ozuk_cq_ring *ring = &cq->rq;
    if (!ring->count) {
        ozuk_debug(hw, 0x1000000, "Control Receive queue not initialized.\n");
        ozuk_release_lock_zkt(&cq->rq_guard);
        return OZUK_ERR_AQ_EMPTY;
    }
    // A head that cannot be read shows no event: taking it for 0 handed out
    // a slot the firmware had not filled and moved past it. The ring stays
    // as it was, and the OS layer's failure is the answer.
    u32 read_head = 0;
    const STATUS_CODE read = ReadRingHead(hw, ring, &read_head);
    if (read != ZEL_SUCCESS) {
        if (pending)
            *pending = 0;
        ozuk_release_lock_zkt(&cq->rq_guard);
        return (s32)read;
    }
    const u16 head = (u16)(read_head & ring->head_mask);
    s32 status = OZUK_SUCCESS;
    if (head == ring->clean_idx) {
        status = OZUK_ERR_AQ_NO_WORK;
    } else {
        const u16 slot = ring->clean_idx;
        ozuk_aq_desc desc;
        ozuk_memcpy_zkt(&desc, ozuk_ring_desc(ring, slot), sizeof(desc), OZUK_DMA_TO_NONDMA);
        cq->rq_last_retval = desc.retval;
        if (desc.flags & OZUK_AQ_FLAG_ERR)
            ozuk_debug(hw, 0x1000000, "Control Receive Queue Event 0x%04X received with error 0x%X\n",
                       desc.opcode, desc.retval);
        event->desc = desc;
        event->copied_len = desc.datalen < event->buf_len ? desc.datalen : event->buf_len;
        // Never more than the slot's buffer holds.
        if (event->copied_len > cq->rq_slot_size)
            event->copied_len = cq->rq_slot_size;
        if (event->copy_buf && event->copied_len)
            ozuk_memcpy_zkt(event->copy_buf, ring->slot_bufs[slot].va, event->copied_len, OZUK_DMA_TO_NONDMA);
        ozuk_debug(hw, 0x2000000, "ARQ: desc and buffer:\n");
        ozuk_debug_cq(hw, &desc, event->copy_buf, event->copy_buf ? event->copied_len : 0);
        ozuk_arm_rq_slot(cq, slot);
        ozuk_wr32(hw, ring->tail, slot);
        ring->clean_idx = (u16)((slot + 1) % cq->rq_slots);
        ring->fill_idx = head;
    }
    if (pending) {
        const u16 now = (u16)(ozuk_rd32(hw, ring->head) & ring->head_mask);
        *pending = (u16)(now - ring->clean_idx + (now < ring->clean_idx ? ring->count : 0));
    }
    ozuk_release_lock_zkt(&cq->rq_guard);
    return status;
}

s32 ozuk_shutdown_sq(hw_100g *hw, ozuk_cq_record *cq)
{
    return ShutdownRing(hw, &cq->sq, &cq->sq_guard);
}

s32 ozuk_shutdown_rq(hw_100g *hw, ozuk_cq_record *cq)
{
    return ShutdownRing(hw, &cq->rq, &cq->rq_guard);
}

void ozuk_shutdown_ctrlq(hw_100g *hw, u32 type)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    ozuk_cq_record *cq = ozuk_cq_of_type(hw, type);
    if (!cq)
        return;
    if (IsAdminBlockType(type) && ozuk_check_sq_alive(hw, cq))
        ozuk_aq_q_shutdown(hw, cq, true);
    ozuk_shutdown_sq(hw, cq);
    ozuk_shutdown_rq(hw, cq);
}

void ozuk_shutdown_all_ctrlq(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (hw->skip_shutdown)
        return;
    ozuk_shutdown_ctrlq(hw, 1);
    ozuk_shutdown_ctrlq(hw, 3);
}

void ozuk_destroy_all_ctrlq(hw_100g *hw)
{
    ozuk_shutdown_all_ctrlq(hw);
    for (u32 index : {OZUK_CQ_ADMIN, OZUK_CQ_SIDEBAND, OZUK_CQ_MAILBOX}) {
        ozuk_destroy_lock_zkt(&hw->cq[index].sq_guard);
        ozuk_destroy_lock_zkt(&hw->cq[index].rq_guard);
    }
}

void ozuk_release_ctrlq_memory(hw_100g *hw)
{
    for (ozuk_cq_record &cq : hw->cq) {
        for (ozuk_cq_ring *ring : {&cq.sq, &cq.rq}) {
            if (!ring->count)
                continue;
            const u16 entries = ring->count;
            ring->count = 0;
            FreeRing(hw, ring, entries);
        }
    }
}

bool ozuk_check_sq_alive(hw_100g *hw, ozuk_cq_record *cq)
{
    const ozuk_cq_ring &ring = cq->sq;
    if (!ring.len || !ring.len_mask || !ring.len_ena_mask)
        return false;
    const u32 value = ozuk_rd32(hw, ring.len);
    return (value & (ring.len_mask | ring.len_ena_mask)) == (cq->sq_slots | ring.len_ena_mask);
}

s32 ozuk_aq_q_shutdown(hw_100g *hw, ozuk_cq_record *cq, bool unloading)
{
    if (hw->tools_q_mode)
        return OZUK_SUCCESS;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_Q_SHUTDOWN);
    if (unloading)
        ozuk_desc_bytes(&desc)[16] = 1;
    return ozuk_sq_send_cmd(hw, cq, &desc, nullptr, 0, nullptr);
}

bool ozuk_aq_ver_check(hw_100g *hw)
{
    if (hw->api_major > 1) {
        ozuk_warn(hw, "The driver for the device stopped because the NVM image is newer than expected. You must "
                      "install the most recent version of the network driver.\n");
        return false;
    }
    if (hw->api_major == 1 && hw->api_minor > 7) {
        ozuk_info(hw, "The driver for the device detected a newer version of the NVM image than expected. Please "
                      "install the most recent version of the network driver.\n");
    } else if (hw->api_major == 0 || hw->api_minor <= 2) {
        ozuk_info(hw, "The driver for the device detected an older version of the NVM image than expected. Please "
                      "update the NVM image.\n");
    }
    return true;
}

void ozuk_debug_cq(hw_100g *hw, const ozuk_aq_desc *desc, const void *buf, u16 len)
{
    if (!desc || !hw || !(hw->debug_mask & (0x2000000ull | 0x4000000ull)))
        return;
    ozuk_debug(hw, 0x2000000, "CQ CMD: opcode 0x%04X, flags 0x%04X, datalen 0x%04X, retval 0x%04X\n", desc->opcode,
               desc->flags, desc->datalen, desc->retval);
    ozuk_debug(hw, 0x2000000, "\tcookie (h,l) 0x%08X 0x%08X\n", desc->cookie_high, desc->cookie_low);
    ozuk_debug(hw, 0x2000000, "\tparam (0,1)  0x%08X 0x%08X\n", desc->param0, desc->param1);
    ozuk_debug(hw, 0x2000000, "\taddr (h,l)   0x%08X 0x%08X\n", desc->addr_high, desc->addr_low);
    if (buf && desc->datalen && (desc->flags & (OZUK_AQ_FLAG_RD | OZUK_AQ_FLAG_CMP | OZUK_AQ_FLAG_DD))) {
        ozuk_debug(hw, 0x4000000, "Buffer:\n");
        ozuk_debug_array(hw, 0x4000000, 16, 1, buf, desc->datalen < len ? desc->datalen : len);
    }
}
