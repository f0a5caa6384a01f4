/* A port's link data as the shared code keeps it: the link-status block the
 * firmware last reported, the flow-control modes, the PHY types of the last
 * capability report and the last PHY configuration sent; and the firmware
 * records of the link and PHY commands. */
#ifndef ZEL_MODULE7_OZUK_LINK_TYPES_H
#define ZEL_MODULE7_OZUK_LINK_TYPES_H

#include "zel_types.h"

/* Answer of 0x0607 (32 bytes). */
#pragma pack(push, 1)
struct ozuk_aqc_get_link_status_data {
    u8 topo_media_conflict;
    u8 reserved1;
    u8 link_info;
    u8 an_info;
    u8 ext_info;
    u8 fec_source;
    u16 max_frame_size;
    u8 fec_pacing; /* bits 0-2 FEC, bits 3-7 pacing */
    u8 reserved2;
    u16 link_speed;
    u8 reserved3[4];
    u64 phy_type_low;
    u64 phy_type_high;
};

/* Answer of 0x0600 (560 bytes). */
struct ozuk_aqc_get_phy_caps_data {
    u64 phy_type_low;
    u64 phy_type_high;
    u8 caps;
    u8 low_power_ctrl_an;
    u16 eee_cap;
    u16 eeer_value;
    u8 phy_id_oui[4];
    u8 reserved1[8];
    u8 link_fec_options;
    u8 extended_compliance; /* bit 0 clear: lenient link mode */
    u8 reserved2;
    u8 module_type[3];
    u8 qualified_module_count;
    u8 reserved3[7];
    u8 qualified_modules[512];
};

/* Buffer of 0x0601 (24 bytes). */
struct ozuk_aqc_set_phy_cfg_data {
    u64 phy_type_low;
    u64 phy_type_high;
    u8 caps;
    u8 low_power_ctrl_an;
    u16 eee_cap;
    u16 eeer_value;
    u8 link_fec_opt;
    u8 module_compliance_enforcement;
};
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(ozuk_aqc_get_link_status_data) == 32, "the link-status answer is 32 bytes");
static_assert(sizeof(ozuk_aqc_get_phy_caps_data) == 560, "the PHY capabilities are 560 bytes");
static_assert(sizeof(ozuk_aqc_set_phy_cfg_data) == 24, "the PHY configuration is 24 bytes");
#endif

/* The link-status block of a port. */
struct ozuk_link_status {
    u64 phy_type_low;
    u64 phy_type_high;
    u8 topo_media_conflict;
    u16 max_frame_size;
    u16 link_speed;
    u8 lse_ena;
    u8 link_info; /* bit 0 link up, bit 6 media available */
    u8 an_info;   /* bit 5 receive pause, bit 6 transmit pause */
    u8 ext_info;
    u8 fec_info;
    u8 pacing;
};

/* The link data of a port record. */
struct ozuk_port_link {
    ozuk_link_status link_info;
    ozuk_link_status link_info_prev;
    u8 refresh_link_info;
    u8 fc_mode_now;       /* 0 none, 1 transmit pause, 2 receive pause, 3 both */
    u8 fc_mode_requested; /* same codes */
    u8 module_type[3];
    u64 caps_phy_type_low; /* as last reported with report mode 2 */
    u64 caps_phy_type_high;
    u8 fc_mode_saved;
    ozuk_aqc_set_phy_cfg_data last_cfg;
};

#endif
