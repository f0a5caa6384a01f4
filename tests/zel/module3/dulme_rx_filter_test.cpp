// The shared code's receive filter tables on an open ZV59 port against the
// model's registers: receive-address entries with pools, address inserts,
// the multicast hash and its shadow, secondary unicast addresses with the
// overflow promiscuous mode, the VLAN filter table with its pool filters,
// and the anti-spoofing bits.
#include <string.h>

#include <vector>

#include "dulme_test_support.h"
#include "sim/core/operation_faults.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace dulme_rx_filter {

constexpr u32 kMta = 0x5200, kMcstctrl = 0x5090, kFctrl = 0x5080, kVfta = 0xA000, kVlvf = 0xF100, kVlvfb = 0xF200,
              kVtctl = 0x51B0, kUta = 0xF400, kSpoof = 0x8200, kMpsarLo = 0xA600, kMpsarHi = 0xA604;

u32 Ral(u32 i)
{
    return i <= 15 ? 0x5400 + 8 * i : 0xA200 + 8 * i;
}

// List entries of seven bytes: the address, then its pool.
u8 *NextAddress(dulme_hw *, u8 **cursor, u32 *pool)
{
    u8 *addr = *cursor;
    *pool = addr[6];
    *cursor += 7;
    return addr;
}

class DulmeRxFilterTest : public DulmeHostTest {
protected:
    void SetUp() override
    {
        DulmeHostTest::SetUp();
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
    }
    zkt::sim::RegisterFile &Regs() { return Model(0).registers(); }
    u32 Reg(u32 offset) { return Regs().Peek(offset); }
    // The values of count registers from first on.
    std::vector<u32> Snapshot(u32 first, u32 count)
    {
        std::vector<u32> values;
        for (u32 i = 0; i < count; i++)
            values.push_back(Reg(first + 4 * i));
        return values;
    }
};

TEST_F(DulmeRxFilterTest, MulticastHashPerFilterType)
{
    const u8 group[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, other[6] = {0x01, 0x00, 0x5E, 0x7F, 0xAB, 0xCD};
    struct Case {
        u32 type, group_vector, other_vector;
    } cases[] = {{0, 0x010, 0xCDA}, {1, 0x020, 0x9B5}, {2, 0x040, 0x36A}, {3, 0x100, 0xDAB}, {4, 0, 0}};
    for (const Case &c : cases) {
        hw().mac.mc_filter_type = c.type;
        EXPECT_EQ(dulme_mta_vector(&hw(), group), c.group_vector) << c.type;
        EXPECT_EQ(dulme_mta_vector(&hw(), other), c.other_vector) << c.type;
    }
}

TEST_F(DulmeRxFilterTest, MulticastListAccumulatesUnlessCleared)
{
    hw().mac.mc_filter_type = 0;
    u8 first[] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01, 0};
    u8 second[] = {0x01, 0x00, 0x5E, 0x00, 0x10, 0x02, 0};
    // Nothing in use yet: enable and disable leave the control register alone.
    Regs().Poke(kMcstctrl, 0x77);
    EXPECT_EQ(dulme_enable_mc(&hw()), DULME_OK);
    EXPECT_EQ(Reg(kMcstctrl), 0x77u);

    ASSERT_EQ(dulme_update_mc_addr_list(&hw(), first, 1, NextAddress, true), DULME_OK);
    EXPECT_EQ(Reg(kMta), 0x10000u) << "vector 0x010: register 0, bit 16";
    EXPECT_EQ(Reg(kMcstctrl), 0x4u);
    ASSERT_EQ(dulme_update_mc_addr_list(&hw(), second, 1, NextAddress, false), DULME_OK);
    EXPECT_EQ(Reg(kMta), 0x10000u);
    EXPECT_EQ(Reg(kMta + 4 * 1), 0x2u) << "vector 0x021 joins the first";
    ASSERT_EQ(dulme_update_mc_addr_list(&hw(), second, 1, NextAddress, true), DULME_OK);
    EXPECT_EQ(Reg(kMta), 0u) << "cleared first";
    EXPECT_EQ(hw().mac.num_mc_addrs, 1u);

    EXPECT_EQ(dulme_disable_mc(&hw()), DULME_OK);
    EXPECT_EQ(Reg(kMcstctrl), 0u);
    EXPECT_EQ(dulme_enable_mc(&hw()), DULME_OK);
    EXPECT_EQ(Reg(kMcstctrl), 0x4u);
    // An empty list writes the shadow but leaves the filter's control.
    ASSERT_EQ(dulme_update_mc_addr_list(&hw(), nullptr, 0, NextAddress, true), DULME_OK);
    EXPECT_EQ(Reg(kMta + 4), 0u);
    EXPECT_EQ(Reg(kMcstctrl), 0x4u);
}

TEST_F(DulmeRxFilterTest, EntriesWritesClearsAndRanges)
{
    u8 addr[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    Regs().Poke(Ral(20) + 4, 0x12340000);
    ASSERT_EQ(dulme_set_rar(&hw(), 20, addr, 33, 1), DULME_OK);
    EXPECT_EQ(Reg(0xA200 + 8 * 20), 0x33221102u) << "entries from 16 on live at 0x0A200";
    EXPECT_EQ(Reg(0xA204 + 8 * 20), 0x92345544u) << "bits 30:16 kept, AV set";
    EXPECT_EQ(Reg(kMpsarHi + 8 * 20), 0x2u) << "pool 33";
    ASSERT_EQ(dulme_clear_rar(&hw(), 20), DULME_OK);
    EXPECT_EQ(Reg(Ral(20)), 0u);
    EXPECT_EQ(Reg(Ral(20) + 4), 0x12340000u);
    EXPECT_EQ(Reg(kMpsarHi + 8 * 20), 0u);

    // Out of range: -32 and nothing written.
    const u32 count = hw().mac.num_rar_entries;
    for (auto call : {+[](dulme_hw *h, u32 i, u8 *a) { return dulme_set_rar(h, i, a, 0, 1); },
                      +[](dulme_hw *h, u32 i, u8 *) { return dulme_clear_rar(h, i); },
                      +[](dulme_hw *h, u32 i, u8 *) { return dulme_set_vmdq(h, i, 1); },
                      +[](dulme_hw *h, u32 i, u8 *) { return dulme_clear_vmdq(h, i, 1); }}) {
        const std::vector<u32> before = Snapshot(0xA200, 2 * 128);
        EXPECT_EQ(call(&hw(), count, addr), DULME_ERR_BAD_ARGUMENT);
        EXPECT_EQ(Snapshot(0xA200, 2 * 128), before);
    }
}

TEST_F(DulmeRxFilterTest, InsertingAddresses)
{
    u8 port[6] = {0x02, 0x5A, 0x1E, 0x2A, 0x10, 0x00}, present[6] = {0x02, 0, 0, 0, 0, 3},
       fresh[6] = {0x02, 0, 0, 0, 0, 9};
    hw().mac.rar_highwater = 5;
    ASSERT_EQ(dulme_set_rar(&hw(), 3, present, 1, 1), DULME_OK);
    ASSERT_EQ(dulme_set_rar(&hw(), 0, port, 0, 1), DULME_OK);
    for (u32 i : {1u, 2u, 4u})
        ASSERT_EQ(dulme_set_rar(&hw(), i, fresh, 1, 1), DULME_OK);
    fresh[5] = 0x0A;

    // Present in entry 3: only its pool bit is added.
    const u32 low = Reg(Ral(3)), high = Reg(Ral(3) + 4);
    EXPECT_EQ(dulme_insert_mac_addr(&hw(), present, 7), 3);
    EXPECT_EQ(Reg(kMpsarLo + 8 * 3), 0x82u);
    EXPECT_EQ(Reg(Ral(3)), low);
    EXPECT_EQ(Reg(Ral(3) + 4), high);
    // A new address past the marks goes to the high-water entry.
    EXPECT_EQ(dulme_insert_mac_addr(&hw(), fresh, 2), 5);
    EXPECT_EQ(hw().mac.rar_highwater, 6u);
    // A free entry below the mark is taken first.
    ASSERT_EQ(dulme_clear_rar(&hw(), 2), DULME_OK);
    fresh[5] = 0x0B;
    EXPECT_EQ(dulme_insert_mac_addr(&hw(), fresh, 2), 2);
    // The port's own address in entry 0 loses pool 0.
    ASSERT_EQ(dulme_set_vmdq(&hw(), 0, 5), DULME_OK);
    EXPECT_EQ(dulme_insert_mac_addr(&hw(), port, 0), 0);
    EXPECT_EQ(Reg(kMpsarLo), 0x20u);

    // Full: the mark at the entry count and no free entry gives -10, unchanged.
    hw().mac.num_rar_entries = 6;
    fresh[5] = 0x0C;
    const std::vector<u32> before = Snapshot(0x5400, 2 * 6), pools = Snapshot(kMpsarLo, 2 * 6);
    EXPECT_EQ(dulme_insert_mac_addr(&hw(), fresh, 1), DULME_ERR_BAD_ADDRESS);
    EXPECT_EQ(Snapshot(0x5400, 2 * 6), before);
    EXPECT_EQ(Snapshot(kMpsarLo, 2 * 6), pools);
    EXPECT_EQ(hw().mac.rar_highwater, 6u);
}

TEST_F(DulmeRxFilterTest, PoolBitsAndTheSanMacEntry)
{
    u8 addr[6] = {0x02, 1, 2, 3, 4, 5};
    hw().mac.san_mac_rar_index = 127;
    ASSERT_EQ(dulme_set_rar(&hw(), 127, addr, 40, 1), DULME_OK);
    ASSERT_EQ(dulme_set_vmdq_san_mac(&hw(), 3), DULME_OK);
    EXPECT_EQ(Reg(kMpsarLo + 8 * 127), 0x8u);
    EXPECT_EQ(Reg(kMpsarHi + 8 * 127), 0u) << "exactly the one pool";
    // Its last pool gone, the SAN MAC entry keeps its address.
    ASSERT_EQ(dulme_clear_vmdq(&hw(), 127, 3), DULME_OK);
    EXPECT_EQ(Reg(Ral(127)), 0x03020102u);
    EXPECT_NE(Reg(Ral(127) + 4) & 0x80000000u, 0u);

    // An ordinary entry: removing one of two pools keeps it, the last clears it.
    ASSERT_EQ(dulme_set_rar(&hw(), 9, addr, 1, 1), DULME_OK);
    ASSERT_EQ(dulme_set_vmdq(&hw(), 9, 63), DULME_OK);
    ASSERT_EQ(dulme_clear_vmdq(&hw(), 9, 1), DULME_OK);
    EXPECT_EQ(Reg(Ral(9)), 0x03020102u);
    EXPECT_EQ(Reg(kMpsarHi + 8 * 9), 0x80000000u);
    ASSERT_EQ(dulme_clear_vmdq(&hw(), 9, 63), DULME_OK);
    EXPECT_EQ(Reg(Ral(9)), 0u);
    EXPECT_EQ(Reg(Ral(9) + 4) & 0x80000000u, 0u);
    // All pools at once.
    ASSERT_EQ(dulme_set_rar(&hw(), 10, addr, 2, 1), DULME_OK);
    ASSERT_EQ(dulme_set_vmdq(&hw(), 10, 34), DULME_OK);
    ASSERT_EQ(dulme_clear_vmdq(&hw(), 10, 0xFFFFFFFFu), DULME_OK);
    EXPECT_EQ(Reg(kMpsarLo + 8 * 10) | Reg(kMpsarHi + 8 * 10), 0u);
    EXPECT_EQ(Reg(Ral(10)), 0u);
}

TEST_F(DulmeRxFilterTest, VlansAndTheirPoolFilters)
{
    Regs().Poke(kVtctl, 1);
    ASSERT_EQ(dulme_clear_vfta(&hw()), DULME_OK);
    // VLAN 0 always uses slot 0; others take the highest empty slot.
    EXPECT_EQ(dulme_find_vlvf_slot(&hw(), 0, false), 0);
    ASSERT_EQ(dulme_set_vfta(&hw(), 100, 2, true, false), DULME_OK);
    EXPECT_EQ(Reg(kVlvf + 4 * 63), 100u | 0x80000000u);
    EXPECT_EQ(Reg(kVlvfb + 8 * 63), 0x4u);
    EXPECT_EQ(Reg(kVfta + 4 * 3), 1u << 4);
    ASSERT_EQ(dulme_set_vfta(&hw(), 100, 40, true, false), DULME_OK);
    EXPECT_EQ(Reg(kVlvfb + 8 * 63 + 4), 0x100u) << "pool 40 in the odd word";
    EXPECT_EQ(dulme_find_vlvf_slot(&hw(), 100, false), 63);

    // Another pool still uses it: the filter table bit stays.
    ASSERT_EQ(dulme_set_vfta(&hw(), 100, 2, false, false), DULME_OK);
    EXPECT_EQ(Reg(kVfta + 4 * 3), 1u << 4);
    EXPECT_EQ(Reg(kVlvf + 4 * 63), 100u | 0x80000000u);
    // The last pool: bit, slot and word cleared.
    ASSERT_EQ(dulme_set_vfta(&hw(), 100, 40, false, false), DULME_OK);
    EXPECT_EQ(Reg(kVfta + 4 * 3), 0u);
    EXPECT_EQ(Reg(kVlvf + 4 * 63), 0u);
    EXPECT_EQ(Reg(kVlvfb + 8 * 63 + 4), 0u);

    // Out of range before any write.
    const std::vector<u32> vfta = Snapshot(kVfta, 128), vlvf = Snapshot(kVlvf, 64);
    EXPECT_EQ(dulme_set_vfta(&hw(), 4096, 0, true, false), DULME_ERR_RANGE);
    EXPECT_EQ(dulme_set_vfta(&hw(), 5, 64, true, false), DULME_ERR_RANGE);
    u32 delta = 1;
    EXPECT_EQ(dulme_set_vlvf(&hw(), 4096, 0, true, &delta, 0, false), DULME_ERR_RANGE);
    EXPECT_EQ(Snapshot(kVfta, 128), vfta);
    EXPECT_EQ(Snapshot(kVlvf, 64), vlvf);

    // A full pool filter table: -25, unless bypassed (the table bit is set).
    for (u32 slot = 1; slot < 64; slot++)
        Regs().Poke(kVlvf + 4 * slot, (1000 + slot) | 0x80000000u);
    EXPECT_EQ(dulme_set_vfta(&hw(), 7, 1, true, false), DULME_ERR_NO_ROOM);
    EXPECT_EQ(Reg(kVfta), 0u);
    EXPECT_EQ(dulme_set_vfta(&hw(), 7, 1, true, true), DULME_OK);
    EXPECT_EQ(Reg(kVfta), 1u << 7);

    // Without virtualisation only the filter table changes.
    Regs().Poke(kVtctl, 0);
    ASSERT_EQ(dulme_clear_vfta(&hw()), DULME_OK);
    ASSERT_EQ(dulme_set_vfta(&hw(), 33, 1, true, false), DULME_OK);
    EXPECT_EQ(Reg(kVfta + 4), 0x2u);
    EXPECT_EQ(Snapshot(kVlvf, 64), std::vector<u32>(64, 0));
}

TEST_F(DulmeRxFilterTest, SecondaryAddressesOverflowIntoPromiscuousMode)
{
    hw().mac.num_rar_entries = 4;
    hw().mac.rar_used_count = 1;
    std::vector<u8> list;
    for (u8 i = 1; i <= 4; i++)
        list.insert(list.end(), {0x02, 0, 0, 0, 0, i, i});
    Regs().Poke(kFctrl, 0x400);

    // Four addresses, three free entries: one overflows.
    ASSERT_EQ(dulme_update_uc_addr_list(&hw(), list.data(), 4, NextAddress), DULME_OK);
    EXPECT_EQ(Reg(kFctrl), 0x600u) << "entering overflow promiscuous mode";
    EXPECT_EQ(Reg(Ral(3) + 4), 0x80000300u);
    EXPECT_EQ(Reg(kMpsarLo + 8 * 3), 0x8u) << "the address's pool";
    // Two addresses fit: promiscuous mode is left, entry 3 cleared.
    ASSERT_EQ(dulme_update_uc_addr_list(&hw(), list.data(), 2, NextAddress), DULME_OK);
    EXPECT_EQ(Reg(kFctrl), 0x400u) << "leaving overflow promiscuous mode";
    EXPECT_EQ(Reg(Ral(3) + 4), 0u);
    // The user's promiscuous mode is not touched.
    hw().mac.user_set_promisc = true;
    ASSERT_EQ(dulme_update_uc_addr_list(&hw(), list.data(), 4, NextAddress), DULME_OK);
    EXPECT_EQ(Reg(kFctrl), 0x400u);
}

TEST_F(DulmeRxFilterTest, InitialisingTheTablesAndAntiSpoofing)
{
    const u8 mac[6] = {0x02, 0x5A, 0x1E, 0x2A, 0x77, 0x01};
    memcpy(hw().mac.addr, mac, 6);
    for (u32 i = 0; i < 128; i++) {
        Regs().Poke(kMta + 4 * i, 0xFFFFFFFF);
        Regs().Poke(kUta + 4 * i, 0xFFFFFFFF);
    }
    Regs().Poke(Ral(5), 0x1234);
    Regs().Poke(Ral(5) + 4, 0x80000000u);
    Regs().Poke(kMpsarLo, 0x3);
    ASSERT_EQ(dulme_init_rx_addrs(&hw()), DULME_OK);
    EXPECT_EQ(Reg(Ral(0)), 0x2A1E5A02u);
    EXPECT_EQ(Reg(Ral(0) + 4), 0x80000177u);
    EXPECT_EQ(Reg(kMpsarLo), 0u);
    EXPECT_EQ(Reg(Ral(5)) | Reg(Ral(5) + 4), 0u);
    EXPECT_EQ(Snapshot(kMta, 128), std::vector<u32>(128, 0));
    EXPECT_EQ(Snapshot(kUta, 128), std::vector<u32>(128, 0));
    EXPECT_EQ(hw().mac.rar_used_count, 1u);

    // An invalid current address keeps entry 0's.
    memset(hw().mac.addr, 0, 6);
    ASSERT_EQ(dulme_init_rx_addrs(&hw()), DULME_OK);
    EXPECT_EQ(memcmp(hw().mac.addr, mac, 6), 0);

    dulme_set_mac_anti_spoofing(&hw(), true, 13);
    dulme_set_vlan_anti_spoofing(&hw(), true, 13);
    EXPECT_EQ(Reg(kSpoof + 4), 0x2020u);
    dulme_set_mac_anti_spoofing(&hw(), false, 13);
    EXPECT_EQ(Reg(kSpoof + 4), 0x2000u);
}

// Switching FCoE filtering on writes its redirection entries first. One the
// OS layer could not write was once answered as a table written whole, the
// FCoE test then passing over a table it never had. The table now stops at
// its first lost entry, whose failure is the answer; the EtherType filter and
// the control word are still written, and their own writes are not the
// answer.
TEST_F(DulmeRxFilterTest, AnFcoeTableEntryThatIsLostStopsTheTableAndIsTheAnswer)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    constexpr u32 kRedirection = 0xED10, kControl = 0xED00, kEntries = 8;
    OperationFaults::Count();
    ASSERT_EQ(ZelEnableRxFcoeFiltering(handle_, 1), ZEL_SUCCESS);
    OperationFaults::Stop();
    // The table's entries, the filter word, its queue select, the control.
    ASSERT_EQ(OperationFaults::Counted(OperationKind::RegisterWrite), kEntries + 3);
    struct Case {
        u64 write;    // the register write that is lost
        bool answered; // whether the call answers its failure
    } cases[] = {{1, true}, {4, true}, {kEntries, true}, {kEntries + 1, false}, {kEntries + 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        for (u32 j = 0; j < kEntries; j++)
            Regs().Poke(kRedirection + 4 * j, 0xF);
        Regs().Poke(kControl, 0);
        OperationFaults::FailNth(c.write, OperationKind::RegisterWrite);
        const STATUS_CODE status = ZelEnableRxFcoeFiltering(handle_, 1);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status != ZEL_SUCCESS, c.answered) << std::hex << status;
        for (u32 j = 0; j < kEntries; j++) {
            // Entries before the lost one are written, those after it are not.
            const bool written = !c.answered || j + 1 < c.write;
            EXPECT_EQ(Reg(kRedirection + 4 * j), written ? j : 0xFu) << j;
        }
        if (c.write != kEntries + 3) {
            EXPECT_EQ(Reg(kControl), 1u);
        }
    }
}

// VLAN filtering is switched by changing bits of the VLAN control and of each
// receive queue's control. A register the OS layer could not read was once
// written back as if it had read 0: a queue's control lost its enable and
// ring settings, the VLAN control its other fields, and the switch answered
// success. Such a register is now left as it is, the others are still
// switched, and the read's failure is the answer.
TEST_F(DulmeRxFilterTest, AVlanSwitchDoesNotWriteOverAControlItCouldNotRead)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    constexpr u32 kVlanControl = 0x5088, kQueue0 = 0x1028, kQueue1 = 0x1068, kStrip = 0x40000000u;
    constexpr u32 kHeld = 0x02000000u | 0x1234u; // an enabled queue's control
    struct Case {
        u8 enable;
        u64 read;        // the register read that fails: 1 the VLAN control, 2 queue 0, 3 queue 1
        u32 unread;      // the register it reads
    } cases[] = {{1, 1, kVlanControl}, {1, 3, kQueue1}, {0, 1, kVlanControl}, {0, 2, kQueue0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "enable " << (int)c.enable << ", read " << c.read);
        const u32 queue_before = c.enable ? kHeld : kHeld | kStrip;
        Regs().Poke(kVlanControl, 0x0ABC0000u | (c.enable ? 0 : 0x60000000u));
        Regs().Poke(kQueue0, queue_before);
        Regs().Poke(kQueue1, queue_before);
        const u32 control_before = Reg(kVlanControl);
        OperationFaults::FailNth(c.read, OperationKind::RegisterRead);
        const STATUS_CODE status = ZelSetupVlanFiltering(handle_, c.enable);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_NE(status, ZEL_SUCCESS);
        const u32 control_switched = c.enable ? 0x4ABC8100u : 0x0ABC0000u;
        const u32 queue_switched = c.enable ? kHeld | kStrip : kHeld;
        EXPECT_EQ(Reg(kVlanControl), c.unread == kVlanControl ? control_before : control_switched) << std::hex;
        EXPECT_EQ(Reg(kQueue0), c.unread == kQueue0 ? queue_before : queue_switched) << std::hex;
        EXPECT_EQ(Reg(kQueue1), c.unread == kQueue1 ? queue_before : queue_switched) << std::hex;
    }
}

// The address, pool, VLAN, spoofing and filter words are changed bit by bit
// over their values as read: a word that could not be read is not written
// from nothing (the other entries' bits would be lost), nor is a VLAN slot that
// could not be read taken as free. Where the routine has a status, the read's
// failure is the answer.
TEST_F(DulmeRxFilterTest, AWordItCouldNotReadIsNotWrittenOver)
{
    constexpr s32 kUnread = (s32)ZEL_OS_IO_FAILURE;
    const u32 kRah3 = Ral(3) + 4, kSlot63 = kVlvf + 4 * 63, kPools63 = kVlvfb + 8 * 63;
    struct Case {
        const char *what;
        u32 unread;           // the register whose reads fail
        u32 held;             // its value before and after
        s32 (*call)(dulme_hw *);
        s32 answer;
        u32 watched;          // another register the call must leave alone
    } cases[] = {
        {"pool bit", kMpsarLo + 8 * 3, 0x11, [](dulme_hw *hw) { return dulme_set_vmdq(hw, 3, 5); }, DULME_OK, 0},
        {"entry write", kRah3, 0x00050000,
         [](dulme_hw *hw) {
             u8 addr[6] = {2, 0, 0, 0, 0, 9};
             return dulme_set_rar(hw, 3, addr, 0, 1);
         },
         DULME_OK, Ral(3)},
        {"entry clear", kRah3, 0x80050302, [](dulme_hw *hw) { return dulme_clear_rar(hw, 3); }, DULME_OK, Ral(3)},
        {"VLAN filter word", kVfta + 4 * 3, 0x5, [](dulme_hw *hw) { return dulme_set_vfta(hw, 100, 2, true, false); },
         kUnread, kSlot63},
        {"virtualisation control", kVtctl, 1, [](dulme_hw *hw) { return dulme_set_vfta(hw, 100, 2, true, false); },
         kUnread, kVfta + 4 * 3},
        {"VLAN pool word", kPools63, 0x8, [](dulme_hw *hw) { return dulme_set_vfta(hw, 100, 2, true, false); }, kUnread,
         kVfta + 4 * 3},
        {"VLAN slot", kSlot63, 200 | 0x80000000u,
         [](dulme_hw *hw) { return dulme_set_vfta(hw, 100, 2, true, false); }, DULME_OK, kPools63},
        {"anti-spoofing", kSpoof, 0x00FF00F0,
         [](dulme_hw *hw) {
             dulme_set_mac_anti_spoofing(hw, true, 3);
             return (s32)DULME_OK;
         },
         DULME_OK, 0},
        {"overflow promiscuous mode", kFctrl, 0x400,
         [](dulme_hw *hw) {
             hw->mac.num_rar_entries = 4;
             hw->mac.rar_used_count = 1;
             std::vector<u8> list;
             for (u8 i = 1; i <= 4; i++)
                 list.insert(list.end(), {0x02, 0, 0, 0, 0, i, i});
             return dulme_update_uc_addr_list(hw, list.data(), 4, NextAddress);
         },
         DULME_OK, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Regs().Poke(kVtctl, 1);
        ASSERT_EQ(dulme_clear_vfta(&hw()), DULME_OK);
        Regs().Poke(kSlot63, 100 | 0x80000000u);
        // The low half of entry 3: an entry whose high half could not be read
        // keeps it, so that a live entry does not match a new low half with
        // the old high half.
        Regs().Poke(Ral(3), 0x04030201);
        Regs().Poke(c.unread, c.held);
        const u32 watched = c.watched ? Reg(c.watched) : 0;
        Model(0).injected_faults().FailRegisters(0, c.unread, c.unread + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        EXPECT_EQ(c.call(&hw()), c.answer);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(Reg(c.unread), c.held) << std::hex;
        if (c.watched) {
            EXPECT_EQ(Reg(c.watched), watched) << std::hex;
        }
    }
}

} // namespace dulme_rx_filter
} // namespace zkt::test
