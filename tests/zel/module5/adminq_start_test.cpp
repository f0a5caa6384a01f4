// The admin queue end to end on the simulated firmware: shared-code start-up,
// queue start-up with the version, feature flags and NVM words read under the
// semaphore, both capability discoveries and the shutdown, checked against an
// independent decoder of the peer's command log; then start-up failures.
#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

class AdminQueueStartTest : public BrenmoorTest {};

TEST_F(AdminQueueStartTest, StartDiscoverAndShutDownAgreeWithAnIndependentDecoder)
{
    Build("firmware-version 6.1\napi-version 1.9\nfirmware-build 0x1F2A3\npf 2\nport 1", kSecondGeneration);
    // An ownership a previous user left behind on this queue.
    firmware().HoldNvm(zkt::sim::BrenmoorFirmware::kPfQueue, 60000);
    StartAdminQueue();
    EXPECT_EQ(hw_->mac_type, (u32)ULVO_MAC_SECOND);
    EXPECT_EQ(hw_->pf_id, 2);
    EXPECT_EQ(hw_->port, 1);
    EXPECT_EQ(hw_->nvm.sr_size, 2048);
    EXPECT_EQ(hw_->fw_maj_ver, 6);
    EXPECT_EQ(hw_->fw_min_ver, 1);
    EXPECT_EQ(hw_->fw_build, 0x1F2A3u);
    EXPECT_EQ(hw_->api_maj_ver, 1);
    EXPECT_EQ(hw_->api_min_ver, 9);
    EXPECT_EQ(hw_->flags, ULVO_HW_FLAG_AQ_SRCTL_ACCESS_ENABLE | ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE |
                              ULVO_HW_FLAG_FW_LLDP_STOPPABLE | ULVO_HW_FLAG_FW_LLDP_PERSISTENT |
                              ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED | ULVO_HW_FLAG_DROP_MODE);
    EXPECT_EQ(hw_->nvm.version, 0x0640);
    EXPECT_EQ(hw_->nvm.eetrack, 0x80001234u);
    EXPECT_EQ(hw_->nvm.oem_ver, 0x00010203u);
    EXPECT_EQ(firmware().nvm_owner(), -1) << "the stale ownership is released";

    u8 caps[4096];
    u16 size = 0;
    ASSERT_EQ(ulvo_aq_discover_capabilities(hw_, caps, sizeof(caps), &size, 0x000B, nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_discover_capabilities(hw_, caps, sizeof(caps), &size, 0x000A, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->func_caps.num_tx_qp, 64u);
    EXPECT_EQ(hw_->func_caps.base_queue, 128u);
    EXPECT_EQ(hw_->dev_caps.valid_functions, 0xFu);
    EXPECT_EQ(ulvo_shutdown_adminq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(firmware().shutdown_requests(), 1u);
    EXPECT_EQ(firmware().last_shutdown_unloading(), 1u);
    EXPECT_EQ(hw_->asq.count, 0);
    EXPECT_EQ(hw_->arq.count, 0);

    const std::vector<u16> expected = {0x0001, 0x0008, 0x0701, 0x0701, 0x0701, 0x0701, 0x0701, 0x0701, 0x0009,
                                       0x0009, 0x000B, 0xFF03, 0xFF03, 0xFF03, 0xFF03, 0x0008, 0x0701, 0x0009,
                                       0x000A, 0xFF03, 0xFF03, 0xFF03, 0xFF03, 0x0008, 0x0701, 0x0009, 0x0003};
    EXPECT_EQ(Opcodes(), expected);

    // The decoder reads the raw log and prints what the layouts say.
    const std::string log = scratch_.file("pf.log");
    ASSERT_TRUE(model().WriteLog(zkt::sim::BrenmoorFirmware::kPfQueue, log));
    int status = 0;
    const std::string decoded = Python("decode_admin_log.py", {log}, &status);
    ASSERT_EQ(status, 0) << decoded;
    char summary[512];
    snprintf(summary, sizeof(summary),
             "version %u.%u build 0x%X api %u.%u\nnvm-version 0x%04X\neetrack 0x%08X\noem 0x%08X\n"
             "dev-caps %u func-caps %u\nunloading 1\n",
             hw_->fw_maj_ver, hw_->fw_min_ver, hw_->fw_build, hw_->api_maj_ver, hw_->api_min_ver, hw_->nvm.version,
             hw_->nvm.eetrack, hw_->nvm.oem_ver, (u32)firmware().device_caps.size(),
             (u32)firmware().function_caps.size());
    EXPECT_EQ(decoded, summary);
}

TEST_F(AdminQueueStartTest, TheFeatureFlagsFollowMacTypeAndApiVersion)
{
    struct Case {
        u32 mac_type;
        u16 minor;
        u64 flags;
    };
    const u64 both18 = ULVO_HW_FLAG_FW_LLDP_PERSISTENT | ULVO_HW_FLAG_DROP_MODE;
    const Case cases[] = {
        {1, 6, 0},
        {1, 7, 0x2 | 0x4 | 0x10},
        {1, 8, 0x2 | 0x4 | 0x10 | both18},
        {1, 9, 0x2 | 0x4 | 0x10 | both18 | 0x40},
        {3, 6, 0x1 | 0x10},
        {3, 7, 0x1 | 0x10},
        {3, 8, 0x1 | 0x10 | both18},
        {3, 9, 0x1 | 0x4 | 0x10 | both18 | 0x40},
        {2, 9, both18 | 0x40},
    };
    for (const Case &c : cases) {
        hw_->mac_type = c.mac_type;
        hw_->api_maj_ver = 1;
        hw_->api_min_ver = c.minor;
        hw_->flags = 0xFFFF00;
        ulvo_set_hw_flags(hw_);
        EXPECT_EQ(hw_->flags, c.flags) << "MAC type " << c.mac_type << " API 1." << c.minor;
    }
    hw_->mac_type = 1;
    hw_->api_maj_ver = 2;
    hw_->api_min_ver = 0;
    ulvo_set_hw_flags(hw_);
    EXPECT_EQ(hw_->flags, 0x2u | 0x4 | 0x10 | both18 | 0x40) << "a later major version";
}

TEST_F(AdminQueueStartTest, TenVersionTimeOutsFailStartUpWithTheRingsFreed)
{
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    const size_t blocks = sim_->memory.BlockCount();
    firmware().SwallowCommands(10);
    const u64 start = clock().Peek();
    EXPECT_EQ(ulvo_init_adminq(hw_), ULVO_ERR_ADMIN_QUEUE_TIMEOUT);
    EXPECT_EQ(hw_->asq.count, 0);
    EXPECT_EQ(hw_->arq.count, 0);
    EXPECT_EQ(sim_->memory.BlockCount(), blocks);
    EXPECT_EQ(pf_queue().log().size(), 10u);
    // Ten 500 ms waits and nine 100 ms pauses between them, in virtual time.
    EXPECT_GE(clock().Peek() - start, 5900000000ull);

    // Nine time-outs: the tenth ask answers.
    firmware().SwallowCommands(9);
    EXPECT_EQ(ulvo_init_adminq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->fw_maj_ver, 6);
}

TEST_F(AdminQueueStartTest, ApiMajorTwoIsRefusedUnlessOverridden)
{
    Build("api-version 2.0", kSecondGeneration);
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_init_adminq(hw_), ULVO_ERR_FIRMWARE_API_VERSION);
    EXPECT_EQ(hw_->asq.count, 0);
    hw_->api_check_override = true;
    EXPECT_EQ(ulvo_init_adminq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->api_maj_ver, 2);
}

TEST_F(AdminQueueStartTest, StartUpRefusesZeroSizesAndASecondStart)
{
    const u16 saved = hw_->num_arq_entries;
    hw_->num_arq_entries = 0;
    EXPECT_EQ(ulvo_init_adminq(hw_), ULVO_ERR_CONFIG);
    hw_->num_arq_entries = saved;
    StartAdminQueue();
    EXPECT_EQ(ulvo_init_asq(hw_), ULVO_ERR_NOT_READY);
    EXPECT_EQ(ulvo_init_arq(hw_), ULVO_ERR_NOT_READY);
    // A second start-up is refused and leaves the running queue as it was:
    // its failure shuts only rings it started itself.
    EXPECT_EQ(ulvo_init_adminq(hw_), ULVO_ERR_NOT_READY);
    EXPECT_NE(hw_->asq.count, 0);
    EXPECT_NE(hw_->arq.count, 0);
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_get_version);
    EXPECT_EQ(ulvo_asq_send_command(hw_, &desc, nullptr, 0, nullptr), ULVO_SUCCESS);
    // A ring shut down twice.
    EXPECT_EQ(ulvo_shutdown_asq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_shutdown_asq(hw_), ULVO_ERR_NOT_READY);
    EXPECT_EQ(ulvo_shutdown_arq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_shutdown_arq(hw_), ULVO_ERR_NOT_READY);
    EXPECT_EQ(model().registers().Peek(0x80200), 0u) << "the length register is cleared";
}

// Every allocation of a ring's start-up and the base register's read-back can
// fail: start-up then answers that status with both rings stopped and every
// block they took given back (a leak here would pin DMA memory for good), and
// the next start-up works.
TEST_F(AdminQueueStartTest, ARingStartFailureFreesWhatTheRingsTookAndStartUpWorksAfter)
{
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    const u32 send = hw_->num_asq_entries;
    const u32 receive = hw_->num_arq_entries;
    const u32 records = (u32)sizeof(ulvo_dma_mem);
    struct Case {
        const char *name;
        int dma_spared;   // DMA blocks let through before the refusal; -1: none refused
        u32 heap_size;    // heap allocations of this size fail; 0: none
        u32 heap_spared;
        bool bad_base;    // the send ring's base-low write is lost
        s32 expected;
    };
    const u32 details_size = send * (u32)sizeof(ulvo_asq_cmd_details);
    const Case cases[] = {
        {"send descriptor ring", 0, 0, 0, false, ULVO_ERR_NO_MEMORY},
        {"send details array", -1, details_size, 0, false, ULVO_ERR_NO_MEMORY},
        {"send buffer-record array", -1, send * records, 0, false, ULVO_ERR_NO_MEMORY},
        {"first send buffer", 1, 0, 0, false, ULVO_ERR_NO_MEMORY},
        {"last send buffer", (int)send, 0, 0, false, ULVO_ERR_NO_MEMORY},
        {"send base read-back", -1, 0, 0, true, ULVO_ERR_ADMIN_QUEUE_ERROR},
        {"receive descriptor ring", (int)send + 1, 0, 0, false, ULVO_ERR_NO_MEMORY},
        {"receive buffer-record array", -1, receive * records, send == receive ? 1u : 0u, false,
         ULVO_ERR_NO_MEMORY},
        {"middle receive buffer", (int)(send + 2 + receive / 2), 0, 0, false, ULVO_ERR_NO_MEMORY},
    };
    for (const Case &c : cases) {
        const size_t blocks = sim_->memory.BlockCount();
        model().injected_faults().Clear();
        if (c.dma_spared >= 0)
            model().injected_faults().RefuseAllocations(1, (u32)c.dma_spared);
        if (c.bad_base)
            model().injected_faults().FailRegisters(0, 0x80000, 0x80000, zkt::sim::Faults::Access::Write,
                                                    zkt::sim::Faults::kEvery);
        {
            std::unique_ptr<zkt::sim::HeapShortage> shortage;
            if (c.heap_size)
                shortage = std::make_unique<zkt::sim::HeapShortage>(c.heap_size, c.heap_spared);
            EXPECT_EQ(ulvo_init_adminq(hw_), c.expected) << c.name;
            if (shortage) {
                EXPECT_EQ(shortage->refused(), 1u) << c.name;
            }
        }
        EXPECT_EQ(hw_->asq.count, 0) << c.name;
        EXPECT_EQ(hw_->arq.count, 0) << c.name;
        EXPECT_EQ(hw_->asq.bi, nullptr) << c.name;
        EXPECT_EQ(hw_->arq.bi, nullptr) << c.name;
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << c.name;
        model().injected_faults().Clear();
        ASSERT_EQ(ulvo_init_adminq(hw_), ULVO_SUCCESS) << c.name;
        ulvo_shutdown_adminq(hw_);
    }
}

TEST_F(AdminQueueStartTest, TheLongTimeOutDevicesWaitFortySeconds)
{
    Build("", 0x4E38);
    StartAdminQueue();
    EXPECT_EQ(hw_->asq_cmd_timeout, 40000000u);
    Build("", kSecondGeneration);
    StartAdminQueue();
    EXPECT_EQ(hw_->asq_cmd_timeout, 500000u);
}

} // namespace
} // namespace zkt::test
