// The 10-gigabit module's entries and identification: MAC type codes from the
// PCI identity, virtual functions by device ID, the device names with their
// buffer rules, the ANVM parts, and what the module claims at a location.
#include <string.h>

#include "dulme_test_support.h"
#include "module_table.h"

namespace zkt::test {
namespace {

PCI_DEVICE Header(u16 vendor, u16 device)
{
    PCI_DEVICE header = {};
    header.VendorId = vendor;
    header.DeviceId = device;
    header.SubsystemVendorId = 0x1E5A;
    header.SubsystemId = 0x0001;
    return header;
}

TEST(DulmeEntries, MacTypeCodesFollowTheDeviceGroups)
{
    struct Case {
        const char *name;
        u16 vendor;
        u16 device;
        MAC_TYPE_CODE code;
        bool virtual_function;
    };
    const Case cases[] = {
        {"ZV58", 0x1E5A, 0x2A0B, 0x30001, false},
        {"ZV59 emulation part", 0x1E5A, 0x2A22, 0x30002, false},
        {"ZV59 VF is claimed", 0x1E5A, 0x2A30, 0x30064, true},
        {"WQ70", 0x1E5A, 0x2A44, 0x30003, false},
        {"WQ70 VF", 0x1E5A, 0x2A49, 0x30064, true},
        {"WQ72", 0x1E5A, 0x2A50, 0x30004, false},
        {"WQ72EM_x", 0x1E5A, 0x2A67, 0x30005, false},
        {"WQ72EM_a", 0x1E5A, 0x2A7D, 0x30006, false},
        {"WQ72EM_a VF, first ID", 0x1E5A, 0x2A8C, 0x30064, true},
        {"WQ72EM_a VF, second ID: a VF by type only", 0x1E5A, 0x2A8D, 0x30064, false},
        {"another vendor", 0x1E5B, 0x2A10, 0, false},
        {"no group", 0x1E5A, 0x2A3F, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PCI_DEVICE header = Header(c.vendor, c.device);
        EXPECT_EQ(_ZelDulmeGetMacTypeFromPci(&header), c.code);
        EXPECT_EQ(_ZelIsQelDulmeDevice(&header), c.code != 0);
        EXPECT_EQ(_ZelDulmeIsVirtualFunction(c.device) != 0, c.virtual_function);
        VENDOR_INFORMATION info = {c.vendor, c.device, 0x1E5A, 0x0001, 1};
        EXPECT_EQ(_ZelIsSupportedDeviceModule3FromVendorInfo(&info) != 0, c.code != 0);
    }
    EXPECT_EQ(_ZelDulmeGetMacTypeFromPci(nullptr), 0u);
    EXPECT_EQ(_ZelGetValidityCodeModule3(), ZEL_MODULE_VALIDITY_CODE(3));
    EXPECT_EQ(_ZelIsActiveModule3(), 1);
}

TEST(DulmeEntries, NamesFitTheBufferOrSayHowLongTheyAre)
{
    VENDOR_INFORMATION info = {0x1E5A, 0x2A10, 0x1E5A, 0x0001, 1};
    const std::string name = "ZV59 10-Gigabit Server Adapter, board 1";
    char buffer[128];
    struct Case {
        const char *label;
        u32 room;
        STATUS_CODE status;
        std::string text;
    };
    const Case cases[] = {
        {"exactly the name's length", (u32)name.size(), ZEL_NOT_ENOUGH_SPACE, name.substr(0, name.size() - 1)},
        {"one byte more", (u32)name.size() + 1, ZEL_SUCCESS, name},
        {"plenty", sizeof(buffer), ZEL_SUCCESS, name},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        memset(buffer, 'x', sizeof(buffer));
        u32 length = c.room;
        EXPECT_EQ(_ZelGetDeviceBrandingStringModule3FromVendorInfo(&info, buffer, &length), c.status);
        EXPECT_EQ(length, name.size());
        EXPECT_EQ(std::string(buffer), c.text);
    }
    // Board rows, another subsystem vendor, any subsystem, and no row at all.
    struct Lookup {
        VENDOR_INFORMATION info;
        const char *name;
    };
    const Lookup lookups[] = {
        {{0x1E5A, 0x2A10, 0x1E5A, 0x0002, 1}, "ZV59 10-Gigabit Server Adapter, board 2"},
        {{0x1E5A, 0x2A00, 0x1E5B, 0x7777, 1}, "ZV58 10-Gigabit OEM Adapter"},
        {{0x1E5A, 0x2A40, 0x1E5A, 0x7777, 1}, "WQ70 10-Gigabit Network Connection"},
        {{0x1E5A, 0x2A22, 0x1E5A, 0x0001, 1}, "Unknown Device"},
    };
    for (const Lookup &l : lookups) {
        u32 length = sizeof(buffer);
        EXPECT_EQ(_ZelGetDeviceBrandingStringModule3FromVendorInfo(&l.info, buffer, &length), ZEL_SUCCESS);
        EXPECT_STREQ(buffer, l.name);
        EXPECT_EQ(length, strlen(l.name));
    }
    EXPECT_EQ(Global_Module3AdapterLookupTableRows, 209u);
}

class DulmeLocationEntries : public DulmeHostTest {};

TEST_F(DulmeLocationEntries, LocationsAreClaimedNamedAndOpenedByFamily)
{
    const DEVICE_LOCATION wq70 = At(1), wq72em_a = At(5);
    u64 code = 1;
    EXPECT_EQ(_ZelGetMacTypeFromPciModule3(&wq70, &code), ZEL_SUCCESS);
    EXPECT_EQ(code, 0x30003u);
    EXPECT_EQ(_ZelIsSupportedDeviceModule3(nullptr), 0);
    EXPECT_EQ(_ZelIsSupportedDeviceModule3(&wq72em_a), 1);
    // No function there: nothing claimed, nothing opened, no name.
    const DEVICE_LOCATION empty = At(0x1F);
    EXPECT_EQ(_ZelIsSupportedDeviceModule3(&empty), 0);
    ADAPTER_HANDLE handle = nullptr;
    EXPECT_EQ(_ZelInitializeAdapterModule3(empty, nullptr, &handle, 0), DULME_WRONG_MODULE);
    char buffer[64];
    u32 length = sizeof(buffer);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule3(&empty, buffer, &length), DULME_WRONG_MODULE);
    length = sizeof(buffer);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule3(&wq70, buffer, &length), ZEL_SUCCESS);
    EXPECT_STREQ(buffer, "WQ70 10-Gigabit Server Adapter, board 1");
    // ANVM only on its two WQ72EM_a parts; an unreadable location answers false.
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule3(&wq70), 0);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule3(&empty), 0);
    sim_->Function(Address(5))->config().Set(0x02, 2, zel::dulme::kAnvmIds[1]);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule3(&wq72em_a), 1);
}

} // namespace
} // namespace zkt::test
