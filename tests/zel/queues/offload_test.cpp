// Transmit offloads end to end: the module builds the context and data
// descriptors from the offload mode and packet context, the simulated port
// inserts checksums and segments TCP, and an independent reader (tshark on
// the port's pcap file) checks the frames on the wire. Also the descriptor
// bits by MAC kind and the offload-mode switch.
#include <fstream>
#include <sstream>

#include "../zel_test_support.h"
#include "queue_test_support.h"
#include "../tshark_fields.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

class OffloadTest : public QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        OpenLooped();
        ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
        adapter().OffloadCapabilities = 0xFFFFFFFFu;
    }
    void SetMode(u32 mode) { ASSERT_EQ(ZelSetOffloadMode(handle_, mode), ZEL_SUCCESS); }
    void Send(const std::vector<u8> &frame)
    {
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), (u32)frame.size(), 0, nullptr),
                  ZEL_SUCCESS);
    }
};

TEST_F(OffloadTest, ChecksumsAndSegmentsAreRightOnTheWire)
{
    if (access(kTshark, X_OK) != 0)
        GTEST_SKIP() << "tshark is not installed";
    ScratchDir scratch;
    const std::string capture = scratch.file("port.pcap");
    bool handled = false;
    std::string error;
    ASSERT_TRUE(dma().Configure("pcap", capture, &error, &handled)) << error;
    // The receiver checks them too, in every mode below.
    constexpr u32 kReceiveChecks = KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM | KZQ6X_OFFLOAD_RX_TCP_UDP_CHECKSUM;

    // 1. IP and TCP checksums inserted.
    SetMode(kReceiveChecks | KZQ6X_OFFLOAD_IP_CHECKSUM | KZQ6X_OFFLOAD_TCP_CHECKSUM);
    SetPacketContext(true, 200);
    Send(Ipv4Frame(true, 200));
    // 2. UDP: IP and L4 checksums.
    SetMode(kReceiveChecks | KZQ6X_OFFLOAD_IP_CHECKSUM | KZQ6X_OFFLOAD_L4_CHECKSUM);
    SetPacketContext(false, 333);
    Send(Ipv4Frame(false, 333));
    // 3. TCP segmentation of 3000 bytes at an MSS of 1000.
    SetMode(kReceiveChecks | KZQ6X_OFFLOAD_IP_CHECKSUM | KZQ6X_OFFLOAD_TCP_CHECKSUM | KZQ6X_OFFLOAD_TSO);
    SetPacketContext(true, 3000, 1000);
    Send(Ipv4Frame(true, 3000));
    // 4. Without offloads the zero checksums go out as they are (the reader sees them bad).
    SetMode(kReceiveChecks);
    Send(Ipv4Frame(true, 10));

    const std::vector<std::string> lines =
        TsharkFields(capture, {"frame.len", "ip.len", "ip.checksum.status", "tcp.checksum.status",
                               "udp.checksum.status", "tcp.seq_raw", "tcp.len", "tcp.flags.push"});
    ASSERT_EQ(lines.size(), 6u);
    struct Expected {
        const char *frame_length;
        const char *ip_length;
        bool tcp;
        const char *sequence;
        const char *tcp_length;
        const char *push;
        const char *good = "1";
    };
    const Expected expected[] = {
        {"254", "240", true, "4096", "200", "1"},   {"375", "361", false, "", "", ""},
        {"1054", "1040", true, "4096", "1000", "0"}, {"1054", "1040", true, "5096", "1000", "0"},
        {"1054", "1040", true, "6096", "1000", "1"}, {"64", "50", true, "4096", "10", "1", "0"},
    };
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> f = Split(lines[i]);
        ASSERT_GE(f.size(), 3u);
        const Expected &e = expected[i];
        EXPECT_EQ(f[0], e.frame_length);
        EXPECT_EQ(f[1], e.ip_length);
        EXPECT_EQ(f[2], e.good) << "IP checksum";
        if (e.tcp) {
            ASSERT_GE(f.size(), 8u);
            EXPECT_EQ(f[3], e.good) << "TCP checksum";
            EXPECT_EQ(f[5], e.sequence);
            EXPECT_EQ(f[6], e.tcp_length);
            EXPECT_EQ(f[7], e.push) << "push only on the last segment";
        } else {
            ASSERT_GE(f.size(), 5u);
            EXPECT_EQ(f[4], e.good) << "UDP checksum";
        }
    }
    // The looped frames passed the port's own receive checksum checks too.
    std::vector<u8> back;
    s32 status = 0;
    for (u32 n = 0; n < 6; n++) {
        ASSERT_EQ(ReceiveOne(0, &back, &status), ZEL_SUCCESS);
        EXPECT_EQ(status & 0x7E, n < 5 ? 0 : 0x60) << n; // the last: IP and L4 checksum errors
    }
}

TEST_F(OffloadTest, DescriptorBitsFollowTheModeAndContext)
{
    ZEL_DESCRIPTOR data = {}, context = {};
    u8 used = 0;
    // A UDP context with segmentation asked for skips the checksum/segmentation step.
    SetMode(KZQ6X_OFFLOAD_TSO);
    SetPacketContext(false, 100);
    ASSERT_EQ(_ZelKzq6xSetupHwOffloadInDesc(handle_, 0, &data, &context, &used), ZEL_SUCCESS);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(data.Dword[3], 0u);
    // A TCP context: advanced context and data bits (code 61).
    SetPacketContext(true, 3000, 1460);
    ASSERT_EQ(_ZelKzq6xSetupHwOffloadInDesc(handle_, 0, &data, &context, &used), ZEL_SUCCESS);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(context.Dword[2] & 0x20F00000u, 0x20200000u) << "advanced context";
    EXPECT_NE(context.Dword[2] & (1u << 10), 0u) << "IPv4";
    EXPECT_NE(context.Dword[2] & (1u << 11), 0u) << "TCP";
    EXPECT_EQ(context.Dword[0], (14u << 9) | 20u);
    EXPECT_EQ(context.Dword[3], (1460u << 16) | (20u << 8));
    EXPECT_NE(data.Dword[2] & (1u << 31), 0u) << "segmentation";
    EXPECT_EQ(data.Dword[3] >> 14, 3000u) << "payload length";
    // On a legacy queue no offload bit is ever set.
    ASSERT_EQ(ZelSetTxDescriptorType(handle_, 0), ZEL_SUCCESS);
    ZEL_DESCRIPTOR plain = {}, unused = {};
    ASSERT_EQ(_ZelKzq6xSetupHwOffloadInDesc(handle_, 0, &plain, &unused, &used), ZEL_SUCCESS);
    EXPECT_EQ(plain.Dword[2] | plain.Dword[3] | unused.Dword[2], 0u);
    // The extended builder (codes 20-60): an IPv6 TCP segmentation has TCP set, IPv4 clear.
    adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, 20);
    PACKET_CONTEXT_INFO info = {};
    info.ProtocolFlags = 0x14;
    info.IpVersion = 2;
    info.L4Type = 1;
    info.MacHeaderLength = 14;
    info.IpHeaderLength = 40;
    info.L4HeaderLength = 20;
    info.MaximumSegmentSize = 1000;
    memcpy(adapter().PacketContext, &info, sizeof(info));
    ZEL_DESCRIPTOR extended = {};
    ASSERT_EQ(_ZelKzq6xSetupExtDescTxOffload(handle_, 0, nullptr, &extended), ZEL_SUCCESS);
    EXPECT_NE(extended.Dword[2] & (1u << 24), 0u);
    EXPECT_EQ(extended.Dword[2] & (1u << 25), 0u);
    EXPECT_EQ(extended.Dword[0] >> 16, 14u + 40u - 1u) << "IP header end";
    adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, 61);
}

TEST_F(OffloadTest, ModeSwitchSetsTheChecksumEngines)
{
    SetMode(KZQ6X_OFFLOAD_RX_TCP_UDP_CHECKSUM | KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM | KZQ6X_OFFLOAD_TSO);
    EXPECT_EQ(regs().Peek(0x5000) & 0xF00u, 0x300u);
    EXPECT_NE(regs().Peek(kTctl) & 0x8u, 0u);
    SetMode(KZQ6X_OFFLOAD_RX_IPV6_CHECKSUM);
    EXPECT_EQ(regs().Peek(0x5000) & 0xF00u, 0x400u);
    EXPECT_NE(regs().Peek(kTctl) & 0x8u, 0u) << "dropping segmentation leaves transmit control bit 3";
    SetMode(0);
    EXPECT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_IPSEC), ZEL_FEATURE_NOT_SUPPORTED) << "IPsec is ZV16's alone";
    EXPECT_EQ(ZelGetOffloadMode(handle_), 0u) << "a failed change leaves no offload in use";
}

TEST_F(OffloadTest, ARefusedOffloadStaysRefusedWhenALaterOneSucceeds)
{
    // Receive-side scaling is switched on after IPsec; its success must not
    // stand for the whole change, or the mode would record IPsec as on.
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_RSS), ZEL_SUCCESS) << "scaling alone is fine here";
    SetMode(0);
    EXPECT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_IPSEC | KZQ6X_OFFLOAD_RSS), ZEL_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(ZelGetOffloadMode(handle_) & KZQ6X_OFFLOAD_IPSEC, 0u);
}

TEST_F(OffloadTest, ReceiveChecksGoByTheRegisterNotTheModeRecordedAtReset)
{
    // A reset records IPv4 and TCP/UDP checking as on while the port's
    // register has them off: asking for IPv4 checking must still switch it
    // on (it was skipped as already on, so received frames were never checked).
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetOffloadMode(handle_), 0x50u);
    ASSERT_EQ(regs().Peek(0x5000) & 0xF00u, 0u);
    SetMode(KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM);
    EXPECT_EQ(regs().Peek(0x5000) & 0xF00u, 0x100u);
    // Checking switched on behind the module's back goes off with mode 0.
    regs().Poke(0x5000, 0x600);
    SetMode(0);
    EXPECT_EQ(regs().Peek(0x5000) & 0xF00u, 0u);
}

} // namespace
} // namespace zkt::test
