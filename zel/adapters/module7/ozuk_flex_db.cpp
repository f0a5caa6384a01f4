// The PTG and VSIG databases of a classification block: freeing a PTG,
// finding, allocating and freeing VSIGs, moving a VSI between groups, the
// extraction-sequence shadow, and the updates that send the XLT1 table and
// the changed XLT2 entries.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_ddp_pkg.h"
#include "ozuk_ddp_update.h"
#include "ozuk_flex_tables.h"

namespace {

// Keeps each block's membership databases: packet types chained into groups and VSIs chained into
// VSIGs, where a member also stores its group's number and 0 means none. ozuk_vsig_alloc hands out
// a VSIG, ozuk_vsig_add_mv_vsi moves VSIs in and out of it, and ozuk_vsig_free dissolves it. Those
// calls change memory only and mark the VSIs they touch; ozuk_vsig_update_xlt2 later sends the
// marked ones. Packet types carry no such mark, so ozuk_ptg_update_xlt1 sends the whole table.
ozuk_ptg_slot *Ptgs(hw_100g *hw, u8 blk)
{
    return static_cast<ozuk_ptg_slot *>(hw->blk[blk].ptg_slots);
}
ozuk_vsig_slot *Vsigs(hw_100g *hw, u8 blk)
{
    return static_cast<ozuk_vsig_slot *>(hw->blk[blk].vsig_slots);
}
ozuk_vsi_slot *Vsis(hw_100g *hw, u8 blk)
{
    return static_cast<ozuk_vsi_slot *>(hw->blk[blk].vsi_slots);
}

// Stores the low byte first whatever the host's byte order: 0x4005 becomes 05 40.
void OzukFlexDbPut16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

// Sends one update buffer holding a single section built by fill.
template <typename Fill> s32 SendSingleSection(hw_100g *hw, u32 sid, u16 size, Fill &&fill)
{
    void *section = nullptr;
    ozuk_update_buf *bld = ozuk_pkg_buf_alloc_single_section(hw, sid, size, &section);
    if (!bld)
        return OZUK_ERR_NO_MEMORY;
    // The section lies inside bld, so it must be filled before the send. The buffer is freed
    // whether or not the send succeeds, and callers are left owning nothing.
    fill(static_cast<u8 *>(section));
    const s32 status = ozuk_update_pkg(hw, bld->buf, 1);
    ozuk_pkg_buf_free(hw, bld);
    return status;
}

} // namespace

// Each node's address goes straight to ozuk_free, so a record kept on such a list must have its
// ozuk_list as the first member.
void ozuk_free_list_nodes(hw_100g *hw, ozuk_list *head)
{
    if (!head->next)
        return;
    while (!ozuk_list_empty(head)) {
        ozuk_list *entry = head->next;
        ozuk_list_del(entry);
        ozuk_free(hw, entry);
    }
}

void ozuk_ptg_free(hw_100g *hw, u8 blk, u8 ptg)
{
    if (blk >= OZUK_BLOCKS || !hw->blk[blk].ptg_slots)
        return;
    ozuk_ptg_slot &slot = Ptgs(hw, blk)[ptg];
    slot.in_use = 0;
    for (ozuk_ptype_slot *p = slot.first_ptype; p;) {
        // The link is read before it is cleared, or the rest of the chain would be lost.
        ozuk_ptype_slot *next = p->next_ptype;
        p->ptg = 0;
        p->next_ptype = nullptr;
        p = next;
    }
    slot.first_ptype = nullptr;
}

s32 ozuk_ptg_update_xlt1(hw_100g *hw, u8 blk)
{
    if (blk >= OZUK_BLOCKS || !hw->blk[blk].ptype_slots)
        return OZUK_ERR_PARAM;
    const ozuk_block_tables &b = hw->blk[blk];
    const u16 count = b.xlt1_count;
    const auto *ptypes = static_cast<const ozuk_ptype_slot *>(b.ptype_slots);
    // The section is a count, a first index of 0 and one group byte per packet type, so 1024 types
    // take 1028 bytes.
    return SendSingleSection(hw, b.xlt1_sid, (u16)(4 + count), [&](u8 *section) {
        OzukFlexDbPut16(section, count);
        OzukFlexDbPut16(section + 2, 0);
        for (u16 p = 0; p < count; p++)
            section[4 + p] = ptypes[p].ptg;
    });
}

// A VSI that is in no group is not an error: the call succeeds and *vsig is 0.
s32 ozuk_vsig_find_vsi(hw_100g *hw, u8 blk, u16 vsi, u16 *vsig)
{
    if (!vsig || vsi >= OZUK_MAX_VSIGS || blk >= OZUK_BLOCKS || !hw->blk[blk].vsi_slots)
        return OZUK_ERR_PARAM;
    *vsig = Vsis(hw, blk)[vsi].vsig;
    return OZUK_SUCCESS;
}

// Takes the lowest unused index from 1 up, as 0 stands for no group. A return of 0 means a bad
// block or a full table.
u16 ozuk_vsig_alloc(hw_100g *hw, u8 blk)
{
    if (blk >= OZUK_BLOCKS || !hw->blk[blk].vsig_slots)
        return 0;
    ozuk_vsig_slot *vsigs = Vsigs(hw, blk);
    for (u16 idx = 1; idx < OZUK_MAX_VSIGS; idx++) {
        if (vsigs[idx].in_use)
            continue;
        // ozuk_clear_hw_tbls zeroes the slots with their list heads, so a head may need setting up
        // again before profiles are linked to it.
        if (!vsigs[idx].prop_lst.next)
            ozuk_list_init_head(&vsigs[idx].prop_lst);
        vsigs[idx].in_use = 1;
        // The PF number sits above the 13 index bits: index 5 on PF 2 gives 0x4005.
        return (u16)(idx | (u16)hw->pf_index << OZUK_VSIG_PF_SHIFT);
    }
    return 0;
}

s32 ozuk_vsig_free(hw_100g *hw, u8 blk, u16 vsig)
{
    const u16 idx = vsig & OZUK_VSIG_IDX_MASK;
    if (idx >= OZUK_MAX_VSIGS || blk >= OZUK_BLOCKS || !hw->blk[blk].vsig_slots)
        return OZUK_ERR_PARAM;
    ozuk_vsig_slot &slot = Vsigs(hw, blk)[idx];
    if (!slot.in_use)
        return OZUK_ERR_DOES_NOT_EXIST;
    slot.in_use = 0;
    for (ozuk_vsi_slot *v = slot.first_vsi; v;) {
        ozuk_vsi_slot *next = v->next_vsi;
        v->vsig = 0;
        // The mark makes the next ozuk_vsig_update_xlt2 send this VSI with group 0.
        v->changed = 1;
        v->next_vsi = nullptr;
        v = next;
    }
    slot.first_vsi = nullptr;
    ozuk_free_list_nodes(hw, &slot.prop_lst);
    return OZUK_SUCCESS;
}

// Moves a VSI into vsig, or just takes it out of its group when the index part is 0. The target is
// checked before anything is unlinked, so an unused target leaves the VSI where it was.
s32 ozuk_vsig_add_mv_vsi(hw_100g *hw, u8 blk, u16 vsi, u16 vsig)
{
    const u16 idx = vsig & OZUK_VSIG_IDX_MASK;
    if (idx >= OZUK_MAX_VSIGS || vsi >= OZUK_MAX_VSIGS || blk >= OZUK_BLOCKS || !hw->blk[blk].vsig_slots)
        return OZUK_ERR_PARAM;
    ozuk_vsig_slot *vsigs = Vsigs(hw, blk);
    ozuk_vsi_slot &slot = Vsis(hw, blk)[vsi];
    if (idx && !vsigs[idx].in_use)
        return OZUK_ERR_DOES_NOT_EXIST;
    const u16 orig = slot.vsig;
    if (orig == vsig)
        return OZUK_SUCCESS;
    const u16 orig_idx = orig & OZUK_VSIG_IDX_MASK;
    if (orig_idx) {
        ozuk_vsig_slot &from = vsigs[orig_idx];
        if (!from.in_use)
            return OZUK_ERR_DOES_NOT_EXIST;
        if (!from.first_vsi)
            return OZUK_ERR_CFG;
        // link points at the pointer that leads to the VSI, so removing the first member needs no
        // special case.
        ozuk_vsi_slot **link = &from.first_vsi;
        while (*link && *link != &slot)
            link = &(*link)->next_vsi;
        if (!*link)
            return OZUK_ERR_DOES_NOT_EXIST;
        *link = slot.next_vsi;
        slot.vsig = 0;
        slot.changed = 1;
        slot.next_vsi = nullptr;
    }
    if (!idx)
        return OZUK_SUCCESS;
    slot.vsig = vsig;
    slot.changed = 1;
    slot.next_vsi = vsigs[idx].first_vsi;
    vsigs[idx].first_vsi = &slot;
    hw->blk[blk].xlt2[vsi] = vsig;
    return OZUK_SUCCESS;
}

s32 ozuk_vsig_update_xlt2(hw_100g *hw, u8 blk)
{
    if (blk >= OZUK_BLOCKS || !hw->blk[blk].vsi_slots)
        return OZUK_ERR_PARAM;
    ozuk_vsi_slot *vsis = Vsis(hw, blk);
    for (u16 vsi = 0; vsi < OZUK_MAX_VSIGS; vsi++) {
        if (!vsis[vsi].changed)
            continue;
        const u16 vsig = vsis[vsi].vsig;
        // Each changed VSI travels in its own 6-byte section of count, index and group: VSI 5 in
        // VSIG 0x4003 is 01 00 05 00 03 40.
        const s32 status = SendSingleSection(hw, hw->blk[blk].xlt2_sid, 6, [&](u8 *section) {
            OzukFlexDbPut16(section, 1);
            OzukFlexDbPut16(section + 2, vsi);
            OzukFlexDbPut16(section + 4, vsig);
        });
        if (status != OZUK_SUCCESS)
            return status;
        // Cleared only after a successful send. After a failure this VSI and the later ones stay
        // marked, and another call picks up from there.
        vsis[vsi].changed = 0;
    }
    return OZUK_SUCCESS;
}

void ozuk_write_es(hw_100g *hw, u8 blk, u8 prof_id, const u32 *words)
{
    if (blk >= OZUK_BLOCKS || !hw->blk[blk].es)
        return;
    ozuk_block_tables &b = hw->blk[blk];
    if (prof_id >= b.es_count)
        return;
    // Sequences lie end to end, es_fvw words each: with 48 words, profile 2 starts at word 96.
    u32 *sequence = b.es + (size_t)prof_id * b.es_fvw;
    if (!words) {
        memset(sequence, 0, (size_t)b.es_fvw * sizeof(u32));
        b.es_dirty[prof_id] = 0;
        return;
    }
    memcpy(sequence, words, (size_t)b.es_fvw * sizeof(u32));
}
