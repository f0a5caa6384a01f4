// What the simulated 10-gigabit port's receive path tells about a frame's
// headers in its write-back: the packet type of the advanced format (IPv4
// 0x10, IPv6 0x40, TCP 0x100, UDP 0x200, SCTP 0x400, NFS 0x800 in the first
// dword's bits 4 to 16) and the checksum-computed status bits (IPv4 header
// 0x40, layer 4 0x20) of both formats. NFS is recognised for NFSv4 traffic
// (TCP or UDP port 2049) while the receive filter control 0x5008 selects
// version 4 (bits 8-9 = 2) and does not disable it (bit 6 writes, bit 7
// reads).
#ifndef ZKT_SIM_DULME_RX_CHECKS_H
#define ZKT_SIM_DULME_RX_CHECKS_H

#include "sim/blocks/packets.h"

namespace zkt::sim {

struct DulmeRxChecks {
    u32 packet_type = 0;
    u32 status = 0; // 0x40 IPv4 checksum computed, 0x20 layer-4 checksum computed
};

DulmeRxChecks CheckReceivedHeaders(const Frame &frame, u32 receive_filter_control);

} // namespace zkt::sim

#endif
