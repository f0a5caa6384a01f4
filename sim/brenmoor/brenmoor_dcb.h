// The traffic-feature commands of the simulated 40-gigabit firmware: the
// transmit scheduler and bandwidth (0x0400-0x041D: configuration buffers
// kept per opcode and SEID, queries answered from what the matching
// configuration left, opcodes outside the scheduler's set refused), DCB
// (0x0301-0x0303), LLDP and DCBX (0x0A00-0x0A0A: local and remote MIBs, TLVs
// added, updated and deleted, the agent's running and persistent state, the
// DCBX state), UDP tunnels (0x0B00/0x0B01: filter indexes handed out and
// taken back), the RSS key and lookup table per VSI (0x0B02-0x0B05; those of
// the main VSI also go into the registers the receive path hashes with), a
// message to a VF (0x0802: delivered as an event on that VF's receive ring
// with the cookie), a VF's message to the PF (0x0801 on a VF's send ring:
// delivered as an event on the PF's receive ring with the cookie, the VF's
// number in the return-value field and the message as its buffer; "no
// entry" when the PF's ring has no buffer posted, "invalid" on the PF's own
// rings), and DDP (0x0270: sections recorded in order, a failing
// section answering its error offset and information; 0x0271 the profile
// list).
#ifndef ZKT_SIM_BRENMOOR_DCB_H
#define ZKT_SIM_BRENMOOR_DCB_H

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "sim/blocks/descriptor_queue.h"

namespace zkt::sim {

class BrenmoorTraffic {
public:
    static constexpr u32 kRssKeyRegister = 0x244800, kRssLutRegister = 0x240000;
    static constexpr u32 kTunnelFilters = 16;

    // Scheduler state.
    std::map<std::pair<u16, u16>, std::vector<u8>> sched_buffers; // (opcode, SEID) -> buffer
    std::map<u16, std::pair<u16, u8>> bw_limits;                   // SEID -> credit, maximum credit
    u32 tx_resumes = 0;
    std::vector<u8> partition_bw;
    // DCB.
    u8 ignore_pfc_map = 0;
    u32 dcb_updates = 0;
    bool dcb_parameters = false;
    // LLDP: MIBs by (bridge type, MIB type 0 local / 1 remote).
    std::map<std::pair<u8, u8>, std::vector<u8>> lldp_mibs;
    bool lldp_running = true, lldp_persistent_stop = false, dcbx_running = true, mib_events = true;
    std::vector<u8> cee_config = std::vector<u8>(32, 0xC5);
    // Tunnels: filter index -> (UDP port, protocol index).
    std::map<u8, std::pair<u16, u8>> tunnels;
    // RSS per VSI number.
    std::map<u16, std::vector<u8>> rss_keys;
    std::map<std::pair<u16, bool>, std::vector<u8>> rss_luts; // (VSI, PF table) -> table
    // The VSI number of the main VSI, whose key and PF table the registers hold.
    std::function<u16()> main_vsi;
    // DDP: every section written, in order, with its track ID; a section
    // (counted from 1 over all writes) that fails with these values.
    struct DdpWrite {
        std::vector<u8> section;
        u32 track_id;
    };
    std::vector<DdpWrite> ddp_writes;
    u32 ddp_fail_at = 0, ddp_error_offset = 0, ddp_error_info = 0;
    std::vector<u8> ddp_list = std::vector<u8>(4, 0);

    void SetRegisterAccess(std::function<u32(u32)> read, std::function<void(u32, u32)> write)
    {
        read_register_ = std::move(read);
        write_register_ = std::move(write);
    }
    // Where a message to VF i goes (its admin receive ring).
    void SetVfSink(std::function<bool(u32 vf, const QueueDescriptor &, const std::vector<u8> &)> sink)
    {
        vf_sink_ = std::move(sink);
    }
    // Where a VF's message to the PF goes (the PF's admin receive ring).
    void SetPfSink(std::function<bool(const QueueDescriptor &, const std::vector<u8> &)> sink)
    {
        pf_sink_ = std::move(sink);
    }
    // The VF whose send ring carries the command being answered (-1: the
    // PF's or the tools queue's).
    int sending_vf = -1;
    // Answers one of these opcodes: false when the opcode is not one.
    bool Answer(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc);

private:
    u8 Scheduler(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Lldp(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Rss(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Ddp(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer);
    std::function<u32(u32)> read_register_;
    std::function<void(u32, u32)> write_register_;
    std::function<bool(u32, const QueueDescriptor &, const std::vector<u8> &)> vf_sink_;
    std::function<bool(const QueueDescriptor &, const std::vector<u8> &)> pf_sink_;
};

} // namespace zkt::sim

#endif
