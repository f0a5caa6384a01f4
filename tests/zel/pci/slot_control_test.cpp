// The configuration store and hot-plug slot control on the simulated host:
// store and restore with read-only and write-one-to-clear bits behaving as
// hardware would, multi-function devices, a full store, slot power cycles
// with and without restoring (a card with a switch included), slots without
// a power controller or power indicator, presence and hot-plug capability.
#include "pci_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::SimFunction;

class ConfigStore : public ::testing::TestWithParam<Road> {
protected:
    ConfigStore() : host_(GetParam(), LabTopology()) {}
    PciHost host_;
};

TEST_P(ConfigStore, RestoreLeavesReadOnlyAndWriteOneToClearBitsAsHardwareWould)
{
    SimFunction *nic = host_.Function("0a:00.0");
    zkt::sim::ConfigSpace &config = nic->config();
    const u8 pcie = config.FindCapability(0x10);
    const u16 aer = config.FindExtendedCapability(0x0001);
    const DEVICE_LOCATION at = At(10, 0, 0);
    // At store time: an error already recorded in the PCI status.
    config.Set(0x06, 2, config.Get(0x06, 2) | 0x2000);
    const u32 bar0 = config.Get(0x10, 4), control = config.Get(pcie + 0x08, 2), line = config.Get(0x3C, 1);
    ASSERT_EQ(_ZelStoreConfigSpace(at), ZEL_SUCCESS);

    // Afterwards software changes registers and the device records errors.
    ASSERT_EQ(ZelWritePciExConfig32(at, 4, 0xFFFFFFFFu), ZEL_SUCCESS); // BAR sizing
    ASSERT_EQ(ZelWritePciExConfig16(at, pcie + 0x08, 0x0000), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePciExConfig8(at, 0x3C, 0x42), ZEL_SUCCESS);
    config.Set(0x06, 2, config.Get(0x06, 2) | 0x8000);                  // detected parity error
    config.Set(pcie + 0x0A, 2, 0x0001);                                 // correctable error
    config.Set(aer + 0x04, 4, 0x00001000u);                             // poisoned TLP
    config.Set(0x00, 2, 0x7777);                                        // (read-only: cannot be written back)

    ASSERT_EQ(_ZelRestoreConfigSpace(at), ZEL_SUCCESS);
    EXPECT_EQ(config.Get(0x10, 4), bar0);
    EXPECT_EQ(config.Get(pcie + 0x08, 2), control);
    EXPECT_EQ(config.Get(0x3C, 1), line);
    // Status bits are the device's: the restore neither clears those set now
    // (a written 1 would) nor sets those of the stored image.
    EXPECT_EQ(config.Get(0x06, 2) & 0xA000, 0xA000u);
    EXPECT_EQ(config.Get(pcie + 0x0A, 2), 0x0001u);
    EXPECT_EQ(config.Get(aer + 0x04, 4), 0x00001000u);
    EXPECT_EQ(config.Get(0x00, 2), 0x7777u);
}

TEST_P(ConfigStore, MultiFunctionDevicesAndSegments)
{
    DebugCapture debug(ZEL_DEBUG_BUS_SCAN);
    ASSERT_EQ(_ZelStoreConfigSpace(At(7, 0, 1)), ZEL_SUCCESS);
    const std::string stored = debug.Text();
    EXPECT_NE(stored.find("Multiport adapter\n"), std::string::npos);
    EXPECT_NE(stored.find("Function 0 is implemented\n"), std::string::npos);
    EXPECT_NE(stored.find("Function 1 is implemented\n"), std::string::npos);
    EXPECT_EQ(stored.find("Function 2 is implemented\n"), std::string::npos);
    const DEVICE_LOCATION first = At(7, 0, 0), second = At(7, 0, 1);
    EXPECT_NE(_ZelFindStorageForConfigSpace(&first), _ZelFindStorageForConfigSpace(&second));

    SimFunction *zero = host_.Function("07:00.0"), *one = host_.Function("07:00.1");
    const u32 line0 = zero->config().Get(0x3C, 1), line1 = one->config().Get(0x3C, 1);
    zero->config().Set(0x3C, 1, 0x99);
    one->config().Set(0x3C, 1, 0x98);
    ASSERT_EQ(_ZelRestoreConfigSpace(second), ZEL_SUCCESS);
    EXPECT_EQ(zero->config().Get(0x3C, 1), line0);
    EXPECT_EQ(one->config().Get(0x3C, 1), line1);
    const std::string restored = debug.Text();
    EXPECT_NE(restored.find("Multiport device, need to write back config for all other functions !!\n"),
              std::string::npos);
    EXPECT_NE(restored.find("skipping the original function this time"), std::string::npos);
    EXPECT_NE(restored.find("about to write vendor id 5a1e, device id 10f\n"), std::string::npos);

    // Two segments with the same numbers keep two entries.
    const DEVICE_LOCATION here = At(3, 0, 0, 0), there = At(3, 0, 0, 1);
    ASSERT_EQ(_ZelStoreConfigSpace(there), ZEL_SUCCESS);
    ASSERT_EQ(_ZelStoreConfigSpace(here), ZEL_SUCCESS);
    EXPECT_NE(_ZelFindStorageForConfigSpace(&here), _ZelFindStorageForConfigSpace(&there));
    EXPECT_EQ(_ZelFindStorageForConfigSpace(&there)->Image[2], 0x20); // its own device ID
}

TEST_P(ConfigStore, AFullStoreAndAMissingEntry)
{
    EXPECT_EQ(_ZelRestoreConfigSpace(At(0x0C, 0, 0)), ZEL_INVALID_ADAPTER_HANDLE);
    for (u32 i = 0; i < ZEL_PCIEXP_CONFIG_STORE_SIZE; i++) {
        Global_PciExpConfigStore[i].Location = At(0x80, (u8)i, 0);
        Global_PciExpConfigStore[i].Image[0] = 1;
    }
    EXPECT_EQ(_ZelStoreConfigSpace(At(0x0C, 0, 0)), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(_ZelStoreConfigSpace(At(7, 0, 0)), ZEL_NOT_ENOUGH_SPACE); // none of the functions fits
    // An entry that is stored already is found again.
    const DEVICE_LOCATION known = At(0x80, 5, 0);
    EXPECT_EQ(_ZelFindStorageForConfigSpace(&known), &Global_PciExpConfigStore[5]);
}

INSTANTIATE_TEST_SUITE_P(Roads, ConfigStore, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

class SlotControl : public ::testing::TestWithParam<Road> {
protected:
    SlotControl() : host_(GetParam(), LabTopology()) {}
    u16 SlotControlOf(const char *bridge)
    {
        SimFunction *function = host_.Function(bridge);
        return (u16)function->config().Get(function->SlotCapability() + ZEL_PCIEX_SLOT_CONTROL, 2);
    }
    u16 SlotStatusOf(const char *bridge)
    {
        SimFunction *function = host_.Function(bridge);
        return (u16)function->config().Get(function->SlotCapability() + ZEL_PCIEX_SLOT_STATUS, 2);
    }
    PciHost host_;
};

TEST_P(SlotControl, PowerCycleWithStoreAndRestore)
{
    SimFunction *nic = host_.Function("03:00.0");
    const u64 bar0 = nic->BarAddress(0), bar3 = nic->BarAddress(3);
    const u64 sibling_bar0 = host_.Function("03:00.1")->BarAddress(0);
    const u32 command = nic->config().Get(0x04, 2);
    const DEVICE_LOCATION at = At(3, 0, 0);
    EXPECT_TRUE(SlotControlOf("00:1c.0") & ZEL_SLOT_CTL_HOTPLUG_INTERRUPT);
    const u64 start = host_.sim().clock.Peek();

    ASSERT_EQ(ZelPowerOffSlot(at, 1), ZEL_SUCCESS);
    EXPECT_FALSE(nic->powered());
    EXPECT_FALSE(host_.Function("03:00.1")->powered());
    EXPECT_TRUE(SlotControlOf("00:1c.0") & ZEL_SLOT_CTL_POWER_OFF);
    EXPECT_FALSE(SlotControlOf("00:1c.0") & ZEL_SLOT_CTL_HOTPLUG_INTERRUPT);
    EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 1u);
    EXPECT_EQ(ZelGetDeviceCount(), host_.sim().machine.Functions().size() - 2);
    EXPECT_EQ(ZelIsCardPresent(&at), 1); // the card is there, without power
    EXPECT_TRUE(SlotStatusOf("00:1c.0") & 0x0100); // data-link state changed

    ASSERT_EQ(ZelPowerOnSlot(at, 1), ZEL_SUCCESS);
    EXPECT_TRUE(nic->powered());
    EXPECT_FALSE(SlotControlOf("00:1c.0") & ZEL_SLOT_CTL_POWER_OFF);
    EXPECT_EQ(nic->BarAddress(0), bar0);
    EXPECT_EQ(nic->BarAddress(3), bar3);
    EXPECT_EQ(nic->config().Get(0x04, 2), command);
    EXPECT_EQ(host_.Function("03:00.1")->BarAddress(0), sibling_bar0);
    EXPECT_NE(host_.Function("03:00.1")->config().Get(0x04, 2), 0u); // the sibling came back too
    EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 0u);
    // The slot's event bits were left for their owner: the write-backs of the
    // slot registers wrote 0 to them.
    EXPECT_TRUE(SlotStatusOf("00:1c.0") & 0x0100);
    // 500 ms for the interrupt, 200 ms off, 1000 ms on, 1000 ms after the restore.
    EXPECT_GE(host_.sim().clock.Peek() - start, 2700000000ull);
}

TEST_P(SlotControl, PowerOnWithoutRestoreWritesNothingBack)
{
    SimFunction *nic = host_.Function("03:00.0");
    const DEVICE_LOCATION at = At(3, 0, 0);
    ASSERT_EQ(ZelPowerOffSlot(at, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelPowerOnSlot(at, 0), ZEL_SUCCESS);
    EXPECT_TRUE(nic->powered());
    EXPECT_EQ(nic->BarAddress(0), 0u); // power-on state
    EXPECT_EQ(nic->config().Get(0x04, 2), 0u);
    EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 1u);
}

TEST_P(SlotControl, ACardWithASwitchComesBackWholeFromTheNearestStoredFunction)
{
    // 07:00.0 sits behind a downstream port without a slot and the switch's
    // upstream port; the hot-plug bridge is the root port above the switch.
    const DEVICE_LOCATION at = At(7, 0, 0);
    DEVICE_LOCATION bridge = {};
    EXPECT_EQ(ZelIsHotplugCapable(&at, &bridge), 1);
    EXPECT_EQ(Text(bridge), "0000:00:01.0");
    SimFunction *upstream = host_.Function("04:00.0"), *nic = host_.Function("07:00.0");
    const u64 bar0 = nic->BarAddress(0);
    ASSERT_EQ(ZelPowerOffSlot(at, 1), ZEL_SUCCESS);
    ASSERT_EQ(Global_SavedDeviceLocationMaxIndex, 3u);
    EXPECT_EQ(Text(Global_SavedDeviceLocations[0]), "0000:07:00.0");
    EXPECT_EQ(Text(Global_SavedDeviceLocations[1]), "0000:05:02.0");
    EXPECT_EQ(Text(Global_SavedDeviceLocations[2]), "0000:04:00.0");
    EXPECT_FALSE(upstream->powered());
    EXPECT_FALSE(host_.Function("06:00.0")->powered());

    ASSERT_EQ(ZelPowerOnSlot(at, 1), ZEL_SUCCESS);
    EXPECT_EQ(upstream->secondary_bus(), 5);
    EXPECT_EQ(host_.Function("05:02.0")->secondary_bus(), 7);
    EXPECT_EQ(nic->BarAddress(0), bar0);
    EXPECT_EQ(host_.Function("07:00.1")->config().Get(0x3C, 1), 12u);
    // The other port of the switch was not on the way: it is at its power-on state.
    EXPECT_EQ(host_.Function("05:01.0")->secondary_bus(), 0);
}

TEST_P(SlotControl, SlotsThatCannotDoIt)
{
    // Slot 5: hot-plug capable without a power controller or power indicator.
    SimFunction *port = host_.Function("00:02.0");
    const u32 control_at = port->SlotCapability() + ZEL_PCIEX_SLOT_CONTROL;
    port->config().Set(control_at, 2, port->config().Get(control_at, 2) | ZEL_SLOT_CTL_HOTPLUG_INTERRUPT);
    const DEVICE_LOCATION in_slot_5 = At(10, 0, 0);
    EXPECT_EQ(ZelPowerOffSlot(in_slot_5, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_FALSE(port->config().Get(control_at, 2) & ZEL_SLOT_CTL_HOTPLUG_INTERRUPT); // switched off first
    EXPECT_TRUE(host_.Function("0a:00.0")->powered());
    EXPECT_EQ(ZelFlashSlotLeds(in_slot_5), ZEL_NOT_IMPLEMENTED);

    // Slot 7 is not hot-plug capable and its port is on bus 0: no bridge to use.
    const DEVICE_LOCATION in_slot_7 = At(12, 0, 0);
    EXPECT_EQ(ZelPowerOffSlot(in_slot_7, 1), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 0u);
    DEVICE_LOCATION bridge = {};
    EXPECT_EQ(ZelIsHotplugCapable(&in_slot_7, &bridge), 0);
    EXPECT_EQ(Text(bridge), "0000:00:04.0");
    const DEVICE_LOCATION on_bus_0 = At(0, 0x1C, 0);
    EXPECT_EQ(ZelIsHotplugCapable(&on_bus_0, &bridge), 0);
    EXPECT_EQ(ZelIsHotplugCapable(nullptr, &bridge), 0);
}

TEST_P(SlotControl, IndicatorPresenceAndTheBridgeOfASlot)
{
    const DEVICE_LOCATION at = At(3, 0, 1);
    const u64 start = host_.sim().clock.Peek();
    EXPECT_EQ(ZelFlashSlotLeds(at), ZEL_SUCCESS);
    EXPECT_EQ(SlotControlOf("00:1c.0") & ZEL_SLOT_CTL_POWER_INDICATOR_MASK, ZEL_SLOT_CTL_POWER_INDICATOR_OFF);
    EXPECT_GE(host_.sim().clock.Peek() - start, 10000000000ull);

    EXPECT_EQ(ZelIsCardPresent(&at), 1);
    const DEVICE_LOCATION empty_slot = At(11, 0, 0);
    EXPECT_EQ(ZelIsCardPresent(&empty_slot), 0);
    const DEVICE_LOCATION nowhere = At(0x30, 0, 0);
    EXPECT_EQ(ZelIsCardPresent(&nowhere), 0);
    EXPECT_EQ(ZelIsCardPresent(nullptr), 0);

    DEVICE_LOCATION bridge;
    memset(&bridge, 0, sizeof(bridge));
    EXPECT_EQ(ZelFindVirtualBridgeAssociatedWithTheSlot(&at, &bridge), ZEL_SUCCESS);
    EXPECT_EQ(Text(bridge), "0000:00:1c.0");
    const DEVICE_LOCATION other_segment = At(3, 0, 0, 1);
    EXPECT_EQ(ZelFindVirtualBridgeAssociatedWithTheSlot(&other_segment, &bridge), ZEL_SUCCESS);
    EXPECT_EQ(Text(bridge), "0001:00:1c.0");
    EXPECT_EQ(ZelFindVirtualBridgeAssociatedWithTheSlot(&nowhere, &bridge), ZEL_PCI_NOT_VALID_SLOT);

    PCIEXP_CAP_REG_SET registers;
    u32 offset = 0;
    memset(&bridge, 0, sizeof(bridge));
    EXPECT_EQ(ZelGetPciExpCapRegSetOfVBridge(&at, 0, &registers, &bridge, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x40u);
    EXPECT_EQ(registers.CapabilityId, 0x10);
    EXPECT_EQ((u32)registers.SlotCapabilities >> 19, 4u);
    const DEVICE_LOCATION host_bridge = At(0, 0, 0);
    EXPECT_EQ(ZelGetPciExpCapRegSetOfVBridge(&host_bridge, 0, &registers, nullptr, nullptr),
              ZEL_PCI_CAPABILITY_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Roads, SlotControl, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

} // namespace
} // namespace zkt::test
