// The diagnostics library's adapter lists and nodes on the simulated host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_model.h"
#include "tests/support/slot_one_host.h"

namespace {

using zkt::test::SimulatedHostFixture;

class DorvListTest : public SimulatedHostFixture {
protected:
    void TearDown() override
    {
        DorvFreeAdapterList(&list_);
        DorvFreeUserAdapterFilter();
        DorvClearTxRxList();
        SimulatedHostFixture::TearDown();
    }
    std::vector<DEVICE_LOCATION> Locations()
    {
        std::vector<DEVICE_LOCATION> result;
        for (_ADAPTER_NODE_LIST *e = list_; e; e = e->Next)
            result.push_back(e->Node.DeviceLocation);
        return result;
    }
    _ADAPTER_NODE_LIST *list_ = nullptr;
};

const char *const kThreeFunctions = R"(
function 0001:00:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
function 00:03.1
  ids 0x1e5a 0x0f02 0x1e5a 0x0002
  class 0x020000
function 00:03.0
  ids 0x1e5a 0x0f03 0x1e5a 0x0003
  class 0x020000
function 00:04.0
  ids 0x1e5a 0x0c00
  class 0x060000
)";

TEST_F(DorvListTest, NetworkFunctionsSortedBySegmentBusDeviceFunction)
{
    StartHost(kThreeFunctions);
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &list_), ZEL_SUCCESS);
    ASSERT_EQ(DorvGetNumberOfAdaptersInList(list_), 3u);
    const std::vector<DEVICE_LOCATION> order = Locations();
    EXPECT_EQ(ZEL_LOCATION_DEVICE(order[0]), 3);
    EXPECT_EQ(ZEL_LOCATION_FUNCTION(order[0]), 0);
    EXPECT_EQ(ZEL_LOCATION_FUNCTION(order[1]), 1);
    EXPECT_EQ(order[2].Segment, 1);
    // Not opened; each element carries its device record.
    EXPECT_EQ(DorvGetNthAdapter(list_, 0)->Node.AdapterHandle, nullptr);
    EXPECT_EQ(DorvGetNthAdapter(list_, 0)->Node.ZelDevice.DeviceId, 0x0F03);
    EXPECT_EQ(DorvGetNthAdapter(list_, 3), nullptr);
    EXPECT_EQ(DorvGetNumberOfAdaptersInList(nullptr), 0u);

    // Class 1 takes the host bridge too; a second scan replaces the list.
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_ALL, 0, &list_), ZEL_SUCCESS);
    EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), 4u);
}

TEST_F(DorvListTest, NoNetworkFunctionLeavesTheHeadEmpty)
{
    StartHost("function 00:00.0\n  ids 0x1e5a 0x0c00\n  class 0x060000\n");
    EXPECT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &list_), DORV_ADAPTER_LIST_NOT_GENERATED);
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(DorvGenerateAdapterList(99, 0, &list_), DORV_ADAPTER_LIST_NOT_GENERATED);
}

TEST_F(DorvListTest, RefusedMemoryWhileScanning)
{
    // The agent says "Failed to generate adapter list" on every row. A
    // function whose node template or copy cannot be had is left out: the
    // list keeps the others, and answers that it is short of one, as a
    // caller that numbers it would otherwise name the next function by the
    // missing one's number.
    const struct {
        const char *name;
        u32 size, spared;
        STATUS_CODE status;
        u32 listed;
        const char *line;
    } rows[] = {
        {"location array", 4 * sizeof(DEVICE_LOCATION), 0, DORV_ADAPTER_LIST_NOT_GENERATED, 0,
         "Unable to allocate memory for scanning the bus\n"},
        {"templates after the first", sizeof(_ADAPTER_NODE), 1, ZEL_NOT_ENOUGH_SPACE, 1, nullptr},
        {"copies after the first", sizeof(_ADAPTER_NODE_LIST), 1, ZEL_NOT_ENOUGH_SPACE, 1, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost(kThreeFunctions);
        ZelEnableDebugPrint(0x400000);
        STATUS_CODE status;
        u32 refused;
        {
            zkt::sim::HeapShortage shortage(row.size, row.spared);
            status = DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &list_);
            refused = shortage.refused();
        }
        EXPECT_GT(refused, 0u) << "the shortage was reached";
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), row.listed);
        if (row.line) {
            EXPECT_NE(DebugText().find(row.line), std::string::npos) << DebugText();
        }
        TearDown();
    }
}

// A function whose device record, or the header its node is filled from,
// cannot be read is left out, with the debug line for the record. The list
// was answered as whole: a caller numbering it took the functions after the
// hole for the ones it named. The list keeps the others in their order and
// answers the read's failure.
TEST_F(DorvListTest, AFunctionThatCannotBeReadIsLeftOutAndTheListSaysSo)
{
    const struct {
        const char *name;
        u32 spared; // reads of the subsystem dword let through: the record's, then the node's header
        bool record_line;
    } rows[] = {
        {"device record", 0, true},
        {"node header", 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost(kThreeFunctions);
        ZelEnableDebugPrint(0x400000);
        // Function 00:03.1's subsystem dword, which the bus scan does not read.
        zkt::sim::Current()->Function("0000:00:03.1")->injected_faults().FailRegisters(
            zkt::sim::Faults::kConfigSpace, 0x2C, 0x2F, zkt::sim::Faults::Access::Read, 1, row.spared);
        EXPECT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &list_), ZEL_IOCTL_FAILED);
        const std::vector<DEVICE_LOCATION> order = Locations();
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(ZEL_LOCATION_DEVICE(order[0]), 3);
        EXPECT_EQ(ZEL_LOCATION_FUNCTION(order[0]), 0);
        EXPECT_EQ(order[1].Segment, 1);
        for (_ADAPTER_NODE_LIST *e = list_; e; e = e->Next)
            EXPECT_NE(reinterpret_cast<PCI_DEVICE *>(e->Node.DeviceInfo)->DeviceId, 0) << "a header never read";
        if (row.record_line) {
            EXPECT_NE(DebugText().find("ZelGetDeviceInformation failed c86a2017!\n"), std::string::npos) << DebugText();
        }
        TearDown();
    }
}

// A list asked to open its nodes kept a function whose header was not read
// as a node of IDs 0 with no handle, and answered success over it. Such a
// function is left out, as it is from a list that does not open its nodes,
// and the read's failure is the answer. A function whose open failed stays
// listed, filled, without a handle (on a host with a function no module
// claims that is every list).
TEST_F(DorvListTest, AnOpenedListLeavesOutAFunctionWhoseHeaderWasNotRead)
{
    StartHost();
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &list_), ZEL_SUCCESS);
    const u32 healthy = DorvGetNumberOfAdaptersInList(list_);
    TearDown();

    StartHost();
    // The subsystem dword of 01:00.1: the reads of the claim checks and of
    // the record let through, the node's header failed.
    zkt::sim::Current()->Function("0000:01:00.1")->injected_faults().FailRegisters(
        zkt::sim::Faults::kConfigSpace, 0x2C, 0x2F, zkt::sim::Faults::Access::Read, 1, 4);
    EXPECT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &list_), ZEL_IOCTL_FAILED);
    EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), healthy - 1);
    for (_ADAPTER_NODE_LIST *e = list_; e; e = e->Next) {
        EXPECT_NE(e->Node.AdapterHandle, nullptr) << "a node not opened";
        EXPECT_NE(reinterpret_cast<PCI_DEVICE *>(e->Node.DeviceInfo)->DeviceId, 0) << "a header never read";
    }
    EXPECT_EQ(OpenCount(), healthy - 1);
    TearDown();

    StartHost();
    zkt::test::TestModule::open_failure = ZEL_HARDWARE_FAILURE;
    EXPECT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &list_), ZEL_SUCCESS);
    EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), healthy);
    EXPECT_EQ(OpenCount(), healthy - 2) << "the test module's two functions not opened";
}

// A node filled from a header or device record that was not read stood as
// a device of IDs 0 (the family code that reads the node's IDs took it for
// another device), and was answered as made; a device record never read was
// taken for a 256-byte header image, read past its end. The read's failure
// is the answer: the generated node holds its location alone, and a
// location added to a list adds nothing.
TEST_F(DorvListTest, ANodeWhoseRecordCannotBeReadIsNotMade)
{
    const DEVICE_LOCATION port = Location(1, 0, 1);
    // A full location record of the same function: its node is filled from
    // the device record.
    DEVICE_LOCATION record_location = port;
    record_location.Tag = ZEL_LOCATION_TAG;
    auto generate = [](const DEVICE_LOCATION &location) {
        _ADAPTER_NODE node = {};
        node.AdapterHandle = reinterpret_cast<ADAPTER_HANDLE>(1); // zeroed first
        const STATUS_CODE status = DorvGenerateAdapterNode(&location, &node);
        EXPECT_EQ(node.DeviceLocation.DeviceFunction, location.DeviceFunction);
        EXPECT_EQ(node.AdapterHandle, nullptr);
        EXPECT_EQ(reinterpret_cast<PCI_DEVICE *>(node.DeviceInfo)->DeviceId != 0, status == ZEL_SUCCESS);
        return status;
    };
    const struct {
        const char *name;
        std::function<STATUS_CODE(_ADAPTER_NODE_LIST **)> make;
    } rows[] = {
        {"generated node", [&](_ADAPTER_NODE_LIST **) { return generate(port); }},
        {"generated node of a device record", [&](_ADAPTER_NODE_LIST **) { return generate(record_location); }},
        {"header image added", [&port](_ADAPTER_NODE_LIST **head) {
             return DorvAddPciLocationToList(head, port, nullptr, 0, 0) ? ZEL_SUCCESS : ZEL_IOCTL_FAILED;
         }},
        {"device record added", [&port](_ADAPTER_NODE_LIST **head) {
             return DorvAddDeviceLocationToList(head, port, nullptr, 1, 0) ? ZEL_SUCCESS : ZEL_IOCTL_FAILED;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost();
        zkt::sim::Current()->Function("0000:01:00.1")->injected_faults().FailRegisters(
            zkt::sim::Faults::kConfigSpace, 0x2C, 0x2F, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(row.make(&list_), ZEL_IOCTL_FAILED);
        EXPECT_EQ(list_, nullptr);
        EXPECT_EQ(OpenCount(), 0u);
        // Read, the same location makes its node.
        EXPECT_EQ(row.make(&list_), ZEL_SUCCESS) << "healthy";
        TearDown();
    }
}

// A family's claim check that cannot get memory answers that it does not
// claim the function, and the list of supported functions left the port
// out as if no family served it, answering success. The list answers that
// it went short. The checks' 256-byte header images are refused from each
// one in turn on (the bridges' checks come first), until none is reached.
TEST_F(DorvListTest, AClaimCheckShortOfMemoryMakesTheSupportedListSaySo)
{
    const std::string host = zkt::test::HostWithSlotOne(zkt::sim::GigabitDefaultTopology(0));
    u32 short_lists = 0;
    for (u32 spared = 0;; spared++) {
        SCOPED_TRACE(spared);
        StartHost(host);
        STATUS_CODE status;
        u32 refused;
        {
            zkt::sim::HeapShortage shortage(256, spared);
            status = DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list_);
            refused = shortage.refused();
        }
        const u32 listed = DorvGetNumberOfAdaptersInList(list_);
        TearDown();
        if (refused == 0) {
            EXPECT_EQ(status, ZEL_SUCCESS);
            EXPECT_EQ(listed, 3u);
            break;
        }
        EXPECT_EQ(status, listed ? ZEL_NOT_ENOUGH_SPACE : DORV_ADAPTER_LIST_NOT_GENERATED);
        if (listed > 0 && listed < 3)
            short_lists++;
        ASSERT_LT(spared, 200u);
    }
    EXPECT_GE(short_lists, 2u) << "a port after the first was left out";
}

TEST_F(DorvListTest, UserFilterSelectsFunctions)
{
    StartHost(kThreeFunctions);
    struct Case {
        std::vector<DORV_ADAPTER_FILTER> filter;
        u32 count;  // entries given to the library
        u32 expected;
    };
    const Case cases[] = {
        {{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}, 1, 3},
        {{{0x1E5A, 0x0F02, 0xFFFF, 0xFFFF}}, 1, 1},
        {{{0x1E5A, 0x0F02, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0x0003}}, 2, 2},
        {{{0x8086, 0xFFFF, 0xFFFF, 0xFFFF}}, 1, 0},
    };
    // The library keeps the caller's arrays: they live to the end of the test.
    std::vector<std::vector<DORV_ADAPTER_FILTER>> kept;
    for (const Case &c : cases) {
        kept.push_back(c.filter);
        DorvFreeUserAdapterFilter();
        ASSERT_EQ(DorvSetUserAdapterFilter(kept.back().data(), c.count), ZEL_SUCCESS);
        DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &list_);
        EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), c.expected) << c.filter[0].DeviceId;
    }
    // The same count again keeps the filter in force.
    DORV_ADAPTER_FILTER other[1] = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    EXPECT_EQ(DorvSetUserAdapterFilter(other, 1), 1u);
    EXPECT_EQ(Global_UserAdapterFilter[0].VendorId, 0x8086);
    // A filter of no entries filters nothing.
    DorvFreeUserAdapterFilter();
    ASSERT_EQ(DorvSetUserAdapterFilter(other, 0), 1u);  // count 0 is the current count
    DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &list_);
    EXPECT_EQ(DorvGetNumberOfAdaptersInList(list_), 3u);
}

TEST_F(DorvListTest, OpeningANodeTwiceReleasesTheFirstHandle)
{
    StartHost();
    _ADAPTER_NODE *node = new _ADAPTER_NODE{};
    const DEVICE_LOCATION port = Location(1, 0, 0);
    ASSERT_EQ(DorvGenerateAdapterNode(&port, node), ZEL_SUCCESS);
    EXPECT_EQ(node->AdapterHandle, nullptr);
    // A scan location carries no device record: the node holds the configuration header.
    EXPECT_EQ(reinterpret_cast<PCI_DEVICE *>(node->DeviceInfo)->DeviceId, zkt::test::TestModule::kDeviceId);
    ASSERT_EQ(DorvInitializeAdapter(0, node), ZEL_SUCCESS);
    ADAPTER_HANDLE first = node->AdapterHandle;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZelGetAdapterAppContext(first), node);
    // No family test table exists for the device: the node opens with an empty table.
    EXPECT_TRUE(zkt::test::TestTableIsEmpty(*node));
    const u32 releases = zkt::test::TestModule::releases;
    ASSERT_EQ(DorvInitializeAdapter(0x80000000u, node), ZEL_SUCCESS);
    EXPECT_EQ(zkt::test::TestModule::releases, releases + 1);
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_EQ(DorvGetZelInitFlags(node), 0x80000000u);
    EXPECT_EQ(DorvReleaseAdapter(node), ZEL_SUCCESS);
    EXPECT_EQ(node->AdapterHandle, nullptr);
    EXPECT_EQ(node->RxQueueTable, nullptr);
    EXPECT_EQ(OpenCount(), 0u);
    delete node;
}

TEST_F(DorvListTest, OpenFailureLeavesTheNodeFilledWithoutHandle)
{
    StartHost();
    zkt::test::TestModule::open_failure = ZEL_HARDWARE_FAILURE;
    _ADAPTER_NODE *node = new _ADAPTER_NODE{};
    const DEVICE_LOCATION port = Location(1, 0, 1);
    EXPECT_EQ(DorvInitializeAdapterNode(port, nullptr, 1, 0, node), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(node->AdapterHandle, nullptr);
    EXPECT_EQ(node->DeviceLocation.DeviceFunction, port.DeviceFunction);
    zkt::test::TestModule::open_failure = ZEL_SUCCESS;
    EXPECT_EQ(DorvReleaseAdapter(nullptr), 1u);
    EXPECT_EQ(DorvInitializeAdapter(0, nullptr), 1u);
    delete node;
}

TEST_F(DorvListTest, RefusedPacketTablesFailTheOpening)
{
    // A node opened for transmit/receive without its packet record or its
    // receive queue table would build no frame and count no queue; the
    // opening fails as a refused open does: the node stays filled, no handle
    // and nothing of the opening is left.
    StartHost();
    const DEVICE_LOCATION port = Location(1, 0, 2);
    u32 queues = 0;
    {
        _ADAPTER_NODE probe{};
        ASSERT_EQ(DorvGenerateAdapterNode(&port, &probe), ZEL_SUCCESS);
        ASSERT_EQ(DorvInitializeAdapter(DORV_INIT_TXRX, &probe), ZEL_SUCCESS);
        queues = ZelGetRxQueueCount(probe.AdapterHandle);
        ASSERT_NE(probe.RxQueueTable, nullptr);
        DorvReleaseAdapter(&probe);
    }
    ASSERT_GT(queues, 0u);
    const struct {
        const char *name;
        u32 size;
    } rows[] = {
        {"packet record", static_cast<u32>(sizeof(_DORV_PACKET_INFO))},
        {"receive queue table", queues * 16},
    };
    ZelEnableDebugPrint(0x200);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = new _ADAPTER_NODE{};
        ASSERT_EQ(DorvGenerateAdapterNode(&port, node), ZEL_SUCCESS);
        const u32 opened_before = OpenCount();
        STATUS_CODE status;
        u32 refused;
        {
            zkt::sim::HeapShortage shortage(row.size);
            status = DorvInitializeAdapter(DORV_INIT_TXRX, node);
            refused = shortage.refused();
        }
        EXPECT_EQ(refused, 1u);
        EXPECT_EQ(status, ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(node->AdapterHandle, nullptr);
        EXPECT_EQ(node->HardwareStats, nullptr);
        EXPECT_EQ(node->PacketInfo, nullptr);
        EXPECT_EQ(node->RxQueueTable, nullptr);
        EXPECT_EQ(OpenCount(), opened_before);
        EXPECT_EQ(node->DeviceLocation.DeviceFunction, port.DeviceFunction);
        EXPECT_NE(DebugText().find("Packet tables could not be allocated\n"), std::string::npos);
        // With the memory back the same node opens.
        EXPECT_EQ(DorvInitializeAdapter(DORV_INIT_TXRX, node), ZEL_SUCCESS);
        EXPECT_NE(node->PacketInfo, nullptr);
        EXPECT_EQ(DorvReleaseAdapter(node), ZEL_SUCCESS);
        delete node;
    }
}

TEST_F(DorvListTest, FreeingAListReleasesItsOpenNodes)
{
    StartHost();
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &list_), ZEL_SUCCESS);
    // The two placeholder ports open; the gigabit port is listed either way.
    EXPECT_GE(OpenCount(), 2u);
    _ADAPTER_NODE_LIST *second = DorvGetNthAdapter(list_, 1);
    EXPECT_EQ(DorvGetAdapterNodeFromHandle(second->Node.AdapterHandle, list_), second);
    DorvFreeAdapterList(&list_);
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(OpenCount(), 0u);
}

// An element opened for a list is its adapter's application context, so that
// access-layer code finds the node from the handle: the template the list
// copies is freed, and the context once pointed at it.
TEST_F(DorvListTest, AnOpenedElementIsItsAdaptersApplicationContext)
{
    StartHost();
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &list_), ZEL_SUCCESS);
    u32 opened = 0;
    for (_ADAPTER_NODE_LIST *e = list_; e; e = e->Next) {
        if (!e->Node.AdapterHandle)
            continue;
        opened++;
        EXPECT_EQ(ZelGetAdapterAppContext(e->Node.AdapterHandle), &e->Node);
    }
    EXPECT_GE(opened, 2u);
    const DEVICE_LOCATION port = Location(1, 0, 0);
    _ADAPTER_NODE_LIST *added[] = {DorvAddDeviceLocationToList(&list_, port, nullptr, 1, 0),
                                   DorvAddPciLocationToList(&list_, port, nullptr, 1, 0)};
    for (_ADAPTER_NODE_LIST *element : added) {
        ASSERT_NE(element, nullptr);
        ASSERT_NE(element->Node.AdapterHandle, nullptr);
        EXPECT_EQ(ZelGetAdapterAppContext(element->Node.AdapterHandle), &element->Node);
    }
}

// A function opened for the list whose element cannot be had is released
// before its template is freed: the scan once left its adapter open (its
// DMA block, mappings and node buffers) with no node in the list to close it.
// The list answers that it is short of it.
TEST_F(DorvListTest, AnOpenedFunctionLeftOutOfTheListIsReleased)
{
    StartHost();
    u32 refused = 0;
    {
        zkt::sim::HeapShortage shortage(sizeof(_ADAPTER_NODE_LIST), 1);
        EXPECT_EQ(DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &list_), ZEL_NOT_ENOUGH_SPACE);
        refused = shortage.refused();
    }
    ASSERT_GT(refused, 0u) << "the shortage was reached";
    EXPECT_EQ(OpenCount(), DorvGetNumberOfAdaptersInList(list_)) << "only the listed nodes stay open";
    DorvFreeAdapterList(&list_);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(DorvListTest, TxRxListHoldsSixteenEntries)
{
    _ADAPTER_NODE *node = new _ADAPTER_NODE{};
    const u8 mac[6] = {2, 0, 0, 0, 0, 1};
    for (int i = 0; i < DORV_TXRX_LIST_SIZE; i++)
        ASSERT_EQ(DorvAddAdapterToTxRxList(node, mac, 1), ZEL_SUCCESS);
    EXPECT_EQ(DorvAddAdapterToTxRxList(node, mac, 1), DORV_TXRX_LIST_FULL);
    EXPECT_EQ(DorvGetAdapterMultiTxrxListSize(), 16u);
    EXPECT_EQ(DorvAddAdapterToTxRxList(nullptr, mac, 1), 1u);
    DorvClearTxRxList();
    EXPECT_EQ(DorvGetAdapterMultiTxrxListSize(), 0u);
    EXPECT_EQ(DorvGetAdapterMultiTxrxList()[0].Node, nullptr);
    delete node;
}

TEST_F(DorvListTest, StatusTextIntoSmallBuffer)
{
    const char *text = ZelGetStatusCodeDescription(0xC86B7016u);
    ASSERT_NE(text, nullptr);
    const u32 needed = static_cast<u32>(std::strlen(text)) + 1;
    char buffer[4] = {'x', 'x', 'x', 'x'};
    u32 length = sizeof(buffer);
    EXPECT_EQ(DorvGetStatusCodeString(0xC86B7016u, buffer, &length), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, needed);
    EXPECT_EQ(std::string(buffer), std::string(text, 3));
    char full[256];
    length = sizeof(full);
    EXPECT_EQ(DorvGetStatusCodeString(0xC86B7016u, full, &length), ZEL_SUCCESS);
    EXPECT_STREQ(full, text);
    EXPECT_EQ(DorvGetStatusCodeString(0, nullptr, nullptr), 1u);
}

} // namespace
