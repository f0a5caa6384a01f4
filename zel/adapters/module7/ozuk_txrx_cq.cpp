// The transmit completion queue of the 100-gigabit module: reservation of a
// free queue, its ring and port binding, the cache lookup of completions,
// release, and the free-descriptor count under the completion method.
#include "ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_generic.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kCq = 0x200;
// Also the bound of each register block: 512 registers of 4 bytes fill 0x800 bytes, so LowReg(512)
// would be 0xF1000, which is HighReg(0). That is why the functions check the id before forming an
// address.
constexpr u32 kQueues = 512;
// The length written to the device, in entries. The ring takes 32 * 64 = 2048 bytes of DMA memory.
constexpr u32 kEntries = 32;
constexpr u32 kEntryBytes = 64;

u32 LowReg(u32 n) { return 0xF0800u + 4 * n; }
u32 HighReg(u32 n) { return 0xF1000u + 4 * n; }
u32 LengthReg(u32 n) { return 0xF1800u + 4 * n; }
u32 GenerationReg(u32 n) { return 0xF2000u + 4 * n; }
u32 PortReg(u32 n) { return 0xF2800u + 4 * n; }
// One block of 512 registers per cache entry k, so entry 2 of queue 5 is at 0xF3800 + 0x1000 +
// 0x14 = 0xF4814.
u32 CacheReg(u32 k, u32 n) { return 0xF3800u + 0x800u * k + 4 * n; }

STATUS_CODE Read(ADAPTER_HANDLE handle, u32 reg, u32 *value)
{
    return _ZelOzukReadMacRegister32(handle, reg, value);
}

STATUS_CODE Write(ADAPTER_HANDLE handle, u32 reg, u32 value)
{
    return _ZelOzukWriteMacRegister32(handle, reg, value);
}

} // namespace

// Joins two 32-bit registers into one address and stores it only after both reads succeeded, so a
// failure leaves the caller's value as it was. Address 0 is what marks a queue as free.
STATUS_CODE _ZelOzukReadPhysicalAddressOfCompletionQueue(ADAPTER_HANDLE handle, u32 id, u64 *physical)
{
    if (!OpenAdapter(handle) || id >= kQueues || !physical) {
        ZelMaskedDebugPrint(kCq, "Parameter invalid: %p, %d, %p\n", handle, (int)id, (void *)physical);
        return ZEL_INVALID_PARAMETER;
    }
    u32 low = 0, high = 0;
    STATUS_CODE status = Read(handle, LowReg(id), &low);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot read low part of PA for %d queue\n", (int)id);
        return status;
    }
    status = Read(handle, HighReg(id), &high);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot read high part of PA for %d queue\n", (int)id);
        return status;
    }
    *physical = (u64)high << 32 | low;
    return ZEL_SUCCESS;
}

// Three separate writes, stopping at the first that fails, so a failure can leave the registers
// partly updated; initialization answers it by writing zeros over them.
STATUS_CODE _ZelOzukWritePhysicalAddressOfCompletionQueue(ADAPTER_HANDLE handle, u32 id, u64 physical, u32 length)
{
    if (!OpenAdapter(handle) || id >= kQueues) {
        ZelMaskedDebugPrint(kCq, "Parameter invalid: %p, %d, %p\n", handle, (int)id, (void *)physical);
        return ZEL_INVALID_PARAMETER;
    }
    // For address 0x123456000 the low register gets 0x23456000 and the high one 0x1.
    STATUS_CODE status = Write(handle, LowReg(id), (u32)physical);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot write low part of PA for %d queue\n", (int)id);
        return status;
    }
    status = Write(handle, HighReg(id), (u32)(physical >> 32));
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot write high part of PA for %d queue\n", (int)id);
        return status;
    }
    status = Write(handle, LengthReg(id), length);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kCq, "Cannot write ring length\n");
    return status;
}

// Takes the first queue whose address registers read 0. Nothing is reserved here: the id counts as
// taken only once a nonzero address is written, so a second search before that finds the same id.
STATUS_CODE _ZelOzukFindFreeCompletionQueueId(ADAPTER_HANDLE handle, u32 *id)
{
    for (u32 n = 0; n < kQueues; n++) {
        u64 physical = 0;
        const STATUS_CODE status = _ZelOzukReadPhysicalAddressOfCompletionQueue(handle, n, &physical);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kCq, "Cannot read physical address of completion queue: %s\n",
                                ZelGetStatusCodeDescription(status));
            // Ends the search rather than skipping the queue, and the read's own status survives
            // only in the debug output.
            return ZEL_RESOURCE_UNAVAILABLE;
        }
        if (!physical) {
            *id = n;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_RESOURCE_UNAVAILABLE;
}

STATUS_CODE _ZelOzukAssociateCompletionQueueIdWithPort(ADAPTER_HANDLE handle, u32 id, u32 port)
{
    if (!OpenAdapter(handle) || id >= kQueues || port >= 8) {
        ZelMaskedDebugPrint(kCq, "Parameter is incorrect: %p, %d, %d\n", handle, (int)id, (int)port);
        return ZEL_INVALID_PARAMETER;
    }
    // The port sits in the low three bits beside a fixed 0x4000, so port 3 is written as 0x4003.
    return Write(handle, PortReg(id), (port & 7) | 0x4000u);
}

// Checks only its arguments. The result of the allocation is passed on through virt and physical,
// and the caller must test both.
STATUS_CODE _ZelOzukAllocateResourcesForCompletionQueue(ADAPTER_HANDLE handle, u32 entries, void **virt,
                                                        u64 *physical)
{
    if (!entries || !virt || !physical || !OpenAdapter(handle)) {
        ZelMaskedDebugPrint(kCq, "Invalid parameter: %p, %d, %p, %p\n", handle, (int)entries, (void *)virt,
                            (void *)physical);
        return ZEL_INVALID_PARAMETER;
    }
    *virt = ZelAllocateDeviceDmaMemory(handle, entries * kEntryBytes, 0, physical);
    ZelMaskedDebugPrint(kCq, "Allocated resources: %p (0x%llx)\n", *virt, (unsigned long long)*physical);
    return ZEL_SUCCESS;
}

// Returns the memory and touches no register, so clearing the ring address in the device is left
// to the caller.
STATUS_CODE _ZelOzukFreeResourcesOfCompletionQueue(ADAPTER_HANDLE handle, void *virt)
{
    if (!virt)
        return ZEL_INVALID_PARAMETER;
    ZelFreeDeviceDmaMemory(handle, virt);
    return ZEL_SUCCESS;
}

// Reserves a queue in the order search, port binding, ring memory, ring address, and records it in
// the state only when all four worked. Repeated calls succeed without doing anything while a queue
// is held.
STATUS_CODE _ZelOzukInitializeCompletionQueue(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    if (!adapter || !state) {
        ZelMaskedDebugPrint(kCq, "Handle is not valid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    // The method must be stored before this call; _ZelOzukSetResourceCalculationMethod does so and
    // puts the old one back if the call fails.
    if (adapter->TxResourceMethod != OZUK_RESOURCE_COMPLETION_QUEUE) {
        ZelMaskedDebugPrint(kCq, "Resource method is not set to completion queue\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (state->cq_initialized) {
        ZelMaskedDebugPrint(kCq, "Completion queue already initialized, skipping...\n");
        return ZEL_SUCCESS;
    }
    u32 id = 0;
    STATUS_CODE status = _ZelOzukFindFreeCompletionQueueId(handle, &id);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot find free completion Queue ID...\n");
        return status;
    }
    void *ring = nullptr;
    u64 physical = 0;
    status = _ZelOzukAssociateCompletionQueueIdWithPort(handle, id, HwOf(adapter)->pf_index);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot reserve completion Queue ID...\n");
    } else {
        status = _ZelOzukAllocateResourcesForCompletionQueue(handle, kEntries, &ring, &physical);
        // The allocation reports success even without memory, so missing addresses are turned into
        // a failure here, before they could reach the registers as a free-looking 0.
        if (status == ZEL_SUCCESS && (!ring || !physical))
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kCq, "Cannot allocate resources for completion queue: %s - %p/0x%llx\n",
                                ZelGetStatusCodeDescription(status), ring, (unsigned long long)physical);
        } else {
            status = _ZelOzukWritePhysicalAddressOfCompletionQueue(handle, id, physical, kEntries);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kCq, "Cannot write resource address in registers\n");
        }
    }
    if (status != ZEL_SUCCESS) {
        if (ring)
            _ZelOzukFreeResourcesOfCompletionQueue(handle, ring);
        // Zeros make the id look free again to the next search, whichever step failed. The result
        // is ignored so that the first failure is the one returned.
        _ZelOzukWritePhysicalAddressOfCompletionQueue(handle, id, 0, 0);
        return status;
    }
    state->cq_initialized = 1;
    state->cq_physical = physical;
    state->cq_ring = ring;
    state->cq_length = kEntries;
    state->cq_id = id;
    return ZEL_SUCCESS;
}

// Undoes the initialization; with no queue held it succeeds, so calling it twice does no harm.
STATUS_CODE _ZelOzukReleaseCompletionQueue(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block) {
        ZelMaskedDebugPrint(kCq, "Handle is invalid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    // Reads the pointer directly, because _ZelOzukTxRxState would allocate a state just to find
    // nothing in it.
    OZUK_TXRX_STATE *state = static_cast<OZUK_TXRX_STATE *>(block->TxRxState);
    if (!state || !state->cq_initialized)
        return ZEL_SUCCESS;
    // Lowered before the steps that can fail, so a second release does not free the same ring
    // again.
    state->cq_initialized = 0;
    // The ring address leaves the registers before the memory behind it is given back.
    STATUS_CODE status = _ZelOzukWritePhysicalAddressOfCompletionQueue(handle, state->cq_id, 0, 0);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kCq, "Cannot clear physical address of CQ\n");
    const STATUS_CODE freed = _ZelOzukFreeResourcesOfCompletionQueue(handle, state->cq_ring);
    if (freed != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCq, "Cannot release memory\n");
        status = freed;
    }
    state->cq_ring = nullptr;
    state->cq_physical = 0;
    state->cq_length = 0;
    state->cq_id = 0;
    return status;
}

// Returns bit 0 of the register, but also 0 for a bad argument or a failed read, so a 0 alone does
// not prove that the register was read.
u8 _ZelOzukGetCompletionQueueGeneration(ADAPTER_HANDLE handle, u32 id)
{
    u32 value = 0;
    if (!OpenAdapter(handle) || id >= kQueues || Read(handle, GenerationReg(id), &value) != ZEL_SUCCESS)
        return 0;
    return (u8)(value & 1);
}

// The cache shows 16 entries per queue, fewer than the 32 of the ring, hence its own limit on
// entry.
STATUS_CODE _ZelOzukReadCompletionQueueDescriptorFromCache(ADAPTER_HANDLE handle, u32 id, u32 entry, u32 *value)
{
    if (!OpenAdapter(handle) || id >= kQueues || entry >= 16 || !value) {
        ZelMaskedDebugPrint(kCq, "Parameter is not correct: %p, %d, %d\n", handle, (int)id, (int)entry);
        return ZEL_INVALID_PARAMETER;
    }
    return Read(handle, CacheReg(entry, id), value);
}

// Looks through the cache for the first entry of a transmit queue. An entry holds the queue in
// bits 0 to 13, the generation in bit 15, the index in bits 16 to 28 and the type in bits 29 to
// 31. For example 0x20058003 is queue 3, generation 1, index 5, type 1.
STATUS_CODE _ZelOzukReadCompletionTypeFromCompletionQueue(ADAPTER_HANDLE handle, u32 id, u32 queue, u8 generation,
                                                          u32 *index, u32 *type)
{
    if (!type || !OpenAdapter(handle) || generation > 1) {
        ZelMaskedDebugPrint(kCq, "Parameter is invalid: %p, %d, %d\n", handle, (int)id, (int)generation);
        return ZEL_INVALID_PARAMETER;
    }
    for (u32 k = 0; k < 16; k++) {
        u32 entry = 0;
        const STATUS_CODE status = _ZelOzukReadCompletionQueueDescriptorFromCache(handle, id, k, &entry);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kCq, "Cannot read completion queue descriptor from cache: %s\n",
                                ZelGetStatusCodeDescription(status));
            return status;
        }
        if ((entry & 0x3FFF) != queue)
            continue;
        const u32 found = (entry >> 15) & 1;
        // The first entry of the queue decides: with the other generation the search stops as
        // unavailable and later entries are not looked at.
        if (found != generation) {
            ZelMaskedDebugPrint(kCq, "Found TxQueueID (%d) in the cache, but it has different generation: %d != %d\n",
                                (int)queue, (int)found, (int)generation);
            return ZEL_RESOURCE_UNAVAILABLE;
        }
        if (index)
            *index = (entry >> 16) & 0x1FFF;
        *type = entry >> 29;
        return ZEL_SUCCESS;
    }
    // No entry names the queue. This is success too, with index and type as the caller left them.
    return ZEL_SUCCESS;
}
