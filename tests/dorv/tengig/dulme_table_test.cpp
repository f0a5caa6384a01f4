// The 10-gigabit family's test table on the simulated functions: slots and
// supported lists by MAC type, capacity handling, the preferred loopback
// mode, default link settings, statistics, and the register and EEPROM
// tests run through the dispatcher on every function.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dorv_queue_tests.h"
#include "dorv_register_tests.h"
#include "dulme_port_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_eeprom_calls.h"

namespace {

class DulmeTableTest : public zkt::test::DulmePortFixture {
protected:
    void SetUp() override { Start(); }
};

void Placeholder() {}

// The list rules are checked with something in every slot a listed test
// runs through whose operation comes later (a test whose slot is empty is
// never listed).
void FillPendingSlots(_ADAPTER_NODE *node)
{
    auto *slots = reinterpret_cast<void (**)()>(&node->TestTable);
    for (u32 slot : {DORV_SLOT_TestFifo, DORV_SLOT_PreconfiguredLoopbackTest, DORV_SLOT_PreconfiguredExtendedLoopbackTest,
                     DORV_SLOT_TestNfsPacketIdentification, DORV_SLOT_TestDmac, DORV_SLOT_TestAdapterInterrupt,
                     DORV_SLOT_TestMsiXInterrupts, DORV_SLOT_TestPhyLoopback, DORV_SLOT_ExternalLoopbackTest}) {
        if (!slots[slot])
            slots[slot] = Placeholder;
    }
}

std::vector<u32> Supported(_ADAPTER_NODE *node)
{
    FillPendingSlots(node);
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY];
    std::fill(std::begin(ids), std::end(ids), 0u);
    u32 capacity = DORV_SUPPORTED_TESTS_CAPACITY;
    EXPECT_EQ(_DorvDulmeGetSupportedTests(node, &capacity, ids), ZEL_SUCCESS);
    EXPECT_EQ(capacity, DORV_SUPPORTED_TESTS_CAPACITY) << "the capacity word is left alone";
    std::vector<u32> list;
    for (u32 id : ids) {
        if (id)
            list.push_back(id);
    }
    return list;
}

bool Lists(const std::vector<u32> &ids, u32 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(DulmeTableTest, SlotsAndListByMacType)
{
    using T = _DORV_TEST_TABLE;
    const struct {
        u8 device;
        std::vector<u32> listed, absent;
        DorvTestAdapterRegistersSlot registers;
        bool shadow_ram, autoload, bcn_tx;
    } rows[] = {
        // ZV58: no FIFO test, nothing of the ZV59-and-later block.
        {2, {1, 3, 17, 18}, {2, 32, 33, 34, 36, 49, 50}, _DorvDulmeTestAdapterRegisters, false, false, false},
        {0, {1, 3, 2, 24, 32, 34, 36}, {49, 50, 64}, _DorvDulmeZV59TestAdapterRegisters, false, false, true},
        // WQ70: NFS and 5-tuple, shadow RAM, but no DMA coalescing.
        {1, {24, 32, 49, 2}, {50, 64}, _DorvDulmeWQ70TestAdapterRegisters, true, false, true},
        {3, {49, 28}, {24, 32, 64}, _DorvDulmeWQ70TestAdapterRegisters, true, false, true},
        {4, {49, 64, 34}, {24, 28}, _DorvDulmeWQ70TestAdapterRegisters, true, true, true},
        // WQ72em_a: no BCN transmit slot, 34 not listed.
        {5, {49}, {34, 64}, _DorvDulmeWQ70TestAdapterRegisters, true, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.device);
        _ADAPTER_NODE *node = Open(row.device);
        const T &t = node->TestTable;
        EXPECT_EQ(t.TestAdapterRegisters, row.registers);
        EXPECT_EQ(t.TestShadowRam != nullptr, row.shadow_ram);
        EXPECT_EQ(t.TestAutoload != nullptr, row.autoload);
        EXPECT_EQ(t.TestBcnTx != nullptr, row.bcn_tx);
        EXPECT_EQ(t.GetSupportedTests, _DorvDulmeGetSupportedTests);
        const std::vector<u32> ids = Supported(node);
        for (u32 id : row.listed)
            EXPECT_TRUE(Lists(ids, id)) << id;
        for (u32 id : row.absent)
            EXPECT_FALSE(Lists(ids, id)) << id;
    }
}

TEST_F(DulmeTableTest, CapacityAndOpenFlags)
{
    _ADAPTER_NODE *node = Open(0);
    // Ids past the capacity are dropped; the rest of the array keeps what
    // the caller put there; capacity 0 touches nothing.
    u32 ids[3] = {0xEEEE, 0xEEEE, 0xEEEE};
    u32 capacity = 2;
    EXPECT_EQ(_DorvDulmeGetSupportedTests(node, &capacity, ids), ZEL_SUCCESS);
    EXPECT_EQ(capacity, 2u);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_EQ(ids[2], 0xEEEEu);
    capacity = 0;
    ids[0] = 0xEEEE;
    EXPECT_EQ(_DorvDulmeGetSupportedTests(node, &capacity, ids), ZEL_SUCCESS);
    EXPECT_EQ(ids[0], 0xEEEEu);
    EXPECT_EQ(capacity, 0u);
    // Opened without bit 31: transceiver loopback preferred and none of the
    // PHY-rule slots.
    _ADAPTER_NODE *plain = Open(0, 0);
    EXPECT_EQ(plain->PreferredLoopbackMode, 3u);
    EXPECT_EQ(plain->TestTable.TestPhyLoopback, nullptr);
    EXPECT_EQ(plain->TestTable.GetCableQuality, nullptr);
    EXPECT_EQ(plain->TestTable.CheckHwAlarm, nullptr);
    // With bit 31 the MAC loopback of the WQ70 and later.
    EXPECT_EQ(Open(1)->PreferredLoopbackMode, 1u);
    // A device module 3 does not claim.
    _ADAPTER_NODE other = {};
    DEVICE_LOCATION nowhere = Location(9, 9, 0, 9);
    EXPECT_EQ(_DorvInitFuncPointersModule3(nowhere, &other), 0xC86A201Fu);
    EXPECT_TRUE(zkt::test::TestTableIsEmpty(other));
}

TEST_F(DulmeTableTest, DefaultLinkSettingsAndStatistics)
{
    _ADAPTER_NODE *node = Open(0);
    LINK_SETTINGS settings = {};
    settings.LoopbackMode = 2;
    settings.AutoNegAdvertisedFlowControl = 3;
    EXPECT_EQ(_DorvDulmeGetDefaultLinkSettings(node, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.Size, 36u);
    EXPECT_EQ(settings.LoopbackMode, 0u);
    EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 0u);
    // The speed mask lands in the advertised or in the forced field, never both.
    if (settings.AutoNegEnabled)
        EXPECT_EQ(settings.ForcedSpeedDuplex, 0u);
    else
        EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0u);
    EXPECT_NE(settings.AutoNegAdvertisedSpeedDuplex | settings.ForcedSpeedDuplex, 0u);

    // Counters seeded in the clear-on-read registers reach both records.
    zkt::sim::DulmeModel &model = Model(0);
    model.registers().Poke(0x4074, 11); // good packets received
    DULME_BASIC_STATS basic = {};
    EXPECT_EQ(_DorvDulmeGetBasicHwStats(node, &basic), ZEL_SUCCESS);
    EXPECT_EQ(basic.GoodPacketsReceived, 11u);
    // Callers read the record by position: good receives are its fifth word.
    u64 words[7] = {};
    EXPECT_EQ(DorvGetBasicHwStats(node, words), ZEL_SUCCESS);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 11u);
    EXPECT_EQ(_DorvDulmeGetBasicHwStats(node, nullptr), 1u);
    // A statistics read the access layer refuses (a handle it no longer has
    // open) is the answer, and the record stays zero instead of showing
    // the counters an earlier read left in the node's buffer.
    const ADAPTER_HANDLE open = node->AdapterHandle;
    node->AdapterHandle = &basic;
    basic.GoodPacketsReceived = 77;
    EXPECT_EQ(_DorvDulmeGetBasicHwStats(node, &basic), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(basic.GoodPacketsReceived, 0u);
    node->AdapterHandle = open;
    EXPECT_EQ(_DorvDulmeAllocateHwStats(nullptr), 1u);
    u64 ieee[6] = {0, 0, 0, 0x1234, 0, 0};
    EXPECT_EQ(_DorvDulmeGetIeeeStats(node, ieee), ZEL_SUCCESS);
    EXPECT_EQ(ieee[0], 11u);
    EXPECT_EQ(ieee[3], 0x1234u) << "the fourth counter stays";
    // No work buffer for the read: the allocation failure is the answer and
    // the caller's record keeps what it held.
    {
        zkt::sim::HeapShortage shortage(DULME_STATS_BYTES);
        EXPECT_EQ(_DorvDulmeGetIeeeStats(node, ieee), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(ieee[0], 11u);
}

TEST_F(DulmeTableTest, RegisterAndEepromTestsPassOnEveryFunction)
{
    for (const zkt::test::DulmePort &port : zkt::test::kDulmePorts) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = Open(port.device);
        ASSERT_EQ(ZelGetMacType(node->AdapterHandle), (MAC_TYPE_CODE)port.mac);
        for (u32 id : {3u, 1u}) {
            _DORV_EVENT stop = 0;
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS) << id;
        }
    }
}

// The VMDq test and its set-up are the library's generic ones on every
// function: the test is listed and passes through the dispatcher (its pools
// come from the port's receive addresses and VMDq layout).
TEST_F(DulmeTableTest, VmdqTestIsListedAndPassesOnEveryFunction)
{
    for (const zkt::test::DulmePort &port : zkt::test::kDulmePorts) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = Open(port.device);
        EXPECT_EQ(node->TestTable.SetupVMDqForTest, _DorvGenericSetupVMDqForTest);
        EXPECT_TRUE(Lists(Supported(node), 23));
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 23, &stop, nullptr, nullptr), ZEL_SUCCESS);
    }
}

} // namespace
