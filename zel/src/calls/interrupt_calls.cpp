// Interrupts, MSI and MSI-X, and device DMA memory: the forwarding calls of
// the interrupt slots, the MSI-X table accesses checked against the table's
// size, the capability queries, the OS layer's interrupt context, and the
// device DMA allocation with its bookkeeping messages.
#include "adapter_os.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_generic.h"

namespace {

using namespace zel::core;

constexpr u32 kMemory = ZEL_DEBUG_MEMORY;

// The caller line of the last device DMA allocation, shared by all adapters.
u32 Global_LastDmaCallerLine = 0;

// The MSI-X table's size in bytes, and whether a dword index lies inside it.
// 0xC86A0003 for a family without a table, 1 for an index past it.
STATUS_CODE CheckMsixIndex(ADAPTER_HANDLE handle, u32 index)
{
    const u32 size = ZelGetMsixMemorySize(handle);
    if (size == 0)
        return ZEL_NOT_IMPLEMENTED;
    if ((u64)index * 4 >= size)
        return ZEL_INVALID_PARAMETER;
    return ZEL_SUCCESS;
}

} // namespace

namespace zel::generic {

void ResetDmaCallerLine()
{
    Global_LastDmaCallerLine = 0;
}

} // namespace zel::generic

STATUS_CODE ZelSetInterrupts(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetInterrupts, kStatusCall, handle, enable);
}

u32 ZelGetMsixMemorySize(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetMsixMemorySize, kCountQuery, handle);
}

u32 ZelGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle)
{
    constexpr CallAnswers<u32> kAnswers{0, 0, ZEL_NOT_IMPLEMENTED};
    return ZEL_FORWARD(GetAdapterMsiXInterruptMask, kAnswers, handle);
}

STATUS_CODE ZelWriteMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE inside = CheckMsixIndex(handle, index);
    if (inside != ZEL_SUCCESS)
        return inside;
    return ZEL_FORWARD(WriteMsixMemory32, kStatusCall, handle, index, value);
}

STATUS_CODE ZelReadMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE inside = CheckMsixIndex(handle, index);
    if (inside != ZEL_SUCCESS)
        return inside;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return ZEL_FORWARD(ReadMsixMemory32, kStatusCall, handle, index, value);
}

STATUS_CODE ZelGetMsiCapabilities(ADAPTER_HANDLE handle, u32 *capability_offset, u8 *present)
{
    if (!capability_offset || !present)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = ZEL_FORWARD(GetMsiCapabilities, kStatusCall, handle, capability_offset, present);
    if (status == ZEL_NOT_IMPLEMENTED) {
        *capability_offset = 0;
        *present = 0;
    }
    return status;
}

STATUS_CODE ZelGetMsiXCapabilities(ADAPTER_HANDLE handle, u32 *interrupt_mask, u64 *table_address,
                                   u32 *table_offset, u32 *capability_offset, u8 *present)
{
    if (!interrupt_mask || !table_address || !table_offset || !capability_offset || !present)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = ZEL_FORWARD(GetMsiXCapabilities, kParameterCall, handle, interrupt_mask, table_address,
                                           table_offset, capability_offset, present);
    if (status == ZEL_NOT_IMPLEMENTED) {
        *interrupt_mask = 0;
        *table_address = 0;
        *table_offset = 0;
        *capability_offset = 0;
        *present = 0;
    }
    return status;
}

STATUS_CODE ZelInitializeInterrupts(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_PARAMETER;
    return _ZelInitializeInterruptsOs(Adapter(handle));
}

STATUS_CODE ZelUninitializeInterrupts(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_PARAMETER;
    return _ZelUninitializeInterruptsOs(Adapter(handle));
}

u8 ZelHasInterruptOccurred(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return 0;
    return _ZelHasInterruptOccurredOs(Adapter(handle));
}

void *_ZelAllocateDeviceDmaMemory(ADAPTER_HANDLE handle, u32 count, u32 alignment, u64 *physical_address,
                                  const char *file, u32 line)
{
    if (!handle)
        return nullptr;
    if (line != Global_LastDmaCallerLine) {
        Global_LastDmaCallerLine = line;
        ZelMaskedDebugPrint(kMemory, "Device DMA memory allocation called from file %s line %d\n",
                            file ? file : "", (int)line);
    }
    u64 local = 0;
    u64 *physical = physical_address ? physical_address : &local;
    void *block = _ZelAllocateMemoryNonPagedOs(Adapter(handle), count, alignment, physical);
    if (block)
        ZelMaskedDebugPrint(kMemory, "Physical: 0x%08x'%08x, Virtual: 0x%p, bytes: %d, Alignment: %d\n",
                            (u32)(*physical >> 32), (u32)*physical, block, (int)count, (int)alignment);
    else
        ZelMaskedDebugPrint(kMemory, "Allocation failed\n");
    return block;
}

void _ZelFreeDeviceDmaMemory(ADAPTER_HANDLE handle, void *address, const char *file, u32 line)
{
    if (!handle || !address)
        return;
    ZelMaskedDebugPrint(kMemory, "File %s, Line %d, Freeing virtual address %p\n", file ? file : "", (int)line,
                        address);
    _ZelFreeMemoryNonPagedOs(Adapter(handle), address);
}
