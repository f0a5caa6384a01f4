// Firmware state and the adapter lifecycle of a 40-gigabit function: the
// version text and status, the API check, recovery mode, the wait for a
// firmware reset, the overheating query, start and stop, and resets at each
// depth.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel_firmware_calls.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorModel;
constexpr u32 kRecoveryRegister = 0x83048;

class UlvoFirmwareStateTest : public BrenmoorTest {
protected:
    ULVO_ADAPTER_INTERFACE *interface() { return _ZelUlvoInterfaceFromHandle(handle_); }
    int Count(u16 opcode)
    {
        int count = 0;
        for (u16 seen : Opcodes())
            count += seen == opcode;
        return count;
    }
};

TEST_F(UlvoFirmwareStateTest, VersionTextAndStatus)
{
    u32 status = 7;
    ASSERT_EQ(ZelGetFirmwareStatus(handle_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 1u) << "flags 0: no admin queue";
    Build("firmware-version 6.2\napi-version 1.10", kSecondGeneration);
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFirmwareStatus(handle_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 0u);
    char text[64];
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "FW:6.2 API:1.10 ");
    model().registers().Poke(0x78E8C, 1);
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "FW:6.2 API:1.10 DBG");
    firmware().SetReturnCode(ulvo_aqc_opc_get_version, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), 0xC86A0A02u);
    EXPECT_STREQ(text, "");
}

// The version text was once made of a debug-mode register that could not
// be read, and answered as done while the tools queue it was carried under
// could not be given back (left armed for nobody). Each is the answer now.
TEST_F(UlvoFirmwareStateTest, VersionTextOfAFailedRegisterAccessIsTheFailure)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    char text[64] = "unchanged";
    model().injected_faults().FailRegisters(0, 0x78E8C, 0x78E8F, Access::Read);
    EXPECT_NE(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "");
    model().injected_faults().FailRegisters(0, hw_->asq.head, hw_->asq.head + 3, Access::Write, 1, 1);
    EXPECT_NE(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    model().injected_faults().Clear();
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

// The firmware gives no overheating report: the query never says a port is
// cool (or hot) when nothing was measured, with or without the admin queue.
TEST_F(UlvoFirmwareStateTest, OverheatingQueryFindsTheResourceUnavailable)
{
    for (INIT_FLAGS flags : {0u, 0x80000000u}) {
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
        u8 overheated = 7;
        EXPECT_EQ(ZelCheckOverheating(handle_, &overheated), ZEL_RESOURCE_UNAVAILABLE) << flags;
        EXPECT_EQ(overheated, 7) << "nothing measured, nothing written";
    }
}

TEST_F(UlvoFirmwareStateTest, ApiCheckTableAndPrintMaskRestored)
{
    struct Case {
        u16 major, minor;
        STATUS_CODE expected;
    } cases[] = {{1, 10, ZEL_SUCCESS}, {1, 4, ZEL_SUCCESS},   {1, 11, 0x886A1029u}, {2, 0, 0x886A1027u},
                 {0, 9, 0x886A1028u},  {1, 3, 0x886A1030u}, {1, 0, 0x886A1030u}};
    ZelEnableDebugPrint(ZEL_DEBUG_FLASH);
    for (const Case &c : cases) {
        hw_->api_maj_ver = c.major;
        hw_->api_min_ver = c.minor;
        EXPECT_EQ(_ZelUlvoCheckFwApiSupport(handle_), c.expected) << c.major << "." << c.minor;
        EXPECT_EQ(ZelGetCurrentDebugPrintMask(), (u32)ZEL_DEBUG_FLASH);
    }
    ZelEnableDebugPrint(0);
    hw_->api_maj_ver = 1;
    hw_->api_min_ver = 11;
    const std::string shown = DebugOutput(0, [&] { _ZelUlvoCheckFwApiSupport(handle_); });
    EXPECT_NE(shown.find("newer version of the NVM image"), std::string::npos) << shown;
}

TEST_F(UlvoFirmwareStateTest, RecoveryModeFromTheStateByteOnBothPaths)
{
    struct Case {
        u32 state, mode;
    } cases[] = {{0, 0}, {11, 1}, {48, 1}, {12, 2}, {49, 2}, {50, 3}, {51, 4}, {13, 0}};
    // A base driver holding the register BAR: read through the firmware's
    // debug command, which needs the admin queue; then the direct read.
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    ASSERT_EQ(adapter->MemoryBarExclusive, 1);
    for (u8 exclusive : {1, 0}) {
        adapter->MemoryBarExclusive = exclusive;
        for (const Case &c : cases) {
            model().registers().Poke(kRecoveryRegister, c.state << 16 | 0xFF);
            u32 mode = 99;
            ASSERT_EQ(ZelGetFirmwareRecoveryMode(handle_, &mode), ZEL_SUCCESS) << (int)exclusive;
            EXPECT_EQ(mode, c.mode) << c.state << " " << (int)exclusive;
            EXPECT_EQ(_ZelUlvoIsRecoveryMode(handle_), c.mode != 0);
        }
    }
    // A direct read the OS layer cannot make is the call's failure, not
    // a state byte of 0 (no recovery).
    model().injected_faults().FailRegisters(0, kRecoveryRegister, kRecoveryRegister, zkt::sim::Faults::Access::Read);
    u32 unread = 99;
    EXPECT_EQ(ZelGetFirmwareRecoveryMode(handle_, &unread), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(unread, 99u);
    // Driverless, the debug read goes through the OS driver; a refused read fails.
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    model().registers().Poke(kRecoveryRegister, 49u << 16);
    u32 mode = 0;
    EXPECT_EQ(ZelGetFirmwareRecoveryMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 2u);
    firmware().SetReturnCode(0xFF03, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ZelGetFirmwareRecoveryMode(handle_, &mode), 0xC86A0A02u);
}

TEST_F(UlvoFirmwareStateTest, ResetCompletionWaitWithDelayZeroStillPolls)
{
    model().registers().Poke(BrenmoorModel::kRstctl, 0);
    model().StartGlobalReset(250000000ull);
    const u64 start = clock().Peek();
    EXPECT_EQ(_ZelUlvoWaitForResetCompletion(handle_), ZEL_SUCCESS);
    EXPECT_GE(clock().Peek() - start, 250000000ull);
    EXPECT_LT(clock().Peek() - start, 500000000ull);
    // Never ready: the time-out status.
    model().SetUld(0);
    EXPECT_EQ(_ZelUlvoWaitForResetCompletion(handle_), ZEL_TIMEOUT_ERROR);
    // No register access: nothing to wait on.
    model().SetUld(BrenmoorModel::kUldReady);
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUlvoWaitForResetCompletion(handle_), ZEL_TIMEOUT_ERROR);
}

TEST_F(UlvoFirmwareStateTest, StartAndStop)
{
    EXPECT_EQ(interface()->adapter_stopped, 1);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS) << "without bit 31 only the stopped flag goes";
    EXPECT_EQ(interface()->adapter_stopped, 0);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS) << "a second start does nothing";
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(interface()->adapter_stopped, 1);
}

TEST_F(UlvoFirmwareStateTest, StartWithTrafficRunsItsStepsInOrder)
{
    ASSERT_EQ(Reopen(0x81000000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    // A failed promiscuous set-up ends the start while the queue runs.
    firmware().SetReturnCode(0x0254, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A0A02u);
    EXPECT_EQ(interface()->adapter_stopped, 1);
    const std::vector<u16> loopback = {0x0110, 0x0212, 0x0211, 0x0203, 0x0603, 0x0254};
    EXPECT_EQ(Opcodes(), loopback);
    firmware().SetReturnCode(0x0254, 0);
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    pf_queue().ClearLog();
    // Broadcast, unicast and multicast promiscuous modes, then link events.
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const std::vector<u16> promiscuous = {0x0110, 0x0212, 0x0211, 0x0203, 0x0603, 0x0254, 0x0254, 0x0254, 0x0613};
    EXPECT_EQ(Opcodes(), promiscuous);

    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const std::vector<u16> second_generation = {0x0110, 0x0603, 0x0613};
    EXPECT_EQ(Opcodes(), second_generation);
    // The first generation also removes the filter of the port's own address.
    Build("mac-generation 1", kFirstGeneration);
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(interface()->adapter_stopped, 0);
    const std::vector<u16> plain = {0x0110, 0x0603, 0x0613, 0x0200, 0x0212, 0x0107, 0x0251};
    EXPECT_EQ(Opcodes(), plain);
    // The receive queues' interrupt causes form one chain ending in 0x7FF.
    const u32 base = interface()->base_queue;
    const u32 queues = interface()->rx_queue_count;
    ASSERT_GT(queues, 1u);
    EXPECT_EQ(model().registers().Peek(0x3A000), base | 0x40001800u | 1u << 16);
    EXPECT_EQ(model().registers().Peek(0x3A000 + 4 * (queues - 1)), base | 0x40001800u | 0x7FFu << 16);
    EXPECT_EQ(model().registers().Peek(0x347FC + 4 * base), 27u);
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);

    // A failed MAC configuration or link-event mask leaves the adapter
    // stopped, so the start reports the failure instead of success.
    for (u16 opcode : {0x0603, 0x0613}) {
        firmware().SetReturnCode(opcode, ULVO_AQ_RC_EIO);
        EXPECT_EQ(ZelStartAdapter(handle_), 0xC86A0A02u) << std::hex << opcode;
        EXPECT_EQ(interface()->adapter_stopped, 1);
    }
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
}

TEST_F(UlvoFirmwareStateTest, ReleaseSaysEachStepInOrder)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const std::string text = DebugOutput(ZEL_DEBUG_RELEASE, [&] { ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS); });
    handle_ = nullptr;
    hw_ = nullptr;
    size_t at = 0;
    for (const char *line : {"Entering _ZelUlvoReleaseAdapter\n", "Stopping adapter\n", "Freeing tx/rx resources\n",
                             "Shutting down AQ\n", "Unmapping register set\n", "Freeing PE SC structure\n",
                             "Freeing Adapter Interface\n"}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
    EXPECT_EQ(Count(0x0003), 1);
}

TEST_F(UlvoFirmwareStateTest, ResetOfAZeroOpenLeavesTheQueueAlone)
{
    const u32 before = model().pf_resets();
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().pf_resets(), before + 1);
    EXPECT_TRUE(pf_queue().log().empty());
}

TEST_F(UlvoFirmwareStateTest, PfResetBringsTheQueueBackWithoutWaitingForReadyFirmware)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    const int versions = Count(ulvo_aqc_opc_get_version);
    const u32 before = model().pf_resets();
    const u64 start = clock().Peek();
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_LT(clock().Peek() - start, 100000000ull) << "firmware ready: no reset wait";
    EXPECT_EQ(model().pf_resets(), before + 1);
    EXPECT_EQ(Count(0x0003), 1) << "queue shut down before the reset";
    EXPECT_EQ(Count(ulvo_aqc_opc_get_version), versions + 1) << "and started again";
    EXPECT_EQ(interface()->aq_running, 1);
}

TEST_F(UlvoFirmwareStateTest, DeviceResetsAndTheirFailures)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    // The firmware register path: the debug write while the queue runs, a
    // plain write in firmware debug mode.
    const int debug_writes = Count(0xFF04);
    ulvo_write_reg_admin_path(&interface()->hw, BrenmoorModel::kRstctl, 9);
    EXPECT_EQ(Count(0xFF04), debug_writes + 1);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 9u);
    interface()->fw_debug_mode = 1;
    ulvo_write_reg_admin_path(&interface()->hw, BrenmoorModel::kRstctl, 8);
    interface()->fw_debug_mode = 0;
    EXPECT_EQ(Count(0xFF04), debug_writes + 1);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 8u);
    // A firmware reset disarms the rings; the queue comes back after it.
    EXPECT_EQ(ZelResetAdapterEx(handle_, 4), ZEL_SUCCESS);
    EXPECT_EQ(interface()->aq_running, 1);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstat), 0u);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 8), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 3), ZEL_INVALID_PARAMETER);
    model().SetDeviceResetNeverEnds(true);
    // The firmware reset's trigger is written with the queue shut: it must
    // still reach the device (a lost trigger would read as a finished reset).
    EXPECT_NE(ZelResetAdapterEx(handle_, 4), ZEL_SUCCESS);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 5), 0xC86A2005u);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 6), 0xC86A2005u);
}

// A global or core reset is done when its status register shows bits 0-1
// clear; a status the OS layer cannot read shows nothing, so the reset is
// not taken as done and times out like one that never ends.
TEST_F(UlvoFirmwareStateTest, DeviceResetWhoseStatusCannotBeReadIsNotDone)
{
    ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
    for (const u32 type : {5u, 6u}) {
        model().injected_faults().FailRegisters(0, BrenmoorModel::kRstat, BrenmoorModel::kRstat,
                                                zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_EQ(_ZelUlvoResetAdapterHw(handle_, type), 0xC86A2005u) << type;
        model().injected_faults().Clear();
    }
    // The wait for a firmware reset's end alike: it runs to its time-out.
    model().injected_faults().FailRegisters(0, BrenmoorModel::kRstat, BrenmoorModel::kRstat,
                                            zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    const std::string text =
        DebugOutput(0x80800, [&] { EXPECT_EQ(_ZelUlvoWaitForResetCompletion(handle_), ZEL_TIMEOUT_ERROR); });
    EXPECT_NE(text.find("ERROR: EMP Image Update: EMP reset timeout after"), std::string::npos) << text;
}

// A global or core reset whose trigger write never reached the device
// started no reset, and the poll took it for finished: success with the
// device never reset. It is the reset's failure now, before any wait.
TEST_F(UlvoFirmwareStateTest, ALostDeviceResetTriggerFailsTheReset)
{
    for (u32 kind : {5u, 6u}) {
        SCOPED_TRACE(kind);
        model().injected_faults().FailRegisters(0, BrenmoorModel::kRtrig, BrenmoorModel::kRtrig + 3,
                                                zkt::sim::Faults::Access::Write, 1);
        const u64 start = clock().Peek();
        EXPECT_EQ(ZelResetAdapterEx(handle_, kind), 0xC86A2005u);
        EXPECT_EQ(clock().Peek(), start) << "no wait for a reset never started";
        model().injected_faults().Clear();
        EXPECT_EQ(ZelResetAdapterEx(handle_, kind), ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test
