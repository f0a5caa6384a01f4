// Helpers the PCI, PCI Express and slot-control calls share: the location
// used for configuration accesses, the substitution of a configuration
// image's IDs, scan passes with their retries, and the list of devices a
// count query and a scan give.
#ifndef ZEL_PCI_INTERNAL_H
#define ZEL_PCI_INTERNAL_H

#include <string.h>

#include "zel_os.h"
#include "zel_pci.h"

namespace zel::pci {

// The location configuration accesses use: a full (tagged) location record
// contributes its first four bytes only.
inline DEVICE_LOCATION ConfigLocation(const DEVICE_LOCATION &location)
{
    if (!ZelIsDeviceLocationAZelDeviceLocation(&location))
        return location;
    DEVICE_LOCATION copy = {};
    memcpy(&copy, &location, 4);
    return copy;
}

// Same bus, device, function and segment.
inline bool SameFunction(const DEVICE_LOCATION &first, const DEVICE_LOCATION &second)
{
    return first.Bus == second.Bus && first.DeviceFunction == second.DeviceFunction &&
           first.Segment == second.Segment;
}

// Writes the maker's vendor ID and the substitute device ID into bytes 0-3
// of an image when a substitution is registered for the location.
void ApplySubstitution(const DEVICE_LOCATION &location, u8 *image);

// One pass of a scan: records at most capacity locations (or only counts
// without an array) into *found.
using ScanPass = STATUS_CODE (*)(DEVICE_LOCATION *locations, u32 capacity, u32 *found);

// The count-query and array protocol of the bus scans, with up to five
// passes while a pass finds nothing.
STATUS_CODE RunScan(ScanPass pass, DEVICE_LOCATION *locations, u32 *count);

// The devices of a count query and a scan, in a zeroed array of the OS
// layer's heap.
class DeviceList {
public:
    enum class Result { Listed, NoDevices, NoMemory, ScanFailed };

    DeviceList() = default;
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;
    ~DeviceList()
    {
        if (list_)
            ZelFreeMemory(list_);
    }

    // The scan's status is in status() afterwards.
    Result Scan(STATUS_CODE (*scan)(DEVICE_LOCATION *, u32 *) = ZelScanPciBus);

    STATUS_CODE status() const { return status_; }
    u32 count() const { return count_; }
    const DEVICE_LOCATION &operator[](u32 index) const { return list_[index]; }

private:
    DEVICE_LOCATION *list_ = nullptr;
    u32 count_ = 0;
    STATUS_CODE status_ = ZEL_SUCCESS;
};

} // namespace zel::pci

#endif
