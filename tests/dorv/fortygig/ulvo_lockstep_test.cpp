// The 40-gigabit family's batched lock-step on a simulated 40-gigabit
// function in MAC loopback: one cycle of eight, a run short of buffers, a
// lost first frame, and a frame damaged in each of the eight positions; and
// the generic lock-step's transmit-offload road with checksum insertion.
#include <gtest/gtest.h>

#include "sim/core/heap_shortage.h"
#include "ulvo_port_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

class UlvoLockStepTest : public UlvoPortFixture {
protected:
    // The port started in MAC loopback, as the loopback tests leave it.
    _ADAPTER_NODE *LoopedPort(const std::string &port_settings = "")
    {
        _ADAPTER_NODE *node = OpenPort(kPlainDevice, port_settings);
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ZelGetLinkSettings(node->AdapterHandle, &settings);
        settings.LoopbackMode = 1;
        _DorvStartAdapterForTest(node, nullptr, &settings, 1);
        ZelReadAdapterMacAddress(node->AdapterHandle, node->PermanentNetAddress);
        return node;
    }
    static _DORV_TXRX_PARAMETERS Eight()
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = p.PacketsToReceive = 8;
        p.PacketSize = 1008;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.PacketVerifyPercentage = 100;
        p.VerifyReceiveData = 1;
        p.ConfirmEveryTransmit = 1;
        p.AcceptBroadcastPackets = 1;
        return p;
    }
    static u64 FramesSent() { return Model().datapath().sent().size(); }
};

TEST_F(UlvoLockStepTest, EightPacketsEndAfterOneCycle)
{
    _ADAPTER_NODE *node = LoopedPort();
    EXPECT_EQ(node->TestTable.TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep)
        << "the table keeps the generic lock-step";
    _DORV_TXRX_PARAMETERS p = Eight();
    const u64 before = FramesSent();
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvUlvoTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
              ZEL_SUCCESS);
    EXPECT_EQ(FramesSent() - before, 8u);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 8u);
    EXPECT_EQ(node->DiagsStats.VerificationSuccess, 8u);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    EXPECT_EQ(node->CurrentTestStatus, 7u);
    EXPECT_EQ(_DorvUlvoTestTransmitAndReceiveLockStep(nullptr, &p, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

// A run that could not get all sixteen buffers (the fifth refused) sends
// nothing: it answers 1, as the generic lock-step does, and not 0.
TEST_F(UlvoLockStepTest, RunWithoutItsBuffersDoesNotPass)
{
    _ADAPTER_NODE *node = LoopedPort();
    _DORV_TXRX_PARAMETERS p = Eight();
    const u64 before = FramesSent();
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    {
        zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES, 4);
        status = _DorvUlvoTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop);
        EXPECT_GT(shortage.refused(), 0u) << "the shortage was reached";
    }
    EXPECT_EQ(status, ZEL_INVALID_PARAMETER);
    EXPECT_EQ(FramesSent(), before);
}

TEST_F(UlvoLockStepTest, LostAndDamagedFrames)
{
    struct Row {
        const char *name;
        bool lose;
        u32 position; // 1 to 8 in the cycle
        STATUS_CODE result;
    };
    std::vector<Row> rows = {{"first frame lost", true, 1, DORV_PACKET_NOT_RECEIVED},
                             {"last frame lost", true, 8, DORV_PACKET_NOT_RECEIVED}};
    // A damaged frame anywhere fails the cycle: a good eighth compare does not
    // excuse a bad one before it.
    for (u32 position = 1; position <= 8; position++)
        rows.push_back({"damaged frame", false, position, DORV_VALIDATION_FAILED});
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.position));
        _ADAPTER_NODE *node = LoopedPort();
        _DORV_TXRX_PARAMETERS p = Eight();
        p.PacketsToSend = p.PacketsToReceive = 80;
        const u64 before = FramesSent();
        if (row.lose)
            Model().datapath().LoseFrame(before + row.position);
        else
            Model().datapath().DamageFrame(before + row.position);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvUlvoTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
                  row.result);
        EXPECT_EQ(FramesSent() - before, 8u) << "the first cycle ends the test";
        EXPECT_EQ(node->DiagsStats.VerificationErrors, row.lose ? 0u : 1u);
        TearDown();
    }
}

// The generic lock-step's transmit-offload road on the 40-gigabit port: TCP
// over IPv4 with TCP (0x4) or IPv4 and TCP (0x5) checksum insertion. The
// port fills the whole TCP checksum in where the packet carries the
// pseudo-header sum: a port that inserts passes, one that does not (or
// inserts a wrong sum) fails the compare.
TEST_F(UlvoLockStepTest, TransmitOffloadTellsInsertionFromNone)
{
    struct Case {
        const char *insertion;
        STATUS_CODE result;
    };
    const Case cases[] = {{"on", ZEL_SUCCESS}, {"off", DORV_VALIDATION_FAILED}};
    for (const Case &c : cases) {
        for (u32 mode : {0x4u, 0x5u}) {
            SCOPED_TRACE(testing::Message() << "insertion " << c.insertion << " mode " << mode);
            _ADAPTER_NODE *node = LoopedPort(std::string("checksum-insertion ") + c.insertion + "\n");
            _DORV_TXRX_PARAMETERS p = Eight();
            p.PacketsToReceive = 0;
            p.PacketSize = 300;
            p.PacketFormat = 0xFFFFFFFFFF060000ull;
            ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, mode), ZEL_SUCCESS);
            _DORV_EVENT stop = 0;
            EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
                      c.result);
            EXPECT_EQ(node->DiagsStats.PacketsReceived, c.result == ZEL_SUCCESS ? 8u : 0u);
            TearDown();
        }
    }
}

} // namespace
} // namespace zkt::test
