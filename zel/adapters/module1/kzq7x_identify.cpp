// The 100-megabit family's identification: the device-table lookup, the
// family test, the MAC-type code from the PCI IDs and from the PHY (Sidrel
// parts), the mini-PCI combo, fiber and Ulvast boards.
#include <string.h>

#include "kzq7x.h"
#include "module_entries.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::kzq7x;

namespace {

constexpr MAC_TYPE_CODE kHubIntegrated = 0x10011;

// The code of a device by its row of the device table: the hub-integrated
// parts share one, the others carry their revision. A device the table does
// not hold has no hub generation (an empty row).
MAC_TYPE_CODE MacTypeOf(u16 device_id, u8 revision, bool *listed = nullptr)
{
    KZQ7X_DEVICE_ROW row = {};
    const bool found = _ZelKzq7xLookupDeviceIdInfo(device_id, &row);
    if (listed)
        *listed = found;
    return row.HubGeneration != 0 ? kHubIntegrated : (0x10000u | revision);
}

} // namespace

ADAPTER_STRUCTURE *zel::kzq7x::ValidAdapter(ADAPTER_HANDLE handle)
{
    return _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
}

u8 _ZelKzq7xLookupDeviceIdInfo(u16 device_id, KZQ7X_DEVICE_ROW *row)
{
    for (const KZQ7X_DEVICE_ROW &entry : Global_TavkYkhLookupTable) {
        if (entry.DeviceId != device_id)
            continue;
        if (row)
            *row = entry;
        return 1;
    }
    return 0;
}

u8 ZelIsQel100Device(const PCI_DEVICE *header)
{
    return header && header->VendorId == kVendorId && _ZelKzq7xLookupDeviceIdInfo(header->DeviceId, nullptr);
}

STATUS_CODE _ZelKzq7xGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    zel::modules::Scratch image(256);
    if (!image)
        return ZEL_PCI_INVALID_SLOT;
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, image.As<void>(), 16);
    if (status == ZEL_SUCCESS) {
        const PCI_DEVICE *header = image.As<PCI_DEVICE>();
        *mac_type = MacTypeOf(header->DeviceId, header->RevisionId);
    }
    return status;
}

// The opening refuses a device missing from the table: its code stays 0.
u8 _ZelKzq7xSetMacIdFromPci(ADAPTER_STRUCTURE *adapter)
{
    bool listed = false;
    const MAC_TYPE_CODE code = MacTypeOf(adapter->DeviceId, adapter->RevisionId, &listed);
    adapter->MacType = listed ? code : 0;
    return adapter->MacType != 0;
}

u8 _ZelKzq7xIsIntegratedPhyId(u32 phy_id)
{
    for (u32 id : kIntegratedPhyIds) {
        if (id == phy_id)
            return 1;
    }
    return 0;
}

u8 _ZelKZQ7IsSidrel(ADAPTER_HANDLE adapter, MAC_TYPE_CODE *code)
{
    u16 marker = 0;
    ZelReadPhyRegister16(adapter, 27, &marker);
    if (!(marker & 0x8000))
        return 0;
    u32 phy_id = 0;
    _ZelKzq7xGetPhyId(adapter, &phy_id);
    MAC_TYPE_CODE found = _ZelKzq7xIsIntegratedPhyId(phy_id) ? kSidrelPhys[0].mac_type : 0;
    for (const SidrelPhy &phy : kSidrelPhys) {
        if (phy.id == phy_id)
            found = phy.mac_type;
    }
    if (code)
        *code = found;
    return found != 0;
}

u8 _ZelKzq7xIsMiniPciComboDevice(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    for (const SubsystemRun &run : kMiniPciComboRuns) {
        if (adapter->SubsystemId >= run.first && adapter->SubsystemId < run.first + run.count)
            return 1;
    }
    return 0;
}

u8 _ZelKZQ7IsZQ71QMUlvast(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    if (adapter->DeviceId == kUlvastFirstId)
        return 1;
    if (adapter->DeviceId != kUlvastSecondId || (adapter->RevisionId != 0x0F && adapter->RevisionId != 0x10))
        return 0;
    for (u16 excluded : kUlvastExcludedSubsystems) {
        if (adapter->SubsystemId == excluded)
            return 0;
    }
    return 1;
}

u8 _ZelKzq7xIsFiberBoard(const ADAPTER_STRUCTURE *adapter)
{
    return adapter && adapter->SubsystemVendorId == kFiberSubsystemVendor && adapter->SubsystemId == kFiberSubsystemId;
}
