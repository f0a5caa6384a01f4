/* Advanced switch rules: rules matching any protocol header words through a
 * recipe (found or created as a chain), carried to the firmware with a whole
 * sample packet as their header; a second VSI turns a rule into a VSI-list
 * rule of lookup type 11. */
#ifndef ZEL_MODULE7_OZUK_ADV_RULE_H
#define ZEL_MODULE7_OZUK_ADV_RULE_H

#include "ozuk_adv_packets.h"
#include "ozuk_recipe_chain.h"
#include "ozuk_switch_rule.h"

#define OZUK_ADV_LKUP_TYPE OZUK_SW_LKUP_LAST /* lookup type of an advanced rule's VSI lists */

struct ozuk_adv_rule_action {
    u16 src;
    u16 flag; /* OZUK_FLTR_TX: transmit */
    u32 filt_act;
    u16 forward_id;
    u16 vsi_handle;
    u8 qgroup_size;
};

struct ozuk_adv_rule_args {
    u32 tunnel_kind;
    ozuk_adv_rule_action rule_action;
    u32 priority; /* low byte used */
    u8 rx;        /* 1: receive rule */
};

/* The bookkeeping of one advanced rule, in its root recipe's rule list. The
 * element as added is kept so that a change of action carries the rule's
 * recipe, source, direction and sample packet unchanged. */
struct ozuk_adv_rule_record {
    ozuk_list list_entry;
    ozuk_adv_lookup *lookups;
    ozuk_adv_rule_args rule_args;
    u16 rule_id;
    u16 lookup_count;
    ozuk_vsi_list_map *vsi_list_ref;
    u16 vsi_count;
    u8 *element;
    u16 element_size;
};

struct ozuk_rule_ids {
    u16 recipe_id;
    u16 rule_id;
    u16 vsi_handle;
};

s32 ozuk_add_adv_rule(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, ozuk_adv_rule_args *rinfo,
                      ozuk_rule_ids *added);
/* 0 also when no such rule exists. */
s32 ozuk_rem_adv_rule(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, const ozuk_adv_rule_args *rinfo);
s32 ozuk_rem_adv_rule_by_id(hw_100g *hw, const ozuk_rule_ids *ids);
s32 ozuk_rem_adv_rule_for_vsi(hw_100g *hw, u16 vsi_handle);
ozuk_adv_rule_record *ozuk_find_adv_rule_entry(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, u16 recipe,
                                               const ozuk_adv_rule_args *rinfo);
/* Frees a bookkeeping entry with what it owns (the teardown's walk). */
void ozuk_free_adv_rule(hw_100g *hw, ozuk_list *entry);
/* Unlinks and frees every advanced-rule entry of a list. */
void ozuk_rem_adv_rule_info(hw_100g *hw, ozuk_list *rule_head);
/* Adds an entry's rule again for one VSI handle it serves (replay). */
s32 ozuk_replay_adv_rule(hw_100g *hw, const ozuk_adv_rule_record *entry, u16 vsi_handle);
/* Makes the host's advanced recipes be read again at the next search: after
 * a reset the firmware may have forgotten them. */
void ozuk_forget_adv_recipes(hw_100g *hw);
s32 ozuk_adv_rem_update_vsi_list(hw_100g *hw, u16 vsi_handle, ozuk_adv_rule_record *entry);

#endif
