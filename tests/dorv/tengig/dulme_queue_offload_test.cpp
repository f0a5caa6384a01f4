// The 10-gigabit family's queue, filter and offload tests on the simulated
// functions: the multiple-receive-queue, DCE arbiter and NFS tests through
// their entry points, the hooks of the generic offload tests (5-tuple
// filters, the tunnelled-packet flow-director filter, the SCTP and IPv4
// descriptor verdicts) alone and under the generic tests that call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dorv_internal.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "dulme_port_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"
#include "../../zel/adapters/module3/dulme_offload_setups.h"
#include "../../zel/adapters/module3/dulme_queue.h"
#include "../../zel/adapters/module3/shared/dulme_hw.h"

namespace {

using zkt::test::DulmePort;
using zkt::test::kDulmePorts;

using Entry = STATUS_CODE (*)(_ADAPTER_NODE *, void *, _DORV_EVENT *);

class DulmeQueueOffloadTest : public zkt::test::DulmePortFixture {
protected:
    // Runs an entry point with the test lines on: its answer, and the lines.
    std::string RunEntry(Entry entry, _ADAPTER_NODE *node, STATUS_CODE *status)
    {
        ZelEnableDebugPrint(0x900000);
        const size_t before = DebugText().size();
        _DORV_EVENT stop = 0;
        *status = entry(node, nullptr, &stop);
        return DebugText().substr(before);
    }
    static size_t Sent(u8 device) { return Model(device).dma().SentFrames().size(); }
    static u32 Register(_ADAPTER_NODE *node, u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node->AdapterHandle, offset, &value);
        return value;
    }
    static bool Has(const std::string &log, const char *line) { return log.find(line) != std::string::npos; }
};

// The queue tests answer 0 on every MAC generation that lists them (NFS up
// to the WQ70), and each leaves the classification it set up undone.
TEST_F(DulmeQueueOffloadTest, QueueTestsPassThroughTheirEntryPoints)
{
    Start();
    const struct {
        const char *name;
        Entry entry;
        u32 last_mac; // the newest MAC type that has the test
    } tests[] = {
        {"multiple receive queues", DorvTestMultipleRxQueues, 0x30005},
        {"DCE arbiters", DorvTestDceArbiters, 0x30005},
        {"NFS identification", DorvTestNfsPacketIdentification, 0x30003},
    };
    for (const DulmePort &port : kDulmePorts) {
        if (port.mac == 0x30006)
            continue; // its port gets no link in the preferred loopback on the simulated host
        _ADAPTER_NODE *node = Open(port.device);
        for (const auto &test : tests) {
            SCOPED_TRACE(std::string(port.name) + ": " + test.name);
            STATUS_CODE status = 1;
            const std::string log = RunEntry(test.entry, node, &status);
            EXPECT_EQ(status, port.mac <= test.last_mac ? ZEL_SUCCESS : 0xC86A0003u) << log;
            if (port.mac != 0x30001) {
                EXPECT_EQ(Register(node, 0x5818) & 0x8u, 0u) << "VMDq classification is turned off";
                EXPECT_EQ(Register(node, 0x3020), 0u) << "the traffic-class map is cleared";
            }
        }
    }
}

// The receive slot of a port whose first received frame comes in with its
// destination mangled: the packet is there, but not the test's.
ZEL_SLOT_FUNCTION g_real_receive = nullptr;
u32 g_mangled = 0;
STATUS_CODE MangleFirstReceive(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *size, s32 *status)
{
    const STATUS_CODE answer =
        reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *, u32 *, s32 *)>(g_real_receive)(
            handle, queue, buffer, size, status);
    if (answer == ZEL_SUCCESS && g_mangled++ == 0)
        static_cast<u8 *>(buffer)[0] ^= 0xFF;
    return answer;
}

// A packet that fails validation fails the test, even when the packets and
// classes after it pass: the DCE arbiter test does not answer only what the
// last class of a round received, nor the ZV58 queue test only what the last
// of a class's 100 packets did.
TEST_F(DulmeQueueOffloadTest, EarlyValidationFailureIsKept)
{
    Start();
    const struct {
        const char *name;
        u8 device;
        Entry entry;
    } rows[] = {
        {"ZV59 DCE arbiters", 0, DorvTestDceArbiters},
        {"ZV58 multiple receive queues", 2, DorvTestMultipleRxQueues},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Open(row.device);
        ADAPTER_FUNCTION_TABLE *functions = zkt::test::FunctionsOf(node);
        g_real_receive = functions->Slot[ZEL_SLOT_ReceiveDataOnQueue];
        ASSERT_NE(g_real_receive, nullptr);
        g_mangled = 0;
        functions->Slot[ZEL_SLOT_ReceiveDataOnQueue] = reinterpret_cast<ZEL_SLOT_FUNCTION>(MangleFirstReceive);
        STATUS_CODE status = 0;
        const std::string log = RunEntry(row.entry, node, &status);
        functions->Slot[ZEL_SLOT_ReceiveDataOnQueue] = g_real_receive;
        EXPECT_EQ(status, DORV_VALIDATION_FAILED) << log;
        EXPECT_GE(g_mangled, 2u) << "the test went on receiving";
    }
}

// Slots of a ZV58 port whose arbiter set-up reports two traffic classes,
// and which records the receive queues made current, each with whether the
// queue below it had been released by then.
ZEL_SLOT_FUNCTION g_real_dcb = nullptr;
ZEL_SLOT_FUNCTION g_real_set_rx = nullptr;
std::vector<std::pair<u32, bool>> g_made_current;
STATUS_CODE TwoClassDcb(ADAPTER_HANDLE handle, u8 enable, void *classes)
{
    const STATUS_CODE status =
        reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u8, void *)>(g_real_dcb)(handle, enable, classes);
    if (classes)
        *static_cast<u32 *>(classes) = 2;
    return status;
}
STATUS_CODE RecordSetRx(ADAPTER_HANDLE handle, u32 queue)
{
    const RX_QUEUE_CONTROL *below = queue ? zel::dulme::RxQueue(_ZelHandleToStructurePtr(handle), queue - 1) : nullptr;
    g_made_current.emplace_back(queue, below && !below->Ring);
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32)>(g_real_set_rx)(handle, queue);
}

// The ZV58's test moves from pool to pool over all eight queues of a pool,
// whatever count of classes it sends on: each of the pool's queues is
// released and the next pool's eight are made current.
TEST_F(DulmeQueueOffloadTest, Zv58PoolsMoveOverAllTheirQueues)
{
    Start();
    _ADAPTER_NODE *node = Open(2);
    ADAPTER_FUNCTION_TABLE *functions = zkt::test::FunctionsOf(node);
    g_real_dcb = functions->Slot[ZEL_SLOT_SetHwDceArbiterConfiguration];
    g_real_set_rx = functions->Slot[ZEL_SLOT_SetCurrentRxQueue];
    ASSERT_NE(g_real_dcb, nullptr);
    ASSERT_NE(g_real_set_rx, nullptr);
    g_made_current.clear();
    functions->Slot[ZEL_SLOT_SetHwDceArbiterConfiguration] = reinterpret_cast<ZEL_SLOT_FUNCTION>(TwoClassDcb);
    functions->Slot[ZEL_SLOT_SetCurrentRxQueue] = reinterpret_cast<ZEL_SLOT_FUNCTION>(RecordSetRx);
    STATUS_CODE status = 1;
    const std::string log = RunEntry(DorvTestMultipleRxQueues, node, &status);
    functions->Slot[ZEL_SLOT_SetHwDceArbiterConfiguration] = g_real_dcb;
    functions->Slot[ZEL_SLOT_SetCurrentRxQueue] = g_real_set_rx;
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    // The start's queue set-up comes before the pool moves, the stop's after.
    std::vector<std::pair<u32, bool>> expected;
    for (u32 pool = 0; pool + 1 < 8; pool++)
        for (u32 j = 0; j < 8; j++)
            expected.emplace_back(pool + 1 + 8 * j, true);
    std::string made;
    for (const auto &[queue, below_released] : g_made_current)
        made += std::to_string(queue) + (below_released ? "r " : " ");
    EXPECT_NE(std::search(g_made_current.begin(), g_made_current.end(), expected.begin(), expected.end()),
              g_made_current.end())
        << "queues made current (r: the queue below released): " << made;
}

// The ZV59's multiple-queue test and the ZV58's: a packet that misses its
// queue fails the test, with the queue below it searched once.
TEST_F(DulmeQueueOffloadTest, MultipleQueuesFailOnAWrongQueue)
{
    Start();
    for (u8 device : {u8(0), u8(2)}) {
        SCOPED_TRACE(device);
        _ADAPTER_NODE *node = Open(device);
        // Every frame goes to queue 0 while the pool classification is cut.
        Model(device).registers().OnWrite(device == 2 ? 0x581C : 0x5818, [device](u64, u32, u32 after) {
            Model(device).registers().Poke(device == 2 ? 0x581C : 0x5818, after & ~(device == 2 ? 1u : 8u));
        });
        STATUS_CODE status = 0;
        const std::string log = RunEntry(DorvTestMultipleRxQueues, node, &status);
        EXPECT_EQ(status, DORV_VALIDATION_FAILED) << log;
    }
}

// Without receive-address entries (or pools) the ZV59's test ends before
// any traffic: nothing to divide the addresses by.
TEST_F(DulmeQueueOffloadTest, NoReceiveAddressesFailBeforeTraffic)
{
    Start();
    _ADAPTER_NODE *node = Open(0);
    _DorvDulmeHw(node)->mac.num_rar_entries = 0;
    const size_t before = Sent(0);
    _DORV_TXRX_PARAMETERS p = {};
    p.DontResetAdapter = 1; // a reset would count the entries again
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvZV59TestMultipleRxQueues(node, &p, nullptr, &stop, nullptr), 0xC86B7010u);
    EXPECT_EQ(Sent(0), before);
    EXPECT_EQ(Register(node, 0x5818) & 0x8u, 0u) << "classification is turned off";
}

// NFS identification needs the receive filter's NFS version: the port
// recognises NFSv4 only while 0x5008 selects it, and the test selects it.
TEST_F(DulmeQueueOffloadTest, NfsTestSelectsTheNfsVersion)
{
    Start();
    _ADAPTER_NODE *node = Open(0);
    ZelWriteMacRegister32(node->AdapterHandle, 0x5008, 0x100);
    STATUS_CODE status = 1;
    const std::string log = RunEntry(DorvTestNfsPacketIdentification, node, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_EQ(Register(node, 0x5008) & 0x300u, 0x200u);
    // Reads switched off (bit 7): the NFS pass fails on its first packet.
    Model(0).registers().OnWrite(0x5008, [](u64, u32, u32 after) {
        Model(0).registers().Poke(0x5008, after | 0x80u);
    });
    const std::string failed = RunEntry(DorvTestNfsPacketIdentification, node, &status);
    EXPECT_EQ(status, DORV_VALIDATION_FAILED);
    EXPECT_TRUE(Has(failed, "NFS packet did not set NFS packet type bit correctly.\n")) << failed;
}

// The NFS version is chosen by rewriting the receive filter's control word.
// A read of it that did not reach the device would write the word back
// with every other filter bit cleared, and a write that did not reach it
// leaves the version unchosen: either failure is the test's answer, before
// any packet, and the word is left as it was.
TEST_F(DulmeQueueOffloadTest, NfsTestAnswersAFilterControlAccessThatFailed)
{
    using Access = zkt::sim::Faults::Access;
    Start();
    _ADAPTER_NODE *node = Open(0);
    for (const Access access : {Access::Read, Access::Write}) {
        SCOPED_TRACE(access == Access::Read ? "read" : "write");
        ZelWriteMacRegister32(node->AdapterHandle, 0x5008, 0x1F100);
        _DORV_TXRX_PARAMETERS p = {};
        p.DontResetAdapter = 1; // a reset rewrites the filter control
        _DORV_EVENT stop = 0;
        const size_t before = Sent(0);
        Model(0).injected_faults().FailRegisters(0, 0x5008, 0x5008, access);
        EXPECT_EQ(_DorvDulmeTestNfsPacketIdentification(node, &p, nullptr, &stop, nullptr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Sent(0), before);
        EXPECT_EQ(Register(node, 0x5008), 0x1F100u);
    }
}

// The 5-tuple set-up: priorities run 1 to 7 over the entries, each with its
// compare mask, protocol and fields; the first priority-2 entry of each
// protocol gives the queue map; the generic tuple test passes with it.
TEST_F(DulmeQueueOffloadTest, TupleFiltersFollowTheirPriorities)
{
    Start();
    _ADAPTER_NODE *node = Open(0);
    ASSERT_EQ(node->TestTable.ConfigureTupleFiltersForTest, _DorvDulmeConfigureTupleFiltersForTest);
    std::vector<ZEL_TUPLE_FILTER> table(128);
    ZEL_TUPLE_PARAMETERS record = {};
    record.Filters = table.data();
    ASSERT_EQ(_DorvDulmeConfigureTupleFiltersForTest(node, &record), ZEL_SUCCESS);
    EXPECT_EQ(record.EnabledTypes, 7);
    EXPECT_EQ(record.DisableAllFirst, 1);
    const u8 priorities[16] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2};
    const u8 masks[8] = {0, 0x10, 0x0F, 0x0D, 0x0E, 0x0C, 0x04, 0x00};
    const u32 queues = ZelGetRxQueueCount(node->AdapterHandle);
    for (u32 i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        const ZEL_TUPLE_FILTER &f = table[i];
        EXPECT_EQ(f.Priority, priorities[i]);
        EXPECT_EQ(f.Flags, masks[f.Priority]);
        EXPECT_EQ(f.SourceAddress, i + 1);
        EXPECT_EQ(f.DestinationAddress, 0x101 + i);
        EXPECT_EQ(f.SourcePort, 0x101 + i);
        EXPECT_EQ(f.DestinationPort, i + 1);
        const u8 protocol = f.Priority == 2 ? (u8)((i & 1) + 1) : f.Priority == 1 ? 0 : (u8)(i % 3);
        EXPECT_EQ(f.Protocol, protocol);
        EXPECT_EQ(f.Queue, i % queues);
        EXPECT_EQ(f.ImmediateInterrupt, 1);
    }
    EXPECT_EQ(table[8].Priority, 2);
    EXPECT_EQ(table[8].Protocol, 1);
    // Entry 1 (priority 2, protocol 2) and entry 8 (protocol 1) come first.
    EXPECT_EQ(record.QueueMap[2], table[1].Queue);
    EXPECT_EQ(record.QueueMap[1], table[8].Queue);

    STATUS_CODE status = 1;
    const std::string log = RunEntry(
        [](_ADAPTER_NODE *n, void *, _DORV_EVENT *stop) { return DorvTestTupleOffload(n, nullptr, stop); }, node,
        &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
}

// The SCTP verdict of an advanced descriptor: the packet-type and
// checked bits first, then the error bit against the pass, or on transmit
// the CRC the packet carries.
TEST_F(DulmeQueueOffloadTest, SctpDescriptorVerdicts)
{
    Start();
    _ADAPTER_NODE *node = Open(0);
    u8 packet[64] = {};
    const u32 crc = 0x12345678;
    packet[42] = 0x12, packet[43] = 0x34, packet[44] = 0x56, packet[45] = 0x78;
    const struct {
        const char *what;
        u32 offloads;
        u64 word0, word1;
        u32 expected, pass;
        STATUS_CODE answer;
        const char *line;
    } rows[] = {
        {"no checked bit, right CRC", 0x200000, 0x410, 0x1, crc, 0, DORV_VALIDATION_FAILED,
         "SCTP packet is not recognized.\n"},
        {"not SCTP", 0, 0x110, 0x21, 0, 0, DORV_VALIDATION_FAILED, "SCTP packet is not recognized.\n"},
        {"receive pass 0, clean", 0, 0x410, 0x21, 0, 0, ZEL_SUCCESS, "TestPass 0: SCTP CRC error bit not set passed.\n"},
        {"receive pass 0, error", 0, 0x410, 0x40000021, 0, 0, DORV_VALIDATION_FAILED,
         "TestPass 0: SCTP CRC error bit not set failed.\n"},
        {"receive pass 1, error", 0, 0x410, 0x40000021, 0, 1, ZEL_SUCCESS, "TestPass1: SCTP CRC error bit set passed.\n"},
        {"receive pass 1, clean", 0, 0x410, 0x21, 0, 1, DORV_VALIDATION_FAILED,
         "TestPass1: SCTP CRC error bit set failed.\n"},
        {"transmit, right CRC", 0x200000, 0x410, 0x21, crc, 0, ZEL_SUCCESS, "SCTP Tx CRC offload passed.\n"},
        {"transmit, other CRC", 0x200000, 0x410, 0x21, crc + 1, 0, DORV_VALIDATION_FAILED,
         "SCTP CRC offload failed.\n"},
        {"transmit, error bit", 0x200000, 0x410, 0x40000021, crc, 0, DORV_VALIDATION_FAILED,
         "SCTP CRC offload failed.\n"},
    };
    ZelEnableDebugPrint(0x900000 | 0x100000);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ZelSetOffloadMode(node->AdapterHandle, row.offloads);
        const size_t before = DebugText().size();
        EXPECT_EQ(_DorvDulmeValidateSctpTxRxOffload(node, row.word0, row.word1, row.expected, packet, row.pass),
                  row.answer);
        EXPECT_TRUE(Has(DebugText().substr(before), row.line));
    }
    ZelSetOffloadMode(node->AdapterHandle, 0);
    // The ZV58 has no SCTP offload: every descriptor fails.
    _ADAPTER_NODE *zv58 = Open(2);
    EXPECT_EQ(_DorvDulmeValidateSctpTxRxOffload(zv58, 0x410, 0x21, 0, packet, 0), DORV_VALIDATION_FAILED);
    EXPECT_EQ(_DorvDulmeValidateSctpTxRxOffload(nullptr, 0x410, 0x21, 0, packet, 0), ZEL_INVALID_PARAMETER);
}

// The generic SCTP tests (transmit insertion, then receive checking of good
// and corrupted CRCs) and the receive IPv4 checksum test run on the port's
// own descriptors with the family's hooks.
TEST_F(DulmeQueueOffloadTest, GenericChecksumTestsPassWithTheHooks)
{
    Start();
    using Slot = STATUS_CODE (*_DORV_TEST_TABLE::*)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *);
    const struct {
        const char *name;
        Slot slot;
        u32 offloads;
        u64 format; // 0: the test's own
        u8 device;
    } rows[] = {
        {"SCTP transmit, WQ72", &_DORV_TEST_TABLE::TestSctpTxCrcOffload, 0x200000, 0, 3},
        {"SCTP receive, WQ72", &_DORV_TEST_TABLE::TestSctpRxCrcOffload, 0x400000, 0, 3},
        {"SCTP transmit, ZV59", &_DORV_TEST_TABLE::TestSctpTxCrcOffload, 0x200000, 0, 0},
        {"IPv4 receive, ZV59", &_DORV_TEST_TABLE::TestRxChecksumOffload, 0x10, 0xFFFFFFFFFF1F0001ull, 0},
        {"IPv4 receive, ZV58", &_DORV_TEST_TABLE::TestRxChecksumOffload, 0x10, 0xFFFFFFFFFF1F0001ull, 2},
    };
    _ADAPTER_NODE *nodes[3] = {Open(0), nullptr, Open(2)};
    _ADAPTER_NODE *wq72 = Open(3);
    ZelEnableDebugPrint(0x900000);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = row.device == 3 ? wq72 : nodes[row.device];
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = 10;
        p.PacketSize = 256;
        p.PacketFormat = row.format ? row.format : 0xFFFFFFFFFF020001ull;
        p.EnableOffloads = row.offloads;
        p.AcceptBroadcastPackets = 1;
        const size_t sent = Sent(row.device), before = DebugText().size();
        _DORV_EVENT stop = 0;
        ASSERT_NE(node->TestTable.*row.slot, nullptr);
        EXPECT_EQ((node->TestTable.*row.slot)(node, &p, nullptr, &stop), ZEL_SUCCESS) << DebugText().substr(before);
        EXPECT_GE(Sent(row.device), sent + 10) << "packets went through the port";
    }
}

// The IPv4 hook on legacy descriptors: a frame without an IPv4 header has
// no checksum computed; nothing pending is "not received".
TEST_F(DulmeQueueOffloadTest, Ipv4HookFailures)
{
    Start();
    _ADAPTER_NODE *node = Open(0);
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = 3;
    p.PacketSize = 256;
    p.PacketFormat = 0xFFFFFFFFFF020001ull; // a plain diagnostic frame
    p.AcceptBroadcastPackets = 1;
    _DORV_EVENT stop = 0;
    STATUS_CODE status = 1;
    ZelEnableDebugPrint(0x900000);
    const size_t before = DebugText().size();
    status = node->TestTable.TestRxChecksumOffload(node, &p, nullptr, &stop);
    EXPECT_EQ(status, DORV_VALIDATION_FAILED);
    EXPECT_TRUE(Has(DebugText().substr(before), "IPv4 checksum test failed to set IPCS in RX descriptor.\n"));

    u8 good = 7;
    EXPECT_EQ(_DorvDulmeReceiveAndCheckIpv4Checksum(node, &p, &stop, &good), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(good, 7);
    EXPECT_EQ(_DorvDulmeReceiveAndCheckIpv4Checksum(node, &p, &stop, nullptr), ZEL_INVALID_PARAMETER);
}

// FCoE frames sent without their FC CRC come back with the one the port
// appended: the family's transmit-CRC test (both short forms, 1000 frames
// each) and the generic FCoE test with its redirector queues; without the
// FCoE offload the port appends nothing and the CRC test fails, as it does
// when a frame cannot be sent.
TEST_F(DulmeQueueOffloadTest, FcoeCrcAppendedOnTransmit)
{
    Start();
    ZelEnableDebugPrint(0x900000);
    _ADAPTER_NODE *first = nullptr;
    for (u8 device : {u8(0), u8(1), u8(3)}) {
        SCOPED_TRACE(device);
        _ADAPTER_NODE *node = Open(device);
        if (!first)
            first = node;
        ASSERT_EQ(node->TestTable.TestFcoeTxCrcOffload, _DorvDulmeTestFcoeTxCrcOffload);
        _DORV_TXRX_PARAMETERS p = {};
        p.EnableOffloads = 0x800000;
        p.AcceptBroadcastPackets = 1;
        _DORV_EVENT stop = 0;
        size_t before = DebugText().size();
        EXPECT_EQ(_DorvDulmeTestFcoeTxCrcOffload(node, &p, nullptr, &stop), ZEL_SUCCESS)
            << DebugText().substr(before);
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u) << "the offload mode is put back";
        STATUS_CODE status = 1;
        const std::string log = RunEntry(DorvTestFcoeTxRxFeatures, node, &status);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        p.EnableOffloads = 0;
        before = DebugText().size();
        EXPECT_EQ(_DorvDulmeTestFcoeTxCrcOffload(node, &p, nullptr, &stop), DORV_VALIDATION_FAILED);
        const std::string failed = DebugText().substr(before);
        EXPECT_TRUE(Has(failed, "\nFcoe Crc does not match.\n")) << failed;
        EXPECT_TRUE(Has(failed, "FcCrcExpected[3]=")) << failed;
    }
    // Frames whose send fails (the queue's tail writes refused) never come
    // back: the test fails on the missing frame instead of passing.
    _ADAPTER_NODE *node = first;
    Model(0).injected_faults().FailRegisters(0, 0x6018, 0x6018, zkt::sim::Faults::Access::Write,
                                             zkt::sim::Faults::kEvery);
    _DORV_TXRX_PARAMETERS p = {};
    p.EnableOffloads = 0x800000;
    p.AcceptBroadcastPackets = 1;
    _DORV_EVENT stop = 0;
    const size_t before = DebugText().size();
    EXPECT_EQ(_DorvDulmeTestFcoeTxCrcOffload(node, &p, nullptr, &stop), DORV_VALIDATION_FAILED);
    Model(0).injected_faults().Clear();
    const std::string missing = DebugText().substr(before);
    EXPECT_TRUE(Has(missing, "\nNo packet received in FCoE Tx checksum offload test.\n")) << missing;
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

// The WQ72's tunnel filter: one cloud-mode flow-director filter to the
// queue asked for; a port without flow-director filters answers 1, and one
// whose filter entries cannot be allocated says so and answers 0xC86A0002
// (the tunnel test then fails on it) with nothing handed to the port.
TEST_F(DulmeQueueOffloadTest, TunnelFilterSetUp)
{
    Start();
    _ADAPTER_NODE *node = Open(3);
    ASSERT_EQ(node->TestTable.ConfigureFiltersForTunneledPackets, _DorvWQ72ConfigureFiltersForTunneledPackets);
    _DORV_TXRX_PARAMETERS p = {};
    const u32 entries = ZelGetFilterCount(node->AdapterHandle, ZEL_FILTER_KIND_FLOW_DIRECTOR);
    ASSERT_GT(entries, 0u);
    {
        zkt::sim::HeapShortage shortage(entries * (u32)sizeof(DULME_FD_FILTER));
        ZelEnableDebugPrint(0x900000);
        const size_t before = DebugText().size();
        EXPECT_EQ(_DorvWQ72ConfigureFiltersForTunneledPackets(node, 1, &p), 0xC86A0002u);
        EXPECT_EQ(shortage.refused(), 1u);
        EXPECT_TRUE(Has(DebugText().substr(before), "Failed to allocate memory for Flow Director filters.\n"));
    }
    ZelSetOffloadMode(node->AdapterHandle, p.EnableOffloads);
    EXPECT_TRUE(Model(3).fdir().filters().empty());
    ZelSetOffloadMode(node->AdapterHandle, 0);
    EXPECT_EQ(_DorvWQ72ConfigureFiltersForTunneledPackets(node, 1, &p), ZEL_SUCCESS);
    EXPECT_EQ(p.EnableOffloads, 0x2000000u);
    // The port takes the stored filters when the flow director comes on.
    ZelSetOffloadMode(node->AdapterHandle, p.EnableOffloads);
    EXPECT_EQ(Model(3).fdir().filters().size(), 1u);
    ZelSetOffloadMode(node->AdapterHandle, 0);
    _ADAPTER_NODE *zv58 = Open(2);
    EXPECT_EQ(_DorvWQ72ConfigureFiltersForTunneledPackets(zv58, 1, &p), 1u);
}

} // namespace
