// Filter commands of a VSI against the simulated switch: MAC/VLAN and VLAN
// lists, promiscuous modes, tags and E-tags, control-packet filters, cloud
// filters with the Geneve fix-up, mirror rules and wake-on-LAN.
#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_switch.h"

namespace zkt::test {
namespace {

// Checks the switch commands from both ends: the raw descriptor and buffer that reached the
// simulated firmware, and the state its switch kept afterwards. Each test starts with a running
// admin queue and an empty log, calls a command on hw_, then reads the newest log entry through
// LastWritten, LastBuffer and Flags. Refusals made before sending are shown by clearing the log
// and finding Sends() still at 0. Switch state builds up within a test, so later counts depend on
// the earlier calls and their order.
class FilterTest : public BrenmoorTest {
protected:
    static constexpr u16 kVsi = zkt::sim::BrenmoorSwitch::kVsiSeid;
    void SetUp() override { Rebuild("", kSecondGeneration); }
    // Tests also call this midway to change the API version, firmware or generation. It clears the
    // log last, so that Sends() does not count the commands of starting the queue.
    void Rebuild(const std::string &settings, u16 device)
    {
        Build(settings, device);
        StartAdminQueue();
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorSwitch &sw() { return firmware().switch_state; }
    // Needs at least one send since the log was last cleared, because back() of an empty log is
    // undefined. The reference is to the newest entry, so each check must come before the next
    // command.
    const zkt::sim::QueueDescriptor &LastWritten() { return pf_queue().log().back().written; }
    const std::vector<u8> &LastBuffer() { return pf_queue().log().back().buffer_in; }
    size_t Sends() { return pf_queue().log().size(); }
    u16 Flags() { return zkt::sim::DescGet16(LastWritten(), 0); }
};

TEST_F(FilterTest, MacVlanListsMarkMulticastOnAddAndSetLargeBufferFrom33Entries)
{
    // Room for both rounds, 32 + 33 = 65 entries, so that only the buffer size differs between
    // them.
    sw().limits.macvlan = 100;
    for (u16 count : {32, 33}) {
        std::vector<ulvo_aqc_add_macvlan_element_data> list(count);
        for (u16 i = 0; i < count; i++)
            list[i].mac_addr[5] = (u8)i;
        list[1].mac_addr[0] = 0x01; // multicast
        list[2].flags = 0x0001;
        ASSERT_EQ(ulvo_aq_add_macvlan(hw_, kVsi, list.data(), count, nullptr), ULVO_SUCCESS);
        // An entry takes 16 bytes: 32 entries make 512 bytes and go without the large-buffer flag,
        // 33 make 528 and need it.
        EXPECT_EQ((Flags() & ULVO_AQ_FLAG_LB) != 0, count == 33) << count;
        EXPECT_EQ(Flags() & (ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD), ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD);
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), count);
        // The SEID travels with bit 15 set as a valid mark, which is why SEID 0 would otherwise go
        // out as 0x8000.
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), kVsi | 0x8000);
        EXPECT_EQ(LastBuffer().size(), count * 16u);
        // The flags word lies at byte 8 of an entry, so entry 1 has it at 16 + 8. The test left it
        // 0; the add command itself put in 0x10 on seeing the multicast bit of the address.
        EXPECT_EQ(LastBuffer()[16 + 8], 0x10) << "the multicast entry";
        EXPECT_EQ(LastBuffer()[32 + 8], 0x01) << "a unicast entry keeps its flags";
    }
    // Remove sends the caller's flags as they stand.
    ulvo_aqc_add_macvlan_element_data entry = {};
    // The same multicast address as in the add above, so a flag added by the command would show in
    // the buffer or in the caller's entry.
    entry.mac_addr[0] = 0x01;
    ASSERT_EQ(ulvo_aq_remove_macvlan(hw_, kVsi, &entry, 1, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(LastBuffer()[8], 0x00);
    EXPECT_EQ(entry.flags, 0);

    // Refusals before sending.
    pf_queue().ClearLog();
    EXPECT_EQ(ulvo_aq_add_macvlan(hw_, kVsi, nullptr, 1, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_macvlan(hw_, kVsi, &entry, 0, nullptr), ULVO_ERR_PARAM);
    // SEID 0 names no switch element: the filter, VLAN and promiscuous
    // commands refuse it here rather than send the firmware 0x8000.
    EXPECT_EQ(ulvo_aq_add_macvlan(hw_, 0, &entry, 1, nullptr), ULVO_ERR_PARAM);
    // 4112 bytes do not fit a queue buffer (and would not wrap to 16).
    std::vector<ulvo_aqc_add_macvlan_element_data> many(257);
    EXPECT_EQ(ulvo_aq_add_macvlan(hw_, kVsi, many.data(), 257, nullptr), ULVO_ERR_INVALID_SIZE);
    // Covers all four refusals above, as the log was cleared before the first of them.
    EXPECT_EQ(Sends(), 0u);
    // The table full: "no space".
    sw().limits.macvlan = (u32)sw().macvlans();
    // The limit now equals the number of entries held, so one more is too many. The call returns
    // the general queue error, and the firmware's own reason is found in asq_last_status.
    EXPECT_EQ(ulvo_aq_add_macvlan(hw_, kVsi, many.data(), 1, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(hw_->asq_last_status, (u32)ULVO_AQ_RC_ENOSPC);
}

TEST_F(FilterTest, VlanListsSetLargeBufferAbove64Entries)
{
    // The three rounds add 64 + 65 + 255 = 384 entries, well below this limit.
    sw().limits.vlan = 1000;
    for (u8 count : {64, 65, 255}) {
        std::vector<ulvo_aqc_add_remove_vlan_element_data> list(count);
        ASSERT_EQ(ulvo_aq_add_vlan(hw_, kVsi, list.data(), count, nullptr), ULVO_SUCCESS);
        // An entry takes 8 bytes, so 64 entries make exactly 512 bytes and 65 make 520. The limit
        // in bytes is the one of the MAC/VLAN list, reached at twice the count.
        EXPECT_EQ((Flags() & ULVO_AQ_FLAG_LB) != 0, count > 64) << (int)count;
        EXPECT_EQ(LastBuffer().size(), count * 8u);
    }
    ulvo_aqc_add_remove_vlan_element_data one = {};
    EXPECT_EQ(ulvo_aq_remove_vlan(hw_, kVsi, &one, 0, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_remove_vlan(hw_, kVsi, nullptr, 1, nullptr), ULVO_ERR_PARAM);
}

TEST_F(FilterTest, PromiscuousFamilyFlagsMasksAndVlans)
{
    using Fn = std::function<s32(hw_40g *)>;
    // The mask names the bits a command changes and the flags give their new values, so switching
    // a mode off sends flags 0 with the same mask. The VLAN word is the VLAN ID with bit 15 set:
    // 100 is 0x64 and goes out as 0x8064. Commands for the whole VSI leave it 0.
    const struct {
        const char *name;
        Fn call;
        u16 flags, mask, vlan_word;
    } cases[] = {
        {"uc", [](hw_40g *hw) { return ulvo_aq_set_vsi_unicast_promiscuous(hw, kVsi, true, nullptr, false); }, 0x1, 0x8001, 0},
        {"uc rx", [](hw_40g *hw) { return ulvo_aq_set_vsi_unicast_promiscuous(hw, kVsi, true, nullptr, true); }, 0x8001, 0x8001, 0},
        {"uc off", [](hw_40g *hw) { return ulvo_aq_set_vsi_unicast_promiscuous(hw, kVsi, false, nullptr, true); }, 0, 0x8001, 0},
        {"mc", [](hw_40g *hw) { return ulvo_aq_set_vsi_multicast_promiscuous(hw, kVsi, true, nullptr); }, 0x2, 0x2, 0},
        {"full", [](hw_40g *hw) { return ulvo_aq_set_vsi_full_promiscuous(hw, kVsi, true, nullptr); }, 0x7, 0x7, 0},
        {"full off", [](hw_40g *hw) { return ulvo_aq_set_vsi_full_promiscuous(hw, kVsi, false, nullptr); }, 0, 0x7, 0},
        {"bc", [](hw_40g *hw) { return ulvo_aq_set_vsi_broadcast(hw, kVsi, true, nullptr); }, 0x4, 0x4, 0},
        {"vlan", [](hw_40g *hw) { return ulvo_aq_set_vsi_vlan_promisc(hw, kVsi, true, nullptr); }, 0x10, 0x10, 0},
        {"default", [](hw_40g *hw) { return ulvo_aq_set_default_vsi(hw, kVsi, nullptr); }, 0x8, 0x8, 0},
        {"no default", [](hw_40g *hw) { return ulvo_aq_clear_default_vsi(hw, kVsi, nullptr); }, 0, 0x8, 0},
        {"uc vlan", [](hw_40g *hw) { return ulvo_aq_set_vsi_uc_promisc_on_vlan(hw, kVsi, true, 100, nullptr); }, 0x1, 0x1, 0x8064},
        {"mc vlan", [](hw_40g *hw) { return ulvo_aq_set_vsi_mc_promisc_on_vlan(hw, kVsi, true, 100, nullptr); }, 0x2, 0x2, 0x8064},
        {"bc vlan", [](hw_40g *hw) { return ulvo_aq_set_vsi_bc_promisc_on_vlan(hw, kVsi, false, 100, nullptr); }, 0, 0x4, 0x8064},
    };
    // The rows run in order against one switch, and the state checked after the loop is the sum of
    // them all, so a new or moved row can change it.
    for (const auto &c : cases) {
        ASSERT_EQ(c.call(hw_), ULVO_SUCCESS) << c.name;
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 2), 0x0254);
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), c.flags) << c.name;
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), c.mask) << c.name;
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 20), kVsi) << c.name;
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), c.vlan_word) << c.name;
    }
    // "full off" clears bits 0x7, "bc" then sets 0x4 and "vlan" sets 0x10, while "no default"
    // takes back the 0x8 of "default". The later "bc vlan" row clears 0x4 for VLAN 100 only, so
    // the VSI-wide bit stays.
    EXPECT_EQ(sw().Promiscuous(kVsi, 0xFFFF), 0x10 | 0x4) << "VSI-wide flags as the peer kept them";
    // Unicast 0x1 and multicast 0x2 were set for this VLAN; broadcast was cleared.
    EXPECT_EQ(sw().Promiscuous(kVsi, 100), 0x3);

    // The receive-only modifier exists from API 1.5 on.
    const struct {
        const char *api;
        u16 flags, mask;
    } apis[] = {{"1.4", 0x1, 0x1}, {"1.5", 0x8001, 0x8001}};
    // Both rounds ask for receive-only. With API 1.4 bit 15 is left out of the flags and of the
    // mask, and the call still succeeds as plain unicast promiscuous mode.
    for (const auto &a : apis) {
        Rebuild(std::string("api-version ") + a.api, kSecondGeneration);
        ASSERT_EQ(ulvo_aq_set_vsi_unicast_promiscuous(hw_, kVsi, true, nullptr, true), ULVO_SUCCESS);
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), a.flags) << a.api;
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), a.mask) << a.api;
        EXPECT_EQ(sw().Promiscuous(kVsi, 0xFFFF), a.flags) << a.api;
    }
}

TEST_F(FilterTest, TagsReportTheirCountsOnSuccessOnly)
{
    u16 used = 0, free_count = 0;
    // Asks for queue 7, so word 16 holds 1 and word 22 the queue. One tag used and 15 free make a
    // table of 16.
    ASSERT_EQ(ulvo_aq_add_tag(hw_, true, kVsi, 0x123, 7, &used, &free_count, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), 1);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 7);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(free_count, 15);
    // Without the queue option the 9 is not sent: word 22 stays 0. The null pointer shows that a
    // count nobody wants may be left out.
    ASSERT_EQ(ulvo_aq_add_tag(hw_, false, kVsi, 0x124, 9, &used, nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), 0);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 0);
    EXPECT_EQ(used, 2);
    ASSERT_EQ(ulvo_aq_update_tag(hw_, kVsi, 0x124, 0x125, &used, &free_count, nullptr), ULVO_SUCCESS);
    // An update changes 0x124 to 0x125 in place, so the number of tags stays at 2.
    EXPECT_EQ(used, 2);
    ASSERT_EQ(ulvo_aq_remove_tag(hw_, kVsi, 0x123, &used, &free_count, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(used, 1);
    // A marker value: tag 0x999 was never added, and the failed removal must leave the caller's
    // count untouched.
    used = 42;
    EXPECT_EQ(ulvo_aq_remove_tag(hw_, kVsi, 0x999, &used, &free_count, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(used, 42);

    u16 etags[3] = {1, 2, 3};
    ASSERT_EQ(ulvo_aq_add_mcast_etag(hw_, 600, 0x55, 3, etags, &used, &free_count, nullptr), ULVO_SUCCESS);
    // Three E-tags of 2 bytes each. The whole list counts as one entry, so used is 1 and not 3.
    EXPECT_EQ(LastBuffer().size(), 6u);
    EXPECT_EQ(Flags() & ULVO_AQ_FLAG_RD, ULVO_AQ_FLAG_RD);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(free_count, 15);
    ASSERT_EQ(ulvo_aq_remove_mcast_etag(hw_, 600, 0x55, &used, &free_count, nullptr), ULVO_SUCCESS);
    // Tag 0x125 is still in place here, so multicast E-tags are counted apart from the plain tags.
    EXPECT_EQ(used, 0);

    // What follows is refused before sending: SEID 0 in each of the commands, an E-tag count of 0,
    // and a null list with a count of 1.
    pf_queue().ClearLog();
    EXPECT_EQ(ulvo_aq_add_tag(hw_, false, 0, 1, 0, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_remove_tag(hw_, 0, 1, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_update_tag(hw_, 0, 1, 2, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_mcast_etag(hw_, 600, 1, 0, etags, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_mcast_etag(hw_, 0, 1, 1, etags, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_mcast_etag(hw_, 600, 1, 1, nullptr, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_remove_mcast_etag(hw_, 0, 1, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(Sends(), 0u);
}

TEST_F(FilterTest, ControlPacketFiltersAndTheFlowControlDropFilter)
{
    const u8 mac[6] = {0x02, 0, 0, 0, 0, 1};
    ulvo_control_filter_stats stats = {};
    ASSERT_EQ(ulvo_aq_add_rem_control_packet_filter(hw_, mac, 0x88CC, 0x1, kVsi, 3, true, &stats, nullptr),
              ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 28), 3);
    EXPECT_EQ(LastWritten()[16], 0x02);
    // A filter with a MAC address counts in the mac_etype pair, 1 used and 7 free, and leaves the
    // count of EtherType-only filters at 0.
    EXPECT_EQ(stats.mac_etype_used, 1);
    EXPECT_EQ(stats.mac_etype_free, 7);
    EXPECT_EQ(stats.etype_used, 0);

    ulvo_add_filter_to_drop_tx_flow_control_frames(hw_, kVsi);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 2), 0x025A);
    // 0x8808 is the EtherType of Ethernet flow control frames. The address bytes checked below are
    // zero because this filter matches on the type alone.
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 0x8808);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 24), 0x000B);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 26), kVsi);
    EXPECT_EQ(zkt::sim::DescGet32(LastWritten(), 16), 0u);

    ASSERT_EQ(ulvo_aq_add_rem_control_packet_filter(hw_, mac, 0x88CC, 0x1, kVsi, 3, false, &stats, nullptr),
              ULVO_SUCCESS);
    // The caller passed queue 3 again, but a removal sends 0 in its place.
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 28), 0) << "no queue on remove";
    EXPECT_EQ(stats.mac_etype_used, 0);
    // This one is the drop filter added above, which the removal of the MAC filter did not touch.
    EXPECT_EQ(stats.etype_used, 1);

    // The drop filter refused: its message.
    sw().limits.etype = 1;
    // One such filter is already held, so a limit of 1 refuses the next. The refusal is looked for
    // in the debug text, as no status is taken from this call.
    const std::string text = DebugOutput(0x40, [&] { ulvo_add_filter_to_drop_tx_flow_control_frames(hw_, kVsi); });
    EXPECT_NE(text.find("Ethtype Filter Add failed: Error pruning Tx flow control frames\n"), std::string::npos);
    EXPECT_EQ(ulvo_aq_add_rem_control_packet_filter(hw_, nullptr, 1, 0, 0, 0, true, nullptr, nullptr),
              ULVO_ERR_PARAM);
}

TEST_F(FilterTest, CloudFiltersShiftGeneveTenantsInTheCallersBuffer)
{
    for (bool big : {false, true}) {
        // The plain commands take records of 64 bytes and the _bb ones 128. Both keep the tunnel
        // type and tenant at the same offsets, so one set-up serves for both.
        const u32 size = big ? 128 : 64;
        std::vector<u8> filters(2 * size);
        // Entry 0: Geneve (tunnel type 2 in bits 9-12), tenant 0x000012.
        filters[30] = 0x00;
        // Bits 9-12 of the little-endian word at byte 30 are bits 1-4 of byte 31, hence the shift
        // by one.
        filters[31] = 2 << 1;
        filters[32] = 0x12;
        // Entry 1: another tunnel type keeps its tenant.
        filters[size + 31] = 1 << 1;
        filters[size + 32] = 0x12;
        const s32 status = big ? ulvo_aq_add_cloud_filters_bb(hw_, kVsi, filters.data(), 2)
                               : ulvo_aq_add_cloud_filters(hw_, kVsi, filters.data(), 2);
        ASSERT_EQ(status, ULVO_SUCCESS);
        EXPECT_EQ(LastWritten()[16], 2);
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), kVsi);
        // Byte 20 tells the firmware that the records are the large kind.
        EXPECT_EQ(LastWritten()[20], big ? 1 : 0);
        EXPECT_EQ(LastBuffer().size(), 2 * size);
        EXPECT_EQ(zkt::sim::DescGet32(zkt::sim::QueueDescriptor{}, 0), 0u);
        const u32 sent = LastBuffer()[32] | LastBuffer()[33] << 8 | LastBuffer()[34] << 16;
        // The tenant 0x000012 moved up by 8 bits, so byte 32 is now 0 and byte 33 holds 0x12.
        // Entry 1 has tunnel type 1 and keeps 0x12 in byte 32.
        EXPECT_EQ(sent, 0x001200u) << big;
        EXPECT_EQ(LastBuffer()[size + 32], 0x12);
        // The shift is made in place, so a caller that uses the buffer again starts from tenant
        // 0x1200.
        EXPECT_EQ(filters[33], 0x12) << "the caller's buffer stays shifted";
    }
    // Two filters from each round; the switch counts both record sizes together.
    EXPECT_EQ(sw().cloud_filters(), 4u);
    std::vector<u8> one(64);
    ASSERT_EQ(ulvo_aq_rem_cloud_filters(hw_, kVsi, one.data(), 1), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 2), 0x025D);
    ASSERT_EQ(ulvo_aq_rem_cloud_filters_bb(hw_, kVsi, one.data(), 0), ULVO_ERR_PARAM);
    u8 direct[64] = {};
    direct[31] = 2 << 1;
    direct[32] = 0x34;
    // The fix-up called directly, without a command: 0x34 moves from byte 32 to byte 33.
    ulvo_fix_up_geneve_vni(direct, 1);
    EXPECT_EQ(direct[33], 0x34);
}

TEST_F(FilterTest, ReplaceCloudFiltersNeedsTheFirstGenerationOnFirmware6)
{
    u8 record[5] = {1, 2, 3, 4, 5};
    u8 buffer[64];
    for (int i = 0; i < 64; i++)
        buffer[i] = (u8)i;
    // The two refusals differ: the second generation is the wrong device, while the first
    // generation with firmware 5.9 is the right device with too old a firmware.
    EXPECT_EQ(ulvo_aq_replace_cloud_filters(hw_, record, buffer), ULVO_ERR_DEVICE_NOT_SUPPORTED);
    Rebuild("firmware-version 5.9", kFirstGeneration);
    EXPECT_EQ(ulvo_aq_replace_cloud_filters(hw_, record, buffer), ULVO_NOT_SUPPORTED);
    EXPECT_EQ(Sends(), 0u);
    EXPECT_EQ(buffer[40], 40) << "nothing copied without a send";

    Rebuild("", kFirstGeneration);
    // The forced code holds for one command, so the same call succeeds below without resetting it.
    firmware().SetReturnCode(0x025F, ULVO_AQ_RC_EINVAL);
    EXPECT_EQ(ulvo_aq_replace_cloud_filters(hw_, record, buffer), ULVO_ERR_ADMIN_QUEUE_ERROR);
    // Byte 8 was copied to 32 + 8 = 40. The caller's buffer is changed even though the command
    // failed.
    EXPECT_EQ(buffer[40], 8) << "bytes 0-31 copied up whatever the status";
    ASSERT_EQ(ulvo_aq_replace_cloud_filters(hw_, record, buffer), ULVO_SUCCESS);
    EXPECT_EQ(sw().replace_record(), (std::vector<u8>{1, 2, 3, 4, 5}));
    EXPECT_EQ(LastBuffer().size(), 64u);
}

TEST_F(FilterTest, MirrorRulesReportCountsEvenWhenThereIsNoSpace)
{
    u16 list[300];
    for (int i = 0; i < 300; i++)
        list[i] = (u16)(600 + i);
    u16 id = 0, used = 0, free_count = 0;
    ASSERT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 0xF1, kVsi, 2, list, nullptr, &id, &used, &free_count), ULVO_SUCCESS);
    // 0xF1 AND 7 is 1, so the upper bits of the caller's type never reach the firmware.
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), 1) << "rule type AND 7";
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), kVsi);
    // Two list entries of 2 bytes. One rule used and 3 free give a table of 4, which the next
    // three adds fill.
    EXPECT_EQ(LastBuffer().size(), 4u);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(free_count, 3);
    // Rule types 4 and 5 need no list: a direct command.
    ASSERT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 4, kVsi, 0, nullptr, nullptr, &id, &used, &free_count), ULVO_SUCCESS);
    EXPECT_EQ(Flags() & ULVO_AQ_FLAG_BUF, 0);
    // More than 512 bytes of list: large buffer.
    ASSERT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 2, kVsi, 257, list, nullptr, &id, &used, &free_count), ULVO_SUCCESS);
    // 257 entries make 514 bytes; the 256 entries of the next call make exactly 512 and go without
    // the flag.
    EXPECT_NE(Flags() & ULVO_AQ_FLAG_LB, 0);
    ASSERT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 2, kVsi, 256, list, nullptr, &id, &used, &free_count), ULVO_SUCCESS);
    EXPECT_EQ(Flags() & ULVO_AQ_FLAG_LB, 0);
    // Full: "no space" still reports the counts (and the ID field as the
    // firmware left it: the request's rule type).
    id = 99;
    EXPECT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 5, kVsi, 0, nullptr, nullptr, &id, &used, &free_count),
              ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(hw_->asq_last_status, (u32)ULVO_AQ_RC_ENOSPC);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(free_count, 0);
    // The marker 99 is overwritten although no rule was made, so an ID is meaningful only after
    // success.
    EXPECT_EQ(id, 5);
    // Another failure fills nothing.
    used = 55;
    // No rule has the ID 77. Unlike "no space", this failure leaves the marker 55 in used.
    EXPECT_EQ(ulvo_aq_delete_mirrorrule(hw_, 16, 1, 77, 0, nullptr, nullptr, &used, &free_count),
              ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(used, 55);
    ASSERT_EQ(ulvo_aq_delete_mirrorrule(hw_, 16, 1, 1, 0, nullptr, nullptr, &used, &free_count), ULVO_SUCCESS);
    // On a delete, word 22 carries the rule ID, where an add carries the destination VSI.
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 1);
    EXPECT_EQ(used, 3);

    pf_queue().ClearLog();
    EXPECT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 1, kVsi, 0, list, nullptr, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_add_mirrorrule(hw_, 16, 1, kVsi, 2, nullptr, nullptr, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    // A type 3 rule cannot be deleted without a list, while the type 1 rule above went by its ID
    // alone.
    EXPECT_EQ(ulvo_aq_delete_mirrorrule(hw_, 16, 3, 1, 0, nullptr, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(Sends(), 0u);
}

TEST_F(FilterTest, WakeOnLanFiltersReasonAndProxies)
{
    u8 filter[ULVO_WOL_FILTER_SIZE] = {0xAB};
    // Bit 15 of the valid word says that the set/clear choice counts, bit 14 the same for no_tco.
    // In the command word no_tco adds 0x4000 to 0xA000, but only when setting: the clearing row
    // passes it as true and still sends 0. Index 7 is the last one taken, and 8 is refused.
    const struct {
        u8 index;
        bool set, no_tco, valid, no_tco_valid;
        s32 status;
        u16 command, valid_word;
    } cases[] = {
        {0, true, false, true, false, ULVO_SUCCESS, 0xA000, 0x8000},
        {7, true, true, true, true, ULVO_SUCCESS, 0xE000, 0xC000},
        {3, false, true, false, true, ULVO_SUCCESS, 0x0000, 0x4000},
        {8, true, false, true, false, ULVO_ERR_PARAM, 0, 0},
    };
    for (const auto &c : cases) {
        pf_queue().ClearLog();
        ASSERT_EQ(ulvo_aq_set_clear_wol_filter(hw_, c.index, filter, c.set, c.no_tco, c.valid, c.no_tco_valid, nullptr),
                  c.status);
        // A refused row has sent nothing, and LastWritten would read an empty log, so the row ends
        // here.
        if (c.status) {
            EXPECT_EQ(Sends(), 0u);
            continue;
        }
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), c.index);
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), c.command);
        EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 20), c.valid_word);
        EXPECT_EQ(LastBuffer().size(), sizeof(filter));
    }
    EXPECT_EQ(sw().wol_filters()[7].size(), sizeof(filter));
    EXPECT_TRUE(sw().wol_filters()[3].empty());
    EXPECT_EQ(ulvo_aq_set_clear_wol_filter(hw_, 1, nullptr, true, false, true, false, nullptr), ULVO_ERR_PARAM);
    ASSERT_EQ(ulvo_aq_clear_all_wol_filters(hw_, nullptr), ULVO_SUCCESS);
    EXPECT_TRUE(sw().wol_filters()[7].empty());

    sw().wake_reason = 0x0042;
    u16 reason = 0;
    ASSERT_EQ(ulvo_aq_get_wake_event_reason(hw_, &reason, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(reason, 0x42);
    // The firmware fills in its answer and then reports an error, so this shows that the caller's
    // reason is written on success only, not merely when there is an answer.
    firmware().SetReturnCodeAfterAnswer(0x0121, ULVO_AQ_RC_EIO);
    reason = 1;
    EXPECT_EQ(ulvo_aq_get_wake_event_reason(hw_, &reason, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(reason, 1);
    EXPECT_EQ(ulvo_aq_get_wake_event_reason(hw_, nullptr, nullptr), ULVO_ERR_PARAM);

    u8 arp[ULVO_ARP_PROXY_SIZE] = {1}, ns[ULVO_NS_PROXY_SIZE] = {2};
    ASSERT_EQ(ulvo_aq_set_arp_proxy_config(hw_, arp, nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_set_ns_proxy_table_entry(hw_, ns, nullptr), ULVO_SUCCESS);
    // Written as plain numbers, so a change of the size constants, which also size the arrays
    // above, would show here.
    EXPECT_EQ(sw().arp_proxy.size(), 20u);
    EXPECT_EQ(sw().ns_proxy.size(), 60u);
    EXPECT_EQ(sw().ns_proxy[0], 2);
    EXPECT_EQ(ulvo_aq_set_arp_proxy_config(hw_, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_set_ns_proxy_table_entry(hw_, nullptr, nullptr), ULVO_ERR_PARAM);
}

} // namespace
} // namespace zkt::test
