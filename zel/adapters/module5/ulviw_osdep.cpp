// The iWARP shared code's OS services: queue-memory stores and loads through
// the access layer's device-memory copies (or a process mapping of the same
// memory), registers on the adapter handle, doorbells, delays, the debug
// print, lists, heap and device memory, and the live-record table.
#include "ulviw_osdep.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

ulviw_queue_memory_map_fn g_queue_memory_map = nullptr;

} // namespace

void ulviw_set_queue_memory_map(ulviw_queue_memory_map_fn map)
{
    g_queue_memory_map = map;
}

void ulviw_write_queue_memory(void *destination, const void *source, u32 length)
{
    if (g_queue_memory_map) {
        if (void *mapped = g_queue_memory_map(destination, length)) {
            memcpy(mapped, source, length);
            return;
        }
    }
    ulvo_memcpy_zkt(destination, source, length, ULVO_NONDMA_TO_DMA);
}

void ulviw_read_queue_memory(void *destination, const void *source, u32 length)
{
    if (g_queue_memory_map) {
        if (void *mapped = g_queue_memory_map(const_cast<void *>(source), length)) {
            memcpy(destination, mapped, length);
            return;
        }
    }
    if (!ulvo_memcpy_zkt(destination, source, length, ULVO_DMA_TO_NONDMA))
        memset(destination, 0, length);
}

void ulviw_zero_queue_memory(void *destination, u32 length)
{
    if (g_queue_memory_map) {
        if (void *mapped = g_queue_memory_map(destination, length)) {
            memset(mapped, 0, length);
            return;
        }
    }
    ulvo_memset_zkt(destination, 0, length, ULVO_DMA_MEM);
}

void set_64bit_val(u64 *base, u32 byte_offset, u64 value)
{
    ulviw_write_queue_memory((u8 *)base + byte_offset, &value, 8);
}

void get_64bit_val(const u64 *base, u32 byte_offset, u64 *value)
{
    ulviw_read_queue_memory(value, (const u8 *)base + byte_offset, 8);
}

u32 ulviw_rd32(ulviw_hw *hw, u32 reg)
{
    return _ZelReadMacReg(hw->back, reg);
}

void ulviw_wr32(ulviw_hw *hw, u32 reg, u32 value)
{
    ZelWriteMacRegister32(hw->back, reg, value);
}

void ulviw_wr32_db(u32 *doorbell, u32 value)
{
    if (doorbell)
        ZelUtoKMemcpy(doorbell, &value, 4);
}

void ulviw_usec_delay(u32 microseconds)
{
    ZelDelayMicroseconds(microseconds);
}

void ulviw_debug(ulviw_sc_dev *, u32, const char *format, ...)
{
    char text[500];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s", text);
}

void ulviw_debug_buf(ulviw_sc_dev *, u32, const char *, const void *, u32) {}

void ulviw_list_init_head(ulviw_list_head *head)
{
    head->next = head;
    head->prev = head;
}

bool ulviw_list_is_empty(const ulviw_list_head *head)
{
    return head->next == head;
}

void ulviw_list_add_tail(ulviw_list_head *head, ulviw_list_head *entry)
{
    entry->prev = head->prev;
    entry->next = head;
    head->prev->next = entry;
    head->prev = entry;
}

void ulviw_list_delete_entry(ulviw_list_head *entry)
{
    if (entry->next && entry->prev) {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
    }
    entry->next = nullptr;
    entry->prev = nullptr;
}

ulviw_list_head *ulviw_remove_head(ulviw_list_head *head)
{
    if (ulviw_list_is_empty(head))
        return nullptr;
    ulviw_list_head *first = head->next;
    ulviw_list_delete_entry(first);
    return first;
}

// One thread drives an adapter's engine at a time: nothing to lock.
void ulviw_init_lock(ulviw_lock *) {}
void ulviw_acquire_lock(ulviw_lock *) {}
void ulviw_release_lock(ulviw_lock *) {}

namespace {

// The module's status of a memory hook as the iWARP code reports it.
ulviw_status MemoryStatus(s32 status)
{
    return status == ULVO_SUCCESS ? ULVIW_SUCCESS
           : status == ULVO_ERR_NO_MEMORY ? ULVIW_ERR_NO_MEMORY
                                          : ULVIW_ERR_PARAM;
}

} // namespace

ulviw_status ulviw_allocate_dma_mem(ulviw_hw *hw, ulviw_dma_mem *memory, u64 size, u32 alignment)
{
    return MemoryStatus(ulvo_allocate_dma_on(hw ? hw->back : nullptr, memory, size, alignment));
}

ulviw_status ulviw_free_dma_mem(ulviw_hw *hw, ulviw_dma_mem *memory)
{
    if (memory && !memory->va)
        return hw && hw->back ? ULVIW_SUCCESS : ULVIW_ERR_PARAM;
    return MemoryStatus(ulvo_free_dma_on(hw ? hw->back : nullptr, memory));
}

ulviw_status ulviw_allocate_virt_mem(ulviw_hw *hw, ulviw_virt_mem *memory, u32 size)
{
    return MemoryStatus(ulvo_allocate_virt_on(hw ? hw->back : nullptr, memory, size));
}

ulviw_status ulviw_free_virt_mem(ulviw_hw *hw, ulviw_virt_mem *memory)
{
    return MemoryStatus(ulvo_free_virt_on(hw ? hw->back : nullptr, memory));
}

namespace {

// A handle is (generation << 24) | (slot + 1): never 0, below 2^62, and a
// slot reused for another record gets another generation.
struct LiveRecords {
    struct Slot {
        void *record = nullptr;
        u32 generation = 0;
    };
    std::mutex mutex;
    std::vector<Slot> slots;
    std::vector<u32> free_slots;
    std::unordered_map<void *, u64> handles;
};

LiveRecords &Records()
{
    static LiveRecords records;
    return records;
}

constexpr u64 kSlotBits = 24;
constexpr u64 kSlotMask = (1ull << kSlotBits) - 1;
constexpr u32 kGenerationMask = 0x3FFFFFFFu;

} // namespace

u64 ulviw_record_handle(void *record)
{
    if (!record)
        return 0;
    LiveRecords &live = Records();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto known = live.handles.find(record);
    if (known != live.handles.end())
        return known->second;
    u32 slot;
    if (!live.free_slots.empty()) {
        slot = live.free_slots.back();
        live.free_slots.pop_back();
    } else {
        if (live.slots.size() >= kSlotMask)
            return 0;
        slot = (u32)live.slots.size();
        live.slots.emplace_back();
    }
    LiveRecords::Slot &entry = live.slots[slot];
    entry.record = record;
    entry.generation = ((entry.generation + 1) & kGenerationMask) ? (entry.generation + 1) & kGenerationMask : 1;
    const u64 handle = ((u64)entry.generation << kSlotBits) | (slot + 1);
    live.handles[record] = handle;
    return handle;
}

void *ulviw_record_lookup(u64 handle, u32 signature)
{
    const u64 slot_plus_one = handle & kSlotMask;
    if (!slot_plus_one || (handle >> kSlotBits) > kGenerationMask)
        return nullptr;
    LiveRecords &live = Records();
    std::lock_guard<std::mutex> lock(live.mutex);
    if (slot_plus_one > live.slots.size())
        return nullptr;
    const LiveRecords::Slot &entry = live.slots[slot_plus_one - 1];
    if (!entry.record || entry.generation != (u32)(handle >> kSlotBits))
        return nullptr;
    u32 stored;
    memcpy(&stored, entry.record, sizeof(stored));
    return stored == signature ? entry.record : nullptr;
}

u64 ulviw_record_find_handle(const void *record)
{
    LiveRecords &live = Records();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto known = live.handles.find(const_cast<void *>(record));
    return known == live.handles.end() ? 0 : known->second;
}

void ulviw_record_forget(void *record)
{
    if (!record)
        return;
    LiveRecords &live = Records();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto known = live.handles.find(record);
    if (known == live.handles.end())
        return;
    const u32 slot = (u32)((known->second & kSlotMask) - 1);
    live.slots[slot].record = nullptr;
    live.free_slots.push_back(slot);
    live.handles.erase(known);
}
