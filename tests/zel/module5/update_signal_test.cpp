// The update bracket of a 40-gigabit NVM on the simulated firmware: nothing
// sent without lockdown support, a lockdown in place refusing the start from
// the cached capabilities or from the firmware's answer, nested brackets
// sending every start and only the last end, and the lockdown state read
// again on the first MAC type from API 1.12.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel/adapters/module5/ulvo_glue.h"
#include "zel/adapters/module5/ulvo_nvm_update_signal.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

constexpr INIT_FLAGS kQueueOpen = 0x80000000;
constexpr STATUS_CODE kLockedDown = 0xC86A2E00u, kNotStarted = 0xC86A2E01u, kAqFailed = 0xC86A0A02u;
constexpr u16 kSignal = 0x0706, kDeviceCapabilities = 0x000B;
// Capability 242 of revision 2: the logical ID's bit 0 says lockdown is
// supported, bit 1 that it is in place.
constexpr const char *kUnlocked = "capability both:242:0:1:0:2";
constexpr const char *kLocked = "capability both:242:0:3:0:2";

class UpdateSignalTest : public BrenmoorTest {
protected:
    void Open(const std::string &settings, u16 device = kSecondGeneration, INIT_FLAGS flags = kQueueOpen)
    {
        Build(settings, device);
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
        ClearLogs();
    }
    void ClearLogs()
    {
        for (int queue : {BrenmoorFirmware::kPfQueue, BrenmoorFirmware::kToolsQueue})
            model().queue(queue).ClearLog();
    }
    // Commands of one opcode on the PF and tools queues; with byte 16 of
    // the given value only, when one is given.
    int Sent(u16 opcode, int byte16 = -1)
    {
        int count = 0;
        for (int queue : {BrenmoorFirmware::kPfQueue, BrenmoorFirmware::kToolsQueue})
            for (const auto &entry : model().queue(queue).log())
                count += zkt::sim::DescGet16(entry.written, 2) == opcode && (byte16 < 0 || entry.written[16] == byte16);
        return count;
    }
    STATUS_CODE Prepare() { return ZelPrepareUpdate(handle_, nullptr, nullptr, nullptr, nullptr, 0, 0, 0); }
};

TEST_F(UpdateSignalTest, WithoutLockdownSupportTheBracketOnlyCounts)
{
    Open("");
    u8 supported = 9;
    ASSERT_EQ(ZelGetFwLockdownSupport(handle_, &supported), ZEL_SUCCESS);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(Prepare(), ZEL_SUCCESS);
    EXPECT_EQ(hw_->update_refcount, 1u);
    EXPECT_EQ(ZelCompleteUpdate(handle_), ZEL_SUCCESS);
    EXPECT_EQ(hw_->update_refcount, 0u);
    EXPECT_EQ(Sent(kSignal), 0) << "no signal without lockdown support";
    // A complete with no bracket open is refused and leaves the count at 0.
    const std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(ZelCompleteUpdate(handle_), kNotStarted); });
    EXPECT_NE(text.find("software attempted to end update flow which was not started"), std::string::npos) << text;
    EXPECT_EQ(hw_->update_refcount, 0u);
    EXPECT_EQ(ZelCompleteUpdate(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(UpdateSignalTest, NestedBracketsSendEveryStartAndOneEnd)
{
    Open(kUnlocked);
    std::string text = DebugOutput(0x80000, [&] {
        EXPECT_EQ(Prepare(), ZEL_SUCCESS);
        EXPECT_EQ(Prepare(), ZEL_SUCCESS);
    });
    EXPECT_EQ(text.find("Update flow started.\n"), text.rfind("Update flow started.\n")) << "once: " << text;
    EXPECT_EQ(firmware().update_starts(), 2u);
    EXPECT_EQ(hw_->update_refcount, 2u);
    EXPECT_EQ(ZelCompleteUpdate(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Sent(kSignal, 0), 0) << "the inner complete sends nothing";
    text = DebugOutput(0x80000, [&] { EXPECT_EQ(ZelCompleteUpdate(handle_), ZEL_SUCCESS); });
    EXPECT_NE(text.find("Update flow ended.\n"), std::string::npos) << text;
    EXPECT_EQ(Sent(kSignal, 1), 2);
    EXPECT_EQ(Sent(kSignal, 0), 1);
    EXPECT_EQ(firmware().update_ends(), 1u);
    EXPECT_FALSE(firmware().update_in_process());
    // The tools queue was given back each time.
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

// A flash rearrangement inside an open bracket still reports its progress
// on 0x0706; the bracket stays open until its complete.
TEST_F(UpdateSignalTest, RearrangementInsideABracketKeepsItOpen)
{
    Open(kUnlocked, kSecondGeneration, 0x60000000);
    ASSERT_EQ(Prepare(), ZEL_SUCCESS);
    firmware().rearrange_ms = 1500;
    const std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(_ZelUlvoRearrangeFlash(handle_, 32), ZEL_SUCCESS); });
    EXPECT_NE(text.find("Flash rearrangemet progress: 6%.\n"), std::string::npos) << text;
    EXPECT_TRUE(firmware().update_in_process());
    EXPECT_EQ(firmware().update_ends(), 0u);
    EXPECT_EQ(ZelCompleteUpdate(handle_), ZEL_SUCCESS);
    EXPECT_EQ(firmware().update_ends(), 1u);
}

// Refused starts: the cached lockdown state, the firmware's access-denied
// answer, and any other firmware error; none opens a bracket.
TEST_F(UpdateSignalTest, RefusedStartsLeaveNoBracketOpen)
{
    struct Case {
        const char *settings;
        u16 firmware_error; // 0x0706's return code, 0 for none
        STATUS_CODE expected;
        int starts_sent;
        const char *line;
    };
    const Case cases[] = {
        {kLocked, 0, kLockedDown, 0, "FW lockdown is in place, cannot start update!\n"},
        {"capability both:242:0:1:0:2\nupdate-start-refused yes", 0, kLockedDown, 1,
         "FW lockdown is in place, cannot start update!\n"},
        {kUnlocked, 5, kAqFailed, 1, "AQ NVM Update in Process failed: "},
        // Revision 1 of the element carries no lockdown bits.
        {"capability both:242:0:3:0:1", 0, ZEL_SUCCESS, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Open(c.settings);
        if (c.firmware_error)
            firmware().SetReturnCode(kSignal, c.firmware_error);
        const std::string text = DebugOutput(0xC0000, [&] { EXPECT_EQ(Prepare(), c.expected); });
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(Sent(kSignal, 1), c.starts_sent);
        EXPECT_EQ(hw_->update_refcount, c.expected == ZEL_SUCCESS ? 1u : 0u);
        EXPECT_EQ(hw_->tools_aq_refcount, 0u);
    }
}

// The bracket's own steps failing: the end signal refused, the lockdown
// state not readable, the tools queue held by another agent.
TEST_F(UpdateSignalTest, FailedStepsAreReportedWithTheirStatus)
{
    Open(kUnlocked);
    ASSERT_EQ(Prepare(), ZEL_SUCCESS);
    firmware().SetReturnCode(kSignal, 5);
    std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(ZelCompleteUpdate(handle_), kAqFailed); });
    EXPECT_NE(text.find("Failed to end update flow!\n"), std::string::npos) << text;
    EXPECT_EQ(hw_->update_refcount, 0u);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);

    Open(std::string(kUnlocked) + "\napi-version 1.12\nmac-generation 1", kFirstGeneration);
    firmware().SetReturnCode(kDeviceCapabilities, 5);
    text = DebugOutput(0x80000, [&] { EXPECT_EQ(Prepare(), kAqFailed); });
    EXPECT_NE(text.find("Getting FW lockdown status failed!\n"), std::string::npos) << text;
    EXPECT_EQ(Sent(kSignal), 0);
    EXPECT_EQ(hw_->update_refcount, 0u);

    // A base driver holds the main queue; another agent then takes the tools
    // queue under the bracket's feet.
    Open(std::string(kUnlocked) + "\nqueue-owner main", kSecondGeneration, 0x60000000);
    ASSERT_TRUE(hw_->tools_queue);
    ASSERT_TRUE(hw_->dev_caps.fw_lockdown_support);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ZEL_SUCCESS);
    model().registers().Poke(0x80040, 0x5000);
    text = DebugOutput(0x80000, [&] { EXPECT_EQ(Prepare(), ULVO_STATUS_TOOLS_AQ_TAKEN); });
    EXPECT_NE(text.find("Failed to acquire Tools AQ!\n"), std::string::npos) << text;
    EXPECT_EQ(hw_->update_refcount, 0u);
}

// The first MAC type's firmware from API 1.12 reports a lockdown put in
// place after the open only on a fresh capability list.
TEST_F(UpdateSignalTest, LockdownStateIsReadAgainOnTheFirstMacTypeFromApi112)
{
    struct Case {
        u16 device;
        const char *api;
        u8 locked;
    };
    const Case cases[] = {
        {kFirstGeneration, "1.11", 0},
        {kFirstGeneration, "1.12", 1},
        {kSecondGeneration, "1.12", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " " + c.api);
        Open(std::string(kUnlocked) + "\napi-version " + c.api + (c.device == kFirstGeneration ? "\nmac-generation 1" : ""),
             c.device);
        ASSERT_EQ(hw_->api_min_ver, c.api[2] == '1' && c.api[3] == '2' ? 12 : 11);
        zkt::sim::BrenmoorCapability locked = {242, 2, 0, 3, 0};
        zkt::sim::OverrideCapability(&firmware().device_caps, locked);
        u8 state = 9;
        ASSERT_EQ(ZelGetFwLockdownStatus(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state, c.locked);
        EXPECT_EQ(Sent(kDeviceCapabilities), c.locked);
        EXPECT_EQ(Prepare(), c.locked ? kLockedDown : ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test
