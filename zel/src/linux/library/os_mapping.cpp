// Device memory mapping and register access: the process's mapping table over
// the memory device, or, with user-space mapping disabled, the kernel
// driver's mappings and register requests.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "driver_request.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_variables.h"
#include "zel_debug.h"

namespace {

bool MappingDisabled()
{
    return Global_OsVariables.UserSpaceMappingDisabled != 0;
}

u32 PageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? (u32)size : 4096u;
}

// Reads through the mapping or the driver's request; 1 when the access was
// made, 0 (and the value 0) when not.
template <typename T, typename Request> u8 ReadMappedInto(void *address, T *value, Request request, const char *name)
{
    *value = 0;
    if (!MappingDisabled()) {
        if (!address)
            return 0;
        *value = *(volatile T *)address;
        return 1;
    }
    if (zel::os::DriverConnected())
        return request(address, value);
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping User Space is disabled, but ZKT driver was not connected\n", name);
    return 0;
}

template <typename T> T ReadMapped(void *address, T (*request)(void *), const char *name)
{
    T value;
    ReadMappedInto(
        address, &value,
        [request](void *at, T *read) {
            *read = request(at);
            return (u8)1;
        },
        name);
    return value;
}

template <typename T> u8 WriteMapped(void *address, T value, u8 (*request)(void *, T), const char *name)
{
    if (!MappingDisabled()) {
        if (!address)
            return 0;
        *(volatile T *)address = value;
        return 1;
    }
    if (zel::os::DriverConnected())
        return request(address, value);
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping User Space is disabled, but ZKT driver was not connected\n", name);
    return 0;
}

} // namespace

u8 ZelCanMapMemoryToUserSpace(void)
{
    if (MappingDisabled())
        return 0;
    return Global_OsVariables.MemDescriptor > 0 ? 1 : 0;
}

void ZelDisableMapMemoryToUserSpace(void)
{
    Global_OsVariables.UserSpaceMappingDisabled = 1;
}

void ZelEnableMapMemoryToUserSpace(void)
{
    Global_OsVariables.UserSpaceMappingDisabled = 0;
}

STATUS_CODE ZelMmapAddress(void **address, u64 physical_address, u32 *length)
{
    if (!address || !length || physical_address == 0)
        return ZEL_INVALID_PARAMETER;
    const u32 page_size = PageSize();
    ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "MMAP The page size is %d\n", (int)page_size);
    if (MappingDisabled())
        return zel::os::DriverConnected() ? ZelMmapAddressIoctl(address, physical_address, length)
                                          : ZEL_DRIVER_NOT_CONNECTED;

    MAPPING_ENTRY *entry = zel::os::FirstFreeEntry(Global_OsVariables.Mappings);
    if (!entry)
        return ZEL_OS_ADDRESS_NOT_MAPPED;

    const u64 offset = physical_address % page_size;
    const u64 mapped_length = offset + *length;
    u8 *mapping = (u8 *)zel::os::CurrentDriverTransport().Map(Global_OsVariables.MemDescriptor, mapped_length,
                                                              (off_t)(physical_address - offset));
    if (!mapping) {
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Mmap error: %s\n", strerror(errno));
        *address = nullptr;
        return ZEL_OS_MAPPING_FAILED;
    }
    *address = mapping + offset;
    entry->InUse = 1;
    entry->CallerAddress = (u64)(uintptr_t)(mapping + offset);
    entry->MappingBase = (u64)(uintptr_t)mapping;
    entry->PhysicalBase = physical_address - offset;
    entry->PageSize = page_size;
    entry->MappedLength = (u32)mapped_length;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelUnmapAddress(void *address, u64 physical_address, u32 length)
{
    if (MappingDisabled())
        return zel::os::DriverConnected() ? ZelUnmapAddressIoctl(address, physical_address, length)
                                          : ZEL_DRIVER_NOT_LOADED;
    const u64 wanted = (u64)(uintptr_t)address;
    for (MAPPING_ENTRY &entry : Global_OsVariables.Mappings) {
        if (entry.InUse == 0 || entry.CallerAddress != wanted)
            continue;
        if (zel::os::CurrentDriverTransport().Unmap((void *)(uintptr_t)entry.MappingBase, entry.MappedLength) != 0)
            return ZEL_OS_MAPPING_FAILED;
        entry.InUse = 0;
        return ZEL_SUCCESS;
    }
    return ZEL_INVALID_PARAMETER;
}

u64 ZelGetPhysicalMemoryAddress(void *address)
{
    if (MappingDisabled()) {
        if (zel::os::DriverConnected())
            return ZelGetPhysicalMemoryAddressIoctl(address);
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelGetPhysicalMemoryAddress: Mapping userspace is disabled, but ZKT driver is "
                                          "not connected!\n");
        return 0;
    }
    const u64 wanted = (u64)(uintptr_t)address;
    for (const MAPPING_ENTRY &entry : Global_OsVariables.Mappings) {
        if (entry.CallerAddress == wanted)
            return entry.PhysicalBase;
    }
    return 0;
}

u8 _ZelIsResourceExclusive(u64 physical_address)
{
    const u32 page_size = PageSize();
    zel::os::DriverTransport &transport = zel::os::CurrentDriverTransport();
    void *mapping = transport.Map(Global_OsVariables.MemDescriptor, page_size,
                                  (off_t)(physical_address - physical_address % page_size));
    if (!mapping)
        return 1;
    transport.Unmap(mapping, page_size);
    return 0;
}

STATUS_CODE _ZelIsMemoryBarExclusive(ZEL_DEVICE *device, u8 *exclusive)
{
    if (!device || !exclusive)
        return ZEL_INVALID_PARAMETER;
    // The first memory resource, among at most the first six the record counts.
    u64 address = 0;
    if (device->Tag == ZEL_DEVICE_TAG) {
        const u32 count = device->ResourceCount < ZEL_DEVICE_MAX_RESOURCES ? device->ResourceCount
                                                                           : ZEL_DEVICE_MAX_RESOURCES;
        for (u32 i = 0; i < count; i++) {
            if (device->Resources[i].Type == ZEL_RESOURCE_MEMORY) {
                address = device->Resources[i].Address;
                break;
            }
        }
    }
    if (address == 0)
        return ZEL_OS_NO_PCI_RESOURCES;
    *exclusive = _ZelIsResourceExclusive(address);
    return ZEL_SUCCESS;
}

u8 ZelReadRegister8(void *address)
{
    return ReadMapped<u8>(address, ZelReadRegister8Ioctl, "ZelReadRegister8");
}

u16 ZelReadRegister16(void *address)
{
    return ReadMapped<u16>(address, ZelReadRegister16Ioctl, "ZelReadRegister16");
}

u32 ZelReadRegister32(void *address)
{
    return ReadMapped<u32>(address, ZelReadRegister32Ioctl, "ZelReadRegister32");
}

u8 ZelReadRegister8Checked(void *address, u8 *value)
{
    return ReadMappedInto(address, value, ZelReadRegister8IoctlChecked, "ZelReadRegister8Checked");
}

u8 ZelReadRegister16Checked(void *address, u16 *value)
{
    return ReadMappedInto(address, value, ZelReadRegister16IoctlChecked, "ZelReadRegister16Checked");
}

u8 ZelReadRegister32Checked(void *address, u32 *value)
{
    return ReadMappedInto(address, value, ZelReadRegister32IoctlChecked, "ZelReadRegister32Checked");
}

u8 ZelWriteRegister8(void *address, u8 value)
{
    return WriteMapped<u8>(address, value, ZelWriteRegister8Ioctl, "ZelWriteRegister8");
}

u8 ZelWriteRegister16(void *address, u16 value)
{
    return WriteMapped<u16>(address, value, ZelWriteRegister16Ioctl, "ZelWriteRegister16");
}

u8 ZelWriteRegister32(void *address, u32 value)
{
    return WriteMapped<u32>(address, value, ZelWriteRegister32Ioctl, "ZelWriteRegister32");
}
