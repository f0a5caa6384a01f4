// The 40-gigabit family's virtual-function tests on the simulated function:
// the IOV mailbox test and the VF-to-VF test close every VF they opened,
// whichever step failed; the VF-to-PF test is not offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "ulvo_port_support.h"
#include "zel_debug.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::sim::BrenmoorSwitch;

constexpr u32 kVfSendLength0 = 0x81800; // VF 0's admin send-queue length register

class UlvoIovTest : public zkt::test::UlvoPortFixture {
protected:
    static u32 VfVsis()
    {
        u32 n = 0;
        for (const auto &element : Model().firmware().switch_state.elements())
            n += element.second.type == BrenmoorSwitch::kVsi;
        return n;
    }
    // Whether VF i's admin queue is shut (its send-queue length register clear).
    static bool VfAdminQueueShut(u32 vf) { return Model().registers().Peek(kVfSendLength0 + 4 * vf) == 0; }
    std::string Logged(STATUS_CODE (*test)(_ADAPTER_NODE *, _DORV_EVENT *), _ADAPTER_NODE *node, STATUS_CODE *status)
    {
        return RunLogged(test, node, status, 0x100000);
    }
    static bool Has(const std::string &log, const char *text) { return log.find(text) != std::string::npos; }
};

// VF 0's ten bytes cross on its admin send ring to the PF, which takes and
// checks them; the module does not implement the PF's send to a VF (nor the
// VF's own receive), so the round trip stops there, and the VF it opened is
// closed again.
TEST_F(UlvoIovTest, MailboxReachesThePfAndStopsAtThePfToVfSend)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    ASSERT_EQ(node->TestTable.TestIov, _DorvUlvoTestIov);
    const u32 vsis = VfVsis();
    Model().vf_queues().engine(0).ClearLog();
    STATUS_CODE status = 0;
    const std::string log = Logged(DorvTestIov, node, &status);
    EXPECT_EQ(status, 0xC86B8031u) << log;
    EXPECT_TRUE(Has(log, "_DorvUlvoTestIovMailbox: failed to send message from PF to VF")) << log;
    EXPECT_FALSE(Has(log, "PF failed to receive message from VF")) << log;
    EXPECT_FALSE(Has(log, "Incorrect message received from VF")) << log;
    const auto &sent = Model().vf_queues().engine(0).log();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(zkt::sim::DescGet16(sent[0].written, 2), 0x0801);
    EXPECT_EQ(sent[0].buffer_in, (std::vector<u8>{1, 2, 3, 5, 8, 13, 21, 34, 55, 89}));
    EXPECT_EQ(VfVsis(), vsis) << "the VF is closed";
    EXPECT_TRUE(VfAdminQueueShut(0));
    // A second run opens VF 0 again: the first left nothing behind.
    const std::string again = Logged(DorvTestIov, node, &status);
    EXPECT_FALSE(Has(again, "failed to initialize virtual adapter")) << again;
    EXPECT_TRUE(Has(again, "failed to send message from PF to VF")) << again;
    EXPECT_EQ(_DorvUlvoTestIovMailbox(nullptr), ZEL_INVALID_PARAMETER);
}

// A refused step before that ends the test there, the VF closed all the same.
TEST_F(UlvoIovTest, MailboxFailuresCloseTheVf)
{
    const struct {
        u16 opcode; // refused by the firmware
        u16 code;
        const char *line;
    } cases[] = {
        {0x0801, 2, "_DorvUlvoTestIovMailbox: failed to send message from VF to PF"},
        {0x0210, 16, "_DorvUlvoTestIovMailbox: failed to initialize virtual adapter"},
    };
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const u32 vsis = VfVsis();
        Model().firmware().SetReturnCode(c.opcode, c.code);
        STATUS_CODE status = 0;
        const std::string log = Logged(DorvTestIov, node, &status);
        EXPECT_EQ(status, 0xC86B8031u) << log;
        EXPECT_TRUE(Has(log, c.line)) << log;
        EXPECT_EQ(VfVsis(), vsis);
        EXPECT_TRUE(VfAdminQueueShut(0));
    }
}

// The eight minimum-size frames to AB:CD:EF:AB:CD:EF, each carrying the
// eight payload bytes (they used to go out as bare headers): on a PF not started for
// traffic VF 1's queue has no ring (the PF's own have none either) and the
// first send fails; on a started PF all eight leave VF 1's queue and come
// back in MAC loopback, but no VF's filter names that address (a VF's
// address is zero), so the switch hands them to the PF's queue and VF 2's
// receive queue stays empty. Both VFs are closed either way.
TEST_F(UlvoIovTest, VfToVfSendsOnVfOneAndClosesBothVfs)
{
    const u8 payload[] = {1, 1, 2, 3, 5, 8, 13, 21};
    const u8 destination[] = {0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF};
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "started" : "not started");
        if (started) {
            ASSERT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
        }
        const u32 vsis = VfVsis();
        const size_t sent_before = Model().datapath().sent().size();
        u32 pf_ready = 0;
        ZelGetReceiveResourceCountOnQueue(handle, 0, &pf_ready);
        STATUS_CODE status = 0;
        const std::string log = Logged(_DorvUlvoTestVfToVfCommunication, node, &status);
        EXPECT_EQ(status, DORV_PACKET_NOT_RECEIVED) << log;
        EXPECT_TRUE(Has(log, "_DorvUlvoTestVfToVfCommunication: No packet received \n")) << log;
        EXPECT_EQ(Has(log, "Failed to send packet #0 using TQ:2"), !started) << log;
        const auto &sent = Model().datapath().sent();
        ASSERT_EQ(sent.size() - sent_before, started ? 8u : 0u);
        for (size_t n = sent_before; n < sent.size(); n++) {
            EXPECT_TRUE(std::equal(destination, destination + 6, sent[n].begin()));
            // A shorter frame is padded by the MAC and comes back longer than
            // it was sent, which the test would take for a fault.
            EXPECT_EQ(sent[n].size(), 60u);
            EXPECT_NE(std::search(sent[n].begin(), sent[n].end(), payload, payload + 8), sent[n].end());
        }
        if (started) {
            u32 ready = 0;
            ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle, 0, &ready), ZEL_SUCCESS);
            EXPECT_EQ(ready, pf_ready + 8) << "the frames came back on the PF's queue";
        }
        EXPECT_EQ(VfVsis(), vsis) << "both VFs are closed";
        EXPECT_TRUE(VfAdminQueueShut(1));
        EXPECT_TRUE(VfAdminQueueShut(2));
    }
}

// VF 2 that cannot open (no room for its VSI) ends the test before any
// traffic, with VF 1 closed; the VF-to-PF test is not offered.
TEST_F(UlvoIovTest, VfToVfClosesTheFirstVfWhenTheSecondCannotOpen)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const u32 vsis = VfVsis();
    auto &limits = Model().firmware().switch_state.limits;
    const u32 kept = limits.vsis;
    limits.vsis = vsis + 1; // room for VF 1's VSI only
    STATUS_CODE status = 0;
    const std::string log = Logged(_DorvUlvoTestVfToVfCommunication, node, &status);
    limits.vsis = kept;
    EXPECT_EQ(status, 0xC86B8031u) << log;
    EXPECT_TRUE(Has(log, "_DorvUlvoTestVfToVfCommunication: failed to initialize virtual adapter #2")) << log;
    EXPECT_FALSE(Has(log, "Failed to send packet")) << log;
    EXPECT_EQ(VfVsis(), vsis) << "VF 1 is closed";
    EXPECT_TRUE(VfAdminQueueShut(1));
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvUlvoTestVfToPfCommunication(node, &stop), 0xC86A0003u);
}

} // namespace
