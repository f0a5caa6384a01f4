// Flow segments: the known fields with their positions and protocol IDs,
// the packet types each header selects, setting a segment's match fields,
// and building a profile's packet-type set and extraction words.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_flow.h"

namespace {

// Turns a profile's segments into what the hardware profile needs: a bitmap of packet types and a
// list of 16-bit extraction words. Callers first fill a segment through the ozuk_flow_set_fld
// functions and ozuk_flow_add_fld_raw, which record the matches and add header bits.
// ozuk_flow_proc_segs then narrows the packet types by those header bits and appends words for the
// named fields of all segments, followed by the raw fields. The builder parameters carry the
// shared state, above all the count of words used so far, so the order of calls decides where a
// word lands. The first error ends the build.
constexpr u8 kProtRaw = 15, kProtMeta = 255;
constexpr u16 kMetaOffset = 20;

// Where a field lies within its header. A hdr of 0 means that setting the field adds no header bit
// to the segment, so the caller must supply it.
struct FieldInfo {
    u32 hdr;
    u16 off; // bits
    u16 size;
    u8 prot[2]; // first segment, second segment
    // Index in this same table of the field that can share a 16-bit word with this one, or -1 for
    // none.
    int sibling;
};
constexpr u8 kIcmp = 0; // resolved by the segment's IPv4 bit
// Indexed by field number, so the rows must stay in the order of the field constants, and the
// sibling numbers must follow any move.
const FieldInfo ozuk_flds_info[OZUK_FLOW_FIELD_COUNT] = {
    {OZUK_FLOW_HDR_ETH, 0, 48, {1, 4}, -1},       {OZUK_FLOW_HDR_ETH, 48, 48, {1, 4}, -1},
    {OZUK_FLOW_HDR_VLAN, 96, 16, {1, 4}, -1},     {OZUK_FLOW_HDR_VLAN, 112, 16, {1, 4}, -1},
    {OZUK_FLOW_HDR_ETH, 96, 16, {9, 10}, -1},     {OZUK_FLOW_HDR_IPV4, 8, 8, {32, 33}, -1},
    {OZUK_FLOW_HDR_IPV6, 0, 8, {40, 41}, -1},     {0, 64, 8, {32, 33}, 8},
    {0, 72, 8, {32, 33}, 7},                      {0, 56, 8, {40, 41}, 10},
    {0, 48, 8, {40, 41}, 9},                      {OZUK_FLOW_HDR_IPV4, 96, 32, {32, 33}, -1},
    {OZUK_FLOW_HDR_IPV4, 128, 32, {32, 33}, -1},  {OZUK_FLOW_HDR_IPV6, 64, 128, {40, 41}, -1},
    {OZUK_FLOW_HDR_IPV6, 192, 128, {40, 41}, -1}, {OZUK_FLOW_HDR_TCP, 0, 16, {49, 49}, -1},
    {OZUK_FLOW_HDR_TCP, 16, 16, {49, 49}, -1},    {OZUK_FLOW_HDR_UDP, 0, 16, {53, 53}, -1},
    {OZUK_FLOW_HDR_UDP, 16, 16, {53, 53}, -1},    {OZUK_FLOW_HDR_SCTP, 0, 16, {96, 96}, -1},
    {OZUK_FLOW_HDR_SCTP, 16, 16, {96, 96}, -1},   {OZUK_FLOW_HDR_TCP, 104, 8, {49, 49}, -1},
    {OZUK_FLOW_HDR_ARP, 112, 32, {118, 118}, -1}, {OZUK_FLOW_HDR_ARP, 192, 32, {118, 118}, -1},
    {OZUK_FLOW_HDR_ARP, 64, 48, {118, 118}, -1},  {OZUK_FLOW_HDR_ARP, 144, 48, {118, 118}, -1},
    {OZUK_FLOW_HDR_ARP, 48, 16, {118, 118}, -1},  {OZUK_FLOW_HDR_ICMP, 0, 8, {kIcmp, kIcmp}, 28},
    {OZUK_FLOW_HDR_ICMP, 8, 8, {kIcmp, kIcmp}, 27}, {OZUK_FLOW_HDR_GRE, 96, 32, {64, 64}, -1},
};

// Both ends are included: {22, 24} stands for types 22, 23 and 24.
struct Range {
    u16 from, to;
};
// Packet types per header and segment, as ranges.
const Range ozuk_ptypes_mac_ofos[] = {{1, 2},     {6, 6},     {11, 11},   {22, 24},   {26, 31},   {33, 38},   {40, 46},
                          {48, 53},   {55, 61},   {63, 68},   {70, 72},   {88, 90},   {92, 97},   {99, 104},
                          {106, 112}, {114, 119}, {121, 127}, {129, 134}, {136, 138}};
const Range ozuk_ptypes_macvlan_il[] = {{58, 61}, {63, 68}, {70, 72}, {124, 127}, {129, 134}, {136, 138}};
const Range ozuk_ptypes_arp_of[] = {{11, 11}};
const Range ozuk_ptypes_ipv4_ofos[] = {{22, 24}, {26, 28}, {43, 43}, {58, 58}};
const Range ozuk_ptypes_ipv4_il[] = {{29, 31},   {33, 35},   {44, 46},   {48, 50},   {59, 61},  {63, 65},
                         {95, 97},   {99, 101},  {110, 112}, {114, 116}, {125, 127}, {129, 131}};
const Range ozuk_ptypes_ipv6_ofos[] = {{88, 90}, {92, 94}, {109, 109}, {124, 124}};
const Range ozuk_ptypes_ipv6_il[] = {{36, 38},   {40, 42},   {51, 53},   {55, 57},   {66, 68},  {70, 72},
                         {117, 119}, {121, 123}, {132, 134}, {136, 138}};
const Range ozuk_ptypes_icmp_of[] = {{28, 28}};
const Range ozuk_ptypes_icmp_il[] = {{35, 35}, {42, 42}, {50, 50}, {57, 57}, {65, 65},   {72, 72},  {94, 94},
                         {101, 101}, {108, 108}, {116, 116}, {123, 123}, {131, 131}, {138, 138}};
// The UDP, TCP and SCTP tables serve the first and later segments alike; the IP table intersected
// with them tells the two apart. A first segment with IPv4 and UDP keeps only type 24, the one
// type common to both tables.
const Range ozuk_ptypes_udp_il[] = {{24, 24}, {31, 31}, {38, 38}, {46, 46},   {53, 53},   {61, 61},   {68, 68},
                        {90, 90}, {97, 97}, {104, 104}, {112, 112}, {119, 119}, {127, 127}, {134, 134}};
const Range ozuk_ptypes_tcp_il[] = {{26, 26}, {33, 33}, {40, 40}, {48, 48},   {55, 55},   {63, 63},   {70, 70},
                        {92, 92}, {99, 99}, {106, 106}, {114, 114}, {121, 121}, {129, 129}, {136, 136}};
const Range ozuk_ptypes_sctp_il[] = {{27, 27}, {34, 34}, {41, 41}, {49, 49},   {56, 56},   {64, 64},   {71, 71},
                         {93, 93}, {100, 100}, {107, 107}, {115, 115}, {122, 122}, {130, 130}, {137, 137}};
const Range ozuk_ptypes_gre_of[] = {{43, 46},   {48, 53},   {55, 61},   {63, 68},   {70, 72},  {109, 112},
                        {114, 119}, {121, 127}, {129, 134}, {136, 136}};

// Lets tables of different lengths go through one Intersect call.
struct RangeSet {
    const Range *ranges;
    size_t count;
};
template <size_t N> constexpr RangeSet Set(const Range (&r)[N])
{
    return {r, N};
}
// Intersecting with this empty set clears every packet type, which is the result for an Ethernet
// header in a later segment.
constexpr RangeSet ozuk_ptypes_mac_il = {nullptr, 0};

// Keeps in the packet-type set only the types of the given ranges.
void Intersect(u8 *ptypes, RangeSet set)
{
    // Built as a separate bitmap first, because the ranges of one header add up while the headers
    // narrow each other. Type 26 is bit 2 of byte 3. The 128 bytes cover types 0 to 1023.
    u8 keep[128] = {};
    for (size_t i = 0; i < set.count; i++)
        for (u32 p = set.ranges[i].from; p <= set.ranges[i].to; p++)
            keep[p / 8] = (u8)(keep[p / 8] | 1u << (p % 8));
    for (u32 i = 0; i < 128; i++)
        ptypes[i] &= keep[i];
}

// Starts with all types allowed and lets each header take some away, so a segment without header
// bits restricts nothing.
void SelectPtypes(ozuk_flow_build_params *params)
{
    memset(params->ptypes, 0xFF, sizeof(params->ptypes));
    const ozuk_flow_profile *prof = params->prof;
    for (u8 i = 0; i < prof->segs_cnt; i++) {
        const u32 hdrs = prof->segs[i].hdrs;
        const bool first = i == 0;
        if (hdrs & OZUK_FLOW_HDR_ETH)
            Intersect(params->ptypes, first ? Set(ozuk_ptypes_mac_ofos) : ozuk_ptypes_mac_il);
        if (!first && (hdrs & OZUK_FLOW_HDR_VLAN))
            Intersect(params->ptypes, Set(ozuk_ptypes_macvlan_il));
        if (first && (hdrs & OZUK_FLOW_HDR_ARP))
            Intersect(params->ptypes, Set(ozuk_ptypes_arp_of));
        // IPv4 is tested before IPv6, and below ICMP, UDP, TCP, SCTP and then GRE; only the first
        // hit of each chain narrows the set.
        if (hdrs & OZUK_FLOW_HDR_IPV4)
            Intersect(params->ptypes, first ? Set(ozuk_ptypes_ipv4_ofos) : Set(ozuk_ptypes_ipv4_il));
        else if (hdrs & OZUK_FLOW_HDR_IPV6)
            Intersect(params->ptypes, first ? Set(ozuk_ptypes_ipv6_ofos) : Set(ozuk_ptypes_ipv6_il));
        if (hdrs & OZUK_FLOW_HDR_ICMP)
            Intersect(params->ptypes, first ? Set(ozuk_ptypes_icmp_of) : Set(ozuk_ptypes_icmp_il));
        else if (hdrs & OZUK_FLOW_HDR_UDP)
            Intersect(params->ptypes, Set(ozuk_ptypes_udp_il));
        else if (hdrs & OZUK_FLOW_HDR_TCP)
            Intersect(params->ptypes, Set(ozuk_ptypes_tcp_il));
        else if (hdrs & OZUK_FLOW_HDR_SCTP)
            Intersect(params->ptypes, Set(ozuk_ptypes_sctp_il));
        else if (first && (hdrs & OZUK_FLOW_HDR_GRE))
            Intersect(params->ptypes, Set(ozuk_ptypes_gre_of));
    }
}

// Appends one extraction word, from the last word down in reversed blocks.
s32 AppendWord(hw_100g *hw, ozuk_flow_build_params *params, u8 prot, u16 off)
{
    const ozuk_block_tables &b = hw->blk[params->blk];
    const u16 words = b.es_fvw;
    // Refuses a word once the block's field vector is full, and refuses any block whose vector is
    // longer than 48 words.
    if (params->es_cnt >= words || words > 48)
        return OZUK_ERR_MAX_LIMIT;
    // On a reversed block of 48 words the first word goes to index 47, the next to 46; otherwise
    // they fill from 0 upward.
    const u32 idx = b.reverse ? words - params->es_cnt - 1u : params->es_cnt;
    // The protocol ID takes the low 8 bits and the byte offset starts at bit 8: protocol 32 at
    // offset 12 gives 0x0C20.
    params->es[idx] = (u32)prot | (u32)off << 8;
    params->es_cnt++;
    return OZUK_SUCCESS;
}

// The ICMP rows hold no usable protocol ID, since it depends on the IP version: 98 when the
// segment has the IPv4 bit, otherwise 100.
u8 ProtocolOf(u32 fld, const ozuk_flow_segment &seg, u8 seg_idx)
{
    if (fld == OZUK_FLOW_FIELD_ICMP_TYPE || fld == OZUK_FLOW_FIELD_ICMP_CODE)
        return (seg.hdrs & OZUK_FLOW_HDR_IPV4) ? 98 : 100;
    return ozuk_flds_info[fld].prot[seg_idx ? 1 : 0];
}

// Works out a field's position, stores it in the profile's segment and appends the words that
// cover the field.
s32 ExtractField(hw_100g *hw, ozuk_flow_build_params *params, u8 seg_idx, u32 fld)
{
    ozuk_flow_segment &seg = params->prof->segs[seg_idx];
    ozuk_flow_field &f = seg.fields[fld];
    const FieldInfo &info = ozuk_flds_info[fld];
    f.prot_id = ProtocolOf(fld, seg, seg_idx);
    // Rounds the bit offset down to a 16-bit word and gives it in bytes. The TCP field at bit 104
    // yields byte 12 with a displacement of 8 bits.
    f.off = (u16)(info.off / 16 * 2);
    f.disp = (u8)(info.off % 16);
    // Counts in order of appending, so on a reversed block it is not the index at which the word
    // is stored.
    f.idx = params->es_cnt;
    // Rounds up to whole words, counting the bits skipped at the front: 8 bits at displacement 8
    // take one word, 128 bits at displacement 0 take eight.
    const u32 words = (f.disp + info.size + 15u) / 16u;
    for (u32 w = 0; w < words; w++) {
        const u16 off = (u16)(f.off + 2 * w);
        if (info.sibling >= 0) {
            const ozuk_flow_field &sib = seg.fields[info.sibling];
            // A nonzero protocol ID shows that the sibling has been placed already. Fields 7 and 8
            // both fall in the word at byte 8: field 7 comes first and appends it, field 8 then
            // finds it and adds none.
            if (sib.prot_id && sib.off == off)
                continue; // the sibling's word holds it
        }
        const s32 status = AppendWord(hw, params, f.prot_id, off);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return OZUK_SUCCESS;
}

// Places raw matches, whose offsets count from the start of the packet, relative to the end of the
// segment's headers.
s32 ExtractRaws(hw_100g *hw, ozuk_flow_build_params *params, u8 seg_idx)
{
    ozuk_flow_segment &seg = params->prof->segs[seg_idx];
    if (!seg.raws_cnt)
        return OZUK_SUCCESS;
    // ozuk_flow_add_fld_raw goes on counting past the array's end, so too many raw fields show up
    // here as an error instead of being lost.
    if (seg.raws_cnt > OZUK_FLOW_RAW_MAX)
        return OZUK_ERR_MAX_LIMIT;
    // Sums fixed header sizes, so Ethernet, IPv4 and UDP come to 14 + 20 + 8 = 42 bytes. An L4
    // header without a network header is refused, as its start cannot be worked out.
    s32 hdrs_sz = (seg.hdrs & OZUK_FLOW_HDR_VLAN) ? 16 : 14;
    if (seg.hdrs & OZUK_FLOW_HDR_IPV4)
        hdrs_sz += 20;
    else if (seg.hdrs & OZUK_FLOW_HDR_IPV6)
        hdrs_sz += 40;
    else if (seg.hdrs & OZUK_FLOW_HDR_ARP)
        hdrs_sz += 28;
    else if (seg.hdrs & (OZUK_FLOW_HDR_ICMP | OZUK_FLOW_HDR_TCP | OZUK_FLOW_HDR_UDP | OZUK_FLOW_HDR_SCTP))
        return OZUK_ERR_PARAM;
    if (seg.hdrs & OZUK_FLOW_HDR_ICMP)
        hdrs_sz += 8;
    else if (seg.hdrs & OZUK_FLOW_HDR_TCP)
        hdrs_sz += 20;
    else if (seg.hdrs & OZUK_FLOW_HDR_UDP)
        hdrs_sz += 8;
    else if (seg.hdrs & OZUK_FLOW_HDR_SCTP)
        hdrs_sz += 12;
    for (u8 i = 0; i < seg.raws_cnt; i++) {
        ozuk_flow_raw_field &raw = seg.raws[i];
        // Raw matching covers only what follows the headers; an offset inside them is an error.
        if (raw.off < hdrs_sz)
            return OZUK_ERR_PARAM;
        const s32 rel = raw.off - hdrs_sz;
        raw.info.prot_id = kProtRaw;
        // Aligns to an even byte and keeps the odd one as 8 bits of displacement. With 42 header
        // bytes, offset 45 is 3 bytes in, giving offset 2 and displacement 8.
        raw.info.off = (u16)(rel & ~1);
        raw.info.disp = (rel & 1) ? 8 : 0;
        raw.info.idx = params->es_cnt;
        // src.last holds the length in bytes. Four bytes at displacement 8 need (8 + 32 + 15) / 16
        // = 3 words.
        const u32 words = (raw.info.disp + 8u * raw.info.src.last + 15u) / 16u;
        for (u32 w = 0; w < words; w++) {
            const s32 status = AppendWord(hw, params, kProtRaw, (u16)(raw.info.off + 2 * w));
            if (status != OZUK_SUCCESS)
                return status;
        }
    }
    return OZUK_SUCCESS;
}

// Common part of the field setters. A null segment or an unknown field number is ignored without
// any report to the caller.
void SetField(ozuk_flow_segment *seg, u32 fld, u32 kind, u16 val, u16 mask, u16 last, bool range)
{
    if (!seg || fld >= OZUK_FLOW_FIELD_COUNT)
        return;
    seg->match |= 1ull << fld;
    if (range)
        seg->range |= 1ull << fld;
    seg->fields[fld].kind = kind;
    seg->fields[fld].src = {val, mask, last};
    // Setting a field also declares its header, which later drives the packet-type selection.
    seg->hdrs |= ozuk_flds_info[fld].hdr;
}

} // namespace

void ozuk_flow_set_fld(ozuk_flow_segment *seg, u32 fld, u16 val, u16 mask, u16 last, bool range)
{
    SetField(seg, fld, range ? OZUK_FLOW_FLD_RANGE : OZUK_FLOW_FLD_VAL, val, mask, last, range);
}

// Reuses the general source slots: the prefix goes where the mask would be and its size where the
// range end would be.
void ozuk_flow_set_fld_prefix(ozuk_flow_segment *seg, u32 fld, u16 val, u16 prefix, u8 prefix_size)
{
    SetField(seg, fld, OZUK_FLOW_FLD_PREFIX, val, prefix, prefix_size, false);
}

// Stores the length in src.last, where ExtractRaws reads it back.
void ozuk_flow_add_fld_raw(ozuk_flow_segment *seg, u16 off, u8 len, u16 val, u16 mask)
{
    if (!seg)
        return;
    if (seg->raws_cnt < OZUK_FLOW_RAW_MAX) {
        ozuk_flow_raw_field &raw = seg->raws[seg->raws_cnt];
        raw.off = off;
        raw.info.kind = OZUK_FLOW_FLD_RAW;
        raw.info.src = {val, mask, len};
    }
    // Counted even when the array is full; the excess makes ExtractRaws fail with
    // OZUK_ERR_MAX_LIMIT.
    seg->raws_cnt++;
}

// Writes positions into params->prof as well as filling params, so the profile must hold its own
// copy of the segments.
s32 ozuk_flow_proc_segs(hw_100g *hw, ozuk_flow_build_params *params)
{
    if (!hw || !params || !params->prof || params->blk >= OZUK_BLOCKS)
        return OZUK_ERR_PARAM;
    // Gives words that stay unused the value 0x1FFFF, protocol 0xFF with offset 0x1FF. This has to
    // happen before the first append.
    for (u32 &word : params->es)
        word = 0xFFu | 0x1FFu << 8;
    SelectPtypes(params);
    s32 status = OZUK_SUCCESS;
    // Block 1 takes a metadata word ahead of any field word.
    if (params->blk == 1)
        status = AppendWord(hw, params, kProtMeta, kMetaOffset);
    for (u8 i = 0; i < params->prof->segs_cnt && status == OZUK_SUCCESS; i++) {
        for (u32 fld = 0; fld < OZUK_FLOW_FIELD_COUNT && status == OZUK_SUCCESS; fld++) {
            if (params->prof->segs[i].match & (1ull << fld))
                status = ExtractField(hw, params, i, fld);
        }
    }
    // A second pass, so raw words follow the named fields of every segment.
    for (u8 i = 0; i < params->prof->segs_cnt && status == OZUK_SUCCESS; i++)
        status = ExtractRaws(hw, params, i);
    // Blocks other than 2 and 3 report OZUK_ERR_NOT_IMPL even when their words were built, so
    // ozuk_flow_add_prof frees the new profile and fails for them.
    if (status == OZUK_SUCCESS && params->blk != 2 && params->blk != 3)
        status = OZUK_ERR_NOT_IMPL;
    return status;
}

// Adds a metadata word with flags as its offset in the next free position. It belongs after
// ozuk_flow_proc_segs, whose initial fill would overwrite a word appended earlier.
s32 ozuk_flow_xtract_pkt_flags(hw_100g *hw, ozuk_flow_build_params *params, u16 flags)
{
    if (!hw || !params)
        return OZUK_ERR_PARAM;
    return AppendWord(hw, params, kProtMeta, flags);
}
