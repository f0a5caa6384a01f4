// A stand-in for the offload stages only the 10-gigabit family has, for the
// diagnostics library's tunnel and FCoE tests until a simulated 10-gigabit
// port runs them: the test module's adapter gets an in-process loopback
// (every frame sent lands on a receive queue of the same adapter) with
//   - checksum insertion by the offload mode (IPv4 header, TCP, UDP, SCTP),
//     in the inner frame of a VXLAN or NVGRE tunnel as well as the outer;
//   - receive checksum-error bits 5 (layer 4) and 6 (IPv4 header), outer and
//     inner, a layer-4 checksum under a bad inner IPv4 header counting as bad;
//   - tunnel filters that steer tunnelled frames to queue 1, the UDP tunnel
//     and VXLAN port registrations;
//   - the FCoE redirector (queue = exchange ID mod 8: the originator's, or in
//     legacy mode the one F_CTL bit 23 names) and FC CRC and end-of-frame
//     appended to FCoE frames sent with packet-context flags 128;
//   - receive-side coalescing with offload-mode bit 0x20000: TCP/IPv4
//     segments of one flow (addresses and ports) waiting on a queue merge
//     into the first one's frame, the segment count in bits 20:17 of the
//     receive descriptor's second word;
//   - flow-director steering: a TCP or UDP frame whose ports match a stored
//     filter goes to the filter's queue (the built-in filters' queue for
//     those, when the record lets them steer).
// Knobs make its faults: no UDP-tunnel operations, one error bit only,
// tunnelled and FCoE frames left on queue 0, a spoiled FC CRC, a refused
// switch out of legacy FCoE mode, one flow-director filter's frames left on
// queue 0, no coalescing, a merged frame's last byte flipped.
#ifndef ZKT_TESTS_ZEL_ADAPTER_TEST_MODULE_LOOPBACK_H
#define ZKT_TESTS_ZEL_ADAPTER_TEST_MODULE_LOOPBACK_H

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "function_table.h"
#include "sim/blocks/packets.h"
#include "zel_adapter.h"
#include "eeprom_slots.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

struct LoopbackReceived {
    zkt::sim::Frame frame;
    u32 status;
    u32 segments = 0; // coalesced segments, 0 when not coalesced
};
// State of the one adapter the stand-in serves (reset at each open).
struct LoopbackState {
    std::array<std::deque<LoopbackReceived>, 8> queues;
    u32 tx_queue = 0, rx_queue = 0;
    bool tunnel_filters = false;
    bool fcoe_filtering = false;
    bool fcoe_legacy = false;
    std::vector<u16> vxlan_ports{4789}; // the standard VXLAN port
    u8 mac[6] = {0x02, 0x5a, 0x1e, 0x00, 0x0f, 0x01};
    std::vector<zkt::sim::Frame> sent; // as they went on the wire
    std::vector<u32> steered;           // the queue of each
    u32 legacy_switches = 0;
};

class LoopbackStages {
public:
    static constexpr u32 kQueues = 8;
    static constexpr u16 kContextAppendFcTrailer = 128;

    using Received = LoopbackReceived;
    using State = LoopbackState;
    static inline State state;
    // Knobs.
    static inline bool no_udp_tunnels = false;  // the UDP-tunnel operations are missing
    static inline bool one_error_bit = false;   // only the IPv4 error bit is ever reported
    static inline bool misroute = false;        // tunnelled and FCoE frames stay on queue 0
    static inline bool fc_crc_spoiled = false;  // the appended FC CRC has a bit flipped
    static inline bool legacy_answer_fails = false; // leaving legacy FCoE mode is refused
    static inline u32 fd_filters = 6;                // the flow-director filter count
    static inline int fd_unsteered = -1;             // this table filter's frames stay on queue 0
    static inline bool no_coalescing = false;        // the coalescing bit is ignored
    static inline bool merge_spoiled = false;        // each merge flips the merged frame's last byte
    static constexpr u32 kCoalescing = 0x20000;

    static void ResetKnobs()
    {
        no_udp_tunnels = one_error_bit = misroute = fc_crc_spoiled = legacy_answer_fails = false;
        fd_filters = 6;
        fd_unsteered = -1;
        no_coalescing = merge_spoiled = false;
    }

    static void Fill(ADAPTER_STRUCTURE *adapter)
    {
        state = State();
        adapter->OffloadCapabilities = 0xFFFFFFFFu;
        ADAPTER_FUNCTION_TABLE *t = &adapter->Functions;
        ZEL_SET_SLOT(t, StartAdapter, [](ADAPTER_HANDLE) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, StopAdapter, [](ADAPTER_HANDLE) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, SetTransmitUnit, [](ADAPTER_HANDLE, u8) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, SetReceiveUnit, [](ADAPTER_HANDLE, u8) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, SetTxDescriptorType, [](ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, SetRxDescriptorType, [](ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, SetOffloadMode, [](ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; });
        ZEL_SET_SLOT(t, ResetLink, [](ADAPTER_HANDLE, LINK_SETTINGS *, LINK_STATE *s) {
            if (s)
                Link(s);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, GetLinkState, [](ADAPTER_HANDLE, LINK_STATE *s) {
            Link(s);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, HasLinkChanged, [](ADAPTER_HANDLE) { return (u8)0; });
        ZEL_SET_SLOT(t, ReadAdapterMacAddress, [](ADAPTER_HANDLE, u8 *mac) {
            std::memcpy(mac, state.mac, 6);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, GetTxQueueCount, [](ADAPTER_HANDLE) { return kQueues; });
        ZEL_SET_SLOT(t, GetRxQueueCount, [](ADAPTER_HANDLE) { return kQueues; });
        ZEL_SET_SLOT(t, GetFilterCount, [](ADAPTER_HANDLE, u32 kind) {
            return kind == ZEL_FILTER_KIND_FLOW_DIRECTOR ? fd_filters : 0u;
        });
        ZEL_SET_SLOT(t, IsQueueEnabled, [](ADAPTER_HANDLE, u32 q, u8) { return (u8)(q < kQueues); });
        ZEL_SET_SLOT(t, SetCurrentTxQueue, [](ADAPTER_HANDLE, u32 q) { return Select(&state.tx_queue, q); });
        ZEL_SET_SLOT(t, SetCurrentRxQueue, [](ADAPTER_HANDLE, u32 q) { return Select(&state.rx_queue, q); });
        ZEL_SET_SLOT(t, GetCurrentTxQueue, [](ADAPTER_HANDLE) { return state.tx_queue; });
        ZEL_SET_SLOT(t, GetCurrentRxQueue, [](ADAPTER_HANDLE) { return state.rx_queue; });
        ZEL_SET_SLOT(t, ReleaseReceiveResourcesPerQueue, [](ADAPTER_HANDLE, u32 q) {
            if (q < kQueues)
                state.queues[q].clear();
            return q < kQueues ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
        });
        ZEL_SET_SLOT(t, DisableRxQueue, [](ADAPTER_HANDLE, u32 q) {
            return q < kQueues ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
        });
        ZEL_SET_SLOT(t, UpdatePacketContextInfo, [](ADAPTER_HANDLE h, void *context) {
            std::memcpy(_ZelHandleToStructurePtr(h)->PacketContext, context,
                        sizeof(_ZelHandleToStructurePtr(h)->PacketContext));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, CheckMacAdrForQueue, [](ADAPTER_HANDLE, u8 *, u32) { return (u8)0; });
        ZEL_SET_SLOT(t, TransmitDataOnQueue, [](ADAPTER_HANDLE h, u32, void *packet, u32 size, void *) {
            return Transmit(h, packet, size);
        });
        ZEL_SET_SLOT(t, TransmitDataOnQueueAndConfirm, [](ADAPTER_HANDLE h, u32, void *packet, u32 size, u32, void *) {
            return Transmit(h, packet, size);
        });
        ZEL_SET_SLOT(t, GetReceiveResourceCountOnQueue, [](ADAPTER_HANDLE, u32 q, u32 *count) {
            if (q >= kQueues || !count)
                return ZEL_INVALID_PARAMETER;
            *count = (u32)state.queues[q].size();
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, ReceiveDataOnQueue, [](ADAPTER_HANDLE, u32 q, void *buffer, u32 *size, s32 *status) {
            return Receive(q, buffer, size, status, nullptr);
        });
        ZEL_SET_SLOT(t, ReceiveDataAndDescriptorOnQueue,
                     [](ADAPTER_HANDLE, u32 q, void *buffer, u32 *size, s32 *status, void *descriptor) {
                         return Receive(q, buffer, size, status, descriptor);
                     });
        if (!no_udp_tunnels) {
            ZEL_SET_SLOT(t, AddUdpTunnel, [](ADAPTER_HANDLE, u16 port, u8, void *index) {
                state.vxlan_ports.push_back(port);
                if (index)
                    *static_cast<u8 *>(index) = (u8)(state.vxlan_ports.size() - 1);
                return ZEL_SUCCESS;
            });
            ZEL_SET_SLOT(t, DelUdpTunnel, [](ADAPTER_HANDLE, u8 index) {
                if (index == 0 || index >= state.vxlan_ports.size())
                    return ZEL_INVALID_PARAMETER;
                state.vxlan_ports.erase(state.vxlan_ports.begin() + index);
                return ZEL_SUCCESS;
            });
        }
        ZEL_SET_SLOT(t, ConfigureVxlanUdpPort, [](ADAPTER_HANDLE, u16 port) {
            state.vxlan_ports.push_back(port);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, EnableRxFcoeFiltering, [](ADAPTER_HANDLE, u8 on) {
            state.fcoe_filtering = on != 0;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(t, SetLegacyRxFcoeFiltering, [](ADAPTER_HANDLE, u8 legacy) {
            state.legacy_switches++;
            if (!legacy && legacy_answer_fails)
                return ZEL_NOT_IMPLEMENTED;
            state.fcoe_legacy = legacy != 0;
            return ZEL_SUCCESS;
        });
    }

    // The node-side tunnel filter operations of the stand-in family.
    static STATUS_CODE ConfigureTunnelFilters(u32, void *)
    {
        state.tunnel_filters = true;
        return ZEL_SUCCESS;
    }
    static STATUS_CODE CleanUpTunnelFilters(u32, void *)
    {
        state.tunnel_filters = false;
        return ZEL_SUCCESS;
    }

    // Where the inner Ethernet frame of a VXLAN or NVGRE frame starts; 0
    // for other frames.
    static u32 InnerOffset(const zkt::sim::Frame &f)
    {
        u32 at = 12;
        while (at + 2 <= f.size() && f[at] == 0x81 && f[at + 1] == 0x00)
            at += 4;
        if (at + 22 > f.size() || f[at] != 0x08 || f[at + 1] != 0x00)
            return 0;
        const u32 ip = at + 2, l4 = ip + (f[ip] & 0xFu) * 4;
        if (f[ip + 9] == 47 && l4 + 8 < f.size())
            return l4 + 8; // GRE with its key
        if (f[ip + 9] != 17 || l4 + 16 >= f.size())
            return 0;
        const u16 port = (u16)(f[l4 + 2] << 8 | f[l4 + 3]);
        for (u16 vxlan : state.vxlan_ports)
            if (vxlan == port)
                return l4 + 16;
        return 0;
    }

private:
    static void Link(LINK_STATE *s)
    {
        s->LinkEstablished = 1;
        s->LinkEstablishedCopy = 1;
        s->SpeedDuplex = 0x20;
    }
    static STATUS_CODE Select(u32 *current, u32 q)
    {
        if (q >= kQueues)
            return ZEL_INVALID_PARAMETER;
        *current = q;
        return ZEL_SUCCESS;
    }

    static u16 EtherType(const zkt::sim::Frame &f, u32 *at)
    {
        *at = 12;
        while (*at + 2 <= f.size() && f[*at] == 0x81 && f[*at + 1] == 0x00)
            *at += 4;
        return *at + 2 <= f.size() ? (u16)(f[*at] << 8 | f[*at + 1]) : 0;
    }

    static void InsertChecksums(zkt::sim::Frame &f, u32 mode)
    {
        zkt::sim::TxOffload o;
        o.ip_checksum = (mode & 0x1) != 0;
        o.l4_checksum = (mode & (0x4 | 0x8 | 0x200000)) != 0;
        const u32 inner = InnerOffset(f);
        if (!inner) {
            f = zkt::sim::ApplyTxOffload(f, o).front();
            return;
        }
        zkt::sim::Frame in(f.begin() + inner, f.end());
        in = zkt::sim::ApplyTxOffload(in, o).front();
        std::copy(in.begin(), in.end(), f.begin() + inner);
        zkt::sim::TxOffload outer;
        outer.ip_checksum = o.ip_checksum;
        f = zkt::sim::ApplyTxOffload(f, outer).front();
        // A VXLAN frame's outer UDP checksum, when it carries one, covers
        // the inner bytes as they now are.
        const zkt::sim::FrameLayout layout = zkt::sim::ReadLayout(f);
        if (layout.valid && layout.protocol == 17 && (f[layout.l4_offset + 6] | f[layout.l4_offset + 7])) {
            zkt::sim::TxOffload udp;
            udp.l4_checksum = true;
            f = zkt::sim::ApplyTxOffload(f, udp).front();
        }
    }

    static u32 ErrorBits(const zkt::sim::Frame &f)
    {
        const u32 inner = InnerOffset(f);
        const zkt::sim::Frame in(f.begin() + inner, f.end());
        const bool inner_ip = zkt::sim::IpChecksumGood(in);
        u32 bits = 0;
        if (!zkt::sim::IpChecksumGood(f) || !inner_ip)
            bits |= 0x40;
        if (!zkt::sim::L4ChecksumGood(in) || !inner_ip)
            bits |= 0x20;
        return one_error_bit ? bits & 0x40 : bits;
    }

    // The queue of the flow-director filter the frame's ports match; 0 when
    // none does.
    static u32 FlowDirectorQueue(const ADAPTER_STRUCTURE &adapter, const zkt::sim::Frame &f)
    {
        const ZEL_FD_PARAMETERS &fd = adapter.Offload.FlowDirector;
        const zkt::sim::FrameLayout layout = zkt::sim::ReadLayout(f);
        if (!layout.valid || (layout.protocol != 6 && layout.protocol != 17) || layout.l4_offset + 4 > f.size())
            return 0;
        const u16 source = (u16)(f[layout.l4_offset] << 8 | f[layout.l4_offset + 1]);
        const u16 destination = (u16)(f[layout.l4_offset + 2] << 8 | f[layout.l4_offset + 3]);
        for (u32 j = 0; fd.Filters && j < adapter.Offload.FlowDirectorCapacity; j++) {
            const ZEL_FD_FILTER &filter = fd.Filters[j];
            if (filter.Valid && filter.SourcePort == source && filter.DestinationPort == destination)
                return (int)j == fd_unsteered ? 0 : filter.Queue % kQueues;
        }
        for (const ZEL_FD_FILTER &filter : fd.DefaultFilters)
            if (fd.UseDefaultFilters && filter.SourcePort == source && filter.DestinationPort == destination)
                return fd.DefaultFilterQueue % kQueues;
        return 0;
    }

    static u32 Steer(const ADAPTER_STRUCTURE &adapter, const zkt::sim::Frame &f)
    {
        u32 at = 0;
        if (misroute)
            return 0;
        if (const u32 queue = FlowDirectorQueue(adapter, f))
            return queue;
        if (state.fcoe_filtering && EtherType(f, &at) == 0x8906 && at + 2 + 36 <= f.size()) {
            // The FC header follows the 14 bytes of FCoE version and SOF.
            const u8 *fc = &f[at + 2 + 14];
            const bool responder = (fc[9] & 0x80) != 0; // F_CTL bit 23
            const u16 ox_id = (u16)(fc[16] << 8 | fc[17]);
            const u16 rx_id = (u16)(fc[18] << 8 | fc[19]);
            return ((state.fcoe_legacy && !responder) ? rx_id : ox_id) % kQueues;
        }
        if (state.tunnel_filters && InnerOffset(f))
            return 1;
        return 0;
    }

    static STATUS_CODE Transmit(ADAPTER_HANDLE h, void *packet, u32 size)
    {
        if (!packet || size < 14)
            return ZEL_INVALID_PARAMETER;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(h);
        zkt::sim::Frame f(static_cast<u8 *>(packet), static_cast<u8 *>(packet) + size);
        u16 context_flags = 0;
        std::memcpy(&context_flags, adapter->PacketContext, 2);
        u32 at = 0;
        if (EtherType(f, &at) == 0x8906) {
            if (context_flags == kContextAppendFcTrailer && f.size() > 32) {
                const u32 crc = zkt::sim::FrameCheckSequence(f.data() + 32, f.size() - 32) ^ (fc_crc_spoiled ? 1 : 0);
                for (int b = 0; b < 4; b++)
                    f.push_back((u8)(crc >> (8 * b)));
                f.insert(f.end(), {0x42, 0, 0, 0});
            }
        } else if (adapter->OffloadMode & (0x1 | 0x4 | 0x8 | 0x200000)) {
            InsertChecksums(f, adapter->OffloadMode);
        }
        const u32 queue = Steer(*adapter, f);
        state.sent.push_back(f);
        state.steered.push_back(queue);
        if ((adapter->OffloadMode & kCoalescing) && !no_coalescing && Coalesce(state.queues[queue], f))
            return ZEL_SUCCESS;
        state.queues[queue].push_back({f, 1u | ErrorBits(f), (adapter->OffloadMode & kCoalescing) ? 1u : 0u});
        return ZEL_SUCCESS;
    }

    // The flow bytes of a TCP/IPv4 frame (addresses and ports) and where its
    // payload starts; false for other frames.
    static bool TcpFlow(const zkt::sim::Frame &f, zkt::sim::Frame *flow, u32 *payload)
    {
        const zkt::sim::FrameLayout layout = zkt::sim::ReadLayout(f);
        if (!layout.valid || layout.ip_version != 4 || layout.protocol != 6 || layout.l4_offset + 20 > f.size())
            return false;
        flow->assign(f.begin() + layout.ip_offset + 12, f.begin() + layout.ip_offset + 20);
        flow->insert(flow->end(), f.begin() + layout.l4_offset, f.begin() + layout.l4_offset + 4);
        *payload = layout.l4_offset + (f[layout.l4_offset + 12] >> 4) * 4;
        return true;
    }

    // Appends the segment's payload to a waiting frame of its flow.
    static bool Coalesce(std::deque<Received> &queue, const zkt::sim::Frame &f)
    {
        zkt::sim::Frame flow, other;
        u32 payload = 0, unused = 0;
        if (!TcpFlow(f, &flow, &payload))
            return false;
        for (Received &r : queue) {
            if (r.segments == 0 || !TcpFlow(r.frame, &other, &unused) || other != flow)
                continue;
            r.frame.insert(r.frame.end(), f.begin() + payload, f.end());
            if (merge_spoiled)
                r.frame.back() ^= 0xFF;
            r.segments++;
            return true;
        }
        return false;
    }

    static STATUS_CODE Receive(u32 q, void *buffer, u32 *size, s32 *status, void *descriptor)
    {
        if (q >= kQueues || state.queues[q].empty())
            return ZEL_RESOURCE_UNAVAILABLE;
        const Received r = state.queues[q].front();
        state.queues[q].pop_front();
        if (buffer && size) {
            *size = std::min<u32>(*size, (u32)r.frame.size());
            std::memcpy(buffer, r.frame.data(), *size);
        }
        if (status)
            *status = (s32)r.status;
        if (descriptor) {
            std::memset(descriptor, 0, 16);
            const u32 count_bits = (r.segments > 1 ? r.segments & 0xFu : 0u) << 17;
            std::memcpy(static_cast<u8 *>(descriptor) + 8, &count_bits, 4);
        }
        return ZEL_SUCCESS;
    }
};

} // namespace zkt::test

#endif
