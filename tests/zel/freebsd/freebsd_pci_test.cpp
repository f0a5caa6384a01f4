// PCI on the FreeBSD stand-in: the listing through /dev/pci (in pieces of
// 256 functions), configuration registers by dword, by byte mask and by byte
// range, substituted IDs, and the bytes checked against the system's PCI
// lister.
#include <unistd.h>

#include <fstream>

#include "freebsd_test_support.h"
#include "sim/core/config_dump.h"
#include "sim/core/program_output.h"

namespace zkt::test {
namespace {

// A machine of count plain functions on bus 0, eight to a device, 256 to a
// segment.
std::string ManyFunctions(int count)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        char line[160];
        snprintf(line, sizeof(line), "function %04x:00:%02x.%d\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n  class 0x020000\n\n",
                 i / 256, (i / 8) % 32, i % 8, 0x1000 + i);
        text += line;
    }
    return text;
}

class FreeBsdPciTest : public FreeBsdTest {
protected:
    void UseMachine(const std::string &topology)
    {
        std::string error;
        ASSERT_NE(zkt::sim::InstallFreeBsdTopology(topology, &error), nullptr) << error;
        memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
    }
    void ExpectListedInOrder()
    {
        u32 count = 0;
        ASSERT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
        const std::vector<zkt::sim::SimFunction *> present = sim().machine.Present();
        ASSERT_EQ(count, present.size());
        std::vector<DEVICE_LOCATION> list(count);
        ASSERT_EQ(ZelScanPciBus(list.data(), &count), ZEL_SUCCESS);
        for (u32 i = 0; i < count; i++) {
            const zkt::sim::PciAddress &at = present[i]->address();
            EXPECT_EQ(list[i].Bus, at.bus) << i;
            EXPECT_EQ(ZEL_LOCATION_DEVICE(list[i]), at.device) << i;
            EXPECT_EQ(ZEL_LOCATION_FUNCTION(list[i]), at.function) << i;
            EXPECT_EQ(list[i].Segment, at.segment) << i;
            EXPECT_EQ(list[i].Tag, ZEL_LOCATION_TAG) << i;
        }
    }
};

TEST_F(FreeBsdPciTest, ListsEverySimulatedFunctionInOrder)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    ExpectListedInOrder();
}

TEST_F(FreeBsdPciTest, ListsMoreThan256FunctionsByRepeatedRequests)
{
    UseMachine(ManyFunctions(300));
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    ExpectListedInOrder();
    EXPECT_EQ(_ZelReadPciDeviceCount(), 300u);
}

TEST_F(FreeBsdPciTest, AShortListGetsWhatFits)
{
    UseMachine(ManyFunctions(40));
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    DEVICE_LOCATION list[11];
    memset(list, 0x5A, sizeof(list));
    u32 count = 10;
    ASSERT_EQ(ZelScanPciBus(list, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 10u);
    u32 found = 0;
    ASSERT_EQ(_ZelReadPciDevice(list, 10, &found), ZEL_SUCCESS);
    EXPECT_EQ(found, 10u);
    EXPECT_EQ(list[9].Tag, ZEL_LOCATION_TAG);
    EXPECT_EQ(list[9].ParentLocation[0], 0x5A); // bytes 8-15 stay the caller's
    EXPECT_EQ(list[10].Tag, 0x5A5A5A5Au);       // nothing past the room
}

TEST_F(FreeBsdPciTest, ListingFailures)
{
    u32 count = 0;
    EXPECT_EQ(_ZelReadPciDevice(nullptr, 0, &count), ZEL_PCI_CONFIG_NOT_AVAILABLE); // /dev/pci not open
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    host().list_changed = true;
    EXPECT_EQ(ZelScanPciBus(nullptr, &count), ZEL_CONFIGURATION_FAILED);
    EXPECT_EQ(_ZelReadPciDevice(nullptr, 0, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(FreeBsdPciTest, ByteMasksMergeIntoTheDword)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const DEVICE_LOCATION at = Location(1, 0, 0);
    sim().Function("01:00.0")->config().SetWritable(0xF00, 4, 0xFFFFFFFF);
    const u32 index = 0xF00 / 4;
    const struct {
        u8 mask;
        STATUS_CODE answer;
        u32 result;
    } cases[] = {
        {0x3, ZEL_SUCCESS, 0x11115678}, {0xC, ZEL_SUCCESS, 0x12341111},
        {0xF, ZEL_SUCCESS, 0x12345678}, {0x10, ZEL_INVALID_PARAMETER, 0x11111111},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(_ZelOSWritePciConfig32(at, index, 0x11111111), ZEL_SUCCESS);
        EXPECT_EQ(_ZelOSWritePciConfigVariable(at, index, c.mask, 0x12345678), c.answer) << (int)c.mask;
        u32 value = 0;
        ASSERT_EQ(_ZelOSReadPciConfig32(at, index, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, c.result) << (int)c.mask;
    }
    EXPECT_EQ(_ZelOSWritePciConfigVariable(Location(9, 9, 0), index, 0xF, 0), ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

TEST_F(FreeBsdPciTest, ExtendedSpaceRangesAndIndexes)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const DEVICE_LOCATION at = Location(1, 0, 0);
    u8 bytes[8] = {};
    EXPECT_EQ(_ZelOsReadPciExConfigSpace(at, 4095, 1, bytes), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOsReadPciExConfigSpace(at, 4095, 2, bytes), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsReadPciExConfigSpace(at, 0, 0, bytes), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOsReadPciExConfigSpace(at, 0, 1, nullptr), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(_ZelOsReadPciExConfigSpace(at, 0, 4, bytes), ZEL_SUCCESS);
    u32 dword = 0;
    ASSERT_EQ(_ZelOSReadPciExConfig32(at, 0, &dword), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(bytes, &dword, 4), 0);
    EXPECT_EQ(dword, sim().Function("01:00.0")->ConfigRead(0, 4));
    EXPECT_EQ(_ZelOSReadPciExConfig32(at, 1024, &dword), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOSWritePciExConfig32(at, 1024, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOSReadPciConfig32(at, 0, nullptr), ZEL_INVALID_PARAMETER);
    // A byte range written, then read back.
    sim().Function("01:00.0")->config().SetWritable(0xF00, 4, 0xFFFFFFFF);
    const u8 data[3] = {0xA1, 0xB2, 0xC3};
    ASSERT_EQ(_ZelOsWritePciExConfigSpace(at, 0xF01, 3, data), ZEL_SUCCESS);
    EXPECT_EQ(sim().Function("01:00.0")->ConfigRead(0xF00, 4) >> 8, 0xC3B2A1u);
    // An absent function fails at the first byte.
    EXPECT_EQ(_ZelOsReadPciExConfigSpace(Location(9, 9, 0), 0, 4, bytes), ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

TEST_F(FreeBsdPciTest, SubstitutedIdShowsInTheFirstDword)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const DEVICE_LOCATION at = Location(1, 0, 1);
    ASSERT_EQ(ZelSubstituteDeviceId(&at, 0xBEEF, nullptr), ZEL_SUCCESS);
    u32 image[16] = {};
    ASSERT_EQ(ZelGetPciDeviceInformation(at, image, 16), ZEL_SUCCESS);
    EXPECT_EQ(image[0], (u32)ZelGetMakerVendorId() | 0xBEEF0000u);
    EXPECT_EQ(image[2], sim().Function("01:00.1")->ConfigRead(8, 4));
    // Even when the function cannot be read.
    const DEVICE_LOCATION gone = Location(7, 3, 0);
    ASSERT_EQ(ZelSubstituteDeviceId(&gone, 0x1234, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetPciDeviceInformation(gone, image, 4), ZEL_PCI_CONFIG_NOT_AVAILABLE);
    EXPECT_EQ(image[0], (u32)ZelGetMakerVendorId() | 0x12340000u);
}

TEST_F(FreeBsdPciTest, PhysicalSlotNumberOfTheBridgeAbove)
{
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    const DEVICE_LOCATION port = Location(1, 0, 0);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&port), 1u);
    const DEVICE_LOCATION host_bridge = Location(0, 0, 0);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&host_bridge), 0xFFFFFFFFu);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(nullptr), 0xFFFFFFFFu);
}

TEST_F(FreeBsdPciTest, ConfigurationSpaceDecodesWithThePciLister)
{
    const char lister[] = "/usr/bin/lspci";
    if (access(lister, X_OK) != 0)
        GTEST_SKIP() << lister << " is not installed (Debian package pciutils)";
    ASSERT_EQ(Start(0x1), ZEL_SUCCESS);
    u32 count = 0;
    ASSERT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    std::vector<DEVICE_LOCATION> list(count);
    ASSERT_EQ(ZelScanPciBus(list.data(), &count), ZEL_SUCCESS);
    std::string dumps;
    for (const DEVICE_LOCATION &at : list) {
        // The extended space where the function has one, else the first 256 bytes.
        std::vector<u8> bytes(4096);
        if (_ZelOsReadPciExConfigSpace(at, 0, 4096, bytes.data()) != ZEL_SUCCESS) {
            bytes.resize(256);
            ASSERT_EQ(_ZelOsReadPciExConfigSpace(at, 0, 256, bytes.data()), ZEL_SUCCESS);
        }
        const zkt::sim::PciAddress address{at.Segment, at.Bus, ZEL_LOCATION_DEVICE(at), ZEL_LOCATION_FUNCTION(at)};
        dumps += zkt::sim::FormatConfigDump(address, "function", bytes.data(), bytes.size());
    }
    const std::string file = UniqueTempPath("freebsd.lspci");
    std::ofstream(file) << dumps;
    std::string output;
    ASSERT_TRUE(zkt::sim::RunForOutput(lister, {"-F", file, "-n", "-D", "-v"}, &output));
    unlink(file.c_str());
    for (zkt::sim::SimFunction *function : sim().machine.Present()) {
        char ids[64];
        snprintf(ids, sizeof(ids), "%04x:%02x:%02x.%x %04x: %04x:%04x", function->address().segment,
                 function->address().bus, function->address().device, function->address().function,
                 function->ConfigRead(0x0A, 2), function->ConfigRead(0, 2), function->ConfigRead(2, 2));
        EXPECT_NE(output.find(ids), std::string::npos) << ids << "\n" << output;
    }
    // The gigabit port's capability list as the lister reads it.
    const size_t port = output.find("0000:01:00.0 ");
    ASSERT_NE(port, std::string::npos);
    const std::string block = output.substr(port, output.find("\n\n", port) - port);
    for (const char *capability : {"Power Management", "MSI:", "MSI-X", "Express Endpoint", "Advanced Error Reporting"})
        EXPECT_NE(block.find(capability), std::string::npos) << capability << "\n" << block;
}

} // namespace
} // namespace zkt::test
