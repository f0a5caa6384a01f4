// Images written to a ZV13/ZV14 whose NVM lives in its on-board flash get the
// flash's own commands and geometry first: sector-erase command, flash
// configuration word, size code and chip-erase command from the identified
// chip. The simulated port keeps its own family's NVM access; the module sees
// the code and the on-board flash, with the flash information of a chip (the
// words themselves then go to the flash through the family's NVM access).
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_eeprom.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

class OnboardFlashImageTest : public GbeAdapterTest {
protected:
    void OpenAs(u32 code, u32 sector_size, u32 flash_size)
    {
        ASSERT_EQ(Open(ZEL_INIT_FULL | ZEL_INIT_FLASH), ZEL_SUCCESS); // flash initialised: the flash slots keep the identity set below
        u32 size = 0;
        ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS); // detected while the port is itself
        adapter().MacType = (adapter().MacType & ~(MAC_TYPE_CODE)0xFFFF) | code;
        hw().nvm.type = (tavo_nvm_type)4; // the NVM is the on-board flash
        ZEL_FLASH_INFORMATION &flash = adapter().Flash;
        flash.FlashId = 0xBF86;
        flash.FlashChipSize = flash_size;
        flash.ChipInformation.FlashSize = flash_size;
        flash.ChipInformation.SectorSize = sector_size;
        flash.ChipInformation.SectorEraseCommand = 0x20;
        flash.ChipInformation.ChipEraseCommand = 0x60;
        image_.assign(size, 0);
        ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0, size, image_.data()), ZEL_SUCCESS);
        image_[0x11] = 0xAB34;
        image_[0x12] = 0xFFFF;
        image_[0x0F] = 0x3F00 | 0x00A5;
    }
    std::vector<u16> image_;
};

TEST_F(OnboardFlashImageTest, CommandsAndGeometryOfTheChipGoIntoTheImage)
{
    struct Case {
        u32 code, sector_size, flash_size;
        u16 word11, word12, word0f, word4a;
    };
    const Case cases[] = {
        // ZV14, 4-KiB sectors, 1 MiB: 0x7E00 | (0xFFFF & 0x53) | 4 | 0x90; 1 MiB >> 7 = 1 << 13.
        {31, 4096, 0x100000, 0x2034, 0x7ED7, 0x3DA5, 0x6000},
        // ZV13, 256-byte sectors: no sector bit, no size code.
        {30, 256, 0x80000, 0x2034, 0x7E53, 0x3FA5, 0x6000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        OpenAs(c.code, c.sector_size, c.flash_size);
        ASSERT_EQ(ZelWriteEepromImage(handle_, image_.data(), (u32)image_.size(), 1, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(image_[0x11], c.word11);
        EXPECT_EQ(image_[0x12], c.word12);
        EXPECT_EQ(image_[0x0F], c.word0f);
        EXPECT_EQ(image_[0x4A], c.word4a);
        Release();
    }
}

TEST_F(OnboardFlashImageTest, FlashThatCannotBeIdentifiedWritesNothing)
{
    OpenAs(31, 4096, 0x100000);
    adapter().Flash.FlashId = 0xFFFF;
    const u32 programmed = model().eeprom().programmed_words();
    EXPECT_EQ(ZelWriteEepromImage(handle_, image_.data(), (u32)image_.size(), 1, nullptr), 0xC86A200Du);
    EXPECT_EQ(model().eeprom().programmed_words(), programmed);
    EXPECT_EQ(image_[0x11], 0xAB34);
}

// An emulated EEPROM has bit 20 of its control register cleared before the
// image goes in; a control register that cannot be read is not written back
// as 0, and no word of the image is written.
TEST_F(OnboardFlashImageTest, UnreadableControlRegisterStopsTheImage)
{
    OpenAs(31, 4096, 0x100000);
    adapter().EepromInfo.eeprom_type = 2; // flash-emulated
    regs().Poke(TAVO_EECD, regs().Peek(TAVO_EECD) | (1u << 20));
    const u32 control = regs().Peek(TAVO_EECD);
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_EECD);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    const u32 programmed = model().eeprom().programmed_words();
    EXPECT_EQ(ZelWriteEepromImage(handle_, image_.data(), (u32)image_.size(), 1, nullptr), unreadable);
    faults.Clear();
    EXPECT_EQ(regs().Peek(TAVO_EECD), control);
    EXPECT_EQ(model().eeprom().programmed_words(), programmed);
    // Readable, the bit is cleared and the image written.
    ASSERT_EQ(ZelWriteEepromImage(handle_, image_.data(), (u32)image_.size(), 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(TAVO_EECD) & (1u << 20), 0u);
}

} // namespace
} // namespace zkt::test
