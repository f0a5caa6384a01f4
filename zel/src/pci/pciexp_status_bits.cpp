// The write-one-to-clear status bits of a configuration image, cleared before
// the image (or a PCI Express register set) is written back.
#include "pci_capability_walk.h"
#include "pci_internal.h"

namespace zel::pci {

namespace {

void Clear16(u8 *image, u32 size, u32 offset, u16 bits)
{
    if (offset + 2 > size)
        return;
    u16 value;
    memcpy(&value, image + offset, 2);
    value &= (u16)~bits;
    memcpy(image + offset, &value, 2);
}

void Clear32(u8 *image, u32 size, u32 offset, u32 bits)
{
    if (offset + 4 > size)
        return;
    u32 value;
    memcpy(&value, image + offset, 4);
    value &= ~bits;
    memcpy(image + offset, &value, 4);
}

} // namespace

void ClearWriteOneToClearBits(u8 *image, u32 size)
{
    if (!image || size < 64)
        return;
    Clear16(image, size, 0x06, kPciStatusWriteOneToClear);
    if ((image[0x0E] & 0x7F) == 1)
        Clear16(image, size, 0x1E, kPciStatusWriteOneToClear); // secondary status of a bridge

    if (image[0x06] & 0x10) {
        CapabilityCursor cursor(image[0x34]);
        u32 at;
        while (cursor.Next(&at) && at + 1 < size) {
            if (image[at] == ZEL_PCI_CAPABILITY_PCI_EXPRESS) {
                Clear16(image, size, at + ZEL_PCIEX_DEVICE_STATUS, kDeviceStatusWriteOneToClear);
                Clear16(image, size, at + ZEL_PCIEX_LINK_STATUS, kLinkStatusWriteOneToClear);
                Clear16(image, size, at + ZEL_PCIEX_SLOT_STATUS, kSlotStatusWriteOneToClear);
                Clear32(image, size, at + 0x20, kRootStatusWriteOneToClear);
                Clear16(image, size, at + 0x32, kLinkStatus2WriteOneToClear);
            } else if (image[at] == 0x01) {
                Clear16(image, size, at + 0x04, kPowerManagementStatusWriteOneToClear);
            }
            cursor.Follow(image[at + 1]);
        }
    }

    if (size < ZEL_PCIEX_CONFIG_BYTES)
        return;
    ExtendedCapabilityCursor cursor;
    for (u32 at = cursor.next(); at; at = cursor.next()) {
        u32 header;
        memcpy(&header, image + at, 4);
        if (!cursor.Accept(at, header))
            break;
        switch (ExtendedId(header)) {
        case 0x0001: // advanced error reporting
            Clear32(image, size, at + 0x04, 0xFFFFFFFFu); // uncorrectable status
            Clear32(image, size, at + 0x10, 0xFFFFFFFFu); // correctable status
            Clear32(image, size, at + 0x30, 0x0000007Fu); // root error status
            break;
        case 0x0010: // SR-IOV: VF migration status
            Clear16(image, size, at + 0x0A, 0x0001);
            break;
        case 0x0019: // secondary PCI Express: lane error status
            Clear32(image, size, at + 0x08, 0xFFFFFFFFu);
            break;
        default:
            break;
        }
    }
}

void ClearWriteOneToClearBits(PCIEXP_CAP_REG_SET *registers)
{
    registers->DeviceStatus &= (u16)~kDeviceStatusWriteOneToClear;
    registers->LinkStatus &= (u16)~kLinkStatusWriteOneToClear;
    registers->SlotStatus &= (u16)~kSlotStatusWriteOneToClear;
}

} // namespace zel::pci
