// The shared answers of the modules' entries: those of a module whose family
// is not part of the access layer, and the membership, branding and opening
// steps of a module with its family.
#include "module_entries.h"

#include <string.h>

#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace zel::modules {

STATUS_CODE DeviceInformationWithoutFamily(const ModuleWithoutFamily &module, DEVICE_LOCATION, ZEL_DEVICE *device)
{
    if (!device)
        return ZEL_INVALID_PARAMETER;
    // A module that fills its virtual functions' records cannot do so without
    // its family; the others have nothing to fill.
    return module.fills_virtual_functions ? ZEL_WRONG_MODULE_FOR_DEVICE : ZEL_SUCCESS;
}

STATUS_CODE NoBrandingFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer, u32 *length)
{
    if (!information || !length)
        return ZEL_INVALID_PARAMETER;
    if (buffer && *length >= 1)
        buffer[0] = '\0';
    return ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE MacTypeWithoutFamily(const ModuleWithoutFamily &module, const DEVICE_LOCATION *, u64 *mac_type)
{
    if (!mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = module.fixed_mac_type;
    return module.fixed_mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE NoBranding(const DEVICE_LOCATION *, char *, u32 *)
{
    return ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE NoOpen(DEVICE_LOCATION, void *, ADAPTER_HANDLE *, INIT_FLAGS)
{
    return ZEL_WRONG_MODULE_FOR_DEVICE;
}

namespace {

constexpr u32 kHeaderBytes = 256;
constexpr u32 kHeaderDwords = 16;
static_assert(sizeof(PCI_DEVICE) == kHeaderDwords * 4, "the header image is the whole PCI_DEVICE");

} // namespace

Scratch::Scratch(u32 size) : data_(_ZelAllocateMemory(size, __FILE__, __LINE__))
{
    if (data_)
        memset(data_, 0, size);
}

Scratch::~Scratch()
{
    if (data_)
        _ZelFreeMemory(data_, __FILE__, __LINE__);
}

void ReadLocationHeader(const DEVICE_LOCATION &location, ZEL_DEVICE *device, PCI_DEVICE *header)
{
    if (ZelIsDeviceLocationAZelDeviceLocation(&location)) {
        if (ZelGetDeviceInformation(location, device) == ZEL_SUCCESS)
            ZelGetPciDeviceFromZelDevice(device, header);
    } else {
        ZelGetPciDeviceInformation(location, header, kHeaderDwords);
    }
}

void HeaderFromVendorInfo(const VENDOR_INFORMATION &information, PCI_DEVICE *header)
{
    header->VendorId = information.VendorId;
    header->DeviceId = information.DeviceId;
    header->RevisionId = information.RevisionId;
    header->SubsystemVendorId = information.SubsystemVendorId;
    header->SubsystemId = information.SubsystemId;
}

u8 FamilyClaimsLocation(const ModuleFamily &module, const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    Scratch device(sizeof(ZEL_DEVICE));
    Scratch header(kHeaderBytes);
    if (!device || !header)
        return 0;
    ReadLocationHeader(*location, device.As<ZEL_DEVICE>(), header.As<PCI_DEVICE>());
    return module.is_family(header.As<PCI_DEVICE>()) ? 1 : 0;
}

u8 FamilyClaimsVendorInfo(const ModuleFamily &module, const VENDOR_INFORMATION *information)
{
    if (!information)
        return 0;
    Scratch buffer(kHeaderBytes);
    if (!buffer)
        return 0;
    PCI_DEVICE *header = buffer.As<PCI_DEVICE>();
    HeaderFromVendorInfo(*information, header);
    return module.is_family(header) ? 1 : 0;
}

STATUS_CODE FamilyBrandingFromVendorInfo(const ModuleFamily &module, const VENDOR_INFORMATION *information,
                                         char *buffer, u32 *length)
{
    if (!information || !length)
        return ZEL_INVALID_PARAMETER;
    u32 needed = 0;
    const char *name = _ZelLookupBrandingString(information, &needed, module.names, module.name_rows);
    const u32 room = *length;
    if (room > 0 && buffer) {
        buffer[0] = 0;
        ZelStringCopySafe(buffer, room, name, room - 1);
        buffer[room - 1] = 0;
    }
    *length = needed;
    // The length counts no terminator: a buffer of exactly that many bytes
    // holds the name less its last character.
    return room <= needed ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
}

STATUS_CODE FamilyBranding(const ModuleFamily &module, const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!FamilyClaimsLocation(module, location))
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return _ZelGetDeviceBrandingStringFromModuleTable(location, buffer, length, module.names, module.name_rows);
}

STATUS_CODE FamilyOpen(const ModuleFamily &module, DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                       INIT_FLAGS flags)
{
    if (!FamilyClaimsLocation(module, &location))
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return module.open(location, device, handle, flags);
}

DEVICE_LOCATION VirtualFunctionLocation(const DEVICE_LOCATION &pf, u32 first_offset, u32 stride, u32 index,
                                        u16 module_number)
{
    DEVICE_LOCATION vf;
    memset(&vf, 0, sizeof(vf));
    vf.Bus = pf.Bus;
    vf.DeviceFunction = (u8)((((first_offset >> 3) + index * stride) & 0x7F) | (ZEL_LOCATION_FUNCTION(pf) & 1) << 7);
    vf.Reserved = pf.Reserved;
    vf.Segment = pf.Segment;
    vf.Tag = ZEL_LOCATION_TAG;
    ZelLocationMarkVirtualFunction(&vf, &pf, module_number);
    return vf;
}

STATUS_CODE ParentOfVirtualFunction(const DEVICE_LOCATION &vf, DEVICE_LOCATION *parent, ZEL_DEVICE *parent_device,
                                    PCI_DEVICE *identity)
{
    constexpr u32 kDeviceInfo = 0x400000;
    STATUS_CODE status =
        ZelGetDeviceLocationFromPciExpressSlot(ZelLocationParentSlot(&vf), parent);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDeviceInfo, "ZelGetDeviceLocationFromPciExpressSlot failed 0x%08x\n", status);
        return status;
    }
    status = ZelGetDeviceInformation(*parent, parent_device);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDeviceInfo, "ZelGetDeviceInformation for parent device failed 0x%08x\n", status);
        return status;
    }
    memset(identity, 0, sizeof(*identity));
    identity->VendorId = parent_device->VendorId;
    identity->DeviceId = parent_device->DeviceId;
    identity->SubsystemVendorId = parent_device->SubsystemVendorId;
    identity->SubsystemId = parent_device->SubsystemId;
    identity->RevisionId = parent_device->RevisionId;
    return ZEL_SUCCESS;
}

} // namespace zel::modules
