// What the tool's open of one card costs in configuration reads on hosts of
// growing size: an open reads its own card's configuration, and whatever it
// looks up on the bus costs what one lookup of the card's location costs on
// that host, so the reads of the open beyond that lookup stay the same
// whether the host holds 16 functions, 512, or 512 over three segments.
#include <gtest/gtest.h>

#include <string>

#include "dorv.h"
#include "sim/core/generated_host.h"
#include "sim/core/simulation.h"
#include "tova_devices.h"
#include "tova_main.h"
#include "tova_state.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace zkt::test {
namespace {

struct HostSize {
    const char *name;
    u32 functions;
    bool three_segments;
};

struct OpenReads {
    u64 open = 0;   // the open and release of the first card
    u64 lookup = 0; // one lookup of that card's location on a fresh scan
};

OpenReads ReadsOfFirstOpen(const HostSize &size)
{
    zkt::sim::GeneratedHost host;
    host.functions = size.functions;
    if (size.three_segments)
        host.segments = {0, 1, 2};
    std::string error;
    OpenReads reads;
    zkt::sim::Simulation *sim =
        zkt::sim::InstallTopology(zkt::sim::GeneratedHostTopology(host), "generated host", &error);
    EXPECT_NE(sim, nullptr) << error;
    if (!sim)
        return reads;
    EXPECT_EQ(ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}), ZEL_SUCCESS);
    EXPECT_GT(TovaScanForDevices(), 0u);
    _ADAPTER_NODE_LIST *entry = DorvGetNthAdapter(Global_DeviceList, 0);
    EXPECT_NE(entry, nullptr);
    if (entry) {
        u64 before = sim->driver.config_reads();
        DEVICE_LOCATION found = {};
        EXPECT_EQ(ZelGetDeviceLocationFromPciSlot(&entry->Node.DeviceLocation, &found), ZEL_SUCCESS);
        reads.lookup = sim->driver.config_reads() - before;
        before = sim->driver.config_reads();
        EXPECT_EQ(DorvInitializeAdapter(TOVA_INIT_FLAGS, &entry->Node), ZEL_SUCCESS);
        DorvReleaseAdapter(&entry->Node);
        reads.open = sim->driver.config_reads() - before;
    }
    DorvFreeAdapterList(&Global_DeviceList);
    ZelExitOs();
    zkt::sim::Uninstall();
    return reads;
}

TEST(ToolOpenConfigReads, OneOpenReadsWhatItsCardNeedsOnEveryHost)
{
    const HostSize sizes[] = {{"16", 16, false}, {"512", 512, false}, {"512 over three segments", 512, true}};
    const OpenReads small = ReadsOfFirstOpen(sizes[0]);
    ASSERT_GT(small.open, 0u);
    ASSERT_GE(small.open, small.lookup);
    for (const HostSize &size : {sizes[1], sizes[2]}) {
        const OpenReads reads = ReadsOfFirstOpen(size);
        EXPECT_GT(reads.lookup, small.lookup) << size.name; // the scan itself grows with the host
        EXPECT_EQ(reads.open - reads.lookup, small.open - small.lookup) << size.name;
    }
}

} // namespace
} // namespace zkt::test
