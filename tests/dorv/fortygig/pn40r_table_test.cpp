// The switch host interface family's test table on a simulated PEP: the
// slots the filler fills and leaves empty, the supported list with and
// without the global register window and at a small capacity, the preferred
// loopback mode, and the statistics over the module's 128 per-queue
// records.
#include <gtest/gtest.h>

#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "pn40r_port_support.h"
#include "ulvo_d.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

class Pn40rTableTest : public Pn40rPortFixture {};

TEST_F(Pn40rTableTest, FillerFillsTheFamilySlotsOnly)
{
    _ADAPTER_NODE *node = OpenPort();
    EXPECT_EQ(node->TestTable.TestFlash, _DorvPn40rTestFlash);
    EXPECT_EQ(node->TestTable.TestMsiXInterrupts, _DorvPn40rTestMsiXInterrupts);
    EXPECT_EQ(node->TestTable.TestAdapterRegisters, _DorvPn40rTestAdapterRegisters);
    EXPECT_EQ(node->TestTable.GetBasicHwStats, _DorvPn40rGetBasicHwStats);
    EXPECT_NE(node->TestTable.TestVlan, nullptr);
    EXPECT_EQ(node->PreferredLoopbackMode, PN40R_D_LOOPBACK_SWITCH);
    // Slots the family leaves empty answer "not implemented".
    EXPECT_EQ(node->TestTable.TestEeprom, nullptr);
    EXPECT_EQ(node->TestTable.TestAdapterInterrupt, nullptr);
    EXPECT_EQ(node->TestTable.PreconfiguredExtendedLoopbackTest, nullptr);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPreconfiguredExtendedLoopbackTest(node, &stop), ZEL_NOT_IMPLEMENTED);
}

// The flash test is listed while the switch's global register window, the
// way to the flash, is mapped; a capacity below the count keeps the first
// ids, gives the full count and answers "not enough space".
TEST_F(Pn40rTableTest, SupportedList)
{
    const std::vector<u32> base = {3, 20, 21, 19, 17, 56, 44, 41, 22, 61, 11};
    std::vector<u32> with_flash = base;
    with_flash.push_back(63);
    const struct {
        const char *name;
        const char *settings;
        u32 capacity;
        STATUS_CODE status;
        u32 count;
        std::vector<u32> ids;
    } rows[] = {
        {"global window mapped", "", DORV_SUPPORTED_TESTS_CAPACITY, ZEL_SUCCESS, 12, with_flash},
        {"no global window", "  setting bar4 off\n", DORV_SUPPORTED_TESTS_CAPACITY, ZEL_SUCCESS, 11, base},
        {"exactly the count", "", 12, ZEL_SUCCESS, 12, with_flash},
        {"capacity 5", "", 5, ZEL_NOT_ENOUGH_SPACE, 12, {3, 20, 21, 19, 17}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.settings);
        u32 count = 0;
        EXPECT_EQ(Supported(node, row.capacity, row.status, &count), row.ids);
        EXPECT_EQ(count, row.count);
        TearDown();
    }
}

// Packets transmitted, received and dropped are summed over all 128
// per-queue records, the last one included; CRC errors come from the first
// global counter; the other three counters stay 0.
TEST_F(Pn40rTableTest, BasicStatisticsSumEveryQueueRecord)
{
    _ADAPTER_NODE *node = OpenPort();
    switch_host_stats &stats = Family(node).stats;
    const struct {
        u32 queue;
        u64 tx, rx, drops;
    } queues[] = {{0, 10, 20, 1}, {5, 100, 200, 2}, {127, 1000, 2000, 4}};
    for (const auto &q : queues) {
        stats.queues[q.queue].tx_packets.count = q.tx;
        stats.queues[q.queue].rx_packets.count = q.rx;
        stats.queues[q.queue].rx_drops.count = q.drops;
        stats.queues[q.queue].tx_bytes.count = 9999; // not a packet count
    }
    stats.global[0].count = 7;
    ULVO_BASIC_STATS basic = {};
    std::memset(&basic, 0xEE, sizeof(basic));
    ASSERT_EQ(DorvGetBasicHwStats(node, &basic), ZEL_SUCCESS);
    EXPECT_EQ(basic.TotalPacketsTransmitted, 1110u);
    EXPECT_EQ(basic.TotalPacketsReceived, 2220u);
    EXPECT_EQ(basic.DroppedReceivePackets, 7u);
    EXPECT_EQ(basic.CrcErrors, 7u);
    EXPECT_EQ(basic.ErrorBytes, 0u);
    EXPECT_EQ(basic.GoodPacketsTransmitted, 0u);
    EXPECT_EQ(basic.GoodPacketsReceived, 0u);
    EXPECT_EQ(_DorvPn40rGetBasicHwStats(node, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvPn40rGetBasicHwStats(nullptr, &basic), ZEL_INVALID_PARAMETER);
}

// The sent count and the byte totals are the current transmit queue's.
TEST_F(Pn40rTableTest, SentCountAndBytesOfTheCurrentQueue)
{
    _ADAPTER_NODE *node = OpenPort();
    const u32 queue = ZelGetCurrentTxQueue(node->AdapterHandle);
    ASSERT_LT(queue, 128u);
    queue_stats &record = Family(node).stats.queues[queue];
    record.tx_packets.count = 42;
    record.tx_bytes.count = 42 * 1008;
    record.rx_bytes.count = 41 * 1008;
    Family(node).stats.queues[(queue + 1) % 128].tx_packets.count = 5; // another queue's
    ASSERT_EQ(_DorvPn40rUpdateTxStats(node, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 42u);
    u64 bytes = 0;
    ASSERT_EQ(_DorvPn40rGetTotalBytesTransmitted(node, &bytes), ZEL_SUCCESS);
    EXPECT_EQ(bytes, 42u * 1008);
    ASSERT_EQ(_DorvPn40rGetTotalBytesReceived(node, &bytes), ZEL_SUCCESS);
    EXPECT_EQ(bytes, 41u * 1008);
    EXPECT_EQ(_DorvPn40rGetTotalBytesReceived(node, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
