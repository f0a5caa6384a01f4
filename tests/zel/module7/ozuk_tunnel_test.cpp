// UDP tunnel ports: the table built from the package's labels for this PF
// (invalid slots where no boost TCAM entry has the label's address), ports
// programmed into the peer's boost TCAM entries under the change lock,
// entries restored on destroy (all of them in one update), replay, the
// queries, no memory for an update buffer, and a freed package copy leaving
// no slot behind.
#include <functional>

#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module7/ozuk_ddp_update.h"
#include "zel/adapters/module7/ozuk_osdep.h"
#include "zel/adapters/module7/ozuk_tunnel.h"

namespace {

using namespace zkt::test::pkg;
using zkt::test::OzukHostTest;

// Labels of PFs 0 and 1; GENEVE 20 has no boost TCAM entry.
std::vector<u8> TunnelPackage()
{
    // Label order decides slot order, while the boost TCAM lists its entries as 21, 12, 11, 10, so
    // a slot can find its entry only by address. Address 20 is left out to produce an invalid
    // slot, and the NVGRE label at 30 is expected to produce no slot at all.
    return Package({Buffer({{OZUK_SID_LBL_BOOST_TCAM, NamedLabels({{10, "TNL_VXLAN_PF0"},
                                                                     {12, "TNL_VXLAN_PF0_B"},
                                                                     {20, "TNL_GENEVE_PF0"},
                                                                     {11, "TNL_VXLAN_PF1"},
                                                                     {30, "TNL_NVGRE_PF0"},
                                                                     {21, "TNL_GENEVE_PF0_B"}})},
                            {OZUK_SID_BOOST_TCAM, BoostTcam({21, 12, 11, 10})}})});
}

// One expected slot. A false valid also means that the slot's entry pointer must be null.
struct TunnelSlotCase {
    u32 type;
    u16 addr;
    bool valid;
};

TEST(OzukTunnelHints, SlotsOfThisPfFromTheLabels)
{
    // The slots keep pointers into this buffer, so it has to outlive every check made on them
    // below.
    std::vector<u8> image = TunnelPackage();
    struct Case {
        u8 pf;
        std::vector<TunnelSlotCase> slots;
    };
    // PF 0 gets slots 0 to 3 from labels 10, 12, 20 and 21. The PF 1 label standing between them
    // takes no slot, and the label without an entry still occupies slot 2.
    const Case kCases[] = {
        {0, {{OZUK_TNL_VXLAN, 10, true}, {OZUK_TNL_VXLAN, 12, true}, {OZUK_TNL_GENEVE, 20, false},
             {OZUK_TNL_GENEVE, 21, true}}},
        {1, {{OZUK_TNL_VXLAN, 11, true}}},
        {2, {}},
        {11, {}}, // no single digit names PF 11
    };
    // One hw serves all cases, so the counts 4, 1, 0, 0 also show that each call rebuilds the
    // table instead of adding to the previous one.
    auto hw = std::make_unique<hw_100g>();
    for (const Case &c : kCases) {
        hw->pf_index = c.pf;
        u8 *seg = ozuk_find_seg_in_pkg(hw.get(), OZUK_SEG_TYPE_OZUK, image.data());
        ASSERT_NE(seg, nullptr);
        ozuk_init_pkg_hints(hw.get(), seg);
        ASSERT_EQ(hw->tunnels.count, c.slots.size()) << "PF " << (int)c.pf;
        for (size_t i = 0; i < c.slots.size(); i++) {
            const ozuk_tunnel_slot &s = hw->tunnels.tbl[i];
            EXPECT_EQ(s.type, c.slots[i].type) << "PF " << (int)c.pf << " slot " << i;
            EXPECT_EQ(s.boost_addr, c.slots[i].addr) << "PF " << (int)c.pf << " slot " << i;
            EXPECT_EQ(s.valid != 0, c.slots[i].valid) << "PF " << (int)c.pf << " slot " << i;
            EXPECT_EQ(s.boost_entry == nullptr, !c.slots[i].valid);
            if (s.boost_entry) {
                // The first byte of each test entry equals its address, which proves that the
                // pointer reached the right entry and not merely some entry.
                EXPECT_EQ(s.boost_entry[0], c.slots[i].addr);
            }
            EXPECT_FALSE(s.in_use);
        }
    }
    // A null segment is accepted and gives an empty table.
    ozuk_init_pkg_hints(hw.get(), nullptr);
    EXPECT_EQ(hw->tunnels.count, 0);
}

// Fixture whose hw holds its own package copy and the PF 0 table built from it: slots 0 and 1 are
// VXLAN at 10 and 12, slot 2 is GENEVE without an entry, slot 3 is GENEVE at 21. The tests compare
// what the peer holds with the entries in that copy.
class OzukTunnels : public zkt::test::OzukPkgHostTest {
protected:
    void SetUp() override
    {
        OzukPkgHostTest::SetUp();
        const std::vector<u8> image = TunnelPackage();
        // The local image is gone when SetUp returns, but the slots go on pointing at package
        // bytes, so hw needs a copy that lasts.
        hw->pkg_image = static_cast<u8 *>(ozuk_calloc(hw, 1, (u32)image.size()));
        memcpy(hw->pkg_image, image.data(), image.size());
        hw->pkg_image_size = (u32)image.size();
        // The segment is looked up in hw's copy, not in the local image, because the slot pointers
        // derive from it.
        hw->seg = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, hw->pkg_image);
        ozuk_init_pkg_hints(hw, hw->seg);
    }
    // The peer's entry of a boost TCAM section type at an address.
    std::vector<u8> PeerEntry(u32 type, u16 addr) { return store().boost_tcam[type][addr]; }
    // Returns a copy that a test may alter freely. The slot must be a valid one: slot 2 has a null
    // entry pointer, which would be dereferenced here.
    std::vector<u8> PackageEntry(u16 slot)
    {
        const u8 *entry = hw->tunnels.tbl[slot].boost_entry;
        return std::vector<u8>(entry, entry + OZUK_BOOST_TCAM_ENTRY_SIZE);
    }
    // Counts commands of one opcode that name the change lock. The tests expect 0x0008 and 0x0009
    // once each around an update.
    size_t ChangeLockRequests(u16 opcode) { return ResourceCommands(0, opcode, OZUK_CHANGE_LOCK_RES); }
};

TEST_F(OzukTunnels, CreateProgramsThePortIntoBothSections)
{
    // The first free VXLAN slot is slot 0, so the port goes to address 10.
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    // 4789 is 0x12B5: key bytes 15 and 16 take the inverted value, low byte
    // first, the inverse half's bytes 35 and 36 the value itself.
    std::vector<u8> expected = PackageEntry(0);
    // The 4 skips the bytes in front of the key. The inverse of 0x12B5 is 0xED4A, so the low byte
    // 0x4A comes first and 0xED follows.
    expected[4 + 15] = 0x4A;
    expected[4 + 16] = 0xED;
    expected[4 + 35] = 0xB5;
    expected[4 + 36] = 0x12;
    EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM, 10), expected);
    EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM_2, 10), expected);
    // Test entry bytes count up from the address, so this one is 10 + 4 + 35 = 49. Had the port
    // been written into the package copy it would read 0xB5, and a later destroy would have no
    // original bytes to restore.
    EXPECT_EQ(PackageEntry(0)[4 + 35], (u8)(10 + 4 + 35)) << "the package copy keeps its entry";
    const auto updates = SentTo(0, 0x0C42);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0][16] & 1, 1) << "a single buffer is the last";
    EXPECT_EQ(ChangeLockRequests(0x0008), 1u);
    EXPECT_EQ(ChangeLockRequests(0x0009), 1u);
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_CHANGE_LOCK_RES), -1);

    // The starting values differ from the expected answers, so a query that returns true without
    // filling its output is noticed.
    u16 index = 99;
    u32 type = 99;
    u16 port = 0;
    EXPECT_TRUE(ozuk_tunnel_port_in_use(hw, 4789, &index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(ozuk_tunnel_get_type(hw, 4789, &type));
    EXPECT_EQ(type, OZUK_TNL_VXLAN);
    EXPECT_TRUE(ozuk_get_open_tunnel_port(hw, OZUK_TNL_ANY, &port));
    EXPECT_EQ(port, 4789);
    EXPECT_FALSE(ozuk_get_open_tunnel_port(hw, OZUK_TNL_GENEVE, &port));
    // The index output is optional: null is passed when only the answer matters.
    EXPECT_FALSE(ozuk_tunnel_port_in_use(hw, 4790, nullptr));

    struct Refusal {
        const char *name;
        u32 type;
        u16 port;
        s32 status;
    };
    // A port is unique across types: the second row is refused although GENEVE slot 3 is still
    // free. A type without slots gets the same status as a type whose slots are used up.
    const Refusal kRefusals[] = {
        {"the same port again", OZUK_TNL_VXLAN, 4789, OZUK_ERR_ALREADY_EXISTS},
        {"the same port, another type", OZUK_TNL_GENEVE, 4789, OZUK_ERR_ALREADY_EXISTS},
        {"an unknown type", 7, 5000, OZUK_ERR_OUT_OF_RANGE},
    };
    for (const Refusal &r : kRefusals)
        EXPECT_EQ(ozuk_create_tunnel(hw, r.type, r.port), r.status) << r.name;
    // GENEVE slot 2 has no entry: the create takes slot 3.
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_GENEVE, 6081), OZUK_SUCCESS);
    EXPECT_FALSE(hw->tunnels.tbl[2].in_use);
    EXPECT_TRUE(hw->tunnels.tbl[3].in_use);
    EXPECT_TRUE(ozuk_get_open_tunnel_port(hw, OZUK_TNL_GENEVE, &port));
    EXPECT_EQ(port, 6081);
    EXPECT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_GENEVE, 6082), OZUK_ERR_OUT_OF_RANGE) << "no free GENEVE slot";
    // The two updates are the successful creates for 4789 and 6081.
    EXPECT_EQ(SentTo(0, 0x0C42).size(), 2u) << "refusals send nothing";
}

TEST_F(OzukTunnels, DestroyRestoresThePackageEntries)
{
    EXPECT_EQ(ozuk_destroy_tunnel(hw, 4789, false), OZUK_ERR_PARAM) << "nothing to destroy";
    // Destroying all with no tunnel open is an error too, not an empty success.
    EXPECT_EQ(ozuk_destroy_tunnel(hw, 0, true), OZUK_ERR_PARAM) << "nothing to destroy";
    // The three creates fill slots 0, 1 and 3.
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 8472), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_GENEVE, 6081), OZUK_SUCCESS);

    EXPECT_EQ(ozuk_destroy_tunnel(hw, 8472, false), OZUK_SUCCESS);
    EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM, 12), PackageEntry(1));
    EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM_2, 12), PackageEntry(1));
    EXPECT_NE(PeerEntry(OZUK_SID_BOOST_TCAM, 10), PackageEntry(0)) << "other ports stay";
    EXPECT_FALSE(ozuk_tunnel_port_in_use(hw, 8472, nullptr));
    EXPECT_FALSE(hw->tunnels.tbl[1].in_use);

    const size_t before = store().updates.size();
    EXPECT_EQ(ozuk_destroy_tunnel(hw, 0, true), OZUK_SUCCESS);
    ASSERT_EQ(store().updates.size(), before + 1) << "all in one update";
    // One section for each of the two boost TCAM types, each carrying the entries of both
    // remaining slots.
    EXPECT_EQ(store().updates.back().sections, 2);
    // Only slots 0 and 3 are left to restore: slot 1 was destroyed above and slot 2 was never
    // used.
    for (const auto &[slot, addr] : std::vector<std::pair<u16, u16>>{{0, 10}, {3, 21}}) {
        EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM, addr), PackageEntry(slot)) << addr;
        EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM_2, addr), PackageEntry(slot)) << addr;
        EXPECT_FALSE(hw->tunnels.tbl[slot].in_use);
        EXPECT_FALSE(hw->tunnels.tbl[slot].marked);
        EXPECT_EQ(hw->tunnels.tbl[slot].port, 0);
    }
    u16 port = 0;
    EXPECT_FALSE(ozuk_get_open_tunnel_port(hw, OZUK_TNL_ANY, &port));
}

TEST_F(OzukTunnels, ReplayReappliesFromSlotZero)
{
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 8472), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_GENEVE, 6081), OZUK_SUCCESS); // slot 3, after the unused slot 2
    const std::vector<u8> first = PeerEntry(OZUK_SID_BOOST_TCAM, 10), second = PeerEntry(OZUK_SID_BOOST_TCAM, 12);
    // Only the peer forgets its entries. The table in hw still lists the three ports, and that is
    // what the replay works from.
    store().boost_tcam.clear(); // as after a reset
    size_t sent = SentTo(0, 0x0C42).size();
    const std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] { EXPECT_EQ(ozuk_replay_tunnels(hw), OZUK_SUCCESS); });
    EXPECT_NE(log.find("ozuk_replay_tunnels\n"), std::string::npos) << log;
    // Two updates for each of two slots make 4. Slot 2 is unused and ends the walk before slot 3.
    EXPECT_EQ(SentTo(0, 0x0C42).size(), sent + 4) << "a destroy and a create for slots 0 and 1";
    EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM, 10), first);
    EXPECT_EQ(PeerEntry(OZUK_SID_BOOST_TCAM, 12), second);
    EXPECT_TRUE(PeerEntry(OZUK_SID_BOOST_TCAM, 21).empty()) << "the replay stops at the first unused slot";
    // Port 6081 still counts as in use although the peer no longer holds its entry: the table
    // alone does not prove that a port is programmed.
    for (u16 port : {4789, 8472, 6081})
        EXPECT_TRUE(ozuk_tunnel_port_in_use(hw, port, nullptr)) << port;

    // Slot 0 unused: nothing is replayed although slot 1 is in use.
    ASSERT_EQ(ozuk_destroy_tunnel(hw, 4789, false), OZUK_SUCCESS);
    // Read again after the destroy, which sent an update of its own.
    sent = SentTo(0, 0x0C42).size();
    EXPECT_EQ(ozuk_replay_tunnels(hw), OZUK_SUCCESS);
    EXPECT_EQ(SentTo(0, 0x0C42).size(), sent);
}

TEST_F(OzukTunnels, AFailedUpdateLeavesTheSlots)
{
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    // The second and third values come back in the log below as offset 36 (0x24) and info 7. The
    // refusal stays in force for both the create and the destroy.
    store().refuse = {14, 0x24, 7};
    std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] {
        EXPECT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 8472), OZUK_ERR_AQ_ERROR);
    });
    EXPECT_NE(log.find("Update pkg failed: err -100 off 36 inf 7\n"), std::string::npos) << log;
    EXPECT_FALSE(hw->tunnels.tbl[1].in_use);
    EXPECT_EQ(ozuk_destroy_tunnel(hw, 4789, false), OZUK_ERR_AQ_ERROR);
    EXPECT_TRUE(hw->tunnels.tbl[0].in_use);
    EXPECT_EQ(hw->tunnels.tbl[0].port, 4789);
    // A successful destroy clears the mark together with the port, so a mark that is still set
    // tells that the restore did not go through.
    EXPECT_TRUE(hw->tunnels.tbl[0].marked) << "a failed destroy leaves its slots marked";
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_CHANGE_LOCK_RES), -1) << "the lock is released";
}

// No memory for the update buffer is told apart from a buffer too small
// for the sections: the create and the destroy answer "no memory", send
// nothing and leave the slots as they were.
TEST_F(OzukTunnels, NoMemoryForTheUpdateBufferIsNoMemory)
{
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    const size_t sent = SentTo(0, 0x0C42).size();
    const struct Case {
        const char *name;
        std::function<s32()> call;
    } kCases[] = {
        {"create", [&] { return ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 8472); }},
        {"destroy", [&] { return ozuk_destroy_tunnel(hw, 4789, false); }},
    };
    for (const Case &c : kCases) {
        // The shortage targets allocations of the update buffer's size and is created anew for
        // each case, so its count of one refusal belongs to that call alone.
        zkt::sim::HeapShortage shortage(sizeof(ozuk_update_buf));
        EXPECT_EQ(c.call(), OZUK_ERR_NO_MEMORY) << c.name;
        EXPECT_EQ(shortage.refused(), 1u) << c.name;
    }
    EXPECT_EQ(SentTo(0, 0x0C42).size(), sent);
    EXPECT_TRUE(hw->tunnels.tbl[0].in_use);
    EXPECT_EQ(hw->tunnels.tbl[0].port, 4789);
    // Unlike after an update the firmware refuses, no mark remains here.
    EXPECT_FALSE(hw->tunnels.tbl[0].marked);
    EXPECT_FALSE(hw->tunnels.tbl[1].in_use);
}

TEST_F(OzukTunnels, AnUpdateOfNoBuffersStillTakesTheChangeLock)
{
    // With a count of zero the null buffer pointer is acceptable. The lock is still taken and
    // given back, but no update command goes out.
    EXPECT_EQ(ozuk_update_pkg(hw, nullptr, 0), OZUK_SUCCESS);
    EXPECT_EQ(ChangeLockRequests(0x0008), 1u);
    EXPECT_EQ(ChangeLockRequests(0x0009), 1u);
    EXPECT_TRUE(SentTo(0, 0x0C42).empty());
}

// The slots point into the package copy: freeing the copy empties the table,
// so nothing can reach the freed memory afterwards.
TEST_F(OzukTunnels, FreeingThePackageEmptiesTheTable)
{
    ASSERT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_SUCCESS);
    ozuk_free_seg(hw);
    EXPECT_EQ(hw->tunnels.count, 0);
    // The slot itself is cleared as well as the count, so code that reads the table directly finds
    // null instead of a stale pointer.
    EXPECT_EQ(hw->tunnels.tbl[0].boost_entry, nullptr);
    EXPECT_FALSE(ozuk_tunnel_port_in_use(hw, 4789, nullptr));
    // The port was in use before the free, yet the answer is not "already exists": the table has
    // no slots, so the create finds none to take.
    EXPECT_EQ(ozuk_create_tunnel(hw, OZUK_TNL_VXLAN, 4789), OZUK_ERR_OUT_OF_RANGE);
}

} // namespace
