// The 40-gigabit family's interrupt and alarm tests on simulated 40-gigabit
// functions: the MSI test over the software interrupt (through the
// dispatcher, with a cause register that is not cleared by its read, and
// without an MSI capability), the MSI-X test's fixed answer over a table put
// back as found (or left alone when it cannot be saved), and the QSM
// PHY's temperature-alarm test with the threshold restored.
#include <gtest/gtest.h>

#include "../../zel/adapters/module5/ulvo_ext_phy.h"
#include "../msix_read_failure.h"
#include "ulvo_port_support.h"
#include "zel_generic.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

class UlvoInterruptAlarmTest : public UlvoPortFixture {
protected:
    static constexpr u16 kQsmA = 0x4E11;
    // The function with an MSI capability (one vector, 64-bit addresses),
    // and with `msix` an MSI-X table of 129 entries in BAR 3 as well.
    _ADAPTER_NODE *OpenWithMsi(const std::string &settings = "", bool msix = false)
    {
        std::string topology = BrenmoorTopology("capability both:241:0:0:0\n" + settings, kPlainDevice, "ulvo");
        const std::string pm = "  capability pm\n";
        const std::string table = msix ? "  bar 3 mem64 32K\n  capability msix 129 3 0x0 3 0x1000\n" : "";
        topology.replace(topology.find(pm), pm.size(), table + pm + "  capability msi 1 64\n");
        StartHost(topology);
        return OpenNode(Location(1, 0, 0), 0xFF000020u);
    }
    static std::vector<u32> MsiDwords(_ADAPTER_NODE *node)
    {
        std::vector<u32> dwords(4, 0);
        u32 offset = 0;
        u8 present = 0;
        EXPECT_EQ(ZelGetMsiCapabilities(node->AdapterHandle, &offset, &present), ZEL_SUCCESS);
        for (u32 i = 0; i < 4; i++)
            ZelReadPciConfig32(node->DeviceLocation, offset / 4 + i, &dwords[i]);
        return dwords;
    }
};

TEST_F(UlvoInterruptAlarmTest, MsiTest)
{
    const struct {
        const char *name;
        bool msi;
        const char *settings;
        STATUS_CODE result;
    } rows[] = {
        {"message and cause", true, "", ZEL_SUCCESS},
        {"cause kept after its read", true, "interrupt-cause-read-clears no", DORV_INTERRUPT_TEST_FAILED},
        {"no MSI capability", false, "", DORV_INTERRUPT_TEST_FAILED},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = row.msi ? OpenWithMsi(row.settings) : OpenPort(kPlainDevice, row.settings, 0xFF000020u);
        // A port without MSI does not list the test; run anyway, it fails.
        EXPECT_EQ(Lists(Supported(node), 4u), row.msi);
        const std::vector<u32> before = row.msi ? MsiDwords(node) : std::vector<u32>{};
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 4u, &stop, nullptr, nullptr), row.result);
        if (row.msi) {
            EXPECT_EQ(MsiDwords(node), before) << "the MSI capability reads as before";
        }
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the interrupt pages are freed";
        EXPECT_EQ(node->MsiXVectors, nullptr);
        TearDown();
    }
}

// A register the probe expects to read 0 (dynamic control cleared by the
// hardware, the cause cleared by its read) that cannot be read fails the
// test, naming it, rather than pass as a register that read 0. The cause's
// fault spares the test's opening read and the probe's first.
TEST_F(UlvoInterruptAlarmTest, MsiTestFailsOnARegisterItCannotRead)
{
    const struct {
        const char *name;
        u32 offset, spared;
        const char *line;
    } rows[] = {
        {"dynamic control", 0x38480, 0, "MSI Interrupt Test: Failed. Cannot read register 0x38480: "},
        {"cause after its read", 0x38780, 2, "MSI Interrupt Test: Failed. Cannot read register 0x38780: "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenWithMsi();
        const std::vector<u32> before = MsiDwords(node);
        Model().injected_faults().FailRegisters(0, row.offset, row.offset, zkt::sim::Faults::Access::Read, 1,
                                                row.spared);
        const std::string log = Logged(
            [&] { EXPECT_EQ(_DorvUlvoTestAdapterInterrupt(node), DORV_INTERRUPT_TEST_FAILED); }, 0x900000);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, row.offset), 0u);
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        EXPECT_EQ(MsiDwords(node), before) << "the MSI capability reads as before";
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the interrupt pages are freed";
        TearDown();
    }
}

// Every step of the MSI test that does not come through fails it, naming
// the step: the reset that puts the adapter into its known state, the
// switch to MSI (a control word that never sticks), the message's dwords
// written and put back, and the probe's write that raises the interrupt.
// Each passed once, the software interrupt still firing over a function
// never set up for it or left with the test's message. Configuration faults
// count bytes: a skip of 4 lets one dword write through.
TEST_F(UlvoInterruptAlarmTest, MsiTestFailsOnAStepThatDoesNotComeThrough)
{
    constexpr int kConfig = zkt::sim::Faults::kConfigSpace;
    constexpr u32 kEvery = zkt::sim::Faults::kEvery;
    const struct {
        const char *name;
        int bar;    // -1: the PF reset never ends
        u32 offset; // BAR 0 offset, or the MSI capability's plus this
        u32 count, skip;
        const char *line;
    } rows[] = {
        {"reset", -1, 0, 0, 0, "MSI Interrupt Test: Failed. Cannot reset the adapter: "},
        {"switch to MSI", kConfig, 0, kEvery, 0, "MSI Interrupt Test: Failed. Cannot switch the function to MSI."},
        {"message written", kConfig, 8, 1, 0, "MSI Interrupt Test: Failed. Cannot write MSI message dword 2: "},
        {"message put back", kConfig, 12, 1, 4, "MSI Interrupt Test: Failed. Cannot restore MSI message dword 3: "},
        {"interrupt raised", 0, 0x38480, 1, 1, "MSI Interrupt Test: Failed. Cannot write register 0x38480: "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenWithMsi();
        u32 msi = 0;
        u8 present = 0;
        ASSERT_EQ(ZelGetMsiCapabilities(node->AdapterHandle, &msi, &present), ZEL_SUCCESS);
        const u32 offset = row.bar == kConfig ? msi + row.offset : row.offset;
        if (row.bar < 0)
            Model().SetPfResetNeverEnds(true);
        else
            Model().injected_faults().FailRegisters(row.bar, offset, offset + 3, zkt::sim::Faults::Access::Write,
                                                    row.count, row.skip);
        const std::string log = Logged(
            [&] {
                EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 4u, nullptr, nullptr, nullptr),
                          DORV_INTERRUPT_TEST_FAILED);
            },
            0x900000);
        Model().SetPfResetNeverEnds(false);
        if (row.bar >= 0 && row.count != kEvery) {
            EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(row.bar, offset), 0u) << "the fault was reached";
        }
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the interrupt pages are freed";
        TearDown();
    }
}

TEST_F(UlvoInterruptAlarmTest, MsiXTestAlwaysReportsNotSupported)
{
    _ADAPTER_NODE *node = OpenWithMsi();
    EXPECT_FALSE(Lists(Supported(node), 44)) << "not listed";
    EXPECT_EQ(_DorvUlvoTestAdapterMsiXInterrupts(node), 0xC86A2026u);
    EXPECT_EQ(node->MsiXVectors, nullptr);
    EXPECT_EQ(_DorvUlvoTestAdapterMsiXInterrupts(nullptr), ZEL_INVALID_PARAMETER);
}

// Over a function with an MSI-X table the test exercises the vectors and
// puts the table back as it found it; the vectors' message dwords are DMA
// memory (the test read them through a plain pointer and crashed). A table
// word whose save read fails has no value to put back: the restore wrote
// what the failed read left over it. The table now stays as it was (the
// vectors are not exercised). The answer is the fixed one either way. The
// table is filled with values no programming writes first, so that a word
// written back shows.
TEST_F(UlvoInterruptAlarmTest, MsiXTestPutsBackTheTableItSavedAndLeavesOneItCannotSave)
{
    constexpr u32 kNoFault = ~0u;
    for (const u32 word : {kNoFault, 0u, 13u, 30u}) {
        SCOPED_TRACE(word);
        _ADAPTER_NODE *node = OpenWithMsi("", true);
        const ADAPTER_HANDLE handle = node->AdapterHandle;
        DorvSetExtendedInterruptCapabilities(node);
        const u32 words = 4 * node->MsiXVectorCount;
        _DorvFreeInterruptResources(node);
        ASSERT_GT(words, 30u);
        const auto table = [&] {
            std::vector<u32> values(words);
            for (u32 i = 0; i < words; i++)
                ZelReadMsixMemory32(handle, i, &values[i]);
            return values;
        };
        for (u32 i = 0; i < words; i++)
            ZelWriteMsixMemory32(handle, i, 0x1000 * i + (i % 4 == 3 ? 1 : 0x40));
        const std::vector<u32> before = table();
        STATUS_CODE status = 0;
        std::string log;
        const auto run = [&] {
            log = RunLogged([](_ADAPTER_NODE *n, _DORV_EVENT *) { return _DorvUlvoTestAdapterMsiXInterrupts(n); },
                            node, &status, 0x900000);
        };
        if (word == kNoFault) {
            run();
            EXPECT_EQ(log.find("Cannot save"), std::string::npos) << log;
        } else {
            const MsixReadFailure failure(node, Model().injected_faults(), 3, word);
            run();
            EXPECT_TRUE(failure.Spent());
            char line[80];
            snprintf(line, sizeof(line), "Cannot save MSI-X table entry %u DWORD%u", word / 4, word % 4);
            EXPECT_NE(log.find(line), std::string::npos) << log;
        }
        EXPECT_EQ(status, 0xC86A2026u);
        EXPECT_EQ(table(), before);
        EXPECT_EQ(node->MsiXVectors, nullptr) << "the interrupt resources are freed";
        TearDown();
    }
}

// A PHY whose interface the firmware does not hand over cannot be tested:
// the test fails without touching the threshold (a pass would claim an alarm
// that was never checked).
TEST_F(UlvoInterruptAlarmTest, QsmTemperatureAlarm)
{
    const struct {
        const char *name;
        bool refuse_phy;
        STATUS_CODE status;
    } rows[] = {{"alarm set, cleared by its read, quiet again", false, ZEL_SUCCESS},
                {"PHY refused: not run, failed", true, 0xC86B8021u}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(kQsmA, "ext-phy qsm", 0xFF000020u);
        ADAPTER_HANDLE handle = node->AdapterHandle;
        ASSERT_EQ(_ZelUlvoQsmSetPhyTemperatureThreshold(handle, 90), ZEL_SUCCESS);
        EXPECT_TRUE(Lists(Supported(node), 47));
        if (row.refuse_phy)
            Model().firmware().SetReturnCode(0x0622, 5);
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 47, nullptr, nullptr, nullptr), row.status);
        s8 threshold = 0;
        ASSERT_EQ(_ZelUlvoQsmGetPhyTemperatureThreshold(handle, &threshold), ZEL_SUCCESS);
        EXPECT_EQ(threshold, 90) << "the threshold reads as before";
        // The sensor's reading (low byte of 31.F707) shows whether the test
        // measured: 25 degrees + 75, or nothing yet.
        u16 sensor = 0;
        ASSERT_EQ(ZelReadPhyRegister16Ex(handle, 31, 0xF707, &sensor), ZEL_SUCCESS);
        EXPECT_EQ(sensor & 0xFF, row.refuse_phy ? 0u : 100u);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
