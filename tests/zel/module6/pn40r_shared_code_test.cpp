// The shared code's record: MAC type and initialisation, dispatchers and
// their empty entries, queue disable with its poll budget, bus information,
// MSI-X count, host state and the 32- and 48-bit counters.
#include "../debug_capture_support.h"
#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

// Nothing is added to the base fixture, so these tests run on the default PF and two VFs. SetUp
// starts a host for each test, and Open caches handles within that test alone.
class Pn40rSharedCodeTest : public Pn40rHostTest {};

// The type depends on the vendor and device ID together: 0x6A40 gives a PF under PN40R_VENDOR_ID
// but -1 under 0x8086. A failed lookup leaves mac_type at the 0 it had in the cleared record.
TEST_F(Pn40rSharedCodeTest, MacTypeFromTheIdTable)
{
    struct Case {
        u16 vendor;
        u16 device;
        s32 result;
        u32 mac_type;
    } cases[] = {
        {PN40R_VENDOR_ID, 0x6A40, 0, PN40R_MAC_PF}, {PN40R_VENDOR_ID, 0x6A41, 0, PN40R_MAC_PF},
        {PN40R_VENDOR_ID, 0x6A42, 0, PN40R_MAC_PF}, {PN40R_VENDOR_ID, 0x6A4F, 0, PN40R_MAC_VF},
        {PN40R_VENDOR_ID, 0x6A43, -1, 0},           {0x8086, 0x6A40, -1, 0},
    };
    for (const Case &c : cases) {
        hw_switch_host hw = {};
        hw.vendor_id = c.vendor;
        hw.device_id = c.device;
        EXPECT_EQ(pn40r_set_mac_type(&hw), c.result) << std::hex << c.device;
        EXPECT_EQ(hw.mac_type, c.mac_type) << std::hex << c.device;
    }
    hw_switch_host foreign = {};
    foreign.vendor_id = 0x8086;
    // The vendor is checked before a type is reported, so the log must hold the refusal and no
    // "found mac" line.
    const std::string log = CaptureDebug(ZEL_DEBUG_SHARED_CODE, [&] { pn40r_set_mac_type(&foreign); });
    EXPECT_NE(log.find("Unsupported vendor id: 8086"), std::string::npos) << log;
    EXPECT_EQ(log.find("found mac"), std::string::npos) << log;
}

TEST_F(Pn40rSharedCodeTest, UnknownDeviceFillsNoOperation)
{
    // A record of its own: the opened PEP's record is initialised already.
    const hw_switch_host &opened = Hw(kPf);
    // The copied reg_base and adapter_handle give the record working register access, so the
    // errors below come from the empty operation tables and not from a missing device.
    hw_switch_host hw = {};
    hw.reg_base = opened.reg_base;
    hw.adapter_handle = opened.adapter_handle;
    hw.vendor_id = PN40R_VENDOR_ID;
    hw.device_id = 0x6A43;
    // The failed initialisation leaves the operation tables empty. The dispatchers called next
    // must check for an empty entry before they call through it.
    EXPECT_EQ(pn40r_init_shared_code(&hw), PN40R_ERR_NO_MAC_TYPE);
    EXPECT_EQ(hw.mac_type, 0u);
    EXPECT_EQ(pn40r_reset_hw(&hw), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_init_hw(&hw), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_start_hw(&hw), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_stop_hw(&hw), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_get_bus_info(&hw), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_update_vlan(&hw, 5, 0, 1), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_read_mac_addr(&hw), PN40R_ERR_NOT_IMPLEMENTED);
    const u8 mac[6] = {2, 0, 0, 0, 0, 1};
    EXPECT_EQ(pn40r_update_uc_addr(&hw, 0, mac, 0, 1, 0), PN40R_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(pn40r_update_mc_addr(&hw, 0, mac, 0, 1), PN40R_ERR_NOT_IMPLEMENTED);
    dglort_map_cfg cfg = {};
    EXPECT_EQ(pn40r_configure_dglort_map(&hw, &cfg), PN40R_ERR_NOT_IMPLEMENTED);
    fault_record fault = {};
    EXPECT_EQ(pn40r_get_fault(&hw, 0x8, &fault), PN40R_ERR_NOT_IMPLEMENTED);
    // These dispatchers have a harmless default instead of an error: the slot passes as
    // appropriate, the statistics update and the DMA mask succeed, and the rebind simply returns.
    EXPECT_TRUE(pn40r_is_slot_appropriate(&hw));
    switch_host_stats stats = {};
    EXPECT_EQ(pn40r_update_hw_stats(&hw, &stats), PN40R_SUCCESS);
    pn40r_rebind_hw_stats(&hw, &stats);
    EXPECT_EQ(pn40r_set_dma_mask(&hw, ~0ull), PN40R_SUCCESS);
}

// A VF gets fewer operations than a PF: its entries for assign_resources, request_lport_map and
// get_fault stay null, so code shared by both must allow for that. The mailbox windows differ too,
// 512 on the PF against 8 on the VF.
TEST_F(Pn40rSharedCodeTest, InitialisationFillsTheFunctionsTables)
{
    hw_switch_host &pf = Initialised(kPf);
    EXPECT_EQ(pf.mac_type, (u32)PN40R_MAC_PF);
    EXPECT_EQ(pf.dglort_map, PN40R_DGLORT_NO_MAP);
    EXPECT_NE(pf.iov_op_table.assign_resources, nullptr);
    EXPECT_NE(pf.mac_op_table.get_fault, nullptr);
    EXPECT_EQ(pf.mbx.window_len, 512);
    EXPECT_EQ(pf.msix_vector_count, 256);
    hw_switch_host &vf = Initialised(kVf0);
    EXPECT_EQ(vf.mac_type, (u32)PN40R_MAC_VF);
    EXPECT_EQ(vf.iov_op_table.assign_resources, nullptr);
    EXPECT_EQ(vf.mac_op_table.request_lport_map, nullptr);
    EXPECT_EQ(vf.mac_op_table.get_fault, nullptr);
    EXPECT_EQ(vf.mbx.window_len, 8);
    EXPECT_EQ(vf.mbx.window_base, 0x28u);
}

TEST_F(Pn40rSharedCodeTest, QueueDisableBudgetAndAllOnes)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    for (u32 q = 0; q < 4; q++) {
        // A queue's registers lie 64 words apart, so queue 3 is at 0x8006 + 192 = 0x80C6. Bit
        // 0x4000 there and bit 0x1 at 0x4006 are the enable bits the disable has to clear.
        model.SetReg(0x8006 + 64 * q, 0x4000);
        model.SetReg(0x4006 + 64 * q, 0x1);
    }
    hw.queues_started = 1;
    EXPECT_EQ(pn40r_disable_queues_generic(&hw, 4), PN40R_SUCCESS);
    EXPECT_EQ(hw.queues_started, 0);
    EXPECT_EQ(model.reg(0x8006 + 64 * 3) & 0x4000, 0u);

    // Queues that stop after a while are polled within the budget; ones that
    // never stop use it up.
    struct Case {
        // Time the model lets pass before a disabled queue stops: 500,000 ns is 500 microseconds,
        // which must fit in the poll budget.
        u64 stop_ns;
        s32 result;
    } cases[] = {{500 * 1000, PN40R_SUCCESS}, {zkt::sim::Pn40rModel::kNever, PN40R_ERR_QUEUES_BUSY}};
    for (const Case &c : cases) {
        model.SetQueueStopDelay(c.stop_ns);
        // Queue 1 is enabled again for each case, since the previous disable may have cleared it.
        // A count of 2 covers queues 0 and 1.
        model.SetReg(0x8006 + 64, 0x4000);
        EXPECT_EQ(pn40r_disable_queues_generic(&hw, 2), c.result);
    }
    // A queue reading all ones counts as stopped.
    model.SetReg(0x8006 + 64, 0xFFFFFFFF);
    // The stop delay is still kNever from the last case, so success can come only from the
    // all-ones rule. Resetting the delay before this call would make the check prove nothing.
    EXPECT_EQ(pn40r_disable_queues_generic(&hw, 2), PN40R_SUCCESS);
    model.SetQueueStopDelay(0);

    // Count 0 still flushes; a gone device returns at once.
    EXPECT_EQ(pn40r_disable_queues_generic(&hw, 0), PN40R_SUCCESS);
    // With no register base the device counts as gone. The call still clears queues_started but
    // writes no register, which the model shows by keeping 0x4000.
    hw.reg_base = nullptr;
    hw.queues_started = 1;
    model.SetReg(0x8006, 0x4000);
    EXPECT_EQ(pn40r_disable_queues_generic(&hw, 1), PN40R_SUCCESS);
    EXPECT_EQ(hw.queues_started, 0);
    EXPECT_EQ(model.reg(0x8006), 0x4000u) << "nothing is written without a register base";
}

// A queue that will not stop does not block the reset: it goes ahead, succeeds and adds one to
// forced_reset_count. Pending DMA, in contrast, makes the reset fail and leaves that count alone.
TEST_F(Pn40rSharedCodeTest, ResetCountsQueuesThatDoNotStop)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    model.SetQueueStopDelay(zkt::sim::Pn40rModel::kNever);
    model.SetReg(0x8006, 0x4000);
    EXPECT_EQ(pn40r_reset_hw(&hw), PN40R_SUCCESS);
    EXPECT_EQ(hw.forced_reset_count, 1u);
    model.SetQueueStopDelay(0);
    // Queue 0 is cleared and the delay removed, so the second reset meets just the pending bit in
    // 0x20C3 and the count must stay at 1.
    model.SetReg(0x8006, 0);
    model.SetReg(0x20C3, 0x80);
    EXPECT_EQ(pn40r_reset_hw(&hw), PN40R_ERR_DMA_PENDING);
    EXPECT_EQ(hw.forced_reset_count, 1u);
}

// The link settings are part of the topology text that SetUp reads, so these tests need a fixture
// of their own with two more PFs, each on its own segment.
class Pn40rBusTest : public Pn40rHostTest {
protected:
    std::string Topology() override
    {
        return Pn40rDefaultTopology() +
               Pn40rFunction("000a:00:00.0", PN40R_PF_DEVICE_ID,
                             "  setting bus-speed 2500\n  setting bus-width 1\n  setting msix-vectors 2048\n") +
               Pn40rFunction("000b:00:00.0", PN40R_PF_DEVICE_ID, "  setting bus-speed 5000\n  setting msix-vectors 3\n");
    }
};

// A slot is appropriate when the current link matches what the device can do, here 8000 and width
// 8. 000b has the full width but runs at 5000, which is enough to fail it.
TEST_F(Pn40rBusTest, LinkFromThePciExpressCapability)
{
    struct Case {
        const char *pep;
        u32 speed;
        u32 width;
        u16 msix;
        bool appropriate;
    } cases[] = {
        {kPf, 8000, 8, 256, true},
        {"000a:00:00.0", 2500, 1, 256, false}, // 0x7FF in the size word is capped at 256
        {"000b:00:00.0", 5000, 8, 3, false},
    };
    for (const Case &c : cases) {
        hw_switch_host &hw = Initialised(c.pep);
        EXPECT_EQ(hw.pcie_link.speed, c.speed) << c.pep;
        EXPECT_EQ(hw.pcie_link.width, c.width) << c.pep;
        EXPECT_EQ(hw.pcie_link.payload, 2u) << c.pep;
        EXPECT_EQ(hw.pcie_link_caps.speed, 8000u) << c.pep;
        EXPECT_EQ(hw.pcie_link_caps.width, 8u) << c.pep;
        EXPECT_EQ(hw.pcie_link_caps.payload, 2u) << c.pep;
        EXPECT_EQ(hw.msix_vector_count, c.msix) << c.pep;
        EXPECT_EQ(pn40r_is_slot_appropriate(&hw), c.appropriate) << c.pep;
    }
}

// A count grows by the difference between two reads taken under the same owner value. A first
// read, a changed owner or an unbind sets a new base and adds nothing.
TEST_F(Pn40rSharedCodeTest, CountersAccumulateOnlyUnderTheSameOwner)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    queue_stats q = {};
    const u32 packets = 0x8009 + 64 * 2, bytes = 0x800A + 64 * 2, owner = 0x8007 + 64 * 2;
    model.SetReg(owner, 0x3F);
    model.SetReg(packets, 0xFFFFFFF0);
    model.SetCounter48(bytes, 0xFFFFFFFFF000ull);
    pn40r_update_hw_stats_tx_q(&hw, &q, 2);
    EXPECT_EQ(q.tx_packets.count, 0u) << "the first update only takes the base";
    EXPECT_EQ(q.tx_bytes.count, 0u);
    // Both counters wrap before the next update.
    model.SetReg(packets, 0x10);
    model.SetCounter48(bytes, 0x800);
    pn40r_update_hw_stats_tx_q(&hw, &q, 2);
    // The differences are taken modulo the counter's width. In 32 bits 0x10 - 0xFFFFFFF0 is 0x20,
    // and in 48 bits 0x800 - 0xFFFFFFFFF000 is 0x1800.
    EXPECT_EQ(q.tx_packets.count, 0x20u);
    EXPECT_EQ(q.tx_bytes.count, 0x1800u);
    // A new owner: the change is taken as the new base only.
    model.SetReg(owner, 0x41);
    model.SetReg(packets, 0x30);
    pn40r_update_hw_stats_tx_q(&hw, &q, 2);
    // The step from 0x10 to 0x30 is dropped because the owner changed, but 0x30 becomes the base,
    // so the following read of 0x35 adds 5 and gives 0x25.
    EXPECT_EQ(q.tx_packets.count, 0x20u);
    model.SetReg(packets, 0x35);
    pn40r_update_hw_stats_tx_q(&hw, &q, 2);
    EXPECT_EQ(q.tx_packets.count, 0x25u);
    // An unbind makes the next update a base again.
    pn40r_unbind_hw_stats_q(&q, 2, 1);
    model.SetReg(packets, 0x40);
    pn40r_update_hw_stats_tx_q(&hw, &q, 2);
    EXPECT_EQ(q.tx_packets.count, 0x25u);
}

// A counter read that does not reach the register counts nothing and keeps
// the base: the next good read counts all that happened since, and no read
// taken as 0 adds the counter's whole range.
TEST_F(Pn40rSharedCodeTest, ACounterReadThatFailsCountsNothing)
{
    using Access = zkt::sim::Faults::Access;
    const u32 packets = 0x8009 + 64 * 2, bytes = 0x800A + 64 * 2, owner = 0x8007 + 64 * 2, global = 0x3803;
    // The last number is how many matching reads succeed before the fault. The high word of a
    // 48-bit counter is read twice, so skip 0 hits its first read and skip 1 the second.
    const RegisterFaultAfter cases[] = {
        {"packets", packets, Access::Read, 0},         {"bytes, low word", bytes, Access::Read, 0},
        {"bytes, first high word", bytes + 1, Access::Read, 0}, {"bytes, high word again", bytes + 1, Access::Read, 1},
        {"global counter", global, Access::Read, 0},
    };
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        switch_host_stats *stats = new switch_host_stats{};
        queue_stats &q = stats->queues[2];
        auto set = [&](u32 step) {
            model.SetReg(packets, 100 + step);
            // The start value makes the low word carry into the high word: step 0 is 0xFF and
            // 0xFFFFFF00, step 10 is 0x100 and 0x00000900.
            model.SetCounter48(bytes, 0xFFFFFFFF00ull + 0x100 * step);
            model.SetReg(global, 500 + step);
        };
        // The queue's own update comes first, so a fault on a queue counter is met there, and the
        // second call then reads the global counter.
        auto update = [&] {
            pn40r_update_hw_stats_tx_q(&hw, &q, 2);
            pn40r_update_hw_stats(&hw, stats);
        };
        model.SetReg(owner, 0x3F);
        set(0);
        // Both bases are taken at step 0, the global counters by the rebind and queue 2 by its
        // first update. The counts checked later therefore equal the step.
        pn40r_rebind_hw_stats(&hw, stats);
        pn40r_update_hw_stats_tx_q(&hw, &q, 2);
        set(10);
        update();
        // Register numbers count 32-bit words while the fault range is in bytes, hence the factor
        // 4: 0x3803 covers bytes 0xE00C to 0xE00F. One read fails.
        model.injected_faults().FailRegisters(0, 4ull * c.reg, 4ull * c.reg + 3, c.access, 1, c.skip);
        set(20);
        update();
        // Without this check a case would also pass if the register were never read.
        EXPECT_EQ(model.injected_faults().RegisterFaultsLeft(0, 4ull * c.reg), 0u) << "the fault was not reached";
        // These are upper bounds because the faulted counter may stay at 10 while the others reach
        // 20. A failed read taken as 0 would wrap the difference and go far beyond them.
        EXPECT_LE(q.tx_packets.count, 20u);
        EXPECT_LE(q.tx_bytes.count, 0x1400u);
        EXPECT_LE(stats->global[3].count, 20u);
        set(30);
        update();
        // The last good read makes up for the lost one: the faulted counter goes from 10 to 30 at
        // once, and the bytes reach 30 * 0x100 = 0x1E00.
        EXPECT_EQ(q.tx_packets.count, 30u);
        EXPECT_EQ(q.tx_bytes.count, 0x1E00u);
        EXPECT_EQ(stats->global[3].count, 30u);
        model.injected_faults().Clear();
        delete stats;
    }
}

TEST_F(Pn40rSharedCodeTest, ReceiveCountersAndTheGlobalRebind)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    // The hardware initialisation sets queue_count to 128, which brings queue 5 into the range
    // that the rebind and the update walk through.
    ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
    EXPECT_EQ(hw.queue_count, 128);
    model.SetCounterStep(3); // every counter read moves the counter on
    switch_host_stats *stats = new switch_host_stats{};
    pn40r_rebind_hw_stats(&hw, stats);
    for (const stat_counter &c : stats->global)
        EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(stats->queues[5].rx_packets.count, 0u);
    pn40r_update_hw_stats(&hw, stats);
    // Each counter was read once more since its base.
    EXPECT_EQ(stats->global[0].count, 3u);
    EXPECT_EQ(stats->global[7].count, 3u);
    EXPECT_EQ(stats->queues[5].rx_drops.count, 3u);
    EXPECT_EQ(stats->queues[5].rx_packets.count, 3u);
    // A lower bound is enough here: the byte counter takes several register reads per update, and
    // each of them moves it on.
    EXPECT_GE(stats->queues[5].rx_bytes.count, 3u);
    pn40r_rebind_hw_stats(&hw, stats);
    EXPECT_EQ(stats->global[0].count, 3u) << "a rebind takes new bases only";
    delete stats;
}

// The host is ready only once the mailbox is open and the map has arrived. Until then a call
// either asks for a reset or succeeds with ready set to false, so callers must look at both
// results.
TEST_F(Pn40rSharedCodeTest, HostStateAsksForTheMapUntilItHasOne)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    bool ready = true;
    model.SetReg(0x8006, 0);
    EXPECT_EQ(pn40r_get_host_state_generic(&hw, &ready), PN40R_ERR_RESET_REQUESTED) << "no mailbox time-out yet";
    EXPECT_FALSE(ready);
    EXPECT_EQ(hw.host_unready, 1);
    // Connecting gives the mailbox its time-out, which ends the reset request seen above although
    // the register still reads 0.
    ASSERT_EQ(hw.mbx.op_table.connect(&hw, &hw.mbx), PN40R_SUCCESS);
    ready = true;
    EXPECT_EQ(pn40r_get_host_state_generic(&hw, &ready), PN40R_SUCCESS);
    EXPECT_FALSE(ready) << "the mailbox is not open yet";
    model.SetReg(0x8006, 0x4000);
    // Nothing else in the loop drives the mailbox, so the calls themselves must open it and fetch
    // the map. Six rounds bound the wait.
    for (int round = 0; round < 6 && !ready; round++)
        EXPECT_EQ(pn40r_get_host_state_generic(&hw, &ready), PN40R_SUCCESS);
    EXPECT_TRUE(ready);
    EXPECT_EQ(hw.dglort_map, 0xFF007000u);
    EXPECT_EQ(hw.host_unready, 0);
    model.SetReg(0x8006, 0xFFFFFFFF);
    // All ones mean the device does not answer. That is reported as not ready, without a reset
    // request.
    EXPECT_EQ(pn40r_get_host_state_generic(&hw, &ready), PN40R_SUCCESS);
    EXPECT_FALSE(ready);
    hw.queues_started = 1;
    model.SetReg(0x8006, 0);
    // The same register value of 0 was accepted earlier. With queues_started set, a cleared enable
    // bit means the queue was lost, and a reset is requested.
    EXPECT_EQ(pn40r_get_host_state_generic(&hw, &ready), PN40R_ERR_RESET_REQUESTED);
}

} // namespace
} // namespace zkt::test
