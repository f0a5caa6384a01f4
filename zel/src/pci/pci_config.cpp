// PCI configuration access through the OS layer's roads: dwords, byte-masked
// dwords, 16-bit registers, the configuration header with the device-ID
// substitution applied, and the standard capability list.
#include <string.h>

#include "pci_capability_walk.h"
#include "pci_internal.h"
#include "pci_os_road.h"
#include "zel_pci.h"

namespace {

// A 16-bit access names a dword by offset / 4 and one half of it: the low
// half at a multiple of 4, the high half at any other offset (so offsets 1
// and 3 reach the same half as 2). Offsets up to 256 are taken; 256 itself is
// past the last dword and refused there.
bool ValidWordOffset(u32 offset)
{
    return offset <= ZEL_PCI_CONFIG_BYTES;
}

bool HighHalf(u32 offset)
{
    return (offset % 4) != 0;
}

} // namespace

namespace zel::pci {

STATUS_CODE ReadDword(const DEVICE_LOCATION &location, u32 dword_index, u32 limit, u32 *value)
{
    if (!value || dword_index >= limit)
        return ZEL_INVALID_PARAMETER;
    return _ZelOSReadPciConfig32(location, dword_index, value);
}

STATUS_CODE WriteDword(const DEVICE_LOCATION &location, u32 dword_index, u32 limit, u32 value)
{
    if (dword_index >= limit)
        return ZEL_INVALID_PARAMETER;
    return _ZelOSWritePciConfig32(location, dword_index, value);
}

STATUS_CODE ReadDwordBytes(const DEVICE_LOCATION &location, u32 dword_index, u32 limit, u8 byte_mask, u32 *value)
{
    const STATUS_CODE status = ReadDword(location, dword_index, limit, value);
    if (status == ZEL_INVALID_PARAMETER && (!value || dword_index >= limit))
        return status;
    u32 keep = 0;
    for (u32 byte = 0; byte < 4; byte++) {
        if (byte_mask & (1u << byte))
            keep |= 0xFFu << (8 * byte);
    }
    *value &= keep;
    return status;
}

} // namespace zel::pci

STATUS_CODE ZelReadPciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    return zel::pci::ReadDword(location, dword_index, ZEL_PCI_CONFIG_DWORDS, value);
}

STATUS_CODE ZelWritePciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    return zel::pci::WriteDword(location, dword_index, ZEL_PCI_CONFIG_DWORDS, value);
}

STATUS_CODE ZelReadPciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 *value)
{
    return zel::pci::ReadDwordBytes(location, dword_index, ZEL_PCI_CONFIG_DWORDS, byte_mask, value);
}

STATUS_CODE ZelWritePciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    if (dword_index >= ZEL_PCI_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    return _ZelOSWritePciConfigVariable(location, dword_index, byte_mask, value);
}

STATUS_CODE _ZelReadPciConfig16(DEVICE_LOCATION location, u32 offset, u16 *value)
{
    if (!value || !ValidWordOffset(offset) || offset / 4 >= ZEL_PCI_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    const bool high = HighHalf(offset);
    u32 dword = 0;
    const STATUS_CODE status = ZelReadPciConfigVariable(location, offset / 4, high ? 0xC : 0x3, &dword);
    *value = (u16)(high ? dword >> 16 : dword);
    return status;
}

STATUS_CODE _ZelWritePciConfig16(DEVICE_LOCATION location, u32 offset, u16 value)
{
    if (!ValidWordOffset(offset))
        return ZEL_INVALID_PARAMETER;
    const bool high = HighHalf(offset);
    // The byte-masked write takes byte n of the value for byte n of the dword.
    return ZelWritePciConfigVariable(location, offset / 4, high ? 0xC : 0x3, high ? (u32)value << 16 : value);
}

STATUS_CODE _ZelFillPciConfigSpec(DEVICE_LOCATION location, void *buffer, u32 dword_count)
{
    if (!buffer || dword_count == 0 || dword_count > ZEL_PCI_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    memset(buffer, 0, (size_t)dword_count * 4);
    const STATUS_CODE status = _ZelOSReadPciConfigSpace(location, (u32 *)buffer, dword_count);
    zel::pci::ApplySubstitution(location, (u8 *)buffer);
    return status;
}

STATUS_CODE ZelGetPciDeviceInformation(DEVICE_LOCATION location, void *buffer, u32 dword_count)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    return _ZelFillPciConfigSpec(location, buffer, dword_count);
}

u8 *ZelFindPciCapability(u8 *image, u8 capability_id, u32 *offset)
{
    if (!image || capability_id == 0 || (image[0x06] & 0x10) == 0)
        return nullptr;
    zel::pci::CapabilityCursor cursor(image[0x34]);
    u32 at;
    while (cursor.Next(&at)) {
        if (image[at] == capability_id) {
            if (offset)
                *offset = at;
            return image + at;
        }
        cursor.Follow(image[at + 1]);
    }
    return nullptr;
}

u8 ZelHasPciCapability(const DEVICE_LOCATION *location, u8 capability_id, u32 *offset)
{
    if (!location)
        return 0;
    u8 image[ZEL_PCI_CONFIG_BYTES];
    if (ZelGetPciDeviceInformation(zel::pci::ConfigLocation(*location), image, ZEL_PCI_CONFIG_DWORDS) != ZEL_SUCCESS)
        return 0;
    return ZelFindPciCapability(image, capability_id, offset) ? 1 : 0;
}

u8 ZelIsPcixAdapter(const DEVICE_LOCATION *location)
{
    return ZelHasPciCapability(location, ZEL_PCI_CAPABILITY_PCIX, nullptr);
}
