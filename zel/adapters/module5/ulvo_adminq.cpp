// The admin queue: the two rings with their registers, the send path with its
// time-out and status codes, firmware events, start-up with the version
// probes, shutdown, resume, idle and the descriptor dump.
#include "ulvo_adminq.h"

#include <string.h>

#include "ulvo_common.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"

namespace {

constexpr ulvo_adminq_regs kPfRegs = {0x80400, 0x80300, 0x80200, 0x80000, 0x80100,
                                      0x80480, 0x80380, 0x80280, 0x80080, 0x80180};
constexpr ulvo_adminq_regs kToolsRegs = {0x80440, 0x80340, 0x80240, 0x80040, 0x80140,
                                         0x804C0, 0x803C0, 0x802C0, 0x800C0, 0x801C0};
constexpr ulvo_adminq_regs kVfRegs = {0x8400, 0x6400, 0x6800, 0x7C00, 0x7800,
                                      0x7000, 0x7400, 0x8000, 0x6C00, 0x6000};

constexpr u32 kRingAlignment = 4096;
constexpr u32 kPollMicroseconds = 50;
constexpr int kVersionAsks = 10;

ulvo_aq_desc *RingDesc(ulvo_adminq_ring *ring, u16 index)
{
    return static_cast<ulvo_aq_desc *>(ring->desc_buf.va) + index;
}

ulvo_asq_cmd_details *Details(ulvo_adminq_ring *ring, u16 index)
{
    return static_cast<ulvo_asq_cmd_details *>(ring->cmd_buf.va) + index;
}

// A receive slot as the firmware expects it: an empty buffer posted.
void PostReceiveBuffer(hw_40g *hw, u16 index)
{
    ulvo_aq_desc *desc = RingDesc(&hw->arq, index);
    ulvo_dma_mem *bi = &hw->arq.bi[index];
    ulvo_aq_desc fresh;
    memset(&fresh, 0, sizeof(fresh));
    fresh.flags = ULVO_AQ_FLAG_BUF;
    if (hw->arq_buf_size > ULVO_AQ_LARGE_BUF)
        fresh.flags |= ULVO_AQ_FLAG_LB;
    fresh.datalen = (u16)bi->size;
    fresh.params.generic.addr_high = (u32)(bi->pa >> 32);
    fresh.params.generic.addr_low = (u32)bi->pa;
    ulvo_memcpy_zkt(desc, &fresh, sizeof(fresh), ULVO_NONDMA_TO_DMA);
}

bool ApiAtLeast(const hw_40g *hw, u16 major, u16 minor)
{
    return hw->api_maj_ver > major || (hw->api_maj_ver == major && hw->api_min_ver >= minor);
}

void FreeBufferArray(hw_40g *hw, ulvo_adminq_ring *ring, int allocated)
{
    for (int i = allocated - 1; i >= 0; i--)
        ulvo_free_dma_mem(hw, &ring->bi[i]);
    ulvo_free_virt_mem(hw, &ring->dma_head);
    ring->bi = nullptr;
}

s32 AllocBufs(hw_40g *hw, ulvo_adminq_ring *ring, u16 entries, u16 size, bool post)
{
    s32 status = ulvo_allocate_virt_mem(hw, &ring->dma_head, (u32)(entries * sizeof(ulvo_dma_mem)));
    if (status)
        return status;
    ring->bi = static_cast<ulvo_dma_mem *>(ring->dma_head.va);
    for (int i = 0; i < entries; i++) {
        status = ulvo_allocate_dma_mem(hw, &ring->bi[i], ULVO_DMA_MEM, size, kRingAlignment);
        if (status) {
            FreeBufferArray(hw, ring, i);
            return status;
        }
        if (post)
            PostReceiveBuffer(hw, (u16)i);
    }
    return ULVO_SUCCESS;
}

s32 ConfigRegs(hw_40g *hw, ulvo_adminq_ring *ring, u16 entries, bool receive)
{
    // A write that never reached the device leaves a ring the firmware would
    // read from elsewhere (a base high half the read-back of the low half
    // cannot see): it fails the programming as a wrong read-back does.
    bool written = true;
    const auto write = [&](u32 reg, u32 value) { written = ulvo_wr32_status(hw, reg, value) == ULVO_SUCCESS && written; };
    if (receive) {
        write(ring->len, 0);
        write(ring->bal, 0);
        write(ring->bah, 0);
    } else {
        write(ring->len, 0);
        write(ring->bah, 0);
        write(ring->bal, 0);
    }
    write(ring->head, 0);
    write(ring->tail, 0);
    write(ring->bal, (u32)ring->desc_buf.pa);
    write(ring->bah, (u32)(ring->desc_buf.pa >> 32));
    write(ring->len, entries | ULVO_AQ_LEN_ENABLE);
    if (receive)
        write(ring->tail, (u32)(entries - 1));
    if (!written || ulvo_rd32(hw, ring->bal) != (u32)ring->desc_buf.pa)
        return ULVO_ERR_ADMIN_QUEUE_ERROR;
    return ULVO_SUCCESS;
}

s32 ShutdownRing(hw_40g *hw, ulvo_adminq_ring *ring, ulvo_spinlock *lock, bool send)
{
    ulvo_acquire_spinlock_zkt(lock);
    if (ring->count == 0) {
        ulvo_release_spinlock_zkt(lock);
        return ULVO_ERR_NOT_READY;
    }
    if (!hw->tools_queue) {
        ulvo_wr32(hw, ring->head, 0);
        ulvo_wr32(hw, ring->tail, 0);
        ulvo_wr32(hw, ring->len, 0);
        ulvo_wr32(hw, ring->bal, 0);
        ulvo_wr32(hw, ring->bah, 0);
    }
    ring->count = 0;
    if (send) {
        ulvo_free_asq_bufs(hw);
        ulvo_free_adminq_asq(hw);
    } else {
        ulvo_free_arq_bufs(hw);
        ulvo_free_adminq_arq(hw);
    }
    ulvo_release_spinlock_zkt(lock);
    return ULVO_SUCCESS;
}

void DumpLine(hw_40g *hw, u32 offset, const u8 *b)
{
    ulvo_debug(hw, ULVO_DEBUG_AQ_DESC_BUFFER,
               "\t0x%04X  %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", offset,
               b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

} // namespace

const ulvo_adminq_regs *ulvo_adminq_pf_regs(void) { return &kPfRegs; }
const ulvo_adminq_regs *ulvo_adminq_tools_regs(void) { return &kToolsRegs; }
const ulvo_adminq_regs *ulvo_adminq_vf_regs(void) { return &kVfRegs; }

void ulvo_fill_default_direct_cmd_desc(ulvo_aq_desc *desc, u16 opcode)
{
    memset(desc, 0, sizeof(*desc));
    desc->opcode = opcode;
    desc->flags = ULVO_AQ_FLAG_SI;
}

void ulvo_adminq_init_regs(hw_40g *hw)
{
    const ulvo_adminq_regs *regs = &kPfRegs;
    if (hw->mac_type == ULVO_MAC_FIRST_VF || hw->mac_type == ULVO_MAC_SECOND_VF)
        regs = &kVfRegs;
    else if (hw->tools_queue)
        regs = &kToolsRegs;
    hw->asq.tail = regs->asq_tail;
    hw->asq.head = regs->asq_head;
    hw->asq.len = regs->asq_len;
    hw->asq.bal = regs->asq_bal;
    hw->asq.bah = regs->asq_bah;
    hw->arq.tail = regs->arq_tail;
    hw->arq.head = regs->arq_head;
    hw->arq.len = regs->arq_len;
    hw->arq.bal = regs->arq_bal;
    hw->arq.bah = regs->arq_bah;
}

s32 ulvo_alloc_adminq_asq_ring(hw_40g *hw)
{
    s32 status = ulvo_allocate_dma_mem(hw, &hw->asq.desc_buf, ULVO_DMA_MEM,
                                       (u64)hw->num_asq_entries * sizeof(ulvo_aq_desc), kRingAlignment);
    if (status)
        return status;
    status = ulvo_allocate_virt_mem(hw, &hw->asq.cmd_buf, (u32)(hw->num_asq_entries * sizeof(ulvo_asq_cmd_details)));
    if (status) {
        ulvo_free_dma_mem(hw, &hw->asq.desc_buf);
        return status;
    }
    return ULVO_SUCCESS;
}

s32 ulvo_alloc_adminq_arq_ring(hw_40g *hw)
{
    return ulvo_allocate_dma_mem(hw, &hw->arq.desc_buf, ULVO_DMA_MEM,
                                 (u64)hw->num_arq_entries * sizeof(ulvo_aq_desc), kRingAlignment);
}

s32 ulvo_alloc_asq_bufs(hw_40g *hw)
{
    return AllocBufs(hw, &hw->asq, hw->num_asq_entries, hw->asq_buf_size, false);
}

s32 ulvo_alloc_arq_bufs(hw_40g *hw)
{
    return AllocBufs(hw, &hw->arq, hw->num_arq_entries, hw->arq_buf_size, true);
}

void ulvo_free_asq_bufs(hw_40g *hw)
{
    FreeBufferArray(hw, &hw->asq, hw->num_asq_entries);
}

void ulvo_free_arq_bufs(hw_40g *hw)
{
    FreeBufferArray(hw, &hw->arq, hw->num_arq_entries);
}

void ulvo_free_adminq_asq(hw_40g *hw)
{
    ulvo_free_dma_mem(hw, &hw->asq.desc_buf);
    ulvo_free_virt_mem(hw, &hw->asq.cmd_buf);
}

void ulvo_free_adminq_arq(hw_40g *hw)
{
    ulvo_free_dma_mem(hw, &hw->arq.desc_buf);
}

s32 ulvo_config_asq_regs(hw_40g *hw)
{
    return ConfigRegs(hw, &hw->asq, hw->num_asq_entries, false);
}

s32 ulvo_config_arq_regs(hw_40g *hw)
{
    return ConfigRegs(hw, &hw->arq, hw->num_arq_entries, true);
}

namespace {

// The allocation, release and register steps of one ring.
struct RingSteps {
    s32 (*alloc_ring)(hw_40g *);
    s32 (*alloc_bufs)(hw_40g *);
    void (*free_bufs)(hw_40g *);
    void (*free_ring)(hw_40g *);
    s32 (*config_regs)(hw_40g *);
};
constexpr RingSteps kSendSteps = {ulvo_alloc_adminq_asq_ring, ulvo_alloc_asq_bufs, ulvo_free_asq_bufs,
                                  ulvo_free_adminq_asq, ulvo_config_asq_regs};
constexpr RingSteps kReceiveSteps = {ulvo_alloc_adminq_arq_ring, ulvo_alloc_arq_bufs, ulvo_free_arq_bufs,
                                     ulvo_free_adminq_arq, ulvo_config_arq_regs};

s32 StartRing(hw_40g *hw, ulvo_adminq_ring *ring, u16 entries, u16 buffer_size, const RingSteps *steps)
{
    if (ring->count)
        return ULVO_ERR_NOT_READY;
    if (!entries || !buffer_size)
        return ULVO_ERR_CONFIG;
    ring->next_to_use = 0;
    ring->next_to_clean = 0;
    s32 status = steps->alloc_ring(hw);
    if (status)
        return status;
    status = steps->alloc_bufs(hw);
    if (status) {
        steps->free_ring(hw);
        return status;
    }
    status = steps->config_regs(hw);
    if (status) {
        steps->free_bufs(hw);
        steps->free_ring(hw);
        return status;
    }
    ring->count = entries;
    return ULVO_SUCCESS;
}

} // namespace

s32 ulvo_init_asq(hw_40g *hw)
{
    return StartRing(hw, &hw->asq, hw->num_asq_entries, hw->asq_buf_size, &kSendSteps);
}

s32 ulvo_init_arq(hw_40g *hw)
{
    return StartRing(hw, &hw->arq, hw->num_arq_entries, hw->arq_buf_size, &kReceiveSteps);
}

s32 ulvo_shutdown_asq(hw_40g *hw)
{
    return ShutdownRing(hw, &hw->asq, &hw->asq_spinlock, true);
}

s32 ulvo_shutdown_arq(hw_40g *hw)
{
    return ShutdownRing(hw, &hw->arq, &hw->arq_spinlock, false);
}

void ulvo_set_hw_flags(hw_40g *hw)
{
    hw->flags = 0;
    const bool first = hw->mac_type == ULVO_MAC_FIRST;
    const bool second = hw->mac_type == ULVO_MAC_SECOND;
    if (second)
        hw->flags |= ULVO_HW_FLAG_AQ_SRCTL_ACCESS_ENABLE;
    if (first && ApiAtLeast(hw, 1, 7))
        hw->flags |= ULVO_HW_FLAG_802_1AD_CAPABLE;
    if ((first && ApiAtLeast(hw, 1, 7)) || (second && ApiAtLeast(hw, 1, 9)))
        hw->flags |= ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE;
    if ((first && ApiAtLeast(hw, 1, 7)) || (second && ApiAtLeast(hw, 1, 6)))
        hw->flags |= ULVO_HW_FLAG_FW_LLDP_STOPPABLE;
    if (ApiAtLeast(hw, 1, 8))
        hw->flags |= ULVO_HW_FLAG_FW_LLDP_PERSISTENT | ULVO_HW_FLAG_DROP_MODE;
    if (ApiAtLeast(hw, 1, 9))
        hw->flags |= ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED;
}

s32 ulvo_init_adminq(hw_40g *hw)
{
    if (!hw->num_arq_entries || !hw->num_asq_entries || !hw->arq_buf_size || !hw->asq_buf_size)
        return ULVO_ERR_CONFIG;
    ulvo_init_spinlock_zkt(&hw->asq_spinlock);
    ulvo_init_spinlock_zkt(&hw->arq_spinlock);
    ulvo_adminq_init_regs(hw);
    const ulvo_device_id_row *row = ulvo_find_device_id(hw->device_id);
    hw->asq_cmd_timeout = row && row->long_timeout ? ULVO_ASQ_LONG_CMD_TIMEOUT : ULVO_ASQ_CMD_TIMEOUT;

    // Only the rings this start-up started are shut again on a failure: a
    // second start-up answers -63 and leaves the running queue as it was.
    s32 status = ulvo_init_asq(hw);
    const bool send_started = status == ULVO_SUCCESS;
    if (send_started)
        status = ulvo_init_arq(hw);
    if (status == ULVO_SUCCESS) {
        for (int ask = 1;; ask++) {
            status = ulvo_aq_get_firmware_version(hw, &hw->fw_maj_ver, &hw->fw_min_ver, &hw->fw_build,
                                                  &hw->api_maj_ver, &hw->api_min_ver, nullptr);
            if (status != ULVO_ERR_ADMIN_QUEUE_TIMEOUT || ask == kVersionAsks)
                break;
            ulvo_msec_delay(100);
            ulvo_resume_aq(hw);
        }
    }
    if (status == ULVO_SUCCESS) {
        ulvo_set_hw_flags(hw);
        if (ulvo_acquire_nvm(hw, ULVO_RESOURCE_READ) == ULVO_SUCCESS) {
            u16 low = 0, high = 0, pointer = 0;
            ulvo_read_nvm_word(hw, ULVO_SR_NVM_DEV_STARTER_VERSION, &hw->nvm.version);
            ulvo_read_nvm_word(hw, ULVO_SR_NVM_EETRACK_LO, &low);
            ulvo_read_nvm_word(hw, ULVO_SR_NVM_EETRACK_HI, &high);
            hw->nvm.eetrack = (u32)high << 16 | low;
            ulvo_read_nvm_word(hw, ULVO_SR_BOOT_CONFIG_PTR, &pointer);
            ulvo_read_nvm_word(hw, (u16)(pointer + ULVO_NVM_OEM_VER_OFF), &high);
            ulvo_read_nvm_word(hw, (u16)(pointer + ULVO_NVM_OEM_VER_OFF + 1), &low);
            hw->nvm.oem_ver = (u32)high << 16 | low;
            ulvo_release_nvm(hw);
        }
        if (!hw->api_check_override && hw->api_maj_ver > 1) {
            status = ULVO_ERR_FIRMWARE_API_VERSION;
        } else {
            // Drops an NVM ownership a previous user left behind.
            ulvo_aq_release_resource(hw, ULVO_NVM_RESOURCE_ID, 0, nullptr);
            return ULVO_SUCCESS;
        }
    }
    if (send_started) {
        ulvo_shutdown_arq(hw);
        ulvo_shutdown_asq(hw);
    } else if (hw->asq.count) {
        return status; // the running queue keeps its locks
    }
    ulvo_destroy_spinlock_zkt(&hw->asq_spinlock);
    ulvo_destroy_spinlock_zkt(&hw->arq_spinlock);
    return status;
}

s32 ulvo_shutdown_adminq(hw_40g *hw)
{
    if (!hw->tools_queue && ulvo_check_asq_alive(hw))
        ulvo_aq_queue_shutdown(hw, true);
    ulvo_shutdown_asq(hw);
    ulvo_shutdown_arq(hw);
    ulvo_destroy_spinlock_zkt(&hw->asq_spinlock);
    ulvo_destroy_spinlock_zkt(&hw->arq_spinlock);
    return ULVO_SUCCESS;
}

bool ulvo_check_asq_alive(hw_40g *hw)
{
    if (!hw->asq.len)
        return false;
    return (ulvo_rd32(hw, hw->asq.len) & ULVO_AQ_LEN_ENABLE) != 0;
}

s32 ulvo_aq_queue_shutdown(hw_40g *hw, bool unloading)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_queue_shutdown);
    if (unloading)
        ulvo_desc_put32(&desc, 16, 1);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, nullptr);
}

u16 ulvo_clean_asq(hw_40g *hw)
{
    ulvo_adminq_ring *asq = &hw->asq;
    u16 ntc = asq->next_to_clean;
    // A head that cannot be read ends the cleaning: taken as head 0 it would
    // reclaim slots the firmware has not finished with.
    u32 head = 0;
    while (ulvo_rd32_status(hw, asq->head, &head) == ULVO_SUCCESS && head != ntc) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "ntc %d head %d.\n", ntc, head);
        ulvo_asq_cmd_details *details = Details(asq, ntc);
        ulvo_aq_desc *desc = RingDesc(asq, ntc);
        if (details->callback) {
            ulvo_aq_desc copy;
            ulvo_memcpy_zkt(&copy, desc, sizeof(copy), ULVO_DMA_TO_NONDMA);
            details->callback(hw, &copy);
        }
        ulvo_memset_zkt(desc, 0, sizeof(*desc), ULVO_DMA_MEM);
        ulvo_memset_zkt(details, 0, sizeof(*details), ULVO_NONDMA_MEM);
        ntc++;
        if (ntc == asq->count)
            ntc = 0;
    }
    asq->next_to_clean = ntc;
    return (u16)((asq->next_to_clean > asq->next_to_use ? 0 : asq->count) + asq->next_to_clean -
                 asq->next_to_use - 1);
}

// An unreadable head is no completion: once next_to_use has wrapped to 0 a
// failed read taken as head 0 would answer a command the firmware never saw.
bool ulvo_asq_done(hw_40g *hw)
{
    u32 head = 0;
    return ulvo_rd32_status(hw, hw->asq.head, &head) == ULVO_SUCCESS && head == hw->asq.next_to_use;
}

s32 ulvo_asq_send_command_sc(hw_40g *hw, ulvo_aq_desc *desc, void *buffer, u16 buffer_size,
                             ulvo_asq_cmd_details *cmd_details)
{
    s32 status = ULVO_SUCCESS;
    ulvo_acquire_spinlock_zkt(&hw->asq_spinlock);
    hw->asq_last_status = ULVO_AQ_RC_OK;
    ulvo_adminq_ring *asq = &hw->asq;
    if (asq->count == 0) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Admin queue not initialized.\n");
        ulvo_release_spinlock_zkt(&hw->asq_spinlock);
        return ULVO_ERR_QUEUE_EMPTY;
    }
    u32 head = 0;
    const s32 read = ulvo_rd32_status(hw, asq->head, &head);
    if (read != ULVO_SUCCESS) {
        ulvo_release_spinlock_zkt(&hw->asq_spinlock);
        return read;
    }
    if (head >= hw->num_asq_entries) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: head overrun at %d\n", head);
        ulvo_release_spinlock_zkt(&hw->asq_spinlock);
        return ULVO_ERR_ADMIN_QUEUE_FULL;
    }
    ulvo_asq_cmd_details *details = Details(asq, asq->next_to_use);
    if (cmd_details) {
        *details = *cmd_details;
        if (details->cookie) {
            desc->cookie_high = (u32)(details->cookie >> 32);
            desc->cookie_low = (u32)details->cookie;
        }
    } else {
        memset(details, 0, sizeof(*details));
    }
    desc->flags = (u16)((desc->flags & ~details->flags_dis) | details->flags_ena);

    if (buffer_size > hw->asq_buf_size) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Invalid buffer size: %d.\n", buffer_size);
        ulvo_release_spinlock_zkt(&hw->asq_spinlock);
        return ULVO_ERR_INVALID_SIZE;
    }
    if (details->postpone && !details->async) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Async flag not set along with postpone flag");
        ulvo_release_spinlock_zkt(&hw->asq_spinlock);
        return ULVO_ERR_PARAM;
    }
    if (ulvo_clean_asq(hw) == 0) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Error queue is full.\n");
        ulvo_release_spinlock_zkt(&hw->asq_spinlock);
        return ULVO_ERR_ADMIN_QUEUE_FULL;
    }

    const u16 slot = asq->next_to_use;
    ulvo_aq_desc *ring_desc = RingDesc(asq, slot);
    ulvo_dma_mem *dma_buff = &asq->bi[slot];
    ulvo_aq_desc placed = *desc;
    if (buffer && buffer_size) {
        ulvo_memcpy_zkt(dma_buff->va, buffer, buffer_size, ULVO_NONDMA_TO_DMA);
        placed.datalen = buffer_size;
        placed.params.generic.addr_high = (u32)(dma_buff->pa >> 32);
        placed.params.generic.addr_low = (u32)dma_buff->pa;
    }
    ulvo_memcpy_zkt(ring_desc, &placed, sizeof(placed), ULVO_NONDMA_TO_DMA);
    ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: desc and buffer:\n");
    ulvo_debug_aq(hw, ULVO_DEBUG_AQ, &placed, buffer, buffer_size);
    if (hw->slow_platform)
        ulvo_msec_delay(10);

    const u16 next = (u16)(slot + 1 == asq->count ? 0 : slot + 1);
    if (!details->postpone) {
        // A doorbell that did not reach the device leaves the command on the
        // ring unposted, where the next doorbell would post it after its
        // caller was told it timed out: the slot is taken back, and the OS
        // layer's failure is the answer.
        const s32 rung = ulvo_wr32_status(hw, asq->tail, next);
        if (rung != ULVO_SUCCESS) {
            ulvo_memset_zkt(ring_desc, 0, sizeof(*ring_desc), ULVO_DMA_MEM);
            ulvo_memset_zkt(details, 0, sizeof(*details), ULVO_NONDMA_MEM);
            ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Tail not written.\n");
            ulvo_release_spinlock_zkt(&hw->asq_spinlock);
            return rung;
        }
    }
    asq->next_to_use = next;

    ulvo_aq_desc polled;
    bool completed = false;
    if (!details->async && !details->postpone) {
        u32 waited = 0;
        for (;;) {
            if (ulvo_asq_done(hw))
                break;
            if (waited >= hw->asq_cmd_timeout)
                break;
            ulvo_usec_delay(kPollMicroseconds);
            waited += kPollMicroseconds;
        }
        completed = ulvo_asq_done(hw);
    }
    ulvo_memcpy_zkt(&polled, ring_desc, sizeof(polled), ULVO_DMA_TO_NONDMA);
    if (completed) {
        *desc = polled;
        if (buffer)
            ulvo_memcpy_zkt(buffer, dma_buff->va, buffer_size, ULVO_DMA_TO_NONDMA);
        const u16 retval = desc->retval;
        if (retval)
            ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Command completed with error 0x%X.\n", retval);
        const u8 code = (u8)retval;
        if (code == ULVO_AQ_RC_OK)
            status = ULVO_SUCCESS;
        else if (code == ULVO_AQ_RC_EBUSY)
            status = ULVO_ERR_NOT_READY;
        else
            status = ULVO_ERR_ADMIN_QUEUE_ERROR;
        hw->asq_last_status = code;
    }
    ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: desc and buffer writeback:\n");
    ulvo_debug_aq(hw, ULVO_DEBUG_AQ, desc, buffer, buffer_size);
    if (details->wb_desc)
        *details->wb_desc = polled;
    if (!completed && !details->async && !details->postpone) {
        if (ulvo_rd32(hw, asq->len) & ULVO_AQ_LEN_CRITICAL) {
            ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: AQ Critical error.\n");
            status = ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR;
        } else {
            ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQTX: Writeback timeout.\n");
            status = ULVO_ERR_ADMIN_QUEUE_TIMEOUT;
        }
    }
    ulvo_release_spinlock_zkt(&hw->asq_spinlock);
    return status;
}

s32 ulvo_clean_arq_element(hw_40g *hw, ulvo_arq_event_info *event, u16 *pending)
{
    s32 status = ULVO_SUCCESS;
    memset(&event->desc, 0, sizeof(event->desc));
    ulvo_acquire_spinlock_zkt(&hw->arq_spinlock);
    ulvo_adminq_ring *arq = &hw->arq;
    if (arq->count == 0) {
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQRX: Admin queue not initialized.\n");
        ulvo_release_spinlock_zkt(&hw->arq_spinlock);
        return ULVO_ERR_QUEUE_EMPTY;
    }
    u16 ntc = arq->next_to_clean;
    // A head that cannot be read is no head at 0: taken so, a slot the
    // firmware has not filled would be delivered as an event and passed.
    u32 head = 0;
    const s32 read = ulvo_rd32_status(hw, arq->head, &head);
    if (read != ULVO_SUCCESS) {
        ulvo_release_spinlock_zkt(&hw->arq_spinlock);
        return read;
    }
    const u16 ntu = (u16)(head & ULVO_ARQ_HEAD_MASK);
    if (ntu == ntc) {
        if (pending)
            *pending = 0;
        ulvo_release_spinlock_zkt(&hw->arq_spinlock);
        return ULVO_ERR_ADMIN_QUEUE_NO_WORK;
    }
    ulvo_aq_desc desc;
    ulvo_memcpy_zkt(&desc, RingDesc(arq, ntc), sizeof(desc), ULVO_DMA_TO_NONDMA);
    hw->arq_last_status = desc.retval;
    if (desc.flags & ULVO_AQ_FLAG_ERR) {
        status = ULVO_ERR_ADMIN_QUEUE_ERROR;
        ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQRX: Event received with error 0x%X.\n", hw->arq_last_status);
    }
    event->desc = desc;
    // Bounded by the slot's own buffer too: a firmware length above the
    // buffer size must not read past the DMA block.
    u16 length = desc.datalen < event->buf_len ? desc.datalen : event->buf_len;
    if (length > arq->bi[ntc].size)
        length = (u16)arq->bi[ntc].size;
    event->msg_len = length;
    if (event->msg_buf && length)
        ulvo_memcpy_zkt(event->msg_buf, arq->bi[ntc].va, length, ULVO_DMA_TO_NONDMA);
    ulvo_debug(hw, ULVO_DEBUG_AQ_DESCRIPTOR, "AQRX: desc and buffer:\n");
    ulvo_debug_aq(hw, ULVO_DEBUG_AQ, &event->desc, event->msg_buf, event->msg_len);

    PostReceiveBuffer(hw, ntc);
    // A slot whose tail write never reached the device is lost to the
    // firmware's ring: the event is still delivered, with that failure.
    const s32 posted = ulvo_wr32_status(hw, arq->tail, ntc);
    if (status == ULVO_SUCCESS)
        status = posted;
    ntc++;
    if (ntc == hw->num_arq_entries)
        ntc = 0;
    arq->next_to_clean = ntc;
    arq->next_to_use = ntu;
    if (pending)
        *pending = (u16)((ntc > ntu ? arq->count : 0) + ntu - ntc);
    ulvo_release_spinlock_zkt(&hw->arq_spinlock);
    return status;
}

s32 ulvo_resume_aq(hw_40g *hw)
{
    hw->asq.next_to_use = 0;
    hw->asq.next_to_clean = 0;
    const s32 send = ulvo_config_asq_regs(hw);
    hw->arq.next_to_use = 0;
    hw->arq.next_to_clean = 0;
    const s32 receive = ulvo_config_arq_regs(hw);
    return send != ULVO_SUCCESS ? send : receive; // the first failure is the answer
}

void ulvo_idle_aq(hw_40g *hw)
{
    ulvo_wr32(hw, hw->asq.len, 0);
    ulvo_wr32(hw, hw->arq.len, 0);
    ulvo_msec_delay(2);
}

void ulvo_debug_aq(hw_40g *hw, u32 mask, void *desc_pointer, void *buffer, u16 buffer_length)
{
    const ulvo_aq_desc *desc = static_cast<const ulvo_aq_desc *>(desc_pointer);
    if (!desc || !(mask & hw->debug_mask))
        return;
    ulvo_debug(hw, mask, "AQ CMD: opcode 0x%04X, flags 0x%04X, datalen 0x%04X, retval 0x%04X\n", desc->opcode,
               desc->flags, desc->datalen, desc->retval);
    ulvo_debug(hw, mask, "\tcookie (h,l) 0x%08X 0x%08X\n", desc->cookie_high, desc->cookie_low);
    ulvo_debug(hw, mask, "\tparam (0,1)  0x%08X 0x%08X\n", desc->params.generic.param0, desc->params.generic.param1);
    ulvo_debug(hw, mask, "\taddr (h,l)   0x%08X 0x%08X\n", desc->params.generic.addr_high,
               desc->params.generic.addr_low);
    if (!buffer || !buffer_length || !desc->datalen || !(mask & hw->debug_mask & ULVO_DEBUG_AQ_DESC_BUFFER))
        return;
    const u8 *bytes = static_cast<const u8 *>(buffer);
    const u32 length = desc->datalen < buffer_length ? desc->datalen : buffer_length;
    ulvo_debug(hw, mask, "AQ CMD Buffer:\n");
    u32 offset = 0;
    for (; length > 16 && offset < length - 16; offset += 16)
        DumpLine(hw, offset, bytes + offset);
    u8 last[16] = {};
    memcpy(last, bytes + offset, length - offset);
    DumpLine(hw, offset, last);
}
