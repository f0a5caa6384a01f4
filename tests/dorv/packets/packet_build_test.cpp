// The packet builder on its own: payload patterns, random lengths, blast
// files, simple frames and their sizes, the fabric tag, 802.3 length frames,
// appended CRCs, IPv6 extension headers, header checks, checksum corner
// cases, the packet context, bad input, and loading a transmit ring of the
// simulated gigabit port.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "packet_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class PacketBuildTest : public PacketFixture {
protected:
    // An Ethernet II / IPv6 / TCP frame as the wire parsers read it: the IPv6
    // header with its extension headers, TCP behind them, then the data.
    static void ExpectIpv6Tcp(const Frame &frame, u16 ipv6_length, u16 data_offset)
    {
        const u32 length = static_cast<u32>(frame.size());
        u32 next = 0;
        EXPECT_EQ(_DorvGetIpv6HdrLengthWithExtensionsFromPacket(frame.data(), length, 14, &next), ipv6_length);
        EXPECT_EQ(next, 6u);
        u32 l4_kind = 0;
        u64 chain = 0;
        EXPECT_EQ(_DorvGetL4HeaderOffsetIpV6InNwByteOrderedPacket(frame.data(), length, &l4_kind, &chain),
                  14 + ipv6_length);
        EXPECT_EQ(l4_kind, static_cast<u32>(DORV_HDR_TCP));
        EXPECT_EQ(_DorvFindDataOffsetInNwByteOrderedPacket(frame.data(), length, &chain), data_offset);
        EXPECT_EQ(chain, 0x032024u);
    }
};

TEST_F(PacketBuildTest, PayloadPatterns)
{
    const std::vector<u8> five = {1, 2, 3, 4, 5};
    struct Case {
        u32 pattern;
        u16 length;
        const std::vector<u8> *data;
        bool with_node;
        u32 written;
        std::vector<u8> starts;
    };
    const Case cases[] = {
        {DORV_DATA_PACKETSIZE, 0x0123, nullptr, true, 0x0123, {0x23, 0x01, 0x23, 0x01}},
        {DORV_DATA_USER, 12, &five, true, 12, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 0xEE}},
        {DORV_DATA_USER, 12, nullptr, true, 0, {0xEE}},
        {DORV_DATA_ACE53, 7, nullptr, true, 7, {0x0A, 0x0C, 0x0E, 0x05, 0x03, 0x0A, 0x0C, 0xEE}},
        {DORV_DATA_0_8_80, 4, nullptr, true, 4, {0x00, 0x08, 0x80, 0x00, 0xEE}},
        {DORV_DATA_BROADCAST_WUP, 10, nullptr, false, 10, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEE}},
        {DORV_DATA_5A, 3, nullptr, true, 3, {0x5A, 0x5A, 0x5A, 0xEE}},
        {DORV_DATA_55, 2, nullptr, true, 2, {0x55, 0x55, 0xEE}},
        {DORV_DATA_K28_5, 3, nullptr, true, 3, {0, 0, 0, 0xEE}},
        {77, 2, nullptr, true, 2, {0, 0, 0xEE}},
    };
    for (const Case &c : cases) {
        std::vector<u8> buffer(c.length + 16, 0xEE);
        EXPECT_EQ(_DorvBuildPacketData(c.with_node ? node_ : nullptr, static_cast<u16>(c.pattern), buffer.data(),
                                       c.length, c.data ? c.data->data() : nullptr,
                                       c.data ? static_cast<u16>(c.data->size()) : 0),
                  c.written)
            << "pattern " << c.pattern;
        EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + c.starts.size()), c.starts) << c.pattern;
    }
    // The wake-up pattern repeats the node's address behind the six ones.
    std::vector<u8> wakeup(18);
    _DorvBuildPacketData(node_, DORV_DATA_BROADCAST_WUP, wakeup.data(), 18, nullptr, 0);
    EXPECT_TRUE(std::equal(wakeup.begin() + 6, wakeup.begin() + 12, node_->PermanentNetAddress));
    EXPECT_TRUE(std::equal(wakeup.begin() + 12, wakeup.end(), node_->PermanentNetAddress));
    EXPECT_EQ(_DorvBuildPacketData(node_, 0, nullptr, 10, nullptr, 0), 0u);

    // The random walk only ever reads table positions 0 to 250.
    std::set<u8> unused(node_->RandomTable + 251, node_->RandomTable + 256);
    std::vector<u8> random(5000);
    _DorvBuildPacketData(node_, DORV_DATA_RANDOM, random.data(), 5000, nullptr, 0);
    for (u8 byte : random)
        ASSERT_EQ(unused.count(byte), 0u) << int(byte);
    EXPECT_GT(std::set<u8>(random.begin(), random.end()).size(), 200u);
}

TEST_F(PacketBuildTest, RandomLengthsStayInTheirRange)
{
    _DORV_TXRX_PARAMETERS parameters = Parameters(2, 0, 0);
    parameters.MinRandomPacketSize = 60;
    parameters.MaxRandomPacketSize = 100;
    std::set<u16> seen;
    for (int i = 0; i < 2000; i++) {
        const u16 length = _DorvGenerateRandomPacketLength(&parameters);
        ASSERT_GE(length, 60);
        ASSERT_LE(length, 100);
        seen.insert(length);
    }
    EXPECT_EQ(seen.size(), 41u);
    parameters.MinRandomPacketSize = parameters.MaxRandomPacketSize = 1514;
    EXPECT_EQ(_DorvGenerateRandomPacketLength(&parameters), 1514);

    // A test's seed makes random sizes and payloads repeat.
    _DORV_TXRX_PARAMETERS random = Parameters(DORV_HDR_DIAGNOSTIC, DORV_DATA_RANDOM, 0);
    random.GenerateRandomPacketSize = 1;
    DorvSeedRandomGenerator(7);
    Frame first = Build(random);
    DorvSeedRandomGenerator(7);
    Frame second = Build(random);
    std::fill(first.begin() + 40, first.begin() + 44, 0); // the sequence numbers differ
    std::fill(second.begin() + 40, second.begin() + 44, 0);
    EXPECT_EQ(first, second);
}

TEST_F(PacketBuildTest, BlastFilesAreReadCyclically)
{
    struct Case {
        std::string text;
        u32 maximum;
        std::vector<std::vector<u8>> packets;
    };
    const Case cases[] = {
        {"0a1B;ff", 64, {{0x0A, 0x1B}, {0xFF, 0x0A, 0x1B}}},
        {"01 02-03\n04;", 2, {{0x01, 0x02}, {0x03, 0x04}}},
        {"", 64, {{}, {}}},       // an empty file has nothing to give
        {"zz xx", 4, {{}, {}}},   // nor one without digits
        {"1;23;", 8, {{}, {0x23}}}, // a lone digit makes no byte
        {"abc", 0, {{}}},
    };
    for (const Case &c : cases) {
        const std::string path = WriteScratchFile("blast.txt", c.text);
        FILE *file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        for (const std::vector<u8> &expected : c.packets) {
            std::vector<u8> buffer(c.maximum + 1, 0xEE);
            const u32 count = _DorvReadOneBlastPacket(file, buffer.data(), c.maximum);
            EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + count), expected) << "'" << c.text << "'";
            EXPECT_EQ(buffer[c.maximum], 0xEE);
        }
        std::fclose(file);
    }
}

TEST_F(PacketBuildTest, SimpleFramesAndTheirSizes)
{
    const u8 destination[6] = {0x00, 0x1B, 0x21, 0x01, 0x02, 0x03};
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_8023, DORV_DATA_SEQUENTIAL, 100);
    Frame frame(DORV_PACKET_BUFFER_BYTES);
    ASSERT_EQ(DorvBuildPacket(node_, &parameters, destination, 0, nullptr, frame.data()), 100u);
    EXPECT_TRUE(std::equal(destination, destination + 6, frame.begin()));
    EXPECT_TRUE(std::equal(frame.begin() + 6, frame.begin() + 12, node_->PermanentNetAddress));
    EXPECT_EQ(Be16(&frame[12]), 86u);
    EXPECT_EQ(frame[14], 0);
    EXPECT_EQ(frame[99], 85);

    // A size below the header gives the header size and raises the request.
    _DORV_TXRX_PARAMETERS small = Parameters(DORV_HDR_DIAGNOSTIC, 0, 20);
    EXPECT_EQ(Build(small).size(), 48u);
    EXPECT_EQ(small.PacketSize, 48u);
    _DORV_TXRX_PARAMETERS random = Parameters(DORV_HDR_DIAGNOSTIC, 0, 0);
    random.GenerateRandomPacketSize = 1;
    random.MinRandomPacketSize = 20;
    random.MaxRandomPacketSize = 30;
    EXPECT_EQ(Build(random).size(), 48u);
    EXPECT_EQ(random.MinRandomPacketSize, 48u);

    // Payload only fills the whole frame; a request above the buffer is cut.
    EXPECT_EQ(Build(DORV_HDR_NONE, DORV_DATA_FF, 30), Frame(30, 0xFF));
    EXPECT_EQ(Build(DORV_HDR_NONE, DORV_DATA_FF, 100000).size(), DORV_PACKET_BUFFER_BYTES);
}

TEST_F(PacketBuildTest, FabricTagIsAddedOnceAndStaysInTheBuffer)
{
    Info()->FabricTag[0] = 0x11223344;
    Info()->FabricTag[1] = 0x55667788;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node_->AdapterHandle);
    for (u32 kind : {DORV_HDR_DIAGNOSTIC, DORV_HDR_ETHII_IPV4_UDP}) {
        _DORV_TXRX_PARAMETERS parameters = Parameters(kind, DORV_DATA_SEQUENTIAL, 100);
        parameters.AddFabricTag = 1;
        for (int round = 0; round < 3; round++) {
            const Frame frame = Build(parameters);
            ASSERT_EQ(frame.size(), 108u) << "kind " << kind << " round " << round;
            EXPECT_EQ(Be32(&frame[0]), 0x11223344u);
            EXPECT_EQ(Be32(&frame[4]), 0x55667788u);
            EXPECT_EQ(parameters.PacketSize, 100u);
            EXPECT_EQ(adapter->FabricTagEnabled, 1);
        }
        parameters.PacketSize = DORV_PACKET_BUFFER_BYTES;
        EXPECT_EQ(Build(parameters).size(), DORV_PACKET_BUFFER_BYTES) << kind;
    }
    EXPECT_EQ(Build(DORV_HDR_DIAGNOSTIC, 0, 100).size(), 100u);
    EXPECT_EQ(adapter->FabricTagEnabled, 0);
}

// A short 802.3 frame carries its true payload length and is padded to the
// 60-byte minimum with zeros: a length field that counted the padding (64
// less the header) would hand the padding to the receiver as payload.
TEST_F(PacketBuildTest, LengthFramesCountThePayloadAndArePadded)
{
    struct Case {
        u32 kind;
        u32 size;
        u32 field_at;
        u32 field;
    };
    for (const Case &c : {Case{DORV_HDR_8023_RAW, 24, 12, 10}, Case{DORV_HDR_SNAP, 30, 12, 16},
                          Case{DORV_HDR_VLAN_SNAP, 40, 16, 22}, Case{DORV_HDR_8023_RAW, 200, 12, 186}}) {
        const Frame frame = Build(c.kind, DORV_DATA_FF, c.size);
        ASSERT_EQ(frame.size(), std::max(60u, c.size)) << c.kind;
        EXPECT_EQ(Be16(&frame[c.field_at]), c.field) << c.kind;
        for (u32 i = c.size; i < frame.size(); i++)
            ASSERT_EQ(frame[i], 0) << "kind " << c.kind << " byte " << i;
    }
}

// The frame check sequence is counted in the returned length (the sender
// sends that many bytes, so an uncounted one would never reach the wire)
// and is kept inside the packet buffer.
TEST_F(PacketBuildTest, AppendedCrcIsCountedAndInsideTheBuffer)
{
    for (u32 size : {100u, DORV_PACKET_BUFFER_BYTES}) {
        DorvClearProtocolInfo(node_);
        DorvAddProtocol(node_, DORV_HDR_ETHII)->Layer2.AppendCrc = 1;
        const Frame frame = BuildStack(size);
        ASSERT_EQ(frame.size(), std::min(size + 4, DORV_PACKET_BUFFER_BYTES)) << size;
        const u32 body = static_cast<u32>(frame.size()) - 4;
        const u32 crc = _DorvCrc32Calculate(frame.data(), body);
        EXPECT_EQ(frame[body], crc & 0xFF);
        EXPECT_EQ(frame[body + 3], crc >> 24);
    }
}

TEST_F(PacketBuildTest, Ipv6ExtensionHeadersUseEightOctetUnits)
{
    DorvClearProtocolInfo(node_);
    DorvAddProtocol(node_, DORV_HDR_TCP);
    _DORV_PROTOCOL_INFO *ipv6 = DorvAddProtocol(node_, DORV_HDR_IPV6);
    EXPECT_EQ(ipv6->IpV6.Header[6], 6);
    const u8 six[6] = {0x01, 0x04, 0, 0, 0, 0};
    const u8 four[4] = {0x05, 0x02, 0, 0};
    const u8 five[5] = {0x01, 0x03, 0, 0, 0};
    ASSERT_EQ(DorvAddIpV6ExtensionHeader(ipv6, 6, six, 0), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddIpV6ExtensionHeader(ipv6, 4, four, 1), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddIpV6ExtensionHeader(ipv6, 5, five, 1), ZEL_SUCCESS);
    const u8 *area = ipv6->IpV6.ExtensionArea;
    const std::vector<u8> expected = {60, 0, 0x01, 0x04, 0,    0, 0, 0, // hop-by-hop, no padding
                                      60, 0, 0x05, 0x02, 0,    0, 0x01, 0x00, // PadN of two
                                      6,  0, 0x01, 0x03, 0, 0, 0, 0x00};      // Pad1
    EXPECT_EQ(std::vector<u8>(area, area + 24), expected);
    EXPECT_EQ(ipv6->IpV6.Header[6], 0);
    EXPECT_EQ(ipv6->IpV6.ExtensionLength, 24);
    EXPECT_EQ(ipv6->HeaderLength, 64u);

    // An extension that does not fit the area is refused and changes nothing.
    std::vector<u8> big(250, 0);
    big[0] = 0x01;
    big[1] = 248;
    STATUS_CODE status = ZEL_SUCCESS;
    int added = 0;
    while ((status = DorvAddIpV6ExtensionHeader(ipv6, 250, big.data(), 1)) == ZEL_SUCCESS)
        added++;
    EXPECT_EQ(status, ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(added, 7);
    EXPECT_EQ(ipv6->IpV6.ExtensionLength, 24 + 7 * 256);
    EXPECT_EQ(ipv6->IpV6.ExtensionCount, 10);

    // The parsers step over the same layout.
    DorvClearProtocolInfo(node_);
    DorvAddProtocol(node_, DORV_HDR_TCP);
    ipv6 = DorvAddProtocol(node_, DORV_HDR_IPV6);
    DorvAddIpV6ExtensionHeader(ipv6, 6, six, 0);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    const Frame frame = BuildStack(100);
    ASSERT_EQ(frame.size(), 100u);
    ExpectIpv6Tcp(frame, 48, 82);
}

// AH counts its length in 4-octet units less two, unlike the other
// extension headers: a 16-byte AH header carries 2, and the builder, the
// walk over the area and the parsers agree on where it ends, so the TCP
// header, its checksum and the data lie behind it.
TEST_F(PacketBuildTest, Ipv6AuthenticationExtensionUsesFourOctetUnits)
{
    DorvClearProtocolInfo(node_);
    DorvAddProtocol(node_, DORV_HDR_TCP);
    _DORV_PROTOCOL_INFO *ipv6 = DorvAddProtocol(node_, DORV_HDR_IPV6);
    const u8 icv[14] = {0, 0, 0, 1, 0, 0, 0, 9, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    const u8 options[6] = {0x01, 0x04, 0, 0, 0, 0};
    ASSERT_EQ(DorvAddIpV6ExtensionHeader(ipv6, sizeof(icv), icv, 3), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddIpV6ExtensionHeader(ipv6, sizeof(options), options, 1), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddIpV6ExtensionHeader(ipv6, sizeof(options), options, 1), ZEL_SUCCESS);
    const u8 *area = ipv6->IpV6.ExtensionArea;
    EXPECT_EQ(ipv6->IpV6.Header[6], 51);
    EXPECT_EQ(area[0], 60);
    EXPECT_EQ(area[1], 2) << "16 bytes of AH";
    EXPECT_EQ(area[16], 60) << "the second header's next header names the third";
    EXPECT_EQ(area[24], 6);
    EXPECT_EQ(ipv6->IpV6.ExtensionLength, 32);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    const Frame frame = BuildStack(200);
    ASSERT_EQ(frame.size(), 200u);
    ExpectIpv6Tcp(frame, 72, 106);
    // The TCP checksum on the wire covers the segment from offset 86.
    u32 sum = 6 + (200 - 86);
    for (u32 at = 22; at < 54; at += 2)
        sum += Be16(&frame[at]);
    for (u32 at = 86; at < 200; at += 2)
        sum += Be16(&frame[at]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
}

// Header checks: a change to a default stack and whether the build refuses.
TEST_F(PacketBuildTest, HeaderChecksRefuseInconsistentStacks)
{
    using Setup = std::function<void(_ADAPTER_NODE *)>;
    auto stack = [](std::vector<u32> kinds, std::function<void(_DORV_PACKET_INFO *)> change) {
        return [kinds, change](_ADAPTER_NODE *node) {
            DorvClearProtocolInfo(node);
            for (u32 kind : kinds)
                DorvAddProtocol(node, kind);
            change(static_cast<_DORV_PACKET_INFO *>(node->PacketInfo));
        };
    };
    auto tag = [](u16 control) {
        return [control](_DORV_PACKET_INFO *info) { dorv::pkt::Put16(info->ProtocolInfo[1].Header + 14, control); };
    };
    auto nothing = [](_DORV_PACKET_INFO *) {};
    struct Case {
        const char *name;
        Setup setup;
        bool built;
    };
    const Case cases[] = {
        {"VLAN 0", stack({31, 25}, tag(0x0000)), false},
        {"VLAN 4095", stack({31, 25}, tag(0x0FFF)), false},
        {"VLAN priority 7 VLAN 1", stack({31, 25}, tag(0xF001)), true},
        {"EtherType 0x8888 alone", stack({3}, nothing), true},
        {"EtherType 0x8888 in a stack", stack({37, 3}, nothing), false},
        {"SYN and FIN", stack({36, 31, 3}, [](_DORV_PACKET_INFO *info) {
             dorv::pkt::Put16(info->ProtocolInfo[0].Header + 12, 0x5003);
         }), false},
        {"TCP over UDP", stack({36, 37, 31, 3}, nothing), false},
        {"IPv4 protocol 6 over UDP", stack({37, 31, 3}, [](_DORV_PACKET_INFO *info) {
             dorv::pkt::Put16(info->ProtocolInfo[1].Header + 8, 0xFF06);
         }), false},
        {"SNAP over TCP", stack({36, 4}, nothing), false},
        {"IHL short of the options", stack({36, 31, 3}, [](_DORV_PACKET_INFO *info) {
             info->ProtocolInfo[1].IpV4.Header[20] = 0x94;
             info->ProtocolInfo[1].IpV4.Header[21] = 0x04;
             info->ProtocolInfo[1].HeaderLength = 28; // IHL 7
             info->SkipValidation = 1;
         }), false},
        {"ICMP entry",
         [](_ADAPTER_NODE *node) {
             DorvClearProtocolInfo(node);
             _DorvBuildDefaultIcmpV4EchoHeader(node, DorvAddProtocol(node, DORV_HDR_ICMPV4));
             DorvAddProtocol(node, DORV_HDR_IPV4);
             DorvAddProtocol(node, DORV_HDR_ETHII);
         },
         false},
    };
    for (const Case &c : cases) {
        c.setup(node_);
        EXPECT_EQ(!BuildStack(100).empty(), c.built) << c.name;
        Info()->SkipValidation = 0;
    }
    // The special headers need what they ride on: IPsec headers and the L3
    // tag an IP header below them, PTP a layer below it.
    const Case special[] = {
        {"AH over IPv4", stack({33, 31, 3}, nothing), true},
        {"AH over Ethernet", stack({33, 3}, nothing), false},
        {"ESP over IPv6", stack({34, 32, 3}, nothing), true},
        {"ESP over Ethernet", stack({34, 3}, nothing), false},
        {"L3 tag over IPv4", stack({43, 31, 3}, nothing), true},
        {"L3 tag over Ethernet", stack({43, 3}, nothing), false},
        {"PTP over Ethernet", stack({27, 3}, nothing), true},
        {"PTP alone", stack({27}, nothing), false},
    };
    for (const Case &c : special) {
        c.setup(node_);
        EXPECT_EQ(!BuildStack(100).empty(), c.built) << c.name;
    }
    // A raw 802.3 length field above 1500 is refused with 1.
    DorvClearProtocolInfo(node_);
    _DORV_PROTOCOL_INFO *raw = DorvAddProtocol(node_, DORV_HDR_8023_RAW);
    dorv::pkt::Put16(raw->Header + 12, 1501);
    dorv::pkt::WriteContext context{node_, Info(), 1, 0, false};
    Frame buffer(64);
    EXPECT_EQ(dorv::pkt::WriteLayer2(context, raw, buffer.data(), 0), ZEL_INVALID_PARAMETER);
    // With the checks skipped a doubtful header is written as it stands.
    Info()->SkipValidation = 1;
    stack({31, 25}, tag(0x0000))(node_);
    Info()->SkipValidation = 1;
    EXPECT_EQ(BuildStack(100).size(), 100u);
}

TEST_F(PacketBuildTest, SctpChunksAndChecksumCorners)
{
    // A DATA chunk of 5 bytes: length 21, padded to 24 behind it. The
    // length field leaves the padding out, as the SCTP chunk format has it:
    // a length of 24 would hand the three padding bytes to the receiver as
    // user data.
    DorvClearProtocolInfo(node_);
    _DORV_PROTOCOL_INFO *sctp = DorvAddProtocol(node_, DORV_HDR_SCTP);
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, 0, 0);
    parameters.GenerateRandomPacketSize = 1;
    const u8 data[5] = {9, 8, 7, 6, 5};
    DorvAddSctpChunk(node_, &parameters, 7, 0, data, 5);
    EXPECT_EQ(dorv::pkt::Get16(sctp->Sctp.ChunkArea + 2), 21);
    EXPECT_EQ(sctp->Sctp.TotalChunkLength, 24);
    EXPECT_EQ(sctp->HeaderLength, 36u);
    DorvAddProtocol(node_, DORV_HDR_IPV4);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    const Frame frame = BuildStack(0);
    ASSERT_EQ(frame.size(), 14u + 20 + 12 + 24);
    EXPECT_EQ(Be16(&frame[46 + 2]), 21u);
    EXPECT_EQ(Frame(frame.begin() + 62, frame.begin() + 70), Frame({9, 8, 7, 6, 5, 0, 0, 0}));
    // The CRC-32c of the wire bytes stands least significant byte first.
    Frame zeroed = frame;
    std::fill(zeroed.begin() + 42, zeroed.begin() + 46, 0);
    const u32 crc = __builtin_bswap32(_DorvSctpCrc32Calculate(zeroed.data() + 34, 36));
    EXPECT_EQ(frame[42], crc & 0xFF);
    EXPECT_EQ(frame[45], crc >> 24);

    // A UDP checksum that folds to 0 goes out as 0xFFFF.
    _DORV_TXRX_PARAMETERS udp = Parameters(DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_USER, 44);
    const Frame first = Build(udp, {0, 0});
    ASSERT_EQ(first.size(), 44u);
    const u32 checksum = Be16(&first[40]);
    const Frame second = Build(udp, {static_cast<u8>(checksum >> 8), static_cast<u8>(checksum)});
    EXPECT_EQ(Be16(&second[40]), 0xFFFFu);

    // TCP checksum mode 2: the pseudo-header sum without the length.
    DorvClearProtocolInfo(node_);
    DorvAddProtocol(node_, DORV_HDR_TCP)->Tcp.ChecksumMode = 2;
    DorvAddProtocol(node_, DORV_HDR_IPV4);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    const Frame segment = BuildStack(200);
    EXPECT_EQ(Be16(&segment[50]), (0xC0A8u + 0x0001u + 0xFFFFu + 0xFFFFu + 6u) % 0xFFFFu);
}

// A chunk type's conversion reaches no further than the chunk itself: an
// ABORT chunk of 12 bytes, whose type names two causes of 36 bytes each,
// goes out with its length turned whether or not the packet runs past its
// causes' span, and the DATA chunk behind it keeps its own header and data.
TEST_F(PacketBuildTest, ShortChunkConvertsOnlyItsOwnFields)
{
    const u8 cause[8] = {0, 1, 0, 8, 1, 2, 3, 4};
    for (const u32 n : {16u, 64u}) { // the packet ending inside, and past, the causes' span
        SCOPED_TRACE(n);
        DorvClearProtocolInfo(node_);
        DorvAddProtocol(node_, DORV_HDR_SCTP);
        _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, 0, 0);
        parameters.GenerateRandomPacketSize = 1;
        std::vector<u8> data(n);
        for (u32 i = 0; i < n; i++)
            data[i] = static_cast<u8>(i + 1);
        DorvAddSctpChunk(node_, &parameters, 0, 6, cause, sizeof(cause));
        DorvAddSctpChunk(node_, &parameters, 7, 0, data.data(), n);
        DorvAddProtocol(node_, DORV_HDR_IPV4);
        DorvAddProtocol(node_, DORV_HDR_ETHII);
        const Frame frame = BuildStack(0);
        ASSERT_EQ(frame.size(), 46u + 12 + 16 + n);
        EXPECT_EQ(frame[46], 6);
        EXPECT_EQ(Be16(&frame[48]), 12u);
        EXPECT_EQ(Frame(frame.begin() + 58, frame.begin() + 62), Frame({0, 7, 0, static_cast<u8>(16 + n)}));
        EXPECT_EQ(Be32(&frame[62]), 0u) << "TSN";
        EXPECT_EQ(Frame(frame.begin() + 74, frame.end()), data);
        EXPECT_EQ(_DorvGetSctpHdrLenWithChunksFromPacket(frame.data(), static_cast<u32>(frame.size()), 34),
                  12 + 12 + 16 + n);
    }
}

// An SCTP header with a 16-byte chunk under the stacks of the table, built
// into a buffer full of 0xA5. The CRC is checked over the bytes as they go
// on the wire and a UDP checksum over them too: a header left in the wrong
// byte order after the CRC, or turned twice for a UDP sum outside it, shows
// in both. A refused build leaves the chunks' span cleared, as the bytes in
// front of it.
TEST_F(PacketBuildTest, SctpStacksOnTheWireAndRefused)
{
    struct Case {
        const char *name;
        std::vector<u32> above; // innermost first
        bool skip_validation;
        bool built;
    };
    const Case cases[] = {
        {"over IPv4", {DORV_HDR_IPV4, DORV_HDR_ETHII}, false, true},
        {"over IPv4 in a VLAN", {DORV_HDR_IPV4, DORV_HDR_VLAN_ETHII}, false, true},
        {"over UDP", {DORV_HDR_UDP, DORV_HDR_IPV4, DORV_HDR_ETHII}, true, true},
        {"over Ethernet II alone", {DORV_HDR_ETHII}, false, false},
    };
    const u8 data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DorvClearProtocolInfo(node_);
        DorvAddProtocol(node_, DORV_HDR_SCTP);
        _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, 0, 0);
        parameters.GenerateRandomPacketSize = 1;
        DorvAddSctpChunk(node_, &parameters, 7, 0, data, sizeof data);
        u32 at = 0;
        for (u32 kind : c.above)
            at += DorvAddProtocol(node_, kind)->HeaderLength;
        auto *info = static_cast<_DORV_PACKET_INFO *>(node_->PacketInfo);
        info->SkipValidation = c.skip_validation ? 1 : 0;
        Frame frame(DORV_PACKET_BUFFER_BYTES, 0xA5);
        _DORV_TXRX_PARAMETERS build = Parameters(DORV_HDR_CUSTOM, 0, 0);
        const u32 length = DorvBuildProtocolPacket(node_, &build, nullptr, 0, frame.data());
        info->SkipValidation = 0;
        const u32 end = at + 12 + 32;
        if (!c.built) {
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(Frame(frame.begin() + at, frame.begin() + end), Frame(end - at, 0));
            continue;
        }
        ASSERT_EQ(length, end);
        frame.resize(length);
        EXPECT_EQ(Frame(frame.begin() + at + 28, frame.begin() + end), Frame(data, data + 16));
        EXPECT_EQ(Be16(&frame[at + 12 + 2]), 32u);
        Frame zeroed = frame;
        std::fill(zeroed.begin() + at + 8, zeroed.begin() + at + 12, 0);
        const u32 crc = __builtin_bswap32(_DorvSctpCrc32Calculate(zeroed.data() + at, end - at));
        EXPECT_EQ(frame[at + 8], crc & 0xFF);
        EXPECT_EQ(frame[at + 11], crc >> 24);
        if (c.above[0] == DORV_HDR_UDP) {
            // Pseudo-header and segment sum to all ones with the checksum in.
            const u32 udp = at - 8;
            u32 sum = 17u + (end - udp); // protocol and UDP length
            for (u32 i = udp - 8; i < udp; i += 2)
                sum += Be16(&frame[i]);
            for (u32 i = udp; i < end; i += 2)
                sum += Be16(&frame[i]);
            while (sum >> 16)
                sum = (sum & 0xFFFF) + (sum >> 16);
            EXPECT_EQ(sum, 0xFFFFu);
        }
    }
}

// Ethernet II over IPv4 over TCP, UDP or SCTP is built in one pass; with the
// writers' checks skipped the same entries go through the general build.
// Both leave the same buffer (every byte of it), the same record (entries,
// sequence number, counter) from the same draws and hand the same packet
// context on, whatever the checksum settings, the payload and its length.
TEST_F(PacketBuildTest, OnePassStacksEqualTheGeneralBuild)
{
    static ZEL_PACKET_CONTEXT handed;
    ZEL_SET_SLOT(FunctionsOf(node_), UpdatePacketContextInfo, [](ADAPTER_HANDLE, void *context) {
        std::memcpy(&handed, context, sizeof(handed));
        return ZEL_SUCCESS;
    });
    using Tweak = std::function<void(_DORV_PACKET_INFO &)>;
    const Tweak none = [](_DORV_PACKET_INFO &) {};
    struct Case {
        const char *name;
        u32 kind, pattern, size;
        Tweak tweak;
        bool random_size = false;
    };
    const Case cases[] = {
        {"tcp random", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM, 1514, none},
        {"tcp odd payload", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_SEQUENTIAL, 61, none},
        {"tcp headers only", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM, 54, none},
        {"tcp pseudo-header with length", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM, 777,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[0].Tcp.ChecksumMode = 1; }},
        {"tcp pseudo-header alone", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM, 777,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[0].Tcp.ChecksumMode = 2; }},
        {"tcp advancing sequence", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM_TOO, 1000,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[0].Tcp.AdvanceSequence = 1; }},
        {"tcp no ip checksum", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_FF, 300,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[1].IpV4.ComputeChecksum = 0; }},
        {"tcp appended crc", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM, 1514,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[2].Layer2.AppendCrc = 1; }},
        {"tcp random size", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_RANDOM, 0, none, true},
        {"tcp user pattern without data", DORV_HDR_ETHII_IPV4_TCP, DORV_DATA_USER, 200, none},
        {"udp random", DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_RANDOM, 1514, none},
        {"udp odd random", DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_RANDOM, 999, none},
        {"udp pseudo-header only", DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_RANDOM, 1514,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[0].Udp.ComputeChecksum = 0; }},
        {"udp minimum", DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_SEQUENTIAL, 42, none},
        {"udp jumbo", DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_RANDOM, 9018, none},
        {"sctp random", DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM, 1514, none},
        {"sctp short", DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_SEQUENTIAL, 65, none},
        {"sctp appended crc", DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM, 1514,
         [](_DORV_PACKET_INFO &i) { i.ProtocolInfo[2].Layer2.AppendCrc = 1; }},
    };
    auto record = [&] {
        const u8 *at = reinterpret_cast<const u8 *>(Info());
        return std::vector<u8>(at, at + sizeof(_DORV_PACKET_INFO));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _DORV_TXRX_PARAMETERS parameters = Parameters(c.kind, c.pattern, c.size);
        parameters.GenerateRandomPacketSize = c.random_size ? 1 : 0;
        _DorvAddCompoundHeader(node_, &parameters, dorv::pkt::kBroadcast);
        c.tweak(*Info());
        const std::vector<u8> before = record();
        auto build = [&](u8 skip) {
            std::memcpy(Info(), before.data(), before.size());
            Info()->SkipValidation = skip;
            DorvSeedRandomGenerator(7);
            Frame buffer(DORV_PACKET_BUFFER_BYTES, 0xA5);
            std::memset(&handed, 0xEE, sizeof(handed));
            const u16 length = DorvBuildProtocolPacket(node_, &parameters, nullptr, 0, buffer.data());
            Info()->SkipValidation = 0;
            return std::make_pair(length, buffer);
        };
        const auto [one_pass, one_pass_buffer] = build(0);
        const std::vector<u8> one_pass_record = record();
        const ZEL_PACKET_CONTEXT one_pass_context = handed;
        const auto [general, general_buffer] = build(1);
        EXPECT_NE(one_pass, 0u);
        EXPECT_EQ(one_pass, general);
        EXPECT_TRUE(one_pass_buffer == general_buffer);
        EXPECT_TRUE(one_pass_record == record());
        EXPECT_EQ(std::memcmp(&one_pass_context, &handed, sizeof(handed)), 0);
    }
}

// The one-call build lays the random payload of an SCTP stack's DATA chunk
// straight into the packet (or, where the one-pass build does not take the
// stack, into the chunk area before the general build reads it); the stack
// added apart and built from the record lays it into the area first. From
// the same draws both give the same frame and leave the same record.
TEST_F(PacketBuildTest, SctpPayloadLaidInThePacketEqualsTheChunkAreaRoute)
{
    struct Case {
        u32 kind, pattern, size;
        u8 skip_validation;
        u8 random_size;
    };
    const Case cases[] = {
        {DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM, 1514, 0, 0},
        {DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM_TOO, 63, 0, 0},
        {DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM, 9018, 0, 0},
        {DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM, 0, 0, 1},
        {DORV_HDR_ETHII_IPV4_SCTP, DORV_DATA_RANDOM, 1514, 1, 0},
        {DORV_HDR_SCTP, DORV_DATA_RANDOM, 777, 0, 0},
        {DORV_HDR_SCTP, DORV_DATA_SEQUENTIAL, 777, 0, 0},
    };
    auto record = [&] {
        const u8 *at = reinterpret_cast<const u8 *>(Info());
        return std::vector<u8>(at, at + sizeof(_DORV_PACKET_INFO));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.pattern << " " << c.size << " "
                                        << int(c.skip_validation) << int(c.random_size));
        _DORV_TXRX_PARAMETERS parameters = Parameters(c.kind, c.pattern, c.size);
        parameters.GenerateRandomPacketSize = c.random_size;
        Info()->SkipValidation = c.skip_validation;
        DorvSeedRandomGenerator(11);
        Frame direct(DORV_PACKET_BUFFER_BYTES, 0x5A);
        const u32 direct_length = DorvBuildPacket(node_, &parameters, nullptr, 0, nullptr, direct.data());
        const std::vector<u8> direct_record = record();
        DorvSeedRandomGenerator(11);
        Frame through_area(DORV_PACKET_BUFFER_BYTES, 0x5A);
        _DorvAddCompoundHeader(node_, &parameters, dorv::pkt::kBroadcast);
        const u32 area_length = DorvBuildProtocolPacket(node_, &parameters, nullptr, 0, through_area.data());
        const std::vector<u8> area_record = record();
        Info()->SkipValidation = 0;
        EXPECT_NE(direct_length, 0u);
        EXPECT_EQ(direct_length, area_length);
        EXPECT_TRUE(direct == through_area);
        // The counter moved on once more between the two.
        std::vector<u8> expected = direct_record;
        reinterpret_cast<_DORV_PACKET_INFO *>(expected.data())->PacketCounter++;
        EXPECT_TRUE(expected == area_record);
    }
}

// The public one-call build sends to broadcast without a destination and
// builds what the library's own one-call build builds.
TEST_F(PacketBuildTest, PublicSimpleBuildDefaultsToBroadcast)
{
    const u8 destination[6] = {0x00, 0x1B, 0x21, 0x33, 0x44, 0x55};
    for (const u8 *to : {static_cast<const u8 *>(nullptr), destination}) {
        SCOPED_TRACE(to ? "given destination" : "no destination");
        Frame through_public(DORV_PACKET_BUFFER_BYTES), through_library(DORV_PACKET_BUFFER_BYTES);
        const u32 public_length = DorvBuildSimplePacket(node_, to, 1, DORV_DATA_SEQUENTIAL, 1008, nullptr, 0,
                                                        through_public.data());
        const u32 library_length = _DorvBuildSimplePacket(node_, to ? to : dorv::pkt::kBroadcast, 1,
                                                          DORV_DATA_SEQUENTIAL, 1008, nullptr, 0,
                                                          through_library.data());
        EXPECT_EQ(public_length, 1008u);
        EXPECT_EQ(public_length, library_length);
        EXPECT_TRUE(std::equal(through_public.begin(), through_public.begin() + 6, to ? to : dorv::pkt::kBroadcast));
        EXPECT_TRUE(std::equal(through_public.begin() + 12, through_public.begin() + public_length,
                               through_library.begin() + 12));
    }
    Frame buffer(DORV_PACKET_BUFFER_BYTES);
    EXPECT_EQ(DorvBuildSimplePacket(nullptr, nullptr, 2, 0, 60, nullptr, 0, buffer.data()), 0u);
    EXPECT_EQ(DorvBuildSimplePacket(node_, nullptr, 2, 0, 60, nullptr, 0, nullptr), 0u);
}

TEST_F(PacketBuildTest, PacketContextReachesTheAccessLayer)
{
    u32 calls = 0;
    static ZEL_PACKET_CONTEXT last;
    static u32 *counter;
    counter = &calls;
    ZEL_SET_SLOT(FunctionsOf(node_), UpdatePacketContextInfo, [](ADAPTER_HANDLE, void *context) {
        std::memcpy(&last, context, sizeof(last));
        ++*counter;
        return ZEL_SUCCESS;
    });
    const u32 counter_before = Info()->PacketCounter;
    ASSERT_EQ(Build(DORV_HDR_ETHII_IPV4_TCP, 0, 100).size(), 100u);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(Info()->PacketCounter, counter_before + 1);
    EXPECT_EQ(last.Flags, 0x0052);
    EXPECT_EQ(last.Layer2Length, 14);
    EXPECT_EQ(last.Layer3Length, 20);
    EXPECT_EQ(last.IpV4, 1);
    EXPECT_EQ(last.Layer4Length, 20);
    EXPECT_EQ(last.Layer4Type, 1);
    EXPECT_EQ(last.TcpHeaderOffset, 34);
    EXPECT_EQ(last.TcpChecksumOffset, 50);
    EXPECT_EQ(last.PayloadLength, 46);
    EXPECT_EQ(last.ContextConstant, 10);
    EXPECT_EQ(last.FirstIpV4Length, 20);
    // A failed build still reports, with length 0.
    ASSERT_TRUE(Build(DORV_HDR_8023_LLC, 0, 100).empty());
    EXPECT_EQ(calls, 1u); // kind 30 adds no entry: nothing reaches the stack build
    // 38 data bytes padded to 40 behind the DATA chunk.
    EXPECT_EQ(Build(DORV_HDR_ETHII_IPV4_SCTP, 0, 100).size(), 102u);
    EXPECT_EQ(last.Flags, 0x0072);
    EXPECT_EQ(last.Layer4Type, 2);
}

TEST_F(PacketBuildTest, BadInputIsRefused)
{
    ZelEnableDebugPrint(0x20);
    for (u32 kind : {30u, 44u, 99u}) {
        EXPECT_TRUE(Build(kind, 0, 100).empty()) << kind;
    }
    EXPECT_NE(DebugText().find("No headers added, packet cannot be built"), std::string::npos);

    DorvClearProtocolInfo(node_);
    for (int i = 0; i < 8; i++)
        ASSERT_NE(DorvAddProtocol(node_, DORV_HDR_IPV4), nullptr);
    EXPECT_EQ(DorvAddProtocol(node_, DORV_HDR_IPV4), nullptr);

    // An entry kind without a length rule.
    DorvClearProtocolInfo(node_);
    DorvAddProtocol(node_, DORV_HDR_IPV4);
    DorvAddProtocol(node_, DORV_HDR_ETHII);
    Info()->ProtocolInfo[0].HeaderType = DORV_HDR_ICMPV4;
    u32 length = 99;
    EXPECT_EQ(_DorvUpdateAllHeaderLengths(node_, &length), DORV_HEADER_TYPE_INVALID);
    EXPECT_TRUE(BuildStack(100).empty());

    // User data above the buffer is taken as 16,384 bytes, not wrapped.
    std::vector<u8> data(70000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<u8>(i % 251);
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_NONE, DORV_DATA_USER, DORV_PACKET_BUFFER_BYTES);
    const Frame frame = Build(parameters, data);
    ASSERT_EQ(frame.size(), DORV_PACKET_BUFFER_BYTES);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), data.begin()));

    Frame buffer(DORV_PACKET_BUFFER_BYTES);
    EXPECT_EQ(DorvBuildPacket(nullptr, &parameters, nullptr, 0, nullptr, buffer.data()), 0u);
    EXPECT_EQ(DorvBuildPacket(node_, nullptr, nullptr, 0, nullptr, buffer.data()), 0u);
    EXPECT_EQ(DorvBuildPacket(node_, &parameters, nullptr, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(_DorvBuildSimplePacket(nullptr, nullptr, 2, 0, 60, nullptr, 0, buffer.data()), 0u);

    const std::pair<const char *, u32> addresses[] = {
        {"10.0.0.1", 0x0A000001}, {"10.256.0.1", 0},     {"192.168", 0xC0A80000}, {"1.2.3.4.5", 0x01020304},
        {"-1.0.0.0", 0},          {"a.b.c.d", 0},        {"", 0},
    };
    for (const auto &[text, value] : addresses)
        EXPECT_EQ(DorvAddIpV4Address(text), value) << text;
    EXPECT_EQ(DorvAddIpV4Address(nullptr), 0u);
}

// The node's packet record is made when the node opens; when that
// allocation is refused the record is missing, not half made, and every
// builder that needs it (layered stacks, FCoE, the offload and IPsec frames) builds
// nothing rather than a frame without its headers. Plain frames need no
// record and still build.
TEST_F(PacketBuildTest, WithoutThePacketRecordNothingLayeredIsBuilt)
{
    {
        zkt::sim::HeapShortage shortage(sizeof(_DORV_PACKET_INFO));
        EXPECT_EQ(_DorvInitializePacketInfo(node_), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    ASSERT_EQ(node_->PacketInfo, nullptr);
    for (u32 kind : {u32(DORV_HDR_ETHII_IPV4_TCP), u32(DORV_HDR_ETHII_IPV6_TCP), u32(DORV_HDR_SNAP_IPV4_UDP),
                     u32(DORV_HDR_FCOE_LONG), u32(DORV_HDR_FCOE_SHORT)})
        EXPECT_TRUE(Build(kind, 0, 200).empty()) << kind;
    EXPECT_EQ(DorvAddProtocol(node_, DORV_HDR_IPV4), nullptr);
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_ETHII_IPV4_TCP, 0, 200);
    Frame buffer(DORV_PACKET_BUFFER_BYTES);
    EXPECT_EQ(_DorvBuildPacketForOffload(node_, &parameters, nullptr, 0, nullptr, buffer.data()), 0u);
    EXPECT_EQ(_DorvBuildIpSecPacket(node_, &parameters, nullptr, 0, nullptr, DORV_HDR_TCP, buffer.data()), 0u);
    EXPECT_EQ(Build(DORV_HDR_NONE, DORV_DATA_FF, 30), Frame(30, 0xFF));
    ASSERT_EQ(_DorvInitializePacketInfo(node_), ZEL_SUCCESS);
    EXPECT_EQ(Build(DORV_HDR_ETHII_IPV4_TCP, 0, 100).size(), 100u);
}

TEST_F(PacketBuildTest, OneCallBuilderAndCommandFrames)
{
    Frame buffer(DORV_PACKET_BUFFER_BYTES);
    EXPECT_EQ(_DorvBuildSimplePacket(node_, nullptr, DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_AA, 80, nullptr, 0,
                                     buffer.data()),
              80u);
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[79], 0xAA);

    Frame command(64);
    std::memcpy(&command[14], "DORV COMMAND", 12);
    const u32 code = 0x01020304;
    std::memcpy(&command[26], &code, 4);
    EXPECT_EQ(_DorvIdentifyCommandPacket(command.data()), code);
    command[20] = 'X';
    EXPECT_EQ(_DorvIdentifyCommandPacket(command.data()), 0u);

    ZelEnableDebugPrint(0x20);
    const u8 bytes[18] = {0xAB};
    _DorvDebugPrintPacket(bytes, 18);
    EXPECT_NE(DebugText().find("PacketLength = 18"), std::string::npos);
    EXPECT_NE(DebugText().find("AB 00 "), std::string::npos);
}

// Every network-order parser on every prefix of real and hostile frames
// answers inside the length it is given (the sanitizer sees any read past).
TEST_F(PacketBuildTest, ParsersStayInsideTruncatedAndHostileFrames)
{
    std::vector<Frame> frames = {Build(DORV_HDR_ETHII_IPV6_TCP, 0, 120), Build(DORV_HDR_SCTP, 0, 100),
                                 Build(DORV_HDR_SNAP_IPV4_UDP, 0, 90), Build(DORV_HDR_VLAN_ETHII, 0, 64)};
    // SCTP with a chunk of length 0 after a good one.
    Frame sctp = frames[1];
    sctp[46 + 2] = 0;
    sctp[46 + 3] = 16;
    sctp[62 + 2] = sctp[62 + 3] = 0;
    frames.push_back(sctp);
    // IPv4 inside IPv4, twenty deep.
    Frame nested(14 + 20 * 20 + 8, 0);
    nested[12] = 0x08;
    for (int i = 0; i < 20; i++) {
        nested[14 + 20 * i] = 0x45;
        nested[14 + 20 * i + 9] = 4;
    }
    frames.push_back(nested);
    // IPv6 whose hop-by-hop headers point at themselves up to the end.
    Frame hops(14 + 40 + 64, 0);
    hops[12] = 0x86;
    hops[13] = 0xDD;
    hops[14] = 0x60;
    frames.push_back(hops);
    // UDP to port 2049 with a READ response that claims a huge verifier.
    Frame nfs = Build(DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_00, 120);
    nfs[36] = 0x08;
    nfs[37] = 0x01;
    nfs[42 + 7] = 1;
    nfs[42 + 16] = 0x7F;
    frames.push_back(nfs);
    // A WRITE request whose credential length wraps the bounds sum past 2^32
    // (a fuzzed frame once sent the reader 4 GB beyond the packet).
    Frame write = Build(DORV_HDR_ETHII_IPV4_UDP, DORV_DATA_00, 120);
    write[36] = 0x08;
    write[37] = 0x01;
    write[42 + 7] = 2;
    for (int i = 0; i < 4; i++)
        write[42 + 28 + i] = i < 3 ? 0xFF : 0xF0;
    frames.push_back(write);
    u32 write_kind = 99;
    EXPECT_EQ(_DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(write.data(), static_cast<u32>(write.size()), 42,
                                                           DORV_HDR_UDP, &write_kind),
              42);
    EXPECT_EQ(write_kind, 0u);
    // The same with a READ result length that wraps the end past 2^32.
    Frame read = nfs;
    for (int i = 0; i < 4; i++)
        read[42 + 16 + i] = 0xFF;
    EXPECT_EQ(_DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(read.data(), static_cast<u32>(read.size()), 42,
                                                           DORV_HDR_UDP, &write_kind),
              42);

    for (const Frame &whole : frames) {
        for (size_t cut = 0; cut <= whole.size(); cut++) {
            std::vector<u8> frame(whole.begin(), whole.begin() + cut);
            frame.shrink_to_fit();
            const u8 *p = frame.empty() ? nullptr : frame.data();
            const u32 length = static_cast<u32>(cut);
            u32 kind = 0, l4 = 0, ip = 0, l2 = 0, protocol = 0;
            u64 chain = 0;
            u16 l3 = 0, l4_offset = 0, l3_length = 0;
            EXPECT_LE(_DorvFindDataOffsetInNwByteOrderedPacket(p, length, &chain), std::max<u32>(length, 0));
            _DorvGetL3HeaderOffsetInNwByteOrderedPacket(p, length, &kind);
            _DorvGetL2HeaderOffsetInNwByteOrderedPacket(p, length, &kind);
            _DorvIsLayer3HeaderPresentInNwByteOrderedPacket(p, length, &l3, &protocol, &l4_offset, &l3_length, &l2,
                                                            &ip);
            _DorvGetL4HeaderOffsetIpV4InNwByteOrderedPacket(p, length, &l4, &chain);
            _DorvGetL4HeaderOffsetIpV6InNwByteOrderedPacket(p, length, &l4, &chain);
            _DorvFindLayer3Version(p, length, 0);
            if (length > 46) {
                EXPECT_LE(_DorvGetSctpHdrLenWithChunksFromPacket(p, length, 34), length - 34);
            }
            _DorvGetIpv6HdrLengthWithExtensionsFromPacket(p, length, 14, &protocol);
            _DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(p, length, 42, DORV_HDR_UDP, &kind);
        }
    }
    // The zero-length chunk ends the walk after the good one.
    EXPECT_EQ(_DorvGetSctpHdrLenWithChunksFromPacket(sctp.data(), static_cast<u32>(sctp.size()), 34), 28);
}

TEST_F(PacketBuildTest, HostOrderOffsets)
{
    // An IPv4 header with protocol 1 ends the layer-4 walk at its end.
    Frame frame(100, 0);
    dorv::pkt::Put16(&frame[12], 0x0800);
    dorv::pkt::Put16(&frame[14], 0x4600);
    dorv::pkt::Put16(&frame[14 + 8], 0xFF01);
    u32 kind = 99;
    EXPECT_EQ(_DorvGetLayer4HeaderOffsetIpV4(node_, frame.data(), &kind), 38);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(_DorvFindLayer3Version(frame.data(), 100, 1), 4u);
    EXPECT_EQ(_DorvFindInnerFrameOffset(frame.data()), 0);
    // Behind a VLAN tag, SNAP and PTP.
    const std::pair<std::pair<u16, u16>, u16> cases[] = {
        {{0x8100, 0x0800}, 18}, {{0x8100, 0x88F7}, 52}, {{0x8100, 0x8906}, 64}, {{0x88F7, 0}, 48}, {{40, 0}, 14}};
    for (const auto &[types, offset] : cases) {
        Frame host(100, 0);
        dorv::pkt::Put16(&host[12], types.first);
        dorv::pkt::Put16(&host[16], types.second);
        EXPECT_EQ(_DorvGetLayer3HeaderOffset(host.data()), offset) << std::hex << types.first << " " << types.second;
    }
    // An echo request without data: the complement of its type word.
    Frame echo(100, 0);
    dorv::pkt::Put16(&echo[12], 0x0800);
    dorv::pkt::Put16(&echo[14], 0x4500);
    dorv::pkt::Put16(&echo[14 + 2], 28);
    dorv::pkt::Put16(&echo[14 + 8], 0xFF01);
    echo[34] = 8;
    u16 position = 0;
    EXPECT_EQ(_DorvGetIcmpV4Checksum(echo.data(), &position), 0xF7FF);
    EXPECT_EQ(position, 36);
    // A built packet turned back to host order gives the checksums it carries.
    struct Built {
        u32 kind;
        u32 size;
        u16 at;
        bool tcp;
    };
    for (const Built &b : {Built{DORV_HDR_ETHII_IPV4_TCP, 301, 50, true}, Built{DORV_HDR_ETHII_IPV6_UDP, 120, 60, false},
                           Built{DORV_HDR_SNAP_IPV4_UDP, 99, 48, false}}) {
        Frame built = Build(b.kind, DORV_DATA_RANDOM, b.size);
        ASSERT_EQ(built.size(), b.size);
        const u32 sent = Be16(&built[b.at]);
        ASSERT_EQ(_DorvReorderPacketInHostByteOrder(node_, 3, built.data()), ZEL_SUCCESS);
        dorv::pkt::Put16(&built[b.at], 0);
        u16 at = 0;
        EXPECT_EQ(b.tcp ? _DorvGetTcpChecksum(node_, built.data(), &at, 0, b.size)
                        : _DorvGetUdpChecksum(node_, built.data(), &at, b.size, 0),
                  sent)
            << b.kind;
        EXPECT_EQ(at, b.at) << b.kind;
    }
    // GRE and VXLAN inner frames.
    Frame gre(100, 0);
    dorv::pkt::Put16(&gre[12], 0x0800);
    dorv::pkt::Put16(&gre[14], 0x4500);
    dorv::pkt::Put16(&gre[14 + 8], 0xFF2F);
    EXPECT_EQ(_DorvFindInnerFrameOffset(gre.data()), 42);
    dorv::pkt::Put16(&gre[14 + 8], 0xFF11);
    gre[34 + 8] = 0x08;
    EXPECT_EQ(_DorvFindInnerFrameOffset(gre.data()), 50);
}

TEST_F(PacketBuildTest, RingOfPacketsOnTheGigabitPort)
{
    ASSERT_EQ(ZelStartAdapter(node_->AdapterHandle), ZEL_SUCCESS);
    ASSERT_EQ(ZelAllocateTransmitResources(node_->AdapterHandle, 16, 0), ZEL_SUCCESS);
    // The started port keeps its packet buffer's transmit share (16 KB of
    // 64 KB at reset), so packets up to its generation's 9216 bytes load.
    u32 largest = 0;
    ASSERT_EQ(ZelGetMaxPacketSize(node_->AdapterHandle, &largest), ZEL_SUCCESS);
    EXPECT_EQ(largest, 9216u);
    u32 amount = 0;
    ASSERT_EQ(ZelGetTxResourceAllocationAmount(node_->AdapterHandle, &amount), ZEL_SUCCESS);
    ASSERT_GT(amount, 0u);
    static std::vector<u32> positions;
    static std::vector<u32> lengths;
    static ZEL_SLOT_FUNCTION original;
    positions.clear();
    lengths.clear();
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node_);
    original = table->Slot[ZEL_SLOT_LoadPackets];
    ASSERT_NE(original, nullptr);
    ZEL_SET_SLOT(table, LoadPackets,
                 [](ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size, u32 *count) {
                     positions.push_back(*count);
                     lengths.push_back(size);
                     using Load = STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *, u32, u32, u32 *);
                     return reinterpret_cast<Load>(original)(handle, queue, packets, total, size, count);
                 });
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_DIAGNOSTIC, DORV_DATA_SEQUENTIAL, 128);
    const u8 destination[6] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC};
    const u32 counter = Info()->PacketCounter;
    ZelEnableDebugPrint(0x18);
    ASSERT_EQ(_DorvBuildAndLoadPacketsRing(node_, &parameters, destination), ZEL_SUCCESS);
    EXPECT_EQ(DebugText().find("Loading ring of packets failed"), std::string::npos);
    std::vector<u32> expected = {0xFFFFFFFFu};
    for (u32 i = amount; i >= 1; i--)
        expected.push_back(i);
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(lengths, std::vector<u32>(amount + 1, 128));
    EXPECT_EQ(Info()->PacketCounter, counter + amount + 1);
    // A refused load is reported and the ring goes on.
    ZEL_SET_SLOT(table, LoadPackets, [](ADAPTER_HANDLE, u32, void *, u32, u32, u32 *count) {
        positions.push_back(*count);
        return ZEL_NOT_IMPLEMENTED;
    });
    positions.clear();
    ASSERT_EQ(_DorvBuildAndLoadPacketsRing(node_, &parameters, destination), ZEL_SUCCESS);
    EXPECT_EQ(positions, expected);
    EXPECT_NE(DebugText().find("Loading ring of packets failed with ZEL status: "), std::string::npos);
    EXPECT_EQ(_DorvBuildAndLoadPacketsRing(node_, &parameters, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvBuildAndLoadPacketsRing(node_, nullptr, destination), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
