// The firmware slots of the later families on the default machine's gigabit
// port carrying their device IDs: the JQ80's firmware version text from its
// NVM block, the firmware the host loads into a JQ40, and the number of
// virtual functions a ZV16's flash leaves room for.
#include <string.h>

#include <vector>

#include "kzq6x_test_support.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using FirmwareSlots = GbeAdapterTest;

TEST_F(FirmwareSlots, Jq80VersionTextFromTheNvmBlock)
{
    SetDeviceId(0x1301);
    zkt::sim::GbeEeprom &nvm = model().eeprom();
    nvm.SetWord(0x51, 0x60);
    nvm.SetWord(0x61, 0x70);
    nvm.SetWord(0x75, 0x1205); // day 18, month 5
    nvm.SetWord(0x76, 0x0014); // year 20
    nvm.SetWord(0x77, 0x0102); // revision 1.2
    ASSERT_EQ(Open(KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    EXPECT_STREQ(SlotName(ZEL_SLOT_GetFirmwareVersion), "_ZelJQ80GetFirmwareVersion");
    char text[64] = {};
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "DATE:18-5-20 REV:1.2");

    // A block pointer past the NVM: the read fails and no text is made.
    nvm.SetWord(0x61, 0xFFF0);
    memset(text, 'x', sizeof(text) - 1);
    text[sizeof(text) - 1] = 0;
    EXPECT_NE(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_EQ(text[0], 'x');
}

TEST_F(FirmwareSlots, Jq40LoadsTheFirmwareTheHostGives)
{
    SetDeviceId(0x1321);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_STREQ(SlotName(ZEL_SLOT_LoadFirmware), "_ZelJQ41LoadFirmware");
    std::vector<u32> image(257);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = 0xF0000000u + i;
    u32 length = 1028;
    EXPECT_EQ(_ZelLoadFirmware(handle_, image.data(), &length), 0xC86A0005u) << "memory base not enabled";
    model().SetFirmwareLoadable(true);
    u32 odd = 1026;
    EXPECT_EQ(_ZelLoadFirmware(handle_, image.data(), &odd), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelLoadFirmware(handle_, image.data(), nullptr), ZEL_INVALID_PARAMETER) << "no length";
    ASSERT_EQ(_ZelLoadFirmware(handle_, image.data(), &length), ZEL_SUCCESS);
    EXPECT_EQ(model().loaded_firmware(), image);
}

TEST_F(FirmwareSlots, Zv16VirtualFunctionsTheFlashHasRoomFor)
{
    SetDeviceId(0x12E0);
    function().config().Set(91 * 4, 4, 8u << 16); // eight virtual functions in the SR-IOV capability
    zkt::sim::GbeEeprom &nvm = model().eeprom();
    struct Case {
        u16 word_0f; // bits 10:8: the flash size as 64 KiB << n
        u32 supported;
    };
    for (const Case c : {Case{0x0200, 4}, Case{0x0000, 1}, Case{0x0400, 8}}) {
        nvm.SetWord(0x0F, c.word_0f);
        model().FixNvmChecksum();
        ASSERT_EQ(Open(KZQ6X_FLAG_NVM), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetNoOfVfsSupported(handle_), c.supported) << std::hex << c.word_0f;
        Release();
    }
    // Other parts support none.
    SetDeviceId(0x1321);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xGetNumOfSupportedVfs(handle_), 0u);
}

} // namespace
} // namespace zkt::test
