// The diagnostics library's virtual-function list and interrupt-test
// resources, on placeholder functions whose scan and MSI answers the test
// puts into the opened physical function's table.
#include <gtest/gtest.h>

#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "function_table.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"

namespace {

using zkt::test::SimulatedHostFixture;

// Three placeholder functions the test module claims, and a bridge.
std::string Topology()
{
    std::string text = "function 00:00.0\n  ids 0x1e5a 0x0c00\n  class 0x060000\n";
    for (const char *location : {"00:03.0", "00:03.1", "00:03.2"}) {
        text += std::string("function ") + location + R"(
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  bar 0 mem64 128K
  bar 3 mem32 16K
  capability msi 1 64
  capability msix 8 3 0x400 3 0x2000
  model registers
)";
    }
    return text;
}

// What the scan slot of the physical function reports.
std::vector<DEVICE_LOCATION> g_virtual_functions;

STATUS_CODE FakeScan(ADAPTER_HANDLE, void *devices, u32 *count)
{
    *count = static_cast<u32>(g_virtual_functions.size());
    if (!devices)
        return ZEL_NOT_ENOUGH_SPACE;
    auto *locations = static_cast<DEVICE_LOCATION *>(devices);
    for (size_t i = 0; i < g_virtual_functions.size(); i++)
        locations[i] = g_virtual_functions[i];
    return ZEL_SUCCESS;
}

class DorvResourcesTest : public SimulatedHostFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartHost(Topology()));
        before_open_ = DmaBlocks();
        pf_ = new _ADAPTER_NODE{};
        const DEVICE_LOCATION port = Location(0, 3, 0);
        ASSERT_EQ(DorvGenerateAdapterNode(&port, pf_), ZEL_SUCCESS);
        ASSERT_EQ(DorvInitializeAdapter(0, pf_), ZEL_SUCCESS);
        table_ = &_ZelHandleToStructurePtr(pf_->AdapterHandle)->Functions;
    }
    void TearDown() override
    {
        DorvFreeAdapterList(&list_);
        if (pf_)
            DorvReleaseAdapter(pf_);
        delete pf_;
        g_virtual_functions.clear();
        SimulatedHostFixture::TearDown();
    }
    static size_t DmaBlocks() { return zkt::sim::Current()->memory.BlockCount(); }

    size_t before_open_ = 0;  // DMA blocks before the physical function opened
    _ADAPTER_NODE *pf_ = nullptr;
    ADAPTER_FUNCTION_TABLE *table_ = nullptr;
    _ADAPTER_NODE_LIST *list_ = nullptr;
};

TEST_F(DorvResourcesTest, VirtualFunctionsAreListedOpenedAndReopened)
{
    ZEL_SET_SLOT(table_, ScanForEnabledVirtualDevices, FakeScan);
    // The middle location names no device: it is skipped, the others are kept in scan order.
    g_virtual_functions = {Location(0, 3, 2), Location(7, 0, 0), Location(0, 3, 1)};
    ASSERT_EQ(DorvGenerateVirtualAdapterList(pf_->AdapterHandle, &list_), ZEL_SUCCESS);
    ASSERT_EQ(DorvGetNumberOfAdaptersInList(list_), 2u);
    EXPECT_EQ(ZEL_LOCATION_FUNCTION(DorvGetNthAdapter(list_, 0)->Node.DeviceLocation), 2);
    EXPECT_EQ(ZEL_LOCATION_FUNCTION(DorvGetNthAdapter(list_, 1)->Node.DeviceLocation), 1);
    for (_ADAPTER_NODE_LIST *e = list_; e; e = e->Next)
        EXPECT_NE(e->Node.AdapterHandle, nullptr);
    EXPECT_EQ(OpenCount(), 3u);
    DorvFreeAdapterList(&list_);
    EXPECT_EQ(OpenCount(), 1u);

    // Only the first `maximum` are re-opened for tests.
    const u32 opens = zkt::test::TestModule::opens;
    list_ = DorvFindAndInitVfs(pf_, 1);
    ASSERT_EQ(DorvGetNumberOfAdaptersInList(list_), 2u);
    EXPECT_EQ(zkt::test::TestModule::opens, opens + 3);
    EXPECT_EQ(DorvGetZelInitFlags(&DorvGetNthAdapter(list_, 0)->Node), 0xFF000000u);
    EXPECT_EQ(DorvGetZelInitFlags(&DorvGetNthAdapter(list_, 1)->Node), 0u);
    EXPECT_EQ(OpenCount(), 3u);
}

TEST_F(DorvResourcesTest, NoVirtualFunctionsGiveNoList)
{
    struct Case {
        const char *name;
        bool fill_slot;
        std::vector<DEVICE_LOCATION> functions;
    };
    const Case cases[] = {
        {"the family has no scan", false, {}},
        {"none enabled", true, {}},
        {"none that reads", true, {Location(9, 0, 0)}},
    };
    for (const Case &c : cases) {
        ZEL_SET_SLOT(table_, ScanForEnabledVirtualDevices, c.fill_slot ? FakeScan : nullptr);
        g_virtual_functions = c.functions;
        EXPECT_EQ(DorvGenerateVirtualAdapterList(pf_->AdapterHandle, &list_), DORV_ADAPTER_LIST_NOT_GENERATED)
            << c.name;
        EXPECT_EQ(list_, nullptr) << c.name;
        EXPECT_EQ(DorvFindAndInitVfs(pf_, 8), nullptr) << c.name;
    }
    EXPECT_EQ(DorvFindAndInitVfs(nullptr, 8), nullptr);
    EXPECT_EQ(DorvGenerateVirtualAdapterList(pf_->AdapterHandle, nullptr), 1u);
    EXPECT_EQ(OpenCount(), 1u);
}

TEST_F(DorvResourcesTest, MsiXVectorsFollowTheMaskAndPagesAreFreed)
{
    ZEL_SET_SLOT(table_, GetMsiXCapabilities, _ZelGenericGetMsiXCapabilities);
    ZEL_SET_SLOT(table_, GetMsiCapabilities, _ZelGenericGetMsiCapabilities);
    ZEL_SET_SLOT(table_, GetAdapterMsiXInterruptMask, [](ADAPTER_HANDLE) { return 0x000000A1u; });
    const size_t blocks = DmaBlocks();

    DorvSetExtendedInterruptCapabilities(pf_);
    ASSERT_EQ(pf_->MsiXVectorCount, 3u);
    ASSERT_NE(pf_->MsiXDmaPage, nullptr);
    EXPECT_NE(pf_->MsiXCapabilityOffset, 0u);
    EXPECT_EQ(pf_->MsiXTableOffset, 0x400u);
    EXPECT_NE(pf_->MsiXTableAddress, 0u);
    const u32 bits[] = {0, 5, 7};
    const u64 page = pf_->MsiXVectors[0].PhysicalAddress;
    EXPECT_EQ(page % 4096, 0u);
    for (u32 i = 0; i < 3; i++) {
        const _DORV_MSIX_VECTOR &vector = pf_->MsiXVectors[i];
        EXPECT_EQ(vector.Bit, 1u << bits[i]) << i;
        EXPECT_EQ(vector.ClearMask, ~(1u << bits[i])) << i;
        EXPECT_EQ(vector.PhysicalAddress, page + 4 * i) << i;
        EXPECT_EQ(vector.Address, pf_->MsiXDmaPage + i) << i;
    }
    EXPECT_NE(pf_->MsiCapabilityOffset, 0u);
    ASSERT_NE(pf_->MsiDmaPage, nullptr);
    EXPECT_EQ(pf_->MsiDmaPagePhysical % 4096, 0u);
    EXPECT_EQ(DmaBlocks(), blocks + 2);

    // A second set-up replaces the pages; release gives them back.
    DorvSetExtendedInterruptCapabilities(pf_);
    EXPECT_EQ(DmaBlocks(), blocks + 2);
    EXPECT_EQ(DorvReleaseAdapter(pf_), ZEL_SUCCESS);
    EXPECT_EQ(DmaBlocks(), before_open_);
    EXPECT_EQ(pf_->MsiXVectorCount, 0u);
    EXPECT_EQ(pf_->MsiXVectors, nullptr);
    EXPECT_EQ(pf_->MsiDmaPage, nullptr);
}

TEST_F(DorvResourcesTest, NoInterruptCapabilitiesAllocateNothing)
{
    // The family answers neither query: nothing is allocated.
    const size_t blocks = DmaBlocks();
    DorvSetExtendedInterruptCapabilities(pf_);
    EXPECT_EQ(pf_->MsiXVectorCount, 0u);
    EXPECT_EQ(pf_->MsiXVectors, nullptr);
    EXPECT_EQ(pf_->MsiDmaPage, nullptr);
    // A mask of no vectors finds the table but allocates no entries.
    ZEL_SET_SLOT(table_, GetMsiXCapabilities, _ZelGenericGetMsiXCapabilities);
    ZEL_SET_SLOT(table_, GetAdapterMsiXInterruptMask, [](ADAPTER_HANDLE) { return 0u; });
    DorvSetExtendedInterruptCapabilities(pf_);
    EXPECT_EQ(pf_->MsiXVectorCount, 0u);
    EXPECT_NE(pf_->MsiXCapabilityOffset, 0u);
    EXPECT_EQ(DmaBlocks(), blocks + 1);  // the vectors' page
    DorvReleaseAdapter(pf_);
    EXPECT_EQ(DmaBlocks(), before_open_);
    DorvSetExtendedInterruptCapabilities(nullptr);
}

TEST_F(DorvResourcesTest, ReopeningANodeFreesItsInterruptPages)
{
    ZEL_SET_SLOT(table_, GetMsiCapabilities, _ZelGenericGetMsiCapabilities);
    const size_t blocks = DmaBlocks();
    DorvSetExtendedInterruptCapabilities(pf_);
    ASSERT_EQ(DmaBlocks(), blocks + 1);
    ASSERT_EQ(DorvInitializeAdapter(0, pf_), ZEL_SUCCESS);
    EXPECT_EQ(DmaBlocks(), blocks);
    EXPECT_EQ(pf_->MsiDmaPage, nullptr);
}

TEST_F(DorvResourcesTest, ScanClassesSupportedAndAlternateNvm)
{
    // Class 3 takes what a module claims by vendor information: the three
    // placeholder functions, not the bridge; no family here uses the
    // alternate NVM scheme.
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list_), ZEL_SUCCESS);
    EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), 3u);
    EXPECT_EQ(DorvGenerateAdapterList(DORV_CLASS_ALTERNATE_NVM, 0, &list_), DORV_ADAPTER_LIST_NOT_GENERATED);
    EXPECT_EQ(list_, nullptr);
}

} // namespace

namespace {

using GigabitPortTest = zkt::test::SimulatedHostFixture;

// The simulated gigabit port, through its own family's answers.
TEST_F(GigabitPortTest, InterruptResources)
{
    StartHost();
    _ADAPTER_NODE *node = new _ADAPTER_NODE{};
    const DEVICE_LOCATION port = Location(1, 0, 2);
    ASSERT_EQ(DorvGenerateAdapterNode(&port, node), ZEL_SUCCESS);
    ASSERT_EQ(DorvInitializeAdapter(0, node), ZEL_SUCCESS);
    const size_t blocks = zkt::sim::Current()->memory.BlockCount();
    DorvSetExtendedInterruptCapabilities(node);
    // Ten MSI-X vectors in the table at the start of BAR 3, and MSI.
    u32 bar3 = 0;
    ASSERT_EQ(ZelReadPciConfig32(port, 0x1C / 4, &bar3), ZEL_SUCCESS);
    EXPECT_EQ(node->MsiXVectorCount, 10u);
    EXPECT_EQ(node->MsiXTableAddress, bar3 & ~0xFu);
    EXPECT_EQ(node->MsiXTableOffset, 0u);
    EXPECT_NE(node->MsiXCapabilityOffset, 0u);
    EXPECT_NE(node->MsiCapabilityOffset, 0u);
    EXPECT_NE(node->MsiDmaPage, nullptr);
    EXPECT_EQ(zkt::sim::Current()->memory.BlockCount(), blocks + 2);
    DorvReleaseAdapter(node);
    delete node;
}

} // namespace
