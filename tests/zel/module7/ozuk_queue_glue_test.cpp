// The 100-gigabit admin-queue and control-queue slots through the access
// layer: raw sends and drained events, queue numbers and their records,
// liveness checks, status translation, and the tools-queue cases.
#include <functional>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::QueueFault;
using zkt::test::OzukHostTest;

// Open gives a test its handle_ and the calls under test go through it, while Model(device)
// reaches the simulated peer, to arm faults, read registers or see which commands arrived.
class OzukGlue : public OzukHostTest {
protected:
    OzukFirmware &firmware(u8 device = 0) { return Model(device).firmware(); }
    // A completed send writes its answer into the caller's descriptor, so one that has been sent
    // no longer holds what this returned.
    static ozuk_aq_desc Command(u16 opcode)
    {
        ozuk_aq_desc desc;
        ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
        return desc;
    }
    // The fault is tied to one opcode, so commands with other opcodes are not what it waits for.
    // The code goes with the ReturnCode kind; the NoWriteBack case below leaves it at 0.
    void Arm(u8 device, u16 opcode, QueueFault::Kind kind, u16 code = 0)
    {
        QueueFault fault;
        fault.kind = kind;
        fault.return_code = code;
        Model(device).faults().Arm(opcode, fault);
    }
};

TEST_F(OzukGlue, RawCommandsOnBothSlotsAndAnEvent)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    // Drops the commands the open itself sent, so that the opcode list checked below holds just
    // the two sends of this test.
    firmware().ClearCommands();
    ozuk_aq_desc desc = Command(0x0001);
    ASSERT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(reinterpret_cast<u8 *>(&desc)[26], 17);
    // Masking with both flags and comparing with both demands that the two are set together; a
    // test for non-zero would pass with one of them.
    EXPECT_EQ(desc.flags & (OZUK_AQ_FLAG_DD | OZUK_AQ_FLAG_CMP), OZUK_AQ_FLAG_DD | OZUK_AQ_FLAG_CMP);
    desc = Command(0x0001);
    ASSERT_EQ(ZelSendControlQCmd(handle_, 1, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(reinterpret_cast<u8 *>(&desc)[29], 1);
    EXPECT_EQ(firmware().Opcodes(), (std::vector<u16>{0x0001, 0x0001}));
    // An event posted by the firmware, drained with its payload.
    zkt::sim::QueueDescriptor event{};
    // The opcode sits at byte 2 of the raw descriptor, which is why 0x0680 comes back below as
    // received.opcode.
    zkt::sim::DescPut16(event, 2, 0x0680);
    ASSERT_TRUE(Model(0).queue(OzukFirmware::kAdmin).PostEvent(event, {9, 8, 7}));
    ozuk_aq_desc received;
    // The 0xEE fill and the pending count of -1 cannot be mistaken for results, so a field the
    // receive failed to write would show.
    memset(&received, 0xEE, sizeof(received));
    u8 payload[8] = {};
    s32 pending = -1;
    ASSERT_EQ(ZelReceiveAdminQCmd(handle_, &received, sizeof(received), payload, sizeof(payload), &pending),
              ZEL_SUCCESS);
    EXPECT_EQ(received.opcode, 0x0680);
    // The length is the event's own, 3 bytes, not the 8 the caller's buffer could take.
    EXPECT_EQ(received.datalen, 3);
    EXPECT_EQ(payload[2], 7);
    EXPECT_EQ(pending, 0);
    // Nothing more: a zero descriptor.
    memset(&received, 0xEE, sizeof(received));
    // Queue number 1 is the admin ring under its other name, so the event drained above is gone
    // here too. An empty ring has a status of its own and still overwrites the whole descriptor.
    EXPECT_EQ(ZelReceiveControlQCmd(handle_, 1, &received, sizeof(received), nullptr, 0, &pending), 0xC86A2023u);
    const ozuk_aq_desc zero = {};
    EXPECT_EQ(memcmp(&received, &zero, sizeof(zero)), 0);
    EXPECT_EQ(ZelClearSendAdminQ(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsControlQSupported(handle_), 1);
    EXPECT_EQ(_ZelOzukIsControlQueueNumberSupported(handle_, 5), 1);
    EXPECT_EQ(_ZelOzukIsControlQueueNumberSupported(handle_, 2), 0);
}

TEST_F(OzukGlue, StatusTranslationAndArguments)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    ozuk_aq_desc desc = Command(0x0001);
    // The descriptor size has to match exactly: 31 is refused on the send and 33 on the receive,
    // while sizeof(desc) is taken by both.
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, 31, nullptr, 0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, 33, nullptr, 0, nullptr), ZEL_INVALID_PARAMETER);
    Arm(0, 0x0001, QueueFault::Kind::ReturnCode, 14);
    // The firmware's own refusal becomes one general status; which refusal it was, here code 14,
    // is kept for the error string read next.
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0A02u);
    EXPECT_STREQ(_ZelOzukGetLastAdminQueueErrorString(handle_), "Invalid argument");
    std::vector<u8> big(5000);
    desc = Command(0x0002);
    // A payload of 5000 bytes is turned down with a status different from the one for a wrong
    // descriptor size, so a caller can tell the two apart.
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), big.data(), (u32)big.size(), 0), 0xC86A0A03u);
    // The next command is never written back, so the send ends only when its polling runs out; the
    // small limit keeps that wait short.
    block().Hw.cq[OZUK_CQ_ADMIN].sq_poll_limit = 50;
    Arm(0, 0x0001, QueueFault::Kind::NoWriteBack);
    desc = Command(0x0001);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0A04u);
}

TEST_F(OzukGlue, QueueNumbersRecordsAndLiveness)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    // The open has already brought this queue up. 0xC86A0A01 stands for that case, while
    // 0xC86A0A00 below is the answer when a queue cannot be brought up, or is not up when it is to
    // be shut down.
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 16), 0xC86A0A01u);
    EXPECT_EQ(ZelInitializeControlQ(handle_, 3, 16), 0xC86A0A01u) << "3 shares the admin queue's flag";
    EXPECT_EQ(ZelInitializeControlQ(handle_, 4, 16), 0xC86A0A01u) << "the side-band queue came up with the open";
    ozuk_aq_desc desc = Command(0x0001);
    // These numbers belong to no queue, and the answer depends on the call: a send says the
    // feature is not enabled, receive and clear call it an invalid parameter, and initialize gives
    // 0xC86A0A00.
    for (u32 queue : {0u, 9u, 200u}) {
        EXPECT_EQ(ZelSendControlQCmd(handle_, queue, &desc, sizeof(desc), nullptr, 0, 0), ZEL_FEATURE_NOT_ENABLED);
        // A receive on such a number reports the refusal too.
        EXPECT_EQ(ZelReceiveControlQCmd(handle_, queue, &desc, sizeof(desc), nullptr, 0, nullptr),
                  ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelInitializeControlQ(handle_, queue, 8), 0xC86A0A00u);
        EXPECT_EQ(ZelClearSendControlQ(handle_, queue), ZEL_INVALID_PARAMETER);
    }
    // Number 5 is a real queue that the open did not bring up, so it gets 0xC86A0AB0 instead of
    // the answers for unknown numbers.
    EXPECT_EQ(ZelSendControlQCmd(handle_, 5, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0AB0u);
    EXPECT_EQ(ZelReceiveControlQCmd(handle_, 5, &desc, sizeof(desc), nullptr, 0, nullptr), 0xC86A0AB0u);
    ASSERT_EQ(ZelInitializeControlQ(handle_, 5, 8), ZEL_SUCCESS);
    // The length register holds the enable bit, bit 31, together with the entry count: 8 entries
    // give 0x80000000 | 8.
    EXPECT_EQ(Model(0).registers().Peek(0x80244), 0x80000008u);
    EXPECT_EQ(_ZelOzukIsControlQueueEnabled(handle_, 5), 1);
    // Compares addresses, so the number must lead to the driver's own record and not to a copy of
    // it.
    EXPECT_EQ(_ZelOzukGetControlQueueInfoPtr(handle_, 5), &block().Hw.cq[OZUK_CQ_TYPE6]);
    desc = Command(0x0001);
    EXPECT_EQ(ZelSendControlQCmd(handle_, 5, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    // The command has to show up in this queue's log, which proves that it did not travel over the
    // admin ring.
    EXPECT_EQ(Model(0).queue(OzukFirmware::kType6).log().size(), 1u);
    EXPECT_EQ(ZelShutdownControlQ(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(firmware().Opcodes().back(), 0x0003) << "the admin block's queues say goodbye";
    // The first shutdown cleared the queue's state, so a second one is an error here, unlike on
    // the admin slot further down.
    EXPECT_EQ(ZelShutdownControlQ(handle_, 5), 0xC86A0A00u);
    // A ring that lost its enable bit.
    Model(0).registers().Poke(0x80200, 0x20);
    desc = Command(0x0001);
    // The poked value 0x20 keeps the count of 32 but lacks bit 31. Nothing told the software that
    // the queue went away, so the refusal comes from looking at the register. The two slots report
    // the same dead ring with different statuses.
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(ZelSendControlQCmd(handle_, 1, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0AB0u);
    // Putting the bit back is enough for sends to work again, so the refused sends above must not
    // tear down or mark the queue.
    Model(0).registers().Poke(0x80200, 0x80000020u);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    // Down and up again through the admin slots.
    EXPECT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).registers().Peek(0x80200), 0u);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_FEATURE_NOT_ENABLED);
    // Shutting down an admin queue that is already down counts as success.
    EXPECT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelInitializeAdminQ(handle_, 16), ZEL_SUCCESS);
    // The new count replaces the old one: 16 entries read back as 0x80000010, where the open had
    // 0x80000020.
    EXPECT_EQ(Model(0).registers().Peek(0x80200), 0x80000010u);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
}

// A queue whose rings cannot be made is left disabled: both length
// registers cleared, its flag clear, sends refused, 0xC86A0A00; it comes up
// once memory is there again.
TEST_F(OzukGlue, AQueueThatCannotComeUpIsLeftDisabled)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(0).registers();
    struct Case {
        const char *cause;
        u32 queue; // 0: the admin slots
        u64 send_length, receive_length;
        // The refusal covers a single allocation and is used up by the failing initialize, so
        // disarm has nothing to undo in these cases.
        std::function<void()> arm, disarm;
        STATUS_CODE status;
    } cases[] = {
        {"ring memory", 0, 0x80200, 0x80280, [&] { Model(0).injected_faults().RefuseAllocations(1); }, [] {},
         0xC86A0A00u},
        {"ring memory", 5, 0x80244, 0x802C4, [&] { Model(0).injected_faults().RefuseAllocations(1); }, [] {},
         0xC86A0A00u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cause << " on queue " << c.queue);
        // The open brings up the admin queue but not queue 5. Without this shutdown the initialize
        // would answer that the queue is already up and never reach the allocation.
        if (c.queue == 0) {
            ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
        }
        c.arm();
        EXPECT_EQ(c.queue ? ZelInitializeControlQ(handle_, c.queue, 8) : ZelInitializeAdminQ(handle_, 8), c.status);
        EXPECT_EQ(r.Peek(c.send_length), 0u);
        EXPECT_EQ(r.Peek(c.receive_length), 0u);
        ozuk_aq_desc desc = Command(0x0001);
        if (c.queue) {
            EXPECT_EQ(_ZelOzukIsControlQueueEnabled(handle_, c.queue), 0);
            EXPECT_EQ(ZelSendControlQCmd(handle_, c.queue, &desc, sizeof(desc), nullptr, 0, 0), 0xC86A0AB0u);
        } else {
            // The admin slots take no queue number; their flag is the one at index 1.
            EXPECT_EQ(block().QueueEnabled[1], 0);
            EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_FEATURE_NOT_ENABLED);
        }
        c.disarm();
        // The same call with the same count must now succeed, which it could not if the failed
        // attempt had left its flag set.
        EXPECT_EQ(c.queue ? ZelInitializeControlQ(handle_, c.queue, 8) : ZelInitializeAdminQ(handle_, 8),
                  ZEL_SUCCESS);
        EXPECT_EQ(r.Peek(c.send_length), 0x80000008u);
        EXPECT_EQ(r.Peek(c.receive_length), 0x80000008u);
        desc = Command(0x0001);
        EXPECT_EQ(c.queue ? ZelSendControlQCmd(handle_, c.queue, &desc, sizeof(desc), nullptr, 0, 0)
                          : ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0),
                  ZEL_SUCCESS);
    }
}

// A ring's length register holds 10 bits of entry count: 1024 entries were
// taken, the ring announced a length of 0 and every command on it timed
// out, and 0x10020 was cut to 32 without a word. Both are refused before
// anything is set up, and the queue comes up afterwards with a count that
// fits.
TEST_F(OzukGlue, EntryCountsTheRingCannotHoldAreRefused)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS);
    for (const u32 queue : {0u, 5u}) {
        SCOPED_TRACE(queue);
        // Queue 0 again means the admin slots, which are a different pair of functions.
        const auto init = [&](u32 entries) {
            return queue ? ZelInitializeControlQ(handle_, queue, entries) : ZelInitializeAdminQ(handle_, entries);
        };
        for (const u32 entries : {1024u, 0x10020u}) {
            EXPECT_EQ(init(entries), ZEL_INVALID_PARAMETER) << entries;
            // 0 is not a control queue number, so the admin queue is asked about as number 1.
            EXPECT_EQ(_ZelOzukIsControlQueueEnabled(handle_, queue ? queue : 1), 0);
        }
        ASSERT_EQ(init(8), ZEL_SUCCESS);
        ozuk_aq_desc desc = Command(0x0001);
        EXPECT_EQ(queue ? ZelSendControlQCmd(handle_, queue, &desc, sizeof(desc), nullptr, 0, 0)
                        : ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0),
                  ZEL_SUCCESS);
    }
}

TEST_F(OzukGlue, ToolsModeQueueThreeUsesTheStandardSet)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(13).registers();
    // In tools mode queues 1 and 3 share one record and one flag, so 1 has to go down before 3 can
    // come up.
    ASSERT_EQ(ZelShutdownControlQ(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelInitializeControlQ(handle_, 3, 8), ZEL_SUCCESS);
    // Queue 3 lands on the register set at 0x80200. The set at 0x80240, which queue 1 uses in this
    // mode, stays at zero until queue 1 is initialized again below.
    EXPECT_EQ(r.Peek(0x80200), 0x80000008u);
    EXPECT_EQ(r.Peek(0x80240), 0u);
    EXPECT_EQ(ZelInitializeControlQ(handle_, 1, 8), 0xC86A0A01u) << "both share the admin record and flag";
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ZelSendControlQCmd(handle_, 3, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(Model(13).queue(OzukFirmware::kAdmin).log().size(), 1u);
    ASSERT_EQ(ZelShutdownControlQ(handle_, 3), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(0x80200), 0x80000008u) << "tools-queue mode leaves the registers to their owner";
    ASSERT_EQ(ZelInitializeControlQ(handle_, 1, 8), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(0x80240), 0x80000008u);
    desc = Command(0x0001);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
}

TEST_F(OzukGlue, ToolsModeWithoutALiveQueueSendsNothingAndSaysSo)
{
    // Blank flash: the tools queue needs no ownership and no queue came up.
    ASSERT_EQ(Open(7, 0x20000000), ZEL_SUCCESS);
    firmware(7).ClearCommands();
    ozuk_aq_desc desc = Command(0x0001);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_FEATURE_NOT_ENABLED);
    // An empty log shows that the host refused the send by itself, before anything reached the
    // firmware.
    EXPECT_TRUE(firmware(7).commands().empty());
    Release();
    // The register window has no receive.
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReceiveControlQCmd(handle_, 1, &desc, sizeof(desc), nullptr, 0, nullptr), ZEL_INVALID_PARAMETER);
    firmware().ClearCommands();
    desc = Command(0x0001);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, &desc, sizeof(desc), nullptr, 0, 0), ZEL_SUCCESS);
    // One send through the window puts two commands on the wire: 0x0004 goes first, then the
    // caller's own.
    EXPECT_EQ(firmware().Opcodes(), (std::vector<u16>{0x0004, 0x0001}));
    EXPECT_EQ(ZelShutdownAdminQ(handle_), ZEL_SUCCESS) << "the window is not shut down";
    // The shutdown answered success without touching the flag, so the window stays usable.
    EXPECT_EQ(block().QueueEnabled[1], 1);
}

TEST_F(OzukGlue, ZeroInitHasNoQueues)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    adapter().InitFlags = 0;
    // With the flag still set, the initialize could answer that the queue is already up, and the
    // refusal for missing init flags would go unseen.
    block().QueueEnabled[1] = 0;
    EXPECT_EQ(_ZelOzukInitializeAdminQ(handle_, 8), 0xC86A0A00u);
    EXPECT_EQ(_ZelOzukInitializeControlQ(handle_, 5, 8), 0xC86A0A00u);
    // The rings were never taken down, so flag and init flags go back to what the open left for
    // the release to find.
    block().QueueEnabled[1] = 1;
    adapter().InitFlags = 0x10000000;
}

} // namespace
