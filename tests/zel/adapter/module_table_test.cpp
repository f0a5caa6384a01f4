// The module table: modules without their family claim nothing; questions
// about "any module" walk the modules in number order and the first claimer
// wins; the alternate-NVM question walks its own order; numbers above 9 reach
// no module; the configuration-space questions of the table.
#include "adapter_test_support.h"
#include "module_entries.h"

namespace zkt::test {
namespace {

class ModuleTableTest : public SimulatedOsTest {
protected:
    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    }
    void TearDown() override
    {
        for (u32 module = 0; module < ZEL_MODULE_COUNT; module++)
            _ZelReplaceModuleEntries(module, nullptr, nullptr);
        SimulatedOsTest::TearDown();
    }
    // Module n with its own entries, except that it claims every device and
    // answers the alternate-NVM question with its number.
    static void ClaimEverything(u32 module, u32 validity_offset = 0)
    {
        MODULE_ENTRIES entries;
        _ZelReplaceModuleEntries(module, nullptr, &entries);
        entries.IsSupportedDevice = [](const DEVICE_LOCATION *) { return (u8)1; };
        // One answer per module: 0x10 + the module number.
        static u8 (*const anvm[ZEL_MODULE_COUNT])(const DEVICE_LOCATION *) = {
            [](const DEVICE_LOCATION *) { return (u8)0x10; }, [](const DEVICE_LOCATION *) { return (u8)0x11; },
            [](const DEVICE_LOCATION *) { return (u8)0x12; }, [](const DEVICE_LOCATION *) { return (u8)0x13; },
            [](const DEVICE_LOCATION *) { return (u8)0x14; }, [](const DEVICE_LOCATION *) { return (u8)0x15; },
            [](const DEVICE_LOCATION *) { return (u8)0x16; }, [](const DEVICE_LOCATION *) { return (u8)0x17; },
            [](const DEVICE_LOCATION *) { return (u8)0x18; }, [](const DEVICE_LOCATION *) { return (u8)0x19; },
        };
        entries.IsAnvmSupportedByAdapterFamily = anvm[module];
        if (validity_offset)
            entries.GetValidityCode = [] { return 0u; };
        _ZelReplaceModuleEntries(module, &entries, nullptr);
    }
};

TEST_F(ModuleTableTest, ModulesWithoutTheirFamilyClaimNothing)
{
    const DEVICE_LOCATION everything[] = {Location(0, 0, 0), Location(0, 0x1c, 0), Location(1, 0, 0),
                                          Location(1, 0, 1)};
    for (const DEVICE_LOCATION &location : everything) {
        s32 module = -7;
        EXPECT_EQ(ZelDoesAnyModuleSupportDevice(&location, &module), 0);
        EXPECT_EQ(module, -7) << "the out number is left as it was";
        EXPECT_EQ(ZelGetDeviceFamily(&location), 0xFFFFFFFFu);
        EXPECT_EQ(ZelIsSupportedDeviceLocation(&location), 0);
        EXPECT_EQ(ZelModuleGetMacTypeFromPci(&location), 0u);
        ZEL_DEVICE device = {};
        EXPECT_EQ(ZelModuleGetDeviceInformation(location, &device), ZEL_WRONG_MODULE_FOR_DEVICE);
        EXPECT_EQ(ZelIsAnvmSupportedByAdapterFamily(&location), 0);
        EXPECT_EQ(ZelIsAdaptersModuleValid(&location), 0);
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(location, nullptr, &handle, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
    }
    EXPECT_EQ(ZelGetDeviceFamily(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ZelIsSupportedDeviceLocation(nullptr), 0);
    EXPECT_EQ(ZelIsAnvmSupportedByAdapterFamily(nullptr), 0);
    EXPECT_EQ(ZelModuleScanForVirtualDevices(&everything[2]), ZEL_SUCCESS);

    VENDOR_INFORMATION ids = {zkt::sim::kPlaceholderVendor, TestModule::kDeviceId, 0, 0, 0};
    EXPECT_EQ(ZelDoesAnyModuleSupportDeviceFromVendorInfo(&ids, nullptr), 0);
    EXPECT_EQ(ZelDoesAnyModuleSupportDeviceFromVendorInfo(nullptr, nullptr), 0);
    char name[8] = "x";
    u32 length = sizeof(name);
    EXPECT_EQ(zel::modules::NoBrandingFromVendorInfo(&ids, name, &length), ZEL_WRONG_MODULE_FOR_DEVICE);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(ZelModuleGetDeviceBrandingString(&everything[2], name, &length, 3), ZEL_WRONG_MODULE_FOR_DEVICE);

    // What the modules answer without reading the device.
    for (u32 module = 0; module < ZEL_MODULE_COUNT; module++) {
        EXPECT_EQ(ZelModuleIsActive(module), 1);
        EXPECT_EQ(ZelModuleGetValidityCode(module), Global_DeviceValidityTable[module]);
    }
    u64 mac_type = 1;
    EXPECT_EQ(_ZelGetMacTypeFromPciModule2(&everything[2], &mac_type), ZEL_SUCCESS);
    EXPECT_EQ(mac_type, 0x20001u);
    EXPECT_EQ(_ZelGetMacTypeFromPciModule4(&everything[2], &mac_type), ZEL_SUCCESS);
    EXPECT_EQ(mac_type, 0x40001u);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule7(&everything[2]), 1);
    ZEL_DEVICE device = {};
    EXPECT_EQ(_ZelModuleGetDeviceInformationModule1(everything[2], &device), ZEL_SUCCESS);
    EXPECT_EQ(device.Tag, 0u) << "nothing is filled";
}

TEST_F(ModuleTableTest, NumbersAboveNineReachNoModule)
{
    const DEVICE_LOCATION location = Location(1, 0, 0);
    ClaimEverything(9);
    EXPECT_EQ(ZelModuleIsActive(10), 0);
    EXPECT_EQ(ZelModuleGetValidityCode(10), 0u);
    EXPECT_EQ(ZelModuleIsSupportedDevice(&location, 10), 0);
    EXPECT_EQ(ZelModuleIsSupportedDevice(&location, 9), 1);
    VENDOR_INFORMATION ids = {};
    EXPECT_EQ(ZelModuleIsSupportedDeviceFromVendorInfo(&ids, 10), 0);
    EXPECT_EQ(ZelModuleIsSupportedDeviceFromVendorInfo(nullptr, 9), 0);
    u32 length = 0;
    EXPECT_EQ(ZelModuleGetDeviceBrandingString(&location, nullptr, &length, 10), ZEL_WRONG_MODULE_FOR_DEVICE);
    EXPECT_EQ(ZelModuleGetDeviceBrandingStringFromVendorInfo(&ids, nullptr, &length, 12), ZEL_WRONG_MODULE_FOR_DEVICE);
    ADAPTER_HANDLE handle = nullptr;
    EXPECT_EQ(ZelModuleInitializeAdapter(location, nullptr, &handle, 0, 10), ZEL_WRONG_MODULE_FOR_DEVICE);
    EXPECT_EQ(_ZelReplaceModuleEntries(10, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(ModuleTableTest, TheLowestClaimingModuleWinsAndTheAlternateNvmQuestionHasItsOwnOrder)
{
    const DEVICE_LOCATION location = Location(1, 0, 0);
    ClaimEverything(7);
    ClaimEverything(3);
    s32 module = -1;
    EXPECT_EQ(ZelDoesAnyModuleSupportDevice(&location, &module), 1);
    EXPECT_EQ(module, 3);
    EXPECT_EQ(ZelGetDeviceFamily(&location), 3u);
    EXPECT_EQ(ZelIsAnvmSupportedByAdapterFamily(&location), 0x13);
    // Module 5 is asked first, although 3 has the lower number.
    ClaimEverything(5);
    EXPECT_EQ(ZelIsAnvmSupportedByAdapterFamily(&location), 0x15);
    EXPECT_EQ(ZelGetDeviceFamily(&location), 3u);
}

TEST_F(ModuleTableTest, AClaimingModuleWithAWrongCodeDoesNotEndTheValidityWalk)
{
    const DEVICE_LOCATION location = Location(1, 0, 0);
    ClaimEverything(2, 1);
    EXPECT_EQ(ZelIsAdaptersModuleValid(&location), 0);
    ClaimEverything(6);
    EXPECT_EQ(ZelIsAdaptersModuleValid(&location), 1);
    // The open goes to the first claimer, whose code is wrong.
    ADAPTER_HANDLE handle = nullptr;
    EXPECT_EQ(ZelModuleInitializeAdapter(location, nullptr, &handle, 0, 2), ZEL_MODULE_NOT_VALID);
}

TEST_F(ModuleTableTest, TheTestModuleAnswersThroughTheTable)
{
    TestModule module(ZEL_MODULE_SWITCH_HOST_INTERFACE);
    const DEVICE_LOCATION port = Location(1, 0, 1);
    EXPECT_EQ(ZelGetDeviceFamily(&port), ZEL_MODULE_SWITCH_HOST_INTERFACE);
    EXPECT_EQ(ZelModuleGetMacTypeFromPci(&port), ZEL_MAC_TYPE_CODE(ZEL_MODULE_SWITCH_HOST_INTERFACE, 1));
    VENDOR_INFORMATION ids = {zkt::sim::kPlaceholderVendor, TestModule::kDeviceId, 0, 0, 0};
    s32 number = -1;
    EXPECT_EQ(ZelDoesAnyModuleSupportDeviceFromVendorInfo(&ids, &number), 1);
    EXPECT_EQ(number, (s32)ZEL_MODULE_SWITCH_HOST_INTERFACE);

    PCI_DEVICE header = {};
    ASSERT_EQ(ZelGetPciDeviceInformation(port, &header, 16), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsSupportedDevice(&header), 1);
    header.RevisionId = 0x42; // no device on the bus has these identifiers
    EXPECT_EQ(ZelIsSupportedDevice(&header), 0);
    EXPECT_EQ(ZelIsSupportedDevice(nullptr), 0);
}

TEST_F(ModuleTableTest, FirstBaseAddressRegisterWidth)
{
    u8 wide = 9;
    EXPECT_EQ(ZelIsBar0MemoryType64b(Location(1, 0, 0), &wide), ZEL_SUCCESS);
    EXPECT_EQ(wide, 1);
    EXPECT_EQ(ZelIsBar0MemoryType64b(Location(0, 0, 0), &wide), ZEL_SUCCESS);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(ZelIsBar0MemoryType64b(Location(1, 0, 0), nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
