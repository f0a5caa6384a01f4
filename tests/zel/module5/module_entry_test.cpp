// Module 5's entries: which PCI identifiers belong to the module and their
// MAC type codes, the branding lookup and its buffer edges, the ANVM list,
// device roles and the shared code's status texts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "brenmoor_test_support.h"
#include "module_table.h"
#include "zel/adapters/module5/ulvo_adapter.h"

namespace zkt::test {
namespace {

PCI_DEVICE Ids(u16 vendor, u16 device, u16 subsystem_vendor = 0x1E5A, u16 subsystem = 0x0001, u8 revision = 2)
{
    PCI_DEVICE pci{};
    pci.VendorId = vendor;
    pci.DeviceId = device;
    pci.SubsystemVendorId = subsystem_vendor;
    pci.SubsystemId = subsystem;
    pci.RevisionId = revision;
    return pci;
}

VENDOR_INFORMATION Vendor(const PCI_DEVICE &pci)
{
    return VENDOR_INFORMATION{pci.VendorId, pci.DeviceId, pci.SubsystemVendorId, pci.SubsystemId, pci.RevisionId};
}

TEST(UlvoModuleEntryTest, MacTypesOfIdentifiers)
{
    struct Case {
        u16 vendor, device;
        MAC_TYPE_CODE expected;
    } cases[] = {
        {0x1E5A, 0x4E00, 0x50001}, // first generation
        {0x1E5A, 0x4E30, 0x50003}, // second generation
        {0x1E5A, 0x4E20, 0x50064}, // virtual function of the first generation
        {0x1E5A, 0x4E40, 0x50064}, // and of the second
        {0x8086, 0x4E30, 0},       // a family device ID under another vendor
        {0x1E5A, 0x1234, 0},       // the maker's, not this family's
    };
    for (const Case &c : cases) {
        const PCI_DEVICE pci = Ids(c.vendor, c.device);
        EXPECT_EQ(_ZelUlvoGetMacTypeFromPci(&pci), c.expected) << std::hex << c.vendor << ":" << c.device;
        const VENDOR_INFORMATION information = Vendor(pci);
        EXPECT_EQ(_ZelIsSupportedDeviceModule5FromVendorInfo(&information), c.expected != 0) << std::hex << c.device;
    }
    EXPECT_EQ(_ZelUlvoGetMacTypeFromPci(nullptr), 0u);
}

TEST(UlvoModuleEntryTest, BrandingBufferEdges)
{
    const VENDOR_INFORMATION information = Vendor(Ids(0x1E5A, 0x4E00, 0x1E5A, 0x7777));
    const std::string name = "40-Gigabit Ethernet Controller A4";
    char buffer[128];
    memset(buffer, 'x', sizeof(buffer));
    u32 length = (u32)name.size(); // no room for the terminator
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule5FromVendorInfo(&information, buffer, &length), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, name.size());
    EXPECT_EQ(std::string(buffer), name.substr(0, name.size() - 1));
    length = (u32)name.size() + 1;
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule5FromVendorInfo(&information, buffer, &length), ZEL_SUCCESS);
    EXPECT_EQ(std::string(buffer), name);
    EXPECT_EQ(length, name.size());
}

TEST(UlvoModuleEntryTest, SpecificRowWinsOverLaterWildcardAndUnknownFallsBack)
{
    struct Case {
        PCI_DEVICE pci;
        const char *expected;
    } cases[] = {
        {Ids(0x1E5A, 0x4E30, 0x1E5A, 0x0001), "40-Gigabit Ethernet Adapter B4-Q2"},
        {Ids(0x1E5A, 0x4E30, 0x1E5A, 0x0002, 0x77), "40-Gigabit Ethernet Adapter B4-Q1"},
        {Ids(0x1E5A, 0x4E30, 0x1234, 0x5678, 0x09), "40-Gigabit Ethernet Controller B4"},
        {Ids(0x1E5A, 0x1234), "Unknown Device"},
    };
    for (const Case &c : cases) {
        const VENDOR_INFORMATION information = Vendor(c.pci);
        char buffer[128];
        u32 length = sizeof(buffer);
        _ZelGetDeviceBrandingStringModule5FromVendorInfo(&information, buffer, &length);
        EXPECT_STREQ(buffer, c.expected);
    }
    // The specific rows stand before the device's wildcard row.
    int specific = -1, wildcard = -1;
    for (u32 i = 0; i < Global_Module5AdapterLookupTableRows; i++) {
        const DEVICE_NAME_ROW &row = Global_Module5AdapterLookupTable[i];
        if (row.DeviceId == 0x4E30 && row.SubsystemId == 0x0001 && specific < 0)
            specific = (int)i;
        if (row.DeviceId == 0x4E30 && row.SubsystemId == ZEL_BRANDING_ANY_ID && wildcard < 0)
            wildcard = (int)i;
    }
    EXPECT_LT(specific, wildcard);
}

TEST(UlvoModuleEntryTest, HooksThatDoNothingAndFixedAnswers)
{
    EXPECT_EQ(_ZelIsActiveModule5(), 1);
    EXPECT_EQ(_ZelGetValidityCodeModule5(), ZEL_MODULE_VALIDITY_CODE(5));
    DEVICE_LOCATION location = {};
    location.Bus = 7;
    const DEVICE_LOCATION before = location;
    EXPECT_EQ(_ZelModuleScanForVirtualDevicesModule5(&location), ZEL_SUCCESS);
    ZEL_DEVICE device;
    memset(&device, 0xA5, sizeof(device));
    EXPECT_EQ(_ZelModuleGetDeviceInformationModule5(location, &device), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&location, &before, sizeof(location)), 0);
    for (size_t i = 0; i < sizeof(device); i++)
        ASSERT_EQ(reinterpret_cast<const u8 *>(&device)[i], 0xA5) << i;
}

TEST(UlvoModuleEntryTest, RolesAndStatusTexts)
{
    // The virtual-function role holds every virtual-function ID of both
    // generations, not one listed ID: any other would go down the
    // physical-function open, whose shared-code start-up refuses it.
    EXPECT_TRUE(_ZelUlvoDeviceHasRole(0x4E20, ULVO_DEV_VF));
    EXPECT_TRUE(_ZelUlvoDeviceHasRole(0x4E40, ULVO_DEV_VF));
    EXPECT_FALSE(_ZelUlvoDeviceHasRole(0x4E30, ULVO_DEV_VF));
    EXPECT_TRUE(_ZelUlvoDeviceHasRole(0x4E10, ULVO_DEV_ORRIMO));
    EXPECT_TRUE(_ZelUlvoDeviceHasRole(0x4E33, ULVO_DEV_QSM));
    EXPECT_FALSE(_ZelUlvoDeviceHasRole(0x4E33, ULVO_DEV_TQM));
    EXPECT_FALSE(_ZelUlvoDeviceHasRole(0, ULVO_DEV_ANVM)); // the rows' padding is no ID
    EXPECT_TRUE(_ZelUlvoIsAnvmDevice(0x4E36));
    EXPECT_FALSE(_ZelUlvoIsAnvmDevice(0x4E37));
    EXPECT_STREQ(_ZelUlvoGetStatusString(0), "Success");
    EXPECT_STREQ(_ZelUlvoGetStatusString(-65), "Wrong FW API ver");
    EXPECT_STREQ(_ZelUlvoGetStatusString(-3), "Unknown Status returned");
    EXPECT_EQ(_ZelUlvoGetAdapterFamily(), 5u);
}

// Entries that read the device on a simulated host. The device record and
// the 256-byte header image live on the stack, so these entries have no
// allocation failure to report (no false answer, no 0xC86A4002 from the
// MAC-type entry for want of memory).
class UlvoModuleLocationTest : public BrenmoorTest {};

TEST_F(UlvoModuleLocationTest, LocationEntriesReadTheDevice)
{
    DEVICE_LOCATION location = {};
    location.Bus = 1;
    u64 mac_type = 1;
    EXPECT_EQ(_ZelGetMacTypeFromPciModule5(&location, &mac_type), ZEL_SUCCESS);
    EXPECT_EQ(mac_type, ULVO_MAC_TYPE_DNH);
    EXPECT_TRUE(_ZelIsSupportedDeviceModule5(&location));
    EXPECT_TRUE(_ZelIsAnvmSupportedByAdapterFamilyModule5(&location));
    char buffer[128];
    u32 length = sizeof(buffer);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule5(&location, buffer, &length), ZEL_SUCCESS);
    EXPECT_STREQ(buffer, "40-Gigabit Ethernet Adapter B4-Q2");

    // The module table hands a caller's null location through: not ours.
    EXPECT_EQ(ZelModuleIsSupportedDevice(nullptr, 5), 0);
    // The ANVM entry whose device record cannot be filled (its
    // configuration read fails) answers 0, not the family's 1.
    zkt::sim::Faults &faults = model().injected_faults();
    faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0, 3, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule5(&location), 0);
    EXPECT_EQ(faults.RegisterFaultsLeft(zkt::sim::Faults::kConfigSpace, 0), 0u)
        << "the fault caught the device record's read";
    faults.Clear();
    EXPECT_EQ(ZelIsAnvmSupportedByAdapterFamily(&location), 1);

    DEVICE_LOCATION bridge = {};
    bridge.DeviceFunction = 0x1C;
    EXPECT_FALSE(_ZelIsSupportedDeviceModule5(&bridge));
    length = sizeof(buffer);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule5(&bridge, buffer, &length), ZEL_WRONG_MODULE_FOR_DEVICE);
    ADAPTER_HANDLE other = nullptr;
    EXPECT_EQ(_ZelInitializeAdapterModule5(bridge, nullptr, &other, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
}

} // namespace
} // namespace zkt::test
