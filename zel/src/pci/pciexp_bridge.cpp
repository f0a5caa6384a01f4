// The PCI Express bus scan, the bridge above a device, and the alignment of
// the maximum payload size of a device and its bridge.
#include "pci_internal.h"
#include "zel_debug.h"

namespace {

// One pass over segment 0 through the PCI Express dword reads.
STATUS_CODE ScanPassEx(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
{
    zel::pci::ScanRecorder recorder(locations, capacity, found);
    for (u32 bus = 0; bus < 256; bus++) {
        if (!zel::pci::ProbeBus(0, (u8)bus, ZelReadPciExConfig32, recorder))
            break;
    }
    return ZEL_SUCCESS;
}

// The device-control field of maximum payload size, bits 7-5.
u32 PayloadField(u32 control_status)
{
    return (control_status >> 5) & 0x7;
}

} // namespace

STATUS_CODE ZelScanPciExBus(DEVICE_LOCATION *locations, u32 *count)
{
    return zel::pci::RunScan(ScanPassEx, locations, count);
}

STATUS_CODE ZelGetPciExpParentBridge(const DEVICE_LOCATION *location, DEVICE_LOCATION *bridge)
{
    if (!location || !bridge)
        return ZEL_INVALID_PARAMETER;
    zel::pci::DeviceList devices;
    STATUS_CODE status;
    if (!devices.Scan({ZEL_PCI_INVALID_SLOT, ZEL_RESOURCE_ALLOCATION_FAILED, ZEL_PCI_INVALID_SLOT}, &status))
        return status;
    for (u32 i = 0; i < devices.count(); i++) {
        const DEVICE_LOCATION &candidate = devices[i];
        u8 image[ZEL_PCI_CONFIG_BYTES];
        if (ZelGetPciDeviceInformation(candidate, image, ZEL_PCI_CONFIG_DWORDS) != ZEL_SUCCESS)
            continue;
        if (!ZelFindPciCapability(image, ZEL_PCI_CAPABILITY_PCI_EXPRESS, nullptr) || image[0x0B] != 0x06)
            continue;
        ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "%d.%d.%d has PCI Express Capability\n", candidate.Bus,
                            ZEL_LOCATION_DEVICE(candidate), ZEL_LOCATION_FUNCTION(candidate));
        // A bridge header (type 1) holds a secondary bus number at 0x19; in
        // another header that byte belongs to a BAR. Segments are apart.
        if ((image[0x0E] & 0x7F) == 1 && image[0x19] == location->Bus && candidate.Segment == location->Segment) {
            *bridge = candidate;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_PCI_INVALID_SLOT;
}

STATUS_CODE _ZelInitializePciExConfig(const DEVICE_LOCATION *location)
{
    if (!location)
        return ZEL_INVALID_PARAMETER;
    DEVICE_LOCATION bridge;
    STATUS_CODE status = ZelGetPciExpParentBridge(location, &bridge);
    if (status != ZEL_SUCCESS)
        return status;

    struct Side {
        DEVICE_LOCATION location;
        u32 capability = 0;
        u32 control_status = 0;
    } sides[2];
    sides[0].location = zel::pci::ConfigLocation(*location);
    sides[1].location = bridge;
    static const char *const read_errors[2] = {"PCIe Init Error: cannot get PCI device information\n",
                                               "PCIe Init Error: cannot get Bridge device information\n"};
    static const char *const capability_errors[2] = {"PCIe Init Error: cannot get PCI capability structure\n",
                                                     "PCIe Init Error: cannot get Bridge capability structure\n"};
    for (int i = 0; i < 2; i++) {
        u8 image[ZEL_PCI_CONFIG_BYTES];
        status = ZelGetPciDeviceInformation(sides[i].location, image, ZEL_PCI_CONFIG_DWORDS);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "%s", read_errors[i]);
            return status;
        }
        if (!ZelFindPciCapability(image, ZEL_PCI_CAPABILITY_PCI_EXPRESS, &sides[i].capability)) {
            ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "%s", capability_errors[i]);
            return ZEL_SUCCESS;
        }
        memcpy(&sides[i].control_status, image + sides[i].capability + ZEL_PCIEX_DEVICE_CONTROL, 4);
    }
    const u32 device_field = PayloadField(sides[0].control_status);
    const u32 bridge_field = PayloadField(sides[1].control_status);
    if (device_field == bridge_field)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN,
                        "PCIe Init: MAX Payload misalignment found (Bridge: 0x%X, NIC: 0x%X). Align to lower value.\n",
                        bridge_field, device_field);
    // The side with the larger size takes the smaller one; its device status
    // bits are written as 0 so the write clears none of them.
    const Side &larger = device_field > bridge_field ? sides[0] : sides[1];
    const u32 smaller = device_field > bridge_field ? bridge_field : device_field;
    const u32 value = (larger.control_status & ~(0x7u << 5)) | (smaller << 5);
    return ZelWritePciExConfig32(larger.location, larger.capability / 4 + 2,
                                 zel::pci::ControlWriteBack(value, zel::pci::kDeviceStatusWriteOneToClear));
}
