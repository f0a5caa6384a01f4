// The DDP package format: image checks, segment and buffer-table search, the
// section, entry and label walks, and the update-buffer builder.
#include "ozuk_ddp_pkg.h"

#include <string.h>

#include "ozuk_osdep.h"

namespace {

// The metadata segment's package version (44) and 32-byte name (52).
constexpr u64 kMetadataEnd = 84;

u32 OzukDdpPkgGet32(const u8 *at)
{
    return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24;
}

u16 OzukDdpPkgGet16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}

void OzukDdpPkgPut16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

// The ozuk segment's tables must lie inside the segment: device table,
// NVM table, buffer count and every buffer.
bool OzukTablesFit(const u8 *seg, u64 seg_size)
{
    if (seg_size < 48)
        return false;
    const u64 devices = OzukDdpPkgGet32(seg + 44);
    const u64 nvm_at = 48 + 8 * devices;
    if (seg_size < nvm_at + 4)
        return false;
    const u64 buffers_at = nvm_at + 4 + 4 * (u64)OzukDdpPkgGet32(seg + nvm_at);
    if (seg_size < buffers_at + 4)
        return false;
    return seg_size >= buffers_at + 4 + (u64)OZUK_PKG_BUF_SIZE * OzukDdpPkgGet32(seg + buffers_at);
}

bool BufferValid(const u8 *buf)
{
    const u16 sections = OzukDdpPkgGet16(buf), end = OzukDdpPkgGet16(buf + 2);
    return sections >= 1 && sections <= OZUK_PKG_MAX_SECTIONS && end >= 12 && end <= OZUK_PKG_BUF_SIZE;
}

const u8 *SectionEntry(const u8 *buf, u32 index)
{
    return buf + 4 + 8 * index;
}

// Steps to the next section, moving to the next buffer after the last one;
// false (and the walk ended) when nothing valid follows.
bool ozuk_pkg_advance_sect(ozuk_pkg_walk *state)
{
    if (!state->buf)
        return false;
    if (++state->sect_idx < OzukDdpPkgGet16(state->buf))
        return true;
    if (++state->buf_idx >= OzukDdpPkgGet32(state->buf_table)) {
        state->buf = nullptr;
        return false;
    }
    state->buf = state->buf_table + 4 + (size_t)OZUK_PKG_BUF_SIZE * state->buf_idx;
    state->sect_idx = 0;
    if (!BufferValid(state->buf)) {
        state->buf = nullptr;
        return false;
    }
    return true;
}

// The entry size a handler hands out, to keep entries inside their section.
u32 EntrySize(ozuk_pkg_entry_handler handler)
{
    if (handler == ozuk_label_enum_handler)
        return OZUK_LABEL_SIZE;
    if (handler == ozuk_boost_tcam_handler)
        return OZUK_BOOST_TCAM_ENTRY_SIZE;
    if (handler == ozuk_sw_fv_handler)
        return OZUK_FV_SIZE;
    return 1;
}

// The bytes a handler reads at the start of its section before any entry:
// the label count, or the entry count and the word after it.
u32 HeaderSize(ozuk_pkg_entry_handler handler)
{
    if (handler == ozuk_label_enum_handler)
        return 2;
    if (handler == ozuk_boost_tcam_handler || handler == ozuk_sw_fv_handler)
        return 4;
    return 0;
}

// An entry running past its section's size is not handed out (its section
// could end at the buffer's, and the image's, last byte); a section too
// short for the handler's header is not given to the handler at all.
void *Checked(ozuk_pkg_walk *state, u32 index, u32 *out)
{
    if (state->sect_size < HeaderSize(state->handler))
        return nullptr;
    void *entry = state->handler(state->sect_type, state->data, index, out);
    if (!entry)
        return nullptr;
    const u32 size = EntrySize(state->handler);
    const u8 *at = static_cast<const u8 *>(entry);
    const size_t offset = (size_t)(at - state->data);
    return offset + size <= state->sect_size ? entry : nullptr;
}

} // namespace

s32 ozuk_verify_pkg(const u8 *image, u32 length)
{
    if (length < 12)
        return OZUK_ERR_BUF_TOO_SHORT;
    if (image[0] != 1 || image[1] != 0 || image[2] != 0 || image[3] != 0)
        return OZUK_ERR_CFG;
    const u32 segments = OzukDdpPkgGet32(image + 4);
    if (segments == 0)
        return OZUK_ERR_CFG;
    if ((u64)length < 12 + 4 * ((u64)segments - 1))
        return OZUK_ERR_BUF_TOO_SHORT;
    for (u32 i = 0; i < segments; i++) {
        const u64 offset = OzukDdpPkgGet32(image + 8 + 4 * (size_t)i);
        if ((u64)length < offset + OZUK_SEG_HEADER_SIZE)
            return OZUK_ERR_BUF_TOO_SHORT;
        const u8 *seg = image + offset;
        const u64 size = OzukDdpPkgGet32(seg + 8);
        if ((u64)length < offset + size)
            return OZUK_ERR_BUF_TOO_SHORT;
        // Counts inside the ozuk segment are checked before anything reads
        // by them; a metadata segment must hold the version and name the
        // load records from it.
        if (OzukDdpPkgGet32(seg) == OZUK_SEG_TYPE_OZUK && !OzukTablesFit(seg, size))
            return OZUK_ERR_BUF_TOO_SHORT;
        if (OzukDdpPkgGet32(seg) == OZUK_SEG_TYPE_METADATA && size < kMetadataEnd)
            return OZUK_ERR_BUF_TOO_SHORT;
    }
    return OZUK_SUCCESS;
}

u8 *ozuk_find_seg_in_pkg(hw_100g *hw, u32 seg_type, u8 *image)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", __func__);
    ozuk_debug(hw, OZUK_DEBUG_MASK, "Package format version: %d.%d.%d.%d\n", image[0], image[1], image[2], image[3]);
    const u32 segments = OzukDdpPkgGet32(image + 4);
    for (u32 i = 0; i < segments; i++) {
        u8 *seg = image + OzukDdpPkgGet32(image + 8 + 4 * (size_t)i);
        if (OzukDdpPkgGet32(seg) == seg_type)
            return seg;
    }
    return nullptr;
}

u8 *ozuk_find_buf_table(u8 *seg)
{
    const u32 devices = OzukDdpPkgGet32(seg + 44);
    u8 *nvm = seg + 48 + 8 * (size_t)devices;
    return nvm + 4 + 4 * (size_t)OzukDdpPkgGet32(nvm);
}

void *ozuk_pkg_enum_section(u8 *seg, ozuk_pkg_walk *state, u32 sect_type)
{
    if (!state)
        return nullptr;
    if (seg) {
        state->type = sect_type;
        state->buf_table = ozuk_find_buf_table(seg);
        state->buf_idx = 0;
        state->sect_idx = 0;
        state->buf = OzukDdpPkgGet32(state->buf_table) ? state->buf_table + 4 : nullptr;
        if (state->buf && !BufferValid(state->buf))
            state->buf = nullptr;
        if (!state->buf)
            return nullptr;
    } else if (!ozuk_pkg_advance_sect(state)) {
        return nullptr;
    }
    while (OzukDdpPkgGet32(SectionEntry(state->buf, state->sect_idx)) != state->type) {
        if (!ozuk_pkg_advance_sect(state))
            return nullptr;
    }
    const u8 *entry = SectionEntry(state->buf, state->sect_idx);
    const u32 offset = OzukDdpPkgGet16(entry + 4), size = OzukDdpPkgGet16(entry + 6);
    if (offset < 12 || offset > 4095 || size < 1 || size > 4084 || offset + size > OZUK_PKG_BUF_SIZE) {
        state->buf = nullptr;
        return nullptr;
    }
    state->sect_type = state->type;
    state->data = state->buf + offset;
    state->sect_size = size;
    return state->data;
}

void *ozuk_pkg_enum_entry(u8 *seg, ozuk_pkg_walk *state, u32 sect_type, u32 *offset, ozuk_pkg_entry_handler handler)
{
    if (!state)
        return nullptr;
    if (seg) {
        if (!handler)
            return nullptr;
        state->handler = handler;
        if (!ozuk_pkg_enum_section(seg, state, sect_type))
            return nullptr;
        state->entry_idx = 0;
    } else {
        if (!state->handler || !state->data)
            return nullptr;
        state->entry_idx++;
    }
    void *entry = Checked(state, state->entry_idx, offset);
    if (entry)
        return entry;
    if (!ozuk_pkg_enum_section(nullptr, state, 0))
        return nullptr;
    state->entry_idx = 0;
    return Checked(state, 0, offset);
}

void *ozuk_label_enum_handler(u32, void *section, u32 index, u32 *offset)
{
    u8 *data = static_cast<u8 *>(section);
    if (!data || index > 61 || index >= OzukDdpPkgGet16(data))
        return nullptr;
    if (offset)
        *offset = 0;
    return data + 2 + (size_t)OZUK_LABEL_SIZE * index;
}

void *ozuk_boost_tcam_handler(u32 sect_type, void *section, u32 index, u32 *offset)
{
    u8 *data = static_cast<u8 *>(section);
    if (!data || sect_type != OZUK_SID_BOOST_TCAM || index > 46 || index >= OzukDdpPkgGet16(data))
        return nullptr;
    if (offset)
        *offset = 0;
    return data + 4 + (size_t)OZUK_BOOST_TCAM_ENTRY_SIZE * index;
}

void *ozuk_sw_fv_handler(u32 sect_type, void *section, u32 index, u32 *offset)
{
    u8 *data = static_cast<u8 *>(section);
    if (!data || sect_type != OZUK_SID_FV_SW || index >= OzukDdpPkgGet16(data))
        return nullptr;
    if (offset)
        *offset = OzukDdpPkgGet16(data + 2) + index;
    return data + 4 + (size_t)OZUK_FV_SIZE * index;
}

char *ozuk_enum_labels(u8 *seg, u32 type, ozuk_pkg_walk *state, u16 *value)
{
    if (!state || (seg && (type < OZUK_SID_LBL_FIRST || type > OZUK_SID_LBL_LAST)) ||
        (!seg && type && (type < OZUK_SID_LBL_FIRST || type > OZUK_SID_LBL_LAST)))
        return nullptr;
    u8 *label = static_cast<u8 *>(ozuk_pkg_enum_entry(seg, state, type, nullptr, ozuk_label_enum_handler));
    if (!label)
        return nullptr;
    if (value)
        *value = OzukDdpPkgGet16(label);
    return reinterpret_cast<char *>(label + 2);
}

s32 ozuk_find_label_value(u8 *seg, const char *name, u32 type, u16 *value)
{
    if (!seg)
        return OZUK_ERR_PARAM;
    ozuk_pkg_walk state = {};
    u16 found = 0;
    for (char *label = ozuk_enum_labels(seg, type, &state, &found); label;
         label = ozuk_enum_labels(nullptr, 0, &state, &found)) {
        if (name && strncmp(label, name, 64) == 0 && strlen(name) < 64) {
            if (value)
                *value = found;
            return OZUK_SUCCESS;
        }
    }
    return OZUK_ERR_CFG;
}

ozuk_update_buf *ozuk_pkg_buf_alloc(hw_100g *hw)
{
    auto *bld = static_cast<ozuk_update_buf *>(ozuk_calloc(hw, 1, sizeof(ozuk_update_buf)));
    if (bld)
        OzukDdpPkgPut16(bld->buf + 2, 4);
    return bld;
}

void ozuk_pkg_buf_free(hw_100g *hw, ozuk_update_buf *bld)
{
    ozuk_free(hw, bld);
}

s32 ozuk_pkg_buf_reserve_section(ozuk_update_buf *bld, u16 count)
{
    if (!bld)
        return OZUK_ERR_PARAM;
    if (OzukDdpPkgGet16(bld->buf) != 0 || (u32)bld->reserved + count > OZUK_PKG_MAX_SECTIONS)
        return OZUK_ERR_CFG;
    bld->reserved = (u16)(bld->reserved + count);
    OzukDdpPkgPut16(bld->buf + 2, (u16)(OzukDdpPkgGet16(bld->buf + 2) + 8 * count));
    return OZUK_SUCCESS;
}

void *ozuk_pkg_buf_alloc_section(ozuk_update_buf *bld, u32 type, u16 size)
{
    if (!bld || !type || !size)
        return nullptr;
    const u32 start = (OzukDdpPkgGet16(bld->buf + 2) + 3u) & ~3u;
    const u16 sections = OzukDdpPkgGet16(bld->buf);
    if (start + size > OZUK_PKG_BUF_SIZE || sections >= bld->reserved)
        return nullptr;
    u8 *entry = bld->buf + 4 + 8 * sections;
    for (int i = 0; i < 4; i++)
        entry[i] = (u8)(type >> (8 * i));
    OzukDdpPkgPut16(entry + 4, (u16)start);
    OzukDdpPkgPut16(entry + 6, size);
    OzukDdpPkgPut16(bld->buf + 2, (u16)(start + size));
    OzukDdpPkgPut16(bld->buf, (u16)(sections + 1));
    return bld->buf + start;
}

s32 ozuk_pkg_buf_unreserve_section(ozuk_update_buf *bld, u16 count)
{
    if (!bld)
        return OZUK_ERR_PARAM;
    if (OzukDdpPkgGet16(bld->buf) != 0 || count > bld->reserved)
        return OZUK_ERR_CFG;
    bld->reserved = (u16)(bld->reserved - count);
    OzukDdpPkgPut16(bld->buf + 2, (u16)(OzukDdpPkgGet16(bld->buf + 2) - 8 * count));
    return OZUK_SUCCESS;
}

u16 ozuk_pkg_buf_get_free_space(ozuk_update_buf *bld)
{
    return bld ? (u16)(OZUK_PKG_BUF_SIZE - OzukDdpPkgGet16(bld->buf + 2)) : 0;
}

ozuk_update_buf *ozuk_pkg_buf_alloc_single_section(hw_100g *hw, u32 type, u16 size, void **section)
{
    if (!section)
        return nullptr;
    ozuk_update_buf *bld = ozuk_pkg_buf_alloc(hw);
    if (!bld)
        return nullptr;
    if (ozuk_pkg_buf_reserve_section(bld, 1) == OZUK_SUCCESS &&
        (*section = ozuk_pkg_buf_alloc_section(bld, type, size)) != nullptr)
        return bld;
    ozuk_pkg_buf_free(hw, bld);
    *section = nullptr;
    return nullptr;
}
