// The 10-gigabit family's FIFO test on the simulated functions: the whole
// test through the dispatcher, a shorted FIFO bit found by the memory-shorts
// walk, the walk over a one-dword FIFO, and the ECC step with its
// error-injection registers.
#include <gtest/gtest.h>

#include <string>

#include "dorv_register_tests.h"
#include "dulme_port_support.h"

namespace {

using zkt::test::DulmePort;

class DulmeMemoryTest : public zkt::test::DulmePortFixture {
protected:
    // Shrinks the FIFOs the module reports (bytes), so a test walks few dwords.
    static void SetFifoSizes(_ADAPTER_NODE *node, u32 rx, u32 tx)
    {
        DULME_PRIVATE *block = zel::dulme::PrivateOf(_ZelHandleToStructurePtr(node->AdapterHandle));
        block->RxFifoSize = rx;
        block->TxFifoSize = tx;
    }
};

TEST_F(DulmeMemoryTest, FifoTestPassesWhereListed)
{
    Start();
    for (const DulmePort &port : zkt::test::kDulmePorts) {
        if (port.mac == 0x30001)
            continue; // ZV58 does not list the FIFO test
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = Open(port.device);
        EXPECT_EQ(node->TestTable.TestFifo, _DorvDulmeTestFifo);
        if (port.mac == 0x30004) {
            // Once through the dispatcher over the whole FIFO (the entry
            // resets the adapter, which gives the module its full sizes).
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 2, nullptr, nullptr, nullptr), ZEL_SUCCESS);
            continue;
        }
        // Both FIFOs, each cut to a few rows so the walk stays short.
        SetFifoSizes(node, 256, 256);
        EXPECT_EQ(node->TestTable.TestFifo(node, nullptr), ZEL_SUCCESS);
    }
}

TEST_F(DulmeMemoryTest, ShortedBitFailsTheWalkAtItsDword)
{
    const struct {
        u8 device;
        u32 dword, bits;
    } rows[] = {{0, 37, 0x3}, {1, 0, 0x30}, {2, 63, 0x80000001}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.device);
        char line[64];
        snprintf(line, sizeof(line), "  setting fifo-shorted-bits %u:0x%x\n", row.dword, row.bits);
        Start(row.device, line);
        _ADAPTER_NODE *node = Open(row.device);
        SetFifoSizes(node, 1024, 0);
        ZelEnableDebugPrint(0x900000);
        EXPECT_EQ(_DorvDulmeTestMemoryShorts(node, nullptr), DORV_FIFO_TEST_FAILED);
        char message[80];
        snprintf(message, sizeof(message), "from DWORD offset %u in FIFO", row.dword);
        EXPECT_NE(DebugText().find(message), std::string::npos) << DebugText();
        // The whole FIFO test fails too (its pattern step already sees it).
        EXPECT_EQ(_DorvDulmeTestFifo(node, nullptr), DORV_FIFO_TEST_FAILED);
        TearDown();
    }
}

TEST_F(DulmeMemoryTest, OneDwordFifoGetsEightPatterns)
{
    const std::string path = scratch_.file("writes.log");
    Start(0, "  setting register-write-log " + path + "\n");
    _ADAPTER_NODE *node = Open(0);
    SetFifoSizes(node, 4, 0);
    EXPECT_EQ(_DorvDulmeTestMemoryShorts(node, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(WritesTo(Slurp(path), 0x3610),
              "00000001 00000010 00000100 00001000 00010000 00100000 01000000 10000000 ");
}

TEST_F(DulmeMemoryTest, EccStep)
{
    const std::string path = scratch_.file("writes.log");
    // ZV58: a reset and nothing else.
    Start(2, "  setting register-write-log " + path + "\n");
    _ADAPTER_NODE *zv58 = Open(2);
    SetFifoSizes(zv58, 64, 0);
    const u32 resets = Model(2).device_resets();
    EXPECT_EQ(_DorvDulmeTestEcc(zv58, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Model(2).device_resets(), resets + 1);
    EXPECT_EQ(WritesTo(Slurp(path), 0x3F70), "");
    TearDown();

    // ZV59: every eighth dword is checked with injection on and off.
    Start(0, "  setting register-write-log " + path + "\n");
    _ADAPTER_NODE *zv59 = Open(0);
    SetFifoSizes(zv59, 64, 0); // 16 dwords: offsets 0 and 8
    EXPECT_EQ(_DorvDulmeTestEcc(zv59, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(WritesTo(Slurp(path), 0x3F70), "00000000 00000001 00000000 00000000 00000001 00000000 00000000 ");
    TearDown();

    // The injection registers keep what they held before the check, also
    // when a dword fails (the check used to leave them at 0, losing a set-up
    // made before it).
    for (const char *lines : {"", "  setting fifo-shorted-bits 8:0x3\n"}) {
        SCOPED_TRACE(lines);
        Start(1, lines);
        _ADAPTER_NODE *wq70 = Open(1);
        SetFifoSizes(wq70, 64, 0);
        Model(1).registers().Poke(0xCF70, 0x5);
        EXPECT_EQ(_DorvDulmeTestEcc(wq70, nullptr), *lines ? DORV_FIFO_TEST_FAILED : ZEL_SUCCESS);
        EXPECT_EQ(Model(1).registers().Peek(0xCF70), 0x5u);
        EXPECT_EQ(Model(1).registers().Peek(0x3F70), 0u);
        TearDown();
    }
}

// A FIFO dword that cannot be read fails the ECC step: with the injection on
// it must read 0, which is also what a failed read answers, so the step used
// to pass on it. The injection registers are restored on this road too.
TEST_F(DulmeMemoryTest, EccStepFailsOnADwordItCannotRead)
{
    Start(0);
    _ADAPTER_NODE *zv59 = Open(0);
    SetFifoSizes(zv59, 64, 0);
    Model(0).registers().Poke(0xCF70, 0x5);
    auto &faults = Model(0).injected_faults();
    faults.FailRegisters(0, 0x3610, 0x3610, zkt::sim::Faults::Access::Read); // dword 0, injection on
    ZelEnableDebugPrint(0x900000);
    EXPECT_EQ(_DorvDulmeTestEcc(zv59, nullptr), DORV_FIFO_TEST_FAILED);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x3610), 0u) << "the fault was not reached";
    EXPECT_NE(DebugText().find("Cannot read DWORD offset 0 in FIFO"), std::string::npos) << DebugText();
    EXPECT_EQ(Model(0).registers().Peek(0xCF70), 0x5u);
    EXPECT_EQ(Model(0).registers().Peek(0x3F70), 0u);
}

} // namespace
