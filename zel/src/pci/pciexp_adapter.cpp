// 16-bit configuration access at an open adapter's location, and the
// device serial number: at the family's fixed place, or found on the list.
#include "pci_internal.h"
#include "pci_os_road.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_pciexp.h"

u16 _ZelReadPciExWord(void *handle, u32 offset)
{
    u16 value = 0;
    (void)_ZelReadPciExWordStatus(handle, offset, &value);
    return value;
}

STATUS_CODE _ZelReadPciExWordStatus(void *handle, u32 offset, u16 *value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 bytes[2] = {0, 0};
    const STATUS_CODE status = ZelReadPciExConfigspace(_ZelHandleToStructurePtr(handle)->Location, offset, 2, bytes);
    if (status == ZEL_SUCCESS)
        *value = (u16)(bytes[0] | (bytes[1] << 8));
    return status;
}

STATUS_CODE _ZelWritePciExWord(void *handle, u32 offset, u16 value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelWritePciExConfig16(_ZelHandleToStructurePtr(handle)->Location, offset, value);
}

namespace {

// The 64 bits after a Device Serial Number header: low half first.
u64 SerialFrom(u32 low, u32 high)
{
    return (u64)high << 32 | low;
}

} // namespace

STATUS_CODE _ZelReadSerialNumberAt(void *handle, u32 offset, u64 *serial)
{
    if (!serial || !_ZelIsHandleValid(handle))
        return ZEL_INVALID_PARAMETER;
    const DEVICE_LOCATION location = zel::pci::ConfigLocation(_ZelHandleToStructurePtr(handle)->Location);
    u32 header = 0, low = 0, high = 0;
    STATUS_CODE status = ZelReadPciExConfig32(location, offset / 4, &header);
    if (status != ZEL_SUCCESS)
        return status;
    if ((header & 0xFFFF) != ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Incorrect capability ID for Serial Number\n");
        return ZEL_PCI_CAPABILITY_NOT_FOUND;
    }
    status = ZelReadPciExConfig32(location, offset / 4 + 2, &high);
    if (status == ZEL_SUCCESS)
        status = ZelReadPciExConfig32(location, offset / 4 + 1, &low);
    if (status != ZEL_SUCCESS)
        return status;
    *serial = SerialFrom(low, high);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericReadSerialNumber(void *handle, u64 *serial)
{
    return _ZelReadSerialNumberAt(handle, 0x140, serial);
}

STATUS_CODE ZelReadPciExSerialNumber(const DEVICE_LOCATION *location, u64 *serial)
{
    if (!location || !serial)
        return ZEL_INVALID_PARAMETER;
    const DEVICE_LOCATION device = zel::pci::ConfigLocation(*location);
    u8 image[ZEL_PCIEX_CONFIG_BYTES];
    for (u32 index = 0; index < ZEL_PCIEX_CONFIG_DWORDS; index++) {
        u32 dword = 0;
        const STATUS_CODE status = _ZelOSReadPciConfig32(device, index, &dword);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "PCIe Init Error: cannot get PCI device information\n");
            return status;
        }
        memcpy(image + 4 * index, &dword, 4);
    }
    u32 at = 0;
    if (ZelFindPciExExtendedCapability(image, ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER, &at) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "Cannot read extended PCI capability %x\n",
                            ZEL_PCIEX_CAPABILITY_SERIAL_NUMBER);
        return ZEL_PCI_CAPABILITY_NOT_FOUND;
    }
    u32 low, high;
    memcpy(&low, image + at + 4, 4);
    memcpy(&high, image + at + 8, 4);
    *serial = SerialFrom(low, high);
    return ZEL_SUCCESS;
}
