// The size of a 40-gigabit flash part found by reading it: the halving
// search through the OS network driver (its busy answers sharing one budget
// over the whole search) and through the firmware (stopping at a failure
// other than a refused read), and the size a second-generation device in
// firmware debug mode searches once and maps its window to.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorModel;

constexpr INIT_FLAGS kSizeSearchOpen = 0x40000000;

class FlashSizeTest : public BrenmoorTest {
protected:
    u32 ChipSize() { return _ZelHandleToStructurePtr(handle_)->Flash.FlashChipSize; }
    std::vector<u16> &words() { return firmware().nvm.words; }
};

struct Part {
    const char *setting;
    u32 size;
};
constexpr Part kParts[] = {{"128K", 0x20000}, {"2M", 0x200000}, {"4M", 0x400000}, {"8M", 0x800000}};

TEST_F(FlashSizeTest, OsDriverAndFirmwareSearchesFindEachPart)
{
    for (const Part &part : kParts) {
        SCOPED_TRACE(part.setting);
        // Through the OS driver: the open of a second-generation port sizes
        // its part by the search, and the size query reports it.
        Build(std::string("flash-size ") + part.setting, kSecondGeneration);
        ASSERT_EQ(Reopen(kSizeSearchOpen | 0x2000), ZEL_SUCCESS);
        EXPECT_EQ(ChipSize(), part.size);
        u32 size = 0;
        ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, part.size);
        // Eleven one-byte probes, the last one at the part's last sector.
        driver_nvm().log.clear();
        size = 0;
        ASSERT_EQ(_ZelDnhBaseDriverDiscoverFlashSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, part.size);
        ASSERT_EQ(driver_nvm().log.size(), 11u);
        EXPECT_EQ(driver_nvm().log.front().offset, 0x400000u);
        EXPECT_EQ(driver_nvm().log.back().offset, part.size - 0x1000);

        // Through the firmware's one-byte NVM reads.
        ASSERT_EQ(Reopen(kSizeSearchOpen), ZEL_SUCCESS);
        size = 0;
        EXPECT_EQ(_ZelUlvoAqDiscoverFlashSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, part.size);
    }
}

TEST_F(FlashSizeTest, SearchesStopOnTheirBudgetOrAFailureOtherThanARefusedRead)
{
    Build("flash-size 8M", kSecondGeneration);
    ASSERT_EQ(Reopen(kSizeSearchOpen | 0x2000), ZEL_SUCCESS);
    // A driver busy for a while: the probe waits and the search goes on.
    driver_nvm().busy_answers = 30;
    u32 size = 0;
    ASSERT_EQ(_ZelDnhBaseDriverDiscoverFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x800000u);
    // Busy past 180 s: the budget is the search's, not each probe's. The
    // first probe spends it; without a shared budget the second probe would
    // have read and the search found a part.
    driver_nvm().busy_answers = 1801;
    const u64 before = clock().Peek();
    size = 0x1234;
    EXPECT_EQ(_ZelDnhBaseDriverDiscoverFlashSize(handle_, &size), 0xC86A2045u) << "flash busy";
    EXPECT_EQ(size, 0u) << "every probe failed";
    const u64 waited = clock().Peek() - before;
    EXPECT_GE(waited, 179000000000ull);
    EXPECT_LT(waited, 181000000000ull);

    // The firmware search ends at once when the NVM is refused and leaves the
    // size as it was.
    driver_nvm().busy_answers = 0;
    ASSERT_EQ(Reopen(kSizeSearchOpen), ZEL_SUCCESS);
    firmware().SetReturnCode(0x0008, 13); // ownership refused
    size = 0x1234;
    EXPECT_EQ(_ZelUlvoAqDiscoverFlashSize(handle_, &size), 0xC86A0A02u);
    EXPECT_EQ(size, 0x1234u);
    // A read refused past the part is a probe like any other.
    EXPECT_EQ(_ZelUlvoAqDiscoverFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x800000u);
}

// The open of a second-generation port with its admin queue running asks the
// firmware for the part's size and maps the window to it; a blank part (no
// firmware to ask) and the first generation keep the window's size.
TEST_F(FlashSizeTest, OpenSizesTheSecondGenerationsPartThroughTheFirmware)
{
    Build("flash-size 4M\nflash-bar 0x1C8", kSecondGeneration);
    const std::string text = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(kSizeSearchOpen), ZEL_SUCCESS); });
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    EXPECT_EQ(adapter->Flash.FlashSize, 0x400000u);
    EXPECT_EQ(adapter->Flash.FlashMappingLength, 0x400000u);
    EXPECT_NE(text.find("Flash size updated to: 0x400000.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Flash was re-mapped.\n"), std::string::npos) << text;
    words()[0x3FFFFC / 2] = 0xBEEF;
    u16 word = 0;
    ASSERT_EQ(ZelReadFlash16(handle_, 0x3FFFFC, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xBEEF) << "read through the window mapped again";

    struct Case {
        const char *name;
        const char *settings;
        u16 device;
        INIT_FLAGS flags;
    };
    const Case kept[] = {
        {"blank part", "flash-size 4M\nnvm-blank yes\nflash-bar 0x1C8", kSecondGeneration, 0x60000000},
        {"first generation", "flash-size 4M\nflash-bar 0x1C8", kFirstGeneration, kSizeSearchOpen},
    };
    for (const Case &c : kept) {
        SCOPED_TRACE(c.name);
        Build(c.settings, c.device);
        const std::string quiet = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(c.flags), ZEL_SUCCESS); });
        EXPECT_EQ(quiet.find("Flash size updated to: 0x"), std::string::npos) << quiet;
    }
}

// A first-generation port whose register BAR the OS network driver holds,
// opened while the OS layer runs without its kernel driver (no open flag
// asks for it): the part is sized through the driver, not through the ID
// register, and no BAR window setting cuts the size.
TEST_F(FlashSizeTest, DriverlessPortWithTheBarHeldIsSizedThroughTheDriver)
{
    Build("flash-size 2M", kFirstGeneration);
    _ZelForceDriverlessModeOs();
    std::string text;
    text = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(kSizeSearchOpen), ZEL_SUCCESS); });
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    ASSERT_TRUE(adapter->MemoryBarExclusive);
    ASSERT_FALSE(adapter->InitFlags & 0x6000u) << "neither open flag of the out-of-reach registers";
    EXPECT_EQ(adapter->Flash.FlashChipSize, 0x200000u);
    EXPECT_EQ(adapter->Flash.FlashSize, 0x200000u);
    EXPECT_EQ(adapter->Flash.FlashId, 0xFEFE);
    EXPECT_NE(text.find("Read flash size is 2097152.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Flash ID: 0xFEFE (0xFEFE) Size: 0x00200000; read using FLASHID register.\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("(Flash BAR size)"), std::string::npos) << text;
    EXPECT_NE(text.find("Flash was not mapped, due to ZKT driverless mode."), std::string::npos) << text;
}

TEST_F(FlashSizeTest, DebugModeSearchesOnceAndMapsTheWindowToThePart)
{
    // A second-generation device in debug mode with a 4 MiB part behind an
    // 8 MiB window: the open has the firmware's answer (4 MiB) already, and
    // the first size query still searches the part once through the SPI
    // controller and maps the window again.
    Build("flash-size 4M\nfw-debug-mode yes\nflash-bar 0x1C8", kSecondGeneration);
    ASSERT_EQ(Reopen(kSizeSearchOpen), ZEL_SUCCESS);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    EXPECT_EQ(adapter->Flash.FlashSize, 0x400000u);
    u32 size = 0;
    const u64 before_search = model().spi_commands;
    const std::string text = DebugOutput(0x80200, [&] { ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS); });
    EXPECT_GT(model().spi_commands, before_search) << "searched through the SPI controller";
    EXPECT_EQ(size, 0x400000u);
    EXPECT_NE(text.find("Flash size updated to: 0x400000 (debug mode ON).\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Flash was re-mapped.\n"), std::string::npos) << text;
    EXPECT_EQ(adapter->Flash.FlashMappingLength, 0x400000u);
    words()[0x3FFFFC / 2] = 0xBEEF;
    u16 word = 0;
    ASSERT_EQ(ZelReadFlash16(handle_, 0x3FFFFC, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xBEEF) << "read through the window mapped again";
    // Once only.
    const u64 commands = model().spi_commands;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(model().spi_commands, commands);

    // The same through the OS driver, which the open already asked.
    Build("flash-size 2M", kSecondGeneration);
    ASSERT_EQ(Reopen(kSizeSearchOpen | 0x2000), ZEL_SUCCESS);
    EXPECT_EQ(ChipSize(), 0x200000u);
    // The open of a driverless port whose driver holds the BAR leaves debug
    // mode off; a device that shows it anyway searches through the driver.
    _ZelUlvoInterfaceFromHandle(handle_)->fw_debug_mode = 1;
    driver_nvm().log.clear();
    const std::string driver_text =
        DebugOutput(0x80200, [&] { ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS); });
    EXPECT_EQ(size, 0x200000u);
    EXPECT_EQ(driver_nvm().log.size(), 11u);
    EXPECT_NE(driver_text.find("Flash size updated to: 0x200000 (debug mode ON).\n"), std::string::npos)
        << driver_text;
    driver_nvm().log.clear();
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_TRUE(driver_nvm().log.empty());

    // Outside debug mode nothing is searched.
    Build("flash-size 4M\nnvm-blank yes\nflash-bar 0x188", kSecondGeneration);
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    const u64 blank_commands = model().spi_commands;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x400000u);
    EXPECT_EQ(model().spi_commands, blank_commands);
}

} // namespace
} // namespace zkt::test
