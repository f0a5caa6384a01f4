// Filling the classification blocks' shadow tables from the adopted
// package, rebuilding the PTG and VSIG databases from them, and clearing
// every block while keeping its allocations.
#include <string.h>

#include <initializer_list>

#include "ozuk_common.h"
#include "ozuk_ddp_pkg.h"
#include "ozuk_flex_tables.h"
#include "ozuk_flow.h"
#include "ozuk_hw_prof.h"

namespace {

// Copies the package's sections into each block's shadow tables, then rebuilds the group chains
// from the XLT1 and XLT2 contents. ozuk_fill_blk_tbls drives both passes: TargetOf maps a section
// type to its table, ozuk_fill_tbl appends the sections found, and ozuk_init_flex_db links the
// members. ozuk_clear_hw_tbls empties the same tables but keeps their memory, sizes and section
// types, so they can be filled again.
u16 OzukFlexFillGet16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}

// Where a section type's entries go: the table, its size, the size of one
// entry and where the entries start in the section.
struct Target {
    u8 *table;
    size_t table_size;
    size_t entry_size;
    size_t data_at;
};

bool TargetOf(ozuk_block_tables &b, u32 sid, Target *t)
{
    if (sid == b.xlt1_sid)
        *t = {b.xlt1, b.xlt1_count, 1, 4};
    else if (sid == b.xlt2_sid)
        *t = {reinterpret_cast<u8 *>(b.xlt2), (size_t)b.xlt2_count * 2, 2, 4};
    else if (sid == b.tcam_sid)
        *t = {b.tcam, (size_t)b.tcam_count * OZUK_TCAM_ENTRY_SIZE, OZUK_TCAM_ENTRY_SIZE, 2};
    else if (sid == b.redir_sid)
        *t = {b.redir, b.redir_count, 1, 4};
    else if (sid == b.es_sid)
        *t = {reinterpret_cast<u8 *>(b.es), (size_t)b.es_count * b.es_fvw * 4, (size_t)b.es_fvw * 4, 4};
    else
        return false;
    // A block without allocated tables has a null pointer here, and the caller then skips the
    // section type.
    return t->table != nullptr;
}

// Puts packet type p into group g, leaving the group it was in.
void MovePtype(ozuk_block_tables &b, u16 p, u8 g)
{
    auto *ptgs = static_cast<ozuk_ptg_slot *>(b.ptg_slots);
    auto *ptypes = static_cast<ozuk_ptype_slot *>(b.ptype_slots);
    ozuk_ptype_slot &slot = ptypes[p];
    // Set ahead of the early return, so the target is marked used even when the packet type is
    // already in it. Any u8 is a valid index, as there are 256 groups.
    ptgs[g].in_use = 1;
    if (slot.ptg == g)
        return;
    if (slot.ptg) {
        ozuk_ptype_slot **link = &ptgs[slot.ptg].first_ptype;
        while (*link && *link != &slot)
            link = &(*link)->next_ptype;
        if (*link)
            *link = slot.next_ptype;
    }
    slot.next_ptype = ptgs[g].first_ptype;
    ptgs[g].first_ptype = &slot;
    slot.ptg = g;
    b.xlt1[p] = g;
}

} // namespace

void ozuk_fill_tbl(hw_100g *hw, u8 blk, u32 sid)
{
    if (!hw->seg) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "hw->seg is NULL, tables are not filled\n");
        return;
    }
    if (blk >= OZUK_BLOCKS)
        return;
    Target t;
    if (!TargetOf(hw->blk[blk], sid, &t))
        return;
    // The first call passes the segment and later ones pass null to go on from state. Sections of
    // one type are laid one after another, with offset carrying over between them.
    ozuk_pkg_walk state = {};
    size_t offset = 0;
    for (u8 *section = static_cast<u8 *>(ozuk_pkg_enum_section(static_cast<u8 *>(hw->seg), &state, sid));
         section && offset < t.table_size;
         section = static_cast<u8 *>(ozuk_pkg_enum_section(nullptr, &state, sid))) {
        if (state.sect_size < t.data_at)
            continue;
        // Entries are taken only as far as the section holds them.
        size_t length = (size_t)OzukFlexFillGet16(section) * t.entry_size;
        // Rounds down to whole entries: a 100-byte TCAM section has 98 bytes after its count,
        // which hold 7 entries of 13, so a count of 10 is cut from 130 bytes to 91.
        const size_t held = (state.sect_size - t.data_at) / t.entry_size * t.entry_size;
        if (length > held)
            length = held;
        // Both the table size and offset are multiples of the entry size, so this cut also falls
        // between entries.
        if (length > t.table_size - offset)
            length = t.table_size - offset;
        memcpy(t.table + offset, section + t.data_at, length);
        offset += length;
    }
}

void ozuk_init_flex_db(hw_100g *hw, u8 blk)
{
    ozuk_block_tables &b = hw->blk[blk];
    if (!b.xlt1 || !b.xlt2)
        return;
    // Group 0 means none, so those packet types stay unchained.
    for (u16 p = 0; p < b.xlt1_count; p++) {
        if (b.xlt1[p])
            MovePtype(b, p, b.xlt1[p]);
    }
    auto *vsigs = static_cast<ozuk_vsig_slot *>(b.vsig_slots);
    auto *vsis = static_cast<ozuk_vsi_slot *>(b.vsi_slots);
    for (u16 v = 0; v < b.xlt2_count; v++) {
        const u16 vsig = b.xlt2[v];
        const u16 idx = vsig & OZUK_VSIG_IDX_MASK;
        if (!vsig || idx >= OZUK_MAX_VSIGS) // a group the tables cannot hold is left out
            continue;
        // ozuk_vsig_add_mv_vsi refuses an unused group, so the first member found brings the group
        // into use. Later members must not reset the list head, which may already hold profiles.
        if (!vsigs[idx].in_use) {
            ozuk_list_init_head(&vsigs[idx].prop_lst);
            vsigs[idx].in_use = 1;
        }
        ozuk_vsig_add_mv_vsi(hw, blk, v, vsig);
        // The move marked the VSI as changed, but its value was just read from the table, so there
        // is nothing to send.
        vsis[v].changed = 0;
    }
}

void ozuk_fill_blk_tbls(hw_100g *hw)
{
    for (u8 blk = 0; blk < OZUK_BLOCKS; blk++) {
        const ozuk_block_tables &b = hw->blk[blk];
        for (u32 sid : {b.xlt1_sid, b.xlt2_sid, b.tcam_sid, b.redir_sid, b.es_sid})
            ozuk_fill_tbl(hw, blk, sid);
    }
    // Runs after the copying because the chains are built from finished XLT1 and XLT2 tables. The
    // TCAM, redirection and extraction tables have no chains and are only copied.
    for (u8 blk = 0; blk < OZUK_BLOCKS; blk++)
        ozuk_init_flex_db(hw, blk);
}

void ozuk_clear_hw_tbls(hw_100g *hw)
{
    for (u8 blk = 0; blk < OZUK_BLOCKS; blk++) {
        ozuk_block_tables &b = hw->blk[blk];
        if (!b.is_list_init)
            continue;
        // Everything that hangs off the tables is freed first; zeroing the slots earlier would
        // lose the only pointers to the VSIGs' profile records.
        ozuk_free_prof_map(hw, blk);
        ozuk_free_flow_profs(hw, blk);
        for (u16 idx = 1; idx < OZUK_MAX_VSIGS; idx++) {
            if (static_cast<ozuk_vsig_slot *>(b.vsig_slots)[idx].in_use)
                ozuk_vsig_free(hw, blk, idx);
        }
        memset(b.ptype_slots, 0, (size_t)b.xlt1_count * sizeof(ozuk_ptype_slot));
        memset(b.ptg_slots, 0, OZUK_MAX_PTGS * sizeof(ozuk_ptg_slot));
        memset(b.xlt1, 0, b.xlt1_count);
        // This also wipes the changed marks that ozuk_vsig_free has just set.
        memset(b.vsi_slots, 0, (size_t)b.xlt2_count * sizeof(ozuk_vsi_slot));
        // The list heads become null rather than empty. ozuk_vsig_alloc and ozuk_init_flex_db set
        // a head up again when they take a slot into use.
        memset(b.vsig_slots, 0, (size_t)b.xlt2_count * sizeof(ozuk_vsig_slot));
        memset(b.xlt2, 0, (size_t)b.xlt2_count * sizeof(u16));
        memset(b.tcam, 0, (size_t)b.tcam_count * OZUK_TCAM_ENTRY_SIZE);
        memset(b.redir, 0, b.redir_count);
        memset(b.es, 0, (size_t)b.es_count * b.es_fvw * sizeof(u32));
        memset(b.es_refs, 0, (size_t)b.es_count * sizeof(u16));
        memset(b.es_dirty, 0, b.es_count);
    }
}
