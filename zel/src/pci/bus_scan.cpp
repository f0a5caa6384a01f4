// The bus scan: the count query and array protocol with its retries, the
// device list the lookups share, and the highest function of a device.
#include "pci_internal.h"
#include "pci_os_road.h"
#include "zel_debug.h"

namespace zel::pci {

STATUS_CODE RunScan(ScanPass pass, DEVICE_LOCATION *locations, u32 *count)
{
    if (!count)
        return ZEL_INVALID_PARAMETER;
    // The capacity is read as 16 bits.
    const u32 capacity = locations ? (u16)*count : 0;
    STATUS_CODE status = ZEL_SUCCESS;
    u32 found = 0;
    for (int attempt = 0; attempt < 5; attempt++) {
        status = pass(locations, capacity, &found);
        if (found != 0)
            break;
        ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "Reattempting scan of PCI bus - no devices were located.\n");
    }
    if (locations)
        return status;
    *count = found;
    // A count query answers "not enough space"; a scan that failed says so.
    return status != ZEL_SUCCESS ? status : ZEL_NOT_ENOUGH_SPACE;
}

DeviceList::Result DeviceList::Scan(STATUS_CODE (*scan)(DEVICE_LOCATION *, u32 *))
{
    u32 count = 0;
    status_ = scan(nullptr, &count);
    if (status_ != ZEL_NOT_ENOUGH_SPACE)
        return Result::ScanFailed;
    if (count == 0)
        return Result::NoDevices;
    list_ = (DEVICE_LOCATION *)ZelAllocateMemory(count * (u32)sizeof(DEVICE_LOCATION));
    if (!list_)
        return Result::NoMemory;
    u32 capacity = count;
    status_ = scan(list_, &capacity);
    if (status_ != ZEL_SUCCESS)
        return Result::ScanFailed;
    count_ = count;
    return Result::Listed;
}

bool DeviceList::Scan(const Answers &answers, STATUS_CODE *answer)
{
    STATUS_CODE chosen;
    switch (Scan()) {
    case Result::Listed:
        return true;
    case Result::NoDevices:
        chosen = answers.no_devices;
        break;
    case Result::NoMemory:
        chosen = answers.no_memory;
        break;
    case Result::ScanFailed:
    default:
        chosen = answers.scan_failed;
        break;
    }
    *answer = chosen == kScanStatus ? status_ : chosen;
    return false;
}

} // namespace zel::pci

STATUS_CODE ZelScanPciBus(DEVICE_LOCATION *locations, u32 *count)
{
    return zel::pci::RunScan(_ZelReadPciDevice, locations, count);
}

STATUS_CODE ZelGetPciMaxFunction(DEVICE_LOCATION location, u32 *max_function)
{
    if (!max_function)
        return ZEL_INVALID_PARAMETER;
    zel::pci::DeviceList devices;
    STATUS_CODE status;
    if (!devices.Scan({ZEL_PCI_NOT_VALID_SLOT, ZEL_NOT_ENOUGH_SPACE, zel::pci::DeviceList::kScanStatus}, &status))
        return status;
    *max_function = 0;
    bool seen = false;
    for (u32 i = 0; i < devices.count(); i++) {
        const DEVICE_LOCATION &at = devices[i];
        if (at.Bus == location.Bus && at.Segment == location.Segment &&
            ZEL_LOCATION_DEVICE(at) == ZEL_LOCATION_DEVICE(location)) {
            seen = true;
            if (ZEL_LOCATION_FUNCTION(at) > *max_function)
                *max_function = ZEL_LOCATION_FUNCTION(at);
        }
    }
    // A device the scan does not list has no functions to count.
    return seen ? ZEL_SUCCESS : ZEL_PCI_NOT_VALID_SLOT;
}
