// The 40-gigabit flash layout: modules found in combo images (bank choice,
// word and sector pointers, a module past the image's end), the module
// table's answers on flat and structured devices, the pointer rules that
// follow revision and map version, the firmware version in an image, and
// the transition firmware test.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kFlash = 0x40000000;

// A whole-flash image of little-endian words with valid banks where asked.
struct ComboImage {
    std::vector<u8> bytes;
    explicit ComboImage(u32 size) : bytes(size, 0xFF) {}
    void Word(u32 byte_offset, u16 value)
    {
        bytes[byte_offset] = (u8)value;
        bytes[byte_offset + 1] = (u8)(value >> 8);
    }
    void Bank(u32 bank, u16 control) { Word(bank, control); }
    void Pointer(u32 bank, u32 word, u16 pointer) { Word(bank + 2 * word, pointer); }
};

class FlashLayoutTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
};

TEST_F(FlashLayoutTest, ModulesOfAComboImage)
{
    ASSERT_EQ(Reopen(kFlash), ZEL_SUCCESS);
    ComboImage image(0x200000);
    image.Bank(0x10000, 0x0040); // only the second bank is valid
    image.Pointer(0x10000, 11, 0x8012);  // module 20 by sector: byte 0x12000
    image.Pointer(0x10000, 9, 0x0400);   // module 3 by word: byte 0x800
    image.Pointer(0, 11, 0x8040);        // the invalid bank's pointer is not used
    u8 *module = nullptr;
    u32 size = 0;
    ASSERT_EQ(ZelGetModuleFromComboImage(handle_, 0, image.bytes.data(), 0x200000, &module, &size), ZEL_SUCCESS);
    EXPECT_EQ(module - image.bytes.data(), 0x10000);
    EXPECT_EQ(size, 0x10000u);
    ASSERT_EQ(ZelGetModuleFromComboImage(handle_, 20, image.bytes.data(), 0x200000, &module, &size), ZEL_SUCCESS);
    EXPECT_EQ(module - image.bytes.data(), 0x12000);
    EXPECT_EQ(size, 0x138000u);
    ASSERT_EQ(ZelGetModuleFromComboImage(handle_, 3, image.bytes.data(), 0x200000, &module, &size), ZEL_SUCCESS);
    EXPECT_EQ(module - image.bytes.data(), 0x800);
    EXPECT_EQ(size, 0x2000u);

    // A module running past the image's end is refused: its callers read it whole.
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 20, image.bytes.data(), 0x140000, &module, &size), 0xC86A2010u);
    // No valid bank, an empty pointer, a start past the end.
    ComboImage blank(0x20000);
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 3, blank.bytes.data(), 0x20000, &module, &size), 0xC86A2010u);
    image.Pointer(0x10000, 9, 0x7FFF);
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 3, image.bytes.data(), 0x200000, &module, &size), 0xC86A200Fu);
    image.Pointer(0x10000, 9, 0x9000); // byte 0x1000000
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 3, image.bytes.data(), 0x200000, &module, &size),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelUlvoGetModuleFromComboImage(handle_, 37, image.bytes.data(), 0x200000, &module, &size),
              ZEL_INVALID_PARAMETER) << "not supported on this device";
}

TEST_F(FlashLayoutTest, FirmwareVersionOfAnImage)
{
    ASSERT_EQ(Reopen(kFlash), ZEL_SUCCESS);
    ComboImage image(0x180000);
    image.Bank(0, 0x0040);
    image.Pointer(0, 11, 0x8020); // module 20 at byte 0x20000
    image.Word(0x20000 + 968, 0x0006); // the word 0x00020006, low half first
    image.Word(0x20000 + 970, 0x0002);
    u32 version = 0;
    ASSERT_EQ(_ZelUlvoGetFirmwareVersionFromImage(handle_, image.bytes.data(), 0x180000, &version), ZEL_SUCCESS);
    EXPECT_EQ(version, 0x00060002u) << "firmware 6.2";
    // An image that ends before the module does is refused before any read.
    EXPECT_EQ(_ZelUlvoGetFirmwareVersionFromImage(handle_, image.bytes.data(), 0x20000 + 970, &version), 0xC86A2010u);
    EXPECT_EQ(_ZelUlvoGetFirmwareVersionFromImage(handle_, nullptr, 0x180000, &version), ZEL_INVALID_PARAMETER);
}

TEST_F(FlashLayoutTest, FlatDeviceOffersThreeModules)
{
    words()[0] = 0x1040; // a valid bank holding a flat image
    words()[67] = 0x0100;
    words()[69] = 0x0080;
    ASSERT_EQ(Reopen(kFlash | 0x20000000), ZEL_SUCCESS);
    for (u32 module = 0; module <= 40; module++)
        EXPECT_EQ(ZelIsFlashModuleSupported(handle_, module), module == 0 || module == 7 || module == 14) << module;
    u32 size = 0, word = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 14, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x100000u);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 7, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x80000u) << "word 69 on a flat image";
    ASSERT_EQ(ZelGetFlashModulePointerOffset(handle_, 7, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 68u);
    EXPECT_TRUE(ZelIsFlashModuleSigned(handle_, 14));
    EXPECT_FALSE(ZelIsFlashModuleSigned(handle_, 20)) << "unsupported";
    // During a transition the structured answers apply.
    hw_->nvm_transition = true;
    EXPECT_TRUE(ZelIsFlashModuleSupported(handle_, 20));
    ASSERT_EQ(ZelGetFlashModulePointerOffset(handle_, 7, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 5u);
    // A structured device during a transition: modules 0, 7, 14, 20 and 29.
    words()[0] = 0x0040;
    for (u32 module = 0; module <= 37; module++)
        EXPECT_EQ(ZelIsFlashModuleSupported(handle_, module),
                  module == 0 || module == 7 || module == 14 || module == 20 || module == 29)
            << module;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 14, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x1F9000u);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 7, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x96000u);
}

TEST_F(FlashLayoutTest, StructuredDeviceTableAndPointerRules)
{
    ASSERT_EQ(Reopen(kFlash | 0x20000000), ZEL_SUCCESS);
    struct Case {
        u32 module;
        bool supported, is_signed;
        u32 word, size, fpa;
    } cases[] = {
        {0, true, false, 0, 0x10000, 99}, {1, false, false, 0, 0, 99},        {3, true, false, 9, 0x2000, 30},
        {7, true, true, 5, 0x138000, 29}, {8, true, true, 12, 0x138000, 29}, {9, false, false, 0, 0, 99},
        {10, true, false, 61, 0x2000, 30}, {20, true, true, 11, 0x138000, 29}, {36, false, false, 0, 0, 99},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZelIsFlashModuleSupported(handle_, c.module), c.supported) << c.module;
        EXPECT_EQ(ZelIsFlashModuleSigned(handle_, c.module), c.is_signed) << c.module;
        u32 word = 0, size = 0, fpa = 99;
        if (c.supported && c.module != 0) {
            ASSERT_EQ(ZelGetFlashModulePointerOffset(handle_, c.module, &word), ZEL_SUCCESS) << c.module;
            EXPECT_EQ(word, c.word) << c.module;
        }
        if (c.supported) {
            ASSERT_EQ(ZelGetFlashModuleSize(handle_, c.module, &size), ZEL_SUCCESS) << c.module;
            EXPECT_EQ(size, c.size) << c.module;
            ASSERT_EQ(_ZelUlvoGetFlashModuleFpa(handle_, c.module, &fpa), ZEL_SUCCESS) << c.module;
            EXPECT_EQ(fpa, c.fpa) << c.module;
        } else {
            EXPECT_EQ(ZelGetFlashModulePointerOffset(handle_, c.module, &word), ZEL_INVALID_PARAMETER) << c.module;
        }
    }
    // Rules A and B follow the PCI revision (2 here) and the map version:
    // a revision-0 device with a map above 0x1034 moves module 10 to word 83.
    u32 word = 0;
    EXPECT_EQ(ZelGetFlashModulePointerOffset(handle_, 11, &word), ZEL_INVALID_PARAMETER);
    _ZelHandleToStructurePtr(handle_)->RevisionId = 0;
    words()[41] = 0x1035;
    ASSERT_EQ(ZelGetFlashModulePointerOffset(handle_, 10, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 83u);
    ASSERT_EQ(ZelGetFlashModulePointerOffset(handle_, 11, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 61u);
    // A sector pointer gives the module's flash offset.
    words()[9] = 0x8012;
    u32 offset = 0;
    ASSERT_EQ(ZelGetFlashModuleOffset(handle_, 3, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x12000u);
    // Module pointer words: word 3 never on this MAC type, 77 always.
    EXPECT_FALSE(_ZelUlvoIsFlashModulePointer(handle_, 0x60001, 3));
    EXPECT_TRUE(_ZelUlvoIsFlashModulePointer(handle_, 0x10000, 77));
    // The first MAC type counts 68 and 77 only with firmware above 4.22.
    Build("mac-generation 1", kFirstGeneration);
    ASSERT_EQ(Reopen(kFlash | 0x20000000), ZEL_SUCCESS);
    EXPECT_TRUE(_ZelUlvoIsFlashModulePointer(handle_, 0x40016, 3));
    EXPECT_FALSE(_ZelUlvoIsFlashModulePointer(handle_, 0x40016, 77));
    EXPECT_TRUE(_ZelUlvoIsFlashModulePointer(handle_, 0x40017, 77));
    EXPECT_TRUE(ZelIsFlashModuleSupported(handle_, 1));
    EXPECT_TRUE(ZelIsFlashModuleSigned(handle_, 1));
    EXPECT_FALSE(ZelIsFlashModuleSupported(handle_, 10));
    ASSERT_EQ(ZelGetFlashModulePointerOffset(handle_, 11, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 61u) << "rule B on the first MAC type";
}

TEST_F(FlashLayoutTest, TransitionFirmwareAnswersItsProgressCommand)
{
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    EXPECT_TRUE(_ZelUlvoIsTransitionFwRunning(handle_));
    firmware().SetReturnCode(0x0706, ULVO_AQ_RC_EIO);
    EXPECT_FALSE(_ZelUlvoIsTransitionFwRunning(handle_));
}

} // namespace
} // namespace zkt::test
