// The kernel driver's OS-service requests (group 0x801): version, ports,
// registers at driver-mapped addresses, mapping, time, DMA blocks, atomics,
// copies and the driver's own log. Without a connection nothing is sent and
// every wrapper answers its presets.
#include <string.h>

#include "driver_request.h"
#include "os_driver.h"
#include "zel_debug.h"

using zel::os::GetField;
using zel::os::PrepareRequest;
using zel::os::PutField;
using zel::os::SendDriverRequest;

namespace {

u64 AddressOf(const volatile void *pointer)
{
    return (u64)(uintptr_t)pointer;
}

void *PointerOf(u64 address)
{
    return (void *)(uintptr_t)address;
}

// The port's value; done (when asked for) 1 when the driver took the
// request, 0 when it failed (the value is then 0).
template <typename T> T ReadPort(u64 function, u16 port, u8 *done = nullptr)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 16);
    PutField<u16>(request, 8, port);
    const int result = SendDriverRequest(ZEL_GROUP_OS, request);
    if (done)
        *done = result == 0 ? 1 : 0;
    return result == 0 || !done ? GetField<T>(request, 0) : T{0};
}

template <typename T> u8 WritePort(u64 function, u16 port, T value)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 16);
    PutField<u16>(request, 2, port);
    PutField<T>(request, 8, value);
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u8>(request, 0);
}

// The request's value; done (when asked for) 1 when the driver took the
// request, 0 when it failed.
template <typename T> T ReadRegister(u64 function, void *address, u8 *done = nullptr)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 16);
    PutField<u64>(request, 8, AddressOf(address));
    const int result = SendDriverRequest(ZEL_GROUP_OS, request);
    if (done)
        *done = result == 0 ? 1 : 0;
    return GetField<T>(request, 0);
}

template <typename T> u8 WriteRegister(u64 function, void *address, T value)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 24);
    PutField<u64>(request, 8, AddressOf(address));
    PutField<T>(request, 16, value);
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u8>(request, 0);
}

// Functions 25/57 and 26/58 share one record: status (preset 1), mapped
// address, physical address, length and, for the extended form, an argument.
STATUS_CODE MappingRequest(u64 function, u64 *mapped, u64 physical, u32 *length, const u64 *argument)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 40);
    PutField<u32>(request, 0, 1);
    PutField<u64>(request, 8, *mapped);
    PutField<u64>(request, 16, physical);
    PutField<u32>(request, 24, *length);
    if (argument)
        PutField<u64>(request, 32, *argument);
    SendDriverRequest(ZEL_GROUP_OS, request);
    *mapped = GetField<u64>(request, 8);
    *length = GetField<u32>(request, 24);
    return GetField<u32>(request, 0);
}

void *AllocateBlock(u64 function, u32 count, u32 alignment, u64 *physical, const u64 *argument)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 32);
    PutField<u32>(request, 8, count);
    PutField<u32>(request, 12, alignment);
    if (argument)
        PutField<u64>(request, 24, *argument);
    SendDriverRequest(ZEL_GROUP_OS, request);
    if (physical)
        *physical = GetField<u64>(request, 16);
    return PointerOf(GetField<u64>(request, 0));
}

void FreeBlock(u64 function, void *kernel_address, const u64 *argument)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 16);
    PutField<u64>(request, 0, AddressOf(kernel_address));
    if (argument)
        PutField<u64>(request, 8, *argument);
    SendDriverRequest(ZEL_GROUP_OS, request);
}

u32 Atomic(u64 function, volatile u32 *address, u32 payload_size, u32 first, u32 second)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, payload_size);
    PutField<u64>(request, 8, AddressOf(address));
    if (payload_size >= 24) {
        PutField<u32>(request, 16, first);
        PutField<u32>(request, 20, second);
    }
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u32>(request, 0);
}

// Copies and fills: source (or fill value) at 0, destination at 8, length at 16.
void *Copy(u64 function, u64 first, void *destination, u64 length)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 24);
    PutField<u64>(request, 0, first);
    PutField<u64>(request, 8, AddressOf(destination));
    PutField<u64>(request, 16, length);
    SendDriverRequest(ZEL_GROUP_OS, request);
    return destination;
}

} // namespace

STATUS_CODE _ZelGetDriverVersion(u32 *version)
{
    if (!version)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareRequest(request, 0, 8);
    PutField<u32>(request, 0, ZEL_DRIVER_WRONG_VERSION);
    SendDriverRequest(ZEL_GROUP_OS, request);
    const STATUS_CODE status = GetField<u32>(request, 0);
    if (status == ZEL_SUCCESS)
        *version = GetField<u32>(request, 4);
    return status;
}

u8 ZelReadPort8Ioctl(u16 port)
{
    return ReadPort<u8>(1, port);
}

u16 ZelReadPort16Ioctl(u16 port)
{
    return ReadPort<u16>(2, port);
}

u32 ZelReadPort32Ioctl(u16 port)
{
    return ReadPort<u32>(3, port);
}

u8 ZelReadPort8IoctlChecked(u16 port, u8 *value)
{
    u8 done = 0;
    *value = ReadPort<u8>(1, port, &done);
    return done;
}

u8 ZelReadPort16IoctlChecked(u16 port, u16 *value)
{
    u8 done = 0;
    *value = ReadPort<u16>(2, port, &done);
    return done;
}

u8 ZelReadPort32IoctlChecked(u16 port, u32 *value)
{
    u8 done = 0;
    *value = ReadPort<u32>(3, port, &done);
    return done;
}

u8 ZelWritePort8Ioctl(u16 port, u8 value)
{
    return WritePort<u8>(7, port, value);
}

u8 ZelWritePort16Ioctl(u16 port, u16 value)
{
    return WritePort<u16>(8, port, value);
}

u8 ZelWritePort32Ioctl(u16 port, u32 value)
{
    return WritePort<u32>(9, port, value);
}

u8 ZelReadRegister8Ioctl(void *address)
{
    return ReadRegister<u8>(13, address);
}

u16 ZelReadRegister16Ioctl(void *address)
{
    return ReadRegister<u16>(14, address);
}

u32 ZelReadRegister32Ioctl(void *address)
{
    return ReadRegister<u32>(15, address);
}

u8 ZelReadRegister8IoctlChecked(void *address, u8 *value)
{
    u8 done = 0;
    *value = ReadRegister<u8>(13, address, &done);
    return done;
}

u8 ZelReadRegister16IoctlChecked(void *address, u16 *value)
{
    u8 done = 0;
    *value = ReadRegister<u16>(14, address, &done);
    return done;
}

u8 ZelReadRegister32IoctlChecked(void *address, u32 *value)
{
    u8 done = 0;
    *value = ReadRegister<u32>(15, address, &done);
    return done;
}

u8 ZelWriteRegister8Ioctl(void *address, u8 value)
{
    return WriteRegister<u8>(19, address, value);
}

u8 ZelWriteRegister16Ioctl(void *address, u16 value)
{
    return WriteRegister<u16>(20, address, value);
}

u8 ZelWriteRegister32Ioctl(void *address, u32 value)
{
    return WriteRegister<u32>(21, address, value);
}

STATUS_CODE ZelMmapAddressIoctl(void **address, u64 physical_address, u32 *length)
{
    if (!address || !length)
        return ZEL_INVALID_PARAMETER;
    u64 mapped = 0;
    u32 driver_length = *length;
    const STATUS_CODE status = MappingRequest(25, &mapped, physical_address, &driver_length, nullptr);
    *address = PointerOf(mapped);
    ZelMaskedDebugPrint(ZEL_DEBUG_MEMORY, "Mapped VirtualAddress = %08X, PhysAddr = %08X, Req Len: %d, Actual Len: %d\n",
                        (u32)mapped, (u32)physical_address, (int)*length, (int)driver_length);
    return status;
}

STATUS_CODE ZelUnmapAddressIoctl(void *address, u64 physical_address, u32 length)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    u64 mapped = AddressOf(address);
    return MappingRequest(26, &mapped, physical_address, &length, nullptr);
}

STATUS_CODE ZelMmapAddressExIoctl(void **address, u64 physical_address, u32 *length, u64 argument)
{
    if (!address || !length)
        return ZEL_INVALID_PARAMETER;
    u64 mapped = 0;
    u32 driver_length = *length;
    const STATUS_CODE status = MappingRequest(57, &mapped, physical_address, &driver_length, &argument);
    *address = PointerOf(mapped);
    return status;
}

STATUS_CODE ZelUnmapAddressExIoctl(void *address, u64 physical_address, u32 length, u64 argument)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    u64 mapped = AddressOf(address);
    return MappingRequest(58, &mapped, physical_address, &length, &argument);
}

u64 ZelGetTimeStampIoctl(void)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 27, 8);
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u64>(request, 0);
}

void ZelDelayMicrosecondsIoctl(u32 count)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 36, 4);
    PutField<u32>(request, 0, count);
    SendDriverRequest(ZEL_GROUP_OS, request);
}

u64 ZelGetPhysicalMemoryAddressIoctl(void *address)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 37, 24);
    PutField<u64>(request, 8, AddressOf(address));
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u64>(request, 0);
}

u64 ZelGetPhysicalMemoryAddressExIoctl(void *address)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 59, 24);
    PutField<u64>(request, 8, AddressOf(address));
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u64>(request, 0);
}

void *_ZelAllocateMemoryNonPagedIoctl(u32 count, u32 alignment, u64 *physical_address)
{
    return AllocateBlock(38, count, alignment, physical_address, nullptr);
}

void _ZelFreeMemoryNonPagedIoctl(void *kernel_address)
{
    FreeBlock(39, kernel_address, nullptr);
}

void *_ZelAllocateMemoryNonPagedExIoctl(u32 count, u32 alignment, u64 *physical_address, u64 argument)
{
    return AllocateBlock(55, count, alignment, physical_address, &argument);
}

void _ZelFreeMemoryNonPagedExIoctl(void *kernel_address, u64 argument)
{
    FreeBlock(56, kernel_address, &argument);
}

u32 ZelAtomicIncrement32Ioctl(volatile u32 *address)
{
    return Atomic(40, address, 16, 0, 0);
}

u32 ZelAtomicDecrement32Ioctl(volatile u32 *address)
{
    return Atomic(41, address, 16, 0, 0);
}

u32 ZelAtomicTestSet32Ioctl(volatile u32 *address, u32 first_value, u32 second_value)
{
    return Atomic(42, address, 24, first_value, second_value);
}

STATUS_CODE ZelDebugPrintIoctl(const char *text)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 47, 204);
    PutField<u32>(request, 0, ZEL_OS_DEBUG_PRINT_FAILED);
    if (text) {
        const size_t length = strnlen(text, 199);
        memcpy(request.Payload + 4, text, length); // terminated by the zeroed record
    }
    SendDriverRequest(ZEL_GROUP_OS, request);
    return GetField<u32>(request, 0);
}

void *ZelKMemsetIoctl(void *destination, u8 fill, u64 length)
{
    return Copy(48, fill, destination, length);
}

void *ZelKtoUMemcpyIoctl(void *destination, const void *source, u64 length)
{
    return Copy(49, AddressOf(source), destination, length);
}

void *ZelKtoKMemcpyIoctl(void *destination, const void *source, u64 length)
{
    return Copy(50, AddressOf(source), destination, length);
}

void *ZelUtoKMemcpyIoctl(void *destination, const void *source, u64 length)
{
    return Copy(51, AddressOf(source), destination, length);
}
