// Hot-plug slot control through the PCI Express bridge above an adapter:
// finding the bridge, its register set, slot power off and on (with the
// configuration of the devices on the way stored and restored), the power
// indicator, presence and hot-plug capability. Register sets are written
// back with their status registers' write-one-to-clear bits as 0.
#include "pci_internal.h"
#include "zel_debug.h"

namespace {

constexpr u32 kMask = ZEL_DEBUG_BUS_SCAN;

void Enter(const char *name)
{
    ZelMaskedDebugPrint(kMask, " FUNC: %s \n", name);
}

STATUS_CODE ReadSet(const DEVICE_LOCATION &bridge, u32 capability, PCIEXP_CAP_REG_SET *registers)
{
    return ZelReadPciExConfigspace(bridge, capability, sizeof(*registers), registers);
}

STATUS_CODE WriteSet(const DEVICE_LOCATION &bridge, u32 capability, PCIEXP_CAP_REG_SET registers)
{
    zel::pci::ClearWriteOneToClearBits(&registers);
    return ZelWritePciExConfigSpace(bridge, capability, sizeof(registers), &registers);
}

// The register set at a bridge's PCI Express capability.
STATUS_CODE BridgeSet(const DEVICE_LOCATION &bridge, PCIEXP_CAP_REG_SET *registers, u32 *capability)
{
    const STATUS_CODE status = ZelHasPciExCapability(&bridge, ZEL_PCI_CAPABILITY_PCI_EXPRESS, capability);
    return status != ZEL_SUCCESS ? status : ReadSet(bridge, *capability, registers);
}

bool HotPlugCapable(const PCIEXP_CAP_REG_SET &registers)
{
    return (registers.SlotCapabilities & ZEL_SLOT_CAP_HOTPLUG_CAPABLE) != 0;
}

struct HotPlugBridge {
    DEVICE_LOCATION location = {};
    u32 capability = 0;
    PCIEXP_CAP_REG_SET registers = {};
};

// Walks up from the device to the first hot-plug capable bridge, storing
// the configuration of each device passed on the way when asked. The walk
// ends after as many steps as the saved-location list holds.
STATUS_CODE FindHotPlugBridge(const DEVICE_LOCATION &device, bool store, HotPlugBridge *found)
{
    DEVICE_LOCATION current = zel::pci::ConfigLocation(device);
    if (store)
        Global_SavedDeviceLocationMaxIndex = 0;
    for (u32 step = 0; step < ZEL_SAVED_DEVICE_LOCATIONS; step++) {
        DEVICE_LOCATION parent;
        const STATUS_CODE status = ZelGetPciExpParentBridge(&current, &parent);
        if (status != ZEL_SUCCESS) {
            // A list being built is of no use half done; one built by an
            // earlier power-off is kept for the power-on's restore.
            if (store)
                Global_SavedDeviceLocationMaxIndex = 0;
            return status;
        }
        if (store) {
            _ZelStoreConfigSpace(current);
            if (Global_SavedDeviceLocationMaxIndex < ZEL_SAVED_DEVICE_LOCATIONS)
                Global_SavedDeviceLocations[Global_SavedDeviceLocationMaxIndex++] = current;
        }
        HotPlugBridge candidate;
        candidate.location = parent;
        if (BridgeSet(parent, &candidate.registers, &candidate.capability) == ZEL_SUCCESS &&
            HotPlugCapable(candidate.registers)) {
            *found = candidate;
            return ZEL_SUCCESS;
        }
        current = parent;
    }
    return ZEL_PCI_INVALID_SLOT;
}

} // namespace

STATUS_CODE ZelFindVirtualBridgeAssociatedWithTheSlot(const DEVICE_LOCATION *location, DEVICE_LOCATION *bridge)
{
    Enter("ZelFindVirtualBridgeAssociatedWithTheSlot");
    if (!location || !bridge)
        return ZEL_INVALID_PARAMETER;
    zel::pci::DeviceList devices;
    switch (devices.Scan()) {
    case zel::pci::DeviceList::Result::Listed:
        break;
    case zel::pci::DeviceList::Result::NoMemory:
        ZelMaskedDebugPrint(kMask, "Unable to allocate memory for scanning the bus\n");
        return ZEL_PCI_NOT_VALID_SLOT;
    case zel::pci::DeviceList::Result::ScanFailed:
        ZelMaskedDebugPrint(kMask, "Unable to scan the bus\n");
        return ZEL_PCI_NOT_VALID_SLOT;
    case zel::pci::DeviceList::Result::NoDevices:
        break;
    }
    for (u32 i = 0; i < devices.count(); i++) {
        const DEVICE_LOCATION &candidate = devices[i];
        u32 ids = 0, header = 0, buses = 0;
        if (ZelReadPciExConfig32(candidate, 0, &ids) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kMask, "Error: PciEx header reading failed!\n");
            continue;
        }
        if ((ids & 0xFFFF) == 0xFFFF || (ids >> 16) == 0xFFFF)
            continue;
        if (ZelReadPciExConfig32(candidate, 3, &header) != ZEL_SUCCESS ||
            ZelReadPciExConfig32(candidate, 6, &buses) != ZEL_SUCCESS)
            continue;
        if (((header >> 16) & 0x0F) != 1)
            continue;
        if (((buses >> 8) & 0xFF) == location->Bus && candidate.Segment == location->Segment) {
            ZelMaskedDebugPrint(kMask, "The Virtual Bridge  Bus %x, Dev %x and Function %x\n", candidate.Bus,
                                ZEL_LOCATION_DEVICE(candidate), ZEL_LOCATION_FUNCTION(candidate));
            memcpy(bridge, &candidate, 4); // bus, device and function, segment
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(kMask, "Bridge was not found\n");
    return ZEL_PCI_NOT_VALID_SLOT;
}

STATUS_CODE ZelGetPciExpCapRegSetOfVBridge(const DEVICE_LOCATION *location, u8 skip_check,
                                           PCIEXP_CAP_REG_SET *registers, DEVICE_LOCATION *bridge,
                                           u32 *capability_offset)
{
    Enter("ZelGetPciExpCapRegSetOfVBridge");
    if (!location || !registers)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status;
    if (!skip_check) {
        status = ZelIsPciExAdapter(location);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kMask, "Adapter at %d.%d.%d not PCI Express Capable\n", location->Bus,
                                ZEL_LOCATION_DEVICE(*location), ZEL_LOCATION_FUNCTION(*location));
            return status;
        }
    }
    DEVICE_LOCATION found = {};
    status = ZelFindVirtualBridgeAssociatedWithTheSlot(location, &found);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kMask, "Could not find Virtual Bridge associated with slot\n");
        return status;
    }
    if (bridge)
        memcpy(bridge, &found, 4);
    u32 capability = 0;
    status = BridgeSet(found, registers, &capability);
    if (capability_offset && capability)
        *capability_offset = capability;
    return status;
}

STATUS_CODE ZelInitHotPlug(DEVICE_LOCATION bridge)
{
    Enter("ZelInitHotPlug");
    PCIEXP_CAP_REG_SET registers;
    u32 capability = 0;
    STATUS_CODE status = BridgeSet(bridge, &registers, &capability);
    if (status != ZEL_SUCCESS)
        return status;
    registers.SlotControl &= (u16)~ZEL_SLOT_CTL_HOTPLUG_INTERRUPT;
    status = WriteSet(bridge, capability, registers);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(500);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelPowerOffSlot(DEVICE_LOCATION location, u8 store)
{
    Enter("ZelPowerOffSlot");
    HotPlugBridge bridge;
    STATUS_CODE status = FindHotPlugBridge(location, store != 0, &bridge);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kMask, "we need to turn off Hotplug interrupt, since the card is Hotplug capable\n");
    status = ZelInitHotPlug(bridge.location);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kMask, "Found Virtual bridge\n");
    // The set as it is now, with the hot-plug interrupt off.
    status = ReadSet(bridge.location, bridge.capability, &bridge.registers);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(bridge.registers.SlotCapabilities & ZEL_SLOT_CAP_POWER_CONTROLLER)) {
        ZelMaskedDebugPrint(kMask, "The slot does not have Power controller present, cannot switch off power\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    ZelMaskedDebugPrint(kMask, (bridge.registers.SlotControl & ZEL_SLOT_CTL_POWER_OFF) ? "power is already off\n"
                                                                                      : "power is on!!!!!\n");
    bridge.registers.SlotControl |= ZEL_SLOT_CTL_POWER_OFF;
    status = WriteSet(bridge.location, bridge.capability, bridge.registers);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kMask, "Wrote 1 to turn off power\n");
    ZelDelayMilliseconds(200);
    status = ReadSet(bridge.location, bridge.capability, &bridge.registers);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(bridge.registers.SlotControl & ZEL_SLOT_CTL_POWER_OFF)) {
        ZelMaskedDebugPrint(kMask, "power is still on!!!!!\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE ZelPowerOnSlot(DEVICE_LOCATION location, u8 restore)
{
    Enter("ZelPowerOnSlot");
    HotPlugBridge bridge;
    STATUS_CODE status = FindHotPlugBridge(location, false, &bridge);
    // Without power, devices behind a switch in the slot are gone from the
    // bus; the function stored nearest the bridge still leads to it.
    if (status != ZEL_SUCCESS && Global_SavedDeviceLocationMaxIndex > 0) {
        const u32 saved = Global_SavedDeviceLocationMaxIndex;
        status = FindHotPlugBridge(Global_SavedDeviceLocations[saved - 1], false, &bridge);
    }
    if (status != ZEL_SUCCESS)
        return status;
    bridge.registers.SlotControl &= (u16)~ZEL_SLOT_CTL_POWER_OFF;
    status = WriteSet(bridge.location, bridge.capability, bridge.registers);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(1000);
    ZelMaskedDebugPrint(kMask, "Wrote 0 to turn on power\n");
    status = ReadSet(bridge.location, bridge.capability, &bridge.registers);
    if (status != ZEL_SUCCESS)
        return status;
    if (bridge.registers.SlotControl & ZEL_SLOT_CTL_POWER_OFF) {
        ZelMaskedDebugPrint(kMask, "power is still off!!!!!\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    ZelMaskedDebugPrint(kMask, "power is back and on\n");
    if (!restore)
        return ZEL_SUCCESS;
    // From the function nearest the bridge down to the device.
    while (Global_SavedDeviceLocationMaxIndex > 0) {
        status = _ZelRestoreConfigSpace(Global_SavedDeviceLocations[Global_SavedDeviceLocationMaxIndex - 1]);
        ZelMaskedDebugPrint(kMask, "Status from restore config space %d\n", status);
        if (status != ZEL_SUCCESS)
            return status;
        ZelDelayMilliseconds(1000);
        Global_SavedDeviceLocationMaxIndex--;
    }
    return status;
}

STATUS_CODE ZelFlashSlotLeds(DEVICE_LOCATION location)
{
    Enter("ZelFlashSlotLeds");
    PCIEXP_CAP_REG_SET registers;
    DEVICE_LOCATION bridge = {};
    u32 capability = 0;
    STATUS_CODE status = ZelGetPciExpCapRegSetOfVBridge(&location, 0, &registers, &bridge, &capability);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(registers.SlotCapabilities & ZEL_SLOT_CAP_POWER_INDICATOR))
        return ZEL_NOT_IMPLEMENTED;
    registers.SlotControl =
        (u16)((registers.SlotControl & ~ZEL_SLOT_CTL_POWER_INDICATOR_MASK) | ZEL_SLOT_CTL_POWER_INDICATOR_BLINK);
    status = WriteSet(bridge, capability, registers);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(10000);
    registers.SlotControl =
        (u16)((registers.SlotControl & ~ZEL_SLOT_CTL_POWER_INDICATOR_MASK) | ZEL_SLOT_CTL_POWER_INDICATOR_OFF);
    return WriteSet(bridge, capability, registers);
}

u8 ZelIsCardPresent(const DEVICE_LOCATION *location)
{
    Enter("ZelIsCardPresent");
    if (!location)
        return 0;
    // Presence is the slot's: the card need not answer (it may have no power).
    PCIEXP_CAP_REG_SET registers;
    if (ZelGetPciExpCapRegSetOfVBridge(location, 1, &registers, nullptr, nullptr) != ZEL_SUCCESS)
        return 0;
    return (registers.SlotStatus & ZEL_SLOT_STS_PRESENCE_DETECT) ? 1 : 0;
}

u8 ZelIsHotplugCapable(const DEVICE_LOCATION *location, DEVICE_LOCATION *bridge)
{
    Enter("ZelIsHotplugCapable");
    if (!location || location->Bus == 0)
        return 0;
    DEVICE_LOCATION current = zel::pci::ConfigLocation(*location);
    for (u32 step = 0; step < ZEL_SAVED_DEVICE_LOCATIONS; step++) {
        DEVICE_LOCATION parent;
        if (ZelGetPciExpParentBridge(&current, &parent) != ZEL_SUCCESS)
            return 0;
        if (bridge)
            *bridge = parent;
        PCIEXP_CAP_REG_SET registers;
        u32 capability = 0;
        if (BridgeSet(parent, &registers, &capability) == ZEL_SUCCESS && HotPlugCapable(registers))
            return 1;
        if (parent.Bus == 0)
            return 0;
        current = parent;
    }
    return 0;
}
