// Offload test packets: the stacks the offload mode asks for, software
// segmentation read back by tshark, IPsec packets under the adapter's
// current association with their ESP trailer, CTS layer-3 trailers,
// flow-director and 5-tuple packets, and custom TCP/IP packets.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "packet_test_support.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

using dorv::pkt::Get32;
using dorv::pkt::Put32;

class PacketOffloadTest : public PacketFixture {
protected:
    ADAPTER_STRUCTURE &Adapter() { return *_ZelHandleToStructurePtr(node_->AdapterHandle); }
    void SetMode(u32 mode) { Adapter().OffloadMode = mode; }

    // A table this test hands the adapter's record: the caller's, so the
    // test frees it (the access layer frees only the tables it allocated).
    void *CallerTable(u32 bytes)
    {
        void *table = ZelAllocateMemory(bytes);
        callerTables_.emplace_back(table);
        return table;
    }
    struct FreeTable {
        void operator()(void *table) const { ZelFreeMemory(table); }
    };
    std::vector<std::unique_ptr<void, FreeTable>> callerTables_;

    // An association table of `count` records, record 0 current.
    u8 *Associations(u32 count)
    {
        auto *table = static_cast<u8 *>(CallerTable(count * ZEL_IPSEC_SA_BYTES));
        std::memset(table, 0, count * ZEL_IPSEC_SA_BYTES);
        Adapter().IpSec.SecurityAssociations = table;
        Adapter().Offload.IpSecCapacity = count;
        return table;
    }
    static std::string Expert(const std::vector<Frame> &frames)
    {
        ScratchDir scratch;
        const std::string capture = scratch.file("frames.pcap");
        const std::string report = scratch.file("expert.txt");
        WritePcap(capture, frames);
        EXPECT_EQ(RunPacketTool({"tshark-expert", capture, report}), 0) << "tshark must be installed";
        return ReadText(report);
    }
};

// Kind 6 for segmentation offload: ports 1025 -> 23, the pseudo-header sum
// without the length in the checksum field, source 192.68.0.1 with DF, and
// the frame addressed back to the adapter.
TEST_F(PacketOffloadTest, SegmentationOffloadValuesOfAPlainTcpPacket)
{
    SetMode(0x20000);
    _DORV_TXRX_PARAMETERS parameters = Parameters(6, DORV_DATA_SEQUENTIAL, 200);
    Frame frame(DORV_PACKET_BUFFER_BYTES);
    const u16 length = _DorvBuildPacketForOffload(node_, &parameters, nullptr, 0, nullptr, frame.data());
    ASSERT_EQ(length, 200u);
    EXPECT_EQ(Be16(&frame[34]), 1025u);
    EXPECT_EQ(Be16(&frame[36]), 23u);
    EXPECT_EQ(Be16(&frame[20]), 0x4000u) << "DF";
    EXPECT_EQ(Be32(&frame[26]), 0xC0440001u);
    EXPECT_EQ(Be32(&frame[30]), 0xC0440002u);
    const u32 pseudo = (0xC044u + 0x0001u + 0xC044u + 0x0002u + 6u) % 0xFFFFu;
    EXPECT_EQ(Be16(&frame[50]), pseudo) << "sum without the length";
    EXPECT_EQ(Frame(frame.begin(), frame.begin() + 6), Frame(frame.begin() + 6, frame.begin() + 12));
    EXPECT_EQ(frame[47] & 0x10, 0x10) << "ACK";
    EXPECT_EQ(parameters.PacketFormat, DORV_FORMAT_WORD(6, DORV_DATA_SEQUENTIAL)) << "the format word comes back";

    // Kinds outside the offload groups are built as always.
    _DORV_TXRX_PARAMETERS plain = Parameters(DORV_HDR_DIAGNOSTIC, DORV_DATA_SEQUENTIAL, 64);
    EXPECT_EQ(_DorvBuildPacketForOffload(node_, &plain, nullptr, 0, nullptr, frame.data()), 64u);
}

// A SNAP frame (kinds 7 and 9) goes to the address the caller gives, so a
// port that filters broadcasts out still gets it back; without one it goes
// to the broadcast address. The SNAP fields stay behind the addresses.
TEST_F(PacketOffloadTest, SnapFramesGoWhereTheCallerSendsThem)
{
    SetMode(0x5);
    const u8 peer[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const Frame broadcast(6, 0xFF);
    for (u32 kind : {7u, 9u}) {
        SCOPED_TRACE(kind);
        for (const u8 *destination : {peer, static_cast<const u8 *>(nullptr)}) {
            _DORV_TXRX_PARAMETERS parameters = Parameters(kind, DORV_DATA_SEQUENTIAL, 200);
            Frame frame(DORV_PACKET_BUFFER_BYTES);
            ASSERT_EQ(_DorvBuildPacketForOffload(node_, &parameters, destination, 0, nullptr, frame.data()), 200u);
            const Frame to(frame.begin(), frame.begin() + 6);
            EXPECT_EQ(to, destination ? Frame(peer, peer + 6) : broadcast);
            const u8 *own = node_->PermanentNetAddress;
            EXPECT_EQ(Frame(frame.begin() + 6, frame.begin() + 12), Frame(own, own + 6));
            EXPECT_EQ(Frame(frame.begin() + 14, frame.begin() + 17), Frame({0xAA, 0xAA, 0x03}));
        }
    }
}

// The copy the transmit-offload lock-step compares with: where the packet
// carries the pseudo-header sum for the adapter (TCP insertion), the copy
// carries the whole TCP checksum (tshark finds the copy's good and the built
// packet's bad) and nothing else changes; the stack keeps its checksum mode.
// A UDP packet whose checksum the adapter inserts goes out with the
// pseudo-header sum too: the copy carries the whole UDP checksum, and the
// stack keeps leaving it to the adapter.
TEST_F(PacketOffloadTest, ExpectedCopyOfATransmitOffloadPacket)
{
    struct Case {
        u32 kind, mode;
        u32 checksum_at; // the one checksum the copy fills in
    };
    const Case cases[] = {{6, 0x4, 50}, {8, 0x8, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        SetMode(c.mode);
        _DORV_TXRX_PARAMETERS parameters = Parameters(c.kind, DORV_DATA_RANDOM, 301);
        Frame built(DORV_PACKET_BUFFER_BYTES);
        const u16 length = _DorvBuildPacketForOffload(node_, &parameters, nullptr, 0, nullptr, built.data());
        ASSERT_EQ(length, 301u);
        Frame copy = built;
        ASSERT_EQ(_DorvPrepareTxOffloadExpectedPacket(node_, &parameters, copy.data(), length), ZEL_SUCCESS);
        for (u32 i = 0; i < DORV_PACKET_BUFFER_BYTES; i++) {
            const bool checksum = i == c.checksum_at || i == c.checksum_at + 1;
            if (!checksum) {
                ASSERT_EQ(copy[i], built[i]) << "byte " << i;
            }
        }
        EXPECT_NE(Be16(&copy[c.checksum_at]), Be16(&built[c.checksum_at]));
        if (c.kind == 8)
            EXPECT_EQ(Info()->ProtocolInfo[0].Udp.ComputeChecksum, 0u);
        else
            EXPECT_EQ(Info()->ProtocolInfo[0].Tcp.ChecksumMode, 1u);
        built.resize(length);
        copy.resize(length);
        const std::string expert = Expert({copy, built});
        EXPECT_NE(expert.find("Errors (1)"), std::string::npos) << "only the built packet's sum is not whole: " << expert;
    }
}

// A 9,000-byte TCP packet with MSS 1,460 becomes 7 segments whose
// checksums, lengths, identifications and sequence numbers read right.
TEST_F(PacketOffloadTest, SoftwareSegmentation)
{
    const Frame packet = Build(6, DORV_DATA_RANDOM, 9000);
    ASSERT_EQ(packet.size(), 9000u);
    Info()->ProtocolInfo[0].Tcp.MaximumSegmentSize = 1460;
    std::vector<u8> segments(18252);
    u32 lengths[32] = {};
    u32 count = 0;
    ASSERT_EQ(_DorvBuildPacketSegments(node_, packet.data(), 9000, segments.data(), lengths, &count), ZEL_SUCCESS);
    ASSERT_EQ(count, 7u);
    std::vector<Frame> frames;
    Frame payload;
    for (u32 i = 0; i < count; i++) {
        EXPECT_EQ(lengths[i], 54u + (i < 6 ? 1460u : 186u)) << i;
        const u8 *s = segments.data() + i * (54 + 1460);
        frames.emplace_back(s, s + lengths[i]);
        EXPECT_EQ(Be16(s + 16), lengths[i] - 14) << "IPv4 total length";
        EXPECT_EQ(Be16(s + 18), Be16(&packet[18]) + i) << "identification";
        EXPECT_EQ(Be32(s + 38), Be32(&packet[38]) + i * 1460) << "sequence number";
        payload.insert(payload.end(), s + 54, s + lengths[i]);
    }
    EXPECT_EQ(payload, Frame(packet.begin() + 54, packet.end())) << "the payload, cut in order";
    const std::string expert = Expert(frames);
    EXPECT_EQ(expert.find("Errors ("), std::string::npos) << expert;

    // Refused: an MSS of 0, segments that do not fit, other stacks.
    Info()->ProtocolInfo[0].Tcp.MaximumSegmentSize = 0;
    EXPECT_EQ(_DorvBuildPacketSegments(node_, packet.data(), 9000, segments.data(), lengths, &count), 1u);
    Info()->ProtocolInfo[0].Tcp.MaximumSegmentSize = 200; // 45 segments
    EXPECT_EQ(_DorvBuildPacketSegments(node_, packet.data(), 9000, segments.data(), lengths, &count), 1u);
    Build(8, DORV_DATA_RANDOM, 1000);
    EXPECT_EQ(_DorvBuildPacketSegments(node_, packet.data(), 1000, segments.data(), lengths, &count), 1u);
}

// IPsec packets follow the current association; an ESP association without
// IPsec offload gets the software trailer.
TEST_F(PacketOffloadTest, IpSecPacketsAndTheEspTrailer)
{
    Frame frame(DORV_PACKET_BUFFER_BYTES);
    _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_ESP, DORV_DATA_SEQUENTIAL, 101);
    EXPECT_EQ(Build(parameters).size(), 0u) << "no association, no packet";

    u8 *table = Associations(4);
    Put32(table + 36, 0x1234);      // SPI
    Put32(table + 32, 0x0A000002u); // destination
    Put32(table + 40, 1);           // ESP
    Put32(table + 44, 5000);        // TCP sequence number
    Put32(table + 48, 7);           // sequence number
    const Frame esp = Build(parameters);
    ASSERT_EQ(esp.size(), 101u + 21);
    EXPECT_EQ(Frame(esp.begin() + 101, esp.begin() + 106), Frame({0, 1, 2, 3, 6}));
    EXPECT_EQ(Frame(esp.begin() + 106, esp.end()), Frame(16, 0));
    EXPECT_EQ(Be16(&esp[16]), 101u + 21 - 14) << "the IPv4 total length covers the trailer";
    EXPECT_EQ(Be32(&esp[34]), 0x1234u);
    EXPECT_EQ(Be32(&esp[38]), 8u);
    EXPECT_EQ(Get32(table + 48), 8u) << "the association counts";
    EXPECT_EQ(Be32(&esp[30]), 0x0A000002u);
    // The header checksum was refreshed after the total length grew.
    u32 sum = 0;
    for (u32 i = 14; i < 34; i += 2)
        sum += Be16(&esp[i]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);

    // An AH association: no trailer; the built TCP sequence number is kept.
    Put32(table + 40, 0);
    const Frame ah = Build(DORV_HDR_AH, DORV_DATA_SEQUENTIAL, 150);
    ASSERT_EQ(ah.size(), 150u);
    EXPECT_EQ(ah[23], 51) << "IPv4 carries AH";
    EXPECT_EQ(Be32(&ah[34 + 4]), 0x1234u);
    EXPECT_EQ(Get32(table + 44), Be32(&ah[34 + 36 + 4]));
    // With IPsec offload the hardware adds the trailer.
    Put32(table + 40, 2);
    SetMode(0x2000);
    EXPECT_EQ(Build(DORV_HDR_ESP, DORV_DATA_SEQUENTIAL, 101).size(), 101u);
}

// CTS layer-3 kinds get their trailer and the packet context learns it.
TEST_F(PacketOffloadTest, CtsLayer3Trailer)
{
    static u32 words[2] = {0, (1u << 19) | 0x33};
    FunctionsOf(node_)->Slot[ZEL_SLOT_GetCtsSiaHeaderInfo] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
        +[](ADAPTER_HANDLE, u32 selector, void *first, void *second, void *shift, void *, void *) -> STATUS_CODE {
            *static_cast<u32 *>(first) = selector == 0x20000000u ? words[0] : 0;
            *static_cast<u32 *>(second) = selector == 0x20000000u ? words[1] : 0;
            *static_cast<u32 *>(shift) = 19; // the tag length's field starts at bit 19
            return ZEL_SUCCESS;
        });
    _DORV_TXRX_PARAMETERS parameters = Parameters(50, DORV_DATA_SEQUENTIAL, 90);
    parameters.MaxRandomPacketSize = 100;
    Frame frame(DORV_PACKET_BUFFER_BYTES);
    const u16 length = _DorvBuildPacketForOffload(node_, &parameters, nullptr, 0, nullptr, frame.data());
    // 69 bytes leave room for the trailer; (69 - 20) needs 3 padding bytes.
    ASSERT_EQ(length, 69u + 3 + 2 + 16);
    EXPECT_EQ(Frame(frame.begin() + 69, frame.begin() + 74), Frame({0x0F, 0x0F, 0x0F, 3, 0x33}));
    EXPECT_EQ(Be16(&frame[16]), length - 14u);
    ZEL_PACKET_CONTEXT context = {};
    ASSERT_EQ(_ZelGetPacketContextInfo(node_->AdapterHandle, &context), ZEL_SUCCESS);
    EXPECT_EQ(context.TrailerLength, 21);
    EXPECT_EQ(context.Layer3Length, 20 + 20);
}

// The 21 bytes of trailer room are taken off a request only when the headers
// still fit: cut below them, the payload length would go negative. Kind 20
// (TCP behind the CTS layer-3 header, more header bytes than kind 50 with
// UDP) keeps a 90-byte request whole where kind 50 is cut to 69.
TEST_F(PacketOffloadTest, TrailerRoomNeverCutsIntoTheHeaders)
{
    struct Case {
        u32 kind;
        u32 size;
        u32 length;
    };
    for (const Case &c : {Case{50, 90, 69}, Case{20, 90, 90}, Case{20, 120, 99}}) {
        SCOPED_TRACE(c.kind);
        _DORV_TXRX_PARAMETERS parameters = Parameters(c.kind, DORV_DATA_SEQUENTIAL, c.size);
        parameters.MaxRandomPacketSize = 100;
        EXPECT_EQ(Build(parameters).size(), c.length) << c.size;
    }
}

// Flow-director packets follow the filter the index picks, by generation
// mode; 0 filters means filter 0.
TEST_F(PacketOffloadTest, FlowDirectorAndTuplePackets)
{
    _DORV_TXRX_PARAMETERS parameters = Parameters(6, DORV_DATA_SEQUENTIAL, 200);
    EXPECT_EQ(_DorvSetFDPacket(node_, &parameters, 3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(parameters.PacketFormat, DORV_FORMAT_WORD(6, DORV_DATA_SEQUENTIAL)) << "no filter bit: nothing";

    SetMode(0x2000000);
    // The family's answer: two flow-director filters.
    FunctionsOf(node_)->Slot[ZEL_SLOT_GetFilterCount] =
        reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, u32 kind) -> u32 { return kind == 2 ? 2 : 0; });
    ZEL_FD_PARAMETERS &fd = Adapter().Offload.FlowDirector;
    auto *filters = static_cast<ZEL_FD_FILTER *>(CallerTable(2 * sizeof(ZEL_FD_FILTER)));
    std::memset(filters, 0, 2 * sizeof(ZEL_FD_FILTER));
    filters[0] = {1, {0x0A000001u}, {0x0A000002u}, 4000, 5000, 0x0800, 1, 0, 0, {}};
    filters[1] = {1, {0x0A000003u}, {0x0A000004u}, 4001, 5001, 0x0800, 0, 0, 0, {}};
    fd.Filters = filters;
    Adapter().Offload.FlowDirectorCapacity = 2;
    fd.GenerationMode = 0;
    fd.EnabledTypes = 0x1; // TCP only: filter 0 (UDP) gives way to filter 1
    ASSERT_EQ(_DorvSetFDPacket(node_, &parameters, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(DORV_FORMAT_HEADER(parameters.PacketFormat), 0x37u);
    const Frame frame = BuildStack(200);
    ASSERT_EQ(frame.size(), 200u);
    EXPECT_EQ(frame[23], 6);
    EXPECT_EQ(Be32(&frame[26]), 0x0A000003u);
    EXPECT_EQ(Be16(&frame[34]), 4001u);
    EXPECT_EQ(Frame(frame.begin(), frame.begin() + 6), Frame(node_->PermanentNetAddress, node_->PermanentNetAddress + 6));
    EXPECT_EQ(fd.CurrentFilter, 0);
    // Nothing enabled: nothing is built on an empty stack.
    fd.EnabledTypes = 0x4;
    DorvClearProtocolInfo(node_);
    parameters.PacketFormat = DORV_FORMAT_WORD(6, 0);
    _DorvSetFDPacket(node_, &parameters, 1, nullptr);
    EXPECT_EQ(parameters.PacketFormat, DORV_FORMAT_WORD(6, 0));
    // Fixed entries (mode 1): a disabled type moves to the next one.
    fd.GenerationMode = 1;
    fd.DefaultFilters[3] = filters[0]; // UDP, disabled
    fd.EnabledTypes = 0x4;             // SCTP only
    ASSERT_EQ(_DorvSetFDPacket(node_, &parameters, 3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Info()->ProtocolInfo[0].HeaderType, DORV_HDR_SCTP);
    EXPECT_EQ(Info()->ProtocolInfo[0].Sctp.ChunkCount, 1);
}

// Custom TCP/IP packets from a connection table: IPv4 with TCP, IPv6
// without.
TEST_F(PacketOffloadTest, CustomTcpIpPacketsFromAConnectionTable)
{
    SetMode(0x1000000);
    u8 table[2][44] = {};
    Put32(table[0] + 12, 0xC0A80001u);
    Put32(table[0] + 28, 0xC0A80002u);
    dorv::pkt::Put16(table[0] + 32, 1111);
    dorv::pkt::Put16(table[0] + 34, 2222);
    table[0][36] = 0;
    for (u32 w = 0; w < 4; w++) {
        Put32(table[1] + 4 * w, 0x00020001u + w);
        Put32(table[1] + 16 + 4 * w, 0x000B000Au + w);
    }
    table[1][36] = 4; // IPv6 without TCP
    _DORV_TXRX_PARAMETERS parameters = Parameters(6, DORV_DATA_SEQUENTIAL, 200);
    Frame frame(DORV_PACKET_BUFFER_BYTES);
    ASSERT_EQ(_DorvBuildCustomTcpIpPacket(node_, &parameters, table, 0, nullptr, frame.data()), 200u);
    EXPECT_EQ(Be16(&frame[34]), 1111u);
    EXPECT_EQ(Be32(&frame[30]), 0xC0A80002u);
    EXPECT_EQ(Be16(&frame[20]), 0x4000u);
    EXPECT_EQ(parameters.PacketFormat, DORV_FORMAT_WORD(6, DORV_DATA_SEQUENTIAL));
    ASSERT_EQ(_DorvBuildCustomTcpIpPacket(node_, &parameters, table, 1, nullptr, frame.data()), 200u);
    EXPECT_EQ(Be16(&frame[12]), 0x86DDu);
    EXPECT_EQ(Be16(&frame[22]), 0x0001u) << "low half of each address word first";
    EXPECT_EQ(Be16(&frame[24]), 0x0002u);
}

} // namespace
} // namespace zkt::test
