// The region property on the gigabit family's MAC flash (module 0) in each
// way the family reaches it (flashmap.topology): the window on a BAR of its
// own, the window after the registers and the window on BAR 1 of the older
// MAC. The calls take offsets below the flash size the family answers (its
// window). The family leaves the region write unfilled on these MACs (it
// answers "not implemented"), so the region erase and the word writes are
// its entries here.
#include "../flashmap/flashmap_test_support.h"
#include "region_property.h"

namespace zkt::test {
namespace {

// A port, the longest range a call is given and the calls of each entry.
struct GigabitFlash {
    const char *name;
    Port port;
    u32 most, calls;
};

const GigabitFlash kGigabitFlashes[] = {
    {"ZV15 window on its own BAR", Port::Zv15, 0x3000, 1},
    {"ZV20 window after the registers", Port::Zv20, 0x3000, 1},
    {"ZV11 window on BAR 1", Port::Zv11, 0x3000, 1},
};

class GigabitRegionsTest : public FlashMapTest, public ::testing::WithParamInterface<GigabitFlash> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FlashMapTest::SetUp());
        const Port port = GetParam().port;
        ASSERT_EQ(Open(port), ZEL_SUCCESS);
        const ZEL_FLASH_INFORMATION &info = block(port);
        zkt::sim::FlashStore &store = flash(port).store();
        u32 window = 0;
        ASSERT_EQ(ZelGetFlashSize(handle(port), &window), ZEL_SUCCESS);
        chip_.size = window < store.size() ? window : (u32)store.size();
        chip_.unit = info.ChipInformation.SectorSize ? info.ChipInformation.SectorSize : info.ChipInformation.BlockSize;
        ASSERT_NE(chip_.unit, 0u);
        chip_.page = 256;
        BindStore(chip_, store);
    }
    RegionChip chip_;
};

TEST_P(GigabitRegionsTest, RegionErasesCoverTheirRange)
{
    RunRegionErases(GetParam().name, chip_, handle(GetParam().port), RegionIterations(GetParam().calls),
                    GetParam().most);
}

TEST_P(GigabitRegionsTest, WordWritesProgramOnlyTheirBytes)
{
    const ADAPTER_HANDLE h = handle(GetParam().port);
    RunWordWriteProperty(GetParam().name, chip_, RegionIterations(2 * GetParam().calls), 4,
                         [&](u32 width, u32 offset, u32 value) {
                             ZelFlashWriteEnable(h);
                             const STATUS_CODE status = width == 1   ? ZelWriteFlash8(h, offset, (u8)value)
                                                        : width == 2 ? ZelWriteFlash16(h, offset, (u16)value)
                                                                     : ZelWriteFlash32(h, offset, value);
                             ZelFlashWriteDisable(h);
                             return status;
                         }, 2);
}

INSTANTIATE_TEST_SUITE_P(Flashes, GigabitRegionsTest, ::testing::ValuesIn(kGigabitFlashes),
                         RegionCaseName<GigabitFlash>);

} // namespace
} // namespace zkt::test
