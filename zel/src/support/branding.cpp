// Branding and name strings: the generic branding table and lookup, the
// branding calls that ask the claiming module first, the physical-layer type
// names, the flash chip's name and the network-interface name of a device.
#include <stdio.h>
#include <string.h>

#include "module_table.h"
#include "netdriver.h"
#include "public_call.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_pci.h"

// Devices of the maker that no family module claims.
const DEVICE_NAME_ROW Global_GenericAdapterLookupTable[] = {
    {0x1E5A, 0x0F01, 0x1E5A, 0x0001, ZEL_BRANDING_ANY_REVISION, "ZK Network Function Evaluation Board", "ZK0F"},
    {0x1E5A, 0x0F01, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, "ZK Network Function",
     "ZK0F"},
    {0x1E5A, 0x0F02, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, nullptr, "ZK0F"},
    {0x1E5A, 0x0F03, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, 0x01, "ZK Network Function Prototype, Revision 1",
     "ZK0F"},
    {0x1E5A, 0x0F03, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION,
     "ZK Network Function Prototype", "ZK0F"},
};
const u32 Global_GenericAdapterLookupTableRows = sizeof(Global_GenericAdapterLookupTable) / sizeof(DEVICE_NAME_ROW);

namespace {

using namespace zel::core;

constexpr u32 kFailures = ZEL_DEBUG_FAILURES;

// The dual-port board that ZelGetAdapterBrandingString names by its own name
// when its EEPROM says it is the low-profile edition.
constexpr VENDOR_INFORMATION kLowProfileBoard = {0x1E5A, 0x12D3, 0x1E5A, 0x0002, 0};
constexpr char kLowProfileName[] = "ZV15 Gigabit ET Dual Port Server Adapter, LPE";
static_assert(sizeof(kLowProfileName) == 46, "the low-profile name is 45 characters");
constexpr u16 kLowProfileWord = 3;
constexpr u16 kLowProfileFullHeightBit = 0x0800;

// The flash chip table's description of a chip, or null for one it does not know.
const char *TableDescription(u16 flash_id)
{
    const FLASH_CHIP_INFORMATION *row = nullptr;
    return _ZelGetFlashChipInformationById(&flash_id, &row) && row ? row->Name : nullptr;
}

zel::branding::FlashChipDescriber Global_FlashChipDescriber = TableDescription;

bool Matches(const DEVICE_NAME_ROW &row, const VENDOR_INFORMATION &information)
{
    return row.VendorId == information.VendorId && row.DeviceId == information.DeviceId &&
           (row.RevisionId == ZEL_BRANDING_ANY_REVISION || row.RevisionId == information.RevisionId) &&
           (row.SubsystemVendorId == ZEL_BRANDING_ANY_ID || row.SubsystemVendorId == information.SubsystemVendorId) &&
           (row.SubsystemId == ZEL_BRANDING_ANY_ID || row.SubsystemId == information.SubsystemId);
}

// The IDs of the device at a location: from its device record for a tagged
// location, else from its configuration header; zeros when unreadable.
VENDOR_INFORMATION IdsAt(const DEVICE_LOCATION &location)
{
    VENDOR_INFORMATION information = {};
    if (ZelIsDeviceLocationAZelDeviceLocation(&location)) {
        ZEL_DEVICE device = {};
        if (ZelGetDeviceInformation(location, &device) == ZEL_SUCCESS)
            information = {device.VendorId, device.DeviceId, device.SubsystemVendorId, device.SubsystemId,
                           device.RevisionId};
    } else {
        PCI_DEVICE header = {};
        if (ZelGetPciDeviceInformation(location, &header, 16) == ZEL_SUCCESS)
            information = {header.VendorId, header.DeviceId, header.SubsystemVendorId, header.SubsystemId,
                           header.RevisionId};
    }
    return information;
}

struct PhyLayerName {
    u64 type;
    const char *name;
};
constexpr PhyLayerName kPhyLayerNames[] = {
    {0x0, "Unknown"},
    {0x1, "10GBase-T"},
    {0x2, "1000Base-T"},
    {0x3, "10GBase-T / 1000Base-T"},
    {0x4, "100Base-TX"},
    {0x7, "10GBase-T / 1000Base-T / 100Base-TX"},
    {0x8, "SFP Plus CU"},
    {0x10, "10GBase-LR"},
    {0x20, "10GBase-LRM"},
    {0x40, "10GBase-SR"},
    {0x80, "10GBase-KX4"},
    {0x100, "10GBase-CX4"},
    {0x200, "1000Base-KX"},
    {0x280, "10GBase-KX4 / 1000Base-KX"},
    {0x400, "1000Base-BX"},
    {0x800, "10GBase-KR"},
    {0x880, "10GBase-KR / 10GBase-KX4"},
    {0xA80, "10GBase-KR / 10GBase-KX4 / 1000Base-KX"},
    {0x1000, "10GBase-XAUI"},
    {0x2000, "SFP Plus Active DA"},
    {0x4000, "40GBase-KR4"},
    {0x8000, "40GBase-CR4"},
    {0x10000, "10GBase-CR1"},
    {0x20000, "40GBase-SR4"},
    {0x40000, "40GBase-LR4"},
    {0x80000, "20GBase-KR2"},
    {0x100000, "1GBase-SGMII"},
    {0x200000, "10GBase-XFI"},
    {0x400000, "10GBase-SFI"},
    {0x800000, "40GBase-XLAUI"},
    {0x1000000, "40GBase-XLPPI"},
    {0x2000000, "25GBase-KR"},
    {0x4000000, "25GBase-CR"},
    {0x8000000, "25GBase-SR"},
    {0x10000000, "25GBase-LR"},
    {0x20000000, "10Base-T"},
    {0x40000000, "2.5GBASE-KX"},
    {0x80000000, "1000Base-SX"},
    {0x100000000ull, "2.5GBase-T"},
    {0x200000000ull, "5GBase-T"},
};

} // namespace

namespace zel::branding {

void SetFlashChipDescriber(FlashChipDescriber describer)
{
    Global_FlashChipDescriber = describer ? describer : TableDescription;
}

STATUS_CODE CopyText(const char *text, char *buffer, u32 *size)
{
    if (!text || !buffer || !size || *size == 0)
        return ZEL_INVALID_PARAMETER;
    const u32 capacity = *size;
    const u32 length = (u32)strlen(text);
    const u32 copied = length < capacity - 1 ? length : capacity - 1;
    memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    buffer[capacity - 1] = '\0';
    *size = length;
    return length < capacity ? ZEL_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
}

} // namespace zel::branding

const char *_ZelLookupBrandingString(const VENDOR_INFORMATION *information, u32 *length, const DEVICE_NAME_ROW *table,
                                     u32 rows)
{
    const char *name = ZEL_UNKNOWN_DEVICE_NAME;
    if (information && table) {
        for (u32 i = 0; i < rows; i++) {
            if (!Matches(table[i], *information))
                continue;
            if (table[i].BrandingName)
                name = table[i].BrandingName;
            break;
        }
    }
    if (length)
        *length = (u32)strlen(name);
    return name;
}

STATUS_CODE _ZelGetDeviceBrandingStringFromModuleTable(const DEVICE_LOCATION *location, char *buffer, u32 *length,
                                                       const DEVICE_NAME_ROW *table, u32 rows)
{
    if (!location || !buffer || !length || !table || rows == 0 || *length == 0)
        return ZEL_INVALID_PARAMETER;
    const VENDOR_INFORMATION information = IdsAt(*location);
    const char *name = _ZelLookupBrandingString(&information, nullptr, table, rows);
    return zel::branding::CopyText(name, buffer, length);
}

STATUS_CODE ZelGetDeviceBrandingString(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!location || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    s32 module = -1;
    if (ZelDoesAnyModuleSupportDevice(location, &module) && module >= 0)
        return ZelModuleGetDeviceBrandingString(location, buffer, length, (u32)module);
    return _ZelGetDeviceBrandingStringFromModuleTable(location, buffer, length, Global_GenericAdapterLookupTable,
                                                      Global_GenericAdapterLookupTableRows);
}

STATUS_CODE ZelGetDeviceBrandingStringFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer, u32 *length)
{
    if (!information || !buffer || !length || *length == 0)
        return ZEL_INVALID_PARAMETER;
    s32 module = -1;
    if (ZelDoesAnyModuleSupportDeviceFromVendorInfo(information, &module) && module >= 0)
        return ZelModuleGetDeviceBrandingStringFromVendorInfo(information, buffer, length, (u32)module);
    const char *name = _ZelLookupBrandingString(information, nullptr, Global_GenericAdapterLookupTable,
                                                Global_GenericAdapterLookupTableRows);
    // The generic table's answer for a name that fits is 1, as callers of
    // this call have always seen it.
    const STATUS_CODE copied = zel::branding::CopyText(name, buffer, length);
    return copied == ZEL_SUCCESS ? ZEL_INVALID_PARAMETER : copied;
}

STATUS_CODE ZelGetPciDeviceBrandingString(const PCI_DEVICE *pci_device, char *buffer, u32 *length)
{
    if (!pci_device || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    DEVICE_LOCATION location = {};
    const STATUS_CODE found = ZelGetDeviceLocationFromPciDevice(pci_device, &location);
    if (found != ZEL_SUCCESS)
        return found;
    return ZelGetDeviceBrandingString(&location, buffer, length);
}

STATUS_CODE ZelGetAdapterBrandingString(ADAPTER_HANDLE handle, char *buffer, u32 *length)
{
    if (!_ZelIsHandleValid(handle) || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    const u32 size = *length;
    const STATUS_CODE status = ZelGetDeviceBrandingString(&adapter->Location, buffer, length);
    const bool board = adapter->VendorId == kLowProfileBoard.VendorId &&
                       adapter->DeviceId == kLowProfileBoard.DeviceId &&
                       adapter->SubsystemVendorId == kLowProfileBoard.SubsystemVendorId &&
                       adapter->SubsystemId == kLowProfileBoard.SubsystemId;
    if (status != ZEL_SUCCESS || !board || (adapter->InitFlags & ZEL_INIT_FLASH) == 0)
        return status;
    u16 word = 0;
    if (ZelReadEeprom16(handle, kLowProfileWord, &word) != ZEL_SUCCESS || (word & kLowProfileFullHeightBit))
        return status;
    constexpr u32 kNameLength = sizeof(kLowProfileName) - 1;
    if (size > kNameLength) {
        memcpy(buffer, kLowProfileName, sizeof(kLowProfileName));
        *length = kNameLength;
    } else {
        ZelMaskedDebugPrint(kFailures, "ZelGetAdapterBrandingString: Buffer is too small (%d>=%d)\n", (int)kNameLength,
                            (int)size);
        memcpy(buffer, kLowProfileName, size - 1);
        buffer[size - 1] = '\0';
        *length = size - 1;
    }
    return status;
}

const char *_ZelPhyLayerTypeName(u64 type)
{
    for (const PhyLayerName &entry : kPhyLayerNames) {
        if (entry.type == type)
            return entry.name;
    }
    return "None";
}

STATUS_CODE ZelGetSupportedPhysicalLayerType(ADAPTER_HANDLE handle, u64 *types)
{
    return ZEL_FORWARD(GetSupportedPhysicalLayerType, CallAnswers<STATUS_CODE>({1, 1, ZEL_NOT_IMPLEMENTED}), handle,
                       Required(types));
}

STATUS_CODE ZelGetPhyLayerTypeString(ADAPTER_HANDLE handle, char *buffer, u32 *length)
{
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u64 type = 0;
    ZelGetSupportedPhysicalLayerType(handle, &type);
    const char *name = _ZelPhyLayerTypeName(type);
    if (buffer && *length > 0)
        zel::branding::CopyText(name, buffer, length);
    else
        *length = (u32)strlen(name);
    // This call has always answered 1, with or without a buffer.
    return ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelLookupFlashChipIdAndStatus(u16 flash_id, const char **description)
{
    if (description)
        *description = nullptr;
    switch (flash_id) {
    case 0x0000:
    case 0x9090:
    case 0x9292:
    case 0xE700:
    case 0xFFFF:
        return ZEL_FLASH_DOES_NOT_EXIST;
    default:
        break;
    }
    const char *text = Global_FlashChipDescriber(flash_id);
    if (!text)
        return ZEL_FLASH_ID_UNKNOWN;
    if (description)
        *description = text;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetFlashChipIdString(ADAPTER_HANDLE handle, char *buffer, u32 *length, void *family_argument)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!length)
        return ZEL_INVALID_PARAMETER;
    if (const auto slot = SlotOf<ZEL_SLOT_GetFlashChipIdString>(handle)) {
        const STATUS_CODE answered = slot(handle, buffer, length, family_argument);
        if (answered != ZEL_NOT_IMPLEMENTED)
            return answered;
    }
    u16 id = 0;
    STATUS_CODE status = ZelGetFlashChipId(handle, &id);
    if (status == ZEL_SUCCESS) {
        const ZEL_FLASH_INFORMATION &flash = Adapter(handle)->Flash;
        const char *description = nullptr;
        if (flash.FlashInformationValid && flash.ChipInformation.FlashId == id && flash.ChipInformation.Name) {
            description = flash.ChipInformation.Name;
        } else {
            status = _ZelLookupFlashChipIdAndStatus(id, &description);
        }
        if (status == ZEL_SUCCESS)
            return buffer ? zel::branding::CopyText(description, buffer, length) : ZEL_INVALID_PARAMETER;
    }
    if (status == ZEL_FLASH_DOES_NOT_EXIST) {
        if (buffer && *length)
            zel::branding::CopyText(ZEL_NO_FLASH_TEXT, buffer, length);
        return status;
    }
    if (status == ZEL_FLASH_ID_UNKNOWN && buffer && *length) {
        char text[32];
        snprintf(text, sizeof(text), "Unknown [%-4.4X]", id);
        zel::branding::CopyText(text, buffer, length);
    }
    return status;
}

STATUS_CODE ZelGetDeviceInterfaceNameString(const DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    return ZelGetDeviceConnectionName(location, buffer, length);
}
