// The programmable family's identification: the branding table, the MAC
// type from a PCI header, from the shared code and from a location, and the
// adapter family.
#include <string.h>

#include "module_entries.h"
#include "yrdc.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::yrdc;

namespace {

constexpr u32 kEntering = 0x10000u;
constexpr u8 kAnyRevision = ZEL_BRANDING_ANY_REVISION;
constexpr u16 kAnySubsystem = ZEL_BRANDING_ANY_ID;

} // namespace

const DEVICE_NAME_ROW Global_Module9AdapterLookupTable[YRDC_BRANDING_ROWS] = {
    {kVendorId, kDeviceId, kVendorId, kNamedSubsystemId, kAnyRevision, "YRDC Programmable Network Adapter", "YRDC"},
    {kVendorId, kDeviceId, kAnySubsystem, kAnySubsystem, kAnyRevision, "YRDC Programmable Network Connection", "YRDC"},
};

u64 _ZelYrdcGetMacTypeFromSharedCode(HW_PROGRAMMABLE *record)
{
    ZelMaskedDebugPrint(kEntering, "Entering %s\n", __func__);
    record->MacType = 0;
    if (record->VendorId != kVendorId)
        return 0;
    yrdc_set_mac_type(record);
    return record->MacType == 1 ? YRDC_MAC_TYPE : 0;
}

u64 _ZelYrdcGetMacTypeFromPci(const PCI_DEVICE *header)
{
    ZelMaskedDebugPrint(kEntering, "Entering %s\n", __func__);
    if (!header)
        return 0;
    auto *record = static_cast<HW_PROGRAMMABLE *>(_ZelAllocateMemory(sizeof(HW_PROGRAMMABLE), __FILE__, __LINE__));
    if (!record)
        return 0;
    memset(record, 0, sizeof(*record));
    record->DeviceId = header->DeviceId;
    record->RevisionId = header->RevisionId;
    record->VendorId = header->VendorId;
    record->SubsystemId = header->SubsystemId;
    record->SubsystemVendorId = header->SubsystemVendorId;
    const u64 mac_type = _ZelYrdcGetMacTypeFromSharedCode(record);
    _ZelFreeMemory(record, __FILE__, __LINE__);
    return mac_type;
}

u8 _ZelIsYrdcDevice(const PCI_DEVICE *header)
{
    return _ZelYrdcGetMacTypeFromPci(header) != 0;
}

u8 _ZelYrdcSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    zel::modules::Scratch image(ZEL_PCI_CONFIG_BYTES);
    if (!image) {
        adapter->MacType = 0;
        return 0;
    }
    PCI_DEVICE *header = image.As<PCI_DEVICE>();
    header->VendorId = adapter->VendorId;
    header->DeviceId = adapter->DeviceId;
    header->SubsystemVendorId = adapter->SubsystemVendorId;
    header->SubsystemId = adapter->SubsystemId;
    header->RevisionId = adapter->RevisionId;
    adapter->MacType = _ZelYrdcGetMacTypeFromPci(header);
    return adapter->MacType != 0;
}

STATUS_CODE _ZelYrdcGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type)
{
    if (!location || !mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = 0;
    zel::modules::Scratch image(ZEL_PCI_CONFIG_BYTES);
    if (!image)
        return ZEL_PCI_INVALID_SLOT;
    const STATUS_CODE status = ZelGetPciDeviceInformation(*location, image.As<void>(), 16);
    if (status == ZEL_SUCCESS)
        *mac_type = _ZelYrdcGetMacTypeFromPci(image.As<PCI_DEVICE>());
    return status;
}

u32 _ZelYrdcGetAdapterFamily(ADAPTER_HANDLE)
{
    return YRDC_ADAPTER_FAMILY;
}
