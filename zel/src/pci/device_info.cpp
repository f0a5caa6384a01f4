// Device-information records: filling a ZEL_DEVICE from configuration space,
// virtual-function records from their module, and reading records back.
#include <string.h>

#include "pci_internal.h"
#include "pci_os_road.h"
#include "zel_pci.h"

namespace {

constexpr u16 kVirtualFunctionModules[] = {0, 3};
ZEL_VIRTUAL_DEVICE_INFORMATION g_virtual_information[sizeof(kVirtualFunctionModules) / sizeof(u16)];

ZEL_VIRTUAL_DEVICE_INFORMATION *VirtualInformationSlot(u16 module_number)
{
    for (size_t i = 0; i < sizeof(kVirtualFunctionModules) / sizeof(u16); i++) {
        if (kVirtualFunctionModules[i] == module_number)
            return &g_virtual_information[i];
    }
    return nullptr;
}

u32 Dword(const u8 *image, u32 index)
{
    u32 value;
    memcpy(&value, image + 4 * index, 4);
    return value;
}

u16 Word(const u8 *image, u32 offset)
{
    u16 value;
    memcpy(&value, image + offset, 2);
    return value;
}

void AddResource(ZEL_DEVICE *device, u32 type, u64 address)
{
    ZEL_DEVICE_RESOURCE &resource = device->Resources[device->ResourceCount++];
    resource.Type = type;
    resource.Address = address;
}

} // namespace

void _ZelRegisterVirtualDeviceInformation(u16 module_number, ZEL_VIRTUAL_DEVICE_INFORMATION routine)
{
    if (ZEL_VIRTUAL_DEVICE_INFORMATION *slot = VirtualInformationSlot(module_number))
        *slot = routine;
}

u8 ZelIsDeviceLocationAZelDeviceLocation(const void *location)
{
    return location && ((const DEVICE_LOCATION *)location)->Tag == ZEL_LOCATION_TAG ? 1 : 0;
}

u8 ZelIsDeviceAZelDevice(const void *device)
{
    u32 tag;
    if (!device)
        return 0;
    memcpy(&tag, device, 4);
    return tag == ZEL_DEVICE_TAG ? 1 : 0;
}

STATUS_CODE _ZelFillDeviceStructureFromPci(const DEVICE_LOCATION *location, ZEL_DEVICE *device)
{
    if (!location || !device)
        return ZEL_INVALID_PARAMETER;
    u8 image[64] = {};
    const STATUS_CODE status = _ZelOSReadPciConfigSpace(*location, (u32 *)image, 16);
    if (status != ZEL_SUCCESS)
        return status;
    // All ones: nothing answers at the location (a removed device).
    if (Dword(image, 0) == 0xFFFFFFFFu)
        return ZEL_PCI_NOT_VALID_SLOT;
    zel::pci::ApplySubstitution(*location, image);

    memset(device, 0, sizeof(*device));
    device->Tag = ZEL_DEVICE_TAG;
    device->VendorId = Word(image, 0x00);
    device->DeviceId = Word(image, 0x02);
    device->RevisionId = image[0x08];
    device->BaseClass = image[0x0B];
    device->SubClass = image[0x0A];
    device->SubsystemVendorId = Word(image, 0x2C);
    device->SubsystemId = Word(image, 0x2E);
    device->InterruptLine = image[0x3C];
    device->FromConfigSpace = 1;
    device->ResourceCount = 0;
    device->Location = *location;

    for (u32 bar = 0; bar < ZEL_DEVICE_MAX_RESOURCES; bar++) {
        const u32 value = Dword(image, 4 + bar);
        if (bar != 0 && value == 0)
            continue;
        if (value & 0x1) {
            AddResource(device, ZEL_RESOURCE_IO, value & ~0xFu);
        } else if (((value >> 1) & 0x3) == 2) {
            // 64 bits wide: the next register holds the upper half.
            if (bar + 1 >= ZEL_DEVICE_MAX_RESOURCES)
                break;
            AddResource(device, ZEL_RESOURCE_MEMORY, ((u64)Dword(image, 4 + bar + 1) << 32) | (value & ~0xFu));
            bar++;
        } else {
            AddResource(device, ZEL_RESOURCE_MEMORY, value & ~0xFu);
        }
    }
    return ZEL_SUCCESS;
}

#if !defined(_WIN32)
// Where the device's resources come from its configuration header alone.
STATUS_CODE _ZelFillDeviceStructure(const DEVICE_LOCATION *location, ZEL_DEVICE *device)
{
    return _ZelFillDeviceStructureFromPci(location, device);
}
#endif

STATUS_CODE ZelGetDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    if (!device)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status;
    if (ZelLocationIsVirtualFunction(&location)) {
        ZEL_VIRTUAL_DEVICE_INFORMATION *slot = VirtualInformationSlot(ZelLocationModuleNumber(&location));
        if (!slot)
            status = ZEL_INVALID_PARAMETER;
        else if (!*slot)
            status = ZEL_NOT_IMPLEMENTED; // the module is not there to ask
        else
            status = (*slot)(location, device);
    } else {
        status = _ZelFillDeviceStructure(&location, device);
    }
    u16 substitute;
    if (ZelGetSubstitutedDeviceId(&location, &substitute) == ZEL_SUCCESS) {
        device->DeviceId = substitute;
        if (device->VendorId != ZEL_IWARP_CLUSTER_VENDOR_ID)
            device->VendorId = ZelGetMakerVendorId();
    }
    return status;
}

STATUS_CODE ZelGetPciDeviceFromZelDevice(const ZEL_DEVICE *device, PCI_DEVICE *pci_device)
{
    if (!device || !pci_device || !ZelIsDeviceAZelDevice(device))
        return ZEL_INVALID_PARAMETER;
#if defined(_WIN32)
    // The device manager's record rebuilds the header.
    return _ZelGetPciDeviceFromZelDevice(device, pci_device);
#else
    return _ZelFillPciConfigSpec(device->Location, pci_device, 16);
#endif
}

STATUS_CODE ZelGetDeviceLocationFromZelDevice(const ZEL_DEVICE *device, DEVICE_LOCATION *location)
{
    if (!device || !location)
        return ZEL_INVALID_PARAMETER;
    if (!ZelIsDeviceAZelDevice(device))
        return ZEL_PCI_NOT_VALID_SLOT;
    *location = device->Location;
    return ZEL_SUCCESS;
}

u64 ZelGetMemoryResource(const ZEL_DEVICE *device, u32 index, u32 type)
{
    if (!ZelIsDeviceAZelDevice(device))
        return 0;
    const u32 count = device->ResourceCount < ZEL_DEVICE_MAX_RESOURCES ? device->ResourceCount
                                                                        : ZEL_DEVICE_MAX_RESOURCES;
    u32 seen = 0;
    for (u32 i = 0; i < count; i++) {
        if (device->Resources[i].Type != type)
            continue;
        if (seen++ == index)
            return device->Resources[i].Address;
    }
    return 0;
}

STATUS_CODE _ZelGenericGetIoAddress(struct _ADAPTER_STRUCTURE * /*adapter*/, const ZEL_DEVICE *device, u16 *port)
{
    if (!port)
        return ZEL_INVALID_PARAMETER;
    *port = (u16)ZelGetMemoryResource(device, 0, ZEL_RESOURCE_IO);
    return ZEL_SUCCESS;
}
