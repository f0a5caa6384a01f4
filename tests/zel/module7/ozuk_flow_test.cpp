// Flow profiles: header combinations refused, extraction words built from
// the field table (reversed in blocks 2 and 3, siblings sharing a word, raw
// fields after the headers), packet types per segment, and the profile list
// with its VSI associations and entries on the simulated function.
#include <tuple>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_flow.h"
#include "zel/adapters/module7/ozuk_hw_prof.h"

namespace {

using Word = std::pair<u8, u16>; // protocol, offset

// Fixture that tests flow profiles at two depths. Build calls ozuk_flow_proc_segs alone, so the
// words and packet types can be checked without adding a profile. The profile and entry tests go
// through ozuk_flow_add_prof and then read the results back from the driver's lists and the
// simulated firmware's tables.
class OzukFlowProfiles : public zkt::test::OzukOpenedTest {
protected:
    // Builds the profile's words on a block; the status, the words
    // (index → protocol and offset, free words left out) to *words.
    s32 Build(u8 blk, const std::vector<ozuk_flow_segment> &segs, std::map<u32, Word> *words,
              ozuk_flow_build_params *out = nullptr)
    {
        ozuk_flow_profile prof = {};
        prof.segs_cnt = (u8)segs.size();
        for (size_t i = 0; i < segs.size(); i++)
            prof.segs[i] = segs[i];
        ozuk_flow_build_params params = {};
        params.blk = blk;
        params.prof = &prof;
        const s32 status = ozuk_flow_proc_segs(hw(), &params);
        // The words are collected whatever the status, because blocks 0 and 1 answer
        // OZUK_ERR_NOT_IMPL after building words that the tests still compare.
        words->clear();
        for (u32 i = 0; i < 48; i++) {
            // A packed word has the protocol in its low byte and the offset from bit 8 up. Both
            // halves must hold the free value for the word to be skipped: protocol 255 alone is
            // not enough, as block 1's metadata word {255, 20} uses it too.
            if (params.es[i] != (0xFFu | 0x1FFu << 8))
                (*words)[i] = {(u8)params.es[i], (u16)(params.es[i] >> 8)};
        }
        if (out)
            *out = params;
        return status;
    }
    // Builds a segment from header flags plus the listed fields. An empty list gives a segment
    // that matches on headers alone and asks for no extraction words.
    static ozuk_flow_segment Segment(u32 hdrs, std::initializer_list<u32> fields)
    {
        ozuk_flow_segment seg = {};
        seg.hdrs = hdrs;
        for (u32 f : fields)
            ozuk_flow_set_fld(&seg, f, 0, 0, 0, false);
        return seg;
    }
    // Counts the set bits of the packet type bitmap, where type p is bit p % 8 of byte p / 8; type
    // 24, for example, is bit 0 of byte 3.
    static size_t PtypeCount(const ozuk_flow_build_params &params)
    {
        size_t n = 0;
        for (u8 byte : params.ptypes)
            n += (size_t)__builtin_popcount(byte);
        return n;
    }
};

TEST_F(OzukFlowProfiles, RefusedHeaderCombinations)
{
    const ozuk_flow_segment tcp_udp = Segment(OZUK_FLOW_HDR_TCP | OZUK_FLOW_HDR_UDP, {});
    const ozuk_flow_segment v4_v6 = Segment(OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_IPV6, {});
    // Three segments that are each valid, so the cases using them can be refused only for their
    // count or for the other arguments.
    const ozuk_flow_segment ok[3] = {Segment(OZUK_FLOW_HDR_IPV4, {}), Segment(OZUK_FLOW_HDR_IPV4, {}),
                                     Segment(OZUK_FLOW_HDR_IPV4, {})};
    ozuk_flow_profile *prof = nullptr;
    struct Case {
        const char *name;
        const ozuk_flow_segment *segs;
        u8 count;
        s32 status;
    };
    const Case kCases[] = {
        {"TCP with UDP", &tcp_udp, 1, OZUK_ERR_PARAM},
        {"IPv4 with IPv6", &v4_v6, 1, OZUK_ERR_PARAM},
        {"three segments", ok, 3, OZUK_ERR_MAX_LIMIT},
        {"no segment", ok, 0, OZUK_ERR_PARAM},
        {"no segments given", nullptr, 1, OZUK_ERR_BAD_PTR},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ozuk_flow_add_prof(hw(), 3, 2, 1, c.segs, c.count, nullptr, 0, &prof), c.status) << c.name;
    // A null action list is refused here because the count says 2; with a count of 0 the same null
    // is accepted, as the later tests rely on.
    EXPECT_EQ(ozuk_flow_add_prof(hw(), 3, 2, 1, ok, 1, nullptr, 2, &prof), OZUK_ERR_BAD_PTR) << "actions missing";
    EXPECT_EQ(ozuk_flow_add_prof(hw(), 3, 2, 1, ok, 1, nullptr, 0, nullptr), OZUK_ERR_BAD_PTR);
    // Block 0: refused after its words were built, nothing kept.
    const std::string log = DebugOutput(0x40, [&] {
        EXPECT_EQ(ozuk_flow_add_prof(hw(), 0, 2, 1, ok, 1, nullptr, 0, &prof), OZUK_ERR_NOT_IMPL);
    });
    EXPECT_NE(log.find("Error processing a flow's packet segments\n"), std::string::npos) << log;
    std::map<u32, Word> words;
    // The same block through Build shows how far it gets: the 4-byte source address at offset 12
    // becomes two 2-byte words, 12 and 14, placed from index 0 upwards. Blocks 2 and 3 fill from
    // index 23 downwards instead.
    EXPECT_EQ(Build(0, {Segment(OZUK_FLOW_HDR_IPV4, {OZUK_FLOW_FIELD_IPV4_SA})}, &words), OZUK_ERR_NOT_IMPL);
    EXPECT_EQ(words, (std::map<u32, Word>{{0, {32, 12}}, {1, {32, 14}}}));
    EXPECT_TRUE(ozuk_list_empty(&hw()->blk[0].flow_profiles));
}

TEST_F(OzukFlowProfiles, ExtractionWords)
{
    struct Case {
        const char *name;
        u8 blk;
        std::vector<ozuk_flow_segment> segs;
        s32 status;
        std::map<u32, Word> words;
    };
    // Ethernet, IPv4 and UDP headers take 14 + 20 + 8 = 42 bytes, and a raw field's offset counts
    // from the packet's start. The variants below are copies that change the offset and keep the
    // length of 4.
    ozuk_flow_segment raw54 = Segment(OZUK_FLOW_HDR_ETH | OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_UDP, {});
    ozuk_flow_add_fld_raw(&raw54, 54, 4, 0, 0);
    ozuk_flow_segment raw43 = raw54;
    raw43.raws[0].off = 43;
    ozuk_flow_segment raw41 = raw54;
    raw41.raws[0].off = 41;
    ozuk_flow_segment raw_l4_only = Segment(OZUK_FLOW_HDR_UDP, {});
    ozuk_flow_add_fld_raw(&raw_l4_only, 60, 2, 0, 0);
    // The copy already holds the raw field at 54, so the two added below bring it to three.
    ozuk_flow_segment three_raws = raw54;
    ozuk_flow_add_fld_raw(&three_raws, 60, 2, 0, 0);
    ozuk_flow_add_fld_raw(&three_raws, 62, 2, 0, 0);
    // Offsets are rounded down to whole 2-byte words. Raw offset 54 is 12 bytes past the 42 bytes
    // of headers, giving words 12 and 14; offset 43 is 1 byte past, so its bytes 1 to 4 touch
    // words 0, 2 and 4; offset 41 lies inside the headers and is refused. In the overflow case
    // each IPv6 address needs 8 words, so four addresses need 32, while indexes 0 to 23 give room
    // for 24.
    const Case kCases[] = {
        {"IPv4 addresses on block 3", 3,
         {Segment(OZUK_FLOW_HDR_IPV4, {OZUK_FLOW_FIELD_IPV4_SA, OZUK_FLOW_FIELD_IPV4_DA})}, OZUK_SUCCESS,
         {{23, {32, 12}}, {22, {32, 14}}, {21, {32, 16}}, {20, {32, 18}}}},
        {"time to live with protocol", 2,
         {Segment(OZUK_FLOW_HDR_IPV4, {OZUK_FLOW_FIELD_IPV4_TTL, OZUK_FLOW_FIELD_IPV4_PROT})}, OZUK_SUCCESS,
         {{23, {32, 8}}}},
        {"inner ports and ICMP over IPv6", 3,
         {Segment(OZUK_FLOW_HDR_IPV4, {}),
          Segment(OZUK_FLOW_HDR_IPV6 | OZUK_FLOW_HDR_ICMP,
                  {OZUK_FLOW_FIELD_IPV6_TTL, OZUK_FLOW_FIELD_ICMP_TYPE, OZUK_FLOW_FIELD_ICMP_CODE})},
         OZUK_SUCCESS, {{23, {41, 6}}, {22, {100, 0}}}},
        {"raw field at 54 after 42 bytes of headers", 3, {raw54}, OZUK_SUCCESS,
         {{23, {15, 12}}, {22, {15, 14}}}},
        {"raw field at an odd offset", 3, {raw43}, OZUK_SUCCESS, {{23, {15, 0}}, {22, {15, 2}}, {21, {15, 4}}}},
        {"raw field inside the headers", 3, {raw41}, OZUK_ERR_PARAM, {}},
        {"raw field with a transport header alone", 3, {raw_l4_only}, OZUK_ERR_PARAM, {}},
        {"three raw fields", 3, {three_raws}, OZUK_ERR_MAX_LIMIT, {}},
        {"more words than the block holds", 2,
         {Segment(OZUK_FLOW_HDR_IPV6, {OZUK_FLOW_FIELD_IPV6_SA, OZUK_FLOW_FIELD_IPV6_DA}),
          Segment(OZUK_FLOW_HDR_IPV6, {OZUK_FLOW_FIELD_IPV6_SA, OZUK_FLOW_FIELD_IPV6_DA})},
         OZUK_ERR_MAX_LIMIT, {}},
        {"block 1 starts with the metadata word", 1, {Segment(OZUK_FLOW_HDR_TCP, {OZUK_FLOW_FIELD_TCP_DST_PORT})},
         OZUK_ERR_NOT_IMPL, {{0, {255, 20}}, {1, {49, 2}}}},
    };
    for (const Case &c : kCases) {
        std::map<u32, Word> words;
        EXPECT_EQ(Build(c.blk, c.segs, &words), c.status) << c.name;
        // A refused case with an empty map has its words left unchecked, since some may have been
        // written before the refusal. A refused case that lists words, such as the one on block 1,
        // is held to both status and words.
        if (c.status == OZUK_SUCCESS || !c.words.empty()) {
            EXPECT_EQ(words, c.words) << c.name;
        }
    }
}

TEST_F(OzukFlowProfiles, PacketTypesPerSegment)
{
    struct Case {
        const char *name;
        std::vector<ozuk_flow_segment> segs;
        std::vector<u16> ptypes; // all of them, or the first few when more
        size_t count;
    };
    // Each added header narrows the set: IPv4 alone gives eight types, and adding UDP leaves only
    // 24 of them. A combination that no packet type fits, such as Ethernet in the second segment,
    // still succeeds and leaves the bitmap empty.
    const Case kCases[] = {
        {"IPv4 with UDP", {Segment(OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_UDP, {})}, {24}, 1},
        {"IPv4", {Segment(OZUK_FLOW_HDR_IPV4, {})}, {22, 23, 24, 26, 27, 28, 43, 58}, 8},
        {"ARP", {Segment(OZUK_FLOW_HDR_ETH | OZUK_FLOW_HDR_ARP, {})}, {11}, 1},
        {"Ethernet in the second segment", {Segment(OZUK_FLOW_HDR_IPV4, {}), Segment(OZUK_FLOW_HDR_ETH, {})}, {}, 0},
        {"inner TCP over IPv6 in GRE", {Segment(OZUK_FLOW_HDR_GRE, {}), Segment(OZUK_FLOW_HDR_IPV6 | OZUK_FLOW_HDR_TCP, {})},
         {55, 70, 121, 136}, 4},
    };
    for (const Case &c : kCases) {
        std::map<u32, Word> words;
        ozuk_flow_build_params params;
        ASSERT_EQ(Build(3, c.segs, &words, &params), OZUK_SUCCESS) << c.name;
        EXPECT_EQ(PtypeCount(params), c.count) << c.name;
        std::vector<u16> found;
        for (u16 p = 0; p < 1024; p++)
            if (params.ptypes[p / 8] & (1u << (p % 8)))
                found.push_back(p);
        // The scan runs upwards and the whole list is compared, so a case has to name every
        // expected type in ascending order.
        EXPECT_EQ(found, c.ptypes) << c.name;
    }
}

TEST_F(OzukFlowProfiles, ProfilesVsisAndEntries)
{
    // Flow calls take these VSI handles, while the VSIG and XLT2 lookups below need the hardware
    // number from ozuk_get_hw_vsi_num.
    AddPooledVsis({3, 4});
    const ozuk_flow_segment seg = Segment(OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_TCP,
                                          {OZUK_FLOW_FIELD_IPV4_SA, OZUK_FLOW_FIELD_TCP_SRC_PORT});
    const u64 acts[] = {7};
    ozuk_flow_profile *prof = nullptr;
    ASSERT_EQ(ozuk_flow_add_prof(hw(), 3, 2, 0x55, &seg, 1, acts, 1, &prof), OZUK_SUCCESS);
    ASSERT_NE(prof, nullptr);
    EXPECT_EQ(prof->acts[0], 7u);
    EXPECT_NE(ozuk_search_prof_id(hw(), 3, 0x55), nullptr) << "its hardware profile under its ID";
    EXPECT_EQ(ozuk_flow_find_prof(hw(), 3, 2, &seg, 1), 0x55u);
    EXPECT_EQ(ozuk_flow_find_prof(hw(), 3, 1, &seg, 1), OZUK_FLOW_PROF_ID_INVAL) << "another direction";
    // A changed match mask alone makes the plain search miss, because it compares fields as well
    // as headers and direction.
    ozuk_flow_segment other_fields = seg;
    other_fields.match = 1;
    EXPECT_EQ(ozuk_flow_find_prof(hw(), 3, 2, &other_fields, 1), OZUK_FLOW_PROF_ID_INVAL);
    // With just the any-direction condition, neither the unused direction 9 nor the changed match
    // mask prevents a hit: the field masks are not compared unless asked for.
    EXPECT_EQ(ozuk_flow_find_prof_conds(hw(), 3, 9, &other_fields, 1, 0, OZUK_FLOW_FIND_ANY_DIR), prof);

    // An entry associates its VSI: the VSI gets a group with the profile.
    ozuk_flow_entry *entry = nullptr;
    EXPECT_EQ(ozuk_flow_add_entry(hw(), 3, 0x99, 1, 3, 0, nullptr, nullptr, 0, &entry), OZUK_ERR_DOES_NOT_EXIST);
    EXPECT_EQ(ozuk_flow_add_entry(hw(), 3, 0x55, 1, 700, 0, nullptr, nullptr, 0, &entry), OZUK_ERR_PARAM);
    // Profile 0x55 does not exist on block 2, yet the answer is the pointer error, so the entry
    // data is checked before the profile is looked up.
    EXPECT_EQ(ozuk_flow_add_entry(hw(), 2, 0x55, 1, 3, 0, nullptr, nullptr, 0, &entry), OZUK_ERR_BAD_PTR)
        << "block 2 needs entry data";
    // Entry ID 0xE1 for VSI 3 at priority 5. Block 3 accepts the null entry data that block 2
    // refused above.
    ASSERT_EQ(ozuk_flow_add_entry(hw(), 3, 0x55, 0xE1, 3, 5, nullptr, nullptr, 0, &entry), OZUK_SUCCESS);
    EXPECT_TRUE(ozuk_flow_vsi_associated(prof, 3));
    const u16 hw_vsi = ozuk_get_hw_vsi_num(hw(), 3);
    u16 vsig = 0;
    ASSERT_EQ(ozuk_vsig_find_vsi(hw(), 3, hw_vsi, &vsig), OZUK_SUCCESS);
    // VSIG 0 means the VSI is in no group, and the lookup succeeds in that case too, so the value
    // has to be checked as well as the status.
    EXPECT_NE(vsig, 0);
    EXPECT_EQ(firmware().pkg_store().blocks[3].xlt2[hw_vsi], vsig);
    EXPECT_EQ(ozuk_flow_find_prof_conds(hw(), 3, 2, &seg, 1, 4, OZUK_FLOW_FIND_VSI), nullptr) << "VSI 4 not in it";
    EXPECT_EQ(ozuk_flow_find_prof_conds(hw(), 3, 2, &seg, 1, 3, OZUK_FLOW_FIND_VSI), prof);
    EXPECT_EQ(ozuk_flow_find_entry(hw(), 3, 0xE1), entry);
    EXPECT_EQ(entry->priority, 5u);

    // The VSI moves into another VSI's group.
    ASSERT_EQ(ozuk_flow_assoc_vsig_vsi(hw(), 3, 4, vsig), OZUK_SUCCESS);
    // The simulated firmware's XLT2 is read rather than the driver's copy, which proves that the
    // move was sent and not just recorded.
    EXPECT_EQ(firmware().pkg_store().blocks[3].xlt2[ozuk_get_hw_vsi_num(hw(), 4)], vsig);
    EXPECT_EQ(ozuk_flow_assoc_vsig_vsi(hw(), 3, 700, vsig), OZUK_ERR_PARAM);

    // The VSI is taken out of the profile before the profile is removed. From here on the profile
    // and its entry are looked up by ID, because the removal ends the use of the pointers held
    // above.
    ASSERT_EQ(ozuk_flow_disassoc_prof(hw(), 3, prof, 3), OZUK_SUCCESS);
    EXPECT_FALSE(ozuk_flow_vsi_associated(prof, 3));
    EXPECT_EQ(ozuk_flow_rem_entry(hw(), nullptr), OZUK_ERR_PARAM);
    ASSERT_EQ(ozuk_flow_rem_prof(hw(), 3, 0x55), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_flow_find_entry(hw(), 3, 0xE1), nullptr) << "its entries went with it";
    EXPECT_EQ(ozuk_search_prof_id(hw(), 3, 0x55), nullptr);
    EXPECT_EQ(ozuk_flow_rem_prof(hw(), 3, 0x55), OZUK_ERR_DOES_NOT_EXIST);
}

// A VSI leaves a profile on the profile's own block: a block-2 profile
// takes the VSI out of its block-2 group and leaves block 3 alone (a fixed
// block 3 would look for the VSI where the profile never put it).
TEST_F(OzukFlowProfiles, DisassociationStaysOnTheProfilesBlock)
{
    AddPooledVsis({3});
    const ozuk_flow_segment seg = Segment(OZUK_FLOW_HDR_IPV4 | OZUK_FLOW_HDR_UDP, {OZUK_FLOW_FIELD_IPV4_DA});
    ozuk_flow_profile *prof = nullptr;
    ASSERT_EQ(ozuk_flow_add_prof(hw(), 2, 2, 0x66, &seg, 1, nullptr, 0, &prof), OZUK_SUCCESS);
    // Block 2 refuses a null data pointer, so a buffer is passed even though this test does not
    // look at the entry's contents.
    u8 data[8] = {};
    ozuk_flow_entry *entry = nullptr;
    ASSERT_EQ(ozuk_flow_add_entry(hw(), 2, 0x66, 0xE2, 3, 0, data, nullptr, 0, &entry), OZUK_SUCCESS);
    const u16 hw_vsi = ozuk_get_hw_vsi_num(hw(), 3);
    u16 vsig = 0;
    ASSERT_EQ(ozuk_vsig_find_vsi(hw(), 2, hw_vsi, &vsig), OZUK_SUCCESS);
    // Proves the VSI really was in a block-2 group; otherwise the checks for 0 after the
    // disassociation would pass without anything having been undone.
    ASSERT_NE(vsig, 0);
    ASSERT_EQ(ozuk_flow_disassoc_prof(hw(), 2, prof, 3), OZUK_SUCCESS);
    EXPECT_FALSE(ozuk_flow_vsi_associated(prof, 3));
    ASSERT_EQ(ozuk_vsig_find_vsi(hw(), 2, hw_vsi, &vsig), OZUK_SUCCESS);
    EXPECT_EQ(vsig, 0) << "out of its block-2 group";
    // The group has to be left in the firmware's table as well as in the driver's database, which
    // the lookup above covers.
    EXPECT_EQ(firmware().pkg_store().blocks[2].xlt2[hw_vsi], 0);
    EXPECT_EQ(firmware().pkg_store().blocks[3].xlt2[hw_vsi], 0) << "block 3 never touched";
    ASSERT_EQ(ozuk_flow_rem_prof(hw(), 2, 0x66), OZUK_SUCCESS);
}

} // namespace
