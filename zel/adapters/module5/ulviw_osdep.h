/* What the iWARP shared code reaches the machine through: 64-bit stores and
 * loads of queue memory (device memory, one copy call each), register reads
 * and writes on the adapter handle, doorbells (4-byte copies to the mapped
 * register space), delays, the debug print, the list primitives, heap and
 * device memory, and the table of live records whose handles the engine
 * hands back. */
#ifndef ULVIW_OSDEP_H
#define ULVIW_OSDEP_H

#include "ulviw_type.h"

ZEL_API void set_64bit_val(u64 *base, u32 byte_offset, u64 value);
ZEL_API void get_64bit_val(const u64 *base, u32 byte_offset, u64 *value);
/* Where queue memory is mapped into the process: a translation from a
 * device-memory address to the process address of the same bytes (null:
 * every access goes through the access layer's copy calls). */
typedef void *(*ulviw_queue_memory_map_fn)(void *device_address, u32 length);
ZEL_API void ulviw_set_queue_memory_map(ulviw_queue_memory_map_fn map);
/* Copies of queue memory of any length, through the same path. */
ZEL_API void ulviw_write_queue_memory(void *destination, const void *source, u32 length);
ZEL_API void ulviw_read_queue_memory(void *destination, const void *source, u32 length);
/* Zeroes queue memory (the module's device-memory fill). */
ZEL_API void ulviw_zero_queue_memory(void *destination, u32 length);

ZEL_API u32 ulviw_rd32(ulviw_hw *hw, u32 reg);
ZEL_API void ulviw_wr32(ulviw_hw *hw, u32 reg, u32 value);
/* A 4-byte store to a mapped doorbell address. */
ZEL_API void ulviw_wr32_db(u32 *doorbell, u32 value);
ZEL_API void ulviw_usec_delay(u32 microseconds);

/* Formats at most 499 characters and prints them at the shared-code mask;
 * the category mask is not used. */
ZEL_API void ulviw_debug(ulviw_sc_dev *dev, u32 mask, const char *format, ...) ZEL_PRINTF(3, 4);
/* Dumps of WQEs and contexts: not printed. */
ZEL_API void ulviw_debug_buf(ulviw_sc_dev *dev, u32 mask, const char *label, const void *buffer, u32 size);

/* A circular doubly linked list with a head node. */
ZEL_API void ulviw_list_init_head(ulviw_list_head *head);
ZEL_API bool ulviw_list_is_empty(const ulviw_list_head *head);
ZEL_API void ulviw_list_add_tail(ulviw_list_head *head, ulviw_list_head *entry);
ZEL_API void ulviw_list_delete_entry(ulviw_list_head *entry);
ZEL_API ulviw_list_head *ulviw_remove_head(ulviw_list_head *head);

ZEL_API void ulviw_init_lock(ulviw_lock *lock);
ZEL_API void ulviw_acquire_lock(ulviw_lock *lock);
ZEL_API void ulviw_release_lock(ulviw_lock *lock);

/* Heap and device memory: 0, -9 when exhausted, -5 for a bad argument. */
ZEL_API ulviw_status ulviw_allocate_dma_mem(ulviw_hw *hw, ulviw_dma_mem *memory, u64 size, u32 alignment);
ZEL_API ulviw_status ulviw_free_dma_mem(ulviw_hw *hw, ulviw_dma_mem *memory);
ZEL_API ulviw_status ulviw_allocate_virt_mem(ulviw_hw *hw, ulviw_virt_mem *memory, u32 size);
ZEL_API ulviw_status ulviw_free_virt_mem(ulviw_hw *hw, ulviw_virt_mem *memory);

/* Live records. The values the engine hands back (the CQP context in a
 * control completion, the QP context in a completion, the CQ context in a
 * completion event, the contexts of asynchronous events) are handles of this
 * table, never addresses: a handle is looked up, and the record it names is
 * returned only while it is live and carries the expected signature. */
ZEL_API u64 ulviw_record_handle(void *record);
ZEL_API void *ulviw_record_lookup(u64 handle, u32 signature);
/* The handle of a record already in the table, or 0 (nothing is added). */
ZEL_API u64 ulviw_record_find_handle(const void *record);
/* The record leaves the table (its handles no longer resolve). */
ZEL_API void ulviw_record_forget(void *record);

#endif
