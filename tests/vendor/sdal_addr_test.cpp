// SBus addresses: packing, text form and parsing, broadcast iteration and
// SerDes groups.
#include <random>

#include "python_process.h"
#include "sdal_fixture.h"

namespace zkt::test {
namespace {

using SdalAddr = SdalTest;

TEST(SdalAddrPacking, RoundTrips)
{
    Kelvra_addr_t record;
    // Packed, a broadcast to everything is selector 4 above sixteen set bits: chip nibble F, ring
    // nibble F, SBus byte FF.
    EXPECT_EQ(kelvra_addr_init_broadcast(&record), 0x4FFFFu);
    Kelvra_addr_t back;
    EXPECT_EQ(kelvra_addr_to_struct(0x4FFFF, &back), 1);
    // Chip and ring take four bits packed but are wider in the record, so an all-ones nibble
    // becomes 255 and not 15.
    EXPECT_EQ(back.chip, 255);
    EXPECT_EQ(back.ring, 255);
    EXPECT_EQ(back.sbus, 255);
    EXPECT_EQ(back.lane, 255);
    // A numbered lane is packed as selector 8 + lane, so lane 3 puts 0xB in bits 16 to 19.
    EXPECT_EQ(kelvra_make_addr4(0, 0, 0, 3), 0xB0000u);
    ASSERT_EQ(kelvra_addr_to_struct(0xB0000, &back), 1);
    EXPECT_EQ(back.lane, 3);
    // Selectors 5 to 7 have no lane; too-large addresses still unpack.
    ASSERT_EQ(kelvra_addr_to_struct(0x50000, &back), 1);
    EXPECT_EQ(back.lane, 0xBA);
    // 0x100123 needs a 21st bit. The result 0 reports that, while the lower fields are filled in
    // all the same.
    EXPECT_EQ(kelvra_addr_to_struct(0x100123, &back), 0);
    EXPECT_EQ(back.sbus, 0x23);
    EXPECT_EQ(back.ring, 1);
}

TEST(SdalAddrPacking, AgreesWithTheBitTableOnRandomAddresses)
{
    // An independent codec written from the field table.
    std::mt19937 random(55);
    for (int i = 0; i < 2000; i++) {
        const uint addr = random() % 0x100000;
        Kelvra_addr_t r;
        kelvra_addr_to_struct(addr, &r);
        const uint chip = addr >> 12 & 0xF, ring = addr >> 8 & 0xF, selector = addr >> 16;
        EXPECT_EQ(r.chip, chip == 15 ? 255 : chip);
        EXPECT_EQ(r.ring, ring == 15 ? 255 : ring);
        EXPECT_EQ(r.sbus, addr & 0xFF);
        // Selectors 0 to 3 become 0xF0 to 0xF3, 4 becomes 0xFF, 8 to 15 become lanes 0 to 7, and 5
        // to 7 share the marker 0xBA. For example 0xA12FF has selector 10 and reads as lane 2.
        const uint lane = selector == 0 ? 0xF0 : selector <= 3 ? 0xF0 + selector : selector == 4 ? 0xFF
                          : selector >= 8 ? selector - 8 : 0xBA;
        EXPECT_EQ(r.lane, lane);
        // Since 5 to 7 all unpack to 0xBA, the record no longer tells them apart and packing
        // writes 7: 0x51234 comes back as 0x71234.
        if (selector < 5 || selector >= 8)
            EXPECT_EQ(kelvra_struct_to_addr(&r), addr);
        else
            EXPECT_EQ(kelvra_struct_to_addr(&r), (addr & 0xFFFF) | 7u << 16);
    }
}

TEST(SdalAddrPacking, AgreesWithAPythonCodecOfTheBitTable)
{
    PythonProcess codec;
    if (!codec.Start("addr_codec.py", {"55", "500"}))
        GTEST_SKIP() << "python3 is not available";
    int lines = 0;
    // An empty line ends the loop, so a script that stops early looks like one that finished; the
    // count after the loop tells them apart.
    for (std::string line = codec.ReadLine(); !line.empty(); line = codec.ReadLine(), lines++) {
        unsigned addr, chip, ring, sbus, lane, repacked;
        // This has to be an assertion: after a malformed line the unfilled variables would be read
        // uninitialised below.
        ASSERT_EQ(sscanf(line.c_str(), "%x %x %x %x %x %x", &addr, &chip, &ring, &sbus, &lane, &repacked), 6) << line;
        Kelvra_addr_t r;
        kelvra_addr_init(&r);
        EXPECT_EQ(kelvra_addr_to_struct(addr, &r), 1);
        EXPECT_EQ(r.chip, chip) << line;
        EXPECT_EQ(r.ring, ring) << line;
        EXPECT_EQ(r.sbus, sbus) << line;
        EXPECT_EQ(r.lane, lane) << line;
        EXPECT_EQ(kelvra_struct_to_addr(&r), repacked) << line;
    }
    EXPECT_EQ(lines, 500);
    EXPECT_EQ(codec.Wait(), 0);
}

TEST(SdalAddrText, ParsesAndPrints)
{
    struct Case {
        const char *text;
        uint addr;
        const char *printed;
    };
    // Parts are hexadecimal and line up from the right, so a lone part is the SBus address and an
    // empty one counts as 0. "2:fe.5" is ring 2, SBus 0xFE and lane 5 (selector 13), hence
    // 0xD02FE. The suffixes L, H and * give selectors 1, 2 and 3.
    const Case cases[] = {
        {"1:2:3.L", 0x11203, "1:2:3.L"}, {"*", 0xFF, ":ff"},      {":12", 0x12, ":12"},
        {"1::2", 0x1002, "1::2"},        {"*:*:ff.*", 0x3FFFF, "*:*:ff.*"}, {"0x1f", 0x1F, ":1f"},
        {"  2:fe.5", 0xD02FE, "2:fe.5"}, {"1:2:3.H", 0x21203, "1:2:3.H"},
        // A chip number past 32 bits is every chip, not chip 1 of its low bits.
        {"100000001:2:3", 0xF203, "*:2:3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint addr = 0;
        char *end = nullptr;
        ASSERT_EQ(sdal_str_to_addr(c.text, &end, &addr), 1);
        EXPECT_EQ(addr, c.addr);
        // Reaching the terminator shows that the whole text was consumed, not just a valid prefix.
        EXPECT_EQ(*end, '\0');
        EXPECT_STREQ(sdal_addr_to_str(addr), c.printed);
    }
    // The preset 7 shows that a failed parse leaves the output alone.
    uint addr = 7;
    EXPECT_EQ(sdal_str_to_addr("", nullptr, &addr), 0);
    EXPECT_EQ(addr, 7u);
    // A very long number overruns nothing.
    EXPECT_EQ(sdal_str_to_addr("fffffffffffffffffffff:1", nullptr, &addr), 1);
}

TEST_F(SdalAddr, BroadcastVisitsDevicesUpToTwoPastTheLast)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    for (int sbus = 1; sbus <= 7; sbus++)
        sdal_->ip_type[0][0][sbus] = sbus == 3 ? 22 : 1;
    Kelvra_addr_t record, start, stop, current;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(0xFF, &record);
    std::vector<int> visited;
    // sdal_broadcast_first sets the bounds and the first device; sdal_broadcast_next then advances
    // current in place until it returns 0.
    for (int more = sdal_broadcast_first(sdal_, &record, &start, &stop, &current, 0); more;
         more = sdal_broadcast_next(sdal_, &current, &start, &stop, 0))
        visited.push_back(current.sbus);
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Even after the walk, current still carries the broadcast address it was expanded from.
    EXPECT_EQ(current.group_addr, 0xFFu);

    // With all lanes, only the type-22 device keeps its lanes (0-3: no octal).
    kelvra_addr_to_struct(0x300FF, &record);
    std::vector<std::pair<int, int>> lanes;
    for (int more = sdal_broadcast_first(sdal_, &record, &start, &stop, &current, 0); more;
         more = sdal_broadcast_next(sdal_, &current, &start, &stop, 0))
        lanes.emplace_back(current.sbus, current.lane);
    const std::vector<std::pair<int, int>> expected = {{1, 0xF0}, {2, 0xF0}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
                                                       {4, 0xF0}, {5, 0xF0}, {6, 0xF0}, {7, 0xF0}};
    EXPECT_EQ(lanes, expected);
}

TEST_F(SdalAddr, GroupsWriteMembersAndClearThem)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    sdal_->ip_type[0][0][1] = sdal_->ip_type[0][0][2] = 1;
    Kelvra_addr_t head;
    kelvra_addr_init(&head);
    head.sbus = 1;
    Kelvra_addr_t *second = kelvra_addr_new_from_struct(sdal_, &head);
    second->sbus = 2;
    head.next = second;
    kelvra_group_setup(sdal_, &head);
    EXPECT_EQ(head.group_addr, 0xE0u);
    EXPECT_EQ(second->group_addr, 0xE0u);
    // Membership is held in the device's register 0xFD, with the group address shifted up four
    // bits: 0xE0 becomes 0xE00.
    EXPECT_EQ(chip_.Peek(1, 0xFD), 0xE00u);
    EXPECT_EQ(chip_.Peek(2, 0xFD), 0xE00u);
    // The group address takes on its members' IP type, and clearing the group sets the entry back
    // to 0xFF.
    EXPECT_EQ(sdal_->ip_type[0][0][0xE0], 1);
    // The result is null although head.next still points at second: once grouped, the list is not
    // walked member by member.
    EXPECT_EQ(kelvra_group_get_next(&head), nullptr);
    kelvra_group_clear(sdal_, &head);
    EXPECT_EQ(head.group_addr, 0u);
    EXPECT_EQ(sdal_->ip_type[0][0][0xE0], 0xFF);
    // head lives on the stack, so only the records linked behind it are released and its link is
    // reset.
    kelvra_addr_delete(sdal_, &head);
    EXPECT_EQ(head.next, nullptr);
}

TEST_F(SdalAddr, ExpandBroadcastKeepsSerdesNotInAGroup)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    for (int sbus = 1; sbus <= 7; sbus++)
        sdal_->ip_type[0][0][sbus] = sbus <= 4 ? 1 : 0;
    chip_.Poke(2, 0xFD, 1); // member of a group: skipped
    Kelvra_addr_t head;
    kelvra_addr_to_struct(0xFF, &head);
    head.next = nullptr;
    kelvra_group_expand_broadcast(sdal_, &head);
    std::vector<int> kept;
    for (Kelvra_addr_t *r = &head; r; r = r->next)
        kept.push_back(r->sbus);
    // Device 2 drops out for its nonzero register 0xFD, devices 5 to 7 for their IP type 0. The
    // caller's head becomes the first record kept.
    EXPECT_EQ(kept, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(head.group_addr, 0xFFu);
    kelvra_addr_delete(sdal_, &head);
}

} // namespace
} // namespace zkt::test
