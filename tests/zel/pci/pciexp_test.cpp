// PCI Express configuration space on both roads: block and byte accesses,
// the whole-space image, capability and extended-capability walks on devices
// and images (hostile lists included), link status and control, the bridge
// above a device, payload alignment and the PCI Express bus scan.
#include "../adapter/adapter_test_support.h"
#include "pci_test_support.h"
#include "sim/core/config_space.h"

namespace zkt::test {
namespace {

using zkt::sim::SimFunction;

class PciExpress : public ::testing::TestWithParam<Road> {
protected:
    PciExpress() : host_(GetParam(), LabTopology()) {}
    PciHost host_;
};

TEST_P(PciExpress, BlocksBytesAndWords)
{
    SimFunction *nic = host_.Function("03:00.0");
    const DEVICE_LOCATION at = At(3, 0, 0);
    u8 block[28];
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0xA0, 28, block), ZEL_SUCCESS);
    for (u32 i = 0; i < 28; i++)
        EXPECT_EQ(block[i], nic->config().Get(0xA0 + i, 1)) << i;
    // Two bytes inside a dword, and a block that starts and ends between dwords.
    u8 pair[2] = {};
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0xA2, 2, pair), ZEL_SUCCESS);
    EXPECT_EQ(pair[0] | (pair[1] << 8), nic->config().Get(0xA2, 2));
    u8 odd[7] = {};
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0x13F, 7, odd), ZEL_SUCCESS);
    for (u32 i = 0; i < 7; i++)
        EXPECT_EQ(odd[i], nic->config().Get(0x13F + i, 1)) << i;
    // The end of the space.
    EXPECT_EQ(ZelReadPciExConfigspace(at, 4092, 4, block), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadPciExConfigspace(at, 4093, 4, block), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0, 4097, block), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0xFFFFFFF0u, 0x20, block), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0, 4, nullptr), ZEL_INVALID_PARAMETER);

    // Writes: link control 2 (cap + 0x30) is writable, link status 2 is not.
    const u32 control2 = 0xA0 + 0x30;
    EXPECT_EQ(ZelWritePciExConfig8(at, control2, 0x02), ZEL_SUCCESS);
    EXPECT_EQ(nic->config().Get(control2, 1), 0x02u);
    EXPECT_EQ(ZelWritePciExConfig16(at, control2 + 1, 0x5501), ZEL_SUCCESS); // odd offset, two bytes
    EXPECT_EQ(nic->config().Get(control2, 2), 0x0102u);
    EXPECT_EQ(ZelWritePciExConfigVariable(at, control2 / 4, 0x5, 0x00770033u), ZEL_SUCCESS);
    EXPECT_EQ(nic->config().Get(control2, 4), 0x001F0133u); // byte 0 written, byte 2 read-only
    EXPECT_EQ(ZelWritePciExConfigVariable(at, control2 / 4, 0x3, 0xFFFF0004u), ZEL_SUCCESS);
    EXPECT_EQ(nic->config().Get(control2, 2), 0x0004u);
    EXPECT_EQ(ZelWritePciExConfigVariable(at, control2 / 4, 0x0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePciExConfigVariable(at, 1024, 0xF, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePciExConfig8(at, 4096, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePciExConfig16(at, 4095, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePciExConfig16(at, 4094, 0), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(ZelReadPciExConfig32(at, 1023, &value), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadPciExConfig32(at, 1024, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadPciExConfigVariable(at, 0x40, 0x1, &value), ZEL_SUCCESS); // the error-reporting header, byte 0
    EXPECT_EQ(value, 0x00000001u);
}

TEST_P(PciExpress, TheWholeSpaceImage)
{
    SimFunction *nic = host_.Function("06:00.0");
    std::vector<u32> image(1024, 0xEEEEEEEEu);
    ASSERT_EQ(ZelGetPciExDeviceInformation(At(6, 0, 0), image.data(), 1024), ZEL_SUCCESS);
    for (u32 i = 0; i < 1024; i++)
        ASSERT_EQ(image[i], nic->config().Get(4 * i, 4)) << i;
    EXPECT_EQ(ZelGetPciExDeviceInformation(At(6, 0, 0), image.data(), 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetPciExDeviceInformation(At(6, 0, 0), image.data(), 1025), ZEL_INVALID_PARAMETER);
    const DEVICE_LOCATION location = At(6, 0, 0);
    ASSERT_EQ(ZelSubstituteDeviceId(&location, 0x0F77, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetPciExDeviceInformation(location, image.data(), 1024), ZEL_SUCCESS);
    EXPECT_EQ(image[0], 0x0F771E5Au);
}

TEST_P(PciExpress, CapabilitiesOnTheDevices)
{
    const DEVICE_LOCATION nic = At(3, 0, 0), host_bridge = At(0, 0, 0), removed = At(0x20, 0, 0);
    u32 offset = 0;
    EXPECT_EQ(ZelHasPciExCapability(&nic, 0x10, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0xA0u);
    EXPECT_EQ(ZelHasPciExCapability(&nic, 0x03, &offset), ZEL_SUCCESS); // the last one
    EXPECT_EQ(offset, 0xE0u);
    EXPECT_EQ(ZelIsPciExAdapter(&nic), ZEL_SUCCESS);
    EXPECT_EQ(ZelHasPciExCapability(&nic, 0x07, &offset), ZEL_PCI_CAPABILITY_NOT_FOUND);
    EXPECT_EQ(ZelIsPciExAdapter(&host_bridge), ZEL_PCI_CAPABILITY_NOT_FOUND);
    // A removed device reads all ones on the driver road and has no file without it.
    EXPECT_NE(ZelIsPciExAdapter(&removed), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsPciExAdapter(nullptr), ZEL_INVALID_PARAMETER);

    EXPECT_EQ(ZelHasPciExExtendedCapability(&nic, 0x0010, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x160u);
    EXPECT_EQ(ZelHasPciExExtendedCapability(&nic, 0x0019, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x1A8u);
    EXPECT_EQ(ZelHasPciExExtendedCapability(&nic, 0x000D, &offset), ZEL_PCI_CAPABILITY_NOT_FOUND);
    // The host bridge is no PCI Express function: zeros past 0x100 through the
    // driver, a 256-byte configuration file without it.
    EXPECT_EQ(ZelHasPciExExtendedCapability(&host_bridge, 0x0001, &offset),
              GetParam() == Road::Driver ? ZEL_PCI_CAPABILITY_NOT_FOUND : ZEL_PCI_INVALID_SLOT);
    EXPECT_NE(ZelHasPciExExtendedCapability(&removed, 0x0001, &offset), ZEL_SUCCESS);
}

TEST_P(PciExpress, HostileListsOnADeviceEnd)
{
    SimFunction *nic = host_.Function("03:00.1");
    zkt::sim::ConfigSpace &config = nic->config();
    const DEVICE_LOCATION at = At(3, 0, 1);
    // The standard list loops back from MSI-X to PM.
    config.Set(0x71, 1, 0x40);
    const u64 before = host_.sim().driver.request_count();
    EXPECT_EQ(ZelHasPciExCapability(&at, 0x10, nullptr), ZEL_PCI_CAPABILITY_NOT_FOUND);
    if (GetParam() == Road::Driver) {
        EXPECT_LT(host_.sim().driver.request_count() - before, 8u); // three capabilities, once each
    }
    // A capability at an offset whose next pointer lies in the next dword.
    config.Set(0x71, 1, 0x47);
    config.Set(0x47, 1, 0x09);
    config.Set(0x48, 1, 0xA0);
    u32 offset = 0;
    EXPECT_EQ(ZelHasPciExCapability(&at, 0x10, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0xA0u);
    // A pointer into all ones.
    config.Set(0x71, 1, 0xFF);
    EXPECT_EQ(ZelHasPciExCapability(&at, 0x10, nullptr), ZEL_PCI_CAPABILITY_NOT_FOUND);

    // The extended list: a loop, then a header of all ones.
    const u32 sriov = 0x160;
    config.Set(sriov, 4, (config.Get(sriov, 4) & 0xFFFFF) | (0x100u << 20));
    EXPECT_EQ(ZelHasPciExExtendedCapability(&at, 0x0018, nullptr), ZEL_PCI_CAPABILITY_NOT_FOUND);
    config.Set(sriov, 4, (config.Get(sriov, 4) & 0xFFFFF) | (0x200u << 20));
    config.Set(0x200, 4, 0xFFFFFFFFu);
    EXPECT_EQ(ZelHasPciExExtendedCapability(&at, 0x0018, nullptr), ZEL_PCI_CAPABILITY_NOT_FOUND);
    // A pointer below 0x100 ends it too.
    config.Set(sriov, 4, (config.Get(sriov, 4) & 0xFFFFF) | (0x040u << 20));
    EXPECT_EQ(ZelHasPciExExtendedCapability(&at, 0x0018, nullptr), ZEL_PCI_CAPABILITY_NOT_FOUND);
}

TEST_P(PciExpress, LinkStatusAndControl)
{
    const DEVICE_LOCATION fast = At(6, 0, 0), port = At(0, 0x1C, 0), host_bridge = At(0, 0, 0);
    PCIEX_LINK_STATUS link = {};
    ASSERT_EQ(ZelGetPciExLinkStatus(&fast, &link), ZEL_SUCCESS);
    EXPECT_EQ(link.CurrentSpeed, 4);
    EXPECT_EQ(link.CurrentWidth, 8);
    EXPECT_EQ(link.MaxSpeed, 4);
    EXPECT_EQ(link.MaxWidth, 16);
    EXPECT_STREQ(ZelGetPciExLinkSpeedText(link.CurrentSpeed), "16GT/s");
    ASSERT_EQ(ZelGetPciExLinkStatus(&port, &link), ZEL_SUCCESS);
    EXPECT_EQ(link.DataLinkActive, 1); // a card sits in slot 4
    EXPECT_EQ(ZelGetPciExLinkStatus(&host_bridge, &link), ZEL_PCI_CAPABILITY_NOT_FOUND);
    EXPECT_EQ(ZelGetPciExLinkStatus(&fast, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_STREQ(ZelGetPciExLinkSpeedText(0), "unknown");
    EXPECT_STREQ(ZelGetPciExLinkSpeedText(1), "2.5GT/s");

    // Bandwidth-management status bits set in link status survive a change
    // of link control (they share a dword and clear on a written one).
    SimFunction *function = host_.Function("00:1c.0");
    const u32 status_at = 0x40 + ZEL_PCIEX_LINK_STATUS;
    function->config().Set(status_at, 2, function->config().Get(status_at, 2) | 0xC000);
    EXPECT_EQ(ZelModifyPciExLinkControl(&port, 0x0003, 0x0042), ZEL_SUCCESS); // ASPM off, common clock on
    EXPECT_EQ(function->config().Get(0x40 + ZEL_PCIEX_LINK_CONTROL, 2) & 0x43, 0x42u);
    EXPECT_EQ(function->config().Get(status_at, 2) & 0xC000, 0xC000u);
    EXPECT_EQ(ZelRetrainPciExLink(&port), ZEL_SUCCESS);
    EXPECT_EQ(function->config().Get(status_at, 2) & 0xC000, 0xC000u);
}

TEST_P(PciExpress, ParentBridges)
{
    struct Case {
        DEVICE_LOCATION device;
        const char *parent;
    };
    const Case cases[] = {
        {At(3, 0, 1), "0000:00:1c.0"}, {At(6, 0, 0), "0000:05:01.0"}, {At(5, 2, 0), "0000:04:00.0"},
        {At(4, 0, 0), "0000:00:01.0"}, {At(7, 0, 1), "0000:05:02.0"}, {At(3, 0, 0, 1), "0001:00:1c.0"},
    };
    // A host bridge whose byte 0x19 happens to hold 3 is no parent: it has
    // no bridge header.
    SimFunction *host_bridge = host_.Function("00:00.0");
    host_bridge->config().Set(0x19, 1, 3);
    zkt::sim::PcieOptions options;
    options.type = zkt::sim::PcieType::RootComplexEndpoint;
    zkt::sim::AddPciExpress(host_bridge->config(), options);
    for (const Case &c : cases) {
        DEVICE_LOCATION parent;
        memset(&parent, 0xEE, sizeof(parent));
        EXPECT_EQ(ZelGetPciExpParentBridge(&c.device, &parent), ZEL_SUCCESS) << Text(c.device);
        EXPECT_EQ(Text(parent), c.parent);
    }
    DEVICE_LOCATION parent = At(9, 9, 0);
    const DEVICE_LOCATION root_port = At(0, 0x1C, 0);
    EXPECT_EQ(ZelGetPciExpParentBridge(&root_port, &parent), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(Text(parent), "0000:09:09.0"); // untouched
    EXPECT_EQ(ZelGetPciExpParentBridge(&root_port, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_P(PciExpress, PayloadAlignment)
{
    DebugCapture debug(ZEL_DEBUG_BUS_SCAN);
    // The 16 GT/s adapter asks 512 bytes (field 2), its port 256 (field 1).
    SimFunction *nic = host_.Function("06:00.0");
    const u32 control = 0xA0 + ZEL_PCIEX_DEVICE_CONTROL;
    nic->config().Set(control + 2, 2, 0x0005); // device status: correctable and fatal errors seen
    const DEVICE_LOCATION fast = At(6, 0, 0);
    EXPECT_EQ(_ZelInitializePciExConfig(&fast), ZEL_SUCCESS);
    EXPECT_EQ((nic->config().Get(control, 2) >> 5) & 7, 1u);
    EXPECT_EQ(nic->config().Get(control, 2) & ~0xE0u, 0x5957u & ~0xE0u); // the rest kept
    EXPECT_EQ(nic->config().Get(control + 2, 2), 0x0005u);                // status kept
    EXPECT_NE(debug.Text().find("PCIe Init: MAX Payload misalignment found (Bridge: 0x1, NIC: 0x2). Align to lower "
                                "value.\n"),
              std::string::npos);
    // Equal fields: nothing written.
    SimFunction *dual = host_.Function("03:00.0");
    const u32 before = dual->config().Get(control, 4);
    const DEVICE_LOCATION in_slot = At(3, 0, 0);
    EXPECT_EQ(_ZelInitializePciExConfig(&in_slot), ZEL_SUCCESS);
    EXPECT_EQ(dual->config().Get(control, 4), before);
    // A bridge with the larger field is the side that changes.
    SimFunction *port = host_.Function("05:02.0");
    const u8 port_cap = port->config().FindCapability(0x10);
    port->config().Set(port_cap + ZEL_PCIEX_DEVICE_CONTROL, 2, 0x2850); // 512 bytes
    const DEVICE_LOCATION behind = At(7, 0, 0);
    EXPECT_EQ(_ZelInitializePciExConfig(&behind), ZEL_SUCCESS);
    EXPECT_EQ((port->config().Get(port_cap + ZEL_PCIEX_DEVICE_CONTROL, 2) >> 5) & 7, 0u);
    const DEVICE_LOCATION top = At(0, 0x1C, 0);
    EXPECT_EQ(_ZelInitializePciExConfig(&top), ZEL_PCI_INVALID_SLOT); // no bridge above
}

TEST_P(PciExpress, BusScanOfSegmentZero)
{
    u32 count = 0;
    EXPECT_EQ(ZelScanPciExBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanPciExBus(locations.data(), &count), ZEL_SUCCESS);
    std::vector<std::string> found, expected;
    for (const DEVICE_LOCATION &location : locations)
        found.push_back(Text(location));
    for (SimFunction *function : host_.sim().machine.Functions()) {
        if (function->address().segment == 0)
            expected.push_back(function->address().ToString());
    }
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Roads, PciExpress, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

TEST(PciExpressDriverRoad, BytesGoAsByteRequestsAndFailuresAreReported)
{
    PciHost host(Road::Driver, LabTopology());
    const DEVICE_LOCATION at = At(3, 0, 0);
    u64 before = host.sim().driver.request_count();
    u8 pair[2];
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0xA2, 2, pair), ZEL_SUCCESS);
    EXPECT_EQ(host.sim().driver.request_count() - before, 2u);
    before = host.sim().driver.request_count();
    u8 block[28];
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0xA0, 28, block), ZEL_SUCCESS);
    EXPECT_EQ(host.sim().driver.request_count() - before, 7u); // dword requests
    // A failing request is the block's answer.
    using Failure = zkt::sim::SimulatedDriver::Failure;
    host.sim().driver.InjectFailure(0x802, 4, Failure::Status, ZEL_PCI_IO_DRIVER_CALL_FAILED, 1);
    EXPECT_EQ(ZelReadPciExConfigspace(at, 0xA0, 28, block), ZEL_PCI_IO_DRIVER_CALL_FAILED);
    host.sim().driver.InjectFailure(0x804, 13, Failure::Status, ZEL_PCI_IO_DRIVER_CALL_FAILED, 1);
    EXPECT_EQ(ZelWritePciExConfig16(at, 0xD0, 0), ZEL_PCI_IO_DRIVER_CALL_FAILED);
}

TEST(PciExpressImages, ListsOfAllCapabilities)
{
    std::vector<u8> image(4096, 0);
    zkt::sim::ConfigSpace config;
    zkt::sim::AddPowerManagement(config);
    zkt::sim::AddMsiX(config, 4, 0, 0, 0, 0x800);
    zkt::sim::PcieOptions options;
    zkt::sim::AddPciExpress(config, options);
    zkt::sim::AddAer(config);
    zkt::sim::AddAri(config, 0);
    for (u32 i = 0; i < 4096; i++)
        image[i] = (u8)config.Get(i, 1);
    PCIEX_CAPABILITY_ENTRY entries[8];
    u32 count = 8;
    ASSERT_EQ(ZelListPciExCapabilities(image.data(), 4096, entries, &count), ZEL_SUCCESS);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(entries[0].Id, 0x01);
    EXPECT_EQ(entries[2].Id, 0x10);
    EXPECT_EQ(entries[3].Offset, 0x100);
    EXPECT_EQ(entries[3].Extended, 1);
    EXPECT_EQ(entries[3].Version, 2);
    EXPECT_EQ(entries[4].Id, 0x000E);
    count = 2;
    EXPECT_EQ(ZelListPciExCapabilities(image.data(), 4096, entries, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 5u);
    count = 8;
    EXPECT_EQ(ZelListPciExCapabilities(image.data(), 256, entries, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ZelListPciExCapabilities(image.data(), 100, entries, &count), ZEL_INVALID_PARAMETER);
    u32 offset = 0;
    EXPECT_EQ(ZelFindPciExExtendedCapability(image.data(), 0x000E, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, entries[4].Offset + 0u);
    EXPECT_EQ(ZelFindPciExCapability(image.data(), 0x10, &offset), image.data() + entries[2].Offset);
    // An extended header of all ones at 0x100 (a removed device): nothing.
    std::vector<u8> removed(4096, 0xFF);
    count = 8;
    EXPECT_EQ(ZelListPciExCapabilities(removed.data(), 4096, entries, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ZelFindPciExExtendedCapability(removed.data(), 0x0001, &offset), ZEL_PCI_CAPABILITY_NOT_FOUND);
}

TEST(PciExpressWindow, TheFirmwaresWindowReachesTheSameBytes)
{
    PciHost host(Road::Driver, LabTopology());
    u32 base = 0;
    ASSERT_EQ(ZelGetPciExpressBaseAddress(&base), ZEL_SUCCESS);
    EXPECT_EQ(base, zkt::sim::kConfigWindowBase);
    EXPECT_EQ(ZelGetPciExpressBaseAddress(nullptr), ZEL_INVALID_PARAMETER);

    const DEVICE_LOCATION at = At(3, 0, 0);
    SimFunction *nic = host.Function("03:00.0");
    u32 value = 0;
    ASSERT_EQ(_ZelGenericReadPciExConfig32(at, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0F521E5Au);
    ASSERT_EQ(_ZelGenericReadPciExConfig32(at, 0x160 / 4, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, nic->config().Get(0x160, 4));
    u8 window[28], road[28];
    ASSERT_EQ(_ZelGenericReadPciExConfigSpace(at, 0xA0, 28, window), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadPciExConfigspace(at, 0xA0, 28, road), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(window, road, 28), 0);
    ASSERT_EQ(_ZelGenericReadPciExConfigSpace(at, 0xA2, 3, window), ZEL_SUCCESS); // byte-wise
    EXPECT_EQ(memcmp(window, road + 2, 3), 0);

    const u32 control2 = 0xA0 + 0x30;
    ASSERT_EQ(_ZelGenericWritePciExConfig32(at, control2 / 4, 0x00000002u), ZEL_SUCCESS);
    EXPECT_EQ(nic->config().Get(control2, 2), 0x0002u);
    const u8 bytes[2] = {0x03, 0x00};
    ASSERT_EQ(_ZelGenericWritePciExConfigSpace(at, control2, 2, bytes), ZEL_SUCCESS);
    EXPECT_EQ(nic->config().Get(control2, 2), 0x0003u);
    // An empty place of the window reads all ones.
    ASSERT_EQ(_ZelGenericReadPciExConfig32(At(0x40, 0, 0), 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xFFFFFFFFu);

    EXPECT_EQ(_ZelGenericReadPciExConfig32(at, 1024, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGenericReadPciExConfig32(at, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGenericWritePciExConfig32(at, 1024, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGenericReadPciExConfigSpace(at, 4090, 8, window), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGenericWritePciExConfigSpace(at, 0, 4, nullptr), ZEL_INVALID_PARAMETER);
    // The second segment has no window in the firmware's table.
    EXPECT_NE(_ZelGenericReadPciExConfig32(At(3, 0, 0, 1), 0, &value), ZEL_SUCCESS);
}

class PciExpressAdapterWords : public AdapterTest {};

TEST_F(PciExpressAdapterWords, ReadAndWriteAtTheAdaptersLocation)
{
    ADAPTER_HANDLE handle = Open(0);
    ASSERT_NE(handle, nullptr);
    zkt::sim::SimFunction *nic = sim().Function("01:00.0");
    EXPECT_EQ(_ZelReadPciExWord(handle, 0x02), 0x0F01);
    const u32 control2 = nic->config().FindCapability(0x10) + 0x30u;
    EXPECT_EQ(_ZelWritePciExWord(handle, control2, 0x0002), ZEL_SUCCESS);
    EXPECT_EQ(nic->config().Get(control2, 2), 0x0002u);
    EXPECT_EQ(_ZelReadPciExWord(handle, control2 + 1), (nic->config().Get(control2 + 1, 2))); // odd offsets too
    EXPECT_EQ(_ZelWritePciExWord(handle, 4095, 0), ZEL_INVALID_PARAMETER);
    // The checked form answers the read; a read that failed leaves the value
    // and gives the plain form 0.
    u16 word = 0xBEEF;
    EXPECT_EQ(_ZelReadPciExWordStatus(handle, 0x02, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x0F01);
    nic->model()->injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 0x00, 0x03,
                                                  zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    word = 0xBEEF;
    EXPECT_NE(_ZelReadPciExWordStatus(handle, 0x02, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_EQ(_ZelReadPciExWord(handle, 0x02), 0);
    nic->model()->injected_faults().Clear();
    EXPECT_EQ(_ZelReadPciExWordStatus(handle, 0x02, nullptr), ZEL_INVALID_PARAMETER);
    int not_a_handle = 0;
    EXPECT_EQ(_ZelReadPciExWordStatus(&not_a_handle, 0x02, &word), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelReadPciExWord(&not_a_handle, 0x02), 0);
    EXPECT_EQ(_ZelWritePciExWord(&not_a_handle, control2, 0), ZEL_INVALID_ADAPTER_HANDLE);
}

} // namespace
} // namespace zkt::test
