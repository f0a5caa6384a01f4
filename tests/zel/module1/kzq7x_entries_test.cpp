// Module 1 recognises, names and types 100-megabit devices: the claim and
// MAC-type matrix over stand-alone, hub-integrated and Sidrel parts and
// another vendor's device, the MAC type of a device missing from the device
// table, and the branding copy at the buffer's edge.
#include <cstring>

#include "kzq7x_test_support.h"
#include "module_table.h"

namespace {

using zkt::test::Kzq7xHostTest;
using zkt::test::kKzq7xVendor;

using Kzq7xEntries = Kzq7xHostTest;

TEST_F(Kzq7xEntries, ClaimAndMacTypeMatrix)
{
    struct Case {
        u8 device;
        bool claimed;
        u64 pci_type;    // from the PCI header
        u64 opened_type; // after the opening's Sidrel test
    } cases[] = {
        {0, true, 0x10008, 0x10008}, // stand-alone, revision 8
        {1, true, 0x10011, 0x10011}, // hub-integrated, revision 3
        {2, true, 0x10008, 0x1000F}, // second Sidrel identifier
        {8, true, 0x10007, 0x1000E}, // first Sidrel identifier
        {3, false, 0x10008, 0},      // the family's device ID under another vendor
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        const DEVICE_LOCATION location = At(c.device);
        EXPECT_EQ(_ZelIsSupportedDeviceModule1(&location), c.claimed ? 1 : 0);
        u64 type = 1;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule1(&location, &type), ZEL_SUCCESS);
        // The MAC-type rule reads the device table, which has no vendor column.
        EXPECT_EQ(type, c.pci_type);
        s32 module = -1;
        EXPECT_EQ(ZelDoesAnyModuleSupportDevice(&location, &module), c.claimed ? 1 : 0);
        if (!c.claimed) {
            ADAPTER_HANDLE handle = nullptr;
            EXPECT_EQ(_ZelInitializeAdapterModule1(location, nullptr, &handle, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
            char name[8] = "keep";
            u32 length = sizeof(name);
            EXPECT_EQ(_ZelGetDeviceBrandingStringModule1(&location, name, &length), ZEL_WRONG_MODULE_FOR_DEVICE);
            EXPECT_STREQ(name, "keep");
            continue;
        }
        EXPECT_EQ(module, 1);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetMacType(handle_), (u32)c.opened_type);
        EXPECT_EQ(ZelGetAdapterFamily(handle_), 1u);
        Release();
    }
    VENDOR_INFORMATION ids = {kKzq7xVendor, 0x7A86, 0, 0, 0};
    EXPECT_EQ(_ZelIsSupportedDeviceModule1FromVendorInfo(&ids), 1);
    ids.VendorId = 0x8086;
    EXPECT_EQ(_ZelIsSupportedDeviceModule1FromVendorInfo(&ids), 0);
    ids = {kKzq7xVendor, 0x7A87, 0, 0, 0};
    EXPECT_EQ(_ZelIsSupportedDeviceModule1FromVendorInfo(&ids), 0);
    EXPECT_EQ(_ZelGetValidityCodeModule1(), Global_DeviceValidityTable[1]);
    const DEVICE_LOCATION location = At(0);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule1(&location), 0);
}

TEST_F(Kzq7xEntries, BrandingAtTheBufferEdge)
{
    const DEVICE_LOCATION location = At(0);
    u32 length = 0;
    const std::string expected = "KZQ7x 10/100 Desktop Adapter";
    char name[64];
    memset(name, 'x', sizeof(name));
    length = 0;
    const VENDOR_INFORMATION ids = {kKzq7xVendor, 0x7A21, kKzq7xVendor, 0x0001, 0x08};
    // A length of 0 writes nothing and tells the needed length.
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule1FromVendorInfo(&ids, name, &length), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(name[0], 'x');
    struct Case {
        u32 room;
        STATUS_CODE status;
        std::string text;
    } cases[] = {
        {(u32)expected.size(), ZEL_NOT_ENOUGH_SPACE, expected.substr(0, expected.size() - 1)},
        {(u32)expected.size() + 1, ZEL_SUCCESS, expected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        memset(name, 'x', sizeof(name));
        length = c.room;
        EXPECT_EQ(_ZelGetDeviceBrandingStringModule1FromVendorInfo(&ids, name, &length), c.status);
        EXPECT_EQ(length, expected.size());
        EXPECT_EQ(std::string(name), c.text);
        EXPECT_EQ(name[c.room], 'x') << "written past the buffer";
    }
    // The location form names the board the same way; an unknown board of a
    // family device falls to its device's row, another device to none.
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule1(&location, name, &length), ZEL_SUCCESS);
    EXPECT_EQ(std::string(name), expected);
    const VENDOR_INFORMATION other_board = {kKzq7xVendor, 0x7A55, 0x1234, 0x5678, 0x03};
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule1FromVendorInfo(&other_board, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "Hub G4 10/100 Network Connection");
    const VENDOR_INFORMATION unknown = {0x8086, 0x7A21, 0, 0, 0};
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule1FromVendorInfo(&unknown, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "Unknown Device");
    EXPECT_EQ(length, 14u);
}

// A device of the family's vendor that the device table does not hold: the
// MAC-type entry has no hub generation for it and answers the stand-alone
// code with its revision, while the module claims and opens nothing.
class Kzq7xUnlisted : public Kzq7xHostTest {
protected:
    void SetUp() override
    {
        StartHostFromText(zkt::test::Kzq7xTestTopology() +
                          zkt::test::Kzq7xFunctionText({12, kKzq7xVendor, 0x7A87, 0x0001, 0x05, ""}));
    }
};

TEST_F(Kzq7xUnlisted, MacTypeOfADeviceMissingFromTheTableCarriesItsRevision)
{
    const DEVICE_LOCATION location = At(12);
    u64 type = 1;
    EXPECT_EQ(_ZelGetMacTypeFromPciModule1(&location, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 0x10005u);
    EXPECT_EQ(_ZelIsSupportedDeviceModule1(&location), 0);
    ADAPTER_HANDLE handle = nullptr;
    EXPECT_EQ(_ZelInitializeAdapterModule1(location, nullptr, &handle, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
}

TEST(Kzq7xTables, DeviceTableShape)
{
    // Five stand-alone rows, then 2, 5, 6, 8, 8 and 7 rows of generations 2 to 7.
    const u32 expected[] = {0, 0, 0, 0, 0, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5,
                            5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7};
    for (u32 i = 0; i < KZQ7X_DEVICE_ROWS; i++) {
        EXPECT_EQ(Global_TavkYkhLookupTable[i].HubGeneration, expected[i]) << i;
        EXPECT_EQ(Global_TavkYkhLookupTable[i].VendorId, kKzq7xVendor);
    }
    KZQ7X_DEVICE_ROW row = {1, 2, 3};
    EXPECT_EQ(_ZelKzq7xLookupDeviceIdInfo(0x1234, &row), 0);
    EXPECT_EQ(row.DeviceId, 2) << "a miss leaves the row alone";
    EXPECT_EQ(_ZelKzq7xLookupDeviceIdInfo(0x7A60, &row), 1);
    EXPECT_EQ(row.HubGeneration, 5u);
}

} // namespace
