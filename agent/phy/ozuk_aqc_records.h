// The 100-gigabit firmware's link records as the admin-queue component
// sends and receives them: the link status (0x0607), the PHY configuration
// (0x0601) and the PHY capabilities (0x0600). Little-endian, packed, with
// their exact sizes.
#ifndef AGENT_PHY_OZUK_AQC_RECORDS_H
#define AGENT_PHY_OZUK_AQC_RECORDS_H

#include "zel_types.h"

#pragma pack(push, 1)
struct ozuk_aqc_get_link_status_data {
    u8 topo_media_conflict; // 0
    u8 link_cfg_err;        // 1
    u8 link_info;           // 2
    u8 an_info;             // 3
    u8 ext_info;            // 4
    u8 fec_info;            // 5
    u16 max_frame_size;     // 6-7
    u8 cfg;                 // 8: bits 0-2 FEC in use, 3-7 pacing
    u8 power_desc;          // 9: bits 0-1 module power class
    u16 link_speed;         // 10-11
    u8 reserved[4];         // 12-15
    u64 phy_type_low;       // 16-23
    u64 phy_type_high;      // 24-31
};

struct ozuk_aqc_set_phy_cfg_data {
    u64 phy_type_low;
    u64 phy_type_high;
    u8 caps; // bit 4 autonegotiation mode, 5 module qualification, 6 LESM
    u8 low_power_ctrl_an;
    u16 eee_cap;
    u16 eeer_value;
    u8 link_fec_opt;
    u8 module_compliance_enforcement;
};

struct ozuk_aqc_get_phy_caps_data {
    u64 phy_type_low;          // 0-7
    u64 phy_type_high;         // 8-15
    u8 caps;                   // 16: as in the configuration, plus bit 7 automatic FEC
    u8 low_power_ctrl_an;      // 17
    u16 eee_cap;               // 18-19
    u16 eeer_value;            // 20-21
    u32 phy_id_oui;            // 22-25
    u8 phy_fw_ver[8];          // 26-33
    u8 link_fec_options;       // 34
    u8 module_type_ext;        // 35: bits 5-7
    u8 extended_compliance;    // 36
    u8 module_type[3];         // 37-39
    u8 qualified_module_count; // 40
    u8 reserved[7];            // 41-47
    u8 qual_modules[512];      // 48-559
};
#pragma pack(pop)

static_assert(sizeof(ozuk_aqc_get_link_status_data) == 32);
static_assert(sizeof(ozuk_aqc_set_phy_cfg_data) == 24);
static_assert(sizeof(ozuk_aqc_get_phy_caps_data) == 560);

#endif
