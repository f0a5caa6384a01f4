/* The services the shared driver code is written against: doubly linked and
 * single-headed lists, empty locks, DMA memory records, fills and copies by
 * kind, debug output at class 0x40 and bit counts. */
#ifndef ZEL_MODULE7_OZUK_OSDEP_H
#define ZEL_MODULE7_OZUK_OSDEP_H

#include <stdarg.h>

#include "zel_types.h"

struct hw_100g;

struct ozuk_list {
    ozuk_list *next;
    ozuk_list *prev;
};
struct ozuk_hlist_node {
    ozuk_hlist_node *next;
    ozuk_hlist_node **pprev;
};
struct ozuk_hlist_head {
    ozuk_hlist_node *first;
};
struct ozuk_dma_block {
    void *va;
    u64 pa;
    u32 size;
};
struct ozuk_lock {
    u8 unused;
};

#define OZUK_DEBUG_MASK 0x40u
#define OZUK_DEBUG_TEXT 500u

/* Copy kinds. */
#define OZUK_NONDMA_TO_NONDMA 0u
#define OZUK_NONDMA_TO_DMA 1u
#define OZUK_DMA_TO_DMA 2u
#define OZUK_DMA_TO_NONDMA 3u

void ozuk_list_init_head(ozuk_list *head);
bool ozuk_list_empty(const ozuk_list *head);
void ozuk_list_add(ozuk_list *entry, ozuk_list *head);
void ozuk_list_add_head(ozuk_list *entry, ozuk_list *head);
void ozuk_list_del(ozuk_list *entry);
void ozuk_replace_init(ozuk_list *old_head, ozuk_list *new_head);
void list_add(ozuk_list *entry, ozuk_list *prev, ozuk_list *next);
void insert_tail_list(ozuk_list *entry, ozuk_list *head);
void ozuk_hlist_init_head(ozuk_hlist_head *head);
bool ozuk_hlist_empty(const ozuk_hlist_head *head);
void ozuk_hlist_add_head(ozuk_hlist_node *node, ozuk_hlist_head *head);
void ozuk_hlist_del(ozuk_hlist_node *node);

void ozuk_init_lock_zkt(ozuk_lock *lock);
void ozuk_acquire_lock_zkt(ozuk_lock *lock);
void ozuk_release_lock_zkt(ozuk_lock *lock);
void ozuk_destroy_lock_zkt(ozuk_lock *lock);

/* DMA memory of an adapter (the access layer's handle). */
void *ozuk_alloc_dma_on(void *adapter, ozuk_dma_block *mem, u64 size);
void ozuk_free_dma_on(void *adapter, ozuk_dma_block *mem);
void *ozuk_alloc_dma_mem_zkt(hw_100g *hw, ozuk_dma_block *mem, u64 size);
void ozuk_free_dma_mem_zkt(hw_100g *hw, ozuk_dma_block *mem);
void ozuk_memset_zkt(void *buffer, u8 value, u32 length, u32 kind);
void ozuk_memcpy_zkt(void *destination, const void *source, u32 length, u32 kind);
void *ozuk_memdup(hw_100g *hw, const void *source, u32 size, u32 kind);
/* Zeroed ordinary memory of count x size bytes (null when the product
 * overflows 32 bits or nothing is left), and its release. */
void *ozuk_calloc(hw_100g *hw, u32 count, u32 size);
void ozuk_free(hw_100g *hw, void *memory);

/* One line of shared-code output at class 0x40. */
void ozuk_vprint(const char *format, va_list arguments);
void ozuk_debug(hw_100g *hw, u64 category, const char *format, ...) __attribute__((format(printf, 3, 4)));
void ozuk_info(hw_100g *hw, const char *format, ...) __attribute__((format(printf, 2, 3)));
void ozuk_warn(hw_100g *hw, const char *format, ...) __attribute__((format(printf, 2, 3)));
void ozuk_debug_array(hw_100g *hw, u64 category, u32 rowsize, u32 groupsize, const void *buffer, u32 length);

/* Register access on the record's adapter (a failed read answers 0) and waits. */
u32 ozuk_rd32(hw_100g *hw, u32 reg);
/* The write; its status is there for a caller that a lost write spoils. */
STATUS_CODE ozuk_wr32(hw_100g *hw, u32 reg, u32 value);
/* The write with the OS layer's status, for the steps a lost write spoils. */
STATUS_CODE ozuk_wr32_checked(hw_100g *hw, u32 reg, u32 value);
/* The read with the OS layer's status, for the steps a value never read spoils. */
STATUS_CODE ozuk_rd32_checked(hw_100g *hw, u32 reg, u32 *value);
void ozuk_usec_delay(u32 microseconds);
void ozuk_msec_delay(u32 milliseconds);
/* Milliseconds of the OS layer's clock since an earlier reading of it. */
u64 ozuk_time_stamp(void);
u64 ozuk_elapsed_ms(u64 since);

u8 ozuk_hweight8(u32 value);
u8 ozuk_hweight32(u32 value);

s32 ozuk_alloc_fd_res_counter(hw_100g *hw, u16 *counter_id);
s32 ozuk_free_fd_res_counter(hw_100g *hw, u16 counter_id);

#endif
