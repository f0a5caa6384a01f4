// The first 10-gigabit family's identification: the family test on a PCI
// header, the constant MAC type, the handle checks every operation starts
// with, and the module's branding rows (0xFFFF and 0xFF match any; a board's
// own rows come before its device's catch-all row).
#include "kzv5x.h"

using namespace zel::kzv5x;

#define KZV5X_VENDOR ZEL_MAKER_VENDOR_ID_DEFAULT
#define ANY_SUB ZEL_BRANDING_ANY_ID
#define ANY_REV ZEL_BRANDING_ANY_REVISION

const DEVICE_NAME_ROW Global_Module2AdapterLookupTable[KZV5X_BRANDING_ROWS] = {
    {KZV5X_VENDOR, kW3926DeviceId, KZV5X_VENDOR, 0xA01F, ANY_REV, "KZV5x 10-Gigabit LR Server Adapter", "KZV5x"},
    {KZV5X_VENDOR, kW3926DeviceId, ANY_SUB, ANY_SUB, ANY_REV, "KZV5x 10-Gigabit LR Network Connection", "KZV5x"},
    {KZV5X_VENDOR, kXpakDeviceId, KZV5X_VENDOR, 0xA11F, ANY_REV, "KZV5x 10-Gigabit CX4 Server Adapter", "KZV5x"},
    {KZV5X_VENDOR, kXpakDeviceId, KZV5X_VENDOR, 0xA12F, ANY_REV, "KZV5x 10-Gigabit XPAK Server Adapter", "KZV5x"},
    {KZV5X_VENDOR, kXpakDeviceId, ANY_SUB, ANY_SUB, ANY_REV, "KZV5x 10-Gigabit XPAK Network Connection", "KZV5x"},
    {KZV5X_VENDOR, kPld40738DeviceId, KZV5X_VENDOR, 0x7A11, ANY_REV, "KZV5x 10-Gigabit SR Server Adapter", "KZV5x"},
    {KZV5X_VENDOR, kPld40738DeviceId, KZV5X_VENDOR, 0x7A12, ANY_REV, "KZV5x 10-Gigabit SR Dual Port Adapter", "KZV5x"},
    {KZV5X_VENDOR, kPld40738DeviceId, ANY_SUB, ANY_SUB, ANY_REV, "KZV5x 10-Gigabit SR Network Connection", "KZV5x"},
    {KZV5X_VENDOR, kPlainDeviceId, KZV5X_VENDOR, 0x0001, ANY_REV, "KZV5x 10-Gigabit Controller Evaluation Board",
     "KZV5x"},
    {KZV5X_VENDOR, kPlainDeviceId, ANY_SUB, ANY_SUB, ANY_REV, "KZV5x 10-Gigabit Network Connection", "KZV5x"},
};

ADAPTER_STRUCTURE *zel::kzv5x::ValidAdapter(ADAPTER_HANDLE handle)
{
    return _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
}

dulm_hw *zel::kzv5x::ValidHw(ADAPTER_HANDLE handle)
{
    return HwOf(ValidAdapter(handle));
}

u8 zel::kzv5x::IsFamilyDeviceId(u16 device_id)
{
    for (u16 id : kDeviceIds) {
        if (id == device_id)
            return 1;
    }
    return 0;
}

u8 ZelIsQel10GbeDevice(const PCI_DEVICE *header)
{
    return header && header->VendorId == kVendorId && IsFamilyDeviceId(header->DeviceId);
}

// The family's MAC type does not depend on the device, so it is given for
// any location without reading it.
STATUS_CODE _ZelKzv5xGetMacTypeFromLocation(const DEVICE_LOCATION *, u64 *mac_type)
{
    if (!mac_type)
        return ZEL_INVALID_PARAMETER;
    *mac_type = KZV5X_MAC_TYPE;
    return ZEL_SUCCESS;
}
