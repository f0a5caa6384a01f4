/* Dynamic device personalisation: the package and profile walks, the
 * validation of a profile, writing and rolling back its sections, the
 * command sections run as admin commands, the profile-information record
 * and the two DDP admin commands.
 *
 * Every walk takes the size of the bytes it may read (the package, or the
 * profile segment to the end of the package) and refuses offsets, counts
 * and sizes that would take it outside them. */
#ifndef ULVO_DDP_H
#define ULVO_DDP_H

#include "ulvo_hw.h"

#define ULVO_DDP_PROFILE_SEGMENT 17u
#define ULVO_DDP_SECTION_DATA 0x800u
#define ULVO_DDP_SECTION_COMMAND 0x801u
#define ULVO_DDP_SECTION_ROLLBACK 0x1800u
#define ULVO_DDP_SECTION_EXECUTED 0x1801u
#define ULVO_DDP_SECTION_HEADER 16u
#define ULVO_DDP_PINFO_SIZE 64u
#define ULVO_DDP_INVALID_TRACK_ID 0xFFFFFFFFu

ZEL_API s32 ulvo_aq_write_ddp(hw_40g *hw, void *buffer, u16 size, u32 track_id, u32 *error_offset,
                              u32 *error_info, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_ddp_list(hw_40g *hw, void *buffer, u16 size, u8 flags, ulvo_asq_cmd_details *details);

/* The first segment of the type, or null; *segment_size gets the bytes from
 * it to the end of the package. */
ZEL_API u8 *ulvo_find_segment_in_package(u32 type, u8 *package, u32 package_size, u32 *segment_size);
/* The first section of the type in a profile segment, or null. */
ZEL_API u8 *ulvo_find_section_in_profile(u32 type, u8 *profile, u32 profile_size);
ZEL_API s32 ulvo_validate_profile(hw_40g *hw, u8 *profile, u32 profile_size, u32 track_id, bool rollback);
ZEL_API s32 ulvo_write_profile(hw_40g *hw, u8 *profile, u32 profile_size, u32 track_id);
ZEL_API s32 ulvo_rollback_profile(hw_40g *hw, u8 *profile, u32 profile_size, u32 track_id);
/* A command section's payload (opcode, flags, 16 parameter bytes, data
 * length, data) of payload_size bytes. */
ZEL_API s32 ulvo_ddp_exec_aq_section(hw_40g *hw, u8 *payload, u32 payload_size);
ZEL_API s32 ulvo_add_pinfo_to_list(hw_40g *hw, u8 *profile, u32 profile_size, u8 *record, u32 track_id);

#endif
