// The region property on the serial and parallel chips the access layer's
// own flash routines drive (the flash-port model behind a family that fills
// its flash slots with them): the region write and erase, the range erase
// and the word writes, on chips of 256-byte, 4 KiB, 32 KiB and 64 KiB erase
// units, through the mapped window and over the serial lines alone.
#include <gtest/gtest.h>

#include "../flash/flash_test_support.h"
#include "region_property.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

struct PortChip {
    const char *name;
    const char *settings;
    u32 size;
    u32 unit;  // the erase unit of the chip's table row
    u32 most;  // the longest range a call is given (the serial lines are slow)
    bool window;
    // Calls of the erase and the byte write, and of the region write, in the
    // suite's run: a range that covers a unit in part has the unit read back
    // over the serial lines, seconds for the large units.
    u32 calls, write_calls;
};

const PortChip kPortChips[] = {
    {"4 KiB sectors, 64 KiB part", "  setting jedec 0xef4010\n  setting size 64K\n", 0x10000, 4096, 0x10000, true, 4, 4},
    {"4 KiB sectors, 2 MiB part", "  setting jedec 0xef4015\n  setting size 2M\n", 0x200000, 4096, 0x5000, true, 2, 2},
    {"64 KiB blocks only", "  setting jedec 0xef1112\n  setting size 256K\n", 0x40000, 65536, 65536 + 512, true, 1, 0},
    {"32 KiB blocks only", "  setting jedec 0x1f6500\n  setting size 64K\n", 0x10000, 32768, 32768 + 512, true, 0, 0},
    {"256-byte sectors", "  setting jedec 0xc22415\n  setting size 2M\n  setting erase-unit 0x20:256\n", 0x200000, 256, 0x1400, true, 2, 2},
    {"two-byte auto-increment programming",
     "  setting jedec 0xbf4100\n  setting size 2M\n  setting auto-increment yes\n", 0x200000, 4096, 0x3000, true, 2, 2},
    {"serial lines only", "  setting jedec 0xef4010\n  setting size 64K\n", 0x10000, 4096, 0x2100, false, 3, 3},
};

class FlashPortRegionsTest : public ::testing::TestWithParam<PortChip> {
protected:
    void SetUp() override
    {
        FlashFamilyOptions options;
        options.window_size = GetParam().size;
        options.map_window = GetParam().window;
        host_ = std::make_unique<FlashHost>(GetParam().settings, options);
        ASSERT_NE(host_->handle(), nullptr);
        ASSERT_EQ(FlashFamily::identify_status, ZEL_SUCCESS);
        ASSERT_EQ(host_->flash().FlashChipSize, GetParam().size);
        const u32 sector = host_->flash().ChipInformation.SectorSize;
        ASSERT_EQ(sector ? sector : host_->flash().ChipInformation.BlockSize, GetParam().unit);
        chip_.size = GetParam().size;
        chip_.unit = GetParam().unit;
        chip_.page = 256;
        chip_.exact = true;
        zkt::sim::FlashStore &store = host_->chip().store();
        BindStore(chip_, store);
    }
    std::unique_ptr<FlashHost> host_;
    RegionChip chip_;
};

TEST_P(FlashPortRegionsTest, RegionWritesTouchOnlyTheirUnits)
{
    RunRegionWrites(GetParam().name, chip_, host_->handle(), RegionIterations(GetParam().write_calls),
                    GetParam().most);
}

TEST_P(FlashPortRegionsTest, RegionErasesCoverTheirRange)
{
    RunRegionErases(GetParam().name, chip_, host_->handle(), RegionIterations(GetParam().calls), GetParam().most);
}

// The byte write programs its byte and no other (the family of this host
// has no wider word writes).
TEST_P(FlashPortRegionsTest, ByteWritesProgramOnlyTheirByte)
{
    const ADAPTER_HANDLE handle = host_->handle();
    RunWordWriteProperty(GetParam().name, chip_, RegionIterations(2 * GetParam().calls), 1, [&](u32, u32 offset, u32 value) {
        ZelFlashWriteEnable(handle);
        const STATUS_CODE status = ZelWriteFlash8(handle, offset, (u8)value);
        ZelFlashWriteDisable(handle);
        return status;
    }, 2);
}

INSTANTIATE_TEST_SUITE_P(Chips, FlashPortRegionsTest, ::testing::ValuesIn(kPortChips), RegionCaseName<PortChip>);

} // namespace
} // namespace zkt::test
