// The CTS layer-2, CTS layer-3 and SIA tag headers built on a simulated
// 10-gigabit function: the diagnostics library asks the module for each
// header's settings words by the header's offload-mode bit, takes its bit
// fields down by the shifts the module answers, and writes the SIA header's
// VLAN ID, EtherType and flag-A word back beside the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dulme_port_support.h"
#include "dorv_packet.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using Frame = std::vector<u8>;

constexpr u8 kZv59Device = 0;
constexpr u32 kCtsL2Header = 0x5B80, kCtsL2Control = 0x5B84;
constexpr u32 kCtsL3Header = 0x5B88, kCtsL3Control = 0x5B8C;
constexpr u32 kSiaHeader = 0x5B00, kSiaControl = 0x5B04;
constexpr u32 kCtsL2Kind = 19, kCtsL3Kind = 20, kSiaKind = 21;

u16 Be16(const u8 *p)
{
    return (u16)(p[0] << 8 | p[1]);
}
u32 Be32(const u8 *p)
{
    return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}

class DulmeTagHeadersTest : public DulmePortFixture {
protected:
    void SetUp() override
    {
        // The ZV59 of revision 2: the part whose offload capabilities hold
        // the three tag headers.
        std::string text = Topology();
        const size_t revision = text.find("  revision 0x01\n", text.find("function 0002:00:00.0"));
        text.replace(revision, 16, "  revision 0x02\n");
        StartHost(text);
        DorvSeedRandomGenerator(20261219);
        node_ = Open(kZv59Device);
        ASSERT_NE(node_->PacketInfo, nullptr);
    }
    u32 Reg(u32 offset)
    {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(node_->AdapterHandle, offset, &value), ZEL_SUCCESS);
        return value;
    }
    void SetReg(u32 offset, u32 value)
    {
        ASSERT_EQ(ZelWriteMacRegister32(node_->AdapterHandle, offset, value), ZEL_SUCCESS);
    }
    // A 200-byte frame of the tag-header kind (Ethernet, the tag header, IP,
    // TCP), and the tag header's entry.
    Frame Build(u32 kind)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketFormat = DORV_FORMAT_WORD(kind, DORV_DATA_SEQUENTIAL);
        p.PacketSize = 200;
        p.MinRandomPacketSize = 60;
        p.MaxRandomPacketSize = 1514;
        p.UseDefaultHeaderFields = 1;
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        frame.resize(DorvBuildPacket(node_, &p, nullptr, 0, nullptr, frame.data()));
        return frame;
    }
    // The stack's tag-header entry.
    const _DORV_PROTOCOL_INFO &Tag()
    {
        const auto *info = static_cast<_DORV_PACKET_INFO *>(node_->PacketInfo);
        for (const _DORV_PROTOCOL_INFO &entry : info->ProtocolInfo) {
            if (entry.HeaderType == DORV_HDR_CTS_L2 || entry.HeaderType == DORV_HDR_CTS_L3 ||
                entry.HeaderType == DORV_HDR_SIA)
                return entry;
        }
        static const _DORV_PROTOCOL_INFO none = {};
        ADD_FAILURE() << "no tag header in the stack";
        return none;
    }
    // The SIA header's length for settings (flag A bit 16, flag B bit 17,
    // skip words in bits 18-22) and a VLAN tag count.
    static u32 SiaLength(u32 settings, u32 tags)
    {
        const u32 skip = settings >> 18 & 0x1F;
        const bool flag_a = settings & 1u << 16, flag_b = settings & 1u << 17;
        return 14 + 4 * tags + 2 * skip + (flag_a ? 20 + 4 : 0) + (flag_b ? 0 : 2);
    }
    _ADAPTER_NODE *node_ = nullptr;
};

// Each header takes the shape its settings words give, read at their bit
// fields: the words carry other bits too (the enable bit, and bits next to
// the fields), which no field may pick up.
TEST_F(DulmeTagHeadersTest, HeadersTakeTheModulesSettings)
{
    // CTS layer 2: 3 command-tag words in bits 18-22, bit 24 beside them;
    // EtherType 0x8909 in the control word.
    SetReg(kCtsL2Header, 3u << 18 | 1u << 24 | 0x5);
    SetReg(kCtsL2Control, 0x80008909u);
    const Frame l2 = Build(kCtsL2Kind);
    ASSERT_EQ(l2.size(), 200u);
    u32 tags = Tag().Tag.VlanTags;
    EXPECT_EQ(Tag().HeaderLength, 16u + 4 * tags + 2 * 3);
    EXPECT_EQ(Be16(&l2[12 + 4 * tags]), 0x8909u);
    EXPECT_EQ(Be16(&l2[14 + 4 * tags + 6]), 0x0800u) << "the next protocol behind the 3 words";

    // CTS layer 3: 2 command-tag words in bits 19-22 of the control word,
    // bit 23 beside them, the 8-bit value in its low byte; the 32-bit value
    // is the header word.
    SetReg(kCtsL3Header, 0xCAFEF00Du);
    SetReg(kCtsL3Control, 0x80000000u | 1u << 23 | 2u << 19 | 0x63);
    const Frame l3 = Build(kCtsL3Kind);
    ASSERT_EQ(l3.size(), 200u);
    EXPECT_EQ(Tag().HeaderLength, 16u + 4 * 2);
    EXPECT_EQ(Be32(&l3[34]), 0xCAFEF00Du);
    EXPECT_EQ(Be32(&l3[38]), 0x02DA5487u);
    EXPECT_EQ(l3[42], 0x63);
    EXPECT_EQ(Be32(&l3[50]), 6u << 24 | 1) << "the first command-tag word names TCP";

    // SIA without flag A: 2 skip words, the EtherType 0x8847 and the next
    // protocol (flag B clear).
    SetReg(kSiaHeader, 2u << 18);
    SetReg(kSiaControl, 0x80000000u);
    const Frame sia = Build(kSiaKind);
    ASSERT_EQ(sia.size(), 200u);
    tags = Tag().Tag.VlanTags;
    EXPECT_EQ(Tag().HeaderLength, 14u + 4 * tags + 2 * 2 + 2);
    EXPECT_EQ(Be16(&sia[12 + 4 * tags]), 0x8847u);
    EXPECT_EQ(Be16(&sia[Tag().HeaderLength - 2]), 0x0800u);

    // SIA with flags A and B and 3 skip words: the IPv4 copy carrying GRE,
    // the MPLS word, the skip area and no next-protocol value.
    SetReg(kSiaHeader, 1u << 16 | 1u << 17 | 3u << 18);
    const Frame sia_a = Build(kSiaKind);
    ASSERT_EQ(sia_a.size(), 200u);
    const u32 at = 12 + 4 * Tag().Tag.VlanTags;
    EXPECT_EQ(Be16(&sia_a[at]), 0x0800u);
    EXPECT_EQ(sia_a[at + 2 + 9], 47) << "GRE";
    EXPECT_EQ(Be32(&sia_a[at + 2 + 20]), 0x00008848u);
    EXPECT_EQ(Tag().HeaderLength, at + 2 + 20 + 4 + 2 * 3);
}

// The SIA build writes its VLAN ID, EtherType and flag-A word into the
// module's SIA words without touching the settings: the next SIA header has
// the same shape.
TEST_F(DulmeTagHeadersTest, TheSiaWriteBackKeepsTheSettings)
{
    const struct {
        const char *name;
        u32 settings;   // flags and skip length of the header word
        u16 ether_type; // the EtherType the header carries
        u32 flag_a_word;
    } rows[] = {
        {"skip 5, no flags", 5u << 18, 0x8847, 0},
        {"flag A, skip 2", 1u << 16 | 2u << 18, 0x0800, 1u << 16},
        {"flag B, skip 29", 1u << 17 | 29u << 18, 0x8847, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SetReg(kSiaHeader, row.settings);
        SetReg(kSiaControl, 0x80000000u);
        // Build after build, the header keeps the shape the settings give.
        for (int build = 0; build < 3; build++) {
            ASSERT_EQ(Build(kSiaKind).size(), 200u);
            const u32 tags = Tag().Tag.VlanTags;
            EXPECT_EQ(Tag().HeaderLength, SiaLength(row.settings, tags)) << "build " << build;
            EXPECT_EQ(Reg(kSiaHeader), row.settings | row.ether_type);
            EXPECT_EQ(Reg(kSiaControl), 0x80000000u | row.flag_a_word | (tags ? 100u : 0u))
                << "still enabled, with the VLAN ID";
        }
    }
}

// Switched on through the offload mode, each header gets the settings the
// module drew for it.
TEST_F(DulmeTagHeadersTest, TheOffloadModesHeadersAreBuiltFromTheirSettings)
{
    const struct {
        u32 mode, kind;
    } rows[] = {{0x10000000u, kCtsL2Kind}, {0x20000000u, kCtsL3Kind}, {0x40000000u, kSiaKind}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        ZelSetOffloadMode(node_->AdapterHandle, 0); // the previous header off first
        ASSERT_EQ(ZelSetOffloadMode(node_->AdapterHandle, row.mode), ZEL_SUCCESS);
        u32 expected = 0;
        if (row.mode == 0x10000000u) {
            const u32 words = Reg(kCtsL2Header) >> 18 & 0x1F;
            ASSERT_GE(words, 2u) << "the module draws 2 to 31 words";
            ASSERT_EQ(Build(row.kind).size(), 200u);
            expected = 16 + 4 * Tag().Tag.VlanTags + 2 * words;
        } else if (row.mode == 0x20000000u) {
            const u32 words = Reg(kCtsL3Control) >> 19 & 0xF;
            ASSERT_GE(words, 1u) << "the module draws 1 to 15 words";
            ASSERT_EQ(Build(row.kind).size(), 200u);
            expected = 16 + 4 * words;
        } else {
            const u32 header = Reg(kSiaHeader);
            ASSERT_GE(header >> 18 & 0x1F, 2u) << "the module draws 2 to 29 words";
            ASSERT_EQ(Build(row.kind).size(), 200u);
            expected = SiaLength(header, Tag().Tag.VlanTags);
        }
        EXPECT_EQ(Tag().HeaderLength, expected);
        EXPECT_EQ(_DorvGetCtsSiaHeaderLength(node_, row.mode), expected);
    }
}

} // namespace
} // namespace zkt::test
