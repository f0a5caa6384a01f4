// The 100-gigabit stop and release when one of their firmware steps is
// refused: a stop that leaves the transmit queue or a scheduler node in the
// firmware says so, and the release still takes the queue, the VSI's nodes
// and the start's branch out of the firmware, so that the function opens
// again. Both tools-queue roads are run: the register window (device 0)
// and the ring (device 13).
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_txrx.h"

namespace {
namespace release_steps {

using zkt::sim::OzukFirmware;
using OzukRelease = zkt::test::OzukHostTest;

constexpr INIT_FLAGS kTraffic = ZEL_INIT_FLASH | ZEL_INIT_TXRX;
constexpr u32 kDeleteElements = 0x040F, kDisableQueues = 0x0C31, kPfContext = 0x0004;
constexpr u32 kRefused = 0x05;
constexpr u8 kDevices[] = {0, 13};

class OzukReleaseTest : public OzukRelease {
protected:
    // The scheduler elements software added that the firmware still holds,
    // with the transmit queues it still knows.
    size_t LeftInFirmware(u8 device)
    {
        size_t left = Model(device).datapath().tx_queues().size();
        for (const auto &[teid, element] : Model(device).firmware().sched)
            left += teid >= OzukFirmware::kFirstAddedTeid;
        return left;
    }
    size_t Sent(u8 device, u32 opcode)
    {
        size_t n = 0;
        for (const OzukFirmware::Command &command : Model(device).firmware().commands())
            n += zkt::sim::DescGet16(command.request, 2) == opcode;
        return n;
    }
    // How many commands of the opcode the stop (or, with `release`, the
    // release) sends on a function opened for traffic without a fault.
    size_t CountIn(u8 device, u32 opcode, bool release)
    {
        EXPECT_EQ(Open(device, kTraffic), ZEL_SUCCESS);
        Model(device).firmware().ClearCommands();
        if (release)
            Release();
        else
            EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        const size_t n = Sent(device, opcode);
        Release();
        EXPECT_EQ(LeftInFirmware(device), 0u);
        return n;
    }
    // After the run: nothing of the start is left in the firmware, and the
    // function opens for traffic (its start included) and releases again.
    void ExpectGivenBack(u8 device)
    {
        EXPECT_EQ(LeftInFirmware(device), 0u) << "queues or nodes of the start left in the firmware";
        ASSERT_EQ(Open(device, kTraffic), ZEL_SUCCESS) << "the function opens again";
        Release();
    }
};

// A refused element deletion kept the node in the firmware while the
// mirror forgot it: during the stop, the stop answered success and nothing
// ever deleted the node again; during the release, its clean-up forgot it
// at that first refusal. Either way the next open failed with 0xC86A2002.
// Now the stop fails and keeps the node in the mirror, and the release
// deletes what is left, asking once more for what it was refused. Each
// deletion of the stop and of the release is refused in turn.
TEST_F(OzukReleaseTest, ARefusedNodeDeletionIsReportedByTheStopAndDoneByTheRelease)
{
    for (const bool in_release : {false, true}) {
        for (const u8 device : kDevices) {
            const size_t deletions = CountIn(device, kDeleteElements, in_release);
            ASSERT_GE(deletions, in_release ? 2u : 1u) << "the VSI's nodes, and at release the start's branch";
            for (u32 spared = 0; spared < deletions; spared++) {
                SCOPED_TRACE(testing::Message() << (in_release ? "release" : "stop") << ", device " << (int)device
                                                << ", deletion " << spared);
                ASSERT_EQ(Open(device, kTraffic), ZEL_SUCCESS);
                Model(device).injected_faults().AnswerCommand("firmware", kDeleteElements, kRefused, 1, spared);
                if (!in_release) {
                    EXPECT_NE(ZelStopAdapter(handle_), ZEL_SUCCESS) << "the node stayed in the firmware";
                }
                Release();
                ExpectGivenBack(device);
            }
        }
    }
}

// A refused queue disable made the stop free the queue's ring and forget
// its TEID while the firmware kept the queue, whose leaf kept the VSI's
// nodes: the stop failed only on those, the release could not take them,
// and the next open failed. Now the queue keeps its TEID and the release
// disables it again; the same holds for a stop that could not take the
// tools ring at all (its PF context refused), which sent nothing.
TEST_F(OzukReleaseTest, AStopThatLeavesTheQueueInTheFirmwareIsTakenBackByTheRelease)
{
    struct Case {
        const char *step;
        u8 device;
        u32 opcode;
    } cases[] = {
        {"queue disable, window", 0, kDisableQueues},
        {"queue disable, ring", 13, kDisableQueues},
        {"tools ring's PF context", 13, kPfContext},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(Open(c.device, kTraffic), ZEL_SUCCESS);
        Model(c.device).injected_faults().AnswerCommand("firmware", c.opcode, kRefused);
        EXPECT_NE(ZelStopAdapter(handle_), ZEL_SUCCESS);
        EXPECT_NE(LeftInFirmware(c.device), 0u) << "the stop could not take the queue";
        Release();
        ExpectGivenBack(c.device);
    }
}

// The release's own taking of the tools ring refused once (its PF context,
// the release's last): nothing went to the firmware, and the start's
// branch stayed there. It is asked for a second time.
TEST_F(OzukReleaseTest, AReleaseWhoseToolsRingIsRefusedOnceAsksForItAgain)
{
    const size_t contexts = CountIn(13, kPfContext, true);
    ASSERT_GE(contexts, 1u);
    ASSERT_EQ(Open(13, kTraffic), ZEL_SUCCESS);
    Model(13).firmware().ClearCommands();
    Model(13).injected_faults().AnswerCommand("firmware", kPfContext, kRefused, 1, (u32)contexts - 1);
    Release();
    EXPECT_EQ(Sent(13, kPfContext), contexts + 1) << "taken a second time";
    ExpectGivenBack(13);
}

// A reset whose stop could not take the tools ring restarts on top of the
// queue the stop left: the firmware answered that it knows the queue, and
// the restart kept the answer's TEID of 0 in place of the queue's, so no
// later stop or release ever disabled it and the next open failed.
TEST_F(OzukReleaseTest, AResetOverAStopThatLeftTheQueueKeepsTheQueuesTeid)
{
    ASSERT_EQ(Open(13, kTraffic), ZEL_SUCCESS);
    const u32 teid = _ZelOzukTxQueue(handle_, 0)->queue_teid;
    ASSERT_NE(teid, 0u);
    Model(13).injected_faults().AnswerCommand("firmware", kPfContext, kRefused);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS) << "the reset does not use its stop's answer";
    EXPECT_EQ(_ZelOzukTxQueue(handle_, 0)->queue_teid, teid);
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_TRUE(Model(13).datapath().tx_queues().empty()) << "the stop disabled the queue";
    Release();
    ExpectGivenBack(13);
}

} // namespace release_steps
} // namespace
