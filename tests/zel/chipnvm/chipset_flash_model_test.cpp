// The simulated chipset flash controller at the register level: the region
// register and bank geometry, read and NOR program cycles, block erases that
// stay inside the region, the 32-bit register view, the injected failures
// (power loss, a controller that never finishes, another master's cycle),
// refused settings and an image file that takes every change.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/gigabit/gbe_chipset_flash.h"
#include "sim/core/virtual_clock.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

using zkt::sim::GbeChipsetFlash;

constexpr u16 kRead = 0 << 1, kWrite = 2 << 1, kErase = 3 << 1;

class ChipsetFlashModelTest : public ::testing::Test {
protected:
    void Attach()
    {
        zkt::sim::DeviceHost host;
        host.clock = &clock_;
        const u8 mac[6] = {0x02, 0x5a, 0x1e, 0x00, 0x00, 0x06};
        flash_.Attach(host, mac);
    }
    // One cycle as the driver runs it: clear the flags, program, go.
    u16 Cycle(u16 kind, u32 address, u32 bytes, u32 data = 0)
    {
        flash_.Write(GbeChipsetFlash::kStatus, 2, 0x0007);
        flash_.Write(GbeChipsetFlash::kControl, 2, (u16)(kind | ((bytes - 1) << 8)));
        flash_.Write(GbeChipsetFlash::kAddress, 4, address);
        flash_.Write(GbeChipsetFlash::kData0, 4, data);
        flash_.Write(GbeChipsetFlash::kControl, 2, flash_.Read(GbeChipsetFlash::kControl, 2) | 1);
        return (u16)flash_.Read(GbeChipsetFlash::kStatus, 2);
    }
    u32 Data() { return (u32)flash_.Read(GbeChipsetFlash::kData0, 4); }
    u32 Base() { return flash_.region_base(); }

    zkt::sim::VirtualClock clock_;
    GbeChipsetFlash flash_;
};

TEST_F(ChipsetFlashModelTest, RegionRegisterAndDefaultBanks)
{
    Attach();
    // Sectors 16 and 17: two banks of 2048 words.
    EXPECT_EQ(flash_.Read(GbeChipsetFlash::kRegion, 4), 0x00110010u);
    EXPECT_EQ(flash_.bank_words(), 2048u);
    EXPECT_EQ(flash_.ValidBank(), 0);
    const u16 status = (u16)flash_.Read(GbeChipsetFlash::kStatus, 2);
    EXPECT_EQ(status & 0x4000, 0x4000) << "descriptor valid";
    EXPECT_EQ((status >> 3) & 3, 1) << "4 KB erase blocks";

    // The signature byte of bank 0 reads 10b in its top bits, bank 1 is blank.
    EXPECT_EQ(Cycle(kRead, Base() + 0x27, 1) & 3, 1);
    EXPECT_EQ(Data() & 0xC0, 0x80u);
    EXPECT_EQ(Cycle(kRead, Base() + 4096 + 0x26, 2) & 3, 1);
    EXPECT_EQ(Data(), 0xFFFFu);
}

TEST_F(ChipsetFlashModelTest, ProgramOnlyClearsBitsAndEraseRestoresTheBlock)
{
    Attach();
    const u32 address = Base() + 4096 + 0x100; // bank 1, erased
    EXPECT_EQ(Cycle(kWrite, address, 2, 0x12F0) & 3, 1);
    EXPECT_EQ(Cycle(kWrite, address, 2, 0xFF0F) & 3, 1);
    Cycle(kRead, address, 4);
    EXPECT_EQ(Data(), 0xFFFF1200u) << "0x12F0 & 0xFF0F, the next word untouched";
    EXPECT_EQ(flash_.write_cycles(), 2u);

    EXPECT_EQ(Cycle(kErase, address, 1) & 3, 1);
    ASSERT_EQ(flash_.erases().size(), 1u);
    EXPECT_EQ(flash_.erases()[0], Base() + 4096) << "the 4 KB block holding the address";
    EXPECT_EQ(flash_.Word(1, 0x80), 0xFFFF);
    EXPECT_EQ(flash_.ValidBank(), 0) << "bank 0 kept";
}

TEST_F(ChipsetFlashModelTest, AccessesOutsideTheRegionAreRefused)
{
    std::string error;
    ASSERT_TRUE(flash_.Configure("flash-erase-block", "64k", &error));
    Attach();
    struct Case {
        const char *what;
        u16 kind;
        u32 address;
        u32 bytes;
    } cases[] = {
        {"read below the region", kRead, 0x0FFFF, 2},
        {"read across the end", kRead, 0x11FFF, 2},
        {"write past the end", kWrite, 0x12000, 1},
        {"erase of a 64 KB block larger than the region", kErase, 0x10000, 1},
    };
    for (const Case &c : cases) {
        const u16 status = Cycle(c.kind, c.address, c.bytes);
        EXPECT_EQ(status & 0x7, 0x7) << c.what << ": done, error and access error";
    }
    EXPECT_TRUE(flash_.erases().empty());
    EXPECT_EQ(flash_.ValidBank(), 0);
}

TEST_F(ChipsetFlashModelTest, DwordViewPacksStatusAndControlAndRefusesNarrowAccesses)
{
    std::string error;
    ASSERT_TRUE(flash_.Configure("flash-bank-words", "4096", &error));
    flash_.SetDwordView(true);
    Attach();
    EXPECT_EQ(flash_.region_base(), 0u);
    EXPECT_EQ(flash_.StrapsBankField(), 3u);
    flash_.Write(GbeChipsetFlash::kStatus, 2, 0x7);
    flash_.Read(GbeChipsetFlash::kStatus, 2);
    EXPECT_EQ(flash_.refused_accesses(), 2u);

    // Control in the high half: a 4-byte read of word 0x13 of bank 0.
    flash_.Write(GbeChipsetFlash::kAddress, 4, 0x26);
    flash_.Write(GbeChipsetFlash::kStatus, 4, (u32)(kRead | (3 << 8) | 1) << 16);
    const u32 both = (u32)flash_.Read(GbeChipsetFlash::kStatus, 4);
    EXPECT_EQ(both & 0x3, 0x1u) << "done, no error";
    EXPECT_EQ((both >> 16) & 0x306, (u32)(kRead | (3 << 8))) << "control kept without go";
    EXPECT_EQ((Data() >> 8) & 0xC0, 0x80u);
    // A status write with control 0 clears the flags and leaves no cycle running.
    flash_.Write(GbeChipsetFlash::kStatus, 4, 0x1);
    EXPECT_EQ(flash_.Read(GbeChipsetFlash::kStatus, 4) & 0xFFFF0003u, 0u);
}

TEST_F(ChipsetFlashModelTest, InjectedFailures)
{
    Attach();
    // Power fails after two cycles: the third ends with an error, a reset
    // brings the power back and keeps what was written.
    flash_.SetPowerLossAfter(2);
    const u32 address = Base() + 4096;
    EXPECT_EQ(Cycle(kWrite, address, 1, 0x00) & 3, 1);
    EXPECT_EQ(Cycle(kWrite, address + 1, 1, 0x00) & 3, 1);
    EXPECT_EQ(Cycle(kWrite, address + 2, 1, 0x00) & 3, 3);
    EXPECT_TRUE(flash_.power_lost());
    flash_.Reset();
    EXPECT_FALSE(flash_.power_lost());
    EXPECT_EQ(Cycle(kRead, address, 4) & 3, 1);
    EXPECT_EQ(Data(), 0xFFFF0000u) << "the two bytes before the power failed";

    // Another master's cycle: in progress until its time has passed, and a
    // go meanwhile fails.
    flash_.SetBusyFor(5000);
    EXPECT_EQ(flash_.Read(GbeChipsetFlash::kStatus, 2) & 0x20, 0x20u);
    EXPECT_EQ(Cycle(kRead, address, 1) & 3, 3);
    clock_.Advance(5000);
    EXPECT_EQ(flash_.Read(GbeChipsetFlash::kStatus, 2) & 0x20, 0u);

    // A controller that never finishes: in progress for good, never done.
    flash_.SetStuck(true);
    EXPECT_EQ(Cycle(kRead, address, 1) & 0x23, 0x20);
    clock_.Advance(1000000000ull);
    EXPECT_EQ(flash_.Read(GbeChipsetFlash::kStatus, 2) & 0x21, 0x20u);

    flash_.SetDescriptorValid(false);
    EXPECT_EQ(flash_.Read(GbeChipsetFlash::kStatus, 2) & 0x4000, 0u);
}

TEST_F(ChipsetFlashModelTest, SettingsAreCheckedAndForeignKeysLeftAlone)
{
    struct Case {
        const char *key;
        const char *value;
    } refused[] = {
        {"flash-bank-words", "1000"},    {"flash-bank-words", "65536"},
        {"flash-base-sector", "8192"},   {"flash-erase-block", "2k"},
        {"flash-valid-bank", "2"},       {"flash-stuck", "maybe"},
        {"flash-descriptor", "broken"},  {"flash-image", "/nonexistent/zkt-chipset-flash.bin"},
        {"flash-power-loss-after", "x"},
    };
    for (const Case &c : refused) {
        std::string error;
        EXPECT_TRUE(flash_.Configure(c.key, c.value, &error)) << c.key;
        EXPECT_FALSE(error.empty()) << c.key << " " << c.value;
    }
    std::string error;
    EXPECT_FALSE(flash_.Configure("mac", "00:11:22:33:44:55", &error));
    EXPECT_TRUE(error.empty());

    ASSERT_TRUE(flash_.Configure("flash-valid-bank", "none", &error));
    Attach();
    EXPECT_EQ(flash_.ValidBank(), -1);
}

TEST_F(ChipsetFlashModelTest, ImageFileTakesEveryChange)
{
    const std::string path = zkt::test::UniqueTempPath("zkt-chipset-flash.bin");
    {
        std::vector<u8> bytes(8192, 0xFF);
        bytes[0x27] = 0xBF; // bank 0 valid
        bytes[0x1000 + 0x27] = 0xFF;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    }
    std::string error;
    ASSERT_TRUE(flash_.Configure("flash-image", path, &error)) << error;
    ASSERT_TRUE(error.empty()) << error;
    Attach();
    EXPECT_EQ(flash_.ValidBank(), 0) << "the file's content, not the default image";
    EXPECT_EQ(flash_.Word(0, 0), 0xFFFF);
    Cycle(kWrite, Base() + 0x1000 + 0x27, 1, 0xBF);
    Cycle(kWrite, Base() + 0x27, 1, 0x00);
    EXPECT_EQ(flash_.ValidBank(), 1);

    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(after.size(), 8192u);
    EXPECT_EQ(after[0x27], 0x00);
    EXPECT_EQ(after[0x1000 + 0x27], 0xBF);

    GbeChipsetFlash small;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write("abc", 3);
    }
    EXPECT_TRUE(small.Configure("flash-image", path, &error));
    EXPECT_FALSE(error.empty()) << "a file that does not hold two banks";
    std::remove(path.c_str());
}

} // namespace
} // namespace zkt::test
