// The simulated 40-gigabit data path: transmit rings, offloads, loopback and
// receive rings.
#include "sim/brenmoor/brenmoor_datapath.h"

#include "sim/blocks/model_log.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/toeplitz.h"
#include "sim/brenmoor/brenmoor_hmc.h"
#include "sim/brenmoor/brenmoor_queues.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"

#include <algorithm>

namespace zkt::sim {

namespace {

constexpr u32 kDescriptor = 16;

u64 Load64(PhysicalMemory *memory, u64 at)
{
    u64 value = 0;
    memory->Read(at, &value, sizeof(value));
    return value;
}

void Store64(PhysicalMemory *memory, u64 at, u64 value)
{
    memory->Write(at, &value, sizeof(value));
}

// The RSS key (13 registers, byte 4i lowest of register i), the hash
// enables by packet class (low and high half) and the receive write-back's
// packet types and error bits.
constexpr u32 kRssKey = 0x244800, kHashEnableLow = 0x245900, kHashEnableHigh = 0x245980;
constexpr u32 kKeyRegisters = 13;
constexpr u32 kRssLut = 0x240000, kRssControl = 0x1C0AC0;
constexpr u32 kFcoeEnable = 1u << 18; // in kRssControl
constexpr u32 kFcoeQueues = 8;         // the FCoE queue region, from queue 0
constexpr u64 kFilterStatusRss = 3ull << 12;
constexpr u64 kL3L4Present = 1ull << 3;
constexpr u64 kIpError = 1ull << (19 + 3), kL4Error = 1ull << (19 + 4), kOuterIpError = 1ull << (19 + 5);

// The packet type the write-back reports and the packet class whose hash
// enable bit decides whether the frame is hashed.
struct RxClass {
    u8 packet_type;
    int hash_class; // -1: never hashed
    bool ports;     // the hash covers the ports
};

RxClass Classify(const Frame &frame, const FrameLayout &layout)
{
    struct Row {
        int version;
        u8 protocol; // 0: any other protocol
        RxClass found;
    };
    static const Row kRows[] = {
        {4, 6, {26, 33, true}},  {4, 17, {24, 31, true}}, {4, 132, {25, 34, true}}, {4, 0, {23, 35, false}},
        {6, 6, {92, 43, true}},  {6, 17, {90, 41, true}}, {6, 132, {91, 44, true}}, {6, 0, {89, 45, false}},
    };
    if (layout.ip_version == 4 && layout.ip_offset + 8 <= frame.size() &&
        ((frame[layout.ip_offset + 6] << 8 | frame[layout.ip_offset + 7]) & 0x3FFF))
        return {22, 36, false}; // an IPv4 fragment
    for (const Row &row : kRows) {
        if (row.version == layout.ip_version && (row.protocol == 0 || (layout.valid && row.protocol == layout.protocol)))
            return row.found;
    }
    return {1, -1, false}; // a layer-2 frame
}

} // namespace

void BrenmoorDatapath::Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock,
                               BrenmoorHmc *hmc, BrenmoorQueues *queues)
{
    registers_ = registers;
    memory_ = memory;
    clock_ = clock;
    hmc_ = hmc;
    queues_ = queues;
    tx_head_.clear();
    rx_head_.clear();
    for (u32 q = 0; q < queues->queues(); q++)
        registers->OnWrite(BrenmoorQueues::kTxTail + 4 * q, [this, q](u64, u32, u32) { Transmit(q); });
    // A ring starts over when its queue is enabled.
    queues->OnRequest([this](bool transmit, u32 q, bool on) {
        if (on)
            (transmit ? tx_head_ : rx_head_)[q] = 0;
    });
}

void BrenmoorDatapath::Transmit(u32 queue)
{
    BrenmoorQueueContext context;
    if (!queues_->Enabled(true, queue) || !hmc_->Context(1, queue, &context) || !context.length)
        return;
    const u32 tail = registers_->Peek(BrenmoorQueues::kTxTail + 4 * queue) % context.length;
    u32 &head = tx_head_[queue];
    const u64 sent_before = sent_count_;
    while (head != tail) {
        const u64 at = context.ring + (u64)head * kDescriptor;
        const u64 q0 = Load64(memory_, at), q1 = Load64(memory_, at + 8);
        const u32 type = (u32)(q1 & 0xF);
        if (type == 1) {
            context_qword0_ = q0;
            context_qword1_ = q1;
            context_pending_ = true;
        } else if (type == 0) {
            const u32 length = (u32)(q1 >> 34) & 0x3FFF;
            const size_t before = assembling_.size();
            assembling_.resize(before + length);
            memory_->Read(q0, assembling_.data() + before, length);
            if (q1 & 0x10) { // end of packet
                Frame frame = std::move(assembling_);
                assembling_.clear();
                if (q1 & 0x80)
                    InsertVlanTag(frame, (u16)(q1 >> 48));
                if (tagger_)
                    tagger_(frame);
                TxOffload offload;
                offload.ip_checksum = (q1 & 0x600) == 0x600;
                offload.l4_checksum = (q1 & 0x3000) != 0; // TCP, SCTP (its CRC) or UDP
                offload.mac_length = (u32)((q1 >> 16) & 0x7F) * 2;
                offload.ip_length = (u32)((q1 >> 23) & 0x7F) * 4;
                offload.l4_length = (u32)((q1 >> 30) & 0xF) * 4;
                if (context_pending_ && (context_qword1_ & 0x10)) {
                    offload.segment = true;
                    offload.mss = (u32)(context_qword1_ >> 50) & 0x3FFF;
                }
                if (context_pending_ && (context_qword0_ & 0x3))
                    ApplyTunnel(frame, &offload);
                context_pending_ = false;
                if (!checksum_insertion_) {
                    offload.ip_checksum = offload.l4_checksum = false;
                    offload.no_insertion = true;
                } else if (FcoeEnabled())
                    PutFcCrc(frame);
                for (Frame &out : ApplyTxOffload(frame, offload)) {
                    if (pcap_.is_open())
                        pcap_.Write(out, clock_ ? clock_->Peek() : 0);
                    sent_.Append(out);
                    Count(out, true);
                    if (stamp_)
                        stamp_(true, out);
                    const u64 number = ++sent_count_;
                    const bool looped = (loopback_ && loopback_()) || (cable_ == "loopback" && (!plug_ || plug_()));
                    if (looped && foreign_before_.count(number))
                        Deliver(ForeignFrameTo(out));
                    // A frame whose CRC fails is discarded by the receiving MAC.
                    if (frame_faults_.Apply(number, out) != FrameFaults::Fate::kDelivered)
                        continue;
                    if (looped) {
                        Deliver(out);
                    } else if (CableEnd *peer = CablePeer(this, cable_); peer && depth_ < 4) {
                        depth_++;
                        peer->FromCable(out, 0);
                        depth_--;
                    }
                }
            }
        }
        if (!context.head_write_back)
            Store64(memory_, at + 8, (q1 & ~0xFull) | 0xF);
        head = (head + 1) % context.length;
    }
    if (context.head_write_back) {
        const u32 value = head;
        memory_->Write(context.head_address, &value, sizeof(value));
    }
    if (burst_ && sent_count_ != sent_before)
        burst_((u32)(sent_count_ - sent_before));
}

// A tunnel context: the outer IPv4 header (its length in bits 8:2) gets its
// checksum when the outer IP type (bits 1:0) is 3, and the data
// descriptor's offloads apply to the inner headers, which start the outer
// header and the tunnel length (bits 18:12, 2-byte units: the UDP or GRE
// header, the tunnel header and the inner Ethernet header) behind the MAC
// header.
void BrenmoorDatapath::ApplyTunnel(Frame &frame, TxOffload *offload) const
{
    const u32 outer_ip = (u32)((context_qword0_ >> 2) & 0x7F) * 4;
    const u32 tunnel = (u32)((context_qword0_ >> 12) & 0x7F) * 2;
    const u32 mac = offload->mac_length ? offload->mac_length : 14;
    if ((context_qword0_ & 0x3) == 3 && checksum_insertion_) {
        TxOffload outer;
        outer.ip_checksum = true;
        outer.mac_length = mac;
        outer.ip_length = outer_ip;
        frame = ApplyTxOffload(frame, outer).at(0);
    }
    offload->mac_length = mac + outer_ip + tunnel;
}

// A 60-byte frame of another station to the destination of `frame` (a local
// experimental EtherType).
Frame BrenmoorDatapath::ForeignFrameTo(const Frame &frame)
{
    Frame foreign(60, 0xA5);
    std::copy(frame.begin(), frame.begin() + std::min<size_t>(6, frame.size()), foreign.begin());
    const u8 source[6] = {0x02, 0x5A, 0x1E, 0xEE, 0xEE, 0x01};
    std::copy(source, source + 6, foreign.begin() + 6);
    foreign[12] = 0x88;
    foreign[13] = 0xB5;
    return foreign;
}

bool BrenmoorDatapath::Inject(const Frame &frame)
{
    const u32 before = received_;
    Deliver(frame);
    return received_ != before;
}

void BrenmoorDatapath::Add(u32 reg, u64 amount, bool wide)
{
    u64 value = registers_->Peek(reg);
    if (wide)
        value |= (u64)(registers_->Peek(reg + 4) & 0xFFFF) << 32;
    value += amount;
    registers_->Poke(reg, (u32)value);
    if (wide)
        registers_->Poke(reg + 4, (u32)(value >> 32) & 0xFFFF);
}

// Bytes, packets by address kind and by size class, per port and per VSI.
void BrenmoorDatapath::Count(const Frame &frame, bool transmit)
{
    const u32 port = port_ ? port_() : 0, vsi = vsi_ ? vsi_() : 0;
    const u64 wire = frame.size() + 4; // with the frame check sequence
    const bool broadcast = frame.size() >= 6 && std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    const int kind = broadcast ? 2 : (!frame.empty() && (frame[0] & 1)) ? 1 : 0;
    static const u32 kSizes[] = {64, 127, 255, 511, 1023, 1522};
    u32 size_class = 5;
    for (u32 i = 0; i < 6; i++)
        if (wire <= kSizes[i]) {
            size_class = i;
            break;
        }
    struct Bases {
        u32 bytes, kinds[3], sizes[6], vsi_bytes, vsi_kinds[3];
    };
    static const Bases kRx = {0x300000, {0x3005A0, 0x3005C0, 0x3005E0},
                              {0x300480, 0x3004A0, 0x3004C0, 0x3004E0, 0x300500, 0x300520},
                              0x358000, {0x36C000, 0x36CC00, 0x36D800}};
    static const Bases kTx = {0x300680, {0x3009C0, 0x3009E0, 0x300A00},
                              {0x3006A0, 0x3006C0, 0x3006E0, 0x300700, 0x300720, 0x300740},
                              0x328000, {0x33C000, 0x33CC00, 0x33D800}};
    const Bases &b = transmit ? kTx : kRx;
    Add(b.bytes + 8 * port, wire, true);
    Add(b.kinds[kind] + 8 * port, 1, true);
    Add(b.sizes[size_class] + 8 * port, 1, true);
    Add(b.vsi_bytes + 8 * vsi, wire, true);
    Add(b.vsi_kinds[kind] + 8 * vsi, 1, true);
}

// Packet type, receive checksum errors and, when the frame's class is
// enabled for hashing, the RSS hash (into the high half of q0) with the
// filter status that says so.
u64 BrenmoorDatapath::RxStatus(const Frame &frame, u64 *q0)
{
    const FrameLayout layout = ReadLayout(frame);
    const RxClass found = Classify(frame, layout);
    u64 q1 = (u64)found.packet_type << 30;
    if (const FoundTunnel tunnel = TunnelOf(frame); tunnel.found) {
        const TunnelChecks checks = CheckTunnel(frame, tunnel);
        q1 |= kL3L4Present;
        if (!checks.inner_ip_good)
            q1 |= kIpError;
        if (!checks.inner_l4_good)
            q1 |= kL4Error;
        if (!checks.outer_ip_good)
            q1 |= kOuterIpError;
    } else if (layout.ip_version) {
        q1 |= kL3L4Present;
        if (!IpChecksumGood(frame))
            q1 |= kIpError;
        if (!L4ChecksumGood(frame))
            q1 |= kL4Error;
    }
    const u64 enables = (u64)registers_->Peek(kHashEnableHigh) << 32 | registers_->Peek(kHashEnableLow);
    if (found.hash_class >= 0 && (enables >> found.hash_class) & 1) {
        u8 key[4 * kKeyRegisters];
        for (u32 i = 0; i < kKeyRegisters; i++) {
            const u32 word = registers_->Peek(kRssKey + 0x80 * i);
            for (u32 b = 0; b < 4; b++)
                key[4 * i + b] = (u8)(word >> (8 * b));
        }
        const std::vector<u8> input = RssInput(frame, layout, found.ports);
        *q0 |= (u64)ToeplitzHash(key, sizeof(key), input.data(), input.size()) << 32;
        q1 |= kFilterStatusRss;
    }
    return q1;
}

// A VXLAN frame to any of the tunnel table's ports, or an NVGRE frame.
FoundTunnel BrenmoorDatapath::TunnelOf(const Frame &frame) const
{
    const std::vector<u16> ports = vxlan_ports_ ? vxlan_ports_() : std::vector<u16>();
    for (const u16 port : ports)
        if (const FoundTunnel tunnel = FindTunnel(frame, port); tunnel.found)
            return tunnel;
    return FindTunnel(frame, 0); // an NVGRE frame needs no port
}

u32 BrenmoorDatapath::LookupQueue(u32 hash) const
{
    const u32 entries = (registers_->Peek(kRssControl) & (1u << 16)) ? 512 : 128;
    const u32 index = hash % entries;
    return (registers_->Peek(kRssLut + 0x80 * (index / 4)) >> (8 * (index % 4))) & 0xFF;
}

bool BrenmoorDatapath::FcoeEnabled() const
{
    return (registers_->Peek(kRssControl) & kFcoeEnable) != 0;
}

void BrenmoorDatapath::Deliver(const Frame &frame)
{
    if (accept_ && !accept_(frame)) {
        dropped_++;
        Add(0x300600 + 8 * (port_ ? port_() : 0), 1, false);
        return;
    }
    int target = steer_ ? steer_(frame) : -1;
    Frame data = frame;
    u16 tag = 0;
    StripVlanTag(data, &tag);
    if (target < 0 && cloud_)
        if (const FoundTunnel tunnel = TunnelOf(data); tunnel.found)
            target = cloud_(tunnel);
    if (target < 0 && FcoeEnabled())
        if (const size_t fc = FcHeaderOffset(data))
            target = (int)(FcExchangeId(data, fc, false) % kFcoeQueues);
    if (target < 0) {
        u64 q0 = 0;
        if (RxStatus(data, &q0) & kFilterStatusRss)
            target = (int)LookupQueue((u32)(q0 >> 32));
    }
    if (target < 0 || (u32)target >= queues_->queues() || !queues_->Enabled(false, (u32)target)) {
        target = -1;
        for (u32 q = 0; q < queues_->queues() && target < 0; q++) {
            BrenmoorQueueContext context;
            if (queues_->Enabled(false, q) && hmc_->Context(2, q, &context) && context.length)
                target = (int)q;
        }
    }
    if (target < 0) {
        dropped_++;
        return;
    }
    DeliverTo(misroute_.Steer((u32)target), frame);
}

bool BrenmoorDatapath::DeliverTo(u32 q, const Frame &frame)
{
    BrenmoorQueueContext context;
    if (!hmc_->Context(2, q, &context) || !context.length) {
        dropped_++;
        return false;
    }
    const u32 tail = registers_->Peek(BrenmoorQueues::kRxTail + 4 * q) % context.length;
    u32 &head = rx_head_[q];
    if (head == tail || frame.size() > context.buffer_size) {
        dropped_++;
        return false;
    }
    const u32 stride = context.wide ? 32 : 16;
    const u64 at = context.ring + (u64)head * stride;
    const u64 buffer = Load64(memory_, at);
    // A VLAN tag is taken out of the frame into the write-back, unless the
    // VSI keeps it; with FCoE on, an FCoE frame is handed on whole, its FCoE
    // VLAN tag in place.
    Frame data = frame;
    u16 tag = 0;
    const bool keep = (keep_tag_ && keep_tag_()) || (FcoeEnabled() && FcHeaderOffset(frame));
    const bool tagged = !keep && StripVlanTag(data, &tag);
    memory_->Write(buffer, data.data(), data.size());
    std::vector<u8> write_back(stride, 0);
    u64 q0 = tagged ? (u64)tag << 16 : 0;
    u64 q1 = 0x1 | 0x2 | (tagged ? 0x4 : 0) | (u64)data.size() << 38;
    q1 |= RxStatus(data, &q0);
    for (int i = 0; i < 8; i++) {
        write_back[i] = (u8)(q0 >> (8 * i));
        write_back[8 + i] = (u8)(q1 >> (8 * i));
    }
    memory_->Write(at, write_back.data(), write_back.size());
    head = (head + 1) % context.length;
    received_++;
    Count(frame, false);
    if (stamp_)
        stamp_(false, frame);
    return true;
}

} // namespace zkt::sim
