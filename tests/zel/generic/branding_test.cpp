// Branding and name strings: the table lookup's matching rules, the branding
// calls that ask the claiming module or the generic table (on the simulated
// host's gigabit port and placeholder functions), cut buffers, the
// low-profile board's own name, the physical-layer type names and the flash
// chip's name.
#include <string.h>

#include "generic_family.h"
#include "generic_slots.h"
#include "netdriver.h"
#include "zel_branding.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr DEVICE_NAME_ROW kRows[] = {
    {0x1111, 0x0001, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, "Any board", "C1"},
    {0x1111, 0x0001, 0x2222, 0x0003, 0x01, "Never reached", "C1"},
    {0x1111, 0x0002, 0x2222, 0x0003, 0x02, "Board 3 rev 2", "C2"},
    {0x1111, 0x0002, 0x2222, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, "Any subsystem", "C2"},
    {0x1111, 0x0003, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, nullptr, "C3"},
    {0x1111, 0x0003, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_ID, ZEL_BRANDING_ANY_REVISION, "Behind a nameless row", "C3"},
};

TEST(BrandingLookup, TheFirstMatchingRowDecides)
{
    struct Case {
        VENDOR_INFORMATION ids;
        u32 rows;
        const char *name;
    };
    const Case cases[] = {
        {{0x1111, 0x0001, 0x2222, 0x0003, 0x01}, 6, "Any board"},
        {{0x1111, 0x0002, 0x2222, 0x0003, 0x02}, 6, "Board 3 rev 2"},
        {{0x1111, 0x0002, 0x2222, 0x0003, 0x03}, 6, "Any subsystem"},
        {{0x1111, 0x0002, 0x3333, 0x0003, 0x02}, 6, ZEL_UNKNOWN_DEVICE_NAME},
        {{0x1111, 0x0003, 0, 0, 0}, 6, ZEL_UNKNOWN_DEVICE_NAME},
        {{0x1111, 0x0001, 0, 0, 0}, 0, ZEL_UNKNOWN_DEVICE_NAME},
        {{0x9999, 0x0001, 0, 0, 0}, 6, ZEL_UNKNOWN_DEVICE_NAME},
    };
    for (const Case &c : cases) {
        u32 length = 0;
        EXPECT_STREQ(_ZelLookupBrandingString(&c.ids, &length, kRows, c.rows), c.name);
        EXPECT_EQ(length, strlen(c.name));
    }
    u32 length = 0;
    EXPECT_STREQ(_ZelLookupBrandingString(nullptr, &length, kRows, 6), "Unknown Device");
    EXPECT_EQ(length, 14u);
}

TEST(BrandingNames, PhyLayerTypesAreNamedByExactValue)
{
    EXPECT_STREQ(_ZelPhyLayerTypeName(0), "Unknown");
    EXPECT_STREQ(_ZelPhyLayerTypeName(0x5), "None");
    EXPECT_STREQ(_ZelPhyLayerTypeName(0xA80), "10GBase-KR / 10GBase-KX4 / 1000Base-KX");
    EXPECT_STREQ(_ZelPhyLayerTypeName(0x200000000ull), "5GBase-T");
    EXPECT_STREQ(_ZelPhyLayerTypeName(0x400000000ull), "None");
}

class BrandingTest : public GenericFamilyTest {};

TEST_F(BrandingTest, TheClaimingModuleOrTheGenericTableNamesADevice)
{
    // The gigabit port is claimed by module 0 (its branding entry answers
    // with the gigabit table); the placeholders by no module.
    gigabit_.reset();
    char name[64];
    u32 length = sizeof(name);
    const DEVICE_LOCATION gigabit = Gigabit();
    ASSERT_EQ(ZelGetDeviceBrandingString(&gigabit, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");
    EXPECT_EQ(length, strlen(name));

    length = sizeof(name);
    const DEVICE_LOCATION placeholder = Placeholder(0);
    ASSERT_EQ(ZelGetDeviceBrandingString(&placeholder, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZK Network Function Evaluation Board");

    // A buffer of 10 bytes: 9 characters and the terminator, the full length.
    char small[10];
    length = sizeof(small);
    EXPECT_EQ(ZelGetDeviceBrandingString(&placeholder, small, &length), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_STREQ(small, "ZK Networ");
    EXPECT_EQ(length, strlen("ZK Network Function Evaluation Board"));

    // By IDs: the claiming module's answer, or the generic table's 1 for a fit.
    VENDOR_INFORMATION ids = {0x1E5A, 0x0F01, 0x1E5A, 0x0007, 1};
    length = sizeof(name);
    EXPECT_EQ(ZelGetDeviceBrandingStringFromVendorInfo(&ids, name, &length), ZEL_INVALID_PARAMETER);
    EXPECT_STREQ(name, "ZK Network Function");
    ids = {0x1E5A, 0x12D1, 0x1E5A, 0x0001, 1};
    length = sizeof(name);
    EXPECT_EQ(ZelGetDeviceBrandingStringFromVendorInfo(&ids, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");

    // By a configuration header: the device is found on the bus first.
    PCI_DEVICE header = {};
    ASSERT_EQ(ZelGetPciDeviceInformation(placeholder, &header, 16), ZEL_SUCCESS);
    length = sizeof(name);
    EXPECT_EQ(ZelGetPciDeviceBrandingString(&header, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZK Network Function Evaluation Board");
    header.DeviceId = 0x0BAD;
    length = sizeof(name);
    EXPECT_NE(ZelGetPciDeviceBrandingString(&header, name, &length), ZEL_SUCCESS);

    // A full location record is named from its device record.
    DEVICE_LOCATION tagged = placeholder;
    tagged.Tag = ZEL_LOCATION_TAG;
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringFromModuleTable(&tagged, name, &length, Global_GenericAdapterLookupTable,
                                                         Global_GenericAdapterLookupTableRows),
              ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZK Network Function Evaluation Board");

    // The interface name is the OS layer's connection name.
    char interface_name[32], connection[32];
    u32 interface_length = sizeof(interface_name), connection_length = sizeof(connection);
    const STATUS_CODE named = ZelGetDeviceInterfaceNameString(&placeholder, interface_name, &interface_length);
    EXPECT_EQ(named, ZelGetDeviceConnectionName(&placeholder, connection, &connection_length));
    if (named == ZEL_SUCCESS) {
        EXPECT_STREQ(interface_name, connection);
    }

    EXPECT_EQ(ZelGetDeviceBrandingString(nullptr, name, &length), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetDeviceBrandingString(&placeholder, nullptr, &length), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetDeviceBrandingStringFromVendorInfo(&ids, name, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGetDeviceBrandingStringFromModuleTable(&placeholder, name, &length, kRows, 0),
              ZEL_INVALID_PARAMETER);
}

TEST_F(BrandingTest, TheLowProfileBoardIsNamedFromItsEeprom)
{
    ADAPTER_HANDLE handle = Open(Gigabit(), ZEL_INIT_FLASH);
    ASSERT_NE(handle, nullptr);
    ADAPTER_STRUCTURE *adapter = GenericFamily::Adapter(handle);
    static u16 word3;
    ZEL_SET_SLOT(&adapter->Functions, ReadEeprom16, [](ADAPTER_HANDLE, u32 offset, u16 *value) {
        *value = offset == 3 ? word3 : 0;
        return ZEL_SUCCESS;
    });
    char name[64];
    u32 length = sizeof(name);
    // The generic family's own IDs: the location's name.
    ASSERT_EQ(ZelGetAdapterBrandingString(handle, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");

    adapter->DeviceId = 0x12D3;
    adapter->SubsystemId = 0x0002;
    word3 = 0x0000;
    length = sizeof(name);
    ASSERT_EQ(ZelGetAdapterBrandingString(handle, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Dual Port Server Adapter, LPE");
    EXPECT_EQ(length, 45u);

    // A buffer the usual name fits but the board's does not: cut, and said so.
    char small[35];
    length = sizeof(small);
    const std::string text = DebugOutput(ZEL_DEBUG_FAILURES, [&] {
        ASSERT_EQ(ZelGetAdapterBrandingString(handle, small, &length), ZEL_SUCCESS);
    });
    EXPECT_EQ(length, 34u);
    EXPECT_EQ(std::string(small), std::string("ZV15 Gigabit ET Dual Port Server Adapter, LPE").substr(0, 34));
    EXPECT_NE(text.find("ZelGetAdapterBrandingString: Buffer is too small (45>=35)\n"), std::string::npos) << text;

    // The full-height bit, or an open without the flash flag, keep the usual name.
    word3 = 0x0800;
    length = sizeof(name);
    ZelGetAdapterBrandingString(handle, name, &length);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");
    word3 = 0;
    adapter->InitFlags &= ~ZEL_INIT_FLASH;
    length = sizeof(name);
    ZelGetAdapterBrandingString(handle, name, &length);
    EXPECT_STREQ(name, "ZV15 Gigabit ET Server Adapter");
    EXPECT_EQ(ZelGetAdapterBrandingString(nullptr, name, &length), ZEL_INVALID_PARAMETER);
}

TEST_F(BrandingTest, PhyLayerTypeStringAlwaysAnswersOne)
{
    ADAPTER_HANDLE handle = Open(Gigabit());
    ASSERT_NE(handle, nullptr);
    char name[64];
    u32 length = sizeof(name);
    // No slot: the type stays 0.
    EXPECT_EQ(ZelGetPhyLayerTypeString(handle, name, &length), ZEL_INVALID_PARAMETER);
    EXPECT_STREQ(name, "Unknown");
    ZEL_SET_SLOT(&GenericFamily::Adapter(handle)->Functions, GetSupportedPhysicalLayerType,
                 [](ADAPTER_HANDLE, u64 *types) {
                     *types = 0x280;
                     return ZEL_SUCCESS;
                 });
    length = sizeof(name);
    EXPECT_EQ(ZelGetPhyLayerTypeString(handle, name, &length), ZEL_INVALID_PARAMETER);
    EXPECT_STREQ(name, "10GBase-KX4 / 1000Base-KX");
    length = 0;
    EXPECT_EQ(ZelGetPhyLayerTypeString(handle, nullptr, &length), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(length, strlen("10GBase-KX4 / 1000Base-KX"));
    char cut[6];
    length = sizeof(cut);
    ZelGetPhyLayerTypeString(handle, cut, &length);
    EXPECT_STREQ(cut, "10GBa");
    EXPECT_EQ(ZelGetPhyLayerTypeString(handle, name, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(BrandingTest, FlashChipIdStringFromTheSlotTheDescriberOrTheId)
{
    ADAPTER_HANDLE handle = Open(Gigabit());
    ASSERT_NE(handle, nullptr);
    ADAPTER_STRUCTURE *adapter = GenericFamily::Adapter(handle);
    static u16 chip;
    ZEL_SET_SLOT(&adapter->Functions, GetFlashChipId, [](ADAPTER_HANDLE, u16 *id) {
        *id = chip;
        return ZEL_SUCCESS;
    });
    char text[64];
    struct Case {
        u16 id;
        STATUS_CODE status;
        std::string text;
    };
    // A chip of the flash chip table is named by its row; an ID it does not
    // know by the ID; the IDs of no flash say so.
    const FLASH_CHIP_INFORMATION &known = Global_FlashChipTable[1];
    for (const Case &c : {Case{0xFFFF, ZEL_FLASH_DOES_NOT_EXIST, "No FLASH"}, Case{0x9090, ZEL_FLASH_DOES_NOT_EXIST, "No FLASH"},
                          Case{0x1234, ZEL_FLASH_ID_UNKNOWN, "Unknown [1234]"}, Case{known.FlashId, ZEL_SUCCESS, known.Name}}) {
        chip = c.id;
        u32 length = sizeof(text);
        EXPECT_EQ(ZelGetFlashChipIdString(handle, text, &length, nullptr), c.status);
        EXPECT_EQ(std::string(text), c.text);
    }
    zel::branding::SetFlashChipDescriber([](u16 id) -> const char * { return id == 0x1234 ? "Test chip" : nullptr; });
    chip = 0x1234;
    u32 described = sizeof(text);
    EXPECT_EQ(ZelGetFlashChipIdString(handle, text, &described, nullptr), ZEL_SUCCESS);
    EXPECT_STREQ(text, "Test chip");
    zel::branding::SetFlashChipDescriber(nullptr);

    // The family's own slot answers unless it says it has no answer.
    static STATUS_CODE slot_answer;
    ZEL_SET_SLOT(&adapter->Functions, GetFlashChipIdString, [](ADAPTER_HANDLE, char *buffer, u32 *length, void *) {
        if (slot_answer == ZEL_SUCCESS)
            return zel::branding::CopyText("Family chip", buffer, length);
        return slot_answer;
    });
    slot_answer = ZEL_SUCCESS;
    u32 length = sizeof(text);
    EXPECT_EQ(ZelGetFlashChipIdString(handle, text, &length, nullptr), ZEL_SUCCESS);
    EXPECT_STREQ(text, "Family chip");
    slot_answer = ZEL_NOT_IMPLEMENTED;
    chip = 0xFFFF;
    length = sizeof(text);
    EXPECT_EQ(ZelGetFlashChipIdString(handle, text, &length, nullptr), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(ZelGetFlashChipIdString(nullptr, text, &length, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelGetFlashChipIdString(handle, text, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
