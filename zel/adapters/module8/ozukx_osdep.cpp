// The simulator model's OS services on the access layer: DMA memory of the
// record's adapter, ordinary memory, register access and debug output.
#include <stdarg.h>

#include "ozukx_hw.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

void *ozukx_alloc_dma_mem_zkt(hw_100g_sim *hw, ozuk_dma_block *mem, u64 size)
{
    return ozuk_alloc_dma_on(hw ? hw->adapter : nullptr, mem, size);
}

void ozukx_free_dma_mem_zkt(hw_100g_sim *hw, ozuk_dma_block *mem)
{
    ozuk_free_dma_on(hw ? hw->adapter : nullptr, mem);
}

void *ozukx_memdup(hw_100g_sim *hw, const void *source, u32 size, u32 kind)
{
    void *copy = nullptr;
    ozuk_dma_block block = {};
    if (kind == OZUK_NONDMA_TO_NONDMA || kind == OZUK_DMA_TO_NONDMA)
        copy = ZelAllocateMemory(size);
    else if (kind == OZUK_NONDMA_TO_DMA || kind == OZUK_DMA_TO_DMA)
        copy = ozukx_alloc_dma_mem_zkt(hw, &block, size);
    if (copy)
        ozukx_memcpy_zkt(copy, source, size, kind);
    return copy;
}

void *ozukx_calloc(u32 count, u32 size)
{
    return ozuk_calloc(nullptr, count, size);
}

void ozukx_free(void *memory)
{
    ozuk_free(nullptr, memory);
}

void ozukx_debug(hw_100g_sim *, u64, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ozuk_vprint(format, arguments);
    va_end(arguments);
}

void ozukx_info(hw_100g_sim *, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ozuk_vprint(format, arguments);
    va_end(arguments);
}

STATUS_CODE ozukx_rd32_checked(hw_100g_sim *hw, u32 reg, u32 *value)
{
    return hw ? ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value) : ZEL_INVALID_PARAMETER;
}

u32 ozukx_rd32(hw_100g_sim *hw, u32 reg)
{
    u32 value = 0;
    (void)ozukx_rd32_checked(hw, reg, &value);
    return value;
}

void ozukx_wr32(hw_100g_sim *hw, u32 reg, u32 value)
{
    if (hw)
        ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value);
}

STATUS_CODE ozukx_wr32_checked(hw_100g_sim *hw, u32 reg, u32 value)
{
    return hw ? ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value) : ZEL_INVALID_PARAMETER;
}
