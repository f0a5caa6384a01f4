// The simulator model's OS services on the access layer: DMA memory of the
// record's adapter, ordinary memory, register access and debug output.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ozukx_hw.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

void *ozukx_alloc_dma_mem_zkt(hw_100g_sim *hw, ozuk_dma_block *mem, u64 size)
{
    if (!size || !mem || !hw || !hw->adapter)
        return nullptr;
    u64 physical = 0;
    void *block = ZelAllocateDeviceDmaMemory(hw->adapter, (u32)size, 4096, &physical);
    mem->va = block;
    mem->pa = block ? physical : 0;
    mem->size = block ? (u32)size : 0;
    return block;
}

void ozukx_free_dma_mem_zkt(hw_100g_sim *hw, ozuk_dma_block *mem)
{
    if (!mem)
        return;
    if (mem->va && hw && hw->adapter)
        ZelFreeDeviceDmaMemory(hw->adapter, mem->va);
    *mem = ozuk_dma_block{};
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
    const u64 total = (u64)count * size;
    if (total == 0 || total > 0xFFFFFFFFull)
        return nullptr;
    void *memory = ZelAllocateMemory((u32)total);
    if (memory)
        memset(memory, 0, (size_t)total);
    return memory;
}

void ozukx_free(void *memory)
{
    if (memory)
        ZelFreeMemory(memory);
}

namespace {

void PrintSimShared(const char *format, va_list arguments)
{
    char text[OZUK_DEBUG_TEXT];
    vsnprintf(text, sizeof(text), format, arguments);
    ZelMaskedDebugPrint(OZUK_DEBUG_MASK, "%s", text);
}

} // namespace

void ozukx_debug(hw_100g_sim *, u64, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintSimShared(format, arguments);
    va_end(arguments);
}

void ozukx_info(hw_100g_sim *, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintSimShared(format, arguments);
    va_end(arguments);
}

u32 ozukx_rd32(hw_100g_sim *hw, u32 reg)
{
    u32 value = 0;
    if (hw)
        ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, &value);
    return value;
}

void ozukx_wr32(hw_100g_sim *hw, u32 reg, u32 value)
{
    if (hw)
        ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value);
}
