// Whole-image writes that keep the adapter's protected configuration blocks,
// on the simulated gigabit port with a protected-block table given to its
// shared code: blocks read from the device into the new image, blocks the
// new image lacks dropped, blocks whose length changed refused before
// anything is written, and a write flag of 0 that changes only the image.
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_eeprom.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kFixed = 0x20;   // four words at 0x20
constexpr u16 kModule = 0x100; // a module: marker word first, three words
constexpr u16 kPointer = 0x30; // a section found through word 0x30
constexpr u16 kSection = 0x180;

s32 TestBlocks(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 *count, u32 mask, u16 *image, u32 words)
{
    tavo_nvm_protected_block table[] = {
        {kFixed, TAVO_PROTECTED_BLOCK_SECTION, false, 0, 4, 0xFFFF, nullptr},
        {kModule, TAVO_PROTECTED_BLOCK_MODULE, false, 0, 3, 0xFFFF, nullptr},
        {kPointer, TAVO_PROTECTED_BLOCK_SECTION, true, 0, 0, 0xFFFF, nullptr},
    };
    return tavo_get_protected_blocks_from_table(hw, table, 3, blocks, count, mask, image, words);
}

class Kzq6xKeepConfigTest : public GbeAdapterTest {
protected:
    void SetUp() override
    {
        GbeAdapterTest::SetUp();
        ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
        hw().nvm.ops.get_protected_blocks = TestBlocks;
        zkt::sim::GbeEeprom &part = model().eeprom();
        for (u16 i = 0; i < 4; i++)
            part.SetWord(kFixed + i, (u16)(0xA1 + i));
        part.SetWord(kModule, TAVO_PROTECTED_MODULE_MARKER);
        part.SetWord(kModule + 1, 0xB1);
        part.SetWord(kModule + 2, 0xB2);
        part.SetWord(kPointer, kSection);
        part.SetWord(kSection, 0xC0);
        part.SetWord(kSection + 1, 8); // a section of 8 bytes
        part.SetWord(kSection + 2, 0xC2);
        part.SetWord(kSection + 3, 0xC3);
        ASSERT_EQ(ZelGetEepromSize(handle_, &size_), ZEL_SUCCESS);
        image_.assign(size_, 0);
        ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0, size_, image_.data()), ZEL_SUCCESS);
        // The new image: other content in every block, no module, a changed word elsewhere.
        for (u16 i = 0; i < 4; i++)
            image_[kFixed + i] = 0x1111;
        image_[kModule] = 0;
        image_[kModule + 1] = 0x2222;
        image_[kSection + 2] = 0x3333;
        image_[0x1F0] = 0x7777;
    }
    u16 Device(u32 word) { return model().eeprom().Word(word); }

    u32 size_ = 0;
    std::vector<u16> image_;
};

TEST_F(Kzq6xKeepConfigTest, BlocksOfTheDeviceGoIntoTheNewImageAndTheImageIsWritten)
{
    ASSERT_STREQ(SlotName(ZEL_SLOT_WriteEepromImageKeepConfig), "_ZelKzq6xWriteEepromImageKeepConfig");
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image_.data(), size_, 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              ZEL_SUCCESS);
    for (u16 i = 0; i < 4; i++)
        EXPECT_EQ(Device(kFixed + i), 0xA1 + i);
    EXPECT_EQ(Device(kSection + 2), 0xC2); // the section through its pointer kept too
    // The new image has no module there: it is not carried over.
    EXPECT_EQ(Device(kModule), 0);
    EXPECT_EQ(Device(kModule + 1), 0x2222);
    EXPECT_EQ(Device(0x1F0), 0x7777);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

TEST_F(Kzq6xKeepConfigTest, WithoutTheWriteFlagOnlyTheImageChanges)
{
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image_.data(), size_, 0, nullptr, TAVO_PROTECTED_BLOCK_SECTION,
                                            nullptr, 0),
              ZEL_SUCCESS);
    EXPECT_EQ(image_[kFixed], 0xA1);
    EXPECT_EQ(image_[kSection + 3], 0xC3);
    EXPECT_EQ(Device(0x1F0), 0xFFFF);
}

TEST_F(Kzq6xKeepConfigTest, BlockOfAnotherLengthIsRefusedBeforeAnyWrite)
{
    image_[kSection + 1] = 10; // five words in the new image, four on the device
    const u32 programmed = model().eeprom().programmed_words();
    EXPECT_EQ(ZelWriteEepromImageKeepConfig(handle_, image_.data(), size_, 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              0xC86A2037u);
    EXPECT_EQ(model().eeprom().programmed_words(), programmed);
    EXPECT_EQ(Device(0x1F0), 0xFFFF);

    // A shared code without protected blocks answers not implemented.
    hw().nvm.ops.get_protected_blocks = nullptr;
    EXPECT_EQ(ZelWriteEepromImageKeepConfig(handle_, image_.data(), size_, 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              ZEL_NOT_IMPLEMENTED);
}

// Blocks that cannot be listed from the device cannot be kept: the shared
// code's block count fails, which the module answers as it answers a shared
// code without the query, and no word is written.
TEST_F(Kzq6xKeepConfigTest, UnreadableDeviceBlocksRefuseTheWrite)
{
    const u32 programmed = model().eeprom().programmed_words();
    model().injected_faults().FailRegisters(0, 0x14, 0x17, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(ZelWriteEepromImageKeepConfig(handle_, image_.data(), size_, 1, nullptr, 0xFFFFFFFF, nullptr, 0),
              ZEL_NOT_IMPLEMENTED);
    model().injected_faults().Clear();
    EXPECT_EQ(model().eeprom().programmed_words(), programmed);
    EXPECT_EQ(Device(0x1F0), 0xFFFF);
}

} // namespace
} // namespace zkt::test
