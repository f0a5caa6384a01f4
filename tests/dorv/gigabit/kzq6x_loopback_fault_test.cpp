// The gigabit loopback tests when a register the library itself reads and
// writes fails: the receive control word the engine sets before each round,
// and the packet-buffer split the preconfigured test saves and puts back. A
// failed access fails the test with its status, and nothing is written from
// a value that was never read.
#include <gtest/gtest.h>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_test_support.h"
#include "kzq6x_d.h"
#include "traffic_test_support.h"
#include "zel/adapters/module0/kzq6x_adapter.h"

namespace {

using zkt::sim::Faults;

constexpr u64 kRctl = 0x100;
constexpr u64 kPba = 0x1000;
constexpr u32 kPhyLoopbackTest = 6;

class Kzq6xLoopbackFaultTest : public zkt::test::TrafficFixture {
protected:
    // A port opened for traffic whose preconfigured runs send 500 frames.
    _ADAPTER_NODE *OpenShortRunning(const DEVICE_LOCATION &location)
    {
        StartHost();
        _ADAPTER_NODE *node = OpenNode(location, DORV_INIT_TXRX);
        zel::module0::HwOf(_ZelHandleToStructurePtr(node->AdapterHandle))->mac.special_platform = true;
        return node;
    }
    static Faults &FaultsOf(const char *function)
    {
        return zkt::sim::Current()->Function(function)->model()->injected_faults();
    }
    static u32 Register(_ADAPTER_NODE *node, u32 offset)
    {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(node->AdapterHandle, offset, &value), ZEL_SUCCESS);
        return value;
    }
};

// The engine clears two receive filter bits and sets one in RCTL before the
// frames; a read that failed once had the bits of 0 written over the word
// (the receiver switched off) and the frames' pass stood, as did a write that
// failed. Either now ends the run with the access's failure before a frame.
// On the JQ40's direct PHY loopback the start and the units before it read
// RCTL eight times and write it seven.
TEST_F(Kzq6xLoopbackFaultTest, AReceiveControlWordThatFailsEndsTheRunBeforeAFrame)
{
    const struct {
        const char *name;
        Faults::Access access;
        u32 spared;
    } rows[] = {
        {"read", Faults::Access::Read, 8},
        {"write", Faults::Access::Write, 7},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenShortRunning(Location(2, 0, 1));
        FaultsOf("02:00.1").FailRegisters(0, kRctl, kRctl, row.access, 1, row.spared);
        _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(nullptr, 0);
        p.PacketsToSend = 40;
        p.GenerateRandomPacketSize = 0;
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvKzq6xTestPhyLoopback(node, &p, nullptr, 0, nullptr, &stop), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(FaultsOf("02:00.1").RegisterFaultsLeft(0, kRctl), 0u) << "the fault was not reached";
        EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
        TearDown();
    }
}

// The preconfigured PHY test of a port below MAC type 62 (01:00.2, type 61)
// saves the packet-buffer split and puts it back after its two passes. A
// save that failed once had its passes run and 0 written back as the split;
// it now fails the test before any pass. A read back that fails has the
// saved split written over it and fails a test that passed, where it once
// reported the pass. The save is the test's first read of PBA, the read back
// its sixth (the two partitions read it four times between).
TEST_F(Kzq6xLoopbackFaultTest, APacketBufferSplitThatCannotBeReadFailsTheTestAndStaysAsFound)
{
    const struct {
        const char *name;
        u32 spared;
        u64 frames;
    } rows[] = {
        {"save", 0, 0},
        {"read back", 5, 500},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenShortRunning(Location(1, 0, 2));
        ASSERT_LT(_DorvKzq6xMacType(node), 62u);
        const u32 before = Register(node, kPba);
        FaultsOf("01:00.2").FailRegisters(0, kPba, kPba, Faults::Access::Read, 1, row.spared);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, kPhyLoopbackTest, &stop, nullptr, nullptr),
                  ZEL_OS_IO_FAILURE);
        EXPECT_EQ(FaultsOf("01:00.2").RegisterFaultsLeft(0, kPba), 0u) << "the fault was not reached";
        EXPECT_EQ(node->DiagsStats.PacketsSent, row.frames);
        EXPECT_EQ(Register(node, kPba), before);
        TearDown();
    }
}


// The external loopback set-up forces 10 or 100 Mb/s in the device control
// word as the start left it (its fifth read of the word). A read that failed
// had the forced-speed word built on 0, the control's other bits wiped, and
// the set-up answered done; it now answers the read's failure and leaves
// the word without the forced speed.
TEST_F(Kzq6xLoopbackFaultTest, ADeviceControlThatCannotBeReadLeavesTheExternalLoopbackUnset)
{
    constexpr u64 kCtrl = 0;
    constexpr u32 kForcedSpeed = 0x1800;
    for (const u32 speed : {10u, 100u}) {
        SCOPED_TRACE(speed);
        _ADAPTER_NODE *node = OpenShortRunning(Location(1, 0, 2));
        FaultsOf("01:00.2").FailRegisters(0, kCtrl, kCtrl, Faults::Access::Read, 1, 4);
        EXPECT_EQ(_DorvKzq6xSetupExternalLoopback(node, speed, nullptr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(FaultsOf("01:00.2").RegisterFaultsLeft(0, kCtrl), 0u) << "the fault was not reached";
        EXPECT_EQ(Register(node, kCtrl) & kForcedSpeed, 0u);
        TearDown();
    }
}

} // namespace
