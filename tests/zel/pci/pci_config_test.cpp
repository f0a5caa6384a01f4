// Configuration access on both roads: dword, byte-masked and 16-bit
// accesses with their bounds and the half an offset names, the header with a substitution,
// the standard capability walk on hostile lists, slot numbers and device
// enabling through sysfs.
#include "pci_test_support.h"

namespace zkt::test {
namespace {

class PciConfig : public ::testing::TestWithParam<Road> {};

TEST_P(PciConfig, DwordsAndTheirBounds)
{
    PciHost host(GetParam());
    const DEVICE_LOCATION nic = At(1, 0, 0);
    u32 value = 0;
    EXPECT_EQ(ZelReadPciConfig32(nic, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0F011E5Au);
    EXPECT_EQ(ZelReadPciConfig32(nic, 63, &value), ZEL_SUCCESS);

    // Out of range or without an out value: refused before the device is asked.
    const u64 requests = host.sim().driver.request_count();
    const u64 opens = host.sim().sysfs.open_count();
    value = 0x12345678;
    EXPECT_EQ(ZelReadPciConfig32(nic, 64, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(ZelReadPciConfig32(nic, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePciConfig32(nic, 64, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadPciConfigVariable(nic, 64, 0xF, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePciConfigVariable(nic, 64, 0xF, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(host.sim().driver.request_count(), requests);
    EXPECT_EQ(host.sim().sysfs.open_count(), opens);

    // A dword write goes through the device's masks: the interrupt line takes
    // it, the IDs do not.
    EXPECT_EQ(ZelWritePciConfig32(nic, 15, 0xFFFFFF05u), ZEL_SUCCESS);
    EXPECT_EQ(host.Function("01:00.0")->ConfigRead(0x3C, 1), 0x05u);
    EXPECT_EQ(ZelWritePciConfig32(nic, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(host.Function("01:00.0")->ConfigRead(0, 4), 0x0F011E5Au);

    // Byte masks select bytes of the read.
    EXPECT_EQ(ZelReadPciConfigVariable(nic, 0, 0x5, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0001005Au);
}

TEST_P(PciConfig, SixteenBitAccessReadsTheHalfItsOffsetNames)
{
    PciHost host(GetParam());
    const DEVICE_LOCATION nic = At(1, 0, 0);
    zkt::sim::SimFunction *function = host.Function("01:00.0");
    function->config().Set(0xFC, 4, 0xCAFEBEEFu); // the last dword: a known pattern
    // A multiple of 4 reads the dword's low half; every other offset its high
    // half, so offsets 1 and 3 read what offset 2 does and 255 the top of the
    // last dword.
    struct Case {
        u32 offset;
        u16 expected;
    };
    for (const Case &c : {Case{0, 0x1E5A}, Case{1, 0x0F01}, Case{2, 0x0F01}, Case{3, 0x0F01}, Case{0x2C, 0x1E5A},
                          Case{0x2E, 0x0001}, Case{0x2F, 0x0001}, Case{0xFC, 0xBEEF}, Case{254, 0xCAFE},
                          Case{255, 0xCAFE}}) {
        u16 word = 0xABCD;
        EXPECT_EQ(_ZelReadPciConfig16(nic, c.offset, &word), ZEL_SUCCESS) << c.offset;
        EXPECT_EQ(word, c.expected) << c.offset;
    }
    // Past the last dword: refused before the device is asked, the out value
    // untouched.
    const u64 requests = host.sim().driver.request_count();
    const u64 opens = host.sim().sysfs.open_count();
    for (u32 offset : {256u, 257u, 300u}) {
        u16 word = 0xABCD;
        EXPECT_EQ(_ZelReadPciConfig16(nic, offset, &word), ZEL_INVALID_PARAMETER) << offset;
        EXPECT_EQ(word, 0xABCD);
        EXPECT_EQ(_ZelWritePciConfig16(nic, offset, 0), ZEL_INVALID_PARAMETER) << offset;
    }
    EXPECT_EQ(_ZelReadPciConfig16(nic, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(host.sim().driver.request_count(), requests);
    EXPECT_EQ(host.sim().sysfs.open_count(), opens);
}

INSTANTIATE_TEST_SUITE_P(Roads, PciConfig, ::testing::Values(Road::Driver, Road::Sysfs),
                         [](const auto &info) { return std::string(RoadName(info.param)); });

TEST(PciConfigDriverRoad, ByteMaskedWritesCarryTheirHalf)
{
    PciHost host(Road::Driver);
    const DEVICE_LOCATION nic = At(1, 0, 0);
    zkt::sim::SimFunction *function = host.Function("01:00.0");
    // Status (high half of dword 1) has write-one-to-clear error bits: the
    // 16-bit write at offset 6 must put its value in bytes 2-3.
    function->config().Set(0x06, 2, function->config().Get(0x06, 2) | 0x8000 | 0x2000);
    EXPECT_EQ(_ZelWritePciConfig16(nic, 0x06, 0x8000), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x06, 2) & 0xA000, 0x2000u);
    // The low half at offset 0x3C: interrupt line and (read-only) pin.
    EXPECT_EQ(_ZelWritePciConfig16(nic, 0x3C, 0x0309), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x3C, 2), 0x0109u);
    // Offset 5 names the same half as 6: the status register again, not the
    // command register's high byte.
    function->config().Set(0x06, 2, function->config().Get(0x06, 2) | 0x8000);
    const u32 command = function->ConfigRead(0x04, 2);
    EXPECT_EQ(_ZelWritePciConfig16(nic, 0x05, 0x8000), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x06, 2) & 0x8000, 0u);
    EXPECT_EQ(function->ConfigRead(0x04, 2), command);
    // Mask 0x5: bytes 0 and 2 only.
    EXPECT_EQ(ZelWritePciConfigVariable(nic, 3, 0x5, 0x11223344u), ZEL_SUCCESS);
    EXPECT_EQ(function->ConfigRead(0x0C, 1), 0x44u);
}

TEST(PciConfigSysfsRoad, ByteMaskedWritesNeedTheDriver)
{
    PciHost host(Road::Sysfs);
    EXPECT_EQ(ZelWritePciConfigVariable(At(1, 0, 0), 15, 0x1, 5), ZEL_PCI_CONFIG_NOT_AVAILABLE);
    EXPECT_EQ(_ZelWritePciConfig16(At(1, 0, 0), 0x3C, 5), ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

TEST(PciConfigSysfsRoad, MissingAndShortConfigurationFiles)
{
    SysfsTree tree;
    tree.Device("0000:00:02.0", Header(0x1e5a, 0x1111, 0x020000));
    std::vector<u8> short_header = Header(0x1e5a, 0x2222, 0x020000);
    short_header.resize(64);
    tree.Device("0000:00:03.0", short_header);
    u32 value = 0xDEAD;
    EXPECT_EQ(ZelReadPciConfig32(At(0, 2, 0), 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x11111E5Au);
    EXPECT_EQ(ZelReadPciConfig32(At(0, 9, 0), 0, &value), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(ZelReadPciConfig32(At(0, 3, 0), 15, &value), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadPciConfig32(At(0, 3, 0), 16, &value), ZEL_PCI_INVALID_SLOT);
    u8 image[256];
    EXPECT_EQ(ZelGetPciDeviceInformation(At(0, 3, 0), image, 16), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetPciDeviceInformation(At(0, 3, 0), image, 64), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(ZelWritePciConfig32(At(0, 9, 0), 15, 1), ZEL_PCI_INVALID_SLOT);
    // The tree is written as files: a dword write lands in the file.
    EXPECT_EQ(ZelWritePciConfig32(At(0, 2, 0), 15, 0x0000010Bu), ZEL_SUCCESS);
    EXPECT_EQ((u8)ReadFile(tree.Path("bus/pci/devices/0000:00:02.0/config").string())[0x3C], 0x0B);
}

TEST(PciConfigHeader, CountsAndBuffersAreChecked)
{
    PciHost host(Road::Driver);
    u32 image[65];
    memset(image, 0xEE, sizeof(image));
    EXPECT_EQ(ZelGetPciDeviceInformation(At(1, 0, 0), nullptr, 16), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelFillPciConfigSpec(At(1, 0, 0), image, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelFillPciConfigSpec(At(1, 0, 0), image, 65), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(image[0], 0xEEEEEEEEu);
    EXPECT_EQ(ZelGetPciDeviceInformation(At(1, 0, 0), image, 3), ZEL_SUCCESS);
    EXPECT_EQ(image[2], 0x02000001u);
    EXPECT_EQ(image[3], 0xEEEEEEEEu); // nothing past the count
}

// Images for the capability walk.
std::vector<u8> WithCapabilities(std::initializer_list<std::pair<u8, u8>> list, u8 first = 0x40)
{
    std::vector<u8> image(256, 0);
    image[0x06] = 0x10;
    image[0x34] = first;
    u8 at = first;
    for (const auto &[id, next] : list) {
        image[at] = id;
        image[at + 1] = next;
        at = next;
    }
    return image;
}

TEST(PciCapabilityWalk, EndsOnEveryHostileList)
{
    struct Case {
        const char *name;
        std::vector<u8> image;
        u8 id;
        int expected; // offset, or -1 for none
    };
    std::vector<u8> all_ones(256, 0xFF);
    std::vector<u8> no_list = WithCapabilities({{0x10, 0}});
    no_list[0x06] = 0;
    std::vector<u8> dense(256, 0);
    dense[0x06] = 0x10;
    dense[0x34] = 0x40;
    for (u32 at = 0x40; at < 0xFC; at += 4) {
        dense[at] = 0x09;
        dense[at + 1] = (u8)(at + 4);
    }
    dense[0xFC] = 0x05;
    const Case cases[] = {
        {"found", WithCapabilities({{0x01, 0x50}, {0x05, 0x60}, {0x10, 0}}), 0x10, 0x60},
        {"absent", WithCapabilities({{0x01, 0x50}, {0x05, 0}}), 0x10, -1},
        {"loop of two", WithCapabilities({{0x01, 0x50}, {0x05, 0x40}}), 0x10, -1},
        {"points at itself", WithCapabilities({{0x01, 0x40}}), 0x10, -1},
        {"all ones pointer", WithCapabilities({{0x01, 0xFF}}), 0x10, -1},
        {"removed device", all_ones, 0x10, -1},
        {"no list bit", no_list, 0x10, -1},
        {"id 0", WithCapabilities({{0x00, 0}}), 0x00, -1},
        {"last of a full list", dense, 0x05, 0xFC}, // 48 capabilities: the bound cuts none
        {"first of a full list", dense, 0x09, 0x40},
    };
    for (const Case &c : cases) {
        std::vector<u8> image = c.image;
        u32 offset = 0xBAD;
        u8 *found = ZelFindPciCapability(image.data(), c.id, &offset);
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr) << c.name;
            EXPECT_EQ(offset, 0xBADu) << c.name;
        } else {
            EXPECT_EQ(found, image.data() + c.expected) << c.name;
            EXPECT_EQ(offset, (u32)c.expected) << c.name;
        }
    }
    EXPECT_EQ(ZelFindPciCapability(nullptr, 0x10, nullptr), nullptr);
}

TEST(PciCapabilityWalk, OnTheDevices)
{
    PciHost host(Road::Driver);
    u32 offset = 0;
    const DEVICE_LOCATION nic = At(1, 0, 0);
    EXPECT_EQ(ZelHasPciCapability(&nic, ZEL_PCI_CAPABILITY_PCI_EXPRESS, &offset), 1);
    EXPECT_EQ(offset, host.Function("01:00.0")->config().FindCapability(0x10));
    EXPECT_EQ(ZelIsPcixAdapter(&nic), 0);
    const DEVICE_LOCATION host_bridge = At(0, 0, 0);
    EXPECT_EQ(ZelHasPciCapability(&host_bridge, 0x01, nullptr), 0);
    const DEVICE_LOCATION removed = At(7, 0, 0);
    EXPECT_EQ(ZelHasPciCapability(&removed, 0x10, nullptr), 0);
    EXPECT_EQ(ZelHasPciCapability(nullptr, 0x10, nullptr), 0);
    // A tagged location is reduced to its bus, device, function and segment.
    DEVICE_LOCATION tagged = nic;
    tagged.Tag = ZEL_LOCATION_TAG;
    tagged.ModuleNumber = 0x1234;
    EXPECT_EQ(ZelHasPciCapability(&tagged, 0x10, nullptr), 1);
}

TEST(PhysicalSlot, FromTheSimulatedSlotDirectory)
{
    PciHost host(Road::Sysfs);
    const DEVICE_LOCATION port0 = At(1, 0, 0), port1 = At(1, 0, 1), bridge = At(0, 0x1C, 0);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&port0), 1u);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&port1), 1u);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&bridge), ZEL_NO_SLOT_AVAILABLE);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(nullptr), ZEL_NO_SLOT_AVAILABLE);
    host.sim().sysfs.Hide("bus/pci/slots");
    DebugCapture debug(ZEL_DEBUG_OS);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&port0), ZEL_NO_SLOT_AVAILABLE);
    EXPECT_NE(debug.Text().find("Error: Could not open slots directory\n"), std::string::npos);
}

TEST(PhysicalSlot, AddressFilesOfAGeneratedTree)
{
    SysfsTree tree;
    tree.Write("bus/pci/slots/7/address", "0000:3b:00\n");
    tree.Write("bus/pci/slots/0x1f/address", "0002:05:03\n");
    tree.Write("bus/pci/slots/12/power", "1\n"); // no address file: skipped
    DebugCapture debug(ZEL_DEBUG_OS);
    const DEVICE_LOCATION in_slot_7 = At(0x3B, 0, 0), in_slot_31 = At(5, 3, 2, 2), elsewhere = At(0x3B, 0, 0, 1);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&in_slot_7), 7u);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&in_slot_31), 31u);
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&elsewhere), ZEL_NO_SLOT_AVAILABLE);
    EXPECT_NE(debug.Text().find("Error: Could not open slot file\n"), std::string::npos);
    // A malformed address file ends the search.
    tree.Write("bus/pci/slots/7/address", "garbage\n");
    tree.Remove("bus/pci/slots/0x1f");
    EXPECT_EQ(ZelGetPhysicalSlotNumber(&in_slot_7), ZEL_NO_SLOT_AVAILABLE);
    EXPECT_NE(debug.Text().find("Error: Incorrect slot file structure\n"), std::string::npos);
}

TEST(SysfsEnable, EnablesAndDisablesThroughTheEnableFile)
{
    PciHost host(Road::Sysfs);
    zkt::sim::SimFunction *nic = host.Function("01:00.0");
    nic->config().Set(0x04, 2, 0);
    EXPECT_EQ(_ZelOsPciDeviceEnableSysfs(At(1, 0, 0)), ZEL_SUCCESS);
    EXPECT_EQ(nic->ConfigRead(0x04, 2) & 0x3, 0x3u); // memory and I/O BARs
    EXPECT_EQ(_ZelOsPciDeviceDisableSysfs(At(1, 0, 0)), ZEL_SUCCESS);
    EXPECT_EQ(nic->ConfigRead(0x04, 2) & 0x3, 0u);
    // The older "enabled" file serves when "enable" is not there.
    host.sim().sysfs.Hide("bus/pci/devices/0000:01:00.0/enable");
    EXPECT_EQ(_ZelOsPciDeviceEnableSysfs(At(1, 0, 0)), ZEL_PCI_CONFIG_NOT_AVAILABLE);
    EXPECT_EQ(_ZelOsPciDeviceDisableSysfs(At(1, 0, 0)), ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

TEST(SysfsEnable, ABoundDriverIsLeftAlone)
{
    PciHost host(Road::Sysfs, R"(
function 00:02.0
  ids 0x1e5a 0x0f30
  class 0x020000
  bar 0 mem32 64K
  driver netdrv
)");
    host.Function("00:02.0")->config().Set(0x04, 2, 0);
    DebugCapture debug(ZEL_DEBUG_OS | ZEL_DEBUG_INIT);
    EXPECT_EQ(_ZelOsPciDeviceEnableSysfs(At(0, 2, 0)), ZEL_SUCCESS);
    EXPECT_EQ(host.Function("00:02.0")->ConfigRead(0x04, 2), 0u);
    EXPECT_NE(debug.Text().find("Detected system driver - skipping device enabling through sysfs"), std::string::npos);
    EXPECT_EQ(_ZelOsPciDeviceDisableSysfs(At(0, 2, 0)), ZEL_SUCCESS);
}

TEST(SysfsEnable, AnOverrideFileIsNoDriver)
{
    SysfsTree tree;
    tree.Device("0000:00:04.0", Header(0x1e5a, 1, 0x020000));
    tree.Write("bus/pci/devices/0000:00:04.0/driver_override", "(null)\n");
    tree.Write("bus/pci/devices/0000:00:04.0/enabled", "0\n");
    EXPECT_EQ(_ZelOsPciDeviceEnableSysfs(At(0, 4, 0)), ZEL_SUCCESS);
    EXPECT_EQ(ReadFile(tree.Path("bus/pci/devices/0000:00:04.0/enabled").string()).substr(0, 1), "1");
    tree.Remove("bus/pci/devices/0000:00:04.0/enabled");
    EXPECT_EQ(_ZelOsPciDeviceEnableSysfs(At(0, 4, 0)), ZEL_PCI_CONFIG_NOT_AVAILABLE);
}

} // namespace
} // namespace zkt::test
