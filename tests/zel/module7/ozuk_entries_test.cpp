// Modules 7 and 8 recognise and name 100-gigabit devices: the classification
// matrix over vendor and device-ID sets, the SoC mark, and the name copy into
// buffers of any length.
#include <cstring>

#include "ozuk_test_support.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

using OzukEntries = OzukHostTest;

TEST_F(OzukEntries, ClassificationMatrix)
{
    struct Case {
        u8 device;
        u64 module7;
        u64 module8;
    } cases[] = {
        {0, 0x70002, 0}, // second set
        {1, 0x70001, 0}, // first set
        {8, 0x70001, 0}, // third set
        {2, 0, 0},       // the maker's vendor, no set
        {3, 0, 0},       // a family ID of another vendor
        {4, 0, 0x80001}, // the simulator model: module 8 only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        const DEVICE_LOCATION location = At(c.device);
        u64 type = 1;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule7(&location, &type), ZEL_SUCCESS);
        EXPECT_EQ(type, c.module7);
        EXPECT_EQ(_ZelIsSupportedDeviceModule7(&location), c.module7 != 0);
        EXPECT_EQ(_ZelGetMacTypeFromPciModule8(&location, &type), ZEL_SUCCESS);
        EXPECT_EQ(type, c.module8);
        EXPECT_EQ(_ZelIsSupportedDeviceModule8(&location), c.module8 != 0);
        s32 module = -1;
        if (c.module7 || c.module8) {
            EXPECT_TRUE(ZelDoesAnyModuleSupportDevice(&location, &module));
            EXPECT_EQ(module, c.module7 ? 7 : 8);
        }
    }
    const DEVICE_LOCATION location = At(4);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule7(&location), 1);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule8(&location), 0);
    EXPECT_EQ(_ZelGetValidityCodeModule7(), ZEL_MODULE_VALIDITY_CODE(7));
    EXPECT_EQ(_ZelGetValidityCodeModule8(), ZEL_MODULE_VALIDITY_CODE(8));
    // Every ID of the agent's 100-gigabit road is module 7's.
    for (u16 id = 0x1590; id <= 0x159D; id++)
        EXPECT_NE(SharedMacTypeOf(id), 0u) << id;
}

TEST_F(OzukEntries, UnsupportedDevicesAreNotOpenedAndAllocateNothing)
{
    const size_t before = Mappings();
    // The simulator model (4) opens through its own module, never module 7.
    for (u8 device : {2, 3, 4}) {
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(_ZelInitializeAdapterModule7(At(device), nullptr, &handle, 0), 0xC86A201Fu);
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(Mappings(), before);
}

TEST_F(OzukEntries, SocMarkOnlyForTheFirstCode)
{
    for (u8 device : {0, 1, 8}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        EXPECT_EQ(ZelIsSocDevice(handle_), ZelGetMacType(handle_) == 0x70001 ? 1 : 0);
        Release();
    }
}

TEST_F(OzukEntries, NamesInBuffersOfAnyLength)
{
    VENDOR_INFORMATION information = {};
    information.VendorId = kVendorId;
    information.DeviceId = 0x1592;
    information.SubsystemVendorId = 0x1111;
    information.SubsystemId = 0x2222;
    const std::string name = "OKL-C 100GbE Controller";
    struct Case {
        u32 length;
        STATUS_CODE status;
    // A buffer of exactly the name's length holds a cut name: not a success.
    } cases[] = {{1, 0xC86A0002u}, {5, 0xC86A0002u}, {(u32)name.size(), 0xC86A0002u}, {64, ZEL_SUCCESS}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        char buffer[64];
        memset(buffer, 'x', sizeof(buffer));
        u32 length = c.length;
        EXPECT_EQ(_ZelGetDeviceBrandingStringModule7FromVendorInfo(&information, buffer, &length), c.status);
        EXPECT_EQ(length, name.size());
        EXPECT_EQ(std::string(buffer), name.substr(0, c.length - 1));
    }
    // A length of 0 writes nothing.
    char untouched = 'x';
    u32 length = 0;
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule7FromVendorInfo(&information, &untouched, &length), 0xC86A0002u);
    EXPECT_EQ(untouched, 'x');
    // Module 8's single row, and its refusal of module 7's devices.
    char buffer[64];
    length = sizeof(buffer);
    const DEVICE_LOCATION simulator = At(4), adapter = At(0);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule8(&simulator, buffer, &length), ZEL_SUCCESS);
    EXPECT_STREQ(buffer, "OKL 100GbE Simulator Model");
    length = sizeof(buffer);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule8(&adapter, buffer, &length), 0xC86A201Fu);
    length = sizeof(buffer);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule7(&adapter, buffer, &length), ZEL_SUCCESS);
    // The topology's subsystem 0x0001 has a row of its own before the device's.
    EXPECT_STREQ(buffer, "OKL-C 100GbE Dual-Port Adapter");
}

} // namespace
