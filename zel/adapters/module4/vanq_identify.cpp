// The iWARP cluster family's identification: the branding table, the family
// test on a PCI header, the MAC type and the adapter family.
#include "module_entries.h"
#include "vanq_i.h"

using namespace zel::vanq;

namespace {

constexpr u16 kAnySub = ZEL_BRANDING_ANY_ID;
constexpr u8 kAnyRev = ZEL_BRANDING_ANY_REVISION;

bool IsFamilyDeviceId(u16 device_id)
{
    for (u16 id : kDeviceIds) {
        if (id == device_id)
            return true;
    }
    return false;
}

} // namespace

const DEVICE_NAME_ROW Global_Module4AdapterLookupTable[VANQ_BRANDING_ROWS] = {
    {kVendorId, kCopperDeviceId, kVendorId, 0x0001, kAnyRev, "VANQ 10-Gigabit CX4 Dual Port Cluster Adapter", "VANQ"},
    {kVendorId, kCopperDeviceId, kVendorId, 0x0002, kAnyRev, "VANQ 10-Gigabit CX4 Cluster Adapter", "VANQ"},
    {kVendorId, kCopperDeviceId, kAnySub, kAnySub, kAnyRev, "VANQ 10-Gigabit Cluster Network Connection", "VANQ"},
    {kVendorId, kOpticalDeviceId, kVendorId, 0x0011, kAnyRev, "VANQ 10-Gigabit SR Dual Port Cluster Adapter", "VANQ"},
    {kVendorId, kOpticalDeviceId, kVendorId, 0x0012, kAnyRev, "VANQ 10-Gigabit LR Dual Port Cluster Adapter", "VANQ"},
    {kVendorId, kOpticalDeviceId, kAnySub, kAnySub, kAnyRev, "VANQ 10-Gigabit Cluster Network Connection", "VANQ"},
};

ADAPTER_STRUCTURE *zel::vanq::ValidAdapter(ADAPTER_HANDLE handle)
{
    return _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
}

VANQ_ADAPTER *zel::vanq::PrivateOfHandle(ADAPTER_HANDLE handle)
{
    return PrivateOf(ValidAdapter(handle));
}

u64 _ZelVanqGetMacTypeFromVendorInfo(const VENDOR_INFORMATION *information)
{
    if (!information)
        return 0;
    return information->VendorId == kVendorId && IsFamilyDeviceId(information->DeviceId) ? VANQ_MAC_TYPE : 0;
}

u8 _ZelVanqSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    VENDOR_INFORMATION information = {adapter->VendorId, adapter->DeviceId, adapter->SubsystemVendorId,
                                      adapter->SubsystemId, adapter->RevisionId};
    adapter->MacType = _ZelVanqGetMacTypeFromVendorInfo(&information);
    return adapter->MacType != 0;
}

u8 _ZelIsQelVanqDevice(const PCI_DEVICE *header)
{
    if (!header)
        return 0;
    VENDOR_INFORMATION information = {header->VendorId, header->DeviceId, header->SubsystemVendorId,
                                      header->SubsystemId, header->RevisionId};
    return _ZelVanqGetMacTypeFromVendorInfo(&information) != 0;
}

// The module's MAC type is a constant: it is answered without reading the
// device, even for a location that holds none.
STATUS_CODE _ZelVanqGetMacTypeFromLocation(const DEVICE_LOCATION *, u64 *mac_type)
{
    if (!mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = VANQ_MAC_TYPE;
    return ZEL_SUCCESS;
}

u32 _ZelVanqGetAdapterFamily(ADAPTER_HANDLE)
{
    return VANQ_ADAPTER_FAMILY;
}
