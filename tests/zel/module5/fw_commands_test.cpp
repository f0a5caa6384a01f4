// Firmware, resource and capability commands: the version with its API
// reading, the driver version text, resource ownership answers and the
// capability lists with their parsing.
#include "brenmoor_test_support.h"

namespace zkt::test {
namespace {

// Every test starts with a running admin queue and an empty command log, so the newest log entry
// belongs to the command the test has just sent.
class FirmwareCommandsTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        StartAdminQueue();
        // Cleared last, so that nothing logged while the queue starts is taken for a test's own
        // command.
        pf_queue().ClearLog();
    }
    // Needs at least one logged command, since back() on an empty log is undefined.
    std::vector<u8> LastBufferIn() { return pf_queue().log().back().buffer_in; }
    // One capability list of the given elements, parsed into func_caps.
    void Parse(std::vector<ulvo_aqc_list_capabilities_element_resp> elements)
    {
        // Calls the parser directly with no command sent. The list type 0x000A makes func_caps the
        // record that is filled.
        ulvo_parse_discover_capabilities(hw_, elements.data(), (u32)elements.size(), 0x000A);
    }
    // The revision matters for some IDs, whose elements are read differently from revision 2 on;
    // the default of 1 suits the others.
    static ulvo_aqc_list_capabilities_element_resp Element(u16 id, u32 number, u32 logical, u32 physical, u8 rev = 1)
    {
        ulvo_aqc_list_capabilities_element_resp e = {};
        e.id = id;
        e.major_rev = rev;
        e.number = number;
        e.logical_id = logical;
        e.phys_id = physical;
        return e;
    }
};

TEST_F(FirmwareCommandsTest, ApiOnePointOneReadsAsOnePointTwoFromFirmwareFourPointTwo)
{
    struct Case {
        u16 fw_major, fw_minor, api_minor;
        u16 reported;
    };
    // The firmware version is compared major first: 5.0 counts as later than 4.2 despite its minor
    // of 0, and 3.9 as earlier despite its minor of 9. An API minor of 3 is passed through, so
    // just the 1 is raised to 2.
    const Case cases[] = {{4, 1, 1, 1}, {4, 2, 1, 2}, {5, 0, 1, 2}, {3, 9, 1, 1}, {4, 2, 3, 3}};
    for (const Case &c : cases) {
        firmware().fw_major = c.fw_major;
        firmware().fw_minor = c.fw_minor;
        firmware().api_major = 1;
        firmware().api_minor = c.api_minor;
        u16 major = 0, minor = 0, api_major = 0, api_minor = 0;
        u32 build = 0;
        ASSERT_EQ(ulvo_aq_get_firmware_version(hw_, &major, &minor, &build, &api_major, &api_minor, nullptr),
                  ULVO_SUCCESS);
        EXPECT_EQ(api_minor, c.reported) << c.fw_major << "." << c.fw_minor;
        EXPECT_EQ(build, firmware().fw_build);
    }
    // Without the firmware minor the API is reported as read.
    u16 major = 0, api_major = 0, api_minor = 0;
    ASSERT_EQ(ulvo_aq_get_firmware_version(hw_, &major, nullptr, nullptr, &api_major, &api_minor, nullptr),
              ULVO_SUCCESS);
    // The last case left firmware 4.2 in place, for which API 1.1 would be reported as 1.2. The
    // call below passes no place for the firmware minor, so the 1 comes back as it is.
    firmware().api_minor = 1;
    ASSERT_EQ(ulvo_aq_get_firmware_version(hw_, &major, nullptr, nullptr, &api_major, &api_minor, nullptr),
              ULVO_SUCCESS);
    EXPECT_EQ(api_minor, 1);
    EXPECT_EQ(ulvo_aq_get_firmware_version(hw_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ULVO_SUCCESS);
}

TEST_F(FirmwareCommandsTest, TheDriverNameStopsAtThirtyTwoBytesOrTheFirstNonAsciiByte)
{
    ulvo_driver_version version = {1, 2, 3, 4, {}};
    // Fills the whole array and leaves no terminator, so the length limit alone ends the text.
    memset(version.driver_string, 'a', sizeof(version.driver_string));
    EXPECT_EQ(ulvo_aq_send_driver_version(hw_, &version, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(LastBufferIn().size(), 32u);
    const auto &desc = pf_queue().log().back().written;
    // The version bytes 1, 2, 3, 4 lie in this order from offset 16, which reads as 0x04030201 in
    // little-endian order.
    EXPECT_EQ(zkt::sim::DescGet32(desc, 16), 0x04030201u);
    EXPECT_EQ(zkt::sim::DescGet16(desc, 0), ULVO_AQ_FLAG_SI | ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD);
    // 0xC3 is above 0x7F, so the text ends before index 3 and three bytes are sent, although more
    // letters follow it.
    version.driver_string[3] = 0xC3;
    EXPECT_EQ(ulvo_aq_send_driver_version(hw_, &version, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(LastBufferIn(), (std::vector<u8>{'a', 'a', 'a'}));
    EXPECT_EQ(ulvo_aq_send_driver_version(hw_, nullptr, nullptr), ULVO_ERR_PARAM);
}

TEST_F(FirmwareCommandsTest, ResourceRequestsReportTheTimeOnSuccessAndWhenBusy)
{
    u64 time_left = 7;
    EXPECT_EQ(ulvo_aq_request_resource(hw_, 1, 2, 0, &time_left, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(time_left, firmware().semaphore_granted_ms);
    // Gives the resource back, so that the refusal below comes from the other queue's hold and not
    // from this request.
    EXPECT_EQ(ulvo_aq_release_resource(hw_, 1, 0, nullptr), ULVO_SUCCESS);

    firmware().HoldNvm(zkt::sim::BrenmoorFirmware::kToolsQueue, 1234);
    time_left = 7;
    // The caller gets a general not-ready status, while the firmware's own code stays readable in
    // asq_last_status.
    EXPECT_EQ(ulvo_aq_request_resource(hw_, 1, 1, 0, &time_left, nullptr), ULVO_ERR_NOT_READY);
    EXPECT_EQ(hw_->asq_last_status, (u32)ULVO_AQ_RC_EBUSY);
    EXPECT_EQ(time_left, 1234u) << "the holder's remaining time";

    firmware().SetReturnCode(ulvo_aqc_opc_request_resource, ULVO_AQ_RC_EACCES);
    time_left = 7;
    EXPECT_EQ(ulvo_aq_request_resource(hw_, 1, 1, 0, &time_left, nullptr), ULVO_ERR_RESOURCE_DENIED);
    // The 7 set beforehand survives: a denial that is not "busy" leaves the caller's time alone.
    EXPECT_EQ(time_left, 7u);
}

TEST_F(FirmwareCommandsTest, ACapabilityListLargerThanTheBufferAnswersTheSizeNeeded)
{
    // Room for two elements of 32 bytes each, fewer than the simulated firmware lists.
    u8 small[64];
    u16 size = 0;
    EXPECT_EQ(ulvo_aq_discover_capabilities(hw_, small, sizeof(small), &size, 0x000A, nullptr),
              ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(size, firmware().function_caps.size() * 32);
    EXPECT_EQ(hw_->func_caps.num_tx_qp, 0u) << "nothing parsed";
    // The size answered by the failed call is in bytes and serves directly as the length of the
    // second attempt.
    std::vector<u8> fitting(size);
    EXPECT_EQ(ulvo_aq_discover_capabilities(hw_, fitting.data(), size, &size, 0x000A, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->func_caps.num_tx_qp, 64u);
    u16 flags = 0;
    // Later matches overwrite earlier ones, so the flags kept are those of the fitting request. In
    // a descriptor the flags are at offset 0 and the opcode at offset 2.
    for (const auto &entry : pf_queue().log()) {
        if (zkt::sim::DescGet16(entry.written, 2) == 0x000A)
            flags = zkt::sim::DescGet16(entry.written, 0);
    }
    // RD must be clear because the firmware fills this buffer, unlike the driver version's, which
    // it reads.
    EXPECT_EQ(flags & (ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_LB | ULVO_AQ_FLAG_RD), ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_LB);
    // Three calls refused for one argument each: an opcode that is not a capability list, a zero
    // length and a missing size output.
    EXPECT_EQ(ulvo_aq_discover_capabilities(hw_, small, sizeof(small), &size, 0x0009, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_discover_capabilities(hw_, small, 0, &size, 0x000A, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_discover_capabilities(hw_, small, sizeof(small), nullptr, 0x000A, nullptr), ULVO_ERR_PARAM);
}

TEST_F(FirmwareCommandsTest, CapabilityIdsFillTheRecord)
{
    // Set before parsing, because the partition is worked out from the PF number when the list has
    // been read.
    hw_->pf_id = 5;
    Parse({Element(1, 2, 0, 0), Element(2, 1, 3, 0, 2), Element(8, 4, 9, 0x5), Element(18, 1, 0, 0),
           Element(19, 32, 64, 0), Element(20, 2, 0, 0), Element(24, 1, 0x3, 8), Element(33, 1, 0, 0),
           Element(64, 512, 7, 0), Element(65, 16, 0, 32), Element(69, 100, 50, 0), Element(97, 1, 0, 29),
           Element(97, 1, 0, 30), Element(98, 1, 0, 3), Element(99, 0, 2, 1), Element(100, 0xABCDE, 1, 0),
           Element(128, 3, 0, 0), Element(241, 2, 4, 5, 2), Element(243, 1, 1, 1), Element(5, 0xF, 0, 0),
           Element(103, 6, 0, 0), Element(242, 1, 3, 0, 2)});
    const ulvo_hw_capabilities &c = hw_->func_caps;
    EXPECT_EQ(c.switch_mode, 2u);
    EXPECT_EQ(c.management_mode, 1u);
    EXPECT_EQ(c.mng_protocols_over_mctp, 3u);
    EXPECT_EQ(hw_->num_wol_proxy_filters, 4);
    EXPECT_EQ(hw_->wol_proxy_vsi_seid, 9);
    // The physical ID 0x5 is binary 101, so of these three one-bit flags the middle one reads 0.
    EXPECT_EQ(c.apm_wol_support, 1);
    EXPECT_EQ(c.acpi_prog_method, 0);
    EXPECT_EQ(c.proxy_support, 1);
    EXPECT_TRUE(c.sr_iov);
    EXPECT_EQ(c.num_vfs, 32u);
    EXPECT_EQ(c.vf_base_id, 64u);
    EXPECT_FALSE(c.vmdq) << "only a number of 1 sets it";
    EXPECT_TRUE(c.dcb);
    EXPECT_EQ(c.enabled_tcmap, 3u);
    EXPECT_EQ(c.maxtc, 8u);
    EXPECT_FALSE(c.fcoe) << "cleared after the list";
    EXPECT_TRUE(c.rss);
    EXPECT_EQ(c.rss_table_size, 512u);
    EXPECT_EQ(c.base_queue, 32u);
    EXPECT_TRUE(c.fd);
    EXPECT_EQ(c.fd_filters_best_effort, 50u);
    EXPECT_TRUE(c.led[29]);
    EXPECT_TRUE(c.sdp[3]);
    EXPECT_EQ(c.mdio_port_num, 0u) << "MDIO needs a number of 1";
    // The logical ID forms the upper 32 bits and the number the lower: 1 and 0xABCDE give
    // 0x1000ABCDE.
    EXPECT_EQ(c.wr_csr_prot, 0x1000ABCDEull);
    EXPECT_TRUE(c.sec_rev_check);
    EXPECT_EQ(c.dis_unused_ports, 6u);
    EXPECT_TRUE(c.cem);
    EXPECT_TRUE(c.fw_lockdown_support) << "revision 2: bit 0 of the logical ID";
    EXPECT_TRUE(c.fw_lockdown_status) << "and bit 1";
    // With revision 2 the number is a bit mask: 2 has the enable bit clear and the capable bit
    // set. Mode and status come from the logical and physical IDs.
    EXPECT_FALSE(c.flex10_enable);
    EXPECT_TRUE(c.flex10_capable);
    EXPECT_EQ(c.flex10_mode, 4u);
    EXPECT_EQ(c.flex10_status, 5u);
    EXPECT_EQ(c.valid_functions, 0xFu);
    // Four ports enabled in the port configuration: PF 5 is in the second
    // partition of a four-function device.
    EXPECT_EQ(hw_->num_ports, 4);
    // 5 / 4 + 1 = 2 in whole numbers.
    EXPECT_EQ(hw_->partition_id, 2);
    // The mask 0xF has four functions, spread over four ports.
    EXPECT_EQ(hw_->num_partitions, 1);
}

TEST_F(FirmwareCommandsTest, PartitionsFollowThePortConfigurationAndThePortModule)
{
    struct Case {
        u32 disabled_ports; // bit per port-configuration register with bit 0 set
        u16 port_word;      // word 43 of the port module
        u16 num_ports;
        u16 partition_id;
        u16 num_partitions;
    };
    // With PF 5 and eight functions, the partition is 5 / ports + 1 and the count is 8 / ports:
    // four ports give 2 and 2, two ports give 3 and 4. With no port there is nothing to divide by,
    // and both fields keep their earlier value.
    const Case cases[] = {
        {0x0, 0x0000, 4, 2, 2},
        {0xC, 0x0000, 2, 3, 4},
        {0xE, 0x8000, 4, 2, 2}, // the port module says four
        {0xF, 0x0000, 0, 0x77, 0x77},
    };
    for (const Case &c : cases) {
        for (u32 i = 0; i < 4; i++)
            model().registers().Poke(zkt::sim::BrenmoorModel::kPortConfig + 4 * i, (c.disabled_ports >> i) & 1);
        firmware().nvm.words[zkt::sim::BrenmoorNvm::kPortModule + 43] = c.port_word;
        hw_->pf_id = 5;
        // A marker no case computes, so the row without ports can show that the fields were not
        // written.
        hw_->partition_id = hw_->num_partitions = 0x77;
        Parse({Element(5, 0xFF, 0, 0)});
        EXPECT_EQ(hw_->num_ports, c.num_ports) << c.disabled_ports;
        EXPECT_EQ(hw_->partition_id, c.partition_id) << c.disabled_ports;
        EXPECT_EQ(hw_->num_partitions, c.num_partitions) << c.disabled_ports;
    }
}

TEST_F(FirmwareCommandsTest, ParsingPrintsTheSharedCodeLines)
{
    const std::string text = DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] {
        Parse({Element(33, 1, 0, 0), Element(97, 1, 0, 30), Element(100, 0x12345, 0, 0)});
    });
    // The line prints the 1 from the element, even though the stored fcoe flag is cleared once the
    // list is done.
    EXPECT_NE(text.find("HW Capability: FCOE = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("device is FCoE capable\n"), std::string::npos);
    EXPECT_EQ(text.find("LED - PIN 30"), std::string::npos);
    // The print shows the low 16 bits, 0x2345 of 0x12345, whereas the record keeps the whole
    // number.
    EXPECT_NE(text.find("HW Capability: wr_csr_prot = 0x2345\n\n"), std::string::npos);
}

} // namespace
} // namespace zkt::test
