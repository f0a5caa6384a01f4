// The 100-megabit family's device tests on the simulated port: the register
// self-test through the PORT register (its retries and the controllers
// without one), the interrupt test and the propagation check over the
// command and status bytes, the EEPROM and modem checks and the cipher query.
#include "dorv_tests.h"
#include "kzq7x_port_support.h"

#include <memory>

#include "sim/core/heap_shortage.h"
#include "sim/core/operation_faults.h"

namespace zkt::test {
namespace {

using Kzq7xDeviceTest = Kzq7xPortTest;

TEST_F(Kzq7xDeviceTest, RegisterSelfTest)
{
    const struct {
        const char *name;
        u8 revision;
        u32 failures;
        STATUS_CODE status;
        u32 self_tests;
    } kCases[] = {
        {"a pass at once", 0x08, 0, ZEL_SUCCESS, 1},
        // A failed self-test resets the adapter and tries again.
        {"a pass on the last attempt", 0x08, 99, ZEL_SUCCESS, 100},
        {"failing every attempt", 0x08, 100, DORV_REGISTER_TEST_FAILED, 100},
        // Controllers of revision 7 and below have no self-test.
        {"a revision-7 controller", 0x07, 100, ZEL_SUCCESS, 0},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(c.revision, "  setting self-test-fails " + std::to_string(c.failures) + "\n");
        const std::string log = Logged([&] {
            EXPECT_EQ(DorvTestAdapterRegisters(node, nullptr, nullptr), c.status);
        });
        EXPECT_EQ(Model().self_tests(), c.self_tests);
        EXPECT_EQ(Count(log, "_DorvKzq7xTestAdapterRegisters: The RomSignature is 0x5A3C96E1"), c.self_tests);
        // The adapter is left stopped.
        EXPECT_EQ(Record(node).AdapterStarted, 0);
        TearDown();
    }
}

// Without its result buffer or its DMA buffer the register test answers 1
// before any self-test, and gives back the buffer it did get.
TEST_F(Kzq7xDeviceTest, RegisterSelfTestWithoutItsBuffers)
{
    for (const bool heap : {true, false}) {
        SCOPED_TRACE(heap ? "the result buffer" : "the DMA buffer");
        _ADAPTER_NODE *node = OpenPort(0x08);
        const size_t blocks = zkt::sim::Current()->memory.BlockCount();
        {
            std::unique_ptr<zkt::sim::HeapShortage> shortage;
            if (heap)
                shortage = std::make_unique<zkt::sim::HeapShortage>(8); // signature and result
            else
                Model().injected_faults().RefuseAllocations(1, 1); // past the stop's statistics area
            EXPECT_EQ(DorvTestAdapterRegisters(node, nullptr, nullptr), ZEL_INVALID_PARAMETER);
            if (shortage) {
                EXPECT_GE(shortage->refused(), 1u);
            }
        }
        EXPECT_EQ(Model().self_tests(), 0u);
        EXPECT_EQ(zkt::sim::Current()->memory.BlockCount(), blocks);
        TearDown();
    }
}

TEST_F(Kzq7xDeviceTest, InterruptTestAndPropagation)
{
    const struct {
        const char *delivery;
        STATUS_CODE status;
        const char *line;
    } kCases[] = {
        {"delivered", ZEL_SUCCESS, "Interrupt has been registered by the adapter\n"},
        {"withheld", DORV_INTERRUPT_TEST_FAILED, "Interrupt has not been registered by the adapter\n"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.delivery);
        _ADAPTER_NODE *node = OpenPort(0x08, std::string("  setting software-interrupt ") + c.delivery + "\n");
        const std::string log = Logged([&] { EXPECT_EQ(DorvTestAdapterInterrupt(node), c.status); });
        EXPECT_TRUE(Has(log, c.line)) << log;
        // Interrupts are masked again and the adapter stopped.
        EXPECT_EQ(Model().csr(KZQ7X_CSR_INTERRUPT_MASK) & 0x01, 0x01);
        EXPECT_EQ(Record(node).AdapterStarted, 0);
        // The propagation check raises the software interrupt unmasked.
        const bool delivered = c.status == ZEL_SUCCESS;
        const std::string propagation =
            Logged([&] { EXPECT_EQ(_DorvKzq7xTestInterruptPropagation(node), delivered ? 1 : 0); });
        EXPECT_TRUE(Has(propagation, delivered ? "Interrupt has been propagated to the system\n"
                                               : "Interrupt has not been propagated to the system\n"));
        EXPECT_EQ(Model().csr(KZQ7X_CSR_INTERRUPT_MASK) & 0x01, 0x01);
        TearDown();
    }
}

TEST_F(Kzq7xDeviceTest, EepromChecksumAtTheLastWord)
{
    const struct {
        const char *name;
        const char *settings;
        STATUS_CODE status;
    } kCases[] = {
        {"64 words", "", ZEL_SUCCESS},
        {"256 words", "  setting eeprom-words 256\n", ZEL_SUCCESS},
        {"a bad checksum", "  setting eeprom-word 63:0x1234\n", DORV_EEPROM_TEST_FAILED},
        // Word 63 is an ordinary word of the larger part: its checksum is word 255.
        {"256 words with word 63 set", "  setting eeprom-words 256\n  setting eeprom-word 63:0x1234\n", ZEL_SUCCESS},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(0x08, c.settings);
        EXPECT_EQ(DorvTestEeprom(node), c.status);
        TearDown();
    }
}

TEST_F(Kzq7xDeviceTest, ModemAndCipherQuery)
{
    const struct {
        const char *settings;
        STATUS_CODE modem;
        u32 des, triple_des;
    } kCases[] = {
        {"  setting eeprom-word 10:0x0001\n  setting security des\n", ZEL_SUCCESS, 1, 0},
        {"  setting eeprom-word 10:0x0000\n  setting security 3des\n", KZQ7X_D_NO_MODEM, 0, 1},
        {"  setting eeprom-word 10:0xFFFE\n", KZQ7X_D_NO_MODEM, 0, 0},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.settings);
        _ADAPTER_NODE *node = OpenPort(0x08, c.settings);
        EXPECT_EQ(node->TestTable.TestForModem(node), c.modem);
        EXPECT_EQ(node->TestTable.IsDesSupported(node, 1, 0, 0, 0, 0), c.des);
        EXPECT_EQ(node->TestTable.IsDesSupported(node, 3, 0, 0, 0, 0), c.triple_des);
        EXPECT_EQ(node->TestTable.IsDesSupported(node, 2, 0, 0, 0, 0), 0u);
        TearDown();
    }
}

// The modem check on a port that has one, with each register access of its
// EEPROM word read failing in turn: a word that could not be read is no
// answer about a modem, so the check answers the read's failure, never
// "Adapter has no modem" (which would tell the caller the card lacks one).
TEST_F(Kzq7xDeviceTest, AModemWordThatCannotBeReadIsNoAnswerAboutAModem)
{
    using zkt::sim::OperationFaults;
    _ADAPTER_NODE *node = OpenPort(0x08, "  setting eeprom-word 10:0x0001\n");
    OperationFaults::Count();
    ASSERT_EQ(node->TestTable.TestForModem(node), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 operations = OperationFaults::CountedOfAll();
    ASSERT_GT(operations, 0u);
    for (u64 nth = 1; nth <= operations; nth++) {
        SCOPED_TRACE("operation " + std::to_string(nth));
        OperationFaults::FailNthOfAny(nth);
        const STATUS_CODE status = node->TestTable.TestForModem(node);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed);
        EXPECT_NE(status, KZQ7X_D_NO_MODEM);
        EXPECT_NE(status, ZEL_SUCCESS);
    }
    EXPECT_EQ(node->TestTable.TestForModem(node), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
