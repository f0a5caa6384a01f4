// Device discovery through the device manager's list and the registry of
// the private prefix, which the stand-in seeds from the simulated machine.
#include <stdio.h>

#include <fstream>
#include <vector>

#include "sim/core/config_dump.h"
#include "sim/core/heap_shortage.h"
#include "tests/zel/winnt/winnt_support.h"
#include "zel_pci.h"

namespace zkt::test {
namespace {

using zkt::sim::ResourceDescriptor;
using zkt::sim::ResourceListBytes;
using zkt::sim::WindowsStandIn;

// A device of the test's own: listed by the device manager and given a key
// under Enum\PCI with what the case writes.
struct OwnDevice {
    // The same ID is used with the "PCI\" prefix in the device manager's list and without it as
    // the key under Enum\PCI, so the two always agree.
    std::string id; // without "PCI\\"
    std::string location = "PCI bus 7, device 2, function 1";
};

class WinntDiscoveryTest : public WinntTest {
protected:
    DEVICE_LOCATION Add(WindowsStandIn &standin, const OwnDevice &device)
    {
        standin.listed.push_back({"PCI\\" + device.id, device.location});
        standin.Seeded(std::string(WindowsStandIn::kEnumPci) + device.id);
        DEVICE_LOCATION location = {};
        // The copy is cut to the field's size if need be and is always terminated.
        snprintf(location.InstanceId, sizeof(location.InstanceId), "%s", device.id.c_str());
        _ZelParseLocationInformation(device.location.c_str(), &location);
        location.Tag = ZEL_LOCATION_TAG;
        return location;
    }
    static void Write(const std::string &id, const std::string &subkey, const char *name, const std::vector<u8> &data)
    {
        std::string key = std::string(WindowsStandIn::kEnumPci) + id;
        // An empty subkey means the device's own key, where CompatibleIDs lives. The resource
        // lists go into the Control and LogConf subkeys.
        if (!subkey.empty())
            key += "\\" + subkey;
        ASSERT_TRUE(zkt::sim::WriteRegistryValue(key, name, data, 8)) << key;
    }
    // The length is passed in because a multi-string has zero bytes between its entries, where a
    // plain string conversion would stop.
    static std::vector<u8> MultiText(const char *text, size_t length) { return {text, text + length}; }
};

// The two halves of the subsystem number differ, 0002 and 1234, so that a record with the halves
// swapped would be noticed.
constexpr const char *kOwnId = "VEN_8086&DEV_1533&SUBSYS_00021234&REV_03\\9&5A5A&0&11";

TEST_F(WinntDiscoveryTest, ScanListsEverySimulatedFunction)
{
    const std::vector<zkt::sim::SimFunction *> present = sim().machine.Present();
    u32 count = 0;
    // A null array makes this a pure count query. The number is delivered although the status says
    // there is not enough space, so callers must not take that status as a failure here.
    ASSERT_EQ(_ZelScanForDevices(nullptr, &count), ZEL_NOT_ENOUGH_SPACE) << "count-only mode";
    EXPECT_EQ(count, present.size());
    EXPECT_EQ(ZelGetDeviceCount(), present.size());

    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    ASSERT_EQ(count, present.size());
    // Entries are compared by index, so the scan must also keep the order in which the simulated
    // machine lists its functions.
    for (u32 i = 0; i < count; i++) {
        const zkt::sim::PciAddress &at = present[i]->address();
        SCOPED_TRACE(at.ToString());
        EXPECT_EQ(locations[i].Bus, at.bus);
        EXPECT_EQ(ZEL_LOCATION_DEVICE(locations[i]), at.device);
        EXPECT_EQ(ZEL_LOCATION_FUNCTION(locations[i]), at.function);
        EXPECT_EQ(locations[i].Segment, at.segment);
        EXPECT_EQ(locations[i].Tag, ZEL_LOCATION_TAG);
        EXPECT_EQ(std::string(locations[i].InstanceId), WindowsStandIn::InstanceIdOf(*present[i]));
    }
}

TEST_F(WinntDiscoveryTest, LocationByBusDeviceAndFunctionFindsTheScannedOne)
{
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    // A slot with bus, device and function alone; the lookup has to add the tag and the instance
    // ID that the registry access needs.
    const DEVICE_LOCATION slot = LocationOf(*gigabit);
    DEVICE_LOCATION found;
    ASSERT_EQ(ZelGetDeviceLocationFromPciSlot(&slot, &found), ZEL_SUCCESS);
    EXPECT_EQ(found.Tag, ZEL_LOCATION_TAG);
    EXPECT_EQ(std::string(found.InstanceId), WindowsStandIn::InstanceIdOf(*gigabit));
    ZEL_DEVICE device;
    ASSERT_EQ(ZelGetDeviceInformation(found, &device), ZEL_SUCCESS);
    // The flag follows the OS driver: a function bound to one has an allocated configuration, a
    // function without one does not.
    EXPECT_EQ(device.AllocatedConfiguration, gigabit->os_driver().empty() ? 0 : 1);
    EXPECT_EQ(device.Resources[0].Address, gigabit->BarAddress(0));
}

TEST_F(WinntDiscoveryTest, ScanIntoShortArrayAndFailingDevices)
{
    while (host->listed.size() < 5)
        host->listed.push_back({"PCI\\VEN_1234&DEV_0001&SUBSYS_00000000&REV_00\\x", "PCI bus 9, device 1, function 0"});
    // First padded, then cut, so that there are exactly five devices whatever the simulated
    // machine holds. The counts below rely on that.
    host->listed.resize(5);
    DEVICE_LOCATION two[2];
    u32 count = 2;
    // The array is filled as far as it goes and the count says how many entries were stored. The
    // core's call below turns the same result into success.
    EXPECT_EQ(_ZelScanForDevices(two, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 2u);
    count = 2;
    EXPECT_EQ(ZelScanForDevices(two, &count), ZEL_SUCCESS) << "the core takes the locations that came back";

    // An unreadable instance ID is not counted; an unreadable location text
    // is counted by the count-only mode alone, and its entry is reused.
    host->listed[0].id_readable = false;
    // Of the five devices, the first now has no ID and the second no location text. The count
    // query drops just the first and gives 4, while the filling scan drops both and gives 3, with
    // the third device in entry 0.
    host->listed[1].location_readable = false;
    count = 0;
    EXPECT_EQ(_ZelScanForDevices(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 4u);
    DEVICE_LOCATION five[5] = {};
    count = 5;
    EXPECT_EQ(_ZelScanForDevices(five, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    // Skips the 4 characters of "PCI\", which a location's instance ID does not carry.
    EXPECT_EQ(std::string(five[0].InstanceId), host->listed[2].instance_id.substr(4));

    // Both failures give status 1. Where there is a count, it must come back as 0, not as the 5
    // passed in.
    struct Case {
        const char *what;
        bool list_fails;
        bool null_count;
        STATUS_CODE status;
    } cases[] = {
        {"no device list", true, false, 1},
        {"null count", false, true, 1},
    };
    for (const Case &c : cases) {
        host->device_list_fails = c.list_fails;
        count = 5;
        EXPECT_EQ(_ZelScanForDevices(five, c.null_count ? nullptr : &count), c.status) << c.what;
        if (!c.null_count) {
            EXPECT_EQ(count, 0u) << c.what;
        }
    }
    host->device_list_fails = false;
    for (zkt::sim::ListedDevice &device : host->listed)
        device.location_readable = false;
    count = 5;
    // Every listed device is now without location text. Storing none is an error, not an empty
    // success.
    EXPECT_EQ(_ZelScanForDevices(five, &count), 1u) << "no device could be stored";
    EXPECT_EQ(count, 0u);
}

// The core lists devices by a count query and an array of that many
// locations it takes as filled: a device whose location text cannot be read
// is in neither, so no list carries a zeroed location (bus 0, 0/0, no tag).
TEST_F(WinntDiscoveryTest, DeviceWithoutLocationTextIsNeitherCountedNorListedByTheCore)
{
    // Entry 1 is changed below, and the list must still have devices on either side of it to show
    // that no gap is left.
    ASSERT_GE(host->listed.size(), 3u);
    const size_t listed = host->listed.size();
    host->listed[1].location_readable = false;
    u32 count = 0;
    EXPECT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, listed - 1);
    EXPECT_EQ(ZelGetDeviceCount(), listed - 1);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    EXPECT_EQ(count, listed - 1);
    // The array was sized by the count query, so one entry too many in that count would appear
    // here as a zeroed location without a tag.
    for (const DEVICE_LOCATION &location : locations) {
        EXPECT_EQ(location.Tag, ZEL_LOCATION_TAG) << "entry " << (&location - locations.data());
        EXPECT_STRNE(location.InstanceId, "");
    }
}

TEST(WinntLocationText, Parsed)
{
    // The numbers in the text are taken in order and the words are ignored. Four numbers mean
    // segment, bus, device and function; with fewer the segment is 0 and the list starts at the
    // bus. In "1 2 3 4 5" the fifth is ignored. Device and function keep 5 and 3 bits, so device
    // 40 becomes 8 and function 9 becomes 1.
    struct Case {
        const char *text;
        u8 segment, bus, device, function;
    } cases[] = {
        {"PCI bus 3, device 0, function 1", 0, 3, 0, 1},
        {"PCI segment 2, bus 131, device 31, function 7", 2, 131, 31, 7},
        {"PCI bus 4, device 5", 0, 4, 5, 0},
        {"", 0, 0, 0, 0},
        // Runs keep three digits; the rest of a longer run is passed over.
        {"PCI bus 12345, device 6, function 2", 0, 123, 6, 2},
        {"1 2 3 4 5", 1, 2, 3, 4},
        {"bus 9 device 40 function 9", 0, 9, 40 & 0x1F, 9 & 0x7},
    };
    for (const Case &c : cases) {
        DEVICE_LOCATION location = {};
        // Set beforehand to show that the parser writes its own fields and does not clear the
        // whole structure.
        location.Reserved = 0x5A;
        _ZelParseLocationInformation(c.text, &location);
        EXPECT_EQ(location.Segment, c.segment) << c.text;
        EXPECT_EQ(location.Bus, c.bus) << c.text;
        EXPECT_EQ(ZEL_LOCATION_DEVICE(location), c.device) << c.text;
        EXPECT_EQ(ZEL_LOCATION_FUNCTION(location), c.function) << c.text;
        EXPECT_EQ(location.Reserved, 0x5A) << "byte 2 is left as it was";
    }
}

TEST(WinntHexText, DigitsAndOthers)
{
    // The count fixes how many digits are shifted in. A character that is no hex digit counts as 0
    // but keeps its place, so 1G2F gives 0x102F. A text shorter than the count is padded with
    // zeros on the right: 12 with a count of 4 gives 0x1200. Longer text is cut, so 00021234 gives
    // 0x0002. Null gives 0.
    struct Case {
        const char *text;
        u32 count, value;
    } cases[] = {
        {"1G2F", 4, 0x102F}, {"abCD", 4, 0xABCD}, {"00021234", 4, 0x0002}, {"12", 4, 0x12 << 8}, {nullptr, 4, 0},
        // Digits shifted past the 32 bits of the value fall off it.
        {"123456789", 9, 0x23456789}, {"FFFFFFFF1", 9, 0xFFFFFFF1}, {"10000000000", 11, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(_ZelHexStringToValue(c.text, c.count), c.value) << (c.text ? c.text : "null");
}

TEST(WinntResourceList, Descriptors)
{
    // Windows numbers the descriptor types: 1 is a port, 2 an interrupt and 3 memory. In the
    // device record memory becomes type 2, while a port stays 1.
    auto memory = [](u64 start) { return ResourceDescriptor{3, start}; };
    const ResourceDescriptor port{1, 0xE000};
    const ResourceDescriptor first_interrupt{2, 0, 5, 17, 0x1};
    // The affinity is wider than the record's 32-bit field, so 0xF0000000F is expected as 0xF.
    const ResourceDescriptor second_interrupt{2, 0, 9, 33, 0xF0000000Full};
    const ResourceDescriptor other{6, 0x1234};
    // At most six port and memory resources are kept. Interrupts do not take up a slot but go to
    // fields of their own, where a later one overwrites an earlier one. Other types, such as 6,
    // are passed over.
    struct Case {
        const char *what;
        std::vector<std::vector<ResourceDescriptor>> list;
        std::vector<std::pair<u32, u64>> resources;
        u32 vector, level, affinity;
    } cases[] = {
        {"seven memory descriptors keep six",
         {{memory(0x1000), memory(0x2000), memory(0x3000), memory(0x4000), memory(0x5000), memory(0x6000),
           memory(0x7000)}},
         {{2, 0x1000}, {2, 0x2000}, {2, 0x3000}, {2, 0x4000}, {2, 0x5000}, {2, 0x6000}},
         0, 0, 0},
        {"of two interrupts the second wins", {{first_interrupt, memory(0x1000), second_interrupt}}, {{2, 0x1000}},
         33, 9, 0xF},
        {"two full descriptors both count", {{memory(0x1000), other}, {port, first_interrupt}},
         {{2, 0x1000}, {1, 0xE000}}, 17, 5, 1},
    };
    for (const Case &c : cases) {
        const std::vector<u8> bytes = ResourceListBytes(c.list);
        ZEL_DEVICE device;
        // A nonzero fill shows that the call sets the count, the interrupt fields and Reserved
        // itself, also when the list has no interrupt.
        memset(&device, 0x77, sizeof(device));
        ASSERT_EQ(_ZelFillResourcesFromResourceList(&device, bytes.data(), (u32)bytes.size()), ZEL_SUCCESS);
        ASSERT_EQ(device.ResourceCount, c.resources.size()) << c.what;
        for (size_t i = 0; i < c.resources.size(); i++) {
            EXPECT_EQ(device.Resources[i].Type, c.resources[i].first) << c.what << " " << i;
            EXPECT_EQ(device.Resources[i].Address, c.resources[i].second) << c.what << " " << i;
        }
        EXPECT_EQ(device.InterruptVector, c.vector) << c.what;
        EXPECT_EQ(device.InterruptLine, c.vector) << c.what;
        EXPECT_EQ(device.InterruptLevel, c.level) << c.what;
        EXPECT_EQ(device.InterruptAffinity, c.affinity) << c.what;
        // Set when the list held an interrupt, despite what the field's name suggests.
        EXPECT_EQ(device.FromConfigSpace, c.vector ? 1 : 0) << c.what;
        EXPECT_EQ(device.Reserved, 0u) << c.what;
    }

    // A list that claims more descriptors than its value holds is read up
    // to the value's end.
    std::vector<u8> bytes = ResourceListBytes({{memory(0x1000), memory(0x2000)}});
    const u32 claimed = 40;
    // The number of partial descriptors stands at byte 16: 4 bytes for the list's own count, then
    // 12 of the full descriptor's header.
    memcpy(bytes.data() + 4 + 12, &claimed, 4);
    // Cutting off 4 bytes leaves the second descriptor incomplete, so just the first may be
    // counted, whatever the claimed 40 says.
    bytes.resize(bytes.size() - 4);
    ZEL_DEVICE device = {};
    _ZelFillResourcesFromResourceList(&device, bytes.data(), (u32)bytes.size());
    EXPECT_EQ(device.ResourceCount, 1u);
}

TEST(WinntResourceList, Matching)
{
    ZEL_DEVICE a = {}, b = {};
    a.InterruptVector = 3;
    b.InterruptVector = 9;
    // With no resources on either side the interrupt vectors are not compared, so 3 and 9 still
    // match.
    EXPECT_TRUE(_ZelDoResourcesMatch(&a, &b)) << "no port or memory resources: whatever the interrupts";
    a.ResourceCount = b.ResourceCount = 2;
    a.Resources[0] = {2, 0x1000};
    a.Resources[1] = {1, 0xE000};
    // The same two resources in reverse order. Once there are resources the vectors must be equal
    // as well, so the first comparison still fails.
    b.Resources[0] = {1, 0xE000};
    b.Resources[1] = {2, 0x1000};
    EXPECT_FALSE(_ZelDoResourcesMatch(&a, &b)) << "the interrupt vectors differ";
    b.InterruptVector = 3;
    EXPECT_TRUE(_ZelDoResourcesMatch(&a, &b)) << "in any order";
    b.Resources[1].Address = 0x2000;
    EXPECT_FALSE(_ZelDoResourcesMatch(&a, &b));
    b.ResourceCount = 1;
    EXPECT_FALSE(_ZelDoResourcesMatch(&a, &b));
    // A record has room for six resources. A count above that must be refused before the entries
    // are compared, as reading a seventh would run past the array.
    a.ResourceCount = b.ResourceCount = 7;
    EXPECT_FALSE(_ZelDoResourcesMatch(&a, &b)) << "more than six";
}

TEST_F(WinntDiscoveryTest, RecordOfEverySeededFunction)
{
    for (zkt::sim::SimFunction *function : sim().machine.Present()) {
        SCOPED_TRACE(function->address().ToString());
        DEVICE_LOCATION location = LocationOf(*function);
        // LocationOf supplies the bus address; the instance ID added here is what leads to the
        // registry key.
        snprintf(location.InstanceId, sizeof(location.InstanceId), "%s", WindowsStandIn::InstanceIdOf(*function).c_str());
        ZEL_DEVICE device;
        ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
        EXPECT_EQ(device.VendorId, function->ConfigRead(0, 2));
        EXPECT_EQ(device.DeviceId, function->ConfigRead(2, 2));
        EXPECT_EQ(device.SubsystemVendorId, function->ConfigRead(0x2C, 2));
        EXPECT_EQ(device.SubsystemId, function->ConfigRead(0x2E, 2));
        EXPECT_EQ(device.RevisionId, function->ConfigRead(8, 1));
        EXPECT_EQ(device.BaseClass, function->ConfigRead(0xB, 1));
        EXPECT_EQ(device.SubClass, function->ConfigRead(0xA, 1));
        EXPECT_EQ(device.AllocatedConfiguration, function->os_driver().empty() ? 0 : 1);
        // Counts the BARs in use. The record's resources are packed: with BARs 0 and 2 in use, BAR
        // 2 is expected in Resources[1].
        u32 bars = 0;
        for (int index = 0; index < 6; index++)
            if (function->bar(index).kind != zkt::sim::BarKind::None) {
                EXPECT_EQ(device.Resources[bars++].Address, function->BarAddress(index)) << index;
            }
        EXPECT_EQ(device.ResourceCount, bars);
        // The whole location is compared byte by byte, so the record must carry the caller's
        // location unchanged.
        EXPECT_EQ(memcmp(&device.Location, &location, sizeof(location)), 0);
    }
}

TEST_F(WinntDiscoveryTest, RecordsFromTheRegistry)
{
    const DEVICE_LOCATION location = Add(*host, {kOwnId});
    // The literal ends in an explicit zero and the compiler adds another, which gives the double
    // zero that closes a multi-string. sizeof counts both.
    const char ids[] = "PCI\\VEN_8086&DEV_1533\0PCI\\VEN_8086&CC_020000\0PCI\\CC_0200\0";
    Write(kOwnId, "", "CompatibleIDs", MultiText(ids, sizeof(ids)));

    // An allocated configuration above 1,024 bytes: 60 descriptors of a type
    // the fill passes over, then the memory and port ones.
    std::vector<ResourceDescriptor> big(60, ResourceDescriptor{5, 0});
    // Placed behind the 60 fillers, so a read that stopped at 1,024 bytes would miss these two.
    big.push_back({3, 0xF7E00000});
    big.push_back({1, 0xD000});
    const std::vector<u8> alloc = ResourceListBytes({big});
    ASSERT_GT(alloc.size(), 1024u);
    Write(kOwnId, "Control", "AllocConfig", alloc);
    // The boot configuration has a different address, which tells the two sources apart: the
    // allocated one is preferred while it exists.
    Write(kOwnId, "LogConf", "BootConfig", ResourceListBytes({{{3, 0xAAAA0000}}}));

    ZEL_DEVICE device;
    ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.VendorId, 0x8086);
    EXPECT_EQ(device.DeviceId, 0x1533);
    EXPECT_EQ(device.SubsystemId, 0x0002) << "the first four digits are the subsystem ID";
    EXPECT_EQ(device.SubsystemVendorId, 0x1234);
    EXPECT_EQ(device.RevisionId, 0x03);
    EXPECT_EQ(device.BaseClass, 0x02u);
    EXPECT_EQ(device.SubClass, 0x00);
    EXPECT_EQ(device.AllocatedConfiguration, 1);
    ASSERT_EQ(device.ResourceCount, 2u) << "read on the second try";
    EXPECT_EQ(device.Resources[0].Address, 0xF7E00000u);
    EXPECT_EQ(device.Resources[1].Type, ZEL_RESOURCE_IO);

    // Boot configuration alone: flag 0.
    zkt::sim::DeleteRegistryTree(std::string(WindowsStandIn::kEnumPci) + kOwnId + "\\Control");
    // With the Control key gone, the record falls back to the boot configuration and its single
    // memory range.
    ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.AllocatedConfiguration, 0);
    ASSERT_EQ(device.ResourceCount, 1u);
    EXPECT_EQ(device.Resources[0].Address, 0xAAAA0000u);

    // A compatible-ID value over 256 bytes leaves the class code 0.
    std::string longer(300, 'x');
    // The class text is present, but the value is 308 bytes with its terminator: 300 of filler, 7
    // for CC_0280 and the zero. The class code must then stay 0 instead of coming from a partial
    // read.
    longer += "CC_0280";
    Write(kOwnId, "", "CompatibleIDs", MultiText(longer.c_str(), longer.size() + 1));
    ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.BaseClass, 0u);

    // A key under neither path: tag and IDs only.
    DEVICE_LOCATION missing = location;
    // The IDs can still be taken from the instance ID text itself, which is why the record has a
    // device ID although the call fails. The location is not copied on this path.
    snprintf(missing.InstanceId, sizeof(missing.InstanceId), "VEN_8086&DEV_10D3&SUBSYS_00008086&REV_00\\none");
    EXPECT_EQ(ZelGetDeviceInformation(missing, &device), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(device.Tag, ZEL_DEVICE_TAG);
    EXPECT_EQ(device.DeviceId, 0x10D3);
    EXPECT_EQ(device.ResourceCount, 0u);
    EXPECT_EQ(device.Location.Tag, 0u);
}

TEST_F(WinntDiscoveryTest, NoResourcesInTheRegistryFallBackToConfigurationSpace)
{
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    const std::string id = WindowsStandIn::InstanceIdOf(*gigabit);
    const std::string key = std::string(WindowsStandIn::kEnumPci) + id;
    DEVICE_LOCATION location = LocationOf(*gigabit);
    snprintf(location.InstanceId, sizeof(location.InstanceId), "%s", id.c_str());
    ZEL_DEVICE device;
    // The resource buffer cannot be allocated: configuration space as well.
    {
        // The shortage lasts until the end of this block, so the registry reads after it can
        // allocate again.
        zkt::sim::HeapShortage shortage(1024);
        ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
        // Makes sure that an allocation really was refused; without this the block could pass
        // without having tested the fallback.
        EXPECT_GT(shortage.refused(), 0u);
        EXPECT_EQ(device.AllocatedConfiguration, 0);
        // Offset 0x3C of configuration space is the interrupt line register, so this value shows
        // where the record came from.
        EXPECT_EQ(device.InterruptLine, gigabit->ConfigRead(0x3C, 1));
        EXPECT_EQ(device.Resources[0].Address, gigabit->BarAddress(0));
    }
    // Both sources have to go: with just Control removed, the boot configuration would be used.
    zkt::sim::DeleteRegistryTree(key + "\\Control");
    zkt::sim::DeleteRegistryTree(key + "\\LogConf");
    ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.AllocatedConfiguration, 0);
    EXPECT_EQ(device.InterruptLine, gigabit->ConfigRead(0x3C, 1));
    ASSERT_GE(device.ResourceCount, 1u);
    EXPECT_EQ(device.Resources[0].Address, gigabit->BarAddress(0));
    EXPECT_EQ(device.Location.Tag, 0u) << "the location is the caller's";

    // Nothing answers at the location: the IDs stay, no resources.
    DEVICE_LOCATION nowhere = location;
    // The registry key is still found through the instance ID, but configuration space is read by
    // bus address, and nothing answers on bus 0xEE. The call still succeeds, with the IDs from the
    // registry side and no resources.
    nowhere.Bus = 0xEE;
    ASSERT_EQ(ZelGetDeviceInformation(nowhere, &device), ZEL_SUCCESS);
    EXPECT_EQ(device.ResourceCount, 0u);
    EXPECT_EQ(device.VendorId, gigabit->ConfigRead(0, 2));
}

TEST_F(WinntDiscoveryTest, TranslatedResourcesReplaceRawOnesWhenTheMapDiffers)
{
    EXPECT_EQ(_ZelIsSystemUsingTranslatedResources(), 0) << "the seeded map translates nothing";
    const DEVICE_LOCATION location = Add(*host, {kOwnId});
    // The device's own key gets the raw list alone. The translated values, with another address
    // and another vector, can only come from the resource map.
    const std::vector<u8> raw = ResourceListBytes({{{3, 0xF0000000}, {2, 0, 4, 11, 1}}});
    Write(kOwnId, "Control", "AllocConfig", raw);
    const std::string name = "\\Device\\NTPNP_PCI9999";
    // Raw and translated entries of the map come in pairs that share a name and differ in the
    // suffix. One pair whose contents differ is enough for the system to count as translating.
    ASSERT_TRUE(zkt::sim::WriteRegistryValue(WindowsStandIn::kResourceMap, name + ".Raw", raw, 8));
    ASSERT_TRUE(zkt::sim::WriteRegistryValue(WindowsStandIn::kResourceMap, name + ".Translated",
                                             ResourceListBytes({{{3, 0x1F0000000ull}, {2, 0, 6, 0x91, 0xF}}}), 8));
    host->SeededMapValue(name + ".Raw");
    host->SeededMapValue(name + ".Translated");
    EXPECT_EQ(_ZelIsSystemUsingTranslatedResources(), 1);
    // The layer's start takes the answer once.
    ZelExitOs();
    // Restarted because the global flag is set when the layer starts; the map was changed after
    // the fixture's own start.
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    EXPECT_EQ(Global_ZelUseTranslatedResources, 1);

    struct Case {
        u8 translated;
        u64 address;
        u32 vector;
    } cases[] = {{0, 0xF0000000, 11}, {1, 0x1F0000000ull, 0x91}};
    for (const Case &c : cases) {
        // The flag is forced for each case, so the same registry contents are read both ways
        // without another restart.
        Global_ZelUseTranslatedResources = c.translated;
        ZEL_DEVICE device;
        ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
        ASSERT_EQ(device.ResourceCount, 1u);
        EXPECT_EQ(device.Resources[0].Address, c.address) << (int)c.translated;
        EXPECT_EQ(device.InterruptVector, c.vector) << (int)c.translated;
    }
    // A process-wide flag, cleared so that it does not carry over into what runs next.
    Global_ZelUseTranslatedResources = 0;
}

TEST(WinntHeaderImage, FromRecord)
{
    ZEL_DEVICE device = {};
    device.Tag = ZEL_DEVICE_TAG;
    device.VendorId = 0x8086;
    device.DeviceId = 0x1533;
    device.RevisionId = 3;
    device.BaseClass = 0x02;
    device.SubClass = 0x00;
    device.SubsystemVendorId = 0x8086;
    device.SubsystemId = 0x0001;
    device.FromConfigSpace = 1;
    // Wider than the header's one-byte register: 0x10B is expected as 0x0B.
    device.InterruptLine = 0x10B;
    device.ResourceCount = 2;
    // An address above 4 GB takes two slots. 0x3F0E0000000 splits into the low half 0xE0000000,
    // with 4 added as the mark of a 64-bit memory BAR, and the high half 0x3F0. The port range
    // therefore lands in slot 2, as 0xE000 with bit 0 set for I/O space.
    device.Resources[0] = {ZEL_RESOURCE_MEMORY, 0x3F0E0000000ull};
    device.Resources[1] = {ZEL_RESOURCE_IO, 0xE000};
    PCI_DEVICE image;
    // The fill shows that unused BAR slots are written as 0 rather than left alone.
    memset(&image, 0xCC, sizeof(image));
    ASSERT_EQ(ZelGetPciDeviceFromZelDevice(&device, &image), ZEL_SUCCESS);
    const u32 expected_bars[6] = {0xE0000004u, 0x3F0u, 0xE001u, 0, 0, 0};
    for (int slot = 0; slot < 6; slot++)
        EXPECT_EQ(image.BaseAddresses[slot], expected_bars[slot]) << slot;
    // I/O space, memory space and bus master, bits 0 to 2; the first two are there because the
    // record has a resource of each kind.
    EXPECT_EQ(image.Command, 0x7);
    EXPECT_EQ(image.InterruptLine, 0x0B);
    EXPECT_EQ(image.VendorId, 0x8086);
    EXPECT_EQ(image.BaseClass, 0x02);

    // Written for the PCI lister, which the native test after this one runs.
    std::ofstream out("winnt_record_dump.txt");
    // The image covers just the header, so the rest of the 256 bytes of configuration space is
    // dumped as zeros.
    u8 bytes[256] = {};
    memcpy(bytes, &image, sizeof(image));
    zkt::sim::PciAddress at;
    at.bus = 5;
    out << zkt::sim::FormatConfigDump(at, "device", bytes, sizeof(bytes));

    ZEL_DEVICE empty = {};
    empty.Tag = ZEL_DEVICE_TAG;
    // The same image is used again with the previous contents still in it, so the call must clear
    // the old BARs and interrupt line.
    ASSERT_EQ(ZelGetPciDeviceFromZelDevice(&empty, &image), ZEL_SUCCESS);
    for (int slot = 0; slot < 6; slot++)
        EXPECT_EQ(image.BaseAddresses[slot], 0u) << slot;
    EXPECT_EQ(image.Command, 0x4) << "bus master alone";
    EXPECT_EQ(image.InterruptLine, 0);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// Wine's own device manager over the seeded keys: wine keeps its list of
// present devices apart from the registry's enumeration tree, so the seeded
// functions are not listed (the stand-in lists them); what wine does list
// has no location text and is not stored.
TEST_F(WinntDiscoveryTest, RealDeviceManagerOverTheSeededKeys)
{
    zel::winnt::SetDeviceManager(nullptr);
    u32 count = 0;
    const STATUS_CODE status = _ZelScanForDevices(nullptr, &count);
    // One entry more than counted, so the array is never empty and the second call is a filling
    // scan even when the count is 0.
    std::vector<DEVICE_LOCATION> locations(count + 1);
    u32 capacity = count + 1;
    const STATUS_CODE filled = _ZelScanForDevices(locations.data(), &capacity);
    zel::winnt::SetDeviceManager(host);
    RecordProperty("real_count", (int)count);
    RecordProperty("real_stored", (int)capacity);
    // What the system lists is not under the test's control, so either outcome is accepted:
    // nothing found, or a count without an array.
    EXPECT_TRUE(status == 1 || status == ZEL_NOT_ENOUGH_SPACE);
    EXPECT_LT(count, sim().machine.Present().size()) << "the seeded functions are not present to wine";
    EXPECT_TRUE(filled == 1 || filled == ZEL_SUCCESS);
    // The count query includes devices whose location text cannot be read and the filling scan
    // leaves them out, so fewer may be stored than were counted.
    EXPECT_LE(capacity, count);
}

} // namespace
} // namespace zkt::test
