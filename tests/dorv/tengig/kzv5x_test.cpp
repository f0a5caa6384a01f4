// The first 10-gigabit family on the simulated port: the supported ids with
// and without flash, defaults, the register pattern table against the
// controller's implemented bits (and a register that does not take its
// pattern), the interrupt causes and a withheld one, the propagation check,
// the EEPROM checksum at word 63, MAC loopback (and a mode the link state
// does not follow), and the statistics buffer behind the byte totals.
#include <string>
#include <vector>

#include "dorv_link.h"
#include "dorv_tests.h"
#include "kzv5x_port_support.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kFlash = kKzv5xFlash;

class Kzv5xFamilyTest : public Kzv5xPortTest {
protected:
    static _DORV_TXRX_PARAMETERS Packets(u64 count)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = p.PacketsToReceive = count;
        p.PacketSize = 300;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.ClearStatsCounts = 1;
        p.VerifyReceiveData = 1;
        return p;
    }
    template <typename F> std::string Logged(F run)
    {
        ZelEnableDebugPrint(0xB00000);
        const size_t before = DebugText().size();
        run();
        return DebugText().substr(before);
    }
    static bool Has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

TEST_F(Kzv5xFamilyTest, SupportedTestsWithTheFlashAtPositionSix)
{
    const struct {
        const char *name;
        u32 init_flags;
        u32 capacity;
        std::vector<u32> ids;
        u32 count;
        STATUS_CODE status;
    } kCases[] = {
        // The flash test does not fit: counted, not written.
        {"capacity 6 with flash", DORV_INIT_TXRX | kFlash, 6, {1, 3, 4, 12, 5, 11}, 7, ZEL_NOT_ENOUGH_SPACE},
        {"room for the flash test", DORV_INIT_TXRX | kFlash, 8, {1, 3, 4, 12, 5, 11, 63}, 7, ZEL_SUCCESS},
        {"without flash", DORV_INIT_TXRX, 8, {1, 3, 4, 12, 5, 11}, 6, ZEL_SUCCESS},
        {"capacity 4", DORV_INIT_TXRX, 4, {1, 3, 4, 12}, 6, ZEL_NOT_ENOUGH_SPACE},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort("", c.init_flags);
        u32 ids[10] = {};
        u32 count = c.capacity;
        EXPECT_EQ(node->TestTable.GetSupportedTests(node, &count, ids), c.status);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::vector<u32>(ids, ids + c.ids.size()), c.ids);
        EXPECT_EQ(ids[c.ids.size()], 0u);
        TearDown();
    }
}

TEST_F(Kzv5xFamilyTest, TableDefaultsAndPreferredLoopback)
{
    _ADAPTER_NODE *node = OpenPort();
    EXPECT_EQ(node->PreferredLoopbackMode, 1u);
    EXPECT_EQ(node->TestTable.TestPhyLoopback, nullptr);
    EXPECT_EQ(node->TestTable.PreconfiguredLoopbackTest, nullptr);
    EXPECT_EQ(node->TestTable.TransmitSamePacket, _DorvGenericTransmitSamePacket);
    LINK_SETTINGS settings = {};
    ASSERT_EQ(node->TestTable.GetDefaultLinkSettings(node, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x80u);
    EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 1u);
    EXPECT_EQ(settings.LoopbackMode, 0u);
    EXPECT_EQ(node->TestTable.AllocateHwStats(nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzv5xFamilyTest, RegisterPatternTable)
{
    _ADAPTER_NODE *node = OpenPort();
    u32 failing = 0;
    EXPECT_EQ(DorvTestAdapterRegisters(node, &failing, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(failing, 0xFFFFFFFFu);
    TearDown();
    // A stuck bit of the receive head (row 4).
    node = OpenPort("  setting stuck-bits 0x0128:0x0100\n");
    const std::string log = Logged([&] {
        EXPECT_EQ(DorvTestAdapterRegisters(node, &failing, nullptr), DORV_REGISTER_TEST_FAILED);
    });
    EXPECT_EQ(failing, 0x0128u);
    EXPECT_TRUE(Has(log, "Register Test Failing, Loop index: 4, Register: 00000128\n")) << log;
    // The adapter is reset after the failure: MAC loopback still runs.
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, nullptr, Packets(3)), ZEL_SUCCESS);
}

TEST_F(Kzv5xFamilyTest, InterruptCauses)
{
    EXPECT_EQ(_DorvKzv5xInterruptCauses(0x20001), 0x2DFu) << "0 to 4, 6, 7 and 9";
    EXPECT_EQ(_DorvKzv5xInterruptCauses(0x20002), 0x0DFu) << "0 to 4, 6 and 7";
    const struct {
        const char *settings;
        STATUS_CODE status;
        const char *last_pass;
        const char *not_reached;
    } kCases[] = {
        {"", ZEL_SUCCESS, "Pass 9, Read ICR: 200\n", "Pass 5,"},
        // A cause that never shows stops the test there.
        {"  setting withhold-cause 6\n", DORV_INTERRUPT_TEST_FAILED, "Pass 6, Read ICR: 0\n", "Pass 7,"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.settings);
        _ADAPTER_NODE *node = OpenPort(c.settings);
        const std::string log = Logged([&] { EXPECT_EQ(DorvTestAdapterInterrupt(node), c.status); });
        EXPECT_TRUE(Has(log, c.last_pass)) << log;
        EXPECT_FALSE(Has(log, c.not_reached));
        // Every cause is masked afterwards.
        EXPECT_EQ(Model().reg(KZV5X_D_IMS), 0u);
        TearDown();
    }
}

TEST_F(Kzv5xFamilyTest, InterruptPropagation)
{
    _ADAPTER_NODE *node = OpenPort();
    const std::string log = Logged([&] { EXPECT_EQ(_DorvKzv5xTestInterruptPropagation(node), 1); });
    EXPECT_TRUE(Has(log, "Interrupt HAS been propagated to the system\n")) << log;
    EXPECT_EQ(Model().reg(KZV5X_D_IMS), 0u);
}

TEST_F(Kzv5xFamilyTest, EepromChecksumAtWord63)
{
    const struct {
        const char *settings;
        STATUS_CODE status;
    } kCases[] = {
        {"", ZEL_SUCCESS},
        {"  setting eeprom-word 0x3F:0x1234\n", DORV_EEPROM_TEST_FAILED},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.settings);
        _ADAPTER_NODE *node = OpenPort(c.settings);
        EXPECT_EQ(DorvTestEeprom(node), c.status);
        TearDown();
    }
}

TEST_F(Kzv5xFamilyTest, MacLoopbackAndTheByteTotals)
{
    _ADAPTER_NODE *node = OpenPort();
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, nullptr, Packets(10)), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 10u);
    EXPECT_TRUE(Model().sent().empty());
    EXPECT_EQ(Model().reg(0) & 0x20, 0u) << "MAC loopback off again";
    EXPECT_EQ(Hw(node).adapter_stopped, 1);
    // The byte totals come from the module's counters through the node's
    // statistics buffer; before the buffer was filled they stayed 0 and the
    // wire speed with them.
    u64 sent = 0, received = 0;
    EXPECT_EQ(DorvGetTotalBytesTransmitted(node, &sent), ZEL_SUCCESS);
    EXPECT_EQ(DorvGetTotalBytesReceived(node, &received), ZEL_SUCCESS);
    EXPECT_EQ(sent, 10u * 300u);
    EXPECT_EQ(received, 10u * 300u);
    EXPECT_EQ(static_cast<const u64 *>(node->HardwareStats)[25], sent);
    // A statistics read the access layer refuses (a handle it no longer has
    // open) is the answer: no total of 0 passed off as read.
    {
        const ADAPTER_HANDLE open = node->AdapterHandle;
        node->AdapterHandle = &sent;
        for (auto total : {_DorvKzv5xGetTotalBytesTransmitted, _DorvKzv5xGetTotalBytesReceived}) {
            u64 bytes = 5;
            EXPECT_EQ(total(node, &bytes), ZEL_INVALID_ADAPTER_HANDLE);
            EXPECT_EQ(bytes, 0u);
        }
        node->AdapterHandle = open;
    }
    // The transmitted-packet total of the module.
    EXPECT_EQ(node->TestTable.UpdateTxStats(node, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, Hw(node).counter_view[17]);
    // The IEEE counters of the module's statistics record.
    Model().SetStatistic(0x2008, 7);
    Model().SetStatistic(0x2068, 2);
    Model().SetStatistic(0x2080, 1);
    u64 ieee[3] = {};
    EXPECT_EQ(DorvGetIeeeStats(node, ieee), ZEL_SUCCESS);
    EXPECT_EQ(ieee[0], Hw(node).register_view[2]);
    EXPECT_GE(ieee[0], 7u);
    EXPECT_EQ(ieee[1], 2u);
    EXPECT_EQ(ieee[2], 1u);
}

// The ring transmits fill the transmit ring once and then only move its
// tail. A load the access layer could not make (here the head it counts
// free descriptors from could not be read) leaves the ring as an earlier
// run left it: sending it would count packets this run never built, so the
// load's failure is the answer and nothing goes out.
TEST_F(Kzv5xFamilyTest, ARingThatCouldNotBeLoadedSendsNothing)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        STATUS_CODE (*run)(_ADAPTER_NODE *, LINK_SETTINGS *, _DORV_TXRX_PARAMETERS);
    } entries[] = {
        {"transmit",
         [](_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_TXRX_PARAMETERS p) {
             _DORV_EVENT stop = 0;
             return DorvTestTransmit(node, settings, nullptr, 0, nullptr, &stop, p);
         }},
        {"transmit and receive",
         [](_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_TXRX_PARAMETERS p) {
             _DORV_EVENT stop = 0;
             return DorvTestTransmitAndReceive(node, settings, node->PermanentNetAddress, 0, nullptr, &stop, p);
         }},
    };
    for (const auto &entry : entries) {
        SCOPED_TRACE(entry.name);
        _ADAPTER_NODE *node = OpenPort();
        LINK_SETTINGS settings = {};
        ASSERT_EQ(_DorvGetDefaultLinkSettings(node, &settings), ZEL_SUCCESS);
        settings.LoopbackMode = node->PreferredLoopbackMode;
        _DORV_TXRX_PARAMETERS p = Packets(8);
        ASSERT_EQ(entry.run(node, &settings, p), ZEL_SUCCESS) << "healthy";
        const u64 counted = node->DiagsStats.PacketsSent;
        Model().injected_faults().FailRegisters(0, DULM_TDH, DULM_TDH, Access::Read);
        EXPECT_EQ(entry.run(node, &settings, p), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(node->DiagsStats.PacketsSent, counted) << "no packet counted";
        EXPECT_EQ(Model().reg(DULM_TDT), 0u) << "the run's reset put the tail at 0 and nothing moved it";
        TearDown();
    }
}

TEST_F(Kzv5xFamilyTest, LoopbackModeTheLinkStateDoesNotFollow)
{
    // The control register does not take the loopback bit.
    _ADAPTER_NODE *node = OpenPort("  setting stuck-bits 0x0000:0x20\n");
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, nullptr, Packets(3)), DORV_LOOPBACK_FAILED);
    EXPECT_TRUE(Model().sent().empty());
    EXPECT_EQ(node->DiagsStats.PacketsSent, 0u);
    // The link is up again without loopback and the adapter stopped.
    LINK_STATE state = {};
    state.Size = sizeof(state);
    EXPECT_EQ(ZelGetLinkState(node->AdapterHandle, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LoopbackMode, 0u);
    EXPECT_EQ(Hw(node).adapter_stopped, 1);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(Kzv5xFamilyTest, NullNodeAndMissingArguments)
{
    _ADAPTER_NODE *node = OpenPort();
    const struct {
        const char *name;
        STATUS_CODE status;
    } kCases[] = {
        {"register test", _DorvKzv5xTestAdapterRegisters(nullptr, nullptr, nullptr)},
        {"interrupt test", _DorvKzv5xTestAdapterInterrupt(nullptr)},
        {"EEPROM test", _DorvKzv5xTestEeprom(nullptr)},
        {"loopback engine", _DorvKzv5xLoopback(nullptr, nullptr, nullptr, 0, nullptr, nullptr)},
        {"engine without settings", _DorvKzv5xLoopback(node, nullptr, nullptr, 0, nullptr, nullptr)},
        {"MAC loopback", _DorvKzv5xTestMacLoopback(nullptr, nullptr, nullptr, 0, nullptr, nullptr)},
        {"supported tests without a count", _DorvKzv5xGetSupportedTests(node, nullptr, nullptr)},
        {"byte total without a word", _DorvKzv5xGetTotalBytesReceived(node, nullptr)},
        {"IEEE counters of no node", _DorvKzv5xGetIeeeStats(nullptr, nullptr)},
        {"defaults without a record", _DorvKzv5xGetDefaultLinkSettings(node, nullptr)},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.status, ZEL_INVALID_PARAMETER) << c.name;
    EXPECT_EQ(_DorvKzv5xTestInterruptPropagation(nullptr), 0);
}

} // namespace
} // namespace zkt::test
