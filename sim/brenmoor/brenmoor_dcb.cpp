// Scheduler, DCB, LLDP, tunnel, RSS, VF-message and DDP commands of the
// simulated 40-gigabit firmware.
#include "sim/brenmoor/brenmoor_dcb.h"

#include <algorithm>

namespace zkt::sim {

namespace {

constexpr u8 kDcbOk = 0, kDcbEperm = 1, kDcbEnoent = 2, kDcbEio = 5, kDcbEexist = 13, kDcbEinval = 14,
             kDcbEnospc = 16;

// The scheduler's opcodes: configurations keep their buffer, a query
// answers from the configuration named beside it.
struct DcbSchedRow {
    u16 opcode;
    bool query;
    u16 source;
};
constexpr DcbSchedRow kSchedRows[] = {
    {0x0406, false, 0}, {0x0407, false, 0}, {0x0408, true, 0x0407}, {0x040A, true, 0x0406},
    {0x0413, false, 0}, {0x0414, false, 0}, {0x0415, false, 0},      {0x0416, false, 0},
    {0x0417, false, 0}, {0x0418, true, 0x0416}, {0x0419, true, 0x0417}, {0x041A, true, 0x0417},
};

u32 DcbGet32(const std::vector<u8> &b, size_t at)
{
    return at + 4 <= b.size() ? (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24 : 0;
}

} // namespace

bool BrenmoorTraffic::Answer(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc)
{
    const u16 opcode = DescGet16(desc, 2);
    if (opcode >= 0x0400 && opcode <= 0x041D) {
        *rc = Scheduler(opcode, desc, buffer);
    } else if (opcode == 0x0301) {
        if (desc[17] & 0x80)
            ignore_pfc_map = desc[16];
        desc[16] = ignore_pfc_map;
        *rc = kDcbOk;
    } else if (opcode == 0x0302) {
        dcb_updates++;
        *rc = kDcbOk;
    } else if (opcode == 0x0303) {
        dcb_parameters = desc[16] == 1 && desc[17] == 1;
        *rc = kDcbOk;
    } else if (opcode >= 0x0A00 && opcode <= 0x0A0A) {
        *rc = Lldp(opcode, desc, buffer);
    } else if (opcode >= 0x0B00 && opcode <= 0x0B05) {
        *rc = Rss(opcode, desc, buffer);
    } else if (opcode == 0x0802) {
        QueueDescriptor event = desc;
        DescPut16(event, 0, 0);
        DescPut16(event, 4, (u16)buffer.size());
        *rc = vf_sink_ && vf_sink_(DescGet32(desc, 16), event, buffer) ? kDcbOk : kDcbEnoent;
    } else if (opcode == 0x0801) {
        QueueDescriptor event = desc;
        DescPut16(event, 0, 0);
        DescPut16(event, 4, (u16)buffer.size());
        DescPut16(event, 6, (u16)sending_vf);
        if (sending_vf < 0)
            *rc = kDcbEinval;
        else
            *rc = pf_sink_ && pf_sink_(event, buffer) ? kDcbOk : kDcbEnoent;
    } else if (opcode == 0x0270 || opcode == 0x0271) {
        *rc = Ddp(opcode, desc, buffer);
    } else {
        return false;
    }
    return true;
}

u8 BrenmoorTraffic::Scheduler(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 seid = DescGet16(desc, 16);
    switch (opcode) {
    case 0x0400:
    case 0x0410:
        bw_limits[seid] = {DescGet16(desc, 20), desc[24]};
        return kDcbOk;
    case 0x041C:
        tx_resumes++;
        return kDcbOk;
    case 0x041D:
        partition_bw = buffer;
        return kDcbOk;
    default:
        break;
    }
    for (const DcbSchedRow &row : kSchedRows) {
        if (row.opcode != opcode)
            continue;
        if (!row.query) {
            sched_buffers[{opcode, seid}] = buffer;
            return kDcbOk;
        }
        auto kept = sched_buffers.find({row.source, seid});
        std::fill(buffer.begin(), buffer.end(), 0);
        if (kept != sched_buffers.end())
            std::copy_n(kept->second.begin(), std::min(kept->second.size(), buffer.size()), buffer.begin());
        return kDcbOk;
    }
    return kDcbEinval;
}

u8 BrenmoorTraffic::Lldp(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u8 bridge = (desc[16] >> 2) & 3;
    std::vector<u8> &local = lldp_mibs[{bridge, 0}];
    switch (opcode) {
    case 0x0A00: {
        if (!lldp_running)
            return kDcbEperm;
        const std::vector<u8> &mib = lldp_mibs[{bridge, (u8)(desc[16] & 3)}];
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(mib.begin(), std::min(mib.size(), buffer.size()), buffer.begin());
        DescPut16(desc, 18, (u16)local.size());
        DescPut16(desc, 20, (u16)lldp_mibs[{bridge, 1}].size());
        return kDcbOk;
    }
    case 0x0A01:
        mib_events = !(desc[16] & 1);
        return kDcbOk;
    case 0x0A02: {
        const u16 length = DescGet16(desc, 18);
        if (length > buffer.size())
            return kDcbEinval;
        local.insert(local.end(), buffer.begin(), buffer.begin() + length);
        DescPut16(desc, 4, (u16)local.size());
        return kDcbOk;
    }
    case 0x0A03: {
        const u16 old_length = DescGet16(desc, 18), offset = DescGet16(desc, 20), new_length = DescGet16(desc, 22);
        if ((size_t)offset + old_length > local.size() || new_length > buffer.size())
            return kDcbEinval;
        local.erase(local.begin() + offset, local.begin() + offset + old_length);
        local.insert(local.begin() + offset, buffer.begin(), buffer.begin() + new_length);
        DescPut16(desc, 4, (u16)local.size());
        return kDcbOk;
    }
    case 0x0A04: {
        const u16 length = std::min<u16>(DescGet16(desc, 18), (u16)buffer.size());
        auto at = std::search(local.begin(), local.end(), buffer.begin(), buffer.begin() + length);
        if (!length || at == local.end())
            return kDcbEnoent;
        local.erase(at, at + length);
        DescPut16(desc, 4, (u16)local.size());
        return kDcbOk;
    }
    case 0x0A05:
        if (desc[16] & 1)
            lldp_running = false;
        if (desc[16] & 2)
            lldp_persistent_stop = true;
        return kDcbOk;
    case 0x0A06:
        lldp_running = true;
        if (desc[16] & 2)
            lldp_persistent_stop = false;
        return kDcbOk;
    case 0x0A07:
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(cee_config.begin(), std::min(cee_config.size(), buffer.size()), buffer.begin());
        return kDcbOk;
    case 0x0A08:
        lldp_mibs[{0, desc[16]}] = std::vector<u8>(buffer.begin(), buffer.begin() + std::min<size_t>(DescGet16(desc, 18), buffer.size()));
        return kDcbOk;
    case 0x0A09:
        dcbx_running = desc[16] == 1;
        return kDcbOk;
    default: // 0x0A0A: restore the default (agent enabled) and say what is kept
        if (desc[16] & 1)
            lldp_persistent_stop = false;
        desc[16] = lldp_persistent_stop ? 0 : 1;
        return kDcbOk;
    }
}

u8 BrenmoorTraffic::Rss(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (opcode == 0x0B00) {
        const u16 port = DescGet16(desc, 16);
        for (const auto &tunnel : tunnels)
            if (tunnel.second.first == port)
                return kDcbEexist;
        for (u8 index = 0; index < kTunnelFilters; index++) {
            if (!tunnels.count(index)) {
                tunnels[index] = {port, desc[21]};
                desc[18] = index;
                return kDcbOk;
            }
        }
        return kDcbEnospc;
    }
    if (opcode == 0x0B01)
        return tunnels.erase(desc[18]) ? kDcbOk : kDcbEnoent;
    const u16 vsi_word = DescGet16(desc, 16);
    if (!(vsi_word & 0x8000))
        return kDcbEinval;
    const u16 vsi = vsi_word & 0x3FF;
    const bool main = main_vsi && main_vsi() == vsi && write_register_;
    switch (opcode) {
    case 0x0B02:
        if (buffer.size() < 52)
            return kDcbEinval;
        rss_keys[vsi] = buffer;
        for (u32 i = 0; main && i < 13; i++)
            write_register_(kRssKeyRegister + 0x80 * i, DcbGet32(buffer, 4 * i));
        return kDcbOk;
    case 0x0B03: {
        const bool pf = DescGet16(desc, 18) & 1;
        rss_luts[{vsi, pf}] = buffer;
        for (u32 k = 0; main && pf && 4 * k < buffer.size() && k < 128; k++) {
            u32 word = 0;
            for (u32 m = 0; m < 4 && 4 * k + m < buffer.size(); m++)
                word |= (u32)buffer[4 * k + m] << (8 * m);
            write_register_(kRssLutRegister + 0x80 * k, word);
        }
        return kDcbOk;
    }
    default: { // 0x0B04, 0x0B05
        const std::vector<u8> &kept = opcode == 0x0B04 ? rss_keys[vsi] : rss_luts[{vsi, (DescGet16(desc, 18) & 1) != 0}];
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(kept.begin(), std::min(kept.size(), buffer.size()), buffer.begin());
        return kDcbOk;
    }
    }
}

u8 BrenmoorTraffic::Ddp(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (opcode == 0x0271) {
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(ddp_list.begin(), std::min(ddp_list.size(), buffer.size()), buffer.begin());
        return kDcbOk;
    }
    const u32 track_id = DescGet32(desc, 20);
    if (ddp_fail_at && ddp_writes.size() + 1 == ddp_fail_at) {
        DescPut32(desc, 16, ddp_error_offset);
        DescPut32(desc, 20, ddp_error_info);
        return kDcbEio;
    }
    ddp_writes.push_back({buffer, track_id});
    // A profile-information section (type 16) joins the list: a u32 count,
    // then the 48 bytes after each section header.
    if (DcbGet32(buffer, 4) == 16 && buffer.size() >= 64) {
        const u32 count = DcbGet32(ddp_list, 0) + 1;
        for (u32 i = 0; i < 4; i++)
            ddp_list[i] = (u8)(count >> (8 * i));
        ddp_list.insert(ddp_list.end(), buffer.begin() + 16, buffer.begin() + 64);
    }
    DescPut32(desc, 16, 0);
    DescPut32(desc, 20, 0);
    return kDcbOk;
}

} // namespace zkt::sim
