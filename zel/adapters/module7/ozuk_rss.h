/* RSS hash configurations of block 3: per VSI, a set of hash fields over a
 * header combination, realised as flow profiles for plain and tunnelled
 * packets, remembered in a list for reporting and replay. */
#ifndef ZEL_MODULE7_OZUK_RSS_H
#define ZEL_MODULE7_OZUK_RSS_H

#include "ozuk_flow.h"

#define OZUK_RSS_BLOCK 3u
#define OZUK_RSS_DIR 2u

struct ozuk_rss_entry {
    ozuk_list list;
    u32 vsis[OZUK_MAX_VSI / 32];
    u64 hashed_flds;
    u32 packet_hdr;
};

/* The flow profile ID of a configuration's one- or two-segment form. */
u64 ozuk_rss_prof_id(u64 hashed_flds, u32 hdrs, u8 segs_cnt);

s32 ozuk_flow_set_rss_seg_info(ozuk_flow_segment *seg, u64 hashed_flds, u32 addl_hdrs);
s32 ozuk_add_rss_cfg(hw_100g *hw, u16 vsi_handle, u64 hashed_flds, u32 addl_hdrs);
s32 ozuk_rem_rss_cfg(hw_100g *hw, u16 vsi_handle, u64 hashed_flds, u32 addl_hdrs);
u64 ozuk_get_rss_cfg(hw_100g *hw, u16 vsi_handle, u32 hdrs);
s32 ozuk_replay_rss_cfg(hw_100g *hw, u16 vsi_handle);
s32 ozuk_rem_vsi_rss_cfg(hw_100g *hw, u16 vsi_handle);
void ozuk_rem_vsi_rss_list(hw_100g *hw, u16 vsi_handle);
s32 ozuk_add_avf_rss_cfg(hw_100g *hw, u16 vsi_handle, u64 hash_types);

#endif
