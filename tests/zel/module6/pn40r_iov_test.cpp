// The PF's SR-IOV side: dividing queues, vectors and queue-map windows among
// VFs, rate limits, the moderator chain, default addresses written into a
// VF's queues, resource resets, the xcast ladder and the VLAN choice.
#include <string.h>

#include <set>

#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

class Pn40rIovTest : public Pn40rHostTest {
protected:
    std::string Topology() override
    {
        return Pn40rDefaultTopology() +
               Pn40rFunction("000a:00:00.0", PN40R_PF_DEVICE_ID,
                             "  setting ari off\n  setting alt-mode on\n  setting bus-speed 5000\n") +
               Pn40rFunction("000b:00:00.0", PN40R_PF_DEVICE_ID,
                             "  setting bus-speed 2500\n  setting queue-stop-us never\n");
    }
    hw_switch_host &Pf(const std::string &pep = kPf)
    {
        hw_switch_host &hw = Initialised(pep);
        EXPECT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
        return hw;
    }
};

TEST_F(Pn40rIovTest, PoolsDivideQueuesVectorsAndWindows)
{
    struct Case {
        u16 vfs;
        u16 pools;
        u16 queues;
        u16 vectors;
        u16 window;
        u16 first_queue;
    } cases[] = {
        {8, 8, 16, 32, 256, 128},
        {9, 9, 8, 32, 32, 184},
        {64, 64, 2, 8, 32, 128},
        {2, 20, 4, 16, 256, 248},
    };
    for (const Case &c : cases) {
        hw_switch_host &hw = Pf();
        zkt::sim::Pn40rModel &model = Model(kPf);
        ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, c.vfs, c.pools), PN40R_SUCCESS) << c.vfs;
        EXPECT_EQ(pn40r_queues_per_pool(&hw), c.queues) << c.vfs;
        EXPECT_EQ(pn40r_vectors_per_pool(&hw), c.vectors) << c.vfs;
        EXPECT_EQ(pn40r_vf_window_size(&hw), c.window) << c.vfs;
        EXPECT_EQ(pn40r_vf_queue_index(&hw, 0), c.first_queue) << c.vfs;
        EXPECT_EQ(pn40r_vf_vector_index(&hw, 1), 256 + c.vectors) << c.vfs;
        const u32 last = c.vfs - 1u;
        const u32 q = c.first_queue + last * c.queues + 1;
        EXPECT_EQ(model.reg(0x8007 + 64 * q), last << 10 | 0x40 | last) << c.vfs;
        EXPECT_EQ(model.reg(0x4006 + 64 * q), last << 2 | 0x100) << c.vfs;
        EXPECT_EQ(model.reg(0x2800 + last * c.window + 1), q) << c.vfs;
        EXPECT_EQ(model.reg(0x3000 + last * c.window + 1), q) << c.vfs;
        EXPECT_EQ(model.reg(0x2800 + last * c.window + c.window - 1), c.first_queue + last * c.queues) << c.vfs;
        // 8 VFs of 256 entries or 64 of 32 fill the whole 2048-entry map.
        EXPECT_EQ(model.reg(0x2800 + 2047), c.vfs * c.window < 2048 ? 0u : c.first_queue + last * c.queues) << c.vfs;
        EXPECT_EQ(model.reg(0x2000 + last), 0x1FFFFFu);
        EXPECT_EQ(model.reg(0x12800), 256u + last * c.vectors) << "vector 0 links to the last VF's block";
        EXPECT_EQ(model.reg(0x12800 + 2 * (256u + 2 * c.vectors)), 256u + c.vectors);
        if (c.first_queue > 128) {
            EXPECT_EQ(model.reg(0x4006 + 64 * 130), 0xFCu) << "a queue left to nobody";
        }
    }
}

TEST_F(Pn40rIovTest, OverLimitsWriteNothing)
{
    hw_switch_host &hw = Pf();
    hw_switch_host &no_ari = Pf("000a:00:00.0");
    EXPECT_EQ(no_ari.vf_capacity, 7);
    Model(kPf).SetReg(0x2000, 0xABCD);
    Model("000a:00:00.0").SetReg(0x2000, 0xABCD);
    struct Case {
        hw_switch_host *hw;
        u16 vfs;
        u16 pools;
    } cases[] = {{&hw, 1, 65}, {&hw, 9, 8}, {&no_ari, 8, 8}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.hw->iov_op_table.assign_resources(c.hw, c.vfs, c.pools), PN40R_ERR_PARAM) << c.vfs;
        EXPECT_EQ(c.hw->vf_count, 0);
    }
    EXPECT_EQ(Model(kPf).reg(0x2000), 0xABCDu);
    EXPECT_EQ(Model("000a:00:00.0").reg(0x2000), 0xABCDu);
    EXPECT_EQ(no_ari.iov_op_table.assign_resources(&no_ari, 7, 7), PN40R_SUCCESS);
}

TEST_F(Pn40rIovTest, RateLimits)
{
    struct Case {
        const char *pep;
        s32 rate;
        s32 status;
        u32 value;
    } cases[] = {
        {kPf, 0, PN40R_SUCCESS, 0x80000 | 0xFFFF},
        {kPf, 3999, PN40R_SUCCESS, 0x100000 | 4094},
        {kPf, 4000, PN40R_SUCCESS, 0x80000 | 2048},
        {kPf, 100000, PN40R_SUCCESS, 0x80000 | 51200},
        {kPf, 100001, PN40R_ERR_PARAM, 0},
        {kPf, -1, PN40R_ERR_PARAM, 0},
        {"000a:00:00.0", 3999, PN40R_SUCCESS, 0x80000 | 4094 * 5}, // alternate mode, 5 GT/s
        {"000b:00:00.0", 1, PN40R_SUCCESS, 0x40000 | 1},          // 2.5 GT/s
    };
    for (const Case &c : cases) {
        hw_switch_host &hw = Pf(c.pep);
        zkt::sim::Pn40rModel &model = Model(c.pep);
        ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 2, 2), PN40R_SUCCESS);
        EXPECT_EQ(hw.iov_op_table.configure_tc(&hw, 1, c.rate), c.status) << c.pep << " " << c.rate;
        if (c.status == PN40R_SUCCESS) {
            EXPECT_EQ(model.reg(0x2081), c.value) << c.pep << " " << c.rate;
            EXPECT_EQ(model.reg(0x2041), 0x10000u);
        } else {
            EXPECT_EQ(model.reg(0x2081), 0u) << "nothing written";
        }
    }
    hw_switch_host &hw = Pf();
    EXPECT_EQ(hw.iov_op_table.configure_tc(&hw, 2, 0), PN40R_ERR_PARAM);
}

TEST_F(Pn40rIovTest, ModeratorChainFromVectorZeroTo256)
{
    hw_switch_host &hw = Pf();
    zkt::sim::Pn40rModel &model = Model(kPf);
    for (u32 v = 0; v < 768; v++)
        model.SetReg(0x11003 + 4 * v, 1);
    for (u32 v : {5u, 9u, 256u + 3, 288u + 31, 320u + 1})
        model.SetReg(0x11003 + 4 * v, 0); // active vectors
    ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 3, 3), PN40R_SUCCESS);
    ASSERT_EQ(pn40r_update_int_moderator_pf(&hw), PN40R_SUCCESS);
    for (u16 n = 0; n < 3; n++)
        ASSERT_EQ(hw.iov_op_table.assign_int_moderator(&hw, n), PN40R_SUCCESS);
    EXPECT_EQ(hw.iov_op_table.assign_int_moderator(&hw, 3), PN40R_ERR_PARAM);
    std::vector<u32> walk;
    u32 v = 0;
    for (int steps = 0; steps < 200 && v != 256; steps++) {
        v = model.reg(0x12800 + 2 * v);
        walk.push_back(v);
    }
    ASSERT_EQ(walk.back(), 256u);
    // Last VF first from its highest active vector, down its block, into the
    // next lower VF's highest active vector, and so on to vector 256.
    EXPECT_EQ(walk.front(), 321u);
    EXPECT_EQ(std::set<u32>(walk.begin(), walk.end()).count(319), 1u);
    EXPECT_EQ(std::set<u32>(walk.begin(), walk.end()).count(259), 1u);
    EXPECT_EQ(walk.size(), 2u + 32 + 4);
    EXPECT_EQ(model.reg(0x12A00), 9u) << "then the PF's highest active vector";
}

TEST_F(Pn40rIovTest, NoVfsLeaveVectorZeroToThePf)
{
    hw_switch_host &hw = Pf();
    zkt::sim::Pn40rModel &model = Model(kPf);
    for (u32 v = 1; v < 256; v++)
        model.SetReg(0x11003 + 4 * v, v == 17 ? 0 : 1);
    ASSERT_EQ(pn40r_update_int_moderator_pf(&hw), PN40R_SUCCESS);
    ASSERT_EQ(model.reg(0x12800), 17u);
    // Assigning no VFs used to link vector 0 to the block of VF -1 (vector
    // 224), cutting the PF's vectors out of the chain.
    ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 0, 0), PN40R_SUCCESS);
    EXPECT_EQ(model.reg(0x12800), 17u);
}

TEST_F(Pn40rIovTest, XcastLadderAndVlanChoice)
{
    vf_record *vf = new vf_record{};
    struct Ladder {
        u8 allowed;
        u8 mode;
        u8 chosen;
    } ladders[] = {
        {0x0A, 2, 1}, {0x0F, 2, 2}, {0x09, 2, 0}, {0x08, 0, 3}, {0x02, 0, 1},
        {0x01, 1, 4}, {0x08, 3, 3}, {0x07, 3, 4}, {0x0F, 4, 4}, {0x00, 2, 4},
    };
    for (const Ladder &l : ladders) {
        vf->xcast_flags = l.allowed;
        EXPECT_EQ(pn40r_iov_supported_xcast_mode_pf(vf, l.mode), l.chosen) << (int)l.allowed << " " << (int)l.mode;
    }
    struct Vid {
        u16 soft;
        u16 forced;
        u16 asked;
        s32 chosen;
    } vids[] = {{10, 0, 0, 10}, {10, 20, 0, 20}, {10, 0, 30, 30}, {10, 20, 20, 20}, {10, 20, 30, PN40R_ERR_PARAM}};
    for (const Vid &v : vids) {
        vf->soft_vlan = v.soft;
        vf->forced_vlan = v.forced;
        EXPECT_EQ(pn40r_iov_select_vid(vf, v.asked), v.chosen) << v.asked;
    }
    delete vf;
}

TEST_F(Pn40rIovTest, VlanRangeRefusedUnderAForcedVlan)
{
    hw_switch_host &hw = Pf();
    ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 2, 2), PN40R_SUCCESS);
    vf_record *vf = new vf_record{};
    vf->vf_number = 1;
    vf->vsi = 3;
    vf->xcast_flags = 0x88;
    u32 msg[4] = {};
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MAC_VLAN);
    pn40r_tlv_attr_put_value(msg, PN40R_MAC_VLAN_MSG_VLAN, 0x00030010, 4); // VLANs 16 to 19
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, msg, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(0x14000 + 128 * 3), 0x000F0000u);
    vf->forced_vlan = 7;
    msg[2] = 0x00030020;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, msg, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_ERR_PARAM);
    EXPECT_EQ(Model(kPf).reg(0x14000 + 128 * 3 + 1), 0u);
    // A single VLAN other than the forced one is refused too; the forced one is taken.
    msg[2] = 9;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, msg, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_ERR_PARAM);
    msg[2] = 0;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, msg, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(0x14000 + 128 * 3), 0x000F0080u);
    // Without a mode in force nothing is done.
    vf->xcast_flags = 0x08;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, msg, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_ERR_PARAM);
    u32 state[2] = {};
    pn40r_tlv_msg_init(state, PN40R_VF_MSG_ID_LPORT_STATE);
    vf->xcast_flags = 0;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, state, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_ERR_PARAM)
        << "no logical port assigned";
    // A VF coming up again while its port cannot be disabled: the failure is
    // returned and the modes stay as they were. This record's mailbox was
    // never set up; the ready answer used to be sent through its empty
    // enqueue entry and crashed.
    vf->xcast_flags = 0x88;
    vf->glort = 0x6001; // outside the map
    hw.dglort_map = 0xFF007000;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, state, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_ERR_PARAM);
    EXPECT_EQ(vf->xcast_flags, 0x88);
    vf->glort = 0x7001;
    EXPECT_EQ(pn40r_tlv_msg_parse(&hw, state, &vf->mailbox, pn40r_iov_msg_data_pf), PN40R_MBX_ERR_NOT_CONNECTED)
        << "the switch manager is not connected";
    EXPECT_EQ(vf->xcast_flags, 0x88);
    delete vf;
}

// A VF's lport-state requests: a mode the switch manager could not be told
// of is not taken as in force (the record would otherwise claim a mode the
// switch never set, and a repeat of the request would never be sent again);
// told, the mode moves along the ladder; a disable clears the modes in
// force; a VF asking to come up that could not be sent its ready answer is
// not marked up (it would wait for an answer while the PF counted it up).
TEST_F(Pn40rIovTest, LportStateRequestsReachTheSwitchManagerAndTheVf)
{
    hw_switch_host &hw = Pf();
    ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 2, 2), PN40R_SUCCESS);
    hw.dglort_map = 0xFF007000;
    vf_record *vf = new vf_record{};
    vf->vf_number = 1;
    ASSERT_EQ(hw.iov_op_table.set_lport(&hw, vf, 1, 0x2), PN40R_SUCCESS); // modes 1 and 3
    vf->xcast_flags |= 0x80;                                                // up in mode 3
    enum Kind { kUp, kDisable, kMode };
    auto request = [&](Kind kind, u8 mode) {
        u32 msg[4] = {};
        pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_LPORT_STATE);
        if (kind == kDisable)
            pn40r_tlv_attr_put_bool(msg, PN40R_LPORT_STATE_MSG_DISABLE);
        else if (kind == kMode)
            pn40r_tlv_attr_put_value(msg, PN40R_LPORT_STATE_MSG_XCAST_MODE, mode, 1);
        return pn40r_tlv_msg_parse(&hw, msg, &vf->mailbox, pn40r_iov_msg_data_pf);
    };
    EXPECT_EQ(request(kMode, 2), PN40R_MBX_ERR_NOT_CONNECTED) << "the switch manager is not connected";
    EXPECT_EQ(vf->xcast_flags, 0x8A) << "the mode in force stays";

    ASSERT_EQ(hw.mbx.op_table.connect(&hw, &hw.mbx), PN40R_SUCCESS);
    for (int i = 0; i < 4; i++)
        hw.mbx.op_table.process(&hw, &hw.mbx);
    ASSERT_EQ(hw.mbx.state, (u32)PN40R_MBX_OPEN);
    hw.dglort_map = 0xFF007000;
    EXPECT_EQ(request(kMode, 2), PN40R_SUCCESS);
    EXPECT_EQ(vf->xcast_flags, 0x2A) << "mode 2 asked, mode 1 allowed";
    EXPECT_EQ(request(kDisable, 0), PN40R_SUCCESS);
    EXPECT_EQ(vf->xcast_flags, 0x0A) << "disabled";

    ASSERT_EQ(pn40r_pfvf_mbx_init(&hw, &vf->mailbox, pn40r_iov_msg_data_pf, 1), PN40R_SUCCESS);
    EXPECT_EQ(request(kUp, 0), PN40R_MBX_ERR_NOT_CONNECTED) << "the VF's mailbox is closed";
    EXPECT_EQ(vf->xcast_flags, 0x0A);
    ASSERT_EQ(vf->mailbox.op_table.connect(&hw, &vf->mailbox), PN40R_SUCCESS);
    EXPECT_EQ(request(kUp, 0), PN40R_SUCCESS);
    EXPECT_EQ(vf->xcast_flags, 0x8A) << "up in mode 3";
    delete vf;
}

TEST_F(Pn40rIovTest, DefaultAddressIntoTheQueuesOfAnUnconnectedVf)
{
    // A queue whose control read fails is not taken for stopped.
    struct Case {
        const char *pep;
        s32 status;
        bool unread = false;
    } cases[] = {
        {kPf, PN40R_SUCCESS},
        {"000b:00:00.0", PN40R_ERR_DMA_PENDING},
        {"000b:00:00.0", PN40R_ERR_DMA_PENDING, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unread ? "first read fails" : "");
        hw_switch_host &hw = Pf(c.pep);
        zkt::sim::Pn40rModel &model = Model(c.pep);
        ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 2, 2), PN40R_SUCCESS);
        vf_record *vf = new vf_record{};
        vf->vf_number = 1;
        ASSERT_EQ(pn40r_pfvf_mbx_init(&hw, &vf->mailbox, pn40r_iov_msg_data_pf, 1), PN40R_SUCCESS);
        const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
        memcpy(vf->mac, mac, 6);
        vf->forced_vlan = 0x123;
        hw.throttle_scale = 1;
        const u32 first = pn40r_vf_queue_index(&hw, 1);
        model.SetReg(0x8006 + 64 * first, 0x4000);
        model.SetReg(0x8000 + 64 * first, 0x5A5A);
        if (c.unread)
            model.injected_faults().FailRegisters(0, 4ull * (0x8006 + 64 * first), 4ull * (0x8006 + 64 * first) + 3,
                                                  zkt::sim::Faults::Access::Read);
        EXPECT_EQ(hw.iov_op_table.assign_default_mac_vlan(&hw, vf), c.status) << c.pep;
        model.injected_faults().Clear();
        EXPECT_EQ(model.reg(0x8007 + 64 * first), 0x01230000u | 1u << 10 | 0x41) << c.pep;
        EXPECT_EQ(model.reg(0x2800 + 256), first) << "the map entry is restored " << c.pep;
        if (c.status == PN40R_SUCCESS) {
            EXPECT_EQ(model.reg(0x8000 + 64 * first), 0x33445500u);
            EXPECT_EQ(model.reg(0x8001 + 64 * first), 0xFF021122u);
            EXPECT_EQ(model.reg(0x8002 + 64 * first), 1u << 9);
        } else {
            EXPECT_EQ(model.reg(0x8000 + 64 * first), 0x5A5Au);
        }
        vf->vf_number = 2;
        EXPECT_EQ(hw.iov_op_table.assign_default_mac_vlan(&hw, vf), PN40R_ERR_PARAM);
        EXPECT_EQ(hw.iov_op_table.assign_default_mac_vlan(&hw, nullptr), PN40R_ERR_PARAM);
        delete vf;
    }
}

TEST_F(Pn40rIovTest, ResetResourcesAndLogicalPort)
{
    hw_switch_host &hw = Pf();
    zkt::sim::Pn40rModel &model = Model(kPf);
    ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 3, 3), PN40R_SUCCESS);
    vf_record *vf = new vf_record{};
    vf->vf_number = 1;
    vf->vsi = 2;
    vf->soft_vlan = 40;
    ASSERT_EQ(pn40r_pfvf_mbx_init(&hw, &vf->mailbox, pn40r_iov_msg_data_pf, 1), PN40R_SUCCESS);
    ASSERT_EQ(vf->mailbox.op_table.connect(&hw, &vf->mailbox), PN40R_SUCCESS);
    model.SetReg(0x18846, 0x7);
    model.SetReg(0x14000 + 256 + 5, 0xFF);
    model.SetReg(0x2100 + 2, 9);
    model.SetReg(0x2041, 0x10000);
    const u32 first = pn40r_vf_queue_index(&hw, 1);
    ASSERT_EQ(hw.iov_op_table.reset_resources(&hw, vf), PN40R_SUCCESS);
    EXPECT_EQ(vf->mailbox.state, (u32)PN40R_MBX_CLOSED);
    EXPECT_EQ(model.reg(0x18846), 0x5u) << "VF 1's bit cleared";
    EXPECT_EQ(model.reg(0x14000 + 256 + 5), 0u);
    EXPECT_EQ(model.reg(0x2100 + 2), 0u);
    EXPECT_EQ(model.reg(0x2041), 0u);
    EXPECT_EQ(model.reg(0x2001), 0x1FFFFFu);
    EXPECT_EQ(model.reg(0x8007 + 64 * first), 40u << 16 | 1u << 10 | 0x41);
    EXPECT_EQ(model.reg(0x2800 + 256 + 3), first + 3);
    EXPECT_EQ(model.reg(0x2800 + 256 + 200), first);
    EXPECT_EQ(model.reg(0x12800 + 2 * (256 + 32 + 5)), 256u + 32 + 4);
    vf->vf_number = 3;
    EXPECT_EQ(hw.iov_op_table.reset_resources(&hw, vf), PN40R_ERR_PARAM);
    // A logical port needs a map; its reset sends nothing without a mode in force.
    vf->vf_number = 1;
    EXPECT_EQ(hw.iov_op_table.set_lport(&hw, vf, 1, 0x2), PN40R_ERR_PARAM) << "no map yet";
    hw.dglort_map = 0xFF007000;
    ASSERT_EQ(hw.iov_op_table.set_lport(&hw, vf, 1, 0x2), PN40R_SUCCESS);
    EXPECT_EQ(vf->glort, 0x7001);
    EXPECT_EQ(vf->xcast_flags, 0x0A);
    const u64 sent = vf->mailbox.tx_messages + vf->mailbox.tx_dropped;
    hw.iov_op_table.reset_lport(&hw, vf);
    EXPECT_EQ(vf->glort, 0);
    EXPECT_EQ(vf->xcast_flags, 0);
    EXPECT_EQ(vf->mailbox.tx_messages + vf->mailbox.tx_dropped, sent);
    EXPECT_TRUE(vf->mailbox.op_table.tx_complete(&vf->mailbox));
    delete vf;
}

TEST_F(Pn40rIovTest, StatisticsOfOneVf)
{
    hw_switch_host &hw = Pf();
    zkt::sim::Pn40rModel &model = Model(kPf);
    ASSERT_EQ(hw.iov_op_table.assign_resources(&hw, 4, 4), PN40R_SUCCESS);
    const u32 first = pn40r_vf_queue_index(&hw, 2);
    queue_stats *q = new queue_stats[16]{};
    hw.iov_op_table.update_stats(&hw, q, 2);
    model.SetReg(0x8009 + 64 * (first + 15), 7);
    model.SetReg(0x400A + 64 * first, 3);
    hw.iov_op_table.update_stats(&hw, q, 2);
    EXPECT_EQ(q[15].tx_packets.count, 7u);
    EXPECT_EQ(q[0].rx_packets.count, 3u);
    delete[] q;
}

} // namespace
} // namespace zkt::test
