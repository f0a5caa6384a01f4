// PCI Express configuration access: dwords, byte-masked dwords, bytes and
// blocks over the whole 4096-byte space, and the whole-space image with the
// device-ID substitution applied.
#include "pci_internal.h"
#include "pci_os_road.h"

namespace {

// One byte through the OS road: the kernel driver's byte requests, or the
// configuration file in driverless mode.
STATUS_CODE ReadByte(const DEVICE_LOCATION &location, u32 offset, u8 *value)
{
    return _ZelOSReadPciConfig8(location, offset, value);
}

STATUS_CODE WriteByte(const DEVICE_LOCATION &location, u32 offset, u8 value)
{
    return _ZelOSWritePciConfig8(location, offset, value);
}

// A block transfer: bytes up to the first dword boundary, whole dwords, then
// the bytes after the last whole dword. The first failure ends it.
template <typename DwordTransfer, typename ByteTransfer>
STATUS_CODE Transfer(u32 offset, u32 count, u8 *bytes, DwordTransfer dword, ByteTransfer byte)
{
    u32 done = 0;
    while (done < count && (offset + done) % 4 != 0) {
        const STATUS_CODE status = byte(offset + done, bytes + done);
        if (status != ZEL_SUCCESS)
            return status;
        done++;
    }
    for (; count - done >= 4; done += 4) {
        const STATUS_CODE status = dword((offset + done) / 4, bytes + done);
        if (status != ZEL_SUCCESS)
            return status;
    }
    for (; done < count; done++) {
        const STATUS_CODE status = byte(offset + done, bytes + done);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

bool BlockInside(u32 offset, u32 count)
{
    return offset <= ZEL_PCIEX_CONFIG_BYTES && count <= ZEL_PCIEX_CONFIG_BYTES - offset;
}

} // namespace

STATUS_CODE ZelReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    return zel::pci::ReadDword(location, dword_index, ZEL_PCIEX_CONFIG_DWORDS, value);
}

STATUS_CODE ZelWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    return zel::pci::WriteDword(location, dword_index, ZEL_PCIEX_CONFIG_DWORDS, value);
}

STATUS_CODE ZelReadPciExConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 *value)
{
    return zel::pci::ReadDwordBytes(location, dword_index, ZEL_PCIEX_CONFIG_DWORDS, byte_mask, value);
}

STATUS_CODE ZelWritePciExConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    if (dword_index >= ZEL_PCIEX_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    switch (byte_mask & 0xF) {
    case 0xF:
        return ZelWritePciExConfig32(location, dword_index, value);
    case 0x3:
        return ZelWritePciExConfig16(location, dword_index * 4, (u16)value);
    case 0xC:
        return ZelWritePciExConfig16(location, dword_index * 4 + 2, (u16)(value >> 16));
    default:
        break;
    }
    STATUS_CODE status = ZEL_INVALID_PARAMETER; // no byte selected
    for (u32 byte = 0; byte < 4; byte++) {
        if (byte_mask & (1u << byte))
            status = ZelWritePciExConfig8(location, dword_index * 4 + byte, (u8)(value >> (8 * byte)));
    }
    return status;
}

STATUS_CODE ZelWritePciExConfig8(DEVICE_LOCATION location, u32 offset, u8 value)
{
    if (offset > ZEL_PCIEX_CONFIG_BYTES - 1)
        return ZEL_INVALID_PARAMETER;
    return ZelWritePciExConfigSpace(location, offset, 1, &value);
}

STATUS_CODE ZelWritePciExConfig16(DEVICE_LOCATION location, u32 offset, u16 value)
{
    if (offset > ZEL_PCIEX_CONFIG_BYTES - 2)
        return ZEL_INVALID_PARAMETER;
    const u8 bytes[2] = {(u8)value, (u8)(value >> 8)};
    return ZelWritePciExConfigSpace(location, offset, 2, bytes);
}

STATUS_CODE ZelReadPciExConfigspace(DEVICE_LOCATION location, u32 offset, u32 count, void *buffer)
{
    if (!buffer || !BlockInside(offset, count))
        return ZEL_INVALID_PARAMETER;
    return Transfer(
        offset, count, (u8 *)buffer,
        [&](u32 index, u8 *bytes) {
            u32 value = 0;
            const STATUS_CODE status = _ZelOSReadPciConfig32(location, index, &value);
            memcpy(bytes, &value, 4);
            return status;
        },
        [&](u32 at, u8 *byte) { return ReadByte(location, at, byte); });
}

STATUS_CODE ZelWritePciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 count, const void *data)
{
    if (!data || !BlockInside(offset, count))
        return ZEL_INVALID_PARAMETER;
    return Transfer(
        offset, count, (u8 *)const_cast<void *>(data),
        [&](u32 index, u8 *bytes) {
            u32 value;
            memcpy(&value, bytes, 4);
            return _ZelOSWritePciConfig32(location, index, value);
        },
        [&](u32 at, u8 *byte) { return WriteByte(location, at, *byte); });
}

STATUS_CODE ZelGetPciExDeviceInformation(DEVICE_LOCATION location, void *buffer, u32 dword_count)
{
    if (!buffer || dword_count == 0 || dword_count > ZEL_PCIEX_CONFIG_DWORDS)
        return ZEL_INVALID_PARAMETER;
    u32 *dwords = (u32 *)buffer;
    memset(dwords, 0, (size_t)dword_count * 4);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < dword_count && status == ZEL_SUCCESS; i++)
        status = _ZelOSReadPciConfig32(location, i, &dwords[i]);
    zel::pci::ApplySubstitution(location, (u8 *)buffer);
    return status;
}
