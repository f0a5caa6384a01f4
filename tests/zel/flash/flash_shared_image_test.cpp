// The shared-image writer and the NVM verification over a family's
// flash-module operations: the checks before anything is written, the order
// of the modules, the EEPROM module as words, the option-ROM skip, the
// recomputed CRCs handed back in the caller's image, and the verification's
// skipped and failing modules.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "../calls/call_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_flash.h"

namespace zkt::test {
namespace {

// What the family's module operations saw.
struct Family {
    // Module numbers the family claims to have, in any order. This and the other members are
    // static because the slots are filled from lambdas without captures, which have no other way
    // to reach a test's data.
    static inline std::vector<u32> supported;
    // Filled by the UpdateFlashModule slot in call order, so comparing it with an expected list
    // checks the order of the modules as well as their sizes.
    static inline std::vector<std::pair<u32, u32>> updated;    // module, size
    static inline std::vector<std::vector<u16>> eeprom_writes; // words
    static inline std::vector<u8> eeprom_options;
    // Keyed by module. A module without an entry is extracted successfully.
    static inline std::map<u32, STATUS_CODE> extraction_failures;
    static inline STATUS_CODE eeprom_answer = ZEL_SUCCESS;
    // One size for all modules puts module n at n * 0x1000 in the image: module 3 starts at
    // 0x3000, and module 27 ends at 0x1C000, well inside the 0x100000 bytes.
    static inline u32 module_size = 0x1000;
    static inline std::map<u32, STATUS_CODE> verify_answers; // module -> size answer or empty pointer
    // Static state outlives a test, so SetUp calls this, and so do tests that run several cases.
    // The adapter's slots are left as they are.
    static void Clear()
    {
        supported.clear();
        updated.clear();
        eeprom_writes.clear();
        eeprom_options.clear();
        extraction_failures.clear();
        verify_answers.clear();
        eeprom_answer = ZEL_SUCCESS;
    }
};

// Gives each test an open adapter with its NVM in the flash, a table of fake module operations
// that record into Family, and a fresh image. Tests then break one condition at a time.
class SharedImageTest : public OpenAdapterTest {
protected:
    void SetUp() override
    {
        OpenAdapterTest::SetUp();
        Family::Clear();
        adapter_->Flash.FlashId = 0xEF40;
        // Twice the image's length, so the size check passes unless a test lowers it.
        adapter_->Flash.FlashSize = 0x200000;
        adapter_->EepromInfo.eeprom_type = ZEL_EEPROM_TYPE_FLASH; // NVM in the flash
        adapter_->EepromInfo.eeprom_size = 0x800;
        ADAPTER_FUNCTION_TABLE *t = table();
        ZEL_SET_SLOT(t, IsFlashModuleSupported, [](ADAPTER_HANDLE, u32 module) {
            return (u8)(std::find(Family::supported.begin(), Family::supported.end(), module) !=
                        Family::supported.end());
        });
        // Hands out a pointer into the caller's image, not a copy, at module * module_size. On a
        // configured failure it returns before data and size are set.
        ZEL_SET_SLOT(t, GetModuleFromComboImage, [](ADAPTER_HANDLE, u32 module, u8 *image, u32, u8 **data, u32 *size) {
            const auto failure = Family::extraction_failures.find(module);
            if (failure != Family::extraction_failures.end())
                return failure->second;
            *data = image + module * Family::module_size;
            *size = Family::module_size;
            return ZEL_SUCCESS;
        });
        // Records the call without looking at the bytes, so the write tests establish which
        // modules are written, in what order and how long, not their content.
        ZEL_SET_SLOT(t, UpdateFlashModule, [](ADAPTER_HANDLE, u32 module, u32 position, u8 *, u32 size) {
            EXPECT_EQ(position, 0u);
            Family::updated.emplace_back(module, size);
            return ZEL_SUCCESS;
        });
        // The two EEPROM slots, stored the way a family fills them.
        using Crcs = STATUS_CODE (*)(ADAPTER_HANDLE, u16 *, u32, u8);
        using EepromWrite = STATUS_CODE (*)(ADAPTER_HANDLE, u16 *, u32, u8, u32, void *);
        // The count here is in 16-bit words: 0x100000 bytes make 0x80000 words. Changing the words
        // in place is what lets a test see the CRC in its own image.
        const Crcs crcs = [](ADAPTER_HANDLE, u16 *words, u32 count, u8 update) {
            EXPECT_EQ(update, 1);
            EXPECT_EQ(count, 0x100000u / 2);
            words[0] = 0xC0DE; // the recomputed CRC
            return ZEL_SUCCESS;
        };
        // Copies count / 2 words, which spans count bytes, and does so during the call because the
        // pointer belongs to the caller. The write is recorded even when the configured answer is
        // a failure.
        const EepromWrite eeprom = [](ADAPTER_HANDLE, u16 *words, u32 count, u8 option, u32, void *) {
            Family::eeprom_writes.emplace_back(words, words + count / 2);
            Family::eeprom_options.push_back(option);
            return Family::eeprom_answer;
        };
        // The cast drops the signature, so the compiler no longer checks it. The lambda's type
        // must match the one the slot is called through, or the call is undefined.
        t->Slot[ZEL_SLOT_EvaluateManageabilityCrcs] = reinterpret_cast<ZEL_SLOT_FUNCTION>(crcs);
        t->Slot[ZEL_SLOT_WriteSharedEepromImage] = reinterpret_cast<ZEL_SLOT_FUNCTION>(eeprom);
    }
    // Written with parentheses to get 0x100000 bytes of 0x11; braces would make a list of two
    // elements. The tests treat one byte less as a bad image.
    std::vector<u8> image_ = std::vector<u8>(0x100000, 0x11);
};

// Global because the progress callback receives nothing but the percentage. SetUp does not clear
// it, so a test that reads it clears it first.
std::vector<u32> Reported;
void RecordPercent(u32 percent)
{
    Reported.push_back(percent);
}

TEST_F(SharedImageTest, RefusedBeforeAnythingIsWritten)
{
    // Modules are available to write, so the empty records at the end come from the refusals and
    // not from an empty family.
    Family::supported = {0, 3};
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(nullptr, image_.data(), (u32)image_.size(), nullptr),
              ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, nullptr, 0x100000, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), 0xFFFFF, nullptr), ZEL_FLASH_IMAGE_BAD);
    // One byte less than the image, which is itself of an accepted length, so the flash size alone
    // causes the refusal.
    adapter_->Flash.FlashSize = 0xFFFFF;
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), 0x100000, nullptr), ZEL_FLASH_IMAGE_BAD)
        << "longer than the flash";
    adapter_->Flash.FlashSize = 0x200000;
    for (u32 type : {ZEL_EEPROM_TYPE_MICROWIRE, ZEL_EEPROM_TYPE_SPI, ZEL_EEPROM_TYPE_NONE}) {
        adapter_->EepromInfo.eeprom_type = type;
        EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), 0x100000, nullptr), ZEL_NOT_IMPLEMENTED)
            << "an NVM outside the flash, type " << type;
    }
    // Put back so that the missing CRC slot is the one remaining reason to refuse.
    adapter_->EepromInfo.eeprom_type = ZEL_EEPROM_TYPE_FLASH;
    table()->Slot[ZEL_SLOT_EvaluateManageabilityCrcs] = nullptr;
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), 0x100000, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(Family::updated.empty());
    EXPECT_TRUE(Family::eeprom_writes.empty());
    // The CRC slot would have left 0xDE here, so the refusals also come before the CRCs are
    // recomputed.
    EXPECT_EQ(image_[0], 0x11) << "the image is untouched";
}

// Without a shared EEPROM writer (slot 109) the image is still written when
// the EEPROM module is not among the family's modules, and fails at that
// module when it is.
TEST_F(SharedImageTest, WithoutTheEepromWriterOnlyTheEepromModuleFails)
{
    table()->Slot[ZEL_SLOT_WriteSharedEepromImage] = nullptr;
    Family::supported = {3, 5};
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), 0x100000, nullptr), ZEL_SUCCESS);
    const std::vector<std::pair<u32, u32>> expected = {{3, 0x1000}, {5, 0x1000}};
    EXPECT_EQ(Family::updated, expected);
    // Drops the records of the first write but not the emptied slot, which the second write still
    // needs.
    Family::Clear();
    Family::supported = {0, 3};
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), 0x100000, nullptr), ZEL_EEPROM_WRITE_FAILURE);
    // Module 0 is handled first, so its failure ends the write before module 3 is reached.
    EXPECT_TRUE(Family::updated.empty());
}

TEST_F(SharedImageTest, WritesTheModulesInOrderWithTheCrcsAndTheOptionRomSkip)
{
    // Listed out of order on purpose: the ascending result below comes from the writer's walk, not
    // from this list.
    Family::supported = {7, 0, 3, 26, 27};
    image_[0x1000 * 3] = 0x33;
    Reported.clear();
    EXPECT_EQ(ZelGenericWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(),
                                                ZEL_SHARED_IMAGE_PRESERVE | ZEL_SHARED_IMAGE_SKIP_OPTION_ROM,
                                                RecordPercent),
              ZEL_SUCCESS);
    // The word 0xC0DE is stored low byte first, giving 0xDE and then 0xC0.
    EXPECT_EQ(image_[0], 0xDE) << "the caller's image gets the recomputed CRC";
    EXPECT_EQ(image_[1], 0xC0);
    ASSERT_EQ(Family::eeprom_writes.size(), 1u);
    // The CRC is already in the words the EEPROM slot receives, so the recomputation has to run
    // before that write.
    EXPECT_EQ(Family::eeprom_writes[0][0], 0xC0DE);
    EXPECT_EQ(Family::eeprom_writes[0][1], 0x1111);
    EXPECT_EQ(Family::eeprom_options[0], 1) << "preserve";
    // Module 0 is absent because it went through the EEPROM slot instead of UpdateFlashModule.
    const std::vector<std::pair<u32, u32>> expected = {{3, 0x1000}, {26, 0x1000}};
    EXPECT_EQ(Family::updated, expected) << "module 7 skipped, module 27 never listed";
    ASSERT_FALSE(Reported.empty());
    EXPECT_EQ(Reported.front(), 0u);
    EXPECT_EQ(Reported.back(), 100u);
}

TEST_F(SharedImageTest, StopsAtTheFirstFailingModule)
{
    Family::supported = {0, 3, 7};
    // The skip flag spares module 7 its write but not its extraction, so this failure still ends
    // the call, reported as a bad image and not as an empty region.
    Family::extraction_failures[7] = ZEL_FLASH_REGION_EMPTY;
    Reported.clear();
    EXPECT_EQ(ZelGenericWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(),
                                                ZEL_SHARED_IMAGE_SKIP_OPTION_ROM, RecordPercent),
              ZEL_FLASH_IMAGE_BAD)
        << "module 7 is still taken from the image";
    EXPECT_EQ(Family::updated.size(), 1u);
    // The progress ends at 100 even though the write failed.
    EXPECT_EQ(Reported.back(), 100u);

    Family::Clear();
    Family::supported = {0, 3};
    // The slot's own status is not passed on: the time-out comes back as an EEPROM write failure.
    Family::eeprom_answer = ZEL_TIMEOUT_ERROR;
    EXPECT_EQ(ZelGenericWriteSharedFlashImage(handle_, image_.data(), (u32)image_.size(), nullptr),
              ZEL_EEPROM_WRITE_FAILURE);
    EXPECT_TRUE(Family::updated.empty());
}

TEST_F(SharedImageTest, VerificationSkipsEmptyModulesAndNamesTheFailingOne)
{
    Family::supported = {0, 4, 21, 5};
    ZEL_SET_SLOT(table(), GetFlashModuleSize, [](ADAPTER_HANDLE, u32, u32 *size) {
        *size = Family::module_size;
        return ZEL_SUCCESS;
    });
    // The flash holds 0x11 everywhere except one byte of module 5.
    ZEL_SET_SLOT(table(), ReadFlashModule, [](ADAPTER_HANDLE, u32 module, u32, u8 *buffer, u32 size) {
        memset(buffer, 0x11, size);
        if (module == 5)
            buffer[size - 1] = 0x12; // the last byte: the whole module is compared
        return ZEL_SUCCESS;
    });
    Family::extraction_failures[4] = ZEL_FLASH_REGION_EMPTY;
    u32 failed_module = 0;
    u32 failed_offset = 0;
    EXPECT_EQ(ZelGenericVerifyNvm(handle_, image_.data(), (u32)image_.size(), &failed_module, &failed_offset, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(failed_module, 5u);
    // The offset counts from the start of the module, here 0xFFF, not from the start of the image.
    EXPECT_EQ(failed_offset, Family::module_size - 1);

    Family::supported = {0, 4, 21};
    failed_module = 0;
    EXPECT_EQ(ZelGenericVerifyNvm(handle_, image_.data(), (u32)image_.size(), &failed_module, &failed_offset, nullptr),
              ZEL_SUCCESS)
        << "module 0 and 21 are not verified; an empty module 4 is skipped";
    EXPECT_EQ(failed_module, 0u);
}

// A module that cannot be compared is a failed verification, never a
// verified NVM: its size (which ends the walk before the module is
// compared, so no module is named), its extraction from the image, the
// buffer for its flash copy or the read of that copy failing (the module
// named).
TEST_F(SharedImageTest, AModuleThatCannotBeComparedFailsTheVerification)
{
    // Static so that the lambdas can read them without a capture; the loop sets them anew for each
    // case.
    static STATUS_CODE size_answer;
    static STATUS_CODE read_answer;
    ZEL_SET_SLOT(table(), GetFlashModuleSize, [](ADAPTER_HANDLE, u32 module, u32 *size) {
        *size = Family::module_size;
        // Modules 3 and 6 succeed, so module 5 is the one that can fail, with a good module before
        // it.
        return module == 5 ? size_answer : ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), ReadFlashModule, [](ADAPTER_HANDLE, u32 module, u32, u8 *buffer, u32 size) {
        memset(buffer, 0x11, size);
        return module == 5 ? read_answer : ZEL_SUCCESS;
    });
    struct Case {
        const char *name;
        STATUS_CODE size, extraction, read;
        bool no_memory;
        STATUS_CODE status;
        // An empty text is found in any log, so the size case makes no claim through this field.
        const char *message;
    } cases[] = {
        {"size", ZEL_TIMEOUT_ERROR, ZEL_SUCCESS, ZEL_SUCCESS, false, ZEL_TIMEOUT_ERROR, ""},
        {"extraction", ZEL_SUCCESS, ZEL_FLASH_IMAGE_BAD, ZEL_SUCCESS, false, ZEL_FLASH_IMAGE_BAD,
         "_ZelGenericVerifyNvmModule: Error 0xC86A2010 - Problem getting module 5 from combo image\n"},
        {"memory", ZEL_SUCCESS, ZEL_SUCCESS, ZEL_SUCCESS, true, ZEL_RESOURCE_ALLOCATION_FAILED,
         "_ZelGenericVerifyNvmModule: Error: Unable to allocate ModuleBufferFromFlash memory\n"},
        {"read", ZEL_SUCCESS, ZEL_SUCCESS, ZEL_TIMEOUT_ERROR, false, ZEL_TIMEOUT_ERROR,
         "_ZelGenericVerifyNvmModule: Error 0xC86A0004 - read module 5 failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Family::Clear();
        Family::supported = {3, 5, 6};
        size_answer = c.size;
        read_answer = c.read;
        if (c.extraction != ZEL_SUCCESS)
            Family::extraction_failures[5] = c.extraction;
        // Declared inside the loop body so that the shortage ends with its case.
        std::unique_ptr<zkt::sim::HeapShortage> shortage;
        if (c.no_memory)
            shortage = std::make_unique<zkt::sim::HeapShortage>(Family::module_size, 1); // module 3 gets its buffer
        u32 failed_module = 0;
        u32 failed_offset = 0xEEEE;
        STATUS_CODE status = 0;
        const std::string log = Logged(ZEL_DEBUG_FLASH, [&] {
            status = ZelGenericVerifyNvm(handle_, image_.data(), (u32)image_.size(), &failed_module, &failed_offset,
                                         nullptr);
        });
        EXPECT_EQ(status, c.status);
        const bool compared = c.size == ZEL_SUCCESS;
        EXPECT_EQ(failed_module, compared ? 5u : 0u);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // Checks both directions: the summary line must appear when a module is named and must be
        // missing when the size query failed.
        EXPECT_EQ(log.find("ZelGenericVerifyNvm: Error 0x") != std::string::npos, compared) << log;
    }
    // The one-module verification asks for the size itself.
    size_answer = ZEL_TIMEOUT_ERROR;
    u32 failed_offset = 0;
    const std::string log = Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelVerifyNvmModule(handle_, image_.data(), (u32)image_.size(), 5, &failed_offset, nullptr),
                  ZEL_TIMEOUT_ERROR);
    });
    // The read answer is still a time-out from the last case, so the status alone would not show
    // which step failed; this message does.
    EXPECT_NE(log.find("Error: Unable to get module size\n"), std::string::npos) << log;
}

TEST_F(SharedImageTest, ImageTypeAsksTheFamilyWithoutTheAdapter)
{
    u32 type = 0;
    EXPECT_EQ(ZelGetFlashImageType(handle_, image_.data(), 16, &type), ZEL_NOT_IMPLEMENTED);
    using TypeSlot = STATUS_CODE (*)(const u8 *, u32, u32 *);
    // The sum depends on both arguments: 0x11 + 16 is 33 only if the image and the length arrive
    // unchanged. The slot takes no adapter handle.
    const TypeSlot slot = [](const u8 *image, u32 length, u32 *out) {
        *out = image[0] + length;
        return ZEL_SUCCESS;
    };
    table()->Slot[ZEL_SLOT_GetFlashImageType] = reinterpret_cast<ZEL_SLOT_FUNCTION>(slot);
    EXPECT_EQ(ZelGetFlashImageType(handle_, image_.data(), 16, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 0x11u + 16);
    // The slot is filled by now, so the refusal is due to the null handle.
    EXPECT_EQ(ZelGetFlashImageType(nullptr, image_.data(), 16, &type), ZEL_INVALID_ADAPTER_HANDLE);
}

} // namespace
} // namespace zkt::test
