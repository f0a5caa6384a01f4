// The 40-gigabit family's test table on simulated 40-gigabit functions:
// slots and supported lists by device role and capability, the list's
// capacity and driverless rule, the preferred loopback mode, default link
// settings, the link poll's limits and the statistics.
#include <gtest/gtest.h>

#include <cstring>

#include "dorv_network.h"
#include "dorv_register_tests.h"
#include "ulvo_port_support.h"
#include "zel_link_calls.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

class UlvoTableTest : public UlvoPortFixture {};

constexpr const char *kNpar = "capability func:3:1:0:0";
constexpr const char *kFlex10 = "capability func:241:1:1:0";

TEST_F(UlvoTableTest, SlotsAndListByRoleAndCapability)
{
    const struct {
        const char *name;
        u16 device;
        const char *settings;
        bool responder, cable, qsm_slots;
        u32 preferred;
        std::vector<u32> listed, absent;
    } rows[] = {
        {"plain port", UlvoPortFixture::kPlainDevice, "", true, false, false, 1,
         {55, 11, 56, 5, 8, 12, 31, 19, 20, 21, 41, 57, 58, 59, 60, 22}, {6, 65, 47, 2, 62}},
        // NPAR: no responder, no link test, none of the port tests but 56.
        {"NPAR", UlvoPortFixture::kPlainDevice, kNpar, false, false, false, 6, {55, 56, 31, 19}, {11, 5, 8, 6, 65, 47, 2, 12}},
        // Flex10 mode 1: switch loopback preferred, none of step 5's tests.
        {"Flex10", UlvoPortFixture::kPlainDevice, kFlex10, true, false, false, 6, {55, 11}, {56, 5, 8, 19, 22}},
        {"BASE-T A", 0x4E0E, "", true, true, false, 1, {5, 12}, {8, 6}},
        {"BASE-T B", 0x4E0F, "", true, true, false, 1, {5, 8, 6}, {65, 46}},
        {"QSM A", 0x4E11, "ext-phy qsm", true, false, true, 1, {8, 6, 65}, {}},
        {"PCS A", 0x4E12, "", true, false, false, 1, {6, 65}, {47, 2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.device, row.settings);
        EXPECT_EQ(node->TestTable.TestResponder != nullptr, row.responder);
        if (!row.responder) {
            // The responder entry answers "not implemented" (the tool's cue
            // for its NPAR message) and runs nothing in its place.
            _DORV_EVENT stop = 0;
            EXPECT_EQ(DorvTestResponder(node, nullptr, &stop, _DORV_TXRX_PARAMETERS{}), ZEL_NOT_IMPLEMENTED);
            EXPECT_EQ(node->CurrentTestStatus, 0u);
        }
        EXPECT_EQ(node->TestTable.TestPcsPhyLoopback != nullptr, row.qsm_slots);
        EXPECT_EQ(node->TestTable.Loopback, _DorvUlvoLoopback);
        EXPECT_EQ(node->TestTable.TestTcvrLoopback, _DorvUlvoTestTransceiverLoopback);
        EXPECT_EQ(node->TestTable.PollForValidLinkState, _DorvUlvoPollForValidLink);
        // The module has no DCB arbiter (its arbiter operation answers "not
        // implemented"), so the generic arbiter test stays out of the table:
        // it would start the port only to hear that answer.
        EXPECT_EQ(node->TestTable.TestDceArbiters, nullptr);
        EXPECT_EQ(node->PreferredLoopbackMode, row.preferred);
        const std::vector<u32> ids = Supported(node);
        for (u32 id : row.listed)
            EXPECT_TRUE(Lists(ids, id)) << id;
        for (u32 id : row.absent)
            EXPECT_FALSE(Lists(ids, id)) << id;
        TearDown();
    }
}

TEST_F(UlvoTableTest, SmallCapacityGivesTheFirstIdsAndTheFullCount)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const u32 full = (u32)Supported(node).size();
    u32 ids[5] = {0, 0, 0, 0, 0xEEEE};
    u32 count = 4;
    EXPECT_EQ(_DorvUlvoGetSupportedTests(node, &count, ids), ZEL_NOT_ENOUGH_SPACE);
    const u32 first[] = {DORV_TEST_EEPROM, DORV_TEST_REGISTER, 55, 49};
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(ids[i], first[i]) << i;
    EXPECT_EQ(ids[4], 0xEEEEu) << "nothing past the capacity";
    EXPECT_EQ(count, full);
}

TEST_F(UlvoTableTest, DriverlessWithoutTheFlagListsNothing)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    _ZelForceDriverlessModeOs(); // the port stays open; the driver is gone
    ASSERT_EQ(ZelIsDriverlessMode(), 1);
    u32 ids[4] = {};
    u32 count = 4;
    node->ZelInitFlags &= ~0x10000000u;
    EXPECT_EQ(_DorvUlvoGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
    EXPECT_EQ(count, 0u);
    node->ZelInitFlags |= 0x10000000u;
    count = 4;
    EXPECT_EQ(_DorvUlvoGetSupportedTests(node, &count, ids), ZEL_NOT_ENOUGH_SPACE);
}

TEST_F(UlvoTableTest, LinkPollLimits)
{
    const struct {
        const char *name;
        u16 device;
        u8 ignore;
        u8 result;
        u64 ms;
    } rows[] = {
        {"ignored link", 0x4E33, 1, 1, 6000},
        {"QSM B, no link", 0x4E33, 0, 0, 20000},
        {"QSM A, no link", 0x4E11, 0, 0, 120000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.device, "ext-phy qsm\nlink-up no");
        _DORV_EVENT stop = 0;
        const u64 start = Clock().Peek();
        EXPECT_EQ(_DorvUlvoPollForValidLink(node, &stop, 0, row.ignore), row.result);
        const u64 ms = MsSince(start);
        EXPECT_GE(ms, row.ms);
        EXPECT_LT(ms, row.ms + 500);
        TearDown();
    }
}

TEST_F(UlvoTableTest, DefaultLinkSettingsAndStatistics)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    LINK_SETTINGS settings = {};
    settings.LoopbackMode = 3;
    EXPECT_EQ(_DorvUlvoGetDefaultLinkSettings(node, &settings), ZEL_SUCCESS);
    u32 speeds = 0;
    ASSERT_EQ(ZelGetLinkCapabilities(node->AdapterHandle, &speeds), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, speeds);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.WaitForAutoNeg, 1);
    EXPECT_EQ(settings.ForcedSpeedDuplex, 0xFFFFu);
    EXPECT_EQ(settings.LoopbackMode, 0u);
    ULVO_BASIC_STATS basic = {};
    EXPECT_EQ(_DorvUlvoGetBasicHwStats(node, &basic), ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoGetBasicHwStats(node, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvUlvoAllocateHwStats(nullptr), ZEL_INVALID_PARAMETER);
    // The IEEE statistics come from the basic ones through the library's
    // generic operation.
    EXPECT_EQ(node->TestTable.GetIeeeStats, _DorvGenericGetIeeeStats);
    u64 ieee[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(DorvGetIeeeStats(node, ieee), ZEL_SUCCESS);
    static_assert(sizeof(basic) == 7 * sizeof(u64), "the basic record is seven counters");
    u64 words[7];
    memcpy(words, &basic, sizeof(words));
    EXPECT_EQ(ieee[0], words[5]);
    EXPECT_EQ(ieee[3], words[6]);
}

} // namespace
} // namespace zkt::test
