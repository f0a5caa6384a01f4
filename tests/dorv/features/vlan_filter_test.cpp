// The VLAN and receive-filter tests on the simulated JQ80 port in MAC
// loopback: tags chosen and judged per packet, the filter and stripping
// test with its disabled-ID phase, the client form, and the unicast and
// multicast address filters, with the port's filter faults.
#include <gtest/gtest.h>

#include "dorv_filter_tests.h"
#include "dorv_traffic.h"
#include "function_table.h"
#include "sim/core/heap_shortage.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

// The loopback operation of the family table: MAC loopback in short. The
// adapter's start clears the VLAN filter table and tag stripping, so a run
// with a VLAN helper on sets the filtering up again, as the family does.
STATUS_CODE LoopbackInShort(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *, u16 length, u8 *data,
                            _DORV_EVENT *stop, u32)
{
    LINK_SETTINGS settings = LoopbackSettings(1);
    _DorvStartAdapterForTest(node, p, &settings, 1);
    if (p->VlanFilteringEnabled == 1 || p->VlanStrippingEnabled == 1)
        ZelSetupVlanFiltering(node->AdapterHandle, 1);
    return _DorvGenericTestTransmitAndReceiveLockStep(node, p, node->PermanentNetAddress, length, data, stop);
}

u32 g_enabled_checks = 0;

class VlanFilters : public TrafficFixture {
protected:
    _ADAPTER_NODE *OpenLooped(const std::string &settings = "")
    {
        _ADAPTER_NODE *node = OpenJq80(settings);
        node->TestTable.TestLoopback = LoopbackInShort;
        node->PreferredLoopbackMode = 1;
        return node;
    }
    static zkt::sim::GbeDmaEngine &Jq80() { return Model("02:00.0").dma(); }
    static STATUS_CODE Run(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, STATUS_CODE (*test)(_ADAPTER_NODE *,
                                                                                               _DORV_TXRX_PARAMETERS *,
                                                                                               void *, _DORV_EVENT *))
    {
        LINK_SETTINGS settings = LoopbackSettings(1);
        return test(node, p, &settings, nullptr);
    }
    // A port whose filter table enables no VLAN ID, counting the questions.
    static void NoIdEnabled(_ADAPTER_NODE *node)
    {
        g_enabled_checks = 0;
        FunctionsOf(node)->Slot[ZEL_SLOT_IsVlanIdEnabled] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
            +[](ADAPTER_HANDLE, u32) -> u8 { return (u8)(++g_enabled_checks, 0); });
    }
};

TEST_F(VlanFilters, ChoosingTheTag)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    // Stripping alone: the IDs run on by one, 4095 followed by 0.
    p.VlanStrippingEnabled = 1;
    u32 flags = 0x11, vlan = 4094;
    std::vector<u32> ids;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(_DorvSetVlanTxFlag(node, &p, &flags, &vlan), ZEL_SUCCESS);
        ids.push_back(flags >> 16);
        EXPECT_EQ(flags & 0xFFFF, 0x15u) << "tag insertion on, the caller's low bits kept";
    }
    EXPECT_EQ(ids, (std::vector<u32>{4095, 0, 1}));
    // Filtering with no ID enabled: 4096 tries, then tag 0 is inserted still.
    NoIdEnabled(node);
    p.VlanFilteringEnabled = 1;
    flags = 1;
    vlan = 77;
    _DorvSetVlanTxFlag(node, &p, &flags, &vlan);
    EXPECT_EQ(g_enabled_checks, 4096u);
    EXPECT_EQ(vlan, 0u);
    EXPECT_EQ(flags, 0x5u);
    // Neither: the flag word stays as it is.
    p.VlanFilteringEnabled = p.VlanStrippingEnabled = 0;
    flags = 1;
    _DorvSetVlanTxFlag(node, &p, &flags, &vlan);
    EXPECT_EQ(flags, 1u);
}

TEST_F(VlanFilters, JudgingAReceivedPacket)
{
    _ADAPTER_NODE *node = OpenLooped();
    ASSERT_EQ(ZelSetupVlanFiltering(node->AdapterHandle, 1), ZEL_SUCCESS); // IDs 32-63 disabled
    const struct {
        const char *name;
        u8 filtering, stripping;
        u32 id, sent_tag, stripped_tag;
        STATUS_CODE status, answer;
    } rows[] = {
        {"disabled ID dropped", 1, 1, 40, 40, 0, DORV_PACKET_NOT_RECEIVED, ZEL_SUCCESS},
        {"disabled ID received", 1, 1, 40, 40, 40, ZEL_SUCCESS, 0x486B7020u},
        {"disabled ID, other status", 1, 1, 40, 40, 0, 0x486B701Au, 0x486B701Au},
        {"enabled ID, tag kept", 1, 1, 7, 7, 7, ZEL_SUCCESS, ZEL_SUCCESS},
        {"enabled ID, other tag", 1, 1, 7, 7, 8, ZEL_SUCCESS, 0x486B7020u},
        {"stripping alone, other tag", 0, 1, 40, 40, 41, ZEL_SUCCESS, 0x486B7020u},
        {"neither", 0, 0, 40, 40, 41, DORV_PACKET_NOT_RECEIVED, DORV_PACKET_NOT_RECEIVED},
    };
    for (const auto &row : rows) {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.VlanFilteringEnabled = row.filtering;
        p.VlanStrippingEnabled = row.stripping;
        EXPECT_EQ(_DorvGetVlanResult(node, &p, row.sent_tag << 16 | 5, row.stripped_tag << 16 | 1, row.id, row.status),
                  row.answer)
            << row.name;
    }
}

TEST_F(VlanFilters, FilteringAndStrippingOverEveryId)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    const STATUS_CODE status = Run(node, &p, _DorvGenericTestVlan);
    EXPECT_EQ(status, ZEL_SUCCESS) << DebugText();
    // 4096 tagged packets on enabled IDs, one on each of the 48 disabled.
    EXPECT_EQ(Jq80().sent_count(), 4096u + 48u);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 4096u);
    EXPECT_FALSE(ZelIsVlanIdEnabled(node->AdapterHandle, 7)) << "filtering is off again";
}

// Virtual times at which VLAN filtering is switched, and the port's own
// operation behind the spy.
std::vector<std::pair<u8, u64>> g_filter_switches;
ZEL_SLOT_FUNCTION g_setup_vlan_filtering = nullptr;

TEST_F(VlanFilters, TheDisabledIdPhaseWaitsOnceForTheWholeBatch)
{
    // The disabled IDs' packets all go out before one 200 ms receive wait:
    // a wait per packet would hold the test 48 x 200 ms on this port (and
    // minutes where most IDs are disabled).
    _ADAPTER_NODE *node = OpenLooped();
    g_filter_switches.clear();
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
    g_setup_vlan_filtering = table->Slot[ZEL_SLOT_SetupVlanFiltering];
    ZEL_SET_SLOT(table, SetupVlanFiltering, [](ADAPTER_HANDLE h, u8 enable) {
        g_filter_switches.push_back({enable, Clock().Peek()});
        return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u8)>(g_setup_vlan_filtering)(h, enable);
    });
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    ASSERT_EQ(Run(node, &p, _DorvGenericTestVlan), ZEL_SUCCESS) << DebugText();
    EXPECT_EQ(Jq80().sent_count(), 4096u + 48u);
    // The disabled-ID phase runs from its own switch-on (the last one) to the
    // switch-off of the clean-up: sending, one wait and the stop.
    ASSERT_GE(g_filter_switches.size(), 2u);
    const auto off = g_filter_switches.back();
    const auto on = g_filter_switches[g_filter_switches.size() - 2];
    ASSERT_EQ(on.first, 1u);
    ASSERT_EQ(off.first, 0u);
    const u64 phase_ms = (off.second - on.second) / 1000000;
    // One wait and the stop; a wait per packet alone would be 9.6 s.
    EXPECT_GE(phase_ms, 200u);
    EXPECT_LT(phase_ms, 1000u);
}

TEST_F(VlanFilters, ADisabledIdThatGetsThrough)
{
    _ADAPTER_NODE *node = OpenLooped("  setting vlan-filter-leak 40\n");
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    ZelEnableDebugPrint(0x800000);
    EXPECT_EQ(Run(node, &p, _DorvGenericTestVlan), 0x486B701Au);
    EXPECT_TRUE(Has(DebugText(), "Error in VLAN Filtering.  Packet received with a disabled VLAD ID.\n"));
}

// Switch-ons of VLAN filtering seen by the spy; the third is the disabled-ID
// phase's own (the test's, the loopback's, the phase's).
u32 g_filter_switch_ons = 0;

TEST_F(VlanFilters, ADisabledIdPacketThatCannotBeSentFailsThePhase)
{
    // A hung transmit unit in the disabled-ID phase: nothing arrives because
    // nothing went out, which proves no filter. The phase fails with the
    // send's status instead of reading the silence as packets dropped.
    _ADAPTER_NODE *node = OpenLooped();
    g_filter_switch_ons = 0;
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
    g_setup_vlan_filtering = table->Slot[ZEL_SLOT_SetupVlanFiltering];
    ZEL_SET_SLOT(table, SetupVlanFiltering, [](ADAPTER_HANDLE h, u8 enable) {
        if (enable && ++g_filter_switch_ons == 3) {
            std::string error;
            EXPECT_TRUE(Model("02:00.0").Configure("transmit-hang", "on", &error)) << error;
        }
        return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u8)>(g_setup_vlan_filtering)(h, enable);
    });
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    ZelEnableDebugPrint(0x800000);
    const STATUS_CODE status = Run(node, &p, _DorvGenericTestVlan);
    std::string error;
    ASSERT_TRUE(Model("02:00.0").Configure("transmit-hang", "off", &error)) << error;
    EXPECT_EQ(g_filter_switch_ons, 3u) << "the fault armed in the disabled-ID phase";
    EXPECT_EQ(status, 0xC86A2024u) << DebugText();
    EXPECT_TRUE(Has(DebugText(), "Error, packet for disabled VLAN ID 32 was not sent: ")) << DebugText();
    EXPECT_FALSE(Has(DebugText(), "Packet received with a disabled VLAD ID"));
    EXPECT_FALSE(ZelIsVlanIdEnabled(node->AdapterHandle, 7)) << "filtering is off again";
}

TEST_F(VlanFilters, ClientFormStripsTenTags)
{
    _ADAPTER_NODE *node = OpenLooped();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    EXPECT_EQ(Run(node, &p, _DorvClientTestVlan), ZEL_SUCCESS) << DebugText();
    const std::vector<zkt::sim::Frame> sent = Jq80().SentFrames();
    ASSERT_EQ(sent.size(), 10u);
    for (u32 i = 0; i < sent.size(); i++)
        EXPECT_EQ((sent[i][14] << 8 | sent[i][15]) & 0xFFF, (int)i + 1) << "tag " << i;
}

TEST_F(VlanFilters, ReceiveAddressFilters)
{
    // The unicast pass's packet 6 goes to 00:<the port's bytes 1-4>:06.
    const struct {
        const char *name;
        std::string settings;
        STATUS_CODE status;
        const char *line;
    } rows[] = {
        {"all as programmed", "", ZEL_SUCCESS, "_DorvGenericTestRxFilters: All expected packets received\n"},
        {"packet 6 accepted too", "accept", 0xC86B7022u, "Negative test failure\n"},
        {"one lost", "  setting drop-frame 1\n", 0xC86B7014u, "Sent 7 packets but only received 6 packets\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenLooped(row.settings == "accept" ? "" : row.settings);
        if (row.settings == "accept") {
            const u8 *mac = node->PermanentNetAddress;
            char value[32];
            std::snprintf(value, sizeof(value), "00:%02x:%02x:%02x:%02x:06", mac[1], mac[2], mac[3], mac[4]);
            std::string error;
            ASSERT_TRUE(Model("02:00.0").Configure("accept-address", value, &error)) << error;
        }
        ZelEnableDebugPrint(0x800000);
        const size_t before = DebugText().size();
        EXPECT_EQ(_DorvGenericTestRxFilters(node), row.status);
        const std::string log = DebugText().substr(before);
        EXPECT_TRUE(Has(log, row.line)) << log;
        TearDown();
    }
}

// Each pass builds its seven frames in turn; a frame that cannot be built
// (its parameter record refused) went out empty: the model padded it, the
// last one (the frame no entry matches) was "dropped" and "received in
// promiscuous mode" as an empty frame, and the test passed. The pass now ends
// there with the allocation's failure, every frame of the pass in turn.
TEST_F(VlanFilters, AReceiveFilterFrameThatCannotBeBuiltFailsThePass)
{
    for (u32 spared = 0; spared < 7; spared++) {
        SCOPED_TRACE(spared);
        _ADAPTER_NODE *node = OpenLooped();
        ZelEnableDebugPrint(0x800000);
        const size_t before = DebugText().size();
        STATUS_CODE status = ZEL_SUCCESS;
        {
            zkt::sim::HeapShortage shortage(sizeof(_DORV_TXRX_PARAMETERS), spared);
            status = _DorvGenericTestRxFilters(node);
            EXPECT_GE(shortage.refused(), 1u) << "the shortage was not reached";
        }
        EXPECT_EQ(status, (STATUS_CODE)ZEL_RESOURCE_ALLOCATION_FAILED);
        const std::string log = DebugText().substr(before);
        char line[64];
        std::snprintf(line, sizeof(line), "Unable to build packet %u\n", spared);
        EXPECT_TRUE(Has(log, line)) << log;
        TearDown();
    }
}

TEST_F(VlanFilters, ReceiveFiltersWithoutLinkDoNotPass)
{
    _ADAPTER_NODE *node = OpenLooped();
    // The family's link wait finds no link.
    node->TestTable.PollForValidLinkState = [](_ADAPTER_NODE *, _DORV_EVENT *, u32, u8) -> u8 { return 0; };
    ZelEnableDebugPrint(0x800000);
    EXPECT_EQ(_DorvGenericTestRxFilters(node), 0xC86A2008u);
    EXPECT_TRUE(Has(DebugText(), "_DorvGenericTestRxFilters: Error, no link!\n"));
}

} // namespace
} // namespace zkt::test
