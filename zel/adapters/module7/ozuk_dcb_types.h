/* The DCB configuration records of a 100-gigabit port. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_DCB_TYPES_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_DCB_TYPES_H

#include "zel_types.h"

#define OZUK_DCB_MAX_APPS 32u

struct ozuk_ets_config {
    u8 willing;
    u8 cbs;
    u8 maxtcs;
    u8 prio_to_tc[8];
    u8 tc_bw[8];
    u8 tc_tsa[8];
};

struct ozuk_pfc_config {
    u8 willing;
    u8 mbc;
    u8 pfccap;
    u8 pfcena;
};

struct ozuk_app_entry {
    u16 protocol_id;
    u8 priority;
    u8 selector;
};

struct ozuk_dcb_config {
    u32 app_count;
    u32 tlv_errors;
    ozuk_ets_config ets;
    ozuk_ets_config ets_rec;
    ozuk_pfc_config pfc;
    ozuk_app_entry app[OZUK_DCB_MAX_APPS];
    u8 dcbx_kind;
    u8 app_kind;
};

/* The DCB part of a port: its three records and the status byte
 * (`dcbx_status` in bits 0-2, `sw_lldp` in bit 3). */
struct ozuk_port_dcb {
    ozuk_dcb_config local_dcb;
    ozuk_dcb_config remote_dcb;
    ozuk_dcb_config desired_dcb;
    u8 status;
};

#endif
