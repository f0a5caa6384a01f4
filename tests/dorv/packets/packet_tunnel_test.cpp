// The tunnel and special-protocol headers: VXLAN and NVGRE stacks, PTPv2,
// AH and ESP, and FCoE frames read by tshark; the header checks and corner
// cases; NFS over RPC on UDP and TCP; the CTS and SIA tag headers shaped by
// the adapter's settings (a test slot stands in for the family's; the
// 10-gigabit module's own settings are tested in tests/dorv/tengig).
#include <gtest/gtest.h>

#include <sstream>

#include "packet_test_support.h"

namespace zkt::test {
namespace {

using dorv::pkt::Get16;
using dorv::pkt::Get32;
using dorv::pkt::Put16;
using dorv::pkt::Put32;

class PacketTunnelTest : public PacketFixture {
protected:
    struct Reading {
        std::vector<std::string> rows;
        std::string expert;
    };
    static Reading Read(const std::vector<Frame> &frames, std::vector<std::string> fields)
    {
        ScratchDir scratch;
        const std::string capture = scratch.file("frames.pcap");
        const std::string out = scratch.file("fields.txt");
        const std::string report = scratch.file("expert.txt");
        WritePcap(capture, frames);
        fields.insert(fields.begin(), "decode:udp.port==1023,vxlan");
        std::vector<std::string> argv = {"tshark-fields", capture, out};
        argv.insert(argv.end(), fields.begin(), fields.end());
        EXPECT_EQ(RunPacketTool(argv), 0) << "tshark must be installed";
        EXPECT_EQ(RunPacketTool({"tshark-expert", capture, report, "decode:udp.port==1023,vxlan"}), 0);
        Reading reading;
        std::istringstream lines(ReadText(out));
        for (std::string line; std::getline(lines, line);)
            reading.rows.push_back(line);
        reading.expert = ReadText(report);
        return reading;
    }
    static bool Clean(const std::string &expert)
    {
        return expert.find("Errors (") == std::string::npos && expert.find("Warns (") == std::string::npos;
    }
    // Tunnel stacks copy the option block's VLAN tag and GRE flags.
    static _DORV_TXRX_PARAMETERS TunnelParameters(u32 kind, u32 pattern, u32 size)
    {
        _DORV_TXRX_PARAMETERS parameters = Parameters(kind, pattern, size);
        parameters.VlanTagControl = 0x0005;
        parameters.GreFlagsWord = 0x2000;
        return parameters;
    }
    Frame BuildTunnel(u32 kind, u32 pattern, u32 size)
    {
        _DORV_TXRX_PARAMETERS parameters = TunnelParameters(kind, pattern, size);
        return Build(parameters);
    }
    Frame Stack(const std::vector<u32> &kinds, u32 size)
    {
        DorvClearProtocolInfo(node_);
        for (u32 kind : kinds)
            EXPECT_NE(DorvAddProtocol(node_, kind), nullptr) << kind;
        return BuildStack(size);
    }

    // The adapter's tag-header settings words by selector and the shifts of
    // their fields, as a family slot answers them (the length field's shift
    // can be moved to reach lengths the 10-gigabit module never reports).
    static inline u32 settings_[3][2];
    static inline u32 length_shift_[3];
    static STATUS_CODE Settings(ADAPTER_HANDLE, u32 selector, void *first, void *second, void *length, void *flag_a,
                                void *flag_b)
    {
        const int i = selector == 0x10000000u ? 0 : selector == 0x20000000u ? 1 : 2;
        *static_cast<u32 *>(first) = settings_[i][0];
        *static_cast<u32 *>(second) = settings_[i][1];
        *static_cast<u32 *>(length) = length_shift_[i];
        if (i == 2) {
            *static_cast<u32 *>(flag_a) = 16;
            *static_cast<u32 *>(flag_b) = 17;
        }
        return ZEL_SUCCESS;
    }
    void InstallSettings()
    {
        std::memset(settings_, 0, sizeof(settings_));
        length_shift_[0] = 18;
        length_shift_[1] = 19;
        length_shift_[2] = 18;
        FunctionsOf(node_)->Slot[ZEL_SLOT_GetCtsSiaHeaderInfo] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&Settings);
    }
};

// Every tunnel, PTP, IPsec and FCoE frame reads clean in tshark with its
// fields where the builder put them.
TEST_F(PacketTunnelTest, TunnelPtpIpsecAndFcoeFramesOnTheWire)
{
    std::vector<Frame> frames;
    for (u32 kind : {16u, 17u, 18u})
        frames.push_back(BuildTunnel(kind, DORV_DATA_SEQUENTIAL, 300));
    for (u32 kind : {13u, 14u, 15u})
        frames.push_back(BuildTunnel(kind, DORV_DATA_RANDOM, 300));
    frames.push_back(Build(DORV_HDR_PTPV2, DORV_DATA_SEQUENTIAL, 100));
    for (u32 i = 0; i < 2; i++) // sequence numbers follow the packet counter
        frames.push_back(Stack({DORV_HDR_TCP, DORV_HDR_AH, DORV_HDR_IPV4, DORV_HDR_ETHII}, 200));
    frames.push_back(Stack({DORV_HDR_UDP, DORV_HDR_AH, DORV_HDR_IPV6, DORV_HDR_ETHII}, 200));
    frames.push_back(Stack({DORV_HDR_TCP, DORV_HDR_ESP, DORV_HDR_IPV4, DORV_HDR_ETHII}, 200));
    for (u32 kind : {10u, 11u, 22u, 23u})
        frames.push_back(Build(kind, DORV_DATA_SEQUENTIAL, 200));
    for (size_t i = 0; i < frames.size(); i++)
        ASSERT_FALSE(frames[i].empty()) << i;

    // The inner frame of a VXLAN packet starts at 54 (outer VLAN Ethernet,
    // IPv4, UDP and VXLAN headers).
    EXPECT_EQ(Be16(&frames[0][54 + 12]), 0x8100u);
    EXPECT_EQ(Be16(&frames[0][18 + 20 + 2]), 1023u);

    const Reading reading = Read(frames, {"vxlan.vni", "gre.key", "eth.type", "ah.spi", "ah.sequence",
                                          "esp.spi", "fcoe.crc.status", "frame.len"});
    ASSERT_EQ(reading.rows.size(), frames.size());
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(reading.rows[i].substr(0, 2), "1\t") << "VNI 1: " << reading.rows[i];
    for (size_t i = 3; i < 6; i++)
        EXPECT_EQ(reading.rows[i].substr(0, 12), "\t0x00000100\t") << "VSID 1, flow 0: " << reading.rows[i];
    EXPECT_NE(reading.rows[6].find("0x88f7"), std::string::npos) << reading.rows[6];
    u32 sequence[2] = {};
    for (size_t i = 7; i < 9; i++) {
        std::istringstream row(reading.rows[i]);
        std::string vni, vsid, type, spi, seq;
        std::getline(row, vni, '\t');
        std::getline(row, vsid, '\t');
        std::getline(row, type, '\t');
        std::getline(row, spi, '\t');
        std::getline(row, seq, '\t');
        EXPECT_EQ(spi, "0x00000001") << reading.rows[i];
        sequence[i - 7] = static_cast<u32>(std::stoul(seq));
    }
    EXPECT_EQ(sequence[1], sequence[0] + 1) << "AH sequence numbers count";
    EXPECT_NE(reading.rows[9].find("0x00000001"), std::string::npos) << "AH over IPv6: " << reading.rows[9];
    EXPECT_NE(reading.rows[10].find("0x00000001"), std::string::npos) << "ESP: " << reading.rows[10];
    for (size_t i = 11; i < 15; i++)
        EXPECT_NE(reading.rows[i].find("\t1\t"), std::string::npos) << "FC CRC good: " << reading.rows[i];
    EXPECT_TRUE(Clean(reading.expert)) << reading.expert;

    // In a VXLAN stack the outer UDP length covers everything behind it.
    EXPECT_EQ(Be16(&frames[0][18 + 20 + 4]), 300u - 18 - 20);
}

// The GRE and VXLAN headers of a built tunnel, turned to host order by
// their own conversions, are the entries they were written from, and turn
// back into the bytes on the wire.
TEST_F(PacketTunnelTest, TunnelHeaderConversionsAgreeWithTheBuild)
{
    using Convert = void (*)(void *);
    struct Case {
        u32 kind;
        u32 header;
        Convert to_host, to_network;
    } cases[] = {
        {13, DORV_HDR_GRE, _DorvArrangeGreHeaderInHostByteOrder, _DorvArrangeGreHeaderInNetworkByteOrder},
        {16, DORV_HDR_VXLAN, _DorvArrangeVxlanHeaderInHostByteOrder, _DorvArrangeVxlanHeaderInNetworkByteOrder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const Frame frame = BuildTunnel(c.kind, DORV_DATA_SEQUENTIAL, 300);
        ASSERT_FALSE(frame.empty());
        const _DORV_PACKET_INFO *info = Info();
        u32 tunnel = DORV_MAX_PROTOCOL_ENTRIES, at = 0;
        for (u32 i = DORV_MAX_PROTOCOL_ENTRIES; i-- > 0;) {
            if (info->ProtocolInfo[i].HeaderType == c.header) {
                tunnel = i;
                break;
            }
            at += info->ProtocolInfo[i].HeaderLength;
        }
        ASSERT_NE(tunnel, DORV_MAX_PROTOCOL_ENTRIES);
        const _DORV_PROTOCOL_INFO &entry = info->ProtocolInfo[tunnel];
        ASSERT_EQ(entry.HeaderLength, 8u);
        ASSERT_LE(at + 8, frame.size());
        Frame header(frame.begin() + at, frame.begin() + at + 8);
        c.to_host(header.data());
        EXPECT_EQ(header, Frame(entry.Header, entry.Header + 8));
        c.to_network(header.data());
        EXPECT_EQ(header, Frame(frame.begin() + at, frame.begin() + at + 8));
    }
}

TEST_F(PacketTunnelTest, HeaderCornerCases)
{
    // GRE: flags 0x0000 with protocol 0x0800 is refused; flags 0x2000 passes
    // with any protocol type.
    struct GreCase {
        u16 flags, type;
        bool built;
    } gre[] = {{0x0000, 0x0800, false}, {0x2000, 0x0800, true}, {0x0000, 0x6558, true}};
    for (const GreCase &c : gre) {
        _DORV_TXRX_PARAMETERS parameters = TunnelParameters(13, DORV_DATA_SEQUENTIAL, 200);
        _DorvAddCompoundHeader(node_, &parameters, nullptr);
        _DORV_PROTOCOL_INFO *tunnel = &Info()->ProtocolInfo[3];
        ASSERT_EQ(tunnel->HeaderType, DORV_HDR_GRE);
        Put16(tunnel->Header, c.flags);
        Put16(tunnel->Header + 2, c.type);
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        EXPECT_EQ(DorvBuildProtocolPacket(node_, &parameters, nullptr, 0, frame.data()) != 0, c.built) << c.flags;
    }
    // A VXLAN flags byte other than 0x08 is refused, or written as it stands
    // when checks are skipped.
    for (u8 skip : {0, 1}) {
        _DORV_TXRX_PARAMETERS parameters = TunnelParameters(16, DORV_DATA_SEQUENTIAL, 200);
        _DorvAddCompoundHeader(node_, &parameters, nullptr);
        Info()->ProtocolInfo[3].Header[0] = 0x0C;
        Info()->SkipValidation = skip;
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        const u16 length = DorvBuildProtocolPacket(node_, &parameters, nullptr, 0, frame.data());
        EXPECT_EQ(length != 0, skip == 1);
        if (length) {
            EXPECT_EQ(frame[46], 0x0C);
        }
    }
    Info()->SkipValidation = 0;

    // A short-form FCoE frame of PacketSize 66: 2 payload bytes, 2 padding.
    EXPECT_EQ(Build(11, DORV_DATA_SEQUENTIAL, 66).size(), 68u);
    EXPECT_EQ(Build(10, DORV_DATA_SEQUENTIAL, 128).size(), 128u);
    // Repeated builds keep their size (the entry's length does not feed the
    // next build).
    _DORV_TXRX_PARAMETERS fcoe = Parameters(23, DORV_DATA_SEQUENTIAL, 101);
    const size_t first = Build(fcoe).size();
    EXPECT_EQ(Build(fcoe).size(), first);
    EXPECT_EQ(first % 4, 0u);
    // The conversion turns the long form's word at 120 (the trailer's CRC
    // field in the entry) with the header's other 32-bit fields; a short
    // form has nothing there.
    for (const u8 df_ctl : {3, 0}) {
        Frame header(DORV_FCOE_HEADER_BYTES);
        header[45] = df_ctl;
        Put32(&header[120], 0x11223344u);
        Put32(&header[52], 0x55667788u);
        _DorvArrangeFcoeFrameInNetworkByteOrder(header.data());
        EXPECT_EQ(Be32(&header[52]), 0x55667788u);
        EXPECT_EQ(Be32(&header[120]), df_ctl == 3 ? 0x11223344u : __builtin_bswap32(0x11223344u)) << (int)df_ctl;
        _DorvArrangeFcoeFrameInHostByteOrder(header.data());
        EXPECT_EQ(Get32(&header[120]), 0x11223344u) << "back in host order";
    }

    // A formatted PTP header: message type 9, sequence 0x1234 as 0x34 0x12.
    DorvClearProtocolInfo(node_);
    _DORV_PROTOCOL_INFO *ptp = DorvAddFormattedPtpHeader(node_, 9, 0x1234);
    ASSERT_NE(ptp, nullptr);
    EXPECT_EQ(ptp->Header[0], 9);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    const Frame timed = BuildStack(100);
    ASSERT_EQ(timed.size(), 100u);
    EXPECT_EQ(Be16(&timed[12]), 0x88F7u);
    EXPECT_EQ(timed[14 + 30], 0x34);
    EXPECT_EQ(timed[14 + 31], 0x12);
    EXPECT_EQ(Be16(&timed[14 + 2]), 100u - 14 - 34 + 30);
    EXPECT_EQ(DorvAddFormattedPtpHeader(nullptr, 9, 1), nullptr);

    // An AH entry first in the stack names no next header (253).
    DorvClearProtocolInfo(node_);
    EXPECT_EQ(DorvAddProtocol(node_, DORV_HDR_AH)->Header[0], 253);
    // AH and ESP need an IP header written before them.
    for (u32 kind : {DORV_HDR_AH, DORV_HDR_ESP})
        EXPECT_TRUE(Stack({DORV_HDR_TCP, kind, DORV_HDR_ETHII}, 200).empty()) << kind;
}

// NFS over UDP and TCP: the RPC message behind the transport (with a zero
// record mark on TCP), the data length, the default ports, and opaque
// lengths that are not whole words refused.
TEST_F(PacketTunnelTest, NfsOverRpc)
{
    const Frame write = Build(39, DORV_DATA_SEQUENTIAL, 200);
    ASSERT_EQ(write.size(), 200u);
    EXPECT_EQ(Be16(&write[34 + 2]), 2049u) << "a WRITE goes to port 2049";
    const u8 *rpc = &write[42];
    EXPECT_EQ(Be32(rpc + 4), 2u);
    EXPECT_EQ(Be32(rpc + 8), 100963u);
    EXPECT_EQ(Be32(rpc + 16), 38u);
    EXPECT_EQ(Be32(rpc + 48), 200u - 42 - 52) << "the data length is the payload";
    // The named conversions bring the message and arguments back to host
    // order and out again.
    Frame host = write;
    _DorvArrangeRpcRequestHeaderInHostByteOrder(&host[42]);
    _DorvArrangeNfsV4WriteRequestHeaderInHostByteOrder(host.data(), 42, 28);
    EXPECT_EQ(Get32(&host[42 + 8]), 100963u);
    EXPECT_EQ(Get32(&host[42 + 48]), 200u - 42 - 52);
    _DorvArrangeRpcRequestHeaderInNetworkByteOrder(&host[42]);
    _DorvArrangeNfsV4WriteRequestHeaderInNetworkByteOrder(host.data(), 42, 28);
    EXPECT_EQ(host, write);
    const Frame read = Build(40, DORV_DATA_SEQUENTIAL, 200);
    ASSERT_EQ(read.size(), 200u);
    EXPECT_EQ(Be16(&read[34]), 2049u) << "a READ answer comes from port 2049";
    EXPECT_EQ(Be32(&read[42 + 4]), 1u);
    EXPECT_EQ(Be32(&read[42 + 28]), 200u - 42 - 32);

    // Over TCP: the record mark, then the same RPC message.
    DorvClearProtocolInfo(node_);
    DorvAddProtocol(node_, DORV_HDR_NFS_WRITE);
    DorvAddProtocol(node_, DORV_HDR_TCP);
    DorvAddProtocol(node_, DORV_HDR_IPV4);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    const Frame over_tcp = BuildStack(200);
    ASSERT_EQ(over_tcp.size(), 200u);
    EXPECT_EQ(Be32(&over_tcp[54]), 0u);
    EXPECT_EQ(Be32(&over_tcp[58 + 8]), 100963u);
    EXPECT_EQ(Be32(&over_tcp[58 + 48]), 200u - 58 - 52);

    // A credential of 8 bytes lengthens the message by 8; one of 5 bytes is
    // refused.
    for (const auto &[credential, built] : {std::pair{8u, true}, std::pair{5u, false}}) {
        DorvClearProtocolInfo(node_);
        _DORV_PROTOCOL_INFO *nfs = DorvAddProtocol(node_, DORV_HDR_NFS_WRITE);
        Put32(nfs->Nfs.Header + 20, credential);
        std::memset(nfs->Nfs.Credential, 0xC5, credential);
        DorvAddProtocol(node_, DORV_HDR_UDP);
        DorvAddProtocol(node_, DORV_HDR_IPV4);
        DorvAddProtocol(node_, DORV_HDR_ETHII);
        const Frame frame = BuildStack(200);
        EXPECT_EQ(!frame.empty(), built) << credential;
        if (built) {
            EXPECT_EQ(Be32(&frame[42 + 20]), 8u);
            EXPECT_EQ(Be32(&frame[42 + 24]), 0xC5C5C5C5u);
            EXPECT_EQ(Be32(&frame[42 + 28 + 8 + 20]), 200u - 42 - 60);
        }
    }
}

// The tag headers take their shape from the adapter's settings words.
TEST_F(PacketTunnelTest, CtsAndSiaHeadersFollowTheAdapterSettings)
{
    InstallSettings();
    ZelEnableDebugPrint(0x900000);
    // CTS layer 2: command tag of 3 words, EtherType 0x8909.
    settings_[0][0] = 3u << 18;
    settings_[0][1] = 0x8909;
    const Frame l2 = Build(19, DORV_DATA_SEQUENTIAL, 200);
    ASSERT_EQ(l2.size(), 200u);
    const _DORV_PROTOCOL_INFO &cts = Info()->ProtocolInfo[2];
    const u32 tags = cts.Tag.VlanTags;
    EXPECT_EQ(cts.HeaderLength, 16u + 4 * tags + 6);
    EXPECT_EQ(Frame(l2.begin(), l2.begin() + 6), Frame(node_->PermanentNetAddress, node_->PermanentNetAddress + 6));
    EXPECT_EQ(Be16(&l2[12 + 4 * tags]), 0x8909u);
    EXPECT_EQ(Get16(&l2[14 + 4 * tags + 2]), 1u) << "command-tag words count in host order";
    EXPECT_EQ(Be16(&l2[14 + 4 * tags + 6]), 0x0800u);

    // A command tag above 31 words is taken as none, with the two messages
    // (a field that starts one bit lower holds 40).
    length_shift_[0] = 17;
    settings_[0][0] = 40u << 17;
    ASSERT_FALSE(Build(19, DORV_DATA_SEQUENTIAL, 200).empty());
    EXPECT_EQ(Info()->ProtocolInfo[2].HeaderLength, 16u + 4 * Info()->ProtocolInfo[2].Tag.VlanTags);
    EXPECT_NE(DebugText().find("Error: CTSL2 CMD Tag Length exceed the maximum allowed."), std::string::npos);
    EXPECT_NE(DebugText().find("CmdTagLength = 40\n"), std::string::npos);

    // CTS layer 3 with 2 command-tag words behind IPv4: the first names TCP.
    settings_[1][0] = 0x11111111u; // the option block's first word replaces it
    settings_[1][1] = (2u << 19) | 0x5A;
    _DORV_TXRX_PARAMETERS parameters = Parameters(20, DORV_DATA_SEQUENTIAL, 200);
    parameters.CtsL3FirstWord = 0xCAFEF00Du;
    const Frame l3 = Build(parameters);
    ASSERT_EQ(l3.size(), 200u);
    EXPECT_EQ(Be32(&l3[34]), 0xCAFEF00Du);
    EXPECT_EQ(Be32(&l3[38]), 0x02DA5487u);
    EXPECT_EQ(l3[42], 0x5A);
    EXPECT_EQ(Be32(&l3[50]), (6u << 24) | 1);
    EXPECT_EQ(l3[23], 50) << "IPv4 names it as ESP";

    // SIA without flag A: EtherType 0x8847, 2 skip words, the next protocol.
    settings_[2][0] = 2u << 18;
    const Frame sia = Build(21, DORV_DATA_SEQUENTIAL, 200);
    ASSERT_EQ(sia.size(), 200u);
    const _DORV_PROTOCOL_INFO &tag = Info()->ProtocolInfo[2];
    EXPECT_EQ(tag.HeaderLength, 14u + 4 * tag.Tag.VlanTags + 4 + 2);
    EXPECT_EQ(Be16(&sia[12 + 4 * tag.Tag.VlanTags]), 0x8847u);
    EXPECT_EQ(Be16(&sia[tag.HeaderLength - 2]), 0x0800u);
    // With flag A: the IP header copy carrying GRE and the MPLS word.
    settings_[2][0] = 1u << 16 | 1u << 17;
    const Frame sia_a = Build(21, DORV_DATA_SEQUENTIAL, 200);
    ASSERT_EQ(sia_a.size(), 200u);
    const u32 at = 12 + 4 * Info()->ProtocolInfo[2].Tag.VlanTags;
    EXPECT_EQ(Be16(&sia_a[at]), 0x0800u);
    EXPECT_EQ(sia_a[at + 2 + 8], 255) << "TTL";
    EXPECT_EQ(sia_a[at + 2 + 9], 47) << "GRE";
    EXPECT_EQ(Be32(&sia_a[at + 2 + 20]), 0x00008848u);
    EXPECT_EQ(Info()->ProtocolInfo[2].HeaderLength, at + 2 + 20 + 4);

    EXPECT_EQ(_DorvGetCtsSiaHeaderLength(node_, 0x40000000u), Info()->ProtocolInfo[2].HeaderLength);
    EXPECT_EQ(_DorvGetCtsSiaHeaderLength(node_, 0x10000000u), 0u);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The checksums of a built packet are found behind a CTS layer-2 or SIA tag
// header too: the tag header's length, not the EtherType walk, tells where
// the IP header starts (the EtherType field of a tag header names the tag).
// Behind IPv4, a CTS layer-3 header (announced as protocol 50) is stepped
// over to reach the layer-4 header.
TEST_F(PacketTunnelTest, ChecksumsBehindTagHeaders)
{
    InstallSettings();
    settings_[0][0] = 3u << 18;
    settings_[0][1] = 0x8909;
    settings_[1][1] = (2u << 19) | 0x5A;
    settings_[2][0] = 2u << 18;
    struct Case {
        u32 kind;
        u32 layer4; // 0 none, else the entry kind of entry 0
    };
    for (const Case &c : {Case{6, DORV_HDR_TCP}, Case{19, DORV_HDR_TCP}, Case{21, DORV_HDR_TCP}, Case{45, 0},
                          Case{47, 0}, Case{48, DORV_HDR_UDP}, Case{51, DORV_HDR_UDP}, Case{20, DORV_HDR_TCP},
                          Case{50, DORV_HDR_UDP}}) {
        SCOPED_TRACE(c.kind);
        Frame frame = Build(c.kind, DORV_DATA_SEQUENTIAL, 200);
        ASSERT_FALSE(frame.empty());
        const u32 count = _DorvGetNumberOfProtocolHeadersAdded(Info());
        const u32 outer = Info()->ProtocolInfo[count - 1].HeaderType;
        const u32 l3 = outer == DORV_HDR_ETHII ? 14 : Info()->ProtocolInfo[count - 1].HeaderLength;
        u32 l4 = 0; // behind every entry but the innermost
        for (u32 i = 1; i < count; i++)
            l4 += Info()->ProtocolInfo[i].HeaderLength;
        const u16 sent = static_cast<u16>(Be16(&frame[l3 + 10]));
        const u16 sent_l4 = static_cast<u16>(Be16(&frame[l4 + (c.layer4 == DORV_HDR_TCP ? 16 : 6)]));
        const u32 length = static_cast<u32>(frame.size());
        ASSERT_EQ(_DorvReorderPacketInHostByteOrder(node_, count, frame.data()), ZEL_SUCCESS);
        u16 position = 0;
        EXPECT_EQ(_DorvGetIpV4Checksum(node_, frame.data(), &position), sent);
        EXPECT_EQ(position, l3 + 10);
        if (c.layer4) {
            u32 kind = 0;
            EXPECT_EQ(_DorvGetLayer4HeaderOffsetIpV4(node_, frame.data(), &kind), l4);
            // Over a CTS layer-3 header the walk names the layer 4 TCP,
            // whatever it is (the header does not say so in a fixed place).
            EXPECT_EQ(kind, c.kind == 50 ? DORV_HDR_TCP : c.layer4);
        }
        if (c.layer4 == DORV_HDR_TCP) {
            EXPECT_EQ(_DorvGetTcpChecksum(node_, frame.data(), &position, Info()->ProtocolInfo[0].Tcp.ChecksumMode,
                                          length),
                      sent_l4);
            EXPECT_EQ(position, l4 + 16);
        } else if (c.layer4 == DORV_HDR_UDP) {
            EXPECT_EQ(_DorvGetUdpChecksum(node_, frame.data(), &position, length, 0), sent_l4);
            EXPECT_EQ(position, l4 + 6);
        }
    }
}

} // namespace
} // namespace zkt::test
