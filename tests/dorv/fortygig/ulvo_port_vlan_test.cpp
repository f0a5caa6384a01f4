// The 40-gigabit family's port VLAN test on the simulated function: 4096
// packets in switch loopback, each back with its filtered VLAN id, and the
// negative case at every 50th id under the next port tag.
#include <gtest/gtest.h>

#include <string>

#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "sim/core/faults.h"
#include "ulvo_port_support.h"
#include "zel_debug.h"

namespace {

class UlvoPortVlanTest : public zkt::test::UlvoPortFixture {
protected:
    static zkt::sim::BrenmoorSwitch &Switch() { return Model().firmware().switch_state; }
    std::string Run(_ADAPTER_NODE *node, STATUS_CODE *status)
    {
        return RunLogged([](_ADAPTER_NODE *n, _DORV_EVENT *stop) { return DorvTestPortVlan(n, nullptr, stop); }, node,
                         status, 0x900000);
    }
};

TEST_F(UlvoPortVlanTest, EveryIdComesBackTaggedAndTheNegativeCasesAreDropped)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    ASSERT_EQ(node->TestTable.TestPortVlan, _DorvUlvoTestPortVlan);
    const u32 changes = Switch().port_tag_changes();
    const size_t filters = Switch().macvlans();
    // Every one of the 4177 frames is read back below: more than the
    // default frame log's byte budget holds.
    Model().datapath().sent_log().SetLimits(zkt::sim::kModelFrameLogEntries, size_t(64) << 20);
    STATUS_CODE status = 1;
    const std::string log = Run(node, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log.substr(0, 2000);
    // Ids 50, 100, ..., 4050.
    EXPECT_EQ(Switch().port_tag_changes() - changes, 81u);
    const auto &sent = Model().datapath().sent();
    ASSERT_EQ(sent.size(), 4096u + 81u);
    // The ids run 1 to 4095 and then 1 again; id 50's packet is followed by
    // one under tag 51.
    auto tag = [&](size_t n) { return (sent[n][14] << 8 | sent[n][15]) & 0xFFF; };
    EXPECT_EQ(tag(0), 1);
    EXPECT_EQ(tag(49), 50);
    EXPECT_EQ(tag(50), 51);
    EXPECT_EQ(tag(51), 51);
    EXPECT_EQ(tag(sent.size() - 1), 1);
    EXPECT_EQ(tag(sent.size() - 2), 4095);
    EXPECT_EQ(Switch().macvlans(), filters) << "every id's filter is released";
    EXPECT_FALSE(Model().LoopedBack()) << "the switch loopback is taken away";
    EXPECT_EQ(node->CurrentTestStatus, 0u);
}

// Frames that leave under the wrong tag are dropped by the VSI's filter:
// the test stops at the second id and releases that id's filter again.
TEST_F(UlvoPortVlanTest, WrongTagIsNotReceived)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    Model().datapath().SetTransmitTagger([](zkt::sim::Frame &frame) { zkt::sim::InsertVlanTag(frame, 1); });
    const size_t filters = Switch().macvlans();
    STATUS_CODE status = 0;
    const std::string log = Run(node, &status);
    EXPECT_EQ(status, DORV_PACKET_NOT_RECEIVED);
    EXPECT_NE(log.find("Error in VLAN Filtering.  Packet not received.\n"), std::string::npos) << log;
    EXPECT_EQ(Model().datapath().sent().size(), 2u);
    EXPECT_EQ(Switch().macvlans(), filters);
    EXPECT_FALSE(Model().LoopedBack());
}

// The negative case's packet under the next tag that could not be sent is
// not a packet the filter dropped: nothing was received because nothing
// went out, so id 50 fails with the transmit's status instead of passing.
TEST_F(UlvoPortVlanTest, NegativeCaseWhosePacketCannotBeSentFails)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    // The 52nd transmit tail write of queue 0 (the first comes with the
    // ring) is id 50's negative packet.
    constexpr u64 kTail = 0x108000;
    Model().injected_faults().FailRegisters(0, kTail, kTail, zkt::sim::Faults::Access::Write, 1, 51);
    const size_t filters = Switch().macvlans();
    STATUS_CODE status = 0;
    const std::string log = Run(node, &status);
    EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kTail), 0u) << "the fault was reached";
    EXPECT_EQ(status, ZEL_HARDWARE_FAILURE) << "the transmit's own failure\n" << log.substr(0, 3000);
    EXPECT_NE(log.find("Error, packet for negative test case was not sent.\n"), std::string::npos) << log;
    EXPECT_EQ(Model().datapath().sent().size(), 50u) << "the test ends at id 50";
    EXPECT_EQ(Switch().macvlans(), filters);
    EXPECT_FALSE(Model().LoopedBack());
}

} // namespace
