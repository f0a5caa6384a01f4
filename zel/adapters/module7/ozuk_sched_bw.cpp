// Bandwidth limits and weights of scheduler nodes: the encoding of a rate
// into a rate-limit profile, the per-layer profile lists with their
// references, profile IDs and weights written into elements (EIR and shared
// limits kept exclusive), limits set and returned to the default, the TC
// node's limits and weights, and the saved-bandwidth records.
#include <stddef.h>
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

constexpr u32 kOzukSchedBwDbg = OZUK_SCHED_DBG;
constexpr u32 kMinRate = 500, kMaxRate = 100000000;
constexpr u16 kNoProfile = 0xFFFF;
// Stride of the records in hw->layer_props; LayerAllows reads bytes 12 to 17 of a record.
constexpr u32 kLayerPropBytes = 32;

// The codes match the low two bits of a profile's flags, which ProfileFor and
// ozuk_sched_rm_rl_profile compare. Every kind other than min and max gives 2, so unknown kinds
// have to be rejected before this is called.
u8 TypeCode(u8 kind)
{
    return kind == OZUK_MIN_BW ? 0 : kind == OZUK_MAX_BW ? 1 : 2;
}

// Whether the layer's record allows profiles of the kind.
bool LayerAllows(const hw_100g *hw, u8 layer, u8 kind)
{
    if (!hw->layer_props || layer >= hw->layer_count)
        return false;
    const u8 *record = static_cast<const u8 *>(hw->layer_props) + layer * kLayerPropBytes;
    // Each kind has a 16-bit little-endian value in the record, at byte 12 for min, 14 for max and
    // 16 for shared. Zero means the layer takes no profile of that kind.
    const unsigned at = kind == OZUK_MIN_BW ? 12 : kind == OZUK_MAX_BW ? 14 : 16;
    return (record[at] | record[at + 1] << 8) != 0;
}

// The node's profile ID of a kind, 0xFFFF when it has no section for it.
u16 CurrentId(const ozuk_sched_node *node, u8 kind)
{
    // The section bit decides, not the ID: an ID of 0 with its bit set is the default profile and
    // differs from 0xFFFF, which means no section.
    const ozuk_sched_element &e = node->info;
    if (kind == OZUK_MIN_BW && (e.valid_sections & 0x2))
        return e.cir_id;
    if (kind == OZUK_MAX_BW && (e.valid_sections & 0x4))
        return e.eir_id;
    if (kind == OZUK_SHARED_BW && (e.valid_sections & 0x8))
        return e.srl_id;
    return kNoProfile;
}

// The profile of the type and rate on the layer, made when there is none.
ozuk_rl_profile_entry *ProfileFor(port_info_100g *pi, u8 layer, u8 type_code, u32 bw)
{
    hw_100g *hw = pi->hw;
    ozuk_list *head = &pi->rl_profiles[layer];
    // Nodes with the same type and rate on a layer share one entry. It is returned without a new
    // reference: the caller raises prof_refs once the element has taken the ID, so a fresh entry
    // whose update failed stays at zero and the next ozuk_sched_rm_unused_rl_prof can delete it.
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_rl_profile_entry *entry = ozuk_rl_entry_of(at);
        if ((entry->profile.flags & 3) == type_code && entry->bw == bw)
            return entry;
    }
    ozuk_rl_profile_entry *entry =
        static_cast<ozuk_rl_profile_entry *>(ozuk_calloc(hw, 1, sizeof(ozuk_rl_profile_entry)));
    if (!entry)
        return nullptr;
    ozuk_rl_profile &p = entry->profile;
    if (!ozuk_sched_encode_rate(bw, &p.rl_encode, &p.rl_multiply, &p.wake_up_calc)) {
        ozuk_free(hw, entry);
        return nullptr;
    }
    // Levels count from 1 and layers from 0, so layer 4 is sent as level 5.
    p.level = (u8)(layer + 1);
    p.flags = type_code;
    p.max_burst_size = hw->burst_size;
    u16 added = 0;
    // The profile ID that nodes get is read from this same buffer after the call. The entry is
    // linked only when both the status and the count confirm the add, so the list never holds a
    // profile that the firmware refused.
    const s32 status = ozuk_aq_add_rl_profile(hw, 1, &p, sizeof(p), &added, nullptr);
    if (status != OZUK_SUCCESS || added != 1) {
        ozuk_free(hw, entry);
        return nullptr;
    }
    entry->bw = bw;
    ozuk_list_add(&entry->list_entry, head);
    return entry;
}

} // namespace

// Takes bw in units of 1000 bits per second, since bw * 125 is used as bytes per second. The three
// outputs are written only on success; a rate outside 500 to 100000000 returns false and leaves
// them alone.
bool ozuk_sched_encode_rate(u32 bw, u16 *rl_encode, u16 *rl_multiply, u16 *wake_up)
{
    if (bw < kMinRate || bw > kMaxRate)
        return false;
    int chosen = -1;
    u64 multiplier = 0;
    for (int i = 0; i < 64 && chosen < 0; i++) {
        // The time slot doubles with each step. The bound of 59 keeps 32 << i inside 64 bits: at i
        // = 59 the shift would give zero and the division would fault.
        const u64 ts_rate = i < 59 ? OZUK_SCHED_CLOCK_HZ / (32ull << i) : 0;
        if (!ts_rate)
            continue;
        // Bytes per time slot, scaled by 10000 and then rounded to the nearest integer. The first
        // slot length that gives more than 128 wins. With a 446000000 Hz clock and bw 1000000, i =
        // 3 gives 72 and i = 4 gives 143, so the encode is 4 and the multiplier 143.
        u64 m = (u64)bw * 1250000ull / ts_rate;
        m = (m + 5000) / 10000;
        if (m > 128) {
            chosen = i;
            multiplier = m;
        }
    }
    if (chosen < 0)
        return false;
    const u64 bytes = (u64)bw * 125;
    const u64 w = OZUK_SCHED_CLOCK_HZ / bytes;
    u16 value;
    // Bit 15 marks a value that is a whole number of clocks. With a 446000000 Hz clock, bw 500 is
    // 62500 bytes per second, w is 7136 and the value 0x9BE0.
    if (w > 63) {
        value = (u16)(0x8000 | w);
    } else {
        // Smaller values carry 6 integer bits and 9 fraction bits. The literal is 446000000 *
        // 10000 and has to agree with OZUK_SCHED_CLOCK_HZ, from which w comes. For bw 1000000, w
        // is 3 and the fraction 5680, raised to 5681, which scales to 290, so the value is 3 << 9
        // | 290 = 1826.
        u64 fraction = 4460000000000ull / bytes - w * 10000;
        if (fraction >= 5001)
            fraction++;
        value = (u16)(w << 9 | (((fraction << 9) / 10000) & 0x1FF));
    }
    *rl_encode = (u16)chosen;
    *rl_multiply = (u16)multiplier;
    *wake_up = value;
    return true;
}

// Min and max limits must sit on the node's own layer. A shared limit may move by one: the own
// layer is tried first, then the one below it in the tree (layer + 1), then the one above. The
// result 0xFF means no layer fits, which callers detect by comparing with layer_count.
u8 ozuk_sched_get_rl_prof_layer(port_info_100g *pi, u8 kind, u8 layer)
{
    const hw_100g *hw = pi->hw;
    if (layer >= hw->layer_count)
        return 0xFF;
    if (kind == OZUK_MIN_BW || kind == OZUK_MAX_BW)
        return LayerAllows(hw, layer, kind) ? layer : 0xFF;
    if (kind != OZUK_SHARED_BW)
        return 0xFF;
    if (LayerAllows(hw, layer, kind))
        return layer;
    if (layer + 1 < hw->layer_count && LayerAllows(hw, (u8)(layer + 1), kind))
        return (u8)(layer + 1);
    if (layer > 0 && LayerAllows(hw, (u8)(layer - 1), kind))
        return (u8)(layer - 1);
    return 0xFF;
}

s32 ozuk_sched_cfg_node_bw_lmt(hw_100g *hw, ozuk_sched_node *node, u8 kind, u16 profile_id)
{
    // Edits are made on a copy, so a refused combination returns with node->info unchanged and
    // nothing sent.
    ozuk_sched_element e = node->info;
    switch (kind) {
    case OZUK_MIN_BW:
        e.valid_sections |= 0x2;
        e.cir_id = profile_id;
        break;
    case OZUK_MAX_BW:
        if (e.valid_sections & 0x8)
            return OZUK_ERR_CFG;
        e.valid_sections |= 0x4;
        e.eir_id = profile_id;
        break;
    case OZUK_SHARED_BW:
        // 0xFFFF removes the shared limit and puts the EIR section back with the default profile
        // 0. Sections 0x0B (generic, CIR, shared) become 0x07.
        if (profile_id == kNoProfile) {
            e.valid_sections = (u8)((e.valid_sections & ~0xC) | 0x4);
            e.srl_id = 0;
            e.eir_id = 0;
        } else {
            // EIR and shared limits exclude each other. An EIR section on profile 0 gives way
            // silently, but one with another ID has to be returned to the default first.
            if ((e.valid_sections & 0x4) && e.eir_id != 0)
                return OZUK_ERR_CFG;
            e.valid_sections = (u8)((e.valid_sections & ~0xC) | 0x8);
            e.srl_id = profile_id;
        }
        break;
    default:
        return OZUK_ERR_PARAM;
    }
    return ozuk_sched_update_elem(hw, node, &e);
}

// Weights exist for the CIR and EIR sections only, so a shared kind is refused. The profile ID
// already in the section is kept.
s32 ozuk_sched_cfg_node_bw_alloc(hw_100g *hw, ozuk_sched_node *node, u8 kind, u8 weight)
{
    ozuk_sched_element e = node->info;
    if (kind == OZUK_MIN_BW) {
        e.valid_sections |= 0x2;
        e.cir_weight = weight;
    } else if (kind == OZUK_MAX_BW) {
        e.valid_sections |= 0x4;
        e.eir_weight = weight;
    } else {
        return OZUK_ERR_PARAM;
    }
    return ozuk_sched_update_elem(hw, node, &e);
}

s32 ozuk_sched_del_rl_profile(hw_100g *hw, ozuk_rl_profile_entry *entry)
{
    // The reference check protects elements that still name the profile. After success the entry
    // is freed and the caller must not touch it again.
    if (entry->prof_refs)
        return OZUK_ERR_IN_USE;
    u16 removed = 0;
    const s32 status =
        ozuk_aq_remove_rl_profile(hw, 1, &entry->profile, sizeof(entry->profile), &removed, nullptr);
    if (status != OZUK_SUCCESS || removed != 1)
        return OZUK_ERR_CFG;
    // Unlinking waits for the firmware's confirmation; after a failed removal the entry stays
    // listed and can still be found.
    ozuk_list_del(&entry->list_entry);
    ozuk_free(hw, entry);
    return OZUK_SUCCESS;
}

void ozuk_sched_rm_unused_rl_prof(port_info_100g *pi)
{
    for (u32 layer = 0; layer < pi->hw->layer_count && layer < OZUK_SCHED_LAYERS; layer++) {
        ozuk_list *head = &pi->rl_profiles[layer];
        for (ozuk_list *at = head->next; at && at != head;) {
            // The next link is read first because a successful delete frees the entry that holds
            // it. Entries in use are refused by the delete and stay.
            ozuk_list *next = at->next;
            ozuk_rl_profile_entry *entry = ozuk_rl_entry_of(at);
            if (ozuk_sched_del_rl_profile(pi->hw, entry) == OZUK_SUCCESS)
                ozuk_debug(pi->hw, kOzukSchedBwDbg, "Removed rl profile\n");
            at = next;
        }
    }
}

s32 ozuk_sched_rm_rl_profile(port_info_100g *pi, u8 layer, u8 type_code, u16 profile_id)
{
    if (layer >= OZUK_SCHED_LAYERS)
        return OZUK_ERR_PARAM;
    ozuk_list *head = &pi->rl_profiles[layer];
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_rl_profile_entry *entry = ozuk_rl_entry_of(at);
        if ((entry->profile.flags & 3) != type_code || entry->profile.profile_id != profile_id)
            continue;
        // Gives up one reference and then tries the delete, which succeeds only for the last
        // holder. OZUK_ERR_IN_USE therefore means other nodes share the profile and counts as
        // success, as does finding no matching entry.
        if (entry->prof_refs)
            entry->prof_refs--;
        const s32 status = ozuk_sched_del_rl_profile(pi->hw, entry);
        if (status == OZUK_SUCCESS || status == OZUK_ERR_IN_USE)
            return OZUK_SUCCESS;
        ozuk_debug(pi->hw, kOzukSchedBwDbg, "Remove rl profile failed\n");
        return status;
    }
    return OZUK_SUCCESS;
}

// The layer is that of the profile list, which for a shared limit was chosen by
// ozuk_sched_get_rl_prof_layer.
s32 ozuk_sched_set_node_bw_dflt(port_info_100g *pi, ozuk_sched_node *node, u8 kind, u8 layer)
{
    u16 id;
    if (kind == OZUK_MIN_BW || kind == OZUK_MAX_BW)
        id = 0;
    else if (kind == OZUK_SHARED_BW)
        id = kNoProfile;
    else
        return OZUK_ERR_PARAM;
    // The old ID is taken before the update, and its profile is released only after the element
    // has been moved to the default. The firmware is thus not asked to remove a profile that this
    // node still uses.
    const u16 old = CurrentId(node, kind);
    const s32 status = ozuk_sched_cfg_node_bw_lmt(pi->hw, node, kind, id);
    if (status != OZUK_SUCCESS)
        return status;
    if (old == 0 || old == kNoProfile)
        return OZUK_SUCCESS;
    return ozuk_sched_rm_rl_profile(pi, layer, TypeCode(kind), old);
}

// Changes the tree and the profile lists, so it runs under tree_lock, which its callers here hold.
// The steps are: sweep unused profiles, find the layer, clear the excluding limit, get a profile,
// update the element, then release the old profile.
s32 ozuk_sched_set_node_bw_lmt(port_info_100g *pi, ozuk_sched_node *node, u8 kind, u32 bw)
{
    if (!pi || !node)
        return OZUK_ERR_PARAM;
    ozuk_sched_rm_unused_rl_prof(pi);
    const u8 layer = ozuk_sched_get_rl_prof_layer(pi, kind, node->layer);
    if (layer >= pi->hw->layer_count)
        return OZUK_ERR_PARAM;
    s32 status = OZUK_SUCCESS;
    if (kind == OZUK_SHARED_BW) {
        // The limit goes on the node that lies on the profile layer. With a node on layer 5 and
        // shared profiles on layer 6 that is its first child, and with profiles on layer 4 its
        // parent. Callers check that this node has no siblings where that matters.
        if (layer > node->layer)
            node = node->num_children ? node->children[0] : nullptr;
        else if (layer < node->layer)
            node = node->parent;
        if (!node)
            return OZUK_ERR_CFG;
        if (bw == OZUK_BW_DEFAULT)
            return ozuk_sched_set_node_bw_dflt(pi, node, kind, layer);
        // EIR goes back to profile 0 first, because the shared case of ozuk_sched_cfg_node_bw_lmt
        // refuses an EIR section with another ID.
        status = ozuk_sched_set_node_bw_dflt(pi, node, OZUK_MAX_BW, layer);
    } else if (kind == OZUK_MAX_BW && (node->info.valid_sections & 0x8)) {
        // Returning the shared limit to its default clears bit 0x8, which would make the EIR
        // update fail.
        status = ozuk_sched_set_node_bw_dflt(pi, node, OZUK_SHARED_BW, layer);
    }
    if (status != OZUK_SUCCESS)
        return status;
    if (bw == OZUK_BW_DEFAULT)
        return ozuk_sched_set_node_bw_dflt(pi, node, kind, layer);
    // rl_profiles is indexed by layer in ProfileFor, and the check against layer_count alone does
    // not bound that index.
    if (layer >= OZUK_SCHED_LAYERS)
        return OZUK_ERR_PARAM;
    ozuk_rl_profile_entry *entry = ProfileFor(pi, layer, TypeCode(kind), bw);
    if (!entry)
        return OZUK_ERR_PARAM;
    const u16 old = CurrentId(node, kind);
    status = ozuk_sched_cfg_node_bw_lmt(pi->hw, node, kind, entry->profile.profile_id);
    if (status != OZUK_SUCCESS)
        return status;
    // The reference is taken only now, when the element has accepted the profile.
    entry->prof_refs++;
    if ((old == 0 && kind != OZUK_SHARED_BW) || old == entry->profile.profile_id || old == kNoProfile)
        return OZUK_SUCCESS;
    return ozuk_sched_rm_rl_profile(pi, layer, TypeCode(kind), old);
}

// OZUK_BW_DEFAULT is the value that clears: the kind bit goes and the rate becomes 0. Any other
// rate sets both.
void ozuk_set_clear_cir_bw(ozuk_bw_saved *saved, u32 bw)
{
    const bool clear = bw == OZUK_BW_DEFAULT;
    saved->bw_kinds = clear ? saved->bw_kinds & ~OZUK_BW_KIND_CIR : saved->bw_kinds | OZUK_BW_KIND_CIR;
    saved->cir = clear ? 0 : bw;
}

void ozuk_set_clear_eir_bw(ozuk_bw_saved *saved, u32 bw)
{
    if (bw == OZUK_BW_DEFAULT) {
        saved->bw_kinds &= ~OZUK_BW_KIND_EIR;
        saved->eir = 0;
        return;
    }
    // The record follows the same exclusion as the element: saving an EIR rate drops a saved
    // shared rate, and ozuk_set_clear_shared_bw does the reverse. Clearing one kind leaves the
    // other as it was.
    saved->bw_kinds = (saved->bw_kinds & ~OZUK_BW_KIND_SHARED) | OZUK_BW_KIND_EIR;
    saved->srl = 0;
    saved->eir = bw;
}

void ozuk_set_clear_shared_bw(ozuk_bw_saved *saved, u32 bw)
{
    if (bw == OZUK_BW_DEFAULT) {
        saved->bw_kinds &= ~OZUK_BW_KIND_SHARED;
        saved->srl = 0;
        return;
    }
    saved->bw_kinds = (saved->bw_kinds & ~OZUK_BW_KIND_EIR) | OZUK_BW_KIND_SHARED;
    saved->eir = 0;
    saved->srl = bw;
}

// A weight of 0 means none is saved, so it clears the bit.
void ozuk_set_clear_cir_bw_alloc(ozuk_bw_saved *saved, u16 weight)
{
    saved->cir_weight = weight;
    saved->bw_kinds = weight ? saved->bw_kinds | OZUK_BW_KIND_CIR_WT : saved->bw_kinds & ~OZUK_BW_KIND_CIR_WT;
}

void ozuk_set_clear_eir_bw_alloc(ozuk_bw_saved *saved, u16 weight)
{
    saved->eir_weight = weight;
    saved->bw_kinds = weight ? saved->bw_kinds | OZUK_BW_KIND_EIR_WT : saved->bw_kinds & ~OZUK_BW_KIND_EIR_WT;
}

// The TC node's limit, saved in the port's record for the TC.
static s32 ozuk_sched_set_tc_node_bw_lmt(port_info_100g *pi, u8 tc, u8 kind, u32 bw)
{
    if (!pi || tc >= OZUK_SCHED_TCS)
        return OZUK_ERR_PARAM;
    // One hold of the lock covers the lookup, the change and the save, so the record and the node
    // change together. The record is written only after the node's limit was set.
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
    s32 status = tc_node ? ozuk_sched_set_node_bw_lmt(pi, tc_node, kind, bw) : OZUK_ERR_PARAM;
    if (status == OZUK_SUCCESS) {
        ozuk_bw_saved *saved = &pi->tc_bw_saved[tc];
        if (kind == OZUK_MIN_BW)
            ozuk_set_clear_cir_bw(saved, bw);
        else if (kind == OZUK_MAX_BW)
            ozuk_set_clear_eir_bw(saved, bw);
        else if (kind == OZUK_SHARED_BW)
            ozuk_set_clear_shared_bw(saved, bw);
        else
            status = OZUK_ERR_PARAM;
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_tc_node_bw_lmt(port_info_100g *pi, u8 tc, u8 kind, u32 bw)
{
    return ozuk_sched_set_tc_node_bw_lmt(pi, tc, kind, bw);
}

s32 ozuk_cfg_tc_node_bw_dflt_lmt(port_info_100g *pi, u8 tc, u8 kind)
{
    // The default also passes through the save step, where it clears the TC's saved rate.
    return ozuk_sched_set_tc_node_bw_lmt(pi, tc, kind, OZUK_BW_DEFAULT);
}

s32 ozuk_cfg_tc_node_bw_alloc(port_info_100g *pi, u8 tc, u8 kind, u8 weight)
{
    if (!pi || tc >= OZUK_SCHED_TCS)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
    s32 status = tc_node ? ozuk_sched_cfg_node_bw_alloc(pi->hw, tc_node, kind, weight) : OZUK_ERR_PARAM;
    if (status == OZUK_SUCCESS) {
        // ozuk_sched_cfg_node_bw_alloc accepts only the min and max kinds, so after success the
        // other branch can only be max.
        if (kind == OZUK_MIN_BW)
            ozuk_set_clear_cir_bw_alloc(&pi->tc_bw_saved[tc], weight);
        else
            ozuk_set_clear_eir_bw_alloc(&pi->tc_bw_saved[tc], weight);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
