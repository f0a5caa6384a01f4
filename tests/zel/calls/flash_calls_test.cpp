// The flash calls' own logic: the flash block answering for a family without
// identity slots, byte-wise wide reads, the chip refused for module and
// shared-image writes, the erase limit of that chip, the ownership flags,
// the fall-backs of the NVM verifications and the generic module check.
#include <string.h>

#include <vector>

#include "call_test_support.h"

namespace zkt::test {
namespace {

class FlashCalls : public OpenAdapterTest {
protected:
    ZEL_FLASH_INFORMATION &flash() { return adapter_->Flash; }

    // A flash of bytes read through slot 142; the wide slots answer "index
    // out of range" as a byte-only family's do.
    static inline std::vector<u8> bytes;
    static inline u32 failing_offset = 0xFFFFFFFF;
    void UseByteFlash()
    {
        bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        failing_offset = 0xFFFFFFFF;
        ZEL_SET_SLOT(table(), ReadFlash8, [](ADAPTER_HANDLE, u32 offset, u8 *value) {
            if (offset >= bytes.size() || offset == failing_offset)
                return ZEL_FLASH_INDEX_OUT_OF_RANGE;
            *value = bytes[offset];
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table(), ReadFlash16, [](ADAPTER_HANDLE, u32, u16 *) { return ZEL_FLASH_INDEX_OUT_OF_RANGE; });
        ZEL_SET_SLOT(table(), ReadFlash32, [](ADAPTER_HANDLE, u32, u32 *) { return ZEL_FLASH_INDEX_OUT_OF_RANGE; });
    }
};

TEST_F(FlashCalls, IdentityFromTheFlashBlockWhenTheFamilyHasNoSlots)
{
    flash().FlashId = 0xBF86;
    flash().FlashSize = 0x10000;
    flash().FlashChipSize = 0x80000;
    u16 id = 0;
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xBF86);
    EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x10000u);
    EXPECT_EQ(ZelGetFlashChipSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x80000u);
    alignas(8) u8 record[ZEL_FLASH_INFORMATION_SIZE] = {};
    EXPECT_EQ(ZelGetFlashInfoStructure(handle_, record), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(record, adapter_->FlashState, sizeof(record)), 0);

    // The IDs that mean "no flash" answer so, with the ID and size still written.
    for (u16 none : {0x0000, 0x9090, 0x9292, 0xE700, 0xFFFF}) {
        flash().FlashId = none;
        EXPECT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_FLASH_DOES_NOT_EXIST);
        EXPECT_EQ(id, none);
        EXPECT_EQ(ZelGetFlashInfoStructure(handle_, record), ZEL_FLASH_DOES_NOT_EXIST);
    }

    // The family's own answer wins, failures included; only "not implemented" falls back.
    ZEL_SET_SLOT(table(), GetFlashSize, [](ADAPTER_HANDLE, u32 *out) {
        *out = 0x2000;
        return ZEL_HARDWARE_FAILURE;
    });
    EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(size, 0x2000u);
}

TEST_F(FlashCalls, WideReadsAssembleBytesLowFirst)
{
    UseByteFlash();
    u32 value32 = 0;
    u16 value16 = 0;
    EXPECT_EQ(ZelReadFlash32(handle_, 1, &value32), ZEL_SUCCESS);
    EXPECT_EQ(value32, 0x55443322u);
    EXPECT_EQ(ZelReadFlash16(handle_, 4, &value16), ZEL_SUCCESS);
    EXPECT_EQ(value16, 0x6655);

    // A failing second byte leaves the value untouched and answers that failure.
    failing_offset = 2;
    value32 = 0xDEADBEEF;
    EXPECT_EQ(ZelReadFlash32(handle_, 1, &value32), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(value32, 0xDEADBEEFu);
    ZEL_SET_SLOT(table(), ReadFlash8, [](ADAPTER_HANDLE, u32 offset, u8 *) {
        return offset == 1 ? ZEL_HARDWARE_FAILURE : ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelReadFlash32(handle_, 0, &value32), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(value32, 0xDEADBEEFu);

    // The last bytes of the 32-bit offset space do not wrap to offset 0.
    UseByteFlash();
    EXPECT_EQ(ZelReadFlash32(handle_, 0xFFFFFFFE, &value32), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(value32, 0xDEADBEEFu);

    // Another failure of the wide slot is answered as it is.
    ZEL_SET_SLOT(table(), ReadFlash16, [](ADAPTER_HANDLE, u32, u16 *) { return ZEL_HARDWARE_FAILURE; });
    EXPECT_EQ(ZelReadFlash16(handle_, 0, &value16), ZEL_HARDWARE_FAILURE);
}

TEST_F(FlashCalls, ModuleNumbersAndModuleReads)
{
    static u32 sized = 0;
    ZEL_SET_SLOT(table(), GetFlashModuleSize, [](ADAPTER_HANDLE, u32 module, u32 *size) {
        sized = module;
        *size = 0x100;
        return ZEL_SUCCESS;
    });
    u32 size = 0;
    for (u32 module : {0u, 35u, 37u}) {
        EXPECT_EQ(ZelGetFlashModuleSize(handle_, module, &size), ZEL_SUCCESS) << module;
        EXPECT_EQ(sized, module);
    }
    for (u32 module : {36u, 38u, 0xFFFFFFFFu})
        EXPECT_EQ(ZelGetFlashModuleSize(handle_, module, &size), ZEL_INVALID_PARAMETER) << module;

    u8 buffer[8];
    const std::string log = Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelReadFlashModule(handle_, 4, 0, buffer, sizeof(buffer)), ZEL_FLASH_MODULE_NOT_SUPPORTED);
    });
    EXPECT_NE(log.find("Error: FLASH Module 4 is not supported by this device.\n"), std::string::npos);
    ZEL_SET_SLOT(table(), IsFlashModuleSupported, [](ADAPTER_HANDLE, u32 module) { return (u8)(module == 4); });
    EXPECT_EQ(ZelReadFlashModule(handle_, 4, 0, buffer, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadFlashModule(handle_, 4, 0, nullptr, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadFlashModule(handle_, 4, 0, buffer, 8), ZEL_NOT_IMPLEMENTED);
}

TEST_F(FlashCalls, TheRestrictedChipRefusesModuleWritesAndLimitsErases)
{
    static std::vector<std::pair<u32, u32>> erased;
    erased.clear();
    ZEL_SET_SLOT(table(), EraseFlashRegion, [](ADAPTER_HANDLE, u32 offset, u32 size) {
        erased.emplace_back(offset, size);
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), UpdateFlashModule, [](ADAPTER_HANDLE, u32, u32, u8 *, u32) { return ZEL_SUCCESS; });
    flash().FlashId = ZEL_FLASH_ID_RESTRICTED;
    u8 image[16] = {};
    EXPECT_EQ(ZelUpdateFlashModule(handle_, 1, image, sizeof(image)), ZEL_FLASH_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 1, image, sizeof(image), 0), ZEL_FLASH_CHIP_NOT_SUPPORTED);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image, sizeof(image), 0, nullptr), ZEL_FLASH_CHIP_NOT_SUPPORTED);

    EXPECT_EQ(ZelEraseFlashRegion(handle_, 0x1F000, 0x2000), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(ZelEraseFlashRegion(handle_, 0x1F000, 0x1000), ZEL_SUCCESS);
    // The end is computed without wrapping past 4 GiB.
    EXPECT_EQ(ZelEraseFlashRegion(handle_, 0xFFFFF000, 0x2000), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(erased, (std::vector<std::pair<u32, u32>>{{0x1F000, 0x1000}}));

    // Any other chip is forwarded whatever the region.
    flash().FlashId = 0xBF86;
    EXPECT_EQ(ZelEraseFlashRegion(handle_, 0x1F000, 0x2000), ZEL_SUCCESS);
    EXPECT_EQ(ZelUpdateFlashModule(handle_, 1, image, sizeof(image)), ZEL_SUCCESS);
}

TEST_F(FlashCalls, SharedImageWithoutAnImageReportsFullProgress)
{
    static std::vector<u32> progress;
    progress.clear();
    const ZEL_PROGRESS_CALLBACK report = [](u32 percent) { progress.push_back(percent); };
    flash().FlashId = 0xBF86;
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, nullptr, 0, 0, report), ZEL_SUCCESS);
    EXPECT_EQ(progress, std::vector<u32>{100});
    // With an image and no slot: not implemented, no progress.
    u8 image[4] = {};
    EXPECT_EQ(ZelWriteSharedFlashImage(handle_, image, sizeof(image), report), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(progress.size(), 1u);
}

TEST_F(FlashCalls, OwnershipFlagsForReadingAndWriting)
{
    static std::vector<std::string> module_calls;
    module_calls.clear();
    ZEL_SET_SLOT(table(), AcquireFlashOwnership, [](ADAPTER_HANDLE, u8 writing) {
        module_calls.push_back(writing == 1 ? "acquire write" : "acquire read");
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), ReleaseFlashOwnership, [](ADAPTER_HANDLE) {
        module_calls.push_back("release");
        return ZEL_SUCCESS;
    });

    const std::string log = Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS); // nothing held: a warning only
        EXPECT_EQ(ZelAcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(ZelAcquireFlashOwnership(handle_, 1), ZEL_SUCCESS); // held already
        EXPECT_EQ(flash().WriteOwnershipHeld, 1);
        EXPECT_EQ(ZelAcquireFlashOwnership(handle_, 0), ZEL_SUCCESS); // gives write back first
        EXPECT_EQ(flash().WriteOwnershipHeld, 0);
        EXPECT_EQ(flash().ReadOwnershipHeld, 1);
        EXPECT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS);
    });
    EXPECT_EQ(module_calls, (std::vector<std::string>{"acquire write", "release", "acquire read", "release"}));
    EXPECT_EQ(flash().ReadOwnershipHeld, 0);
    EXPECT_NE(log.find("Warning! Trying to release FLASH ownership that was not acquired!\n"), std::string::npos);
    EXPECT_NE(log.find("Warning! Trying to reacquire FLASH ownership!\n"), std::string::npos);

    // A failed acquisition holds nothing; a failed release keeps what is held.
    ZEL_SET_SLOT(table(), AcquireFlashOwnership, [](ADAPTER_HANDLE, u8) { return ZEL_RESOURCE_BUSY; });
    EXPECT_EQ(ZelAcquireFlashOwnership(handle_, 2), ZEL_RESOURCE_BUSY);
    EXPECT_EQ(flash().ReadOwnershipHeld, 0);
    flash().WriteOwnershipHeld = 1;
    ZEL_SET_SLOT(table(), ReleaseFlashOwnership, [](ADAPTER_HANDLE) { return ZEL_TIMEOUT_ERROR; });
    EXPECT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(flash().WriteOwnershipHeld, 1);
}

TEST_F(FlashCalls, NvmVerificationFallsBackToTheWholeFlash)
{
    u8 image[8] = {};
    u32 failed_module = 0;
    u32 mismatch = 0;
    // Neither slot: not implemented, the failed module untouched.
    EXPECT_EQ(ZelVerifyNvm(handle_, image, sizeof(image), &failed_module, &mismatch, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(failed_module, 0u);

    ZEL_SET_SLOT(table(), VerifyFlash, [](ADAPTER_HANDLE, u32 start, const u8 *, u32, u32 *at, ZEL_PROGRESS_CALLBACK) {
        *at = start + 5;
        return 0xC86A2010u;
    });
    EXPECT_EQ(ZelVerifyNvm(handle_, image, sizeof(image), &failed_module, &mismatch, nullptr), 0xC86A2010u);
    EXPECT_EQ(failed_module, ZEL_FLASH_MODULE_WHOLE_FLASH);
    EXPECT_EQ(mismatch, 5u);
    // A caller that does not want the failed module passes none.
    EXPECT_EQ(ZelVerifyNvm(handle_, image, sizeof(image), nullptr, &mismatch, nullptr), 0xC86A2010u);

    const std::string log = Logged(ZEL_DEBUG_FLASH | ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(ZelVerifyNvm(handle_, nullptr, 8, &failed_module, &mismatch, nullptr), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(log.find("Entering ZelVerifyNvm function\n"), std::string::npos);
    EXPECT_NE(log.find("ZelVerifyNvm error: invalid input parameter.\n"), std::string::npos);
}

// A family with flash modules but no module verification of its own: module
// 4 is the bytes at 0x10 of an image, and the flash holds its own copy.
class GenericModuleVerification : public FlashCalls {
protected:
    static inline std::vector<u8> flash_module;
    static inline u32 flash_module_size = 0;
    u8 image[64] = {};
    void SetUp() override
    {
        FlashCalls::SetUp();
        for (u32 i = 0; i < sizeof(image); i++)
            image[i] = (u8)(i * 3);
        flash_module.assign(image + 0x10, image + 0x30);
        flash_module_size = (u32)flash_module.size();
        ZEL_SET_SLOT(table(), IsFlashModuleSupported, [](ADAPTER_HANDLE, u32 module) { return (u8)(module == 4); });
        ZEL_SET_SLOT(table(), GetFlashModuleSize, [](ADAPTER_HANDLE, u32, u32 *size) {
            *size = flash_module_size;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table(), GetModuleFromComboImage, [](ADAPTER_HANDLE, u32, u8 *whole, u32, u8 **module, u32 *size) {
            *module = whole + 0x10;
            *size = 0x20;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table(), ReadFlashModule, [](ADAPTER_HANDLE, u32, u32 offset, u8 *buffer, u32 size) {
            memcpy(buffer, flash_module.data() + offset, size);
            return ZEL_SUCCESS;
        });
    }
};

TEST_F(GenericModuleVerification, MatchingModulePassesWithProgress)
{
    static std::vector<u32> progress;
    progress.clear();
    u32 mismatch = 0xFFFF;
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 4, &mismatch,
                                 [](u32 percent) { progress.push_back(percent); }),
              ZEL_SUCCESS);
    EXPECT_EQ(mismatch, 0xFFFFu);
    // Every tenth of 32 bytes (every third byte): offsets 0, 3, ..., 30.
    ASSERT_EQ(progress.size(), 11u);
    EXPECT_EQ(progress.front(), 1u * 100 / 32);
    EXPECT_EQ(progress.back(), 31u * 100 / 32);
}

TEST_F(GenericModuleVerification, DifferencesSizesAndUnsupportedModules)
{
    u32 mismatch = 0xFFFF;
    flash_module[0] ^= 0xFF;
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 4, &mismatch, nullptr), 0xC86A2010u);
    EXPECT_EQ(mismatch, 0u) << "a difference at offset 0";

    flash_module_size = 0x10; // the module in the image is larger than in the flash
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 4, &mismatch, nullptr), 0xC86A201Bu);
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 5, &mismatch, nullptr),
              ZEL_FLASH_MODULE_NOT_SUPPORTED);
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, 0, 4, &mismatch, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 4, nullptr, nullptr), ZEL_INVALID_PARAMETER);

    // A family that points outside the image is refused before anything is compared.
    flash_module_size = 0x100;
    ZEL_SET_SLOT(table(), GetModuleFromComboImage, [](ADAPTER_HANDLE, u32, u8 *whole, u32, u8 **module, u32 *size) {
        *module = whole + 0x30;
        *size = 0x20;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 4, &mismatch, nullptr), ZEL_INVALID_PARAMETER);

    // The family's own verification answers when it has one.
    ZEL_SET_SLOT(table(), VerifyNvmModule,
                 [](ADAPTER_HANDLE, const u8 *, u32, u32, u32 *, ZEL_PROGRESS_CALLBACK) { return ZEL_SUCCESS; });
    EXPECT_EQ(ZelVerifyNvmModule(handle_, image, sizeof(image), 4, &mismatch, nullptr), ZEL_SUCCESS);
}

TEST_F(FlashCalls, DdpTestAndEepromFlashSizeTrace)
{
    u8 package[4] = {};
    EXPECT_EQ(ZelTestDdpPackage(handle_, package, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTestDdpPackage(handle_, package, 4), ZEL_NOT_IMPLEMENTED);
    const std::string log = Logged(ZEL_DEBUG_SDK_TRACE, [&] { EXPECT_EQ(ZelGetEepromFlashSize(nullptr), 0u); });
    EXPECT_NE(log.find("Entering ZelGetEepromFlashSize function\n"), std::string::npos)
        << "the trace comes before the handle check";
}

} // namespace
} // namespace zkt::test
