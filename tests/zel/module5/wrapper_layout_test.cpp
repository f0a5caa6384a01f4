// Every PHY, link, switch and filter command once against the simulated
// firmware, its log checked by an independent table of descriptor layouts
// (wrapper_layouts.py).
#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_phy.h"
#include "zel/adapters/module5/ulvo_switch.h"

namespace zkt::test {
namespace {

// Runs the command wrappers one after another on one started admin queue, then writes the queue's
// log to a file and lets a Python script judge the descriptors. Return codes are checked as the
// calls go, while the bytes sent are checked once at the end. Later calls use numbers that earlier
// ones handed out, so the order of the calls is part of the test.
class WrapperLayoutTest : public BrenmoorTest {};

// A wrapper that fails does not stop the run, since its check is an EXPECT; the script's output
// then helps to show which command is missing or wrong. A call added here also changes the number
// of logged commands, so the script's table and the count at the end must follow it.
TEST_F(WrapperLayoutTest, EachCommandMatchesTheLayoutTable)
{
    Build("", kFirstGeneration);
    StartAdminQueue();
    // Drops whatever the start of the queue logged, so that the log begins with the first wrapper
    // call below.
    pf_queue().ClearLog();
    // Assigned rather than OR-ed in, so the wrappers run under exactly these four flags whatever
    // the set-up left.
    hw_->flags = ULVO_HW_FLAG_802_1AD_CAPABLE | ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE |
                 ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED | ULVO_HW_FLAG_DROP_MODE;
    // The three tags differ, so one sent in another's place changes the bytes.
    hw_->switch_tag = 0x88A8;
    hw_->first_tag = 0x8100;
    hw_->second_tag = 0x9100;

    // PHY and link.
    ulvo_aq_get_phy_abilities_resp abilities = {};
    EXPECT_EQ(ulvo_aq_get_phy_capabilities(hw_, false, false, &abilities, nullptr), ULVO_SUCCESS);
    // The values are given by position and the nonzero ones all differ, so a field stored at the
    // wrong place shows. Reordering the structure's fields would silently reassign them.
    const ulvo_aq_phy_config config = {0x11223344, 0x55, 0x66, 0x7788, 0x99AABBCC, 0xDD, 0xEE, 0x1F, 0};
    EXPECT_EQ(ulvo_aq_set_phy_config(hw_, &config, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_mac_config(hw_, 1500, true, 5, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_link_restart_an(hw_, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_get_link_info(hw_, false, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_phy_int_mask(hw_, 0x1234, nullptr), ULVO_SUCCESS);
    // The value is wider than 32 bits: its low word is 0x12345678 and 0xABCD lies above it, so a
    // cut to 32 bits would lose the upper part.
    EXPECT_EQ(ulvo_aq_set_local_advt_reg(hw_, 0xABCD12345678ull, nullptr), ULVO_SUCCESS);
    u64 advt = 0;
    EXPECT_EQ(ulvo_aq_get_partner_advt(hw_, &advt, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_lb_modes(hw_, 1, 2, 3, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_phy_debug(hw_, 0x12, nullptr), ULVO_SUCCESS);
    u32 status = 0, data0 = 0, data1 = 0, value = 0;
    EXPECT_EQ(ulvo_aq_run_phy_activity(hw_, 16, 0x801B, &status, &data0, &data1, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_phy_register_ext(hw_, 1, 30, false, true, 3, 0xC430, 0x100, nullptr), ULVO_SUCCESS);
    // The two flags are the reverse of those in the write before, so swapping them would show in
    // either command.
    EXPECT_EQ(ulvo_aq_get_phy_register_ext(hw_, 2, 1, true, false, 0, 0x20, &value, nullptr), ULVO_SUCCESS);

    // Switch and VSIs.
    u8 config_buffer[64];
    u16 seid = 0, index = 0, pv = 0, veb = 0;
    EXPECT_EQ(ulvo_aq_get_switch_config(hw_, config_buffer, sizeof(config_buffer), &seid, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_add_statistics(hw_, 512, 10, &index, nullptr), ULVO_SUCCESS);
    // Gives back the index that the add has just stored.
    EXPECT_EQ(ulvo_aq_remove_statistics(hw_, 512, 10, index, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_port_parameters(hw_, 512, true, true, false, nullptr), ULVO_SUCCESS);
    u8 resources[64];
    EXPECT_EQ(ulvo_aq_get_switch_resource_alloc(hw_, nullptr, resources, 4, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_switch_config(hw_, 1, 3, 2, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_rx_ctl_read_register(hw_, 0x1C0AC0, &value, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_rx_ctl_write_register(hw_, 0x1C0AC0, 5, nullptr), ULVO_SUCCESS);
    ulvo_vsi_context vsi = {};
    vsi.uplink_seid = 16;
    vsi.connection_type = 1;
    vsi.vf_num = 3;
    vsi.flags = 2;
    vsi.info[5] = 5;
    EXPECT_EQ(ulvo_aq_add_vsi(hw_, &vsi, nullptr), ULVO_SUCCESS);
    // The simulated firmware numbers new elements in sequence: 513 here, then 514 and 515 below.
    // Another creating call placed earlier would shift these, along with the literal 513 and 514
    // passed to later calls.
    EXPECT_EQ(vsi.seid, 513);
    EXPECT_EQ(ulvo_aq_update_vsi_params(hw_, &vsi, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_get_vsi_params(hw_, &vsi, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_add_pvirt(hw_, 1, 2, 513, &pv), ULVO_SUCCESS);
    EXPECT_EQ(pv, 514);
    EXPECT_EQ(ulvo_aq_add_veb(hw_, 16, 513, 3, true, &veb, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(veb, 515);
    EXPECT_EQ(ulvo_aq_get_veb_parameters(hw_, veb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ULVO_SUCCESS);
    // Comes after the parameter read, which needs the element to exist.
    EXPECT_EQ(ulvo_aq_delete_element(hw_, veb, nullptr), ULVO_SUCCESS);

    // Filters.
    ulvo_aqc_add_macvlan_element_data macs[2] = {};
    macs[0].mac_addr[0] = 0x01;
    macs[1].mac_addr[0] = 0x02;
    EXPECT_EQ(ulvo_aq_add_macvlan(hw_, 512, macs, 2, nullptr), ULVO_SUCCESS);
    ulvo_aqc_add_macvlan_element_data remove_one = {};
    EXPECT_EQ(ulvo_aq_remove_macvlan(hw_, 512, &remove_one, 1, nullptr), ULVO_SUCCESS);
    ulvo_aqc_add_remove_vlan_element_data vlans[3] = {};
    EXPECT_EQ(ulvo_aq_add_vlan(hw_, 512, vlans, 3, nullptr), ULVO_SUCCESS);
    // Sends one entry of the same array of three, so the count cannot be a fixed one.
    EXPECT_EQ(ulvo_aq_remove_vlan(hw_, 512, vlans, 1, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_vsi_unicast_promiscuous(hw_, 512, true, nullptr, true), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_vsi_bc_promisc_on_vlan(hw_, 512, true, 100, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_add_tag(hw_, true, 512, 0x33, 4, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_update_tag(hw_, 512, 0x33, 0x34, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    // Names 0x34, the tag that the update put in place of 0x33.
    EXPECT_EQ(ulvo_aq_remove_tag(hw_, 512, 0x34, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    u16 etags[2] = {0x101, 0x102};
    EXPECT_EQ(ulvo_aq_add_mcast_etag(hw_, 514, 0x77, 2, etags, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_remove_mcast_etag(hw_, 514, 0x77, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    const u8 mac[6] = {0x02, 0, 0, 0, 0, 0x09};
    EXPECT_EQ(ulvo_aq_add_rem_control_packet_filter(hw_, mac, 0x88CC, 1, 512, 6, true, nullptr, nullptr),
              ULVO_SUCCESS);
    // Repeats the arguments of the call before except for the add flag, now false.
    EXPECT_EQ(ulvo_aq_add_rem_control_packet_filter(hw_, mac, 0x88CC, 1, 512, 6, false, nullptr, nullptr),
              ULVO_SUCCESS);
    u8 cloud[64] = {}, cloud_bb[128] = {};
    // Set by raw offset, so these lines depend on the record's layout: byte 31 becomes 4 (2 << 1)
    // and byte 32 becomes 0x12, alike in the 64-byte and the 128-byte buffer.
    cloud[31] = cloud_bb[31] = 2 << 1;
    cloud[32] = cloud_bb[32] = 0x12;
    EXPECT_EQ(ulvo_aq_add_cloud_filters(hw_, 512, cloud, 1), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_add_cloud_filters_bb(hw_, 512, cloud_bb, 1), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_rem_cloud_filters(hw_, 512, cloud, 1), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_rem_cloud_filters_bb(hw_, 512, cloud_bb, 1), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_clear_all_wol_filters(hw_, nullptr), ULVO_SUCCESS);
    const u8 record[5] = {1, 2, 3, 4, 5};
    u8 replace[64] = {};
    EXPECT_EQ(ulvo_aq_replace_cloud_filters(hw_, record, replace), ULVO_SUCCESS);
    u16 rules[2] = {600, 601};
    EXPECT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 1, 512, 2, rules, nullptr, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_delete_mirrorrule(hw_, 16, 4, 1, 0, nullptr, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    u8 wol[ULVO_WOL_FILTER_SIZE] = {};
    EXPECT_EQ(ulvo_aq_set_clear_wol_filter(hw_, 2, wol, true, true, true, false, nullptr), ULVO_SUCCESS);
    u16 reason = 0;
    EXPECT_EQ(ulvo_aq_get_wake_event_reason(hw_, &reason, nullptr), ULVO_SUCCESS);
    u8 arp[ULVO_ARP_PROXY_SIZE] = {}, ns[ULVO_NS_PROXY_SIZE] = {};
    EXPECT_EQ(ulvo_aq_set_arp_proxy_config(hw_, arp, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_set_ns_proxy_table_entry(hw_, ns, nullptr), ULVO_SUCCESS);

    const std::string log = scratch_.file("layouts.bin");
    ASSERT_TRUE(model().WriteLog(zkt::sim::BrenmoorFirmware::kPfQueue, log));
    // Starts at a failing value, so a script whose status is never stored cannot pass as 0.
    int exit_status = -1;
    const std::string output = Python("wrapper_layouts.py", {log}, &exit_status);
    EXPECT_EQ(exit_status, 0) << output;
    // Matches the 53 wrapper calls above, one command each. The exit status alone would not show
    // that every call reached the log.
    EXPECT_NE(output.find("53 commands checked"), std::string::npos) << output;
}

} // namespace
} // namespace zkt::test
