// The gigabit branding table and the branding lookup: rows for particular
// boards (by subsystem) first, then one row per gigabit device ID from the
// shared device table; the first matching row names the device.
#include <string.h>

#include "gbe_device_ids.h"
#include "kzq6x.h"
#include "zel_pci.h"

namespace {

constexpr const char kUnknownDevice[] = "Unknown Device";

bool Matches(const DEVICE_NAME_ROW &row, const VENDOR_INFORMATION &information)
{
    return row.VendorId == information.VendorId && row.DeviceId == information.DeviceId &&
           (row.RevisionId == ZEL_BRANDING_ANY_REVISION || row.RevisionId == information.RevisionId) &&
           (row.SubsystemVendorId == ZEL_BRANDING_ANY_ID || row.SubsystemVendorId == information.SubsystemVendorId) &&
           (row.SubsystemId == ZEL_BRANDING_ANY_ID || row.SubsystemId == information.SubsystemId);
}

} // namespace

// Boards whose subsystem IDs give them a name of their own come first, then
// one row per gigabit device ID.
#define ZEL_GBE_NAME_ROW(id, type, emulation, codename, branding)                                                      \
    {zel::gbe::kVendorId, id, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, branding, codename},
const DEVICE_NAME_ROW Global_Module0AdapterLookupTable[] = {
    {zel::gbe::kVendorId, zel::gbe::kDefaultDeviceId, zel::gbe::kVendorId, zel::gbe::kDefaultSubsystemId,
     ZEL_BRANDING_ANY_REVISION, "ZV15 Gigabit ET Server Adapter", "ZV15"},
    {zel::gbe::kVendorId, 0x12D3, zel::gbe::kVendorId, 0x0002, ZEL_BRANDING_ANY_REVISION,
     "ZV15 Gigabit ET Dual Port Server Adapter", "ZV15"},
    {zel::gbe::kVendorId, 0x12E1, zel::gbe::kVendorId, 0x0010, 0x01, "ZV16 Gigabit EF Server Adapter", "ZV16"},
    ZEL_GBE_DEVICE_IDS(ZEL_GBE_NAME_ROW)
};
#undef ZEL_GBE_NAME_ROW
const u32 Global_Module0AdapterLookupTableRows = sizeof(Global_Module0AdapterLookupTable) / sizeof(DEVICE_NAME_ROW);

namespace zel::module0 {

const char *LookupBrandingString(const VENDOR_INFORMATION *information, u32 *length, const DEVICE_NAME_ROW *table,
                                 u32 rows)
{
    const char *name = kUnknownDevice;
    if (information && table) {
        for (u32 i = 0; i < rows; i++) {
            if (Matches(table[i], *information)) {
                if (table[i].BrandingName)
                    name = table[i].BrandingName;
                break;
            }
        }
    }
    if (length)
        *length = (u32)strlen(name);
    return name;
}

STATUS_CODE CopyBrandingString(const char *name, u32 length, char *buffer, u32 *size)
{
    if (!name || !buffer || !size || *size == 0)
        return ZEL_INVALID_PARAMETER;
    const u32 capacity = *size;
    buffer[0] = '\0';
    const u32 copied = length < capacity - 1 ? length : capacity - 1;
    memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    buffer[capacity - 1] = '\0';
    *size = length;
    return length < capacity ? ZEL_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
}

STATUS_CODE BrandingStringFromTable(const DEVICE_LOCATION *location, char *buffer, u32 *size,
                                    const DEVICE_NAME_ROW *table, u32 rows)
{
    if (!location || !buffer || !size || !table || rows == 0)
        return ZEL_INVALID_PARAMETER;
    VENDOR_INFORMATION information = {};
    if (ZelIsDeviceLocationAZelDeviceLocation(location)) {
        ZEL_DEVICE device = {};
        if (ZelGetDeviceInformation(*location, &device) == ZEL_SUCCESS) {
            information.VendorId = device.VendorId;
            information.DeviceId = device.DeviceId;
            information.SubsystemVendorId = device.SubsystemVendorId;
            information.SubsystemId = device.SubsystemId;
            information.RevisionId = device.RevisionId;
        }
    } else {
        PCI_DEVICE header = {};
        if (ZelGetPciDeviceInformation(*location, &header, sizeof(header) / 4) == ZEL_SUCCESS) {
            information.VendorId = header.VendorId;
            information.DeviceId = header.DeviceId;
            information.SubsystemVendorId = header.SubsystemVendorId;
            information.SubsystemId = header.SubsystemId;
            information.RevisionId = header.RevisionId;
        }
    }
    u32 length = 0;
    const char *name = LookupBrandingString(&information, &length, table, rows);
    return CopyBrandingString(name, length, buffer, size);
}

} // namespace zel::module0
