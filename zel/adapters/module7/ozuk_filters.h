/* The filter families on top of the switch-rule engines: MAC, MAC-VLAN,
 * VLAN and ethertype filters, promiscuous modes by packet class, and the
 * default VSI of a port. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_FILTERS_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_FILTERS_H

#include "ozuk_switch_rule.h"

/* Promiscuous mode bits: class and direction. */
#define OZUK_PROMISC_UCAST_RX 0x01u
#define OZUK_PROMISC_UCAST_TX 0x02u
#define OZUK_PROMISC_MCAST_RX 0x04u
#define OZUK_PROMISC_MCAST_TX 0x08u
#define OZUK_PROMISC_BCAST_RX 0x10u
#define OZUK_PROMISC_BCAST_TX 0x20u
#define OZUK_PROMISC_VLAN_RX 0x40u
#define OZUK_PROMISC_VLAN_TX 0x80u

s32 ozuk_add_mac(hw_100g *hw, ozuk_list *m_list);
s32 ozuk_add_mac_vlan(hw_100g *hw, ozuk_list *list);
s32 ozuk_add_vlan(hw_100g *hw, ozuk_list *list);
s32 ozuk_add_eth_mac(hw_100g *hw, ozuk_list *list);
s32 ozuk_add_vlan_internal(hw_100g *hw, ozuk_filter_request *request);
s32 ozuk_remove_mac(hw_100g *hw, ozuk_list *list);
s32 ozuk_remove_mac_vlan(hw_100g *hw, ozuk_list *list);
s32 ozuk_remove_vlan(hw_100g *hw, ozuk_list *list);
s32 ozuk_remove_eth_mac(hw_100g *hw, ozuk_list *list);
void ozuk_remove_vsi_lkup_fltr(hw_100g *hw, u16 vsi_handle, u32 lookup);
void ozuk_remove_vsi_fltr(hw_100g *hw, u16 vsi_handle);
s32 ozuk_update_sw_rule_bridge_mode(hw_100g *hw);

s32 ozuk_set_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 promisc_mask, u16 vid);
s32 ozuk_clear_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 promisc_mask, u16 vid);
s32 ozuk_get_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 *promisc_mask, u16 *vid);
s32 ozuk_get_vsi_vlan_promisc(hw_100g *hw, u16 vsi_handle, u8 *promisc_mask, u16 *vid);
s32 ozuk_set_vlan_vsi_promisc(hw_100g *hw, u16 vsi_handle, u8 promisc_mask, bool remove);
u8 ozuk_determine_promisc_mask(const ozuk_filter_info *f_info);

s32 ozuk_cfg_dflt_vsi(port_info_100g *pi, u16 vsi_handle, bool set, u8 direction);
s32 ozuk_cfg_dflt_vsi_per_port(hw_100g *hw, u16 vsi_handle, bool set, port_info_100g *pi);

#endif
