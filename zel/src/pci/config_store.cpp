// The store of whole PCI Express configuration spaces: keeping a copy of a
// device's (and its sibling functions') 4096 bytes and writing it back with
// the status registers' write-one-to-clear bits left alone.
#include <stdlib.h>

#include "pci_internal.h"
#include "zel_debug.h"

PCIEXP_CONFIG_STORE_ENTRY Global_PciExpConfigStore[ZEL_PCIEXP_CONFIG_STORE_SIZE];
DEVICE_LOCATION Global_SavedDeviceLocations[ZEL_SAVED_DEVICE_LOCATIONS];
u32 Global_SavedDeviceLocationMaxIndex;

namespace {

bool Used(const PCIEXP_CONFIG_STORE_ENTRY &entry)
{
    u32 first;
    memcpy(&first, entry.Image, 4);
    return first != 0;
}

// The stored entry of the function (segments kept apart), or null.
PCIEXP_CONFIG_STORE_ENTRY *Stored(const DEVICE_LOCATION &location)
{
    for (PCIEXP_CONFIG_STORE_ENTRY &entry : Global_PciExpConfigStore) {
        if (Used(entry) && zel::pci::SameFunction(entry.Location, location))
            return &entry;
    }
    return nullptr;
}

DEVICE_LOCATION WithFunction(DEVICE_LOCATION location, u8 function)
{
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(ZEL_LOCATION_DEVICE(location), function);
    return location;
}

bool MultiFunction(const u8 *image)
{
    return (image[0x0E] & 0x80) != 0;
}

STATUS_CODE StoreOne(const DEVICE_LOCATION &location)
{
    PCIEXP_CONFIG_STORE_ENTRY *entry = _ZelFindStorageForConfigSpace(&location);
    if (!entry)
        return ZEL_NOT_ENOUGH_SPACE;
    const STATUS_CODE status =
        ZelGetPciExDeviceInformation(zel::pci::ConfigLocation(location), entry->Image, ZEL_PCIEX_CONFIG_DWORDS);
    entry->Location = location;
    return status;
}

// Writes a stored image back; the write-one-to-clear status bits are written
// as 0 so that the device keeps the status it has now.
STATUS_CODE WriteBack(const PCIEXP_CONFIG_STORE_ENTRY &entry)
{
    u8 *image = (u8 *)ZelAllocateMemory(ZEL_PCIEX_CONFIG_BYTES);
    if (!image)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memcpy(image, entry.Image, ZEL_PCIEX_CONFIG_BYTES);
    zel::pci::ClearWriteOneToClearBits(image, ZEL_PCIEX_CONFIG_BYTES);
    const STATUS_CODE status = ZelWritePciExConfigSpace(zel::pci::ConfigLocation(entry.Location), 0,
                                                        ZEL_PCIEX_CONFIG_BYTES, image);
    ZelFreeMemory(image);
    return status;
}

} // namespace

PCIEXP_CONFIG_STORE_ENTRY *_ZelFindStorageForConfigSpace(const DEVICE_LOCATION *location)
{
    if (!location)
        return nullptr;
    if (PCIEXP_CONFIG_STORE_ENTRY *entry = Stored(*location))
        return entry;
    for (PCIEXP_CONFIG_STORE_ENTRY &entry : Global_PciExpConfigStore) {
        if (!Used(entry))
            return &entry;
    }
    return nullptr;
}

STATUS_CODE _ZelStoreConfigSpace(DEVICE_LOCATION location)
{
    u32 header = 0;
    STATUS_CODE status = ZelReadPciExConfig32(zel::pci::ConfigLocation(location), 3, &header);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(header & 0x00800000u))
        return StoreOne(location);
    ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "Multiport adapter\n");
    status = ZEL_NOT_ENOUGH_SPACE; // none stored
    for (u8 function = 0; function < 8; function++) {
        const DEVICE_LOCATION at = WithFunction(location, function);
        u32 id = 0;
        // An absent function reads all ones (or, without the driver, has no file).
        if (ZelReadPciExConfig32(zel::pci::ConfigLocation(at), 0, &id) != ZEL_SUCCESS || id == 0xFFFFFFFFu ||
            id == 0)
            continue;
        ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "Function %d is implemented\n", function);
        status = StoreOne(at);
    }
    return status;
}

STATUS_CODE _ZelRestoreConfigSpace(DEVICE_LOCATION location)
{
    const PCIEXP_CONFIG_STORE_ENTRY *entry = Stored(location);
    if (!entry) {
        ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "The Config space is missing in the store, cannot be restored\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "about to write vendor id %x%x, device id %x%x\n", entry->Image[0],
                        entry->Image[1], entry->Image[2], entry->Image[3]);
    STATUS_CODE status = WriteBack(*entry);
    if (!MultiFunction(entry->Image))
        return status;
    ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "Multiport device, need to write back config for all other functions !!\n");
    for (u8 function = 0; function < 8; function++) {
        if (function == ZEL_LOCATION_FUNCTION(location)) {
            ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "skipping the original function this time");
            continue;
        }
        if (const PCIEXP_CONFIG_STORE_ENTRY *sibling = Stored(WithFunction(location, function)))
            status = WriteBack(*sibling);
    }
    return status;
}

void _ZelClearConfigStore(void)
{
    memset(Global_PciExpConfigStore, 0, sizeof(Global_PciExpConfigStore));
    memset(Global_SavedDeviceLocations, 0, sizeof(Global_SavedDeviceLocations));
    Global_SavedDeviceLocationMaxIndex = 0;
}
