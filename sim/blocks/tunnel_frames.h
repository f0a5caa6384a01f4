// Tunnelled frames as the simulated 10- and 40-gigabit ports read them:
// VXLAN (IPv4 UDP to a port the device holds as a VXLAN port, 0 recognising
// none; an 8-byte header whose flags byte has the I bit 0x08, the 24-bit VNI
// in its bytes 4-6) and NVGRE (IPv4 GRE with the key bit 0x2000 and protocol
// 0x6558; optional checksum and sequence words walked over; the 32-bit key
// is the tenant id). Behind the tunnel header lies the inner Ethernet frame.
// A port checks the inner headers of such a frame on receive (its IPv4 and
// layer-4 checksum-error bits then speak of the inner headers, the outer
// IPv4 header has its own error bit; the outer UDP checksum is not checked)
// and, when a transmit descriptor marks the frame as tunnelled, inserts the
// inner checksums at the offsets its context gives (outer MAC length + outer
// IP length + tunnel length, the tunnel length counting the UDP, VXLAN or
// GRE header and the inner Ethernet header).
#ifndef ZKT_SIM_BLOCKS_TUNNEL_FRAMES_H
#define ZKT_SIM_BLOCKS_TUNNEL_FRAMES_H

#include "sim/blocks/packets.h"

namespace zkt::sim {

struct FoundTunnel {
    bool found = false;
    bool nvgre = false;
    u32 outer_ip = 0;   // offset of the outer IPv4 header
    u32 outer_l4 = 0;   // offset of the outer UDP or GRE header
    u32 inner = 0;      // offset of the inner Ethernet header
    u32 tenant = 0;     // VXLAN: the VNI; NVGRE: the key
    u8 inner_mac[6] = {};
};

// The tunnel a frame carries (found false for a plain frame).
FoundTunnel FindTunnel(const Frame &frame, u16 vxlan_port);

// The inner frame (from the inner Ethernet header on).
Frame InnerFrame(const Frame &frame, const FoundTunnel &tunnel);

struct TunnelChecks {
    bool outer_ip_good = true;
    bool inner_ip_good = true;
    bool inner_l4_good = true;
};
TunnelChecks CheckTunnel(const Frame &frame, const FoundTunnel &tunnel);

// The transmit side: where the headers lie by the context descriptor.
struct TunnelOffload {
    u32 mac_length = 0;      // outer Ethernet header
    u32 outer_ip_length = 0; // outer IPv4 header
    u32 tunnel_length = 0;   // UDP + VXLAN or GRE, plus the inner Ethernet header
    u32 ip_length = 0;       // inner IP header
    bool ip_checksum = false;  // inner and outer IPv4 header checksums
    bool l4_checksum = false;  // inner TCP/UDP checksum or SCTP CRC
    bool inner = true;         // false: the inner checksums are left as they are
};
// Inserts the checksums a tunnelled frame's descriptors ask for; a VXLAN
// frame whose outer UDP checksum is not 0 gets it recomputed over the
// finished inner frame.
void ApplyTunnelOffload(Frame &frame, const TunnelOffload &offload);

} // namespace zkt::sim

#endif
