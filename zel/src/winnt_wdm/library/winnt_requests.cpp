// The request records of the Windows driver: one record on the caller's
// stack per request, filled with its fields and presets, sent through the
// driver port while the device is open, and read back in place. A wrapper
// writes only the bytes of its row; a record is sent as 16 + payload bytes.
#include <string.h>

#include "winnt_os.h"
#include "zel_debug.h"

using zel::os::GetField;
using zel::os::PutField;
using zel::winnt::Send;
using zel::winnt::SendForStatus;

namespace zel::winnt {

Handle Global_ZelDriverHandle = kClosedHandle;
u64 Global_ZelProcessId = 0;

u32 ControlCode(u32 group)
{
    // CTL_CODE(vendor, function, METHOD_NEITHER, FILE_ANY_ACCESS)
    return ZEL_MAKER_VENDOR_ID_DEFAULT << 16 | group << 2 | 3u;
}

namespace {

// The header of a record and the payload's preset bytes (zero); the rest of
// the record is left as the stack had it, as no field of the row reaches it.
void Begin(DRIVER_REQUEST &request, u64 function, u32 size)
{
    request.FunctionId = function;
    request.PayloadSize = size;
    memset(request.Payload, 0, size);
}

// A cleared record: the whole record zeroed before it is filled.
void BeginCleared(DRIVER_REQUEST &request, u64 function, u32 size)
{
    memset((void *)&request, 0, sizeof(request));
    request.FunctionId = function;
    request.PayloadSize = size;
}

} // namespace

bool Send(u32 group, DRIVER_REQUEST &request)
{
    if (!DriverOpen())
        return false;
    return CurrentDriverPort().Control(Global_ZelDriverHandle, ControlCode(group), &request,
                                       (u32)(16 + request.PayloadSize));
}

STATUS_CODE SendForStatus(u32 group, DRIVER_REQUEST &request, u32 status_offset)
{
    if (!DriverOpen())
        return ZEL_IOCTL_FAILED;
    const u32 preset = GetField<u32>(request, status_offset);
    if (Send(group, request))
        return GetField<u32>(request, status_offset);
    // The driver answers in the record even when it fails the control call:
    // a status of its own stays; a record left at its preset or saying
    // success is no answer.
    const u32 answer = GetField<u32>(request, status_offset);
    return answer != preset && answer != ZEL_SUCCESS ? answer : ZEL_IOCTL_FAILED;
}

} // namespace zel::winnt

// The records are large (67,344 bytes) and live on the caller's stack.
#define ZEL_REQUEST(name) DRIVER_REQUEST name

STATUS_CODE _ZelGetDriverVersion(u32 *version)
{
    if (!version)
        return 1;
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 0, 8);
    PutField<u32>(r, 0, ZEL_DRIVER_WRONG_VERSION);
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_OS, r);
    if (status == ZEL_SUCCESS)
        *version = GetField<u32>(r, 4);
    return status;
}

namespace {

// The request's value; done (when asked for) true when the driver took the
// request, false when it failed.
template <typename T> T ReadIoctl(u64 function, u64 where, bool *done = nullptr)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, function, 16);
    PutField<u64>(r, 8, where);
    const bool sent = Send(ZEL_GROUP_OS, r);
    if (done)
        *done = sent;
    return GetField<T>(r, 0);
}

template <typename T> u8 CheckedReadIoctl(u64 function, u64 where, T *value)
{
    bool done = false;
    *value = ReadIoctl<T>(function, where, &done);
    return done ? 1 : 0;
}

template <typename T> u8 WriteIoctl(u64 function, u64 where, T value)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, function, 24);
    PutField<u64>(r, 8, where);
    PutField<T>(r, 16, value);
    Send(ZEL_GROUP_OS, r);
    return GetField<u8>(r, 0);
}

STATUS_CODE MapIoctl(u64 function, u64 *address, u64 physical, u32 *length, const u64 *process)
{
    if (!address || !length)
        return 1;
    ZEL_REQUEST(r);
    zel::winnt::BeginCleared(r, function, 40);
    PutField<u32>(r, 0, 1);
    PutField<u64>(r, 16, physical);
    PutField<u32>(r, 24, *length);
    if (process)
        PutField<u64>(r, 32, *process);
    const u32 asked = *length;
    Send(ZEL_GROUP_OS, r);
    *address = GetField<u64>(r, 8);
    ZelMaskedDebugPrint(0x200000, "Mapped VirtualAddress = %08X, PhysAddr = %08X, Req Len: %d, Actual Len: %d\n",
                        (u32)*address, (u32)physical, asked, GetField<u32>(r, 24));
    return GetField<u32>(r, 0);
}

STATUS_CODE UnmapIoctl(u64 function, u64 address, u64 physical, u32 length, const u64 *process)
{
    if (!address)
        return 1;
    ZEL_REQUEST(r);
    zel::winnt::BeginCleared(r, function, 40);
    PutField<u32>(r, 0, 1);
    PutField<u64>(r, 8, address);
    PutField<u64>(r, 16, physical);
    PutField<u32>(r, 24, length);
    if (process)
        PutField<u64>(r, 32, *process);
    Send(ZEL_GROUP_OS, r);
    return GetField<u32>(r, 0);
}

u64 CopyIoctl(u64 function, u64 destination, u64 source, u64 length)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, function, 24);
    PutField<u64>(r, 0, source);
    PutField<u64>(r, 8, destination);
    PutField<u64>(r, 16, length);
    Send(ZEL_GROUP_OS, r);
    return GetField<u64>(r, 8);
}

u32 AtomicIoctl(u64 function, u64 address)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, function, 16);
    PutField<u64>(r, 8, address);
    Send(ZEL_GROUP_OS, r);
    return GetField<u32>(r, 0);
}

} // namespace

u8 ZelReadPort8Ioctl(u64 port) { return ReadIoctl<u8>(1, port); }
u16 ZelReadPort16Ioctl(u64 port) { return ReadIoctl<u16>(2, port); }
u32 ZelReadPort32Ioctl(u64 port) { return ReadIoctl<u32>(3, port); }
u8 ZelWritePort8Ioctl(u64 port, u8 value) { return WriteIoctl<u8>(7, port, value); }
u8 ZelWritePort16Ioctl(u64 port, u16 value) { return WriteIoctl<u16>(8, port, value); }
u8 ZelWritePort32Ioctl(u64 port, u32 value) { return WriteIoctl<u32>(9, port, value); }
u8 ZelReadRegister8Ioctl(u64 address) { return ReadIoctl<u8>(13, address); }
u16 ZelReadRegister16Ioctl(u64 address) { return ReadIoctl<u16>(14, address); }
u32 ZelReadRegister32Ioctl(u64 address) { return ReadIoctl<u32>(15, address); }
u8 ZelReadRegister8IoctlChecked(u64 address, u8 *value) { return CheckedReadIoctl(13, address, value); }
u8 ZelReadRegister16IoctlChecked(u64 address, u16 *value) { return CheckedReadIoctl(14, address, value); }
u8 ZelReadRegister32IoctlChecked(u64 address, u32 *value) { return CheckedReadIoctl(15, address, value); }
u8 ZelWriteRegister8Ioctl(u64 address, u8 value) { return WriteIoctl<u8>(19, address, value); }
u8 ZelWriteRegister16Ioctl(u64 address, u16 value) { return WriteIoctl<u16>(20, address, value); }
u8 ZelWriteRegister32Ioctl(u64 address, u32 value) { return WriteIoctl<u32>(21, address, value); }

STATUS_CODE ZelMmapAddressIoctl(u64 *address, u64 physical, u32 *length)
{
    return MapIoctl(25, address, physical, length, nullptr);
}

STATUS_CODE ZelUnmapAddressIoctl(u64 address, u64 physical, u32 length)
{
    return UnmapIoctl(26, address, physical, length, nullptr);
}

STATUS_CODE ZelMmapAddressExIoctl(u64 *address, u64 physical, u32 *length, u64 process_id)
{
    return MapIoctl(57, address, physical, length, &process_id);
}

STATUS_CODE ZelUnmapAddressExIoctl(u64 address, u64 physical, u32 length, u64 process_id)
{
    return UnmapIoctl(58, address, physical, length, &process_id);
}

u64 ZelGetTimeStampIoctl(void)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 27, 8);
    Send(ZEL_GROUP_OS, r);
    return GetField<u64>(r, 0);
}

void ZelDelayMicrosecondsIoctl(u32 microseconds)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 36, 4);
    PutField<u32>(r, 0, microseconds);
    Send(ZEL_GROUP_OS, r);
}

namespace {

u64 PhysicalIoctl(u64 function, u64 address)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, function, 24);
    PutField<u64>(r, 8, address);
    Send(ZEL_GROUP_OS, r);
    return GetField<u64>(r, 0);
}

u64 AllocateIoctl(u64 function, u32 size, u32 alignment, u64 *physical, const u64 *process)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, function, 32);
    PutField<u32>(r, 8, size);
    PutField<u32>(r, 12, alignment);
    if (process)
        PutField<u64>(r, 24, *process);
    Send(ZEL_GROUP_OS, r);
    if (physical)
        *physical = GetField<u64>(r, 16);
    return GetField<u64>(r, 0);
}

} // namespace

u64 ZelGetPhysicalMemoryAddressIoctl(u64 address) { return PhysicalIoctl(37, address); }
u64 ZelGetPhysicalMemoryAddressExIoctl(u64 address) { return PhysicalIoctl(59, address); }

u64 _ZelAllocateMemoryNonPagedIoctl(u32 size, u32 alignment, u64 *physical)
{
    return AllocateIoctl(38, size, alignment, physical, nullptr);
}

u64 _ZelAllocateMemoryNonPagedExIoctl(u32 size, u32 alignment, u64 process_id, u64 *physical)
{
    return AllocateIoctl(55, size, alignment, physical, &process_id);
}

void _ZelFreeMemoryNonPagedIoctl(u64 address)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 39, 16);
    PutField<u64>(r, 0, address);
    Send(ZEL_GROUP_OS, r);
}

void _ZelFreeMemoryNonPagedExIoctl(u64 address, u64 process_id)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 56, 16);
    PutField<u64>(r, 0, address);
    PutField<u64>(r, 8, process_id);
    Send(ZEL_GROUP_OS, r);
}

u32 ZelAtomicIncrement32Ioctl(u64 address) { return AtomicIoctl(40, address); }
u32 ZelAtomicDecrement32Ioctl(u64 address) { return AtomicIoctl(41, address); }

u32 ZelAtomicTestSet32Ioctl(u64 address, u32 compare, u32 exchange)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 42, 24);
    PutField<u64>(r, 8, address);
    PutField<u32>(r, 16, compare);
    PutField<u32>(r, 20, exchange);
    Send(ZEL_GROUP_OS, r);
    return GetField<u32>(r, 0);
}

STATUS_CODE ZelDebugPrintIoctl(const char *text)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 47, 204);
    PutField<u32>(r, 0, ZEL_OS_DEBUG_PRINT_FAILED);
    if (text) {
        const size_t length = strnlen(text, 199);
        memcpy(r.Payload + 4, text, length);
    }
    Send(ZEL_GROUP_OS, r);
    return GetField<u32>(r, 0);
}

u64 ZelKMemsetIoctl(u64 address, u32 value, u64 length)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 48, 24);
    PutField<u32>(r, 0, value);
    PutField<u64>(r, 8, address);
    PutField<u64>(r, 16, length);
    Send(ZEL_GROUP_OS, r);
    return GetField<u64>(r, 8);
}

u64 ZelKtoUMemcpyIoctl(u64 destination, u64 source, u64 length) { return CopyIoctl(49, destination, source, length); }
u64 ZelKtoKMemcpyIoctl(u64 destination, u64 source, u64 length) { return CopyIoctl(50, destination, source, length); }
u64 ZelUtoKMemcpyIoctl(u64 destination, u64 source, u64 length) { return CopyIoctl(51, destination, source, length); }

void _ZelEnableDebugPrintIoctl(u8 on)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 54, 1);
    PutField<u8>(r, 0, on ? 1 : 0);
    Send(ZEL_GROUP_OS, r);
}

// Group 0x802: the 264-byte location at 8, the dword index at 272.

u16 _ZelReadPciDeviceCountIoctl(void)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 1, 2);
    Send(ZEL_GROUP_PCI, r);
    return GetField<u16>(r, 0);
}

STATUS_CODE _ZelReadPciDeviceIoctl(DEVICE_LOCATION *list, u16 *count)
{
    if (!list || !count)
        return 1;
    constexpr u16 kMost = 255;
    ZEL_REQUEST(r);
    zel::winnt::BeginCleared(r, 2, ZEL_DRIVER_PAYLOAD_SIZE);
    PutField<u16>(r, 4, *count < kMost ? *count : kMost);
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_PCI, r);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 found = GetField<u16>(r, 4);
    u16 copied = *count < found ? *count : found;
    if (copied > kMost)
        copied = kMost;
    *count = copied;
    memcpy((void *)list, r.Payload + 8, (size_t)copied * sizeof(DEVICE_LOCATION));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelFillPciConfigSpecIoctl(DEVICE_LOCATION location, u8 *header, u32 value)
{
    if (!header)
        return 1;
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 3, 536);
    zel::os::PutLocation(r, 8, location);
    PutField<u32>(r, 272, value);
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_PCI, r);
    if (status == ZEL_SUCCESS)
        memcpy(header, r.Payload + 276, 256);
    return status;
}

STATUS_CODE _ZelOSReadPciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (!value)
        return 1;
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 4, 280);
    zel::os::PutLocation(r, 8, location);
    PutField<u32>(r, 272, dword_index);
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_PCI, r);
    *value = status == ZEL_SUCCESS ? GetField<u32>(r, 276) : 0xFFFFFFFFu;
    return status;
}

STATUS_CODE _ZelOSWritePciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 5, 280);
    zel::os::PutLocation(r, 8, location);
    PutField<u32>(r, 272, dword_index);
    PutField<u32>(r, 276, value);
    return SendForStatus(ZEL_GROUP_PCI, r);
}

STATUS_CODE _ZelOSWritePciConfigVariableIoctl(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 6, 288);
    zel::os::PutLocation(r, 8, location);
    PutField<u32>(r, 272, dword_index);
    PutField<u8>(r, 276, byte_mask);
    PutField<u32>(r, 280, value);
    return SendForStatus(ZEL_GROUP_PCI, r);
}

STATUS_CODE _ZelEnablePciDeviceIoctl(DEVICE_LOCATION location)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 7, 272);
    PutField<u32>(r, 0, ZEL_IOCTL_FAILED);
    zel::os::PutLocation(r, 8, location);
    return SendForStatus(ZEL_GROUP_PCI, r);
}

// Group 0x804, numbered for Windows.

u64 _ZelCreateDeviceContextIoctl(void)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 3, 8);
    Send(ZEL_GROUP_ADAPTER, r);
    return GetField<u64>(r, 0);
}

void _ZelSetDeviceContextLocationIoctl(u64 context, const DEVICE_LOCATION *location)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 1, 272);
    PutField<u64>(r, 0, context);
    if (location)
        memcpy(r.Payload + 8, location, 4);
    Send(ZEL_GROUP_ADAPTER, r);
}

STATUS_CODE _ZelGetDeviceNameIoctl(u64 context, char *name, u32 size)
{
    if (!name || size == 0)
        return 1;
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 2, 272);
    PutField<u64>(r, 0, context);
    const bool sent = Send(ZEL_GROUP_ADAPTER, r);
    const char *text = (const char *)r.Payload + 8;
    const size_t length = strnlen(text, 263);
    const size_t copied = length < size - 1 ? length : size - 1;
    memcpy(name, text, copied);
    name[copied] = '\0';
    return sent ? ZEL_SUCCESS : ZEL_IOCTL_FAILED;
}

void _ZelReleaseDeviceContextIoctl(u64 context)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 4, 8);
    PutField<u64>(r, 0, context);
    Send(ZEL_GROUP_ADAPTER, r);
}

u32 _ZelGetZktDriverReferenceCounterIoctl(void)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 6, 4);
    Send(ZEL_GROUP_ADAPTER, r);
    return GetField<u32>(r, 0);
}

u8 _ZelMarkAdapterInUseIoctl(DEVICE_LOCATION location, u8 mark)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 7, 272);
    zel::os::PutLocation(r, 0, location);
    PutField<u8>(r, 265, mark ? 1 : 0);
    Send(ZEL_GROUP_ADAPTER, r);
    return GetField<u8>(r, 264);
}

u8 _ZelIsAdapterInUse(DEVICE_LOCATION location)
{
    ZEL_REQUEST(r);
    zel::winnt::Begin(r, 8, 272);
    zel::os::PutLocation(r, 0, location);
    Send(ZEL_GROUP_ADAPTER, r);
    return GetField<u8>(r, 264);
}
