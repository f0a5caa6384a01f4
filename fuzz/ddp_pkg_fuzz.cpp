// Fuzzing harness of the 100-gigabit module's DDP package reader: the input
// is a package file, in a buffer of exactly its length, so any read past it
// is a sanitizer finding. It goes through the image checks and, for an image
// they accept, the load up to the firmware (which is absent here: the first
// command fails), then adopts the image directly and runs every reader of
// it: the tunnel hints (labels and boost TCAM entries), the fill of the five
// blocks' tables, the label lookups and the switch field-vector queries.
#include <cstdint>
#include <cstring>
#include <memory>

#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_ddp_pkg.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_osdep.h"
#include "zel/adapters/module7/ozuk_sw_fv.h"
#include "zel/adapters/module7/ozuk_tunnel.h"

namespace {

// One shared-code record without queues, its tables allocated once.
hw_100g *Record()
{
    static hw_100g *hw = [] {
        auto *record = new hw_100g{};
        record->switch_state = new ozuk_switch_state{};
        if (ozuk_init_hw_tbls(record) != OZUK_SUCCESS)
            std::abort();
        return record;
    }();
    return hw;
}

void ReadAdopted(hw_100g *hw, u8 *image)
{
    hw->seg = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, image);
    if (!hw->seg)
        return;
    ozuk_init_pkg_hints(hw, hw->seg);
    ozuk_fill_blk_tbls(hw);
    for (u32 type = OZUK_SID_LBL_FIRST; type <= OZUK_SID_LBL_LAST; type++) {
        u16 value = 0;
        ozuk_find_label_value(static_cast<u8 *>(hw->seg), "TNL_VXLAN_PF0", type, &value);
    }
    u8 set[OZUK_MAX_SW_PROFILES / 8] = {};
    ozuk_get_sw_fv_bitmap(hw, 0x7, set);
    const u16 protocols[] = {1, 32, 52};
    ozuk_list found;
    ozuk_list_init_head(&found);
    std::memset(set, 0xFF, sizeof(set));
    ozuk_get_sw_fv_list(hw, protocols, 3, set, &found);
    ozuk_free_list_nodes(hw, &found);
    ozuk_init_prof_result_bm(hw);
    ozuk_clear_hw_tbls(hw);
    hw->seg = nullptr;
    ozuk_init_pkg_hints(hw, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const u32 length = static_cast<u32>(size);
    std::unique_ptr<u8[]> image(new u8[size]);
    std::memcpy(image.get(), data, size);
    if (ozuk_verify_pkg(image.get(), length) != OZUK_SUCCESS)
        return 0;
    hw_100g *hw = Record();
    // The load copies the image into a block of exactly its length.
    if (ozuk_copy_and_init_pkg(hw, image.get(), length) == OZUK_SUCCESS)
        std::abort(); // there is no firmware to take the package
    ReadAdopted(hw, image.get());
    return 0;
}
