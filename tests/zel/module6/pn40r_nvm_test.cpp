// The switch host interface's NVM modules, checksums and verification on
// the simulated PEP's flash, against images built here with their
// checksums computed independently.
#include "pn40r_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>

#include "sim/core/heap_shortage.h"
#include <sstream>
#include <vector>

#include "../zel_test_support.h"
#include "tests/support/test_paths.h"
#include "pn40r_nvm_image.h"

#include "zel/adapters/module6/pn40r_nvm.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

class Pn40rNvmTest : public Pn40rHostTest {
protected:
    void SetUp() override
    {
        Pn40rHostTest::SetUp();
        u16 id = 0;
        ASSERT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
        Load(image_);
    }
    void Load(const NvmImage &image)
    {
        for (size_t i = 0; i < image.bytes.size(); i++)
            Model(kPf).flash().store().Poke(i, image.bytes[i]);
    }
    u8 Cell(u32 at) { return Model(kPf).flash().store().Byte(at); }
    ADAPTER_HANDLE H() { return Open(kPf); }

    NvmImage image_;
};

TEST_F(Pn40rNvmTest, ModulePointersAndSizes)
{
    struct Case {
        u8 pointer[3];
        STATUS_CODE status;
        u32 offset;
    } pointers[] = {{{0x01, 0x00, 0x00}, ZEL_SUCCESS, 0x10000},
                    {{0x00, 0x00, 0x00}, PN40R_FLASH_REGION_EMPTY, 0},
                    {{0xFF, 0xFF, 0xFF}, PN40R_FLASH_REGION_EMPTY, 0}};
    for (const Case &c : pointers) {
        for (u32 i = 0; i < 3; i++)
            Model(kPf).flash().store().Poke(21 + i, c.pointer[i]);
        u32 offset = 0;
        EXPECT_EQ(ZelGetFlashModuleOffset(H(), 26, &offset), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(offset, c.offset);
        }
    }
    struct SizeCase {
        u8 byte;
        STATUS_CODE status;
        u32 size;
    } sizes[] = {{0x10, ZEL_SUCCESS, 0x10000}, {0x00, PN40R_POINTERS_CORRUPTED, 0}, {0xFF, PN40R_POINTERS_CORRUPTED, 0}};
    for (const SizeCase &c : sizes) {
        Model(kPf).flash().store().Poke(20, c.byte);
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashModuleSize(H(), 26, &size), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(size, c.size);
        }
    }
    u32 value = 0;
    EXPECT_EQ(_ZelPn40rGetFlashModuleOffset(H(), 27, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelPn40rGetFlashModuleSize(H(), 27, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelPn40rGetFlashModuleOffset(H(), 23, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_FALSE(ZelIsFlashModuleSupported(H(), 27));
    EXPECT_TRUE(ZelIsFlashModuleSupported(H(), 28));
}

TEST_F(Pn40rNvmTest, ChecksumsOfBuffers)
{
    const u8 zeros[4096] = {};
    u16 checksum = 0;
    ASSERT_EQ(_ZelPn40rCalculateModuleChecksumFromBuffer(H(), 22, zeros, 126, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, 0xBABA);
    // Module 23's checksum word takes no part in its checksum.
    u8 module23[4096] = {};
    module23[4094] = 0x12;
    module23[4095] = 0x34;
    u16 with_word = 0;
    ASSERT_EQ(_ZelPn40rCalculateModuleChecksumFromBuffer(H(), 23, module23, 4096, &with_word), ZEL_SUCCESS);
    EXPECT_EQ(with_word, 0xBABA);
    EXPECT_EQ(_ZelPn40rCalculateModuleChecksumFromBuffer(H(), 23, module23, 100, &with_word),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(_ZelPn40rCalculateModuleChecksumFromBuffer(H(), 27, module23, 4096, &with_word),
              ZEL_WRONG_MODULE_FOR_DEVICE);
}

TEST_F(Pn40rNvmTest, ValidationAndUpdateOfTheStoredChecksums)
{
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
    u16 combined = 0;
    ASSERT_EQ(_ZelPn40rGetModuleChecksum(H(), 22, &combined), ZEL_SUCCESS);
    EXPECT_EQ(combined, image_.Word(126));
    // A changed byte of bank A changes the combined word; the update writes
    // it back.
    Model(kPf).flash().store().Poke(0x10005, (u8)(Cell(0x10005) ^ 0x01));
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(ZelUpdateEepromChecksum(H()), ZEL_SUCCESS);
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
    NvmImage expected = image_;
    expected.bytes[0x10005] ^= 0x01;
    expected.Seal();
    EXPECT_EQ((u16)(Cell(126) | Cell(127) << 8), expected.Word(126));
    // Module 24's own word.
    Model(kPf).flash().store().Poke(0x2100, 0x00);
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(ZelUpdateFlashModuleChecksum(H(), 24), ZEL_SUCCESS);
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
}

TEST_F(Pn40rNvmTest, VerificationAgainstAnImage)
{
    u32 position = 0, failed = 0;
    EXPECT_EQ(ZelVerifyNvmModule(H(), image_.bytes.data(), (u32)image_.bytes.size(), 28, &position, nullptr),
              ZEL_SUCCESS);
    // Skipped bytes: the base's active pointer and bank bit, module 23's MAC
    // areas and every checksum word.
    NvmImage other = image_;
    other.bytes[2] ^= 0xFF;
    other.bytes[0x1000 + 10] ^= 0xFF;
    other.bytes[0x1000 + 4094] ^= 0xFF;
    EXPECT_EQ(ZelVerifyNvm(H(), other.bytes.data(), (u32)other.bytes.size(), &failed, &position, nullptr),
              ZEL_SUCCESS);
    other.bytes[0x10000 + 0x123] ^= 0xFF;
    EXPECT_EQ(ZelVerifyNvmModule(H(), other.bytes.data(), (u32)other.bytes.size(), 26, &position, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(position, 0x123u);
    // With bank B active the whole verification stops before bank A, after
    // the first three modules.
    Model(kPf).flash().store().Poke(11, 0x01);
    static std::vector<u32> progress;
    progress.clear();
    EXPECT_EQ(ZelVerifyNvm(H(), image_.bytes.data(), (u32)image_.bytes.size(), &failed, &position,
                           [](u32 percent) { progress.push_back(percent); }),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(progress, (std::vector<u32>{20, 40, 60}));
}

TEST_F(Pn40rNvmTest, ImageValidation)
{
    EXPECT_EQ(ZelValidateImageForUpdate(H(), 0, image_.bytes.data(), (u32)image_.bytes.size()), ZEL_SUCCESS);
    NvmImage bank_b = image_;
    bank_b.bytes[11] |= 1;
    EXPECT_EQ(ZelValidateImageForUpdate(H(), 0, bank_b.bytes.data(), (u32)bank_b.bytes.size()), ZEL_FLASH_IMAGE_BAD);
    NvmImage broken = image_;
    broken.bytes[0x2000 + 100] ^= 0x40;
    EXPECT_EQ(ZelValidateImageForUpdate(H(), 0, broken.bytes.data(), (u32)broken.bytes.size()), ZEL_FLASH_IMAGE_BAD);
    // The update writes an image's modules into the device's module areas,
    // so its checksums are judged over the device's module sizes: module 24
    // made 8 KB in the image (4 KB on the device) and sealed over its 8 KB
    // does not validate.
    NvmImage larger = image_;
    larger.Module(24, 0x2000, 2);
    larger.Module(23, 0x4000, 1);
    for (u32 i = 0; i < 0x1000; i++)
        larger.bytes[0x4000 + i] = image_.bytes[0x1000 + i];
    larger.Seal();
    EXPECT_EQ(ZelValidateImageForUpdate(H(), 0, larger.bytes.data(), (u32)larger.bytes.size()), ZEL_FLASH_IMAGE_BAD);
    // The same layout, its module 24 word sealed over the device's 4 KB.
    NvmImage device_sized = larger;
    device_sized.PutWord(0x2000 + 4, (u16)(NvmImage::Sum(&device_sized.bytes[0x2000], 0x1000, 4) - 0x4546));
    EXPECT_EQ(ZelValidateImageForUpdate(H(), 0, device_sized.bytes.data(), (u32)device_sized.bytes.size()),
              ZEL_SUCCESS);
}

TEST_F(Pn40rNvmTest, ModulesInAComboImage)
{
    u8 *found = nullptr;
    u32 length = 0;
    // An image that ends inside bank B keeps bank B cut at its end.
    EXPECT_EQ(ZelGetModuleFromComboImage(H(), 25, image_.bytes.data(), 0x28000, &found, &length), ZEL_SUCCESS);
    EXPECT_EQ(found, image_.bytes.data() + 0x20000);
    EXPECT_EQ(length, 0x8000u);
    EXPECT_EQ(ZelGetModuleFromComboImage(H(), 24, image_.bytes.data(), 0x2800, &found, &length), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ZelGetModuleFromComboImage(H(), 22, image_.bytes.data(), 4095, &found, &length), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(ZelGetModuleFromComboImage(H(), 27, image_.bytes.data(), 0x30000, &found, &length),
              ZEL_INVALID_PARAMETER);
}

TEST_F(Pn40rNvmTest, ModuleReadNearItsEndIsCut)
{
    u8 buffer[32];
    EXPECT_EQ(ZelReadFlashModule(H(), 23, 4096 - 8, buffer, sizeof(buffer)), ZEL_SUCCESS);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(buffer[i], image_.bytes[0x1000 + 4096 - 8 + i]) << i;
    for (u32 i = 8; i < 32; i++)
        EXPECT_EQ(buffer[i], 0xFF) << i;
    EXPECT_EQ(ZelReadFlashModule(H(), 23, 4096, buffer, sizeof(buffer)), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelPn40rReadFlashModule(H(), 27, 0, buffer, sizeof(buffer)), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadFlashModule(H(), 27, 0, buffer, sizeof(buffer)), ZEL_WRONG_MODULE_FOR_DEVICE);
}

TEST_F(Pn40rNvmTest, ModuleWriteStaysInsideItsArea)
{
    std::vector<u8> data(0x2000, 0x5A);
    EXPECT_EQ(_ZelPn40rWriteFlashModule(H(), 24, data.data(), (u32)data.size()), ZEL_FLASH_TOO_SMALL_FOR_IMAGE);
    EXPECT_EQ(Cell(0x2000), image_.bytes[0x2000]);
    EXPECT_EQ(_ZelPn40rWriteFlashModule(H(), 24, data.data(), 0x1000), ZEL_SUCCESS);
    EXPECT_EQ(Cell(0x2FFF), 0x5A);
    EXPECT_EQ(Cell(0x3000), image_.bytes[0x3000]);
    EXPECT_EQ(_ZelPn40rWriteFlashModule(H(), 24, nullptr, 0x1000), ZEL_INVALID_PARAMETER);
}

TEST_F(Pn40rNvmTest, ETrackIdAndVersion)
{
    u32 etrack = 0;
    EXPECT_EQ(ZelReadETrackId(H(), &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x12345678u);
    char text[64] = {};
    EXPECT_EQ(ZelGetEepromVersion(H(), text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "01.02.5");
    u32 offset = 0;
    EXPECT_EQ(_ZelGetOriginalETrackIdOffset(H(), &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 84u);
    // A read that cannot take the flash leaves the marker value.
    Model(kPf).flash().SetLockHeld(true);
    EXPECT_EQ(ZelReadETrackId(H(), &etrack), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(etrack, 0xDEADBEAFu);
}

// The active bank is read, not guessed: when the read of base byte 11 fails
// (another owner keeps the flash for one acquisition) the verification of the
// active bank answers that failure instead of comparing bank A, and with bank
// B running a single-module update of bank B is refused before anything is
// written instead of writing over it.
TEST_F(Pn40rNvmTest, AnUnreadableBankChoiceIsAnError)
{
    Model(kPf).flash().store().Poke(11, 0x01);
    Model(kPf).flash().store().Poke(0x20000 + 5, (u8)(image_.bytes[0x20000 + 5] ^ 0xFF));
    u32 position = 0;
    Model(kPf).flash().SetLockHeldForReads(10);
    EXPECT_EQ(ZelVerifyNvmModule(H(), image_.bytes.data(), (u32)image_.bytes.size(), 28, &position, nullptr),
              ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelVerifyNvmModule(H(), image_.bytes.data(), (u32)image_.bytes.size(), 28, &position, nullptr),
              ZEL_FLASH_IMAGE_BAD)
        << "with the flash free, bank B is the one compared";
    EXPECT_EQ(position, 5u);

    const std::vector<u8> bank_b(0x10000, 0x6B);
    Model(kPf).flash().SetLockHeldForReads(10);
    EXPECT_EQ(ZelUpdateFlashModule(H(), 25, const_cast<u8 *>(bank_b.data()), 0x10000), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(Cell(0x20000), image_.bytes[0x20000]) << "the running bank is not written";
    EXPECT_EQ(Cell(11) & 1, 1);
}

// What a caller is told when a module cannot be located: on the flash an
// empty pointer or a module past the end of the flash stops the module read
// and write before any access to the module; in an image an empty pointer,
// a missing or short base configuration and a corrupted size byte each
// have their own status.
TEST_F(Pn40rNvmTest, ModulesThatCannotBeLocated)
{
    u8 buffer[16];
    const u8 data[16] = {};
    struct FlashCase {
        const char *name;
        u8 pointer[3];
        STATUS_CODE read, write;
    } on_flash[] = {{"empty pointer", {0, 0, 0}, PN40R_FLASH_REGION_EMPTY, PN40R_FLASH_REGION_EMPTY},
                    {"past the flash end", {0x3F, 0xF8, 0x00}, ZEL_INVALID_PARAMETER, ZEL_INVALID_PARAMETER}};
    for (const FlashCase &c : on_flash) {
        SCOPED_TRACE(c.name);
        for (u32 i = 0; i < 3; i++)
            Model(kPf).flash().store().Poke(13 + i, c.pointer[i]);
        Model(kPf).flash().chip().ClearHistory();
        EXPECT_EQ(ZelReadFlashModule(H(), 23, 0, buffer, sizeof(buffer)), c.read);
        EXPECT_EQ(_ZelPn40rWriteFlashModule(H(), 23, data, sizeof(data)), c.write);
        EXPECT_TRUE(Model(kPf).flash().chip().operations().empty());
    }

    u32 size = 0;
    EXPECT_EQ(_ZelPn40rGetFlashModuleSizeFromBuffer(H(), 23, nullptr, 0x30000, &size), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(_ZelPn40rGetFlashModuleSizeFromBuffer(H(), 23, image_.bytes.data(), 100, &size),
              PN40R_POINTERS_CORRUPTED);
    NvmImage image = image_;
    image.bytes[16] = 0xFF;
    EXPECT_EQ(ZelGetFlashModuleSizeFromBuffer(H(), 24, image.bytes.data(), (u32)image.bytes.size(), &size),
              PN40R_POINTERS_CORRUPTED);
    u8 *found = image.bytes.data();
    u32 length = 1;
    EXPECT_EQ(ZelGetModuleFromComboImage(H(), 24, image.bytes.data(), (u32)image.bytes.size(), &found, &length),
              PN40R_POINTERS_CORRUPTED);
    EXPECT_EQ(found, nullptr);
    image = image_;
    image.bytes[13] = image.bytes[14] = image.bytes[15] = 0;
    EXPECT_EQ(ZelGetModuleFromComboImage(H(), 23, image.bytes.data(), (u32)image.bytes.size(), &found, &length),
              PN40R_FLASH_REGION_EMPTY);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(length, 0u);
}

// A module size that could not be read (another owner keeps the flash for
// that one acquisition) is the failure of the checksum built on it: read
// again, the size came back with no module read behind it, and the caller
// saw a refused argument instead of the time-out. Nothing is written.
// Without memory for a module's copy, the checksum, its update and the
// verification answer the allocation failure, and nothing is written.
TEST_F(Pn40rNvmTest, NoMemoryForAModuleCopy)
{
    u32 position = 0;
    struct Case {
        const char *name;
        u32 module;
        std::function<STATUS_CODE()> run;
    } cases[] = {
        {"checksum of module 23", 23, [&] {
             u16 checksum = 0;
             return _ZelPn40rGetModuleChecksum(H(), 23, &checksum);
         }},
        {"update of module 23", 23, [&] { return ZelUpdateFlashModuleChecksum(H(), 23); }},
        {"verification of bank A", 26, [&] {
             return ZelVerifyNvmModule(H(), image_.bytes.data(), (u32)image_.bytes.size(), 26, &position, nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        u32 size = 0;
        ASSERT_EQ(ZelGetFlashModuleSize(H(), c.module, &size), ZEL_SUCCESS);
        Model(kPf).flash().chip().ClearHistory();
        zkt::sim::HeapShortage shortage(size);
        EXPECT_EQ(c.run(), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
        EXPECT_TRUE(Model(kPf).flash().chip().operations().empty());
    }
}

TEST_F(Pn40rNvmTest, AFailedSizeReadIsTheChecksumsFailure)
{
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> run;
    } cases[] = {
        {"update of module 23", [&] { return ZelUpdateFlashModuleChecksum(H(), 23); }},
        {"update of module 24", [&] { return ZelUpdateFlashModuleChecksum(H(), 24); }},
        {"checksum of bank A", [&] {
             u16 checksum = 0;
             return _ZelPn40rGetModuleChecksum(H(), 26, &checksum);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model(kPf).flash().chip().ClearHistory();
        Model(kPf).flash().SetLockHeldForReads(10);
        EXPECT_EQ(c.run(), ZEL_TIMEOUT_ERROR);
        EXPECT_TRUE(Model(kPf).flash().chip().operations().empty());
    }
    // With the flash free, a bank's checksum is the combined word of the
    // base configuration.
    u16 checksum = 0;
    ASSERT_EQ(_ZelPn40rGetModuleChecksum(H(), 26, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, image_.Word(126));
}

// ---- Image updates ----

std::vector<u32> g_progress;
void Record(u32 percent) { g_progress.push_back(percent); }

// A new image: the same layout with other contents and its own MAC areas.
NvmImage NewImage(u8 salt)
{
    NvmImage image;
    for (u32 i = 0x1000; i < 0x30000; i++)
        image.bytes[i] ^= salt;
    for (u32 i = 8; i < 80; i++)
        image.bytes[0x1000 + i] = 0xA0;
    image.bytes[6] = 0x02;
    image.Seal();
    return image;
}

class Pn40rNvmUpdateTest : public Pn40rNvmTest {
protected:
    bool FlashHolds(const NvmImage &image, u32 module, u32 device_at)
    {
        for (u32 i = 0; i < image.SizeOf(module); i++)
            if (Cell(device_at + i) != image.bytes[image.PointerOf(module) + i])
                return false;
        return true;
    }
    u32 FlashPointer(u32 at) { return (u32)Cell(at) << 16 | (u32)Cell(at + 1) << 8 | Cell(at + 2); }
    // The word at base bytes 126-127 as computed here from the flash.
    u16 ExpectedBaseWord()
    {
        const u32 bank = (Cell(11) & 1) ? FlashPointer(25) : FlashPointer(21);
        const u32 size = ((Cell(11) & 1) ? Cell(24) : Cell(20)) * 4096u;
        u32 sum = 0;
        for (u32 i = 0; i < 126; i++)
            sum += Cell(i);
        for (u32 i = 0; i < size; i++)
            sum += Cell(bank + i);
        return (u16)(sum - 0x4546);
    }
    u16 FlashWord(u32 at) { return (u16)(Cell(at) | Cell(at + 1) << 8); }
};

TEST_F(Pn40rNvmUpdateTest, SingleModuleUpdateWritesTheInactiveBankAndSwitches)
{
    NvmImage image = NewImage(0x5C);
    u8 *bank_a = image.bytes.data() + 0x10000;
    EXPECT_EQ(ZelUpdateFlashModule(H(), 26, bank_a, 0x10000), ZEL_FLASH_WRITE_FAILED);
    EXPECT_TRUE(FlashHolds(image_, 26, 0x10000));
    u8 *bank_b = image.bytes.data() + 0x20000;
    ASSERT_EQ(ZelUpdateFlashModule(H(), 25, bank_b, 0x10000), ZEL_SUCCESS);
    EXPECT_TRUE(FlashHolds(image, 25, 0x20000));
    EXPECT_EQ(Cell(11) & 1, 1);
    EXPECT_EQ(FlashPointer(1), 0x20000u);
    EXPECT_EQ(FlashWord(126), ExpectedBaseWord());
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
    // Now bank B is the one refused.
    EXPECT_EQ(ZelUpdateFlashModule(H(), 25, bank_b, 0x10000), ZEL_FLASH_WRITE_FAILED);
    EXPECT_EQ(_ZelPn40rUpdateFlashModule(H(), 27, 0, bank_b, 16), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelPn40rUpdateFlashModule(H(), 24, 0x800, bank_b, 0x1000), ZEL_FLASH_IMAGE_BAD);
}

TEST_F(Pn40rNvmUpdateTest, SharedUpdatesAlternateTheBanks)
{
    NvmImage first = NewImage(0x33);
    g_progress.clear();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(H(), first.bytes.data(), (u32)first.bytes.size(), 0, Record), ZEL_SUCCESS);
    EXPECT_EQ(g_progress, (std::vector<u32>{0, 20, 40, 60, 80, 100, 100}));
    EXPECT_EQ(Cell(11) & 1, 1);
    EXPECT_EQ(FlashPointer(1), 0x20000u);
    EXPECT_TRUE(FlashHolds(first, 25, 0x20000));
    EXPECT_TRUE(FlashHolds(first, 24, 0x2000));
    EXPECT_EQ(Cell(6), 0x02); // the base's other bytes come from the image
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
    EXPECT_EQ(FlashWord(126), ExpectedBaseWord());

    NvmImage second = NewImage(0x44);
    g_progress.clear();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(H(), second.bytes.data(), (u32)second.bytes.size(), 0, Record), ZEL_SUCCESS);
    EXPECT_EQ(g_progress, (std::vector<u32>{0, 20, 40, 60, 100, 100, 100}));
    EXPECT_EQ(Cell(11) & 1, 0);
    EXPECT_EQ(FlashPointer(1), 0x10000u);
    EXPECT_TRUE(FlashHolds(second, 26, 0x10000));
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
}

// The device keeps its pointers and its MAC areas, which are taken from the
// device's own module 23 even where the image puts module 23 elsewhere.
TEST_F(Pn40rNvmUpdateTest, SharedUpdateKeepsTheDevicesPointersAndMacAreas)
{
    for (u32 i = 0; i < 72; i++)
        Model(kPf).flash().store().Poke(0x1000 + 8 + i, (u8)(0xC0 + i));
    ASSERT_EQ(ZelUpdateFlashModuleChecksum(H(), 23), ZEL_SUCCESS);
    NvmImage image = NewImage(0x21);
    image.Module(23, 0x4000, 1);
    for (u32 i = 0; i < 0x1000; i++)
        image.bytes[0x4000 + i] = image.bytes[0x1000 + i];
    image.Seal();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(H(), image.bytes.data(), (u32)image.bytes.size(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(FlashPointer(13), 0x1000u);
    for (u32 i = 0; i < 72; i++)
        EXPECT_EQ(Cell(0x1000 + 8 + i), (u8)(0xC0 + i)) << i;
    EXPECT_EQ(Cell(0x1000 + 200), image.bytes[0x4000 + 200]);
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
}

// A MAC area the device's flash would not give up (another owner took the
// flash lock for longer than the ownership wait between two of its reads)
// fails the update: taken as read, the image would carry zeros over the
// device's addresses and the update would still answer success.
TEST_F(Pn40rNvmUpdateTest, AMacAreaThatCannotBeReadFailsTheUpdate)
{
    for (u32 i = 0; i < 72; i++)
        Model(kPf).flash().store().Poke(0x1000 + 8 + i, (u8)(0xC0 + i));
    ASSERT_EQ(ZelUpdateFlashModuleChecksum(H(), 23), ZEL_SUCCESS);
    NvmImage image = NewImage(0x29);
    Model(kPf).flash().HoldLockAfterReadAt(0x1000 + 8, 8500000000ull);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(H(), image.bytes.data(), (u32)image.bytes.size(), 0, nullptr),
              ZEL_TIMEOUT_ERROR);
    for (u32 i = 0; i < 72; i++)
        EXPECT_EQ(Cell(0x1000 + 8 + i), (u8)(0xC0 + i)) << i;
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
}

// A whole-flash erase that could not run (another owner held the flash
// lock through the whole ownership wait) fails the whole image write that
// skips the region erase: programmed over the old contents, the image
// would not be what the flash holds.
TEST_F(Pn40rNvmUpdateTest, AWholeImageWriteFailsWhenTheEraseDoesNotRun)
{
    NvmImage image = NewImage(0x5A);
    Model(kPf).flash().HoldLockFor(8500000000ull);
    EXPECT_EQ(ZelWriteFlashImageEx(H(), image.bytes.data(), (u32)image.bytes.size(), 0x3, nullptr),
              ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(FlashHolds(image_, 24, 0x2000)) << "nothing programmed over the old image";
}

TEST_F(Pn40rNvmUpdateTest, SharedUpdateFlags)
{
    NvmImage image = NewImage(0x66);
    ASSERT_EQ(ZelWriteSharedFlashImageEx(H(), image.bytes.data(), (u32)image.bytes.size(), 0x12, nullptr),
              ZEL_SUCCESS);
    EXPECT_TRUE(FlashHolds(image_, 24, 0x2000)); // 0x10: module 24 left alone
    EXPECT_EQ(Cell(0x1000 + 8), 0xA0);            // 0x02: the image's MAC areas
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
}

// Refusals come before anything is written: an image with bank B active,
// and an image whose module is larger than the device's module (kept at the
// device's pointer it would run into the next module). The image's checksums
// are judged over the device's module sizes, so validation already refuses
// the larger module; without validation the module write refuses it.
TEST_F(Pn40rNvmUpdateTest, SharedUpdateRefusesBadImagesUpFront)
{
    NvmImage bank_b = NewImage(0x11);
    bank_b.bytes[11] |= 1;
    Model(kPf).flash().chip().ClearHistory();
    EXPECT_EQ(ZelWriteSharedFlashImageEx(H(), bank_b.bytes.data(), (u32)bank_b.bytes.size(), 0, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    NvmImage larger = NewImage(0x11);
    larger.Module(24, 0x2000, 2);
    larger.Module(23, 0x4000, 1);
    for (u32 i = 0; i < 0x1000; i++)
        larger.bytes[0x4000 + i] = larger.bytes[0x1000 + i];
    larger.Seal();
    EXPECT_EQ(ZelWriteSharedFlashImageEx(H(), larger.bytes.data(), (u32)larger.bytes.size(), 0, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(H(), larger.bytes.data(), (u32)larger.bytes.size(), 0x20, nullptr),
              ZEL_FLASH_TOO_SMALL_FOR_IMAGE);
    const auto &operations = Model(kPf).flash().chip().operations();
    EXPECT_TRUE(operations.empty());
    EXPECT_EQ(Cell(16), 1);
}

TEST_F(Pn40rNvmUpdateTest, WholeImageWriteTakesTheImagesLayout)
{
    NvmImage image = NewImage(0x77);
    image.Module(24, 0x3000, 1);
    for (u32 i = 0; i < 0x1000; i++)
        image.bytes[0x3000 + i] = image.bytes[0x2000 + i];
    image.Seal();
    ASSERT_EQ(ZelWriteFlashImageEx(H(), image.bytes.data(), (u32)image.bytes.size(), 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(FlashPointer(17), 0x3000u);
    EXPECT_TRUE(FlashHolds(image, 24, 0x3000));
    EXPECT_EQ(Cell(0x1000 + 8), image_.bytes[0x1000 + 8]); // the device's MAC areas
    EXPECT_EQ(ZelValidateEepromChecksum(H()), ZEL_SUCCESS);
}

// A flash access that fails in an image write is not passed over: a MAC
// area the device could not be read for leaves the image as it was (it
// would carry zeros where the device's addresses belong), and a whole erase
// that failed stops the whole image write before anything is programmed on
// cells that were not erased. Another owner keeps the flash for exactly one
// acquisition, the one of the access that fails.
TEST_F(Pn40rNvmUpdateTest, AFailedFlashAccessStopsTheImageWrite)
{
    Pn40rFlash &flash = Model(kPf).flash();
    NvmImage image = NewImage(0x44);
    // The accesses before the first MAC word: the size and pointer reads of
    // module 23.
    u32 size = 0, offset = 0;
    const u32 before = flash.lock_reads();
    ASSERT_EQ(_ZelPn40rGetFlashModuleSize(H(), 23, &size), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rGetFlashModuleOffset(H(), 23, &offset), ZEL_SUCCESS);
    flash.SetLockHeldForReads(10, flash.lock_reads() - before);
    EXPECT_EQ(_ZelPn40rPreserveMacAddresses(H(), image.bytes.data(), (u32)image.bytes.size()), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(image.bytes[0x1000 + 8], 0xA0) << "the image's MAC areas are left as they were";

    const u8 cell = Cell(0x2000 + 0x10);
    flash.SetLockHeldForReads(10);
    EXPECT_EQ(ZelWriteFlashImageEx(H(), image.bytes.data(), (u32)image.bytes.size(), 0x3, nullptr),
              ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(Cell(0x2000 + 0x10), cell) << "nothing programmed";
}

// ---- Against the image tool ----

// What the image tool prints for the given arguments; empty when it could
// not run.
std::string ImageTool(std::vector<std::string> words, const std::string &output_file)
{
    words.insert(words.begin(), {"/usr/bin/python3", std::string(ZKT_SOURCE_DIR) + "/tests/zel/module6/pn40r_nvm_image.py"});
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    std::stringstream text;
    text << std::ifstream(output_file).rdbuf();
    return text.str();
}

std::vector<u8> FileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The flash's cells live in a file built by the image tool; after every
// update the tool's own checksums agree with the words on the flash.
class Pn40rNvmImageToolTest : public Pn40rHostTest {
protected:
    std::string Topology() override
    {
        ImageTool({"build", scratch_.file("flash.bin")}, scratch_.file("out.txt"));
        return Pn40rDefaultTopology("  setting flash-image " + scratch_.file("flash.bin") + "\n");
    }
    std::string Check() { return ImageTool({"check", scratch_.file("flash.bin")}, scratch_.file("out.txt")); }
    static bool Agrees(const std::string &report)
    {
        std::istringstream lines(report);
        int module = 0, count = 0;
        std::string stored, computed;
        while (lines >> module >> stored >> computed) {
            if (stored != computed)
                return false;
            count++;
        }
        return count == 3;
    }
    ScratchDir scratch_;
};

TEST_F(Pn40rNvmImageToolTest, UpdatesAgreeWithTheImageTool)
{
    const ADAPTER_HANDLE handle = Open(kPf);
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(handle, &id), ZEL_SUCCESS);
    const std::string first = Check();
    ASSERT_TRUE(Agrees(first)) << first;
    EXPECT_EQ(ZelValidateEepromChecksum(handle), ZEL_SUCCESS);
    u16 combined = 0;
    ASSERT_EQ(_ZelPn40rGetModuleChecksum(handle, 22, &combined), ZEL_SUCCESS);
    char word[8];
    snprintf(word, sizeof(word), "%04x", combined);
    EXPECT_EQ(first.substr(3, 4), word) << first;

    for (const char *salt : {"0x33", "0x44"}) {
        SCOPED_TRACE(salt);
        const std::string path = scratch_.file(std::string("new") + salt + ".bin");
        ImageTool({"build", path, std::string("salt=") + salt, "mac=0x11"}, scratch_.file("out.txt"));
        std::vector<u8> image = FileBytes(path);
        ASSERT_EQ(image.size(), 0x30000u);
        ASSERT_EQ(ZelWriteSharedFlashImageEx(handle, image.data(), (u32)image.size(), 0, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(ZelValidateEepromChecksum(handle), ZEL_SUCCESS);
        const std::string report = Check();
        EXPECT_TRUE(Agrees(report)) << report;
        // The device's MAC areas stayed.
        EXPECT_EQ(Model(kPf).flash().store().Byte(0x1000 + 8), 0x5A);
    }
    EXPECT_EQ(Model(kPf).flash().store().Byte(11) & 1, 0); // A, then B, then A again
}

} // namespace
} // namespace zkt::test
