// Hardware profiles and VSI groups on the simulated function, block 2 with
// packet types 0-63 in PTGs 1-64 from a package: identical extraction
// sequences shared with a reference count, PTGs collected by packet type,
// the update buffer built from a change list, and VSIs regrouped as they
// gain and lose profiles (the peer's TCAM and XLT2 entries follow the
// shadow's).
#include <algorithm>
#include <map>

#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_hw_prof.h"
#include "zel/adapters/module7/ozuk_tcam_key.h"

namespace {

using namespace zkt::test::pkg;

constexpr u8 kBlk = 2;
constexpr u16 kProfileIds = 72 + 8 * kBlk, kTcamIds = 73 + 8 * kBlk;

struct ProfileUse {
    u64 cookie;
    std::vector<std::pair<u8, bool>> uses; // PTG, enabled
    bool operator==(const ProfileUse &) const = default;
};

class OzukHwProfiles : public zkt::test::OzukPkgHostTest {
protected:
    void SetUp() override
    {
        OzukPkgHostTest::SetUp();
        std::vector<u8> xlt1(4 + 64, 0);
        xlt1[0] = 64;
        for (u8 p = 0; p < 64; p++)
            xlt1[4 + p] = (u8)(p + 1);
        const std::vector<u8> image = Package({Buffer({{32, xlt1}})});
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS);
        Model(0).firmware().ClearCommands();
    }
    // A profile whose packet types are given (packet type p is in PTG p + 1)
    // and whose extraction sequence is a pattern of the seed.
    s32 AddProfile(u64 cookie, const std::vector<u16> &ptypes, u8 seed)
    {
        u8 set[OZUK_PTYPE_SET_BYTES] = {};
        for (u16 p : ptypes)
            set[p / 8] |= (u8)(1u << (p % 8));
        std::vector<u32> es(hw->blk[kBlk].es_fvw, 0);
        for (size_t i = 0; i < es.size(); i++)
            es[i] = (u32)seed << 24 | (u32)i << 8 | 0x20;
        return ozuk_add_prof(hw, kBlk, cookie, set, es.data());
    }
    u16 Group(u16 vsi)
    {
        u16 vsig = 0;
        EXPECT_EQ(ozuk_vsig_find_vsi(hw, kBlk, vsi, &vsig), OZUK_SUCCESS);
        return vsig;
    }
    // A group's profiles in priority order with their TCAM uses.
    std::vector<ProfileUse> Uses(u16 vsig)
    {
        std::vector<ProfileUse> found;
        ozuk_list *head = &static_cast<ozuk_vsig_slot *>(hw->blk[kBlk].vsig_slots)[vsig & 0x1FFF].prop_lst;
        for (ozuk_list *at = head->next; at && at != head; at = at->next) {
            const auto *p = reinterpret_cast<const ozuk_vsig_profile *>(at);
            ProfileUse use = {p->cookie, {}};
            for (u8 i = 0; i < p->tcam_count; i++)
                use.uses.push_back({p->tcam[i].ptg, p->tcam[i].in_use != 0});
            found.push_back(use);
        }
        return found;
    }
    // Every enabled TCAM entry of a group as the peer holds it equals the
    // shadow entry, and the peer's XLT2 puts each of the group's VSIs there.
    void ExpectPeerHoldsGroup(u16 vsig, const std::vector<u16> &vsis)
    {
        const auto &peer = store().blocks[kBlk];
        ozuk_list *head = &static_cast<ozuk_vsig_slot *>(hw->blk[kBlk].vsig_slots)[vsig & 0x1FFF].prop_lst;
        for (ozuk_list *at = head->next; at && at != head; at = at->next) {
            const auto *p = reinterpret_cast<const ozuk_vsig_profile *>(at);
            for (u8 i = 0; i < p->tcam_count; i++) {
                if (!p->tcam[i].in_use)
                    continue;
                const u16 idx = p->tcam[i].tcam_idx;
                const u8 *shadow = hw->blk[kBlk].tcam + 13 * idx;
                EXPECT_EQ(std::vector<u8>(peer.tcam.begin() + 13 * idx + 2, peer.tcam.begin() + 13 * idx + 13),
                          std::vector<u8>(shadow + 2, shadow + 13))
                    << "TCAM entry " << idx;
            }
        }
        for (u16 vsi : vsis)
            EXPECT_EQ(peer.xlt2[vsi], vsig) << "VSI " << vsi;
    }
    size_t Updates() { return SentTo(0, 0x0C42).size(); }
};

TEST_F(OzukHwProfiles, IdenticalSequencesShareOneProfileId)
{
    ASSERT_EQ(AddProfile(1, {0, 1}, 7), OZUK_SUCCESS);
    ASSERT_EQ(AddProfile(2, {2}, 7), OZUK_SUCCESS);
    ASSERT_EQ(AddProfile(3, {2}, 8), OZUK_SUCCESS);
    u8 id1 = 0, id2 = 0, id3 = 0;
    ASSERT_EQ(ozuk_flow_get_hw_prof(hw, kBlk, 1, &id1), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_flow_get_hw_prof(hw, kBlk, 2, &id2), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_flow_get_hw_prof(hw, kBlk, 3, &id3), OZUK_SUCCESS);
    EXPECT_EQ(id1, id2);
    EXPECT_NE(id1, id3);
    const ozuk_block_tables &b = hw->blk[kBlk];
    EXPECT_EQ(b.es_refs[id1], 2);
    auto &ids = Model(0).firmware().allocated_ids[kProfileIds];
    EXPECT_EQ(ids.size(), 2u) << "one ID per distinct sequence";

    // Nothing uses the profiles: removal sends nothing.
    ASSERT_EQ(ozuk_rem_prof(hw, kBlk, 1), OZUK_SUCCESS);
    EXPECT_EQ(b.es_refs[id1], 1);
    EXPECT_NE(b.es[id1 * b.es_fvw], 0u) << "the sequence stays for the second cookie";
    EXPECT_EQ(ids.count(id1), 1u);
    EXPECT_EQ(ozuk_search_prof_id(hw, kBlk, 1), nullptr);
    ASSERT_EQ(ozuk_rem_prof(hw, kBlk, 2), OZUK_SUCCESS);
    EXPECT_EQ(b.es_refs[id1], 0);
    EXPECT_EQ(b.es[id1 * b.es_fvw], 0u);
    EXPECT_EQ(ids.count(id1), 0u) << "freed with the second";
    EXPECT_EQ(Updates(), 0u);
    EXPECT_EQ(ozuk_rem_prof(hw, kBlk, 2), OZUK_ERR_DOES_NOT_EXIST);

    // The context travels with the record.
    uintptr_t context = 1;
    ASSERT_NE(ozuk_set_prof_context(hw, kBlk, 3, 0x1234), nullptr);
    ASSERT_NE(ozuk_get_prof_context(hw, kBlk, 3, &context), nullptr);
    EXPECT_EQ(context, 0x1234u);
    EXPECT_EQ(ozuk_get_prof_context(hw, kBlk, 9, &context), nullptr);
    EXPECT_EQ(ozuk_flow_get_hw_prof(hw, kBlk, 9, &id1), OZUK_ERR_DOES_NOT_EXIST);
}

TEST_F(OzukHwProfiles, PtgsInPacketTypeOrderUpToThirtyTwo)
{
    // Packet types 0-39 in PTGs 1-40, and 1023 past the package's part.
    std::vector<u16> ptypes;
    for (u16 p = 39; p < 40; p--)
        ptypes.push_back(p);
    ptypes.push_back(1023);
    ASSERT_EQ(AddProfile(5, ptypes, 3), OZUK_SUCCESS);
    const ozuk_hw_profile *record = ozuk_search_prof_id(hw, kBlk, 5);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->ptg_cnt, 32);
    for (u8 i = 0; i < 32; i++)
        EXPECT_EQ(record->ptg[i], i + 1);
}

TEST_F(OzukHwProfiles, AChangeListBecomesOneBuffer)
{
    ozuk_list changes;
    ozuk_list_init_head(&changes);
    auto add = [&](u32 kind) {
        auto *c = static_cast<ozuk_hw_change *>(calloc(1, sizeof(ozuk_hw_change)));
        c->kind = kind;
        ozuk_list_add(&c->list, &changes);
        return c;
    };
    ozuk_hw_change *move = add(OZUK_CHG_VSI_MOVE);
    move->vsi = 6;
    move->vsig = 0x0002;
    ozuk_hw_change *tcam = add(OZUK_CHG_TCAM_ADD);
    tcam->add_tcam_idx = 1;
    tcam->tcam_idx = 9;
    tcam->prof_id = 4;
    ASSERT_EQ(ozuk_upd_prof_hw(hw, kBlk, &changes), OZUK_SUCCESS);
    std::vector<u8> buf;
    for (const auto &command : Model(0).firmware().commands())
        if (zkt::sim::DescGet16(command.request, 2) == 0x0C42)
            buf = command.buffer_in;
    ASSERT_EQ(Updates(), 1u);
    ASSERT_EQ(buf[0], 2);
    EXPECT_EQ(Get32At(buf, 4), hw->blk[kBlk].tcam_sid) << "the TCAM section first";
    EXPECT_EQ(Get32At(buf, 12), hw->blk[kBlk].xlt2_sid);
    EXPECT_EQ(store().blocks[kBlk].xlt2[6], 0x0002);
    EXPECT_EQ(store().blocks[kBlk].tcam[13 * 9 + 12], 4);

    // A TCAM change without its flag, and more changes than a buffer holds.
    const size_t updates = Updates();
    tcam->add_tcam_idx = 0;
    EXPECT_EQ(ozuk_upd_prof_hw(hw, kBlk, &changes), OZUK_ERR_INVAL_SIZE);
    tcam->add_tcam_idx = 1;
    for (int i = 0; i < 510; i++)
        add(OZUK_CHG_VSIG_ADD);
    EXPECT_EQ(ozuk_upd_prof_hw(hw, kBlk, &changes), OZUK_ERR_CFG);
    EXPECT_EQ(Updates(), updates) << "nothing sent";
    while (!ozuk_list_empty(&changes)) {
        ozuk_list *c = changes.next;
        ozuk_list_del(c);
        free(c);
    }
    EXPECT_EQ(ozuk_upd_prof_hw(hw, kBlk, &changes), OZUK_SUCCESS) << "no change: nothing to send";
}

TEST_F(OzukHwProfiles, VsisSharingTheirProfilesShareAGroup)
{
    ASSERT_EQ(AddProfile(0xA, {0, 1}, 1), OZUK_SUCCESS); // PTGs 1, 2
    ASSERT_EQ(AddProfile(0xB, {1, 2}, 2), OZUK_SUCCESS); // PTGs 2, 3
    for (u16 vsi : {1, 2}) {
        ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, vsi, 0xA), OZUK_SUCCESS);
        ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, vsi, 0xB), OZUK_SUCCESS);
    }
    const u16 ab = Group(1);
    EXPECT_EQ(Group(2), ab);
    // B was added in place for VSI 1: A keeps the shared PTG 2.
    EXPECT_EQ(Uses(ab), (std::vector<ProfileUse>{{0xA, {{1, true}, {2, true}}}, {0xB, {{2, false}, {3, true}}}}));
    EXPECT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 1, 0xA), OZUK_ERR_ALREADY_EXISTS);
    ExpectPeerHoldsGroup(ab, {1, 2});
    EXPECT_EQ(Model(0).firmware().allocated_ids[kTcamIds].size(), 3u) << "VSI 2's own group was removed";

    // A third VSI with A alone gets a new group; a fourth joins it.
    ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 3, 0xA), OZUK_SUCCESS);
    const u16 a = Group(3);
    EXPECT_NE(a, ab);
    ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 4, 0xA), OZUK_SUCCESS);
    EXPECT_EQ(Group(4), a);
    ExpectPeerHoldsGroup(a, {3, 4});
    EXPECT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 4, 0x77), OZUK_ERR_DOES_NOT_EXIST);
}

TEST_F(OzukHwProfiles, ANewProfileOnASharedGroupBuildsANewGroupWithPriorities)
{
    ASSERT_EQ(AddProfile(0xA, {0, 1}, 1), OZUK_SUCCESS);    // PTGs 1, 2
    ASSERT_EQ(AddProfile(0xB, {1, 2}, 2), OZUK_SUCCESS);    // PTGs 2, 3
    ASSERT_EQ(AddProfile(0xC, {0, 2, 3}, 3), OZUK_SUCCESS); // PTGs 1, 3, 4
    const u16 vsis[] = {1, 2};
    ASSERT_EQ(ozuk_add_flow(hw, kBlk, vsis, 2, 0xA), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_add_flow(hw, kBlk, vsis, 2, 0xB), OZUK_SUCCESS);
    const u16 ab = Group(1);
    ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 2, 0xC), OZUK_SUCCESS);
    const u16 abc = Group(2);
    EXPECT_NE(abc, ab);
    EXPECT_EQ(Group(1), ab);
    EXPECT_EQ(Uses(abc), (std::vector<ProfileUse>{{0xA, {{1, true}, {2, true}}},
                                                  {0xB, {{2, false}, {3, true}}},
                                                  {0xC, {{1, false}, {3, false}, {4, true}}}}));
    ExpectPeerHoldsGroup(abc, {2});
    ExpectPeerHoldsGroup(ab, {1});

    // An absent profile: refused for a VSI alone in a group of two profiles
    // and for one sharing its group.
    EXPECT_EQ(ozuk_rem_prof_id_flow(hw, kBlk, 1, 0xC), OZUK_ERR_DOES_NOT_EXIST);
    ASSERT_EQ(ozuk_add_vsi_flow(hw, kBlk, 3, ab), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_rem_prof_id_flow(hw, kBlk, 3, 0xC), OZUK_ERR_DOES_NOT_EXIST);
    EXPECT_EQ(Group(3), ab);
    // A VSI alone in its group loses the profile in place; the others win
    // their PTGs back where they had lost them to nobody.
    ASSERT_EQ(ozuk_rem_prof_id_flow(hw, kBlk, 2, 0xC), OZUK_SUCCESS);
    EXPECT_EQ(Group(2), abc);
    EXPECT_EQ(Uses(abc), (std::vector<ProfileUse>{{0xA, {{1, true}, {2, true}}}, {0xB, {{2, false}, {3, true}}}}));
    // A VSI sharing its group moves to the group of what it keeps.
    ASSERT_EQ(ozuk_rem_prof_id_flow(hw, kBlk, 3, 0xB), OZUK_SUCCESS);
    const u16 a = Group(3);
    EXPECT_NE(a, ab);
    EXPECT_EQ(Uses(a), (std::vector<ProfileUse>{{0xA, {{1, true}, {2, true}}}}));
    ExpectPeerHoldsGroup(a, {3});
}

TEST_F(OzukHwProfiles, RemovingTheLastProfileRemovesTheGroup)
{
    ASSERT_EQ(AddProfile(0xA, {0}, 1), OZUK_SUCCESS);
    ASSERT_EQ(AddProfile(0xB, {1}, 2), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 5, 0xA), OZUK_SUCCESS);
    const u16 group = Group(5);
    ExpectPeerHoldsGroup(group, {5});
    const size_t tcam_ids = Model(0).firmware().allocated_ids[kTcamIds].size();
    // Alone in a group of one profile: any cookie takes the group down.
    ASSERT_EQ(ozuk_rem_prof_id_flow(hw, kBlk, 5, 0xB), OZUK_SUCCESS);
    EXPECT_EQ(Group(5), 0);
    EXPECT_FALSE(static_cast<ozuk_vsig_slot *>(hw->blk[kBlk].vsig_slots)[group].in_use);
    EXPECT_EQ(store().blocks[kBlk].xlt2[5], 0) << "the kind-4 change sent VSIG 0";
    EXPECT_EQ(Model(0).firmware().allocated_ids[kTcamIds].size(), tcam_ids - 1) << "its TCAM entry freed";
    EXPECT_EQ(ozuk_rem_prof_id_flow(hw, kBlk, 5, 0xA), OZUK_ERR_DOES_NOT_EXIST) << "in no group";

    // A profile a group uses is taken off it when the profile goes.
    ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 6, 0xA), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_add_prof_id_flow(hw, kBlk, 6, 0xB), OZUK_SUCCESS);
    const u16 both = Group(6);
    ASSERT_EQ(ozuk_rem_prof(hw, kBlk, 0xB), OZUK_SUCCESS);
    EXPECT_EQ(Uses(both), (std::vector<ProfileUse>{{0xA, {{1, true}}}}));
    EXPECT_EQ(ozuk_add_vsi_flow(hw, kBlk, 7, 0), OZUK_ERR_PARAM);
    ASSERT_EQ(ozuk_add_vsi_flow(hw, kBlk, 7, both), OZUK_SUCCESS);
    EXPECT_EQ(store().blocks[kBlk].xlt2[7], both);
}

} // namespace
