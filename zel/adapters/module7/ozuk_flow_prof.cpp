// Flow profiles per block: adding one (its hardware profile built from its
// segments), finding, removing, associating VSIs, and the flow entries.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_flex_tables.h"
#include "ozuk_flow.h"
#include "ozuk_hw_prof.h"

namespace {

// Keeps each block's flow profiles on a linked list in the hardware record, in step with the
// hardware profiles. Adding one copies the caller's segments, has ozuk_flow_proc_segs turn them
// into packet types and extraction words, hands those to ozuk_add_prof and lists the profile once
// both have succeeded. The block's flow_profile_lock guards the list and a profile's entries_lock
// guards its entries; where both are held, the block's lock is taken first. The _sync helpers
// expect the caller to hold the lock of the list concerned. Functions that touch a block's list
// first check that it has been initialised.
bool Usable(hw_100g *hw, u8 blk)
{
    return hw && blk < OZUK_BLOCKS && hw->blk[blk].is_list_init;
}

// Walks the block's profiles until the visitor returns false; the caller holds flow_profile_lock.
// The cast holds only while the list node is the profile's first member.
template <typename Visit> void EachProfile(hw_100g *hw, u8 blk, Visit &&visit)
{
    ozuk_list *head = &hw->blk[blk].flow_profiles;
    for (ozuk_list *at = head->next; at && at != head;) {
        // The successor is read before the visit, because the visitor may unlink and free the
        // profile, as ozuk_free_flow_profs does.
        ozuk_list *next = at->next;
        if (!visit(reinterpret_cast<ozuk_flow_profile *>(at)))
            return;
        at = next;
    }
}

ozuk_flow_profile *FindById(hw_100g *hw, u8 blk, u64 prof_id)
{
    ozuk_flow_profile *found = nullptr;
    EachProfile(hw, blk, [&](ozuk_flow_profile *p) {
        // A profile that does not match stores null, so a full walk without a hit returns null; a
        // hit ends the walk.
        found = p->id == prof_id ? p : nullptr;
        return !found;
    });
    return found;
}

// Releases the profile's own memory only: its entries must be gone and it must be off the block's
// list, or never have been on it. It also cleans up a half-built profile, whose acts may still be
// null.
void FreeProfile(hw_100g *hw, ozuk_flow_profile *prof)
{
    ozuk_destroy_lock_zkt(&prof->entries_lock);
    ozuk_free(hw, prof->acts);
    ozuk_free(hw, prof);
}

// The caller holds the owning profile's entries_lock. Unlinking comes first because the list node
// lies inside the entry that is freed last.
void ozuk_flow_rem_entry_sync(hw_100g *hw, ozuk_flow_entry *entry)
{
    ozuk_list_del(&entry->list);
    ozuk_free(hw, entry->acts);
    ozuk_free(hw, entry->entry);
    ozuk_free(hw, entry);
}

void RemoveEntries(hw_100g *hw, ozuk_flow_profile *prof)
{
    ozuk_acquire_lock_zkt(&prof->entries_lock);
    // Takes the first entry anew on each pass, since the one just handled has been freed and
    // cannot be stepped from.
    while (!ozuk_list_empty(&prof->entries))
        ozuk_flow_rem_entry_sync(hw, reinterpret_cast<ozuk_flow_entry *>(prof->entries.next));
    ozuk_release_lock_zkt(&prof->entries_lock);
}

// Builds a profile without listing it; ozuk_flow_add_prof does that under the same hold of the
// block's lock. The segment pointer and count must already be checked, as the copy relies on them.
// On failure *out is left as it was.
s32 ozuk_flow_add_prof_sync(hw_100g *hw, u8 blk, u32 dir, u64 prof_id, const ozuk_flow_segment *segs, u8 segs_cnt,
                 const u64 *acts, u8 acts_cnt, ozuk_flow_profile **out)
{
    if (!out || (acts_cnt && !acts))
        return OZUK_ERR_BAD_PTR;
    // The zeroed allocation starts the profile with no associated VSIs and no actions.
    auto *prof = static_cast<ozuk_flow_profile *>(ozuk_calloc(hw, 1, sizeof(ozuk_flow_profile)));
    if (!prof)
        return OZUK_ERR_NO_MEMORY;
    memcpy(prof->segs, segs, sizeof(ozuk_flow_segment) * segs_cnt);
    prof->id = prof_id;
    prof->dir = dir;
    prof->segs_cnt = segs_cnt;
    // Must come before the first path that can reach FreeProfile, which destroys this lock.
    ozuk_init_lock_zkt(&prof->entries_lock);
    ozuk_list_init_head(&prof->entries);
    if (acts_cnt) {
        prof->acts = static_cast<u64 *>(ozuk_calloc(hw, acts_cnt, sizeof(u64)));
        if (!prof->acts) {
            FreeProfile(hw, prof);
            return OZUK_ERR_NO_MEMORY;
        }
        memcpy(prof->acts, acts, sizeof(u64) * acts_cnt);
        prof->acts_cnt = acts_cnt;
    }
    ozuk_flow_build_params params = {};
    params.blk = blk;
    params.prof = prof;
    // Records field positions in the profile's own copy of the segments, and the packet types and
    // extraction words in params. The hardware profile is added only if this succeeds.
    s32 status = ozuk_flow_proc_segs(hw, &params);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Error processing a flow's packet segments\n");
    } else if ((status = ozuk_add_prof(hw, blk, prof_id, params.ptypes, params.es)) != OZUK_SUCCESS) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Error adding a HW flow profile\n");
    }
    if (status != OZUK_SUCCESS) {
        FreeProfile(hw, prof);
        return status;
    }
    *out = prof;
    return OZUK_SUCCESS;
}

// Under the block's flow-profile lock: the profile's entries, its hardware
// profile, then the profile itself; it stays listed when the hardware
// profile cannot be removed.
s32 ozuk_flow_rem_prof_sync(hw_100g *hw, u8 blk, ozuk_flow_profile *prof)
{
    // Entries point back to their profile, so they go before it can be freed. They are gone even
    // if the hardware removal then fails.
    RemoveEntries(hw, prof);
    const s32 status = ozuk_rem_prof(hw, blk, prof->id);
    if (status == OZUK_SUCCESS) {
        ozuk_list_del(&prof->list);
        FreeProfile(hw, prof);
    }
    return status;
}

// Compares header bits and, with match set, which fields are matched; values and raw fields play
// no part. A profile without segments equals nothing, not even an empty request.
bool SameSegments(const ozuk_flow_profile *p, const ozuk_flow_segment *segs, u8 segs_cnt, bool match)
{
    if (!p->segs_cnt || p->segs_cnt != segs_cnt)
        return false;
    for (u8 i = 0; i < segs_cnt; i++) {
        if (p->segs[i].hdrs != segs[i].hdrs || (match && p->segs[i].match != segs[i].match))
            return false;
    }
    return true;
}

} // namespace

// One bit per VSI handle in 32-bit words: handle 70 is bit 6 of word 2. A handle of OZUK_MAX_VSI
// or more counts as not associated, which also keeps the index inside the array.
bool ozuk_flow_vsi_associated(const ozuk_flow_profile *prof, u16 vsi_handle)
{
    return vsi_handle < OZUK_MAX_VSI && (prof->vsis[vsi_handle / 32] & (1u << (vsi_handle % 32)));
}

s32 ozuk_flow_add_prof(hw_100g *hw, u8 blk, u32 dir, u64 prof_id, const ozuk_flow_segment *segs, u8 segs_cnt,
                       const u64 *acts, u8 acts_cnt, ozuk_flow_profile **prof)
{
    // Bounds the later copy into the profile's fixed segment array.
    if (segs_cnt > OZUK_FLOW_SEG_MAX)
        return OZUK_ERR_MAX_LIMIT;
    if (!segs_cnt)
        return OZUK_ERR_PARAM;
    if (!segs)
        return OZUK_ERR_BAD_PTR;
    for (u8 i = 0; i < segs_cnt; i++) {
        const u32 l3 = segs[i].hdrs & OZUK_FLOW_L3_MASK, l4 = segs[i].hdrs & OZUK_FLOW_L4_MASK;
        // x & (x - 1) is nonzero when more than one bit is set: 6 & 5 gives 4, while 4 & 3 gives
        // 0. A segment may thus name at most one L3 and one L4 header; none at all passes.
        if ((l3 & (l3 - 1)) || (l4 & (l4 - 1)))
            return OZUK_ERR_PARAM;
    }
    if (!Usable(hw, blk))
        return OZUK_ERR_PARAM;
    ozuk_block_tables &b = hw->blk[blk];
    ozuk_acquire_lock_zkt(&b.flow_profile_lock);
    const s32 status = ozuk_flow_add_prof_sync(hw, blk, dir, prof_id, segs, segs_cnt, acts, acts_cnt, prof);
    // *prof is read only after success, because a null prof has already been turned down by
    // ozuk_flow_add_prof_sync.
    if (status == OZUK_SUCCESS)
        ozuk_list_add(&(*prof)->list, &b.flow_profiles);
    ozuk_release_lock_zkt(&b.flow_profile_lock);
    return status;
}

ozuk_flow_profile *ozuk_flow_find_prof_conds(hw_100g *hw, u8 blk, u32 dir, const ozuk_flow_segment *segs,
                                             u8 segs_cnt, u16 vsi_handle, u32 conds)
{
    if (!Usable(hw, blk) || !segs)
        return nullptr;
    ozuk_flow_profile *found = nullptr;
    ozuk_acquire_lock_zkt(&hw->blk[blk].flow_profile_lock);
    EachProfile(hw, blk, [&](ozuk_flow_profile *p) {
        // The direction must agree unless any direction is allowed. The VSI test applies only when
        // asked for and when the handle is valid; an invalid handle drops the test rather than
        // failing the search.
        if ((p->dir == dir || (conds & OZUK_FLOW_FIND_ANY_DIR)) &&
            (!(conds & OZUK_FLOW_FIND_VSI) || !ozuk_is_vsi_valid(hw, vsi_handle) ||
             ozuk_flow_vsi_associated(p, vsi_handle)) &&
            SameSegments(p, segs, segs_cnt, conds & OZUK_FLOW_FIND_MATCH))
            found = p;
        return !found;
    });
    ozuk_release_lock_zkt(&hw->blk[blk].flow_profile_lock);
    return found;
}

// Demands the same direction, headers and matched fields. OZUK_MAX_VSI merely fills the argument,
// since no VSI condition is requested.
u64 ozuk_flow_find_prof(hw_100g *hw, u8 blk, u32 dir, const ozuk_flow_segment *segs, u8 segs_cnt)
{
    const ozuk_flow_profile *p =
        ozuk_flow_find_prof_conds(hw, blk, dir, segs, segs_cnt, OZUK_MAX_VSI, OZUK_FLOW_FIND_MATCH);
    return p ? p->id : OZUK_FLOW_PROF_ID_INVAL;
}

s32 ozuk_flow_rem_prof(hw_100g *hw, u8 blk, u64 prof_id)
{
    if (!Usable(hw, blk))
        return OZUK_ERR_PARAM;
    ozuk_block_tables &b = hw->blk[blk];
    ozuk_acquire_lock_zkt(&b.flow_profile_lock);
    // Lookup and removal share one hold of the lock, so the profile cannot leave the list between
    // them.
    ozuk_flow_profile *prof = FindById(hw, blk, prof_id);
    const s32 status = prof ? ozuk_flow_rem_prof_sync(hw, blk, prof) : OZUK_ERR_DOES_NOT_EXIST;
    ozuk_release_lock_zkt(&b.flow_profile_lock);
    return status;
}

s32 ozuk_flow_assoc_prof(hw_100g *hw, u8 blk, ozuk_flow_profile *prof, u16 vsi_handle)
{
    if (!prof || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    if (ozuk_flow_vsi_associated(prof, vsi_handle))
        return OZUK_SUCCESS;
    // The hardware is given its own VSI number, while the profile's bitmap is indexed by software
    // handle. The bit is set only after the hardware call succeeds, so a failed association can be
    // tried again.
    const s32 status = ozuk_add_prof_id_flow(hw, blk, ozuk_get_hw_vsi_num(hw, vsi_handle), prof->id);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "HW profile add failed, %d\n", status);
        return status;
    }
    prof->vsis[vsi_handle / 32] |= 1u << (vsi_handle % 32);
    return OZUK_SUCCESS;
}

s32 ozuk_flow_disassoc_prof(hw_100g *hw, u8 blk, ozuk_flow_profile *prof, u16 vsi_handle)
{
    if (!prof || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    // A VSI that is not associated is already in the wanted state, so the hardware is left alone.
    if (!ozuk_flow_vsi_associated(prof, vsi_handle))
        return OZUK_SUCCESS;
    const s32 status = ozuk_rem_prof_id_flow(hw, blk, ozuk_get_hw_vsi_num(hw, vsi_handle), prof->id);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "HW profile remove failed, %d\n", status);
        return status;
    }
    // Cleared last: if the hardware removal fails, the profile still shows the VSI as associated.
    prof->vsis[vsi_handle / 32] &= ~(1u << (vsi_handle % 32));
    return OZUK_SUCCESS;
}

s32 ozuk_flow_assoc_vsig_vsi(hw_100g *hw, u8 blk, u16 vsi_handle, u16 vsig)
{
    if (!Usable(hw, blk) || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&hw->blk[blk].flow_profile_lock);
    const s32 status = ozuk_add_vsi_flow(hw, blk, ozuk_get_hw_vsi_num(hw, vsi_handle), vsig);
    ozuk_release_lock_zkt(&hw->blk[blk].flow_profile_lock);
    return status;
}

// Adds an entry to an existing profile, associating the VSI with that profile on the way. Block 3
// alone accepts a null data pointer.
s32 ozuk_flow_add_entry(hw_100g *hw, u8 blk, u64 prof_id, u64 entry_id, u16 vsi_handle, u32 prio, void *data,
                        const u64 *acts, u8 acts_cnt, ozuk_flow_entry **entry)
{
    if (acts_cnt && !acts)
        return OZUK_ERR_PARAM;
    if (!entry || (!data && blk != 3))
        return OZUK_ERR_BAD_PTR;
    if (!Usable(hw, blk) || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_block_tables &b = hw->blk[blk];
    ozuk_acquire_lock_zkt(&b.flow_profile_lock);
    ozuk_flow_profile *prof = FindById(hw, blk, prof_id);
    s32 status = prof ? OZUK_SUCCESS : OZUK_ERR_DOES_NOT_EXIST;
    // Without a profile e stays null, so the steps below are skipped and OZUK_ERR_DOES_NOT_EXIST
    // is returned.
    auto *e = prof ? static_cast<ozuk_flow_entry *>(ozuk_calloc(hw, 1, sizeof(ozuk_flow_entry))) : nullptr;
    if (prof && !e)
        status = OZUK_ERR_NO_MEMORY;
    if (e && (status = ozuk_flow_assoc_prof(hw, blk, prof, vsi_handle)) == OZUK_SUCCESS && blk != 2 && blk != 3)
        status = OZUK_ERR_NOT_IMPL;
    // Reached before the entry is put on a list, so nothing else points to it when it is freed,
    // and *entry is not written.
    if (e && status != OZUK_SUCCESS) {
        ozuk_free(hw, e);
        e = nullptr;
    }
    if (e) {
        e->id = entry_id;
        e->vsi_handle = vsi_handle;
        e->prof = prof;
        e->priority = prio;
        ozuk_acquire_lock_zkt(&prof->entries_lock);
        ozuk_list_add(&e->list, &prof->entries);
        ozuk_release_lock_zkt(&prof->entries_lock);
        *entry = e;
    }
    ozuk_release_lock_zkt(&b.flow_profile_lock);
    return status;
}

// Searches the profiles of one block in list order and returns the first entry with this id, or
// null.
ozuk_flow_entry *ozuk_flow_find_entry(hw_100g *hw, u8 blk, u64 entry_id)
{
    if (!Usable(hw, blk))
        return nullptr;
    ozuk_flow_entry *found = nullptr;
    ozuk_acquire_lock_zkt(&hw->blk[blk].flow_profile_lock);
    EachProfile(hw, blk, [&](ozuk_flow_profile *p) {
        ozuk_acquire_lock_zkt(&p->entries_lock);
        // The entry list is circular, so the walk ends on coming back to its head.
        for (ozuk_list *at = p->entries.next; at != &p->entries && !found; at = at->next) {
            if (reinterpret_cast<ozuk_flow_entry *>(at)->id == entry_id)
                found = reinterpret_cast<ozuk_flow_entry *>(at);
        }
        ozuk_release_lock_zkt(&p->entries_lock);
        return !found;
    });
    ozuk_release_lock_zkt(&hw->blk[blk].flow_profile_lock);
    return found;
}

s32 ozuk_flow_rem_entry(hw_100g *hw, ozuk_flow_entry *entry)
{
    if (!entry)
        return OZUK_ERR_PARAM;
    // Read before the removal, because the entry is freed while the lock it leads to is still
    // held.
    ozuk_flow_profile *prof = entry->prof;
    ozuk_acquire_lock_zkt(&prof->entries_lock);
    ozuk_flow_rem_entry_sync(hw, entry);
    ozuk_release_lock_zkt(&prof->entries_lock);
    return OZUK_SUCCESS;
}

// Drops the software records only; no hardware profile is removed here. The block's list and lock
// stay usable afterwards.
void ozuk_free_flow_profs(hw_100g *hw, u8 blk)
{
    if (!Usable(hw, blk))
        return;
    ozuk_acquire_lock_zkt(&hw->blk[blk].flow_profile_lock);
    EachProfile(hw, blk, [&](ozuk_flow_profile *p) {
        RemoveEntries(hw, p);
        ozuk_list_del(&p->list);
        FreeProfile(hw, p);
        return true;
    });
    ozuk_release_lock_zkt(&hw->blk[blk].flow_profile_lock);
}
