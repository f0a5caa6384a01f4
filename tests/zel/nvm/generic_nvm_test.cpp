// The generic NVM, flash and OTP operations on an open adapter whose family
// keeps its flash and OTP in memory: the flash verify with its skipped head,
// its tail beyond the window and its failures; the EEPROM image copy; the
// firmware load; OTP reads, writes, lock bits and the free room.
#include <string.h>

#include <vector>

#include "../generic/generic_family.h"
#include "eeprom_slots.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

// The family's flash and OTP, in memory.
struct Memories {
    static inline std::vector<u8> flash;
    static inline u32 fail_read_at = 0xFFFFFFFFu;
    static inline u32 ownership_held = 0;
    static inline u32 skip = 0;
    static inline u32 serial_reads = 0;
    static inline std::vector<u8> otp;   // 4-byte words
    static inline std::vector<u8> locks; // one a lock block
    static inline u32 fail_otp_at = 0xFFFFFFFFu;
};

class GenericNvmTest : public GenericFamilyTest {
protected:
    static constexpr u32 kWindow = 0x800;
    static constexpr u32 kChip = 0x1000;

    void SetUp() override
    {
        GenericFamilyTest::SetUp();
        handle_ = Open(Gigabit());
        ASSERT_NE(handle_, nullptr);
        adapter_ = GenericFamily::Adapter(handle_);
        adapter_->Flash.FlashId = 0xEF14;
        adapter_->Flash.FlashSize = kWindow;
        adapter_->Flash.FlashChipSize = kChip;
        Memories::flash.assign(kChip, 0);
        for (u32 i = 0; i < kChip; i++)
            Memories::flash[i] = (u8)(i * 7 + 3);
        Memories::fail_read_at = 0xFFFFFFFFu;
        Memories::ownership_held = 0;
        Memories::skip = 0;
        ADAPTER_FUNCTION_TABLE *table = &adapter_->Functions;
        ZEL_SET_SLOT(table, ReadFlash8, [](ADAPTER_HANDLE, u32 offset, u8 *value) {
            if (offset >= Memories::flash.size() || offset == Memories::fail_read_at)
                return ZEL_FLASH_READ_FAILED;
            *value = Memories::flash[offset];
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, AcquireFlashOwnership, [](ADAPTER_HANDLE, u8) {
            Memories::ownership_held++;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReleaseFlashOwnership, [](ADAPTER_HANDLE) {
            Memories::ownership_held--;
            return ZEL_SUCCESS;
        });

        // 64 bytes of OTP in 16 words, lock blocks of four words.
        adapter_->OtpBytesPerWord = 4;
        adapter_->OtpWordCount = 16;
        adapter_->OtpWordsPerLockBlock = 4;
        Memories::otp.assign(64, 0);
        Memories::locks.assign(4, 0);
        Memories::fail_otp_at = 0xFFFFFFFFu;
        ZEL_SET_SLOT(table, IsOtpAvailable, [](ADAPTER_HANDLE, u8 *available) {
            *available = 1;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReadOtp32, [](ADAPTER_HANDLE, u32 offset, u32 *value) {
            if (offset == Memories::fail_otp_at)
                return ZEL_HARDWARE_FAILURE;
            memcpy(value, &Memories::otp[offset], 4);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteOtp32, [](ADAPTER_HANDLE, u32 offset, u32 value) {
            if (offset == Memories::fail_otp_at)
                return ZEL_HARDWARE_FAILURE;
            memcpy(&Memories::otp[offset], &value, 4);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, GetOtpLockBit, [](ADAPTER_HANDLE, u32 offset, u8 *bit) {
            *bit = Memories::locks[offset / 16];
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, SetOtpLockBit, [](ADAPTER_HANDLE, u32 offset, u8 bit) {
            Memories::locks[offset / 16] = bit;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReadOtp, _ZelReadOtp);
        ZEL_SET_SLOT(table, GetOtpSize, _ZelGetOtpSize);
        // The bytes past the window come through the serial interface, here
        // from the same memory.
        Memories::serial_reads = 0;
        zel::generic::SetSerialFlashReader([](ADAPTER_HANDLE, u32 count, u8 *buffer, u32 offset) {
            Memories::serial_reads++;
            if (offset + count > Memories::flash.size())
                return ZEL_FLASH_READ_FAILED;
            memcpy(buffer, &Memories::flash[offset], count);
            return ZEL_SUCCESS;
        });
    }
    void TearDown() override
    {
        zel::generic::SetSerialFlashReader(nullptr);
        GenericFamilyTest::TearDown();
    }

    std::vector<u8> Image(u32 start, u32 size) const
    {
        return std::vector<u8>(Memories::flash.begin() + start, Memories::flash.begin() + start + size);
    }

    ADAPTER_HANDLE handle_ = nullptr;
    ADAPTER_STRUCTURE *adapter_ = nullptr;
};

std::vector<u32> Global_Progress;

TEST_F(GenericNvmTest, VerifyComparesTheWholeImageAcrossTheWindow)
{
    // An image at 0x400 running 0x600 bytes past the window's end.
    std::vector<u8> image = Image(0x400, 0xC00);
    u32 mismatch = 0xFFFFFFFFu;
    Global_Progress.clear();
    ASSERT_EQ(_ZelVerifyFlash(handle_, 0x400, image.data(), (u32)image.size(), &mismatch,
                              [](u32 percent) { Global_Progress.push_back(percent); }),
              ZEL_SUCCESS);
    EXPECT_EQ(Memories::ownership_held, 0u);
    ASSERT_FALSE(Global_Progress.empty());
    EXPECT_EQ(Global_Progress.back(), 100u);

    EXPECT_EQ(Memories::serial_reads, 1u);

    // A difference in the image's last byte is found, beyond the window.
    image.back() ^= 0xFF;
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0x400, image.data(), (u32)image.size(), &mismatch, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(mismatch, 0xFFFu);
    EXPECT_EQ(Memories::serial_reads, 2u);

    // A serial read that fails names where the rest began.
    zel::generic::SetSerialFlashReader([](ADAPTER_HANDLE, u32, u8 *, u32) { return ZEL_HARDWARE_FAILURE; });
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0x400, image.data(), (u32)image.size(), &mismatch, nullptr),
              ZEL_FLASH_READ_FAILED);
    EXPECT_EQ(mismatch, (u32)kWindow);

    // Inside the window too: the last byte of an image that fits.
    std::vector<u8> inside = Image(0, 0x100);
    inside[0xFF] ^= 1;
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, inside.data(), (u32)inside.size(), &mismatch, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(mismatch, 0xFFu);
    EXPECT_EQ(Memories::ownership_held, 0u);
}

// A caller that holds flash ownership and verifies what it wrote keeps the
// flash: the verify reads under the caller's ownership. (It used to take
// read ownership, which gave a write ownership back first, and then
// released, so the caller went on over a flash no longer its own.)
TEST_F(GenericNvmTest, AVerifyUnderTheCallersOwnershipLeavesItHeld)
{
    const std::vector<u8> image = Image(0, 0x100);
    for (const u8 writing : {1, 0}) {
        SCOPED_TRACE(writing ? "write ownership" : "read ownership");
        ASSERT_EQ(ZelAcquireFlashOwnership(handle_, writing), ZEL_SUCCESS);
        ASSERT_EQ(Memories::ownership_held, 1u);
        u32 mismatch = 0;
        EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), (u32)image.size(), &mismatch, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(Memories::ownership_held, 1u) << "the device still grants the caller";
        EXPECT_EQ(adapter_->Flash.WriteOwnershipHeld, writing);
        EXPECT_EQ(adapter_->Flash.ReadOwnershipHeld, writing ? 0 : 1);
        ASSERT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(Memories::ownership_held, 0u);
    }
}

TEST_F(GenericNvmTest, VerifyFailuresAndTheSkippedHead)
{
    std::vector<u8> image = Image(0, 0x200);
    u32 mismatch = 0;
    image[0] ^= 1;
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), (u32)image.size(), &mismatch, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(mismatch, 0u);

    // The family says how many leading bytes to leave out.
    ZEL_SET_SLOT(&adapter_->Functions, GetFlashVerifyStartOffset, [](ADAPTER_HANDLE, const u8 *, u32, u32 *skip) {
        *skip = 0x10;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), (u32)image.size(), &mismatch, nullptr), ZEL_SUCCESS);
    ZEL_SET_SLOT(&adapter_->Functions, GetFlashVerifyStartOffset,
                 [](ADAPTER_HANDLE, const u8 *, u32, u32 *) { return ZEL_HARDWARE_FAILURE; });
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), (u32)image.size(), &mismatch, nullptr), ZEL_HARDWARE_FAILURE);
    adapter_->Functions.Slot[ZEL_SLOT_GetFlashVerifyStartOffset] = nullptr;

    image = Image(0, 0x200);
    Memories::fail_read_at = 0x123;
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), (u32)image.size(), &mismatch, nullptr), ZEL_FLASH_READ_FAILED);
    EXPECT_EQ(mismatch, 0x123u);
    EXPECT_EQ(Memories::ownership_held, 0u);

    std::vector<u8> large(kChip + 1, 0);
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, large.data(), (u32)large.size(), &mismatch, nullptr),
              ZEL_FLASH_TOO_SMALL_FOR_IMAGE);
    EXPECT_EQ(_ZelVerifyFlash(handle_, 1, image.data(), kChip, &mismatch, nullptr), ZEL_FLASH_TOO_SMALL_FOR_IMAGE);
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, nullptr, 16, &mismatch, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), 0, &mismatch, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelVerifyFlash(nullptr, 0, image.data(), 16, &mismatch, nullptr), ZEL_INVALID_ADAPTER_HANDLE);

    // Ownership the firmware refuses ends the verify before any read.
    ZEL_SET_SLOT(&adapter_->Functions, AcquireFlashOwnership, [](ADAPTER_HANDLE, u8) { return ZEL_RESOURCE_BUSY; });
    EXPECT_EQ(_ZelVerifyFlash(handle_, 0, image.data(), 16, &mismatch, nullptr), ZEL_RESOURCE_BUSY);
}

TEST_F(GenericNvmTest, EepromImageCopyKeepsTheMacAddressWithoutTheKeepFlag)
{
    static u32 size_updates;
    size_updates = 0;
    ZEL_SET_SLOT(&adapter_->Functions, UpdateEepromSizeWord, [](ADAPTER_HANDLE, u16 *image, u32, void *) {
        size_updates++;
        image[0x12] = 0xABCD;
        return ZEL_SUCCESS;
    });
    std::vector<u16> source(0x40), destination(0x20, 0xEEEE);
    for (u16 i = 0; i < source.size(); i++)
        source[i] = i;
    ASSERT_EQ(_ZelGenericWriteEepromImageToBuffer(handle_, source.data(), 0x40, 0, destination.data(), 0x20),
              ZEL_SUCCESS);
    EXPECT_EQ(size_updates, 1u);
    EXPECT_EQ(destination[0], 0xEEEE);
    EXPECT_EQ(destination[2], 0xEEEE);
    EXPECT_EQ(destination[3], 3);
    EXPECT_EQ(destination[0x12], 0xABCD);
    EXPECT_EQ(destination[0x1F], 0x1F);
    ASSERT_EQ(_ZelGenericWriteEepromImageToBuffer(handle_, source.data(), 0x40, 1, destination.data(), 0x20),
              ZEL_SUCCESS);
    EXPECT_EQ(destination[0], 0);
    EXPECT_EQ(_ZelGenericWriteEepromImageToBuffer(nullptr, source.data(), 1, 1, destination.data(), 1),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGenericWriteEepromImageToBuffer(handle_, nullptr, 1, 1, destination.data(), 1), ZEL_EEPROM_IMAGE_BAD);
    EXPECT_EQ(_ZelGenericEraseFlashRegion(handle_, 0, 16), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(_ZelGenericEraseFlashRegion(nullptr, 0, 0), ZEL_TIMEOUT_ERROR);
}

TEST_F(GenericNvmTest, FirmwareLoadReportsTheFamilysAnswer)
{
    u8 image[4] = {};
    const std::string missing = DebugOutput(ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(_ZelLoadFirmware(handle_, image, nullptr), ZEL_NOT_IMPLEMENTED);
    });
    EXPECT_NE(missing.find("Firmware load failed with status code"), std::string::npos);
    ZEL_SET_SLOT(&adapter_->Functions, LoadFirmware, [](ADAPTER_HANDLE, void *, void *) { return ZEL_SUCCESS; });
    const std::string loaded = DebugOutput(ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(_ZelLoadFirmware(handle_, image, nullptr), ZEL_SUCCESS);
    });
    EXPECT_NE(loaded.find("Firmware loaded successfully."), std::string::npos);
    EXPECT_EQ(_ZelLoadFirmware(handle_, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelLoadFirmware(nullptr, image, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(GenericNvmTest, OtpWritesAndReadsBackWithItsLockBits)
{
    u32 size = 0;
    ASSERT_EQ(_ZelGetOtpSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 64u);
    std::vector<u8> data(64);
    for (u32 i = 0; i < 64; i++)
        data[i] = (u8)(0x40 + i);
    const u8 locks[4] = {1, 0, 1, 0};
    u32 written = 0, locks_set = 0;
    ASSERT_EQ(_ZelWriteOtp(handle_, data.data(), &written, locks, &locks_set), ZEL_SUCCESS);
    EXPECT_EQ(written, 64u);
    EXPECT_EQ(locks_set, 4u);
    EXPECT_EQ(Memories::otp[0], 0x40); // least significant byte first
    EXPECT_EQ(Memories::locks, std::vector<u8>({1, 0, 1, 0}));

    std::vector<u8> back(64), bits(4);
    u32 read = 0, lock_count = 0;
    ASSERT_EQ(_ZelReadOtp(handle_, back.data(), &read, bits.data(), &lock_count), ZEL_SUCCESS);
    EXPECT_EQ(read, 64u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(lock_count, 4u);
    EXPECT_EQ(bits, std::vector<u8>({1, 0, 1, 0}));

    // The first failure ends the read: the bytes before it count.
    Memories::fail_otp_at = 8;
    EXPECT_EQ(_ZelReadOtp(handle_, back.data(), &read, nullptr, nullptr), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(_ZelWriteOtp(handle_, data.data(), &written, nullptr, nullptr), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(written, 11u);
}

TEST_F(GenericNvmTest, OtpNeedsFourByteWordsAndAvailability)
{
    adapter_->OtpBytesPerWord = 2;
    std::vector<u8> buffer(64);
    u32 count = 0;
    EXPECT_EQ(_ZelReadOtp(handle_, buffer.data(), &count, nullptr, nullptr), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(_ZelWriteOtp(handle_, buffer.data(), &count, nullptr, nullptr), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(count, 0u);
    adapter_->OtpBytesPerWord = 4;
    ZEL_SET_SLOT(&adapter_->Functions, IsOtpAvailable, [](ADAPTER_HANDLE, u8 *available) {
        *available = 0;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(_ZelGetOtpSize(handle_, &count), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(_ZelGetAvailableOtpSize(handle_, &count), ZEL_FEATURE_NOT_ENABLED);
    adapter_->Functions.Slot[ZEL_SLOT_IsOtpAvailable] = nullptr;
    EXPECT_EQ(_ZelGetOtpSize(handle_, &count), ZEL_NOT_IMPLEMENTED);
}

TEST_F(GenericNvmTest, AvailableOtpSizeIsTheFirstFreeRun)
{
    struct Case {
        std::vector<u32> used_words;
        std::vector<u8> locks;
        u32 available;
    };
    const Case cases[] = {
        {{0, 1}, {0, 0, 0, 0}, 40},       // 64 - 16 - 8
        {{}, {0, 0, 0, 0}, 48},           // all free up to the last 16 bytes
        {{0, 1, 6}, {0, 0, 0, 0}, 12},    // the run ends at the next used word, which counts too
        {{}, {1, 0, 0, 0}, 32},           // a locked block counts as used
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 0, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.used_words));
        Memories::otp.assign(64, 0);
        for (u32 word : c.used_words)
            Memories::otp[word * 4 + 1] = 0x5A;
        Memories::locks = c.locks;
        u32 available = 0xFFFF;
        ASSERT_EQ(_ZelGetAvailableOtpSize(handle_, &available), ZEL_SUCCESS);
        EXPECT_EQ(available, c.available);
    }
    EXPECT_EQ(_ZelGetAvailableOtpSize(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
