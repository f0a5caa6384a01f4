// Port and VSI statistics, receive filters and default link settings of a
// started 40-gigabit function: counters of looped-back frames, a clear, a
// short destination, a counter below its baseline, promiscuous modes and
// their failure, the port VLAN tag, VLAN filtering dropping untagged frames,
// the firmware refusing the VLAN commands, and the link-settings defaults per
// device.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_port_filters.h"
#include "zel/adapters/module5/ulvo_switch.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_eeprom_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorSwitch;
using zkt::sim::Frame;

class UlvoPortFiltersTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        Open();
    }
    void Open()
    {
        ASSERT_EQ(Reopen(0x81000000), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
        firmware().port.state.loopback = 1;
    }
    static Frame Packet(u32 length, u8 seed)
    {
        Frame p(length, seed);
        for (int i = 0; i < 6; i++) {
            p[i] = 0x02;
            p[6 + i] = 0x04;
        }
        p[12] = 0x08;
        p[13] = 0x00;
        return p;
    }
    std::vector<u64> Statistics()
    {
        std::vector<u64> counters(ULVO_STATISTICS_COUNTERS, 0xDEAD);
        EXPECT_EQ(ZelGetAdapterStatistics(handle_, counters.data(), ULVO_STATISTICS_BYTES), ZEL_SUCCESS);
        return counters;
    }
    BrenmoorSwitch &sw() { return firmware().switch_state; }
    zkt::sim::BrenmoorDatapath &wire() { return model().datapath(); }
};

TEST_F(UlvoPortFiltersTest, StatisticsCountFramesAndClear)
{
    for (u32 length : {60u, 60u, 60u, 1514u}) {
        Frame packet = Packet(length, 1);
        ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 0, packet.data(), length, 100, nullptr), ZEL_SUCCESS);
    }
    std::vector<u64> counters = Statistics();
    const u64 bytes = 3 * 64 + 1518;
    struct Expected {
        u32 index;
        u64 value;
    };
    // Octets with the frame check sequence, unicast packets, size classes
    // 64 and 1522, the same received, and the VSI's view of both.
    const Expected expected[] = {{6, bytes}, {7, 4}, {8, 0}, {74, 3}, {80, 1}, {0, bytes}, {1, 4},
                                 {63, 3},    {69, 1}, {4, 0}, {92, bytes}, {93, 4}, {98, bytes}, {99, 4}};
    for (const Expected &e : expected)
        EXPECT_EQ(counters[e.index], e.value) << "counter " << e.index;
    EXPECT_EQ(counters[5], 0u) << "never written";

    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    counters = Statistics();
    for (u32 i = 0; i < ULVO_STATISTICS_COUNTERS; i++)
        EXPECT_EQ(counters[i], 0u) << i;
    EXPECT_EQ(ZelGetHwStatFailures(handle_), 0u);

    // 831 bytes are refused and nothing is copied.
    std::vector<u8> shorter(ULVO_STATISTICS_BYTES - 1, 0x5A);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, shorter.data(), (u32)shorter.size()), 0xC86A0002u);
    EXPECT_EQ(shorter, std::vector<u8>(ULVO_STATISTICS_BYTES - 1, 0x5A));

    // A counter that wrapped after the clear: the difference modulo its
    // width, not a huge number.
    auto &r = model().registers();
    r.Poke(0x300080, 0xFFFFFFF0u);
    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    r.Poke(0x300080, 0x10);
    EXPECT_EQ(Statistics()[13], 0x20u);
    EXPECT_EQ(ZelGetHwStatFailures(handle_), 0x20u);
}

// A counter register that cannot be read keeps the statistic it had: taken
// as 0 it looked wrapped since the clear and counted nearly 2^32 (or 2^48).
TEST_F(UlvoPortFiltersTest, ACounterThatCannotBeReadKeepsItsStatistic)
{
    auto &r = model().registers();
    const struct {
        const char *name;
        u32 index, reg, failing; // the statistic, its low register, the one failing
        u64 value;
    } rows[] = {{"32-bit", 13, 0x300080, 0x300080, 0x20}, {"48-bit, low", 0, 0x300000, 0x300000, 0x123456789ull},
                {"48-bit, high", 0, 0x300000, 0x300004, 0x123456789ull}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        r.Poke(row.reg, 0x10);
        r.Poke(row.reg + 4, 0);
        ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
        r.Poke(row.reg, (u32)(row.value + 0x10));
        r.Poke(row.reg + 4, (u32)((row.value + 0x10) >> 32));
        ASSERT_EQ(Statistics()[row.index], row.value);
        model().injected_faults().FailRegisters(0, row.failing, row.failing, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(Statistics()[row.index], row.value);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, row.failing), 0u) << "the read was not reached";
    }
}

TEST_F(UlvoPortFiltersTest, PromiscuousModesAndAddresses)
{
    EXPECT_EQ(sw().Promiscuous(BrenmoorSwitch::kVsiSeid, 0xFFFF) & 7, 7) << "the start's promiscuous reception";
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(sw().Promiscuous(BrenmoorSwitch::kVsiSeid, 0xFFFF) & 7, 0);
    // Unicast promiscuous off: a frame to another address is dropped.
    const u32 received = wire().received();
    EXPECT_FALSE(wire().Inject(Packet(60, 2)));
    EXPECT_EQ(wire().received(), received);
    // Broadcast first, then unicast: a unicast failure leaves multicast as it was.
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 4), ZEL_SUCCESS);
    firmware().SetReturnCode(0x0254, 5 /* EIO */, 2);
    const std::string text = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] {
        EXPECT_EQ(ZelSetPromiscuousMode(handle_, 7), 0xC86A0A02u);
    });
    EXPECT_NE(text.find("Failed to set/remove broadcast filters"), std::string::npos) << text;
    firmware().SetReturnCode(0x0254, 0, 0);

    // The port's address, and one added as a filter on the VSI.
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
    const size_t filters = sw().macvlans();
    u8 other[6] = {0x02, 0x02, 0x02, 0x02, 0x02, 0x02};
    ASSERT_EQ(ZelSetMacAddress(handle_, 0, other), ZEL_SUCCESS);
    EXPECT_EQ(sw().macvlans(), filters + 1);
    EXPECT_TRUE(wire().Inject(Packet(60, 3))) << "accepted by its address filter";

    // The firmware's filter of the port's own address ignores the VLAN: the
    // start's remove for VLAN 0 left it, a remove ignoring the VLAN takes it.
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 0), ZEL_SUCCESS);
    Frame own = Packet(60, 4);
    std::copy(mac, mac + 6, own.begin());
    EXPECT_TRUE(sw().default_filter());
    EXPECT_TRUE(wire().Inject(own));
    ulvo_aqc_add_macvlan_element_data entry = {};
    std::copy(mac, mac + 6, entry.mac_addr);
    entry.flags = 0x01;
    ASSERT_EQ(ulvo_aq_remove_macvlan(hw_, BrenmoorSwitch::kVsiSeid, &entry, 1, nullptr), ULVO_SUCCESS);
    EXPECT_TRUE(wire().Inject(own)) << "a remove for VLAN 0 names another filter";
    entry.flags = 0x08;
    ASSERT_EQ(ulvo_aq_remove_macvlan(hw_, BrenmoorSwitch::kVsiSeid, &entry, 1, nullptr), ULVO_SUCCESS);
    EXPECT_FALSE(sw().default_filter());
    EXPECT_FALSE(wire().Inject(own));

    // The port VLAN tag in the VSI's properties.
    ASSERT_EQ(_ZelUlvoChangeVlanTag(handle_, 0x123), ZEL_SUCCESS);
    const auto &properties = sw().elements().at(BrenmoorSwitch::kVsiSeid).properties;
    ASSERT_GE(properties.size(), 10u);
    EXPECT_EQ(properties[8] | properties[9] << 8, 0x123);
}

TEST_F(UlvoPortFiltersTest, VlanFilteringDropsUntaggedFrames)
{
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 1), ZEL_SUCCESS);
    EXPECT_TRUE(ZelIsVlanIdEnabled(handle_, 127));
    EXPECT_FALSE(ZelIsVlanIdEnabled(handle_, 128));
    EXPECT_EQ(ZelGetRxDescriptorType(handle_), 1u) << "32-byte descriptors for the tags";
    const size_t filters = sw().macvlans();
    // Enabling twice takes the 127 filters away before adding them again.
    pf_queue().ClearLog();
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(sw().macvlans(), filters);
    const std::vector<u16> opcodes = Opcodes();
    ASSERT_FALSE(opcodes.empty());
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 0x0251), 1);
    EXPECT_EQ(opcodes.back(), 0x0250);

    const u32 dropped = wire().dropped();
    EXPECT_FALSE(wire().Inject(Packet(60, 4))) << "untagged";
    EXPECT_EQ(wire().dropped(), dropped + 1);
    Frame tagged = Packet(60, 5);
    zkt::sim::InsertVlanTag(tagged, 5);
    EXPECT_TRUE(wire().Inject(tagged));
    Frame outside = Packet(60, 6);
    zkt::sim::InsertVlanTag(outside, 200);
    EXPECT_FALSE(wire().Inject(outside)) << "a VLAN without a filter";
    // The library's VLAN test walks from 127 to 0, which the port answers
    // enabled: a priority-tagged frame belongs to no VLAN and is taken.
    EXPECT_TRUE(ZelIsVlanIdEnabled(handle_, 0));
    Frame priority = Packet(60, 8);
    zkt::sim::InsertVlanTag(priority, 0x6000);
    EXPECT_TRUE(wire().Inject(priority)) << "priority-tagged, VLAN 0";
    // Disabled: the filters go and untagged frames pass again.
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 0), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsVlanIdEnabled(handle_, 1));
    EXPECT_TRUE(wire().Inject(Packet(60, 7)));
}

TEST_F(UlvoPortFiltersTest, VlanCommandsTheFirmwareRefuses)
{
    // Each VSI, address or filter command of the port VLAN tag and the VLAN
    // filtering refused: the status and message of that step; a refused
    // switch back from one VLAN leaves its filtering in place, a refused
    // filter removal still ends the filtering.
    constexpr u16 kMacRead = 0x0107, kUpdateVsi = 0x0211, kGetVsi = 0x0212, kRemoveFilters = 0x0251;
    struct Case {
        const char *name;
        int before; // 0 none, 1 one VLAN filtered, 2 the block of 127
        u16 opcode;
        std::function<STATUS_CODE()> call;
        STATUS_CODE status;
        const char *message;
        bool filtering_after;
    };
    const Case cases[] = {
        {"tag, read", 0, kGetVsi, [&] { return _ZelUlvoChangeVlanTag(handle_, 5); }, 0xC86A0A02u,
         "_ZelUlvoChangeVlanTag: Error - failed to read VSI configuration", false},
        {"tag, update", 0, kUpdateVsi, [&] { return _ZelUlvoChangeVlanTag(handle_, 5); }, 0xC86A0A02u,
         "_ZelUlvoChangeVlanTag: Error - failed to setup VSI configuration", false},
        {"filter, address", 0, kMacRead, [&] { return _ZelUlvoSetupVlanFilteringEx(handle_, 1, 1, 5); },
         ZEL_HARDWARE_FAILURE, "", false},
        {"filter, update", 0, kUpdateVsi, [&] { return _ZelUlvoSetupVlanFilteringEx(handle_, 1, 1, 5); }, 0xC86A0A02u,
         "_ZelUlvoSetupVlanFilteringEx: Error - failed to setup VSI loopback", false},
        {"one VLAN off, update", 1, kUpdateVsi, [&] { return _ZelUlvoSetupVlanFilteringEx(handle_, 0, 1, 5); },
         0xC86A0A02u, "_ZelUlvoSetupVlanFilteringEx: Error - failed to setup VSI loopback", true},
        {"block off, removal", 2, kRemoveFilters, [&] { return ZelSetupVlanFiltering(handle_, 0); }, 0xC86A0A02u,
         "Unable to disable VLAN tagging\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before == 1) {
            ASSERT_EQ(_ZelUlvoSetupVlanFilteringEx(handle_, 1, 1, 5), ZEL_SUCCESS);
        }
        if (c.before == 2) {
            ASSERT_EQ(ZelSetupVlanFiltering(handle_, 1), ZEL_SUCCESS);
        }
        firmware().SetReturnCode(c.opcode, ULVO_AQ_RC_EINVAL);
        const std::string text = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] { EXPECT_EQ(c.call(), c.status); });
        firmware().SetReturnCode(c.opcode, 0, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(ZelIsVlanIdEnabled(handle_, 1) != 0, c.filtering_after);
        ZelSetupVlanFiltering(handle_, 0);
    }
}

TEST_F(UlvoPortFiltersTest, DefaultLinkSettings)
{
    struct Case {
        u16 device;
        u32 fec;
    };
    // The QSM devices default to FEC 10, the others to 1.
    for (const Case &c : {Case{kSecondGeneration, 1}, Case{0x4E33, 10}}) {
        Build("", c.device);
        Open();
        LINK_SETTINGS settings;
        memset(&settings, 0xEE, sizeof(settings));
        ASSERT_EQ(_ZelUlvoSetDefaultLinkSettings(handle_, &settings), ZEL_SUCCESS);
        EXPECT_EQ(settings.Size, 36u);
        EXPECT_EQ(settings.FecRequest, c.fec) << std::hex << c.device;
        EXPECT_EQ(settings.LoopbackMode, 0u);
        EXPECT_EQ(settings.WaitForAutoNeg, 1);
        EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 0u);
        EXPECT_EQ(settings.AutoNegEnabled, 1) << "abilities bit 4 of the simulated port";
        EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->LinkSettings.FecRequest, c.fec) << "filled at open";
    }
    // An emulation device advertises 0x20 without asking the firmware.
    hw_->slow_platform = true;
    pf_queue().ClearLog();
    LINK_SETTINGS settings;
    ASSERT_EQ(_ZelUlvoSetDefaultLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x20u);
    EXPECT_TRUE(Opcodes().empty());
    hw_->slow_platform = false;
    // The firmware refusing the abilities: the speed capabilities read
    // before them retries five times on this answer and takes those.
    firmware().SetReturnCode(0x0600, 5, 6);
    EXPECT_EQ(_ZelUlvoSetDefaultLinkSettings(handle_, &settings), 0xC86A0A02u);
}

} // namespace
} // namespace zkt::test
