// The send entry every command goes through: the driverless hand-off to the
// base driver, and in tools-queue mode the recovery after a critical error
// (waits in virtual time, re-arm or re-take of the queue, the probe, flash
// ownership and the resend).
#include "brenmoor_test_support.h"
#include "ethtool_records.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

class SendRecoveryTest : public BrenmoorTest {
protected:
    void StartTools()
    {
        hw_->tools_queue = true;
        StartAdminQueue();
        tools().ClearLog();
    }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    int Sent(u16 opcode)
    {
        int count = 0;
        for (const auto &entry : tools().log())
            count += zkt::sim::DescGet16(entry.written, 2) == opcode;
        return count;
    }
    s32 ClearPxe() { return ulvo_aq_clear_pxe_mode(hw_, nullptr); }
    void CountFlashOwnership()
    {
        acquires_ = releases_ = 0;
        last_for_writing_ = 0xFF;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
        ZEL_SET_SLOT(&adapter->Functions, AcquireFlashOwnership, [](ADAPTER_HANDLE, u8 writing) {
            acquires_++;
            last_for_writing_ = writing;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(&adapter->Functions, ReleaseFlashOwnership, [](ADAPTER_HANDLE) {
            releases_++;
            return ZEL_SUCCESS;
        });
    }
    static inline int acquires_ = 0;
    static inline int releases_ = 0;
    static inline u8 last_for_writing_ = 0;
};

TEST_F(SendRecoveryTest, ACommandThatKeepsFailingCriticallyIsSentFiveTimes)
{
    StartTools();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, BrenmoorFirmware::kAlwaysAnswer);
    const u64 start = clock().Peek();
    EXPECT_EQ(ClearPxe(), ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR);
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 5);
    EXPECT_EQ(Sent(ulvo_aqc_opc_get_version), 4) << "one probe an attempt";
    // Five 500 ms write-back waits and four 500 ms pauses.
    const u64 elapsed = clock().Peek() - start;
    EXPECT_GE(elapsed, 4500000000ull);
    EXPECT_LT(elapsed, 4700000000ull);
}

TEST_F(SendRecoveryTest, SuccessAndOtherFailuresAreSentOnce)
{
    StartTools();
    EXPECT_EQ(ClearPxe(), ULVO_SUCCESS);
    firmware().SetReturnCode(ulvo_aqc_opc_clear_pxe_mode, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ClearPxe(), ULVO_ERR_ADMIN_QUEUE_ERROR);
    firmware().SwallowCommands(1);
    EXPECT_EQ(ClearPxe(), ULVO_ERR_ADMIN_QUEUE_TIMEOUT);
    EXPECT_EQ(tools().log().size(), 3u);
}

TEST_F(SendRecoveryTest, FlashOwnershipIsTakenAgainAfterTheProbeExceptForAResourceRequest)
{
    StartTools();
    CountFlashOwnership();
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    adapter->Flash.WriteOwnershipHeld = 1;
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    EXPECT_EQ(ClearPxe(), ULVO_SUCCESS);
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 2);
    EXPECT_EQ(releases_, 1);
    EXPECT_EQ(acquires_, 1);
    EXPECT_EQ(last_for_writing_, 1);

    CountFlashOwnership();
    adapter->Flash.ReadOwnershipHeld = 1;
    firmware().SetCriticalError(ulvo_aqc_opc_request_resource, 1);
    u64 time_left = 0;
    EXPECT_EQ(ulvo_aq_request_resource(hw_, 1, 1, 0, &time_left, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(releases_, 1);
    EXPECT_EQ(acquires_, 0) << "a resource request is not followed by a new take";

    // Without ownership held nothing is released.
    CountFlashOwnership();
    adapter->Flash.ReadOwnershipHeld = adapter->Flash.WriteOwnershipHeld = 0;
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    EXPECT_EQ(ClearPxe(), ULVO_SUCCESS);
    EXPECT_EQ(releases_ + acquires_, 0);
}

TEST_F(SendRecoveryTest, AFailedProbeEndsTheRecoveryWithItsStatus)
{
    StartTools();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    firmware().SetReturnCode(ulvo_aqc_opc_get_version, ULVO_AQ_RC_EBUSY, 1);
    EXPECT_EQ(ClearPxe(), ULVO_ERR_NOT_READY) << "the probe's failure is the attempt's result";
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 1);
}

TEST_F(SendRecoveryTest, AQueueTakenByAnotherAgentEndsTheRecovery)
{
    StartTools();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    // During the first pause another agent programs the tools queue.
    clock().ScheduleAfter(700000000ull, [this] { model().registers().Poke(0x80040, 0x5000); });
    EXPECT_EQ(ClearPxe(), ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR);
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 1);
    EXPECT_EQ(Sent(ulvo_aqc_opc_get_version), 0);
}

// A length register that cannot be read showed no owner bits, and the
// queue was re-armed over whatever another agent had programmed. The
// recovery ends with the read's failure, nothing re-armed or sent again.
TEST_F(SendRecoveryTest, AQueueWhoseLengthCannotBeReadIsNotReArmed)
{
    StartTools();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    clock().ScheduleAfter(700000000ull, [this] {
        model().registers().Poke(0x80040, 0x5000);
        model().injected_faults().FailRegisters(0, 0x80240, 0x80240, zkt::sim::Faults::Access::Read);
    });
    EXPECT_EQ(ClearPxe(), (s32)ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(model().registers().Peek(0x80040), 0x5000u) << "the other agent's ring left alone";
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 1);
    EXPECT_EQ(Sent(ulvo_aqc_opc_get_version), 0);
}

TEST_F(SendRecoveryTest, AQueueWithoutOwnerBitsIsReArmedWithoutLookingAtItsBase)
{
    StartTools();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    clock().ScheduleAfter(700000000ull, [this] {
        model().registers().Poke(0x80240, 0);
        model().registers().Poke(0x80040, 0x5000);
    });
    EXPECT_EQ(ClearPxe(), ULVO_SUCCESS);
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 2);
}

TEST_F(SendRecoveryTest, AHeldToolsQueueIsTakenAgainWithItsReferencesKept)
{
    // Tools-queue mode: the open starts the queue and leaves it disarmed.
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(hw_->tools_aq_refcount, 2u);
    tools().ClearLog();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    EXPECT_EQ(ClearPxe(), ULVO_SUCCESS);
    EXPECT_EQ(hw_->tools_aq_refcount, 2u);
    EXPECT_EQ(Sent(ulvo_aqc_opc_set_pf_context), 1) << "the re-take sets the PF context";
    EXPECT_EQ(Sent(ulvo_aqc_opc_clear_pxe_mode), 2);

    // The PF-context command itself is retried without a second one.
    tools().ClearLog();
    firmware().SetCriticalError(ulvo_aqc_opc_set_pf_context, 1);
    EXPECT_EQ(ulvo_aq_set_pf_context(hw_, 0, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Sent(ulvo_aqc_opc_set_pf_context), 2);
    _ZelUlvoReleaseToolsAq(handle_);
    _ZelUlvoReleaseToolsAq(handle_);
    EXPECT_EQ(model().registers().Peek(0x80240), 0u) << "the last release disarms the queue";
}

TEST_F(SendRecoveryTest, OutsideToolsModeACriticalErrorIsReturnedAtOnce)
{
    StartAdminQueue();
    pf_queue().ClearLog();
    firmware().SetCriticalError(ulvo_aqc_opc_clear_pxe_mode, 1);
    EXPECT_EQ(ClearPxe(), ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR);
    EXPECT_EQ(pf_queue().log().size(), 1u);
}

TEST_F(SendRecoveryTest, DriverlessModeHandsCommandsToTheBaseDriverFlaggingNvmWrites)
{
    // A driverless open: the function's OS driver passes the commands to the
    // same firmware; NVM writes go with their opcode so that their completion
    // event comes back as the answer.
    Build("", kSecondGeneration, "ulvo");
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    driver_nvm().log.clear();
    ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
    u8 data[4] = {1, 2, 3, 4};
    EXPECT_EQ(ulvo_aq_update_nvm(hw_, 0, 0, 4, data, true, 0, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_aq_erase_nvm(hw_, 0, 0, 4, true, nullptr), ULVO_SUCCESS);
    u8 back[4] = {};
    EXPECT_EQ(ulvo_aq_read_nvm(hw_, 0, 0, 4, back, true, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(std::vector<u8>(back, back + 4), std::vector<u8>(4, 0xFF)) << "the erase reached the NVM";
    firmware().SetReturnCode(0x0110, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_aq_clear_pxe_mode(hw_, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    ulvo_release_nvm(hw_);
    std::vector<u16> offsets;
    for (const zkt::sim::SimNvmRequest &request : driver_nvm().log) {
        if (request.command == ZEL_ETHTOOL_SET_EEPROM)
            offsets.push_back((u16)request.offset);
    }
    const std::vector<u16> expected = {0, 0x0703, 0x0702, 0, 0, 0};
    EXPECT_EQ(offsets, expected);
    const std::vector<u16> opcodes = {0x0008, 0x0703, 0x0702, 0x0701, 0x0110, 0x0009};
    EXPECT_EQ(Opcodes(), opcodes);
}

} // namespace
} // namespace zkt::test
