// Promiscuous modes of a VSI by packet class (unicast, multicast,
// broadcast, per direction, optionally per VLAN) as Promisc and Promisc
// VLAN rules, and the default VSI of a port per direction or per logical
// port.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_filters.h"

namespace {

// Stored as a port's default VSI once its default rule has been removed.
constexpr u16 kNoVsi = 255;
constexpr u16 kClearedRule = 5;

// The class MAC of a promiscuous class bit.
void ClassMac(u8 bit, u8 *mac)
{
    memset(mac, 0, 6);
    // The lowest bit of the first byte marks a group address: 0x02 has it clear and stands for
    // unicast, 0x03 has it set and stands for multicast. ozuk_determine_promisc_mask reads the
    // class back from these bytes, so the two must change together.
    if (bit & (OZUK_PROMISC_UCAST_RX | OZUK_PROMISC_UCAST_TX))
        mac[0] = 0x02;
    else if (bit & (OZUK_PROMISC_MCAST_RX | OZUK_PROMISC_MCAST_TX))
        mac[0] = 0x03;
    else
        memset(mac, 0xFF, 6);
}

// Copies of the VSI's filters of one recipe that pass the test; the
// recipe's lock is held while they are collected.
template <typename Keep> s32 Collect(hw_100g *hw, u16 vsi_handle, u32 lookup, ozuk_list *copies, Keep &&keep)
{
    // Callers get copies so that they can remove rules after the lock is released, without walking
    // a list that the removal changes.
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, lookup);
    s32 status = OZUK_SUCCESS;
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    // The first failed copy ends the walk. Copies made until then stay in the caller's list, which
    // the caller must free whatever the status.
    for (ozuk_list *at = recipe->filt_rules.next; at != &recipe->filt_rules && status == OZUK_SUCCESS;
         at = at->next) {
        // The cast holds only while the list link is the first member of ozuk_filter_record.
        const ozuk_filter_record *entry = reinterpret_cast<ozuk_filter_record *>(at);
        if (ozuk_vsi_uses_fltr(entry, vsi_handle) && keep(entry->filter))
            status = ozuk_add_entry_to_vsi_fltr_list(hw, vsi_handle, copies, &entry->filter);
    }
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return status;
}

// Merges the classes of all rules in one recipe that the VSI uses into a single mask. A VSI
// without such rules gets mask 0 and success; a bad handle or null pointer leaves both outputs
// unwritten.
s32 ModesOf(hw_100g *hw, u16 vsi_handle, u32 lookup, u8 *promisc_mask, u16 *vid)
{
    if (!ozuk_is_vsi_valid(hw, vsi_handle) || !promisc_mask || !vid)
        return OZUK_ERR_PARAM;
    *vid = 0;
    *promisc_mask = 0;
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, lookup);
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    for (ozuk_list *at = recipe->filt_rules.next; at != &recipe->filt_rules; at = at->next) {
        const ozuk_filter_record *entry = reinterpret_cast<ozuk_filter_record *>(at);
        if (ozuk_vsi_uses_fltr(entry, vsi_handle))
            *promisc_mask |= ozuk_determine_promisc_mask(&entry->filter);
    }
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return OZUK_SUCCESS;
}

// Sends one default-VSI rule (an add of 32 bytes or a remove of 16); the
// rule index the firmware gave back on success.
s32 SendDefaultRule(hw_100g *hw, ozuk_filter_info *f, bool set, u16 *index)
{
    const u16 size = set ? OZUK_RULE_LKUP_SIZE : OZUK_RULE_REMOVE_SIZE;
    const u16 opcode = set ? OZUK_AQC_ADD_SW_RULES : OZUK_AQC_REMOVE_SW_RULES;
    u8 *rule = static_cast<u8 *>(ozuk_calloc(hw, 1, size));
    if (!rule)
        return OZUK_ERR_NO_MEMORY;
    ozuk_fill_sw_rule(hw, f, rule, opcode);
    // The request buffer also carries the answer, so the index is taken from bytes 12 and 13, low
    // byte first, before the buffer is freed: 0x34 and 0x12 give 0x1234. Callers use it only when
    // the status is success.
    const s32 status = ozuk_aq_sw_rules(hw, rule, size, 1, opcode);
    *index = (u16)(rule[12] | rule[13] << 8);
    ozuk_free(hw, rule);
    return status;
}

} // namespace

// Turns a stored rule back into the promiscuous bits that describe it; the clear and get paths
// compare and merge these. Direction comes from the action flag, the class from the MAC.
u8 ozuk_determine_promisc_mask(const ozuk_filter_info *f_info)
{
    const u8 *mac = f_info->l_data.mac_addr;
    const bool tx = f_info->fw_act_flag == OZUK_FLTR_TX;
    u8 mask;
    // Broadcast has to be tested first, since 0xFF also has the group bit set and would otherwise
    // count as multicast.
    if (mac[0] == 0xFF && mac[1] == 0xFF)
        mask = tx ? OZUK_PROMISC_BCAST_TX : OZUK_PROMISC_BCAST_RX;
    else if (!(mac[0] & 1))
        mask = tx ? OZUK_PROMISC_UCAST_TX : OZUK_PROMISC_UCAST_RX;
    else
        mask = tx ? OZUK_PROMISC_MCAST_TX : OZUK_PROMISC_MCAST_RX;
    // VLAN 0 adds no VLAN bit, so a rule for VLAN 0 reads back like one without a VLAN.
    if (f_info->l_data.mac_vlan.vlan_id)
        mask |= tx ? OZUK_PROMISC_VLAN_TX : OZUK_PROMISC_VLAN_RX;
    return mask;
}

// Splits the mask into one rule per class bit and adds them one by one. The first failure ends the
// loop and is returned; rules added by earlier passes stay in place.
s32 ozuk_set_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 promisc_mask, u16 vid)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    const bool vlan = promisc_mask & (OZUK_PROMISC_VLAN_RX | OZUK_PROMISC_VLAN_TX);
    // Chosen once from the full mask. The loop clears the VLAN bits as it goes, so a choice made
    // inside it would send later classes to the other recipe.
    const u32 lookup = vlan ? OZUK_SW_LKUP_PROMISC_VLAN : OZUK_SW_LKUP_PROMISC;
    static const u8 kClassBits[] = {OZUK_PROMISC_UCAST_RX, OZUK_PROMISC_UCAST_TX, OZUK_PROMISC_MCAST_RX,
                                    OZUK_PROMISC_MCAST_TX, OZUK_PROMISC_BCAST_RX, OZUK_PROMISC_BCAST_TX};
    const u8 kTxBits = OZUK_PROMISC_UCAST_TX | OZUK_PROMISC_MCAST_TX | OZUK_PROMISC_BCAST_TX;
    const u16 hw_vsi = ozuk_get_hw_vsi_num(hw, vsi_handle);
    u8 mac[6] = {};
    s32 status = OZUK_SUCCESS;
    // Each pass clears the bits it handled, which is what ends the loop. A mask bit covered
    // neither by kClassBits nor by the two VLAN bits would never be cleared.
    while (promisc_mask && status == OZUK_SUCCESS) {
        u8 class_bit = 0;
        for (u8 bit : kClassBits) {
            if (promisc_mask & bit) {
                class_bit = bit;
                break;
            }
        }
        // When only a VLAN bit is left, mac keeps the class of the previous pass. Unicast RX with
        // both VLAN bits thus gives a unicast receive rule, then a unicast transmit rule.
        if (class_bit)
            ClassMac(class_bit, mac);
        u8 vlan_bit = promisc_mask & OZUK_PROMISC_VLAN_RX ? OZUK_PROMISC_VLAN_RX : promisc_mask & OZUK_PROMISC_VLAN_TX;
        promisc_mask &= (u8)~(class_bit | vlan_bit);
        const bool tx = (class_bit & kTxBits) || vlan_bit == OZUK_PROMISC_VLAN_TX;
        ozuk_filter_request request = {};
        ozuk_filter_info *f = &request.filter;
        f->lookup_type = lookup;
        memcpy(f->l_data.mac_addr, mac, 6);
        if (vlan)
            f->l_data.mac_vlan.vlan_id = vid;
        f->fw_act_flag = tx ? OZUK_FLTR_TX : OZUK_FLTR_RX;
        // A receive rule matches traffic coming from the logical port, a transmit rule traffic
        // coming from the VSI itself. Both forward to the VSI.
        f->source_id = tx ? OZUK_SRC_ID_VSI : OZUK_SRC_ID_LPORT;
        f->src = tx ? hw_vsi : hw->port_info->lport;
        f->filt_act = OZUK_FWD_TO_VSI;
        f->vsi_handle = vsi_handle;
        f->forward_id = hw_vsi;
        status = ozuk_add_rule_internal(hw, (u8)lookup, &request);
    }
    return status;
}

s32 ozuk_clear_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 promisc_mask, u16 vid)
{
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    // The comparison stands in for a bit test and needs the VLAN bits to be numerically above the
    // class bits.
    const u32 lookup = promisc_mask >= OZUK_PROMISC_VLAN_RX ? OZUK_SW_LKUP_PROMISC_VLAN : OZUK_SW_LKUP_PROMISC;
    ozuk_list copies;
    ozuk_list_init_head(&copies);
    s32 status = Collect(hw, vsi_handle, lookup, &copies, [&](const ozuk_filter_info &f) {
        if (lookup == OZUK_SW_LKUP_PROMISC_VLAN && f.l_data.mac_vlan.vlan_id != vid)
            return false;
        // A rule goes only if every bit describing it is in the mask. With unicast RX and
        // multicast RX given, a unicast RX rule leaves no bit over and is removed; a broadcast RX
        // rule leaves one and stays.
        return (ozuk_determine_promisc_mask(&f) & ~promisc_mask) == 0;
    });
    for (ozuk_list *at = copies.next; at != &copies && status == OZUK_SUCCESS; at = at->next)
        status = ozuk_remove_rule_internal(hw, (u8)lookup, reinterpret_cast<ozuk_filter_request *>(at));
    // Reached after a failed collection or removal too, so the copies are released on each path
    // from here.
    ozuk_free_fltr_requests(hw, &copies);
    return status;
}

s32 ozuk_get_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 *promisc_mask, u16 *vid)
{
    return ModesOf(hw, vsi_handle, OZUK_SW_LKUP_PROMISC, promisc_mask, vid);
}

s32 ozuk_get_vsi_vlan_promisc(hw_100g *hw, u16 vsi_handle, u8 *promisc_mask, u16 *vid)
{
    return ModesOf(hw, vsi_handle, OZUK_SW_LKUP_PROMISC_VLAN, promisc_mask, vid);
}

// Applies the mask once per VLAN filter of the VSI: filters for VLANs 5 and 7 lead to two calls,
// with vid 5 and vid 7. A VSI without VLAN filters changes nothing and succeeds. The first failure
// stops the walk, and VLANs already handled keep their new state.
s32 ozuk_set_vlan_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 promisc_mask, bool remove)
{
    ozuk_list copies;
    ozuk_list_init_head(&copies);
    s32 status = Collect(hw, vsi_handle, OZUK_SW_LKUP_VLAN, &copies, [](const ozuk_filter_info &) { return true; });
    for (ozuk_list *at = copies.next; at != &copies && status == OZUK_SUCCESS; at = at->next) {
        const u16 vid = reinterpret_cast<ozuk_filter_request *>(at)->filter.l_data.vlan_id;
        status = remove ? ozuk_clear_vsi_promisc(hw, vsi_handle, promisc_mask, vid)
                        : ozuk_set_vsi_promisc(hw, vsi_handle, promisc_mask, vid);
    }
    ozuk_free_fltr_requests(hw, &copies);
    return status;
}

// Adds or removes the rule that makes a VSI the port's default for one direction, then records the
// result in the port.
s32 ozuk_cfg_dflt_vsi(port_info_100g *pi, u16 vsi_handle, bool set, u8 direction)
{
    hw_100g *hw = pi ? pi->hw : nullptr;
    if (!hw || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    const u16 hw_vsi = ozuk_get_hw_vsi_num(hw, vsi_handle);
    ozuk_filter_info f = {};
    f.lookup_type = OZUK_SW_LKUP_DFLT;
    f.fw_act_flag = direction;
    f.filt_act = OZUK_FWD_TO_VSI;
    f.forward_id = hw_vsi;
    f.vsi_handle = vsi_handle;
    if (direction & OZUK_FLTR_RX) {
        f.source_id = OZUK_SRC_ID_LPORT;
        f.src = pi->lport;
        // A removal names its rule by the index saved when it was set, so the port fields must
        // still hold that index here.
        if (!set)
            f.filt_rule_id = pi->default_rx_rule;
    } else if (direction & OZUK_FLTR_TX) {
        f.source_id = OZUK_SRC_ID_VSI;
        f.src = hw_vsi;
        if (!set)
            f.filt_rule_id = pi->default_tx_rule;
    }
    u16 index = 0;
    const s32 status = SendDefaultRule(hw, &f, set, &index);
    // The port's record changes only after the firmware has accepted the command. After a failure
    // it still describes the rule that was in force before.
    if (status != OZUK_SUCCESS || !(direction & (OZUK_FLTR_RX | OZUK_FLTR_TX)))
        return status;
    const bool tx = direction & OZUK_FLTR_TX;
    u16 &rule = tx ? pi->default_tx_rule : pi->default_rx_rule;
    u16 &vsi = tx ? pi->default_tx_vsi : pi->default_rx_vsi;
    rule = set ? index : kClearedRule;
    vsi = set ? hw_vsi : kNoVsi;
    return status;
}

// Receive only, with its own pair of port fields, so it does not disturb what ozuk_cfg_dflt_vsi
// recorded per direction.
s32 ozuk_cfg_dflt_vsi_per_port(hw_100g *hw, u16 vsi_handle, bool set, port_info_100g *pi)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (!pi || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    const u16 hw_vsi = ozuk_get_hw_vsi_num(hw, vsi_handle);
    ozuk_filter_info f = {};
    f.lookup_type = OZUK_SW_LKUP_DFLT_LPORT;
    // This lookup is keyed by the logical port number, which travels in the VLAN id field.
    f.l_data.vlan_id = pi->lport;
    f.source_id = OZUK_SRC_ID_LPORT;
    f.src = pi->lport;
    f.fw_act_flag = OZUK_FLTR_RX;
    f.forward_id = hw_vsi;
    f.vsi_handle = vsi_handle;
    f.filt_act = OZUK_FWD_TO_VSI;
    if (!set)
        f.filt_rule_id = pi->default_port_rule;
    u16 index = 0;
    const s32 status = SendDefaultRule(hw, &f, set, &index);
    if (status != OZUK_SUCCESS)
        return status;
    if (set) {
        pi->default_port_vsi = hw_vsi;
        pi->default_port_rule = index;
    } else {
        pi->default_port_vsi = kNoVsi;
    }
    return status;
}
