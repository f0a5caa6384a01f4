// The 100-megabit family's loopback tests on the simulated port: MAC and PHY
// loopback through the engine, a loopback mode the link state does not
// follow, the preconfigured test's choice of loopback, and external loopback
// through a plug at 10 and 100 Mb/s with its bad input.
#include <cstring>

#include "dorv_tests.h"
#include "kzq7x_port_support.h"

namespace zkt::test {
namespace {

using Kzq7xLoopbackTest = Kzq7xPortTest;

TEST_F(Kzq7xLoopbackTest, MacAndPhyLoopback)
{
    const struct {
        const char *name;
        STATUS_CODE (*test)(_ADAPTER_NODE *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *, _DORV_TXRX_PARAMETERS);
    } kCases[] = {
        {"MAC", DorvTestMacLoopback},
        {"PHY", DorvTestPhyLoopback},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort();
        EXPECT_EQ(c.test(node, nullptr, 0, nullptr, nullptr, Packets(12)), ZEL_SUCCESS);
        EXPECT_EQ(node->DiagsStats.PacketsReceived, 12u);
        // Nothing left on the wire; loopback is off and the adapter stopped.
        EXPECT_TRUE(Model().sent().empty());
        EXPECT_EQ(Record(node).LoopbackMode, 0u);
        EXPECT_EQ(Model().phy_register(0) & 0x4000, 0);
        EXPECT_EQ(Record(node).AdapterStarted, 0);
        TearDown();
    }
}

TEST_F(Kzq7xLoopbackTest, ModeTheLinkStateDoesNotFollow)
{
    _ADAPTER_NODE *node = OpenPort();
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    // Asking for no loopback: the module takes the settings' mode as "leave
    // the link as it is" while its state reports none.
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(node->AdapterHandle, &settings);
    settings.LoopbackMode = 0;
    _DORV_TXRX_PARAMETERS p = Packets(4);
    std::string log = Logged([&] {
        EXPECT_EQ(node->TestTable.Loopback(node, &p, &settings, 0, nullptr, nullptr), DORV_LOOPBACK_FAILED);
    });
    EXPECT_TRUE(Has(log, "_DorvKzq7xLoopback: Loopback Mode in LinkSettings and LinkState is different\n"));
    EXPECT_EQ(Record(node).LoopbackMode, 0u);
}

TEST_F(Kzq7xLoopbackTest, PreconfiguredChoosesTheLoopback)
{
    const struct {
        const char *phy;
        u8 flag;
        bool phy_loopback;
    } kCases[] = {
        {"plain", 1, true},
        {"plain", 0, false},
        // The integrated PHYs loop back in the MAC whatever the flag.
        {"integrated", 1, false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::string(c.phy) + " flag " + std::to_string(c.flag));
        _ADAPTER_NODE *node = OpenPort(0x08, std::string("  setting phy ") + c.phy + "\n");
        const std::string log = Logged(
            [&] { EXPECT_EQ(node->TestTable.PreconfiguredLoopbackTest(node, c.flag, nullptr), ZEL_SUCCESS); },
            0x100000);
        EXPECT_TRUE(Has(log, "_DorvKzq7xPreconfiguredLoopbackTest\n"));
        EXPECT_EQ(Has(log, "_DorvKzq7xTestMacLoopback - ENTRY\n"), !c.phy_loopback);
        EXPECT_EQ(node->DiagsStats.PacketsReceived, 10000u);
        EXPECT_EQ(Record(node).LoopbackMode, 0u);
        TearDown();
    }
}

TEST_F(Kzq7xLoopbackTest, ExternalLoopbackThroughAPlug)
{
    _ADAPTER_NODE *node = OpenPort(0x08, "  setting cable loopback\n");
    KZQ7X_EXTERNAL_LOOPBACK_COUNTS counts = {5, 7};
    char message[160] = "left over";
    _DORV_EVENT stop = 0;
    const std::string log = Logged([&] {
        EXPECT_EQ(DorvTestExternalLoopback(node, &counts, message, &stop), ZEL_SUCCESS);
    });
    EXPECT_STREQ(message, "");
    EXPECT_TRUE(Has(log, "ExternalLoopback test - successful.\n")) << log;
    // Both speeds went through the plug, loopback is off again.
    EXPECT_EQ(Model().sent().size(), 12u);
    EXPECT_EQ(Record(node).LoopbackMode, 0u);
}

TEST_F(Kzq7xLoopbackTest, ExternalLoopbackWithoutLinkOrInput)
{
    // Without link the first attempt answers 1; only the speed with a
    // count runs.
    _ADAPTER_NODE *node = OpenPort(0x08, "  setting link down\n");
    KZQ7X_EXTERNAL_LOOPBACK_COUNTS only100 = {0, 5};
    char message[160] = {};
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestExternalLoopback(node, &only100, message, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_STREQ(message, "External Loopback Test failed loopback at 100Mbps.\n");
    EXPECT_TRUE(Model().sent().empty());

    // Bad input: no counts record, no counts, no stop word.
    EXPECT_EQ(node->TestTable.ExternalLoopbackTest(node, nullptr, message, &stop), DORV_LOOPBACK_FAILED);
    KZQ7X_EXTERNAL_LOOPBACK_COUNTS none = {0, 0};
    std::string log = Logged([&] {
        EXPECT_EQ(node->TestTable.ExternalLoopbackTest(node, &none, message, &stop), ZEL_INVALID_PARAMETER);
    });
    EXPECT_TRUE(Has(log, "Incorrect number of packets set for all supported speeds"));
    log = Logged([&] {
        EXPECT_EQ(_DorvKzq7xPerformExternalLoopback(node, 10, 5, message, nullptr), DORV_ADAPTER_NOT_READY);
    });
    EXPECT_EQ(Count(log, "_DorvKzq7xPerformExternalLoopback: ZelResetAdapter Failed c86b600c\n"), 3u);
}

TEST_F(Kzq7xLoopbackTest, ExternalLoopbackStoppedByTheCaller)
{
    _ADAPTER_NODE *node = OpenPort(0x08, "  setting cable loopback\n");
    char message[160] = {};
    _DORV_EVENT stop = 1;
    EXPECT_EQ(_DorvKzq7xPerformExternalLoopback(node, 100, 5, message, &stop), 0x486B6004u);
    EXPECT_STREQ(message, "External Loopback Test cancelled by user during 100Mbps test.\n");
}

} // namespace
} // namespace zkt::test
