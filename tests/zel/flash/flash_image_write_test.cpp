// The generic image and region writers on the simulated flash port: the
// checks before anything is erased, the erase, the write through the mapped
// window (with and without flash ownership), the bit-banged programming of
// what the window does not reach, and region offsets.
#include <gtest/gtest.h>

#include <algorithm>

#include "flash_nvm_support.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::SpiFlashChip;

size_t Count(SpiFlashChip &chip, SpiFlashChip::Operation::Kind kind, u64 length = 0)
{
    return (size_t)std::count_if(chip.operations().begin(), chip.operations().end(), [&](const auto &operation) {
        return operation.kind == kind && (length == 0 || operation.length == length);
    });
}

std::vector<u8> Progress;
void RecordProgress(u32 percent)
{
    Progress.push_back((u8)percent);
}

constexpr const char *k128K = "  setting jedec 0xef4011\n  setting size 128K\n";

FlashFamilyOptions Window(u32 size, bool mapped = true, bool ownership = true)
{
    FlashFamilyOptions options;
    options.window_size = size;
    options.map_window = mapped;
    options.ownership = ownership;
    return options;
}

TEST(FlashImageWrite, WholeImageThroughTheWindowUnderOwnership)
{
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    const std::vector<u8> image = Pattern(0x8000, 21);
    Progress.clear();
    std::vector<u8> buffer = image;
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), RecordProgress), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
    EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Erase), 1u) << "one 64 KiB block covers the image";
    EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Program, 256), 0u) << "no bit-banged pages";
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.back(), 100);
    EXPECT_EQ(host.flash().WriteOwnershipHeld, 0) << "ownership given back";
    EXPECT_EQ(host.flash().ReadOwnershipHeld, 0);
}

// The image written back over the bytes the chip holds, with the window
// read that verifies its last byte failing: a retry read it back right and
// the write was once answered as done. The read is now the write's failure,
// and ownership comes back.
TEST(FlashImageWrite, AVerifyReadThatFailedUnderAnImageAlreadyThereIsAFailure)
{
    const std::vector<u8> image = Pattern(0x1000, 5);
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    InstallWindowSlots(host.handle()); // the access layer's window accesses, as families install them
    std::vector<u8> buffer = image;
    ASSERT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), nullptr), ZEL_SUCCESS);
    host.port().injected_faults().FailRegisters(1, image.size() - 1, image.size() - 1, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(host.port().injected_faults().RegisterFaultsLeft(1, image.size() - 1), 0u) << "the fault was met";
    EXPECT_EQ(host.flash().WriteOwnershipHeld, 0) << "ownership given back";
}

TEST(FlashImageWrite, RefusedImagesEraseNothing)
{
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    host.port().store().Poke(0, 0x12);
    host.chip().ClearHistory();
    std::vector<u8> image(0x20001, 0);
    std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWriteFlashImage(host.handle(), image.data(), (u32)image.size(), nullptr), ZEL_FLASH_IMAGE_BAD);
    });
    EXPECT_NE(log.find("ERROR: Bad flash image.\n"), std::string::npos);
    log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWriteFlashImageEx(host.handle(), image.data(), 16, 0, nullptr), ZEL_NOT_IMPLEMENTED);
    });
    EXPECT_NE(log.find("MAC address preservation not supported in generic function.\n"), std::string::npos);
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), nullptr, 16, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(host.chip().operations().empty());
    EXPECT_EQ(host.port().store().Byte(0), 0x12);

    // Already erased: no erase, only programming.
    image.assign(64, 0x00);
    EXPECT_EQ(ZelWriteFlashImageEx(host.handle(), image.data(), 64, 3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Erase), 0u);
    EXPECT_EQ(host.port().store().Byte(63), 0x00);
}

// A window of half the chip: the first half through it, the rest by
// bit-banged page programs from the window's end.
TEST(FlashImageWrite, TheRestPastTheWindowIsBitBanged)
{
    FlashHost host(k128K, Window(0x10000));
    ASSERT_NE(host.handle(), nullptr);
    const std::vector<u8> image = Pattern(0x10400, 22);
    std::vector<u8> buffer = image;
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
    EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Program, 256), 4u) << "0x400 bytes past the window";
    EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Program, 1), 0x10000u) << "window bytes one by one";
}

TEST(FlashImageWrite, WithoutOwnershipTheByteSlotAndWithoutWindowTheStrategy)
{
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped);
        FlashHost host(k128K, Window(0x20000, mapped, false));
        ASSERT_NE(host.handle(), nullptr);
        const std::vector<u8> image = Pattern(0x600, 23);
        std::vector<u8> buffer = image;
        EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), nullptr), ZEL_SUCCESS);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
        if (mapped) {
            EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Program, 1), 0x600u) << "the byte-write slot";
        } else {
            EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Program, 256), 6u) << "page programs";
        }
    }
}

TEST(FlashImageWrite, ProtectedChipsOnlyThroughTheWindow)
{
    // A "Protected Flash" row (strategy 2); the size comes from the capacity.
    const std::vector<u8> image = Pattern(0x100, 24);
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped);
        FlashHost host("  setting jedec 0xfafa11\n  setting size 128K\n", Window(0x20000, mapped));
        ASSERT_NE(host.handle(), nullptr);
        ASSERT_EQ(host.flash().ChipInformation.WriteStrategy, 2u);
        std::vector<u8> buffer = image;
        EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), 0x100, nullptr),
                  mapped ? ZEL_SUCCESS : ZEL_FLASH_ID_UNKNOWN);
        if (mapped) {
            EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
        }
    }
}

// A chip left protected (its row asks for no unprotect) ignores every
// program frame and still answers ready: the bit-banged bytes are read back,
// so the writers answer a failure instead of success over a flash that
// kept its old content.
TEST(FlashImageWrite, BytesThatDoNotStickAreAFailure)
{
    const std::vector<u8> image = Pattern(0x300, 28);
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped);
        FlashHost host(std::string(k128K) + "  setting protected yes\n", Window(0x20000, mapped));
        ASSERT_NE(host.handle(), nullptr);
        std::vector<u8> buffer = image;
        std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
            EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), nullptr),
                      ZEL_FLASH_WRITE_FAILED);
        });
        EXPECT_NE(log.find("Flash verify failed for offset 0x0\n"), std::string::npos) << log;
        log = host.Logged(ZEL_DEBUG_FLASH, [&] {
            EXPECT_EQ(ZelWriteFlashRegion(host.handle(), buffer.data(), 0x100, 0x1000, nullptr),
                      ZEL_FLASH_WRITE_FAILED);
        });
        EXPECT_NE(log.find("Flash verify failed for offset 0x1000\n"), std::string::npos) << log;
        EXPECT_EQ(host.port().store().Byte(0), 0xFF);
    }
}

// The firmware takes the flash at the window writer's first ownership
// break: the window part ends with the refusal, and the serial lines the
// fallback then uses are not granted either, so the write is a failure.
TEST(FlashImageWrite, FlashTakenAtAnOwnershipBreakIsAFailedWrite)
{
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    static FlashPortModel *port = nullptr;
    port = &host.port();
    std::vector<u8> buffer = Pattern(0x2000, 30);
    const std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(),
                                     [](u32 percent) {
                                         if (percent >= 50)
                                             port->SetFirmwareHoldsFlash(true);
                                     }),
                  ZEL_FLASH_WRITE_FAILED);
    });
    EXPECT_NE(log.find("Lost flash access!\n"), std::string::npos) << log;
    EXPECT_EQ(host.flash().WriteOwnershipHeld, 0);
    port = nullptr;
}

// An erase that never completes ends both writers after its ten attempts
// with the erase's status, before anything is programmed.
TEST(FlashImageWrite, AnEraseThatTimesOutEndsTheWrite)
{
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    host.port().store().Poke(0x1000, 0x12);
    host.chip().SetStuckBusy(true);
    std::vector<u8> buffer = Pattern(0x100, 29);
    std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), 0x100, nullptr), ZEL_TIMEOUT_ERROR);
    });
    EXPECT_EQ(Occurrences(log, "Timeout error on erase\n"), 10u);
    EXPECT_NE(log.find("ERROR: Flash erase failed\n"), std::string::npos) << log;
    log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWriteFlashRegion(host.handle(), buffer.data(), 0x100, 0x1000, nullptr), ZEL_TIMEOUT_ERROR);
    });
    EXPECT_NE(log.find("Flash erase error\n"), std::string::npos) << log;
    EXPECT_EQ(Count(host.chip(), SpiFlashChip::Operation::Program), 0u);
    EXPECT_EQ(host.port().store().Byte(0x1000), 0x12);
}

TEST(FlashRegionWrite, OffsetsAlignedToTheSectorAndInsideTheChip)
{
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    std::vector<u8> data = Pattern(0x100, 25);
    struct Case {
        u32 offset;
        u32 length;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {0x1800, 0x100, ZEL_FLASH_INDEX_OUT_OF_RANGE,
         "Flash region offset does not align to Flash sector size.  Sector size = 0x1000 and requested Region "
         "Offset = 0x1800\n"},
        {0x20001, 0x0, ZEL_FLASH_INDEX_OUT_OF_RANGE, "Incorrect Region Offset 0x20001\n"},
        {0x1F000, 0x1001, ZEL_FLASH_IMAGE_BAD, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        host.chip().ClearHistory();
        std::vector<u8> buffer(c.length + 1, 0);
        STATUS_CODE status = 0;
        const std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
            status = ZelWriteFlashRegion(host.handle(), buffer.data(), c.length, c.offset, nullptr);
        });
        EXPECT_EQ(status, c.status);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_TRUE(host.chip().operations().empty()) << "nothing erased";
    }
    EXPECT_EQ(ZelWriteFlashRegion(host.handle(), data.data(), 0x100, 0x1000, nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), host.port().store().bytes().begin() + 0x1000));
}

// The region's erase keeps the bytes of its sectors outside the region.
TEST(FlashRegionWrite, BytesOutsideTheRegionStay)
{
    FlashHost host(k128K, Window(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    const std::vector<u8> before = Pattern(0x4000, 26);
    for (u32 i = 0; i < before.size(); i++)
        host.port().store().Poke(i, before[i]);
    const std::vector<u8> data = Pattern(0x1234, 27);
    EXPECT_EQ(ZelWriteFlashRegionEx(host.handle(), const_cast<u8 *>(data.data()), 0x1234, 0x2000, 0, nullptr),
              ZEL_SUCCESS);
    const std::vector<u8> &after = host.port().store().bytes();
    for (u32 i = 0; i < 0x4000; i++) {
        const bool inside = i >= 0x2000 && i < 0x3234;
        ASSERT_EQ(after[i], inside ? data[i - 0x2000] : before[i]) << "offset " << i;
    }
}

} // namespace
} // namespace zkt::test
