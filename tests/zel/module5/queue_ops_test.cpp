// The adapter's admin-queue operations: start and stop with their refusals,
// the tools queue's reference count and its foreign-owner test (the link
// calls refused with it), sends with
// bad descriptors and the status mapping, receiving events and waiting for
// one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_ext_phy.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;
constexpr u32 kToolsSendLength = 0x80240;
constexpr u32 kToolsSendBaseLow = 0x80040;
constexpr u32 kToolsSendBaseHigh = 0x80140;

class UlvoQueueOpsTest : public BrenmoorTest {
protected:
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    ulvo_aq_desc Command(u16 opcode)
    {
        ulvo_aq_desc desc;
        ulvo_fill_default_direct_cmd_desc(&desc, opcode);
        return desc;
    }
};

TEST_F(UlvoQueueOpsTest, StartRefusalsAndStartTwice)
{
    // Flags 0: no admin queue of ours, and the slots stay empty.
    EXPECT_EQ(_ZelUlvoInitializeAdminQ(handle_, 32), ULVO_STATUS_AQ_FAILED);
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_NOT_IMPLEMENTED);
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), ULVO_STATUS_AQ_RUNNING);
    EXPECT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS) << "stopping a stopped queue";
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsControlQSupported(handle_), 1);
    EXPECT_EQ(ZelInitializeControlQ(handle_, 2, 32), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelShutdownControlQ(handle_, 1), ZEL_SUCCESS);
}

// A start in tools-queue mode checks that no one uses the tools queue and
// puts this PF's number into the selector's low bits. A length read that
// failed showed the queue free, a selector read that failed was written
// back as the PF number alone. The read's failure is the answer and the
// selector keeps its bits.
TEST_F(UlvoQueueOpsTest, AToolsQueueStartOverUnreadableRegistersWritesNothing)
{
    constexpr u32 kToolsLength = 0x80240, kSelector = 0x9C4F8, kSelectorBefore = 0xABCD0005u;
    for (const u32 reg : {kToolsLength, kSelector}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        Build("queue-owner main", kSecondGeneration);
        ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
        ASSERT_TRUE(hw_->tools_queue);
        ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
        model().registers().Poke(kSelector, kSelectorBefore);
        model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
        EXPECT_EQ(model().registers().Peek(kSelector), kSelectorBefore);
    }
}

TEST_F(UlvoQueueOpsTest, SendRefusesBadDescriptorsBeforeSendingAndMapsFailures)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
    u8 buffer[16];
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 16, nullptr, 0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, buffer, 0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 16, 0), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(pf_queue().log().empty());

    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_TRUE(desc.flags & ULVO_AQ_FLAG_DD) << "the write-back comes back in the descriptor";
    struct Case {
        u16 code;
        STATUS_CODE expected;
    } cases[] = {{ULVO_AQ_RC_EIO, 0xC86A0A02u},
                 // Busy is a queue failure of its own, not a command error.
                 {ULVO_AQ_RC_EBUSY, 0xC86A0A03u}};
    for (const Case &c : cases) {
        firmware().SetReturnCode(ulvo_aqc_opc_get_version, c.code);
        desc = Command(ulvo_aqc_opc_get_version);
        EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), c.expected);
    }
    // A buffer larger than the queue's: refused by the queue, nothing sent.
    pf_queue().ClearLog();
    std::vector<u8> large(hw_->asq_buf_size + 1u);
    desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, large.data(), (u32)large.size(), 0), 0xC86A0A03u);
    EXPECT_TRUE(pf_queue().log().empty());
    firmware().SwallowCommands(1);
    desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendControlQCmd(handle_, 1, &desc, 32, nullptr, 0, 0), 0xC86A0A04u);
    firmware().SetCriticalError(ulvo_aqc_opc_get_version, 1);
    desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), 0xC86A0A06u);

    // A stopped queue returns the preset result without sending.
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    pf_queue().ClearLog();
    desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ULVO_STATUS_SEND_NOT_RUNNING);
    EXPECT_TRUE(pf_queue().log().empty());
}

TEST_F(UlvoQueueOpsTest, ToolsQueueTakeTakeReleaseRelease)
{
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(kToolsSendLength), 0u) << "disarmed after the open";
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(hw_->tools_aq_refcount, 2u);
    ASSERT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_NE(model().registers().Peek(kToolsSendLength), 0u) << "one reference still held";
    ASSERT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(kToolsSendLength), 0u);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
    // A send in tools mode takes and gives back the queue around itself.
    ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(kToolsSendLength), 0u);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

// A re-arm whose base write never reached the device would leave a ring at
// a base that is not ours, live: taken as success, every later take and
// release would find another owner's queue, and the next program's start
// would fail. The take fails, holds nothing and leaves the queue disarmed.
TEST_F(UlvoQueueOpsTest, AToolsQueueReArmThatFailsIsNotTaken)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    for (const u32 reg : {kToolsSendBaseLow, kToolsSendBaseHigh}) {
        SCOPED_TRACE(reg);
        // The second write of the base register is the ring's address.
        model().injected_faults().FailRegisters(0, reg, reg + 3, Access::Write, 1, 1);
        EXPECT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ULVO_STATUS_AQ_FAILED);
        model().injected_faults().Clear();
        EXPECT_EQ(hw_->tools_aq_refcount, 0u);
        EXPECT_EQ(model().registers().Peek(kToolsSendLength), 0u) << "disarmed";
        ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
        EXPECT_EQ(model().registers().Peek(kToolsSendLength), 0u);
    }
}

// A command whose register accesses failed was once answered as sent and
// done: the queue's length read that tells whether it is armed, and the
// head read whose poll a later read satisfied. Each is now the send's
// failure, and a length that cannot be read sends nothing.
TEST_F(UlvoQueueOpsTest, ASendWhoseRegisterReadsFailedIsNotAnsweredAsDone)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    model().injected_faults().FailRegisters(0, 0x80200, 0x80203, Access::Read);
    ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_NE(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_TRUE(pf_queue().log().empty());
    model().injected_faults().FailRegisters(0, hw_->asq.head, hw_->asq.head + 3, Access::Read);
    desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), 0xC86A0A03u);
    model().injected_faults().Clear();
    desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ZEL_SUCCESS);
}

// The tools queue's take and give-back read its length and base registers
// and the last give-back clears the queue; each of those that fails is the
// take's or give-back's failure, and every command carried under the queue
// answers a give-back that failed (a queue left armed for nobody was once
// answered with success). Under a module command the queue is taken twice,
// by the command and by the shared send beneath it: the base is read by the
// inner take, the inner give-back and the outer give-back, in that order.
TEST_F(UlvoQueueOpsTest, AToolsQueueWhoseRegistersFailIsNeitherTakenNorGivenBack)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    model().injected_faults().FailRegisters(0, kToolsSendLength, kToolsSendLength + 3, Access::Read);
    EXPECT_NE(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    model().injected_faults().FailRegisters(0, hw_->asq.head, hw_->asq.head + 3, Access::Write);
    EXPECT_NE(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
    // The give-back of a carried command answers it too: it is no queue
    // found free.
    model().injected_faults().Clear();
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    model().injected_faults().FailRegisters(0, hw_->asq.head, hw_->asq.head + 3, Access::Write);
    const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(handle_);
    EXPECT_NE(given, ZEL_SUCCESS);
    EXPECT_NE(given, ULVO_STATUS_TOOLS_AQ_TAKEN);
    model().injected_faults().Clear();

    struct Call {
        const char *name;
        std::function<STATUS_CODE(ADAPTER_HANDLE)> run;
    };
    const Call calls[] = {
        {"send", [this](ADAPTER_HANDLE h) {
             ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
             return ZelSendAdminQCmd(h, &desc, 32, nullptr, 0, 0);
         }},
        {"NVM feature read", [](ADAPTER_HANDLE h) {
             u8 buffer[64] = {};
             u16 count = 0;
             return ZelReadNvmFeatureConfig(h, 0, buffer, sizeof(buffer), &count);
         }},
        {"PHY debug mode", [](ADAPTER_HANDLE h) { return _ZelUlvoSetPhyDebugMode(h, 1, 0); }},
        // The firmware road of the PHY registers: its tools-queue failures
        // are the access's, unchanged.
        {"PHY register read", [](ADAPTER_HANDLE h) {
             u16 value = 0;
             return ZelReadPhyRegister16(h, 2, &value);
         }},
        {"PHY register write", [](ADAPTER_HANDLE h) { return ZelWritePhyRegister16(h, 4, 0x01E1); }},
    };
    for (const Call &call : calls) {
        for (u32 skip : {0u, 1u, 2u}) {
            SCOPED_TRACE(std::string(call.name) + ", base read " + std::to_string(skip + 1));
            ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
            ASSERT_EQ(call.run(handle_), ZEL_SUCCESS);
            model().injected_faults().FailRegisters(0, kToolsSendBaseHigh, kToolsSendBaseHigh + 3, Access::Read, 1,
                                                    skip);
            EXPECT_NE(call.run(handle_), ZEL_SUCCESS);
            model().injected_faults().Clear();
        }
    }
}

// A PHY register access through the firmware gives the tools queue back
// last; where that give-back cannot clear the queue's send length (the
// queue stays armed for nobody) the access fails with it, as every other
// failure of the tools queue is the access's unchanged. Of the writes of
// the send length in one access the take's re-arm makes the first two, the
// last give-back the third.
TEST_F(UlvoQueueOpsTest, APhyRegisterAccessWhoseLastGiveBackFailedFails)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *name;
        std::function<STATUS_CODE(ADAPTER_HANDLE)> run;
    } cases[] = {
        {"read", [](ADAPTER_HANDLE h) {
             u16 value = 0;
             return ZelReadPhyRegister16(h, 2, &value);
         }},
        {"write", [](ADAPTER_HANDLE h) { return ZelWritePhyRegister16(h, 4, 0x01E1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
        ASSERT_EQ(c.run(handle_), ZEL_SUCCESS);
        model().injected_faults().FailRegisters(0, hw_->asq.len, hw_->asq.len + 3, Access::Write, 1, 2);
        EXPECT_NE(c.run(handle_), ZEL_SUCCESS);
        model().injected_faults().Clear();
        // The queue left armed is ours still: taken and given back whole.
        ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
    }
}

// The give-back answers 0xC86A2014 where the queue holds nothing of ours:
// with tools-queue mode off (the main queue carries the commands) and on a
// tools queue found disarmed. Neither is a failure of a command carried
// under the queue (answering it so once failed every PHY debug mode switch
// on an adapter opened without the tools queue); only a register access
// the OS layer could not make is.
TEST_F(UlvoQueueOpsTest, AToolsQueueWithNothingOfOursToGiveBackIsNoFailureOfTheCommand)
{
    struct Case {
        INIT_FLAGS flags;
        const char *why;
    } cases[] = {{0x50000000, "tools-queue mode off"}, {0x60000000, "tools queue disarmed"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(Reopen(c.flags), ZEL_SUCCESS);
        EXPECT_EQ(_ZelUlvoReleaseToolsAq(handle_), ULVO_STATUS_TOOLS_AQ_TAKEN);
        EXPECT_EQ(_ZelUlvoGiveBackToolsAq(handle_), ZEL_SUCCESS);
        ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
        EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ZEL_SUCCESS);
        u8 buffer[64] = {};
        u16 count = 0;
        EXPECT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
        EXPECT_EQ(_ZelUlvoSetPhyDebugMode(handle_, 1, 0), ZEL_SUCCESS);
        EXPECT_EQ(_ZelUlvoSetPhyDebugMode(handle_, 0, 0), ZEL_SUCCESS);
        EXPECT_EQ(hw_->tools_aq_refcount, 0u);
    }
    // The null register path reads every register as 0 and fails none:
    // the commands carried there answer as they always did.
    Build("", kFirstGeneration);
    ASSERT_EQ(Reopen(0x50000000 | ULVO_FLAG_NULL_REGISTERS), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoIsReadWriteMacRegister32Accessible(handle_), 0);
    u8 buffer[64] = {};
    u16 count = 0;
    EXPECT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUlvoSetPhyDebugMode(handle_, 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUlvoGiveBackToolsAq(handle_), ZEL_SUCCESS);
}

TEST_F(UlvoQueueOpsTest, ToolsQueueOfAnotherOwnerIsRefused)
{
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ZEL_SUCCESS);
    // Another agent programs its own ring into the tools queue.
    model().registers().Poke(kToolsSendBaseLow, 0x5000);
    EXPECT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(_ZelUlvoReleaseToolsAq(handle_), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(hw_->tools_aq_refcount, 1u);
    ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ULVO_STATUS_TOOLS_AQ_TAKEN);
    // The clear takes the queue first too: refused the same way.
    EXPECT_EQ(ZelClearSendAdminQ(handle_), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(hw_->tools_aq_refcount, 1u);
}

// The PF context the take sets is no condition of the take: refused, it is
// said, and the queue is taken and carries the next command.
TEST_F(UlvoQueueOpsTest, ARefusedPfContextStillGivesTheToolsQueue)
{
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    firmware().SetReturnCode(ulvo_aqc_opc_set_pf_context, ULVO_AQ_RC_EIO);
    tools().ClearLog();
    STATUS_CODE taken = ZEL_INVALID_PARAMETER;
    const std::string text = DebugOutput(ZEL_DEBUG_ALL, [&] { taken = _ZelUlvoAquireToolsAq(handle_, 1); });
    EXPECT_EQ(taken, ZEL_SUCCESS);
    EXPECT_NE(text.find("ERROR: Failed to set PF context for TOOLS AQ\n"), std::string::npos) << text;
    EXPECT_EQ(hw_->tools_aq_refcount, 1u);
    ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 32, nullptr, 0, 0), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

// A shared-code send of its own (the diagnostics' admin-queue test sends so)
// takes the tools queue first: held by another agent, the send fails as a
// critical queue error without writing to the other agent's ring.
TEST_F(UlvoQueueOpsTest, ASharedCodeSendOnAToolsQueueHeldByAnotherAgentIsACriticalError)
{
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
    model().registers().Poke(kToolsSendBaseLow, 0x5000);
    model().registers().Poke(kToolsSendLength, model().registers().Peek(kToolsSendLength) | 0x50000000u);
    tools().ClearLog();
    const u32 references = hw_->tools_aq_refcount;
    ulvo_aq_desc desc = Command(ulvo_aqc_opc_get_version);
    EXPECT_EQ(ulvo_asq_send_command(hw_, &desc, nullptr, 0, nullptr), ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR);
    EXPECT_TRUE(tools().log().empty());
    EXPECT_EQ(hw_->tools_aq_refcount, references);
    EXPECT_EQ(model().registers().Peek(kToolsSendBaseLow), 0x5000u) << "the other agent's ring stays";
}

TEST_F(UlvoQueueOpsTest, LinkCallsWhileAnotherAgentHoldsTheToolsQueue)
{
    // In tools-queue mode each link call takes the queue first: held by
    // another agent, the call answers the refusal (or the unknown value)
    // without asking the firmware.
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 0), ZEL_SUCCESS);
    model().registers().Poke(kToolsSendBaseLow, 0x5000);
    tools().ClearLog();
    u32 value = 0;
    LINK_MODE modes[64];
    EXPECT_EQ(_ZelUlvoGetFecMode(handle_, &value), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(_ZelUlvoGetLinkCapabilities(handle_, &value), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(_ZelUlvoGetSupportedLinkMode(handle_, modes, &value), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(_ZelUlvoGetMediaType(handle_), (u32)ZEL_MEDIA_UNKNOWN);
    EXPECT_EQ(_ZelUlvoGetLinkMode(handle_), (LINK_MODE)ZEL_LINK_MODE(UNKNOWN));
    EXPECT_TRUE(tools().log().empty());
}

TEST_F(UlvoQueueOpsTest, AReceiveWithoutRoomForTheEventIsRefused)
{
    // No memory for the 4096-byte event buffer: 0xC86A2013 and the event
    // stays queued for the next receive.
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    zkt::sim::QueueDescriptor event = {};
    zkt::sim::DescPut16(event, 2, 0x0701);
    ASSERT_TRUE(pf_queue().PostEvent(event, {}));
    ulvo_aq_desc desc = {};
    {
        zkt::sim::HeapShortage shortage(4096);
        EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, nullptr, 0, nullptr), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    ASSERT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, nullptr, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(desc.opcode, 0x0701);
}

// A receive whose head register read failed once took the head for 0: past
// the ring's first slot, the empty slot the firmware fills next was handed
// out as an event and passed over, and the event later put there was lost.
TEST_F(UlvoQueueOpsTest, AReceiveThatCannotReadTheHeadTakesNoSlot)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    zkt::sim::QueueDescriptor event = {};
    zkt::sim::DescPut16(event, 2, 0x0701);
    ASSERT_TRUE(pf_queue().PostEvent(event, {}));
    ulvo_aq_desc desc = {};
    ASSERT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, nullptr, 0, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(hw_->arq.next_to_clean, 1u);
    model().injected_faults().FailRegisters(0, hw_->arq.head, hw_->arq.head + 3, Access::Read);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, nullptr, 0, nullptr), 0xC86A0A02u);
    model().injected_faults().Clear();
    EXPECT_EQ(hw_->arq.next_to_clean, 1u);
    zkt::sim::DescPut16(event, 2, 0x0702);
    ASSERT_TRUE(pf_queue().PostEvent(event, {}));
    ASSERT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, nullptr, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(desc.opcode, 0x0702);
}

TEST_F(UlvoQueueOpsTest, ReceiveAndWaitForEvents)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    ulvo_aq_desc desc = {};
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 16, nullptr, 0, nullptr), ZEL_INVALID_PARAMETER);
    s32 pending = -1;
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, nullptr, 0, &pending), ULVO_STATUS_NO_EVENT);
    // An empty queue with time-out 0 answers at once.
    const u64 start = clock().Peek();
    EXPECT_EQ(_ZelUlvoWaitForAqEvent(handle_, 0x0701, 0, &desc, sizeof(desc)), ULVO_STATUS_NO_EVENT);
    EXPECT_LT(clock().Peek() - start, 100000000u) << "no pause between passes";

    zkt::sim::QueueDescriptor event = {};
    zkt::sim::DescPut16(event, 2, 0x0701);
    ASSERT_TRUE(pf_queue().PostEvent(event, {1, 2, 3, 4}));
    ASSERT_TRUE(pf_queue().PostEvent(event, {}));
    u8 data[2] = {};
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 32, data, sizeof(data), &pending), ZEL_SUCCESS);
    EXPECT_EQ(desc.opcode, 0x0701);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 2);
    EXPECT_EQ(pending, 1);
    desc = {};
    EXPECT_EQ(_ZelUlvoWaitForAqEvent(handle_, 0x0701, 50, &desc, sizeof(desc)), ZEL_SUCCESS);
    EXPECT_EQ(desc.opcode, 0x0701);
    // Another event than the awaited one runs the wait to its limit.
    zkt::sim::DescPut16(event, 2, 0x0702);
    ASSERT_TRUE(pf_queue().PostEvent(event, {}));
    EXPECT_EQ(_ZelUlvoWaitForAqEvent(handle_, 0x0701, 50, &desc, sizeof(desc)), ULVO_STATUS_NO_EVENT);
}

TEST_F(UlvoQueueOpsTest, FirmwareRegisterPathAndItsWindowEdge)
{
    ASSERT_EQ(Reopen(0x80000000), ZEL_SUCCESS);
    u32 value = 0;
    ASSERT_EQ(_ZelUlvoReadMacRegister32Aq(handle_, zkt::sim::BrenmoorModel::kPortNum, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, model().registers().Peek(zkt::sim::BrenmoorModel::kPortNum));
    ASSERT_EQ(_ZelUlvoWriteMacRegister32Aq(handle_, zkt::sim::BrenmoorModel::kTimer + 4, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(zkt::sim::BrenmoorModel::kTimer + 4), 0x1234u);
    // The window's last dword is the last one the firmware path takes.
    pf_queue().ClearLog();
    for (u32 offset : {0x3FFFFDu, 0x400000u}) {
        EXPECT_EQ(_ZelUlvoReadMacRegister32Aq(handle_, offset, &value), 0xC86A2006u) << std::hex << offset;
        EXPECT_EQ(_ZelUlvoWriteMacRegister32Aq(handle_, offset, 0), 0xC86A2006u) << std::hex << offset;
    }
    EXPECT_TRUE(pf_queue().log().empty());
    firmware().SetReturnCode(0xFF03, ULVO_AQ_RC_EIO);
    EXPECT_EQ(_ZelUlvoReadMacRegister32Aq(handle_, 0, &value), 0xC86A0A02u);
}

} // namespace
} // namespace zkt::test
