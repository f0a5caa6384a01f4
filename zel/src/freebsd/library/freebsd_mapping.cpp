// Device memory on FreeBSD: mappings of /dev/mem kept in the mapping table,
// registers at mapped addresses (or through the kernel driver while mapping
// into the process is switched off), and I/O ports through /dev/io.
#include <errno.h>
#include <string.h>

#include "freebsd_host.h"
#include "freebsd_records.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "zel_debug.h"

using zel::freebsd::CurrentHost;
using zel::freebsd::DriverConnectedNow;
using zel::freebsd::IsOpen;

namespace {

bool MappingOff()
{
    return Global_OsVariables.MappingDisabled != 0;
}

BSD_MAPPING_ENTRY *MappingAt(u64 address)
{
    for (BSD_MAPPING_ENTRY &entry : Global_OsVariables.Mappings) {
        if (entry.InUse && entry.Address == address)
            return &entry;
    }
    return nullptr;
}

// Reads through the mapping or the driver's request; 1 when the access was
// made, 0 (and the value 0) when not.
template <typename T, typename Request> u8 ReadRegisterInto(void *address, T *value, Request by_driver, const char *name)
{
    *value = 0;
    if (MappingOff()) {
        if (DriverConnectedNow())
            return by_driver(address, value);
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping User Space is disabled, but ZKT driver was not connected\n", name);
        return 0;
    }
    if (!address)
        return 0;
    zel::freebsd::Host &host = CurrentHost();
    if constexpr (sizeof(T) == 1)
        *value = host.Load8(address);
    else if constexpr (sizeof(T) == 2)
        *value = host.Load16(address);
    else
        *value = host.Load32(address);
    return 1;
}

template <typename T> T ReadRegister(void *address, T (*by_driver)(void *), const char *name)
{
    T value;
    ReadRegisterInto(
        address, &value,
        [by_driver](void *at, T *read) {
            *read = by_driver(at);
            return (u8)1;
        },
        name);
    return value;
}

template <typename T> u8 WriteRegister(void *address, T value, u8 (*by_driver)(void *, T), const char *name)
{
    if (MappingOff()) {
        if (DriverConnectedNow())
            return by_driver(address, value);
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Mapping User Space is disabled, but ZKT driver was not connected\n", name);
        return 0;
    }
    if (!address)
        return 0;
    zel::freebsd::Host &host = CurrentHost();
    if constexpr (sizeof(T) == 1)
        host.Store8(address, value);
    else if constexpr (sizeof(T) == 2)
        host.Store16(address, value);
    else
        host.Store32(address, value);
    return 1;
}

// One IODEV_PIO request; false when it fails.
bool PortRequest(u32 access, u16 port, u32 width, u32 *value)
{
    BSD_PIO_REQUEST request = {};
    request.access = access;
    request.port = port;
    request.width = width;
    request.val = *value;
    if (!IsOpen(Global_OsVariables.IoDescriptor) ||
        CurrentHost().Ioctl(Global_OsVariables.IoDescriptor, BSD_IODEV_PIO, &request) != 0)
        return false;
    *value = request.val;
    return true;
}

template <typename T> u8 ReadPortInto(u16 port, T *value)
{
    u32 word = 0;
    const bool done = PortRequest(BSD_IODEV_PIO_READ, port, sizeof(T), &word);
    *value = done ? (T)word : T{0};
    return done ? 1 : 0;
}

template <typename T> T ReadPort(u16 port)
{
    T value = 0;
    ReadPortInto(port, &value);
    return value;
}

template <typename T> u8 WritePort(u16 port, T value)
{
    u32 word = value;
    return PortRequest(BSD_IODEV_PIO_WRITE, port, sizeof(T), &word) ? 1 : 0;
}

} // namespace

u8 ZelCanMapMemoryToUserSpace(void)
{
    return IsOpen(Global_OsVariables.MemDescriptor) && !MappingOff() ? 1 : 0;
}

void ZelDisableMapMemoryToUserSpace(void)
{
    Global_OsVariables.MappingDisabled = 1;
}

void ZelEnableMapMemoryToUserSpace(void)
{
    Global_OsVariables.MappingDisabled = 0;
}

STATUS_CODE ZelMmapAddress(void **address, u64 physical, u32 *length)
{
    if (!address || physical == 0 || !length)
        return ZEL_INVALID_PARAMETER;
    const long page_size = CurrentHost().PageSize();
    ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "MMAP The page size is %d\n", (int)page_size);
    if (MappingOff()) {
        if (DriverConnectedNow())
            return ZelMmapAddressIoctl(address, physical, length);
        return ZEL_DRIVER_NOT_CONNECTED;
    }
    BSD_MAPPING_ENTRY *entry = zel::freebsd::FreeEntry(Global_OsVariables.Mappings);
    if (!entry)
        return ZEL_OS_ADDRESS_NOT_MAPPED;
    const u64 offset = physical % (u64)page_size;
    const u64 span = *length + offset;
    void *base = CurrentHost().Map(Global_OsVariables.MemDescriptor, span, (off_t)(physical - offset));
    if (!base) {
        ZelMaskedDebugPrint(ZEL_DEBUG_KERNEL, "Mmap error: %s\n", strerror(errno));
        *address = nullptr;
        return ZEL_OS_MAPPING_FAILED;
    }
    *address = (u8 *)base + offset;
    entry->InUse = 1;
    entry->Address = (u64)(uintptr_t)*address;
    entry->Base = (u64)(uintptr_t)base;
    entry->PhysicalBase = physical - offset;
    entry->PageSize = (u32)page_size;
    entry->Length = (u32)span;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelUnmapAddress(void *address, u64 physical, u32 length)
{
    if (MappingOff()) {
        if (DriverConnectedNow())
            return ZelUnmapAddressIoctl(address, physical, length);
        return ZEL_DRIVER_NOT_LOADED;
    }
    BSD_MAPPING_ENTRY *entry = MappingAt((u64)(uintptr_t)address);
    if (!entry)
        return ZEL_INVALID_PARAMETER;
    if (CurrentHost().Unmap((void *)(uintptr_t)entry->Base, entry->Length) != 0)
        return ZEL_OS_MAPPING_FAILED;
    entry->InUse = 0;
    return ZEL_SUCCESS;
}

u64 ZelGetPhysicalMemoryAddress(void *address)
{
    if (MappingOff()) {
        if (DriverConnectedNow())
            return ZelGetPhysicalMemoryAddressIoctl(address);
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelGetPhysicalMemoryAddress: Mapping userspace is disabled, but ZKT driver "
                                          "is not connected!\n");
        return 0;
    }
    const BSD_MAPPING_ENTRY *entry = MappingAt((u64)(uintptr_t)address);
    // The physical address of the byte asked for: the page base plus the
    // address's offset within its page.
    return entry ? entry->PhysicalBase + (entry->Address - entry->Base) : 0;
}

u8 _ZelOsSpecIsMappingByZktDriverPossible(void)
{
    if (!DriverConnectedNow()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Zkt driver not connected - mapping "
                                          "with /dev/zel is not possible!\n");
        return 0;
    }
    void *mapped = CurrentHost().Map(Global_OsVariables.ZelDescriptor, 1, 0);
    if (!mapped) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Map memory failure - (old ZKT "
                                          "driver version?)\n");
        return 0;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Memory mapping supported - /dev/zel\n");
    CurrentHost().Unmap(mapped, 1);
    return 1;
}

u8 ZelReadRegister8(void *address)
{
    return ReadRegister<u8>(address, ZelReadRegister8Ioctl, "ZelReadRegister8");
}

u16 ZelReadRegister16(void *address)
{
    return ReadRegister<u16>(address, ZelReadRegister16Ioctl, "ZelReadRegister16");
}

u32 ZelReadRegister32(void *address)
{
    return ReadRegister<u32>(address, ZelReadRegister32Ioctl, "ZelReadRegister32");
}

u8 ZelReadRegister8Checked(void *address, u8 *value)
{
    return ReadRegisterInto(address, value, ZelReadRegister8IoctlChecked, "ZelReadRegister8Checked");
}

u8 ZelReadRegister16Checked(void *address, u16 *value)
{
    return ReadRegisterInto(address, value, ZelReadRegister16IoctlChecked, "ZelReadRegister16Checked");
}

u8 ZelReadRegister32Checked(void *address, u32 *value)
{
    return ReadRegisterInto(address, value, ZelReadRegister32IoctlChecked, "ZelReadRegister32Checked");
}

u8 ZelWriteRegister8(void *address, u8 value)
{
    return WriteRegister<u8>(address, value, ZelWriteRegister8Ioctl, "ZelWriteRegister8");
}

u8 ZelWriteRegister16(void *address, u16 value)
{
    return WriteRegister<u16>(address, value, ZelWriteRegister16Ioctl, "ZelWriteRegister16");
}

u8 ZelWriteRegister32(void *address, u32 value)
{
    return WriteRegister<u32>(address, value, ZelWriteRegister32Ioctl, "ZelWriteRegister32");
}

u8 ZelOsSupportsIoMode(void)
{
    return IsOpen(Global_OsVariables.IoDescriptor) ? 1 : 0;
}

STATUS_CODE _ZelOsInitIoPort(u32 /*base_port*/)
{
    return ZEL_SUCCESS;
}

u8 ZelReadPort8(u16 port)
{
    return ReadPort<u8>(port);
}

u16 ZelReadPort16(u16 port)
{
    return ReadPort<u16>(port);
}

u32 ZelReadPort32(u16 port)
{
    return ReadPort<u32>(port);
}

u8 ZelReadPort8Checked(u16 port, u8 *value)
{
    return ReadPortInto(port, value);
}

u8 ZelReadPort16Checked(u16 port, u16 *value)
{
    return ReadPortInto(port, value);
}

u8 ZelReadPort32Checked(u16 port, u32 *value)
{
    return ReadPortInto(port, value);
}

u8 ZelWritePort8(u16 port, u8 value)
{
    return WritePort<u8>(port, value);
}

u8 ZelWritePort16(u16 port, u16 value)
{
    return WritePort<u16>(port, value);
}

u8 ZelWritePort32(u16 port, u32 value)
{
    return WritePort<u32>(port, value);
}
