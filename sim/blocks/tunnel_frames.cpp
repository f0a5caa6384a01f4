// Finding the tunnel of a received or sent frame, checking its inner
// headers and inserting the checksums a tunnelled transmit asks for.
#include "sim/blocks/tunnel_frames.h"

#include <algorithm>

namespace zkt::sim {

namespace {

// Locates an inner Ethernet frame behind VXLAN or NVGRE headers by walking offsets, with each read
// bounded by the frame size. Receive checks use the FoundTunnel from that walk and cut the inner
// frame out as a frame of its own. The transmit side does no such search: it trusts the lengths in
// the TunnelOffload and runs ApplyTxOffload over the same frame up to three times, innermost
// headers first.
constexpr u8 kTunnelUdp = 17, kTunnelGre = 47;
constexpr u16 kTransparentBridging = 0x6558;
constexpr u16 kGreChecksum = 0x8000, kGreKey = 0x2000, kGreSequence = 0x1000;
constexpr u8 kVxlanValidVni = 0x08;
constexpr u32 kInnerEthernet = 14;

u16 TunnelBe16(const Frame &f, size_t at)
{
    return (u16)(f[at] << 8 | f[at + 1]);
}

u32 TunnelBe32(const Frame &f, size_t at)
{
    return (u32)f[at] << 24 | (u32)f[at + 1] << 16 | (u32)f[at + 2] << 8 | f[at + 3];
}

// ApplyTxOffload returns a list of frames; the first is taken, and an empty list leaves the frame
// as it was.
Frame FirstOffloaded(const std::vector<Frame> &frames, const Frame &fallback)
{
    return frames.empty() ? fallback : frames.front();
}

} // namespace

FoundTunnel FindTunnel(const Frame &frame, u16 vxlan_port)
{
    FoundTunnel tunnel;
    const FrameLayout layout = ReadLayout(frame);
    if (layout.ip_version != 4 || layout.ip_length < 20 || layout.ah_length)
        return tunnel;
    const u32 l4 = layout.l4_offset;
    u32 inner = 0;
    // 16 bytes are the UDP and VXLAN headers, 8 each. A port of 0 turns the VXLAN match off.
    if (layout.protocol == kTunnelUdp && vxlan_port && l4 + 16 <= frame.size() && TunnelBe16(frame, l4 + 2) == vxlan_port &&
        (frame[l4 + 8] & kVxlanValidVni)) {
        // The VNI is the upper three bytes of the word at l4 + 12, so 0x00123400 gives 0x1234.
        tunnel.tenant = TunnelBe32(frame, l4 + 12) >> 8;
        inner = l4 + 16;
    } else if (layout.protocol == kTunnelGre && l4 + 8 <= frame.size()) {
        const u16 flags = TunnelBe16(frame, l4);
        if (!(flags & kGreKey) || TunnelBe16(frame, l4 + 2) != kTransparentBridging)
            return tunnel;
        // The checksum word comes before the key and the sequence word after it. With both present
        // the key is at l4 + 8 and the inner frame at l4 + 16.
        const u32 key = l4 + 4 + ((flags & kGreChecksum) ? 4 : 0);
        inner = key + 4 + ((flags & kGreSequence) ? 4 : 0);
        // Also covers the key read below, since the key ends at or before inner.
        if (inner > frame.size())
            return tunnel;
        tunnel.tenant = TunnelBe32(frame, key);
        tunnel.nvgre = true;
    } else {
        return tunnel;
    }
    // A fresh result is returned because tenant and nvgre may already be set.
    if (inner + kInnerEthernet > frame.size())
        return FoundTunnel();
    tunnel.found = true;
    tunnel.outer_ip = layout.ip_offset;
    tunnel.outer_l4 = l4;
    tunnel.inner = inner;
    std::copy(frame.begin() + inner, frame.begin() + inner + 6, tunnel.inner_mac);
    return tunnel;
}

Frame InnerFrame(const Frame &frame, const FoundTunnel &tunnel)
{
    if (!tunnel.found || tunnel.inner >= frame.size())
        return {};
    return Frame(frame.begin() + tunnel.inner, frame.end());
}

TunnelChecks CheckTunnel(const Frame &frame, const FoundTunnel &tunnel)
{
    TunnelChecks checks;
    // Without a tunnel all three checks keep their default of good.
    if (!tunnel.found)
        return checks;
    const Frame inner = InnerFrame(frame, tunnel);
    checks.outer_ip_good = IpChecksumGood(frame);
    checks.inner_ip_good = IpChecksumGood(inner);
    // Behind a broken inner IPv4 header the layer-4 checksum is not trusted.
    checks.inner_l4_good = checks.inner_ip_good && L4ChecksumGood(inner);
    return checks;
}

void ApplyTunnelOffload(Frame &frame, const TunnelOffload &offload)
{
    if (!offload.ip_checksum && !offload.l4_checksum)
        return;
    // With a 14-byte MAC header, a 20-byte IPv4 header and a VXLAN tunnel length of 30 (8 + 8 +
    // 14), the inner IP header is at 64.
    const u32 inner_ip = offload.mac_length + offload.outer_ip_length + offload.tunnel_length;
    if (offload.outer_ip_length < 20 || inner_ip >= frame.size())
        return;
    if (offload.inner) {
        TxOffload inner;
        inner.ip_checksum = offload.ip_checksum;
        inner.l4_checksum = offload.l4_checksum;
        // Everything before the inner IP header counts as its MAC header.
        inner.mac_length = inner_ip;
        inner.ip_length = offload.ip_length;
        frame = FirstOffloaded(ApplyTxOffload(frame, inner), frame);
    }
    TxOffload outer;
    outer.mac_length = offload.mac_length;
    outer.ip_length = offload.outer_ip_length;
    if (offload.ip_checksum) {
        outer.ip_checksum = true;
        frame = FirstOffloaded(ApplyTxOffload(frame, outer), frame);
    }
    // A VXLAN frame's outer UDP checksum, when it carries one, covers the
    // inner bytes as they now are.
    const FrameLayout layout = ReadLayout(frame, offload.mac_length, offload.outer_ip_length);
    // Has to follow the inner pass, whose changed bytes this checksum covers. Both checksum bytes
    // 0 means the sender uses none, and it stays so.
    if (offload.inner && layout.valid && layout.protocol == kTunnelUdp && layout.l4_offset + 8 <= frame.size() &&
        (frame[layout.l4_offset + 6] | frame[layout.l4_offset + 7])) {
        // The outer header checksum is already in place, so this pass does only layer 4.
        outer.ip_checksum = false;
        outer.l4_checksum = true;
        frame = FirstOffloaded(ApplyTxOffload(frame, outer), frame);
    }
}

} // namespace zkt::sim
