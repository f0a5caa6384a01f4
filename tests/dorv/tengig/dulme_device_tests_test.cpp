// The 10-gigabit family's register, EEPROM, shadow-RAM and NVM auto-load
// tests on the simulated functions: script read-backs through the write log,
// a stuck bit, the EEPROM image after the write check, and the failures the
// NVM checks report.
#include <gtest/gtest.h>

#include <string>

#include "dorv_register_tests.h"
#include "dulme_port_support.h"

namespace {

class DulmeDeviceTestsTest : public zkt::test::DulmePortFixture {};

TEST_F(DulmeDeviceTestsTest, ScriptsWriteWhatEachGenerationKeeps)
{
    const std::string path = scratch_.file("writes.log");
    const struct {
        u8 device;
        const char *name;
        u32 offset;
        const char *writes; // what the script wrote there ("" for none)
    } rows[] = {
        // ZV59: the receive base's low word is written with its low bits clear.
        {0, "ZV59", 0x01040, "aaaaaa80 55555580 "},
        {2, "ZV58", 0x01040, "aaaaaaaa 55555555 "},
        {1, "WQ70", 0x11010, "aaaaaaaa 55555555 "},
        // WQ72 runs the WQ70 script without 0x11010.
        {3, "WQ72", 0x11010, ""},
        {3, "WQ72 upper receive bases", 0x0D000, "aaaaaa80 55555580 "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Start(row.device, "  setting register-write-log " + path + "\n");
        _ADAPTER_NODE *node = Open(row.device);
        u32 failing = 0xFFFF;
        EXPECT_EQ(node->TestTable.TestAdapterRegisters(node, &failing, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(WritesTo(Slurp(path), row.offset), row.writes);
        TearDown();
    }
}

TEST_F(DulmeDeviceTestsTest, StuckBitFailsWithItsAddress)
{
    const struct {
        u8 device;
        const char *stuck;
        u32 address;
    } rows[] = {{0, "0x03204:0x00000100", 0x03204}, {2, "0x00200:0x00000002", 0x00200}, {1, "0x0D040:0x80", 0x0D040}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stuck);
        Start(row.device, std::string("  setting stuck-bits ") + row.stuck + "\n");
        _ADAPTER_NODE *node = Open(row.device);
        u32 failing = 0;
        EXPECT_EQ(node->TestTable.TestAdapterRegisters(node, &failing, nullptr), DORV_REGISTER_TEST_FAILED);
        EXPECT_EQ(failing, row.address);
        // Through the dispatcher as test 3 too.
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 3, nullptr, nullptr, nullptr), DORV_REGISTER_TEST_FAILED);
        TearDown();
    }
}

// A script compare whose read fails stops the run as a failed compare, with
// its address and line, even where the value it expects is the 0 a failed
// read leaves: the register has shown nothing. The next compare does not run.
TEST_F(DulmeDeviceTestsTest, ScriptCompareThatCannotReadFails)
{
    constexpr u32 kFirst = 0x0A200, kSecond = 0x0A204; // receive-address entries nobody else uses here
    Start();
    _ADAPTER_NODE *node = Open(0);
    ASSERT_EQ(_DorvAddRegisterScriptNode(node, DORV_SCRIPT_COMPARE, DORV_SPACE_CSR, kFirst, 0, 0xFFFFFFFF, 7),
              ZEL_SUCCESS);
    ASSERT_EQ(_DorvAddRegisterScriptNode(node, DORV_SCRIPT_COMPARE, DORV_SPACE_CSR, kSecond, 0x1234, 0xFFFF, 8),
              ZEL_SUCCESS);
    ZelWriteMacRegister32(node->AdapterHandle, kFirst, 0);
    Model(0).injected_faults().FailRegisters(0, kFirst, kFirst, zkt::sim::Faults::Access::Read);
    ZelEnableDebugPrint(0x900000);
    u32 address = 0, value = 0xFFFF, line = 0;
    EXPECT_EQ(_DorvTestRegistersFromScriptStructure(node, &address, &value, &line), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(address, kFirst);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(line, 7u);
    EXPECT_NE(DebugText().find("Line 7: Cannot read CSR register 0xa200"), std::string::npos) << DebugText();
    EXPECT_EQ(DebugText().find("Line 8:"), std::string::npos);
    _DorvFreeRegisterScriptStructure(node);
}

TEST_F(DulmeDeviceTestsTest, EepromTestLeavesTheImageAsItWas)
{
    Start();
    // WQ70: flash-emulated EEPROM, so the word-48 write check runs.
    _ADAPTER_NODE *node = Open(1);
    ASSERT_EQ(ZelGetEepromInfo(node->AdapterHandle)->eeprom_type, 2u);
    const std::vector<u16> before = Model(1).nvm().eeprom().image();
    ZelEnableDebugPrint(0x110000);
    EXPECT_EQ(_DorvDulmeTestEeprom(node), ZEL_SUCCESS);
    EXPECT_EQ(Model(1).nvm().eeprom().image(), before);
    EXPECT_NE(DebugText().find("Entering _DorvDulmeTestEepromWrite"), std::string::npos);
    // A bad checksum fails; a wrong signature only warns.
    const std::vector<u16> image = before;
    std::vector<u16> broken = image;
    broken[0x10] ^= 1;
    Model(1).nvm().eeprom().SetImage(broken);
    EXPECT_EQ(_DorvDulmeTestEeprom(node), DORV_EEPROM_TEST_FAILED);
    broken = image;
    broken[0] ^= 0xC0; // bits 7:6 now 10
    broken[0x3F] = (u16)(broken[0x3F] - (broken[0] - image[0]));
    Model(1).nvm().eeprom().SetImage(broken);
    EXPECT_EQ(_DorvDulmeTestEeprom(node), DORV_EEPROM_UNCONFIGURED);
    EXPECT_EQ(_DorvDulmeTestEeprom(nullptr), ZEL_INVALID_PARAMETER);
}

// The EEPROM's word 0 answered through a read that fails; the words after
// it as ever.
ZEL_SLOT_FUNCTION g_real_eeprom_read = nullptr;
u32 g_word0_reads = 0;
STATUS_CODE FailWordZero(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    if (offset == 0) {
        g_word0_reads++;
        return ZEL_EEPROM_READ_FAILED;
    }
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u16 *)>(g_real_eeprom_read)(handle, offset, value);
}

// Word 0's bits 7:6 tell a configured EEPROM from an unconfigured one, which
// is only a warning. A word 0 that could not be read was taken as 0 and
// reported as an unconfigured EEPROM: a failed read is no configuration, so
// it fails the test.
TEST_F(DulmeDeviceTestsTest, EepromWordZeroThatCannotBeReadFailsTheTest)
{
    Start();
    _ADAPTER_NODE *node = Open(1);
    ADAPTER_FUNCTION_TABLE *functions = zkt::test::FunctionsOf(node);
    g_real_eeprom_read = functions->Slot[ZEL_SLOT_ReadEeprom16];
    ASSERT_NE(g_real_eeprom_read, nullptr);
    g_word0_reads = 0;
    functions->Slot[ZEL_SLOT_ReadEeprom16] = reinterpret_cast<ZEL_SLOT_FUNCTION>(FailWordZero);
    const STATUS_CODE answer = _DorvDulmeTestEeprom(node);
    functions->Slot[ZEL_SLOT_ReadEeprom16] = g_real_eeprom_read;
    EXPECT_GE(g_word0_reads, 1u);
    EXPECT_EQ(answer, DORV_EEPROM_TEST_FAILED);
    EXPECT_EQ(_DorvDulmeTestEeprom(node), ZEL_SUCCESS);
}

// The write check cannot save word 48 when its read fails: it fails the
// EEPROM test and leaves the word alone, where writing 0xDEAD and then the
// unread value back would leave the boot-agent word zeroed. Every EERD read
// fails, so each word read times out.
TEST_F(DulmeDeviceTestsTest, EepromWriteCheckThatCannotSaveTheWordWritesNothing)
{
    Start();
    _ADAPTER_NODE *node = Open(1);
    const std::vector<u16> before = Model(1).nvm().eeprom().image();
    ZelEnableDebugPrint(0x900000);
    using Faults = zkt::sim::Faults;
    Model(1).injected_faults().FailRegisters(0, 0x10014, 0x10014, Faults::Access::Read, Faults::kEvery);
    EXPECT_EQ(_DorvDulmeTestEepromWrite(node), DORV_EEPROM_TEST_FAILED);
    EXPECT_NE(DebugText().find("Eeprom write test failed. Cannot read word 0x0030"), std::string::npos);
    Model(1).injected_faults().Clear();
    EXPECT_EQ(Model(1).nvm().eeprom().image(), before);
}

// The WQ70's words stay in the shadow RAM until the checksum update commits
// them to the flash, and the read-back answers the shadow: with the commit
// stuck the write check read 0xDEAD and then the saved word back and passed,
// while the flash took neither. The update's failure now fails the check.
TEST_F(DulmeDeviceTestsTest, EepromWriteCheckFailsWhenTheFlashTakesNoCommit)
{
    Start();
    _ADAPTER_NODE *node = Open(1);
    ZelEnableDebugPrint(0x900000);
    Model(1).nvm().SetCommitStuck(true);
    EXPECT_EQ(_DorvDulmeTestEepromWrite(node), DORV_EEPROM_TEST_FAILED);
    EXPECT_NE(DebugText().find("Eeprom write test: the checksum update after writing word 0x0030 failed"),
              std::string::npos)
        << DebugText();
}

TEST_F(DulmeDeviceTestsTest, ShadowRamAndAutoload)
{
    Start();
    _ADAPTER_NODE *wq70 = Open(1);
    EXPECT_EQ(DorvPerformDiagnosticTest(wq70, nullptr, 0, 49, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Model(1).nvm().commits(), 2u);
    Model(1).nvm().SetCommitStuck(true);
    EXPECT_EQ(_DorvWQ70TestShadowRam(wq70), DORV_FLASH_TEST_FAILED);

    _ADAPTER_NODE *emx = Open(zkt::test::kWq72EmXDevice);
    EXPECT_EQ(DorvPerformDiagnosticTest(emx, nullptr, 0, 64, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    const struct {
        u32 offset, value;
    } faults[] = {{0x10148, 0x00008040}, {0x10148, 0}, {0x15F40, 2}};
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.offset);
        Model(zkt::test::kWq72EmXDevice).registers().Poke(fault.offset, fault.value);
        EXPECT_EQ(_DorvWQ72emVerifyNvmAutoload(emx, nullptr), DORV_REGISTER_TEST_FAILED);
        ZelResetAdapter(emx->AdapterHandle); // the auto-load values come back
        EXPECT_EQ(_DorvWQ72emVerifyNvmAutoload(emx, nullptr), ZEL_SUCCESS);
    }
    // Another MAC type: not supported.
    EXPECT_EQ(_DorvWQ72emVerifyNvmAutoload(wq70, nullptr), DORV_TEST_NOT_SUPPORTED);
}

} // namespace
