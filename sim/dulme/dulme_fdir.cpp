// The flow director's table, commands and receive steering.
#include "sim/dulme/dulme_fdir.h"

#include "zel_net_order.h"
#include <string.h>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"
#include "sim/blocks/tunnel_frames.h"
#include "zel/adapters/module3/shared/dulme_fdir.h"

namespace zkt::sim {

namespace {

// The bytes keep the order they have in the frame, so addresses compare with the filter registers
// without swapping; memcpy allows any alignment.
u32 Raw32(const u8 *p)
{
    u32 value;
    memcpy(&value, p, 4);
    return value;
}

u16 Raw16(const u8 *p)
{
    u16 value;
    memcpy(&value, p, 2);
    return value;
}

// Cloud mode is the value 2 in the three-bit field 23:21, so the whole field is compared and not
// bit 22 alone.
constexpr u32 kCloudModeField = 0x00E00000u, kCloudMode = 0x00400000u;
constexpr u32 kVxlanPortRegister = 0x507C;
constexpr u32 kNvgreType = 1;
// The cloud masks of the IPv6 mask register (set bits ignore the field).
constexpr u32 kInnerMacMasks = 0x03F0, kTunnelTypeMask = 0x0800, kTenantMask = 0xF000, kTenantLowMask = 0x1000;
constexpr u32 kTenantLowCompared = 0x00FFFFFFu; // the tenant mask the module writes as 0x1000

// The first MAC byte goes lowest: 02:11:22:33:44:55 gives 0x33221102.
u32 CloudWord0(const u8 *mac)
{
    return (u32)mac[0] | (u32)mac[1] << 8 | (u32)mac[2] << 16 | (u32)mac[3] << 24;
}

// The last two MAC bytes fill the low half, and any nonzero tunnel type sets bit 31: the address
// above gives 0x5544, or 0x80005544 for NVGRE.
u32 CloudWord1(u16 tunnel_type, const u8 *mac)
{
    return (tunnel_type ? 0x80000000u : 0) | (u32)mac[4] | (u32)mac[5] << 8;
}

} // namespace

// Connects the table to the registers: a control write empties it, a command write changes or
// queries it, and Match reads it for received frames. The hooks and the delayed completions
// capture this object, so it must outlive them.
void DulmeFdir::Install(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    clock_ = clock;
    for (u32 i = 0; i < 5; i++) {
        RegisterSpec stat;
        stat.offset = DULME_FDIRSTAT(i);
        stat.read_to_clear = 0xFFFFFFFFu;
        registers->Define(stat, nullptr);
    }
    registers->OnWrite(DULME_FDIRCTRL, [this](u64, u32, u32 after) { Control(after); });
    registers->OnWrite(DULME_FDIRCMD, [this](u64, u32, u32 after) { Command(after); });
}

// Any control write starts the table afresh: the filters go, the done bit reads clear, and it
// returns once the initialisation time has passed. Match steers nothing in between.
void DulmeFdir::Control(u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AppendToLog(writes_, {DULME_FDIRCTRL, value});
    filters_.clear();
    registers_->Poke(DULME_FDIRCTRL, value & ~DULME_FDIRCTRL_INIT_DONE);
    // Each write takes a new number, so a completion still pending from an earlier write finds a
    // different one and leaves the done bit alone. Without this, a second write could be reported
    // done too early.
    const u32 generation = ++generation_;
    auto done = [this, generation] {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        if (generation == generation_)
            registers_->Poke(DULME_FDIRCTRL, registers_->Peek(DULME_FDIRCTRL) | DULME_FDIRCTRL_INIT_DONE);
    };
    // An all-ones time means that the initialisation never finishes: the done bit stays clear.
    if (init_ns_ == ~0ull)
        return;
    // Without a clock or a delay the completion runs here, under the lock already held, which is
    // why the mutex is recursive.
    if (clock_ && init_ns_)
        clock_->ScheduleAfter(init_ns_, done);
    else
        done();
}

void DulmeFdir::Command(u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AppendToLog(writes_, {DULME_FDIRCMD, value});
    // Clearing the table takes effect at once, whatever the command field holds and even when
    // commands are set never to complete.
    if (value & DULME_FDIRCMD_CLEARHT)
        filters_.clear();
    // An empty command field asks for nothing. With an all-ones time the command bits are never
    // cleared, so whoever polls the register keeps waiting.
    if (!(value & DULME_FDIRCMD_CMD_MASK) || command_ns_ == ~0ull)
        return;
    // The command takes its hash and filter words as they stand when it is
    // written: a signature add is not waited for, and the next filter's
    // words may be written before it completes.
    const u32 hash = registers_->Peek(DULME_FDIRHASH);
    const Filter filter = {value,
                           registers_->Peek(DULME_FDIRIPSA),
                           registers_->Peek(DULME_FDIRIPDA),
                           registers_->Peek(DULME_FDIRPORT),
                           registers_->Peek(DULME_FDIRVLAN),
                           {registers_->Peek(DULME_FDIRSIP6(0)), registers_->Peek(DULME_FDIRSIP6(1)),
                            registers_->Peek(DULME_FDIRSIP6(2))}};
    // The hash and filter are captured by value, so later register writes cannot change a command
    // on its way.
    if (clock_ && command_ns_)
        clock_->ScheduleAfter(command_ns_, [this, value, hash, filter] { Complete(value, hash, filter); });
    else
        Complete(value, hash, filter);
}

// Carries out a command and answers in the command register: the cleared command field tells the
// poller that it is complete.
void DulmeFdir::Complete(u32 value, u32 hash, const Filter &filter)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The valid bit is cleared here too, so that only a query that finds its filter reports it.
    u32 answer = value & ~(DULME_FDIRCMD_CMD_MASK | DULME_FDIRCMD_FILTER_VALID);
    switch (value & DULME_FDIRCMD_CMD_MASK) {
    case DULME_FDIRCMD_ADD:
        // The whole hash register is the key: adding under a key already in use replaces that
        // filter, and removing an absent one changes nothing.
        filters_[hash] = filter;
        break;
    case DULME_FDIRCMD_REMOVE:
        filters_.erase(hash);
        break;
    default:
        if (filters_.count(hash))
            answer |= DULME_FDIRCMD_FILTER_VALID;
        break;
    }
    registers_->Poke(DULME_FDIRCMD, answer);
}

// Builds the filter input from the frame's headers, masks it as the registers say, then looks for
// a filter. Perfect mode compares the fields themselves, signature mode only a hash of them. A
// result without a match leaves the queue choice to the caller.
DulmeFdir::Steer DulmeFdir::Match(const Frame &frame) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Steer steer;
    const u32 control = registers_ ? registers_->Peek(DULME_FDIRCTRL) : 0;
    if (!(control & DULME_FDIRCTRL_INIT_DONE) || filters_.empty())
        return steer;
    if ((control & kCloudModeField) == kCloudMode)
        return tunnels_ ? MatchCloud(frame, control) : steer;
    // The offset of the EtherType: 12, or 16 behind a VLAN tag.
    size_t at = 12;
    u16 vlan = 0;
    if (frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00) {
        vlan = Raw16(&frame[14]);
        at = 16;
    }
    // Only IPv4 is matched here, and the fixed 20-byte header must be present: at least 34 bytes
    // without a tag.
    if (frame.size() < at + 2 + 20 || frame[at] != 0x08 || frame[at + 1] != 0x00)
        return steer;
    const u8 *ip = frame.data() + at + 2;
    const size_t header = (ip[0] & 0xFu) * 4;
    const u8 protocol = ip[9];
    const u8 l4 = protocol == 6 ? DULME_ATR_L4TYPE_TCP : protocol == 17 ? DULME_ATR_L4TYPE_UDP
                  : protocol == 132                 ? DULME_ATR_L4TYPE_SCTP
                                                    : 0;
    dulme_atr_input input = {};
    input.formatted.flow_type = l4;
    input.formatted.vlan_id = vlan;
    input.formatted.src_ip[0] = Raw32(ip + 12);
    input.formatted.dst_ip[0] = Raw32(ip + 16);
    // The ports follow the header's real length, options included. A frame that ends before them
    // keeps ports of 0.
    if (l4 && frame.size() >= at + 2 + header + 4) {
        input.formatted.src_port = Raw16(ip + header);
        input.formatted.dst_port = Raw16(ip + header + 2);
    }
    // Bits 19:16 give the flexible bytes' offset in two-byte words from the start of the frame: 6
    // means offset 12.
    const size_t flex = 2 * ((control >> 16) & 0xF);
    if (frame.size() >= flex + 2)
        input.formatted.flex_bytes = Raw16(&frame[flex]);
    // The mask the registers hold.
    const u32 field = registers_->Peek(DULME_FDIRM);
    dulme_atr_input mask = {};
    memset(&mask, 0xFF, sizeof(mask));
    mask.formatted.bkt_hash = 0;
    mask.formatted.vm_pool = (field & 0x4) ? 0 : 0x7F;
    mask.formatted.flow_type = (field & 0x8) ? DULME_ATR_L4TYPE_IPV6 : 0x7;
    // Bit 0 ignores the VLAN ID and bit 1 the priority. Bit 12 of the tag is in neither part, so
    // it is never compared: with both clear the mask is 0xEFFF.
    mask.formatted.vlan_id = htons((u16)(((field & 0x1) ? 0 : 0x0FFF) | ((field & 0x2) ? 0 : 0xE000)));
    mask.formatted.flex_bytes = (field & 0x10) ? 0 : 0xFFFF;
    const bool perfect = (control & 0x10) != 0;
    if (perfect) {
        // Set bits in the address mask registers ignore the address bit, so they are inverted into
        // a mask of compared bits.
        mask.formatted.src_ip[0] = ~registers_->Peek(DULME_FDIRSIP4M);
        mask.formatted.dst_ip[0] = ~registers_->Peek(DULME_FDIRDIP4M);
        // Every protocol other than UDP, SCTP included, uses the TCP port mask.
        const u32 ports_register = l4 == DULME_ATR_L4TYPE_UDP ? DULME_FDIRUDPM : DULME_FDIRTCPM;
        // The register holds the ports' mask with each half bit-reversed.
        const u32 ports = zel::dulme::fdir::ReverseHalves(~registers_->Peek(ports_register));
        mask.formatted.src_port = htons((u16)ports);
        mask.formatted.dst_port = htons((u16)(ports >> 16));
        for (u32 i = 1; i < 4; i++)
            mask.formatted.src_ip[i] = mask.formatted.dst_ip[i] = 0;
        for (u32 i = 0; i < 14; i++)
            input.dword_stream[i] &= mask.dword_stream[i];
        // Hashed only after masking, so frames that differ just in ignored fields fall into the
        // same bucket.
        input.formatted.bkt_hash = zel::dulme::fdir::BucketHash(input);
        const auto &f = input.formatted;
        const u32 ports_value = (u32)ntohs(f.dst_port) << 16 | ntohs(f.src_port);
        const u32 vlan_value = (u32)f.flex_bytes << 16 | ntohs(f.vlan_id);
        for (const auto &[hash, filter] : filters_) {
            // The low 13 bits of the key are the bucket. Several filters may share one, so the
            // fields decide, and the first match in key order wins. Apart from the flow type, the
            // filter's words are compared as written, so they must hold 0 wherever the mask
            // ignores a bit.
            if ((hash & 0x1FFF) != f.bkt_hash || ((filter.command >> 5) & mask.formatted.flow_type) != f.flow_type)
                continue;
            if (filter.src == f.src_ip[0] && filter.dst == f.dst_ip[0] && filter.ports == ports_value &&
                filter.vlan == vlan_value) {
                steer.matched = true;
                // A drop filter sends the frame to the drop queue in control bits 14:8 instead of
                // its own in command bits 22:16; both count as a match.
                steer.queue = (filter.command & DULME_FDIRCMD_DROP) ? (control >> 8) & 0x7F
                                                                    : (filter.command >> 16) & 0x7F;
                return steer;
            }
        }
        return steer;
    }
    for (u32 i = 0; i < 14; i++)
        input.dword_stream[i] &= mask.dword_stream[i];
    // The words after the first are folded into one by XOR, the form in which the signature hash
    // takes them.
    u32 common = 0;
    for (u32 i = 1; i < 14; i++)
        common ^= input.dword_stream[i];
    const u32 hash = zel::dulme::fdir::SignatureHash(input.dword_stream[0] & 0xFF00u, common);
    // The hash alone decides: flows with the same signature share a filter, and no field is
    // compared afterwards.
    const auto found = filters_.find(hash);
    if (found != filters_.end()) {
        steer.matched = true;
        steer.queue = (found->second.command >> 16) & 0x7F;
    }
    return steer;
}

// A perfect-mode table in cloud filter mode: the tunnel's fields under the
// cloud masks, the frame's bucket, then the filter that holds them.
DulmeFdir::Steer DulmeFdir::MatchCloud(const Frame &frame, u32 control) const
{
    Steer steer;
    const FoundTunnel tunnel = FindTunnel(frame, (u16)registers_->Peek(kVxlanPortRegister));
    // Cloud filters exist only in perfect mode, so a signature table steers no tunnelled frame
    // here.
    if (!tunnel.found || !(control & 0x10))
        return steer;
    const Frame inner = InnerFrame(frame, tunnel);
    const FrameLayout layout = ReadLayout(inner);
    // Stays 0 when the inner headers cannot be read; the frame can then still match on its other
    // fields.
    u8 l4 = 0;
    if (layout.valid)
        l4 = layout.protocol == 6 ? DULME_ATR_L4TYPE_TCP : layout.protocol == 17 ? DULME_ATR_L4TYPE_UDP
             : layout.protocol == 132                 ? DULME_ATR_L4TYPE_SCTP
                                                      : 0;
    dulme_atr_input input = {};
    input.formatted.flow_type = (u8)(DULME_ATR_L4TYPE_TUNNEL | (layout.ip_version == 6 ? DULME_ATR_L4TYPE_IPV6 : 0) | l4);
    // The VLAN tag and the flexible bytes come from the outer frame, while the flow type describes
    // the inner one.
    if (frame.size() >= 16 && frame[12] == 0x81 && frame[13] == 0x00)
        input.formatted.vlan_id = Raw16(&frame[14]);
    memcpy(input.formatted.inner_mac, tunnel.inner_mac, 6);
    input.formatted.tunnel_type = htons((u16)(tunnel.nvgre ? kNvgreType : 0));
    input.formatted.tni_vni = htonl(tunnel.tenant);
    const size_t flex = 2 * ((control >> 16) & 0xF);
    if (frame.size() >= flex + 2)
        input.formatted.flex_bytes = Raw16(&frame[flex]);
    const u32 field = registers_->Peek(DULME_FDIRM);
    const u32 cloud = registers_->Peek(DULME_FDIRIP6M);
    dulme_atr_input mask = {};
    mask.formatted.vm_pool = (field & 0x4) ? 0 : 0x7F;
    mask.formatted.flow_type = (field & 0x8) ? DULME_ATR_L4TYPE_IPV6 : 0x7;
    mask.formatted.vlan_id = htons((u16)(((field & 0x1) ? 0 : 0x0FFF) | ((field & 0x2) ? 0 : 0xE000)));
    mask.formatted.flex_bytes = (field & 0x10) ? 0 : 0xFFFF;
    // Mask bit 4 + i ignores byte i of the inner MAC: 0x20 ignores the second byte, and 0x3F0 the
    // whole address.
    for (u32 i = 0; i < 6; i++)
        mask.formatted.inner_mac[i] = (cloud & (0x10u << i) & kInnerMacMasks) ? 0 : 0xFF;
    mask.formatted.tunnel_type = (cloud & kTunnelTypeMask) ? 0 : 0xFFFF;
    // The full mask must be tested first, since it contains the 0x1000 bit: 0xF000 ignores the
    // tenant, 0x1000 without all the others compares 24 bits, and anything else compares the whole
    // word.
    mask.formatted.tni_vni = (cloud & kTenantMask) == kTenantMask ? 0
                             : (cloud & kTenantLowMask)            ? kTenantLowCompared
                                                                   : 0xFFFFFFFFu;
    // Addresses and ports are the outer frame's, ignored under the masks the
    // cloud set-up writes.
    mask.formatted.src_ip[0] = ~registers_->Peek(DULME_FDIRSIP4M);
    mask.formatted.dst_ip[0] = ~registers_->Peek(DULME_FDIRDIP4M);
    for (u32 i = 0; i < 14; i++)
        input.dword_stream[i] &= mask.dword_stream[i];
    input.formatted.bkt_hash = zel::dulme::fdir::BucketHash(input);
    const auto &f = input.formatted;
    // In the order in which Command stored the three IPv6 source registers. The tenant stays in
    // network order on both sides.
    const u32 words[3] = {CloudWord0(f.inner_mac), CloudWord1(f.tunnel_type, f.inner_mac), f.tni_vni};
    const u32 vlan_value = (u32)f.flex_bytes << 16 | ntohs(f.vlan_id);
    for (const auto &[hash, filter] : filters_) {
        if ((hash & 0x1FFF) != f.bkt_hash || ((filter.command >> 5) & mask.formatted.flow_type) != f.flow_type)
            continue;
        // Outer addresses and ports are not compared here; they count only through the bucket
        // hash.
        if (filter.vlan != vlan_value || filter.cloud[0] != words[0] || filter.cloud[1] != words[1] ||
            filter.cloud[2] != words[2])
            continue;
        steer.matched = true;
        steer.queue = (filter.command & DULME_FDIRCMD_DROP) ? (control >> 8) & 0x7F : (filter.command >> 16) & 0x7F;
        return steer;
    }
    return steer;
}

// Returns a copy made under the lock, so the caller can walk it while commands go on changing the
// table.
std::map<u32, DulmeFdir::Filter> DulmeFdir::filters() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return filters_;
}

// Picks the command writes, in order, out of the log they share with the control writes. A command
// appears as soon as it is written, even if it never completes.
std::vector<u32> DulmeFdir::commands() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<u32> commands;
    for (const auto &[reg, value] : writes_) {
        if (reg == DULME_FDIRCMD)
            commands.push_back(value);
    }
    return commands;
}

std::vector<std::pair<u32, u32>> DulmeFdir::writes() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return writes_;
}

} // namespace zkt::sim
