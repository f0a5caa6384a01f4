// Which devices are gigabit devices and what module-0 MAC type code each one
// has: the configuration header's IDs go through the shared code's device-ID
// mapping, and the shared-code MAC type becomes the module's own code.
#include "gbe_device_ids.h"
#include "kzq6x.h"
#include "shared/tavo_api.h"
#include "zel_pci.h"

const u32 Global_Kzq6xMacTypeCodes[] = {ZEL_GBE_MAC_TYPE_CODES}; // its size must match the declaration

u32 _ZelKzq6xGetMacIdFromPci(const PCI_DEVICE *header, tavo_hw *hw)
{
    if (!header)
        return ZEL_KZQ6X_CODE_NONE;
    tavo_hw local = {};
    tavo_hw *record = hw ? hw : &local;
    record->device_id = header->DeviceId;
    record->vendor_id = header->VendorId;
    record->revision_id = header->RevisionId;
    record->subsystem_vendor_id = header->SubsystemVendorId;
    record->subsystem_device_id = header->SubsystemId;
    for (const zel::gbe::DeviceIdSubstitution &substitution : zel::gbe::kDeviceIdSubstitutions) {
        if (record->device_id == substitution.retired)
            record->device_id = substitution.successor;
    }
    if (tavo_set_mac_type(record) != TAVO_OK)
        return ZEL_KZQ6X_CODE_NONE;
    return record->mac.type < tavo_num_macs ? Global_Kzq6xMacTypeCodes[record->mac.type] : ZEL_KZQ6X_CODE_NONE;
}

u8 ZelIsQel1000Device(const PCI_DEVICE *header)
{
    return header && header->VendorId == ZelGetMakerVendorId() &&
                   _ZelKzq6xGetMacIdFromPci(header, nullptr) != ZEL_KZQ6X_CODE_NONE
               ? 1
               : 0;
}

u8 _ZelKzq6xVirtIsVirtualDevice(const DEVICE_LOCATION *location)
{
    return location && ZelIsDeviceLocationAZelDeviceLocation(location) && ZelLocationIsVirtualFunction(location) ? 1 : 0;
}
