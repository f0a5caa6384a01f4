// The tunnel table: label prefixes per tunnel type, slots found in the
// adopted package, the update buffers that program or restore an entry.
#include "ozuk_tunnel.h"

#include <string.h>

#include "ozuk_ddp_pkg.h"
#include "ozuk_ddp_update.h"
#include "ozuk_osdep.h"
#include "ozuk_tcam_key.h"

namespace {

struct TunnelPrefix {
    u32 type;
    const char *prefix;
};
constexpr TunnelPrefix kTunnelPrefixes[] = {{OZUK_TNL_VXLAN, "TNL_VXLAN_PF"}, {OZUK_TNL_GENEVE, "TNL_GENEVE_PF"}};

constexpr u32 kBoostKeyAt = 4, kBoostKeySize = 40, kPortKeyAt = 15;

u16 OzukTunnelGet16(const u8 *p)
{
    return (u16)(p[0] | p[1] << 8);
}
void OzukTunnelPut16(u8 *p, u16 v)
{
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}

u16 Slots(const hw_100g *hw)
{
    return hw->tunnels.count < OZUK_MAX_TUNNELS ? hw->tunnels.count : (u16)OZUK_MAX_TUNNELS;
}

bool OzukTunnelMatches(const hw_100g *hw, const char *label, const TunnelPrefix &row)
{
    const size_t len = strlen(row.prefix);
    return strncmp(label, row.prefix, len) == 0 && hw->pf_index <= 9 && label[len] == (char)('0' + hw->pf_index);
}

u8 *FindBoostEntry(void *seg, u16 addr)
{
    ozuk_pkg_walk state = {};
    u32 offset = 0;
    void *entry = ozuk_pkg_enum_entry(static_cast<u8 *>(seg), &state, OZUK_SID_BOOST_TCAM, &offset,
                                      ozuk_boost_tcam_handler);
    while (entry) {
        u8 *bytes = static_cast<u8 *>(entry);
        if (OzukTunnelGet16(bytes) == addr)
            return bytes;
        entry = ozuk_pkg_enum_entry(nullptr, &state, 0, &offset, nullptr);
    }
    return nullptr;
}

// One update buffer with the two boost TCAM sections of count entries each.
// No memory for the buffer is OZUK_ERR_NO_MEMORY; a buffer that cannot take
// the two sections is OZUK_ERR_MAX_LIMIT (and is freed).
s32 BoostBuffer(hw_100g *hw, u16 count, ozuk_update_buf **out, u8 **first, u8 **second)
{
    *out = nullptr;
    ozuk_update_buf *bld = ozuk_pkg_buf_alloc(hw);
    if (!bld)
        return OZUK_ERR_NO_MEMORY;
    const u16 size = (u16)(4 + OZUK_BOOST_TCAM_ENTRY_SIZE * count);
    if (ozuk_pkg_buf_reserve_section(bld, 2) == OZUK_SUCCESS &&
        (*first = static_cast<u8 *>(ozuk_pkg_buf_alloc_section(bld, OZUK_SID_BOOST_TCAM, size))) != nullptr &&
        (*second = static_cast<u8 *>(ozuk_pkg_buf_alloc_section(bld, OZUK_SID_BOOST_TCAM_2, size))) != nullptr) {
        OzukTunnelPut16(*first, count);
        OzukTunnelPut16(*second, count);
        *out = bld;
        return OZUK_SUCCESS;
    }
    ozuk_pkg_buf_free(hw, bld);
    return OZUK_ERR_MAX_LIMIT;
}

} // namespace

void ozuk_init_pkg_hints(hw_100g *hw, void *seg)
{
    hw->tunnels = ozuk_tunnel_table{};
    if (!seg)
        return;
    ozuk_pkg_walk state = {};
    u16 value = 0;
    char *label = ozuk_enum_labels(static_cast<u8 *>(seg), OZUK_SID_LBL_BOOST_TCAM, &state, &value);
    while (label && hw->tunnels.count < OZUK_MAX_TUNNELS) {
        for (const TunnelPrefix &row : kTunnelPrefixes) {
            if (!OzukTunnelMatches(hw, label, row))
                continue;
            ozuk_tunnel_slot &slot = hw->tunnels.tbl[hw->tunnels.count++];
            slot = ozuk_tunnel_slot{};
            slot.type = row.type;
            slot.boost_addr = value;
            break;
        }
        label = ozuk_enum_labels(nullptr, 0, &state, &value);
    }
    for (u16 i = 0; i < Slots(hw); i++) {
        ozuk_tunnel_slot &slot = hw->tunnels.tbl[i];
        slot.boost_entry = FindBoostEntry(seg, slot.boost_addr);
        slot.valid = slot.boost_entry != nullptr;
    }
}

s32 ozuk_create_tunnel(hw_100g *hw, u32 type, u16 port)
{
    if (ozuk_tunnel_port_in_use(hw, port, nullptr))
        return OZUK_ERR_ALREADY_EXISTS;
    ozuk_tunnel_slot *slot = nullptr;
    for (u16 i = 0; i < Slots(hw) && !slot; i++) {
        ozuk_tunnel_slot &s = hw->tunnels.tbl[i];
        if (s.valid && !s.in_use && s.type == type)
            slot = &s;
    }
    if (!slot)
        return OZUK_ERR_OUT_OF_RANGE;
    u8 *first = nullptr, *second = nullptr;
    ozuk_update_buf *bld = nullptr;
    const s32 built = BoostBuffer(hw, 1, &bld, &first, &second);
    if (built != OZUK_SUCCESS)
        return built;
    u8 *entry = first + 4;
    memcpy(entry, slot->boost_entry, OZUK_BOOST_TCAM_ENTRY_SIZE);
    const u8 value[2] = {(u8)port, (u8)(port >> 8)};
    s32 status = ozuk_set_key(entry + kBoostKeyAt, kBoostKeySize, value, nullptr, nullptr, nullptr, kPortKeyAt, 2);
    if (status == OZUK_SUCCESS) {
        memcpy(second + 4, entry, OZUK_BOOST_TCAM_ENTRY_SIZE);
        status = ozuk_update_pkg(hw, bld->buf, 1);
    }
    if (status == OZUK_SUCCESS) {
        slot->port = port;
        slot->in_use = 1;
    }
    ozuk_pkg_buf_free(hw, bld);
    return status;
}

s32 ozuk_destroy_tunnel(hw_100g *hw, u16 port, bool all)
{
    u16 count = 0;
    for (u16 i = 0; i < Slots(hw); i++) {
        const ozuk_tunnel_slot &s = hw->tunnels.tbl[i];
        if (s.valid && s.in_use && (all || s.port == port))
            count++;
    }
    if (!count)
        return OZUK_ERR_PARAM;
    u8 *first = nullptr, *second = nullptr;
    ozuk_update_buf *bld = nullptr;
    const s32 built = BoostBuffer(hw, count, &bld, &first, &second);
    if (built != OZUK_SUCCESS)
        return built;
    u16 next = 0;
    for (u16 i = 0; i < Slots(hw); i++) {
        ozuk_tunnel_slot &s = hw->tunnels.tbl[i];
        if (!(s.valid && s.in_use && (all || s.port == port)))
            continue;
        const size_t at = 4 + (size_t)OZUK_BOOST_TCAM_ENTRY_SIZE * next++;
        memcpy(first + at, s.boost_entry, OZUK_BOOST_TCAM_ENTRY_SIZE);
        memcpy(second + at, s.boost_entry, OZUK_BOOST_TCAM_ENTRY_SIZE);
        s.marked = 1;
    }
    const s32 status = ozuk_update_pkg(hw, bld->buf, 1);
    if (status == OZUK_SUCCESS) {
        for (u16 i = 0; i < Slots(hw); i++) {
            ozuk_tunnel_slot &s = hw->tunnels.tbl[i];
            if (s.marked) {
                s.port = 0;
                s.in_use = 0;
                s.marked = 0;
            }
        }
    }
    ozuk_pkg_buf_free(hw, bld);
    return status;
}

s32 ozuk_replay_tunnels(hw_100g *hw)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_replay_tunnels");
    if (!Slots(hw) || !hw->tunnels.tbl[0].in_use)
        return OZUK_SUCCESS;
    for (u16 i = 0; i < Slots(hw) && hw->tunnels.tbl[i].in_use; i++) {
        const u32 type = hw->tunnels.tbl[i].type;
        const u16 port = hw->tunnels.tbl[i].port;
        s32 status = ozuk_destroy_tunnel(hw, port, false);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, OZUK_DEBUG_MASK, "ERR: 0x%x - destroy tunnel port 0x%x\n", (u32)status, port);
            return status;
        }
        status = ozuk_create_tunnel(hw, type, port);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, OZUK_DEBUG_MASK, "ERR: 0x%x - create tunnel port 0x%x\n", (u32)status, port);
            return status;
        }
    }
    return OZUK_SUCCESS;
}

bool ozuk_tunnel_port_in_use(hw_100g *hw, u16 port, u16 *index)
{
    for (u16 i = 0; i < Slots(hw); i++) {
        if (hw->tunnels.tbl[i].in_use && hw->tunnels.tbl[i].port == port) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

bool ozuk_tunnel_get_type(hw_100g *hw, u16 port, u32 *type)
{
    u16 index = 0;
    if (!ozuk_tunnel_port_in_use(hw, port, &index))
        return false;
    *type = hw->tunnels.tbl[index].type;
    return true;
}

bool ozuk_get_open_tunnel_port(hw_100g *hw, u32 type, u16 *port)
{
    for (u16 i = 0; i < Slots(hw); i++) {
        const ozuk_tunnel_slot &s = hw->tunnels.tbl[i];
        if (s.valid && s.in_use && (type == OZUK_TNL_ANY || s.type == type)) {
            *port = s.port;
            return true;
        }
    }
    return false;
}
