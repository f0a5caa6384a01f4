// The classification blocks' shadow tables on the simulated function: filled
// from an adopted package (sections of a table placed one after another,
// cut at the table's end), the PTG and VSIG databases rebuilt from them, the
// elementary VSIG operations, the updates that send XLT1 and XLT2 (the
// peer's tables then equal the shadow), clearing, and a second allocation
// that allocates nothing.
#include <algorithm>
#include <cstring>

#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_ddp_update.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"

namespace {

using namespace zkt::test::pkg;

// A table section: u16 count, u16 first index, then the entries.
std::vector<u8> TableSection(u16 count, const std::vector<u8> &entries)
{
    std::vector<u8> data(4, 0);
    Put16(data, 0, count);
    data.insert(data.end(), entries.begin(), entries.end());
    return data;
}

std::vector<u8> Pattern(size_t size, u8 seed, u8 modulo)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (u8)(seed + i % modulo);
    return bytes;
}

std::vector<u8> Xlt2(const std::vector<u16> &vsigs)
{
    std::vector<u8> entries(2 * vsigs.size());
    for (size_t i = 0; i < vsigs.size(); i++)
        Put16(entries, 2 * i, vsigs[i]);
    return TableSection((u16)vsigs.size(), entries);
}

class OzukFlexTables : public zkt::test::OzukPkgHostTest {
protected:
    ozuk_vsig_slot *Vsigs(u8 blk) { return static_cast<ozuk_vsig_slot *>(hw->blk[blk].vsig_slots); }
    ozuk_vsi_slot *Vsis(u8 blk) { return static_cast<ozuk_vsi_slot *>(hw->blk[blk].vsi_slots); }
    ozuk_ptg_slot *Ptgs(u8 blk) { return static_cast<ozuk_ptg_slot *>(hw->blk[blk].ptg_slots); }
    ozuk_ptype_slot *Ptypes(u8 blk) { return static_cast<ozuk_ptype_slot *>(hw->blk[blk].ptype_slots); }
    // The VSIs in a group's chain, in chain order.
    std::vector<u16> Members(u8 blk, u16 idx)
    {
        std::vector<u16> found;
        for (ozuk_vsi_slot *v = Vsigs(blk)[idx].first_vsi; v && found.size() <= 768; v = v->next_vsi)
            found.push_back((u16)(v - Vsis(blk)));
        return found;
    }
    std::vector<u16> PtypesOf(u8 blk, u8 ptg)
    {
        std::vector<u16> found;
        for (ozuk_ptype_slot *p = Ptgs(blk)[ptg].first_ptype; p && found.size() <= 1024; p = p->next_ptype)
            found.push_back((u16)(p - Ptypes(blk)));
        std::sort(found.begin(), found.end());
        return found;
    }
    // The firmware's view of a block against the shadow tables.
    void ExpectPeerEqualsShadow(u8 blk)
    {
        const ozuk_block_tables &b = hw->blk[blk];
        const zkt::sim::OzukPkgStore::Block &peer = store().blocks[blk];
        EXPECT_EQ(peer.xlt1, std::vector<u8>(b.xlt1, b.xlt1 + b.xlt1_count)) << "block " << (int)blk;
        EXPECT_EQ(peer.xlt2, std::vector<u16>(b.xlt2, b.xlt2 + b.xlt2_count)) << "block " << (int)blk;
        EXPECT_EQ(peer.tcam, std::vector<u8>(b.tcam, b.tcam + (size_t)b.tcam_count * OZUK_TCAM_ENTRY_SIZE))
            << "block " << (int)blk;
        const u8 *es = reinterpret_cast<const u8 *>(b.es);
        EXPECT_EQ(peer.es, std::vector<u8>(es, es + (size_t)b.es_count * b.es_fvw * 4)) << "block " << (int)blk;
    }
    void Load(const std::vector<std::vector<u8>> &buffers)
    {
        const std::vector<u8> image = Package(buffers);
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS);
    }
};

TEST_F(OzukFlexTables, APackageFillsEveryBlockAndItsDatabases)
{
    // Block 0: XLT1 in two sections of 600 entries (the last 176 of the
    // second are cut), VSI 5 in VSIG 0x2003, one TCAM entry and one
    // extraction sequence. Block 3: its own types. Block 4: a TCAM section
    // claiming more entries than it holds.
    const std::vector<u8> first = Pattern(600, 1, 7), second = Pattern(600, 10, 5);
    std::vector<u8> tcam = {1, 0, 7, 0, 0, 0xFF, 0xFF, 0xF8, 0xFF, 0xFF, 0, 0, 42};
    std::vector<u8> es = Pattern(48 * 4, 0x20, 200);
    std::vector<u8> short_tcam = TableSection(9, tcam); // 9 claimed, 1 held
    short_tcam.erase(short_tcam.begin() + 2, short_tcam.begin() + 4);
    Load({Buffer({{12, TableSection(600, first)}, {12, TableSection(600, second)}}),
          Buffer({{13, Xlt2({0, 0, 0, 0, 0, 0x2003, 0, 0x0003})},
                  {14, [&] {
                       std::vector<u8> d = {1, 0};
                       d.insert(d.end(), tcam.begin(), tcam.end());
                       return d;
                   }()},
                  {16, TableSection(1, es)},
                  {42, TableSection(3, {9, 9, 4})},
                  {43, Xlt2({0, 0x0010})},
                  {84, short_tcam}})});

    const ozuk_block_tables &b0 = hw->blk[0];
    for (u16 p = 0; p < 1024; p++)
        ASSERT_EQ(b0.xlt1[p], p < 600 ? first[p] : second[p - 600]) << "packet type " << p;
    EXPECT_EQ(std::vector<u8>(b0.tcam, b0.tcam + 13), tcam);
    EXPECT_EQ(0, memcmp(b0.es, es.data(), es.size()));
    EXPECT_EQ(std::vector<u8>(hw->blk[4].tcam, hw->blk[4].tcam + 13), tcam) << "the entry the section holds";
    EXPECT_EQ(hw->blk[4].tcam[13], 0) << "nothing read past the section";

    // PTGs: every packet type in the chain of its group.
    for (u8 g = 1; g < 15; g++) {
        std::vector<u16> wanted;
        for (u16 p = 0; p < 1024; p++)
            if (b0.xlt1[p] == g)
                wanted.push_back(p);
        EXPECT_EQ(PtypesOf(0, g), wanted) << "PTG " << (int)g;
        EXPECT_EQ(Ptgs(0)[g].in_use, !wanted.empty()) << "PTG " << (int)g;
    }
    EXPECT_EQ(PtypesOf(3, 9), (std::vector<u16>{0, 1}));
    EXPECT_EQ(PtypesOf(3, 4), (std::vector<u16>{2}));

    // VSIGs: VSI 5 in slot 3 under its value 0x2003 (and VSI 7 with 0x0003
    // moved there after it), nothing marked changed.
    EXPECT_TRUE(Vsigs(0)[3].in_use);
    EXPECT_EQ(Members(0, 3), (std::vector<u16>{7, 5}));
    u16 vsig = 0;
    EXPECT_EQ(ozuk_vsig_find_vsi(hw, 0, 5, &vsig), OZUK_SUCCESS);
    EXPECT_EQ(vsig, 0x2003);
    EXPECT_EQ(Vsis(0)[5].changed, 0);
    EXPECT_EQ(Members(3, 0x10), (std::vector<u16>{1}));

    // The firmware loaded the same tables.
    for (u8 blk = 0; blk < OZUK_BLOCKS; blk++)
        ExpectPeerEqualsShadow(blk);
}

TEST_F(OzukFlexTables, VsigOperations)
{
    hw->pf_index = 2;
    ASSERT_EQ(ozuk_vsig_alloc(hw, 1), 0x4001);
    ASSERT_EQ(ozuk_vsig_alloc(hw, 1), 0x4002);
    EXPECT_EQ(ozuk_vsig_alloc(hw, 1), 0x4003) << "the first free index with the PF number";

    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 1, 9, 0x4001), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 1, 4, 0x4001), OZUK_SUCCESS);
    EXPECT_EQ(Members(1, 1), (std::vector<u16>{4, 9}));
    EXPECT_EQ(hw->blk[1].xlt2[9], 0x4001);
    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 1, 9, 0x4002), OZUK_SUCCESS);
    EXPECT_EQ(Members(1, 1), (std::vector<u16>{4}));
    EXPECT_EQ(Members(1, 2), (std::vector<u16>{9}));

    // Leaving for VSIG 0 keeps the XLT2 entry.
    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 1, 4, 0), OZUK_SUCCESS);
    EXPECT_TRUE(Members(1, 1).empty());
    EXPECT_EQ(Vsis(1)[4].vsig, 0);
    EXPECT_EQ(Vsis(1)[4].changed, 1);
    EXPECT_EQ(hw->blk[1].xlt2[4], 0x4001);

    struct Refusal {
        const char *name;
        u16 vsi, vsig;
        s32 status;
    };
    Vsis(1)[30].vsig = 0x4003; // claims a group whose chain is empty
    const Refusal kRefusals[] = {
        {"VSI above 767", 768, 0x4001, OZUK_ERR_PARAM},
        {"index above 767", 1, 0x4300, OZUK_ERR_PARAM},
        {"target not in use", 1, 0x4010, OZUK_ERR_DOES_NOT_EXIST},
        {"its group's chain is empty", 30, 0x4001, OZUK_ERR_CFG},
    };
    for (const Refusal &r : kRefusals)
        EXPECT_EQ(ozuk_vsig_add_mv_vsi(hw, 1, r.vsi, r.vsig), r.status) << r.name;
    Vsis(1)[30].vsig = 0;

    // Freeing: an unused index changes nothing; a used one empties its chain.
    EXPECT_EQ(ozuk_vsig_free(hw, 1, 0x4020), OZUK_ERR_DOES_NOT_EXIST);
    EXPECT_EQ(ozuk_vsig_free(hw, 1, 0x0300), OZUK_ERR_PARAM);
    EXPECT_EQ(Members(1, 2), (std::vector<u16>{9}));
    ASSERT_EQ(ozuk_vsig_free(hw, 1, 0x4002), OZUK_SUCCESS);
    EXPECT_FALSE(Vsigs(1)[2].in_use);
    EXPECT_EQ(Vsis(1)[9].vsig, 0);
    EXPECT_EQ(Vsis(1)[9].changed, 1);
    EXPECT_EQ(ozuk_vsig_alloc(hw, 1), 0x4002) << "the freed index is handed out again";

    u16 vsig = 1;
    EXPECT_EQ(ozuk_vsig_find_vsi(hw, 1, 768, &vsig), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_vsig_find_vsi(hw, 1, 3, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukFlexTables, UpdatesSendTheShadowToThePeer)
{
    Load({Buffer({{32, TableSection(4, {1, 1, 2, 2})}, {33, Xlt2({0, 0x0004})}})});
    ExpectPeerEqualsShadow(2);
    const size_t updates = store().updates.size();

    // XLT1: the whole table in one section, from the packet types' groups.
    Ptypes(2)[700].ptg = 9;
    ozuk_ptg_free(hw, 2, 1);
    EXPECT_EQ(Ptypes(2)[0].ptg, 0);
    EXPECT_EQ(PtypesOf(2, 1), std::vector<u16>{});
    ASSERT_EQ(ozuk_ptg_update_xlt1(hw, 2), OZUK_SUCCESS);
    EXPECT_EQ(store().blocks[2].xlt1[0], 0);
    EXPECT_EQ(store().blocks[2].xlt1[2], 2);
    EXPECT_EQ(store().blocks[2].xlt1[700], 9);

    // XLT2: one buffer per changed VSI, changed flags cleared.
    const u16 vsig = ozuk_vsig_alloc(hw, 2);
    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 2, 6, vsig), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 2, 1, vsig), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_vsig_update_xlt2(hw, 2), OZUK_SUCCESS);
    EXPECT_EQ(store().updates.size(), updates + 3);
    EXPECT_EQ(Vsis(2)[1].changed, 0);
    EXPECT_EQ(Vsis(2)[6].changed, 0);
    const std::vector<u16> *peer = &store().blocks[2].xlt2;
    EXPECT_EQ(*peer, std::vector<u16>(hw->blk[2].xlt2, hw->blk[2].xlt2 + 768));
    EXPECT_EQ((*peer)[1], vsig);

    // A refused update keeps the changed flag for the next try.
    ASSERT_EQ(ozuk_vsig_add_mv_vsi(hw, 2, 8, vsig), OZUK_SUCCESS);
    store().refuse = {14, 0, 0};
    EXPECT_EQ(ozuk_vsig_update_xlt2(hw, 2), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(Vsis(2)[8].changed, 1);
    store().refuse = {};
    EXPECT_EQ(ozuk_vsig_update_xlt2(hw, 2), OZUK_SUCCESS);
    EXPECT_EQ((*peer)[8], vsig);
}

TEST_F(OzukFlexTables, ExtractionSequencesClearingAndASecondAllocation)
{
    ozuk_block_tables &b = hw->blk[2];
    std::vector<u32> words(b.es_fvw, 0x01FF00FFu);
    ozuk_write_es(hw, 2, 5, words.data());
    EXPECT_EQ(0, memcmp(b.es + 5 * b.es_fvw, words.data(), words.size() * 4));
    b.es_dirty[5] = 1;
    ozuk_write_es(hw, 2, 5, nullptr);
    EXPECT_EQ(b.es[5 * b.es_fvw], 0u);
    EXPECT_EQ(b.es_dirty[5], 0);

    // A second allocation leaves every table where it is.
    void *const tables[] = {b.xlt1, b.xlt2, b.tcam, b.es, b.vsig_slots};
    ASSERT_EQ(ozuk_init_hw_tbls(hw), OZUK_SUCCESS);
    const void *const again[] = {b.xlt1, b.xlt2, b.tcam, b.es, b.vsig_slots};
    EXPECT_TRUE(std::equal(std::begin(tables), std::end(tables), std::begin(again)));

    // Clearing frees the groups and zeroes the tables, keeping them.
    Load({Buffer({{32, TableSection(2, {3, 3})}, {33, Xlt2({0x0002, 0x0002})}, {36, TableSection(1, {})}})});
    ASSERT_TRUE(Vsigs(2)[2].in_use);
    ozuk_clear_hw_tbls(hw);
    EXPECT_EQ(b.xlt1, tables[0]);
    EXPECT_FALSE(Vsigs(2)[2].in_use);
    EXPECT_EQ(b.xlt1[0], 0);
    EXPECT_EQ(b.xlt2[1], 0);
    EXPECT_EQ(Ptypes(2)[0].ptg, 0);
    EXPECT_FALSE(Ptgs(2)[3].in_use);
    EXPECT_EQ(ozuk_vsig_alloc(hw, 2), 0x0001) << "the databases start empty";
}

TEST_F(OzukFlexTables, WithoutAPackageNothingIsFilled)
{
    const std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] { ozuk_fill_tbl(hw, 0, 12); });
    EXPECT_NE(log.find("hw->seg is NULL, tables are not filled\n"), std::string::npos) << log;
    EXPECT_EQ(hw->blk[0].xlt1[0], 0);
}

} // namespace
