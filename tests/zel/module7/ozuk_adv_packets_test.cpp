// The advanced rules' sample packets against the same packets built by
// scapy (byte for byte, and each protocol offset of a packet at the header
// scapy placed there), the choice of a sample packet, and the protocol
// types' words.
#include <map>
#include <sstream>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_adv_packets.h"

namespace {

// The header scapy names for each protocol type.
const std::map<u32, std::string> kHeaderOf = {
    {OZUK_MAC_OFOS, "outer_eth"}, {OZUK_MAC_IL, "inner_eth"},     {OZUK_ETYPE_OL, "ethertype"},
    {OZUK_IPV4_OFOS, "outer_ipv4"}, {OZUK_IPV4_IL, "inner_ipv4"}, {OZUK_IPV6_OFOS, "outer_ipv6"},
    {OZUK_TCP_IL, "tcp"},           {OZUK_UDP_OF, "outer_udp"},   {OZUK_UDP_ILOS, "udp"},
    {OZUK_VXLAN, "tunnel"},         {OZUK_GENEVE, "tunnel"},      {OZUK_VXLAN_GPE, "tunnel"},
    {OZUK_NVGRE, "gre"},
};

// Gives two lowercase digits a byte with no separators, the form in which the script prints its
// packets, so the two can be compared as text.
std::string Hex(const u8 *bytes, size_t length)
{
    std::string text;
    // Two digits and the terminator that snprintf writes.
    char two[3];
    for (size_t i = 0; i < length; i++) {
        snprintf(two, sizeof(two), "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// The script prints one line for each sample: its name, its bytes in hex, then name=offset for the
// headers. Lines are matched to samples by position alone, so the script's order must follow the
// sample IDs.
TEST(OzukAdvPackets, SamplesEqualScapysPackets)
{
    zkt::test::PythonProcess scapy;
    scapy.interpreter = "/usr/bin/python3"; // Debian's, with scapy
    ASSERT_TRUE(scapy.Start("adv_sample_packets.py", {}, "tests/zel/module7/"));
    std::istringstream lines(scapy.ReadAll());
    ASSERT_EQ(scapy.Wait(), 0);
    std::string line;
    u32 id = 0;
    for (; std::getline(lines, line); id++) {
        std::istringstream words(line);
        std::string name, hex, placed;
        words >> name >> hex;
        // A header name can occur more than once in a packet, so all of its offsets are kept.
        std::map<std::string, std::vector<u16>> headers;
        while (words >> placed) {
            const size_t eq = placed.find('=');
            headers[placed.substr(0, eq)].push_back((u16)std::stoi(placed.substr(eq + 1)));
        }
        const ozuk_sample_packet *p = ozuk_sample_packet_of(id);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(Hex(p->bytes, p->length), hex) << name;
        for (u8 i = 0; i < p->offset_count; i++) {
            // A protocol type that kHeaderOf lacks makes at() throw, so a new type in a sample
            // needs an entry there. A header that the script did not place gives an empty list,
            // and the check below fails.
            const std::vector<u16> &at = headers[kHeaderOf.at(p->offsets[i].type)];
            EXPECT_NE(std::find(at.begin(), at.end(), p->offsets[i].offset), at.end())
                << name << ": type " << p->offsets[i].type << " at " << p->offsets[i].offset;
        }
    }
    // Catches a script that prints too few lines; one too many already stops at the null check in
    // the loop.
    EXPECT_EQ(id, (u32)OZUK_SAMPLE_COUNT);
    EXPECT_EQ(ozuk_sample_packet_of(OZUK_SAMPLE_COUNT), nullptr);
}

TEST(OzukAdvPackets, TheSampleFollowsTheTunnelAndTheLookups)
{
    // Only the types are filled in, so the choice cannot depend on header values or masks.
    ozuk_adv_lookup tcp = {}, udp = {}, v6 = {};
    tcp.type = OZUK_TCP_IL;
    udp.type = OZUK_UDP_ILOS;
    v6.type = OZUK_IPV6_OFOS;
    struct Case {
        u32 tunnel;
        std::vector<ozuk_adv_lookup> lookups;
        u32 sample;
    };
    // Without a tunnel, no lookups means TCP, while tunnel 6 without lookups gets the inner UDP
    // sample. Tunnel 7 takes the GRE UDP sample even for a TCP lookup, unlike tunnel 5. The
    // unlisted value 9 is treated like no tunnel.
    const Case kCases[] = {
        {0, {udp}, OZUK_SAMPLE_UDP},
        {0, {udp, v6}, OZUK_SAMPLE_UDP_IPV6},
        {1, {tcp, v6}, OZUK_SAMPLE_TCP_IPV6},
        {0, {}, OZUK_SAMPLE_TCP},
        {5, {tcp}, OZUK_SAMPLE_GRE_TCP},
        {5, {udp}, OZUK_SAMPLE_GRE_UDP},
        {7, {tcp}, OZUK_SAMPLE_GRE_UDP},
        {2, {tcp}, OZUK_SAMPLE_UDP_TUN_TCP},
        {3, {udp}, OZUK_SAMPLE_UDP_TUN_UDP},
        {6, {}, OZUK_SAMPLE_UDP_TUN_UDP},
        {9, {udp}, OZUK_SAMPLE_UDP},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ozuk_choose_sample(c.tunnel, c.lookups.data(), (u16)c.lookups.size()), c.sample)
            << "tunnel " << c.tunnel << ", " << c.lookups.size() << " lookups";

    const ozuk_protocol_info *ipv6 = ozuk_protocol_of(OZUK_IPV6_IL);
    ASSERT_NE(ipv6, nullptr);
    EXPECT_EQ(ipv6->protocol_id, 41);
    EXPECT_EQ(ipv6->word_count, 20);
    // Offsets are in bytes and words are 16 bits wide, so the last of the 20 words in the 40-byte
    // IPv6 header starts at 19 * 2 = 38.
    EXPECT_EQ(ipv6->offsets[19], 38);
    const ozuk_protocol_info *geneve = ozuk_protocol_of(OZUK_GENEVE);
    EXPECT_EQ(geneve->protocol_id, 52);
    EXPECT_EQ(geneve->offsets[0], 8);
    EXPECT_EQ(ozuk_protocol_of(OZUK_PROTOCOL_LAST), nullptr);
}

} // namespace
