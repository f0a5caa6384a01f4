// RSS hash configurations: the segments of a configuration, adding and
// removing it for a VSI as block-3 flow profiles, the list of
// configurations per VSI with reporting and replay, and the virtual
// function's hash types.
#include "ozuk_rss.h"

#include "ozuk_common.h"

namespace {

// A configuration lives in two places: flow profiles of block 3, and nodes of hw->rss_configs that
// hold its fields, its headers and a bitmap of its VSIs. Adding and removing treat a one-segment
// and a two-segment form in turn under rss_lock; the node's key has no segment count, so both
// forms share one node. VSIs with equal configurations share profile and node, which go when the
// last VSI leaves. Replay reads the nodes to build the profiles again.
constexpr u32 kRssHdrs =
    OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_IPV6 | OZUK_FLOW_HDR_TCP | OZUK_FLOW_HDR_UDP | OZUK_FLOW_HDR_SCTP;

bool HasVsi(const u32 *set, u16 vsi)
{
    // One bit per VSI handle in 32-bit words: handle 37 is bit 5 of word 1. The handle must be
    // below OZUK_MAX_VSI, which the public functions check with ozuk_is_vsi_valid first.
    return set[vsi / 32] & (1u << (vsi % 32));
}
bool ozuk_is_any_bit_set(const u32 *set)
{
    for (u32 i = 0; i < OZUK_MAX_VSI / 32; i++)
        if (set[i])
            return true;
    return false;
}

template <typename Visit> void EachNode(hw_100g *hw, Visit &&visit)
{
    // Calls the visitor for each node until it returns false. The next pointer is read before the
    // visit because visitors may free the node. The cast needs the list links to be the entry's
    // first member. A null next counts as an empty list.
    ozuk_list *head = &hw->rss_configs;
    for (ozuk_list *at = head->next; at && at != head;) {
        ozuk_list *next = at->next;
        if (!visit(reinterpret_cast<ozuk_rss_entry *>(at)))
            return;
        at = next;
    }
}

// Takes the VSI out of the profile's node; a node left without VSIs goes.
void ozuk_rem_rss_list(hw_100g *hw, u16 vsi, const ozuk_flow_profile *prof)
{
    const ozuk_flow_segment &last = prof->segs[prof->segs_cnt - 1];
    EachNode(hw, [&](ozuk_rss_entry *e) {
        // Fields and headers together are the key. Adding looks the key up before making a node,
        // so the walk can stop at the first match; when the other form has already removed the
        // node, nothing happens.
        if (e->hashed_flds != last.match || e->packet_hdr != last.hdrs)
            return true;
        e->vsis[vsi / 32] &= ~(1u << (vsi % 32));
        if (!ozuk_is_any_bit_set(e->vsis)) {
            ozuk_list_del(&e->list);
            ozuk_free(hw, e);
        }
        return false;
    });
}

s32 ozuk_add_rss_list(hw_100g *hw, u16 vsi, const ozuk_flow_profile *prof)
{
    const ozuk_flow_segment &last = prof->segs[prof->segs_cnt - 1];
    ozuk_rss_entry *found = nullptr;
    EachNode(hw, [&](ozuk_rss_entry *e) {
        if (e->hashed_flds == last.match && e->packet_hdr == last.hdrs)
            found = e;
        return !found;
    });
    if (!found) {
        found = static_cast<ozuk_rss_entry *>(ozuk_calloc(hw, 1, sizeof(ozuk_rss_entry)));
        if (!found)
            return OZUK_ERR_NO_MEMORY;
        found->hashed_flds = last.match;
        found->packet_hdr = last.hdrs;
        ozuk_list_add(&found->list, &hw->rss_configs);
    }
    // Setting the bit again is harmless, which matters because the second form arrives here with
    // the same key as the first.
    found->vsis[vsi / 32] |= 1u << (vsi % 32);
    return OZUK_SUCCESS;
}

// The segments of one form: zeroed, the last one from the configuration.
s32 Segments(ozuk_flow_segment *segs, u8 segs_cnt, u64 hashed, u32 addl)
{
    if (segs_cnt < 1 || segs_cnt > OZUK_FLOW_SEG_MAX)
        return OZUK_ERR_PARAM;
    // With two segments, segs[0] stays empty and segs[1] carries the fields and headers; with one,
    // segs[0] carries them.
    for (u8 i = 0; i < OZUK_FLOW_SEG_MAX; i++)
        segs[i] = ozuk_flow_segment{};
    return ozuk_flow_set_rss_seg_info(&segs[segs_cnt - 1], hashed, addl);
}

// Removes the VSI from a profile; the profile goes when no VSI is left.
s32 Leave(hw_100g *hw, u16 vsi, ozuk_flow_profile *prof)
{
    // The order matters: the node is touched only after the VSI has left the profile, and it is
    // found through prof->segs, so it must be handled before ozuk_flow_rem_prof takes the profile
    // away.
    s32 status = ozuk_flow_disassoc_prof(hw, OZUK_RSS_BLOCK, prof, vsi);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_rem_rss_list(hw, vsi, prof);
    if (!ozuk_is_any_bit_set(prof->vsis))
        status = ozuk_flow_rem_prof(hw, OZUK_RSS_BLOCK, prof->id);
    return status;
}

s32 ozuk_add_rss_cfg_sync(hw_100g *hw, u16 vsi, u64 hashed, u32 addl, u8 segs_cnt)
{
    ozuk_flow_segment segs[OZUK_FLOW_SEG_MAX];
    s32 status = Segments(segs, segs_cnt, hashed, addl);
    if (status != OZUK_SUCCESS)
        return status;
    // The VSI is already in a profile with this match, so adding the same configuration twice
    // succeeds without a change.
    if (ozuk_flow_find_prof_conds(hw, OZUK_RSS_BLOCK, OZUK_RSS_DIR, segs, segs_cnt, vsi,
                                  OZUK_FLOW_FIND_MATCH | OZUK_FLOW_FIND_VSI))
        return OZUK_SUCCESS;
    // An equal match was ruled out above, so a hit here is a profile with another match; the VSI
    // leaves it before it joins the new one.
    if (ozuk_flow_profile *old =
            ozuk_flow_find_prof_conds(hw, OZUK_RSS_BLOCK, OZUK_RSS_DIR, segs, segs_cnt, vsi, OZUK_FLOW_FIND_VSI)) {
        if ((status = Leave(hw, vsi, old)) != OZUK_SUCCESS)
            return status;
    }
    // Another VSI may already use the same configuration; this VSI then joins that profile instead
    // of making a second one.
    if (ozuk_flow_profile *same =
            ozuk_flow_find_prof_conds(hw, OZUK_RSS_BLOCK, OZUK_RSS_DIR, segs, segs_cnt, vsi, OZUK_FLOW_FIND_MATCH)) {
        status = ozuk_flow_assoc_prof(hw, OZUK_RSS_BLOCK, same, vsi);
        return status == OZUK_SUCCESS ? ozuk_add_rss_list(hw, vsi, same) : status;
    }
    const u64 id = ozuk_rss_prof_id(segs[segs_cnt - 1].match, segs[segs_cnt - 1].hdrs, segs_cnt);
    ozuk_flow_profile *prof = nullptr;
    status = ozuk_flow_add_prof(hw, OZUK_RSS_BLOCK, OZUK_RSS_DIR, id, segs, segs_cnt, nullptr, 0, &prof);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_flow_assoc_prof(hw, OZUK_RSS_BLOCK, prof, vsi);
    if (status != OZUK_SUCCESS) {
        // The new profile has no VSI yet, so it is taken back; otherwise it would stay behind
        // unused.
        ozuk_flow_rem_prof(hw, OZUK_RSS_BLOCK, id);
        return status;
    }
    return ozuk_add_rss_list(hw, vsi, prof);
}

s32 ozuk_rem_rss_cfg_sync(hw_100g *hw, u16 vsi, u64 hashed, u32 addl, u8 segs_cnt)
{
    ozuk_flow_segment segs[OZUK_FLOW_SEG_MAX];
    const s32 status = Segments(segs, segs_cnt, hashed, addl);
    if (status != OZUK_SUCCESS)
        return status;
    // The search leaves the VSI out, so it finds the shared profile; Leave then takes only this
    // VSI from it.
    ozuk_flow_profile *prof =
        ozuk_flow_find_prof_conds(hw, OZUK_RSS_BLOCK, OZUK_RSS_DIR, segs, segs_cnt, vsi, OZUK_FLOW_FIND_MATCH);
    return prof ? Leave(hw, vsi, prof) : OZUK_ERR_DOES_NOT_EXIST;
}

// Both forms in turn, the second only after the first succeeded.
template <typename Sync> s32 BothForms(hw_100g *hw, Sync &&sync)
{
    // One hold of the lock covers both forms, so no other holder sees a configuration with only
    // its first form handled. The sync functions themselves do not take the lock.
    ozuk_acquire_lock_zkt(&hw->rss_lock);
    s32 status = sync(1);
    if (status == OZUK_SUCCESS)
        status = sync(2);
    ozuk_release_lock_zkt(&hw->rss_lock);
    return status;
}

} // namespace

u64 ozuk_rss_prof_id(u64 hashed_flds, u32 hdrs, u8 segs_cnt)
{
    // Fields fill bits 0 to 31, headers bits 32 to 61, and bit 63 marks the two-segment form.
    // Fields 0x1800 with headers 0x4 give 0x400001800, or 0x8000000400001800 for two segments;
    // without the mark both forms would have the same ID.
    return (hashed_flds & 0xFFFFFFFFull) | (u64)(hdrs & 0x3FFFFFFFu) << 32 | (segs_cnt > 1 ? 1ull << 63 : 0);
}

s32 ozuk_flow_set_rss_seg_info(ozuk_flow_segment *seg, u64 hashed_flds, u32 addl_hdrs)
{
    if (!seg)
        return OZUK_ERR_PARAM;
    for (u32 fld = 0; fld < OZUK_FLOW_FIELD_COUNT; fld++) {
        if (hashed_flds & (1ull << fld))
            ozuk_flow_set_fld(seg, fld, 0xFFFF, 0xFFFF, 0xFFFF, false);
    }
    seg->hdrs |= addl_hdrs;
    // A header outside the supported set is a parameter error, while two headers of the same layer
    // are a configuration error.
    if (seg->hdrs & ~kRssHdrs)
        return OZUK_ERR_PARAM;
    // x & (x - 1) clears the lowest set bit, so what remains shows a second one: 6 & 5 is 4 and is
    // refused, 4 & 3 is 0 and passes. No header at all in a layer also passes.
    const u32 l3 = seg->hdrs & OZUK_FLOW_L3_MASK, l4 = seg->hdrs & OZUK_FLOW_L4_MASK;
    return (l3 & (l3 - 1)) || (l4 & (l4 - 1)) ? OZUK_ERR_CFG : OZUK_SUCCESS;
}

s32 ozuk_add_rss_cfg(hw_100g *hw, u16 vsi_handle, u64 hashed_flds, u32 addl_hdrs)
{
    if (!hw || !hashed_flds || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    return BothForms(hw, [&](u8 segs) { return ozuk_add_rss_cfg_sync(hw, vsi_handle, hashed_flds, addl_hdrs, segs); });
}

s32 ozuk_rem_rss_cfg(hw_100g *hw, u16 vsi_handle, u64 hashed_flds, u32 addl_hdrs)
{
    if (!hw || !hashed_flds || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    return BothForms(hw, [&](u8 segs) { return ozuk_rem_rss_cfg_sync(hw, vsi_handle, hashed_flds, addl_hdrs, segs); });
}

u64 ozuk_get_rss_cfg(hw_100g *hw, u16 vsi_handle, u32 hdrs)
{
    if (!hw || !hdrs || !ozuk_is_vsi_valid(hw, vsi_handle))
        return 0;
    // Zero can stand for nothing found because ozuk_add_rss_cfg refuses an empty field set. The
    // headers must be equal, not merely overlap, and the first node that fits ends the walk.
    u64 found = 0;
    ozuk_acquire_lock_zkt(&hw->rss_lock);
    EachNode(hw, [&](ozuk_rss_entry *e) {
        if (HasVsi(e->vsis, vsi_handle) && e->packet_hdr == hdrs)
            found = e->hashed_flds;
        return !found;
    });
    ozuk_release_lock_zkt(&hw->rss_lock);
    return found;
}

s32 ozuk_replay_rss_cfg(hw_100g *hw, u16 vsi_handle)
{
    if (!hw || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    s32 status = OZUK_SUCCESS;
    ozuk_acquire_lock_zkt(&hw->rss_lock);
    EachNode(hw, [&](ozuk_rss_entry *e) {
        if (!HasVsi(e->vsis, vsi_handle))
            return true;
        // The sync form is called directly because rss_lock is already held here. The first
        // failure ends both this loop and the walk, and its status is returned.
        for (u8 segs = 1; segs <= OZUK_FLOW_SEG_MAX && status == OZUK_SUCCESS; segs++)
            status = ozuk_add_rss_cfg_sync(hw, vsi_handle, e->hashed_flds, e->packet_hdr, segs);
        return status == OZUK_SUCCESS;
    });
    ozuk_release_lock_zkt(&hw->rss_lock);
    return status;
}

s32 ozuk_rem_vsi_rss_cfg(hw_100g *hw, u16 vsi_handle)
{
    // The profile list and its lock are used only once the block's list has been initialised.
    if (!hw || !ozuk_is_vsi_valid(hw, vsi_handle) || !hw->blk[OZUK_RSS_BLOCK].is_list_init)
        return OZUK_ERR_PARAM;
    ozuk_block_tables &b = hw->blk[OZUK_RSS_BLOCK];
    s32 status = OZUK_SUCCESS;
    // This works on the profiles under their own lock and leaves rss_configs alone, so
    // ozuk_replay_rss_cfg can still bring the configurations back; ozuk_rem_vsi_rss_list is what
    // forgets them.
    ozuk_acquire_lock_zkt(&b.flow_profile_lock);
    for (ozuk_list *at = b.flow_profiles.next; at != &b.flow_profiles && status == OZUK_SUCCESS;) {
        // Read before the profile may be removed below.
        ozuk_list *next = at->next;
        auto *prof = reinterpret_cast<ozuk_flow_profile *>(at);
        if (ozuk_flow_vsi_associated(prof, vsi_handle)) {
            status = ozuk_flow_disassoc_prof(hw, OZUK_RSS_BLOCK, prof, vsi_handle);
            if (status == OZUK_SUCCESS && !ozuk_is_any_bit_set(prof->vsis))
                status = ozuk_flow_rem_prof(hw, OZUK_RSS_BLOCK, prof->id);
        }
        at = next;
    }
    ozuk_release_lock_zkt(&b.flow_profile_lock);
    return status;
}

void ozuk_rem_vsi_rss_list(hw_100g *hw, u16 vsi_handle)
{
    if (!hw || !ozuk_is_vsi_valid(hw, vsi_handle))
        return;
    ozuk_acquire_lock_zkt(&hw->rss_lock);
    EachNode(hw, [&](ozuk_rss_entry *e) {
        // The bit is cleared in every node, and the walk goes on to the end since a VSI may be in
        // several. No profile is changed here.
        e->vsis[vsi_handle / 32] &= ~(1u << (vsi_handle % 32));
        if (!ozuk_is_any_bit_set(e->vsis)) {
            ozuk_list_del(&e->list);
            ozuk_free(hw, e);
        }
        return true;
    });
    ozuk_release_lock_zkt(&hw->rss_lock);
}

s32 ozuk_add_avf_rss_cfg(hw_100g *hw, u16 vsi_handle, u64 hash_types)
{
    constexpr u64 kIpv4Bits = 0xFFull << 29, kIpv6Bits = 0xFFull << 39; // bits 29-36 and 39-46
    // One configuration to add: the hash type bits it covers and the fields it hashes. The first
    // four entries are for IPv4, the last four for IPv6, and within each half the first match
    // wins.
    struct Group {
        u64 bits;
        u64 fields;
    };
    static const Group kGroups[] = {
        {3ull << 35, 0x1800},   {3ull << 32, 0x19800},  {7ull << 29, 0x61800},  {1ull << 34, 0x181800},
        {3ull << 45, 0x6000},   {3ull << 42, 0x1E000},  {7ull << 39, 0x66000},  {1ull << 44, 0x186000},
    };
    if (!hw || !hash_types || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    // An unknown bit refuses the whole request before anything is configured.
    if (hash_types & ~(kIpv4Bits | kIpv6Bits))
        return OZUK_ERR_CFG;
    // Any IPv4 type also brings in the group of bits 35 and 36, whose fields 0x1800 are part of
    // every other IPv4 entry. The IPv6 half does the same with bits 45 and 46 and fields 0x6000.
    if (hash_types & kIpv4Bits)
        hash_types |= 3ull << 35;
    if (hash_types & kIpv6Bits)
        hash_types |= 3ull << 45;
    // Each pass clears one group's bits, so the loop ends, and two bits of one group make one
    // configuration. Bit 33 alone becomes bits 33, 35 and 36: the first pass adds 0x1800, the
    // second 0x19800.
    while (hash_types) {
        const size_t first = (hash_types & kIpv4Bits) ? 0 : 4;
        const Group *group = nullptr;
        for (size_t i = first; i < first + 4 && !group; i++)
            if (hash_types & kGroups[i].bits)
                group = &kGroups[i];
        if (!group)
            break;
        hash_types &= ~group->bits;
        const s32 status = ozuk_add_rss_cfg(hw, vsi_handle, group->fields, 0);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return OZUK_SUCCESS;
}
