// The 10-gigabit family's interrupt tests on the simulated functions: the MSI
// and MSI-X tests through the dispatcher with the MSI-X table and the enable
// bits as they were (decoded by lspci), the causes the MSI test raises, the
// interrupt test of a function without MSI, a lost message, a vector whose
// control word cannot be written, a message control that cannot be read (in
// the switch to MSI-X and for the table's size), a table that cannot be
// saved, a table word that does not go back, a table smaller than the
// node's vectors, and a function without MSI-X.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../agent/adapter/lspci_decode.h"
#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "dulme_port_support.h"
#include "msix_read_failure.h"
#include "zel_generic.h"

namespace {

using zkt::test::DulmePort;

constexpr u32 kGpie = 0x898;
constexpr u32 kEicr = 0x800;

class DulmeInterruptTest : public zkt::test::DulmePortFixture {
protected:
    // The test host with one function's MSI-X capability line replaced.
    void StartWithMsix(u8 device, const std::string &line)
    {
        std::string text = Topology();
        char head[40];
        snprintf(head, sizeof(head), "function 0002:00:%02x.0", device);
        const size_t function = text.find(head);
        const size_t at = text.find("  capability msix ", function);
        text.replace(at, text.find('\n', at) + 1 - at, line);
        StartHost(text);
    }
    static std::vector<u32> Table(u8 device, u32 entries)
    {
        std::vector<u32> words;
        for (u32 i = 0; i < 4 * entries; i++)
            words.push_back((u32)Model(device).Read(MsixTableBar(device), 4ull * i, 4));
        return words;
    }
    std::string Lspci(u8 device, const char *key)
    {
        char address[32];
        snprintf(address, sizeof(address), "0002:00:%02x.0", device);
        return zkt::test::LspciDecode(*zkt::sim::Current()->Function(address), scratch_.file("config.dump"),
                                      scratch_.file("lspci.txt"), key);
    }
    static u32 Register(_ADAPTER_NODE *node, u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node->AdapterHandle, offset, &value);
        return value;
    }
    // The function's table filled with values no programming writes (the
    // vector controls masked), so that a word the test leaves its own shows;
    // answers the number of the node's vectors.
    static u32 FillTable(_ADAPTER_NODE *node)
    {
        DorvSetExtendedInterruptCapabilities(node);
        const u32 entries = node->MsiXVectorCount;
        _DorvFreeInterruptResources(node);
        for (u32 i = 0; i < 4 * entries; i++)
            ZelWriteMsixMemory32(node->AdapterHandle, i, 0x1000 * i + (i % 4 == 3 ? 1 : 0x40));
        return entries;
    }
    // A fresh host with the function opened and its table filled.
    _ADAPTER_NODE *OpenWithFilledTable(u8 device, u32 *entries)
    {
        Start();
        _ADAPTER_NODE *node = Open(device);
        *entries = FillTable(node);
        return node;
    }
    static size_t Count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }
};

TEST_F(DulmeInterruptTest, InterruptIdsPassAndLeaveTheFunctionAsItWas)
{
    Start();
    for (const DulmePort &port : zkt::test::kDulmePorts) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = Open(port.device);
        const std::vector<u32> table = Table(port.device, 16);
        const std::string msix = Lspci(port.device, "MSI-X: ");
        ASSERT_NE(msix.find("Count=64"), std::string::npos) << msix;
        const unsigned messages = Model(port.device).interrupt_causes().messages();
        for (u32 id : {4u, 44u}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_SUCCESS);
            EXPECT_EQ(Table(port.device, 16), table);
            EXPECT_EQ(Lspci(port.device, "MSI-X: "), msix);
            EXPECT_EQ(Register(node, kGpie) & 0xC0000010u, 0u);
        }
        // Every one of the 16 vectors sent its message in each of the two
        // tests (these functions have no MSI, so id 4 runs the MSI-X test
        // too), twice a test on ZV58 (its first pass and its auto-clear pass).
        const unsigned expected = 2 * (port.mac == 0x30001 ? 32 : 16);
        EXPECT_EQ(Model(port.device).interrupt_causes().messages() - messages, expected);
        EXPECT_EQ(node->MsiXVectors, nullptr) << "the node's interrupt buffers are freed";
    }
}

TEST_F(DulmeInterruptTest, MsiTestRaisesTheFamilysCauses)
{
    const struct {
        u8 device;
        size_t passes; // causes 0-19 and 30, and 31 on ZV58
    } rows[] = {{0, 21}, {2, 22}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.device);
        Start(row.device, "  capability msi 1 64\n");
        _ADAPTER_NODE *node = Open(row.device);
        ZelEnableDebugPrint(0x100000);
        const size_t mark = DebugText().size(); // the log goes on across hosts
        const std::string msi = Lspci(row.device, "MSI: ");
        EXPECT_EQ(_DorvDulmeTestAdapterInterrupt(node), ZEL_SUCCESS);
        const std::string log = DebugText().substr(mark);
        EXPECT_EQ(Count(log, "Read ICR:"), row.passes);
        EXPECT_EQ(log.find("MSI test is unsupported."), std::string::npos);
        EXPECT_EQ(Lspci(row.device, "MSI: "), msi) << "MSI is off again";
        EXPECT_EQ(Register(node, kGpie) & (1u << 30), 0u);
        TearDown();
    }
}

// The MSI test sets GPIE's auto-mask bit before its causes and clears it
// after them, each a read, modify and write. A read that failed was taken
// as 0: the write put the bit over a cleared GPIE (the set-up) or cleared
// GPIE whole (the clean-up), and the test passed. A GPIE that cannot be read
// is now not written, and the first failed access is the answer: a set-up
// that failed raises no cause, a clean-up that failed leaves the bit as the
// test set it. The fault spares the set-up's access for the clean-up rows.
TEST_F(DulmeInterruptTest, AGpieThatCannotBeReadOrWrittenIsTheMsiTestsAnswer)
{
    using Faults = zkt::sim::Faults;
    constexpr u32 kBefore = 0x5, kAutoMask = 1u << 30;
    const struct {
        const char *name;
        Faults::Access access;
        u32 spared;
        bool raised; // the causes were raised before the failure
        u32 after;   // GPIE after the test
    } rows[] = {
        {"set-up read", Faults::Access::Read, 0, false, kBefore},
        {"set-up write", Faults::Access::Write, 0, false, kBefore},
        {"clean-up read", Faults::Access::Read, 1, true, kBefore | kAutoMask},
        {"clean-up write", Faults::Access::Write, 1, true, kBefore | kAutoMask},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Start(0, "  capability msi 1 64\n");
        _ADAPTER_NODE *node = Open(0);
        ZelWriteMacRegister32(node->AdapterHandle, kGpie, kBefore);
        const std::string msi = Lspci(0, "MSI: ");
        ZelEnableDebugPrint(0x100000);
        const size_t mark = DebugText().size();
        Model(0).injected_faults().FailRegisters(0, kGpie, kGpie, row.access, 1, row.spared);
        EXPECT_EQ(_DorvDulmeTestAdapterInterrupt(node), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kGpie), 0u);
        const std::string log = DebugText().substr(mark);
        EXPECT_EQ(Count(log, "Read ICR:"), row.raised ? 21u : 0u) << log;
        EXPECT_EQ(Register(node, kGpie), row.after);
        EXPECT_EQ(Lspci(0, "MSI: "), msi) << "MSI is as it was";
        EXPECT_EQ(node->MsiDmaPage, nullptr) << "the node's interrupt buffers are freed";
        TearDown();
    }
}

// A function without MSI (the built-in host's ZV59 and WQ70 have only MSI-X)
// has no MSI message to judge: its interrupt test is the MSI-X test, which
// passes on every vector's message and fails on an interrupt that never
// fires (the model's "lost-interrupts" setting, here the cause of vector 3),
// where it once passed with nothing tested. Without MSI-X either it answers
// "not supported", never a pass.
// An adapter whose reset bit cannot be written is not tested: the interrupt
// and MSI-X tests answer "Adapter not ready", as the tests the library
// resets first do, where they judged an adapter the reset never reached.
TEST_F(DulmeInterruptTest, AnAdapterThatDoesNotResetIsNotReady)
{
    Start(0, "");
    _ADAPTER_NODE *node = Open(0);
    for (u32 id : {4u, 44u}) {
        SCOPED_TRACE(id);
        Model(0).injected_faults().FailRegisters(0, 0x0, 0x0, zkt::sim::Faults::Access::Write,
                                                 zkt::sim::Faults::kEvery);
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), DORV_ADAPTER_NOT_READY);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    }
}

TEST_F(DulmeInterruptTest, WithoutMsiTheInterruptTestJudgesTheMsixVectors)
{
    const struct {
        const char *name;
        u8 device;
        const char *lines;
        STATUS_CODE status;
        unsigned messages;
    } rows[] = {
        {"ZV59", 0, "", ZEL_SUCCESS, 16},
        {"WQ70", 1, "", ZEL_SUCCESS, 16},
        {"ZV59, vector 3 never fires", 0, "  setting lost-interrupts 0x8\n", DORV_INTERRUPT_TEST_FAILED, 3},
        {"WQ70, vector 3 never fires", 1, "  setting lost-interrupts 0x8\n", DORV_INTERRUPT_TEST_FAILED, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Start(row.device, row.lines);
        _ADAPTER_NODE *node = Open(row.device);
        ZelEnableDebugPrint(0x100000);
        const size_t mark = DebugText().size();
        const unsigned messages = Model(row.device).interrupt_causes().messages();
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 4, nullptr, nullptr, nullptr), row.status);
        const std::string log = DebugText().substr(mark);
        EXPECT_NE(log.find("MSI test is unsupported."), std::string::npos);
        EXPECT_NE(log.find("Entering 10 Gigabit MSI-X Interrupt Test"), std::string::npos) << log;
        EXPECT_EQ(Model(row.device).interrupt_causes().messages() - messages, row.messages);
        EXPECT_EQ(Register(node, kGpie) & 0xC0000010u, 0u);
        EXPECT_EQ(node->MsiXVectors, nullptr);
        TearDown();
    }
    // Neither MSI nor MSI-X.
    StartWithMsix(0, "");
    _ADAPTER_NODE *node = Open(0);
    EXPECT_EQ(_DorvDulmeTestAdapterInterrupt(node), ZEL_FEATURE_NOT_SUPPORTED);
}

TEST_F(DulmeInterruptTest, LostMessageFailsTheVector)
{
    Start();
    for (u8 device : {u8{0}, u8{2}}) {
        SCOPED_TRACE(device);
        _ADAPTER_NODE *node = Open(device);
        const std::vector<u32> table = Table(device, 16);
        const std::string msix = Lspci(device, "MSI-X: ");
        Model(device).interrupt_causes().SetLostMessages(1u << 2);
        ZelEnableDebugPrint(0x900000 | 0x100000);
        const size_t mark = DebugText().size();
        EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), DORV_INTERRUPT_TEST_FAILED);
        const std::string log = DebugText().substr(mark);
        EXPECT_NE(log.find("MSI-X Interrupt Test: Failed. Message Received/Expected"), std::string::npos);
        if (device == 2) // ZV58: a failed first pass skips the auto-clear pass
            EXPECT_EQ(log.find("Starting auto-clear test"), std::string::npos);
        else
            EXPECT_NE(log.find("Vectors test 2 out of 16."), std::string::npos);
        EXPECT_EQ(Table(device, 16), table);
        EXPECT_EQ(Lspci(device, "MSI-X: "), msix);
        Model(device).interrupt_causes().SetLostMessages(0);
    }
}

// The auto-clear pass decides on EICR reading back clear: an EICR read that
// fails proves nothing was cleared and fails the test, where a failed read
// taken as 0 passed it. The fault spares the reads before the check: the
// reset's, then on ZV59 (device 0) the one that clears EICR before the
// loop, on ZV58 (device 2) one per vector of its first pass.
TEST_F(DulmeInterruptTest, UnreadableEicrFailsTheAutoClearPass)
{
    Start();
    const struct {
        u8 device;
        u32 spared;
    } rows[] = {{0, 2}, {2, 17}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.device);
        _ADAPTER_NODE *node = Open(row.device);
        const std::vector<u32> table = Table(row.device, 16);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        using Faults = zkt::sim::Faults;
        Model(row.device).injected_faults().FailRegisters(0, kEicr, kEicr, Faults::Access::Read, 1, row.spared);
        EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), DORV_INTERRUPT_TEST_FAILED);
        const std::string log = DebugText().substr(mark);
        EXPECT_NE(log.find("Cannot read EICR (0x00800)"), std::string::npos) << log;
        EXPECT_NE(log.find("Vectors test 16 out of 16."), std::string::npos) << log;
        EXPECT_EQ(log.find("EICR is"), std::string::npos) << log;
        EXPECT_EQ(Model(row.device).injected_faults().RegisterFaultsLeft(0, kEicr), 0u);
        EXPECT_EQ(Table(row.device, 16), table);
    }
}

// The ZV59 variant clears the masks and the pending causes before it raises
// anything, and puts the masks back after: a step of either that did not
// reach the device is the test's answer. A set-up that failed raises
// nothing and leaves the table as found; a clean-up that failed does not
// end a run of good vectors in a pass. The fault spares the accesses before
// the row's: the reset's EICR read; EIMS 0 of the set-up, EIMS with the
// causes, then EIMS 0 of the clean-up; GPIE's read to switch MSI-X on
// before its read to switch it off (a GPIE that could not be read is not
// written back with its other bits cleared).
TEST_F(DulmeInterruptTest, AMaskOrCauseAccessThatFailedIsTheMsixAnswer)
{
    using Faults = zkt::sim::Faults;
    const struct {
        const char *name;
        u32 reg;
        Faults::Access access;
        u32 spared;
        bool raised; // the vectors were raised before the failure
    } rows[] = {
        {"set-up read of the pending causes", kEicr, Faults::Access::Read, 1, false},
        {"set-up write of the mask", 0x880, Faults::Access::Write, 0, false},
        {"clean-up write of the mask", 0x880, Faults::Access::Write, 2, true},
        {"read of GPIE to switch MSI-X on", kGpie, Faults::Access::Read, 0, false},
        {"read of GPIE to switch MSI-X off", kGpie, Faults::Access::Read, 1, true},
    };
    Start();
    _ADAPTER_NODE *node = Open(0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<u32> table = Table(0, 16);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        Model(0).injected_faults().FailRegisters(0, row.reg, row.reg, row.access, 1, row.spared);
        EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), ZEL_OS_IO_FAILURE);
        const std::string log = DebugText().substr(mark);
        EXPECT_EQ(log.find("MSI-X Interrupt Test: OK.") != std::string::npos, row.raised) << log;
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, row.reg), 0u);
        EXPECT_EQ(Table(0, 16), table);
    }
}

// The ZV59 variant masks each vector, raises its cause and unmasks it: the
// message must come as the pending one the unmask sends. A vector-control
// write that fails leaves the vector unmasked, its message comes at once,
// and that once passed the vector. Vector 0's control word is written once
// by the table's set-up first (spared); the row's write is the mask, or the
// unmask after it.
TEST_F(DulmeInterruptTest, AVectorControlThatCannotBeWrittenFailsTheVector)
{
    const struct {
        const char *name;
        u32 spared;
    } rows[] = {{"mask", 1}, {"unmask", 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Start();
        _ADAPTER_NODE *node = Open(0);
        const std::vector<u32> table = Table(0, 16);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        using Faults = zkt::sim::Faults;
        Model(0).injected_faults().FailRegisters(MsixTableBar(0), 12, 12, Faults::Access::Write, 1, row.spared);
        EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), DORV_INTERRUPT_TEST_FAILED);
        const std::string log = DebugText().substr(mark);
        EXPECT_NE(log.find("Vector control DWORD 3 could not be written"), std::string::npos) << log;
        EXPECT_NE(log.find("Vectors test 0 out of 16."), std::string::npos) << log;
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(MsixTableBar(0), 12), 0u);
        EXPECT_EQ(Table(0, 16), table);
        TearDown();
    }
}

// The MSI-X capability's first dword read in the MSI-X test, failing once:
// - the switch to MSI-X saves the control word before it sets the enable
//   bit and puts it back at the end: a word whose read failed was saved as
//   whatever the read left, the end left the function in MSI-X with its
//   vectors masked, and the test passed;
// - the ZV59 variant judges as many vectors as the message control says the
//   table holds: a message control that could not be read was taken as what
//   the failed read left, and the test passed over it.
// The simulated driver reads the dword a byte at a time; the reads before
// the one failed (the node's capabilities, the reset's, the switch's) are
// spared. Either way no vector is raised and the function is left as it was.
TEST_F(DulmeInterruptTest, AnUnreadableMsixControlWordFailsTheTestAndLeavesItAlone)
{
    const struct {
        const char *name;
        u32 spared;
        const char *line;
    } rows[] = {
        {"the switch's saved word", 8, "MsgControl word at 0x"},
        {"the table's size", 16, "Cannot read the MSI-X message control word"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Start();
        _ADAPTER_NODE *node = Open(0);
        DorvSetExtendedInterruptCapabilities(node);
        const u32 capability = node->MsiXCapabilityOffset;
        _DorvFreeInterruptResources(node);
        ASSERT_NE(capability, 0u);
        const std::vector<u32> table = Table(0, 16);
        const std::string msix = Lspci(0, "MSI-X: ");
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        const unsigned messages = Model(0).interrupt_causes().messages();
        using Faults = zkt::sim::Faults;
        Model(0).injected_faults().FailRegisters(Faults::kConfigSpace, capability, capability + 3,
                                                 Faults::Access::Read, 1, row.spared);
        EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), DORV_INTERRUPT_TEST_FAILED);
        const std::string log = DebugText().substr(mark);
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        EXPECT_EQ(Model(0).interrupt_causes().messages(), messages) << "no vector was raised";
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(Faults::kConfigSpace, capability), 0u);
        EXPECT_EQ(Table(0, 16), table);
        EXPECT_EQ(Lspci(0, "MSI-X: "), msix);
        TearDown();
    }
}

// A table word whose save read fails has no value to put back: the restore
// at the end wrote what the failed read left over the word, the test having
// gone on over a table it saved wrong and passed. The table now stays as it was, no vector is raised and
// the test fails with the save's line. The table is filled with values no
// programming writes first, so that a word written back shows.
TEST_F(DulmeInterruptTest, AnMsixTableThatCannotBeSavedIsNeitherRaisedNorWrittenBack)
{
    const struct {
        const char *name;
        u8 device;
        u32 word; // the table word whose save read fails
    } rows[] = {
        {"ZV59, entry 0's address low", 0, 0},
        {"ZV59, entry 2's address high", 0, 9},
        {"ZV58, entry 5's vector control", kZv58Device, 23},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        u32 entries = 0;
        _ADAPTER_NODE *node = OpenWithFilledTable(row.device, &entries);
        ASSERT_GT(entries, 5u);
        const std::vector<u32> table = Table(row.device, entries);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        const unsigned messages = Model(row.device).interrupt_causes().messages();
        {
            const zkt::test::MsixReadFailure failure(node, Model(row.device).injected_faults(),
                                                     MsixTableBar(row.device), row.word);
            EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), DORV_INTERRUPT_TEST_FAILED);
            EXPECT_TRUE(failure.Spent());
        }
        const std::string log = DebugText().substr(mark);
        char line[80];
        snprintf(line, sizeof(line), "Cannot save MSI-X table entry %u DWORD%u", row.word / 4, row.word % 4);
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(Model(row.device).interrupt_causes().messages(), messages) << "no vector was raised";
        EXPECT_EQ(Table(row.device, entries), table);
        TearDown();
    }
}

// The table put back at the end, one of its words failing to go back: the
// table is then left with the word the test programmed, and the test must
// not pass. The ZV58 variant puts its entries back itself, between its
// vector-allocation writes; it dropped the writes' answers and passed over a
// table left the test's. Both variants now fail and still put back every
// other word (the table filled first, FillTable). The fault spares the
// word's earlier writes: the programming's, and on ZV59 the vector
// control's mask and unmask too.
TEST_F(DulmeInterruptTest, AnMsixTableWordThatDoesNotGoBackFailsTheTest)
{
    const struct {
        const char *name;
        u8 device;
        u32 word;   // the table word whose write back fails
        u32 spared; // that word's writes before it
    } rows[] = {
        {"ZV58, entry 0's vector control", kZv58Device, 3, 1},
        {"ZV58, entry 3's address low", kZv58Device, 12, 1},
        {"ZV58, entry 15's data", kZv58Device, 62, 1},
        {"ZV59, entry 0's vector control", 0, 3, 3},
        {"ZV59, entry 3's address low", 0, 12, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        u32 entries = 0;
        _ADAPTER_NODE *node = OpenWithFilledTable(row.device, &entries);
        ASSERT_EQ(entries, 16u);
        std::vector<u32> table = Table(row.device, entries);
        using Faults = zkt::sim::Faults;
        Model(row.device).injected_faults().FailRegisters(MsixTableBar(row.device), 4ull * row.word, 4ull * row.word,
                                                          Faults::Access::Write, 1, row.spared);
        EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), DORV_INTERRUPT_TEST_FAILED);
        EXPECT_EQ(Model(row.device).injected_faults().RegisterFaultsLeft(MsixTableBar(row.device), 4ull * row.word),
                  0u);
        const std::vector<u32> after = Table(row.device, entries);
        EXPECT_NE(after[row.word], table[row.word]) << "the word keeps what the test programmed";
        table[row.word] = after[row.word];
        EXPECT_EQ(after, table) << "every other word is put back";
        TearDown();
    }
}

TEST_F(DulmeInterruptTest, SmallTableLimitsTheVectors)
{
    // The message control reports 4 entries; the node has 16 vectors.
    StartWithMsix(0, "  capability msix 4 3 0x0 3 0x2000\n");
    _ADAPTER_NODE *node = Open(0);
    ZelEnableDebugPrint(0x100000);
    const unsigned messages = Model(0).interrupt_causes().messages();
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 44, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find("4 MSIx vectors enabled by PCI-E 0x72"), std::string::npos);
    EXPECT_EQ(Model(0).interrupt_causes().messages() - messages, 4u);
}

TEST_F(DulmeInterruptTest, NoMsixLeavesGpieAlone)
{
    StartWithMsix(0, "");
    _ADAPTER_NODE *node = Open(0);
    ZelWriteMacRegister32(node->AdapterHandle, kGpie, 0x5);
    EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(node), 0xC86A2026u);
    EXPECT_EQ(Register(node, kGpie), 0x5u);
    EXPECT_EQ(_DorvDulmeTestMsiXInterrupts(nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
