/* DCB configuration of a 100-gigabit port: the record read from and written
 * to the firmware's LLDP MIBs, the LLDP/DCBX/PFC admin commands, DCB
 * start-up and the traffic-class nodes taken from the port's ETS record. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_DCB_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_DCB_H

#include "ozuk_hw.h"

#define OZUK_ERR_NOT_SUPPORTED (-4)
#define OZUK_LLDP_MIB_SIZE 1500u
#define OZUK_IEEE_8021_OUI 0x0080C2u
#define OZUK_DCBX_STATUS_REG 0x83020u
#define OZUK_DCBX_STATUS_DIS 7u
#define OZUK_DCBX_KIND_CEE 1u
#define OZUK_DCBX_KIND_IEEE 2u
#define OZUK_CEE_CFG_SIZE 32u

#define OZUK_AQC_GET_LLDP_MIB 0x0A00u
#define OZUK_AQC_LLDP_MIB_CHANGE 0x0A01u
#define OZUK_AQC_ADD_LLDP_TLV 0x0A02u
#define OZUK_AQC_UPDATE_LLDP_TLV 0x0A03u
#define OZUK_AQC_DELETE_LLDP_TLV 0x0A04u
#define OZUK_AQC_STOP_LLDP 0x0A05u
#define OZUK_AQC_START_LLDP 0x0A06u
#define OZUK_AQC_GET_CEE_DCB_CFG 0x0A07u
#define OZUK_AQC_SET_LLDP_MIB 0x0A08u
#define OZUK_AQC_START_STOP_DCBX 0x0A09u
#define OZUK_AQC_DCB_IGNORE_PFC 0x0301u
#define OZUK_AQC_QUERY_PFC_MODE 0x0302u
#define OZUK_AQC_SET_PFC_MODE 0x0303u
#define OZUK_AQC_SET_DCB_PARAMS 0x0306u
#define OZUK_AQC_QUERY_PORT_ETS 0x040Eu

/* The OUI of the CEE DCBX exchange (a setting; 0 until set, when no TLV is
 * taken as CEE). */
void ozuk_dcb_set_cee_oui(u32 oui);
u32 ozuk_dcb_cee_oui(void);

s32 ozuk_lldp_to_dcb_cfg(const u8 *lldpmib, ozuk_dcb_config *dcbcfg);
void ozuk_dcb_cfg_to_lldp(u8 *lldpmib, u16 *miblen, const ozuk_dcb_config *dcbcfg);

s32 ozuk_aq_get_lldp_mib(hw_100g *hw, u8 bridge_type, u8 mib_type, void *buf, u16 buf_size, u16 *local_len,
                         u16 *remote_len, ozuk_send_details *details);
s32 ozuk_aq_cfg_lldp_mib_change(hw_100g *hw, bool enable, ozuk_send_details *details);
s32 ozuk_aq_add_delete_lldp_tlv(hw_100g *hw, u8 bridge_type, bool add, void *buf, u16 buf_size, u16 tlv_len,
                                u16 *mib_len, ozuk_send_details *details);
s32 ozuk_aq_update_lldp_tlv(hw_100g *hw, u8 bridge_type, void *buf, u16 buf_size, u16 old_len, u16 new_len,
                            u16 offset, u16 *mib_len, ozuk_send_details *details);
s32 ozuk_aq_stop_lldp(hw_100g *hw, bool shutdown, bool persist, ozuk_send_details *details);
s32 ozuk_aq_start_lldp(hw_100g *hw, bool persist, ozuk_send_details *details);
s32 ozuk_aq_get_cee_dcb_cfg(hw_100g *hw, u8 *buf, ozuk_send_details *details);
s32 ozuk_aq_set_lldp_mib(hw_100g *hw, u8 mib_type, void *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_aq_start_stop_dcbx(hw_100g *hw, bool start_dcbx_agent, bool *dcbx_agent_status,
                            ozuk_send_details *details);
s32 ozuk_aq_dcb_ignore_pfc(hw_100g *hw, u8 tcmap, bool request, u8 *tcmap_ret, ozuk_send_details *details);
s32 ozuk_aq_query_pfc_mode(hw_100g *hw, u8 *pfcmode_ret, ozuk_send_details *details);
s32 ozuk_aq_set_pfc_mode(hw_100g *hw, u8 pfc_mode, u8 *pfcmode_ret, ozuk_send_details *details);
s32 ozuk_aq_set_dcb_parameters(hw_100g *hw, bool dcb_enable, ozuk_send_details *details);
s32 ozuk_aq_query_port_ets(port_info_100g *pi, void *buf, u16 buf_size, ozuk_send_details *details);

s32 ozuk_aq_get_dcb_cfg(hw_100g *hw, u8 mib_type, u8 bridge_type, ozuk_dcb_config *dcbcfg);
s32 ozuk_get_ieee_or_cee_dcb_cfg(port_info_100g *pi, u8 dcbx_mode);
s32 ozuk_get_dcb_cfg(port_info_100g *pi);
s32 ozuk_set_dcb_cfg(port_info_100g *pi);
s32 ozuk_init_dcb(hw_100g *hw, bool enable_mib_change);
s32 ozuk_cfg_lldp_mib_change(hw_100g *hw, bool ena_mib);
s32 ozuk_query_port_ets(port_info_100g *pi, void *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_update_port_tc_tree_cfg(port_info_100g *pi, const u8 *port_ets);

#endif
