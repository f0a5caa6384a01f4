/* The simulator model's shared-code OS services: the lists, locks, fills
 * and copies of the full shared code under their own names, DMA memory and
 * register access on the simulator record's adapter, waits and debug
 * output at class 0x40. */
#ifndef ZEL_MODULE8_OZUKX_OSDEP_H
#define ZEL_MODULE8_OZUKX_OSDEP_H

#include "../module7/ozuk_osdep.h"

struct hw_100g_sim;

inline void ozukx_list_init_head(ozuk_list *head) { ozuk_list_init_head(head); }
inline bool ozukx_list_empty(const ozuk_list *head) { return ozuk_list_empty(head); }
inline void ozukx_list_add(ozuk_list *entry, ozuk_list *head) { ozuk_list_add(entry, head); }
inline void ozukx_list_del(ozuk_list *entry) { ozuk_list_del(entry); }
inline void ozukx_hlist_init_head(ozuk_hlist_head *head) { ozuk_hlist_init_head(head); }
inline bool ozukx_hlist_empty(const ozuk_hlist_head *head) { return ozuk_hlist_empty(head); }
inline void ozukx_hlist_add_head(ozuk_hlist_node *node, ozuk_hlist_head *head) { ozuk_hlist_add_head(node, head); }
inline void ozukx_hlist_del(ozuk_hlist_node *node) { ozuk_hlist_del(node); }
inline void ozukx_init_lock_zkt(ozuk_lock *lock) { ozuk_init_lock_zkt(lock); }
inline void ozukx_acquire_lock_zkt(ozuk_lock *lock) { ozuk_acquire_lock_zkt(lock); }
inline void ozukx_release_lock_zkt(ozuk_lock *lock) { ozuk_release_lock_zkt(lock); }
inline void ozukx_destroy_lock_zkt(ozuk_lock *lock) { ozuk_destroy_lock_zkt(lock); }
inline void ozukx_memset_zkt(void *buffer, u8 value, u32 length, u32 kind) { ozuk_memset_zkt(buffer, value, length, kind); }
inline void ozukx_memcpy_zkt(void *destination, const void *source, u32 length, u32 kind)
{
    ozuk_memcpy_zkt(destination, source, length, kind);
}

void *ozukx_alloc_dma_mem_zkt(hw_100g_sim *hw, ozuk_dma_block *mem, u64 size);
void ozukx_free_dma_mem_zkt(hw_100g_sim *hw, ozuk_dma_block *mem);
void *ozukx_memdup(hw_100g_sim *hw, const void *source, u32 size, u32 kind);
void *ozukx_calloc(u32 count, u32 size);
void ozukx_free(void *memory);
void ozukx_debug(hw_100g_sim *hw, u64 category, const char *format, ...) __attribute__((format(printf, 3, 4)));
void ozukx_info(hw_100g_sim *hw, const char *format, ...) __attribute__((format(printf, 2, 3)));
u32 ozukx_rd32(hw_100g_sim *hw, u32 reg);
/* The read with the OS layer's status, for the steps a failed read spoils. */
STATUS_CODE ozukx_rd32_checked(hw_100g_sim *hw, u32 reg, u32 *value);
void ozukx_wr32(hw_100g_sim *hw, u32 reg, u32 value);
/* The write with the OS layer's status, for the steps a lost write spoils. */
STATUS_CODE ozukx_wr32_checked(hw_100g_sim *hw, u32 reg, u32 value);

#endif
