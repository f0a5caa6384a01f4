// The gigabit family's test table on the simulated ports: slots by media and
// init flags, the supported list's capacity, the preferred loopback mode,
// default link settings, and the SCTP verdict and mailbox hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/core/faults.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_sriov.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace {

class Kzq6xTableTest : public zkt::test::SimulatedHostFixture {};

STATUS_CODE Placeholder(_ADAPTER_NODE *)
{
    return ZEL_SUCCESS;
}
STATUS_CODE PlaceholderRegisters(_ADAPTER_NODE *, u32 *, _DORV_EVENT *)
{
    return ZEL_SUCCESS;
}

// The list rules are checked with something in every slot a listed test
// runs through (a test whose slot is empty is never listed, see
// EmptySlotsKeepTheirTestsOffTheList).
void FillPendingSlots(_ADAPTER_NODE *node)
{
    _DORV_TEST_TABLE &t = node->TestTable;
    t.TestAdapterRegisters = PlaceholderRegisters;
    for (auto slot : {&_DORV_TEST_TABLE::TestEeprom, &_DORV_TEST_TABLE::TestAdapterInterrupt,
                      &_DORV_TEST_TABLE::TestMsiXInterrupts, &_DORV_TEST_TABLE::TestShadowRam}) {
        if (!(t.*slot))
            t.*slot = Placeholder;
    }
}

std::vector<u32> Supported(_ADAPTER_NODE *node)
{
    FillPendingSlots(node);
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
    u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
    EXPECT_EQ(_DorvKzq6xGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
    return std::vector<u32>(ids, ids + count);
}

bool Lists(const std::vector<u32> &ids, u32 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(Kzq6xTableTest, SlotsAndListByPort)
{
    StartHost();
    const struct {
        DEVICE_LOCATION location;
        u32 flags;
        const char *name;
        bool tcvr_slot;
        u32 preferred;
        std::vector<u32> listed, absent;
    } rows[] = {
        // Copper opened with bit 31: no transceiver slot, PHY loopback preferred.
        {Location(2, 0, 1), DORV_INIT_TXRX, "JQ40 copper", false, 2, {3, 1, 6, 5, 44, 49, 50, 55, 51, 52, 54, 53}, {}},
        // Without bit 31 the media counts as unknown: the transceiver slot.
        {Location(2, 0, 1), 0, "JQ40 copper, no bit 31", true, 2, {}, {}},
        // Fibre: transceiver loopback preferred, no time-aware shaping tests.
        {Location(2, 0, 0), DORV_INIT_TXRX, "JQ80 fibre", true, 3, {3, 1, 6, 44, 33, 40, 46, 47}, {2, 51, 49}},
        // Integrated LAN: MAC loopback preferred.
        {Location(0, 0x19, 0, 1), DORV_INIT_TXRX, "chipset LAN", false, 1, {3, 1, 2, 6, 5}, {44, 51}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenNode(row.location, row.flags);
        EXPECT_EQ(node->TestTable.TestTcvrLoopback != nullptr, row.tcvr_slot);
        EXPECT_EQ(node->PreferredLoopbackMode, row.preferred);
        EXPECT_EQ(node->TestTable.Loopback, _DorvKzq6xLoopback);
        EXPECT_EQ(node->TestTable.TestMacLoopback, _DorvKzq6xTestMacLoopback);
        const std::vector<u32> ids = Supported(node);
        for (u32 id : row.listed)
            EXPECT_TRUE(Lists(ids, id)) << id;
        for (u32 id : row.absent)
            EXPECT_FALSE(Lists(ids, id)) << id;
        const bool shaping = ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(node->AdapterHandle)) == 68;
        EXPECT_EQ(node->TestTable.TestDmac != nullptr, shaping);
    }
}

TEST_F(Kzq6xTableTest, SmallCapacityGivesTheFirstIdsAndTheFullCount)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    const u32 full = (u32)Supported(node).size();
    // The register and EEPROM tests head the list while their slots hold
    // operations; with both slots empty the list starts further on.
    u32 ids[3] = {0, 0, 0xEEEE};
    u32 count = 2;
    EXPECT_EQ(_DorvKzq6xGetSupportedTests(node, &count, ids), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(ids[0], 3u);
    EXPECT_EQ(ids[1], 1u);
    EXPECT_EQ(ids[2], 0xEEEEu) << "nothing past the capacity";
    EXPECT_EQ(count, full);
    EXPECT_EQ(_DorvKzq6xGetSupportedTests(node, nullptr, ids), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzq6xTableTest, EmptySlotsKeepTheirTestsOffTheList)
{
    // A listed test whose slot is empty would run nothing and be reported as
    // failed; it is left off the list instead, so callers see it unsupported.
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    const std::vector<u32> filled = Supported(node);
    ASSERT_TRUE(Lists(filled, 3) && Lists(filled, 1) && Lists(filled, 4) && Lists(filled, 44));
    _DORV_TEST_TABLE &t = node->TestTable;
    t.TestAdapterRegisters = nullptr;
    t.TestEeprom = nullptr;
    t.TestAdapterInterrupt = nullptr;
    t.TestMsiXInterrupts = nullptr;
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
    u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
    ASSERT_EQ(_DorvKzq6xGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
    const std::vector<u32> left(ids, ids + count);
    EXPECT_EQ(left.size(), filled.size() - 4);
    for (u32 id : {3u, 1u, 4u, 44u})
        EXPECT_FALSE(Lists(left, id)) << id;
    EXPECT_FALSE(DorvIsTestSupported(node, 3));
    EXPECT_TRUE(DorvIsTestSupported(node, 17)) << "tests with their slots filled stay";
}

TEST_F(Kzq6xTableTest, DefaultLinkSettingsAndStatistics)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    LINK_SETTINGS settings = {};
    settings.Size = 7;
    EXPECT_EQ(_DorvKzq6xGetDefaultLinkSettings(node, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x2Fu);
    EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 1u);
    EXPECT_EQ(settings.Size, 7u) << "the size stays as the caller set it";
    KZQ6X_BASIC_STATS basic = {};
    EXPECT_EQ(_DorvKzq6xGetBasicHwStats(node, &basic), ZEL_SUCCESS);
    EXPECT_EQ(_DorvKzq6xGetBasicHwStats(node, nullptr), ZEL_INVALID_PARAMETER);
    u64 bytes = 0;
    EXPECT_EQ(_DorvKzq6xGetTotalBytesReceived(node, &bytes), ZEL_SUCCESS);
    void *block = node->HardwareStats;
    node->HardwareStats = nullptr;
    u64 ieee[3] = {};
    EXPECT_EQ(_DorvKzq6xGetIeeeStats(node, ieee), ZEL_RESOURCE_ALLOCATION_FAILED);
    node->HardwareStats = block;
    EXPECT_EQ(_DorvKzq6xGetIeeeStats(node, ieee), ZEL_SUCCESS);
    EXPECT_EQ(_DorvKzq6xAllocateHwStats(nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzq6xTableTest, SctpVerdicts)
{
    StartHost();
    _ADAPTER_NODE *jq40 = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    _ADAPTER_NODE *zv15 = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    constexpr u64 kSctp = 1u << 10, kChecked = 1u << 5, kCrcError = 1u << 29;
    const struct {
        _ADAPTER_NODE *node;
        u64 word0, word1;
        u32 pass;
        STATUS_CODE result;
        const char *name;
    } rows[] = {
        {zv15, kSctp, kChecked, 0, DORV_VALIDATION_FAILED, "MAC type below 64, packet never read"},
        {jq40, 0, kChecked, 0, DORV_VALIDATION_FAILED, "not recognised as SCTP"},
        {jq40, kSctp, 0, 0, DORV_VALIDATION_FAILED, "receive checking off"},
        {jq40, kSctp, kChecked, 1, DORV_VALIDATION_FAILED, "bad CRC sent, no error bit"},
        {jq40, kSctp, kChecked | kCrcError, 1, ZEL_SUCCESS, "bad CRC sent, error bit"},
        {jq40, kSctp, kChecked, 0, ZEL_SUCCESS, "good CRC, no error bit"},
        {jq40, kSctp, kChecked | kCrcError, 0, DORV_VALIDATION_FAILED, "good CRC, error bit"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_DorvKzq6xValidateSctpTxRxOffload(row.node, row.word0, row.word1, 0, nullptr, row.pass), row.result)
            << row.name;
}

TEST_F(Kzq6xTableTest, MailboxWithoutAVirtualFunctionKeepsNothing)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    EXPECT_EQ(_DorvKzq6xTestIovMailbox(node, nullptr, nullptr), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(_DorvKzq6xTestIovMailbox(nullptr, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzq6xTableTest, DmacTestPassesAndPutsCoalescingBack)
{
    // Coalescing is on while the test's frames move and back as it was
    // afterwards, watchdog included: a diagnostic that left the port
    // coalescing would change its latency and power for whatever runs next
    // without anyone asking, where every other test undoes its own set-up
    // (the 10-gigabit family's test does the same).
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 50, &stop, nullptr, nullptr), ZEL_SUCCESS);
    // The family's test itself, with a coalescing watchdog set.
    ZelWriteMacRegister32(node->AdapterHandle, 0x2508, 0x10);
    EXPECT_EQ(_DorvJQ40TestDmac(node), ZEL_SUCCESS);
    u32 dmacr = 0;
    ZelReadMacRegister32(node->AdapterHandle, 0x2508, &dmacr);
    EXPECT_EQ(dmacr, 0x10u);
}

// The coalescing control is read to set its enable bit over it and to pace
// the frames from its watchdog, then written with the bit: a read that
// failed would write the bit over a value never read, a write that failed
// would send the frames with coalescing off, and either passed. The test
// stops with the access's status instead, before a frame is sent, the
// register as it was.
TEST_F(Kzq6xTableTest, DmacTestStopsWhenCoalescingCannotBeSetUp)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ZelWriteMacRegister32(node->AdapterHandle, 0x2508, 0x10);
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
    for (const auto access : {zkt::sim::Faults::Access::Read, zkt::sim::Faults::Access::Write}) {
        SCOPED_TRACE(access == zkt::sim::Faults::Access::Read ? "read" : "write");
        node->DiagsStats.PacketsSent = 0;
        faults.FailRegisters(0, 0x2508, 0x2508, access, 1);
        EXPECT_NE(_DorvJQ40TestDmac(node), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x2508), 0u);
        EXPECT_EQ(node->DiagsStats.PacketsSent, 0u) << "no frame without coalescing";
        u32 dmacr = 0;
        ZelReadMacRegister32(node->AdapterHandle, 0x2508, &dmacr);
        EXPECT_EQ(dmacr, 0x10u);
    }
    EXPECT_EQ(_DorvJQ40TestDmac(node), ZEL_SUCCESS);
}

// What the port's link registers hold while the coalescing test sends.
struct DmacRunView {
    u32 calls = 0, ctrl = 0, rctl = 0;
} g_dmac_run;

TEST_F(Kzq6xTableTest, DmacTestSendsInMacLoopbackAtForcedGigabit)
{
    // The test's link settings reach the port: its 100 frames go out in MAC
    // loopback at forced 1000 full duplex, not on the link as it was.
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    g_dmac_run = {};
    node->CallbackInterval = 1;
    node->Callback = [](void *context) {
        auto *n = static_cast<_ADAPTER_NODE *>(context);
        g_dmac_run.calls++;
        ZelReadMacRegister32(n->AdapterHandle, 0x0000, &g_dmac_run.ctrl);
        ZelReadMacRegister32(n->AdapterHandle, 0x0100, &g_dmac_run.rctl);
    };
    node->CallbackUserData = node;
    // The port runs on its live link, as the test's parameters (no reset,
    // no start) expect of the adapter it is given.
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    u32 rctl = 0;
    ZelReadMacRegister32(node->AdapterHandle, 0x0100, &rctl);
    ASSERT_EQ(rctl & 0xC0, 0u) << "no loopback before the run";
    EXPECT_EQ(_DorvJQ40TestDmac(node), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 100u);
    ASSERT_GT(g_dmac_run.calls, 0u);
    EXPECT_EQ(g_dmac_run.rctl & 0xC0, 0x40u) << "MAC loopback";
    // Forced speed and duplex, 1000 Mb/s, link up, full duplex.
    EXPECT_EQ(g_dmac_run.ctrl & 0x1B41, 0x1A41u) << std::hex << g_dmac_run.ctrl;
}

u32 CoalescedFrames(_ADAPTER_NODE *node)
{
    u32 value = 0;
    ZelReadMacRegister32(node->AdapterHandle, 0x3F1C, &value);
    return value;
}

TEST_F(Kzq6xTableTest, DmacCounterFollowsTheCoalescedTraffic)
{
    // The coalescing counter moves with the frames the port's DMA moves while
    // coalescing is on, so the test's before and after values show what its
    // 100 frames did; with coalescing off the same transfer leaves it
    // standing. The library's entry resets the port first (the counter
    // starts over); the family's test called again on its own carries on.
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ZelEnableDebugPrint(0x100000);
    enum How { kCoalescingOff, kLibraryEntry, kFamilyTest };
    const struct {
        const char *name;
        How how;
        u32 before, after; // the counter as the run finds and leaves it
    } runs[] = {
        {"coalescing off", kCoalescingOff, 0, 0},
        {"test 50 through the library", kLibraryEntry, 0, 100},
        {"the family's test again", kFamilyTest, 100, 200},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        const size_t mark = DebugText().size();
        _DORV_EVENT stop = 0;
        if (run.how == kCoalescingOff) {
            _DORV_TXRX_PARAMETERS p = {};
            p.PacketsToSend = 100;
            p.PacketFormat = 0xFFFFFFFFFF010000ull;
            p.IgnoreLinkStatus = p.DontResetAdapter = p.DontStartAdapter = 1;
            LINK_SETTINGS settings = {};
            settings.Size = sizeof(settings);
            settings.AutoNegAdvertisedSpeedDuplex = settings.ForcedSpeedDuplex = 0x20;
            settings.LoopbackMode = 1;
            ASSERT_EQ(DorvTestTransmit(node, &settings, nullptr, 0, nullptr, &stop, p), ZEL_SUCCESS);
            EXPECT_EQ(node->DiagsStats.PacketsSent, 100u);
        } else {
            ASSERT_EQ(run.how == kLibraryEntry ? DorvPerformDiagnosticTest(node, nullptr, 0, 50, &stop, nullptr, nullptr)
                                               : _DorvJQ40TestDmac(node),
                      ZEL_SUCCESS);
            char line[96];
            std::snprintf(line, sizeof line, "DMA coalescing counter 0x%08x before, 0x%08x after\n", run.before,
                          run.after);
            EXPECT_NE(DebugText().find(line, mark), std::string::npos) << DebugText().substr(mark);
        }
        EXPECT_EQ(CoalescedFrames(node), run.after);
    }
    // The counter only counts: software cannot set it.
    ZelWriteMacRegister32(node->AdapterHandle, 0x3F1C, 7);
    EXPECT_EQ(CoalescedFrames(node), 200u);
}

} // namespace

namespace {

TEST_F(Kzq6xTableTest, MailboxOnTheSriovPhysicalFunction)
{
    // The SR-IOV machine's physical function, with the PHY its traffic
    // opening needs.
    std::string text = zkt::sim::GigabitSriovTopology();
    const std::string model = "  model gigabit-sriov\n";
    text.insert(text.find(model) + model.size(), "  setting phy-id 0x01410cc0\n");
    StartHost(text);
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 0), DORV_INIT_TXRX);
    ZelEnableDebugPrint(0x100000);
    EXPECT_EQ(node->TestTable.TestIovMailbox, _DorvKzq6xTestIovMailbox);
    EXPECT_EQ(_DorvKzq6xTestIovMailbox(node, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find(" Mail sent successfully\n"), std::string::npos);
}

} // namespace

namespace {

TEST_F(Kzq6xTableTest, TupleFiltersOfTheOffloadTest)
{
    // The entries are filled in the byte layout the gigabit module programs:
    // field A at byte 12 (Protocol), the protocol selector at byte 13
    // (Priority), field B at byte 14 (Flags) and the queue at byte 15. A
    // description with the queue at byte 13 and the selector at byte 15 has
    // those two swapped; the module's layout is the one followed.
    StartHost();
    // The JQ40 port: 8 filters, 4 receive queues (the operation is the JQ80's
    // slot; the JQ40 has the same table).
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    const u32 count = ZelGetFilterCount(node->AdapterHandle, 1);
    const u32 queues = ZelGetRxQueueCount(node->AdapterHandle);
    ASSERT_EQ(count, 8u);
    ASSERT_EQ(queues, 4u);
    std::vector<ZEL_TUPLE_FILTER> filters(count);
    filters[7].Queue = 9; // the caller's queue byte of a selector-1 entry
    ZEL_TUPLE_PARAMETERS record = {};
    record.Filters = filters.data();
    EXPECT_EQ(_DorvKzq6xConfigureTupleFiltersForTest(node, &record), ZEL_SUCCESS);
    const ZEL_TUPLE_FILTER &entry = filters[7];
    EXPECT_EQ(entry.Priority, 1u) << "selector";
    EXPECT_EQ(entry.Flags, 16u) << "field B";
    EXPECT_EQ(entry.Protocol, 0u) << "field A";
    EXPECT_EQ(entry.Queue, 3u);
    EXPECT_EQ(record.QueueMap[0], 9u) << "the caller's queue byte, kept before the queue is set";
    EXPECT_EQ(entry.SourceAddress, 8u);
    EXPECT_EQ(entry.DestinationAddress, 264u);
    EXPECT_EQ(entry.DestinationPort, 8u);
    EXPECT_EQ(record.EnabledTypes, 7u);
    const struct {
        u32 index;
        u8 selector, field_b, field_a;
    } rows[] = {{0, 1, 16, 0}, {1, 2, 8, 1}, {2, 3, 8, 2}, {3, 4, 16, 0}, {4, 5, 16, 1}, {5, 6, 16, 1}, {6, 7, 0, 0}};
    for (const auto &row : rows) {
        EXPECT_EQ(filters[row.index].Priority, row.selector) << row.index;
        EXPECT_EQ(filters[row.index].Flags, row.field_b) << row.index;
        EXPECT_EQ(filters[row.index].Protocol, row.field_a) << row.index;
    }
    EXPECT_EQ(_DorvKzq6xConfigureTupleFiltersForTest(node, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace

namespace {

using zkt::test::Jq40PortAs;

// The time-sync support test and the EEE test are the library's generic
// ones: on the ports that list them (the JQ40 copper port lists both, the
// port at 02:00.0 the time-sync test) they run through the dispatcher and
// pass.
TEST_F(Kzq6xTableTest, TimeSyncAndEeeTestsAreListedAndPass)
{
    StartHost();
    const struct {
        u32 device, function;
        std::vector<u32> ids;
    } rows[] = {{0, 1, {30, 48}}, {0, 0, {30}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function);
        _ADAPTER_NODE *node = OpenNode(Location(2, row.device, row.function), DORV_INIT_TXRX);
        for (u32 id : row.ids) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(DorvIsTestSupported(node, id));
            _DORV_EVENT stop = 0;
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        }
    }
}

TEST_F(Kzq6xTableTest, PartsByMacType)
{
    const struct {
        const char *name;
        const char *device_id;
        std::string settings;
        std::vector<u32> listed, absent;
    } rows[] = {
        {"JQ41", "0x1330", "", {3}, {1}},
        {"JQ84 copper", "0x1310", "", {3}, {2, 48, 8, 13}},
        {"JQ84 SGMII", "0x1310", "  setting link-mode sgmii\n", {3}, {2, 48}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartHost(Jq40PortAs(row.device_id, row.settings));
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        const std::vector<u32> ids = Supported(node);
        for (u32 id : row.listed)
            EXPECT_TRUE(Lists(ids, id)) << id;
        for (u32 id : row.absent)
            EXPECT_FALSE(Lists(ids, id)) << id;
        TearDown();
    }
}

TEST_F(Kzq6xTableTest, BlockedPhyResetShortensTheList)
{
    StartHost();
    // Opened with the PHY-reset block check; the manageability firmware's
    // block bit (MANC bit 18) set.
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX | 0x10);
    static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("02:00.1")->model())->registers().Poke(0x5820, 1u << 18);
    ASSERT_EQ(ZelCheckIfPhyResetIsBlocked(node->AdapterHandle), 1);
    const std::vector<u32> ids = Supported(node);
    ASSERT_FALSE(ids.empty());
    EXPECT_LE(ids.size(), 3u);
    for (u32 id : ids)
        EXPECT_TRUE(id == 3 || id == 1 || id == 63) << id;
}

} // namespace

namespace {

// The generic offload tests through this family's hooks: the received IPv4
// checksum verdict and the SCTP CRC verdict.
TEST_F(Kzq6xTableTest, OffloadTestsThroughTheHooks)
{
    StartHost();
    for (const auto &location : {Location(2, 0, 0), Location(2, 0, 1)}) {
        _ADAPTER_NODE *node = OpenNode(location, DORV_INIT_TXRX);
        for (u32 id : {21u, 33u, 40u}) {
            SCOPED_TRACE(id);
            _DORV_EVENT stop = 0;
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        }
    }
}

} // namespace
