// Flash and registers through the OS network driver: window and alignment
// rules before any request, the flash offset added, busy register accesses
// retried for about ten seconds of virtual time, the bulk read that stops at
// the window without calling the rest read, the image read and verification.
#include <errno.h>

#include <vector>

#include "netdriver_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kWindow = 0x8000;
constexpr u32 kFlashOffset = 0x100;

struct FlashState {
    static inline u32 acquires = 0;
    static inline u32 releases = 0;
    static inline STATUS_CODE reacquire = ZEL_SUCCESS; // what taking ownership again answers
};

class NetDriverFlashTest : public NetDriverTest {
protected:
    void SetUp() override
    {
        NetDriverTest::SetUp();
        handle_ = OpenDriverless(0);
        ASSERT_NE(handle_, nullptr);
        FlashState::acquires = FlashState::releases = 0;
        FlashState::reacquire = ZEL_SUCCESS;
        // The module slots a family filler sets for an adapter driven through its driver.
        ADAPTER_FUNCTION_TABLE &table = _ZelHandleToStructurePtr(handle_)->Functions;
        table.Slot[ZEL_SLOT_ReadFlash32] = (ZEL_SLOT_FUNCTION)&_ZelBaseDriverReadFlash32;
        table.Slot[ZEL_SLOT_ReadFlash8] = (ZEL_SLOT_FUNCTION)&_ZelBaseDriverReadFlash8;
        table.Slot[ZEL_SLOT_GetFlashSize] = (ZEL_SLOT_FUNCTION) + [](ADAPTER_HANDLE, u32 *size) {
            *size = kWindow;
            return ZEL_SUCCESS;
        };
        table.Slot[ZEL_SLOT_GetFlashOffset] = (ZEL_SLOT_FUNCTION) + [](ADAPTER_HANDLE, u32 *offset) {
            *offset = kFlashOffset;
            return ZEL_SUCCESS;
        };
        table.Slot[ZEL_SLOT_AcquireFlashOwnership] = (ZEL_SLOT_FUNCTION) + [](ADAPTER_HANDLE, u8) {
            return FlashState::acquires++ == 0 ? ZEL_SUCCESS : FlashState::reacquire;
        };
        table.Slot[ZEL_SLOT_ReleaseFlashOwnership] = (ZEL_SLOT_FUNCTION) + [](ADAPTER_HANDLE) {
            FlashState::releases++;
            return ZEL_SUCCESS;
        };
        SetChipSize(kWindow);
        Nvm(0).image.assign(kFlashOffset + kWindow + 0x100, 0);
        for (size_t i = 0; i < Nvm(0).image.size(); i++)
            Nvm(0).image[i] = (u8)(i ^ (i >> 8));
        Nvm(0).log.clear();
    }
    u8 FlashByte(u32 offset) { return Nvm(0).image[kFlashOffset + offset]; }
    // The chip's size as the adapter's flash block holds it.
    void SetChipSize(u32 size) { _ZelHandleToStructurePtr(handle_)->Flash.FlashChipSize = size; }

    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(NetDriverFlashTest, SingleAccessesCheckWindowAndAlignmentBeforeAnyRequest)
{
    struct Case {
        u32 width;
        u32 offset;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {4, kWindow - 4, ZEL_SUCCESS}, {4, kWindow - 3, 1},   {4, 2, 0xC86A200F}, {4, 1, 0xC86A200F},
        {2, kWindow - 2, ZEL_SUCCESS}, {2, kWindow - 1, 1},   {2, 1, ZEL_SUCCESS}, {2, 3, 0xC86A200F},
        {2, 6, ZEL_SUCCESS},           {2, 7, 0xC86A200F},    {1, kWindow - 1, ZEL_SUCCESS}, {1, kWindow, 1},
        {1, 0xFFFFFFFF, 1},
    };
    for (const Case &c : cases) {
        Nvm(0).log.clear();
        u32 value = 0;
        STATUS_CODE status;
        if (c.width == 4)
            status = _ZelBaseDriverReadFlash32(handle_, c.offset, &value);
        else if (c.width == 2)
            status = _ZelBaseDriverReadFlash16(handle_, c.offset, (u16 *)&value);
        else
            status = _ZelBaseDriverReadFlash8(handle_, c.offset, (u8 *)&value);
        EXPECT_EQ(status, c.status) << c.width << " bytes at " << c.offset;
        ASSERT_EQ(Nvm(0).log.size(), c.status == ZEL_SUCCESS ? 1u : 0u) << c.width << " bytes at " << c.offset;
        if (c.status != ZEL_SUCCESS)
            continue;
        EXPECT_EQ(Nvm(0).log[0].offset, c.offset + kFlashOffset);
        EXPECT_EQ(Nvm(0).log[0].magic, 0x0F01u << 16 | 0x100);
        u32 expected = 0;
        for (u32 i = 0; i < c.width; i++)
            expected |= (u32)FlashByte(c.offset + i) << (8 * i);
        EXPECT_EQ(value, expected);
    }
    // Writes follow the same rules.
    EXPECT_EQ(_ZelBaseDriverWriteFlash32(handle_, 6, 0), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(_ZelBaseDriverWriteFlash16(handle_, 11, 0), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    ASSERT_EQ(_ZelBaseDriverWriteFlash32(handle_, 8, 0x11223344), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverWriteFlash16(handle_, 13, 0x5566), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverWriteFlash8(handle_, kWindow - 1, 0x77), ZEL_SUCCESS);
    EXPECT_EQ(FlashByte(8), 0x44);
    EXPECT_EQ(FlashByte(11), 0x11);
    EXPECT_EQ(FlashByte(14), 0x55);
    EXPECT_EQ(FlashByte(kWindow - 1), 0x77);
    EXPECT_EQ(_ZelBaseDriverWriteFlash8(handle_, kWindow, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelBaseDriverReadFlash8(nullptr, 0, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(NetDriverFlashTest, RegistersAreRetriedWhileTheDriverIsBusy)
{
    Nvm(0).nvm_base = 0x20000; // the registers lie below the NVM in the driver's space
    u32 value = 0;
    Nvm(0).busy_answers = 3;
    u64 start = Now();
    ASSERT_EQ(_ZelBaseDriverReadRegister32(handle_, 0x8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x80u) << "the status register's reset value";
    EXPECT_GE(Now() - start, 30 * kMillisecond);
    ASSERT_EQ(_ZelBaseDriverWriteRegister32(handle_, 0xC8, 0x5), ZEL_SUCCESS);

    Nvm(0).busy_answers = ~0u;
    start = Now();
    EXPECT_EQ(_ZelBaseDriverReadRegister32(handle_, 0x8, &value), ZEL_FLASH_BUSY);
    EXPECT_GE(Now() - start, 10000 * kMillisecond);
    EXPECT_LT(Now() - start, 10100 * kMillisecond);
    Nvm(0).busy_answers = 0;
    Nvm(0).errors = {EACCES};
    EXPECT_EQ(_ZelBaseDriverWriteRegister32(handle_, 0x8, 0), ZEL_FLASH_REGION_PROTECTED) << "not retried";
}

TEST_F(NetDriverFlashTest, ABulkReadCutAtTheWindowDoesNotAnswerSuccess)
{
    SetChipSize(kWindow * 2);
    std::vector<u32> buffer(0x100 / 4, 0xDEADBEEF);
    // Inside the window: read, with ownership taken and given back.
    ASSERT_EQ(_ZelBaseDriverReadFlashData(handle_, 0x40, 0x100, buffer.data(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(((u8 *)buffer.data())[0], FlashByte(0x40));
    EXPECT_EQ(((u8 *)buffer.data())[0xFF], FlashByte(0x13F));
    EXPECT_EQ(FlashState::releases, 1u);

    // Running past the window: what is inside is read, the answer says the rest was not.
    buffer.assign(buffer.size(), 0xDEADBEEF);
    EXPECT_EQ(_ZelBaseDriverReadFlashData(handle_, kWindow - 0x80, 0x100, buffer.data(), nullptr),
              ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(((u8 *)buffer.data())[0x7F], FlashByte(kWindow - 1));
    EXPECT_EQ(buffer[0x80 / 4], 0xDEADBEEFu) << "nothing past the window is written";
    EXPECT_EQ(_ZelBaseDriverReadFlashData(handle_, kWindow, 0x10, buffer.data(), nullptr),
              ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(_ZelBaseDriverReadFlashData(handle_, kWindow * 2 - 4, 8, buffer.data(), nullptr),
              ZEL_INVALID_PARAMETER) << "beyond the chip";
    EXPECT_EQ(_ZelBaseDriverReadFlashData(handle_, 0, 4, nullptr, nullptr), ZEL_INVALID_PARAMETER);

    // An offset that is not a double word's: the driver is never asked for a
    // double word across one (the public call reads such a one byte by byte).
    Nvm(0).log.clear();
    buffer.assign(buffer.size(), 0);
    ASSERT_EQ(_ZelBaseDriverReadFlashData(handle_, 2, 8, buffer.data(), nullptr), ZEL_SUCCESS);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(((u8 *)buffer.data())[i], FlashByte(2 + i)) << i;
    for (const zkt::sim::SimNvmRequest &request : Nvm(0).log)
        EXPECT_TRUE(request.length == 1 || request.offset % 4 == 0) << request.offset;

    // A length that is not whole double words ends in single bytes.
    buffer.assign(buffer.size(), 0);
    ASSERT_EQ(_ZelBaseDriverReadFlashData(handle_, 0, 6, buffer.data(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(((u8 *)buffer.data())[5], FlashByte(5));
    EXPECT_EQ(((u8 *)buffer.data())[6], 0);
}

TEST_F(NetDriverFlashTest, LongReadsPauseOwnershipAndReportProgress)
{
    static std::vector<u32> reports;
    reports.clear();
    std::vector<u32> buffer(kWindow / 4);
    u32 length = kWindow;
    ASSERT_EQ(_ZelBaseDriverReadFlashImage(handle_, reinterpret_cast<u8 *>(buffer.data()), &length, [](u32 p) { reports.push_back(p); }),
              ZEL_SUCCESS);
    EXPECT_EQ(length, kWindow);
    EXPECT_EQ(0, memcmp(buffer.data(), &Nvm(0).image[kFlashOffset], kWindow));
    EXPECT_EQ(reports, std::vector<u32>{50}) << "one pause after 4096 double words";
    EXPECT_EQ(FlashState::acquires, 2u);
    EXPECT_EQ(FlashState::releases, 2u);

    // Ownership that cannot be had again ends the read.
    FlashState::acquires = 0;
    FlashState::reacquire = ZEL_FLASH_BUSY;
    EXPECT_EQ(_ZelBaseDriverReadFlashData(handle_, 0, kWindow, buffer.data(), nullptr), ZEL_FLASH_BUSY);

    // The image's size rules.
    length = kWindow - 1;
    EXPECT_EQ(_ZelBaseDriverReadFlashImage(handle_, reinterpret_cast<u8 *>(buffer.data()), &length, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, kWindow);
    length = kWindow + 1;
    EXPECT_EQ(_ZelBaseDriverReadFlashImage(handle_, reinterpret_cast<u8 *>(buffer.data()), &length, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(length, kWindow) << "set to the chip size";
}

// An image read that fails part-way leaves what it read in the caller's
// buffer, as the bulk read does, and the bytes it never reached as they were:
// the caller sees how far the flash could be read.
TEST_F(NetDriverFlashTest, AnImageReadThatFailsPartWayKeepsWhatItRead)
{
    std::vector<u8> image(kWindow, 0xEE);
    u32 length = kWindow;
    FlashState::reacquire = ZEL_FLASH_BUSY; // the pause after 4096 double words
    EXPECT_EQ(_ZelBaseDriverReadFlashImage(handle_, image.data(), &length, nullptr), ZEL_FLASH_BUSY);
    EXPECT_EQ(0, memcmp(image.data(), &Nvm(0).image[kFlashOffset], 4096 * 4)) << "the bytes read";
    EXPECT_EQ(std::vector<u8>(image.begin() + 4096 * 4, image.end()), std::vector<u8>(kWindow - 4096 * 4, 0xEE))
        << "the bytes not reached";
}

TEST_F(NetDriverFlashTest, VerificationFindsTheFirstDifferentByte)
{
    std::vector<u8> image(&Nvm(0).image[kFlashOffset], &Nvm(0).image[kFlashOffset] + kWindow);
    u32 failed = 0xFFFFFFFF;
    Nvm(0).log.clear();
    EXPECT_EQ(_ZelBaseDriverVerifyFlash(handle_, image.data(), kWindow - 1, &failed, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(Nvm(0).log.empty()) << "nothing read for a short image";
    ASSERT_EQ(_ZelBaseDriverVerifyFlash(handle_, image.data(), kWindow, &failed, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(failed, 0xFFFFFFFFu);
    image[0x1234] ^= 1;
    EXPECT_EQ(_ZelBaseDriverVerifyFlash(handle_, image.data(), kWindow, &failed, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(failed, 0x1234u);
    image[0x1234] ^= 1;
    Nvm(0).errors.assign(0x10, 0);
    Nvm(0).errors.push_back(EIO);
    EXPECT_EQ(_ZelBaseDriverVerifyFlash(handle_, image.data(), kWindow, &failed, nullptr), ZEL_FLASH_READ_FAILED);
    EXPECT_EQ(failed, 0x10u);
}

} // namespace
} // namespace zkt::test
