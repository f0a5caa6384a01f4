// The bus scan on both roads: the count query and array protocol, the
// capacity, the retries over an empty bus, several segments and
// multi-function devices; and the driverless scan's reading of the device
// directory.
#include "pci_test_support.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

// Two segments with the same bus, device and function numbers, a
// multi-function device and a function 1 whose function 0 is missing.
const char kSegmentsTopology[] = R"(
function 00:00.0
  ids 0x1e5a 0x0c00
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port slot 2
function 01:00.0
  ids 0x1e5a 0x0f10 0x1e5a 0x0001
  class 0x020000
  bar 0 mem32 64K
function 01:00.1
  ids 0x1e5a 0x0f10 0x1e5a 0x0002
  class 0x020000
  bar 0 mem32 64K
function 01:00.3
  ids 0x1e5a 0x0f11
  class 0x020000
function 0001:00:00.0 bridge
  ids 0x1e5a 0x0c1d
  class 0x060400
  buses 0 1 1
  capability pcie root-port
function 0001:01:00.0
  ids 0x1e5a 0x0f20 0x1e5a 0x0003
  class 0x020000
  revision 0x04
  bar 0 mem64 1M
)";

std::vector<std::string> Scan(u32 *status = nullptr)
{
    u32 count = 0;
    EXPECT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    std::vector<DEVICE_LOCATION> locations(count);
    u32 capacity = count;
    const STATUS_CODE scanned = ZelScanPciBus(locations.data(), &capacity);
    if (status)
        *status = scanned;
    EXPECT_EQ(capacity, count); // the caller's count is left alone
    std::vector<std::string> names;
    for (const DEVICE_LOCATION &location : locations) {
        EXPECT_EQ(location.Reserved, 0);
        EXPECT_EQ(location.Tag, 0u);
        names.push_back(Text(location));
    }
    return names;
}

class BusScan : public ::testing::TestWithParam<Road> {};

TEST_P(BusScan, FindsExactlyTheTopologysFunctions)
{
    PciHost host(GetParam());
    u32 status = 1;
    const std::vector<std::string> found = Scan(&status);
    EXPECT_EQ(status, ZEL_SUCCESS);
    std::vector<std::string> expected;
    for (zkt::sim::SimFunction *function : host.sim().machine.Functions())
        expected.push_back(function->address().ToString());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(ZelGetDeviceCount(), expected.size());
}

TEST_P(BusScan, SegmentsStayDistinctAndMultiFunctionDevicesAreProbed)
{
    PciHost host(GetParam(), kSegmentsTopology);
    const std::vector<std::string> found = Scan();
    // The driver road probes function 0 and, for a multi-function device,
    // functions 1-7; sysfs lists what the kernel enumerated.
    EXPECT_EQ(found, (std::vector<std::string>{"0000:00:00.0", "0000:00:1c.0", "0000:01:00.0", "0000:01:00.1",
                                               "0000:01:00.3", "0001:00:00.0", "0001:01:00.0"}));
    ZEL_DEVICE first, second;
    ASSERT_EQ(ZelGetDeviceInformation(At(1, 0, 0, 0), &first), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetDeviceInformation(At(1, 0, 0, 1), &second), ZEL_SUCCESS);
    EXPECT_EQ(first.DeviceId, 0x0F10);
    EXPECT_EQ(second.DeviceId, 0x0F20);
    EXPECT_EQ(second.RevisionId, 0x04);
    EXPECT_EQ(second.Location.Segment, 1);
    u32 max = 9;
    EXPECT_EQ(ZelGetPciMaxFunction(At(1, 0, 0), &max), ZEL_SUCCESS);
    EXPECT_EQ(max, 3u);
    EXPECT_EQ(ZelGetPciMaxFunction(At(1, 0, 0, 1), &max), ZEL_SUCCESS);
    EXPECT_EQ(max, 0u);
    // A device the scan does not list is no success.
    EXPECT_EQ(ZelGetPciMaxFunction(At(5, 0, 0), &max), ZEL_PCI_NOT_VALID_SLOT);
    EXPECT_EQ(ZelGetPciMaxFunction(At(5, 0, 0), nullptr), ZEL_INVALID_PARAMETER);
}

TEST_P(BusScan, StopsAtTheArraysCapacity)
{
    PciHost host(GetParam());
    DEVICE_LOCATION locations[5];
    memset(locations, 0xEE, sizeof(locations));
    u32 capacity = 3;
    EXPECT_EQ(ZelScanPciBus(locations, &capacity), ZEL_SUCCESS);
    EXPECT_EQ(capacity, 3u);
    EXPECT_EQ(Text(locations[2]), "0000:01:00.0");
    EXPECT_EQ(locations[3].Bus, 0xEE); // nothing past the capacity
    // The capacity is read as 16 bits: 0x10002 means 2.
    capacity = 0x10002;
    EXPECT_EQ(ZelScanPciBus(locations, &capacity), ZEL_SUCCESS);
    EXPECT_EQ(locations[2].Bus, 1);
    EXPECT_EQ(ZelScanPciBus(locations, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_P(BusScan, AnEmptyBusIsScannedFiveTimes)
{
    PciHost host(GetParam(), "# no functions\n");
    DebugCapture debug(ZEL_DEBUG_BUS_SCAN);
    u32 count = 7;
    EXPECT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(debug.Count("Reattempting scan of PCI bus - no devices were located.\n"), 5u);
    EXPECT_EQ(ZelGetDeviceCount(), 0u);
    count = 0;
    EXPECT_EQ(ZelScanForDevices(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
}

TEST_P(BusScan, ScanForDevicesAnswersSuccessToACountQuery)
{
    PciHost host(GetParam());
    u32 count = 0;
    EXPECT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 4u);
    std::vector<DEVICE_LOCATION> locations(count);
    EXPECT_EQ(ZelScanForPhysicalDevices(locations.data(), &count), ZEL_SUCCESS);
    EXPECT_EQ(Text(locations[3]), "0000:01:00.1");
    EXPECT_EQ(ZelScanForDevices(locations.data(), nullptr), ZEL_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(Roads, BusScan, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

TEST(BusScanDriverRoad, ProbesOnlyTheSegmentsTheDriverLists)
{
    PciHost host(Road::Driver);
    const u64 before = host.sim().driver.request_count();
    Scan();
    // Two passes (count and array) over one segment: 256 buses x 32 devices
    // each, plus the list requests and the multi-function probes.
    const u64 requests = host.sim().driver.request_count() - before;
    EXPECT_LT(requests, 2u * (256 * 32 + 64));
    EXPECT_GE(requests, 256u * 32); // the array pass ends at the last function
}

TEST(BusScanDriverRoad, ADriverThatCannotListWithoutADeviceDirectoryMakesEverySegmentProbed)
{
    PciHost host(Road::Driver, kSegmentsTopology);
    using Failure = zkt::sim::SimulatedDriver::Failure;
    host.sim().driver.InjectFailure(0x802, 2, Failure::Unimplemented);
    host.sim().sysfs.Hide("bus/pci/devices");
    DEVICE_LOCATION locations[8] = {};
    u32 capacity = 7;
    EXPECT_EQ(ZelScanPciBus(locations, &capacity), ZEL_SUCCESS);
    EXPECT_EQ(Text(locations[6]), "0001:01:00.0");
}

// A configuration request the driver cannot answer reads all ones, as
// nothing answering there does: a function whose identifier cannot be read
// is no device, and a header that cannot be read has the multi-function bit
// set, so the device's other functions are probed each on its own. The scan
// lists what it can read and answers success, so one unreadable function
// does not take the healthy adapters away.
TEST(BusScanDriverRoad, AProbeThatCannotBeReadIsNoDeviceAndTheScanListsTheRest)
{
    const struct {
        const char *name;
        const char *function;
        u32 offset; // the dword failed: the identifier or the header type
        std::vector<std::string> listed;
    } rows[] = {
        {"identifier of function 1", "0000:01:00.1", 0x00,
         {"0000:00:00.0", "0000:00:1c.0", "0000:01:00.0", "0000:01:00.3", "0001:00:00.0", "0001:01:00.0"}},
        {"header of a multi-function device", "0000:01:00.0", 0x0C,
         {"0000:00:00.0", "0000:00:1c.0", "0000:01:00.0", "0000:01:00.1", "0000:01:00.3", "0001:00:00.0",
          "0001:01:00.0"}},
        {"identifier of the last function", "0001:01:00.0", 0x00,
         {"0000:00:00.0", "0000:00:1c.0", "0000:01:00.0", "0000:01:00.1", "0000:01:00.3", "0001:00:00.0"}},
        {"identifier of the first function", "0000:00:00.0", 0x00,
         {"0000:00:1c.0", "0000:01:00.0", "0000:01:00.1", "0000:01:00.3", "0001:00:00.0", "0001:01:00.0"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PciHost host(Road::Driver, kSegmentsTopology);
        host.Function(row.function)->injected_faults().FailRegisters(
            zkt::sim::Faults::kConfigSpace, row.offset, row.offset + 3, zkt::sim::Faults::Access::Read,
            zkt::sim::Faults::kEvery);
        u32 count = 0;
        EXPECT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(count, row.listed.size());
        EXPECT_EQ(ZelGetDeviceCount(), row.listed.size());
        EXPECT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
        std::vector<DEVICE_LOCATION> locations(8);
        u32 capacity = 8;
        EXPECT_EQ(ZelScanPciBus(locations.data(), &capacity), ZEL_SUCCESS);
        capacity = 8;
        EXPECT_EQ(ZelScanForDevices(locations.data(), &capacity), ZEL_SUCCESS);
        std::vector<std::string> names;
        for (u32 i = 0; i < row.listed.size(); i++)
            names.push_back(Text(locations[i]));
        EXPECT_EQ(names, row.listed);
        EXPECT_EQ(locations[row.listed.size()].Bus, 0) << "nothing past what was read";
        // The lookups built on the scan find what it listed.
        DEVICE_LOCATION found;
        DEVICE_LOCATION wanted;
        ASSERT_EQ(ZelParseDeviceLocation(row.listed.back().c_str(), &wanted), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetDeviceLocationFromPciSlot(&wanted, &found), ZEL_SUCCESS);
        u32 max = 9;
        EXPECT_EQ(ZelGetPciMaxFunction(At(1, 0, 0), &max), ZEL_SUCCESS);
    }
}

// The same on the built-in host: with one port's configuration unreadable,
// the machine's other adapters are listed and open.
TEST(BusScanDriverRoad, WithOnePortUnreadableTheOtherAdaptersOpen)
{
    PciHost host(Road::Driver, "machine default\n"
                               "function 01:00.1\n"
                               "  setting fault-read config:0-3:1000000\n");
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    std::vector<std::string> opened;
    for (const DEVICE_LOCATION &location : locations) {
        EXPECT_NE(Text(location), "0000:01:00.1");
        if (!ZelIsSupportedDeviceLocation(&location))
            continue;
        SCOPED_TRACE(Text(location));
        ADAPTER_HANDLE handle = nullptr;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, 0), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
        opened.push_back(Text(location));
    }
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front(), "0000:01:00.0");
    EXPECT_GT(opened.size(), 2u) << "the adapters after the unreadable port";
}

TEST(BusScanSysfsRoad, ReadsTheDeviceDirectoryInItsOrder)
{
    SysfsTree tree;
    tree.Device("0000:02:00.1", Header(0x1e5a, 2, 0x020000));
    tree.Device("0000:00:00.0", Header(0x1e5a, 1, 0x060000));
    tree.Device("0003:10:1f.7", Header(0x1e5a, 3, 0x020000));
    tree.Device("10000:00:00.0", Header(0x1e5a, 4, 0x020000)); // a segment no location can hold
    tree.Device("0100:00:00.0", Header(0x1e5a, 5, 0x020000));  // nor this one
    tree.Write("bus/pci/devices/.hidden/config", "");
    tree.Write("bus/pci/devices/not-a-device", "");
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(tree.Path("bus/pci/devices"))) {
        const std::string name = entry.path().filename().string();
        if (name == "0000:02:00.1" || name == "0000:00:00.0" || name == "0003:10:1f.7")
            names.push_back(name);
    }
    EXPECT_EQ(Scan(), names);
}

TEST(BusScanSysfsRoad, AMissingDeviceDirectoryFailsTheScan)
{
    SysfsTree tree;
    tree.Remove("bus/pci/devices");
    u32 count = 5;
    EXPECT_EQ(ZelScanPciBus(nullptr, &count), ZEL_OS_INIT_FAILED);
    EXPECT_EQ(count, 0u);
    DEVICE_LOCATION location;
    count = 1;
    EXPECT_EQ(ZelScanPciBus(&location, &count), ZEL_OS_INIT_FAILED);
    EXPECT_EQ(ZelScanForDevices(&location, &count), ZEL_OS_INIT_FAILED);
    EXPECT_EQ(ZelGetDeviceCount(), 0u);
}

} // namespace
} // namespace zkt::test
