// The simulated flash chips on their own: the SPI chip driven pin by pin
// (a page program that runs past its page wraps to the page's start, the
// write-enable latch, block protection, the busy time), and the flash port's
// settings with the reasons a bad one is refused.
#include <gtest/gtest.h>

#include <fstream>

#include "../zel_test_support.h"
#include "sim/blocks/flash_port_model.h"
#include "sim/core/virtual_clock.h"

namespace zkt::test {
namespace {

using zkt::sim::FlashPortModel;
using zkt::sim::SpiFlashChip;
using zkt::sim::SpiFlashConfig;

// Drives the chip's lines as a controller does, mode 0, most significant bit first.
class Lines {
public:
    explicit Lines(SpiFlashChip &chip) : chip_(chip) { chip_.Pins(false, true, false); }
    void Frame(const std::vector<u8> &bytes)
    {
        chip_.Pins(false, false, false);
        for (u8 byte : bytes) {
            for (int bit = 7; bit >= 0; bit--) {
                const bool in = (byte >> bit) & 1;
                chip_.Pins(false, false, in);
                chip_.Pins(true, false, in);
                chip_.Pins(false, false, in);
            }
        }
        chip_.Pins(false, true, false);
    }
    u8 Status()
    {
        chip_.Pins(false, false, false);
        for (int bit = 7; bit >= 0; bit--) {
            const bool in = (0x05 >> bit) & 1;
            chip_.Pins(true, false, in);
            chip_.Pins(false, false, in);
        }
        u8 value = 0;
        for (int bit = 7; bit >= 0; bit--) {
            value = (u8)(value | chip_.DataOut() << bit);
            chip_.Pins(true, false, false);
            chip_.Pins(false, false, false);
        }
        chip_.Pins(false, true, false);
        return value;
    }

private:
    SpiFlashChip &chip_;
};

TEST(SpiChipModel, PageProgramWrapsInsideItsPageAsPartsDo)
{
    zkt::sim::VirtualClock clock;
    SpiFlashChip chip;
    SpiFlashConfig config;
    config.size = 0x10000;
    chip.Configure(config);
    chip.SetClock(&clock);
    Lines lines(chip);

    std::vector<u8> frame = {0x02, 0x00, 0x01, 0xF0}; // page 0x100, 16 bytes before its end
    for (u32 i = 0; i < 32; i++)
        frame.push_back((u8)i);
    lines.Frame({0x06});
    lines.Frame(frame);
    ASSERT_EQ(chip.operations().size(), 1u);
    EXPECT_TRUE(chip.operations()[0].wrapped);
    EXPECT_EQ(chip.store().Byte(0x1F0), 0);
    EXPECT_EQ(chip.store().Byte(0x1FF), 15);
    EXPECT_EQ(chip.store().Byte(0x100), 16) << "the rest wrapped to the start of the page";
    EXPECT_EQ(chip.store().Byte(0x200), 0xFF) << "the next page untouched";
    EXPECT_EQ(lines.Status() & 0x03, 0x01) << "busy, write enable cleared";
    clock.Advance(config.page_program_ns);
    EXPECT_EQ(lines.Status() & 0x01, 0);
}

TEST(SpiChipModel, WritesNeedTheLatchAndProtectionHoldsThemOff)
{
    zkt::sim::VirtualClock clock;
    SpiFlashChip chip;
    SpiFlashConfig config;
    config.size = 0x10000;
    config.protected_at_start = true;
    chip.Configure(config);
    chip.SetClock(&clock);
    Lines lines(chip);

    lines.Frame({0x02, 0x00, 0x00, 0x00, 0x00}); // no write enable
    lines.Frame({0x06});
    lines.Frame({0x20, 0x00, 0x00, 0x00}); // erase under protection
    lines.Frame({0x06});
    lines.Frame({0x02, 0x00, 0x00, 0x00, 0x00});
    EXPECT_TRUE(chip.operations().empty());
    EXPECT_EQ(chip.store().Byte(0), 0xFF);

    lines.Frame({0x06});
    lines.Frame({0x01, 0x02}); // clear the protection bits
    clock.Advance(config.write_status_ns);
    EXPECT_EQ(lines.Status(), 0x00);
    lines.Frame({0x06});
    lines.Frame({0x02, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(chip.store().Byte(0), 0x00);
    // While busy every command but the status read is ignored.
    lines.Frame({0x06});
    EXPECT_EQ(lines.Status() & 0x02, 0);
}

TEST(FlashPortSettings, BadSettingsAreRefusedWithTheirReason)
{
    ScratchDir scratch;
    struct Case {
        const char *key;
        std::string value;
        const char *reason;
    } cases[] = {
        {"chip", "nand", "chip must be spi or parallel"},
        {"jedec", "0x1000000", "jedec must be three bytes"},
        {"size", "0", "size must be"},
        {"size", "-1", "size must be"},
        {"erase-unit", "0x20", "erase-unit must be"},
        {"parallel-kind", "nor", "parallel-kind must be"},
        {"image", scratch.path().string(), "cannot be used"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        FlashPortModel model;
        std::string error;
        EXPECT_FALSE(model.Configure(c.key, c.value, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // An image longer than the chip is refused; a shorter one is filled with 0xFF.
    const std::string image = scratch.file("chip.bin");
    {
        std::ofstream out(image, std::ios::binary);
        out << std::string(0x2000, '\0');
    }
    FlashPortModel model;
    std::string error;
    EXPECT_TRUE(model.Configure("size", "4K", &error)) << error;
    EXPECT_FALSE(model.Configure("image", image, &error));
    EXPECT_TRUE(model.Configure("size", "16K", &error)) << error;
    EXPECT_TRUE(model.Configure("image", image, &error)) << error;
    EXPECT_EQ(model.store().Byte(0x1FFF), 0x00);
    EXPECT_EQ(model.store().Byte(0x2000), 0xFF);
    EXPECT_EQ(ReadFile(image).size(), 0x4000u);
}

} // namespace
} // namespace zkt::test
