// Module 0's entries on the simulated host: which devices it claims, the
// MAC type codes, branding names, virtual-function locations and the open;
// and the device-ID table checked against the counts and codes of the family
// tables, typed here by hand.
#include <string.h>

#include <map>

#include "gbe_test_support.h"

namespace zkt::test {
namespace {

// Per shared-code MAC type: how many device IDs map to it and its module-0 code.
struct TypeRow {
    u32 type;
    u32 ids;
    // Types may share a code: types 5 to 8 all give 8, and types 33 and 38 both give 67. The code
    // therefore cannot be turned back into a type.
    u32 code;
};
// The types run from 1 to 38 without a gap and the rows stand in that order, because the test
// below finds the row of a type as kTypes[type - 1]. A row added or moved out of order would
// compare a device with another type's code.
const TypeRow kTypes[] = {
    {1, 1, 1},   {2, 2, 3},   {3, 4, 6},   {4, 5, 7},   {5, 2, 8},   {6, 3, 8},   {7, 3, 8},   {8, 7, 8},
    {9, 3, 11},  {10, 4, 11}, {11, 2, 13}, {12, 1, 13}, {13, 12, 20}, {14, 4, 20}, {15, 3, 30}, {16, 3, 31},
    {17, 1, 31}, {18, 4, 40}, {19, 8, 50}, {20, 12, 51}, {21, 6, 52}, {22, 6, 53}, {23, 2, 54}, {24, 8, 55},
    {25, 11, 57}, {26, 12, 58}, {27, 7, 59}, {28, 5, 60}, {29, 7, 61}, {30, 9, 62}, {31, 13, 64}, {32, 8, 65},
    {33, 4, 67}, {34, 11, 68}, {35, 3, 69}, {36, 9, 70}, {37, 2, 63}, {38, 2, 67},
};

// Value initialisation leaves the other header fields at 0, so the vendor and device IDs are all
// that a lookup can go by in these tests.
PCI_DEVICE Header(u16 vendor, u16 device)
{
    PCI_DEVICE header = {};
    header.VendorId = vendor;
    header.DeviceId = device;
    return header;
}

// Translates the whole ID table and tallies the types it lands on. An ID entered under a wrong
// type in the table would still agree with row.mac_type below; the hand-typed counts are what
// catch it.
TEST(Module0Identity, EveryDeviceIdMapsToItsTypeAndCode)
{
    std::map<u32, u32> counts;
    for (const zel::gbe::DeviceIdRow &row : zel::gbe::kDeviceIds) {
        // A fresh structure for each row, so a type left by the row before cannot pass for an
        // answer.
        tavo_hw hw = {};
        const PCI_DEVICE header = Header(zel::gbe::kVendorId, row.device_id);
        const u32 code = _ZelKzq6xGetMacIdFromPci(&header, &hw);
        counts[hw.mac.type]++;
        // These bounds are fatal checks because the type becomes an index: 0 would read before
        // kTypes and 39 past its end. Type 29, for example, reads kTypes[28] and expects code 61.
        ASSERT_GE(hw.mac.type, 1u);
        ASSERT_LE(hw.mac.type, 38u);
        EXPECT_EQ(code, kTypes[hw.mac.type - 1].code) << std::hex << row.device_id;
        EXPECT_EQ(hw.mac.type, row.mac_type);
    }
    u32 total = 0;
    for (const TypeRow &type : kTypes) {
        // The map gives 0 for a type that no ID reached, so a missing type fails here instead of
        // being passed over.
        EXPECT_EQ(counts[type.type], type.ids) << "MAC type " << type.type;
        total += type.ids;
    }
    // The tallied types were all held to 1 to 38, so once the counts agree this sum is also the
    // number of rows in the ID table.
    EXPECT_EQ(total, 209u);
}

TEST(Module0Identity, TheDeviceCheckWantsTheMakersVendorAndAKnownDevice)
{
    struct Case {
        const char *name;
        u16 vendor;
        u16 device;
        u8 claimed;
        u32 code;
    };
    // The claim depends on vendor and device, the code on the device ID alone: 0x12D0 under a
    // foreign vendor is not claimed and still translates to 61. A code other than 0 is therefore
    // no proof that the device belongs to this module.
    const Case cases[] = {
        {"a ZV15", zel::gbe::kVendorId, 0x12D0, 1, 61},
        {"a JQ63", zel::gbe::kVendorId, 0x1340, 1, 70},
        {"another vendor's device with a gigabit ID", 0x2B2B, 0x12D0, 0, 61},
        {"the maker's placeholder function", zel::gbe::kVendorId, 0x0F01, 0, 0},
        {"the maker's device the shared code does not know", zel::gbe::kVendorId, 0x1FFF, 0, 0},
        {"a retired ID read as its successor (ZQ65 rev 2)", zel::gbe::kVendorId, 0x10F0, 1, 8},
        {"a retired ID read as its successor (ZV16)", zel::gbe::kVendorId, 0x10F1, 1, 62},
    };
    for (const Case &c : cases) {
        const PCI_DEVICE header = Header(c.vendor, c.device);
        EXPECT_EQ(ZelIsQel1000Device(&header), c.claimed) << c.name;
        // The shared-code structure is optional; without it the code is still returned.
        EXPECT_EQ(_ZelKzq6xGetMacIdFromPci(&header, nullptr), c.code) << c.name;
        VENDOR_INFORMATION ids = {c.vendor, c.device, 0, 0, 0};
        EXPECT_EQ(_ZelIsSupportedDeviceModule0FromVendorInfo(&ids), c.claimed) << c.name;
    }
    EXPECT_EQ(ZelIsQel1000Device(nullptr), 0);
    EXPECT_EQ(_ZelIsSupportedDeviceModule0FromVendorInfo(nullptr), 0);
}

TEST(Module0Identity, BrandingByVendorInformation)
{
    char name[64];
    // The length goes in as the size of the buffer and comes back as the length of the name
    // without its terminator. It has to be set again before each call, or the next name would be
    // measured against the last one's length.
    u32 length = sizeof(name);
    VENDOR_INFORMATION ids = {zel::gbe::kVendorId, zel::gbe::kDefaultDeviceId, zel::gbe::kVendorId,
                              zel::gbe::kDefaultSubsystemId, 1};
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0FromVendorInfo(&ids, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter") << "the board's own row comes first";
    EXPECT_EQ(length, strlen(name));

    ids.SubsystemId = 0x0077;
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0FromVendorInfo(&ids, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit Server Adapter") << "other boards get the device's name";

    // A row that names one revision only.
    VENDOR_INFORMATION zv16 = {zel::gbe::kVendorId, 0x12E1, zel::gbe::kVendorId, 0x0010, 1};
    length = sizeof(name);
    _ZelGetDeviceBrandingStringModule0FromVendorInfo(&zv16, name, &length);
    EXPECT_STREQ(name, "ZV16 Gigabit EF Server Adapter");
    // With revision 2 the row for revision 1 no longer matches and the name falls back to the
    // device's general one.
    zv16.RevisionId = 2;
    length = sizeof(name);
    _ZelGetDeviceBrandingStringModule0FromVendorInfo(&zv16, name, &length);
    EXPECT_STREQ(name, "ZV16 Gigabit Server Adapter");

    VENDOR_INFORMATION unknown = {zel::gbe::kVendorId, 0x1FFF, 0, 0, 0};
    length = sizeof(name);
    // An unknown device is not an error here: the call succeeds and hands out a stock name.
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0FromVendorInfo(&unknown, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "Unknown Device");
    EXPECT_EQ(length, 14u);

    // A buffer exactly as long as the name: cut by one, status "not enough space".
    char exact[14];
    length = sizeof(exact);
    // The fill makes a missing terminator visible, since no zero byte is in the buffer before the
    // call.
    memset(exact, 'x', sizeof(exact));
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0FromVendorInfo(&unknown, exact, &length), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(exact, "Unknown Devic");
    // The 14 characters need 15 bytes with the terminator, so 13 are kept. The length still
    // reports the full 14, from which a caller can work out the buffer it needs.
    EXPECT_EQ(length, 14u);

    length = 0;
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0FromVendorInfo(&unknown, exact, &length), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0FromVendorInfo(nullptr, exact, &length), ZEL_INVALID_PARAMETER);
}

TEST(Module0Identity, FixedAnswers)
{
    EXPECT_EQ(_ZelIsActiveModule0(), 1);
    EXPECT_EQ(_ZelGetValidityCodeModule0(), Global_DeviceValidityTable[0]);
    EXPECT_EQ(_ZelModuleScanForVirtualDevicesModule0(nullptr), ZEL_SUCCESS);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule0(nullptr), 0);
}

// The module's own entries on the built-in host.
class Module0OnTheHost : public SimulatedOsTest {
protected:
    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        // A fatal failure during set-up makes the test framework skip the test body, so no test
        // runs on a host that did not start.
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    }
};

TEST_F(Module0OnTheHost, ClaimsTheGigabitPortAndNothingElse)
{
    u32 count = 0;
    // The scan is called twice: without an array it gives the number of devices, which sizes the
    // vector that the second call fills.
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
    u32 claimed = 0;
    for (const DEVICE_LOCATION &location : locations) {
        // The default machine's gigabit ports: 01:00.2 (ZV15), 02:00.0 (JQ80), 02:00.1 (JQ40) and
        // the chipset LAN 0001:00:19.0.
        const bool chipset = location.Segment == 1;
        const bool zv15 = location.Bus == 1 && ZEL_LOCATION_FUNCTION(location) == 2;
        const bool later = location.Bus == 2;
        const bool gigabit = chipset || zv15 || later;
        EXPECT_EQ(_ZelIsSupportedDeviceModule0(&location), gigabit ? 1 : 0) << (int)location.Bus;
        // Starts at a value no expectation uses, so the 0 expected for a foreign device must have
        // been written by the call.
        u64 code = 7;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule0(&location, &code), ZEL_SUCCESS);
        const u64 expected = chipset ? ZEL_MAC_TYPE_CODE(0, 57)
                             : zv15  ? ZEL_MAC_TYPE_CODE(0, 61)
                             : later ? ZEL_MAC_TYPE_CODE(0, ZEL_LOCATION_FUNCTION(location) == 0 ? 65 : 68)
                                     : 0u;
        EXPECT_EQ(code, expected) << "the header read succeeds, the code says no";
        claimed += gigabit ? 1 : 0;
    }
    // The loop judges just the locations the scan returned; this total catches a gigabit port that
    // the scan left out.
    EXPECT_EQ(claimed, 4u);

    const DEVICE_LOCATION port = Location(1, 0, 2);
    // Starts at -1 so that module number 0 is seen to come from the call.
    s32 module = -1;
    EXPECT_EQ(ZelDoesAnyModuleSupportDevice(&port, &module), 1);
    EXPECT_EQ(module, 0);
    EXPECT_EQ(ZelModuleGetMacTypeFromPci(&port), ZEL_MAC_TYPE_CODE(0, 61));

    // A tagged location is read through the device record.
    DEVICE_LOCATION tagged = port;
    tagged.Tag = ZEL_LOCATION_TAG;
    EXPECT_EQ(_ZelIsSupportedDeviceModule0(&tagged), 1);
    EXPECT_EQ(_ZelIsSupportedDeviceModule0(nullptr), 0);
    u64 code = 5;
    // A null location gets an error status here, while the support check above answers it with a
    // plain 0.
    EXPECT_EQ(_ZelGetMacTypeFromPciModule0(nullptr, &code), ZEL_INVALID_PARAMETER);
}

TEST_F(Module0OnTheHost, BrandingByLocation)
{
    char name[64];
    u32 length = sizeof(name);
    const DEVICE_LOCATION port = Location(1, 0, 2);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0(&port, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");
    length = sizeof(name);
    EXPECT_EQ(ZelModuleGetDeviceBrandingString(&port, name, &length, 0), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");
    const DEVICE_LOCATION placeholder = Location(1, 0, 0);
    length = sizeof(name);
    // By location the module first has to claim the device, so a foreign one is refused. The
    // lookup by vendor information above gives an unknown device a stock name instead.
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule0(&placeholder, name, &length), ZEL_WRONG_MODULE_FOR_DEVICE);
}

TEST_F(Module0OnTheHost, VirtualFunctionLocationsAreClaimedByTheirModuleNumberAlone)
{
    // A location with no device behind it: no configuration space is read.
    DEVICE_LOCATION vf = Location(9, 3, 1);
    vf.Tag = ZEL_LOCATION_TAG;
    vf.VirtualFunction = 1;
    vf.ModuleNumber = 0;
    // An unchanged request count shows that the answer came from the location record without
    // asking the driver.
    const u64 before = sim().driver.request_count();
    EXPECT_EQ(_ZelIsSupportedDeviceModule0(&vf), 1);
    EXPECT_EQ(sim().driver.request_count(), before);
    EXPECT_EQ(_ZelKzq6xVirtIsVirtualDevice(&vf), 1);
    vf.ModuleNumber = 3;
    EXPECT_EQ(_ZelIsSupportedDeviceModule0(&vf), 0);
    // VirtualFunction is still 1 at this point; clearing the tag alone ends its effect.
    vf.Tag = 0;
    EXPECT_EQ(_ZelKzq6xVirtIsVirtualDevice(&vf), 0) << "the mark counts only on a full location record";
}

TEST_F(Module0OnTheHost, OpenGoesToTheGigabitOpenOnlyForClaimedDevices)
{
    ADAPTER_HANDLE handle = nullptr;
    // This calls the module's own entry directly, so the refusal comes from the module and not
    // from the search for a module that fits.
    EXPECT_EQ(_ZelInitializeAdapterModule0(Location(1, 0, 0), nullptr, &handle, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
    // A claimed device is opened by the gigabit open; its release leaves nothing open.
    ASSERT_EQ(ZelInitializeAdapter(Location(1, 0, 2), nullptr, &handle, 0), ZEL_SUCCESS);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    // The global adapter table must be empty again, which shows that the release gave its slot
    // back.
    for (ADAPTER_HANDLE open : Global_ZelAdapters)
        EXPECT_EQ(open, nullptr);
}

} // namespace
} // namespace zkt::test
