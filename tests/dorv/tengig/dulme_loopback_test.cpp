// The 10-gigabit family's loopback tests on the simulated functions: the
// preconfigured and PHY loopback tests through the dispatcher, the restart
// limit of the engine, its failures (loopback refused, nothing sent), the
// link settings afterwards, and the external loopback test over a plug.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dorv_internal.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "dulme_port_support.h"
#include "zel_link_calls.h"

namespace {

using zkt::test::DulmePort;

class DulmeLoopbackTest : public zkt::test::DulmePortFixture {
protected:
    static std::vector<u32> Supported(_ADAPTER_NODE *node)
    {
        u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        u32 capacity = DORV_SUPPORTED_TESTS_CAPACITY;
        _DorvDulmeGetSupportedTests(node, &capacity, ids);
        std::vector<u32> list;
        for (u32 id : ids) {
            if (id)
                list.push_back(id);
        }
        return list;
    }
    static bool Lists(const std::vector<u32> &ids, u32 id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    static size_t Count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }
    static _DORV_TXRX_PARAMETERS Lockstep(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = packets;
        p.PacketSize = 256;
        p.PacketFormat = 0xFFFFFFFFFF020001ull;
        p.ConfirmEveryTransmit = 1;
        p.VerifyReceiveData = 1;
        return p;
    }
};

// The preconfigured tests (50000 frames each) through the dispatcher, one
// port per case so the runs spread over the test workers.
class DulmeDispatcherLoopbackTest : public DulmeLoopbackTest, public testing::WithParamInterface<DulmePort> {};

TEST_P(DulmeDispatcherLoopbackTest, ListedLoopbackIdsPass)
{
    const DulmePort port = GetParam();
    Start(port.device);
    _ADAPTER_NODE *node = Open(port.device);
    const std::vector<u32> ids = Supported(node);
    LINK_SETTINGS before = {};
    ZelGetLinkSettings(node->AdapterHandle, &before);
    ZelEnableDebugPrint(0x100000);
    for (u32 id : {5u, 17u, 18u, 6u}) {
        if (!Lists(ids, id))
            continue;
        SCOPED_TRACE(id);
        const size_t mark = DebugText().size();
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        // The extended test is the segmentation test, not a loopback run.
        EXPECT_EQ(DebugText().find("TSO test function returned", mark) != std::string::npos, id == 18);
        // The link settings read back as they were, loopback off.
        LINK_SETTINGS after = {};
        ZelGetLinkSettings(node->AdapterHandle, &after);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
        EXPECT_EQ(zkt::test::DulmeLoopbackRead(node->AdapterHandle), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, DulmeDispatcherLoopbackTest, testing::ValuesIn(zkt::test::kDulmePorts),
                         [](const testing::TestParamInfo<DulmePort> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '_', 'X');
                             return name;
                         });

TEST_F(DulmeLoopbackTest, PhyLoopbackSlotByPhyType)
{
    // The ZV59 port has no PHY (serial link), the WQ70 its 10GBASE-T PHY.
    Start();
    EXPECT_EQ(Open(0)->TestTable.TestPhyLoopback, nullptr);
    _ADAPTER_NODE *wq70 = Open(1);
    ASSERT_EQ(_DorvDulmePhyType(wq70), 3u);
    EXPECT_EQ(wq70->TestTable.TestPhyLoopback, _DorvDulmeTestPhyLoopback);
    _DORV_TXRX_PARAMETERS p = Lockstep(20);
    EXPECT_EQ(_DorvDulmeTestPhyLoopback(wq70, &p, nullptr, 0, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(wq70->DiagsStats.PacketsReceived, 20u);
}

// The engine takes the 10GBASE-T PHY out of low-power mode by clearing one
// bit of its control word (device 1, register 0). A read of the word that
// failed had 0 written back, the word's other bits wiped; the word is now
// left as it was.
TEST_F(DulmeLoopbackTest, APhyControlWordThatCannotBeReadIsLeftAsItWas)
{
    constexpr u64 kMdioCommand = 0x425C;
    constexpr u16 kControl = 0x2040; // 10 Gb/s speed selection
    Start();
    _ADAPTER_NODE *wq70 = Open(1);
    const ADAPTER_HANDLE handle = wq70->AdapterHandle;
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle, 1, 0, kControl), ZEL_SUCCESS);
    Model(1).injected_faults().FailRegisters(0, kMdioCommand, kMdioCommand, zkt::sim::Faults::Access::Read, 1);
    _DORV_TXRX_PARAMETERS p = Lockstep(0);
    p.DontStartAdapter = 1;
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ASSERT_EQ(ZelGetLinkSettings(handle, &settings), ZEL_SUCCESS);
    _DorvDulmeLoopback(wq70, &p, &settings, 0, nullptr, nullptr);
    EXPECT_EQ(Model(1).injected_faults().RegisterFaultsLeft(0, kMdioCommand), 0u) << "the fault was not reached";
    u16 control = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle, 1, 0, &control), ZEL_SUCCESS);
    EXPECT_EQ(control, kControl);
}

TEST_F(DulmeLoopbackTest, RestartLimitFollowsTheCount)
{
    // Every tenth looped frame is lost: each lost one restarts the adapter
    // until the restarts pass the limit.
    const struct {
        u64 packets;
        size_t limit;
    } rows[] = {{19999, 3}, {20000, 4}, {100000, 20}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.packets);
        EXPECT_EQ(_DorvDulmeLoopbackRestartLimit(row.packets), row.limit);
        Start(0, "  setting loopback-drop-every 10\n");
        _ADAPTER_NODE *node = Open(0);
        ZelEnableDebugPrint(0x900000 | 0x100000);
        const size_t mark = DebugText().size(); // the log goes on across hosts
        _DORV_TXRX_PARAMETERS p = Lockstep(row.packets);
        EXPECT_EQ(_DorvDulmeTestMacLoopback(node, &p, nullptr, 0, nullptr, nullptr), DORV_PACKET_NOT_RECEIVED);
        const std::string log = DebugText().substr(mark);
        EXPECT_EQ(Count(log, "_DorvDulmeLoopback resetting and continuing."), row.limit + 1);
        EXPECT_NE(log.find("too many times a packet was expected and not received"), std::string::npos);
        TearDown();
    }
}

TEST_F(DulmeLoopbackTest, LostFrameWithoutProgressEndsAtOnce)
{
    // Every frame is lost: the first round makes no progress, so no restart.
    Start(0, "  setting loopback-drop-every 1\n");
    _ADAPTER_NODE *node = Open(0);
    ZelEnableDebugPrint(0x100000);
    _DORV_TXRX_PARAMETERS p = Lockstep(100);
    EXPECT_EQ(_DorvDulmeTestMacLoopback(node, &p, nullptr, 0, nullptr, nullptr), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(Count(DebugText(), "resetting and continuing"), 0u);
}

// A run without a count (PacketsToSend 0) goes on until the stop word or a
// lost frame. The lost frame restarts the adapter once and ends the run with
// its status, as a counted run that reached its count does; it no longer
// goes on to the restart limit, where a stop before the limit answered the
// last round's pass over the lost frame.
TEST_F(DulmeLoopbackTest, RunWithoutACountEndsAtItsFirstRestart)
{
    Start(0, "  setting loopback-drop-every 10\n");
    _ADAPTER_NODE *node = Open(0);
    ZelEnableDebugPrint(0x900000 | 0x100000);
    const size_t mark = DebugText().size();
    _DORV_TXRX_PARAMETERS p = Lockstep(0);
    EXPECT_EQ(_DorvDulmeTestMacLoopback(node, &p, nullptr, 0, nullptr, nullptr), DORV_PACKET_NOT_RECEIVED);
    const std::string log = DebugText().substr(mark);
    EXPECT_EQ(Count(log, "_DorvDulmeLoopback resetting and continuing."), 1u);
    EXPECT_EQ(log.find("too many times a packet was expected"), std::string::npos);
}

TEST_F(DulmeLoopbackTest, RoundThatSendsNothingFails)
{
    // A lock-step operation that answers 0 without sending anything.
    Start();
    _ADAPTER_NODE *node = Open(0);
    node->TestTable.TestTransmitAndReceiveLockStep = [](_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *,
                                                        _DORV_EVENT *) -> STATUS_CODE { return ZEL_SUCCESS; };
    ZelEnableDebugPrint(0x900000);
    _DORV_TXRX_PARAMETERS p = Lockstep(10);
    EXPECT_EQ(_DorvDulmeTestMacLoopback(node, &p, nullptr, 0, nullptr, nullptr), DULME_ZERO_PACKETS_SENT);
    EXPECT_NE(DebugText().find("_DorvDulmeLoopback: Zero packets sent"), std::string::npos);
}

TEST_F(DulmeLoopbackTest, RefusedLoopbackModeFails)
{
    // The MAC loopback bit does not stick: the link state never shows it.
    Start(0, "  setting stuck-bits 0x4240:0x8000\n");
    _ADAPTER_NODE *node = Open(0);
    LINK_SETTINGS settings = {};
    ZelGetLinkSettings(node->AdapterHandle, &settings);
    _DORV_TXRX_PARAMETERS p = Lockstep(10);
    EXPECT_EQ(_DorvDulmeTestMacLoopback(node, &p, &settings, 0, nullptr, nullptr), DULME_LOOPBACK_MODE_NOT_SET);
    EXPECT_EQ(settings.LoopbackMode, 0u) << "the caller's record ends with loopback off";
    EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
    EXPECT_EQ(zel::dulme::HwOf(_ZelHandleToStructurePtr(node->AdapterHandle))->adapter_stopped, 1);
}

class DulmeExternalLoopbackTest : public DulmeLoopbackTest {
protected:
    // A port with a loopback plug: the WQ70's copper port (100 Mb/s, 1 and
    // 10 Gb/s) or the ZV59's fibre port (1 Gb/s only).
    _ADAPTER_NODE *PluggedPort(u8 device, u32 capabilities, const std::string &lines = "")
    {
        Start(device, "  setting cable loopback\n  setting link-partner 10g-1g\n" + lines);
        _ADAPTER_NODE *node = Open(device);
        u32 offered = 0;
        ZelGetLinkCapabilities(node->AdapterHandle, &offered);
        EXPECT_EQ(offered, capabilities);
        return node;
    }
    static DULME_EXTERNAL_LOOPBACK_COUNTS Counts(u32 m10, u32 m100, u32 g1, u32 g10)
    {
        return DULME_EXTERNAL_LOOPBACK_COUNTS{m10, m100, g1, 0, 0, g10, {}};
    }
};

TEST_F(DulmeExternalLoopbackTest, RunsTheSpeedsThePortOffers)
{
    _ADAPTER_NODE *node = PluggedPort(1, 0xA8);
    ZelEnableDebugPrint(0x100000);
    char message[160] = "old text";
    DULME_EXTERNAL_LOOPBACK_COUNTS counts = Counts(7, 0, 30, 12);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 8, &stop, &counts, message), ZEL_SUCCESS);
    EXPECT_STREQ(message, "");
    const std::string log = DebugText();
    EXPECT_NE(log.find("Performing Ext. Loopback @ 1000Mbps"), std::string::npos);
    EXPECT_NE(log.find("Performing Ext. Loopback @ 10000Mbps"), std::string::npos);
    EXPECT_EQ(log.find("@ 10Mbps"), std::string::npos) << "10 Mb/s is not among the port's speeds";
    EXPECT_NE(log.find("ExternalLoopback test - successful."), std::string::npos);
    EXPECT_EQ(node->DiagsStats.VerificationSuccess, 12u) << "the last speed's";
    EXPECT_EQ(zkt::test::DulmeLoopbackRead(node->AdapterHandle), 0u);
}

TEST_F(DulmeExternalLoopbackTest, CountsThatRunNothingAnswerOne)
{
    _ADAPTER_NODE *node = PluggedPort(0, 0x20);
    ZelEnableDebugPrint(0x810000);
    const DULME_EXTERNAL_LOOPBACK_COUNTS rows[] = {
        Counts(0, 0, 0, 0),   // nothing asked
        Counts(0, 0, 0, 500), // only 10 Gb/s, which the port does not offer
        Counts(9, 0, 0, 0),   // only 10 Mb/s, the same
    };
    for (const DULME_EXTERNAL_LOOPBACK_COUNTS &counts : rows) {
        DULME_EXTERNAL_LOOPBACK_COUNTS copy = counts;
        EXPECT_EQ(_DorvDulmeExternalLoopbackTest(node, &copy, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    }
    EXPECT_NE(DebugText().find("Incorrect number of packets set for all supported speeds"), std::string::npos);
    EXPECT_EQ(_DorvDulmeExternalLoopbackTest(node, nullptr, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
}

TEST_F(DulmeExternalLoopbackTest, StopAndFailureLeaveTheirText)
{
    _ADAPTER_NODE *node = PluggedPort(1, 0xA8);
    DULME_EXTERNAL_LOOPBACK_COUNTS counts = Counts(0, 0, 50, 0);
    char message[160] = "";
    _DORV_EVENT stop = 1; // a stop that came during the speed
    EXPECT_EQ(_DorvDulmeExternalLoopbackTest(node, &counts, message, &stop), DORV_EXTERNAL_LOOPBACK_STOPPED);
    EXPECT_STREQ(message, "External Loopback Test cancelled by user during 1000Mbps test.\n");
    TearDown();

    // Every looped frame lost: five attempts, then the failure text.
    node = PluggedPort(1, 0xA8, "  setting loopback-drop-every 1\n");
    ZelEnableDebugPrint(0x100000);
    stop = 0;
    EXPECT_EQ(_DorvDulmeExternalLoopbackTest(node, &counts, message, &stop), DORV_PACKET_NOT_RECEIVED);
    EXPECT_STREQ(message, "External Loopback Test failed loopback at 1000Mbps.\n");
    EXPECT_NE(DebugText().find("attempt 5 of 5"), std::string::npos);
}

} // namespace
