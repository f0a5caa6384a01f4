// The 40-gigabit family's filter set-ups on a simulated 40-gigabit function:
// the VMDq test through the dispatcher with its ten MAC/VLAN filters, the
// set-up's disable without addresses, and the cloud filter of the tunnel
// tests with its clean-up's two removals.
#include <gtest/gtest.h>

#include <algorithm>

#include "dorv_traffic.h"
#include "ulvo_port_support.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class UlvoFiltersTest : public UlvoPortFixture {
protected:
    static size_t Sent(u16 opcode, size_t from)
    {
        const auto &log = Model().queue(0).log();
        return (size_t)std::count_if(log.begin() + (long)from, log.end(), [opcode](const auto &entry) {
            return zkt::sim::DescGet16(entry.written, 2) == opcode;
        });
    }
    static size_t LogSize() { return Model().queue(0).log().size(); }
};

TEST_F(UlvoFiltersTest, VmdqThroughTheDispatcher)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    EXPECT_TRUE(Lists(Supported(node), 23));
    const size_t filters = Model().firmware().switch_state.macvlans();
    const size_t from = LogSize();
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 23, &stop, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Sent(0x0250, from), 1u) << "the ten filters in one command";
    EXPECT_EQ(Model().firmware().switch_state.macvlans(), filters) << "the ten filters are gone again";
}

TEST_F(UlvoFiltersTest, VmdqSetUpCountsAndDisableWithoutAddresses)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    u32 addresses = 0, pools = 0, queues = 0;
    u8 stride = 0;
    const size_t filters = Model().firmware().switch_state.macvlans();
    ASSERT_EQ(_DorvUlvoSetupVMDqForTest(node, &addresses, &pools, &queues, &stride, 1), ZEL_SUCCESS);
    EXPECT_EQ(addresses, 10u);
    EXPECT_EQ(pools, 10u);
    EXPECT_EQ(queues, 1u);
    EXPECT_EQ(stride, 1);
    EXPECT_EQ(Model().firmware().switch_state.macvlans(), filters + 10);
    EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), 9u) << "queues 0 to 9 selected in turn";
    // No addresses: nothing removed, the queues still go back to 0.
    u32 none = 0;
    const size_t from = LogSize();
    EXPECT_EQ(_DorvUlvoSetupVMDqForTest(node, &none, nullptr, nullptr, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(Sent(0x0251, from), 0u);
    EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), 0u);
    EXPECT_EQ(ZelGetCurrentTxQueue(node->AdapterHandle), 0u);
    EXPECT_EQ(_DorvUlvoSetupVMDqForTest(node, &addresses, &pools, &queues, &stride, 0), ZEL_SUCCESS);
    EXPECT_EQ(Model().firmware().switch_state.macvlans(), filters);
}

TEST_F(UlvoFiltersTest, VmdqSetUpFailsWithoutTheAdapterAddress)
{
    // The filters are named after the adapter's address; when it cannot be
    // read the set-up fails instead of adding, or removing, filters of a
    // zero address and answering success. A disable still hands the
    // receive resources back and returns to queue 0.
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    u32 addresses = 0, pools = 0, queues = 0;
    u8 stride = 0;
    const size_t filters = Model().firmware().switch_state.macvlans();
    const struct {
        const char *name;
        u8 enable;
        u16 opcode;       // the filter command it must not send
        size_t left;      // filters in place afterwards, past the port's own
    } runs[] = {
        {"enable", 1, 0x0250, 0},
        {"disable after a good enable", 0, 0x0251, 10},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        if (run.enable == 0) {
            ASSERT_EQ(_DorvUlvoSetupVMDqForTest(node, &addresses, &pools, &queues, &stride, 1), ZEL_SUCCESS);
        }
        Model().firmware().SetReturnCode(0x0107, 5); // the address read fails once
        const size_t from = LogSize();
        EXPECT_EQ(_DorvUlvoSetupVMDqForTest(node, &addresses, &pools, &queues, &stride, run.enable), 0xC86B7024u);
        EXPECT_EQ(Sent(run.opcode, from), 0u);
        EXPECT_EQ(Model().firmware().switch_state.macvlans(), filters + run.left);
        if (run.enable == 0) {
            EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), 0u);
        }
    }
    // With the address back, the filters go.
    EXPECT_EQ(_DorvUlvoSetupVMDqForTest(node, &addresses, &pools, &queues, &stride, 0), ZEL_SUCCESS);
    EXPECT_EQ(Model().firmware().switch_state.macvlans(), filters);
}

TEST_F(UlvoFiltersTest, CloudFilterAndItsTwoRemovals)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    const size_t from = LogSize();
    EXPECT_EQ(_DorvUlvoConfigureFiltersForTunneledPackets(node, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Model().firmware().switch_state.cloud_filters(), 1u);
    EXPECT_EQ(_DorvUlvoCleeanUpFiltersForTunneledPackets(node, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Sent(0x025C, from), 1u);
    EXPECT_EQ(Sent(0x025D, from), 2u);
    EXPECT_EQ(Model().firmware().switch_state.cloud_filters(), 0u);
    // A refused add.
    Model().firmware().SetReturnCode(0x025C, 16);
    EXPECT_EQ(_DorvUlvoConfigureFiltersForTunneledPackets(node, 0, nullptr), 0xC86B7024u);
}

// The firmware refusing a filter command fails the set-up or clean-up that
// sent it (the generic tests stop on it): the MAC/VLAN add leaves no filter
// and selects no queue; a refused first cloud removal still sends the
// second, which takes the filter away.
TEST_F(UlvoFiltersTest, RefusedFilterCommandsFailTheirStep)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    const size_t filters = Model().firmware().switch_state.macvlans();
    u32 addresses = 0, pools = 0, queues = 0;
    u8 stride = 0;
    Model().firmware().SetReturnCode(0x0250, 16);
    EXPECT_EQ(_DorvUlvoSetupVMDqForTest(node, &addresses, &pools, &queues, &stride, 1), 0xC86B7024u);
    EXPECT_EQ(Model().firmware().switch_state.macvlans(), filters);
    EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), 0u) << "no queue selected";

    ASSERT_EQ(_DorvUlvoConfigureFiltersForTunneledPackets(node, 0, nullptr), ZEL_SUCCESS);
    const size_t from = LogSize();
    Model().firmware().SetReturnCode(0x025D, 16);
    EXPECT_EQ(_DorvUlvoCleeanUpFiltersForTunneledPackets(node, 0, nullptr), 0xC86B7024u);
    EXPECT_EQ(Sent(0x025D, from), 2u);
    EXPECT_EQ(Model().firmware().switch_state.cloud_filters(), 0u);
}

TEST_F(UlvoFiltersTest, WakeUpTestSeesTheMagicMulticastBroadcastEvent)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    EXPECT_TRUE(Lists(Supported(node), 46));
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 46, &stop, nullptr, nullptr), ZEL_SUCCESS);
    LINK_SETTINGS after = {};
    after.Size = sizeof(after);
    ZelGetLinkSettings(node->AdapterHandle, &after);
    EXPECT_EQ(after.LoopbackMode, 0u) << "the link goes back without loopback";
}

TEST_F(UlvoFiltersTest, WakeUpStatusThatCannotBeReadIsTheAnswer)
{
    // A wake-up status register that cannot be read tells nothing about the
    // filters: its failure is the answer, not the filter-check failure, and
    // the link still goes back without loopback.
    _ADAPTER_NODE *node = OpenPort(kPlainDevice, "", 0xFF000020u);
    Model().injected_faults().FailRegisters(0, 0x6B600, 0x6B600, zkt::sim::Faults::Access::Read);
    ZelEnableDebugPrint(0x900000);
    const size_t before = DebugText().size();
    _DORV_EVENT stop = 0;
    const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, 46, &stop, nullptr, nullptr);
    const std::string log = DebugText().substr(before);
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(status, 0xC86B8020u);
    EXPECT_EQ(log.find("filter check fail"), std::string::npos) << log;
    LINK_SETTINGS after = {};
    after.Size = sizeof(after);
    ZelGetLinkSettings(node->AdapterHandle, &after);
    EXPECT_EQ(after.LoopbackMode, 0u);
}

// The VXLAN tests run one after the other on one port: the firmware keeps a
// UDP tunnel until it is deleted and refuses a second one on the same port.
TEST_F(UlvoFiltersTest, VxlanTestsRemoveOnlyTheTunnelTheyAdded)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const auto offload = [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestVxlanOffload(n, nullptr, s); };
    const auto filtering = [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestVxlanFiltering(n, nullptr, s); };
    // The first frame of each run lost: the offload test fails in its first
    // pass, after it added the tunnel. It removes the tunnel all the same,
    // so a second run fails the same way rather than on the port it left
    // registered.
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        Model().datapath().LoseFrame(Model().datapath().frames_sent() + 1);
        const size_t from = LogSize();
        STATUS_CODE status = 0;
        const std::string log = RunLogged(offload, node, &status, 0x900000);
        EXPECT_EQ(status, DORV_PACKET_NOT_RECEIVED) << log;
        EXPECT_EQ(Sent(0x0B00, from), 1u);
        EXPECT_EQ(Sent(0x0B01, from), 1u) << "the failed pass's tunnel is deleted";
    }
    // Someone else's tunnel, then an add the firmware refuses: the filtering
    // test fails at the add and deletes nothing (the tunnel id it would have
    // deleted is the other one's).
    u8 other = 0xFF;
    ASSERT_EQ(ZelAddUdpTunnel(node->AdapterHandle, 4789, 0, &other), ZEL_SUCCESS);
    Model().injected_faults().AnswerCommand("admin", 0x0B00, 0x10);
    const size_t from = LogSize();
    STATUS_CODE status = 0;
    const std::string log = RunLogged(filtering, node, &status, 0x900000);
    EXPECT_EQ(status, 0xC86B7024u) << log;
    EXPECT_TRUE(log.find(" ZelAddUdpTunnel: Failed to configure UDP tunnel") != std::string::npos) << log;
    EXPECT_EQ(Sent(0x0B01, from), 0u) << "no delete of a tunnel the test did not add";
    EXPECT_EQ(ZelDelUdpTunnel(node->AdapterHandle, other), ZEL_SUCCESS) << "the other tunnel is still there";
}

// A tunnel delete the firmware refuses: the filtering test ends with the
// delete's failure and its line (the tool reports it, whatever the packets
// did); the offload test, whose first pass fails on a lost frame, keeps the
// pass's failure as the answer.
TEST_F(UlvoFiltersTest, VxlanTunnelDeleteThatIsRefusedIsReported)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const auto offload = [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestVxlanOffload(n, nullptr, s); };
    const auto filtering = [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestVxlanFiltering(n, nullptr, s); };
    const struct {
        const char *name;
        STATUS_CODE (*run)(_ADAPTER_NODE *, _DORV_EVENT *);
        STATUS_CODE expected;
    } rows[] = {
        {"filtering", +filtering, 0xC86B7024u},
        {"offload", +offload, DORV_PACKET_NOT_RECEIVED},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected == DORV_PACKET_NOT_RECEIVED)
            Model().datapath().LoseFrame(Model().datapath().frames_sent() + 1);
        Model().injected_faults().AnswerCommand("admin", 0x0B01, 0x10);
        const size_t from = LogSize();
        STATUS_CODE status = 0;
        const std::string log = RunLogged(row.run, node, &status, 0x900000);
        EXPECT_EQ(status, row.expected) << log;
        EXPECT_EQ(Sent(0x0B01, from), 1u);
        EXPECT_NE(log.find(" ZelAddUdpTunnel: Failed to configure UDP tunnel"), std::string::npos) << log;
        // The refused delete left the tunnel registered: take it away for the next row.
        u8 id = 0;
        for (id = 0; id < 16 && ZelDelUdpTunnel(node->AdapterHandle, id) != ZEL_SUCCESS; id++) {
        }
        EXPECT_LT(id, 16) << "the tunnel the refused delete left";
    }
}

// The offload tests end each pass by giving back receive queue 0 and turning
// it off. A disable whose status read failed left the queue running and the
// test answered a pass over it. The fault is armed on the first read of the
// queue's enable register once the last frame went (the release's look at
// the queue), so it catches the disable's status read that follows.
TEST_F(UlvoFiltersTest, AnOffloadTestWhoseQueueCannotBeTurnedOffFails)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const auto vxlan = [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestVxlanOffload(n, nullptr, s); };
    const auto nvgre = [](_ADAPTER_NODE *n, _DORV_EVENT *s) { return DorvTestNvgreOffload(n, nullptr, s); };
    const struct {
        const char *name;
        STATUS_CODE (*run)(_ADAPTER_NODE *, _DORV_EVENT *);
    } rows[] = {{"VXLAN", +vxlan}, {"NVGRE", +nvgre}};
    const u32 reg = zkt::sim::BrenmoorQueues::kRxEnable; // receive queue 0
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        STATUS_CODE status = 1;
        u64 from = Model().datapath().frames_sent();
        std::string log = RunLogged(row.run, node, &status, 0x900000);
        ASSERT_EQ(status, ZEL_SUCCESS) << log;
        const u64 frames = Model().datapath().frames_sent() - from;
        ASSERT_GT(frames, 0u);
        from = Model().datapath().frames_sent();
        bool armed = false;
        Model().registers().OnRead(reg, [&](u64, u32 value) {
            if (!armed && Model().datapath().frames_sent() - from == frames) {
                armed = true;
                Model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read);
            }
            return value;
        });
        status = 0;
        log = RunLogged(row.run, node, &status, 0x900000);
        Model().registers().OnRead(reg, [](u64, u32 value) { return value; });
        ASSERT_TRUE(armed);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
        EXPECT_EQ(status, ZEL_HARDWARE_FAILURE) << log << "the failed read is the answer";
        EXPECT_EQ(Model().datapath().frames_sent() - from, frames) << "the failure came after the last frame";
    }
}

} // namespace
} // namespace zkt::test
