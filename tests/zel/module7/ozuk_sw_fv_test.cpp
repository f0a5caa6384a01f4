// The switch's field-vector queries on an adopted package: profile kinds
// decided by the first marker word, profiles extracting every protocol
// asked for in package order, the free-word sets and the word lookup.
#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_sw_fv.h"

namespace {

using namespace zkt::test::pkg;

// A field vector: every word taken (protocol 9 at its index) unless given.
std::vector<u8> FieldVector(const std::vector<std::tuple<u32, u8, u16>> &words, std::vector<u32> free = {})
{
    // Each word takes four bytes: protocol id at 4 * w, a 16-bit offset from 4 * w + 1, and a last
    // byte left at 0.
    std::vector<u8> fv(OZUK_FV_SIZE, 0);
    for (u32 w = 0; w < OZUK_FV_WORDS; w++) {
        fv[4 * w] = 9;
        Put16(fv, 4 * w + 1, (u16)w);
    }
    for (const auto &[w, prot, off] : words) {
        fv[4 * w] = prot;
        Put16(fv, 4 * w + 1, off);
    }
    // Applied last, so a word named in both lists ends up free. Protocol 0xFF with offset 0x1FF is
    // what marks it so.
    for (u32 w : free) {
        fv[4 * w] = 0xFF;
        Put16(fv, 4 * w + 1, 0x1FF);
    }
    return fv;
}

// A section is a 4-byte header, count then base, with the vectors packed behind it. A vector's
// profile id is base plus its position: base 10 with four vectors gives 10 to 13.
std::vector<u8> FvSection(u16 base, const std::vector<std::vector<u8>> &fvs)
{
    std::vector<u8> data(4, 0);
    Put16(data, 0, (u16)fvs.size());
    Put16(data, 2, base);
    for (const std::vector<u8> &fv : fvs)
        data.insert(data.end(), fv.begin(), fv.end());
    return data;
}

class OzukSwitchFieldVectors : public zkt::test::OzukPkgHostTest {
protected:
    // Called by each test rather than from SetUp(), so that a query can first be tried with no
    // package adopted.
    void Load()
    {
        // Profiles 10-13 in the first section, 3-4 in the second.
        const std::vector<u8> image = Package(
            {Buffer({{OZUK_SID_FV_SW, FvSection(10, {FieldVector({{3, 64, 0}, {7, 52, 12}}),
                                                     FieldVector({{2, 52, 12}, {9, 64, 0}}),
                                                     FieldVector({{4, 52, 14}}, {0, 5}),
                                                     FieldVector({{1, 1, 0}, {40, 32, 4}})})},
                     {OZUK_SID_FV_SW, FvSection(3, {FieldVector({{0, 32, 0}, {47, 1, 2}}), FieldVector({{5, 1, 0}})})}})});
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS);
    }
    // Lists the set bits in ascending order, lowest bit of each byte first: profile 13 is bit 5 of
    // byte 1. Expected lists must therefore be sorted.
    static std::vector<u32> Bits(const u8 *set)
    {
        std::vector<u32> bits;
        for (u32 b = 0; b < 256; b++)
            if (set[b / 8] & (1u << (b % 8)))
                bits.push_back(b);
        return bits;
    }
};

TEST_F(OzukSwitchFieldVectors, KindsFollowTheFirstMarkerWord)
{
    u8 set[32];
    memset(set, 0, sizeof(set));
    ozuk_get_sw_fv_bitmap(hw, OZUK_PROF_KIND_OTHER, set);
    EXPECT_TRUE(Bits(set).empty()) << "no package: no profile";
    Load();
    struct Case {
        u32 kind;
        std::vector<u32> profiles;
    };
    // Profiles 10 and 11 hold both markers, (64, 0) and (52, 12), in opposite order, so the lower
    // word decides. Profile 12 has protocol 52 at offset 14, which is no marker, and falls under
    // OTHER.
    const Case kCases[] = {
        {OZUK_PROF_KIND_TUN_GRE, {10}},
        {OZUK_PROF_KIND_TUN_UDP, {11}},
        {OZUK_PROF_KIND_OTHER, {3, 4, 12, 13}},
        {OZUK_PROF_KIND_TUN_UDP | OZUK_PROF_KIND_TUN_GRE, {10, 11}},
    };
    for (const Case &c : kCases) {
        // Starting from all ones shows that the query clears the bits of profiles that don't
        // match.
        memset(set, 0xFF, sizeof(set));
        ozuk_get_sw_fv_bitmap(hw, c.kind, set);
        EXPECT_EQ(Bits(set), c.profiles) << "kind " << c.kind;
    }
    ozuk_get_sw_fv_bitmap(hw, OZUK_PROF_KIND_ALL, set);
    EXPECT_EQ(Bits(set).size(), 256u);
}

TEST_F(OzukSwitchFieldVectors, ProfilesWithEveryProtocolInPackageOrder)
{
    u8 all[32];
    memset(all, 0xFF, sizeof(all));
    ozuk_list list;
    ozuk_list_init_head(&list);
    // Only 13 (words 1 and 40) and 3 (words 47 and 0) hold both protocols; which of the two comes
    // first in the vector doesn't matter.
    const u16 prots[] = {1, 32};
    EXPECT_EQ(ozuk_get_sw_fv_list(hw, prots, 2, all, &list), OZUK_ERR_PARAM) << "no package";
    Load();
    EXPECT_EQ(ozuk_get_sw_fv_list(hw, prots, 0, all, &list), OZUK_ERR_PARAM) << "count 0";
    ASSERT_EQ(ozuk_get_sw_fv_list(hw, prots, 2, all, &list), OZUK_SUCCESS);
    std::vector<u32> found;
    for (ozuk_list *at = list.next; at != &list; at = at->next)
        found.push_back(reinterpret_cast<ozuk_profile_list_node *>(at)->prof_id);
    // 13 precedes 3 because its section comes first in the package; ids are not sorted.
    EXPECT_EQ(found, (std::vector<u32>{13, 3}));
    EXPECT_EQ(reinterpret_cast<ozuk_profile_list_node *>(list.next)->fv[4], 1) << "into the package copy";
    // The same head serves the failing calls below, and the final emptiness check needs these
    // nodes gone.
    ozuk_free_list_nodes(hw, &list);

    u8 only4[32] = {};
    only4[0] = 1u << 4;
    const u16 absent[] = {1, 77};
    EXPECT_EQ(ozuk_get_sw_fv_list(hw, prots, 2, only4, &list), OZUK_ERR_CFG) << "profile 4 lacks 32";
    EXPECT_EQ(ozuk_get_sw_fv_list(hw, absent, 2, all, &list), OZUK_ERR_CFG);
    EXPECT_TRUE(ozuk_list_empty(&list));
}

TEST_F(OzukSwitchFieldVectors, FreeWordsAndTheWordLookup)
{
    Load();
    ozuk_init_prof_result_bm(hw);
    // Sets are indexed by profile id, with bit w for word w. Profile 12 was built with words 0 and
    // 5 free, yet only bit 5 shows.
    EXPECT_EQ(hw->switch_state->free_word_sets[12], 1ull << 5) << "word 0 is never marked";
    EXPECT_EQ(hw->switch_state->free_word_sets[10], 0u);

    // Block 0's shadow holds the sections one after another from profile 0.
    u8 prot = 0;
    u16 offset = 0;
    ASSERT_EQ(ozuk_find_prot_off(hw, 0, 0, 7, &prot, &offset), OZUK_SUCCESS);
    EXPECT_EQ(prot, 52);
    EXPECT_EQ(offset, 12);
    // Index 4 is the fifth vector stored, just after the four of the first section: profile 3,
    // whose word 47 is (1, 2).
    ASSERT_EQ(ozuk_find_prot_off(hw, 0, 4, 47, &prot, &offset), OZUK_SUCCESS);
    EXPECT_EQ(prot, 1);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(ozuk_find_prot_off(hw, 0, 256, 0, &prot, &offset), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_find_prot_off(hw, 0, 0, 48, &prot, &offset), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_find_prot_off(hw, 2, 0, 24, &prot, &offset), OZUK_ERR_PARAM) << "block 2 has 24 words";
}

} // namespace
