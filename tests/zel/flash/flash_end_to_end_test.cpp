// The whole road on the simulated port with an SPI flash kept in an image
// file: identify the chip, read the whole flash, write an image from a file
// and find it byte for byte in the chip's image file, erase a region, write
// a region at an offset, and let the NVM verification find a byte changed in
// the flash behind its back; then the same with the power cut during the
// write.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "flash_test_support.h"
#include "os_process.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kChip = 0x10000;

void WriteFile(const std::string &path, const std::vector<u8> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

std::vector<u8> ReadBytes(const std::string &path)
{
    const std::string text = ReadFile(path);
    return std::vector<u8>(text.begin(), text.end());
}

FlashFamilyOptions EndToEnd()
{
    FlashFamilyOptions options;
    options.window_size = kChip;
    options.modules = true;
    return options;
}

TEST(FlashEndToEnd, IdentifyReadWriteEraseRegionAndVerify)
{
    ScratchDir files;
    const std::string chip_file = files.file("chip.bin");
    FlashHost host("  setting jedec 0xef4010\n  setting size 64K\n  setting image " + chip_file + "\n", EndToEnd());
    ASSERT_NE(host.handle(), nullptr);

    // Identity.
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(host.handle(), &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xEF40);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashChipSize(host.handle(), &size), ZEL_SUCCESS);
    ASSERT_EQ(size, kChip);

    // The whole flash, as the file holds it (erased).
    std::vector<u8> read(kChip);
    u32 length = kChip;
    ASSERT_EQ(ZelReadFlashImage(host.handle(), read.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(read, ReadBytes(chip_file));

    // An image from a file, found again in the chip's file.
    const std::string image_file = files.file("image.bin");
    const std::vector<u8> image = Pattern(kChip, 41);
    WriteFile(image_file, image);
    std::vector<u8> buffer = ReadBytes(image_file);
    ASSERT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), (u32)buffer.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(zel::os::RunProgramQuietly("/usr/bin/cmp", {image_file, chip_file}), 0);
    ASSERT_EQ(ZelReadFlashImage(host.handle(), read.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(read, image);
    u32 failed_module = 99;
    u32 failed_offset = 0;
    EXPECT_EQ(ZelVerifyNvm(host.handle(), image.data(), kChip, &failed_module, &failed_offset, nullptr), ZEL_SUCCESS);

    // A region erased, then a region written at an offset.
    ASSERT_EQ(ZelEraseFlashRegion(host.handle(), 0x3000, 0x2000), ZEL_SUCCESS);
    std::vector<u8> expected = image;
    std::fill(expected.begin() + 0x3000, expected.begin() + 0x5000, 0xFF);
    EXPECT_EQ(ReadBytes(chip_file), expected);
    std::vector<u8> region = Pattern(0x1800, 42);
    ASSERT_EQ(ZelWriteFlashRegion(host.handle(), region.data(), (u32)region.size(), 0x8000, nullptr), ZEL_SUCCESS);
    std::copy(region.begin(), region.end(), expected.begin() + 0x8000);
    EXPECT_EQ(ReadBytes(chip_file), expected);
    EXPECT_EQ(ZelVerifyNvm(host.handle(), expected.data(), kChip, &failed_module, &failed_offset, nullptr),
              ZEL_SUCCESS);

    // A byte changed in the flash behind the tool's back.
    host.port().store().Poke(0xC123, (u8)~expected[0xC123]);
    EXPECT_EQ(ZelVerifyNvm(host.handle(), expected.data(), kChip, &failed_module, &failed_offset, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(failed_module, 2u);
    EXPECT_EQ(failed_offset, 0xC123u - kChip / 2);
    // The whole-flash verification finds it too.
    u32 mismatch = 0;
    EXPECT_EQ(ZelVerifyFlash(host.handle(), 0, expected.data(), kChip, &mismatch, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(mismatch, 0xC123u);
}

TEST(FlashEndToEnd, AnImageFileKeepsTheChipAcrossHosts)
{
    ScratchDir files;
    const std::string chip_file = files.file("chip.bin");
    const std::vector<u8> region = Pattern(0x100, 43);
    {
        FlashHost host("  setting jedec 0xef4010\n  setting size 64K\n  setting image " + chip_file + "\n",
                       EndToEnd());
        ASSERT_NE(host.handle(), nullptr);
        std::vector<u8> buffer = region;
        ASSERT_EQ(ZelWriteFlashRegion(host.handle(), buffer.data(), 0x100, 0x1000, nullptr), ZEL_SUCCESS);
    }
    FlashHost again("  setting jedec 0xef4010\n  setting size 64K\n  setting image " + chip_file + "\n", EndToEnd());
    ASSERT_NE(again.handle(), nullptr);
    u8 byte = 0;
    EXPECT_EQ(ZelReadFlash8(again.handle(), 0x1000, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, region[0]);
}

// Power lost while the image is written: the write answers a failure and
// the verification then finds the part that never made it.
TEST(FlashEndToEnd, AnInterruptedWriteIsAFailureAndTheVerifySeesIt)
{
    FlashFamilyOptions options = EndToEnd();
    options.map_window = false; // bit-banged page programs
    FlashHost host("  setting jedec 0xef4010\n  setting size 64K\n", options);
    ASSERT_NE(host.handle(), nullptr);
    const std::vector<u8> image = Pattern(kChip, 44);
    std::vector<u8> buffer = image;
    host.chip().CutPowerDuring(2 + 200, 300); // one block erase, then the 200th page
    EXPECT_EQ(ZelWriteFlashImage(host.handle(), buffer.data(), kChip, nullptr), ZEL_FLASH_WRITE_FAILED);
    host.chip().PowerOn();
    u32 failed_module = 0;
    u32 failed_offset = 0;
    EXPECT_EQ(ZelVerifyNvm(host.handle(), image.data(), kChip, &failed_module, &failed_offset, nullptr),
              ZEL_FLASH_IMAGE_BAD);
    const std::vector<u8> &chip = host.port().store().bytes();
    const u32 first_difference = (u32)(std::mismatch(image.begin(), image.end(), chip.begin()).first - image.begin());
    EXPECT_GE(first_difference, 200u * 256 + 76) << "the page cut off 30% of the way";
    EXPECT_LT(first_difference, 201u * 256);
    EXPECT_EQ(failed_module, 2u);
    EXPECT_EQ(failed_offset, first_difference - kChip / 2);
}

} // namespace
} // namespace zkt::test
