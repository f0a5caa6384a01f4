// Switch field-vector queries over the adopted package's type-16 sections
// and block 0's shadow extraction sequences.
#include "ozuk_sw_fv.h"

#include <string.h>

#include "ozuk_common.h"
#include "ozuk_ddp_pkg.h"
#include "ozuk_flex_tables.h"

namespace {

// Answers questions about switch profiles by scanning the field vectors of the adopted package.
// EachFieldVector drives the scan and gives each vector with its profile ID to a visitor, which
// collects a bitmap, a list of matches or the free words. ozuk_find_prot_off is the exception: it
// reads the shadow extraction sequences in hw->blk and needs no package.
constexpr u8 kProtUdpTunnel = 52, kProtGre = 64;
constexpr u16 kUdpTunnelOffset = 12;

// A field-vector word takes 4 bytes: the protocol in byte 0 and the offset, low byte first, in
// bytes 1 and 2. Offset bytes 34 12 (hex) read as 0x1234.
u8 WordProt(const u8 *fv, u32 w)
{
    return fv[4 * w];
}
u16 WordOffset(const u8 *fv, u32 w)
{
    return (u16)(fv[4 * w + 1] | fv[4 * w + 2] << 8);
}

// Visits every field vector of the adopted package with its profile ID.
template <typename Visit> void EachFieldVector(hw_100g *hw, Visit &&visit)
{
    ozuk_pkg_walk state = {};
    u32 prof_id = 0;
    u8 *seg = static_cast<u8 *>(hw->seg);
    // The first call passes the segment and the handler; later calls pass null for both and
    // continue from `state`. The visitor returns false to end the walk early.
    for (void *fv = ozuk_pkg_enum_entry(seg, &state, OZUK_SID_FV_SW, &prof_id, ozuk_sw_fv_handler); fv;
         fv = ozuk_pkg_enum_entry(nullptr, &state, OZUK_SID_FV_SW, &prof_id, nullptr)) {
        if (!visit(static_cast<u8 *>(fv), prof_id))
            return;
    }
}

// No bound is checked here; callers compare the profile ID with OZUK_MAX_SW_PROFILES first.
void SetBit(u8 *set, u32 bit)
{
    set[bit / 8] = (u8)(set[bit / 8] | 1u << (bit % 8));
}
bool HasBit(const u8 *set, u32 bit)
{
    return set[bit / 8] & (1u << (bit % 8));
}

} // namespace

void ozuk_get_sw_fv_bitmap(hw_100g *hw, u32 kind, u8 *set)
{
    if (!hw || !set)
        return;
    // This kind is answered without a package. The other kinds give an empty set when there is
    // none.
    if (kind == OZUK_PROF_KIND_ALL) {
        memset(set, 0xFF, OZUK_MAX_SW_PROFILES / 8);
        return;
    }
    memset(set, 0, OZUK_MAX_SW_PROFILES / 8);
    if (!hw->seg)
        return;
    EachFieldVector(hw, [&](const u8 *fv, u32 prof_id) {
        u32 found = OZUK_PROF_KIND_OTHER;
        // The first tunnel word decides the kind, so a vector with a UDP tunnel word ahead of a
        // GRE word counts as UDP. A vector with neither stays OZUK_PROF_KIND_OTHER.
        for (u32 w = 0; w < OZUK_FV_WORDS; w++) {
            if (WordProt(fv, w) == kProtUdpTunnel && WordOffset(fv, w) == kUdpTunnelOffset) {
                found = OZUK_PROF_KIND_TUN_UDP;
                break;
            }
            if (WordProt(fv, w) == kProtGre) {
                found = OZUK_PROF_KIND_TUN_GRE;
                break;
            }
        }
        // Kinds are single bits and can be combined: 0x6 collects both tunnel kinds.
        if ((kind & found) && prof_id < OZUK_MAX_SW_PROFILES)
            SetBit(set, prof_id);
        return true;
    });
}

s32 ozuk_get_sw_fv_list(hw_100g *hw, const u16 *prot_ids, u8 count, const u8 *allowed, ozuk_list *list)
{
    if (!hw || !count || !prot_ids || !allowed || !list || !hw->seg)
        return OZUK_ERR_PARAM;
    s32 status = OZUK_SUCCESS;
    EachFieldVector(hw, [&](u8 *fv, u32 prof_id) {
        // Returning true here passes over this profile and continues with the next.
        if (prof_id >= OZUK_MAX_SW_PROFILES || !HasBit(allowed, prof_id))
            return true;
        for (u8 i = 0; i < count; i++) {
            bool present = false;
            for (u32 w = 0; w < OZUK_FV_WORDS && !present; w++)
                present = WordProt(fv, w) == prot_ids[i];
            // One missing protocol rules the profile out; the vector has to hold them all, in
            // whatever order.
            if (!present)
                return true;
        }
        auto *node = static_cast<ozuk_profile_list_node *>(ozuk_calloc(hw, 1, sizeof(ozuk_profile_list_node)));
        if (!node) {
            status = OZUK_ERR_NO_MEMORY;
            return false;
        }
        node->prof_id = prof_id;
        // Points into the package copy, so the list must not be used after that copy is gone.
        node->fv = fv;
        ozuk_list_add(&node->list, list);
        return true;
    });
    if (status != OZUK_SUCCESS) {
        // Frees the whole list, including entries that were on it before this call.
        ozuk_free_list_nodes(hw, list);
        return status;
    }
    return ozuk_list_empty(list) ? OZUK_ERR_CFG : OZUK_SUCCESS;
}

void ozuk_init_prof_result_bm(hw_100g *hw)
{
    if (!hw || !hw->seg || !hw->switch_state)
        return;
    EachFieldVector(hw, [&](const u8 *fv, u32 prof_id) {
        if (prof_id >= OZUK_MAX_SW_PROFILES)
            return true;
        u64 &set = hw->switch_state->free_word_sets[prof_id];
        set = 0;
        // Starts at word 1, so word 0 is never reported as free. The shift below needs 64 bits
        // because w runs up to 47.
        for (u32 w = 1; w < OZUK_FV_WORDS; w++) {
            if (WordProt(fv, w) == OZUK_FV_FREE_PROT && WordOffset(fv, w) == OZUK_FV_FREE_OFF)
                set |= 1ull << w;
        }
        return true;
    });
}

s32 ozuk_find_prot_off(hw_100g *hw, u8 blk, u16 prof_id, u16 word, u8 *prot_id, u16 *offset)
{
    if (!hw || blk >= OZUK_BLOCKS || !hw->blk[blk].es || prof_id >= hw->blk[blk].es_count ||
        word >= hw->blk[blk].es_fvw || !prot_id || !offset)
        return OZUK_ERR_PARAM;
    // The table holds es_fvw words per profile, one profile after the other: with 48 words, word 2
    // of profile 3 is entry 146.
    const u8 *w = reinterpret_cast<const u8 *>(hw->blk[blk].es + (size_t)prof_id * hw->blk[blk].es_fvw + word);
    *prot_id = w[0];
    *offset = (u16)(w[1] | w[2] << 8);
    return OZUK_SUCCESS;
}
