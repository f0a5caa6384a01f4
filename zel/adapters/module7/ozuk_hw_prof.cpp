// Hardware profile records of the classification blocks: adding a cookie's
// profile (sharing an identical extraction sequence), finding it, removing
// it from every VSI group, and the update buffer built from a change list.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_ddp_pkg.h"
#include "ozuk_ddp_update.h"
#include "ozuk_flex_tables.h"
#include "ozuk_hw_prof.h"
#include "ozuk_tcam_key.h"

namespace {

constexpr u16 kProfileResourceBase = 72;

void OzukHwProfPut16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

ozuk_hw_profile *OzukHwProfFind(hw_100g *hw, u8 blk, u64 cookie)
{
    ozuk_list *head = &hw->blk[blk].hw_profiles;
    for (ozuk_list *at = head->next; at && at != head; at = at->next) {
        auto *record = reinterpret_cast<ozuk_hw_profile *>(at);
        if (record->cookie == cookie)
            return record;
    }
    return nullptr;
}

bool OzukHwProfUsable(hw_100g *hw, u8 blk)
{
    return hw && blk < OZUK_BLOCKS && hw->blk[blk].is_list_init && hw->blk[blk].es;
}

bool VsigHasCookie(hw_100g *hw, u8 blk, u16 idx, u64 cookie)
{
    ozuk_list *head = &static_cast<ozuk_vsig_slot *>(hw->blk[blk].vsig_slots)[idx].prop_lst;
    for (ozuk_list *at = head->next; at && at != head; at = at->next) {
        if (reinterpret_cast<ozuk_vsig_profile *>(at)->cookie == cookie)
            return true;
    }
    return false;
}

// Appends one section to the update buffer; false when it does not fit.
template <typename Fill> bool AddSection(ozuk_update_buf *bld, u32 sid, u16 size, Fill &&fill)
{
    u8 *section = static_cast<u8 *>(ozuk_pkg_buf_alloc_section(bld, sid, size));
    if (!section)
        return false;
    OzukHwProfPut16(section, 1);
    fill(section);
    return true;
}

} // namespace

s32 ozuk_add_prof(hw_100g *hw, u8 blk, u64 cookie, const u8 *ptypes, const u32 *es)
{
    if (!OzukHwProfUsable(hw, blk) || !ptypes || !es)
        return OZUK_ERR_PARAM;
    ozuk_block_tables &b = hw->blk[blk];
    ozuk_acquire_lock_zkt(&b.prof_map_lock);
    const size_t bytes = (size_t)b.es_fvw * sizeof(u32);
    u16 prof_id = 0;
    bool found = false;
    for (u16 id = 0; id < b.es_count && !found; id++) {
        if (!memcmp(b.es + (size_t)id * b.es_fvw, es, bytes)) {
            prof_id = id;
            found = true;
        }
    }
    if (!found) {
        const s32 status = ozuk_alloc_hw_res(hw, (u16)(kProfileResourceBase + 8 * blk), 1, false, &prof_id);
        if (status != OZUK_SUCCESS || prof_id >= b.es_count) {
            ozuk_release_lock_zkt(&b.prof_map_lock);
            return status != OZUK_SUCCESS ? status : OZUK_ERR_CFG;
        }
        ozuk_write_es(hw, blk, (u8)prof_id, es);
    }
    auto *record = static_cast<ozuk_hw_profile *>(ozuk_calloc(hw, 1, sizeof(ozuk_hw_profile)));
    if (!record) {
        ozuk_release_lock_zkt(&b.prof_map_lock);
        return OZUK_ERR_NO_MEMORY;
    }
    b.es_refs[prof_id]++;
    record->cookie = cookie;
    record->prof_id = (u8)prof_id;
    const auto *slots = static_cast<const ozuk_ptype_slot *>(b.ptype_slots);
    for (u32 byte = 0; byte < OZUK_PTYPE_SET_BYTES && record->ptg_cnt < OZUK_MAX_PTG_PER_PROFILE; byte++) {
        for (u32 bit = 0; bit < 8 && ptypes[byte] && record->ptg_cnt < OZUK_MAX_PTG_PER_PROFILE; bit++) {
            const u32 ptype = byte * 8 + bit;
            if (!(ptypes[byte] & (1u << bit)) || ptype >= b.xlt1_count)
                continue;
            const u8 ptg = slots[ptype].ptg;
            if (!memchr(record->ptg, ptg, record->ptg_cnt))
                record->ptg[record->ptg_cnt++] = ptg;
        }
    }
    ozuk_list_add(&record->list, &b.hw_profiles);
    ozuk_release_lock_zkt(&b.prof_map_lock);
    return OZUK_SUCCESS;
}

ozuk_hw_profile *ozuk_search_prof_id(hw_100g *hw, u8 blk, u64 cookie)
{
    if (!OzukHwProfUsable(hw, blk))
        return nullptr;
    ozuk_acquire_lock_zkt(&hw->blk[blk].prof_map_lock);
    ozuk_hw_profile *record = OzukHwProfFind(hw, blk, cookie);
    ozuk_release_lock_zkt(&hw->blk[blk].prof_map_lock);
    return record;
}

ozuk_hw_profile *ozuk_get_prof_context(hw_100g *hw, u8 blk, u64 cookie, uintptr_t *context)
{
    ozuk_hw_profile *record = ozuk_search_prof_id(hw, blk, cookie);
    if (record && context)
        *context = record->context;
    return record;
}

ozuk_hw_profile *ozuk_set_prof_context(hw_100g *hw, u8 blk, u64 cookie, uintptr_t context)
{
    ozuk_hw_profile *record = ozuk_search_prof_id(hw, blk, cookie);
    if (record)
        record->context = context;
    return record;
}

s32 ozuk_flow_get_hw_prof(hw_100g *hw, u8 blk, u64 cookie, u8 *prof_id)
{
    ozuk_hw_profile *record = ozuk_search_prof_id(hw, blk, cookie);
    if (!record || !prof_id)
        return OZUK_ERR_DOES_NOT_EXIST;
    *prof_id = record->prof_id;
    return OZUK_SUCCESS;
}

s32 ozuk_rem_prof(hw_100g *hw, u8 blk, u64 cookie)
{
    if (!OzukHwProfUsable(hw, blk))
        return OZUK_ERR_PARAM;
    ozuk_block_tables &b = hw->blk[blk];
    ozuk_acquire_lock_zkt(&b.prof_map_lock);
    ozuk_hw_profile *record = OzukHwProfFind(hw, blk, cookie);
    if (!record) {
        ozuk_release_lock_zkt(&b.prof_map_lock);
        return OZUK_ERR_DOES_NOT_EXIST;
    }
    ozuk_list changes;
    ozuk_list_init_head(&changes);
    s32 status = OZUK_SUCCESS;
    const auto *vsigs = static_cast<const ozuk_vsig_slot *>(b.vsig_slots);
    for (u16 idx = 1; idx < OZUK_MAX_VSIGS && status == OZUK_SUCCESS; idx++) {
        if (!vsigs[idx].in_use)
            continue;
        if (VsigHasCookie(hw, blk, idx, cookie))
            status = ozuk_rem_prof_id_vsig(hw, blk, idx, cookie, &changes);
        else
            ozuk_debug(hw, OZUK_DEBUG_MASK, "Characteristic list for VSI group %d not found.\n", idx);
    }
    if (status == OZUK_SUCCESS)
        status = ozuk_upd_prof_hw(hw, blk, &changes);
    ozuk_free_list_nodes(hw, &changes);
    if (status == OZUK_SUCCESS) {
        u16 prof_id = record->prof_id;
        if (b.es_refs[prof_id] && !--b.es_refs[prof_id]) {
            ozuk_write_es(hw, blk, (u8)prof_id, nullptr);
            ozuk_free_hw_res(hw, (u16)(kProfileResourceBase + 8 * blk), 1, &prof_id);
        }
        ozuk_list_del(&record->list);
        ozuk_free(hw, record);
    }
    ozuk_release_lock_zkt(&b.prof_map_lock);
    return status;
}

void ozuk_free_prof_map(hw_100g *hw, u8 blk)
{
    if (!hw || blk >= OZUK_BLOCKS)
        return;
    ozuk_acquire_lock_zkt(&hw->blk[blk].prof_map_lock);
    ozuk_free_list_nodes(hw, &hw->blk[blk].hw_profiles);
    ozuk_release_lock_zkt(&hw->blk[blk].prof_map_lock);
}

s32 ozuk_upd_prof_hw(hw_100g *hw, u8 blk, ozuk_list *changes)
{
    if (!OzukHwProfUsable(hw, blk) || !changes)
        return OZUK_ERR_PARAM;
    const ozuk_block_tables &b = hw->blk[blk];
    u32 es = 0, xlt1 = 0, tcam = 0, xlt2 = 0;
    auto each = [&](auto &&visit) {
        for (ozuk_list *at = changes->next; at != changes; at = at->next)
            if (!visit(*reinterpret_cast<ozuk_hw_change *>(at)))
                return false;
        return true;
    };
    each([&](const ozuk_hw_change &c) {
        es += c.kind == OZUK_CHG_PTG_ES && c.add_prof;
        xlt1 += c.kind == OZUK_CHG_PTG_ES && c.add_ptg;
        tcam += c.kind == OZUK_CHG_TCAM_ADD;
        xlt2 += c.kind >= OZUK_CHG_VSIG_ADD && c.kind <= OZUK_CHG_VSI_MOVE;
        return true;
    });
    const u32 total = es + xlt1 + tcam + xlt2;
    if (!total)
        return OZUK_SUCCESS;
    ozuk_update_buf *bld = ozuk_pkg_buf_alloc(hw);
    if (!bld)
        return OZUK_ERR_NO_MEMORY;
    if (ozuk_pkg_buf_reserve_section(bld, (u16)(total > 0xFFFF ? 0xFFFF : total)) != OZUK_SUCCESS) {
        ozuk_pkg_buf_free(hw, bld);
        return OZUK_ERR_CFG;
    }
    const auto *entries = reinterpret_cast<const ozuk_tcam_entry *>(b.tcam);
    const bool added =
        each([&](const ozuk_hw_change &c) {
            if (c.kind != OZUK_CHG_PTG_ES || !c.add_prof)
                return true;
            return AddSection(bld, b.es_sid, (u16)(b.es_fvw * 4 + 4), [&](u8 *s) {
                OzukHwProfPut16(s + 2, c.prof_id);
                memcpy(s + 4, b.es + (size_t)c.prof_id * b.es_fvw, (size_t)b.es_fvw * 4);
            });
        }) &&
        each([&](const ozuk_hw_change &c) {
            if (c.kind != OZUK_CHG_TCAM_ADD || !c.add_tcam_idx || c.tcam_idx >= b.tcam_count)
                return true;
            return AddSection(bld, b.tcam_sid, 15, [&](u8 *s) {
                OzukHwProfPut16(s + 2, c.tcam_idx);
                memcpy(s + 4, entries[c.tcam_idx].key, sizeof(entries[c.tcam_idx].key));
                s[14] = c.prof_id;
            });
        }) &&
        each([&](const ozuk_hw_change &c) {
            if (c.kind != OZUK_CHG_PTG_ES || !c.add_ptg)
                return true;
            return AddSection(bld, b.xlt1_sid, 5, [&](u8 *s) {
                OzukHwProfPut16(s + 2, c.ptype);
                s[4] = c.ptg;
            });
        }) &&
        each([&](const ozuk_hw_change &c) {
            if (c.kind < OZUK_CHG_VSIG_ADD || c.kind > OZUK_CHG_VSI_MOVE)
                return true;
            return AddSection(bld, b.xlt2_sid, 6, [&](u8 *s) {
                OzukHwProfPut16(s + 2, c.vsi);
                OzukHwProfPut16(s + 4, c.vsig);
            });
        });
    if (!added) {
        ozuk_pkg_buf_free(hw, bld);
        return OZUK_ERR_MAX_LIMIT;
    }
    const u16 sections = (u16)(bld->buf[0] | bld->buf[1] << 8);
    if (!sections || sections != total) {
        ozuk_pkg_buf_free(hw, bld);
        return OZUK_ERR_INVAL_SIZE;
    }
    const s32 status = ozuk_update_pkg(hw, bld->buf, 1);
    if (status == OZUK_ERR_AQ_ERROR)
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Unable to update HW profile.");
    ozuk_pkg_buf_free(hw, bld);
    return status;
}
