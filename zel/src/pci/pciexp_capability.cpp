// PCI Express capabilities: the standard and extended lists walked on images
// and on devices (bounded, see pci_capability_walk.h), the list of all of an
// image's capabilities, and the link's status and control.
#include "pci_capability_walk.h"
#include "pci_internal.h"

using zel::pci::CapabilityCursor;
using zel::pci::ExtendedCapabilityCursor;

namespace {

// The bytes at offset and offset + 1 of a device (the second may lie in the
// next dword).
STATUS_CODE ReadPair(const DEVICE_LOCATION &location, u32 offset, u8 *first, u8 *second)
{
    u32 dword = 0;
    STATUS_CODE status = ZelReadPciExConfig32(location, offset / 4, &dword);
    if (status != ZEL_SUCCESS)
        return status;
    *first = (u8)(dword >> (8 * (offset % 4)));
    if (offset % 4 != 3) {
        *second = (u8)(dword >> (8 * (offset % 4 + 1)));
        return ZEL_SUCCESS;
    }
    status = ZelReadPciExConfig32(location, offset / 4 + 1, &dword);
    *second = (u8)dword;
    return status;
}

u32 ImageDword(const u8 *image, u32 offset)
{
    u32 value;
    memcpy(&value, image + offset, 4);
    return value;
}

} // namespace

u8 *ZelFindPciExCapability(u8 *image, u8 capability_id, u32 *offset)
{
    return ZelFindPciCapability(image, capability_id, offset);
}

STATUS_CODE ZelHasPciExCapability(const DEVICE_LOCATION *location, u8 capability_id, u32 *offset)
{
    if (!location)
        return ZEL_INVALID_PARAMETER;
    const DEVICE_LOCATION at = zel::pci::ConfigLocation(*location);
    u32 header = 0;
    STATUS_CODE status = ZelReadPciExConfig32(at, 0x34 / 4, &header);
    if (status != ZEL_SUCCESS)
        return status;
    CapabilityCursor cursor((u8)header);
    u32 capability;
    while (cursor.Next(&capability)) {
        u8 id = 0, next = 0;
        status = ReadPair(at, capability, &id, &next);
        if (status != ZEL_SUCCESS)
            return status;
        if (id == capability_id) {
            if (offset)
                *offset = capability;
            return ZEL_SUCCESS;
        }
        cursor.Follow(next);
    }
    return ZEL_PCI_CAPABILITY_NOT_FOUND;
}

STATUS_CODE ZelIsPciExAdapter(const DEVICE_LOCATION *location)
{
    return ZelHasPciExCapability(location, ZEL_PCI_CAPABILITY_PCI_EXPRESS, nullptr);
}

namespace {

// The extended list through read(offset, &header), which answers a status.
// A search follows only next pointers that move forward: a list that points
// back (or to 0) before the capability is found ends as not found. ID 0 is
// the null capability, which no search asks for.
template <typename Read> STATUS_CODE FindExtended(Read read, u16 capability_id, u32 *offset)
{
    if (capability_id == 0)
        return ZEL_INVALID_PARAMETER;
    ExtendedCapabilityCursor cursor;
    for (u32 at = cursor.next(); at;) {
        u32 header = 0;
        const STATUS_CODE status = read(at, &header);
        if (status != ZEL_SUCCESS)
            return status;
        if (!cursor.Accept(at, header))
            break;
        if (zel::pci::ExtendedId(header) == capability_id) {
            if (offset)
                *offset = at;
            return ZEL_SUCCESS;
        }
        const u32 next = cursor.next();
        at = next > at ? next : 0;
    }
    return ZEL_PCI_CAPABILITY_NOT_FOUND;
}

} // namespace

STATUS_CODE ZelFindPciExExtendedCapability(const u8 *image, u16 capability_id, u32 *offset)
{
    if (!image || !offset)
        return ZEL_INVALID_PARAMETER;
    return FindExtended(
        [&](u32 at, u32 *header) {
            *header = ImageDword(image, at);
            return ZEL_SUCCESS;
        },
        capability_id, offset);
}

STATUS_CODE ZelHasPciExExtendedCapability(const DEVICE_LOCATION *location, u16 capability_id, u32 *offset)
{
    if (!location)
        return ZEL_INVALID_PARAMETER;
    const DEVICE_LOCATION device = zel::pci::ConfigLocation(*location);
    return FindExtended([&](u32 at, u32 *header) { return ZelReadPciExConfig32(device, at / 4, header); },
                        capability_id, offset);
}

STATUS_CODE ZelListPciExCapabilities(const u8 *image, u32 image_size, PCIEX_CAPABILITY_ENTRY *entries, u32 *count)
{
    if (!image || !count || (image_size != ZEL_PCI_CONFIG_BYTES && image_size != ZEL_PCIEX_CONFIG_BYTES))
        return ZEL_INVALID_PARAMETER;
    const u32 capacity = entries ? *count : 0;
    u32 found = 0;
    auto add = [&](u32 offset, u16 id, u8 extended, u8 version) {
        if (found < capacity)
            entries[found] = PCIEX_CAPABILITY_ENTRY{(u16)offset, id, extended, version, 0};
        found++;
    };
    if (image[0x06] & 0x10) {
        CapabilityCursor cursor(image[0x34]);
        u32 at;
        while (cursor.Next(&at)) {
            add(at, image[at], 0, 0);
            cursor.Follow(image[at + 1]);
        }
    }
    if (image_size == ZEL_PCIEX_CONFIG_BYTES) {
        ExtendedCapabilityCursor cursor;
        for (u32 at = cursor.next(); at; at = cursor.next()) {
            const u32 header = ImageDword(image, at);
            if (!cursor.Accept(at, header))
                break;
            add(at, zel::pci::ExtendedId(header), 1, zel::pci::ExtendedVersion(header));
        }
    }
    *count = found;
    return found > capacity ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
}

STATUS_CODE ZelGetPciExLinkStatus(const DEVICE_LOCATION *location, PCIEX_LINK_STATUS *status)
{
    if (!location || !status)
        return ZEL_INVALID_PARAMETER;
    u32 capability = 0;
    STATUS_CODE result = ZelHasPciExCapability(location, ZEL_PCI_CAPABILITY_PCI_EXPRESS, &capability);
    if (result != ZEL_SUCCESS)
        return result;
    const DEVICE_LOCATION device = zel::pci::ConfigLocation(*location);
    u32 capabilities = 0, control_status = 0;
    result = ZelReadPciExConfig32(device, (capability + ZEL_PCIEX_LINK_CAPABILITIES) / 4, &capabilities);
    if (result == ZEL_SUCCESS)
        result = ZelReadPciExConfig32(device, (capability + ZEL_PCIEX_LINK_CONTROL) / 4, &control_status);
    if (result != ZEL_SUCCESS)
        return result;
    const u16 link_status = (u16)(control_status >> 16);
    status->CurrentSpeed = link_status & 0xF;
    status->CurrentWidth = (link_status >> 4) & 0x3F;
    status->MaxSpeed = capabilities & 0xF;
    status->MaxWidth = (capabilities >> 4) & 0x3F;
    status->Training = (link_status >> 11) & 1;
    status->DataLinkActive = (link_status >> 13) & 1;
    status->LinkControl = (u16)control_status;
    status->LinkStatus = link_status;
    status->LinkCapabilities = capabilities;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelModifyPciExLinkControl(const DEVICE_LOCATION *location, u16 clear, u16 set)
{
    if (!location)
        return ZEL_INVALID_PARAMETER;
    u32 capability = 0;
    STATUS_CODE status = ZelHasPciExCapability(location, ZEL_PCI_CAPABILITY_PCI_EXPRESS, &capability);
    if (status != ZEL_SUCCESS)
        return status;
    const DEVICE_LOCATION device = zel::pci::ConfigLocation(*location);
    const u32 index = (capability + ZEL_PCIEX_LINK_CONTROL) / 4;
    u32 dword = 0;
    status = ZelReadPciExConfig32(device, index, &dword);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 control = (u16)(((u16)dword & ~clear) | set);
    dword = (dword & 0xFFFF0000u) | control;
    return ZelWritePciExConfig32(device, index,
                                 zel::pci::ControlWriteBack(dword, zel::pci::kLinkStatusWriteOneToClear));
}

STATUS_CODE ZelRetrainPciExLink(const DEVICE_LOCATION *location)
{
    return ZelModifyPciExLinkControl(location, 0, ZEL_LINK_CTL_RETRAIN);
}

const char *ZelGetPciExLinkSpeedText(u8 speed)
{
    static const char *const texts[] = {"2.5GT/s", "5GT/s", "8GT/s", "16GT/s", "32GT/s", "64GT/s"};
    return speed >= 1 && speed <= 6 ? texts[speed - 1] : "unknown";
}
