// The region property on the switch host interface's flash (module 6's own
// programmers behind its SPI controller): the 4 MiB SPI NOR chip, and the
// paged parts in their page sizes (the 512 KiB part of 512-byte pages, the
// 4 MiB part of 528-byte pages and set to 512), through the region write and
// erase and the 8-, 16- and 32-bit writes.
#include "../module6/pn40r_test_support.h"
#include "region_property.h"
#include "zel/adapters/module6/pn40r_nvm.h"
#include "zel_flash_calls.h"

#include <algorithm>

namespace zkt::test {
namespace {

struct Pn40rChip {
    const char *name;
    const char *settings;
    u32 page; // the page the calls address by
    u32 unit; // the erase unit: a 4 KiB sector, or a block of 8 pages
    u32 most;
    u32 calls;
};

const Pn40rChip kPn40rChips[] = {
    {"SPI NOR 4 MiB", "", 256, 4096, 0x5000, 2},
    {"paged 512 KiB of 512-byte pages", "  setting flash-chip 1f4401\n", 512, 4096, 0x5000, 2},
    {"paged 4 MiB of 528-byte pages", "  setting flash-chip 1f2701\n", 528, 8 * 528, 0x5000, 2},
    {"paged 4 MiB set to 512-byte pages", "  setting flash-chip 1f2701\n  setting flash-page-size 512\n", 512, 4096,
     0x5000, 2},
};

class Pn40rRegionsTest : public Pn40rHostTest, public ::testing::WithParamInterface<Pn40rChip> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            StartHostFromText(Pn40rDefaultTopology(std::string("  setting flash-layout blank\n") + GetParam().settings)));
        handle_ = Open(kPf);
        ASSERT_NE(handle_, nullptr);
        u16 id = 0;
        ASSERT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_SUCCESS);
        u32 size = 0;
        ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
        zkt::sim::Pn40rFlash &flash = Model(kPf).flash();
        const u32 page = GetParam().page;
        const bool paged = flash.paged();
        const u32 built = paged ? flash.paged_part().geometry().built_page : page;
        // The cells of a linear offset: the paged part keeps each page in
        // cells of its built size, the first `page` of them in use.
        const auto cell = [page, built](u32 offset) { return (u64)(offset / page) * built + offset % page; };
        zkt::sim::FlashStore &store = flash.store();
        // The calls take offsets below the flash size the family answers
        // (the first MiB of the larger parts); the cells are compared over
        // the whole part.
        const u32 cells = (u32)(store.size() / built * page);
        chip_.size = size < cells ? size : cells;
        chip_.page = page;
        chip_.unit = GetParam().unit;
        chip_.cells = [&store, page, built, cells] {
            if (page == built)
                return store.bytes();
            std::vector<u8> bytes(cells);
            for (u32 p = 0; p < cells / page; p++)
                std::copy_n(store.bytes().begin() + (u64)p * built, page, bytes.begin() + (u64)p * page);
            return bytes;
        };
        chip_.scramble = [&store](std::mt19937 &random) { ScrambleStore(store, random); };
        chip_.erase_cells = [&store, cell](u32 offset, u32 length) {
            for (u32 i = offset; i < offset + length; i++)
                store.Poke(cell(i), 0xFF);
        };
    }
    void TearDown() override { Pn40rHostTest::TearDown(); }

    ADAPTER_HANDLE handle_ = nullptr;
    RegionChip chip_;
};

TEST_P(Pn40rRegionsTest, RegionWritesTouchOnlyTheirUnits)
{
    RunRegionWrites(GetParam().name, chip_, handle_, RegionIterations(GetParam().calls), GetParam().most);
}

TEST_P(Pn40rRegionsTest, RegionErasesCoverTheirRange)
{
    RunRegionErases(GetParam().name, chip_, handle_, RegionIterations(GetParam().calls), GetParam().most, true);
}

// The word writes program their bytes, low byte first, and no other, a
// value across a page boundary too.
TEST_P(Pn40rRegionsTest, WordWritesProgramOnlyTheirBytes)
{
    RunWordWriteProperty(GetParam().name, chip_, RegionIterations(2 * GetParam().calls), 4,
                         [&](u32 width, u32 offset, u32 value) {
                             return width == 1   ? ZelWriteFlash8(handle_, offset, (u8)value)
                                    : width == 2 ? ZelWriteFlash16(handle_, offset, (u16)value)
                                                 : ZelWriteFlash32(handle_, offset, value);
                         }, 2);
}

// The ranges the property first found wrong, on each chip: a region write
// from inside a unit (it erased the unit's bytes before it), an erase from
// inside a unit (it stopped one unit short of its end), an erase of the
// 528-byte part (it sent linear addresses, the block of another page), and
// words across a page boundary (the program wrapped to the page's start)
// or on the part whose program rewrites its page (the page's other bytes
// were erased).
TEST_P(Pn40rRegionsTest, TheRangesFirstFoundWrong)
{
    const u32 unit = chip_.unit;
    const u32 page = chip_.page;
    RegionStream stream(7);
    chip_.scramble(stream.random());
    const struct {
        const char *name;
        RegionCall call;
        bool refused;
    } cases[] = {
        {"write from inside a unit", {RegionCall::Write, 3 * unit + 1, stream.Bytes(page), page}, true},
        {"erase from inside a unit", {RegionCall::Erase, 5 * unit - 1, {}, unit}, false},
        {"erase of one byte in the third unit", {RegionCall::Erase, 2 * unit + 700, {}, 1}, false},
        {"write of two units", {RegionCall::Write, 7 * unit, stream.Bytes(2 * unit), 2 * unit}, false},
    };
    for (const auto &c : cases) {
        const std::vector<u8> before = chip_.cells();
        std::vector<u8> data = c.call.data;
        const STATUS_CODE status =
            c.call.kind == RegionCall::Write
                ? ZelWriteFlashRegion(handle_, data.data(), c.call.length, c.call.offset, nullptr)
                : ZelEraseFlashRegion(handle_, c.call.offset, c.call.length);
        EXPECT_EQ(status, c.refused ? ZEL_FLASH_INDEX_OUT_OF_RANGE : ZEL_SUCCESS) << c.name;
        EXPECT_EQ(RegionBreak(chip_, before, chip_.cells(), c.call, status == ZEL_SUCCESS), "") << c.name;
    }
    const struct {
        u32 width, offset, value;
    } words[] = {{4, 3 * page - 1, 0x11223344}, {2, 5 * page - 1, 0xA55A}, {1, 9 * page + 17, 0x3C},
                 {4, 11 * page + 8, 0xCAFEF00D}};
    for (const auto &w : words) {
        chip_.erase_cells(w.offset, w.width);
        std::vector<u8> want = chip_.cells();
        for (u32 i = 0; i < w.width; i++)
            want[w.offset + i] = (u8)(w.value >> 8 * i);
        const STATUS_CODE status = w.width == 1   ? ZelWriteFlash8(handle_, w.offset, (u8)w.value)
                                   : w.width == 2 ? ZelWriteFlash16(handle_, w.offset, (u16)w.value)
                                                  : ZelWriteFlash32(handle_, w.offset, w.value);
        EXPECT_EQ(status, ZEL_SUCCESS) << w.offset;
        EXPECT_TRUE(chip_.cells() == want) << w.width << " bytes at " << w.offset;
    }
}

// Module writes are region writes at the module's offset (the module
// update then also puts the module's checksum and, for a bank, the active
// pointer in place, which this leaves aside): on the NOR chip they take
// the module's sectors alone; on the 528-byte-page part the modules of the
// base layout do not start on a block of 8 pages, so their writes are
// refused rather than erase the block around them.
class Pn40rModuleRegionsTest : public Pn40rHostTest {};

struct ModuleChip {
    const char *settings;
    u32 unit;
    bool refused;
};

TEST_F(Pn40rModuleRegionsTest, ModuleWritesTouchOnlyTheirModule)
{
    const ModuleChip chips[] = {{"", 4096, false}, {"  setting flash-chip 1f2701\n", 8 * 528, true}};
    for (const auto &c : chips) {
        SCOPED_TRACE(c.settings);
        for (auto &[name, open] : handles_)
            ZelReleaseAdapter(open);
        handles_.clear();
        StopHost();
        ASSERT_NO_FATAL_FAILURE(StartHostFromText(Pn40rDefaultTopology(c.settings)));
        const ADAPTER_HANDLE handle = Open(kPf);
        u16 id = 0;
        ASSERT_EQ(ZelGetFlashChipId(handle, &id), ZEL_SUCCESS);
        zkt::sim::FlashStore &store = Model(kPf).flash().store();
        RegionChip chip;
        chip.unit = c.unit;
        chip.cells = [&store] { return store.bytes(); };
        RegionStream stream(RegionSeed() + 5);
        for (u32 module : {23u, 24u, 25u}) {
            u32 offset = 0, size = 0;
            ASSERT_EQ(ZelGetFlashModuleOffset(handle, module, &offset), ZEL_SUCCESS) << module;
            ASSERT_EQ(ZelGetFlashModuleSize(handle, module, &size), ZEL_SUCCESS) << module;
            for (u32 length : {1u, 1 + stream.Below(size - 1), size}) {
                RegionCall call{RegionCall::Write, offset, stream.Bytes(length), length};
                const std::vector<u8> before = chip.cells();
                std::vector<u8> data = call.data;
                const STATUS_CODE status = _ZelPn40rWriteFlashModule(handle, module, data.data(), length);
                const std::string where = "module " + std::to_string(module) + ", " + std::to_string(length) + " bytes";
                EXPECT_EQ(status, c.refused ? ZEL_FLASH_INDEX_OUT_OF_RANGE : ZEL_SUCCESS) << where;
                EXPECT_EQ(RegionBreak(chip, before, chip.cells(), call, status == ZEL_SUCCESS), "") << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, Pn40rRegionsTest, ::testing::ValuesIn(kPn40rChips), RegionCaseName<Pn40rChip>);

} // namespace
} // namespace zkt::test
