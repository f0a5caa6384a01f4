// The recognition steps behind modules 7's and 8's entries: a device's header
// from its location or vendor information, its classification, and the
// device name copied into the caller's buffer.
#include <string.h>

#include "ozuk_entries.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace zel::ozuk {

namespace {
constexpr u32 kHeaderBytes = 256;
constexpr u32 kHeaderDwords = 16;
} // namespace

ScratchBlock::ScratchBlock(u32 size) : data_(_ZelAllocateMemory(size, __FILE__, __LINE__))
{
    if (data_)
        memset(data_, 0, size);
}

ScratchBlock::~ScratchBlock()
{
    if (data_)
        _ZelFreeMemory(data_, __FILE__, __LINE__);
}

MAC_TYPE_CODE ClassifyIdentity(Classify classify, u16 vendor, u16 device, u16 subsystem_vendor, u16 subsystem,
                               u8 revision)
{
    ScratchBlock buffer(kHeaderBytes);
    if (!buffer)
        return 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    header->VendorId = vendor;
    header->DeviceId = device;
    header->SubsystemVendorId = subsystem_vendor;
    header->SubsystemId = subsystem;
    header->RevisionId = revision;
    return classify(header);
}

u8 IsSupportedDevice(Classify classify, const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    ScratchBlock device(sizeof(ZEL_DEVICE));
    ScratchBlock buffer(kHeaderBytes);
    if (!device || !buffer)
        return 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    // A failed read leaves the header zeroed, which classifies as unsupported.
    if (ZelIsDeviceLocationAZelDeviceLocation(location)) {
        if (ZelGetDeviceInformation(*location, device.As<ZEL_DEVICE>()) == ZEL_SUCCESS)
            ZelGetPciDeviceFromZelDevice(device.As<ZEL_DEVICE>(), header);
    } else {
        ZelGetPciDeviceInformation(*location, header, kHeaderDwords);
    }
    return classify(header) != 0 ? 1 : 0;
}

u8 IsSupportedFromVendorInfo(Classify classify, const VENDOR_INFORMATION *information)
{
    if (!information)
        return 0;
    return ClassifyIdentity(classify, information->VendorId, information->DeviceId, information->SubsystemVendorId,
                            information->SubsystemId, information->RevisionId) != 0
               ? 1
               : 0;
}

STATUS_CODE MacTypeFromLocation(Classify classify, const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    ScratchBlock header(kHeaderBytes);
    if (!header)
        return ZEL_PCI_INVALID_SLOT;
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, header.As<void>(), kHeaderDwords);
    if (status == ZEL_SUCCESS)
        *mac_type = classify(header.As<PCI_DEVICE>());
    return status;
}

STATUS_CODE BrandingFromVendorInfo(const DEVICE_NAME_ROW *table, u32 rows, const VENDOR_INFORMATION *information,
                                   char *buffer, u32 *length)
{
    if (!information || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    u32 needed = 0;
    const char *name = _ZelLookupBrandingString(information, &needed, table, rows);
    const u32 room = *length;
    if (room > 0) {
        buffer[0] = 0;
        ZelStringCopySafe(buffer, room, name, room - 1);
        buffer[room - 1] = 0;
    }
    *length = needed;
    // The needed length counts no terminator: a buffer of exactly that many
    // bytes holds a cut name, which is not a success.
    return room <= needed ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
}

} // namespace zel::ozuk
