// The region property on the flash behind the external copper PHY (the
// access layer's PHY-flash routines over its NVR interface): the SPI NOR
// part and the paged part of 256-byte pages, through the byte and word
// writes and the image write (which erases the whole part first, so its
// unit is the part).
#include <gtest/gtest.h>

#include "../flash/flash_nvm_support.h"
#include "region_property.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kPhy = 3;

struct PhyFlashPart {
    const char *name;
    const char *settings;
    u32 calls;
    bool words_refused; // the part takes no byte or word writes
};

const PhyFlashPart kPhyFlashParts[] = {
    {"SPI NOR 2 MiB", "", 3, false},
    {"paged 512 KiB of 256-byte pages", "  setting ext-phy-jedec 0x1f2400\n  setting ext-phy-size 512K\n"
                                        "  setting ext-phy-paged yes\n", 3, true},
};

class PhyFlashRegionsTest : public ::testing::TestWithParam<PhyFlashPart> {
protected:
    void SetUp() override
    {
        host_ = std::make_unique<FlashHost>("  setting jedec 0xef4010\n  setting size 64K\n  setting ext-phy " +
                                            std::to_string(kPhy) + "\n" + GetParam().settings);
        ASSERT_NE(host_->handle(), nullptr);
        InstallPhyFlashSlots(host_->handle(), kPhy);
        // The paged part comes in pages that are no power of two: the first ownership
        // request turns them into 256 for good (and fails, asking for a
        // power-on reset the part does not need here).
        if (std::string(GetParam().settings).find("paged yes") != std::string::npos)
            ZelAcquirePhyFlashOwnership(host_->handle());
        PHY_FLASH_INFORMATION info = {};
        ASSERT_EQ(ZelGetPhyFlashInfo(host_->handle(), &info), ZEL_SUCCESS);
        zkt::sim::FlashStore &store = host_->port().ext_phy().store();
        chip_.size = info.Size;
        chip_.unit = info.Size;
        chip_.page = 256;
        BindStore(chip_, store);
    }
    std::unique_ptr<FlashHost> host_;
    RegionChip chip_;
};

// The byte and word writes store a value high byte first and program no
// other byte; the paged part answers them with a failure and keeps its
// cells.
TEST_P(PhyFlashRegionsTest, WordWritesProgramOnlyTheirBytes)
{
    const ADAPTER_HANDLE h = host_->handle();
    RunWordWriteProperty(GetParam().name, chip_, RegionIterations(2 * GetParam().calls), 4,
                         [&](u32 width, u32 offset, u32 value) {
                             return width == 1   ? ZelWritePhyFlash8(h, offset, (u8)value)
                                    : width == 2 ? ZelWritePhyFlash16(h, offset, (u16)value)
                                                 : ZelWritePhyFlash32(h, offset, value);
                         }, 2, true, GetParam().words_refused);
}

// An image is written from the part's start; the rest of the part is left
// erased.
TEST_P(PhyFlashRegionsTest, ImageWritesHoldTheImageAndLeaveTheRestErased)
{
    const ADAPTER_HANDLE h = host_->handle();
    RegionStream stream(RegionSeed() + 6);
    chip_.scramble(stream.random());
    for (u32 n = 0; n < RegionIterations(GetParam().calls); n++) {
        const u32 lengths[] = {1, 256, 257 + stream.Below(700), 0x1000 + stream.Below(0x1000)};
        RegionCall call{RegionCall::Write, 0, {}, lengths[stream.Below(4)]};
        call.data = stream.Bytes(call.length);
        const std::vector<u8> before = chip_.cells();
        EXPECT_EQ(ZelWritePhyFlashImage(h, call.data.data(), call.length, 1, nullptr), ZEL_SUCCESS) << call.length;
        const std::vector<u8> after = chip_.cells();
        EXPECT_EQ(RegionBreak(chip_, before, after, call, true), "") << call.length << " bytes";
        EXPECT_EQ(std::count(after.begin() + call.length, after.end(), (u8)0xFF), (long)(after.size() - call.length))
            << call.length << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, PhyFlashRegionsTest, ::testing::ValuesIn(kPhyFlashParts),
                         RegionCaseName<PhyFlashPart>);

} // namespace
} // namespace zkt::test
