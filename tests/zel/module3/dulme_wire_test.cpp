// 10-gigabit transmit offloads on the wire: the module builds the context and
// data descriptors, the simulated port inserts checksums, segments TCP, puts
// the SCTP CRC and the VLAN tag in, and independent readers check the port's
// pcap file: tshark for the IP, TCP and UDP checksums, the segments and the
// tag, Python's CRC-32C for the SCTP checksum.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../tshark_fields.h"
#include "dulme_queue_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace dulme_queue {

// An IPv4 frame to 02:5a:... with zero checksums: TCP (6), UDP (17) or SCTP (132).
std::vector<u8> Ipv4Frame(u8 protocol, u32 payload)
{
    const u32 l4 = protocol == 6 ? 20 : protocol == 17 ? 8 : 12;
    std::vector<u8> f = PatternFrame(14 + 20 + l4 + payload, 5);
    f[12] = 0x08;
    f[13] = 0x00;
    const u32 total = 20 + l4 + payload;
    const u8 ip[20] = {0x45, 0, (u8)(total >> 8), (u8)total, 0x12, 0x34, 0x40, 0, 64, protocol, 0, 0,
                       192, 0, 2, 1, 192, 0, 2, 2};
    std::copy(ip, ip + 20, f.begin() + 14);
    u8 *l = &f[34];
    std::fill(l, l + l4, 0);
    l[0] = 0x30, l[1] = 0x39, l[2] = 0x00, l[3] = 0x50; // ports 12345 and 80
    if (protocol == 6) {
        l[6] = 0x10;   // sequence 4096
        l[12] = 0x50;  // header length 20
        l[13] = 0x18;  // PSH, ACK
        l[14] = l[15] = 0xFF;
    } else if (protocol == 17) {
        l[4] = (u8)((8 + payload) >> 8);
        l[5] = (u8)(8 + payload);
    } else {
        l[4] = 0xA1, l[5] = 0xB2, l[6] = 0xC3, l[7] = 0xD4; // verification tag
    }
    return f;
}

class DulmeWireTest : public DulmeQueueTest {
protected:
    void Context(u8 protocol, u32 payload, u32 mss = 0)
    {
        DULME_PACKET_CONTEXT c = {};
        c.Flags = protocol == 6 ? 0x11 : protocol == 17 ? 0x21 : 0x31;
        c.MacHeaderLength = 14;
        c.IpHeaderLength = 20;
        c.IpVersion4 = 1;
        c.L4HeaderLength = protocol == 6 ? 20 : protocol == 17 ? 8 : 12;
        c.L4Type = protocol == 6 ? 1 : protocol == 17 ? 0 : 2;
        c.MaximumSegmentSize = (u16)mss;
        c.PayloadLength = (u16)payload;
        ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, &c), ZEL_SUCCESS);
    }
    // Opened for traffic in MAC loopback with advanced descriptors, every
    // frame the port sends written to the capture.
    void OpenCapturing(u8 device, const std::string &capture)
    {
        std::string error;
        ASSERT_TRUE(Model(device).Configure("pcap", capture, &error)) << error;
        OpenWithTraffic(device);
        MacLoopback();
        ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
    }
    // A Python script that walks the frames f (n bytes) of the capture in
    // argv[1], with `body` run for each, and exits 0 when `found` ends at
    // `expected`.
    static std::string PcapScript(const std::string &setup, const std::string &body, int expected)
    {
        return "import struct, sys, crcmod.predefined\n" + setup +
               "data = open(sys.argv[1], 'rb').read()\n"
               "at, found = 24, 0\n"
               "while at < len(data):\n"
               "    n = struct.unpack_from('<I', data, at + 8)[0]\n"
               "    f = data[at + 16: at + 16 + n]\n"
               "    at += 16 + n\n" +
               body + "sys.exit(0 if found == " + std::to_string(expected) + " else 3)\n";
    }
    void Send(const std::vector<u8> &frame, u32 flags = 1)
    {
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), (u32)frame.size(), 0, &flags), ZEL_SUCCESS);
    }
};

TEST_F(DulmeWireTest, ChecksumsSegmentsSctpCrcAndTagOnTheWire)
{
    if (access(kTshark, X_OK) != 0)
        GTEST_SKIP() << "tshark is not installed";
    for (u8 device : {u8{0}, u8{1}, u8{3}}) {
        SCOPED_TRACE(device);
        ScratchDir scratch;
        const std::string capture = scratch.file("port.pcap");
        OpenCapturing(device, capture);
        struct Step {
            u32 mode;
            u8 protocol;
            u32 payload, mss;
        } const steps[] = {
            {0x5, 6, 200, 0},         // IP and TCP checksums
            {0x9, 17, 333, 0},        // IP and UDP checksums
            {0x2005, 6, 3000, 1000},  // TCP segmentation
            {0x200001, 132, 120, 0},  // SCTP CRC with the IP checksum
        };
        for (const Step &step : steps) {
            ZelSetOffloadMode(handle_, step.mode);
            ASSERT_EQ(ZelGetOffloadMode(handle_), step.mode);
            Context(step.protocol, step.payload, step.mss);
            Send(Ipv4Frame(step.protocol, step.payload));
        }
        // A legacy descriptor inserting VLAN 0x0123 (priority 0, ID 291).
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTxDescriptorType(handle_, 0), ZEL_SUCCESS);
        Send(PatternFrame(100, 7), 0x01230005u);
        Release();

        const std::vector<std::string> lines =
            TsharkFields(capture, {"frame.len", "ip.checksum.status", "tcp.checksum.status", "udp.checksum.status",
                                   "tcp.len", "tcp.seq_raw", "vlan.id"});
        ASSERT_EQ(lines.size(), 7u);
        struct Expected {
            const char *length, *ip, *tcp, *udp, *tcp_length, *sequence, *vlan;
        } const expected[] = {
            {"254", "1", "1", "", "200", "4096", ""}, {"375", "1", "", "1", "", "", ""},
            {"1054", "1", "1", "", "1000", "4096", ""}, {"1054", "1", "1", "", "1000", "5096", ""},
            {"1054", "1", "1", "", "1000", "6096", ""}, {"166", "1", "", "", "", "", ""},
            {"104", "", "", "", "", "", "291"},
        };
        for (size_t i = 0; i < lines.size(); i++) {
            SCOPED_TRACE(lines[i]);
            std::vector<std::string> f = Split(lines[i]);
            f.resize(7);
            const Expected &e = expected[i];
            const char *want[] = {e.length, e.ip, e.tcp, e.udp, e.tcp_length, e.sequence, e.vlan};
            for (size_t k = 0; k < 7; k++)
                EXPECT_EQ(f[k], want[k]) << "field " << k;
        }
        // Python recomputes the CRC-32C over the SCTP packet (its checksum
        // field zeroed) and compares it with the one on the wire.
        const std::string script =
            PcapScript("crc = crcmod.predefined.mkCrcFun('crc-32c')\n",
                       "    if len(f) > 34 and f[12:14] == b'\\x08\\x00' and f[23] == 132:\n"
                       "        s = bytearray(f[34:])\n"
                       "        wire = struct.unpack_from('<I', s, 8)[0]\n"
                       "        s[8:12] = b'\\0\\0\\0\\0'\n"
                       "        found += 1\n"
                       "        if crc(bytes(s)) != wire: sys.exit(2)\n",
                       1);
        EXPECT_EQ(zel::os::RunProgramQuietly("/usr/bin/python3", {"-c", script, capture}), 0);
    }
}

// An FCoE frame: Ethernet header (EtherType 0x8906), the 14-byte FCoE
// header ending in SOFi3, a 24-byte FC header, the payload, a zero FC CRC and
// the EOFt word.
std::vector<u8> FcoeFrame(u32 payload)
{
    std::vector<u8> f = PatternFrame(14 + 14 + 24 + payload + 8, 9);
    f[12] = 0x89;
    f[13] = 0x06;
    std::fill(f.begin() + 14, f.begin() + 27, 0);
    f[27] = 0x2E;
    const size_t trailer = f.size() - 8;
    std::fill(f.begin() + (long)trailer, f.end(), 0);
    f[trailer + 4] = 0x42;
    return f;
}

// FCoE CRC insertion: the module's FCoE offload builds the context and data
// descriptors, the port fills the FC CRC, and Python's CRC-32 over the FC
// header and payload agrees with the CRC on the wire for every frame.
TEST_F(DulmeWireTest, FcoeOffloadPutsTheFcCrcOnTheWire)
{
    for (u8 device : {u8{0}, u8{1}, u8{3}}) {
        SCOPED_TRACE(device);
        ScratchDir scratch;
        const std::string capture = scratch.file("port.pcap");
        OpenCapturing(device, capture);
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0x800000), ZEL_SUCCESS);
        for (u32 payload : {0u, 36u, 2048u}) {
            const std::vector<u8> frame = FcoeFrame(payload);
            DULME_PACKET_CONTEXT c = {};
            c.FcoeHeaderLength = 32; // FC header of 24 bytes
            c.PayloadLength = (u16)frame.size();
            ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, &c), ZEL_SUCCESS);
            Send(frame);
        }
        Release();
        const std::string script =
            PcapScript("crc = crcmod.predefined.mkCrcFun('crc-32')\n",
                       "    if len(f) >= 60 and f[12:14] == b'\\x89\\x06':\n"
                       "        wire = struct.unpack_from('<I', f, n - 8)[0]\n"
                       "        found += 1\n"
                       "        if wire == 0 or crc(f[28:n - 8]) != wire: sys.exit(2)\n",
                       3);
        EXPECT_EQ(zel::os::RunProgramQuietly("/usr/bin/python3", {"-c", script, capture}), 0);
    }
}

} // namespace dulme_queue
} // namespace zkt::test
