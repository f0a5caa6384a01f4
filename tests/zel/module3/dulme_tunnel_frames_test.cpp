// The simulated 10-gigabit port's reading of tunnelled frames: where VXLAN
// and NVGRE frames keep their tenant id and inner frame, which checksums a
// received one has wrong, the checksums a tunnelled transmit inserts, and
// the write-back bits a received tunnel gets on the WQ72.
#include <gtest/gtest.h>

#include <initializer_list>

#include "dulme_queue_support.h"
#include "sim/blocks/tunnel_frames.h"
#include "zel_offload_calls.h"

namespace {

using zkt::sim::Frame;

constexpr u16 kPort = 1023;

// Outer Ethernet / IPv4 / (UDP + VXLAN | GRE with key) / inner Ethernet /
// IPv4 / UDP with 8 payload bytes, every checksum right.
Frame Tunnelled(bool nvgre, u16 gre_flags = 0x2000, u16 port = kPort)
{
    Frame f = {2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 2, 0x08, 0x00};
    auto add = [&f](std::initializer_list<u8> bytes) { f.insert(f.end(), bytes); };
    auto ipv4 = [&](u8 protocol) { add({0x45, 0, 0, 0, 0, 1, 0, 0, 64, protocol, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2}); };
    ipv4(nvgre ? 47 : 17);
    if (nvgre) {
        add({(u8)(gre_flags >> 8), (u8)gre_flags, 0x65, 0x58});
        if (gre_flags & 0x8000)
            add({0, 0, 0, 0});
        add({0x00, 0x00, 0x01, 0x00});
    } else {
        add({0x04, 0x00, (u8)(port >> 8), (u8)port, 0, 0, 0x12, 0x34, 0x08, 0, 0, 0, 0x00, 0x00, 0x01, 0x00});
    }
    const size_t inner = f.size();
    add({4, 0, 0, 0, 0, 9, 2, 0, 0, 0, 0, 8, 0x08, 0x00});
    ipv4(17);
    add({0x04, 0x01, 0x00, 0x35, 0, 16, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    auto length = [&f](size_t ip) {
        const size_t n = f.size() - ip;
        f[ip + 2] = (u8)(n >> 8);
        f[ip + 3] = (u8)n;
    };
    length(14);
    length(inner + 14);
    if (!nvgre) {
        f[14 + 20 + 4] = (u8)((f.size() - 34) >> 8);
        f[14 + 20 + 5] = (u8)(f.size() - 34);
    }
    // Checksums: the inner IPv4 and UDP, then the outer IPv4.
    zkt::sim::TunnelOffload all;
    all.mac_length = 14;
    all.outer_ip_length = 20;
    all.tunnel_length = (u32)(inner + 14 - 34);
    all.ip_length = 20;
    all.ip_checksum = all.l4_checksum = true;
    zkt::sim::ApplyTunnelOffload(f, all);
    return f;
}

TEST(DulmeTunnelFrames, FindsTheTenantAndTheInnerFrame)
{
    const struct {
        const char *what;
        Frame frame;
        u16 port;
        bool found, nvgre;
        u32 tenant, inner;
    } rows[] = {
        {"VXLAN", Tunnelled(false), kPort, true, false, 1, 50},
        {"VXLAN to another port", Tunnelled(false), 4789, false, false, 0, 0},
        {"VXLAN while no port is set", Tunnelled(false), 0, false, false, 0, 0},
        {"NVGRE", Tunnelled(true), kPort, true, true, 0x100, 42},
        {"NVGRE with a checksum word", Tunnelled(true, 0xA000), kPort, true, true, 0x100, 46},
        {"GRE without the key", Tunnelled(true, 0x0000), kPort, false, false, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const zkt::sim::FoundTunnel tunnel = zkt::sim::FindTunnel(row.frame, row.port);
        EXPECT_EQ(tunnel.found, row.found);
        if (!row.found)
            continue;
        EXPECT_EQ(tunnel.nvgre, row.nvgre);
        EXPECT_EQ(tunnel.tenant, row.tenant);
        EXPECT_EQ(tunnel.inner, row.inner);
        EXPECT_EQ(tunnel.inner_mac[0], 4);
        EXPECT_EQ(zkt::sim::InnerFrame(row.frame, tunnel).size(), row.frame.size() - row.inner);
    }
}

// A broken outer header is the outer bit's alone; a broken inner IPv4 header
// takes the layer-4 verdict with it; a broken inner UDP checksum is only
// that. Transmit insertion mends all of them (the outer UDP checksum too).
TEST(DulmeTunnelFrames, ChecksumVerdictsAndInsertion)
{
    for (bool nvgre : {false, true}) {
        SCOPED_TRACE(nvgre ? "NVGRE" : "VXLAN");
        const Frame good = Tunnelled(nvgre);
        const zkt::sim::FoundTunnel tunnel = zkt::sim::FindTunnel(good, kPort);
        ASSERT_TRUE(tunnel.found);
        const size_t inner_ip = tunnel.inner + 14;
        const struct {
            const char *what;
            size_t spoil; // the byte inverted
            bool outer_ip, inner_ip, inner_l4;
        } rows[] = {
            {"all right", 0, true, true, true},
            {"outer IPv4 checksum", 14 + 10, false, true, true},
            {"inner IPv4 checksum", inner_ip + 10, true, false, false},
            {"inner UDP checksum", inner_ip + 20 + 6, true, true, false},
        };
        for (const auto &row : rows) {
            SCOPED_TRACE(row.what);
            Frame frame = good;
            if (row.spoil)
                frame[row.spoil] ^= 0xFF;
            const zkt::sim::TunnelChecks checks = zkt::sim::CheckTunnel(frame, tunnel);
            EXPECT_EQ(checks.outer_ip_good, row.outer_ip);
            EXPECT_EQ(checks.inner_ip_good, row.inner_ip);
            EXPECT_EQ(checks.inner_l4_good, row.inner_l4);
            zkt::sim::TunnelOffload offload;
            offload.mac_length = 14;
            offload.outer_ip_length = 20;
            offload.tunnel_length = (u32)(tunnel.inner + 14 - 34);
            offload.ip_length = 20;
            offload.ip_checksum = offload.l4_checksum = true;
            zkt::sim::ApplyTunnelOffload(frame, offload);
            EXPECT_EQ(frame, good);
            // Without inner insertion the inner headers stay as they were.
            if (row.spoil > 14 + 10) {
                Frame kept = good;
                kept[row.spoil] ^= 0xFF;
                offload.inner = false;
                zkt::sim::ApplyTunnelOffload(kept, offload);
                EXPECT_FALSE(zkt::sim::CheckTunnel(kept, tunnel).inner_l4_good);
            }
        }
    }
}

// Received on a WQ72 in MAC loopback with advanced descriptors: the
// checksum-error bits of a tunnelled frame speak of its inner headers, bit 26
// of its outer IPv4 header, and the inner checksum-computed bits are set
// (an NVGRE frame has no outer layer 4); a VXLAN frame to a port that is not
// the registered one is a plain UDP frame whose checksum no longer covers
// its spoiled inner bytes.
class DulmeTunnelWriteBack : public zkt::test::dulme_queue::DulmeQueueTest {};

TEST_F(DulmeTunnelWriteBack, InnerAndOuterChecksumBits)
{
    constexpr u8 kWq72 = 3;
    OpenWithTraffic(kWq72);
    MacLoopback();
    ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelConfigureVxlanUdpPort(handle_, kPort), ZEL_SUCCESS);
    Poke(kWq72, 0x5080, Reg(kWq72, 0x5080) | 0x200); // unicast promiscuous: any outer destination
    constexpr u32 kComputed = 0x60, kOuterIp = 1u << 26, kL4 = 1u << 30, kIp = 1u << 31;
    const struct {
        const char *what;
        bool nvgre;
        u16 port;
        int spoil; // 0 none, 1 outer IPv4, 2 inner IPv4, 3 inner UDP
        u32 errors;
    } rows[] = {
        {"VXLAN, all right", false, kPort, 0, 0},
        {"VXLAN, outer IPv4", false, kPort, 1, kOuterIp},
        {"VXLAN, inner IPv4", false, kPort, 2, kIp | kL4},
        {"NVGRE, inner UDP", true, kPort, 3, kL4},
        {"NVGRE, all right", true, kPort, 0, 0},
        {"VXLAN to another port, inner IPv4", false, 4789, 2, kL4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Frame frame = Tunnelled(row.nvgre, 0x2000, row.port);
        const u32 inner_ip = row.nvgre ? 42 + 14 : 50 + 14;
        const u32 spoiled[] = {0, 14 + 10, inner_ip + 10, inner_ip + 20 + 6};
        if (row.spoil)
            frame[spoiled[row.spoil]] ^= 0xFF;
        u32 flags = 1;
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, &flags), ZEL_SUCCESS);
        u8 buffer[2048] = {};
        u32 size = sizeof(buffer);
        s32 status = 0;
        u32 descriptor[4] = {};
        ASSERT_EQ(ZelReceiveDataAndDescriptorOnQueue(handle_, 0, buffer, &size, &status, descriptor), ZEL_SUCCESS);
        EXPECT_EQ(descriptor[2] & (kOuterIp | kL4 | kIp), row.errors);
        EXPECT_EQ(descriptor[2] & kComputed, kComputed);
        EXPECT_EQ((u32)status & 0x60u, (row.errors & kIp ? 0x40u : 0) | (row.errors & kL4 ? 0x20u : 0));
    }
}

} // namespace
