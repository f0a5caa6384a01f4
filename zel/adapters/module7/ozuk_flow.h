/* Flow profiles of the classification blocks: segment descriptions (headers
 * and match fields), the known fields with their positions and protocol
 * IDs, the packet types per header, building a profile's extraction sequence
 * and hardware profile, the per-block list of flow profiles with their VSI
 * associations, and the flow entries added to them. */
#ifndef ZEL_MODULE7_OZUK_FLOW_H
#define ZEL_MODULE7_OZUK_FLOW_H

#include "ozuk_hw.h"
#include "ozuk_osdep.h"

#define OZUK_FLOW_HDR_ETH 0x1u
#define OZUK_FLOW_HDR_VLAN 0x2u
#define OZUK_FLOW_HDR_IPV4 0x4u
#define OZUK_FLOW_HDR_IPV6 0x8u
#define OZUK_FLOW_HDR_ARP 0x10u
#define OZUK_FLOW_HDR_ICMP 0x20u
#define OZUK_FLOW_HDR_TCP 0x40u
#define OZUK_FLOW_HDR_UDP 0x80u
#define OZUK_FLOW_HDR_SCTP 0x100u
#define OZUK_FLOW_HDR_GRE 0x200u
#define OZUK_FLOW_L3_MASK 0x1Cu
#define OZUK_FLOW_L4_MASK 0x1E0u

#define OZUK_FLOW_FIELD_COUNT 30u
#define OZUK_FLOW_SEG_MAX 2u
#define OZUK_FLOW_RAW_MAX 2u
#define OZUK_FLOW_PROF_ID_INVAL 0xFFFFFFFFFFFFFFFFull

enum ozuk_flow_field_idx {
    OZUK_FLOW_FIELD_ETH_DA,
    OZUK_FLOW_FIELD_ETH_SA,
    OZUK_FLOW_FIELD_S_VLAN,
    OZUK_FLOW_FIELD_C_VLAN,
    OZUK_FLOW_FIELD_ETH_TYPE,
    OZUK_FLOW_FIELD_IPV4_DSCP,
    OZUK_FLOW_FIELD_IPV6_DSCP,
    OZUK_FLOW_FIELD_IPV4_TTL,
    OZUK_FLOW_FIELD_IPV4_PROT,
    OZUK_FLOW_FIELD_IPV6_TTL,
    OZUK_FLOW_FIELD_IPV6_PROT,
    OZUK_FLOW_FIELD_IPV4_SA,
    OZUK_FLOW_FIELD_IPV4_DA,
    OZUK_FLOW_FIELD_IPV6_SA,
    OZUK_FLOW_FIELD_IPV6_DA,
    OZUK_FLOW_FIELD_TCP_SRC_PORT,
    OZUK_FLOW_FIELD_TCP_DST_PORT,
    OZUK_FLOW_FIELD_UDP_SRC_PORT,
    OZUK_FLOW_FIELD_UDP_DST_PORT,
    OZUK_FLOW_FIELD_SCTP_SRC_PORT,
    OZUK_FLOW_FIELD_SCTP_DST_PORT,
    OZUK_FLOW_FIELD_TCP_FLAGS,
    OZUK_FLOW_FIELD_ARP_SIP,
    OZUK_FLOW_FIELD_ARP_DIP,
    OZUK_FLOW_FIELD_ARP_SHA,
    OZUK_FLOW_FIELD_ARP_DHA,
    OZUK_FLOW_FIELD_ARP_OP,
    OZUK_FLOW_FIELD_ICMP_TYPE,
    OZUK_FLOW_FIELD_ICMP_CODE,
    OZUK_FLOW_FIELD_GRE_KEYID,
};

enum ozuk_flow_field_kind {
    OZUK_FLOW_FLD_VAL,
    OZUK_FLOW_FLD_RANGE,
    OZUK_FLOW_FLD_PREFIX,
    OZUK_FLOW_FLD_RAW,
};

struct ozuk_flow_field_loc {
    u16 val;
    u16 mask;
    u16 last;
};

struct ozuk_flow_field {
    u32 kind;
    ozuk_flow_field_loc src;
    ozuk_flow_field_loc entry;
    u8 prot_id;
    u16 off; /* in bytes, even */
    u8 idx;  /* first extraction word */
    u8 disp; /* bits into that word */
};

struct ozuk_flow_raw_field {
    s32 off;
    ozuk_flow_field info;
};

struct ozuk_flow_segment {
    u32 hdrs;
    u64 match;
    u64 range;
    ozuk_flow_field fields[OZUK_FLOW_FIELD_COUNT];
    u8 raws_cnt;
    ozuk_flow_raw_field raws[OZUK_FLOW_RAW_MAX];
};

struct ozuk_flow_profile {
    ozuk_list list;
    u64 id;
    u32 dir;
    u8 segs_cnt;
    ozuk_lock entries_lock;
    ozuk_list entries;
    ozuk_flow_segment segs[OZUK_FLOW_SEG_MAX];
    u32 vsis[OZUK_MAX_VSI / 32]; /* associated VSI handles */
    u64 *acts;                   /* a copy of the caller's actions (8 bytes each) */
    u8 acts_cnt;
};

struct ozuk_flow_entry {
    ozuk_list list;
    u64 id;
    ozuk_flow_profile *prof;
    void *entry;
    u64 *acts;
    u32 priority;
    u16 vsi_handle;
    u8 entry_sz;
};

/* Conditions of ozuk_flow_find_prof_conds. */
#define OZUK_FLOW_FIND_MATCH 0x1u
#define OZUK_FLOW_FIND_VSI 0x2u
#define OZUK_FLOW_FIND_ANY_DIR 0x4u

void ozuk_flow_set_fld(ozuk_flow_segment *seg, u32 fld, u16 val, u16 mask, u16 last, bool range);
void ozuk_flow_set_fld_prefix(ozuk_flow_segment *seg, u32 fld, u16 val, u16 prefix, u8 prefix_size);
void ozuk_flow_add_fld_raw(ozuk_flow_segment *seg, u16 off, u8 len, u16 val, u16 mask);

s32 ozuk_flow_add_prof(hw_100g *hw, u8 blk, u32 dir, u64 prof_id, const ozuk_flow_segment *segs, u8 segs_cnt,
                       const u64 *acts, u8 acts_cnt, ozuk_flow_profile **prof);
u64 ozuk_flow_find_prof(hw_100g *hw, u8 blk, u32 dir, const ozuk_flow_segment *segs, u8 segs_cnt);
ozuk_flow_profile *ozuk_flow_find_prof_conds(hw_100g *hw, u8 blk, u32 dir, const ozuk_flow_segment *segs,
                                             u8 segs_cnt, u16 vsi_handle, u32 conds);
s32 ozuk_flow_rem_prof(hw_100g *hw, u8 blk, u64 prof_id);
s32 ozuk_flow_assoc_prof(hw_100g *hw, u8 blk, ozuk_flow_profile *prof, u16 vsi_handle);
s32 ozuk_flow_disassoc_prof(hw_100g *hw, u8 blk, ozuk_flow_profile *prof, u16 vsi_handle);
s32 ozuk_flow_assoc_vsig_vsi(hw_100g *hw, u8 blk, u16 vsi_handle, u16 vsig);
s32 ozuk_flow_add_entry(hw_100g *hw, u8 blk, u64 prof_id, u64 entry_id, u16 vsi_handle, u32 prio, void *data,
                        const u64 *acts, u8 acts_cnt, ozuk_flow_entry **entry);
ozuk_flow_entry *ozuk_flow_find_entry(hw_100g *hw, u8 blk, u64 entry_id);
s32 ozuk_flow_rem_entry(hw_100g *hw, ozuk_flow_entry *entry);
void ozuk_free_flow_profs(hw_100g *hw, u8 blk);

/* A profile build's packet types (1024 bits) and extraction words. */
struct ozuk_flow_build_params {
    u8 blk;
    u8 es_cnt;
    ozuk_flow_profile *prof;
    u32 es[48];
    u8 ptypes[128];
};
/* Chooses the packet types and builds the extraction words of the
 * profile's segments (fields, then raw fields); 0, -1, -17 or -2 for a block
 * other than 2 and 3. */
s32 ozuk_flow_proc_segs(hw_100g *hw, ozuk_flow_build_params *params);
/* Appends a packet-flags extraction (protocol 0xFF, the flags value as its
 * offset) to the build's words; -17 when they are full. */
s32 ozuk_flow_xtract_pkt_flags(hw_100g *hw, ozuk_flow_build_params *params, u16 flags);

/* Whether a VSI handle is in the profile's set of associated VSIs. */
bool ozuk_flow_vsi_associated(const ozuk_flow_profile *prof, u16 vsi_handle);

#endif
