// The choice between the kernel driver and sysfs for every configuration
// access, and the kernel-driver road's bus scan.
#include <string.h>

#include "os_driver.h"
#include "os_variables.h"
#include "pci_internal.h"
#include "pci_os_road.h"

u8 _ZelOsPciUsesDriver(void)
{
    return Global_OsVariables.ZktDriverMode != 0;
}

STATUS_CODE _ZelOSReadPciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (_ZelOsPciUsesDriver())
        return _ZelOSReadPciConfig32Ioctl(location, dword_index, value);
    return _ZelOSReadPciConfig32Sysfs(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    if (_ZelOsPciUsesDriver())
        return _ZelOSWritePciConfig32Ioctl(location, dword_index, value);
    return _ZelOSWritePciConfig32Sysfs(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    if (_ZelOsPciUsesDriver())
        return _ZelOSWritePciConfigVariableIoctl(location, dword_index, byte_mask, value);
    return ZEL_PCI_CONFIG_NOT_AVAILABLE;
}

STATUS_CODE _ZelOSReadPciConfigSpace(DEVICE_LOCATION location, u32 *buffer, u32 dword_count)
{
    if (!_ZelOsPciUsesDriver())
        return _ZelOSReadPciConfigSpaceSysfs(location, buffer, dword_count);
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < dword_count; i++) {
        const STATUS_CODE status = _ZelOSReadPciConfig32Ioctl(location, i, &buffer[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSReadPciConfig8(DEVICE_LOCATION location, u32 offset, u8 *value)
{
    if (_ZelOsPciUsesDriver())
        return _ZelOsSpecReadPciExByteIoctl(location, offset, value);
    return _ZelOSReadPciConfig8Sysfs(location, offset, value);
}

STATUS_CODE _ZelOSWritePciConfig8(DEVICE_LOCATION location, u32 offset, u8 value)
{
    if (_ZelOsPciUsesDriver())
        return _ZelOsWritePciExByteIoctl(location, offset, value);
    return _ZelOSWritePciConfig8Sysfs(location, offset, value);
}

STATUS_CODE _ZelReadPciDevice(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
{
    if (!found)
        return ZEL_INVALID_PARAMETER;
    if (_ZelOsPciUsesDriver())
        return _ZelReadPciDeviceScanPci(locations, capacity, found);
    return _ZelReadPciDeviceSysfs(locations, capacity, found);
}

u32 _ZelReadPciDeviceCount(void)
{
    u32 found = 0;
    _ZelReadPciDevice(nullptr, 0, &found);
    return found;
}

namespace {

constexpr u32 kSegments = ZEL_PCI_SCAN_SEGMENTS;

// The segments worth probing. Probing all 255 segments costs two million
// requests, yet only a segment that holds a function can answer. When the
// driver lists its functions completely (fewer than the 255 its list can
// hold), the segments it names are those; a full list may leave functions
// out, so the names of the kernel's PCI device directory tell them then,
// every function the kernel knows whatever their number. When neither can
// tell (a driver that cannot list, no directory), every segment is probed.
void SegmentsInReach(u8 reach[kSegments])
{
    DEVICE_LOCATION list[ZEL_MAX_DRIVER_DEVICE_LIST];
    u16 count = ZEL_MAX_DRIVER_DEVICE_LIST;
    const bool listed = _ZelReadPciDeviceIoctl(list, &count) == ZEL_SUCCESS;
    memset(reach, 0, kSegments);
    if (!listed || count >= ZEL_MAX_DRIVER_DEVICE_LIST) {
        if (!_ZelSysfsPciSegments(reach)) {
            memset(reach, 1, kSegments);
            return;
        }
    }
    for (u16 i = 0; listed && i < count; i++) {
        if (list[i].Segment < kSegments)
            reach[list[i].Segment] = 1;
    }
}

} // namespace

STATUS_CODE _ZelReadPciDeviceScanPci(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
{
    u8 reach[kSegments];
    SegmentsInReach(reach);
    zel::pci::ScanRecorder recorder(locations, capacity, found);
    for (u32 segment = 0; segment < kSegments; segment++) {
        if (!reach[segment])
            continue;
        for (u32 bus = 0; bus < 256; bus++) {
            if (!zel::pci::ProbeBus((u8)segment, (u8)bus, _ZelOSReadPciConfig32Ioctl, recorder))
                return ZEL_SUCCESS;
        }
    }
    return ZEL_SUCCESS;
}
