// PCI configuration access on Windows: every access is one request of the
// driver's PCI group naming the device by its location and a dword index;
// byte ranges are built on them. The PCI Express base comes from the ACPI
// MCFG table the system's firmware-table interface gives.
#include <string.h>

#include "pci_os_road.h"
#include "winnt_os.h"
#include "zel_bios.h"

u8 Global_ZelUseTranslatedResources = 0;

STATUS_CODE _ZelOSReadPciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    return _ZelOSReadPciConfig32Ioctl(location, dword_index, value);
}

STATUS_CODE _ZelOSReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    return _ZelOSReadPciConfig32Ioctl(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    return _ZelOSWritePciConfig32Ioctl(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    return _ZelOSWritePciConfig32Ioctl(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    return _ZelOSWritePciConfigVariableIoctl(location, dword_index, byte_mask, value);
}

STATUS_CODE _ZelOsReadPciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 length, u8 *buffer)
{
    if (length && !buffer)
        return 1;
    u32 done = 0;
    while (done < length) {
        u32 word = 0;
        const STATUS_CODE status = _ZelOSReadPciConfig32Ioctl(location, offset / 4, &word);
        if (status != ZEL_SUCCESS)
            return status;
        const u32 at = offset % 4;
        const u32 n = 4 - at < length - done ? 4 - at : length - done;
        memcpy(buffer + done, (const u8 *)&word + at, n);
        done += n;
        offset += n;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOsWritePciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 length, const u8 *data)
{
    if (length && !data)
        return 1;
    u32 staging = 0;
    u32 done = 0;
    while (done < length) {
        const u32 at = offset % 4;
        const u32 n = 4 - at < length - done ? 4 - at : length - done;
        memcpy((u8 *)&staging + at, data + done, n);
        const u8 mask = (u8)(((1u << n) - 1) << at);
        const STATUS_CODE status = _ZelOSWritePciConfigVariableIoctl(location, offset / 4, mask, staging);
        if (status != ZEL_SUCCESS)
            return status;
        done += n;
        offset += n;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPermitPciDevice(DEVICE_LOCATION location)
{
    return _ZelEnablePciDeviceIoctl(location);
}

// The core's byte and range hooks over the dword requests.

STATUS_CODE _ZelOSReadPciConfigSpace(DEVICE_LOCATION location, u32 *buffer, u32 dword_count)
{
    if (!buffer)
        return 1;
    for (u32 index = 0; index < dword_count; index++) {
        const STATUS_CODE status = _ZelOSReadPciConfig32Ioctl(location, index, &buffer[index]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSReadPciConfig8(DEVICE_LOCATION location, u32 offset, u8 *value)
{
    if (!value)
        return 1;
    return _ZelOsReadPciExConfigSpace(location, offset, 1, value);
}

STATUS_CODE _ZelOSWritePciConfig8(DEVICE_LOCATION location, u32 offset, u8 value)
{
    return _ZelOsWritePciExConfigSpace(location, offset, 1, &value);
}

// The MCFG table: 36-byte header, 8 reserved bytes, then the allocation
// entries; the first entry's base address is at byte 44.
u64 _ZelGetAcpiMcfgBaseAddress(u64 /*start: the Linux table scan's*/)
{
    constexpr u32 kMcfg = 'M' | 'C' << 8 | 'F' << 16 | (u32)'G' << 24;
    constexpr u32 kFirstBase = 44;
    zel::winnt::FirmwareTables &tables = zel::winnt::CurrentFirmwareTables();
    const u32 size = tables.AcpiTable(kMcfg, nullptr, 0);
    if (size == 0)
        return 0;
    u8 *block = (u8 *)ZelAllocateMemory(size);
    if (!block)
        return 0;
    u64 base = 0;
    const u32 read = tables.AcpiTable(kMcfg, block, size);
    // A table too short for its first entry has no base to give.
    if (read != 0 && read <= size && read >= kFirstBase + 8) {
        u32 low = 0;
        memcpy(&low, block + kFirstBase, 4);
        base = low;
    }
    ZelFreeMemory(block);
    return base;
}
