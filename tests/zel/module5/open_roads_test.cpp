// The roads of a 40-gigabit open beside the mapped BAR: registers through
// the PCI-configuration window, the driverless open served by the OS network
// driver (its admin-command pass-through, busy answers, status byte and
// readiness wait), and the alternate-RAM close with the switch read again.
#include <gtest/gtest.h>

#include <algorithm>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_adminq_cmd.h"
#include "zel/adapters/module5/ulvo_base_driver.h"
#include "zel_firmware_calls.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorModel;

// What a driver request the OS refuses answers.
constexpr STATUS_CODE kRefused = ZEL_PCI_IO_DRIVER_CALL_FAILED;

class UlvoOpenRoadsTest : public BrenmoorTest {
protected:
    ADAPTER_STRUCTURE *adapter() { return _ZelHandleToStructurePtr(handle_); }
    ULVO_ADAPTER_INTERFACE *interface() { return _ZelUlvoInterfaceFromHandle(handle_); }
    u32 Count(u16 opcode)
    {
        const std::vector<u16> opcodes = Opcodes();
        return (u32)std::count(opcodes.begin(), opcodes.end(), opcode);
    }
};

TEST_F(UlvoOpenRoadsTest, ConfigurationWindowCarriesTheRegisters)
{
    Build("port 2", kSecondGeneration);
    std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { ASSERT_EQ(Reopen(0x2), ZEL_SUCCESS); });
    EXPECT_NE(text.find("Access to the CSR via PCI Configuration Space I/O is forced\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CSR via PCI I/O: STATUS #00000004\n"), std::string::npos) << text;
    EXPECT_EQ(adapter()->Functions.Slot[ZEL_SLOT_ReadMacRegister32],
              (ZEL_SLOT_FUNCTION)_ZelGenericReadMacRegister32Pci);
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, BrenmoorModel::kPortNum, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(hw_->port, 2u);
    ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x1000, 0xA5A55A5A), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x1000), 0xA5A55A5Au);

    // A window that does not answer fails the open outside driverless mode.
    Build("config-window no", kSecondGeneration);
    text = DebugOutput(ZEL_DEBUG_INIT, [&] { EXPECT_EQ(Reopen(0x2), ZEL_ADAPTER_INIT_FAILED); });
    EXPECT_NE(text.find("CSR via PCI I/O: STATUS RD error"), std::string::npos) << text;
    EXPECT_NE(text.find("PCI CSR access not supported\n"), std::string::npos) << text;
}

// The configuration window asked for together with flag 0x2000 (no
// register access): the null register operations win, so nothing reaches
// the registers through the window either.
TEST_F(UlvoOpenRoadsTest, NoRegisterAccessWinsOverTheConfigurationWindow)
{
    ASSERT_EQ(Reopen(0x2002), ZEL_SUCCESS);
    EXPECT_EQ(adapter()->Functions.Slot[ZEL_SLOT_ReadMacRegister32], (ZEL_SLOT_FUNCTION)_ZelUlvoReadMacRegister32Null);
    EXPECT_EQ(adapter()->Functions.Slot[ZEL_SLOT_WriteMacRegister32],
              (ZEL_SLOT_FUNCTION)_ZelUlvoWriteMacRegister32Null);
    EXPECT_EQ(adapter()->Functions.Slot[ZEL_SLOT_IsPciCsrSupported], (ZEL_SLOT_FUNCTION)_ZelUlvoIsPciCsrSupported);
    model().registers().Poke(0x1000, 0x1234);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x1000, 0xA5A55A5A), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x1000), 0x1234u);
}

TEST_F(UlvoOpenRoadsTest, DriverlessOpenAsksTheFirmwareThroughTheOsDriver)
{
    Build("port 1\nsr-size-code 3\nfirmware-version 7.2", kSecondGeneration);
    pf_queue().ClearLog();
    // The driver answers busy a few times first: each request is repeated.
    driver_nvm().busy_answers = 3;
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    EXPECT_EQ(adapter()->Functions.Slot[ZEL_SLOT_ReadMacRegister32],
              (ZEL_SLOT_FUNCTION)_ZelUlvoReadMacRegister32Null);
    EXPECT_EQ(hw_->fw_maj_ver, 7);
    EXPECT_EQ(hw_->fw_min_ver, 2);
    EXPECT_EQ(hw_->nvm.sr_size, 4096);
    EXPECT_FALSE(hw_->nvm.blank_nvm_mode);
    EXPECT_EQ(hw_->port, 1);
    EXPECT_EQ(hw_->nvm.timeout, 18000u);
    EXPECT_EQ(interface()->aq_running, 0);
    // Version, the three register reads, then both capability lists.
    const std::vector<u16> opcodes = Opcodes();
    const std::vector<u16> expected = {0x0001, 0xFF03, 0xFF03, 0xFF03, 0x000B};
    ASSERT_GE(opcodes.size(), expected.size());
    EXPECT_EQ(std::vector<u16>(opcodes.begin(), opcodes.begin() + 5), expected);
    EXPECT_NE(std::find(opcodes.begin() + 5, opcodes.end(), 0x000A), opcodes.end());
    u32 status = 1;
    ASSERT_EQ(ZelGetFirmwareStatus(handle_, &status), ZEL_SUCCESS);

    // The size read through the firmware keeps size code 7 whole: 65536
    // words, where 16 bits would hold 0 and leave no word reachable.
    Build("sr-size-code 7", kSecondGeneration);
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    EXPECT_EQ(hw_->nvm.sr_size, 65536u);

    // A firmware that refuses the version fails the driverless open.
    firmware().SetReturnCode(0x0001, ULVO_AQ_RC_EIO);
    EXPECT_EQ(Reopen(0x2000), ZEL_ADAPTER_INIT_FAILED);
    // Without a driver to ask there is nothing to open.
    Build("", kSecondGeneration, "");
    EXPECT_EQ(Reopen(0x2000), ZEL_ADAPTER_INIT_FAILED);
}

// Each step of the driverless open that the firmware refuses fails the open
// with 0xC86A2002 and says which step it was: the three registers read
// through the firmware's debug read (the driver holds the BAR), then the
// two capability lists (each asked twice before it counts as refused).
TEST_F(UlvoOpenRoadsTest, DriverlessOpenSaysWhichStepTheFirmwareRefused)
{
    struct Case {
        u16 opcode;
        u32 count, spared;
        const char *said;
    } cases[] = {
        {0xFF03, 1, 0, "Failed to read flash satus in base driver mode with secure boot\n"},
        {0xFF03, 1, 1, "Failed to read shadow RAM size in base driver mode with secure boot\n"},
        {0xFF03, 1, 2, "Failed to read port number in base driver mode with secure boot\n"},
        {0x000B, 2, 0, "Device Capability discovery in base driver mode failed\n"},
        {0x000A, 2, 0, "PF Capability discovery in base driver mode failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        Build("port 1", kSecondGeneration);
        model().injected_faults().AnswerCommand("admin", c.opcode, ULVO_AQ_RC_EIO, c.count, c.spared);
        const std::string text =
            DebugOutput(ZEL_DEBUG_INIT, [&] { EXPECT_EQ(Reopen(0x2000), ZEL_ADAPTER_INIT_FAILED); });
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
}

TEST_F(UlvoOpenRoadsTest, BaseDriverAnswersAndStatus)
{
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    // A command whose answer carries data: the whole answer, or the size it needs.
    ulvo_aq_desc desc = {};
    desc.opcode = ulvo_aqc_opc_list_func_capabilities;
    desc.flags = ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_LB;
    u8 data[1536] = {};
    u16 length = sizeof(data);
    ASSERT_EQ(_ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, data, &length, 0), ZEL_SUCCESS);
    EXPECT_EQ(desc.opcode, ulvo_aqc_opc_list_func_capabilities);
    EXPECT_TRUE(desc.flags & ULVO_AQ_FLAG_DD);
    EXPECT_NE(data[0] | data[1], 0) << "the first capability element came back";
    const u32 answered = 32u + desc.datalen;
    u8 answer[64] = {};
    u32 size = sizeof(answer);
    EXPECT_EQ(_ZelUlvoBaseDriverGetDescriptor(handle_, ulvo_aqc_opc_list_func_capabilities, 1, answer, &size),
              ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, answered);
    size = 16;
    EXPECT_EQ(_ZelUlvoBaseDriverGetDescriptor(handle_, 0, 1, answer, &size), ZEL_INVALID_PARAMETER);
    // An answer of another opcode is not ours.
    size = sizeof(answer);
    EXPECT_EQ(_ZelUlvoBaseDriverGetDescriptor(handle_, 0x0001, 1, answer, &size), 0xC86A0A02u);
    // A command the firmware refuses fails even when it carries no data: a
    // success here would hide the refusal from every caller.
    firmware().SetReturnCode(0x0110, ULVO_AQ_RC_EIO);
    desc = {};
    desc.opcode = 0x0110;
    length = 0;
    EXPECT_EQ(_ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, nullptr, &length, 0), 0xC86A0A02u);
    EXPECT_EQ(desc.retval, ULVO_AQ_RC_EIO);
    length = 4;
    EXPECT_EQ(_ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, nullptr, &length, 0), ZEL_INVALID_PARAMETER);
    // No memory for the descriptor and its data: 0xC86A2013 and nothing sent.
    desc = {};
    desc.opcode = ulvo_aqc_opc_list_func_capabilities;
    length = 100;
    const size_t requests = driver_nvm().log.size();
    {
        zkt::sim::HeapShortage shortage(32 + 100);
        const std::string text = DebugOutput(0x80000, [&] {
            EXPECT_EQ(_ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, data, &length, 0),
                      ZEL_RESOURCE_ALLOCATION_FAILED);
        });
        EXPECT_NE(text.find("Error - Can't allocate memory for AQ descriptor buffer for communication with Base "
                            "Driver.\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(driver_nvm().log.size(), requests);

    struct Case {
        u8 byte;
        STATUS_CODE status;
        STATUS_CODE ready;
    } cases[] = {{0, ZEL_SUCCESS, ZEL_SUCCESS},
                 {1, 0x086A2046u, ZEL_SUCCESS},
                 {2, 0x086A2047u, ZEL_SUCCESS},
                 {3, 0xC86A2045u, 0xC86A0004u},
                 {5, 0xC86A2039u, 0xC86A2039u},
                 {9, 0xC86A2017u, 0xC86A2017u}};
    for (const Case &c : cases) {
        driver_nvm().driver_status = c.byte;
        EXPECT_EQ(_ZelUlvoBaseDriverGetDriverStatus(handle_), c.status) << (int)c.byte;
        const u64 start = clock().Peek();
        EXPECT_EQ(_ZelUlvoBaseDriverWaitForDriverReadiness(handle_, 50, 10000), c.ready) << (int)c.byte;
        if (c.byte == 3) {
            EXPECT_GE(clock().Peek() - start, 50000000ull) << "the wait ran its limit";
        }
    }
    // An interval longer than the limit, or none, does not wait.
    EXPECT_EQ(_ZelUlvoBaseDriverWaitForDriverReadiness(handle_, 1, 2000), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUlvoBaseDriverWaitForDriverReadiness(handle_, 10, 0), ZEL_SUCCESS);
    // A busy driver blocks the pass-through until the readiness wait gives up.
    driver_nvm().driver_status = 3;
    desc = {};
    desc.opcode = 0x0001;
    length = 0;
    EXPECT_EQ(_ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, nullptr, &length, 0), 0xC86A0004u);
    driver_nvm().driver_status = 0;
}

// A pass-through whose request the OS driver refuses, at each of its
// requests: the status read before the command, the command, the status
// read after a waited command, the write-back and the write-back with its
// data. Each gives the driver's failure and its line; none is a success.
TEST_F(UlvoOpenRoadsTest, BaseDriverRequestFailuresReachTheCaller)
{
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u16 opcode;
        u8 wait;
        u32 spared; // driver requests answered before the refused one
        int error;
        STATUS_CODE expected;
        const char *said;
    } cases[] = {
        {"status before", 0x0001, 0, 0, EIO, 0xC86A8002u, "Error - previous operation was not completed.\n"},
        {"command", 0x0001, 0, 1, EIO, kRefused, "Error - Can't execute AQ command via Base Driver.\n"},
        {"status after a waited command", 0x0001, 1, 2, EIO, 0xC86A8002u,
         "Error - previous operation was not completed.\n"},
        {"write-back", 0x0001, 0, 2, EIO, kRefused, "Error - Can't read write-back AQ descriptor via Base Driver.\n"},
        {"write-back data", ulvo_aqc_opc_list_func_capabilities, 0, 3, EIO, kRefused,
         "Error - Can't read write-back AQ descriptor with data via Base Driver.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ulvo_aq_desc desc = {};
        desc.opcode = c.opcode;
        desc.flags = c.opcode == ulvo_aqc_opc_list_func_capabilities ? ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_LB : 0;
        u8 data[1536] = {};
        u16 length = c.opcode == ulvo_aqc_opc_list_func_capabilities ? sizeof(data) : 0;
        driver_nvm().errors = {c.error};
        driver_nvm().errors_spared = c.spared;
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string text = DebugOutput(0x80000, [&] {
            status = _ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, length ? data : nullptr, &length, c.wait);
        });
        EXPECT_EQ(status, c.expected);
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_TRUE(driver_nvm().errors.empty()) << "the refusal was taken";
    }
    // A waited command whose event never comes: the write-back read gives up
    // after its busy answers (20 s) with the busy status.
    driver_nvm().errors.clear();
    ulvo_aq_desc desc = {};
    desc.opcode = 0x0001;
    u16 length = 0;
    const u64 start = clock().Peek();
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string text =
        DebugOutput(0x80000, [&] { status = _ZelUlvoBaseDriverExecuteAqCommand(handle_, &desc, nullptr, &length, 1); });
    EXPECT_EQ(status, ZEL_FLASH_BUSY);
    EXPECT_NE(text.find("Error - Can't read write-back AQ descriptor via Base Driver.\n"), std::string::npos) << text;
    EXPECT_GE(clock().Peek() - start, 19000000000ull);
}

TEST_F(UlvoOpenRoadsTest, SecondAgentOwningAQueue)
{
    // A base driver holds the main queue: the tools-queue open borrows the
    // tools register set and leaves the main ring alone.
    Build("queue-owner main", kSecondGeneration);
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    EXPECT_TRUE(hw_->tools_queue);
    EXPECT_TRUE(pf_queue().log().empty());
    const auto &tools = model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue).log();
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(zkt::sim::DescGet16(tools.front().written, 2), 0x0001);
    EXPECT_EQ(model().registers().Peek(0x80000), BrenmoorModel::kForeignRingBase);
    EXPECT_EQ(model().registers().Peek(0x80240), 0u) << "the tools queue given back";
    // When it holds the tools queue too, the open goes on without a queue.
    Build("queue-owner tools", kSecondGeneration);
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    EXPECT_TRUE(model().queue(zkt::sim::BrenmoorFirmware::kToolsQueue).log().empty());
    EXPECT_EQ(model().registers().Peek(0x80040), BrenmoorModel::kForeignRingBase);
    EXPECT_EQ(model().registers().Peek(0x80240), 0x80000020u) << "the other agent's queue untouched";
}

TEST_F(UlvoOpenRoadsTest, AlternateRamCloseLetsTheSwitchBeReadAgain)
{
    // A device of the alternate-RAM role whose switch read fails once.
    Build("mac-generation 1", 0x4E03);
    firmware().SetReturnCode(0x0200, ULVO_AQ_RC_EIO);
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    EXPECT_EQ(Count(0x0904), 1u);
    EXPECT_EQ(Count(0x0200), 2u);
    EXPECT_EQ(interface()->pf_seid, 16);
    // Failing twice fails the open.
    firmware().SetReturnCode(0x0200, ULVO_AQ_RC_EIO, 2);
    EXPECT_EQ(Reopen(0x80000000), ZEL_ADAPTER_INIT_FAILED);
    // Another device does not try the close.
    Build("mac-generation 1", 0x4E00);
    pf_queue().ClearLog();
    firmware().SetReturnCode(0x0200, ULVO_AQ_RC_EIO);
    EXPECT_EQ(Reopen(0x80000000), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(Count(0x0904), 0u);
    // Flex10 mode 1 with its status bit set: closed before the switch is read,
    // and still set afterwards fails the open.
    Build("mac-generation 1\ncapability dev:0xF1:1:1:1", 0x4E03);
    pf_queue().ClearLog();
    EXPECT_EQ(Reopen(0x80000000), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(Count(0x0904), 1u);
    EXPECT_EQ(Count(0x0200), 0u);
}

} // namespace
} // namespace zkt::test
