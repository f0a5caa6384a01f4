// The iWARP cluster family's bulk same-packet transmit and receive on the
// simulated board in PHY loopback: the ring loaded once and repeated, the
// batch by the count asked for, a run without limit ended by the stop word,
// the second port's completions, the packets that go to the per-packet loop
// instead, a packet that fails its check, no link and no memory.
#include <cstring>

#include "vanq_port_support.h"
#include "dorv_internal.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "sim/core/heap_shortage.h"

namespace {

using namespace zkt::test;

class VanqBulk : public VanqPortTest {
protected:
    // Port 0 loops back in its PHY; the second port's PHY loopback is not
    // reached by the module, so its packets come back through a plug.
    _ADAPTER_NODE *OpenLooped(u32 port = 0, const std::string &settings = "")
    {
        _ADAPTER_NODE *node = OpenPort(port, settings + (port ? "  setting cable loopback\n" : ""));
        looped_ = _ZelHandleToStructurePtr(node->AdapterHandle)->LinkSettings;
        looped_.LoopbackMode = port ? 0 : 2;
        return node;
    }
    // The public transmit-and-receive test, which reaches the family's bulk
    // operation through the generic test's slot.
    STATUS_CODE Run(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS p, _DORV_EVENT *stop = nullptr)
    {
        _DORV_EVENT local = 0;
        return DorvTestTransmitAndReceive(node, &looped_, nullptr, 0, nullptr, stop ? stop : &local, p);
    }
    static bool AllTheSame(const std::vector<zkt::sim::Frame> &frames)
    {
        for (const zkt::sim::Frame &frame : frames) {
            if (frame != frames.front())
                return false;
        }
        return !frames.empty();
    }
    LINK_SETTINGS looped_ = {};
};

TEST_F(VanqBulk, TheRingIsLoadedOnceAndRepeated)
{
    struct Case {
        u64 packets;
        const char *loaded;
    } cases[] = {
        // Fewer than the ring holds: one batch of exactly those.
        {10, "ZelLoadPackets added 10 packets\n"},
        // More: a full ring, told again and again how many to send.
        {200, "ZelLoadPackets added 32 packets\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packets);
        _ADAPTER_NODE *node = OpenLooped();
        STATUS_CODE status = 1;
        const std::string log = Logged([&] { status = Run(node, Packets(c.packets)); });
        EXPECT_EQ(status, ZEL_SUCCESS);
        EXPECT_TRUE(Has(log, "Entering _DorvVanqTransmitAndReceiveSamePacket\n"));
        EXPECT_TRUE(Has(log, "keep transmitting as fast as possible (move tail to head - 1).\n"));
        EXPECT_EQ(Count(log, "ZelLoadPackets added"), 1u);
        EXPECT_TRUE(Has(log, c.loaded));
        EXPECT_EQ(node->DiagsStats.PacketsSent, c.packets);
        // The module counts a full ring's batch whole while it posts one
        // less (a ring is never full).
        ASSERT_LE(Model().sent().size(), c.packets);
        ASSERT_GE(Model().sent().size(), c.packets - c.packets / 32);
        EXPECT_TRUE(AllTheSame(Model().sent()));
        EXPECT_EQ(Model().sent().front().size(), 1008u);
        EXPECT_EQ(std::memcmp(Model().sent().front().data(), "\xFF\xFF\xFF\xFF\xFF\xFF", 6), 0);
        // A burst of a full ring meets one receive fewer than it holds: a
        // packet may be missed, none comes back wrong.
        EXPECT_GE(node->DiagsStats.PacketsReceived, c.packets * 9 / 10);
        EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
        EXPECT_EQ(node->DiagsStats.VerificationSuccess, node->DiagsStats.PacketsReceived);
        TearDown();
    }
}

// A random payload differs from one build to the next: the packet checked
// against must be the one sent, not a second build.
TEST_F(VanqBulk, TheReferenceIsThePacketSent)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = Packets(40);
    p.PacketFormat = 0xFFFFFFFFFF020000ull; // becomes the bulk packet's own format
    ASSERT_EQ(Run(node, p), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    EXPECT_GT(node->DiagsStats.VerificationSuccess, 30u);
}

TEST_F(VanqBulk, WithoutVerificationThePacketsAreDroppedAndCounted)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = Packets(100);
    p.VerifyReceiveData = 0;
    ASSERT_EQ(Run(node, p), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 100u);
    EXPECT_GE(node->DiagsStats.PacketsReceived, 90u);
    EXPECT_EQ(node->DiagsStats.VerificationSuccess, 0u);
}

struct StopAfter {
    _ADAPTER_NODE *node;
    _DORV_EVENT *stop;
    u64 packets;
    u32 calls = 0;
};

void StopWhenEnoughSent(void *raw)
{
    auto *s = static_cast<StopAfter *>(raw);
    s->calls++;
    if (s->node->DiagsStats.PacketsSent >= s->packets)
        *s->stop = DORV_STOP_REQUESTED;
}

// 0xFFFFFFFF sets no limit: only the stop word ends the run.
TEST_F(VanqBulk, WithoutALimitTheStopWordEndsTheRun)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_EVENT stop = 0;
    StopAfter stopper{node, &stop, 2000};
    ASSERT_EQ(DorvRegisterTxRxCallback(node, StopWhenEnoughSent, 1, &stopper), ZEL_SUCCESS);
    EXPECT_EQ(Run(node, Packets(0xFFFFFFFFull), &stop), ZEL_SUCCESS);
    EXPECT_EQ(stop, DORV_STOP_REQUESTED);
    EXPECT_GT(stopper.calls, 1u);
    EXPECT_GE(node->DiagsStats.PacketsSent, 2000u);
    EXPECT_LT(node->DiagsStats.PacketsSent, 2000u + 10 * 31);
    EXPECT_GE(Model().sent().size(), node->DiagsStats.PacketsSent - node->DiagsStats.PacketsSent / 32);
}

void StopAfterCalls(void *raw)
{
    auto *s = static_cast<StopAfter *>(raw);
    if (++s->calls >= 50)
        *s->stop = DORV_STOP_REQUESTED;
}

// A port not started for traffic has no queue pair to send from: the ring
// refuses the load and the transmit, and the run ends there with the
// refusal. Carrying on would send nothing batch after batch, waiting for
// a count that never comes (only the stop word would end it), and then
// answer as if the packets had gone out.
TEST_F(VanqBulk, ARingThatCannotSendEndsTheRunWithItsStatus)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = Packets(10);
    p.IgnoreLinkStatus = 1;
    _DORV_EVENT stop = 0;
    StopAfter stopper{node, &stop, 0};
    ASSERT_EQ(DorvRegisterTxRxCallback(node, StopAfterCalls, 1, &stopper), ZEL_SUCCESS);
    const STATUS_CODE status = _DorvVanqTransmitAndReceiveSamePacket(node, &p, nullptr, 0, nullptr, &stop);
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_EQ(stop, 0u) << "the run ended by itself";
    EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
    EXPECT_TRUE(Model().sent().empty());
}

// The second port without its plug: the packets go out and none comes
// back. Checked packets that never return are a missing packet, as in the
// library's per-packet ring loop, not a pass; unchecked ones are only
// counted.
TEST_F(VanqBulk, CheckedPacketsThatNeverComeBackAreMissing)
{
    for (u8 verify : {1, 0}) {
        SCOPED_TRACE((int)verify);
        _ADAPTER_NODE *node = OpenPort(1, "");
        looped_ = _ZelHandleToStructurePtr(node->AdapterHandle)->LinkSettings;
        looped_.LoopbackMode = 0;
        _DORV_TXRX_PARAMETERS p = Packets(10);
        p.IgnoreLinkStatus = 1;
        p.VerifyReceiveData = verify;
        EXPECT_EQ(Run(node, p), verify ? DORV_PACKET_NOT_RECEIVED : ZEL_SUCCESS);
        EXPECT_EQ(node->DiagsStats.PacketsSent, 10u);
        EXPECT_EQ(node->DiagsStats.PacketsReceived, 0u);
        TearDown();
    }
}

// The second port's NIC completions are on queue 18: collected there, they
// give their entries back and the port's receive completions keep coming.
TEST_F(VanqBulk, TheSecondPortCollectsItsCompletionsOnItsOwnQueue)
{
    _ADAPTER_NODE *node = OpenLooped(1);
    ASSERT_EQ(Run(node, Packets(600)), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 600u);
    // Collected on queue 16 they would stay in the CQ, and the receive
    // completions would find no entry from the first rings on.
    EXPECT_LT(Engine(1).dropped_completions(), 30u);
    EXPECT_GE(node->DiagsStats.PacketsReceived, 540u);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    EXPECT_TRUE(Model(0).sent().empty());
}

// Every packet that changes from one send to the next goes to the
// per-packet loop, which builds each packet itself.
TEST_F(VanqBulk, PacketsTheRingCannotRepeatGoToThePerPacketLoop)
{
    struct Case {
        const char *name;
        void (*change)(_DORV_TXRX_PARAMETERS &);
    } cases[] = {
        {"random sizes", [](_DORV_TXRX_PARAMETERS &p) {
             p.GenerateRandomPacketSize = 1;
             p.MinRandomPacketSize = 64;
             p.MaxRandomPacketSize = 1500;
         }},
        {"random data pattern", [](_DORV_TXRX_PARAMETERS &p) { p.PacketFormat = 0xFFFFFFFFFF020001ull; }},
        {"offloads", [](_DORV_TXRX_PARAMETERS &p) { p.EnableOffloads = 0x1; }},
        {"descriptor override", [](_DORV_TXRX_PARAMETERS &p) { p.UseTxDescriptors = 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenLooped();
        _DORV_TXRX_PARAMETERS p = Packets(20);
        c.change(p);
        const std::string log = Logged([&] { Run(node, p); });
        EXPECT_TRUE(Has(log, "Entering _DorvVanqTransmitAndReceive instead of bulk transmit\n"));
        EXPECT_FALSE(Has(log, "ZelLoadPackets added"));
        EXPECT_FALSE(Has(log, "Entering _DorvVanqTransmitAndReceiveSamePacket\n"));
        TearDown();
    }
    // Random sizes reach the wire in several sizes.
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = Packets(30);
    p.GenerateRandomPacketSize = 1;
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 1500;
    EXPECT_EQ(Run(node, p), ZEL_SUCCESS);
    EXPECT_FALSE(AllTheSame(Model().sent()));
}

struct Intruder {
    zkt::sim::VanqModel *model;
    bool sent = false;
};

// A broadcast frame of the right size with other bytes.
void InjectForeignFrame(void *raw)
{
    auto *i = static_cast<Intruder *>(raw);
    if (i->sent)
        return;
    i->sent = true;
    zkt::sim::Frame frame(1008, 0x5C);
    std::memset(frame.data(), 0xFF, 6);
    i->model->InjectFrame(frame);
}

TEST_F(VanqBulk, APacketThatFailsItsCheckEndsTheRunUnlessToldToGoOn)
{
    struct Case {
        u8 go_on;
        STATUS_CODE status;
    } cases[] = {{0, DORV_VALIDATION_FAILED}, {1, ZEL_SUCCESS}};
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.go_on);
        _ADAPTER_NODE *node = OpenLooped();
        Intruder intruder{&Model()};
        ASSERT_EQ(DorvRegisterTxRxCallback(node, InjectForeignFrame, 1, &intruder), ZEL_SUCCESS);
        _DORV_TXRX_PARAMETERS p = Packets(3000);
        p.ContinueAfterVerifyError = c.go_on;
        EXPECT_EQ(Run(node, p), c.status);
        EXPECT_TRUE(intruder.sent);
        EXPECT_EQ(node->DiagsStats.PacketsSent == 3000u, c.go_on == 1);
        TearDown();
    }
}

TEST_F(VanqBulk, NoLinkNoMemoryAndNoRecord)
{
    _ADAPTER_NODE *node = OpenLooped(0, "  setting link down\n");
    _DORV_TXRX_PARAMETERS p = Packets(10);
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 0;
    std::string log =
        Logged([&] { status = _DorvVanqTransmitAndReceiveSamePacket(node, &p, nullptr, 0, nullptr, &stop); });
    EXPECT_EQ(status, DORV_NO_LINK);
    EXPECT_TRUE(Has(log, "_DorvTransmitAndReceive: Quitting because no link.\n"));
    EXPECT_TRUE(Model().sent().empty());
    TearDown();

    node = OpenLooped();
    ASSERT_EQ(Run(node, Packets(1)), ZEL_SUCCESS);
    for (u8 verify : {0, 1}) {
        SCOPED_TRACE((int)verify);
        p = Packets(10);
        p.VerifyReceiveData = verify;
        const size_t before = Model().sent().size();
        {
            zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES, verify ? 1 : 0);
            EXPECT_EQ(_DorvVanqTransmitAndReceiveSamePacket(node, &p, nullptr, 0, nullptr, &stop),
                      ZEL_NOT_ENOUGH_SPACE);
            EXPECT_GT(shortage.refused(), 0u);
        }
        EXPECT_EQ(Model().sent().size(), before);
    }
    EXPECT_EQ(_DorvVanqTransmitAndReceiveSamePacket(nullptr, &p, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvVanqTransmitAndReceiveSamePacket(node, nullptr, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

} // namespace
