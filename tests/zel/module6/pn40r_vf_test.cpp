// The VF's operations: queue counting, stop, reset and the MAC address its
// PF left; the handshake with its PF over the cross-wired mailbox (lport
// state, default MAC and VLAN); and the requests it sends its PF.
#include <string.h>

#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

class Pn40rVfTest : public Pn40rHostTest {
protected:
    std::string Topology() override
    {
        return Pn40rDefaultTopology() +
               Pn40rFunction("0009:00:01.0", PN40R_VF_DEVICE_ID,
                             "  setting role vf\n  setting vf-index 2\n  setting vf-queues 16\n") +
               Pn40rFunction("0009:00:01.1", PN40R_VF_DEVICE_ID,
                             "  setting role vf\n  setting vf-index 3\n  setting vf-queues 1\n") +
               Pn40rFunction("0009:00:01.2", PN40R_VF_DEVICE_ID,
                             "  setting role vf\n  setting vf-index 4\n  setting vf-reset-stuck on\n");
    }
    // The PF mapped by the switch manager, with resources for two VFs and
    // VF 0's logical port assigned.
    PfVfPair ReadyPair()
    {
        PfVfPair pair = Pair(kVf0, 0);
        hw_switch_host &pf = *pair.pf;
        EXPECT_EQ(pn40r_init_hw(&pf), PN40R_SUCCESS);
        EXPECT_EQ(pf.mbx.op_table.connect(&pf, &pf.mbx), PN40R_SUCCESS);
        for (int i = 0; i < 4; i++)
            pf.mbx.op_table.process(&pf, &pf.mbx);
        EXPECT_EQ(pf.mac_op_table.request_lport_map(&pf), PN40R_SUCCESS);
        for (int i = 0; i < 4; i++)
            pf.mbx.op_table.process(&pf, &pf.mbx);
        EXPECT_EQ(pf.dglort_map, 0xFF007000u);
        EXPECT_EQ(pf.iov_op_table.assign_resources(&pf, 2, 2), PN40R_SUCCESS);
        EXPECT_EQ(pf.iov_op_table.set_lport(&pf, pair.record.get(), 0x10, 0x7), PN40R_SUCCESS);
        return pair;
    }
};

TEST_F(Pn40rVfTest, QueueCountFromTheQueueWords)
{
    struct Case {
        const char *pep;
        u16 queues;
    } cases[] = {{kVf0, 4}, {"0009:00:01.0", 16}, {"0009:00:01.1", 1}};
    for (const Case &c : cases) {
        Model(c.pep).SetReg(0x8007, 0x00640000); // VLAN 100
        Model(c.pep).SetReg(0x8002, 3u << 9);
        hw_switch_host &hw = Initialised(c.pep);
        ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS) << c.pep;
        EXPECT_EQ(hw.queue_count, c.queues) << c.pep;
        EXPECT_EQ(hw.pvid, 100) << c.pep;
        EXPECT_EQ(hw.throttle_scale, 3) << c.pep;
    }
    hw_switch_host &gone = Initialised(kVf1);
    Model(kVf1).SetReg(0x4006, 0xFFFFFFFF);
    EXPECT_EQ(pn40r_init_hw(&gone), PN40R_ERR_NO_QUEUES);
    EXPECT_EQ(gone.queue_count, 0);
}

TEST_F(Pn40rVfTest, StopKeepsTheAddressWhereTheNextReadFindsIt)
{
    hw_switch_host &hw = Initialised(kVf0);
    zkt::sim::Pn40rModel &model = Model(kVf0);
    model.SetReg(0x8000, 0x33445500);
    model.SetReg(0x8001, 0xFF021122);
    ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
    ASSERT_EQ(pn40r_read_mac_addr(&hw), PN40R_SUCCESS);
    const u8 expected[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(memcmp(hw.assigned_mac, expected, 6), 0);
    // Rings reprogrammed while running; the stop puts the address back.
    model.SetReg(0x8000, 0x12345678);
    model.SetReg(0x8001, 0);
    hw.throttle_scale = 2;
    ASSERT_EQ(pn40r_stop_hw(&hw), PN40R_SUCCESS);
    memset(hw.assigned_mac, 0, 6);
    ASSERT_EQ(pn40r_read_mac_addr(&hw), PN40R_SUCCESS);
    EXPECT_EQ(memcmp(hw.assigned_mac, expected, 6), 0);
    EXPECT_EQ(model.reg(0x4001 + 64 * 3), 0xFF021122u);
    EXPECT_EQ(model.reg(0x8002 + 64 * 3), 2u << 9);
    // Without the markers the address stays as it was.
    model.SetReg(0x8000, 0x33445501);
    EXPECT_EQ(pn40r_read_mac_addr(&hw), PN40R_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(memcmp(hw.current_mac, expected, 6), 0);
}

// Queues that never stop fail the initialisation, which then counts no
// queues; an address whose high word lacks its marker is refused as one
// whose low word does.
TEST_F(Pn40rVfTest, InitialisationAndAddressFailures)
{
    hw_switch_host &hw = Initialised(kVf0);
    zkt::sim::Pn40rModel &model = Model(kVf0);
    model.SetReg(0x8000, 0x33445500);
    model.SetReg(0x8001, 0xFF021122);
    ASSERT_EQ(pn40r_read_mac_addr(&hw), PN40R_SUCCESS);
    model.SetReg(0x8001, 0x00021122);
    memset(hw.current_mac, 0xAA, 6);
    EXPECT_EQ(pn40r_read_mac_addr(&hw), PN40R_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(hw.current_mac[0], 0xAA);

    model.Configure("queue-stop-us", "never", nullptr);
    model.SetReg(0x8006, 0x4000);
    EXPECT_EQ(pn40r_init_hw(&hw), PN40R_ERR_QUEUES_BUSY);
    EXPECT_EQ(hw.queue_count, 0);
}

// A MAC/VLAN message from the PF without its address is refused and
// counted; the VF keeps the address and VLAN it had.
TEST_F(Pn40rVfTest, MacVlanMessageWithoutItsAddress)
{
    PfVfPair pair = ReadyPair();
    hw_switch_host &vf = *pair.vf;
    pair.Connect();
    memset(vf.assigned_mac, 0x5A, 6);
    vf.pvid = 9;
    u32 msg[2];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MAC_VLAN);
    ASSERT_EQ(pair.pf_side().op_table.enqueue_tx(pair.pf, &pair.pf_side(), msg), PN40R_SUCCESS);
    const u64 errors = pair.vf_side().parse_errors;
    pair.Pump();
    EXPECT_EQ(pair.vf_side().parse_errors, errors + 1);
    EXPECT_EQ(vf.assigned_mac[0], 0x5A);
    EXPECT_EQ(vf.pvid, 9);
}

TEST_F(Pn40rVfTest, ResetRequestMustClear)
{
    hw_switch_host &hw = Initialised(kVf0);
    ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_reset_hw(&hw), PN40R_SUCCESS);
    hw_switch_host &stuck = Initialised("0009:00:01.2");
    ASSERT_EQ(pn40r_init_hw(&stuck), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_reset_hw(&stuck), PN40R_ERR_RESET_FAILED);
}

// The reset's request, its flush, its release and its completion check each
// have to reach the device: a request that was lost, or a control word never
// read back, fails the reset instead of reporting it done.
TEST_F(Pn40rVfTest, AResetWhoseControlAccessesFailIsNotDone)
{
    using Access = zkt::sim::Faults::Access;
    // Register 0's first read in the reset is the queue stop's flush.
    const RegisterFaultAfter cases[] = {
        {"reset request", 0, Access::Write, 0},
        {"request flush", 0, Access::Read, 1},
        {"request released", 0, Access::Write, 1},
        {"completion check", 0, Access::Read, 2},
    };
    hw_switch_host &hw = Initialised(kVf0);
    ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        Model(kVf0).injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, 1, c.skip);
        EXPECT_EQ(pn40r_reset_hw(&hw), PN40R_ERR_REGISTER_ACCESS);
        EXPECT_EQ(Model(kVf0).injected_faults().RegisterFaultsLeft(0, c.reg), 0u) << "the fault was not reached";
        Model(kVf0).injected_faults().Clear();
        EXPECT_EQ(pn40r_reset_hw(&hw), PN40R_SUCCESS);
    }
}

TEST_F(Pn40rVfTest, ComesUpThroughItsPf)
{
    PfVfPair pair = ReadyPair();
    hw_switch_host &vf = *pair.vf;
    vf_record &record = *pair.record;
    pair.Connect();
    // The VF asks to come up with an empty lport-state message.
    ASSERT_EQ(vf.mac_op_table.update_lport_state(&vf, 0, 1, true), PN40R_SUCCESS);
    EXPECT_EQ(vf.dglort_map, PN40R_DGLORT_NO_MAP);
    pair.Pump();
    EXPECT_EQ(vf.dglort_map, 0xFFFF0000u);
    EXPECT_EQ(record.xcast_flags, 0x80 | 0xF) << "mode 3 in force";
    EXPECT_EQ(record.glort, 0x7010);
    bool ready = false;
    Model(kVf0).SetReg(0x8006, 0x4000);
    EXPECT_EQ(pn40r_get_host_state_generic(&vf, &ready), PN40R_SUCCESS);
    EXPECT_TRUE(ready);
    // The PF's default address and VLAN.
    const u8 mac[6] = {0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
    memcpy(record.mac, mac, 6);
    record.soft_vlan = 12;
    ASSERT_EQ(pair.pf->iov_op_table.assign_default_mac_vlan(pair.pf, &record), PN40R_SUCCESS);
    pair.Pump();
    EXPECT_EQ(memcmp(vf.assigned_mac, mac, 6), 0);
    EXPECT_EQ(vf.pvid, 12);
    EXPECT_EQ(vf.pvid_override, 0);
    record.forced_vlan = 30;
    ASSERT_EQ(pair.pf->iov_op_table.assign_default_mac_vlan(pair.pf, &record), PN40R_SUCCESS);
    pair.Pump();
    EXPECT_EQ(vf.pvid, 30);
    EXPECT_EQ(vf.pvid_override, 1);
    // A stopped VF keeps that address for its next read.
    ASSERT_EQ(pn40r_init_hw(&vf), PN40R_SUCCESS);
    ASSERT_EQ(pn40r_stop_hw(&vf), PN40R_SUCCESS);
    memset(vf.assigned_mac, 0, 6);
    ASSERT_EQ(pn40r_read_mac_addr(&vf), PN40R_SUCCESS);
    EXPECT_EQ(memcmp(vf.assigned_mac, mac, 6), 0);
    // The PF resets the logical port: the VF hears the reset notice.
    pair.pf->iov_op_table.reset_lport(pair.pf, &record);
    pair.Pump();
    EXPECT_EQ(vf.dglort_map, PN40R_DGLORT_NO_MAP);
    EXPECT_EQ(record.glort, 0);
    EXPECT_EQ(record.xcast_flags, 0);
}

TEST_F(Pn40rVfTest, RequestsToThePf)
{
    PfVfPair pair = ReadyPair();
    hw_switch_host &vf = *pair.vf;
    const u8 unicast[6] = {0x02, 0, 0, 0, 0, 9};
    const u8 other[6] = {0x02, 0, 0, 0, 0, 8};
    const u8 multicast[6] = {0x33, 0x33, 0, 0, 0, 1};
    EXPECT_EQ(pn40r_update_vlan(&vf, 5, 0, 1), PN40R_MBX_ERR_NOT_CONNECTED) << "closed mailbox";
    pair.Connect();
    ASSERT_EQ(vf.mac_op_table.update_lport_state(&vf, 0, 1, true), PN40R_SUCCESS);
    pair.Pump();
    struct Case {
        const char *what;
        s32 status;
    } refused[] = {
        {"VSI 1", pn40r_update_vlan(&vf, 5, 1, 1)},
        {"VLAN bits 12-15", pn40r_update_vlan(&vf, 0x1005, 0, 1)},
        {"range bits 28-31", pn40r_update_vlan(&vf, 0x10000005, 0, 1)},
        {"multicast as unicast", pn40r_update_uc_addr(&vf, 0, multicast, 0, 1, 0)},
        {"VLAN 4096", pn40r_update_uc_addr(&vf, 0, unicast, 4096, 1, 0)},
        {"unicast as multicast", pn40r_update_mc_addr(&vf, 0, unicast, 0, 1)},
        {"mode 4", vf.mac_op_table.update_xcast_mode(&vf, 0, 4)},
        {"null DGLORT configuration", pn40r_configure_dglort_map(&vf, nullptr)},
    };
    for (const Case &c : refused)
        EXPECT_EQ(c.status, PN40R_ERR_PARAM) << c.what;
    // With no assigned address any unicast address goes; the PF checks the
    // VLAN and forwards it to the switch manager.
    EXPECT_EQ(pn40r_update_vlan(&vf, 5, 0, 1), PN40R_SUCCESS);
    pair.Pump();
    EXPECT_EQ(Model(kPf).reg(0x14000), 0x20u) << "VLAN 5 set in VSI 0's table";
    const size_t before = Model(kPf).fabric().received().size();
    EXPECT_EQ(pn40r_update_uc_addr(&vf, 0, other, 0, 1, 0), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_update_vlan(&vf, 5, 0, 0), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_update_mc_addr(&vf, 0, multicast, 7, 1), PN40R_SUCCESS);
    pair.Pump();
    for (int i = 0; i < 4; i++)
        pair.pf->mbx.op_table.process(pair.pf, &pair.pf->mbx);
    const auto received = Model(kPf).fabric().received();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received[before][2], 0x00000008u) << "the unicast address, MAC bytes 2 to 5";
    EXPECT_EQ(Model(kPf).reg(0x14000), 0u) << "0x8005 clears VLAN 5 again";
    EXPECT_EQ(pair.pf_side().parse_errors, 1u) << "multicast while only mode 3 is in force";
    // Once the PF has assigned an address, another one is refused locally.
    memcpy(vf.assigned_mac, unicast, 6);
    EXPECT_EQ(pn40r_update_uc_addr(&vf, 0, other, 0, 1, 0), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_update_uc_addr(&vf, 0, unicast, 0, 1, 0), PN40R_SUCCESS);
    // Mode 1 goes along the ladder; then multicast is taken. MSI-X asks for
    // the moderator.
    EXPECT_EQ(vf.mac_op_table.update_xcast_mode(&vf, 0, 1), PN40R_SUCCESS);
    EXPECT_EQ(vf.mac_op_table.update_int_moderator(&vf), PN40R_SUCCESS);
    pair.Pump();
    EXPECT_EQ(pair.record->xcast_flags, 0x20 | 0x7 | 0x8);
    EXPECT_EQ(pn40r_update_mc_addr(&vf, 0, multicast, 7, 1), PN40R_SUCCESS);
    pair.Pump();
    for (int i = 0; i < 4; i++)
        pair.pf->mbx.op_table.process(pair.pf, &pair.pf->mbx);
    const auto later = Model(kPf).fabric().received();
    EXPECT_EQ(later.back()[3] >> 16, 7u) << "the multicast VLAN";
    EXPECT_EQ(later.back()[2], 0x00000001u);
    EXPECT_EQ(pair.pf_side().parse_errors, 1u);
}

// The PF holds a VF to the address and VLAN it assigned, whatever the VF
// believes: requests for another unicast address, or for a VLAN other than
// the forced one, are refused and counted and never reach the switch
// manager.
TEST_F(Pn40rVfTest, ThePfHoldsTheVfToItsAssignment)
{
    PfVfPair pair = ReadyPair();
    hw_switch_host &vf = *pair.vf;
    const u8 assigned[6] = {0x02, 0, 0, 0, 0, 9};
    const u8 other[6] = {0x02, 0, 0, 0, 0, 8};
    const u8 multicast[6] = {0x33, 0x33, 0, 0, 0, 1};
    pair.Connect();
    ASSERT_EQ(vf.mac_op_table.update_lport_state(&vf, 0, 1, true), PN40R_SUCCESS);
    pair.Pump();
    // Both mailboxes, then the PF's switch-manager mailbox.
    auto turn = [&] {
        pair.Pump();
        for (int i = 0; i < 4; i++)
            pair.pf->mbx.op_table.process(pair.pf, &pair.pf->mbx);
    };
    ASSERT_EQ(vf.mac_op_table.update_xcast_mode(&vf, 0, 1), PN40R_SUCCESS);
    turn();
    memcpy(pair.record->mac, assigned, 6);
    struct Case {
        const char *what;
        u16 forced_vlan;
        bool multicast;
        const u8 *mac;
        u32 vid;
    } cases[] = {
        {"another unicast address", 0, false, other, 0},
        {"unicast on a VLAN other than the forced one", 30, false, assigned, 7},
        {"multicast on a VLAN other than the forced one", 30, true, multicast, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pair.record->forced_vlan = c.forced_vlan;
        const size_t forwarded = Model(kPf).fabric().received().size();
        const u64 errors = pair.pf_side().parse_errors;
        ASSERT_EQ(c.multicast ? pn40r_update_mc_addr(&vf, 0, c.mac, c.vid, 1)
                              : pn40r_update_uc_addr(&vf, 0, c.mac, c.vid, 1, 0),
                  PN40R_SUCCESS);
        turn();
        EXPECT_EQ(pair.pf_side().parse_errors, errors + 1);
        EXPECT_EQ(Model(kPf).fabric().received().size(), forwarded);
    }
    // The assigned address on the forced VLAN goes through.
    const size_t forwarded = Model(kPf).fabric().received().size();
    ASSERT_EQ(pn40r_update_uc_addr(&vf, 0, assigned, 30, 1, 0), PN40R_SUCCESS);
    turn();
    EXPECT_EQ(Model(kPf).fabric().received().size(), forwarded + 1);
}

} // namespace
} // namespace zkt::test
