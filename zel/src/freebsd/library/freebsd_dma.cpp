// DMA memory on FreeBSD: blocks from the kernel driver mapped into the process
// through /dev/mem and kept in the DMA tables, device DMA memory, the copies
// between process and DMA memory (heap memory is the Linux layer's
// os_heap.cpp).
#include <stdlib.h>
#include <string.h>

#include "adapter_os.h"
#include "device_context.h"
#include "freebsd_host.h"
#include "freebsd_os.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "zel_debug.h"

using zel::freebsd::DriverConnectedNow;
using zel::freebsd::FreeEntry;
using zel::freebsd::SendBlock;

namespace {

constexpr u32 kManagement = 3;
constexpr u64 kDeviceAllocate = 10;
constexpr u64 kDeviceFree = 11;

bool MappingOff()
{
    return Global_OsVariables.MappingDisabled != 0;
}

void *Pointer(u64 address)
{
    return (void *)(uintptr_t)address;
}

u64 Address(const void *pointer)
{
    return (u64)(uintptr_t)pointer;
}

// Unmaps the in-use mapping entry of an address; the entry stays when the
// unmap fails.
void UnmapEntry(u64 address)
{
    for (BSD_MAPPING_ENTRY &entry : Global_OsVariables.Mappings) {
        if (entry.InUse && entry.Address == address) {
            ZelUnmapAddress(Pointer(address), entry.PhysicalBase, entry.Length);
            return;
        }
    }
}

// A copy or fill that goes to the kernel driver while mapping is off.
bool DriverCopyRefused(const char *name)
{
    if (DriverConnectedNow())
        return false;
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping to user space is disabled, but ZKT driver is not connected\n", name);
    return true;
}

} // namespace

void *_ZelAllocateMemoryNonPaged(u32 count, u32 alignment, u64 *physical_address, const char * /*file*/,
                                 u32 /*line*/)
{
    if (count > ZEL_MAX_CONTIGUOUS_ALLOCATION)
        return nullptr;
    if (MappingOff()) {
        if (!DriverConnectedNow()) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelAllocateMemoryNonPaged: Mapping to user space is disabled, but ZKT "
                                              "driver is not connected\n");
            return nullptr;
        }
        return _ZelAllocateMemoryNonPagedIoctl(count, alignment, physical_address);
    }
    BSD_DMA_ENTRY *entry = FreeEntry(Global_OsVariables.Dma);
    if (!entry)
        return nullptr;
    u64 physical = 0;
    void *kernel = _ZelAllocateMemoryNonPagedIoctl(count, alignment, &physical);
    if (!kernel)
        return nullptr;
    void *mapped = nullptr;
    u32 length = count;
    if (ZelMmapAddress(&mapped, physical, &length) != ZEL_SUCCESS || !mapped) {
        _ZelFreeMemoryNonPagedIoctl(kernel);
        return nullptr;
    }
    entry->KernelAddress = Address(kernel);
    entry->ProcessAddress = Address(mapped);
    entry->InUse = 1;
    if (physical_address)
        *physical_address = physical;
    return mapped;
}

void _ZelFreeMemoryNonPaged(void *address, const char * /*file*/, u32 /*line*/)
{
    if (!address)
        return;
    if (MappingOff()) {
        if (DriverConnectedNow())
            _ZelFreeMemoryNonPagedIoctl(address);
        else
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelFreeMemoryNonPaged: Mapping to user space is disabled, but ZKT "
                                              "driver is not connected\n");
        return;
    }
    for (BSD_DMA_ENTRY &entry : Global_OsVariables.Dma) {
        if (entry.InUse && entry.ProcessAddress == Address(address)) {
            UnmapEntry(entry.ProcessAddress);
            _ZelFreeMemoryNonPagedIoctl(Pointer(entry.KernelAddress));
            memset(&entry, 0, sizeof(entry));
            return;
        }
    }
}

void *_ZelAllocateMemoryNonPagedPciIoctl(u64 device_reference, u32 count, u32 alignment, u64 *physical_address)
{
    struct {
        u64 device;
        u64 kernel;
        u32 length;
        u32 alignment;
        u64 physical;
        u64 reserved;
    } payload = {device_reference, 0, count, alignment, 0, 0};
    static_assert(sizeof(payload) == 40, "device DMA request is 40 bytes");
    if (physical_address)
        *physical_address = 0;
    if (SendBlock(Global_OsVariables.ZelDescriptor, kManagement, kDeviceAllocate, &payload, sizeof(payload)) != 0)
        return nullptr;
    if (physical_address)
        *physical_address = payload.physical;
    return Pointer(payload.kernel);
}

void _ZelFreeMemoryNonPagedPciIoctl(u64 device_reference, void *kernel_address, u64 /*physical_address*/,
                                    u32 /*count*/)
{
    u64 payload[2] = {device_reference, Address(kernel_address)};
    SendBlock(Global_OsVariables.ZelDescriptor, kManagement, kDeviceFree, payload, sizeof(payload));
}

void *_ZelAllocateMemoryNonPagedPci(u64 device_reference, u32 count, u32 alignment, u64 *physical_address,
                                    const char * /*file*/, u32 /*line*/)
{
    if (count > ZEL_MAX_CONTIGUOUS_ALLOCATION)
        return nullptr;
    BSD_DEVICE_DMA_ENTRY *entry = FreeEntry(Global_OsVariables.DeviceDma);
    if (!entry)
        return nullptr;
    u64 physical = 0;
    void *kernel = _ZelAllocateMemoryNonPagedPciIoctl(device_reference, count, alignment, &physical);
    if (!kernel) {
        if (physical_address)
            *physical_address = 0;
        return nullptr;
    }
    entry->Address = Address(kernel);
    entry->KernelAddress = Address(kernel);
    entry->PhysicalAddress = physical;
    entry->Length = count;
    entry->InUse = 1;
    if (physical_address)
        *physical_address = physical;
    if (MappingOff())
        return kernel;
    void *mapped = nullptr;
    u32 length = count;
    const STATUS_CODE status = ZelMmapAddress(&mapped, physical, &length);
    if (status == ZEL_SUCCESS && mapped) {
        entry->Address = Address(mapped);
        return mapped;
    }
    _ZelFreeMemoryNonPagedPciIoctl(device_reference, kernel, physical, count);
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelAllocateMemoryNonPagedPci: Mapping address 0x%llx failed! Status: %s\n",
                        (unsigned long long)physical, zel::freebsd::StatusText(status));
    if (physical_address)
        *physical_address = 0;
    memset(entry, 0, sizeof(*entry));
    return nullptr;
}

void _ZelFreeMemoryNonPagedPci(u64 device_reference, void *address)
{
    if (!address)
        return;
    for (BSD_DEVICE_DMA_ENTRY &entry : Global_OsVariables.DeviceDma) {
        if (!entry.InUse || entry.Address != Address(address))
            continue;
        if (MappingOff()) {
            if (DriverConnectedNow())
                ZelUnmapAddressIoctl(address, entry.PhysicalAddress, entry.Length);
        } else {
            UnmapEntry(entry.Address);
        }
        _ZelFreeMemoryNonPagedPciIoctl(device_reference, Pointer(entry.KernelAddress), entry.PhysicalAddress,
                                       entry.Length);
        memset(&entry, 0, sizeof(entry));
        return;
    }
}

void *ZelKMemset(void *destination, u8 fill, u64 length)
{
    if (!MappingOff())
        return memset(destination, fill, length);
    return DriverCopyRefused("ZelKMemset") ? nullptr : ZelKMemsetIoctl(destination, fill, length);
}

void *ZelKtoUMemcpy(void *destination, const void *source, u64 length)
{
    if (!MappingOff())
        return memcpy(destination, source, length);
    return DriverCopyRefused("ZelKtoUMemcpy") ? nullptr : ZelKtoUMemcpyIoctl(destination, source, length);
}

void *ZelKtoKMemcpy(void *destination, const void *source, u64 length)
{
    if (!MappingOff())
        return memcpy(destination, source, length);
    return DriverCopyRefused("ZelKtoKMemcpy") ? nullptr : ZelKtoKMemcpyIoctl(destination, source, length);
}

void *ZelUtoKMemcpy(void *destination, const void *source, u64 length)
{
    if (!DriverConnectedNow()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelUtoKMemcpy: ZKT driver is not connected \n");
        return nullptr;
    }
    return ZelUtoKMemcpyIoctl(destination, source, length);
}

STATUS_CODE _ZelGetKernelDeviceReference(DEVICE_LOCATION location, u64 *device_reference)
{
    if (!device_reference)
        return ZEL_INVALID_PARAMETER;
    *device_reference = 0;
    ZEL_DEVICE_RESOURCE resources[ZEL_OS_RESOURCE_COUNT] = {};
    u64 handle = 0;
    const STATUS_CODE status = _ZelOsDeviceResourceIoctl(8, location, &handle, resources);
    if (status != ZEL_SUCCESS)
        return status;
    *device_reference = handle;
    return handle ? ZEL_SUCCESS : ZEL_PCI_CONFIG_NOT_AVAILABLE;
}
