// Parallel flash behind the simulated port's window: identification and
// size by ID, the blank check before the erase, the six-cycle and two-cycle
// erases, and the three programming methods the image writer picks by ID.
#include <gtest/gtest.h>

#include <algorithm>

#include "flash_test_support.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

FlashFamilyOptions Parallel(u32 size)
{
    FlashFamilyOptions options;
    options.parallel = true;
    options.window_size = size;
    return options;
}

std::string Chip(const char *kind, const char *id, const char *size)
{
    return std::string("  setting chip parallel\n  setting parallel-kind ") + kind + "\n  setting parallel-id " + id +
           "\n  setting size " + size + "\n";
}

TEST(ParallelFlash, SizesById)
{
    EXPECT_EQ(_ZelGetFlashSizeById(0xEF70), 0xFA0000u);
    EXPECT_EQ(_ZelGetFlashSizeById(0x1FDC), 0x8000u);
    EXPECT_EQ(_ZelGetFlashSizeById(0xBFD7), 0x80000u);
    EXPECT_EQ(_ZelGetFlashSizeById(0x1234), 0u);
    EXPECT_EQ(_ZelParallelFlashMethod(0x2002), 1u);
    EXPECT_EQ(_ZelParallelFlashMethod(0xBFD5), 2u);
    EXPECT_EQ(_ZelParallelFlashMethod(0x1FDC), 3u);
    EXPECT_EQ(_ZelParallelFlashMethod(0xEF40), 0u);
}

TEST(ParallelFlash, IdentifiesAndSkipsTheEraseOfABlankChip)
{
    FlashHost host(Chip("toggle", "0xbfd5", "128K"), Parallel(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(host.flash().FlashId, 0xBFD5);
    EXPECT_EQ(host.flash().FlashChipSize, 0x20000u);
    u32 size = 0;
    u16 id = 0;
    EXPECT_EQ(_ZelGetFlashIdAndSize(host.handle(), nullptr, &id), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGetFlashIdAndSize(host.handle(), &size, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xBFD5);

    const u32 cycles = host.port().parallel_chip().command_cycles();
    EXPECT_EQ(ZelEraseFlashImage(host.handle()), ZEL_SUCCESS);
    EXPECT_EQ(host.port().parallel_chip().command_cycles(), cycles) << "a blank chip gets no command cycles";
    EXPECT_EQ(_ZelCheckFlashFilled(host.handle()), 0);
    host.port().store().Poke(0x1FFFF, 0x00);
    EXPECT_EQ(_ZelCheckFlashFilled(host.handle()), 1);
    EXPECT_EQ(ZelEraseFlashImage(host.handle()), ZEL_SUCCESS);
    EXPECT_EQ(host.port().parallel_chip().erases(), 1u);
    EXPECT_EQ(host.port().store().Byte(0x1FFFF), 0xFF);
}

TEST(ParallelFlash, ByteProgramWithTogglePolling)
{
    FlashHost host(Chip("toggle", "0xbfd5", "128K"), Parallel(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    host.port().store().Poke(5, 0x00);
    std::vector<u8> image = Pattern(0x3000, 31);
    image[7] = 0xFF;
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
    EXPECT_EQ(host.port().parallel_chip().erases(), 1u) << "six-cycle chip erase";
    EXPECT_EQ(host.port().parallel_chip().programs(), (u32)std::count_if(image.begin(), image.end(),
                                                                          [](u8 b) { return b != 0xFF; }));
    // An image of erased bytes programs nothing.
    const u32 programs = host.port().parallel_chip().programs();
    const std::vector<u8> blank(0x100, 0xFF);
    EXPECT_EQ(_ZelPollingFlashWriteImage(host.handle(), blank.data(), 0x100, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host.port().parallel_chip().programs(), programs);
}

TEST(ParallelFlash, PageProgramInThePagesOfTheChip)
{
    FlashHost host(Chip("page", "0x1fdc", "32K") + "  setting page-size 64\n", Parallel(0x8000));
    ASSERT_NE(host.handle(), nullptr);
    ASSERT_EQ(host.flash().FlashId, 0x1FDC);
    std::vector<u8> image = Pattern(100, 32);
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), image.data(), 100, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host.port().parallel_chip().page_programs(), 2u) << "64 and 36 bytes";
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
}

TEST(ParallelFlash, CommandSetChipsEraseTwoCycleAndProgramWithVerify)
{
    FlashHost host(Chip("verify", "0x2002", "64K"), Parallel(0x10000));
    ASSERT_NE(host.handle(), nullptr);
    ASSERT_EQ(host.flash().FlashId, 0x2002);
    for (u32 i = 0; i < 0x10000; i += 0x100)
        host.port().store().Poke(i, 0x00);
    std::vector<u8> image = Pattern(0x800, 33);
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(host.port().parallel_chip().erases(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), host.port().store().bytes().begin()));
    EXPECT_EQ(host.port().store().Byte(0x1000), 0xFF) << "erased past the image";
}

TEST(ParallelFlash, PowerLostWhileProgrammingIsAFailure)
{
    FlashHost host(Chip("toggle", "0xbfd5", "128K"), Parallel(0x20000));
    ASSERT_NE(host.handle(), nullptr);
    std::vector<u8> image(0x100, 0x00);
    host.port().parallel_chip().CutPowerDuring(10, 500);
    EXPECT_EQ(ZelWriteFlashImageEx(host.handle(), image.data(), (u32)image.size(), 3, nullptr),
              ZEL_FLASH_WRITE_FAILED);
    host.port().parallel_chip().PowerOn();
    EXPECT_EQ(host.port().store().Byte(8), 0x00);
    EXPECT_EQ(host.port().store().Byte(9), 0xF0) << "half programmed";
    EXPECT_EQ(host.port().store().Byte(10), 0xFF);
}

// The other two programming methods: a byte that never verifies, and a
// page that never reads back as loaded (the page programmer does not pass
// over it), end the image write with a failure.
TEST(ParallelFlash, PowerLostInEveryMethodIsAFailure)
{
    struct Case {
        std::string chip;
        u32 size;
        u32 cut; // the program operation the power is lost in
        const char *message;
    } cases[] = {
        {Chip("verify", "0x2002", "64K"), 0x10000, 3, ""},
        {Chip("page", "0x1fdc", "32K") + "  setting page-size 64\n", 0x8000, 2,
         "Flash page at 0x40 did not verify\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip);
        FlashHost host(c.chip, Parallel(c.size));
        ASSERT_NE(host.handle(), nullptr);
        std::vector<u8> image = Pattern(0x100, 34);
        host.port().parallel_chip().CutPowerDuring(c.cut, 500);
        const std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
            EXPECT_EQ(ZelWriteFlashImageEx(host.handle(), image.data(), (u32)image.size(), 3, nullptr),
                      ZEL_FLASH_WRITE_FAILED);
        });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

// A byte the window cannot read is no erased byte: the blank check, the
// erase's polling and its checks would otherwise take the read's untouched
// buffer for 0xFF and answer an erase that never happened as done.
TEST(ParallelFlash, AnUnreadableChipIsNeitherBlankNorErased)
{
    for (const char *kind : {"toggle", "verify"}) {
        SCOPED_TRACE(kind);
        FlashHost host(Chip(kind, std::string(kind) == "toggle" ? "0xbfd5" : "0x2002", "64K"), Parallel(0x10000));
        ASSERT_NE(host.handle(), nullptr);
        host.port().store().Poke(0x10, 0x00);
        void *const window = host.flash().FlashMappedAddress;
        host.flash().FlashMappedAddress = nullptr;
        u8 byte = 0;
        ASSERT_NE(ZelReadFlash8(host.handle(), 0x10, &byte), ZEL_SUCCESS);
        EXPECT_EQ(_ZelCheckFlashFilled(host.handle()), 1);
        EXPECT_NE(ZelEraseFlashImage(host.handle()), ZEL_SUCCESS);
        host.flash().FlashMappedAddress = window;
        EXPECT_EQ(host.port().store().Byte(0x10), 0x00);
    }
}

} // namespace
} // namespace zkt::test
