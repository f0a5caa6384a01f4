// Register scripts on the simulated gigabit port: a script over every kind of
// operation and several spaces, a failing compare that stops the run, the
// grammar's refusals by line, the guarded spaces and files, the two bit
// operations, appending in code, and the grammar compared with a second
// reading of it (a Python script scanning with the C library's sscanf).
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "tests/support/test_paths.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"

extern char **environ;

namespace {

using zkt::test::SimulatedHostFixture;

constexpr u32 kScratchRegister = 0x5408; // a receive-address entry nobody else uses here
constexpr u32 kSecondRegister = 0x540C;

class DorvScriptTest : public SimulatedHostFixture {
protected:
    void SetUp() override
    {
        StartHost(zkt::test::PortsTopology());
        node_ = OpenNode(Location(1, 0, 2), DORV_INIT_EEPROM);
        ZelEnableDebugPrint(0x100000); // the scripts' lines, failures included
    }
    void TearDown() override
    {
        DorvSetScriptAccess(0, 0);
        SimulatedHostFixture::TearDown();
    }
    std::string Script(const std::string &text) { return WriteScratchFile("script.txt", text); }
    u32 Csr(u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node_->AdapterHandle, offset, &value);
        return value;
    }
    u16 Phy(u32 reg)
    {
        u16 value = 0;
        ZelReadPhyRegister16Ex(node_->AdapterHandle, 0, reg, &value);
        return value;
    }
    // The node's script as text: "op,type,address,value,mask,line" a node.
    std::string Operations()
    {
        std::string text;
        char item[96];
        for (auto *op = static_cast<DORV_REGISTER_SCRIPT_NODE *>(node_->RegisterScript); op; op = op->Next) {
            snprintf(item, sizeof(item), "%s%u,%u,0x%x,0x%x,0x%x,%u", text.empty() ? "" : " ", op->Operation,
                     op->MemoryType, op->Address, op->Value, op->Mask, op->LineNumber);
            text += item;
        }
        return text;
    }
    _ADAPTER_NODE *node_ = nullptr;
};

TEST_F(DorvScriptTest, ScriptOverTheSpacesPassesWithItsLogLines)
{
    ZelWritePhyRegister16Ex(node_->AdapterHandle, 0, 4, 0x0DE1);
    const u16 phy_before = Phy(4);
    u16 eeprom_word = 0;
    ZelReadEeprom16(node_->AdapterHandle, 2, &eeprom_word);
    const u64 start = Clock().Peek();
    const std::string path = Script("# a comment, then operations\n"
                                    "write csr 0x5408 0x12345678\n"
                                    "compare csr 0x5408 0x12345678\n"
                                    "compare csr 0x5408 0x5678 mask 0xFFFF\n"
                                    "compare csr 0x5408 0x00000000 anyword 0x80000000\n"
                                    "\n"
                                    "delay 500\n"
                                    "read phy 0x4 0\n"
                                    "read eeprom 0x2 0\n"
                                    "read pci 0x0 0\n"
                                    "write phy 0x4 0xABCD mask 0x00FF\n");
    u32 address = 0xAA, value = 0xBB, line = 0xCC;
    ASSERT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), &address, &value, &line), ZEL_SUCCESS);
    EXPECT_EQ(Csr(kScratchRegister), 0x12345678u);
    // The 16-bit write under 0x00FF keeps the high byte.
    EXPECT_EQ(Phy(4), static_cast<u16>((phy_before & 0xFF00) | 0xCD));
    EXPECT_GE(Clock().Peek() - start, 500000u) << "the delay waits 500 microseconds";
    EXPECT_EQ(address, 0xAAu) << "outputs are only written on a failed compare";

    const std::string log = DebugText();
    char expect[160];
    for (const char *text : {"Adding Line   2) 3, 1, 0x5408, 0x12345678, Mask 0xffffffff",
                             "Line 2: Wrote CSR offset 0x5408 = 0x12345678",
                             "Line 3: Comparing value 0x12345678 against 0x12345678 from CSR register 0x5408...",
                             "Line 4: Comparing value 0x12345678 against 0x5678 from CSR register 0x5408...",
                             "Line 7: Delay 500 microseconds"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    snprintf(expect, sizeof(expect), "Line 9: Read 0x%x from EEPROM register 0x2", eeprom_word);
    EXPECT_NE(log.find(expect), std::string::npos) << expect;
    snprintf(expect, sizeof(expect), "Line 11: Wrote PHY offset 0x4 = 0x%x", (phy_before & 0xFF00) | 0xCD);
    EXPECT_NE(log.find(expect), std::string::npos) << expect;
    EXPECT_NE(log.find("Line 10: Read 0x"), std::string::npos);
    EXPECT_NE(log.find("from PCI register 0x0"), std::string::npos);
}

TEST_F(DorvScriptTest, FailedCompareStopsTheRunWithWhereAndWhat)
{
    const std::string path = Script("write csr 0x5408 0x00000001\n"
                                    "write csr 0x540C 0x0\n"
                                    "compare csr 0x5408 0x2 mask 0x3\n"
                                    "write csr 0x540C 0x77\n");
    u32 address = 0, value = 0, line = 0;
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), &address, &value, &line), 0xC86B8001u);
    EXPECT_EQ(address, kScratchRegister);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(line, 3u);
    EXPECT_EQ(Csr(kSecondRegister), 0u) << "the line after the failed compare did not run";
    EXPECT_NE(DebugText().find("Line 3: Compare failed! Read 0x1. Expected 0x2"), std::string::npos);
    EXPECT_NE(DebugText().find("Bit 0 mismatch error"), std::string::npos);
}

// A compare whose register cannot be read fails, even where the value the
// failed read leaves (0) is the one expected.
TEST_F(DorvScriptTest, ACompareWhoseReadFailsFails)
{
    const std::string path = Script("write csr 0x5408 0x0\n"
                                    "compare csr 0x5408 0x0\n");
    u32 address = 0, value = 0, line = 0;
    ASSERT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), &address, &value, &line), ZEL_SUCCESS);
    zkt::sim::Current()->Function("01:00.2")->model()->injected_faults().FailRegisters(
        0, kScratchRegister, kScratchRegister, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), &address, &value, &line), 0xC86B8001u);
    EXPECT_EQ(address, kScratchRegister);
    EXPECT_EQ(line, 2u);
    EXPECT_NE(DebugText().find("Line 2: Cannot read CSR register 0x5408"), std::string::npos) << DebugText();
}

// A masked write keeps the bits outside its mask as it read them; when the
// read fails it writes nothing and the run fails there, instead of clearing
// those bits and passing on the compare of the masked ones.
TEST_F(DorvScriptTest, AMaskedWriteWhoseReadFailsFailsAndWritesNothing)
{
    const std::string path = Script("write csr 0x5408 0x00001234\n"
                                    "write csr 0x5408 0x80000000 mask 0x80000000\n"
                                    "compare csr 0x5408 0x80000000 mask 0x80000000\n");
    u32 address = 0, value = 0, line = 0;
    ASSERT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), &address, &value, &line), ZEL_SUCCESS);
    ASSERT_EQ(Csr(kScratchRegister), 0x80001234u);
    // Only the masked write's read fails; the compare after it would read.
    zkt::sim::Current()->Function("01:00.2")->model()->injected_faults().FailRegisters(
        0, kScratchRegister, kScratchRegister, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), &address, &value, &line), 0xC86B8001u);
    EXPECT_EQ(address, kScratchRegister);
    EXPECT_EQ(line, 2u);
    EXPECT_EQ(Csr(kScratchRegister), 0x1234u) << "the masked write wrote nothing over the bits it could not read";
    EXPECT_NE(DebugText().find("Line 2: Cannot read CSR register 0x5408"), std::string::npos) << DebugText();
}

TEST_F(DorvScriptTest, RefusedScriptsRunNothingAndNameTheLine)
{
    const std::string long_comment = "#" + std::string(260, 'x') + "write csr 0x540C 0x77\n";
    struct Case {
        std::string text;
        u32 line;
    } cases[] = {
        {"read csr 0x5408 0\nWrite csr 0x540C 0x77\n", 2},          // a capital letter
        {"write csr 0x540C 0x77\nwrite mem 0x540C 0x77\n", 2},      // unknown memory word
        {"delay\n", 1},                                             // one field
        {"write csr 0x540C 0x77\ndelay 500 600\n", 2},              // three fields
        {"write csr 0x540C 0x77 mask\n", 1},                        // five fields
        {"# ok\n\t\n", 2},                                          // a tab-only line
        {"\twrite csr 0x540C\n", 1},                                // a tab is not a skip
        {"write csr 0x540C 0x77\n" + long_comment, 2},              // a long comment is refused whole
        {"read csr 0x20000 0\n", 1},                                // past the register window
        {"read pci 0x400 0\n", 1},                                  // past configuration space
        {"write eeprom 0x10 0x1234\n", 1},                          // not enabled by the caller
        {"write pci 0x1 0x0\n", 1},
        {"delay 5x\n", 1},                                          // not a count
    };
    for (const Case &c : cases) {
        WriteScratchFile("bad.txt", c.text);
        u32 line = 0;
        EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, scratch_.file("bad.txt").c_str(), nullptr, nullptr, &line),
                  0xC86B8016u)
            << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(Csr(kSecondRegister), 0x77u) << "nothing ran: " << c.text;
    }
    // The lines before a bad one stay parsed; the run did not take them.
    EXPECT_NE(DebugText().find("Unknown command 'Write' at line 2"), std::string::npos);
    EXPECT_NE(DebugText().find("Unknown memory type 'mem' at line 2"), std::string::npos);
    EXPECT_NE(DebugText().find("General syntax error at line 2: '\t'"), std::string::npos);
}

TEST_F(DorvScriptTest, FilesThatCannotBeReadAndNullArguments)
{
    u32 line = 7;
    const std::string missing = scratch_.file("missing.txt");
    EXPECT_EQ(DorvParseScriptFile(node_, missing.c_str(), &line), 0xC86B8016u);
    EXPECT_NE(DebugText().find("Cannot open script file '" + missing + "'"), std::string::npos);
    EXPECT_EQ(DorvParseScriptFile(node_, scratch_.path().c_str(), &line), 0xC86B8016u) << "a folder";
    const std::string fifo = scratch_.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(DorvParseScriptFile(node_, fifo.c_str(), &line), 0xC86B8016u) << "a pipe is not opened";
    EXPECT_EQ(DorvParseScriptFile(nullptr, missing.c_str(), &line), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvParseScriptFile(node_, nullptr, &line), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvTestRegistersFromScriptStructure(nullptr, nullptr, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    // An empty file is an empty script, and an empty script passes.
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, Script("").c_str(), nullptr, nullptr, &line), ZEL_SUCCESS);
    EXPECT_EQ(node_->RegisterScript, nullptr);
}

TEST_F(DorvScriptTest, PersistentSpacesTakeWritesOnlyWhenEnabled)
{
    const std::string path = Script("write eeprom 0x30 0x1234\ncompare eeprom 0x30 0x1234\n");
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), nullptr, nullptr, nullptr), 0xC86B8016u);
    DorvSetScriptAccess(1, 0);
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node_, path.c_str(), nullptr, nullptr, nullptr), ZEL_SUCCESS);
    u16 word = 0;
    ZelReadEeprom16(node_->AdapterHandle, 0x30, &word);
    EXPECT_EQ(word, 0x1234);
}

TEST_F(DorvScriptTest, ScriptsBuiltInCodeKeepTheirOrderAndFreeToEmpty)
{
    ASSERT_EQ(_DorvAddRegisterScriptNode(node_, DORV_SCRIPT_WRITE, DORV_SPACE_CSR, kSecondRegister, 0x55, 0xFFFFFFFF, 0),
              ZEL_SUCCESS);
    ASSERT_EQ(_DorvAddRegisterScriptNode(node_, DORV_SCRIPT_COMPARE, DORV_SPACE_CSR, kSecondRegister, 0x55, 0xFFFFFFFF,
                                         0),
              ZEL_SUCCESS);
    ASSERT_EQ(_DorvAddRegisterScriptNode(node_, DORV_SCRIPT_READ, DORV_SPACE_MSIX, 0, 0, 0xFFFFFFFF, 0), ZEL_SUCCESS);
    ASSERT_EQ(_DorvAddRegisterScriptNode(node_, 9, DORV_SPACE_CSR, 0, 0, 0xFFFFFFFF, 0), ZEL_SUCCESS);
    EXPECT_EQ(Operations(), "3,1,0x540c,0x55,0xffffffff,0 2,1,0x540c,0x55,0xffffffff,0 1,7,0x0,0x0,0xffffffff,0 "
                            "9,1,0x0,0x0,0xffffffff,0");
    EXPECT_EQ(DorvTestRegistersFromScriptStructure(node_, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find("Read 0x0 from MSIX register 0x0"), std::string::npos);
    EXPECT_NE(DebugText().find("Line 0: Unknown operation 9"), std::string::npos);
    EXPECT_EQ(_DorvFreeRegisterScriptStructure(node_), ZEL_SUCCESS);
    EXPECT_EQ(node_->RegisterScript, nullptr);
    // Appending after a free starts a new list.
    _DorvAddRegisterScriptNode(node_, DORV_SCRIPT_DELAY, DORV_SPACE_CSR, 0, 1, 0xFFFFFFFF, 4);
    EXPECT_EQ(Operations(), "4,1,0x0,0x1,0xffffffff,4");
}

// A script built in code is not bounded by the parser. A compare of a
// register outside its space reads nothing; it fails instead of passing on
// the 0 the value was left at.
TEST_F(DorvScriptTest, ACodeBuiltCompareOutsideItsSpaceFails)
{
    ASSERT_EQ(_DorvAddRegisterScriptNode(node_, DORV_SCRIPT_COMPARE, DORV_SPACE_CSR, 0x30000, 0, 0xFFFFFFFF, 5),
              ZEL_SUCCESS);
    u32 address = 0, value = 7, line = 0;
    EXPECT_EQ(DorvTestRegistersFromScriptStructure(node_, &address, &value, &line), 0xC86B8001u);
    EXPECT_EQ(address, 0x30000u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(line, 5u);
    EXPECT_NE(DebugText().find("Line 5: CSR register 0x30000 is outside the space; not read"), std::string::npos)
        << DebugText();
    EXPECT_EQ(DebugText().find("PASS"), std::string::npos);
}

TEST(DorvScriptBits, SetAndCompareUnderAMask)
{
    struct Set {
        u32 current, value, mask, width, result;
    } sets[] = {
        {0xABCD, 0x1234, 0x00FF, 16, 0xAB34},
        {0xFFFFFFFF, 0, 0x80000000, 32, 0x7FFFFFFF},
        {0x12345678, 0xFFFFFFFF, 0xFFFFFFFF, 8, 0xFF}, // bits from the width up are 0
        {0x00, 0xFF, 0x0F, 8, 0x0F},
    };
    for (const Set &s : sets)
        EXPECT_EQ(_DorvSetBitsWithMask(s.current, s.value, s.mask, s.width), s.result) << std::hex << s.current;
    struct Compare {
        u32 read, expected, mask, width;
        u8 equal;
    } compares[] = {
        {0x80001234, 0x80000000, 0x80000000, 32, 1},
        {0x00001234, 0x80000000, 0x80000000, 32, 0},
        {0x1FF, 0x0FF, 0x1FF, 8, 1}, // bit 8 lies past the width
        {0xAB, 0xAC, 0xF0, 8, 1},
        {0xAB, 0xAC, 0x0F, 8, 0},
    };
    for (const Compare &c : compares)
        EXPECT_EQ(_DorvCompareBitsWithMask(c.read, c.expected, c.mask, c.width), c.equal) << std::hex << c.read;
}

// Runs a program with arguments; its exit status, or -1.
int RunProgram(const std::vector<std::string> &words)
{
    std::vector<char *> argv;
    std::vector<std::string> copy = words;
    for (std::string &w : copy)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(DorvScriptTest, GrammarAgreesWithASecondReadingOverACorpus)
{
    u32 eeprom_words = 0, flash_bytes = 0;
    ZelGetEepromSize(node_->AdapterHandle, &eeprom_words);
    if (ZelGetFlashSize(node_->AdapterHandle, &flash_bytes) != ZEL_SUCCESS)
        flash_bytes = 0;
    const u32 fifo_dwords = ZelGetFifoSize(node_->AdapterHandle) / 4;
    const std::string folder = scratch_.file("corpus");
    const std::string reference = std::string(ZKT_SOURCE_DIR) + "/tests/dorv/script_grammar_reference.py";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", reference, folder, "38", "400", std::to_string(fifo_dwords),
                          std::to_string(eeprom_words), std::to_string(flash_bytes)}),
              0);
    std::ifstream expected(folder + "/expected.txt");
    std::string row;
    u32 cases = 0, refused = 0;
    while (std::getline(expected, row)) {
        std::istringstream fields(row);
        std::string name, status_hex, operations, word;
        u32 line = 0;
        fields >> name >> status_hex >> line;
        while (fields >> word)
            operations += (operations.empty() ? "" : " ") + word;
        const u32 status = static_cast<u32>(std::stoul(status_hex, nullptr, 16));
        _DorvFreeRegisterScriptStructure(node_);
        u32 got_line = 0;
        const std::string path = folder + "/" + name + ".txt";
        EXPECT_EQ(DorvParseScriptFile(node_, path.c_str(), &got_line), status) << name;
        if (status != ZEL_SUCCESS) {
            EXPECT_EQ(got_line, line) << name;
        }
        EXPECT_EQ(Operations(), operations) << name;
        cases++;
        refused += status != ZEL_SUCCESS;
    }
    EXPECT_EQ(cases, 400u);
    // The corpus has both kinds in number.
    EXPECT_GT(refused, 50u);
    EXPECT_GT(cases - refused, 50u);
}

} // namespace
