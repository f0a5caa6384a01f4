// The 10-gigabit family's small checks on the simulated functions: the fan
// test and the hardware-alarm check by device role and PHY type, the
// DMA-coalescing test, the PF-VF mailbox check and the WQ72 time-sync test's
// choice of loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dorv_tests.h"
#include "dorv_timesync_tests.h"
#include "dorv_traffic.h"
#include "dulme_port_support.h"

namespace {

constexpr u32 kEsdp = 0x20, kDmacr = 0x2400;

class DulmeChecksTest : public zkt::test::DulmePortFixture {
protected:
    // The test host with one function given another device ID and lines.
    void StartAs(u8 device, u16 device_id, const std::string &lines)
    {
        std::string text = Topology();
        char head[40], ids[40];
        snprintf(head, sizeof(head), "function 0002:00:%02x.0", device);
        const size_t function = text.find(head);
        const size_t at = text.find("  ids 0x1e5a 0x", function);
        snprintf(ids, sizeof(ids), "  ids 0x1e5a 0x%04x", device_id);
        text.replace(at, strlen(ids), ids);
        text.insert(text.find("  model dulme\n", function) + 14, lines);
        StartHost(text);
    }
    static u32 Register(_ADAPTER_NODE *node, u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node->AdapterHandle, offset, &value);
        return value;
    }
};

TEST_F(DulmeChecksTest, FanFailureOnTheFanEquippedAdapter)
{
    const struct {
        const char *fan;
        u32 esdp;   // before the test: pin 1 as an output (bit 9) or an input
        u32 answer; // of the fan test and of the alarm check
    } rows[] = {
        {"on", 0x202, DULME_FAN_FAILED}, // the pin turned into an input shows the failure
        {"on", 0x000, DULME_FAN_FAILED},
        {"off", 0x202, ZEL_SUCCESS},
        {"off", 0x002, ZEL_SUCCESS},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.fan) + " " + std::to_string(row.esdp));
        StartAs(2, DULME_DEVICE_FAN, std::string("  setting phy tn\n  setting fan-failed ") + row.fan + "\n");
        _ADAPTER_NODE *node = Open(2);
        ASSERT_EQ(_DorvDulmePhyType(node), 2u);
        ZelWriteMacRegister32(node->AdapterHandle, kEsdp, row.esdp);
        EXPECT_EQ(_DorvDulmeTestFanFailure(node), row.answer);
        EXPECT_EQ(Register(node, kEsdp) & 0x200, 0u) << "pin 1 is left an input";
        ASSERT_EQ(node->TestTable.CheckHwAlarm, _DorvDulmeCheckHwAlarm);
        EXPECT_EQ(node->TestTable.CheckHwAlarm(node, nullptr), row.answer);
        TearDown();
    }
    // A pin register that cannot be read says nothing about the fan: the
    // test answers the failed read instead of a working fan.
    StartAs(2, DULME_DEVICE_FAN, "  setting phy tn\n  setting fan-failed on\n");
    _ADAPTER_NODE *node = Open(2);
    Model(2).injected_faults().FailRegisters(0, kEsdp, kEsdp, zkt::sim::Faults::Access::Read);
    const STATUS_CODE answer = _DorvDulmeTestFanFailure(node);
    EXPECT_NE(answer, ZEL_SUCCESS);
    EXPECT_NE(answer, ZEL_NOT_IMPLEMENTED) << "the fan is there";
}

TEST_F(DulmeChecksTest, AlarmByPhyTypeAndRole)
{
    // The ZV59 part whose PHY reports over-temperature (PMA 0x9005 bit 3).
    StartAs(0, DULME_DEVICE_THERMAL, "  setting phy tn\n");
    _ADAPTER_NODE *thermal = Open(0);
    EXPECT_EQ(_DorvDulmeCheckHwAlarm(thermal, nullptr), ZEL_SUCCESS);
    Model(0).phy().Poke(1, 0x9005, 0x8);
    EXPECT_EQ(_DorvDulmeCheckHwAlarm(thermal, nullptr), DULME_OVERHEATED);
    EXPECT_EQ(_DorvDulmeTestFanFailure(thermal), ZEL_NOT_IMPLEMENTED);
    TearDown();

    // A PHY-type-2 port of neither role; a PHY-type-3 WQ70 port, whose
    // module reports no overheating; a port without a PHY has no slot.
    StartAs(2, 0x2A00, "  setting phy tn\n");
    _ADAPTER_NODE *plain = Open(2);
    EXPECT_EQ(_DorvDulmeCheckHwAlarm(plain, nullptr), ZEL_NOT_IMPLEMENTED);
    _ADAPTER_NODE *wq70 = Open(1);
    ASSERT_EQ(_DorvDulmePhyType(wq70), 3u);
    EXPECT_EQ(_DorvDulmeCheckHwAlarm(wq70, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Open(0)->TestTable.CheckHwAlarm, nullptr);
    EXPECT_EQ(_DorvDulmeCheckHwAlarm(nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DulmeChecksTest, DmaCoalescingSendsAndPutsDmacrBack)
{
    // DMACR goes back to what it was after the transfer: left coalescing,
    // the port would run whatever comes next with changed latency and power
    // behind its user's back, where every other test undoes its own set-up
    // (the gigabit family's test does the same).
    Start();
    _ADAPTER_NODE *node = Open(3); // WQ72
    ASSERT_EQ(node->TestTable.TestDmac, _DorvWQ72TestDmac);
    for (u32 dmacr : {0x00000000u, 0x00000004u}) {
        SCOPED_TRACE(dmacr);
        ZelWriteMacRegister32(node->AdapterHandle, kDmacr, dmacr);
        const u64 start = Clock().Peek();
        const u64 sent = node->DiagsStats.PacketsSent;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 50, nullptr, nullptr, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(node->DiagsStats.PacketsSent - sent, 100u);
        EXPECT_EQ(Register(node, kDmacr), dmacr) << "coalescing is back as it was";
        // The watchdog paces the frames: 4 << 6 = 256 us between them.
        if (dmacr) {
            EXPECT_GE(MsSince(start), 25u);
        }
    }
    EXPECT_EQ(Open(1)->TestTable.TestDmac, nullptr) << "WQ70 has no coalescing test";
}

// The coalescing control is read to set its enable bit over it and to pace
// the frames from its watchdog, then written with the bit. A read that
// failed put the bit over a value never read, sent the frames unpaced and
// at the end wrote that value over the register's own; a write that failed
// sent the frames with coalescing off; both passed. The test stops with
// the access's status instead, before a frame is sent, the register as it
// was.
TEST_F(DulmeChecksTest, DmaCoalescingStopsWhenCoalescingCannotBeSetUp)
{
    Start();
    _ADAPTER_NODE *node = Open(3); // WQ72
    ZelWriteMacRegister32(node->AdapterHandle, kDmacr, 0x4);
    zkt::sim::Faults &faults = Model(3).injected_faults();
    for (const auto access : {zkt::sim::Faults::Access::Read, zkt::sim::Faults::Access::Write}) {
        SCOPED_TRACE(access == zkt::sim::Faults::Access::Read ? "read" : "write");
        const u64 sent = node->DiagsStats.PacketsSent;
        faults.FailRegisters(0, kDmacr, kDmacr, access, 1);
        EXPECT_NE(_DorvWQ72TestDmac(node), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kDmacr), 0u);
        EXPECT_EQ(node->DiagsStats.PacketsSent, sent) << "no frame without coalescing";
        EXPECT_EQ(Register(node, kDmacr), 0x4u);
    }
    EXPECT_EQ(_DorvWQ72TestDmac(node), ZEL_SUCCESS);
}

TEST_F(DulmeChecksTest, MailboxWordComesBackOnlyWhereThereIsAMailbox)
{
    Start();
    ZelEnableDebugPrint(0x100000);
    _ADAPTER_NODE *zv59 = Open(0);
    EXPECT_EQ(_DorvDulmeTestIovMailbox(zv59, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find(" Mail sent successfully\n"), std::string::npos);
    // The ZV58 has no VF mailboxes: nothing comes back, shown as 0.
    _ADAPTER_NODE *zv58 = Open(2);
    EXPECT_EQ(_DorvDulmeTestIovMailbox(zv58, nullptr, nullptr), DORV_PACKET_NOT_RECEIVED);
    EXPECT_NE(DebugText().find("Received nothing or 0x00000000 instead of 0xDEADBEEF"), std::string::npos);
}

TEST_F(DulmeChecksTest, TimeSyncWrapperPicksPhyLoopback)
{
    Start();
    _ADAPTER_NODE *node = Open(3); // WQ72: copper, PHY type 3, test 6 listed
    ASSERT_EQ(node->TestTable.TestTimeSyncOffload, _DorvWQ72TestTimeSyncSupportinHw);
    ASSERT_EQ(DorvIsTestSupported(node, DORV_TEST_PHY_LOOPBACK), 1);
    ZelEnableDebugPrint(0x101000);
    _DORV_TXRX_PARAMETERS p = {};
    // The generic test runs in PHY loopback (what it finds there is its own
    // matter).
    _DorvWQ72TestTimeSyncSupportinHw(node, &p, nullptr, nullptr);
    EXPECT_NE(DebugText().find("Applied PHY loopback mode."), std::string::npos);
    // Without the family's default link settings: the time-sync failure.
    node->TestTable.GetDefaultLinkSettings = nullptr;
    EXPECT_EQ(_DorvWQ72TestTimeSyncSupportinHw(node, &p, nullptr, nullptr), DULME_TIMESYNC_FAILED);
    EXPECT_EQ(Open(1)->TestTable.TestTimeSyncOffload, _DorvGenericTestTimeSyncSupportinHw);
}

} // namespace
