// The recipe search on the simulated function with a package's switch
// field vectors: a recipe's words come from the lowest profile mapped to it,
// a chain's words are gathered from its recipes, a recipe marked not for
// reuse is passed over, and later searches read only what was not found.
#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_recipe.h"

namespace {

using namespace zkt::test::pkg;

// Profile p's word w: protocol 40 + p, offset 2w.
std::vector<u8> FieldVectors(u8 profiles)
{
    // A 4-byte head with the profile count, then 48 words of 4 bytes for each profile: six
    // profiles make 4 + 6 * 192 = 1156 bytes. Profile 4's word 3 is protocol 44, offset 6.
    std::vector<u8> data(4, 0);
    Put16(data, 0, profiles);
    for (u8 p = 0; p < profiles; p++) {
        for (u32 w = 0; w < 48; w++) {
            data.push_back((u8)(40 + p));
            data.push_back((u8)(2 * w));
            data.push_back(0);
            data.push_back(0);
        }
    }
    return data;
}

ozuk_lookup_words Words(std::initializer_list<ozuk_fv_word> words)
{
    ozuk_lookup_words set = {};
    for (const ozuk_fv_word &w : words) {
        // The count is the index for both arrays and moves on only with the mask, so a word and
        // its mask share one position. The full mask asks for all 16 bits.
        set.fv_word_list[set.word_count] = w;
        set.field_mask[set.word_count++] = 0xFFFF;
    }
    return set;
}

// The package has to be loaded before any search, since recipes store word indexes and only the
// profiles' field vectors turn those into protocol and offset.
class OzukRecipes : public zkt::test::OzukPkgHostTest {
protected:
    void SetUp() override
    {
        OzukPkgHostTest::SetUp();
        const std::vector<u8> image = Package({Buffer({{16, FieldVectors(6)}})});
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS);
    }
    zkt::sim::OzukFirmware &peer() { return Model(0).firmware(); }
    // A chain in the peer: sub-recipes of the given word indexes, each with
    // a result index, under a root reading their results.
    void AddChain(u8 root, const std::vector<std::pair<u8, u8>> &subs)
    {
        std::array<u8, 64> r{};
        r[0] = root;
        r[16] = (u8)(root | 0x80);
        // Bytes from 4 on are a bitmap of recipe numbers. Root 30 sets bit 6 of byte 7, and each
        // sub-recipe adds its own bit in the loop.
        r[4 + root / 8] |= (u8)(1u << (root % 8));
        r[18] = r[19] = r[20] = r[21] = 0x80;
        for (size_t i = 0; i < subs.size(); i++) {
            std::array<u8, 64> e{};
            e[0] = subs[i].first;
            e[4 + e[0] / 8] = (u8)(1u << (e[0] % 8));
            e[18] = subs[i].second;
            e[19] = e[20] = e[21] = 0x80;
            Put16Array(e, 24, 0xFFFF);
            // Sub-recipe i leaves its result under index i + 1, and the root reads that same index
            // in its slot 18 + i. Slots 18 to 21 allow four sub-recipes at most.
            e[32] = (u8)(0x80 | (i + 1));
            peer().recipes[e[0]] = e;
            r[4 + e[0] / 8] |= (u8)(1u << (e[0] % 8));
            r[18 + i] = (u8)(0x80 | (i + 1)); // a result index: no word of its own
        }
        peer().recipes[root] = r;
    }
    static void Put16Array(std::array<u8, 64> &e, size_t at, u16 v)
    {
        // Low byte first, whatever the host's byte order.
        e[at] = (u8)v;
        e[at + 1] = (u8)(v >> 8);
    }
};

TEST_F(OzukRecipes, RecipesMatchTheirWordsInTheirProfiles)
{
    // Recipe 2 (word 3) is mapped to profiles 5 and 4: profile 4's words.
    peer().profile_recipes[5] = 1u << 2;
    // All changes to the peer come before the first search, because recipes once read are kept and
    // not fetched again.
    peer().profile_recipes[4] = 1u << 2;
    AddChain(30, {{20, 7}, {21, 9}});
    peer().recipes[3][38] = 0x04; // not offered for reuse
    struct Case {
        const char *name;
        ozuk_lookup_words words;
        u16 recipe;
    };
    // Untouched recipe n looks at word n + 1, so recipe 1 matches offset 2 * 2 in profile 0.
    // OZUK_MAX_RECIPES is the answer when nothing matches.
    const Case kCases[] = {
        {"a profile 0 word", Words({{40, 2 * 2}}), 1},
        {"recipe 2 in profile 4", Words({{44, 2 * 3}}), 2},
        {"recipe 2's word in profile 0", Words({{40, 2 * 3}}), OZUK_MAX_RECIPES},
        {"recipe 3, not for reuse", Words({{40, 2 * 4}}), OZUK_MAX_RECIPES},
        {"a chain, in any order", Words({{40, 2 * 9}, {40, 2 * 7}}), 30},
        {"a chain's word alone: recipe 8 (word 9) comes first", Words({{40, 2 * 9}}), 8},
        {"two words no recipe has", Words({{40, 2}, {40, 4}}), OZUK_MAX_RECIPES},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ozuk_find_recp(hw, &c.words), c.recipe) << c.name;
    const ozuk_switch_state &sw = *hw->switch_state;
    EXPECT_EQ(sw.profile_to_recipe[5], 1u << 2);
    EXPECT_EQ(sw.recipe_to_profile[2][0], (1u << 4) | (1u << 5));
    const ozuk_recipe_record &root = sw.recipe_list[30];
    EXPECT_TRUE(root.multi_recipe);
    // The two sub-recipes and the root itself.
    EXPECT_EQ(root.grp_total, 3);
    EXPECT_EQ(root.recipe_bits, (1ull << 20) | (1ull << 21) | (1ull << 30));
    EXPECT_EQ(root.result_slots, (1ull << 1) | (1ull << 2)) << "its chain's result indexes";
    // Recipe 21 was added second and so carries result index 2; the root produces no result for a
    // chain, which reads as 0xFF.
    EXPECT_EQ(sw.recipe_list[21].chain_index, 2);
    EXPECT_EQ(sw.recipe_list[30].chain_index, 0xFF);
}

TEST_F(OzukRecipes, LaterSearchesReadOnlyWhatWasNotFound)
{
    // The package's protocols run from 40 to 45, so 99 matches nothing and the search has to go
    // through all recipes.
    const ozuk_lookup_words none = Words({{99, 0}});
    EXPECT_EQ(ozuk_find_recp(hw, &none), OZUK_MAX_RECIPES);
    EXPECT_EQ(peer().recipe_gets, 64u);
    EXPECT_EQ(peer().profile_map_gets, 256u);
    EXPECT_EQ(ozuk_find_recp(hw, &none), OZUK_MAX_RECIPES);
    EXPECT_EQ(peer().recipe_gets, 64u + 54) << "recipes 10-63 do not exist: asked again";
    EXPECT_EQ(peer().profile_map_gets, 256u) << "no recipe read: no map read";
    AddChain(40, {{41, 5}});
    const ozuk_lookup_words chain = Words({{40, 2 * 5}});
    EXPECT_EQ(ozuk_find_recp(hw, &chain), 4) << "recipe 4 (word 5) matches first";
    // Recipe 4 is already known, so the match costs no map read even though the peer has gained
    // two recipes since.
    EXPECT_EQ(peer().profile_map_gets, 256u);
}

TEST_F(OzukRecipes, RecipeCommandsAndIds)
{
    u8 elements[64 * 64] = {};
    // The count goes both ways: the room in the buffer on entry, the elements delivered on return.
    // That is why it is set to 64 again before each further call, and why the refused read leaves
    // 0.
    u16 count = 63;
    EXPECT_EQ(ozuk_aq_get_recipe(hw, elements, &count, 1, nullptr), OZUK_ERR_PARAM) << "64 elements or none";
    count = 64;
    ASSERT_EQ(ozuk_aq_get_recipe(hw, elements, &count, 1, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(elements[16], 0x81) << "recipe 1: the template, a root of itself";
    count = 64;
    EXPECT_EQ(ozuk_aq_get_recipe(hw, elements, &count, 50, nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(count, 0);

    // Recipe 1's element from the read above serves as the body; only its number and its root byte
    // change to 50.
    elements[0] = 50;
    elements[16] = 0x80 | 50;
    ASSERT_EQ(ozuk_aq_add_recipe(hw, elements, 1, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(peer().recipes.count(50), 1u);
    // Bits 0 and 63 are the two ends of the map, so a mask cut to 32 bits on either way would
    // show.
    ASSERT_EQ(ozuk_aq_map_recipe_to_profile(hw, 7, 0x8000000000000001ull, nullptr), OZUK_SUCCESS);
    u64 recipes = 0;
    ASSERT_EQ(ozuk_aq_get_recipe_to_profile(hw, 7, &recipes, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(recipes, 0x8000000000000001ull);
    u16 id = 0;
    ASSERT_EQ(ozuk_alloc_recipe(hw, &id), OZUK_SUCCESS);
    // The start value 0 is one of the firmware's own recipes, so the check also fails if the id is
    // never written.
    EXPECT_GE(id, 10) << "after the firmware's own";
    EXPECT_EQ(ozuk_alloc_recipe(hw, nullptr), OZUK_ERR_PARAM);
}

} // namespace
