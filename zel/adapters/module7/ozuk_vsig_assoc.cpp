// VSI groups and their profiles: a VSI gains or loses a hardware profile by
// moving to a group with exactly its new profile set, by changing its own
// group when it is alone in it, or by a new group; each profile of a group
// owns a profile TCAM entry per PTG, and for each PTG only the entry of the
// group's first profile using it stays enabled. Every change is collected
// and sent in one update buffer.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_flex_tables.h"
#include "ozuk_hw_prof.h"
#include "ozuk_tcam_key.h"

namespace {

constexpr u16 kTcamResourceBase = 73;
const u8 kAllBits[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const u8 kNone[5] = {};

ozuk_vsig_slot &Slot(hw_100g *hw, u8 blk, u16 vsig)
{
    return static_cast<ozuk_vsig_slot *>(hw->blk[blk].vsig_slots)[vsig & OZUK_VSIG_IDX_MASK];
}

ozuk_list *Profiles(hw_100g *hw, u8 blk, u16 vsig)
{
    ozuk_vsig_slot &slot = Slot(hw, blk, vsig);
    if (!slot.prop_lst.next)
        ozuk_list_init_head(&slot.prop_lst);
    return &slot.prop_lst;
}

template <typename Visit> void EachProfile(ozuk_list *head, Visit &&visit)
{
    for (ozuk_list *at = head->next; at != head;) {
        ozuk_list *next = at->next;
        visit(reinterpret_cast<ozuk_vsig_profile *>(at));
        at = next;
    }
}

ozuk_vsig_profile *FindProfile(ozuk_list *head, u64 cookie)
{
    ozuk_vsig_profile *found = nullptr;
    EachProfile(head, [&](ozuk_vsig_profile *p) {
        if (!found && p->cookie == cookie)
            found = p;
    });
    return found;
}

size_t Length(ozuk_list *head)
{
    size_t n = 0;
    EachProfile(head, [&](ozuk_vsig_profile *) { n++; });
    return n;
}

bool SameProfiles(ozuk_list *a, ozuk_list *b)
{
    ozuk_list *x = a->next, *y = b->next;
    if (x == a || y == b)
        return false;
    for (; x != a && y != b; x = x->next, y = y->next) {
        if (reinterpret_cast<ozuk_vsig_profile *>(x)->cookie != reinterpret_cast<ozuk_vsig_profile *>(y)->cookie)
            return false;
    }
    return x == a && y == b;
}

bool AloneInGroup(hw_100g *hw, u8 blk, u16 vsig)
{
    const ozuk_vsi_slot *first = Slot(hw, blk, vsig).first_vsi;
    return first && !first->next_vsi;
}

ozuk_hw_change *AddChange(hw_100g *hw, ozuk_list *changes, u32 kind)
{
    auto *change = static_cast<ozuk_hw_change *>(ozuk_calloc(hw, 1, sizeof(ozuk_hw_change)));
    if (change) {
        change->kind = kind;
        ozuk_list_add(&change->list, changes);
    }
    return change;
}

// A profile record of a group for a cookie's hardware profile: its TCAM
// uses carry the PTGs, with no entry yet.
ozuk_vsig_profile *NewProfile(hw_100g *hw, const ozuk_hw_profile *record)
{
    auto *p = static_cast<ozuk_vsig_profile *>(ozuk_calloc(hw, 1, sizeof(ozuk_vsig_profile)));
    if (!p)
        return nullptr;
    p->cookie = record->cookie;
    p->prof_id = record->prof_id;
    p->tcam_count = record->ptg_cnt;
    for (u8 i = 0; i < record->ptg_cnt; i++)
        p->tcam[i] = {0xFFFF, record->ptg[i], record->prof_id, 0};
    return p;
}

// The VSI's group, 0 when it is in none.
u16 GroupOf(hw_100g *hw, u8 blk, u16 vsi)
{
    u16 vsig = 0;
    return ozuk_vsig_find_vsi(hw, blk, vsi, &vsig) == OZUK_SUCCESS ? vsig : 0;
}

bool Usable(hw_100g *hw, u8 blk)
{
    return hw && blk < OZUK_BLOCKS && hw->blk[blk].vsig_slots && hw->blk[blk].tcam;
}

// A group value whose index the tables hold, on a usable block.
bool ValidGroup(hw_100g *hw, u8 blk, u16 vsig)
{
    return Usable(hw, blk) && (vsig & OZUK_VSIG_IDX_MASK) < OZUK_MAX_VSIGS;
}

// Runs a regrouping with its change list, then sends the changes.
template <typename Work> s32 WithChanges(hw_100g *hw, u8 blk, ozuk_list *copy, Work &&work)
{
    ozuk_list changes;
    ozuk_list_init_head(&changes);
    s32 status = work(&changes);
    if (status == OZUK_SUCCESS)
        status = ozuk_upd_prof_hw(hw, blk, &changes);
    ozuk_free_list_nodes(hw, &changes);
    if (copy)
        ozuk_free_list_nodes(hw, copy);
    return status;
}

// Moves the VSI to a group with exactly the given profiles, or builds one;
// a VSI alone in the group it leaves takes that group down when asked.
s32 Regroup(hw_100g *hw, u8 blk, u16 vsi, ozuk_list *wanted, ozuk_list *changes)
{
    u16 found = 0;
    if (ozuk_find_dup_props_vsig(hw, blk, wanted, &found) == OZUK_SUCCESS)
        return ozuk_move_vsi(hw, blk, vsi, found, changes);
    u16 created = 0;
    s32 status = ozuk_create_vsig_from_lst(hw, blk, vsi, wanted, changes, &created);
    if (status == OZUK_SUCCESS)
        status = ozuk_adj_prof_priorities(hw, blk, created, changes);
    return status;
}

} // namespace

s32 ozuk_find_dup_props_vsig(hw_100g *hw, u8 blk, ozuk_list *profiles, u16 *vsig)
{
    if (!Usable(hw, blk) || !profiles || !vsig)
        return OZUK_ERR_PARAM;
    for (u16 idx = 0; idx < OZUK_MAX_VSIGS; idx++) {
        if (Slot(hw, blk, idx).in_use && SameProfiles(Profiles(hw, blk, idx), profiles)) {
            *vsig = (u16)(idx | (u16)hw->pf_index << OZUK_VSIG_PF_SHIFT);
            return OZUK_SUCCESS;
        }
    }
    return OZUK_ERR_DOES_NOT_EXIST;
}

s32 ozuk_move_vsi(hw_100g *hw, u8 blk, u16 vsi, u16 vsig, ozuk_list *changes)
{
    u16 orig = 0;
    s32 status = ozuk_vsig_find_vsi(hw, blk, vsi, &orig);
    if (status == OZUK_SUCCESS)
        status = ozuk_vsig_add_mv_vsi(hw, blk, vsi, vsig);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_hw_change *change = AddChange(hw, changes, OZUK_CHG_VSI_MOVE);
    if (!change)
        return OZUK_ERR_NO_MEMORY;
    change->vsi = vsi;
    change->vsig = vsig;
    change->orig_vsig = orig;
    return OZUK_SUCCESS;
}

s32 ozuk_get_profs_vsig(hw_100g *hw, u8 blk, u16 vsig, ozuk_list *list)
{
    if (!ValidGroup(hw, blk, vsig))
        return OZUK_ERR_PARAM;
    ozuk_list copies;
    ozuk_list_init_head(&copies);
    bool failed = false;
    EachProfile(Profiles(hw, blk, vsig), [&](ozuk_vsig_profile *p) {
        auto *copy = static_cast<ozuk_vsig_profile *>(ozuk_calloc(hw, 1, sizeof(ozuk_vsig_profile)));
        if (!copy) {
            failed = true;
            return;
        }
        memcpy(copy, p, sizeof(*copy));
        ozuk_list_add(&copy->list, &copies);
    });
    if (failed) {
        ozuk_free_list_nodes(hw, &copies);
        return OZUK_ERR_NO_MEMORY;
    }
    EachProfile(&copies, [&](ozuk_vsig_profile *p) {
        ozuk_list_del(&p->list);
        ozuk_list_add(&p->list, list);
    });
    return OZUK_SUCCESS;
}

s32 ozuk_add_prof_id_vsig(hw_100g *hw, u8 blk, u16 vsig, u64 cookie, ozuk_list *changes)
{
    if (!ValidGroup(hw, blk, vsig))
        return OZUK_ERR_PARAM;
    const ozuk_hw_profile *record = ozuk_search_prof_id(hw, blk, cookie);
    if (!record)
        return OZUK_ERR_DOES_NOT_EXIST;
    ozuk_list *profiles = Profiles(hw, blk, vsig);
    if (FindProfile(profiles, cookie))
        return OZUK_ERR_ALREADY_EXISTS;
    ozuk_debug(hw, OZUK_DEBUG_MASK, "Characteristic list for VSI group %d not found.\n", vsig);
    ozuk_vsig_profile *p = NewProfile(hw, record);
    if (!p)
        return OZUK_ERR_NO_MEMORY;
    const u8 dc[5] = {0xFF, 0xFF, 0, 0, 0};
    for (u8 i = 0; i < p->tcam_count; i++) {
        ozuk_tcam_use &use = p->tcam[i];
        ozuk_hw_change *change = nullptr;
        if (ozuk_alloc_tcam_ent(hw, blk, &use.tcam_idx) != OZUK_SUCCESS ||
            ozuk_tcam_write_entry(hw, blk, use.tcam_idx, use.prof_id, use.ptg, vsig, kAllBits, dc, kNone) !=
                OZUK_SUCCESS ||
            !(change = AddChange(hw, changes, OZUK_CHG_TCAM_ADD))) {
            ozuk_free(hw, p);
            return OZUK_ERR_NO_MEMORY;
        }
        use.in_use = 1;
        change->add_tcam_idx = 1;
        change->prof_id = use.prof_id;
        change->ptg = use.ptg;
        change->vsig = vsig;
        change->tcam_idx = use.tcam_idx;
    }
    ozuk_list_add(&p->list, profiles);
    return OZUK_SUCCESS;
}

s32 ozuk_create_vsig_from_lst(hw_100g *hw, u8 blk, u16 vsi, ozuk_list *profiles, ozuk_list *changes, u16 *vsig)
{
    const u16 created = ozuk_vsig_alloc(hw, blk);
    if (!created)
        return OZUK_ERR_HW_TABLE;
    s32 status = ozuk_move_vsi(hw, blk, vsi, created, changes);
    for (ozuk_list *at = profiles->next; status == OZUK_SUCCESS && at != profiles; at = at->next)
        status = ozuk_add_prof_id_vsig(hw, blk, created, reinterpret_cast<ozuk_vsig_profile *>(at)->cookie, changes);
    if (vsig)
        *vsig = created;
    return status;
}

s32 ozuk_rem_prof_id(hw_100g *hw, u8 blk, ozuk_vsig_profile *profile)
{
    if (blk >= OZUK_BLOCKS)
        return OZUK_ERR_HW_TABLE;
    const u8 dc[5] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, nm[5] = {0x01, 0, 0, 0, 0};
    for (u8 i = 0; i < profile->tcam_count; i++) {
        ozuk_tcam_use &use = profile->tcam[i];
        if (!use.in_use)
            continue;
        use.in_use = 0;
        if (ozuk_tcam_write_entry(hw, blk, use.tcam_idx, 0, 0, 0, kAllBits, dc, nm) != OZUK_SUCCESS ||
            ozuk_free_hw_res(hw, (u16)(kTcamResourceBase + 8 * blk), 1, &use.tcam_idx) != OZUK_SUCCESS)
            return OZUK_ERR_HW_TABLE;
    }
    return OZUK_SUCCESS;
}

s32 ozuk_rem_vsig(hw_100g *hw, u8 blk, u16 vsig, ozuk_list *changes)
{
    if (!ValidGroup(hw, blk, vsig))
        return OZUK_ERR_PARAM;
    ozuk_list *profiles = Profiles(hw, blk, vsig);
    while (!ozuk_list_empty(profiles)) {
        auto *p = reinterpret_cast<ozuk_vsig_profile *>(profiles->next);
        const s32 status = ozuk_rem_prof_id(hw, blk, p);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_list_del(&p->list);
        ozuk_free(hw, p);
    }
    const ozuk_vsi_slot *base = static_cast<const ozuk_vsi_slot *>(hw->blk[blk].vsi_slots);
    for (const ozuk_vsi_slot *v = Slot(hw, blk, vsig).first_vsi; v; v = v->next_vsi) {
        ozuk_hw_change *change = AddChange(hw, changes, OZUK_CHG_VSIG_REM);
        if (!change)
            return OZUK_ERR_NO_MEMORY;
        change->vsi = (u16)(v - base);
        change->vsig = 0;
        change->orig_vsig = vsig;
    }
    return ozuk_vsig_free(hw, blk, vsig);
}

s32 ozuk_rem_prof_id_vsig(hw_100g *hw, u8 blk, u16 vsig, u64 cookie, ozuk_list *changes)
{
    if (!ValidGroup(hw, blk, vsig))
        return OZUK_ERR_PARAM;
    ozuk_list *profiles = Profiles(hw, blk, vsig);
    ozuk_vsig_profile *p = FindProfile(profiles, cookie);
    if (!p)
        return OZUK_ERR_DOES_NOT_EXIST;
    if (Length(profiles) == 1)
        return ozuk_rem_vsig(hw, blk, vsig, changes);
    const s32 status = ozuk_rem_prof_id(hw, blk, p);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_list_del(&p->list);
    ozuk_free(hw, p);
    return OZUK_SUCCESS;
}

s32 ozuk_prof_tcam_ena_dis(hw_100g *hw, u8 blk, bool enable, u16 vsig, ozuk_tcam_use *use, ozuk_list *changes)
{
    if (!enable) {
        if (blk >= OZUK_BLOCKS)
            return OZUK_ERR_PARAM;
        const s32 status = ozuk_free_hw_res(hw, (u16)(kTcamResourceBase + 8 * blk), 1, &use->tcam_idx);
        use->tcam_idx = 0;
        use->in_use = 0;
        return status;
    }
    s32 status = ozuk_alloc_tcam_ent(hw, blk, &use->tcam_idx);
    if (status != OZUK_SUCCESS)
        return status;
    const u8 flag[5] = {0x01, 0, 0, 0, 0};
    status = ozuk_tcam_write_entry(hw, blk, use->tcam_idx, use->prof_id, use->ptg, vsig, flag, flag, kNone);
    if (status != OZUK_SUCCESS)
        return status;
    use->in_use = 1;
    ozuk_hw_change *change = AddChange(hw, changes, OZUK_CHG_TCAM_ADD);
    if (!change)
        return OZUK_ERR_NO_MEMORY;
    change->add_tcam_idx = 1;
    change->prof_id = use->prof_id;
    change->ptg = use->ptg;
    change->vsig = 0;
    change->tcam_idx = use->tcam_idx;
    return OZUK_SUCCESS;
}

s32 ozuk_adj_prof_priorities(hw_100g *hw, u8 blk, u16 vsig, ozuk_list *changes)
{
    if (!ValidGroup(hw, blk, vsig))
        return OZUK_ERR_PARAM;
    u8 used[OZUK_MAX_PTGS] = {};
    s32 status = OZUK_SUCCESS;
    EachProfile(Profiles(hw, blk, vsig), [&](ozuk_vsig_profile *p) {
        for (u8 i = 0; i < p->tcam_count && status == OZUK_SUCCESS; i++) {
            ozuk_tcam_use &use = p->tcam[i];
            if (used[use.ptg] && use.in_use)
                status = ozuk_prof_tcam_ena_dis(hw, blk, false, vsig, &use, changes);
            else if (!used[use.ptg] && !use.in_use)
                status = ozuk_prof_tcam_ena_dis(hw, blk, true, vsig, &use, changes);
            used[use.ptg] = 1;
        }
    });
    return status;
}

s32 ozuk_add_prof_id_flow(hw_100g *hw, u8 blk, u16 vsi, u64 cookie)
{
    if (!Usable(hw, blk))
        return OZUK_ERR_PARAM;
    const ozuk_hw_profile *record = ozuk_search_prof_id(hw, blk, cookie);
    if (!record)
        return OZUK_ERR_DOES_NOT_EXIST;
    ozuk_list copy;
    ozuk_list_init_head(&copy);
    return WithChanges(hw, blk, &copy, [&](ozuk_list *changes) -> s32 {
        ozuk_block_tables &b = hw->blk[blk];
        if (record->ptg_cnt && !b.es_dirty[record->prof_id]) {
            ozuk_hw_change *change = AddChange(hw, changes, OZUK_CHG_PTG_ES);
            if (!change)
                return OZUK_ERR_NO_MEMORY;
            change->add_prof = 1;
            change->ptg = record->ptg[0];
            change->prof_id = record->prof_id;
            b.es_dirty[record->prof_id] = 1;
        }
        const u16 group = GroupOf(hw, blk, vsi);
        if (!(group & OZUK_VSIG_IDX_MASK)) {
            ozuk_vsig_profile *alone = NewProfile(hw, record);
            if (!alone)
                return OZUK_ERR_NO_MEMORY;
            ozuk_list_add(&alone->list, &copy);
            u16 found = 0;
            if (ozuk_find_dup_props_vsig(hw, blk, &copy, &found) == OZUK_SUCCESS)
                return ozuk_move_vsi(hw, blk, vsi, found, changes);
            const u16 vsig = ozuk_vsig_alloc(hw, blk);
            if (!vsig)
                return OZUK_ERR_HW_TABLE;
            s32 status = ozuk_move_vsi(hw, blk, vsi, vsig, changes);
            if (status == OZUK_SUCCESS)
                status = ozuk_add_prof_id_vsig(hw, blk, vsig, cookie, changes);
            if (status != OZUK_SUCCESS)
                return status;
            ozuk_hw_change *change = AddChange(hw, changes, OZUK_CHG_VSIG_ADD);
            if (!change)
                return OZUK_ERR_NO_MEMORY;
            change->vsi = vsi;
            change->vsig = vsig;
            return OZUK_SUCCESS;
        }
        if (FindProfile(Profiles(hw, blk, group), cookie))
            return OZUK_ERR_ALREADY_EXISTS;
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Characteristic list for VSI group %d not found.\n", group);
        if (!Slot(hw, blk, group).in_use)
            return OZUK_ERR_DOES_NOT_EXIST;
        const bool alone = AloneInGroup(hw, blk, group);
        s32 status = ozuk_get_profs_vsig(hw, blk, group, &copy);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_vsig_profile *added = NewProfile(hw, record);
        if (!added)
            return OZUK_ERR_NO_MEMORY;
        ozuk_list_add(&added->list, &copy);
        u16 found = 0;
        if (ozuk_find_dup_props_vsig(hw, blk, &copy, &found) == OZUK_SUCCESS) {
            status = ozuk_move_vsi(hw, blk, vsi, found, changes);
            if (status == OZUK_SUCCESS && alone)
                status = ozuk_rem_vsig(hw, blk, group, changes);
            return status;
        }
        if (alone) {
            status = ozuk_add_prof_id_vsig(hw, blk, group, cookie, changes);
            return status == OZUK_SUCCESS ? ozuk_adj_prof_priorities(hw, blk, group, changes) : status;
        }
        return Regroup(hw, blk, vsi, &copy, changes);
    });
}

s32 ozuk_rem_prof_id_flow(hw_100g *hw, u8 blk, u16 vsi, u64 cookie)
{
    if (!Usable(hw, blk))
        return OZUK_ERR_PARAM;
    const u16 group = GroupOf(hw, blk, vsi);
    if (!(group & OZUK_VSIG_IDX_MASK) || !Slot(hw, blk, group).in_use)
        return OZUK_ERR_DOES_NOT_EXIST;
    ozuk_list copy;
    ozuk_list_init_head(&copy);
    return WithChanges(hw, blk, &copy, [&](ozuk_list *changes) -> s32 {
        if (AloneInGroup(hw, blk, group)) {
            if (Length(Profiles(hw, blk, group)) == 1)
                return ozuk_rem_vsig(hw, blk, group, changes);
            const s32 status = ozuk_rem_prof_id_vsig(hw, blk, group, cookie, changes);
            return status == OZUK_SUCCESS ? ozuk_adj_prof_priorities(hw, blk, group, changes) : status;
        }
        s32 status = ozuk_get_profs_vsig(hw, blk, group, &copy);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_vsig_profile *dropped = FindProfile(&copy, cookie);
        if (!dropped)
            return OZUK_ERR_DOES_NOT_EXIST;
        ozuk_list_del(&dropped->list);
        ozuk_free(hw, dropped);
        if (ozuk_list_empty(&copy))
            return ozuk_move_vsi(hw, blk, vsi, 0, changes);
        return Regroup(hw, blk, vsi, &copy, changes);
    });
}

s32 ozuk_add_flow(hw_100g *hw, u8 blk, const u16 *vsis, u8 count, u64 cookie)
{
    s32 status = OZUK_SUCCESS;
    for (u8 i = 0; i < count && status == OZUK_SUCCESS; i++)
        status = ozuk_add_prof_id_flow(hw, blk, vsis[i], cookie);
    return status;
}

s32 ozuk_rem_flow(hw_100g *hw, u8 blk, const u16 *vsis, u8 count, u64 cookie)
{
    s32 status = OZUK_SUCCESS;
    for (u8 i = 0; i < count && status == OZUK_SUCCESS; i++)
        status = ozuk_rem_prof_id_flow(hw, blk, vsis[i], cookie);
    return status;
}

s32 ozuk_add_vsi_flow(hw_100g *hw, u8 blk, u16 vsi, u16 vsig)
{
    if (!(vsig & OZUK_VSIG_IDX_MASK))
        return OZUK_ERR_PARAM;
    if (!Usable(hw, blk))
        return OZUK_ERR_PARAM;
    return WithChanges(hw, blk, nullptr,
                       [&](ozuk_list *changes) { return ozuk_move_vsi(hw, blk, vsi, vsig, changes); });
}
