// Device-information records and location lookups: records filled from the
// simulated functions on both roads, BAR decoding edge cases from generated
// headers, removed devices, virtual-function records, the device-ID
// substitution table, the location lookups and location texts.
#include "pci_test_support.h"
#include "zel/adapters/module3/dulme_vf.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

class DeviceInformation : public ::testing::TestWithParam<Road> {};

TEST_P(DeviceInformation, RecordsMatchTheSimulatedFunctions)
{
    PciHost host(GetParam());
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    for (const DEVICE_LOCATION &location : locations) {
        zkt::sim::SimFunction *function = host.Function(Text(location));
        ASSERT_NE(function, nullptr);
        ZEL_DEVICE device;
        memset(&device, 0xCC, sizeof(device));
        ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
        zkt::sim::ConfigSpace &config = function->config();
        EXPECT_TRUE(ZelIsDeviceAZelDevice(&device));
        EXPECT_EQ(device.VendorId, config.Get(0x00, 2));
        EXPECT_EQ(device.DeviceId, config.Get(0x02, 2));
        EXPECT_EQ(device.RevisionId, config.Get(0x08, 1));
        EXPECT_EQ((u32)device.BaseClass, config.Get(0x0B, 1));
        EXPECT_EQ(device.SubClass, config.Get(0x0A, 1));
        EXPECT_EQ((u32)device.InterruptLine, config.Get(0x3C, 1));
        EXPECT_EQ(device.FromConfigSpace, 1);
        EXPECT_EQ(memcmp(&device.Location, &location, sizeof(location)), 0);
        EXPECT_EQ(device.Reserved2, 0);
        if (!function->is_bridge()) {
            EXPECT_EQ(device.SubsystemVendorId, config.Get(0x2C, 2));
            EXPECT_EQ(device.SubsystemId, config.Get(0x2E, 2));
        }
    }

    // The network function: a 64-bit memory BAR, an I/O BAR, a 32-bit one.
    zkt::sim::SimFunction *nic = host.Function("01:00.0");
    ZEL_DEVICE device;
    ASSERT_EQ(ZelGetDeviceInformation(At(1, 0, 0), &device), ZEL_SUCCESS);
    ASSERT_EQ((u32)device.ResourceCount, 3u);
    EXPECT_EQ((u32)device.Resources[0].Type, ZEL_RESOURCE_MEMORY);
    EXPECT_EQ((u64)device.Resources[0].Address, nic->BarAddress(0));
    EXPECT_GT((u64)device.Resources[0].Address, 0xFFFFFFFFull);
    EXPECT_EQ((u32)device.Resources[1].Type, ZEL_RESOURCE_IO);
    EXPECT_EQ((u64)device.Resources[1].Address, nic->BarAddress(2));
    EXPECT_EQ((u64)device.Resources[2].Address, nic->BarAddress(3));
    EXPECT_EQ(ZelGetMemoryResource(&device, 1, ZEL_RESOURCE_MEMORY), nic->BarAddress(3));
    EXPECT_EQ(ZelGetMemoryResource(&device, 2, ZEL_RESOURCE_MEMORY), 0u);
    u16 port = 0;
    EXPECT_EQ(_ZelGenericGetIoAddress(nullptr, &device, &port), ZEL_SUCCESS);
    EXPECT_EQ(port, (u16)nic->BarAddress(2));

    // The host bridge has no BARs: still one memory resource at 0.
    ASSERT_EQ(ZelGetDeviceInformation(At(0, 0, 0), &device), ZEL_SUCCESS);
    EXPECT_EQ((u32)device.ResourceCount, 1u);
    EXPECT_EQ((u32)device.Resources[0].Type, ZEL_RESOURCE_MEMORY);
    EXPECT_EQ((u64)device.Resources[0].Address, 0u);
}

TEST_P(DeviceInformation, ARemovedDeviceGivesNoRecord)
{
    PciHost host(GetParam());
    ZEL_DEVICE device;
    memset(&device, 0x5A, sizeof(device));
    EXPECT_NE(ZelGetDeviceInformation(At(9, 0, 0), &device), ZEL_SUCCESS);
    EXPECT_EQ(device.VendorId, 0x5A5A); // untouched
    EXPECT_EQ(ZelGetDeviceInformation(At(1, 0, 0), nullptr), ZEL_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(Roads, DeviceInformation, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

TEST(DeviceInformationBars, DecodingFollowsTheRegisters)
{
    SysfsTree tree;
    struct Case {
        const char *name;
        std::vector<u32> bars;
        std::vector<std::pair<u32, u64>> resources;
    };
    const Case cases[] = {
        {"64-bit BAR 0 below 4 GiB, I/O BAR 2",
         {0xF0000004u, 0, 0x0000E001u, 0, 0, 0},
         {{ZEL_RESOURCE_MEMORY, 0xF0000000u}, {ZEL_RESOURCE_IO, 0xE000}}},
        {"all zero", {0, 0, 0, 0, 0, 0}, {{ZEL_RESOURCE_MEMORY, 0}}},
        {"64-bit above 4 GiB and prefetchable 32-bit",
         {0x0000000Cu, 0x00000040u, 0xFE000008u, 0, 0, 0},
         {{ZEL_RESOURCE_MEMORY, 0x4000000000ull}, {ZEL_RESOURCE_MEMORY, 0xFE000000u}}},
        {"64-bit in the last register ends the walk",
         {0xF0000000u, 0, 0, 0, 0xE101u, 0xF1000004u},
         {{ZEL_RESOURCE_MEMORY, 0xF0000000u}, {ZEL_RESOURCE_IO, 0xE100}}},
        {"I/O address keeps bits above the low four", {0x0000E0F9u, 0, 0, 0, 0, 0}, {{ZEL_RESOURCE_IO, 0xE0F0}}},
    };
    int index = 0;
    for (const Case &c : cases) {
        std::vector<u8> config = Header(0x1e5a, 0x0f40, 0x020000);
        for (u32 i = 0; i < 6; i++)
            PutDword(config, 0x10 + 4 * i, c.bars[i]);
        const DEVICE_LOCATION location = At(2, (u8)index++, 0);
        tree.Device(Text(location), config);
        ZEL_DEVICE device;
        ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS) << c.name;
        ASSERT_EQ((u32)device.ResourceCount, c.resources.size()) << c.name;
        for (size_t i = 0; i < c.resources.size(); i++) {
            EXPECT_EQ((u32)device.Resources[i].Type, c.resources[i].first) << c.name;
            EXPECT_EQ((u64)device.Resources[i].Address, c.resources[i].second) << c.name;
        }
        if (index == 1) {
            EXPECT_EQ(ZelGetMemoryResource(&device, 0, ZEL_RESOURCE_IO), 0xE000u);
            EXPECT_EQ(ZelGetMemoryResource(&device, 1, ZEL_RESOURCE_MEMORY), 0u);
        }
    }
    // Records read back: the header afresh, the location as stored.
    ZEL_DEVICE device;
    ASSERT_EQ(ZelGetDeviceInformation(At(2, 0, 0), &device), ZEL_SUCCESS);
    PCI_DEVICE header;
    EXPECT_EQ(ZelGetPciDeviceFromZelDevice(&device, &header), ZEL_SUCCESS);
    EXPECT_EQ(header.DeviceId, 0x0F40);
    EXPECT_EQ(header.BaseAddresses[2], 0x0000E001u);
    DEVICE_LOCATION location;
    EXPECT_EQ(ZelGetDeviceLocationFromZelDevice(&device, &location), ZEL_SUCCESS);
    EXPECT_EQ(Text(location), "0000:02:00.0");
    ZEL_DEVICE untagged = device;
    untagged.Tag = 0;
    EXPECT_EQ(ZelGetDeviceLocationFromZelDevice(&untagged, &location), ZEL_PCI_NOT_VALID_SLOT);
    EXPECT_EQ(ZelGetPciDeviceFromZelDevice(&untagged, &header), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetMemoryResource(&untagged, 0, ZEL_RESOURCE_IO), 0u);
    EXPECT_EQ(ZelGetDeviceLocationFromZelDevice(nullptr, &location), ZEL_INVALID_PARAMETER);
}

TEST(DeviceInformationVirtualFunctions, ComeFromTheirModule)
{
    PciHost host(Road::Driver);
    DEVICE_LOCATION vf = At(1, 0x10, 1);
    vf.Tag = ZEL_LOCATION_TAG;
    vf.VirtualFunction = 1;
    ZEL_DEVICE device;
    memset(&device, 0x77, sizeof(device));
    vf.ModuleNumber = 5;
    EXPECT_EQ(ZelGetDeviceInformation(vf, &device), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(device.VendorId, 0x7777); // unfilled
    vf.ModuleNumber = 3;
    // Module 3's own routine is set aside for this test and put back at its end.
    _ZelRegisterVirtualDeviceInformation(3, nullptr);
    EXPECT_EQ(ZelGetDeviceInformation(vf, &device), ZEL_NOT_IMPLEMENTED); // no module to ask
    static DEVICE_LOCATION asked;
    _ZelRegisterVirtualDeviceInformation(3, [](DEVICE_LOCATION location, ZEL_DEVICE *record) -> STATUS_CODE {
        asked = location;
        memset(record, 0, sizeof(*record));
        record->Tag = ZEL_DEVICE_TAG;
        record->DeviceId = 0x0F99;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelGetDeviceInformation(vf, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.DeviceId, 0x0F99);
    EXPECT_EQ(asked.ModuleNumber, 3);
    _ZelRegisterVirtualDeviceInformation(3, _ZelDulmeGetVirtualDeviceInformation);
}

TEST(DeviceIdSubstitution, RecordsAndHeadersShowTheSubstitute)
{
    PciHost host(Road::Driver);
    const DEVICE_LOCATION nic = At(1, 0, 1);
    ZelSetMakerVendorId(0x1E5A);
    ZEL_DEVICE device;
    ASSERT_EQ(ZelGetDeviceInformation(nic, &device), ZEL_SUCCESS);
    host.Function("01:00.1")->config().Set(0x00, 2, 0x2B2B); // another vendor's device now
    EXPECT_EQ(ZelSubstituteDeviceId(&nic, 0x1234, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.DeviceId, 0x1234);
    ASSERT_EQ(ZelGetDeviceInformation(nic, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.DeviceId, 0x1234);
    EXPECT_EQ(device.VendorId, 0x1E5A);
    PCI_DEVICE header;
    ASSERT_EQ(ZelGetPciDeviceInformation(nic, &header, 16), ZEL_SUCCESS);
    EXPECT_EQ(header.DeviceId, 0x1234);
    EXPECT_EQ(header.VendorId, 0x1E5A);
    u16 id = 0;
    EXPECT_EQ(ZelGetSubstitutedDeviceId(&nic, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x1234);

    // The same function again (a tagged record of it): the same entry.
    DEVICE_LOCATION tagged = nic;
    tagged.Tag = ZEL_LOCATION_TAG;
    PCI_DEVICE image = {};
    EXPECT_EQ(ZelSubstituteDeviceId(&tagged, 0x4321, &image), ZEL_SUCCESS);
    EXPECT_EQ(image.DeviceId, 0x4321);
    EXPECT_EQ(image.VendorId, 0x1E5A);
    EXPECT_EQ(Global_SubstDeviceTable[1].DeviceId, 0);
    EXPECT_EQ(ZelGetSubstitutedDeviceId(&nic, &id), ZEL_SUCCESS); // found from the untagged location
    EXPECT_EQ(id, 0x4321);
    const DEVICE_LOCATION other = At(1, 0, 0);
    EXPECT_EQ(ZelGetSubstitutedDeviceId(&other, &id), ZEL_PCI_NOT_VALID_SLOT);

    // The cluster adapters keep their vendor ID.
    ZEL_DEVICE cluster = {};
    cluster.Tag = ZEL_DEVICE_TAG;
    cluster.VendorId = ZEL_IWARP_CLUSTER_VENDOR_ID;
    EXPECT_EQ(ZelSubstituteDeviceId(&other, 0x5555, &cluster), ZEL_SUCCESS);
    EXPECT_EQ(cluster.VendorId, ZEL_IWARP_CLUSTER_VENDOR_ID);
    EXPECT_EQ(cluster.DeviceId, 0x5555);

    EXPECT_EQ(ZelSubstituteDeviceId(&nic, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSubstituteDeviceId(nullptr, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetSubstitutedDeviceId(&nic, nullptr), ZEL_INVALID_PARAMETER);
}

TEST(DeviceIdSubstitution, TheTableHoldsOneHundredTwentyEight)
{
    PciHost host(Road::Driver);
    for (u32 i = 0; i < ZEL_SUBST_DEVICE_TABLE_SIZE; i++) {
        const DEVICE_LOCATION location = At((u8)(0x20 + i / 8), 0, (u8)(i % 8));
        ASSERT_EQ(ZelSubstituteDeviceId(&location, (u16)(0x100 + i), nullptr), ZEL_SUCCESS) << i;
    }
    const DEVICE_LOCATION one_more = At(0xF0, 0, 0);
    EXPECT_EQ(ZelSubstituteDeviceId(&one_more, 0x999, nullptr), ZEL_NOT_ENOUGH_SPACE);
    const DEVICE_LOCATION known = At(0x20, 0, 3);
    EXPECT_EQ(ZelSubstituteDeviceId(&known, 0x998, nullptr), ZEL_SUCCESS); // reuse still works
    // The OS layer's start empties the table.
    _ZelOsSpecInitializeGlobalPointers();
    u16 id;
    EXPECT_EQ(ZelGetSubstitutedDeviceId(&known, &id), ZEL_PCI_NOT_VALID_SLOT);
}

class LocationLookup : public ::testing::TestWithParam<Road> {};

TEST_P(LocationLookup, FromSlotsExpressSlotsAndHeaders)
{
    PciHost host(GetParam());
    DEVICE_LOCATION found;
    const DEVICE_LOCATION wanted = At(1, 0, 1);
    EXPECT_EQ(ZelGetDeviceLocationFromPciSlot(&wanted, &found), ZEL_SUCCESS);
    EXPECT_EQ(Text(found), "0000:01:00.1");
    const DEVICE_LOCATION missing = At(1, 2, 0);
    EXPECT_EQ(ZelGetDeviceLocationFromPciSlot(&missing, &found), ZEL_PCI_NOT_VALID_SLOT);
    EXPECT_EQ(ZelGetDeviceLocationFromPciSlot(nullptr, &found), ZEL_INVALID_PARAMETER);

    // A full location record is copied as it is, without a scan.
    DEVICE_LOCATION vf = At(1, 0x10, 0);
    vf.Tag = ZEL_LOCATION_TAG;
    vf.VirtualFunction = 1;
    const u64 requests = host.sim().driver.request_count();
    EXPECT_EQ(ZelGetDeviceLocationFromPciSlot(&vf, &found), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&found, &vf, sizeof(vf)), 0);
    EXPECT_EQ(host.sim().driver.request_count(), requests);

    EXPECT_EQ(ZelGetDeviceLocationFromPciExpressSlot((u16)(1 | (0x20 << 8)), &found), ZEL_SUCCESS);
    EXPECT_EQ(Text(found), "0000:01:00.1");
    // Nothing at bus 5: no success.
    EXPECT_EQ(ZelGetDeviceLocationFromPciExpressSlot(5, &found), ZEL_PCI_NOT_VALID_SLOT);
    EXPECT_EQ(ZelGetDeviceLocationFromPciExpressSlot(5, nullptr), ZEL_INVALID_PARAMETER);

    PCI_DEVICE header;
    ASSERT_EQ(ZelGetPciDeviceInformation(At(0, 0x1C, 0), &header, 16), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetDeviceLocationFromPciDevice(&header, &found), ZEL_SUCCESS);
    EXPECT_EQ(Text(found), "0000:00:1c.0");
    header.RevisionId = 0x77;
    EXPECT_EQ(ZelGetDeviceLocationFromPciDevice(&header, &found), ZEL_PCI_NOT_VALID_SLOT);
    EXPECT_EQ(ZelGetDeviceLocationFromPciDevice(nullptr, &found), ZEL_INVALID_PARAMETER);
}

// Driverless, the device directory lists what the kernel enumerated, also a
// function that has come to read all ones (gone, or in reset). Such a function
// has no record of its own, but it is only one entry of the list: the search
// from a header passes it by, so the adapters listed after it are still
// found and taken.
TEST(LocationLookupSysfsRoad, FunctionsReadingAllOnesDoNotHideTheDevicesAfterThem)
{
    PciHost host(Road::Sysfs, "machine default\n");
    host.Function("01:00.0")->config().Set(0x00, 4, 0xFFFFFFFFu);
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    size_t first = 0;
    while (first < locations.size() && Text(locations[first]) != "0000:01:00.0")
        first++;
    ASSERT_LT(first, locations.size());
    ZEL_DEVICE device;
    EXPECT_EQ(ZelGetDeviceInformation(locations[first], &device), ZEL_PCI_NOT_VALID_SLOT);

    u32 supported = 0;
    for (size_t i = first + 1; i < locations.size(); i++) {
        SCOPED_TRACE(Text(locations[i]));
        PCI_DEVICE header;
        ASSERT_EQ(ZelGetPciDeviceInformation(locations[i], &header, 16), ZEL_SUCCESS);
        DEVICE_LOCATION found = {};
        ASSERT_EQ(ZelGetDeviceLocationFromPciDevice(&header, &found), ZEL_SUCCESS);
        // The first function with these identifiers: another port of the
        // same adapter may come first.
        ZEL_DEVICE record;
        ASSERT_EQ(ZelGetDeviceInformation(found, &record), ZEL_SUCCESS);
        EXPECT_EQ(record.DeviceId, header.DeviceId);
        EXPECT_EQ(record.SubsystemId, header.SubsystemId);
        EXPECT_EQ(record.RevisionId, header.RevisionId);
        EXPECT_EQ(ZelIsSupportedDevice(&header), ZelIsSupportedDeviceLocation(&found));
        supported += ZelIsSupportedDevice(&header);
    }
    EXPECT_GT(supported, 0u) << "the machine's other adapters are listed after it";
}

INSTANTIATE_TEST_SUITE_P(Roads, LocationLookup, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

TEST(DeviceLocationText, FormatsAndParses)
{
    struct Case {
        const char *text;
        STATUS_CODE status;
        const char *formatted;
    };
    const Case cases[] = {
        {"01:00.1", ZEL_SUCCESS, "0000:01:00.1"},
        {"0000:3b:1f.7", ZEL_SUCCESS, "0000:3b:1f.7"},
        {"00ff:FF:00.0", ZEL_SUCCESS, "00ff:ff:00.0"},
        {"0100:00:00.0", ZEL_INVALID_PARAMETER, nullptr}, // segment beyond a location's byte
        {"00:20.0", ZEL_INVALID_PARAMETER, nullptr},      // device 32
        {"00:1f.8", ZEL_INVALID_PARAMETER, nullptr},
        {"100:00.0", ZEL_INVALID_PARAMETER, nullptr},
        {"01:00.1 ", ZEL_INVALID_PARAMETER, nullptr},
        {"-1:00.0", ZEL_INVALID_PARAMETER, nullptr},
        {"0x1:00.0", ZEL_INVALID_PARAMETER, nullptr},
        {"01:00", ZEL_INVALID_PARAMETER, nullptr},
        {"", ZEL_INVALID_PARAMETER, nullptr},
    };
    for (const Case &c : cases) {
        DEVICE_LOCATION location;
        memset(&location, 0xEE, sizeof(location));
        EXPECT_EQ(ZelParseDeviceLocation(c.text, &location), c.status) << c.text;
        if (c.formatted) {
            EXPECT_EQ(Text(location), c.formatted);
            EXPECT_EQ(location.Tag, 0u);
            EXPECT_EQ(location.VirtualFunction, 0);
        }
    }
    const DEVICE_LOCATION location = At(0x3B, 0x1F, 7, 2);
    char buffer[13];
    u32 size = sizeof(buffer);
    EXPECT_EQ(ZelFormatDeviceLocation(&location, buffer, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 12u);
    EXPECT_STREQ(buffer, "0002:3b:1f.7");
    size = 12;
    EXPECT_EQ(ZelFormatDeviceLocation(&location, buffer, &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(buffer, "0002:3b:1f.");
    size = 0;
    EXPECT_EQ(ZelFormatDeviceLocation(&location, nullptr, &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 12u);

    DEVICE_LOCATION first = At(1, 0, 0), second = At(1, 0, 0);
    EXPECT_TRUE(ZelDoDeviceLocationsMatch(&first, &second));
    second.Tag = ZEL_LOCATION_TAG;
    EXPECT_FALSE(ZelDoDeviceLocationsMatch(&first, &second));
    EXPECT_TRUE(ZelIsDeviceLocationAZelDeviceLocation(&second));
    EXPECT_FALSE(ZelIsDeviceLocationAZelDeviceLocation(&first));
    EXPECT_FALSE(ZelDoDeviceLocationsMatch(&first, nullptr));
}

} // namespace
} // namespace zkt::test
