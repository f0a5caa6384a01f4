/* The OS services the 40-gigabit shared code is written against: register
 * access through the adapter handle, delays, locks, memory fill and copy,
 * heap and DMA memory records and the debug print. */
#ifndef ULVO_OSDEP_H
#define ULVO_OSDEP_H

#include "ulvo_hw.h"

ZEL_API u32 ulvo_rd32(hw_40g *hw, u32 reg);
ZEL_API void ulvo_wr32(hw_40g *hw, u32 reg, u32 value);
/* The same read answering whether the OS layer made it: ULVO_SUCCESS, or the
 * access layer's failing status as an s32 (apart from the ULVO_ERR_ codes).
 * A failed read leaves the value as it was. */
ZEL_API s32 ulvo_rd32_status(hw_40g *hw, u32 reg, u32 *value);
/* The write answering whether the OS layer made it, as ulvo_rd32_status. */
ZEL_API s32 ulvo_wr32_status(hw_40g *hw, u32 reg, u32 value);
ZEL_API void ulvo_usec_delay(u32 microseconds);
ZEL_API void ulvo_msec_delay(u32 milliseconds);

ZEL_API void ulvo_init_spinlock_zkt(ulvo_spinlock *lock);
ZEL_API void ulvo_acquire_spinlock_zkt(ulvo_spinlock *lock);
ZEL_API void ulvo_release_spinlock_zkt(ulvo_spinlock *lock);
ZEL_API void ulvo_destroy_spinlock_zkt(ulvo_spinlock *lock);

/* kind: 0 plain memory, 1 DMA memory. */
#define ULVO_NONDMA_MEM 0
#define ULVO_DMA_MEM 1
ZEL_API void ulvo_memset_zkt(void *buffer, u8 value, u32 length, u32 kind);
/* direction: 0 plain, 1 into DMA memory, 2 DMA to DMA, 3 out of DMA memory. */
#define ULVO_NONDMA_TO_NONDMA 0
#define ULVO_NONDMA_TO_DMA 1
#define ULVO_DMA_TO_DMA 2
#define ULVO_DMA_TO_NONDMA 3
ZEL_API void *ulvo_memcpy_zkt(void *destination, const void *source, u32 length, u32 direction);

/* Device and heap memory on an adapter handle (the records' hooks and the
 * iWARP code's share them). */
ZEL_API s32 ulvo_allocate_dma_on(ADAPTER_HANDLE handle, ulvo_dma_mem *memory, u64 size, u32 alignment);
ZEL_API s32 ulvo_free_dma_on(ADAPTER_HANDLE handle, ulvo_dma_mem *memory);
ZEL_API s32 ulvo_allocate_virt_on(ADAPTER_HANDLE handle, ulvo_virt_mem *memory, u32 size);
ZEL_API s32 ulvo_free_virt_on(ADAPTER_HANDLE handle, ulvo_virt_mem *memory);
ZEL_API s32 ulvo_allocate_dma_mem(hw_40g *hw, ulvo_dma_mem *memory, u32 kind, u64 size, u32 alignment);
ZEL_API s32 ulvo_free_dma_mem(hw_40g *hw, ulvo_dma_mem *memory);
ZEL_API s32 ulvo_allocate_virt_mem(hw_40g *hw, ulvo_virt_mem *memory, u32 size);
ZEL_API s32 ulvo_free_virt_mem(hw_40g *hw, ulvo_virt_mem *memory);

/* Formats at most 499 characters and prints them unchanged at mask 0x40;
 * the mask argument is not used. */
ZEL_API void ulvo_debug(hw_40g *hw, u32 mask, const char *format, ...) ZEL_PRINTF(3, 4);
/* The NVM code's traces go straight to the access layer's print. */
#define ULVO_DEBUG_ENTER_MASK 0x10000u
#define ULVO_DEBUG_NVM_MASK 0x80000u

#endif
