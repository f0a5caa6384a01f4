// The family test table of a node: which module's claim fills it, the claim
// order, a device no family claims, and a re-opened node whose table must
// not keep slots of the family it had before.
#include <gtest/gtest.h>

#include <cstring>

#include "dorv.h"
#include "dorv_test_support.h"
#include "kzq6x_d.h"
#include "dorv_register_tests.h"
#include "module_table.h"
#include "sim/core/heap_shortage.h"
#include "sim/dulme/dulme_model.h"

namespace {

using zkt::test::SimulatedHostFixture;
using zkt::test::TestModule;

using Claim = STATUS_CODE (*)(DEVICE_LOCATION, _ADAPTER_NODE *);
const Claim kTableClaims[] = {
    _DorvInitFuncPointersModule0, _DorvInitFuncPointersModule1, _DorvInitFuncPointersModule2,
    _DorvInitFuncPointersModule3, _DorvInitFuncPointersModule4, _DorvInitFuncPointersModule5,
    _DorvInitFuncPointersModule6, _DorvInitFuncPointersModule7, _DorvInitFuncPointersModule9,
};
const u32 kTableClaimModules[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};

STATUS_CODE TableSlotAnswer(_ADAPTER_NODE *)
{
    return 0x4242;
}

// Puts a callable operation into every slot of the table.
void FillEverySlot(_ADAPTER_NODE *node)
{
    const auto operation = reinterpret_cast<void (*)(void)>(&TableSlotAnswer);
    auto *slots = reinterpret_cast<void (**)(void)>(&node->TestTable);
    for (u32 i = 0; i < DORV_TEST_TABLE_SLOTS; i++)
        slots[i] = operation;
}

using DorvTableTest = SimulatedHostFixture;

TEST_F(DorvTableTest, EachModuleClaimsOnlyItsOwnDevices)
{
    StartHost(); // the built-in host: the gigabit port and the placeholder functions
    _ADAPTER_NODE *gigabit = OpenNode(Location(1, 0, 2));
    _ADAPTER_NODE *placeholder = OpenNode(Location(1, 0, 0));
    for (u32 i = 0; i < std::size(kTableClaims); i++) {
        SCOPED_TRACE(kTableClaimModules[i]);
        const u32 module = kTableClaimModules[i];
        EXPECT_EQ(kTableClaims[i](gigabit->DeviceLocation, gigabit),
                  module == ZEL_MODULE_GIGABIT ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE);
        EXPECT_EQ(kTableClaims[i](placeholder->DeviceLocation, placeholder),
                  module == ZEL_MODULE_PROGRAMMABLE ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE);
        EXPECT_EQ(kTableClaims[i](gigabit->DeviceLocation, nullptr), ZEL_INVALID_PARAMETER);
    }
    // The gigabit port's table is module 0's family's; the placeholder's is
    // module 9's, which has no tests.
    EXPECT_EQ(_DorvInitFuncPointers(gigabit->DeviceLocation, gigabit), ZEL_SUCCESS);
    EXPECT_EQ(gigabit->TestTable.TestLoopback, _DorvKzq6xTestLoopback);
    EXPECT_EQ(_DorvInitFuncPointers(placeholder->DeviceLocation, placeholder), ZEL_SUCCESS);
    EXPECT_TRUE(zkt::test::TestTableIsEmpty(*placeholder));
    EXPECT_EQ(DorvTestAdapterInterrupt(placeholder), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvInitFuncPointers(gigabit->DeviceLocation, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvTableTest, ModuleZeroEndsTheSearchBeforeModuleNine)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2));
    // Module 9 accepts the gigabit port as well.
    u32 ids = 0;
    ASSERT_EQ(ZelReadPciConfig32(node->DeviceLocation, 0, &ids), ZEL_SUCCESS);
    TestModule::also_claims = static_cast<u16>(ids >> 16);
    EXPECT_EQ(_DorvInitFuncPointersModule9(node->DeviceLocation, node), ZEL_SUCCESS);
    TestModule::support_checks = 0;
    EXPECT_EQ(_DorvInitFuncPointers(node->DeviceLocation, node), ZEL_SUCCESS);
    EXPECT_EQ(TestModule::support_checks, 0u) << "module 9 was asked after module 0 had claimed the port";
}

TEST_F(DorvTableTest, UnclaimedDeviceStaysOpenWithAnEmptyTable)
{
    StartHost(zkt::test::PortsTopology());
    // The test module in module 8's place: the access layer opens the
    // function, but no family of the library is asked for module 8.
    module_.reset();
    module_ = std::make_unique<TestModule>(ZEL_MODULE_100_GIGABIT_MODEL);
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    ASSERT_NE(node->AdapterHandle, nullptr);
    FillEverySlot(node);
    EXPECT_EQ(_DorvInitFuncPointers(node->DeviceLocation, node), DORV_FUNCTION_TABLE_INIT_FAILURE);
    EXPECT_TRUE(zkt::test::TestTableIsEmpty(*node));
    EXPECT_EQ(DorvTestAdapterInterrupt(node), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvTestAdapterInterrupt(nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvTableTest, ReopeningAtAnotherLocationReplacesEverySlot)
{
    StartHost(zkt::test::PortsTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0));
    FillEverySlot(node);
    // Another function's location and device record copied into the node.
    _ADAPTER_NODE other = {};
    const DEVICE_LOCATION gigabit = Location(1, 0, 2);
    ASSERT_EQ(DorvGenerateAdapterNode(&gigabit, &other), ZEL_SUCCESS);
    node->DeviceLocation = other.DeviceLocation;
    std::memcpy(node->DeviceInfo, other.DeviceInfo, sizeof(node->DeviceInfo));
    ASSERT_EQ(DorvInitializeAdapter(0, node), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetAdapterFamily(node->AdapterHandle), ZEL_MODULE_GIGABIT);
    // Every slot is the gigabit family's now, or empty.
    const auto *slots = reinterpret_cast<void (**)(void)>(&node->TestTable);
    for (u32 i = 0; i < DORV_TEST_TABLE_SLOTS; i++)
        EXPECT_NE(slots[i], reinterpret_cast<void (*)(void)>(&TableSlotAnswer)) << "slot " << i;
    EXPECT_EQ(node->TestTable.TestLoopback, _DorvKzq6xTestLoopback);
}

// A node re-opened onto another family must not keep the blocks sized for
// the adapter it held: the gigabit family's 672-byte statistics record and a
// receive-queue table of the gigabit port's queues, re-opened at the
// 10-gigabit adapter (a 1600-byte record, more receive queues) without
// transmit/receive. The family's statistics allocation and every statistics
// clear wrote past them.
TEST_F(DorvTableTest, ReopeningOntoAnotherFamilyDropsTheOldAdaptersBlocks)
{
    StartHost(zkt::test::PortsTopology() + zkt::sim::DulmeDefaultTopology());
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    ASSERT_NE(node->HardwareStats, nullptr);
    ASSERT_NE(node->RxQueueTable, nullptr);
    const u32 gigabit_queues = ZelGetRxQueueCount(node->AdapterHandle);
    _ADAPTER_NODE other = {};
    const DEVICE_LOCATION tengig = Location(0, 0, 0, 2);
    ASSERT_EQ(DorvGenerateAdapterNode(&tengig, &other), ZEL_SUCCESS);
    node->DeviceLocation = other.DeviceLocation;
    std::memcpy(node->DeviceInfo, other.DeviceInfo, sizeof(node->DeviceInfo));
    ASSERT_EQ(DorvInitializeAdapter(0, node), ZEL_SUCCESS);
    ASSERT_GT(ZelGetRxQueueCount(node->AdapterHandle), gigabit_queues) << "the case needs more queues";
    EXPECT_NE(node->HardwareStats, nullptr) << "the 10-gigabit family's own record";
    EXPECT_EQ(node->RxQueueTable, nullptr) << "opened without transmit/receive: no queue table";
    u64 basic[7] = {};
    EXPECT_EQ(DorvGetBasicHwStats(node, basic), ZEL_SUCCESS);
    EXPECT_EQ(DorvClearAdapterStatistics(node), ZEL_SUCCESS);
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(node, DORV_ALL_RX_QUEUES), ZEL_INVALID_PARAMETER);
    // Opened again for transmit/receive it has a table for all its queues.
    ASSERT_EQ(DorvInitializeAdapter(DORV_INIT_TXRX, node), ZEL_SUCCESS);
    EXPECT_EQ(DorvEnableMultiQueueReceiveOnQueue(node, DORV_ALL_RX_QUEUES), ZEL_SUCCESS);
}

// The node open's statistics step: a family whose statistics block cannot
// be had still opens (the step has no answer of its own), the node holds no
// block and the statistics reads fail instead of writing through nothing;
// the next open allocates it, and an open after that keeps the block it has.
// (The 10-gigabit family took its block past the OS layer's heap, so no
// shortage reached it, and dropped the block it had at every re-open.)
TEST_F(DorvTableTest, ARefusedStatisticsBlockLeavesTheNodeOpenWithoutOne)
{
    // The gigabit port at 01:00.2, a 100-gigabit function at 00:05.0 and
    // the 10-gigabit adapter of segment 2.
    StartHost(zkt::test::PortsTopology() +
              "function 00:05.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  revision 0x01\n"
              "  bar 0 mem64 32M\n  capability pm\n  model ozuk\n" +
              zkt::sim::DulmeDefaultTopology());
    const struct {
        const char *family;
        DEVICE_LOCATION location;
        u32 bytes;
    } kCases[] = {
        {"gigabit", Location(1, 0, 2), 672},
        {"10-gigabit", Location(0, 0, 0, 2), 1600},
        {"100-gigabit", Location(0, 5, 0), 808},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.family);
        _ADAPTER_NODE *node = nullptr;
        {
            zkt::sim::HeapShortage shortage(c.bytes);
            node = OpenNode(c.location);
            EXPECT_GE(shortage.refused(), 1u);
        }
        ASSERT_NE(node->AdapterHandle, nullptr) << "the node is open";
        EXPECT_EQ(node->HardwareStats, nullptr);
        u64 record[128] = {};
        EXPECT_NE(DorvGetBasicHwStats(node, record), ZEL_SUCCESS);
        ASSERT_EQ(DorvInitializeAdapter(0, node), ZEL_SUCCESS);
        void *block = node->HardwareStats;
        EXPECT_NE(block, nullptr);
        ASSERT_EQ(DorvInitializeAdapter(0, node), ZEL_SUCCESS);
        EXPECT_EQ(node->HardwareStats, block) << "kept by the next open";
    }
}

} // namespace
