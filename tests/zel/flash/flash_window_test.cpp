// The memory-mapped flash window on the simulated flash port: single
// accesses checked against the window's end and alignment, the ownership
// wrapped variants, the bulk read split between the window and the
// bit-banged lines, and what happens when ownership is not granted, the
// window is not mapped or its size is zero.
#include <gtest/gtest.h>

#include "flash_nvm_support.h"
#include "sim/core/operation_faults.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kChip = 0x10000;   // 64 KB chip (JEDEC capacity 0x10)
constexpr u32 kWindow = 0x8000;  // half of it mapped
const std::string kChipSettings = "  setting jedec 0xef4010\n  setting size 64K\n";

FlashFamilyOptions Window(u32 size = kWindow)
{
    FlashFamilyOptions options;
    options.window_size = size;
    return options;
}

class FlashWindowTest : public ::testing::Test {
protected:
    explicit FlashWindowTest(const FlashFamilyOptions &options = Window()) : host_(kChipSettings, options)
    {
        content_ = Pattern(kChip, 7);
        Fill(host_.chip().store(), content_);
        if (host_.handle())
            InstallWindowSlots(host_.handle());
    }
    ADAPTER_HANDLE h() { return host_.handle(); }

    FlashHost host_;
    std::vector<u8> content_;
};

TEST_F(FlashWindowTest, SingleReadsCheckTheWindowEndAndAlignment)
{
    ASSERT_NE(h(), nullptr);
    ASSERT_EQ(host_.flash().FlashChipSize, kChip);
    const auto word = [&](u32 at) { return (u16)(content_[at] | content_[at + 1] << 8); };
    const auto dword = [&](u32 at) { return (u32)word(at) | (u32)word(at + 2) << 16; };
    struct Case {
        u32 width;
        u32 offset;
        STATUS_CODE status;
    } cases[] = {
        {1, 0, ZEL_SUCCESS},
        {1, kWindow - 1, ZEL_SUCCESS},
        {1, kWindow, ZEL_INVALID_PARAMETER},
        {2, 0x101, ZEL_SUCCESS},                       // unaligned inside a double word
        {2, 0x103, ZEL_FLASH_INDEX_OUT_OF_RANGE},      // straddles a double word
        {2, kWindow - 2, ZEL_SUCCESS},
        {2, kWindow - 1, ZEL_INVALID_PARAMETER},
        {4, kWindow - 4, ZEL_SUCCESS},
        {4, kWindow - 3, ZEL_INVALID_PARAMETER},       // beyond the window before alignment
        {4, 0x102, ZEL_FLASH_INDEX_OUT_OF_RANGE},
        {4, 0xFFFFFFFEu, ZEL_INVALID_PARAMETER},       // no wrap-around of offset + width
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " offset 0x" << std::hex << c.offset);
        u32 value = 0xDEADBEEF;
        STATUS_CODE status = 0;
        if (c.width == 1) {
            u8 v = 0;
            status = ZelMemReadFlash8(h(), c.offset, &v);
            value = v;
        } else if (c.width == 2) {
            u16 v = 0;
            status = ZelMemReadFlash16(h(), c.offset, &v);
            value = v;
        } else {
            status = ZelMemReadFlash32(h(), c.offset, &value);
        }
        EXPECT_EQ(status, c.status);
        if (status == ZEL_SUCCESS) {
            EXPECT_EQ(value, c.width == 1 ? content_[c.offset] : c.width == 2 ? word(c.offset) : dword(c.offset));
        }
    }
    u8 byte = 0;
    EXPECT_EQ(ZelMemReadFlash8(h(), 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemReadFlash8(nullptr, 0, &byte), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelMemWriteFlash32(h(), kWindow - 3, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemWriteFlash8(nullptr, 0, 0), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(FlashWindowTest, AZeroWindowRefusesEveryAccess)
{
    ASSERT_NE(h(), nullptr);
    host_.flash().FlashSize = 0; // mapped, but the family reports no window
    u8 byte = 0;
    u16 word = 0;
    u32 dword = 0;
    EXPECT_EQ(ZelMemReadFlash8(h(), 0, &byte), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemReadFlash16(h(), 0, &word), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemReadFlash32(h(), 0, &dword), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemWriteFlash32(h(), 0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(host_.port().window_reads(), 0u);
}

TEST_F(FlashWindowTest, WindowWritesReachTheChipUnderWriteOwnership)
{
    ASSERT_NE(h(), nullptr);
    host_.chip().store().Erase(0x200, 0x10);
    ASSERT_EQ(ZelFlashWriteEnable(h()), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash8(h(), 0x200, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash16(h(), 0x204, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash32(h(), 0x208, 0xA1B2C3D4), ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(host_.chip().store(), 0x200, 12),
              (std::vector<u8>{0x5A, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(host_.flash().WriteOwnershipHeld, 0);

    // The firmware keeps the flash: the write is not made.
    host_.port().SetFirmwareHoldsFlash(true);
    EXPECT_EQ(ZelWriteFlash8(h(), 0x20C, 0x00), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(host_.chip().store().Byte(0x20C), 0xFF);
}

// A window write the OS layer could not make is the write's failure: the
// byte stays as it was, and a caller writing an image must not go on as if
// it had been written.
TEST_F(FlashWindowTest, AWindowWriteTheOsLayerCouldNotMakeIsItsFailure)
{
    ASSERT_NE(h(), nullptr);
    ASSERT_EQ(ZelFlashWriteEnable(h()), ZEL_SUCCESS);
    host_.chip().store().Erase(0x300, 0x10);
    const std::function<STATUS_CODE()> writes[] = {
        [&] { return ZelMemWriteFlash8(h(), 0x300, 0x00); },
        [&] { return ZelMemWriteFlash16(h(), 0x304, 0x0000); },
        [&] { return ZelMemWriteFlash32(h(), 0x308, 0x00000000); },
    };
    for (const auto &write : writes) {
        zkt::sim::OperationFaults::FailNth(1, zkt::sim::OperationKind::RegisterWrite);
        const STATUS_CODE status = write();
        const bool failed = zkt::sim::OperationFaults::Failed();
        zkt::sim::OperationFaults::Stop();
        ASSERT_TRUE(failed) << "the write reached no register";
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE);
    }
    EXPECT_EQ(StoreBytes(host_.chip().store(), 0x300, 12), std::vector<u8>(12, 0xFF));
}

// A caller that holds write ownership and reads a word between its writes
// keeps the flash: the read is made under the write ownership. (It used to
// take read ownership, which gave the write ownership back first, and then
// released that: the caller's next write went out over a flash no longer
// its own.)
TEST_F(FlashWindowTest, SemaphoreReadUnderWriteOwnershipLeavesTheFlashWithTheWriter)
{
    ASSERT_NE(h(), nullptr);
    ASSERT_EQ(ZelAcquireFlashOwnership(h(), 1), ZEL_SUCCESS);
    const u32 owned = RegisterOf(h(), FlashPortModel::kOwnership);
    ASSERT_NE(owned, 0u);
    u32 value = 0;
    EXPECT_EQ(ZelReadFlash32(h(), 0x40, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (u32)(content_[0x40] | content_[0x41] << 8 | content_[0x42] << 16 | (u32)content_[0x43] << 24));
    EXPECT_EQ(host_.flash().ReadOwnershipHeld, 0);
    EXPECT_EQ(host_.flash().WriteOwnershipHeld, 1);
    EXPECT_EQ(RegisterOf(h(), FlashPortModel::kOwnership), owned) << "the device still grants the writer";
    host_.chip().store().Erase(0x300, 0x10);
    ASSERT_EQ(ZelFlashWriteEnable(h()), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash8(h(), 0x300, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(host_.flash().WriteOwnershipHeld, 1) << "the write found its ownership held";
    EXPECT_EQ(StoreBytes(host_.chip().store(), 0x300, 1), std::vector<u8>{0x5A});
    EXPECT_EQ(ZelReleaseFlashOwnership(h()), ZEL_SUCCESS);
    EXPECT_EQ(RegisterOf(h(), FlashPortModel::kOwnership), 0u);

    // Held for reading already: the read neither takes nor gives it back.
    ASSERT_EQ(ZelAcquireFlashOwnership(h(), 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadFlash32(h(), 0x40, &value), ZEL_SUCCESS);
    EXPECT_EQ(host_.flash().ReadOwnershipHeld, 1);
    EXPECT_EQ(ZelReleaseFlashOwnership(h()), ZEL_SUCCESS);
}

// The chip is twice the window: the first half comes through the window,
// the second over the bit-banged lines, and together they are the chip.
TEST_F(FlashWindowTest, ImageReadSplitsBetweenWindowAndSerialLines)
{
    ASSERT_NE(h(), nullptr);
    u32 length = 0;
    EXPECT_EQ(ZelReadFlashImage(h(), nullptr, &length, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, kWindow);
    length = kChip + 1;
    std::vector<u8> buffer(kChip + 1, 0);
    EXPECT_EQ(ZelReadFlashImage(h(), buffer.data(), &length, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(length, kChip);

    ProgressLog progress;
    buffer.assign(kChip, 0);
    const u64 start = host_.clock().Peek();
    ASSERT_EQ(ZelMemReadFlashImageWithSemaphore(h(), buffer.data(), &length, ProgressLog::Record), ZEL_SUCCESS);
    EXPECT_EQ(buffer, content_);
    EXPECT_EQ(host_.port().window_reads(), kWindow);
    // Ownership was given up for 5 ms after every 4 KB read through the window.
    EXPECT_GE(host_.clock().Peek() - start, (kWindow / 4096 - 1) * 5000000ull);
    EXPECT_EQ(host_.flash().ReadOwnershipHeld, 0);
    EXPECT_EQ(RegisterOf(h(), FlashPortModel::kOwnership), 0u);
    EXPECT_TRUE(ProgressLog::Rising());
    ASSERT_FALSE(ProgressLog::values().empty());

    // A range that starts beyond the window is read over the lines only.
    std::vector<u8> tail(0x100);
    const u32 reads = host_.port().window_reads();
    ASSERT_EQ(ZelMemReadFlashData(h(), kWindow + 0x10, 0x100, tail.data(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host_.port().window_reads(), reads);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), content_.begin() + kWindow + 0x10));
    // One that straddles the window's end is split there.
    ASSERT_EQ(ZelMemReadFlashData(h(), kWindow - 0x10, 0x100, tail.data(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host_.port().window_reads(), reads + 0x10);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), content_.begin() + kWindow - 0x10));
}

// A caller that holds the flash and reads a stretch of it keeps the flash
// throughout: the bulk read neither takes read ownership (which would give a
// write ownership away) nor gives the caller's ownership up at its 4 KB
// breaks or at its end. Its progress is still reported at those breaks.
TEST_F(FlashWindowTest, ABulkReadUnderTheCallersOwnershipLeavesItHeld)
{
    ASSERT_NE(h(), nullptr);
    for (const u8 writing : {1, 0}) {
        SCOPED_TRACE(writing ? "write ownership" : "read ownership");
        ASSERT_EQ(ZelAcquireFlashOwnership(h(), writing), ZEL_SUCCESS);
        const u32 owned = RegisterOf(h(), FlashPortModel::kOwnership);
        ASSERT_NE(owned, 0u);
        std::vector<u8> buffer(0x2000, 0);
        const u64 start = host_.clock().Peek();
        ProgressLog progress;
        ASSERT_EQ(ZelMemReadFlashData(h(), 0, 0x2000, buffer.data(), ProgressLog::Record), ZEL_SUCCESS);
        EXPECT_LT(host_.clock().Peek() - start, 5000000ull) << "no break to let the firmware in";
        EXPECT_FALSE(ProgressLog::values().empty()) << "progress at the 4 KB marks";
        EXPECT_TRUE(ProgressLog::Rising());
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content_.begin()));
        EXPECT_EQ(RegisterOf(h(), FlashPortModel::kOwnership), owned) << "the device still grants the caller";
        EXPECT_EQ(host_.flash().WriteOwnershipHeld, writing);
        EXPECT_EQ(host_.flash().ReadOwnershipHeld, writing ? 0 : 1);
        ASSERT_EQ(ZelReleaseFlashOwnership(h()), ZEL_SUCCESS);
    }
}

TEST_F(FlashWindowTest, BulkReadRefusesRangesAndZeroLengthReadsNothing)
{
    ASSERT_NE(h(), nullptr);
    std::vector<u8> buffer(16, 0xEE);
    const u32 accesses = host_.port().register_accesses();
    EXPECT_EQ(ZelMemReadFlashData(h(), 0x100, 0, buffer.data(), ProgressLog::Record), ZEL_SUCCESS);
    EXPECT_EQ(ZelMemReadFlashData(h(), kChip, 0, buffer.data(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host_.port().window_reads(), 0u);
    EXPECT_EQ(host_.port().register_accesses(), accesses);
    EXPECT_EQ(buffer, std::vector<u8>(16, 0xEE));

    EXPECT_EQ(ZelMemReadFlashData(h(), kChip - 8, 16, buffer.data(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemReadFlashData(h(), 0xFFFFFFF8u, 16, buffer.data(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemReadFlashData(h(), 0, 16, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemReadFlashData(nullptr, 0, 16, buffer.data(), nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(host_.port().window_reads(), 0u);
}

TEST_F(FlashWindowTest, OwnershipNotGrantedReadsNothing)
{
    ASSERT_NE(h(), nullptr);
    host_.port().SetFirmwareHoldsFlash(true);
    std::vector<u8> buffer(0x40, 0xEE);
    EXPECT_EQ(ZelMemReadFlashData(h(), 0, 0x40, buffer.data(), nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(buffer, std::vector<u8>(0x40, 0xEE));
    EXPECT_EQ(host_.port().window_reads(), 0u);
    u8 byte = 0;
    EXPECT_EQ(ZelReadFlash8(h(), 0, &byte), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(host_.port().window_reads(), 0u);
}

// The firmware takes the flash while the bulk read gives ownership up at
// its first 4 KB break: the read ends there with the refusal, holding
// nothing, instead of going on without ownership.
TEST_F(FlashWindowTest, FlashTakenAtAnOwnershipBreakEndsTheRead)
{
    ASSERT_NE(h(), nullptr);
    static FlashPortModel *port = nullptr;
    port = &host_.port();
    std::vector<u8> buffer(0x2000, 0xEE);
    const std::string log = host_.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelMemReadFlashData(h(), 0, 0x2000, buffer.data(), [](u32) { port->SetFirmwareHoldsFlash(true); }),
                  ZEL_TIMEOUT_ERROR);
    });
    EXPECT_NE(log.find("Lost flash access!\n"), std::string::npos) << log;
    EXPECT_EQ(host_.port().window_reads(), 0x1000u);
    EXPECT_EQ(host_.flash().ReadOwnershipHeld, 0);
    EXPECT_EQ(buffer[0x1000], 0xEE);
    port = nullptr;
}

class FlashWindowWithoutOwnershipTest : public FlashWindowTest {
protected:
    static FlashFamilyOptions Options()
    {
        FlashFamilyOptions options = Window();
        options.ownership = false;
        return options;
    }
    FlashWindowWithoutOwnershipTest() : FlashWindowTest(Options()) {}
};

TEST_F(FlashWindowWithoutOwnershipTest, AFamilyWithoutOwnershipReadsNothing)
{
    ASSERT_NE(h(), nullptr);
    std::vector<u8> buffer(0x40, 0xEE);
    EXPECT_EQ(ZelMemReadFlashData(h(), 0, 0x40, buffer.data(), nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(buffer, std::vector<u8>(0x40, 0xEE));
    EXPECT_EQ(host_.port().window_reads(), 0u);
    // A range past the window needs ownership as well: no bit-banging.
    for (u32 offset : {kWindow, kWindow + 0x10}) {
        EXPECT_EQ(ZelMemReadFlashData(h(), offset, 0x40, buffer.data(), nullptr), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(buffer, std::vector<u8>(0x40, 0xEE));
    }
}

class FlashWindowUnmappedTest : public FlashWindowTest {
protected:
    static FlashFamilyOptions Options()
    {
        FlashFamilyOptions options = Window();
        options.map_window = false;
        return options;
    }
    FlashWindowUnmappedTest() : FlashWindowTest(Options()) {}
};

TEST_F(FlashWindowUnmappedTest, UnmappedWindowFallsBackToTheSerialLines)
{
    ASSERT_NE(h(), nullptr);
    u8 byte = 0;
    EXPECT_EQ(ZelMemReadFlash8(h(), 0, &byte), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelMemWriteFlash8(h(), 0, 0), ZEL_INVALID_PARAMETER);
    u32 length = kChip;
    std::vector<u8> buffer(kChip);
    EXPECT_EQ(ZelMemReadFlashImageWithSemaphore(h(), buffer.data(), &length, nullptr), ZEL_INVALID_PARAMETER);
    // The bulk read takes the lines for the whole range, without ownership.
    host_.port().SetFirmwareHoldsFlash(false);
    std::vector<u8> part(0x300);
    ASSERT_EQ(ZelMemReadFlashData(h(), 0x1234, 0x300, part.data(), nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), content_.begin() + 0x1234));
    EXPECT_EQ(host_.port().window_reads(), 0u);
}

} // namespace
} // namespace zkt::test
