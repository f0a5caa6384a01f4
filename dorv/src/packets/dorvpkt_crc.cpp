// The packet builder's arithmetic: the reflected CRC-32 and CRC-32c tables
// and routines, the internet checksum sum, and the byte-order swap tables of
// the header kinds.
#include <array>

#include "dorvpkt_internal.h"

namespace {

constexpr std::array<u32, 256> ReflectedTable(u32 polynomial)
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; i++) {
        u32 crc = i;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto kStandard = ReflectedTable(0xEDB88320u);
constexpr auto kCastagnoli = ReflectedTable(0x82F63B78u);
static_assert(kStandard[1] == 0x77073096u && kStandard[255] == 0x2D02EF8Du, "the published CRC-32 table");
static_assert(kCastagnoli[1] == 0xF26B8303u && kCastagnoli[255] == 0xAD7D5351u, "the published CRC-32c table");

using dorv::pkt::SwapField;

constexpr SwapField kEthII[] = {{12, 2}};
constexpr SwapField kSnap[] = {{12, 2}, {20, 2}};
constexpr SwapField kVlanEthII[] = {{12, 2}, {14, 2}, {16, 2}};
constexpr SwapField kVlanSnap[] = {{12, 2}, {14, 2}, {16, 2}, {24, 2}};
constexpr SwapField kIpV4[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}};
constexpr SwapField kIpV6[] = {{0, 4},  {4, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2},
                               {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {34, 2}, {36, 2}, {38, 2}};
constexpr SwapField kIcmp[] = {{2, 2}, {4, 2}, {6, 2}};
constexpr SwapField kTcp[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {18, 2}};
constexpr SwapField kUdp[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};
constexpr SwapField kSctp[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}};
constexpr SwapField kGre[] = {{0, 2}, {2, 2}};
constexpr SwapField kPtp[] = {{2, 2}, {6, 2}, {28, 2}};
constexpr SwapField kAh[] = {{2, 2}, {4, 4}, {8, 4}, {12, 8}, {20, 4}, {24, 4}, {28, 4}, {32, 4}};
constexpr SwapField kEsp[] = {{0, 4}, {4, 4}, {8, 8}};

} // namespace

// The published 256-entry tables of the two polynomials.
const u32 *const Global_StandardCrc32Table = kStandard.data();
const u32 *const Global_CastagnoliCrc32Table = kCastagnoli.data();

u32 _DorvGenericCrcCalculate(const u32 *table, u32 crc, const void *data, u32 length)
{
    const u8 *bytes = static_cast<const u8 *>(data);
    for (u32 i = 0; i < length; i++)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

u32 _DorvCrc32Calculate(const void *data, u32 length)
{
    return ~_DorvGenericCrcCalculate(Global_StandardCrc32Table, 0xFFFFFFFFu, data, length);
}

u32 _DorvSctpCrc32Calculate(const void *data, u32 length)
{
    return __builtin_bswap32(~_DorvGenericCrcCalculate(Global_CastagnoliCrc32Table, 0xFFFFFFFFu, data, length));
}

namespace dorv::pkt {

std::span<const SwapField> SwapFieldsOf(u32 kind)
{
    switch (kind) {
    case DORV_HDR_ETHII:
    case DORV_HDR_8023_RAW:
    case DORV_HDR_8023_LLC:
        return kEthII;
    case DORV_HDR_SNAP:
        return kSnap;
    case DORV_HDR_VLAN_ETHII:
        return kVlanEthII;
    case DORV_HDR_VLAN_SNAP:
        return kVlanSnap;
    case DORV_HDR_IPV4:
        return kIpV4;
    case DORV_HDR_IPV6:
        return kIpV6;
    case DORV_HDR_ICMPV4:
        return kIcmp;
    case DORV_HDR_TCP:
        return kTcp;
    case DORV_HDR_UDP:
        return kUdp;
    case DORV_HDR_SCTP:
        return kSctp;
    case DORV_HDR_GRE:
        return kGre;
    case DORV_HDR_PTPV2:
        return kPtp;
    case DORV_HDR_AH:
        return kAh;
    case DORV_HDR_ESP:
        return kEsp;
    default:
        return {};
    }
}

void SwapFields(u8 *header, std::span<const SwapField> fields)
{
    for (const SwapField &field : fields) {
        if (field.width == 2)
            Swap16At(header + field.offset);
        else if (field.width == 4)
            Swap32At(header + field.offset);
        else
            Swap64At(header + field.offset);
    }
}

u32 InternetSum(const u8 *data, u32 length, u32 sum)
{
    u64 total = sum;
    u32 i = 0;
    for (; i + 1 < length; i += 2)
        total += GetBe16(data + i);
    if (i < length)
        total += static_cast<u32>(data[i]) << 8;
    while (total >> 32)
        total = (total & 0xFFFFFFFFu) + (total >> 32);
    return static_cast<u32>(total);
}

u16 FoldSum(u32 sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<u16>(sum);
}

} // namespace dorv::pkt
