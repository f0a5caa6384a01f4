// The generic hardware tests on the simulated gigabit port: the MSI test
// through the node's DMA page and its failures (a cause the cause-set
// register does not raise, a message with other data, a control word that
// does not stick), configuration space left as found, the MSI-X table saved,
// programmed and restored, the FIFO pattern test with a stuck and a misread
// dword and the chipset port's ECC, the EEPROM checksum test, the
// flash-security check and the random table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_test_support.h"
#include "function_table.h"
#include "sim/core/config_space.h"
#include "sim/core/faults.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

using zkt::test::SimulatedHostFixture;

constexpr u32 kCause = 0xC0, kCauseSet = 0xC8, kMaskClear = 0xD8, kMaskSet = 0xD0;
constexpr u32 kPacketBufferEcc = 0x100C;

class DorvHardwareTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *Port(const std::string &settings = "")
    {
        StartHost(zkt::test::PortsTopology(settings));
        // Opened for traffic: the hardware start partitions the packet buffer.
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX | DORV_INIT_EEPROM);
        DorvSetExtendedInterruptCapabilities(node);
        ZelEnableDebugPrint(0x100000);
        return node;
    }
    // Ends this host so that a case of a table can start another.
    void Restart()
    {
        TearDown();
        installed_ = false;
        std::remove(scratch_.file("os.log").c_str());
    }
    static zkt::sim::GigabitModel &Model()
    {
        return *static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("01:00.2")->model());
    }
    // Configuration space from the MSI capability to the end of the MSI-X one.
    static std::vector<u32> CapabilityDwords(_ADAPTER_NODE *node)
    {
        std::vector<u32> dwords;
        for (u32 offset : {node->MsiCapabilityOffset, node->MsiXCapabilityOffset}) {
            for (u32 i = 0; i < 4; i++) {
                u32 value = 0;
                ZelReadPciConfig32(node->DeviceLocation, offset / 4 + i, &value);
                dwords.push_back(value);
            }
        }
        return dwords;
    }
    static std::array<u8, 32> Causes(std::initializer_list<u32> bits)
    {
        std::array<u8, 32> causes = {};
        for (u32 bit : bits)
            causes[bit] = 1;
        return causes;
    }
    static u16 Message(_ADAPTER_NODE *node)
    {
        u16 message = 0;
        ZelKtoUMemcpy(&message, node->MsiDmaPage, sizeof(message));
        return message;
    }
};

TEST_F(DorvHardwareTest, MsiTestDeliversTheMessageAndLeavesConfigurationSpaceAsFound)
{
    _ADAPTER_NODE *node = Port();
    ASSERT_NE(node->MsiCapabilityOffset, 0u);
    ASSERT_NE(node->MsiDmaPage, nullptr);
    const std::vector<u32> before = CapabilityDwords(node);
    const auto causes = Causes({0, 2, 7, 31});
    EXPECT_EQ(_DorvGenericTestMsiInterrupts(node, kCause, kCauseSet, kMaskClear, kMaskSet, causes.data()), ZEL_SUCCESS);
    EXPECT_EQ(Message(node), 0xBEEF);
    EXPECT_EQ(CapabilityDwords(node), before);
    const std::string log = DebugText();
    EXPECT_NE(log.find(" MSI Interrupt Test: Pass 31, Setting ICS for bit 80000000"), std::string::npos);
    EXPECT_NE(log.find(" Enabled MSI in PCI Express"), std::string::npos);
    EXPECT_NE(log.find(" Restored original MSI in PCI Express"), std::string::npos);
    // No cause enabled: programmed, nothing tested, restored.
    const auto none = Causes({});
    EXPECT_EQ(_DorvGenericTestMsiInterrupts(node, kCause, kCauseSet, kMaskClear, kMaskSet, none.data()), ZEL_SUCCESS);
    EXPECT_EQ(CapabilityDwords(node), before);
}

TEST_F(DorvHardwareTest, MsiTestFailuresRestoreConfigurationSpace)
{
    struct Case {
        const char *settings;
        const char *line;
    } cases[] = {
        {"  setting ics-ignores 0x4\n", "The ICR did not respond to the ICS trigger for bit 4"},
        {"  setting msi-data-xor 0x0100\n", "Message Received/Expected BFEF/BEEF"},
    };
    for (const Case &c : cases) {
        _ADAPTER_NODE *node = Port(c.settings);
        // Something of the caller's own in the message registers, to be kept.
        const u32 msi = node->MsiCapabilityOffset / 4;
        ZelWritePciConfig32(node->DeviceLocation, msi + 1, 0xFEE00000);
        ZelWritePciConfig32(node->DeviceLocation, msi + 3, 0x4021);
        const std::vector<u32> before = CapabilityDwords(node);
        const auto causes = Causes({0, 2});
        EXPECT_EQ(_DorvGenericTestMsiInterrupts(node, kCause, kCauseSet, kMaskClear, kMaskSet, causes.data()),
                  0xC86B8002u)
            << c.settings;
        EXPECT_EQ(CapabilityDwords(node), before) << c.settings;
        EXPECT_NE(DebugText().find(c.line), std::string::npos) << DebugText();
        Restart();
    }
}

TEST_F(DorvHardwareTest, ControlWordThatDoesNotStickFailsAfterRestoring)
{
    _ADAPTER_NODE *node = Port();
    const std::vector<u32> before = CapabilityDwords(node);
    const auto causes = Causes({1});
    // Two lost writes are retried through; five fail the test.
    Model().faults().IgnoreConfigWrites(node->MsiCapabilityOffset, 2);
    EXPECT_EQ(_DorvGenericTestMsiInterrupts(node, kCause, kCauseSet, kMaskClear, kMaskSet, causes.data()), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find(" MsgControl word didnt write line 2 attempt 1, trying again"), std::string::npos);
    Model().faults().IgnoreConfigWrites(node->MsiCapabilityOffset, 5);
    EXPECT_EQ(_DorvGenericTestMsiInterrupts(node, kCause, kCauseSet, kMaskClear, kMaskSet, causes.data()), 0xC86B8002u);
    EXPECT_EQ(CapabilityDwords(node), before) << "MSI-X back on as found, MSI untouched";
    const std::string log = DebugText();
    EXPECT_EQ(log.find("Setting ICS", log.find("Setting ICS") + 1), std::string::npos)
        << "the failed switch tested nothing";
}

TEST_F(DorvHardwareTest, MsixTableSetUpThenRestoredIsByteIdentical)
{
    _ADAPTER_NODE *node = Port();
    ASSERT_GE(node->MsiXVectorCount, 3u);
    const u32 words = 4 * node->MsiXVectorCount;
    std::vector<u32> original(words), saved(words), after(words);
    for (u32 i = 0; i < words; i++) {
        ZelWriteMsixMemory32(node->AdapterHandle, i, 0x1000 * i + (i % 4 == 3 ? 1 : 0x40));
        ZelReadMsixMemory32(node->AdapterHandle, i, &original[i]);
    }
    const std::vector<u32> config_before = CapabilityDwords(node);
    u32 msi = 0, msix = 0;
    ASSERT_EQ(_DorvGenericSetMsiTypeInterrupts(node, 0, 1, &msi, &msix), ZEL_SUCCESS);
    ASSERT_EQ(_DorvGenericSetupAndRestoreMsix(node, saved.data(), 1), ZEL_SUCCESS);
    EXPECT_EQ(saved, original);
    for (u32 j = 0; j < node->MsiXVectorCount; j++) {
        u32 entry[4] = {};
        for (u32 w = 0; w < 4; w++)
            ZelReadMsixMemory32(node->AdapterHandle, 4 * j + w, &entry[w]);
        EXPECT_EQ(entry[0], static_cast<u32>(node->MsiXVectors[j].PhysicalAddress)) << j;
        EXPECT_EQ(entry[2], node->MsiXVectors[j].ClearMask) << j;
        EXPECT_EQ(entry[3], 0u) << j;
    }
    ASSERT_EQ(_DorvGenericSetupAndRestoreMsix(node, saved.data(), 0), ZEL_SUCCESS);
    ASSERT_EQ(_DorvGenericSetMsiTypeInterrupts(node, 0, 0, &msi, &msix), ZEL_SUCCESS);
    for (u32 i = 0; i < words; i++)
        ZelReadMsixMemory32(node->AdapterHandle, i, &after[i]);
    EXPECT_EQ(after, original);
    EXPECT_EQ(CapabilityDwords(node), config_before);
}

TEST_F(DorvHardwareTest, FifoPatternTestStuckMisreadAndEmpty)
{
    struct Case {
        const char *settings;
        u32 dwords;
        STATUS_CODE status;
        const char *line; // null: none expected
    } cases[] = {
        {"  setting fifo-stuck-bit 5:0:1\n", 16, 0xC86B8009u, "DWORD 5 ReadValue 0x5a5a5a5b but expected 0x5a5a5a5a. Failing.."},
        {"  setting fifo-misread-once 3\n", 16, ZEL_SUCCESS, "DWORD 3 ReadValue 0x5a5a5a5b but expected 0x5a5a5a5a. Rereading.."},
        {"  setting fifo-stuck-bit 5:0:1\n", 0, ZEL_SUCCESS, nullptr},
    };
    for (const Case &c : cases) {
        _ADAPTER_NODE *node = Port(c.settings);
        ZelWriteFifo32(node->AdapterHandle, 0, 0x600DF00D);
        EXPECT_EQ(_DorvFifoPatternTest(node, c.dwords, nullptr), c.status) << c.settings;
        const std::string log = DebugText();
        size_t patterns = 0;
        for (size_t at = log.find("Running pattern test"); at != std::string::npos;
             at = log.find("Running pattern test", at + 1))
            patterns++;
        EXPECT_EQ(patterns, 5u) << "every pattern runs: " << c.settings;
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
        if (c.dwords == 0) {
            u32 value = 0;
            ZelReadFifo32(node->AdapterHandle, 0, &value);
            EXPECT_EQ(value, 0x600DF00Du) << "no FIFO access for size 0";
        }
        Restart();
    }
}

// The fourth pattern is 0, the value a FIFO read answers when it fails: a
// dword that cannot be read (read and reread alike) fails the pattern, and
// says why, rather than match it. The fault spares dword 0's reads of the
// three patterns before: four a pattern on this port, its own and the three
// its writes of dwords 1 to 3 make (they write the dword group whole).
TEST_F(DorvHardwareTest, FifoPatternTestFailsOnADwordItCannotRead)
{
    _ADAPTER_NODE *node = Port();
    constexpr u32 kDwordZero = 0x10000; // the FIFO window's first dword
    Model().injected_faults().FailRegisters(0, kDwordZero, kDwordZero, zkt::sim::Faults::Access::Read, 2, 12);
    EXPECT_EQ(_DorvFifoPatternTest(node, 16, nullptr), 0xC86B8009u);
    EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kDwordZero), 0u);
    const std::string log = DebugText();
    EXPECT_EQ(Count(log, "_DorvFifoPatternTest: Cannot read DWORD 0: "), 2u) << log;
    EXPECT_NE(log.find("DWORD 0 ReadValue 0x00000000 but expected 0x00000000. Failing.."), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Running pattern test"), 5u) << "the last pattern still runs";
}

TEST_F(DorvHardwareTest, GenericFifoTestCoversTheWholeBuffer)
{
    _ADAPTER_NODE *node = Port();
    const u32 size = ZelGetFifoSize(node->AdapterHandle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(_DorvGenericTestFifo(node, nullptr), ZEL_SUCCESS);
    u32 last = 0;
    ZelReadFifo32(node->AdapterHandle, size / 4 - 1, &last);
    EXPECT_EQ(last, 0xFFFFFFFFu);
    EXPECT_NE(DebugText().find("Entering generic FIFO test."), std::string::npos);
}

TEST_F(DorvHardwareTest, ChipsetPortEccReadsBackAsBefore)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0, 1));
    const u32 type = ZelGetMacType(node->AdapterHandle);
    ASSERT_TRUE(type == 0x37 || (type >= 0x39 && type <= 0x3C)) << type;
    for (u8 ecc : {0, 1}) {
        ASSERT_EQ(_ZelConfigureEcc(node->AdapterHandle, ecc), ZEL_SUCCESS);
        u32 before = 0, after = 0;
        ZelReadMacRegister32(node->AdapterHandle, kPacketBufferEcc, &before);
        EXPECT_EQ(_DorvFifoPatternTest(node, 8, nullptr), ZEL_SUCCESS);
        ZelReadMacRegister32(node->AdapterHandle, kPacketBufferEcc, &after);
        EXPECT_EQ(after, before) << "ECC " << int(ecc);
        // Also when the test stops early.
        _DORV_EVENT stop = 1;
        EXPECT_EQ(_DorvFifoPatternTest(node, 8, &stop), ZEL_SUCCESS);
        ZelReadMacRegister32(node->AdapterHandle, kPacketBufferEcc, &after);
        EXPECT_EQ(after, before) << "ECC " << int(ecc);
    }
}

STATUS_CODE g_size_word_answer = ZEL_SUCCESS;
u32 g_programming_mode = 0;

TEST_F(DorvHardwareTest, EepromChecksumAndSizeWord)
{
    _ADAPTER_NODE *node = Port();
    STATUS_CODE (*answer)(ADAPTER_HANDLE) = [](ADAPTER_HANDLE) { return g_size_word_answer; };
    zkt::test::FunctionsOf(node)->Slot[ZEL_SLOT_VerifyEepromSizeWord] = reinterpret_cast<ZEL_SLOT_FUNCTION>(answer);
    const std::pair<STATUS_CODE, STATUS_CODE> answers[] = {
        {ZEL_SUCCESS, ZEL_SUCCESS}, {ZEL_NOT_IMPLEMENTED, ZEL_SUCCESS}, {ZEL_EEPROM_SIZE_BAD, 0x486B7019u}};
    for (const auto &[answer, status] : answers) {
        g_size_word_answer = answer;
        EXPECT_EQ(_DorvGenericTestEeprom(node, 0x3F), status) << std::hex << answer;
    }
    g_size_word_answer = ZEL_SUCCESS;
    Model().eeprom().SetWord(0x3F, static_cast<u16>(Model().eeprom().Word(0x3F) ^ 0x0101));
    EXPECT_EQ(_DorvGenericTestEeprom(node, 0x3F), 0xC86B8006u);
}

// An EEPROM that cannot be read fails the test with the access status: a
// stored and a computed checksum that were never read prove nothing, and
// two unread words would otherwise match.
TEST_F(DorvHardwareTest, EepromThatCannotBeReadFails)
{
    _ADAPTER_NODE *node = Port();
    ZEL_SET_SLOT(zkt::test::FunctionsOf(node), ReadEeprom16,
                 [](ADAPTER_HANDLE, u32, u16 *) -> STATUS_CODE { return ZEL_EEPROM_READ_FAILED; });
    ZEL_SET_SLOT(zkt::test::FunctionsOf(node), CalculateEepromChecksum,
                 [](ADAPTER_HANDLE, u16 *) -> STATUS_CODE { return ZEL_EEPROM_READ_FAILED; });
    EXPECT_EQ(_DorvGenericTestEeprom(node, 0x3F), ZEL_EEPROM_READ_FAILED);
}

TEST_F(DorvHardwareTest, FlashSecurityByProgrammingMode)
{
    _ADAPTER_NODE *node = Port();
    ZEL_SET_SLOT(zkt::test::FunctionsOf(node), GetFlashProgrammingMode, [](ADAPTER_HANDLE) { return g_programming_mode; });
    const std::pair<u32, STATUS_CODE> modes[] = {
        {0, ZEL_SUCCESS}, {1, 0xC86B8029u}, {2, 0xC86B8029u}, {3, 0xC86B8014u}, {7, 0xC86B8029u}};
    for (const auto &[mode, status] : modes) {
        g_programming_mode = mode;
        EXPECT_EQ(_DorvGenericTestFlashSecurity(node), status) << mode;
    }
}

TEST(DorvRandomTable, ShuffleKeepsTheBytes)
{
    _ADAPTER_NODE node = {};
    _DorvShuffleRandomTable(&node, 1);
    std::vector<u8> sorted(node.RandomTable, node.RandomTable + 256);
    std::sort(sorted.begin(), sorted.end());
    for (u32 i = 0; i < 256; i++)
        ASSERT_EQ(sorted[i], i);
    // Not a permutation: the shuffle keeps the multiset as it is.
    for (u32 i = 0; i < 256; i++)
        node.RandomTable[i] = static_cast<u8>(i % 7);
    std::vector<u8> before(node.RandomTable, node.RandomTable + 256);
    _DorvShuffleRandomTable(&node, 0);
    std::vector<u8> after(node.RandomTable, node.RandomTable + 256);
    EXPECT_NE(after, before);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

} // namespace
