// The packet builder's frames judged by independent readers: tshark's
// expert analysis with checksum checks over every layered kind at the edge
// sizes, scapy's decoding of lengths, defaults and options, zlib's and
// crcmod's CRCs, tshark's decoding of the flow-control frames, and the
// classifier run on frames scapy wrote.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "packet_test_support.h"

namespace zkt::test {
namespace {

// Kinds built here whose payload no reader takes for a header.
constexpr u32 kWireKinds[] = {1, 2, 3, 5, 6, 7, 8, 9, 12, 24, 25, 29, 31, 32, 36, 37, 38};
constexpr u32 kPatterns[] = {DORV_DATA_SEQUENTIAL, DORV_DATA_RANDOM, DORV_DATA_PACKETSIZE};

class PacketWireTest : public PacketFixture {
protected:
    // IPv6 over Ethernet II with extension headers in front of TCP or UDP.
    Frame Ipv6WithExtensions(u32 upper, u32 size)
    {
        DorvClearProtocolInfo(node_);
        DorvAddProtocol(node_, upper);
        _DORV_PROTOCOL_INFO *ipv6 = DorvAddProtocol(node_, DORV_HDR_IPV6);
        const u8 router_alert[] = {0x05, 0x02, 0x00, 0x00};
        const u8 pad_option[] = {0x01, 0x04, 0, 0, 0, 0};
        const u8 long_pad[] = {0x01, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(DorvAddIpV6ExtensionHeader(ipv6, sizeof(router_alert), router_alert, 0), ZEL_SUCCESS);
        EXPECT_EQ(DorvAddIpV6ExtensionHeader(ipv6, sizeof(pad_option), pad_option, 1), ZEL_SUCCESS);
        EXPECT_EQ(DorvAddIpV6ExtensionHeader(ipv6, sizeof(long_pad), long_pad, 1), ZEL_SUCCESS);
        DorvAddProtocol(node_, DORV_HDR_ETHII);
        return BuildStack(size);
    }
    // SCTP over IPv4 with options behind a VLAN tag: the CRC is taken where
    // the stack puts the SCTP header.
    Frame TaggedSctpWithOptions(u32 size)
    {
        DorvClearProtocolInfo(node_);
        DorvAddProtocol(node_, DORV_HDR_SCTP);
        _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, DORV_DATA_RANDOM, size);
        DorvAddSctpChunk(node_, &parameters, 7, 0, nullptr, 0);
        _DORV_PROTOCOL_INFO *ipv4 = DorvAddProtocol(node_, DORV_HDR_IPV4);
        ipv4->IpV4.Header[20] = 0x94;
        ipv4->IpV4.Header[21] = 0x04;
        DorvAddProtocol(node_, DORV_HDR_VLAN_ETHII);
        return BuildStack(size);
    }
    // Router alert in IPv4, a segment-size option in a TCP SYN.
    Frame TcpWithIpOptions(u32 size)
    {
        DorvClearProtocolInfo(node_);
        _DORV_PROTOCOL_INFO *tcp = DorvAddProtocol(node_, DORV_HDR_TCP);
        const u8 segment_size[] = {0x02, 0x04, 0x05, 0xB4};
        std::memcpy(tcp->Tcp.Header + 20, segment_size, sizeof(segment_size));
        tcp->Tcp.Header[12] = 0x02; // SYN, host order
        _DORV_PROTOCOL_INFO *ipv4 = DorvAddProtocol(node_, DORV_HDR_IPV4);
        ipv4->IpV4.Header[20] = 0x94;
        ipv4->IpV4.Header[21] = 0x04;
        DorvAddProtocol(node_, DORV_HDR_ETHII);
        return BuildStack(size);
    }
};

TEST_F(PacketWireTest, EveryLayeredKindPassesTsharksChecks)
{
    std::vector<Frame> frames;
    for (u32 kind : kWireKinds) {
        for (u32 pattern : kPatterns) {
            // An 802.3 frame's payload is read as an LLC header: random bytes
            // there make other protocols' headers, not faults of the frame.
            if ((kind == DORV_HDR_8023 || kind == DORV_HDR_8023_RAW) && pattern == DORV_DATA_RANDOM)
                continue;
            for (u32 size : {60u, 64u, 100u, 1514u}) {
                frames.push_back(Build(kind, pattern, size));
                ASSERT_FALSE(frames.back().empty()) << "kind " << kind << " size " << size;
            }
            _DORV_TXRX_PARAMETERS random = Parameters(kind, pattern, 0);
            random.GenerateRandomPacketSize = 1;
            for (int i = 0; i < 3; i++) {
                frames.push_back(Build(random));
                ASSERT_FALSE(frames.back().empty()) << "kind " << kind << " random size";
            }
        }
    }
    for (u32 size : {60u, 100u, 1514u}) {
        frames.push_back(Ipv6WithExtensions(DORV_HDR_TCP, size));
        frames.push_back(Ipv6WithExtensions(DORV_HDR_UDP, size));
        frames.push_back(TaggedSctpWithOptions(size));
        frames.push_back(TcpWithIpOptions(size));
        for (size_t i = frames.size() - 4; i < frames.size(); i++)
            ASSERT_FALSE(frames[i].empty()) << "stack " << i << " size " << size;
    }
    ScratchDir scratch;
    const std::string capture = scratch.file("frames.pcap");
    const std::string report = scratch.file("expert.txt");
    WritePcap(capture, frames);
    ASSERT_EQ(RunPacketTool({"tshark-expert", capture, report}), 0) << "tshark must be installed";
    const std::string expert = ReadText(report);
    EXPECT_EQ(expert.find("Errors ("), std::string::npos) << expert;
    EXPECT_EQ(expert.find("Warns ("), std::string::npos) << expert;

    // The same reading flags a frame whose TCP payload changed after the
    // build, so the checks above were live.
    Frame corrupted = Build(DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_SEQUENTIAL, 100);
    corrupted[80] ^= 0x01;
    WritePcap(capture, {corrupted});
    ASSERT_EQ(RunPacketTool({"tshark-expert", capture, report}), 0);
    EXPECT_NE(ReadText(report).find("Errors ("), std::string::npos) << ReadText(report);
}

struct ScapyFrame {
    std::map<std::string, std::string> fields;
    std::string operator[](const std::string &key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? "" : it->second;
    }
};

// The frames scapy decoded: a JSON list of flat objects.
std::vector<ScapyFrame> ReadScapyJson(const std::string &text)
{
    std::vector<ScapyFrame> frames;
    size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        const size_t end = text.find('}', at);
        std::stringstream object(text.substr(at + 1, end - at - 1));
        ScapyFrame frame;
        for (std::string pair; std::getline(object, pair, ',');) {
            const size_t colon = pair.find(':');
            auto trim = [](std::string s) {
                const size_t first = s.find_first_not_of(" \"");
                const size_t last = s.find_last_not_of(" \"");
                return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
            };
            frame.fields[trim(pair.substr(0, colon))] = trim(pair.substr(colon + 1));
        }
        frames.push_back(frame);
        at = end;
    }
    return frames;
}

TEST_F(PacketWireTest, ScapyReadsLengthsDefaultsAndOptions)
{
    ScratchDir scratch;
    const std::string capture = scratch.file("frames.pcap");
    const std::string decoded = scratch.file("decoded.json");
    WritePcap(capture, {Build(DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_SEQUENTIAL, 100),
                        Build(DORV_HDR_SCTP, DORV_DATA_SEQUENTIAL, 1514), TcpWithIpOptions(100),
                        Build(DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_RANDOM, 64),
                        Build(DORV_HDR_ETHII_IPV6_UDP, DORV_DATA_SEQUENTIAL, 100),
                        Ipv6WithExtensions(DORV_HDR_TCP, 120)});
    ASSERT_EQ(RunPacketTool({"scapy-read", capture, decoded}), 0) << "python3-scapy must be installed";
    const std::vector<ScapyFrame> frames = ReadScapyJson(ReadText(decoded));
    ASSERT_EQ(frames.size(), 6u);

    const ScapyFrame &tcp = frames[0];
    EXPECT_EQ(tcp["length"], "100");
    EXPECT_EQ(tcp["type"], "2048");
    EXPECT_EQ(tcp["ip_len"], "86");
    EXPECT_EQ(tcp["proto"], "6");
    EXPECT_EQ(tcp["dataofs"], "5");
    EXPECT_EQ(tcp["ttl"], "255");
    EXPECT_EQ(tcp["src"], "192.168.0.1");
    EXPECT_EQ(tcp["dst"], "255.255.255.255");
    EXPECT_EQ(tcp["sport"], "1021");
    EXPECT_EQ(tcp["dport"], "1022");

    const ScapyFrame &sctp = frames[1];
    EXPECT_EQ(sctp["length"], "1514");
    EXPECT_EQ(sctp["chunk_data"], "1452");
    EXPECT_EQ(sctp["chunk_len"], "1468");
    EXPECT_EQ(sctp["sport"], "1022");
    EXPECT_EQ(sctp["dport"], "1021");

    EXPECT_EQ(frames[2]["ihl"], "6");
    EXPECT_EQ(frames[2]["options"], "94040000");
    EXPECT_EQ(frames[2]["ip_len"], "86");
    EXPECT_EQ(frames[2]["dataofs"], "7");

    EXPECT_EQ(frames[3]["udp_len"], "30");
    EXPECT_EQ(frames[3]["sport"], "1021");

    EXPECT_EQ(frames[4]["hlim"], "64");
    EXPECT_EQ(frames[4]["src6"], "2001::");
    EXPECT_EQ(frames[4]["plen"], "46");
    // Extension headers count in the IPv6 payload length.
    EXPECT_EQ(frames[5]["plen"], "66");
    EXPECT_EQ(frames[5]["dataofs"], "5");
}

TEST_F(PacketWireTest, CrcsEqualZlibAndCrcmod)
{
    const char check[] = "123456789";
    EXPECT_EQ(_DorvCrc32Calculate(check, 9), 0xCBF43926u);
    EXPECT_EQ(_DorvSctpCrc32Calculate(check, 9), 0x839206E3u);
    EXPECT_EQ(__builtin_bswap32(_DorvSctpCrc32Calculate(check, 9)), 0xE3069283u);

    std::vector<Frame> buffers = {{}, {0}, {0xFF}};
    for (u32 size : {1u, 3u, 4u, 63u, 1514u, 9000u}) {
        Frame buffer(size);
        _DorvBuildPacketData(nullptr, DORV_DATA_RANDOM, buffer.data(), static_cast<u16>(size), nullptr, 0);
        buffers.push_back(buffer);
    }
    ScratchDir scratch;
    const std::string blob = scratch.file("buffers.bin");
    const std::string out = scratch.file("crcs.txt");
    {
        std::ofstream file(blob, std::ios::binary);
        for (const Frame &buffer : buffers) {
            const u32 size = static_cast<u32>(buffer.size());
            file.write(reinterpret_cast<const char *>(&size), 4);
            file.write(reinterpret_cast<const char *>(buffer.data()), size);
        }
    }
    ASSERT_EQ(RunPacketTool({"crcs", blob, out}), 0) << "python3-crcmod must be installed";
    std::istringstream lines(ReadText(out));
    for (const Frame &buffer : buffers) {
        std::string standard, castagnoli;
        ASSERT_TRUE(lines >> standard >> castagnoli);
        const u32 size = static_cast<u32>(buffer.size());
        EXPECT_EQ(_DorvCrc32Calculate(buffer.data(), size), std::stoul(standard, nullptr, 16)) << size;
        EXPECT_EQ(__builtin_bswap32(_DorvSctpCrc32Calculate(buffer.data(), size)),
                  std::stoul(castagnoli, nullptr, 16))
            << size;
    }
}

TEST_F(PacketWireTest, DiagnosticFrameFieldsAndDataCrc)
{
    const u32 counter = Info()->PacketCounter;
    const Frame empty = Build(DORV_HDR_DIAGNOSTIC, DORV_DATA_SEQUENTIAL, 48);
    ASSERT_EQ(empty.size(), 48u);
    EXPECT_EQ(std::string(empty.begin() + 18, empty.begin() + 36), "ADAPTER DIAGNOSTIC");
    EXPECT_EQ(Be16(&empty[12]), 0x8887);
    EXPECT_EQ(Be32(&empty[36]), 34u);
    EXPECT_EQ(Be32(&empty[40]), counter);
    EXPECT_EQ(Info()->PacketCounter, counter + 1);

    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_DIAGNOSTIC, DORV_DATA_RANDOM, 333);
    parameters.CalculatePacketDataCrc = 1;
    Frame frame = Build(parameters);
    ASSERT_EQ(frame.size(), 333u);
    const u32 stored = Be32(&frame[44]);
    std::fill(frame.begin() + 44, frame.begin() + 48, 0);
    ScratchDir scratch;
    const std::string blob = scratch.file("frame.bin");
    const std::string out = scratch.file("crc.txt");
    {
        std::ofstream file(blob, std::ios::binary);
        const u32 size = static_cast<u32>(frame.size());
        file.write(reinterpret_cast<const char *>(&size), 4);
        file.write(reinterpret_cast<const char *>(frame.data()), size);
    }
    ASSERT_EQ(RunPacketTool({"crcs", blob, out}), 0);
    EXPECT_EQ(stored, std::stoul(ReadText(out).substr(0, 8), nullptr, 16));
}

// Every frame, the class-based one too, is written over exactly 60 bytes
// of the caller's buffer: nothing past the frame is cleared, so a 60-byte
// buffer is enough for each type.
TEST_F(PacketWireTest, TsharkDecodesTheFlowControlFrames)
{
    const u8 destination[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
    const u16 pause = 0x1234;
    const u16 classes[9] = {0x0081, 1, 0, 0, 0, 0, 0, 0, 0xFFFF};
    std::vector<Frame> frames;
    struct Case {
        u32 type;
        const void *parameters;
    };
    for (const Case &c : {Case{DORV_FLOW_CONTROL_PAUSE, &pause}, Case{DORV_FLOW_CONTROL_CLASS_PAUSE, classes},
                          Case{DORV_FLOW_CONTROL_CLASS_PAUSE, nullptr}, Case{DORV_FLOW_CONTROL_BCN, nullptr},
                          Case{7, &pause}}) {
        Frame frame(60, 0xEE);
        EXPECT_EQ(DorvBuildFlowControlFrame(node_, destination, c.type, c.parameters, frame.data()), 60u);
        frames.push_back(frame);
    }
    // No parameters: the class vector and the eight times are zero.
    EXPECT_EQ(Frame(frames[2].begin() + 16, frames[2].begin() + 34), Frame(18, 0));
    EXPECT_EQ(Be32(&frames[3][32]), 0x88860000u);
    EXPECT_EQ(Be16(&frames[3][16]), 0x8886);

    ScratchDir scratch;
    const std::string capture = scratch.file("pause.pcap");
    const std::string out = scratch.file("fields.txt");
    WritePcap(capture, frames);
    ASSERT_EQ(RunPacketTool({"tshark-fields", capture, out, "eth.type", "macc.opcode", "macc.pause_time",
                             "macc.cbfc.enbv", "macc.cbfc.pause_time.c0", "macc.cbfc.pause_time.c7"}),
              0);
    std::istringstream lines(ReadText(out));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "0x8808\t0x0001\t4660\t\t\t");
    EXPECT_EQ(rows[1], "0x8808\t0x0101\t\t0x0081\t1\t65535");
    EXPECT_EQ(rows[2], "0x8808\t0x0101\t\t0x0000\t0\t0");
    EXPECT_EQ(rows[3].substr(0, 6), "0x8100");
    EXPECT_EQ(rows[4], "0x8808\t0x0001\t0\t\t\t"); // an unknown type pauses for 0
}

TEST_F(PacketWireTest, ClassifiesFramesScapyWrote)
{
    ScratchDir scratch;
    const std::string capture = scratch.file("scapy.pcap");
    ASSERT_EQ(RunPacketTool({"scapy-write", capture}), 0) << "python3-scapy must be installed";
    const std::vector<Frame> frames = ReadPcap(capture);
    struct Expected {
        u32 kind;
        u16 l3;
        u16 extra;
        u64 chain;
    };
    const Expected expected[] = {
        {3, 14, 0, 0x031F25},  {3, 14, 0, 0x032024}, {2, 48, 0, 2},   {27, 48, 14, 27},
        {4, 22, 0, 0x041F24},  {1, 14, 0, 1},        {25, 18, 4, 0x191F24}, {28, 52, 18, 28},
        {10, 64, 0, 10},       {26, 26, 4, 0x1A1F}, {25, 18, 0, 25},
    };
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < frames.size(); i++) {
        const Frame &frame = frames[i];
        const u32 length = static_cast<u32>(frame.size());
        u32 kind = 0, extra_kind = 0;
        EXPECT_EQ(_DorvGetL3HeaderOffsetInNwByteOrderedPacket(frame.data(), length, &kind), expected[i].l3) << i;
        EXPECT_EQ(kind, expected[i].kind) << i;
        EXPECT_EQ(_DorvGetL2HeaderOffsetInNwByteOrderedPacket(frame.data(), length, &extra_kind), expected[i].extra)
            << i;
        u64 chain = 0;
        _DorvFindDataOffsetInNwByteOrderedPacket(frame.data(), length, &chain);
        EXPECT_EQ(chain, expected[i].chain) << i;
    }
    // The UDP frame's data starts behind the UDP header.
    u64 chain = 0;
    EXPECT_EQ(_DorvFindDataOffsetInNwByteOrderedPacket(frames[0].data(), static_cast<u32>(frames[0].size()), &chain),
              42);
}

} // namespace
} // namespace zkt::test
