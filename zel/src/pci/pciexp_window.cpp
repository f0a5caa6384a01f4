// PCI Express configuration space through the memory-mapped configuration
// window the firmware's MCFG table describes: the window's base, and dword
// and block accesses through a 4096-byte mapping of a device's part of it.
#include <string.h>

#include "zel_bios.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pciexp.h"

namespace {

// A device's 4096 bytes of the window, mapped for one access.
class MappedFunction {
public:
    // The lookup's or the mapping's status; a window at 0 is no window.
    STATUS_CODE Map(const DEVICE_LOCATION &location)
    {
        STATUS_CODE status = _ZelGetPciExpressBaseAddress(location, nullptr, &physical_);
        if (status != ZEL_SUCCESS)
            return status;
        if (physical_ == 0)
            return ZEL_ACPI_TABLE_NOT_FOUND;
        u32 length = ZEL_PCIEX_CONFIG_BYTES;
        status = ZelMmapAddress(&address_, physical_, &length);
        if (status != ZEL_SUCCESS)
            address_ = nullptr;
        return status;
    }
    ~MappedFunction()
    {
        if (address_)
            ZelUnmapAddress(address_, physical_, ZEL_PCIEX_CONFIG_BYTES);
    }
    u8 *at(u32 offset) const { return (u8 *)address_ + offset; }
    u64 physical() const { return physical_; }

private:
    void *address_ = nullptr;
    u64 physical_ = 0;
};

bool PciexpWindowBlockInside(u32 offset, u32 count)
{
    return offset <= ZEL_PCIEX_CONFIG_BYTES && count <= ZEL_PCIEX_CONFIG_BYTES - offset;
}

} // namespace

STATUS_CODE ZelGetPciExpressBaseAddress(u32 *base)
{
    if (!base)
        return ZEL_INVALID_PARAMETER;
    const u64 found = _ZelGetAcpiMcfgBaseAddress(ZEL_BIOS_AREA_START);
    if (found == 0)
        return ZEL_ACPI_TABLE_NOT_FOUND;
    // A window above 4 GiB does not fit the answer; cut, it would name
    // another address.
    if (found > 0xFFFFFFFFull)
        return ZEL_FEATURE_NOT_SUPPORTED;
    *base = (u32)found;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (!value || dword_index >= ZEL_PCIEX_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    MappedFunction mapped;
    const STATUS_CODE status = mapped.Map(location);
    if (status != ZEL_SUCCESS)
        return status;
    *value = ZelReadRegister32(mapped.at(dword_index * 4));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    if (dword_index >= ZEL_PCIEX_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    MappedFunction mapped;
    const STATUS_CODE status = mapped.Map(location);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN,
                        "PCI-E write 0x%08x to DWORD 0x%04x, Phys: 0x%08llx - PCI-E Base: 0x%08llx, PCI-E Byte "
                        "Offset: 0x%08x\n",
                        value, dword_index, (unsigned long long)(mapped.physical() + dword_index * 4),
                        (unsigned long long)mapped.physical(), dword_index * 4);
    ZelWriteRegister32(mapped.at(dword_index * 4), value);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericReadPciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 count, void *buffer)
{
    if (!buffer || !PciexpWindowBlockInside(offset, count))
        return ZEL_INVALID_PARAMETER;
    MappedFunction mapped;
    const STATUS_CODE status = mapped.Map(location);
    if (status != ZEL_SUCCESS)
        return status;
    u8 *bytes = (u8 *)buffer;
    if (offset % 4 == 0 && count % 4 == 0) {
        for (u32 done = 0; done < count; done += 4) {
            const u32 value = ZelReadRegister32(mapped.at(offset + done));
            memcpy(bytes + done, &value, 4);
        }
    } else {
        for (u32 done = 0; done < count; done++)
            bytes[done] = ZelReadRegister8(mapped.at(offset + done));
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericWritePciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 count, const void *data)
{
    if (!data || !PciexpWindowBlockInside(offset, count))
        return ZEL_INVALID_PARAMETER;
    MappedFunction mapped;
    const STATUS_CODE status = mapped.Map(location);
    if (status != ZEL_SUCCESS)
        return status;
    const u8 *bytes = (const u8 *)data;
    if (offset % 4 == 0 && count % 4 == 0) {
        for (u32 done = 0; done < count; done += 4) {
            u32 value;
            memcpy(&value, bytes + done, 4);
            ZelWriteRegister32(mapped.at(offset + done), value);
        }
    } else {
        for (u32 done = 0; done < count; done++)
            ZelWriteRegister8(mapped.at(offset + done), bytes[done]);
    }
    return ZEL_SUCCESS;
}
