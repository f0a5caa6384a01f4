// The 100-gigabit family's test table and tests on a simulated 100-gigabit
// function: the slots and supported list, the register test's rows, the NVM
// checksum test, time to link with the link events masked, the MAC loopback
// test, the external loopback test's argument and module checks, and the MSI
// test over the software interrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "dorv_tests.h"
#include "dorv_internal.h"
#include "dorv_network.h"
#include "dorv_register_tests.h"
#include "ozuk_d.h"
#include "ozuk_port_support.h"
#include "sim/core/faults.h"
#include "sim/ozuk/ozuk_model.h"
#include "ulvo_d.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_device_data.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

class OzukTableTest : public OzukPortFixture {
protected:
    static std::vector<u32> Supported(_ADAPTER_NODE *node)
    {
        u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
        EXPECT_EQ(_DorvOzukGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
        return std::vector<u32>(ids, ids + count);
    }
    void ExpectPutBackAfterARefusedStart(bool refuse_reset, const char *line)
    {
        _ADAPTER_NODE *node = OpenPort();
        ASSERT_EQ(ZelStopAdapter(node->AdapterHandle), ZEL_SUCCESS);
        Model().injected_faults().RefuseAllocations(1);
        if (refuse_reset)
            Model().injected_faults().AnswerCommand("firmware", 0x0601, 0x05);
        Model().firmware().ClearCommands();
        ZelEnableDebugPrint(0x10000 | 0x200);
        const size_t mark = DebugText().size();
        _DORV_TXRX_PARAMETERS parameters = _DorvDefaultLoopbackParameters();
        _DORV_EVENT stop = {};
        EXPECT_EQ(node->TestTable.TestLoopback(node, &parameters, nullptr, 0, nullptr, &stop, 1), 0xC86B7015u);
        const std::string debug = DebugText().substr(mark);
        EXPECT_NE(debug.find(line), std::string::npos) << debug;
        EXPECT_NE(debug.find("Entering _ZelOzukStopAdapter"), std::string::npos) << "the adapter is stopped";
        EXPECT_EQ(node->DiagsStats.PacketsSent, 0u) << "no loop without a started adapter";
        size_t link_resets = 0;
        for (const auto &command : Model().firmware().commands())
            link_resets += zkt::sim::DescGet16(command.request, 2) == 0x0601;
        EXPECT_EQ(link_resets, 1u) << "the link is reset";
    }
    // The event masks the firmware was sent (command 0x0613, bytes 24-25).
    static std::vector<u16> EventMasks()
    {
        std::vector<u16> masks;
        for (const auto &command : Model().firmware().commands()) {
            if (zkt::sim::DescGet16(command.request, 2) == 0x0613)
                masks.push_back(zkt::sim::DescGet16(command.request, 24));
        }
        return masks;
    }
};

TEST_F(OzukTableTest, SlotsListAndPreferredLoopback)
{
    // The interrupt test (4) is listed on a port with an MSI capability.
    _ADAPTER_NODE *node = OpenPort("  capability msi 1 64\n");
    EXPECT_EQ(node->TestTable.TestMacLoopback, _DorvOzukTestMacLoopback);
    EXPECT_EQ(node->TestTable.ExternalLoopbackTest, _DorvOzukTestExternalLoopback);
    EXPECT_EQ(node->TestTable.TestTimeToLink, _DorvOzukTestTimeToLink);
    // The family loop is called directly, never through the table; the
    // loopback test runs it between a start and a stop of the adapter. The
    // mode-taking loopback slot is filled beyond the family's own list, so
    // that DorvTestLoopback reaches the family loop instead of answering
    // "not implemented" on a port whose list offers loopback; likewise the
    // IEEE statistics come from the basic ones.
    EXPECT_EQ(node->TestTable.Loopback, nullptr);
    EXPECT_EQ(node->TestTable.TestLoopback, _DorvOzukTestLoopback);
    EXPECT_EQ(node->TestTable.GetIeeeStats, _DorvGenericGetIeeeStats);
    EXPECT_EQ(node->PreferredLoopbackMode, 1u);
    EXPECT_EQ(node->TestTable.TestAdapterInterrupt, _DorvOzukTestAdapterInterrupt);
    EXPECT_EQ(Supported(node), (std::vector<u32>{3, 1, 5, 8, 12, 11, 46, 4}));

    // Without the kernel driver the list is shorter but not empty; nor is
    // the MSI capability read there, so the interrupt test is not offered.
    _ZelForceDriverlessModeOs();
    ASSERT_EQ(ZelIsDriverlessMode(), 1);
    EXPECT_EQ(Supported(node), (std::vector<u32>{3, 1, 12, 11, 46}));

    // A small capacity keeps the first ids and counts them all.
    u32 ids[2] = {};
    u32 count = 2;
    EXPECT_EQ(_DorvOzukGetSupportedTests(node, &count, ids), 0xC86A0002u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(ids[0], 3u);
    EXPECT_EQ(ids[1], 1u);
}

TEST_F(OzukTableTest, RegisterTestRowsAndTheWritableRowsRestore)
{
    _ADAPTER_NODE *node = OpenPort();
    auto &registers = Model().registers();
    u32 lost_bits = 0; // bits of PFGEN_STATE that do not hold a write
    registers.OnRead(0x00088000, [&lost_bits](u64, u32 value) { return value & ~lost_bits; });
    const struct {
        const char *name;
        u32 status, pci_status, vendor, rx_enable;
        u32 state_mask; // bits of PFGEN_STATE that do not hold a write
        u32 expected_status;
        u32 expected_last;
    } rows[] = {
        {"all pass", 1, 1, zel::ozuk::kVendorId, 1, 0, ZEL_SUCCESS, 0xFFFFFFFF},
        {"vendor ID wrong", 1, 1, 0x1234, 1, 0, 0xC86B8001, 0x00088000},
        {"PFGEN_STATE loses bit 3", 1, 1, zel::ozuk::kVendorId, 1, 0x8, 0xC86B8001, 0x00088000},
        {"first row fails, the rest still run", 0, 1, zel::ozuk::kVendorId, 1, 0, 0xC86B8001, 0x00088000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        registers.Poke(0x000B8100, row.status);
        registers.Poke(0x0009DA00, row.pci_status);
        registers.Poke(0x0009DEC8, row.vendor);
        registers.Poke(0x001E30E0, row.rx_enable);
        registers.Poke(0x00088000, 0x30);
        lost_bits = row.state_mask;
        u32 last = 0;
        EXPECT_EQ(DorvTestAdapterRegisters(node, &last, nullptr), row.expected_status);
        EXPECT_EQ(last, row.expected_last);
        EXPECT_EQ(registers.Peek(0x00088000) & ~row.state_mask, 0x30u) << "the entry value is written back";
    }
    EXPECT_EQ(_DorvOzukTestAdapterRegisters(node, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(OzukTableTest, NvmChecksumTestPassesAndFailsReleasingOwnership)
{
    _ADAPTER_NODE *node = OpenPort("", DORV_INIT_TXRX | 0x40000000u); // with flash access
    Model().firmware().nvm.FixChecksum();
    EXPECT_EQ(DorvTestEeprom(node), ZEL_SUCCESS);
    Model().firmware().nvm.SetWord(0x3F, Model().firmware().nvm.Checksum() ^ 0x1111);
    Model().firmware().ClearCommands();
    EXPECT_EQ(DorvTestEeprom(node), 0xC86B8006u);
    // The checksum command went out inside a request and release of the
    // NVM resource (0x0008 then 0x0009).
    const std::vector<u16> opcodes = Model().firmware().Opcodes();
    const auto at = [&](u16 opcode) { return std::find(opcodes.begin(), opcodes.end(), opcode) - opcodes.begin(); };
    ASSERT_LT(at(0x0706), (long)opcodes.size());
    EXPECT_LT(at(0x0008), at(0x0706));
    EXPECT_LT(at(0x0706), at(0x0009)) << "flash ownership released after the failure";
    EXPECT_EQ(_DorvOzukTestEeprom(nullptr), ZEL_INVALID_PARAMETER);
}

// A refused flash ownership ends the checksum test with the refusal's status
// (the tool reports it), sends no checksum command and gives the tools queue
// back: the next run, with the firmware willing again, passes.
TEST_F(OzukTableTest, NvmChecksumTestWithoutFlashOwnershipFailsAndGivesTheToolsQueueBack)
{
    _ADAPTER_NODE *node = OpenPort("", DORV_INIT_TXRX | 0x40000000u); // with flash access
    Model().firmware().nvm.FixChecksum();
    Model().firmware().ClearCommands();
    Model().injected_faults().AnswerCommand("firmware", 0x0008, 0x05, zkt::sim::Faults::kEvery);
    EXPECT_EQ(DorvTestEeprom(node), 0xC86A0008u);
    const std::vector<u16> refused = Model().firmware().Opcodes();
    EXPECT_EQ(std::count(refused.begin(), refused.end(), (u16)0x0706), 0) << "no checksum without ownership";
    const OZUK_PRIVATE *block = zel::ozuk::PrivateOf(zel::ozuk::OpenAdapter(node->AdapterHandle));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->ToolsQueueReferences, 0) << "the tools queue is given back";
    EXPECT_EQ(block->FlashOwnershipHeld, 0);
    Model().injected_faults().SetCommandAnswer("firmware", 0x0008, 0, 0);
    EXPECT_EQ(DorvTestEeprom(node), ZEL_SUCCESS) << "passes once the firmware grants it";
}

TEST_F(OzukTableTest, TimeToLinkMasksLinkEventsAndUnmasksAfter)
{
    _ADAPTER_NODE *node = OpenPort();
    Model().firmware().ClearCommands();
    LINK_SETTINGS settings = {};
    _DorvOzukGetDefaultLinkSettings(node, &settings);
    u32 result = 0xDEAD;
    _DORV_EVENT stop = {};
    EXPECT_EQ(_DorvOzukTestTimeToLink(node, &settings, &stop, &result), ZEL_SUCCESS);
    EXPECT_NE(result, 0xDEADu);
    const std::vector<u16> masks = EventMasks();
    ASSERT_GE(masks.size(), 2u);
    EXPECT_EQ(masks.front(), 0xFFFD);
    EXPECT_EQ(masks.back(), 0);
}

TEST_F(OzukTableTest, MacLoopbackRunsThroughTheFamilyLoop)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = {};
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, DORV_TEST_MAC_LOOPBACK, &stop, nullptr, nullptr),
              ZEL_SUCCESS);
    EXPECT_GT(node->DiagsStats.PacketsReceived, 0u);
}

TEST_F(OzukTableTest, LoopbackTestRunsTheLoopInTheModeAndPutsTheLinkBack)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_TXRX_PARAMETERS parameters = _DorvDefaultLoopbackParameters();
    _DORV_EVENT stop = {};
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ASSERT_EQ(ZelGetLinkSettings(node->AdapterHandle, &settings), ZEL_SUCCESS);
    EXPECT_EQ(node->TestTable.TestLoopback(node, &parameters, &settings, 0, nullptr, &stop, 1), ZEL_SUCCESS);
    EXPECT_GT(node->DiagsStats.PacketsReceived, 0u);
    EXPECT_EQ(settings.LoopbackMode, 0u) << "the caller's settings leave the mode as they came";
    // Without settings the adapter's own are read.
    EXPECT_EQ(node->TestTable.TestLoopback(node, &parameters, nullptr, 0, nullptr, &stop, 1), ZEL_SUCCESS);
    EXPECT_EQ(node->TestTable.TestLoopback(node, nullptr, nullptr, 0, nullptr, &stop, 1), ZEL_INVALID_PARAMETER);
}

// The loopback test on an adapter whose start finds no memory for its
// transmit ring (and, when asked, whose link reset the firmware refuses):
// 0xC86B7015 with the debug line, no loop, and the link still reset and the
// adapter still stopped.
TEST_F(OzukTableTest, ALoopbackWhoseAdapterCannotStartStillResetsTheLinkAndStops)
{
    ExpectPutBackAfterARefusedStart(false, "Start adapter failed.");
}

TEST_F(OzukTableTest, ARefusedLinkResetAfterTheTestIsReported)
{
    ExpectPutBackAfterARefusedStart(true, "Reset link after test failed.");
}

// The loop passes, but the stop after it cannot take the adapter's default
// rules down (the firmware refuses their removal): the test keeps the loop's
// verdict and reports the failed stop.
TEST_F(OzukTableTest, AStopRefusedAfterTheTestIsReportedAndTheVerdictKept)
{
    _ADAPTER_NODE *node = OpenPort();
    // The loop begins with an adapter reset, whose own stop removes the same
    // rules: the fault lets that many removals through.
    auto removals = [] {
        size_t count = 0;
        for (const auto &command : Model().firmware().commands())
            count += zkt::sim::DescGet16(command.request, 2) == 0x02A2;
        return count;
    };
    Model().firmware().ClearCommands();
    ASSERT_EQ(ZelResetAdapter(node->AdapterHandle), ZEL_SUCCESS);
    const u32 spared = (u32)removals();
    ASSERT_GT(spared, 0u);
    Model().injected_faults().AnswerCommand("firmware", 0x02A2, 0x05, zkt::sim::Faults::kEvery, spared);
    _DORV_TXRX_PARAMETERS parameters = _DorvDefaultLoopbackParameters();
    _DORV_EVENT stop = {};
    ZelEnableDebugPrint(0x10000 | 0x200);
    const size_t mark = DebugText().size();
    EXPECT_EQ(node->TestTable.TestLoopback(node, &parameters, nullptr, 0, nullptr, &stop, 1), ZEL_SUCCESS);
    const std::string debug = DebugText().substr(mark);
    EXPECT_GT(node->DiagsStats.PacketsReceived, 0u);
    EXPECT_NE(debug.find("Error during cleanup VSI state"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Stop adapter after test failed."), std::string::npos) << debug;
    Model().injected_faults().SetCommandAnswer("firmware", 0x02A2, 0, 0);
}

TEST_F(OzukTableTest, IeeeStatisticsFromTheBasicOnes)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = {};
    ASSERT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, DORV_TEST_MAC_LOOPBACK, &stop, nullptr, nullptr),
              ZEL_SUCCESS);
    u64 basic[7] = {};
    ASSERT_EQ(DorvGetBasicHwStats(node, basic), ZEL_SUCCESS);
    u64 ieee[16];
    for (u64 &word : ieee)
        word = 0xAAAA;
    ASSERT_EQ(DorvGetIeeeStats(node, ieee), ZEL_SUCCESS);
    // All receives, CRC errors, dropped receives and all transmits; the rest
    // of the record is not the basic statistics' to fill.
    EXPECT_EQ(ieee[0], basic[5]);
    EXPECT_EQ(ieee[1], basic[1]);
    EXPECT_EQ(ieee[2], basic[0]);
    EXPECT_EQ(ieee[3], basic[6]);
    EXPECT_GT(ieee[0], 0u);
    EXPECT_GT(ieee[3], 0u);
    EXPECT_EQ(ieee[4], 0xAAAAu);
    // A failed basic read is the answer, and nothing is written.
    EXPECT_EQ(_DorvGenericGetIeeeStats(nullptr, ieee), DorvGetBasicHwStats(nullptr, basic));
}

TEST_F(OzukTableTest, ExternalLoopbackArgumentsAndTheQsfp28Module)
{
    _ADAPTER_NODE *node = OpenPort();
    ULVO_EXTERNAL_LOOPBACK_COUNTS counts = {};
    char message[256] = "old";
    _DORV_EVENT stop = {};
    EXPECT_EQ(_DorvOzukTestExternalLoopback(node, nullptr, message, &stop), ZEL_INVALID_PARAMETER);
    // Counts of speeds this family does not read do not count.
    counts.Packets1G = 100;
    EXPECT_EQ(_DorvOzukTestExternalLoopback(node, &counts, message, &stop), ZEL_INVALID_PARAMETER);

    // A QSFP28 module (identifier 0x11) with only a 10 Gb/s count: nothing
    // left to run, and the caller sees the count cleared.
    std::vector<u8> image(256, 0);
    image[0] = 0x11;
    const std::string path = WriteScratchFile("qsfp28.bin", std::string(image.begin(), image.end()));
    std::string error;
    ASSERT_TRUE(Model().Configure("module-image", path, &error)) << error;
    counts.Packets10G = 50;
    EXPECT_EQ(_DorvOzukTestExternalLoopback(node, &counts, message, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(counts.Packets10G, 0u);
    EXPECT_STREQ(message, "");
}

TEST_F(OzukTableTest, MsiTestFiresTheSoftwareInterrupt)
{
    // The software interrupt's message goes to the node's MSI page; the
    // cause register must be clear after its read, and a function without
    // an MSI capability has no page.
    const struct {
        const char *name;
        bool msi;
        const char *settings;
        STATUS_CODE result;
        const char *message;
    } rows[] = {
        {"message and cause", true, "", ZEL_SUCCESS, nullptr},
        {"cause kept after its read", true, "  setting interrupt-cause-read-clears no\n", DORV_INTERRUPT_TEST_FAILED,
         "MSI Interrupt Test: Failed. PFINT_ICR0 register should be cleared after read.\n"},
        {"no MSI capability", false, "", DORV_INTERRUPT_TEST_FAILED, "MSI test is unsupported.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(std::string(row.msi ? "  capability msi 1 64\n" : "") + row.settings);
        const std::vector<u32> ids = Supported(node);
        // Listed only with the MSI capability its message needs; run anyway
        // without it, the test fails.
        EXPECT_EQ(std::find(ids.begin(), ids.end(), 4u) != ids.end(), row.msi);
        u32 offset = 0;
        u8 present = 0;
        ZelGetMsiCapabilities(node->AdapterHandle, &offset, &present);
        std::vector<u32> before(4, 0), after(4, 0);
        for (u32 i = 0; row.msi && i < 4; i++)
            ZelReadPciConfig32(node->DeviceLocation, offset / 4 + i, &before[i]);
        ZelEnableDebugPrint(0x900000 | 0x100000);
        const size_t mark = DebugText().size();
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 4u, &stop, nullptr, nullptr), row.result);
        if (row.message) {
            EXPECT_NE(DebugText().find(row.message, mark), std::string::npos) << row.message;
        }
        for (u32 i = 0; row.msi && i < 4; i++)
            ZelReadPciConfig32(node->DeviceLocation, offset / 4 + i, &after[i]);
        EXPECT_EQ(after, before) << "the MSI capability reads as before";
        const auto &signals = Model().interrupts().signals();
        if (row.msi) {
            // One message, 0xBEEF written into the node's MSI page.
            ASSERT_EQ(signals.size(), 1u);
            EXPECT_EQ(signals[0].route, zkt::sim::InterruptSignal::Route::Msi);
            EXPECT_TRUE(signals[0].written);
            EXPECT_EQ(signals[0].data, 0xBEEFu);
            EXPECT_NE(signals[0].address, 0u);
        }
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the interrupt pages are freed";
        TearDown();
    }
}

TEST_F(OzukTableTest, MsiProbeNamesAStrayCause)
{
    // A cause bit besides the software one: the flags are reported without
    // bits 0 and 1.
    _ADAPTER_NODE *node = OpenPort("  capability msi 1 64\n  setting interrupt-cause-read-clears no\n");
    Model().registers().Poke(0x16CA00, 0x400);
    ZelEnableDebugPrint(0x900000);
    const size_t mark = DebugText().size();
    EXPECT_EQ(_DorvOzukTestAdapterInterrupt(node), DORV_INTERRUPT_TEST_FAILED);
    EXPECT_NE(DebugText().find("interrupt flags: 0x80000400.", mark), std::string::npos);
    EXPECT_EQ(_DorvOzukTestAdapterInterrupt(nullptr), ZEL_INVALID_PARAMETER);
}

// The probe's checks that a register reads 0 (dynamic control cleared by
// the hardware, the cause cleared by its read) would pass on a read that
// failed, had the read answered its 0: an unreadable register fails the test
// and says which. The cause's fault spares the test's opening read and the
// probe's first.
TEST_F(OzukTableTest, MsiProbeFailsOnARegisterItCannotRead)
{
    const struct {
        const char *name;
        u32 offset, spared;
        const char *line;
    } rows[] = {
        {"dynamic control", 0x160000, 0, "MSI Interrupt Test: Failed. Cannot read register 0x160000: "},
        {"cause after its read", 0x16CA00, 2, "MSI Interrupt Test: Failed. Cannot read register 0x16CA00: "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort("  capability msi 1 64\n");
        Model().injected_faults().FailRegisters(0, row.offset, row.offset, zkt::sim::Faults::Access::Read, 1,
                                                row.spared);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        EXPECT_EQ(_DorvOzukTestAdapterInterrupt(node), DORV_INTERRUPT_TEST_FAILED);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, row.offset), 0u);
        EXPECT_NE(DebugText().find(row.line, mark), std::string::npos) << DebugText().substr(mark);
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the interrupt pages are freed";
        TearDown();
    }
}

// The MSI test fails on a step that does not come through, naming it: the
// reset that puts the adapter into its known state (no DMA block for the
// admin queue it sets up again), a message dword not written, and the probe's write of dynamic
// control that raises the interrupt. Each once passed over a function not
// set up for the interrupt it judged.
TEST_F(OzukTableTest, MsiTestFailsOnAStepThatDoesNotComeThrough)
{
    constexpr int kConfig = zkt::sim::Faults::kConfigSpace;
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        int bar;
        u32 offset; // BAR 0 offset, or the MSI capability's plus this
        Access access;
        u32 count, skip;
        const char *line;
    } rows[] = {
        {"reset", -1, 0, Access::Any, 1, 0, "MSI Interrupt Test: Failed. Cannot reset the adapter: "},
        {"message written", kConfig, 4, Access::Write, 1, 0,
         "MSI Interrupt Test: Failed. Cannot write MSI message dword 1: "},
        {"interrupt raised", 0, 0x160000, Access::Write, 1, 0,
         "MSI Interrupt Test: Failed. Cannot write register 0x160000: "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort("  capability msi 1 64\n");
        u32 msi = 0;
        u8 present = 0;
        ASSERT_EQ(ZelGetMsiCapabilities(node->AdapterHandle, &msi, &present), ZEL_SUCCESS);
        const u32 offset = row.bar == kConfig ? msi + row.offset : row.offset;
        if (row.bar < 0)
            Model().injected_faults().RefuseAllocations(row.count); // the admin queue's ring the reset sets up again
        else
            Model().injected_faults().FailRegisters(row.bar, offset, offset + 3, row.access, row.count, row.skip);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 4u, nullptr, nullptr, nullptr),
                  DORV_INTERRUPT_TEST_FAILED);
        Model().injected_faults().Clear();
        EXPECT_NE(DebugText().find(row.line, mark), std::string::npos) << DebugText().substr(mark);
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the interrupt pages are freed";
        TearDown();
    }
}

// The multi-speed network test reads the module's type first to choose the
// speeds it tries; when the module EEPROM cannot be read no speed is tried,
// and the test, having shown nothing, fails with the read's status instead
// of answering the default settings' success.
TEST_F(OzukTableTest, MultispeedTestFailsWhenTheModuleTypeCannotBeRead)
{
    _ADAPTER_NODE *node = OpenPort();
    Model().injected_faults().AnswerCommand("firmware", 0x06EE, 0x05, zkt::sim::Faults::kEvery);
    ZelEnableDebugPrint(0x900000 | 0x100000);
    const size_t mark = DebugText().size();
    _DORV_EVENT stop = 0;
    const STATUS_CODE result = DorvMultispeedStrictNetworkTest(node, 10, 1, &stop);
    EXPECT_NE(result, ZEL_SUCCESS);
    u8 identifier = 0;
    EXPECT_EQ(ZelReadI2CEeprom8(node->AdapterHandle, 0, &identifier), result) << "the read's own status";
    const std::string log = DebugText().substr(mark);
    EXPECT_NE(log.find("Could not get dongle type."), std::string::npos) << log;
    EXPECT_EQ(log.find("Network test linking at "), std::string::npos) << "no speed tried";
    EXPECT_NE(log.find("Multispeed Test failed"), std::string::npos) << log;
}

} // namespace
} // namespace zkt::test
