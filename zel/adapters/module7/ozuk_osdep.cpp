// The shared code's OS services on top of the access layer: lists, empty
// locks (one thread drives a hardware record), DMA memory records, fills and
// copies by kind, debug output at class 0x40, bit counts and the
// flow-director counter stand-ins.
#include "ozuk_osdep.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ozuk_hw.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

// An empty list is a head whose two links point at itself. Insertion, removal and the empty test
// rely on that circle and have no null checks, so a head must pass through here before its first
// use.
void ozuk_list_init_head(ozuk_list *head)
{
    head->next = head;
    head->prev = head;
}

bool ozuk_list_empty(const ozuk_list *head)
{
    return head->next == head;
}

// Links entry between two neighbours that are already adjacent. In an empty list both neighbours
// are the head itself, and the same four stores then leave head and entry pointing at each other.
void list_add(ozuk_list *entry, ozuk_list *prev, ozuk_list *next)
{
    next->prev = entry;
    entry->next = next;
    entry->prev = prev;
    prev->next = entry;
}

void insert_tail_list(ozuk_list *entry, ozuk_list *head)
{
    list_add(entry, head->prev, head);
}

// Appends at the tail, so a walk from head->next meets entries in the order they were added.
// ozuk_list_add_head gives the reverse order.
void ozuk_list_add(ozuk_list *entry, ozuk_list *head)
{
    insert_tail_list(entry, head);
}

void ozuk_list_add_head(ozuk_list *entry, ozuk_list *head)
{
    list_add(entry, head, head->next);
}

// Needs no head, because the neighbours are joined directly. The entry's links are null
// afterwards: a loop that deletes while it walks must read next beforehand, and deleting the same
// entry twice dereferences null.
void ozuk_list_del(ozuk_list *entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    entry->next = nullptr;
    entry->prev = nullptr;
}

// Moves the whole chain to new_head without touching the inner entries. With A and B queued, only
// A's prev and B's next are redirected. Whatever new_head linked before is overwritten unread, and
// old_head ends up empty and ready for reuse.
void ozuk_replace_init(ozuk_list *old_head, ozuk_list *new_head)
{
    if (ozuk_list_empty(old_head)) {
        ozuk_list_init_head(new_head);
        return;
    }
    new_head->next = old_head->next;
    new_head->next->prev = new_head;
    new_head->prev = old_head->prev;
    new_head->prev->next = new_head;
    ozuk_list_init_head(old_head);
}

void ozuk_hlist_init_head(ozuk_hlist_head *head)
{
    head->first = nullptr;
}

bool ozuk_hlist_empty(const ozuk_hlist_head *head)
{
    return head->first == nullptr;
}

// pprev holds the address of the pointer that leads to this node: head->first for the first node,
// the previous node's next for later ones. The old first node must therefore be redirected to the
// new node's next.
void ozuk_hlist_add_head(ozuk_hlist_node *node, ozuk_hlist_head *head)
{
    node->next = head->first;
    if (head->first)
        head->first->pprev = &node->next;
    head->first = node;
    node->pprev = &head->first;
}

// Writing through pprev removes a first node and an inner node the same way, without the head. The
// node's own links stay as they were, unlike after ozuk_list_del.
void ozuk_hlist_del(ozuk_hlist_node *node)
{
    *node->pprev = node->next;
    if (node->next)
        node->next->pprev = node->pprev;
}

// Acquire never waits and keeps nobody out, so the lock pairs in the callers only mark sections;
// lists under them must stay on one thread.
void ozuk_init_lock_zkt(ozuk_lock *) {}
void ozuk_acquire_lock_zkt(ozuk_lock *) {}
void ozuk_release_lock_zkt(ozuk_lock *) {}
void ozuk_destroy_lock_zkt(ozuk_lock *) {}

void *ozuk_alloc_dma_on(void *adapter, ozuk_dma_block *mem, u64 size)
{
    if (!size || !mem || !adapter)
        return nullptr;
    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(adapter, (u32)size, 4096, &physical);
    // The record is written on failure too, as null, 0 and 0, so ozuk_free_dma_on can take it
    // either way. The early return above leaves the record untouched.
    mem->va = block;
    mem->pa = block ? physical : 0;
    mem->size = block ? (u32)size : 0;
    return block;
}

void ozuk_free_dma_on(void *adapter, ozuk_dma_block *mem)
{
    if (!mem)
        return;
    if (mem->va && adapter)
        ZelFreeDeviceDmaMemory(adapter, mem->va);
    // Clearing the record makes a second call on it release nothing.
    mem->va = nullptr;
    mem->pa = 0;
    mem->size = 0;
}

void *ozuk_alloc_dma_mem_zkt(hw_100g *hw, ozuk_dma_block *mem, u64 size)
{
    return ozuk_alloc_dma_on(hw ? hw->adapter : nullptr, mem, size);
}

void ozuk_free_dma_mem_zkt(hw_100g *hw, ozuk_dma_block *mem)
{
    ozuk_free_dma_on(hw ? hw->adapter : nullptr, mem);
}

// Kind is 0 for ordinary memory and 1 for the kernel fill; another value leaves the buffer
// unchanged.
void ozuk_memset_zkt(void *buffer, u8 value, u32 length, u32 kind)
{
    if (!buffer)
        return;
    if (kind == 0)
        memset(buffer, value, length);
    else if (kind == 1)
        ZelKMemset(buffer, value, length);
}

// Kinds name the source first, while the arguments put the destination first. An unknown kind or a
// null pointer copies nothing, and the caller is not told.
void ozuk_memcpy_zkt(void *destination, const void *source, u32 length, u32 kind)
{
    if (!destination || !source)
        return;
    switch (kind) {
    case OZUK_NONDMA_TO_NONDMA:
        ZelMemoryCopy(destination, source, length);
        break;
    case OZUK_NONDMA_TO_DMA:
        ZelUtoKMemcpy(destination, source, length);
        break;
    case OZUK_DMA_TO_DMA:
        ZelKtoKMemcpy(destination, source, length);
        break;
    case OZUK_DMA_TO_NONDMA:
        ZelKtoUMemcpy(destination, source, length);
        break;
    default:
        break;
    }
}

// The destination half of the kind picks the allocator: ordinary memory for 0 and 3, DMA memory
// for 1 and 2. The caller owns the copy. A DMA copy does not belong in ozuk_free, which releases
// ordinary memory, and its physical address is not handed out.
void *ozuk_memdup(hw_100g *hw, const void *source, u32 size, u32 kind)
{
    void *copy = nullptr;
    if (kind == OZUK_NONDMA_TO_NONDMA || kind == OZUK_DMA_TO_NONDMA) {
        copy = ZelAllocateMemory(size);
    } else if (kind == OZUK_NONDMA_TO_DMA || kind == OZUK_DMA_TO_DMA) {
        u64 physical = 0;
        copy = hw && hw->adapter ? ZelAllocateDeviceDmaMemory(hw->adapter, size, 4096, &physical) : nullptr;
    }
    if (copy)
        ozuk_memcpy_zkt(copy, source, size, kind);
    return copy;
}

void *ozuk_calloc(hw_100g *, u32 count, u32 size)
{
    // The product is formed in 64 bits: 0x10000 x 0x10000 would wrap to 0 in 32 bits, but here
    // gives 0x100000000 and is refused.
    const u64 total = (u64)count * size;
    if (total == 0 || total > 0xFFFFFFFFull)
        return nullptr;
    void *memory = ZelAllocateMemory((u32)total);
    if (memory)
        memset(memory, 0, (size_t)total);
    return memory;
}

void ozuk_free(hw_100g *, void *memory)
{
    if (memory)
        ZelFreeMemory(memory);
}

void ozuk_vprint(const char *format, va_list arguments)
{
    char text[OZUK_DEBUG_TEXT];
    _ZelVPrintStringFormattedSafe(text, sizeof(text), format, arguments);
    // The finished text goes in as an argument, so a percent sign within it is not read as another
    // format.
    ZelMaskedDebugPrint(OZUK_DEBUG_MASK, "%s", text);
}

// The category is ignored: debug, info and warn lines all leave through ozuk_vprint under the same
// mask.
void ozuk_debug(hw_100g *, u64, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ozuk_vprint(format, arguments);
    va_end(arguments);
}

void ozuk_info(hw_100g *, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ozuk_vprint(format, arguments);
    va_end(arguments);
}

void ozuk_warn(hw_100g *, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ozuk_vprint(format, arguments);
    va_end(arguments);
}

void ozuk_debug_array(hw_100g *hw, u64, u32 rowsize, u32, const void *buffer, u32 length)
{
    if (!hw || !buffer || !length || !rowsize)
        return;
    const u8 *bytes = static_cast<const u8 *>(buffer);
    for (u32 row = 0; row < length; row += rowsize) {
        char line[128];
        int used = snprintf(line, sizeof(line), "0x%04X : ", row);
        // snprintf returns the length it wanted, so used can pass 128; the test then ends the row
        // before the remaining size could go negative. The prefix takes 9 characters and each byte
        // 5, so 23 bytes fit whole.
        for (u32 i = row; i < length && i < row + rowsize && used < (int)sizeof(line); i++)
            used += snprintf(line + used, sizeof(line) - used, "0x%02X ", bytes[i]);
        ZelMaskedDebugPrint(OZUK_DEBUG_MASK, "%s\n", line);
    }
}

// A null record answers 0 as well. Where 0 is also a real register value, ozuk_rd32_checked tells
// the cases apart.
u32 ozuk_rd32(hw_100g *hw, u32 reg)
{
    u32 value = 0;
    if (hw)
        ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, &value);
    return value;
}

STATUS_CODE ozuk_wr32(hw_100g *hw, u32 reg, u32 value)
{
    return ozuk_wr32_checked(hw, reg, value);
}

STATUS_CODE ozuk_wr32_checked(hw_100g *hw, u32 reg, u32 value)
{
    return hw ? ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE ozuk_rd32_checked(hw_100g *hw, u32 reg, u32 *value)
{
    return hw ? ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value) : ZEL_INVALID_PARAMETER;
}

void ozuk_usec_delay(u32 microseconds)
{
    ZelDelayMicroseconds(microseconds);
}

void ozuk_msec_delay(u32 milliseconds)
{
    ZelDelayMilliseconds(milliseconds);
}

u64 ozuk_time_stamp(void)
{
    return ZelGetTimeStamp();
}

// Whole milliseconds, rounded down: at 1000 stamps per millisecond, 2999 stamps give 2. A clock
// rate of 0 or a reading not later than since gives 0, which avoids a division by zero and an
// unsigned wrap.
u64 ozuk_elapsed_ms(u64 since)
{
    const u64 per_ms = ZelGetTimeStampsPerMillisecond();
    const u64 now = ZelGetTimeStamp();
    return per_ms && now > since ? (now - since) / per_ms : 0;
}

// Bits above the low byte are dropped first: 0x1F3 counts as 0xF3 and gives 6.
u8 ozuk_hweight8(u32 value)
{
    return (u8)__builtin_popcount(value & 0xFFu);
}

u8 ozuk_hweight32(u32 value)
{
    return (u8)__builtin_popcount(value);
}

// Reserves nothing: each call answers id 1, so the free below has nothing to give back.
s32 ozuk_alloc_fd_res_counter(hw_100g *, u16 *counter_id)
{
    if (counter_id)
        *counter_id = 1;
    return OZUK_SUCCESS;
}

s32 ozuk_free_fd_res_counter(hw_100g *, u16)
{
    return OZUK_SUCCESS;
}
