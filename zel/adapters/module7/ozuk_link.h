/* The shared code's link and PHY commands and the module's link glue: link
 * status, PHY capabilities and configuration, flow control, restart, event
 * mask, MAC configuration, port parameters, MAC loopback, PHY debug, the
 * identify LED, the media cage, the link default override and the PHY-type
 * tables; then the access layer's link state, mode, media, capabilities,
 * reset, lenient mode, loopback and FEC operations. */
#ifndef ZEL_MODULE7_OZUK_LINK_H
#define ZEL_MODULE7_OZUK_LINK_H

#include "ozuk_adapter.h"
#include "ozuk_hw.h"
#include "zel_link_calls.h"

#define OZUK_AQC_GET_PHY_CAPS 0x0600u
#define OZUK_AQC_SET_PHY_CFG 0x0601u
#define OZUK_AQC_SET_MAC_CFG 0x0603u
#define OZUK_AQC_RESTART_AN 0x0605u
#define OZUK_AQC_GET_LINK_STATUS 0x0607u
#define OZUK_AQC_SET_EVENT_MASK 0x0613u
#define OZUK_AQC_SET_MAC_LB 0x0620u
#define OZUK_AQC_SET_PHY_DEBUG 0x0622u
#define OZUK_AQC_GET_LINK_TOPO 0x06E0u
#define OZUK_AQC_SET_PORT_ID_LED 0x06E9u
#define OZUK_AQC_SET_PORT_PARAMS 0x0203u

#define OZUK_PHY_CAPS_SIZE 560u
#define OZUK_LINK_INFO_UP 0x01u
#define OZUK_LINK_INFO_MEDIA 0x40u
#define OZUK_AN_RX_PAUSE 0x20u
#define OZUK_AN_TX_PAUSE 0x40u
#define OZUK_CAPS_RX_PAUSE 0x01u
#define OZUK_CAPS_TX_PAUSE 0x02u
#define OZUK_CAPS_LINK_ENABLE 0x08u
#define OZUK_CAPS_INVALID 0x10u
#define OZUK_CAPS_AUTO_LINK_UPDATE 0x20u
#define OZUK_CAPS_AUTO_FEC 0x80u
#define OZUK_LINK_SPEED_UNKNOWN 0x8000u
#define OZUK_SR_LINK_DEFAULT_OVERRIDE_TLV 0x134u

/* Shared-code media types. */
#define OZUK_MEDIA_UNKNOWN 0u
#define OZUK_MEDIA_FIBER 1u
#define OZUK_MEDIA_BASET 2u
#define OZUK_MEDIA_BACKPLANE 3u
#define OZUK_MEDIA_DA 4u

struct ozuk_link_default_override {
    u8 options;
    u8 fec_opts;
    u8 phy_config;
    u64 phy_type_low;
    u64 phy_type_high;
};

/* Shared code. */
s32 ozuk_aq_get_link_info(port_info_100g *pi, bool lse_enabled, ozuk_link_status *link, ozuk_send_details *details);
s32 ozuk_update_link_info(port_info_100g *pi);
s32 ozuk_get_link_status(port_info_100g *pi, bool *link_up);
s32 ozuk_aq_get_phy_caps(port_info_100g *pi, bool qualified_modules, u8 report_mode,
                         ozuk_aqc_get_phy_caps_data *phy_caps_buf, ozuk_send_details *details);
s32 ozuk_aq_set_phy_cfg(hw_100g *hw, port_info_100g *pi, ozuk_aqc_set_phy_cfg_data *cfg, ozuk_send_details *details);
s32 ozuk_set_fc(port_info_100g *pi, u8 *aq_fail_count, bool auto_link_update);
s32 ozuk_aq_set_link_restart_an(port_info_100g *pi, bool link_enabled, ozuk_send_details *details);
s32 ozuk_aq_set_event_mask(hw_100g *hw, u8 port, u16 mask, ozuk_send_details *details);
s32 ozuk_aq_set_mac_cfg(hw_100g *hw, u16 max_frame_size, ozuk_send_details *details);
s32 ozuk_aq_set_port_params(port_info_100g *pi, u16 vsi_num, bool flag0, bool flag1, bool flag2,
                            ozuk_send_details *details);
s32 ozuk_aq_set_mac_loopback(hw_100g *hw, bool ena, ozuk_send_details *details);
s32 ozuk_aq_set_phy_debug(hw_100g *hw, u8 byte0, u8 byte3, u8 byte2, ozuk_send_details *details);
s32 ozuk_aq_set_port_id_led(port_info_100g *pi, bool mode_before, ozuk_send_details *details);
bool ozuk_is_media_cage_present(port_info_100g *pi);
s32 ozuk_get_link_default_override(ozuk_link_default_override *override_rec, port_info_100g *pi);
u32 ozuk_get_media_type(port_info_100g *pi);
u16 ozuk_get_link_speed_based_on_phy_type(u64 phy_type_low, u64 phy_type_high);
void ozuk_update_phy_type(u64 *phy_type_low, u64 *phy_type_high, u16 link_speeds_bitmap);
/* The PHY configuration a capability report gives. */
/* Bit 0 of the link default override's options: strict module compliance. */
#define OZUK_LINK_OVERRIDE_STRICT_MODE 0x01u
void ozuk_copy_phy_caps_to_cfg(port_info_100g *pi, const ozuk_aqc_get_phy_caps_data *caps,
                               ozuk_aqc_set_phy_cfg_data *cfg);

/* Module glue: link state, mode and media. */
STATUS_CODE _ZelOzukGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
u8 _ZelOzukGetLinkStatus(ADAPTER_HANDLE handle);
LINK_MODE _ZelOzukGetLinkMode(ADAPTER_HANDLE handle);
u32 _ZelOzukGetMediaType(ADAPTER_HANDLE handle);
u32 _ZelOzukGetSfpType(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
void _ZelOzukMaskMinSupportedSpeeds(u32 *speeds);
STATUS_CODE _ZelOzukGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
u8 _ZelOzukHasLinkChanged(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetLinkStateFromRegisters(ADAPTER_HANDLE handle, LINK_STATE *state);
STATUS_CODE _ZelOzukSetLinkStatus(ADAPTER_HANDLE handle, u8 enable);
/* Table lookups of the glue. */
LINK_MODE _ZelOzukLinkModeOfPhyType(u64 phy_type_low, u64 phy_type_high);
u32 _ZelOzukSpeedOfFirmwareSpeed(u16 link_speed);
u32 _ZelOzukCapabilitiesOfPhyTypes(u64 phy_type_low, u64 phy_type_high);
void _ZelOzukPhyTypesOfSpeeds(u32 speeds, u64 *phy_type_low, u64 *phy_type_high);

/* Module glue: link reset, lenient mode, loopback and FEC. */
STATUS_CODE _ZelOzukResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
STATUS_CODE _ZelOzukIsLenientLinkMode(ADAPTER_HANDLE handle, u8 *lenient);
STATUS_CODE _ZelOzukConfigureLenientPhyTypes(ADAPTER_HANDLE handle, const LINK_SETTINGS *settings,
                                             ozuk_aqc_set_phy_cfg_data *cfg);
u8 _ZelOzukSetLoopbackMode(ADAPTER_HANDLE handle, u32 mode);
STATUS_CODE _ZelOzukSetMacLoopback(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelOzukGetFecMode(ADAPTER_HANDLE handle, u32 *mode);
STATUS_CODE _ZelOzukGetFecCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
STATUS_CODE _ZelOzukSetFecMode(ADAPTER_HANDLE handle, u32 mode);

#endif
