// The public loopback entry points: a verification failure overriding the
// operation's answer, the adapter reset and what skips it, the generic
// preconfigured PHY test by media, the preferred-mode selection, a stop word
// already set, the TSO test's offload mode and the external loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using LoopbackEntryTest = TrafficFixture;

std::vector<std::string> g_calls;
u32 g_resets = 0;
ZEL_SLOT_FUNCTION g_reset;

STATUS_CODE CountingReset(ADAPTER_HANDLE handle)
{
    g_resets++;
    using Reset = STATUS_CODE (*)(ADAPTER_HANDLE);
    return reinterpret_cast<Reset>(g_reset)(handle);
}

// An operation that records its name and, when asked, counts a
// verification error before answering 0.
template <int Which>
STATUS_CODE Recording(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *, u16, u8 *,
                      _DORV_EVENT *)
{
    static const char *const kNames[] = {"mac", "phy", "tcvr", "switch", "pcs"};
    g_calls.push_back(kNames[Which]);
    if (parameters->TestComplexity == 7)
        node->DiagsStats.VerificationErrors++;
    return ZEL_SUCCESS;
}

void InstallRecorders(_ADAPTER_NODE *node)
{
    node->TestTable.TestMacLoopback = Recording<0>;
    node->TestTable.TestPhyLoopback = Recording<1>;
    node->TestTable.TestTcvrLoopback = Recording<2>;
    node->TestTable.TestSwitchLoopback = Recording<3>;
    node->TestTable.TestPcsPhyLoopback = Recording<4>;
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
    g_reset = table->Slot[ZEL_SLOT_ResetAdapter];
    ZEL_SET_SLOT(table, ResetAdapter, CountingReset);
    g_calls.clear();
    g_resets = 0;
}

TEST_F(LoopbackEntryTest, VerificationErrorsAndTheReset)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    InstallRecorders(node);
    struct Case {
        const char *name;
        u8 verify;
        u8 dont_reset;
        bool error; // the operation counts a verification error
        STATUS_CODE result;
        u32 resets;
    };
    const Case cases[] = {
        {"clean run", 1, 0, false, ZEL_SUCCESS, 1},
        {"verification error", 1, 0, true, DORV_VALIDATION_FAILED, 1},
        {"error, but not verifying", 0, 0, true, ZEL_SUCCESS, 1},
        {"no reset asked", 1, 1, false, ZEL_SUCCESS, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.VerifyReceiveData = c.verify;
        p.DontResetAdapter = c.dont_reset;
        p.TestComplexity = c.error ? 7 : 0;
        g_resets = 0;
        _DORV_EVENT stop = 1;
        EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, p), c.result);
        EXPECT_EQ(g_resets, c.resets);
        EXPECT_EQ(stop, 0u) << "the stop word is cleared";
        EXPECT_EQ(node->CurrentTestStatus, 0u);
    }
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestMacLoopback(nullptr, nullptr, 0, nullptr, &stop, LockStepParameters(1)), ZEL_INVALID_PARAMETER);
    node->TestTable.TestPcsPhyLoopback = nullptr;
    EXPECT_EQ(DorvTestPcsPhyLoopback(node, nullptr, 0, nullptr, &stop, LockStepParameters(1)), ZEL_NOT_IMPLEMENTED);
}

TEST_F(LoopbackEntryTest, GenericPreconfiguredPhyLoopbackByMedia)
{
    StartHost();
    struct Case {
        DEVICE_LOCATION location;
        const char *name;
        const char *expected;
    };
    const Case cases[] = {{Location(2, 0, 0), "JQ80 fibre port", "tcvr"}, {Location(2, 0, 1), "JQ40 copper port", "phy"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenBareNode(c.location, DORV_INIT_TXRX);
        InstallRecorders(node);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPreconfiguredPhyLoopbackTest(node, &stop), ZEL_SUCCESS);
        EXPECT_EQ(g_calls, std::vector<std::string>{c.expected});
    }
}

TEST_F(LoopbackEntryTest, PreferredModeAndStopWordAtStart)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    InstallRecorders(node);
    ASSERT_EQ(DorvIsTestSupported(node, DORV_TEST_MAC_LOOPBACK), 0) << "the port lists no MAC loopback test";
    struct Case {
        u32 preferred;
        u32 test_id;
        STATUS_CODE result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {6, DORV_TEST_LOOPBACK, ZEL_SUCCESS, {"switch"}},
        {2, DORV_TEST_LOOPBACK, ZEL_SUCCESS, {"phy"}},
        {0, DORV_TEST_LOOPBACK, ZEL_NOT_IMPLEMENTED, {}},
        {0, DORV_TEST_MAC_LOOPBACK, ZEL_SUCCESS, {"mac"}},
        {0, DORV_TEST_PCS_PHY_LOOPBACK, ZEL_SUCCESS, {"pcs"}},
        {0, DORV_TEST_SWITCH_LOOPBACK, ZEL_SUCCESS, {"switch"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.test_id * 100 + c.preferred);
        node->PreferredLoopbackMode = c.preferred;
        g_calls.clear();
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, c.test_id, &stop, nullptr, nullptr), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
    // A stop word already 1: 1, and the adapter is not touched.
    node->PreferredLoopbackMode = 0;
    g_calls.clear();
    g_resets = 0;
    _DORV_EVENT stop = 1;
    using Entry = STATUS_CODE (*)(_ADAPTER_NODE *, _DORV_EVENT *);
    for (Entry entry : {DorvPreconfiguredMacLoopbackTest, DorvPreconfiguredPhyLoopbackTest,
                        DorvPreconfiguredPcsPhyLoopbackTest, DorvPreconfiguredSwitchLoopbackTest,
                        DorvPreconfiguredTsoTest, DorvPreconfiguredExtendedMacLoopbackTest}) {
        EXPECT_EQ(entry(node, &stop), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(entry(node, nullptr), ZEL_INVALID_PARAMETER);
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_resets, 0u);
}

u32 g_loopback_mode_seen = 0;
u32 g_offload_seen = 0;
STATUS_CODE RecordingLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *, u16, u8 *,
                              _DORV_EVENT *, u32 mode)
{
    g_loopback_mode_seen = mode;
    g_offload_seen = ZelGetOffloadMode(node->AdapterHandle);
    return parameters->EnableOffloads == 0x2000 && parameters->DontResetAdapter == 1 ? ZEL_SUCCESS : 0xC86B7015u;
}

STATUS_CODE RecordingExternal(_ADAPTER_NODE *, void *parameter, char *text, _DORV_EVENT *stop)
{
    *static_cast<u32 *>(parameter) = 99;
    text[0] = 'x';
    return *stop == 0 ? ZEL_SUCCESS : 0xC86B7015u;
}

TEST_F(LoopbackEntryTest, TsoAndExternalLoopback)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    node->TestTable.TestLoopback = RecordingLoopback;
    node->PreferredLoopbackMode = 1;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    // The test starts with a reset; the mode that leaves is the one it keeps.
    ASSERT_EQ(ZelResetAdapter(handle), ZEL_SUCCESS);
    const u32 before = ZelGetOffloadMode(handle);
    ASSERT_EQ(before & 0x2000, 0u);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPreconfiguredTsoTest(node, &stop), ZEL_SUCCESS);
    EXPECT_EQ(g_loopback_mode_seen, 1u) << "the node's preferred mode without link settings";
    EXPECT_EQ(g_offload_seen & 0x2000, 0x2000u);
    EXPECT_EQ(ZelGetOffloadMode(handle), before) << "the offload mode is restored";
    EXPECT_EQ(ZelGetTxDescriptorType(handle), 1u) << "advanced transmit descriptors";
    // External loopback: the family's parameter and text, a cleared stop word.
    node->TestTable.ExternalLoopbackTest = RecordingExternal;
    u32 parameter = 0;
    char text[8] = {};
    stop = 1;
    EXPECT_EQ(DorvTestExternalLoopback(node, &parameter, text, &stop), ZEL_SUCCESS);
    EXPECT_EQ(parameter, 99u);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(DorvTestExternalLoopback(node, &parameter, text, nullptr), ZEL_SUCCESS) << "a local stop word";
    node->TestTable.ExternalLoopbackTest = nullptr;
    EXPECT_EQ(DorvTestExternalLoopback(node, &parameter, text, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvTestExternalLoopback(nullptr, &parameter, text, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(LoopbackEntryTest, SlotDispatchers)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    _DORV_EVENT stop = 0;
    // Null node 1, empty slot 0xC86A0003, else the slot's answer.
    EXPECT_EQ(_DorvLoopback(nullptr, &p, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvTransmitAndReceive(nullptr, &p, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvSetupExternalLoopback(nullptr, 4, &p), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvLoopback(node, &p, nullptr, 0, nullptr, &stop), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvSetupExternalLoopback(node, 4, &p), ZEL_NOT_IMPLEMENTED);
    node->TestTable.TransmitAndReceiveSamePacket = _DorvGenericTransmitAndReceiveSamePacket;
    StartLooped(node, &p);
    EXPECT_EQ(_DorvTransmitAndReceive(node, &p, node->PermanentNetAddress, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 1u);
}

} // namespace
} // namespace zkt::test
