// Filter replay from the switch's bookkeeping after a reset, the clean-up
// of its lists, the dumps of the switch configuration and of one lookup's
// bookkeeping, and the VSI replay of the hardware core.
#include "ozuk_switch_replay.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ozuk_adv_rule.h"
#include "ozuk_filters.h"
#include "ozuk_rss.h"
#include "ozuk_sched.h"
#include "ozuk_switch_rule.h"

namespace {

// Puts switch filters back after a reset from the driver's own records, and prints those records.
// ozuk_replay_vsi must run for handle 0 first: that call moves the live rules of each recipe to
// its replay list, and the calls for each handle then add back the rules serving that handle,
// which refills the live lists. ozuk_replay_post finally drops the replay lists.
// ozuk_replay_all_fltr is a separate path that replays for all handles in one call, from a
// temporary list.
constexpr u8 kVlanRecipe = OZUK_SW_LKUP_VLAN;

bool OzukSwitchReplayInMap(const ozuk_vsi_list_map *map, u16 handle)
{
    // The map holds 32 handles per word: handle 40 is bit 8 of word 1.
    return map && handle < OZUK_MAX_VSI && (map->vsi_map[handle / 32] & (1u << (handle % 32)));
}
// Checks neither the map nor the handle; callers first establish that the entry has a map and that
// the handle is in range.
void ClearInMap(ozuk_vsi_list_map *map, u16 handle)
{
    map->vsi_map[handle / 32] &= ~(1u << (handle % 32));
}

// The members of each entry's map as they stood before the replay cleared
// any bit. VLAN rules share one prune list (and so one map): clearing a
// handle while its first rule is replayed must not hide the handle from the
// other rules of that list.
using MapBits = std::array<u32, OZUK_MAX_VSI / 32>;
std::vector<MapBits> MembersBefore(ozuk_list *head)
{
    std::vector<MapBits> members;
    for (ozuk_list *at = head->next; at && at != head; at = at->next) {
        const auto *entry = reinterpret_cast<const ozuk_filter_record *>(at);
        MapBits bits = {};
        // An entry without a map still gets an element, with no bits set, so that the result stays
        // in step with the list positions.
        if (entry->vsi_list_ref)
            std::copy(std::begin(entry->vsi_list_ref->vsi_map), std::end(entry->vsi_list_ref->vsi_map),
                      bits.begin());
        members.push_back(bits);
    }
    return members;
}
bool InBits(const MapBits &bits, u16 handle)
{
    return handle < OZUK_MAX_VSI && (bits[handle / 32] & (1u << (handle % 32)));
}

s32 AddFor(hw_100g *hw, u8 recipe, ozuk_filter_request *request)
{
    // VLAN rules have their own add function; the other plain recipes share one that takes the
    // recipe number.
    return recipe == kVlanRecipe ? ozuk_add_vlan_internal(hw, request) : ozuk_add_rule_internal(hw, recipe, request);
}

// A request forwarding the entry's traffic to one VSI handle.
ozuk_filter_request ToVsi(hw_100g *hw, const ozuk_filter_record *entry, u16 handle)
{
    // The match data is copied from the entry, while the action and target are replaced: an entry
    // that forwarded to a VSI list becomes a request for a single VSI. Replaying a list of three
    // VSIs thus takes three such requests.
    ozuk_filter_request request = {};
    request.filter = entry->filter;
    request.filter.filt_act = OZUK_FWD_TO_VSI;
    request.filter.vsi_handle = handle;
    request.filter.forward_id = ozuk_get_hw_vsi_num(hw, handle);
    // When the source is a VSI, src holds a hardware VSI number. It is looked up again from the
    // handle instead of being reused from the stored entry.
    if (request.filter.source_id == OZUK_SRC_ID_VSI)
        request.filter.src = ozuk_get_hw_vsi_num(hw, handle);
    return request;
}

// Prints one bookkeeping entry of a lookup type.
void DumpEntry(hw_100g *hw, u32 lookup, const ozuk_filter_record *e)
{
    const ozuk_filter_info &f = e->filter;
    const u8 *mac = f.l_data.mac_addr;
    switch (lookup) {
    case OZUK_SW_LKUP_ETHERTYPE:
        ozuk_info(hw,
                  "\tethertype = %d, vsi_count = %d, fw_act_flag = %d, lb_en = %d, lan_en = %d, filt_act = %d, "
                  "filt_rule_id = %d\n",
                  f.l_data.vlan_id, e->vsi_count, f.fw_act_flag, f.lb_en, f.lan_en, f.filt_act, f.filt_rule_id);
        break;
    case OZUK_SW_LKUP_MAC:
        ozuk_info(hw,
                  "\tmac: %02x:%02x:%02x:%02x:%02x:%02x, vsi_count = %d, fw_act_flag = %d, lb_en = %d, lan_en = "
                  "%d, filt_act = %d, filt_rule_id = %d\n",
                  mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], e->vsi_count, f.fw_act_flag, f.lb_en, f.lan_en,
                  f.filt_act, f.filt_rule_id);
        break;
    // Both lookup types print MAC and VLAN. For promiscuous rules one of the two may carry no
    // meaning, which ozuk_dump_sw_rules notes in its output.
    case OZUK_SW_LKUP_MAC_VLAN:
    case OZUK_SW_LKUP_PROMISC:
        ozuk_info(hw,
                  "\tmac: %02x:%02x:%02x:%02x:%02x:%02x, vlan_id = %d, vsi_count = %d, fw_act_flag = %d, lb_en = "
                  "%d, lan_en = %d, filt_act = %d, filt_rule_id = %d\n",
                  mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], f.l_data.mac_vlan.vlan_id, e->vsi_count,
                  f.fw_act_flag, f.lb_en, f.lan_en, f.filt_act, f.filt_rule_id);
        break;
    // For VLAN rules the low 10 bits of forward_id are shown as the VSI list ID.
    case OZUK_SW_LKUP_VLAN:
        ozuk_info(hw,
                  "\tvlan_id = %d, vsi_count = %d, vsi_list_id = %d, fw_act_flag = %d, filt_act = %d, lb_en = %d, "
                  "lan_en = %d, filt_rule_id = %d\n",
                  f.l_data.vlan_id, e->vsi_count, f.forward_id & 0x3FF, f.fw_act_flag, f.filt_act, f.lb_en,
                  f.lan_en, f.filt_rule_id);
        break;
    case OZUK_SW_LKUP_ETHERTYPE_MAC: {
        const u8 *m = f.l_data.ethertype_mac.mac_addr;
        ozuk_info(hw,
                  "mac: %02x:%02x:%02x:%02x:%02x:%02x, ethertype = %d, vsi_count = %d, fw_act_flag = %d, lb_en = "
                  "%d, lan_en = %d, filt_act = %d, filt_rule_id = %d\n",
                  m[0], m[1], m[2], m[3], m[4], m[5], f.l_data.ethertype_mac.ethertype, e->vsi_count, f.fw_act_flag,
                  f.lb_en, f.lan_en, f.filt_act, f.filt_rule_id);
        break;
    }
    default:
        break;
    }
}

// The advanced rules of a replay list serving this handle: the one the
// rule names, and each of its VSI list (which the rule alone does not name).
s32 ReplayAdvanced(hw_100g *hw, ozuk_list *head, u16 vsi_handle)
{
    // Entries stay on the list after being replayed, because the same rule may serve further
    // handles in later calls. The first failure ends the walk.
    for (ozuk_list *at = head->next; at && at != head; at = at->next) {
        const auto *entry = reinterpret_cast<const ozuk_adv_rule_record *>(at);
        if (entry->rule_args.rule_action.vsi_handle != vsi_handle && !OzukSwitchReplayInMap(entry->vsi_list_ref, vsi_handle))
            continue;
        const s32 status = ozuk_replay_adv_rule(hw, entry, vsi_handle);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return OZUK_SUCCESS;
}

// Frees a list of bookkeeping entries of the recipe's kind.
void FreeRules(hw_100g *hw, const ozuk_recipe_record &recipe, ozuk_list *head)
{
    if (recipe.is_advanced)
        ozuk_rem_adv_rule_info(hw, head);
    else
        ozuk_rem_sw_rule_info(hw, head);
}

} // namespace

s32 ozuk_replay_vsi_all_fltr(hw_100g *hw, u16 vsi_handle)
{
    if (!hw || !hw->switch_state || !hw->switch_state->recipe_list)
        return OZUK_ERR_PARAM;
    // Recipes are replayed in ascending order, and a failure returns at once. Rules already added
    // stay, and the replay lists are kept until ozuk_rm_all_sw_replay_rule_info clears them.
    for (u8 r = 0; r < OZUK_MAX_RECIPES; r++) {
        ozuk_recipe_record *recipe = &hw->switch_state->recipe_list[r];
        ozuk_list *head = &recipe->filt_replay_rules;
        if (recipe->is_advanced) {
            const s32 status = ReplayAdvanced(hw, head, vsi_handle);
            if (status != OZUK_SUCCESS)
                return status;
            continue;
        }
        // Taken before the walk, since the walk clears bits in maps that several entries may
        // share.
        const std::vector<MapBits> members = MembersBefore(head);
        size_t i = 0;
        // i counts list positions and picks the matching element of `members`, so it has to
        // advance together with `at`.
        for (ozuk_list *at = head->next; at && at != head; at = at->next, i++) {
            auto *entry = reinterpret_cast<ozuk_filter_record *>(at);
            s32 status = OZUK_SUCCESS;
            // A rule for a single VSI is added back with its stored action. VLAN rules are kept
            // out of this branch even with one VSI, because they are replayed through their VSI
            // list.
            if (r != kVlanRecipe && entry->vsi_count <= 1 && entry->filter.vsi_handle == vsi_handle) {
                ozuk_filter_request request = {};
                request.filter = entry->filter;
                if (request.filter.source_id == OZUK_SRC_ID_VSI)
                    request.filter.src = ozuk_get_hw_vsi_num(hw, vsi_handle);
                status = ozuk_add_rule_internal(hw, r, &request);
            } else if (entry->vsi_list_ref && InBits(members[i], vsi_handle)) {
                ClearInMap(entry->vsi_list_ref, vsi_handle);
                ozuk_filter_request request = ToVsi(hw, entry, vsi_handle);
                status = AddFor(hw, r, &request);
            }
            if (status != OZUK_SUCCESS)
                return status;
        }
    }
    return OZUK_SUCCESS;
}

s32 ozuk_replay_all_fltr(hw_100g *hw)
{
    if (!hw || !hw->switch_state || !hw->switch_state->recipe_list)
        return OZUK_ERR_PARAM;
    for (u8 r = 0; r < OZUK_MAX_RECIPES; r++) {
        ozuk_list *rules = &hw->switch_state->recipe_list[r].filt_rules;
        if (ozuk_list_empty(rules))
            continue;
        ozuk_list taken;
        // Moves the entries to a local head and leaves the recipe's list empty. The add functions
        // can then fill that list while this loop walks the old entries, without the walk meeting
        // the new ones.
        ozuk_replace_init(rules, &taken);
        s32 status = OZUK_SUCCESS;
        if (hw->switch_state->recipe_list[r].is_advanced) {
            for (ozuk_list *at = taken.next; at != &taken && status == OZUK_SUCCESS; at = at->next) {
                const auto *entry = reinterpret_cast<const ozuk_adv_rule_record *>(at);
                // The handle named by the rule goes first, then the other members of its VSI list;
                // the inner loop leaves the named handle out so that it is not replayed twice.
                status = ozuk_replay_adv_rule(hw, entry, entry->rule_args.rule_action.vsi_handle);
                for (u16 h = 0; entry->vsi_list_ref && h < OZUK_MAX_VSI && status == OZUK_SUCCESS; h++)
                    if (h != entry->rule_args.rule_action.vsi_handle && OzukSwitchReplayInMap(entry->vsi_list_ref, h))
                        status = ozuk_replay_adv_rule(hw, entry, h);
            }
            // Done before the status is looked at: `taken` is a local list head, so its entries
            // would be lost if the function returned with them still linked.
            ozuk_rem_adv_rule_info(hw, &taken);
            if (status != OZUK_SUCCESS)
                return status;
            continue;
        }
        const std::vector<MapBits> members = MembersBefore(&taken);
        size_t i = 0;
        for (ozuk_list *at = taken.next; at != &taken && status == OZUK_SUCCESS; at = at->next, i++) {
            auto *entry = reinterpret_cast<ozuk_filter_record *>(at);
            // A rule with at most one VSI is added back as stored. Here no handle is given from
            // outside, so there is nothing to compare it with.
            if (r != kVlanRecipe && entry->vsi_count <= 1) {
                ozuk_filter_request request = {};
                request.filter = entry->filter;
                status = ozuk_add_rule_internal(hw, r, &request);
                continue;
            }
            for (u16 h = 0; entry->vsi_list_ref && h < OZUK_MAX_VSI && status == OZUK_SUCCESS; h++) {
                if (!InBits(members[i], h))
                    continue;
                if (!ozuk_is_vsi_valid(hw, h))
                    break;
                ClearInMap(entry->vsi_list_ref, h);
                ozuk_filter_request request = ToVsi(hw, entry, h);
                status = AddFor(hw, r, &request);
            }
        }
        // The old records are freed on failure as well, for the same reason as in the advanced
        // branch. Recipes after the failing one are not touched and keep their lists.
        ozuk_rem_sw_rule_info(hw, &taken);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return OZUK_SUCCESS;
}

void ozuk_rem_all_sw_rules_info(hw_100g *hw)
{
    if (!hw || !hw->switch_state || !hw->switch_state->recipe_list)
        return;
    // Clears the live lists; the replay lists are left to ozuk_rm_all_sw_replay_rule_info.
    for (u32 r = 0; r < OZUK_MAX_RECIPES; r++)
        FreeRules(hw, hw->switch_state->recipe_list[r], &hw->switch_state->recipe_list[r].filt_rules);
}

s32 ozuk_dump_sw_cfg(hw_100g *hw)
{
    constexpr u16 kBufSize = 2048;
    constexpr u32 kElementSize = 6;
    u8 *buf = static_cast<u8 *>(ozuk_calloc(hw, 1, kBufSize));
    if (!buf)
        return OZUK_ERR_NO_MEMORY;
    u16 cursor = 0;
    s32 status = OZUK_SUCCESS;
    // Kept apart from status because the next fetch would overwrite the error. The flag ends the
    // paging after the current buffer has been printed, and OZUK_ERR_CFG is what gets returned.
    bool incorrect = false;
    do {
        u16 count = 0;
        status = ozuk_aq_get_sw_cfg(hw, buf, kBufSize, &cursor, &count, nullptr);
        if (status != OZUK_SUCCESS)
            break;
        // The reported count is limited to what the buffer holds, 2048 / 6 = 341 elements.
        for (u32 j = 0; j < count && j < kBufSize / kElementSize; j++) {
            const u8 *e = buf + kElementSize * j;
            const u16 vsi_port = (u16)(e[0] | e[1] << 8), swid = (u16)(e[2] | e[3] << 8),
                      pf_vf = (u16)(e[4] | e[5] << 8);
            ozuk_info(hw, "element[%d]\n", (int)j);
            // The top 2 bits give the type and the low 10 the number: 0x4007 prints as virtual
            // port 7.
            switch (vsi_port >> 14) {
            case 0:
                ozuk_info(hw, "\tphy_port = %d\n", vsi_port & 0x3FF);
                break;
            case 1:
                ozuk_info(hw, "\tvir_port = %d\n", vsi_port & 0x3FF);
                break;
            case 2:
                ozuk_info(hw, "\tvsi_num = %d\n", vsi_port & 0x3FF);
                break;
            default:
                ozuk_info(hw, "\tincorrect vsi/port type\n");
                status = OZUK_ERR_CFG;
                incorrect = true;
                break;
            }
            ozuk_info(hw, "\tswid = %d\n", swid);
            // Bit 15 tells a VF from a PF, and the low 15 bits are its number.
            if (pf_vf & 0x8000)
                ozuk_info(hw, "\tvf_id = %d\n", pf_vf & 0x7FFF);
            else
                ozuk_info(hw, "\tpf_id = %d\n", pf_vf & 0x7FFF);
        }
    } while (cursor && !incorrect);
    ozuk_free(hw, buf);
    return status;
}

void ozuk_dump_sw_rules(hw_100g *hw, u32 lookup)
{
    // Indexed by lookup type 0 to 4, so the order of the strings must follow the numbers of the
    // lookup types.
    static const char *const kHeaders[] = {
        "\tDump Ethertype hash list of lookup type %d\n",
        "\tDump MAC hash list of lookup type %d\n",
        "\tDump MAC VLAN hash list of lookup type %d\n",
        "\tDump Promisc/Promisc VLAN mode hash list of lookup type %d\n",
        "\tDump VLAN hash list of lookup type %d\n",
    };
    if (!hw || !hw->switch_state || !hw->switch_state->recipe_list)
        return;
    // Default-VSI filters are printed from the port records instead of a recipe's rule list, so
    // this case returns before the list walk.
    if (lookup == OZUK_SW_LKUP_DFLT_LPORT) {
        ozuk_info(hw, "\tDefault VSI per logical port filters (lookup type %d, filter act = %d)\n", 10, 0);
        // Without a port table the count is 0 and the loop reads nothing; outside multi-port mode
        // just the first record is read.
        const u32 ports = !hw->port_info ? 0 : hw->multi_port_mode ? hw->num_ports : 1;
        for (u32 p = 0; p < ports; p++) {
            const port_info_100g &pi = hw->port_info[p];
            // 255 is the value ozuk_init_port_info stores for a port without a default VSI.
            if (pi.default_port_vsi != 255)
                ozuk_info(hw, "\tport[%2d]: dflt_vsi_num = %3d, filt_rule_id = %d\n", (int)p, pi.default_port_vsi,
                          pi.default_port_rule);
        }
        return;
    }
    if (lookup < 5)
        ozuk_info(hw, kHeaders[lookup], (int)lookup);
    else if (lookup == OZUK_SW_LKUP_ETHERTYPE_MAC)
        ozuk_info(hw, "\tDump Ethertype MAC hash list of lookup type %d\n", (int)lookup);
    else {
        ozuk_info(hw, "\tDump for this lookup type hasn't been implemented yet\n");
        return;
    }
    if (lookup == OZUK_SW_LKUP_PROMISC)
        ozuk_info(hw, "\tNote: Ignore VLAN in case of Promisc only lookup type & ignore MAC in case of Promisc VLAN "
                      "lookup type\n");
    // The lookup type doubles as the index of its recipe. Unsupported types have returned by now,
    // before the lock is taken.
    ozuk_recipe_record *recipe = &hw->switch_state->recipe_list[lookup];
    // Held for the whole walk so that entries cannot be added or freed by other holders of this
    // lock while they are printed.
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    for (ozuk_list *at = recipe->filt_rules.next; at != &recipe->filt_rules; at = at->next)
        DumpEntry(hw, lookup, reinterpret_cast<ozuk_filter_record *>(at));
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
}

s32 ozuk_replay_vsi(hw_100g *hw, u16 vsi_handle)
{
    if (!hw || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    // Handle 0 carries the preparation shared by all handles and therefore has to be replayed
    // first and once per reset. A second call would discard the replay lists and start again from
    // the rules that are live by then.
    if (vsi_handle == 0) {
        // Frees what an earlier replay left behind. The loop below overwrites the replay list
        // heads, and entries still linked there would be lost.
        ozuk_rm_all_sw_replay_rule_info(hw);
        ozuk_forget_adv_recipes(hw);
        for (u32 r = 0; r < OZUK_MAX_RECIPES; r++) {
            ozuk_recipe_record &recipe = hw->switch_state->recipe_list[r];
            // Afterwards the live list is empty and the replay list holds the rules from before
            // the reset. ozuk_replay_vsi_all_fltr reads the one and, through the add functions,
            // fills the other.
            ozuk_replace_init(&recipe.filt_rules, &recipe.filt_replay_rules);
        }
        ozuk_sched_replay_agg_vsi_preinit(hw);
        // A failure here returns with the rules already moved, so they are on the replay lists and
        // no longer on the live ones.
        const s32 status = ozuk_sched_replay_tc_node_bw(hw->port_info);
        if (status != OZUK_SUCCESS)
            return status;
    }
    // RSS, filters and aggregator follow one another, and a failed step keeps the later ones from
    // running; its status is returned.
    s32 status = ozuk_replay_rss_cfg(hw, vsi_handle);
    if (status == OZUK_SUCCESS)
        status = ozuk_replay_vsi_all_fltr(hw, vsi_handle);
    if (status == OZUK_SUCCESS)
        status = ozuk_replay_vsi_agg(hw, vsi_handle);
    return status;
}

void ozuk_replay_post(hw_100g *hw)
{
    // To be called after the last handle: the replay lists serve every ozuk_replay_vsi call, and a
    // handle replayed after this point would find no rules.
    ozuk_rm_all_sw_replay_rule_info(hw);
    ozuk_sched_replay_agg(hw);
}
