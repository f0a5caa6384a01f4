// The shared code's OS services on top of the access layer: registers through
// the adapter handle, delays, empty locks, memory fill and copy by direction,
// heap and DMA memory records and the debug print.
#include "ulvo_osdep.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

u32 ulvo_rd32(hw_40g *hw, u32 reg)
{
    return _ZelReadMacReg(hw->back, reg);
}

s32 ulvo_rd32_status(hw_40g *hw, u32 reg, u32 *value)
{
    u32 read = 0;
    const STATUS_CODE status = ZelReadMacRegister32(hw->back, reg, &read);
    if (status != ZEL_SUCCESS)
        return (s32)status;
    *value = read;
    return ULVO_SUCCESS;
}

void ulvo_wr32(hw_40g *hw, u32 reg, u32 value)
{
    ZelWriteMacRegister32(hw->back, reg, value);
}

s32 ulvo_wr32_status(hw_40g *hw, u32 reg, u32 value)
{
    const STATUS_CODE status = ZelWriteMacRegister32(hw->back, reg, value);
    return status == ZEL_SUCCESS ? ULVO_SUCCESS : (s32)status;
}

void ulvo_usec_delay(u32 microseconds)
{
    ZelDelayMicroseconds(microseconds);
}

void ulvo_msec_delay(u32 milliseconds)
{
    ZelDelayMilliseconds(milliseconds);
}

// One thread drives an adapter's shared code at a time: nothing to lock.
void ulvo_init_spinlock_zkt(ulvo_spinlock *) {}
void ulvo_acquire_spinlock_zkt(ulvo_spinlock *) {}
void ulvo_release_spinlock_zkt(ulvo_spinlock *) {}
void ulvo_destroy_spinlock_zkt(ulvo_spinlock *) {}

void ulvo_memset_zkt(void *buffer, u8 value, u32 length, u32 kind)
{
    if (!buffer)
        return;
    if (kind == ULVO_NONDMA_MEM)
        memset(buffer, value, length);
    else if (kind == ULVO_DMA_MEM)
        ZelKMemset(buffer, value, length);
}

void *ulvo_memcpy_zkt(void *destination, const void *source, u32 length, u32 direction)
{
    if (!destination || !source)
        return nullptr;
    switch (direction) {
    case ULVO_NONDMA_TO_NONDMA:
        return ZelMemoryCopy(destination, source, length);
    case ULVO_NONDMA_TO_DMA:
        return ZelUtoKMemcpy(destination, source, length);
    case ULVO_DMA_TO_DMA:
        return ZelKtoKMemcpy(destination, source, length);
    case ULVO_DMA_TO_NONDMA:
        return ZelKtoUMemcpy(destination, source, length);
    default:
        return nullptr;
    }
}

s32 ulvo_allocate_dma_on(ADAPTER_HANDLE handle, ulvo_dma_mem *memory, u64 size, u32 alignment)
{
    if (!size || size > 0xFFFFFFFFull || !memory || !handle)
        return ULVO_ERR_PARAM;
    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(handle, (u32)size, alignment, &physical);
    if (!block)
        return ULVO_ERR_NO_MEMORY;
    memory->va = block;
    memory->pa = physical;
    memory->size = (u32)size;
    return ULVO_SUCCESS;
}

s32 ulvo_free_dma_on(ADAPTER_HANDLE handle, ulvo_dma_mem *memory)
{
    if (!memory || !handle)
        return ULVO_ERR_PARAM;
    ZelFreeDeviceDmaMemory(handle, memory->va);
    memory->va = nullptr;
    memory->pa = 0;
    memory->size = 0;
    return ULVO_SUCCESS;
}

s32 ulvo_allocate_virt_on(ADAPTER_HANDLE handle, ulvo_virt_mem *memory, u32 size)
{
    if (!size || !memory || !handle)
        return ULVO_ERR_PARAM;
    void *block = ZelAllocateMemory(size);
    if (!block)
        return ULVO_ERR_NO_MEMORY;
    memset(block, 0, size);
    memory->va = block;
    memory->size = size;
    return ULVO_SUCCESS;
}

s32 ulvo_free_virt_on(ADAPTER_HANDLE handle, ulvo_virt_mem *memory)
{
    if (!memory || !handle)
        return ULVO_ERR_PARAM;
    ZelFreeMemory(memory->va);
    memory->va = nullptr;
    memory->size = 0;
    return ULVO_SUCCESS;
}

s32 ulvo_allocate_dma_mem(hw_40g *hw, ulvo_dma_mem *memory, u32, u64 size, u32 alignment)
{
    return ulvo_allocate_dma_on(hw ? hw->back : nullptr, memory, size, alignment);
}

s32 ulvo_free_dma_mem(hw_40g *hw, ulvo_dma_mem *memory)
{
    return ulvo_free_dma_on(hw ? hw->back : nullptr, memory);
}

s32 ulvo_allocate_virt_mem(hw_40g *hw, ulvo_virt_mem *memory, u32 size)
{
    return ulvo_allocate_virt_on(hw ? hw->back : nullptr, memory, size);
}

s32 ulvo_free_virt_mem(hw_40g *hw, ulvo_virt_mem *memory)
{
    return ulvo_free_virt_on(hw ? hw->back : nullptr, memory);
}

void ulvo_debug(hw_40g *, u32, const char *format, ...)
{
    char text[500];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s", text);
}
