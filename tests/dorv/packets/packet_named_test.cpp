// The packet builder's per-kind operations for callers that build packets
// themselves: the header conversions agree with the stack build, an ICMPv4
// echo packet put together by hand reads right in tshark, the ICMP writer's
// checks, the SCTP chunk builders and the PAD chunk on the wire, and the
// SCTP checksum of a built packet wherever its header stands.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "packet_test_support.h"

namespace zkt::test {
namespace {

using dorv::pkt::Get16;
using dorv::pkt::Get32;
using dorv::pkt::Put16;

class PacketNamedTest : public PacketFixture {
protected:
    // The rows tshark gives for the fields, one line a frame.
    static std::vector<std::string> Fields(const std::vector<Frame> &frames, const std::vector<std::string> &fields,
                                           std::string *expert)
    {
        ScratchDir scratch;
        const std::string capture = scratch.file("frames.pcap");
        const std::string out = scratch.file("fields.txt");
        WritePcap(capture, frames);
        std::vector<std::string> argv = {"tshark-fields", capture, out};
        argv.insert(argv.end(), fields.begin(), fields.end());
        EXPECT_EQ(RunPacketTool(argv), 0) << "tshark must be installed";
        std::istringstream lines(ReadText(out));
        std::vector<std::string> rows;
        for (std::string line; std::getline(lines, line);)
            rows.push_back(line);
        const std::string report = scratch.file("expert.txt");
        EXPECT_EQ(RunPacketTool({"tshark-expert", capture, report}), 0);
        *expert = ReadText(report);
        return rows;
    }
    static bool Clean(const std::string &expert)
    {
        return expert.find("Errors (") == std::string::npos && expert.find("Warns (") == std::string::npos;
    }
};

// Each header of stacks the library built, turned back to host order by the
// kind's own conversion, is the entry it was written from.
TEST_F(PacketNamedTest, HeaderConversionsAgreeWithTheStackBuild)
{
    using Convert = void (*)(void *);
    struct Layer {
        u32 kind;
        Convert to_host;
        Convert to_network;
        u32 bytes; // the fixed part compared
    };
    const Layer kEthII{DORV_HDR_ETHII, _DorvArrangeEthIIHeaderInHostByteOrder,
                       _DorvArrangeEthIIHeaderInNetworkByteOrder, 14};
    const Layer kSnap{DORV_HDR_SNAP, _DorvArrangeEth8023SnapHeaderInHostByteOrder,
                      _DorvArrangeEth8023SnapHeaderInNetworkByteOrder, 22};
    const Layer kVlan{DORV_HDR_VLAN_ETHII, _DorvArrangeVLanTaggedEthIIHeaderInHostByteOrder,
                      _DorvArrangeVLanTaggedEthIIHeaderInNetworkByteOrder, 18};
    const Layer kVlanSnap{DORV_HDR_VLAN_SNAP, _DorvArrangeVLanTaggedEthSnapHeaderInHostByteOrder,
                          _DorvArrangeVLanTaggedEthSnapHeaderInNetworkByteOrder, 26};
    const Layer kIpV4{DORV_HDR_IPV4, _DorvArrangeIpV4HeaderInHostByteOrder, _DorvArrangeIpV4HeaderInNetworkByteOrder,
                      20};
    const Layer kIpV6{DORV_HDR_IPV6, _DorvArrangeIpV6HeaderInHostByteOrder, _DorvArrangeIpV6HeaderInNetworkByteOrder,
                      40};
    const Layer kTcp{DORV_HDR_TCP, _DorvArrangeTcpHeaderInHostByteOrder, _DorvArrangeTcpHeaderInNetworkByteOrder, 20};
    const Layer kUdp{DORV_HDR_UDP, _DorvArrangeUdpHeaderInHostByteOrder, _DorvArrangeUdpHeaderInNetworkByteOrder, 8};
    const Layer kAh{DORV_HDR_AH, _DorvArrangeIpSecAhHeaderInHostByteOrder, _DorvArrangeIpSecAhHeaderInNetworkByteOrder,
                    36};
    const Layer kEsp{DORV_HDR_ESP, _DorvArrangeIpSecEspHeaderInHostByteOrder,
                     _DorvArrangeIpSecEspHeaderInNetworkByteOrder, 16};
    const Layer kPtp{DORV_HDR_PTPV2, _DorvArrangePtpV2MessageHeaderInHostByteOrder,
                     _DorvArrangePtpV2MessageHeaderInNetworkByteOrder, 34};
    const Layer kSctp{DORV_HDR_SCTP, _DorvArrangeSctpHeaderInHostByteOrder, _DorvArrangeSctpHeaderInNetworkByteOrder,
                      12};
    const std::vector<std::vector<Layer>> stacks = {
        {kTcp, kIpV4, kEthII}, {kUdp, kIpV4, kVlan},        {kTcp, kIpV4, kSnap}, {kUdp, kIpV4, kVlanSnap},
        {kTcp, kIpV6, kEthII}, {kTcp, kAh, kIpV4, kEthII}, {kUdp, kEsp, kIpV4, kEthII}, {kPtp, kEthII},
        {kSctp, kIpV4, kEthII},
    };
    for (const auto &stack : stacks) {
        DorvClearProtocolInfo(node_);
        for (const Layer &layer : stack)
            ASSERT_NE(DorvAddProtocol(node_, layer.kind), nullptr) << layer.kind;
        const Frame frame = BuildStack(200);
        ASSERT_FALSE(frame.empty());
        u32 at = 0;
        for (u32 i = static_cast<u32>(stack.size()); i-- > 0;) {
            const Layer &layer = stack[i];
            const _DORV_PROTOCOL_INFO &entry = Info()->ProtocolInfo[i];
            Frame header(frame.begin() + at, frame.begin() + at + layer.bytes);
            layer.to_host(header.data());
            EXPECT_EQ(header, Frame(entry.Header, entry.Header + layer.bytes)) << "kind " << layer.kind;
            layer.to_network(header.data());
            EXPECT_EQ(header, Frame(frame.begin() + at, frame.begin() + at + layer.bytes)) << "kind " << layer.kind;
            at += entry.HeaderLength;
        }
    }
    // The diagnostic frame's EtherType and its two counters.
    Frame diagnostic = Build(DORV_HDR_DIAGNOSTIC, DORV_DATA_SEQUENTIAL, 64);
    ASSERT_EQ(diagnostic.size(), 64u);
    const u32 counter = Be32(&diagnostic[40]);
    _DorvArrangeNormalPacketHeaderInHostByteOrder(diagnostic.data());
    EXPECT_EQ(Get32(&diagnostic[40]), counter);
    EXPECT_EQ(Get16(&diagnostic[12]), Be16(&Build(DORV_HDR_DIAGNOSTIC, DORV_DATA_SEQUENTIAL, 64)[12]));
}

// The LLC writer refuses a length field that leaves no room for the three
// LLC bytes in a 1500-byte body; unchecked it writes any length.
TEST_F(PacketNamedTest, LlcWriterRefusesALengthPastTheLlcBytes)
{
    struct Case {
        u16 length;
        u8 skip;
        STATUS_CODE expected;
    } cases[] = {
        {0, 0, ZEL_SUCCESS},     {1497, 0, ZEL_SUCCESS},          {1498, 0, ZEL_INVALID_PARAMETER},
        {1500, 0, ZEL_INVALID_PARAMETER}, {1501, 0, ZEL_INVALID_PARAMETER}, {1501, 1, ZEL_SUCCESS},
    };
    for (const Case &c : cases) {
        _DORV_PROTOCOL_INFO entry{};
        _DorvBuildDefaultEth8023LlcHeader(node_, &entry);
        ASSERT_EQ(entry.HeaderType, (u32)DORV_HDR_8023_LLC);
        Put16(entry.Layer2.Header + 12, c.length);
        Frame buffer(32, 0xEE);
        EXPECT_EQ(_DorvBuildAndValidateEth8023LlcHeader(node_, &entry, buffer.data(), 2, c.skip), c.expected)
            << c.length << " skip " << (int)c.skip;
        if (c.expected != ZEL_SUCCESS) {
            EXPECT_EQ(buffer, Frame(32, 0xEE)) << c.length << ": nothing written";
            continue;
        }
        EXPECT_EQ(Get16(&buffer[2 + 12]), c.length);
        EXPECT_EQ(Frame(buffer.begin() + 2 + 14, buffer.begin() + 2 + 17), (Frame{0xAA, 0xAA, 0x03}));
    }
}

// An echo request put together from entries with the named writer,
// checksums and conversions is a clean ICMP packet on the wire.
TEST_F(PacketNamedTest, IcmpEchoBuiltByHandReadsRight)
{
    DorvClearProtocolInfo(node_);
    _DORV_PROTOCOL_INFO *icmp = &Info()->ProtocolInfo[0];
    _DorvBuildDefaultIcmpV4EchoHeader(node_, icmp);
    _DORV_PROTOCOL_INFO *ip = DorvAddProtocol(node_, DORV_HDR_IPV4);
    _DORV_PROTOCOL_INFO *eth = DorvAddProtocol(node_, DORV_HDR_ETHII);
    ASSERT_TRUE(ip && eth);
    Put16(ip->Header + 8, static_cast<u16>((Get16(ip->Header + 8) & 0xFF00) | 1)); // protocol ICMP
    Put16(icmp->Header + 4, 0x1234);
    constexpr u32 kData = 37; // an odd length: the last byte is a word's high byte
    Put16(ip->Header + 2, 20 + 8 + kData);

    Frame frame(14 + 20 + 8 + kData + 10, 0xEE); // bytes past the IPv4 total length stay out of the sum
    std::memcpy(frame.data(), eth->Header, 14);
    std::memcpy(frame.data() + 14, ip->Header, 20);
    ASSERT_EQ(_DorvBuildAndValidateIcmpV4EchoHeader(node_, icmp, frame.data(), 34, 0), ZEL_SUCCESS);
    for (u32 i = 0; i < kData; i++)
        frame[42 + i] = static_cast<u8>(i * 7 + 1);
    u16 position = 0;
    const u16 ip_sum = _DorvGetIpV4Checksum(node_, frame.data(), &position);
    Put16(&frame[position], ip_sum);
    const u16 whole = _DorvGetIcmpChecksum(frame.data(), &position, static_cast<u32>(frame.size()));
    EXPECT_EQ(position, 36);
    EXPECT_EQ(whole, _DorvGetIcmpV4Checksum(frame.data(), nullptr)) << "the total length ends the data";
    EXPECT_NE(_DorvGetIcmpChecksum(frame.data(), nullptr, 50), whole) << "a shorter packet ends it sooner";
    Put16(&frame[position], whole);
    const Frame host_icmp(frame.begin() + 34, frame.begin() + 42);
    _DorvArrangeEthIIHeaderInNetworkByteOrder(frame.data());
    _DorvArrangeIpV4HeaderInNetworkByteOrder(frame.data() + 14);
    _DorvArrangeIcmpV4EchoHeaderInNetworkByteOrder(frame.data() + 34);
    frame.resize(14 + 20 + 8 + kData);

    std::string expert;
    const auto rows = Fields({frame}, {"icmp.type", "icmp.code", "icmp.ident", "icmp.checksum.status", "ip.proto"},
                             &expert);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "8\t0\t4660\t1\t1") << "echo request, identifier 0x1234, good checksum";
    EXPECT_TRUE(Clean(expert)) << expert;
    Frame back(frame.begin() + 34, frame.begin() + 42);
    _DorvArrangeIcmpV4EchoHeaderInHostByteOrder(back.data());
    EXPECT_EQ(back, host_icmp) << "the host-order conversion undoes the network one";

    // A frame that is not IPv4 has no ICMP checksum.
    Frame other = frame;
    other[14] = 0x60;
    _DorvArrangeIpV4HeaderInHostByteOrder(other.data() + 14);
    EXPECT_EQ(_DorvGetIcmpChecksum(other.data(), nullptr, static_cast<u32>(other.size())), 0);

    // Frames too short for their headers have no checksum, and nothing past
    // them is read (each copy is exactly as long as the length given; a
    // fuzzed 10-byte frame once made the reader look at bytes 12 to 18).
    for (const u32 cut : {10u, 19u, 33u}) {
        const Frame shorter(frame.begin(), frame.begin() + cut);
        EXPECT_EQ(_DorvGetIcmpChecksum(shorter.data(), nullptr, cut), 0) << cut;
    }
    // An IPv4 header length of 60 bytes puts the ICMP header past a 54-byte
    // packet.
    Frame options(frame.begin(), frame.begin() + 54);
    options[14] = 0x4F;
    _DorvArrangeEthIIHeaderInNetworkByteOrder(options.data()); // the same swap both ways
    _DorvArrangeIpV4HeaderInHostByteOrder(options.data() + 14);
    Frame plain = options; // the same packet with a 20-byte header
    plain[options[14] == 0x4F ? 14 : 15] = 0x45;
    EXPECT_NE(_DorvGetIcmpChecksum(plain.data(), nullptr, 54), 0) << "with a 20-byte header it has one";
    EXPECT_EQ(_DorvGetIcmpChecksum(options.data(), nullptr, 54), 0);
}

TEST_F(PacketNamedTest, IcmpWriterChecks)
{
    struct Case {
        u32 above;
        u8 type, code;
        u16 checksum;
        u8 skip;
        STATUS_CODE status;
    } cases[] = {
        {DORV_HDR_IPV4, 8, 0, 0, 0, ZEL_SUCCESS},
        {DORV_HDR_IPV6, 8, 0, 0, 0, DORV_PACKET_FAILED_VALIDATION},
        {DORV_HDR_IPV4, 0, 0, 0, 0, DORV_PACKET_FAILED_VALIDATION}, // an echo reply
        {DORV_HDR_IPV4, 8, 1, 0, 0, DORV_PACKET_FAILED_VALIDATION},
        {DORV_HDR_IPV4, 8, 0, 0x1111, 0, DORV_PACKET_FAILED_VALIDATION},
        {DORV_HDR_IPV6, 0, 3, 0x1111, 1, ZEL_SUCCESS}, // checks skipped
    };
    for (const Case &c : cases) {
        DorvClearProtocolInfo(node_);
        _DORV_PROTOCOL_INFO *icmp = &Info()->ProtocolInfo[0];
        _DorvBuildDefaultIcmpV4EchoHeader(node_, icmp);
        DorvAddProtocol(node_, c.above);
        icmp->Header[0] = c.type;
        icmp->Header[1] = c.code;
        Put16(icmp->Header + 2, c.checksum);
        u8 buffer[16];
        std::memset(buffer, 0xEE, sizeof(buffer));
        EXPECT_EQ(_DorvBuildAndValidateIcmpV4EchoHeader(node_, icmp, buffer, 4, c.skip), c.status)
            << c.above << " " << int(c.type) << " " << int(c.code);
        EXPECT_EQ(buffer[4] == c.type && buffer[5] == c.code, c.status == ZEL_SUCCESS) << "written only when accepted";
        EXPECT_EQ(buffer[3], 0xEE);
        EXPECT_EQ(buffer[12], 0xEE);
    }
}

// INIT, SHUTDOWN COMPLETE and payload DATA chunks in a stack's chunk area, and
// a PAD chunk filling a frame out: tshark reads each chunk with its type and
// length, and its expert reading (which checks the CRC-32c) is clean.
TEST_F(PacketNamedTest, SctpChunkBuildersAndThePadChunkOnTheWire)
{
    struct Case {
        std::function<u32(_DORV_PROTOCOL_INFO *)> fill;
        const char *types;
        const char *lengths;
    };
    const Case cases[] = {
        {[](_DORV_PROTOCOL_INFO *s) { return _DorvBuildDefaultSctpInitChunk(s->Sctp.ChunkArea); }, "1", "20"},
        {[](_DORV_PROTOCOL_INFO *s) { return _DorvBuildDefaultSctpShutdownCompleteChunk(s->Sctp.ChunkArea); }, "14",
         "4"},
        {[](_DORV_PROTOCOL_INFO *s) { return _DorvBuildDefaultSctpPayloadChunk(s->Sctp.ChunkArea, 28); }, "0", "44"},
    };
    std::vector<Frame> frames;
    for (const Case &c : cases) {
        DorvClearProtocolInfo(node_);
        _DORV_PROTOCOL_INFO *sctp = DorvAddProtocol(node_, DORV_HDR_SCTP);
        DorvAddProtocol(node_, DORV_HDR_IPV4);
        DorvAddProtocol(node_, DORV_HDR_ETHII);
        const u32 size = c.fill(sctp);
        sctp->Sctp.ChunkCount = 1;
        sctp->Sctp.TotalChunkLength = static_cast<u16>(size);
        sctp->HeaderLength += size;
        // The chunk turned by its own conversion is the chunk on the wire.
        u8 chunk[20] = {};
        std::memcpy(chunk, sctp->Sctp.ChunkArea, size < 20 ? size : 20);
        _DorvArrangeSctpChunkInNwByteOrder(chunk, chunk[0]);
        frames.push_back(BuildStack(0));
        const u32 compared = size < 20 ? size : 20;
        EXPECT_EQ(Frame(chunk, chunk + compared), Frame(frames.back().begin() + 46, frames.back().begin() + 46 + compared))
            << c.types;
    }
    // A 5-byte DATA chunk ends the chunks at 70; a frame of 100 bytes gets a
    // 32-byte PAD chunk behind it (the gap rounded up to whole words).
    DorvClearProtocolInfo(node_);
    _DORV_PROTOCOL_INFO *sctp = DorvAddProtocol(node_, DORV_HDR_SCTP);
    DorvAddProtocol(node_, DORV_HDR_IPV4);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, 0, 0);
    parameters.GenerateRandomPacketSize = 1;
    const u8 data[5] = {1, 2, 3, 4, 5};
    DorvAddSctpChunk(node_, &parameters, 7, 0, data, 5);
    Frame scratch(DORV_PACKET_BUFFER_BYTES);
    u32 length = 100;
    _DorvAddSctpPaddingChunk(sctp, 34, scratch.data(), &length);
    EXPECT_EQ(length, 100u) << "no flag, no chunk";
    sctp->Sctp.PaddingChunk = 1;
    _DorvAddSctpPaddingChunk(sctp, 34, scratch.data(), &length);
    EXPECT_EQ(length, 102u);
    EXPECT_EQ(scratch[70], 132);
    EXPECT_EQ(sctp->Sctp.ChunkCount, 2);
    EXPECT_EQ(sctp->Sctp.TotalChunkLength, 24 + 32);
    // A gap of 4 bytes or less takes no PAD chunk.
    length = 102 + 4;
    _DorvAddSctpPaddingChunk(sctp, 34, scratch.data(), &length);
    EXPECT_EQ(sctp->Sctp.ChunkCount, 2);
    EXPECT_EQ(length, 106u);
    frames.push_back(BuildStack(0));
    EXPECT_EQ(frames.back().size(), 102u);

    std::string expert;
    const auto rows = Fields(frames, {"sctp.chunk_type", "sctp.chunk_length"}, &expert);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(rows[i], std::string(cases[i].types) + "\t" + cases[i].lengths) << i;
    EXPECT_EQ(rows[3], "0,132\t21,32");
    EXPECT_TRUE(Clean(expert)) << expert;
}

// The SCTP checksum of a built packet is taken where the stack put the
// SCTP header, behind a VLAN tag or an IPv6 header too.
TEST_F(PacketNamedTest, SctpChecksumFollowsTheStack)
{
    struct Case {
        std::vector<u32> kinds; // innermost first
        u16 sctp_at;
    } cases[] = {
        {{DORV_HDR_SCTP, DORV_HDR_IPV4, DORV_HDR_ETHII}, 34},
        {{DORV_HDR_SCTP, DORV_HDR_IPV4, DORV_HDR_VLAN_ETHII}, 38},
        {{DORV_HDR_SCTP, DORV_HDR_IPV6, DORV_HDR_ETHII}, 54},
    };
    for (const Case &c : cases) {
        DorvClearProtocolInfo(node_);
        for (u32 kind : c.kinds)
            DorvAddProtocol(node_, kind);
        _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, 0, 0);
        parameters.GenerateRandomPacketSize = 1;
        const u8 data[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
        DorvAddSctpChunk(node_, &parameters, 7, 0, data, 9);
        Frame frame = BuildStack(0);
        const u32 length = static_cast<u32>(frame.size());
        const u32 on_wire = Get32(&frame[c.sctp_at + 8]);
        frame.resize(DORV_PACKET_BUFFER_BYTES);
        ASSERT_EQ(_DorvReorderPacketInHostByteOrder(node_, 3, frame.data()), ZEL_SUCCESS);
        const u32 stored = Get32(&frame[c.sctp_at + 8]);
        u16 position = 0;
        EXPECT_EQ(_DorvGetSctpChecksum(node_, frame.data(), &position, length, 0), 0u) << "no computing asked";
        EXPECT_EQ(position, 0);
        EXPECT_EQ(_DorvGetSctpChecksum(node_, frame.data(), &position, length, 1), stored) << c.sctp_at;
        EXPECT_EQ(position, c.sctp_at + 8);
        EXPECT_EQ(Get32(&frame[c.sctp_at + 8]), 0u) << "the field is zeroed";
        EXPECT_NE(on_wire, 0u);
    }
}

} // namespace
} // namespace zkt::test
