// The kernel-driver scan's segments in reach on hosts of every size: the
// segments the driver's list names while it holds every function, those the
// device directory names once it is full (or cannot be read), every segment
// when neither can tell; on each host the scan finds what the plain scan of
// all 255 segments finds, in its order. A generated host of more than 255
// functions over three segments also fills the table of open adapters.
#include "pci_test_support.h"
#include "pci_os_road.h"
#include "sim/core/generated_host.h"
#include "sim/core/named_machines.h"
#include "sim/core/topology.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

using Failure = zkt::sim::SimulatedDriver::Failure;

std::vector<std::string> Names(const std::vector<DEVICE_LOCATION> &locations)
{
    std::vector<std::string> names;
    for (const DEVICE_LOCATION &location : locations)
        names.push_back(Text(location));
    return names;
}

// The public scan: the count query, then the array.
std::vector<std::string> PublicScan()
{
    u32 count = 0;
    EXPECT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    std::vector<DEVICE_LOCATION> locations(count);
    EXPECT_EQ(ZelScanPciBus(locations.data(), &count), ZEL_SUCCESS);
    return Names(locations);
}

// What nothing can tell the segments for: a driver that cannot list and no
// device directory.
class NothingTellsTheSegments {
public:
    explicit NothingTellsTheSegments(zkt::sim::Simulation &sim) : sim_(sim)
    {
        sim_.driver.InjectFailure(0x802, 2, Failure::Unimplemented);
        sim_.sysfs.Hide("bus/pci/devices");
    }
    ~NothingTellsTheSegments()
    {
        sim_.driver.ClearFailures();
        sim_.sysfs.ClearHidden();
    }

private:
    zkt::sim::Simulation &sim_;
};

// The plain scan: every bus and device of all 255 segments, in order, up to
// capacity functions (one more than a scan found makes it go through every
// segment).
std::vector<std::string> PlainScan(zkt::sim::Simulation &sim, u32 capacity)
{
    NothingTellsTheSegments plain(sim);
    std::vector<DEVICE_LOCATION> locations(capacity);
    u32 found = 0;
    EXPECT_EQ(_ZelReadPciDeviceScanPci(locations.data(), capacity, &found), ZEL_SUCCESS);
    locations.resize(found);
    return Names(locations);
}

// The segments that configuration reads reached since the given counts.
std::vector<u16> SegmentsRead(zkt::sim::Simulation &sim, const std::vector<u64> &before)
{
    std::vector<u16> read;
    for (u16 segment = 0; segment < ZEL_PCI_SCAN_SEGMENTS; segment++) {
        if (sim.driver.config_reads(segment) > before[segment])
            read.push_back(segment);
    }
    return read;
}

std::vector<u64> ReadCounts(zkt::sim::Simulation &sim)
{
    std::vector<u64> counts;
    for (u16 segment = 0; segment < ZEL_PCI_SCAN_SEGMENTS; segment++)
        counts.push_back(sim.driver.config_reads(segment));
    return counts;
}

// The segments that hold functions the scan records.
std::vector<u16> SegmentsHolding(zkt::sim::Simulation &sim)
{
    std::vector<u16> segments;
    for (zkt::sim::SimFunction *function : sim.machine.Present()) {
        const u16 segment = function->address().segment;
        if (segment < ZEL_PCI_SCAN_SEGMENTS && (segments.empty() || segments.back() != segment))
            segments.push_back(segment);
    }
    return segments;
}

TEST(BusScanSegments, TheBuiltInHostAndEveryNamedMachineScanAsThePlainScan)
{
    std::vector<std::pair<std::string, std::string>> hosts = {{"built-in", zkt::sim::DefaultTopology()}};
    for (const zkt::sim::NamedMachine &machine : zkt::sim::NamedMachines())
        hosts.emplace_back(machine.name, machine.topology);
    for (const auto &[name, topology] : hosts) {
        SCOPED_TRACE(name);
        PciHost host(Road::Driver, topology);
        const std::vector<u64> before = ReadCounts(host.sim());
        const std::vector<std::string> found = PublicScan();
        EXPECT_EQ(SegmentsRead(host.sim(), before), SegmentsHolding(host.sim()));
        ASSERT_FALSE(found.empty());
        // One more than was found: the plain scan goes through every segment.
        EXPECT_EQ(PlainScan(host.sim(), (u32)found.size() + 1), found);
    }
}

// A host whose functions fill the driver's 255-entry list: its segments 0
// and 3 hold functions, 1 and 2 none.
zkt::sim::GeneratedHost FullListHost()
{
    zkt::sim::GeneratedHost generated;
    generated.functions = 260;
    generated.segments = {0, 3};
    return generated;
}

TEST(BusScanSegments, AFullDriverListLeavesTheSegmentsToTheDeviceDirectory)
{
    PciHost host(Road::Driver, zkt::sim::GeneratedHostTopology(FullListHost()));
    ASSERT_GT(host.sim().machine.Present().size(), (size_t)ZEL_MAX_DRIVER_DEVICE_LIST);
    struct Case {
        const char *what;
        bool list_fails;
        bool directory_hidden;
        std::vector<u16> probed;
    };
    const Case cases[] = {
        {"full list, directory", false, false, {0, 3}},
        {"no list, directory", true, false, {0, 3}},
        // Nothing tells: segments 1 and 2 are probed on the way to 3 (the
        // scan ends once its array holds every function).
        {"full list, no directory", false, true, {0, 1, 2, 3}},
        {"no list, no directory", true, true, {0, 1, 2, 3}},
    };
    const u32 functions = (u32)host.sim().machine.Present().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.list_fails)
            host.sim().driver.InjectFailure(0x802, 2, Failure::Unimplemented);
        if (c.directory_hidden)
            host.sim().sysfs.Hide("bus/pci/devices");
        const std::vector<u64> before = ReadCounts(host.sim());
        std::vector<DEVICE_LOCATION> locations(functions);
        u32 found = 0;
        EXPECT_EQ(_ZelReadPciDeviceScanPci(locations.data(), functions, &found), ZEL_SUCCESS);
        EXPECT_EQ(found, functions);
        EXPECT_EQ(SegmentsRead(host.sim(), before), c.probed);
        host.sim().driver.ClearFailures();
        host.sim().sysfs.ClearHidden();
    }
}

// More than 255 functions over three segments apart: the scan probes only
// those three, finds every function in the plain scan's order, and the
// access layer opens 128 of the ports, refuses the 129th for want of a free
// entry and holds none once all are released.
TEST(BusScanSegments, AHostOfMoreThan255FunctionsOverThreeSegments)
{
    zkt::sim::GeneratedHost generated;
    generated.functions = 300;
    generated.segments = {0, 2, 5};
    PciHost host(Road::Driver, zkt::sim::GeneratedHostTopology(generated));
    ASSERT_GT(host.sim().machine.Present().size(), 255u);

    const std::vector<u64> before = ReadCounts(host.sim());
    const std::vector<std::string> found = PublicScan();
    EXPECT_EQ(SegmentsRead(host.sim(), before), (std::vector<u16>{0, 2, 5}));
    std::vector<std::string> expected;
    for (zkt::sim::SimFunction *function : host.sim().machine.Present())
        expected.push_back(function->address().ToString());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(PlainScan(host.sim(), (u32)found.size() + 1), found);

    std::vector<DEVICE_LOCATION> ports;
    for (zkt::sim::SimFunction *function : host.sim().machine.Present()) {
        if (function->config().Get(0x0B, 1) == 0x02) {
            const zkt::sim::PciAddress &at = function->address();
            ports.push_back(At(at.bus, at.device, at.function, (u8)at.segment));
        }
    }
    ASSERT_EQ(ports.size(), 300u);
    std::vector<ADAPTER_HANDLE> open;
    for (u32 i = 0; i < ZEL_ADAPTER_TABLE_SIZE; i++) {
        ADAPTER_HANDLE handle = nullptr;
        ASSERT_EQ(ZelInitializeAdapter(ports[i], nullptr, &handle, 0), ZEL_SUCCESS) << Text(ports[i]);
        open.push_back(handle);
    }
    ADAPTER_HANDLE refused = nullptr;
    EXPECT_EQ(ZelInitializeAdapter(ports[ZEL_ADAPTER_TABLE_SIZE], nullptr, &refused, 0), ZEL_NO_SLOT_AVAILABLE);
    for (ADAPTER_HANDLE handle : open)
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    for (ADAPTER_HANDLE entry : Global_ZelAdapters)
        EXPECT_EQ(entry, nullptr);
}

} // namespace
} // namespace zkt::test
