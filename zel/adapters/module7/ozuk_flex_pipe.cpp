// The classification blocks' shadow tables: allocation per block from the
// size table at start-up and their release at shutdown, and the release of
// an adopted package.
#include "ozuk_common.h"
#include "ozuk_flex_tables.h"
#include "ozuk_flow.h"
#include "ozuk_hw_prof.h"

namespace {

using PtgSlot = ozuk_ptg_slot;
using PtypeSlot = ozuk_ptype_slot;
using VsigSlot = ozuk_vsig_slot;
using VsiSlot = ozuk_vsi_slot;

// Sets up and tears down the shadow tables of all blocks, with sizes and section types taken from
// constant tables. ozuk_init_hw_tbls runs AllocateBlock for each block not yet set up, and on
// failure hands all cleanup to ozuk_free_hw_tbls. The is_list_init flag ties the two together: it
// says that a block's lists and locks exist and must be torn down. ozuk_free_seg separately drops
// the package the tables are filled from.
struct BlockSizes {
    u16 xlt1, xlt2, tcam, prof_ids, cdid_bits, redir, es, fvw;
    u8 overwrite, reverse;
};
// Rows follow the field order of BlockSizes. The xlt2 column must stay equal to OZUK_MAX_VSIGS
// (768), because the VSIG functions use that constant, not the block's count, as their bound.
const BlockSizes kBlockSizes[OZUK_BLOCKS] = {
    {1024, 768, 512, 256, 0, 256, 256, 48, 0, 0}, {1024, 768, 512, 128, 0, 128, 128, 32, 0, 0},
    {1024, 768, 512, 128, 0, 128, 128, 24, 0, 1}, {1024, 768, 512, 128, 0, 128, 128, 24, 1, 1},
    {1024, 768, 64, 32, 0, 32, 32, 24, 0, 0},
};
// The package's section types per block: nine from the block's base.
constexpr u32 kSectionBase[OZUK_BLOCKS] = {10, 20, 30, 40, 80};
// A block's own tables use offsets 2 to 6 of its nine types, so block 1 with base 20 uses 22 to
// 26.
constexpr u32 kSectionTypes = 9, kBlockSections = 5, kFirstBlockSection = 2;
struct SectionLookup {
    u32 sid[OZUK_BLOCKS][kSectionTypes];
    // The empty initialiser zeroes the array first; before C++20 a constexpr constructor may not
    // leave a member uninitialised.
    constexpr SectionLookup() : sid()
    {
        for (u32 blk = 0; blk < OZUK_BLOCKS; blk++)
            for (u32 i = 0; i < kSectionTypes; i++)
                sid[blk][i] = kSectionBase[blk] + i;
    }
};
constexpr SectionLookup ozuk_sect_lkup;

// The five a block's tables travel in: XLT1, XLT2, profile TCAM,
// redirection and extraction sequences.
constexpr const u32 *ozuk_blk_sids(u32 blk)
{
    return &ozuk_sect_lkup.sid[blk][kFirstBlockSection];
}
// Base 80 plus the first offset 2 plus 4 gives 86.
static_assert(ozuk_blk_sids(4)[kBlockSections - 1] == 86, "the last block's extraction sequences");

constexpr u32 kPtgs = OZUK_MAX_PTGS;
constexpr u32 kTcamEntrySize = OZUK_TCAM_ENTRY_SIZE;

void FreeBlock(hw_100g *hw, ozuk_block_tables *b)
{
    // Holds the addresses of the pointers, not their values, so the loop can null each one in the
    // block itself. Other functions test these pointers to see whether a table exists.
    void **tables[] = {&b->ptg_slots,
                       &b->ptype_slots,
                       reinterpret_cast<void **>(&b->xlt1),
                       &b->vsig_slots,
                       &b->vsi_slots,
                       reinterpret_cast<void **>(&b->xlt2),
                       reinterpret_cast<void **>(&b->tcam),
                       reinterpret_cast<void **>(&b->redir),
                       reinterpret_cast<void **>(&b->es),
                       reinterpret_cast<void **>(&b->es_refs),
                       reinterpret_cast<void **>(&b->es_dirty)};
    for (void **table : tables) {
        ozuk_free(hw, *table);
        *table = nullptr;
    }
}

// Returns false if an allocation fails and frees nothing itself; the caller must then run
// ozuk_free_hw_tbls.
bool AllocateBlock(hw_100g *hw, ozuk_block_tables *b, const BlockSizes &s, const u32 *sids)
{
    ozuk_list_init_head(&b->flow_profiles);
    ozuk_init_lock_zkt(&b->flow_profile_lock);
    ozuk_list_init_head(&b->hw_profiles);
    ozuk_init_lock_zkt(&b->prof_map_lock);
    // Set before the allocations, so that a block which fails halfway still gets its lists and
    // locks torn down.
    b->is_list_init = 1;
    b->overwrite = s.overwrite;
    b->reverse = s.reverse;
    // The order matches the section types: XLT1, XLT2, TCAM, redirection, extraction sequences.
    b->xlt1_sid = sids[0];
    b->xlt2_sid = sids[1];
    b->tcam_sid = sids[2];
    b->redir_sid = sids[3];
    b->es_sid = sids[4];
    b->xlt1_count = s.xlt1;
    b->xlt2_count = s.xlt2;
    b->tcam_count = s.tcam;
    b->max_prof_id = s.prof_ids;
    b->cdid_bits = (u8)s.cdid_bits;
    b->redir_count = s.redir;
    b->es_count = s.es;
    b->es_fvw = s.fvw;
    b->ptype_slots = ozuk_calloc(hw, s.xlt1, sizeof(PtypeSlot));
    b->ptg_slots = ozuk_calloc(hw, kPtgs, sizeof(PtgSlot));
    b->xlt1 = static_cast<u8 *>(ozuk_calloc(hw, s.xlt1, 1));
    b->vsi_slots = ozuk_calloc(hw, s.xlt2, sizeof(VsiSlot));
    b->vsig_slots = ozuk_calloc(hw, s.xlt2, sizeof(VsigSlot));
    b->xlt2 = static_cast<u16 *>(ozuk_calloc(hw, s.xlt2, sizeof(u16)));
    b->tcam = static_cast<u8 *>(ozuk_calloc(hw, s.tcam, kTcamEntrySize));
    b->redir = static_cast<u8 *>(ozuk_calloc(hw, s.redir, 1));
    // One flat array for all sequences: block 0 needs 256 * 48 = 12288 words.
    b->es = static_cast<u32 *>(ozuk_calloc(hw, (u32)s.es * s.fvw, sizeof(u32)));
    b->es_refs = static_cast<u16 *>(ozuk_calloc(hw, s.es, sizeof(u16)));
    b->es_dirty = static_cast<u8 *>(ozuk_calloc(hw, s.es, 1));
    // One check covers all the allocations, as a failed one just leaves its pointer null.
    if (!b->ptype_slots || !b->ptg_slots || !b->xlt1 || !b->vsi_slots || !b->vsig_slots || !b->xlt2 || !b->tcam ||
        !b->redir || !b->es || !b->es_refs || !b->es_dirty)
        return false;
    VsigSlot *vsigs = static_cast<VsigSlot *>(b->vsig_slots);
    for (u32 i = 0; i < s.xlt2; i++)
        ozuk_list_init_head(&vsigs[i].prop_lst);
    return true;
}

} // namespace

s32 ozuk_init_hw_tbls(hw_100g *hw)
{
    ozuk_init_lock_zkt(&hw->rss_lock);
    ozuk_list_init_head(&hw->rss_configs);
    for (u32 i = 0; i < OZUK_BLOCKS; i++) {
        // A block that is already set up keeps its tables and their contents.
        if (hw->blk[i].is_list_init)
            continue;
        if (!AllocateBlock(hw, &hw->blk[i], kBlockSizes[i], ozuk_blk_sids(i))) {
            // Releases the blocks completed earlier in the loop as well as the failed one.
            ozuk_free_hw_tbls(hw);
            return OZUK_ERR_NO_MEMORY;
        }
    }
    return OZUK_SUCCESS;
}

// Also copes with blocks that are half allocated or were never set up, as happens when
// ozuk_init_hw_tbls fails partway.
void ozuk_free_hw_tbls(hw_100g *hw)
{
    for (u8 blk = 0; blk < OZUK_BLOCKS; blk++) {
        ozuk_block_tables &b = hw->blk[blk];
        if (b.is_list_init) {
            // The profile map and flow profiles are released while their locks still exist.
            ozuk_free_prof_map(hw, blk);
            ozuk_destroy_lock_zkt(&b.prof_map_lock);
            ozuk_free_flow_profs(hw, blk);
            ozuk_destroy_lock_zkt(&b.flow_profile_lock);
            b.is_list_init = 0;
        }
        // Must come before FreeBlock: the VSIG slots hold the heads of the profile lists, and the
        // member chains run through the VSI slots. The pointer test covers a block whose slots
        // were not allocated.
        for (u16 idx = 1; b.vsig_slots && idx < b.xlt2_count; idx++) {
            if (static_cast<VsigSlot *>(b.vsig_slots)[idx].in_use)
                ozuk_vsig_free(hw, blk, idx);
        }
        FreeBlock(hw, &b);
    }
    ozuk_free_list_nodes(hw, &hw->rss_configs);
    ozuk_destroy_lock_zkt(&hw->rss_lock);
    // Resets counts, section types and flags too, so a later ozuk_init_hw_tbls starts from
    // nothing.
    for (ozuk_block_tables &b : hw->blk)
        b = ozuk_block_tables{};
}

void ozuk_free_seg(hw_100g *hw)
{
    ozuk_free(hw, hw->pkg_image);
    hw->pkg_image = nullptr;
    hw->pkg_image_size = 0;
    // With seg null, ozuk_fill_tbl logs a message and leaves the tables as they are.
    hw->seg = nullptr;
    hw->tunnels = ozuk_tunnel_table{}; // its entries pointed into the copy
}
