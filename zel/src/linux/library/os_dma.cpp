// DMA memory: blocks the kernel driver allocates, with or without a device,
// mapped into the process or, with user-space mapping disabled, reached by
// their kernel address. A block may be as large as the kernel hands out in
// one contiguous piece (ZEL_LINUX_LARGEST_DMA_BLOCK): the iWARP engine's
// direct 2-MB segments and its largest event queues need that much. Family
// modules still size rings and buffers by the smaller
// ZelGetMaximumContiguousAllocationSize.
#include <unordered_map>

#include "driver_request.h"
#include "os_driver.h"
#include "os_variables.h"
#include "zel_debug.h"

namespace {

bool MappingDisabled()
{
    return Global_OsVariables.UserSpaceMappingDisabled != 0;
}

DMA_ENTRY *FindDmaBlock(void *address)
{
    const u64 wanted = (u64)(uintptr_t)address;
    for (DMA_ENTRY &entry : Global_OsVariables.DmaBlocks) {
        if (entry.InUse && entry.ProcessMapping == wanted)
            return &entry;
    }
    return nullptr;
}

// Unmaps and frees a block of the DMA table.
void ReleaseDmaBlock(DMA_ENTRY &entry)
{
    ZelUnmapAddress((void *)(uintptr_t)entry.ProcessMapping, 0, 0);
    _ZelFreeMemoryNonPagedIoctl((void *)(uintptr_t)entry.KernelAddress);
    entry.InUse = 0;
}

// A request larger than one block the kernel can hand out is refused before
// the driver is asked.
bool TooLarge(const char *caller, u32 count)
{
    if (count <= ZEL_LINUX_LARGEST_DMA_BLOCK)
        return false;
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: %u bytes is more than the largest DMA block (%u bytes)\n", caller,
                        (unsigned)count, (unsigned)ZEL_LINUX_LARGEST_DMA_BLOCK);
    return true;
}

// Where each device DMA block's entry was put, by the address handed out: a
// free finds its entry at once, however many blocks the open adapters hold.
// An index is only a hint, checked against the table (which others may
// clear), with the search of the whole table behind it.
std::unordered_map<u64, u32> &PciDmaIndex()
{
    static std::unordered_map<u64, u32> index;
    return index;
}

// The first free entry of the device DMA table, its search starting past
// the entries known to be in use (an opening adapter takes hundreds of
// blocks while the other open adapters hold theirs).
PCI_DMA_ENTRY *FirstFreePciDmaEntry()
{
    PCI_DMA_ENTRY *table = Global_OsVariables.PciDmaBlocks;
    for (u32 i = Global_OsVariables.PciDmaInUseBelow; i < ZEL_DMA_TABLE_SIZE; i++) {
        if (table[i].InUse == 0) {
            Global_OsVariables.PciDmaInUseBelow = i;
            return &table[i];
        }
    }
    Global_OsVariables.PciDmaInUseBelow = ZEL_DMA_TABLE_SIZE;
    return nullptr;
}

// Gives an entry back to the table.
void FreePciDmaEntry(PCI_DMA_ENTRY &entry)
{
    entry.InUse = 0;
    const u32 index = (u32)(&entry - Global_OsVariables.PciDmaBlocks);
    if (index < Global_OsVariables.PciDmaInUseBelow)
        Global_OsVariables.PciDmaInUseBelow = index;
}

void RememberPciDmaBlock(const PCI_DMA_ENTRY &entry)
{
    PciDmaIndex()[entry.ReturnedAddress] = (u32)(&entry - Global_OsVariables.PciDmaBlocks);
}

PCI_DMA_ENTRY *FindPciDmaBlock(u64 returned)
{
    PCI_DMA_ENTRY *table = Global_OsVariables.PciDmaBlocks;
    auto hint = PciDmaIndex().find(returned);
    if (hint != PciDmaIndex().end() && hint->second < ZEL_DMA_TABLE_SIZE && table[hint->second].InUse &&
        table[hint->second].ReturnedAddress == returned)
        return &table[hint->second];
    for (u32 i = 0; i < ZEL_DMA_TABLE_SIZE; i++) {
        if (table[i].InUse && table[i].ReturnedAddress == returned)
            return &table[i];
    }
    return nullptr;
}

} // namespace

void *_ZelAllocateMemoryNonPaged(u32 count, u32 alignment, u64 *physical_address, const char *file, u32 line)
{
    if (TooLarge("_ZelAllocateMemoryNonPaged", count))
        return nullptr;
    if (MappingDisabled()) {
        if (!zel::os::DriverConnected()) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping to user space is disabled, but ZKT driver is not connected\n",
                                "_ZelAllocateMemoryNonPaged");
            return nullptr;
        }
        if (physical_address) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping to user space disabled, but PhysicalAddress requested. "
                                              "Nothing allocated!\n",
                                "_ZelAllocateMemoryNonPaged");
            return nullptr;
        }
        return _ZelAllocateMemory(count, file, line);
    }

    DMA_ENTRY *entry = zel::os::FirstFreeEntry(Global_OsVariables.DmaBlocks);
    if (!entry)
        return nullptr;
    u64 physical = 0;
    void *kernel_address = _ZelAllocateMemoryNonPagedIoctl(count, alignment, &physical);
    if (!kernel_address)
        return nullptr;
    void *mapping = nullptr;
    u32 length = count;
    if (ZelMmapAddress(&mapping, physical, &length) != ZEL_SUCCESS) {
        _ZelFreeMemoryNonPagedIoctl(kernel_address);
        return nullptr;
    }
    entry->InUse = 1;
    entry->KernelAddress = (u64)(uintptr_t)kernel_address;
    entry->ProcessMapping = (u64)(uintptr_t)mapping;
    if (physical_address)
        *physical_address = physical;
    return mapping;
}

void _ZelFreeMemoryNonPaged(void *address, const char *file, u32 line)
{
    if (!address)
        return;
    // A block mapped before mapping was disabled is still a driver block: it
    // must never reach the heap's free.
    DMA_ENTRY *entry = FindDmaBlock(address);
    if (MappingDisabled() && !entry) {
        if (zel::os::DriverConnected())
            _ZelFreeMemory(address, file, line);
        else
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelFreeMemoryNonPaged: Mapping to user space is disabled, but ZKT driver "
                                              "is not connected\n");
        return;
    }
    if (entry)
        ReleaseDmaBlock(*entry);
}

void *_ZelAllocateMemoryNonPagedPci(u64 device_reference, u32 count, u32 alignment, u64 *physical_address,
                                    const char * /*file*/, u32 /*line*/)
{
    if (TooLarge("_ZelAllocateMemoryNonPagedPci", count))
        return nullptr;
    PCI_DMA_ENTRY *entry = FirstFreePciDmaEntry();
    if (!entry)
        return nullptr;
    u64 physical = 0;
    void *kernel_address = _ZelAllocateMemoryNonPagedPciIoctl(device_reference, count, alignment, &physical);
    if (!kernel_address)
        return nullptr;
    entry->InUse = 1;
    entry->ReturnedAddress = entry->KernelAddress = (u64)(uintptr_t)kernel_address;
    entry->PhysicalAddress = physical;
    entry->ByteCount = count;
    if (physical_address)
        *physical_address = physical;
    if (MappingDisabled()) {
        RememberPciDmaBlock(*entry);
        return kernel_address;
    }

    void *mapping = nullptr;
    u32 length = count;
    const STATUS_CODE status = ZelMmapAddress(&mapping, physical, &length);
    if (status == ZEL_SUCCESS) {
        entry->ReturnedAddress = (u64)(uintptr_t)mapping;
        RememberPciDmaBlock(*entry);
        return mapping;
    }
    _ZelFreeMemoryNonPagedPciIoctl(device_reference, kernel_address, physical, count);
    FreePciDmaEntry(*entry);
    const char *text = ZelGetStatusCodeDescription(status);
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelAllocateMemoryNonPagedPci: Mapping address 0x%llx failed! Status: %s\n",
                        (unsigned long long)physical, text ? text : "Unknown status");
    if (physical_address)
        *physical_address = 0;
    return nullptr;
}

void _ZelFreeMemoryNonPagedPci(u64 device_reference, void *address)
{
    if (!address)
        return;
    const u64 wanted = (u64)(uintptr_t)address;
    PCI_DMA_ENTRY *entry = FindPciDmaBlock(wanted);
    if (!entry)
        return;
    ZelUnmapAddress(address, 0, 0);
    _ZelFreeMemoryNonPagedPciIoctl(device_reference, (void *)(uintptr_t)entry->KernelAddress, entry->PhysicalAddress,
                                   entry->ByteCount);
    FreePciDmaEntry(*entry);
    PciDmaIndex().erase(wanted);
    // The index's buckets grow with the most blocks ever held at once (a
    // 10-gigabit port's hundreds); once the last block is given back, so
    // are they, or a process keeps them for as long as it runs.
    if (PciDmaIndex().empty())
        std::unordered_map<u64, u32>().swap(PciDmaIndex());
}

STATUS_CODE _ZelGetKernelDeviceReference(DEVICE_LOCATION location, u64 *device_reference)
{
    if (!device_reference)
        return ZEL_INVALID_PARAMETER;
    *device_reference = 0;
    if (!zel::os::DriverConnected())
        return ZEL_DRIVER_NOT_CONNECTED;
    DEVICE_CONTEXT context = {};
    ZEL_DEVICE device = {};
    const STATUS_CODE status = _ZelFillDeviceResourceIoctl(&context, location, &device);
    if (status != ZEL_SUCCESS)
        return status;
    *device_reference = context.KernelDeviceReference;
    return ZEL_SUCCESS;
}
