// Dynamic device personalisation profiles: walks over the caller's package,
// validation, write, roll-back, command sections and the profile-info record.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_ddp.h"
#include "ulvo_osdep.h"

namespace {

u32 Get32(const u8 *at)
{
    return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24;
}

void Put32(u8 *at, u32 value)
{
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(value >> (8 * i));
}

// Whether [offset, offset + length) lies inside size bytes.
bool Inside(u64 offset, u64 length, u32 size)
{
    return offset + length <= size;
}

// The parts of a profile segment: its device table and its section list.
struct ProfileLayout {
    u32 devices = 0;
    const u8 *device_table = nullptr;
    u32 sections = 0;
    const u8 *section_offsets = nullptr;
};

constexpr u32 kDeviceCountAt = 80, kDeviceTableAt = 84, kDeviceEntry = 8;

// False when the profile's tables leave its bytes.
bool ReadLayout(const u8 *profile, u32 size, ProfileLayout *layout)
{
    if (!profile || !Inside(kDeviceCountAt, 4, size))
        return false;
    layout->devices = Get32(profile + kDeviceCountAt);
    u64 at = kDeviceTableAt + (u64)layout->devices * kDeviceEntry;
    if (!Inside(at, 4, size))
        return false;
    layout->device_table = profile + kDeviceTableAt;
    const u32 skipped = Get32(profile + at);
    at += 4 + (u64)skipped * 4;
    if (!Inside(at, 4, size))
        return false;
    layout->sections = Get32(profile + at);
    at += 4;
    if (!Inside(at, (u64)layout->sections * 4, size))
        return false;
    layout->section_offsets = profile + at;
    return true;
}

// Section i, or null when its header or data leaves the profile's bytes.
u8 *Section(u8 *profile, u32 size, const ProfileLayout &layout, u32 i)
{
    const u32 offset = Get32(layout.section_offsets + 4 * i);
    if (!Inside(offset, ULVO_DDP_SECTION_HEADER, size))
        return nullptr;
    u8 *section = profile + offset;
    if (!Inside((u64)offset + ULVO_DDP_SECTION_HEADER, Get32(section + 12), size))
        return nullptr;
    return section;
}

u32 SectionType(const u8 *section)
{
    return Get32(section + 4);
}

s32 BadLayout(hw_40g *hw)
{
    ulvo_debug(hw, 0x40, "Invalid DDP package layout\n");
    return ULVO_ERR_INVALID_SIZE;
}

// Sends a data or roll-back section whole.
s32 WriteSection(hw_40g *hw, u8 *section, u32 index, u32 track_id)
{
    const u32 size = Get32(section + 12) + ULVO_DDP_SECTION_HEADER;
    if (size > 0xFFFF)
        return BadLayout(hw);
    u32 offset = 0, info = 0;
    const s32 status = ulvo_aq_write_ddp(hw, section, (u16)size, track_id, &offset, &info, nullptr);
    if (status)
        ulvo_debug(hw, 0x40, "Failed to write profile: section %d, offset %d, info %d\n", (int)index, (int)offset,
                   (int)info);
    return status;
}

} // namespace

s32 ulvo_aq_write_ddp(hw_40g *hw, void *buffer, u16 size, u32 track_id, u32 *error_offset, u32 *error_info,
                      ulvo_asq_cmd_details *details)
{
    if (!buffer || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0270);
    desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
    if (size > ULVO_AQ_LARGE_BUF)
        desc.flags |= ULVO_AQ_FLAG_LB;
    ulvo_desc_put32(&desc, 20, track_id);
    const s32 status = ulvo_asq_send_command(hw, &desc, buffer, size, details);
    // The firmware names the failing place in its answer: taken from a
    // refusal as well, so that the failure can be reported.
    if (!status || status == ULVO_ERR_ADMIN_QUEUE_ERROR) {
        if (error_offset)
            *error_offset = ulvo_desc_get32(&desc, 16);
        if (error_info)
            *error_info = ulvo_desc_get32(&desc, 20);
    }
    return status;
}

s32 ulvo_aq_get_ddp_list(hw_40g *hw, void *buffer, u16 size, u8 flags, ulvo_asq_cmd_details *details)
{
    if (!buffer || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0271);
    desc.flags |= ULVO_AQ_FLAG_BUF;
    if (size > ULVO_AQ_LARGE_BUF)
        desc.flags |= ULVO_AQ_FLAG_LB;
    ulvo_desc_put8(&desc, 16, flags);
    return ulvo_asq_send_command(hw, &desc, buffer, size, details);
}

u8 *ulvo_find_segment_in_package(u32 type, u8 *package, u32 package_size, u32 *segment_size)
{
    if (!package || !Inside(4, 4, package_size))
        return nullptr;
    const u32 count = Get32(package + 4);
    if (!Inside(8, (u64)count * 4, package_size))
        return nullptr;
    for (u32 i = 0; i < count; i++) {
        const u32 offset = Get32(package + 8 + 4 * i);
        if (!Inside(offset, 4, package_size))
            return nullptr;
        if (Get32(package + offset) == type) {
            if (segment_size)
                *segment_size = package_size - offset;
            return package + offset;
        }
    }
    return nullptr;
}

u8 *ulvo_find_section_in_profile(u32 type, u8 *profile, u32 profile_size)
{
    ProfileLayout layout;
    if (!Inside(0, 4, profile_size) || !profile || Get32(profile) != ULVO_DDP_PROFILE_SEGMENT ||
        !ReadLayout(profile, profile_size, &layout))
        return nullptr;
    for (u32 i = 0; i < layout.sections; i++) {
        u8 *section = Section(profile, profile_size, layout, i);
        if (!section)
            return nullptr;
        if (SectionType(section) == type)
            return section;
    }
    return nullptr;
}

s32 ulvo_validate_profile(hw_40g *hw, u8 *profile, u32 profile_size, u32 track_id, bool rollback)
{
    if (track_id == ULVO_DDP_INVALID_TRACK_ID) {
        ulvo_debug(hw, 0x40, "Invalid track_id\n");
        return ULVO_NOT_SUPPORTED;
    }
    ProfileLayout layout;
    if (!ReadLayout(profile, profile_size, &layout))
        return BadLayout(hw);
    if (layout.devices) {
        bool found = false;
        for (u32 j = 0; j < layout.devices && !found; j++) {
            const u32 entry = Get32(layout.device_table + kDeviceEntry * j);
            found = (entry >> 16) == ULVO_VENDOR_ID && (entry & 0xFFFF) == hw->device_id;
        }
        if (!found) {
            ulvo_debug(hw, 0x40, "Device doesn't support DDP\n");
            return ULVO_ERR_DEVICE_NOT_SUPPORTED;
        }
    }
    for (u32 i = 0; i < layout.sections; i++) {
        const u8 *section = Section(profile, profile_size, layout, i);
        if (!section)
            return BadLayout(hw);
        const u32 type = SectionType(section);
        if (rollback && (type == ULVO_DDP_SECTION_DATA || type == ULVO_DDP_SECTION_COMMAND ||
                         type == ULVO_DDP_SECTION_EXECUTED)) {
            ulvo_debug(hw, 0x40, "Not a roll-back package\n");
            return ULVO_NOT_SUPPORTED;
        }
        if (!rollback && (type == ULVO_DDP_SECTION_ROLLBACK || type == ULVO_DDP_SECTION_EXECUTED)) {
            ulvo_debug(hw, 0x40, "Not an original package\n");
            return ULVO_NOT_SUPPORTED;
        }
    }
    return ULVO_SUCCESS;
}

s32 ulvo_write_profile(hw_40g *hw, u8 *profile, u32 profile_size, u32 track_id)
{
    s32 status = ulvo_validate_profile(hw, profile, profile_size, track_id, false);
    if (status)
        return status;
    ProfileLayout layout;
    ReadLayout(profile, profile_size, &layout);
    for (u32 i = 0; i < layout.sections; i++) {
        u8 *section = Section(profile, profile_size, layout, i);
        const u32 type = SectionType(section);
        if (type == ULVO_DDP_SECTION_COMMAND) {
            u8 *payload = section + ULVO_DDP_SECTION_HEADER;
            status = ulvo_ddp_exec_aq_section(hw, payload, Get32(section + 12));
            if (status) {
                const u16 opcode = Get32(section + 12) >= 2 ? (u16)(payload[0] | payload[1] << 8) : 0;
                ulvo_debug(hw, 0x40, "Failed to execute aq: section %d, opcode %u\n", (int)i, (unsigned)opcode);
                return status;
            }
            Put32(section + 4, ULVO_DDP_SECTION_EXECUTED);
        } else if (type == ULVO_DDP_SECTION_DATA) {
            status = WriteSection(hw, section, i, track_id);
            if (status)
                return status;
        }
    }
    return ULVO_SUCCESS;
}

s32 ulvo_rollback_profile(hw_40g *hw, u8 *profile, u32 profile_size, u32 track_id)
{
    s32 status = ulvo_validate_profile(hw, profile, profile_size, track_id, true);
    if (status)
        return status;
    ProfileLayout layout;
    ReadLayout(profile, profile_size, &layout);
    for (u32 i = layout.sections; i-- > 0;) {
        u8 *section = Section(profile, profile_size, layout, i);
        if (SectionType(section) != ULVO_DDP_SECTION_ROLLBACK)
            continue;
        status = WriteSection(hw, section, i, track_id);
        if (status)
            return status;
    }
    return ULVO_SUCCESS;
}

s32 ulvo_ddp_exec_aq_section(hw_40g *hw, u8 *payload, u32 payload_size)
{
    constexpr u32 kParams = 4, kLength = 20, kData = 22;
    if (!payload || payload_size < kData)
        return BadLayout(hw);
    const u16 opcode = (u16)(payload[0] | payload[1] << 8);
    const u16 flags = (u16)(payload[2] | payload[3] << 8);
    const u16 length = (u16)(payload[kLength] | payload[kLength + 1] << 8);
    if (!Inside(kData, length, payload_size))
        return BadLayout(hw);
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    desc.flags |= flags;
    memcpy(desc.params.raw, payload + kParams, 16);
    u8 *data = nullptr;
    if (length) {
        desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
        if (length > ULVO_AQ_LARGE_BUF)
            desc.flags |= ULVO_AQ_FLAG_LB;
        data = payload + kData;
    }
    const s32 status = ulvo_asq_send_command(hw, &desc, data, length, nullptr);
    if (status) {
        ulvo_debug(hw, 0x40, "unable to exec DDP AQ opcode %u, error %d\n", (unsigned)opcode, (int)status);
        return status;
    }
    memcpy(payload + kParams, desc.params.raw, 16);
    return ULVO_SUCCESS;
}

s32 ulvo_add_pinfo_to_list(hw_40g *hw, u8 *profile, u32 profile_size, u8 *record, u32 track_id)
{
    if (!profile || !record)
        return ULVO_ERR_PARAM;
    if (!Inside(48, 32, profile_size))
        return BadLayout(hw);
    memset(record, 0, ULVO_DDP_PINFO_SIZE);
    record[0] = 1;
    record[2] = ULVO_DDP_PINFO_SIZE;
    Put32(record + 4, 16);
    Put32(record + 8, 16);
    Put32(record + 12, 48);
    Put32(record + 16, track_id);
    Put32(record + 20, Get32(profile + 44));
    record[24] = 1;
    memcpy(record + 32, profile + 48, 32);
    return ulvo_aq_write_ddp(hw, record, ULVO_DDP_PINFO_SIZE, track_id, nullptr, nullptr, nullptr);
}
