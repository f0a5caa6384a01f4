// Scheduler, DCB, LLDP, tunnel, RSS and VF-message commands against the
// simulated firmware: the descriptors they write, what they refuse before
// sending, the feature-flag rules and the firmware state they leave.
#include <functional>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_dcb.h"

namespace zkt::test {
namespace {

using zkt::sim::DescGet16;
using zkt::sim::DescGet32;

// Drives the admin-command wrappers against a simulated second-generation device and compares
// three views of the same call: the descriptor logged on the queue, the values handed back to the
// caller, and the state recorded in the firmware's traffic object. Rebuild() must run before a
// test touches hw_, and it empties the log, so Sends() counts only what the test itself sent.
// Last() reads the newest log entry: it needs at least one command in the log, and after a call
// that was refused before sending it still shows the previous descriptor. State carries over from
// step to step within a test, so the order of calls matters.
class DcbTest : public BrenmoorTest {
protected:
    void SetUp() override { Rebuild(""); }
    void Rebuild(const std::string &settings)
    {
        Build(settings, kSecondGeneration);
        StartAdminQueue();
        pf_queue().ClearLog();
    }
    const zkt::sim::QueueDescriptor &Last() { return pf_queue().log().back().written; }
    size_t Sends() { return pf_queue().log().size(); }
    zkt::sim::BrenmoorTraffic &traffic() { return firmware().traffic; }
    static constexpr u16 kBuf = ULVO_AQ_FLAG_BUF, kRd = ULVO_AQ_FLAG_RD, kLb = ULVO_AQ_FLAG_LB,
                         kSi = ULVO_AQ_FLAG_SI;
};

TEST_F(DcbTest, SchedulerFormsSendTheirOpcodeSizeAndDirection)
{
    using Form = s32 (*)(hw_40g *, u16, void *, ulvo_asq_cmd_details *);
    // Only the configuring forms expect RD, because there the device reads the caller's buffer; a
    // query has its buffer filled by the device and carries BUF alone.
    const struct {
        Form form;
        u16 opcode, size;
        bool query;
    } forms[] = {
        {ulvo_aq_config_vsi_ets_sla_bw_limit, 0x0406, 64, false},
        {ulvo_aq_config_vsi_tc_bw, 0x0407, 32, false},
        {ulvo_aq_query_vsi_bw_config, 0x0408, 64, true},
        {ulvo_aq_query_vsi_ets_sla_config, 0x040A, 32, true},
        {ulvo_aq_config_switch_comp_ets_bw_limit, 0x0416, 64, false},
        {ulvo_aq_query_switch_comp_ets_config, 0x0418, 64, true},
        {ulvo_aq_query_port_ets_config, 0x0419, 68, true},
        {ulvo_aq_query_switch_comp_bw_config, 0x041A, 32, true},
    };
    // Sized for the largest entry in the table, the 68 bytes of 0x0419, so one buffer serves all
    // the forms.
    u8 buffer[68];
    for (const auto &f : forms) {
        // Refilled on each pass, since a query may have overwritten the buffer; the opcode in the
        // sum gives each command its own pattern.
        for (u32 i = 0; i < sizeof(buffer); i++)
            buffer[i] = (u8)(f.opcode + i);
        ASSERT_EQ(f.form(hw_, 0x200, buffer, nullptr), ULVO_SUCCESS) << std::hex << f.opcode;
        EXPECT_EQ(DescGet16(Last(), 2), f.opcode);
        EXPECT_EQ(DescGet16(Last(), 4), f.size);
        EXPECT_EQ(DescGet16(Last(), 16), 0x200);
        // LB is part of the mask although no entry expects it, so the comparison also proves that
        // these small buffers leave it clear.
        EXPECT_EQ(DescGet16(Last(), 0) & (kBuf | kRd | kLb), f.query ? kBuf : kBuf | kRd) << std::hex << f.opcode;
    }
    // The firmware keeps a configuration and a query answers it.
    u8 config[32], query[64] = {};
    for (u32 i = 0; i < sizeof(config); i++)
        config[i] = (u8)(0xA0 + i);
    // SEID 0x201 was not used by the loop above, so the answer can only match through this
    // configuration. The query returns 64 bytes, of which the first 32 are compared.
    ASSERT_EQ(ulvo_aq_config_vsi_tc_bw(hw_, 0x201, config, nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_query_vsi_bw_config(hw_, 0x201, query, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(0, memcmp(query, config, sizeof(config)));

    // Opcodes outside the scheduler's set, a null buffer and a zero size
    // are refused before anything is sent.
    pf_queue().ClearLog();
    // 0x0409 and 0x0410 lie between opcodes that are accepted above, so a plain range check from
    // 0x0406 to 0x041A would wrongly let them through.
    for (u16 opcode : {0x0409, 0x041B, 0x0405, 0x0400, 0x0410})
        EXPECT_EQ(ulvo_aq_tx_sched_cmd(hw_, 0x200, buffer, 32, opcode, nullptr), ULVO_ERR_PARAM) << std::hex << opcode;
    EXPECT_EQ(ulvo_aq_tx_sched_cmd(hw_, 0x200, nullptr, 32, 0x0408, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_tx_sched_cmd(hw_, 0x200, buffer, 0, 0x0408, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(Sends(), 0u);
    // A large query sets LB.
    std::vector<u8> large(600);
    // The generic call takes the size from its caller: 0x0418 went out with 64 bytes above and
    // goes out with 600 here.
    ASSERT_EQ(ulvo_aq_tx_sched_cmd(hw_, 0x200, large.data(), 600, 0x0418, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 0) & kLb, kLb);
}

TEST_F(DcbTest, BandwidthPartitionAndDcbCommands)
{
    ASSERT_EQ(ulvo_aq_config_vsi_bw_limit(hw_, 0x200, 0x1234, 7, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 20), 0x1234);
    EXPECT_EQ(Last()[24], 7);
    ASSERT_EQ(ulvo_aq_config_switch_comp_bw_limit(hw_, 0x11, 50, 2, nullptr), ULVO_SUCCESS);
    using Limit = std::pair<u16, u8>;
    // VSI and switch-component limits land in one map keyed by SEID, so the two commands need
    // different SEIDs here to be told apart.
    EXPECT_EQ(traffic().bw_limits[0x200], Limit(0x1234, 7));
    EXPECT_EQ(traffic().bw_limits[0x11], Limit(50, 2));
    ASSERT_EQ(ulvo_aq_resume_port_tx(hw_, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(traffic().tx_resumes, 1u);
    u8 partition[ULVO_PARTITION_BW_SIZE] = {1, 2, 3};
    ASSERT_EQ(ulvo_aq_configure_partition_bw(hw_, partition, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 4), 34);
    EXPECT_EQ(DescGet16(Last(), 0) & (kBuf | kRd), kBuf | kRd);
    EXPECT_EQ(traffic().partition_bw.size(), 34u);

    u8 map = 0;
    ASSERT_EQ(ulvo_aq_dcb_ignore_pfc(hw_, 0x0F, true, &map, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[17], 0x80);
    EXPECT_EQ(map, 0x0F);
    // The argument 0x01 differs from the stored 0x0F on purpose: getting 0x0F back shows that the
    // result comes from the firmware and is not an echo of the argument.
    ASSERT_EQ(ulvo_aq_dcb_ignore_pfc(hw_, 0x01, false, &map, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[17], 0);
    EXPECT_EQ(map, 0x0F) << "a query does not change the map";
    ASSERT_EQ(ulvo_aq_dcb_updated(hw_, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(traffic().dcb_updates, 1u);
    ASSERT_EQ(ulvo_aq_set_dcb_parameters(hw_, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[16], 1);
    EXPECT_EQ(Last()[17], 1);
    EXPECT_TRUE(traffic().dcb_parameters);
    ASSERT_EQ(ulvo_aq_set_dcb_parameters(hw_, false, nullptr), ULVO_SUCCESS);
    EXPECT_FALSE(traffic().dcb_parameters);
    // Without the stoppable-LLDP flag the command is not sent.
    pf_queue().ClearLog();
    // The cast widens the flag before the complement. The complement of a 32-bit unsigned value
    // would be zero-extended and would clear the upper flag bits as well. The flag stays off in
    // hw_, so this step comes last.
    hw_->flags &= ~(u64)ULVO_HW_FLAG_FW_LLDP_STOPPABLE;
    EXPECT_EQ(ulvo_aq_set_dcb_parameters(hw_, true, nullptr), ULVO_ERR_DEVICE_NOT_SUPPORTED);
    EXPECT_EQ(Sends(), 0u);
}

TEST_F(DcbTest, PersistentLldpFollowsTheApiVersion)
{
    // Persistence is requested in both cases and shows as bit 0x2. API 1.7 drops that bit with a
    // warning but still sends start and stop, while restore has no lesser form and is refused
    // outright.
    const struct {
        const char *api;
        u8 start, stop;
        bool warned;
        s32 restore;
    } cases[] = {
        {"1.7", 0x1, 0x1, true, ULVO_ERR_DEVICE_NOT_SUPPORTED},
        {"1.8", 0x3, 0x3, false, ULVO_SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.api);
        Rebuild(std::string("api-version ") + c.api);
        // An ASSERT inside this lambda returns only from the lambda, so the checks after it still
        // run when it fails.
        std::string text = DebugOutput(0x40, [&] {
            ASSERT_EQ(ulvo_aq_stop_lldp(hw_, true, true, nullptr), ULVO_SUCCESS);
            EXPECT_EQ(Last()[16], c.stop);
            ASSERT_EQ(ulvo_aq_start_lldp(hw_, true, nullptr), ULVO_SUCCESS);
            EXPECT_EQ(Last()[16], c.start);
        });
        EXPECT_EQ(text.find("Persistent Stop LLDP not supported by current FW version.") != std::string::npos, c.warned);
        EXPECT_EQ(text.find("Persistent Start LLDP not supported by current FW version.") != std::string::npos,
                  c.warned);
        EXPECT_TRUE(traffic().lldp_running);
        // Counted as a difference because the stop and start above are still in the log.
        const size_t before = Sends();
        // Primed with 0xFF so that the 1 expected below must have been written by the call.
        u8 setting = 0xFF;
        text = DebugOutput(0x40, [&] { EXPECT_EQ(ulvo_aq_restore_lldp(hw_, &setting, true, nullptr), c.restore); });
        EXPECT_EQ(Sends() - before, c.restore == ULVO_SUCCESS ? 1u : 0u);
        EXPECT_EQ(text.find("Restore LLDP not supported by current FW version.") != std::string::npos, c.warned);
        if (c.restore == ULVO_SUCCESS) {
            EXPECT_EQ(setting, 1) << "restored: the agent runs at start-up again";
        }
    }
    // A stop that is not persistent leaves the persistent setting alone.
    ASSERT_EQ(ulvo_aq_stop_lldp(hw_, true, false, nullptr), ULVO_SUCCESS);
    // The device is still the one from the last case, API 1.8, so bit 0x2 is missing because
    // persistence was not asked for, not because the firmware lacks it.
    EXPECT_EQ(Last()[16], 0x1);
    EXPECT_FALSE(traffic().lldp_running);
    EXPECT_FALSE(traffic().lldp_persistent_stop);
}

TEST_F(DcbTest, LldpMibTlvsAndDcbx)
{
    const u8 tlv[] = {0x02, 0x07, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    u8 buffer[64];
    memcpy(buffer, tlv, sizeof(tlv));
    u16 mib_len = 0;
    // Two lengths go in: 64 is the room in the buffer, 9 the length of the TLV. The descriptor
    // carries the 9 at offset 18, and the bridge type 1 appears shifted left by two in byte 16.
    ASSERT_EQ(ulvo_aq_add_lldp_tlv(hw_, 1, buffer, sizeof(buffer), sizeof(tlv), &mib_len, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[16], 1 << 2);
    EXPECT_EQ(DescGet16(Last(), 18), sizeof(tlv));
    EXPECT_EQ(DescGet16(Last(), 0) & (kBuf | kRd), kBuf | kRd);
    EXPECT_EQ(mib_len, sizeof(tlv));
    // Replace the last two bytes by three.
    const u8 replacement[] = {0x11, 0x22, 0x33};
    // The numbers are buffer size 3, old length 2, new length 3 and offset 7, where the last two
    // of the nine bytes begin. The MIB therefore grows to 9 - 2 + 3 = 10.
    ASSERT_EQ(ulvo_aq_update_lldp_tlv(hw_, 1, (void *)replacement, 3, 2, 3, 7, &mib_len, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 18), 2);
    EXPECT_EQ(DescGet16(Last(), 20), 7);
    EXPECT_EQ(DescGet16(Last(), 22), 3);
    EXPECT_EQ(mib_len, 10);
    u8 mib[32] = {};
    u16 local = 0, remote = 0xFFFF;
    ASSERT_EQ(ulvo_aq_get_lldp_mib(hw_, 1, 0, mib, sizeof(mib), &local, &remote, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[16], 0x04);
    EXPECT_EQ(DescGet16(Last(), 0) & (kBuf | kRd), kBuf);
    EXPECT_EQ(local, 10);
    EXPECT_EQ(remote, 0);
    // Byte 6 is the last one before the replaced range and must be unchanged; byte 9 is the last
    // of the three new ones.
    EXPECT_EQ(mib[6], 0xDD);
    EXPECT_EQ(mib[9], 0x33);
    ASSERT_EQ(ulvo_aq_delete_lldp_tlv(hw_, 1, mib, 10, 10, &mib_len, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(mib_len, 0);

    // The MIB is refused while the agent is stopped; the caller's lengths stay.
    ASSERT_EQ(ulvo_aq_stop_lldp(hw_, true, false, nullptr), ULVO_SUCCESS);
    local = 77;
    // This refusal comes from the firmware after the command was sent, hence the admin queue error
    // and not ULVO_ERR_PARAM. A null remote length is accepted.
    EXPECT_EQ(ulvo_aq_get_lldp_mib(hw_, 1, 0, mib, sizeof(mib), &local, nullptr, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(local, 77);

    ASSERT_EQ(ulvo_aq_cfg_lldp_mib_change_event(hw_, false, nullptr), ULVO_SUCCESS);
    // The bit is inverted against the argument: passing false to switch the events off sets it to
    // 1.
    EXPECT_EQ(Last()[16], 1);
    EXPECT_FALSE(traffic().mib_events);
    ASSERT_EQ(ulvo_aq_start_stop_dcbx(hw_, false, nullptr), ULVO_SUCCESS);
    EXPECT_FALSE(traffic().dcbx_running);
    u8 cee[32] = {};
    ASSERT_EQ(ulvo_aq_get_cee_dcb_config(hw_, cee, sizeof(cee), nullptr), ULVO_SUCCESS);
    // The buffer starts zeroed, so a value in byte 31 shows that the answer reached its end.
    EXPECT_EQ(cee[31], 0xC5);
    ASSERT_EQ(ulvo_aq_set_lldp_mib(hw_, 0, buffer, 9, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 18), 9);

    // Refusals before sending.
    pf_queue().ClearLog();
    // Each call spoils one argument and keeps the others usable. For the update these are offset
    // 0, old length 0 and new length 0 in turn. The agent is still stopped here, but the parameter
    // check comes first, so the status is ULVO_ERR_PARAM.
    const std::function<s32()> refused[] = {
        [&] { return ulvo_aq_get_lldp_mib(hw_, 0, 0, nullptr, 8, nullptr, nullptr, nullptr); },
        [&] { return ulvo_aq_get_lldp_mib(hw_, 0, 0, mib, 0, nullptr, nullptr, nullptr); },
        [&] { return ulvo_aq_add_lldp_tlv(hw_, 0, buffer, 8, 0, nullptr, nullptr); },
        [&] { return ulvo_aq_add_lldp_tlv(hw_, 0, nullptr, 8, 2, nullptr, nullptr); },
        [&] { return ulvo_aq_update_lldp_tlv(hw_, 0, buffer, 8, 2, 2, 0, nullptr, nullptr); },
        [&] { return ulvo_aq_update_lldp_tlv(hw_, 0, buffer, 8, 0, 2, 1, nullptr, nullptr); },
        [&] { return ulvo_aq_update_lldp_tlv(hw_, 0, buffer, 8, 2, 0, 1, nullptr, nullptr); },
        [&] { return ulvo_aq_delete_lldp_tlv(hw_, 0, buffer, 0, 2, nullptr, nullptr); },
        [&] { return ulvo_aq_get_cee_dcb_config(hw_, nullptr, 8, nullptr); },
        [&] { return ulvo_aq_set_lldp_mib(hw_, 0, buffer, 0, nullptr); },
    };
    for (const auto &call : refused)
        EXPECT_EQ(call(), ULVO_ERR_PARAM);
    EXPECT_EQ(Sends(), 0u);
}

TEST_F(DcbTest, UdpTunnelsGetFilterIndexes)
{
    u8 first = 0xFF, second = 0xFF;
    ASSERT_EQ(ulvo_aq_add_udp_tunnel(hw_, 4789, 0, &first, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 16), 4789);
    ASSERT_EQ(ulvo_aq_add_udp_tunnel(hw_, 6081, 1, &second, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[21], 1);
    // Both indexes start as 0xFF, so this also fails if neither call wrote its result.
    EXPECT_NE(first, second);
    u8 untouched = 0xEE;
    EXPECT_EQ(ulvo_aq_add_udp_tunnel(hw_, 4789, 0, &untouched, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(untouched, 0xEE) << "no index from a refused add";
    // Deletion goes by the filter index from the add, not by the port. The tunnel on port 6081
    // remains, and a second delete of the same index is refused.
    ASSERT_EQ(ulvo_aq_del_udp_tunnel(hw_, first, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Last()[18], first);
    EXPECT_EQ(traffic().tunnels.size(), 1u);
    EXPECT_EQ(ulvo_aq_del_udp_tunnel(hw_, first, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
}

TEST_F(DcbTest, RssKeyAndTablePerVsi)
{
    u8 key[ULVO_RSS_KEY_SIZE];
    for (u32 i = 0; i < sizeof(key); i++)
        key[i] = (u8)(3 * i + 1);
    // The RSS commands take the VSI number, which is looked up here from the SEID. The descriptor
    // keeps its low 10 bits and sets bit 15.
    const u16 main_vsi = firmware().switch_state.VsiNumber(zkt::sim::BrenmoorSwitch::kVsiSeid);
    ASSERT_EQ(ulvo_aq_set_rss_key(hw_, main_vsi, key), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 16), (main_vsi & 0x3FF) | 0x8000);
    // The main VSI's key is what the receive path hashes with.
    EXPECT_EQ(model().registers().Peek(0x244800 + 0x80 * 2), 0x221F1C19u) << "key bytes 8-11, byte 8 lowest";
    u8 read[ULVO_RSS_KEY_SIZE] = {};
    ASSERT_EQ(ulvo_aq_get_rss_key(hw_, main_vsi, read), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 2), 0x0B04);
    EXPECT_EQ(DescGet16(Last(), 0) & (kBuf | kRd), kBuf | kRd) << "a key read still sets RD";
    EXPECT_EQ(DescGet16(Last(), 4), ULVO_RSS_KEY_SIZE);
    EXPECT_EQ(0, memcmp(read, key, sizeof(key)));

    std::vector<u8> table(512), back(512);
    for (u32 j = 0; j < table.size(); j++)
        table[j] = (u8)(j % 5);
    ASSERT_EQ(ulvo_aq_set_rss_lut(hw_, 0x405, false, table.data(), 512), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 16), 0x8005) << "the VSI ID is cut to 10 bits";
    EXPECT_EQ(DescGet16(Last(), 18), 0);
    EXPECT_EQ(DescGet16(Last(), 0) & kLb, 0) << "512 bytes need no LB";
    // Entry 7 of the table written above is 7 % 5 = 2, so the 0 expected below can't have come
    // from the VSI table. An entry such as 5 would be 0 in both and prove nothing.
    ASSERT_EQ(ulvo_aq_get_rss_lut(hw_, 5, true, back.data(), 512), ULVO_SUCCESS);
    EXPECT_EQ(DescGet16(Last(), 18), 1);
    EXPECT_EQ(back[7], 0) << "the PF table of VSI 5 is a table of its own";
    // 0x405 cut to 10 bits is 5, so the table written under 0x405 is read back under VSI 5.
    ASSERT_EQ(ulvo_aq_get_rss_lut(hw_, 5, false, back.data(), 512), ULVO_SUCCESS);
    EXPECT_EQ(back, table);
    EXPECT_EQ(ulvo_aq_get_rss_key(hw_, 1, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_set_rss_lut(hw_, 1, true, table.data(), 0), ULVO_ERR_PARAM);
}

TEST_F(DcbTest, VfMessageFlagsFollowTheBody)
{
    u8 body[600] = {1, 2, 3};
    // A body with length 0 is treated like no body: neither BUF nor RD is set and the data length
    // is 0.
    const struct {
        u8 *message;
        u16 length, flags, datalen;
    } cases[] = {
        {nullptr, 0, kSi, 0},
        {body, 0, kSi, 0},
        {body, 3, kSi | kBuf | kRd, 3},
        {body, 600, kSi | kBuf | kRd | kLb, 600},
    };
    for (const auto &c : cases) {
        ulvo_aq_send_msg_to_vf(hw_, 3, 0x1234, 0x5678, c.message, c.length, nullptr);
        // The whole flags word is compared without a mask, so a stray extra bit fails the test
        // too.
        EXPECT_EQ(DescGet16(Last(), 0), c.flags) << c.length;
        EXPECT_EQ(DescGet16(Last(), 4), c.datalen);
        EXPECT_EQ(DescGet32(Last(), 8), 0x1234u);
        EXPECT_EQ(DescGet32(Last(), 12), 0x5678u);
        EXPECT_EQ(DescGet32(Last(), 16), 3u);
    }
}

} // namespace
} // namespace zkt::test
