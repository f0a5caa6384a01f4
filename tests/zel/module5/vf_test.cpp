// Virtual functions of a started 40-gigabit PF in MAC loopback: a VF opens
// on a block of the PF's queues behind one VEB with its own VSI and filter,
// gives those queues their rings when they have none, carries frames on its
// queue, takes messages the PF sends it on its own admin receive ring, sends
// its messages to the PF on its admin send ring, and refuses blocks outside
// the PF's queues.
#include <gtest/gtest.h>

#include <vector>

#include "feature_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_adminq.h"
#include "zel/adapters/module5/ulvo_dcb.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel/adapters/module5/ulvo_switch.h"
#include "zel/adapters/module5/ulvo_vf.h"
#include "zel_firmware_calls.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorSwitch;

class VfTest : public FeatureTest {
protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        interface_ = _ZelUlvoInterfaceFromHandle(handle_);
    }
    void TearDown() override
    {
        for (VF_HANDLE vf : opened_)
            _ZelVfReleaseAdapter(vf);
        FeatureTest::TearDown();
    }
    VF_HANDLE Open(u32 index, u32 with_aq = 1, STATUS_CODE expected = ZEL_SUCCESS)
    {
        VF_HANDLE vf = nullptr;
        EXPECT_EQ(_ZelVfInitializeAdapter(handle_, index, &vf, with_aq), expected) << index;
        if (expected == ZEL_SUCCESS && vf)
            opened_.push_back(vf);
        return vf;
    }
    void Close(VF_HANDLE vf)
    {
        opened_.erase(std::remove(opened_.begin(), opened_.end(), vf), opened_.end());
        EXPECT_EQ(_ZelVfReleaseAdapter(vf), ZEL_SUCCESS);
    }
    // A frame to a destination address whose other bytes are zero.
    static std::vector<u8> ToAddress(u8 first_destination_byte, u8 seed)
    {
        std::vector<u8> p = Frame(0x88B5, seed);
        for (int i = 0; i < 6; i++)
            p[i] = i == 0 ? first_destination_byte : 0;
        return p;
    }
    u32 Count(u8 type)
    {
        u32 n = 0;
        for (const auto &element : firmware().switch_state.elements())
            n += element.second.type == type;
        return n;
    }
    ulvo_vf_hw *Hw(VF_HANDLE vf) { return static_cast<ULVO_VF_HANDLE *>(vf)->hw; }
    // The next VF message (0x0801 event) on the PF's admin receive ring,
    // other events skipped; false when none is there.
    bool NextVfEvent(ulvo_aq_desc *desc, std::vector<u8> *payload)
    {
        for (int n = 0; n < 8; n++) {
            std::vector<u8> buffer(4096);
            s32 pending = 0;
            *desc = {};
            if (ZelReceiveAdminQCmd(handle_, desc, sizeof(*desc), buffer.data(), (u32)buffer.size(), &pending) !=
                ZEL_SUCCESS)
                return false;
            if (desc->opcode == 0x0801) {
                buffer.resize(desc->datalen);
                *payload = buffer;
                return true;
            }
        }
        return false;
    }

    ULVO_ADAPTER_INTERFACE *interface_ = nullptr;
    std::vector<VF_HANDLE> opened_;
};

TEST_F(VfTest, VfZeroRunsOnQueueOneBehindItsOwnVsi)
{
    SetUpQueue(1);
    VF_HANDLE vf = Open(0);
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(_ZelVfGetCurrentTxQueue(vf), 1u);
    EXPECT_EQ(_ZelVfGetCurrentRxQueue(vf), 1u);
    EXPECT_EQ(Count(BrenmoorSwitch::kVeb), 1u);
    EXPECT_EQ(Count(BrenmoorSwitch::kVsi), 2u);
    const ulvo_vsi_context &vsi = Hw(vf)->vsi;
    ASSERT_TRUE(firmware().switch_state.elements().count(vsi.seid));
    EXPECT_EQ(firmware().switch_state.elements().at(vsi.seid).uplink, interface_->veb_seid);
    // The VF's admin queue on its own registers.
    EXPECT_EQ(model().registers().Peek(ULVO_VF_ATQLEN(0)), 100u | 0x80000000u);
    EXPECT_EQ(model().registers().Peek(ULVO_VF_ARQLEN(0)), 100u | 0x80000000u);

    // A frame to the VF's address (zero at open) comes back on its queue; one
    // to another address on the PF's.
    const std::vector<u8> to_vf = ToAddress(0x00, 1), to_pf = ToAddress(0x02, 2);
    ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 1, (void *)to_vf.data(), (u32)to_vf.size(), 100, nullptr),
              ZEL_SUCCESS);
    ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 1, (void *)to_pf.data(), (u32)to_pf.size(), 100, nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(Receive(1), to_vf);
    EXPECT_TRUE(Receive(1).empty());
    EXPECT_EQ(Receive(0), to_pf);

    // Closed: its VSI and filter go, its queue is off, the VEB stays.
    const u16 seid = vsi.seid;
    Close(vf);
    EXPECT_FALSE(firmware().switch_state.elements().count(seid));
    EXPECT_EQ(Count(BrenmoorSwitch::kVeb), 1u);
    EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 1, 1));
    EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 1, 0));
    EXPECT_EQ(model().registers().Peek(ULVO_VF_ATQLEN(0)), 0u);
    ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 0, (void *)to_vf.data(), (u32)to_vf.size(), 100, nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(Receive(0), to_vf) << "no VF's filter steers it any more";
}

TEST_F(VfTest, QueueBlocksAndTheirLimits)
{
    const u32 queues = interface_->tx_queue_count;
    ASSERT_GE(queues, 8u);
    VF_HANDLE three = Open(3);
    EXPECT_EQ(_ZelVfGetCurrentTxQueue(three), 4u);
    EXPECT_TRUE(_ZelUlvoIsQueueEnabled(handle_, 4, 1));
    VF_HANDLE last_good = Open(queues - 3);
    EXPECT_EQ(_ZelVfGetCurrentTxQueue(last_good), queues - 2);
    EXPECT_EQ(Count(BrenmoorSwitch::kVeb), 1u) << "a second VF reuses the VEB";
    // A block ending at the PF's last queue, or past it, is refused and the
    // open leaves nothing behind.
    const u32 vsis = Count(BrenmoorSwitch::kVsi);
    for (u32 index : {queues - 2, queues + 5})
        Open(index, 1, ULVO_STATUS_VF_QUEUE_FAILED);
    EXPECT_EQ(Count(BrenmoorSwitch::kVsi), vsis);
    // Zero queues and a block past the end leave the VF's block as it was.
    EXPECT_EQ(_ZelVfAllocateTransmitResources(three, 0, 0), ULVO_STATUS_VF_QUEUE_FAILED);
    EXPECT_EQ(_ZelVfAllocateReceiveResources(three, 0, 0), ULVO_STATUS_VF_QUEUE_FAILED);
    EXPECT_EQ(_ZelVfAllocateTransmitResources(three, queues, 0), ULVO_STATUS_VF_QUEUE_FAILED);
    EXPECT_EQ(Hw(three)->first_queue, 4u);
    EXPECT_EQ(Hw(three)->queue_count, 1u);
    // A current queue outside the block.
    Hw(three)->current_queue = 9;
    EXPECT_EQ(_ZelVfGetCurrentTxQueue(three), 0xC86A2014u);
    Hw(three)->current_queue = 4;
}

TEST_F(VfTest, SwitchRefusalsDuringOpenAndFree)
{
    // The open: a refused VEB or VSI ends it with nothing left behind.
    const struct {
        u16 opcode;
        const char *text;
    } opens[] = {{0x0230, "VEB enablement failed"}, {0x0210, "VSI enablement failed"}};
    for (const auto &o : opens) {
        SCOPED_TRACE(o.text);
        firmware().SetReturnCode(o.opcode, 16);
        const u32 vsis = Count(BrenmoorSwitch::kVsi);
        VF_HANDLE vf = nullptr;
        const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] {
            EXPECT_EQ(_ZelVfInitializeAdapter(handle_, 0, &vf, 0), ULVO_STATUS_VF_QUEUE_FAILED);
        });
        EXPECT_NE(text.find(o.text), std::string::npos) << text;
        EXPECT_EQ(vf, nullptr);
        EXPECT_EQ(Count(BrenmoorSwitch::kVsi), vsis);
        EXPECT_EQ(Count(BrenmoorSwitch::kVeb), o.opcode == 0x0230 ? 0u : 1u);
    }
    // Freeing a queue: a refused filter removal is reported and the VSI still
    // goes; a refused VSI deletion ends the free.
    const struct {
        u16 opcode;
        bool vsi_gone;
    } frees[] = {{0x0251, true}, {0x0243, false}};
    for (const auto &f : frees) {
        SCOPED_TRACE(f.opcode);
        VF_HANDLE vf = Open(1, 0);
        const u16 seid = Hw(vf)->vsi.seid;
        firmware().SetReturnCode(f.opcode, 2);
        EXPECT_EQ(_ZelVfFreeTransmitResourcesPerQueue(vf, 2), ULVO_STATUS_VF_QUEUE_FAILED);
        EXPECT_EQ(firmware().switch_state.elements().count(seid) == 0, f.vsi_gone);
        EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 2, 1));
        if (!f.vsi_gone)
            ulvo_aq_delete_element(&interface_->hw, seid, nullptr); // what the refusal left
        Hw(vf)->queue_count = 0; // the block is gone already
        Close(vf);
    }
}

TEST_F(VfTest, AdminQueueMessagesAndTheCallsNotImplemented)
{
    VF_HANDLE vf = Open(2);
    ulvo_vf_hw *hw = Hw(vf);
    ASSERT_TRUE(hw->aq_initialized);
    // The same count again is refused; another count builds the rings anew.
    EXPECT_EQ(_ZelUlvoVfInitializeAdminQ(vf, 100), ULVO_STATUS_AQ_FAILED);
    ASSERT_EQ(_ZelUlvoVfInitializeAdminQ(vf, 16), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(ULVO_VF_ARQLEN(2)), 16u | 0x80000000u);

    // A message the PF sends to VF 2 arrives on the VF's receive ring with
    // its cookie.
    u8 body[5] = {9, 8, 7, 6, 5};
    ASSERT_EQ(ulvo_aq_send_msg_to_vf(&interface_->hw, 2, 0x44, 0x55, body, sizeof(body), nullptr), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_send_msg_to_vf(&interface_->hw, 2, 0x46, 0, nullptr, 0, nullptr), ULVO_SUCCESS);
    u8 payload[64] = {};
    ulvo_arq_event_info event = {};
    event.buf_len = sizeof(payload);
    event.msg_buf = payload;
    u16 pending = 0;
    ASSERT_EQ(ulvo_clean_arq_element(&hw->hw, &event, &pending), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.cookie_high, 0x44u);
    EXPECT_EQ(event.desc.cookie_low, 0x55u);
    EXPECT_EQ(event.msg_len, sizeof(body));
    EXPECT_EQ(payload[4], 5);
    ASSERT_EQ(ulvo_clean_arq_element(&hw->hw, &event, &pending), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.cookie_high, 0x46u);
    EXPECT_EQ(event.msg_len, 0);
    // A VF without a receive ring takes no message.
    EXPECT_EQ(ulvo_aq_send_msg_to_vf(&interface_->hw, 31, 1, 0, nullptr, 0, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);

    // The VF's own receive is not implemented: ten polls 10 ms apart.
    const u64 before = clock().Peek();
    u16 length = sizeof(payload);
    EXPECT_EQ(_ZelVfReceiveMessageFromPf(vf, payload, &length), ZEL_NOT_IMPLEMENTED);
    EXPECT_GE(clock().Peek() - before, 100000000ull);
    EXPECT_LT(clock().Peek() - before, 150000000ull);

    // A message from a VF: an event on the PF's receive ring whose word at 8 is 1.
    zkt::sim::QueueDescriptor from_vf = {};
    zkt::sim::DescPut16(from_vf, 2, 0x0801);
    zkt::sim::DescPut32(from_vf, 8, 1);
    ASSERT_TRUE(pf_queue().PostEvent(from_vf, {1, 2, 3}));
    length = sizeof(payload);
    EXPECT_EQ(_ZelVfReceiveMessageFromVf(handle_, payload, &length), ZEL_SUCCESS);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(payload[2], 3);

    u8 message[4] = {};
    EXPECT_EQ(_ZelVfClearSendAdminQ(vf), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelVfReset(vf, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelVfSendMessageToVf(handle_, 2, message, 4), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelVfSendAdminQCmd(vf, message, nullptr, 0), ZEL_NOT_IMPLEMENTED);
}

// A VF's message used to be dropped while the send reported success; it
// now crosses on the VF's admin send ring and the firmware posts it on the
// PF's receive ring (the VF's number in the return-value field, cookie 1),
// where the PF's poll takes it. A send nothing could carry says so.
TEST_F(VfTest, VfMessagesCrossToThePfOnTheVfAdminQueue)
{
    VF_HANDLE vf = Open(2);
    VF_HANDLE without_aq = Open(3, 0);
    ASSERT_FALSE(Hw(without_aq)->aq_initialized);
    const std::vector<u8> ten = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
    const struct {
        const char *what;
        VF_HANDLE vf;
        std::vector<u8> message;
        u16 refusal; // firmware return code for 0x0801, 0 for none
        STATUS_CODE sent;
    } cases[] = {
        {"ten bytes", vf, ten, 0, ZEL_SUCCESS},
        {"no bytes", vf, {}, 0, ZEL_SUCCESS},
        {"refused by the firmware", vf, {7, 7}, 2, ULVO_STATUS_VF_SEND_FAILED},
        {"VF without its admin queue", without_aq, {7}, 0, ULVO_STATUS_VF_NO_ADMINQ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refusal)
            firmware().SetReturnCode(0x0801, c.refusal);
        std::vector<u8> message = c.message;
        message.reserve(1);
        EXPECT_EQ(_ZelUlvoVfSendMessageToPf(c.vf, message.data(), (u16)message.size()), c.sent);
        ulvo_aq_desc event = {};
        std::vector<u8> payload;
        const bool arrived = NextVfEvent(&event, &payload);
        EXPECT_EQ(arrived, c.sent == ZEL_SUCCESS);
        if (!arrived)
            continue;
        EXPECT_EQ(event.retval, 2u) << "the sending VF";
        EXPECT_EQ(event.cookie_high, ULVO_VF_MESSAGE);
        EXPECT_EQ(payload, c.message);
    }
    EXPECT_EQ(_ZelUlvoVfSendMessageToPf(vf, nullptr, 4), ZEL_INVALID_PARAMETER);

    // The PF's own poll takes the message with its length.
    ASSERT_EQ(_ZelVfSendMessageToPf(vf, (void *)ten.data(), (u16)ten.size()), ZEL_SUCCESS);
    u8 received[64] = {};
    u16 length = sizeof(received);
    ASSERT_EQ(_ZelVfReceiveMessageFromVf(handle_, received, &length), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u8>(received, received + length), ten);
}

// The VF's queues are PF queues: on a started PF one without a ring gets
// its ring, buffers and context at open (else a frame sent on it has nowhere
// to go while the open reports success), carries frames, and gives them
// back at close; a queue that had its ring before keeps it.
TEST_F(VfTest, VfQueuesGetTheirRingsAndGiveThemBack)
{
    ASSERT_EQ(_ZelUlvoTxQueue(handle_, 2)->ring, nullptr);
    ASSERT_EQ(_ZelUlvoRxQueue(handle_, 2)->ring, nullptr);
    VF_HANDLE vf = Open(1);
    ASSERT_NE(vf, nullptr);
    EXPECT_NE(_ZelUlvoTxQueue(handle_, 2)->ring, nullptr);
    EXPECT_NE(_ZelUlvoRxQueue(handle_, 2)->ring, nullptr);
    EXPECT_TRUE(_ZelUlvoIsQueueEnabled(handle_, 2, 1));
    EXPECT_TRUE(_ZelUlvoIsQueueEnabled(handle_, 2, 0));
    clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
    const std::vector<u8> to_vf = ToAddress(0x00, 7);
    ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(handle_, 2, (void *)to_vf.data(), (u32)to_vf.size(), 100, nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(Receive(2), to_vf);
    Close(vf);
    EXPECT_EQ(_ZelUlvoTxQueue(handle_, 2)->ring, nullptr);
    EXPECT_EQ(_ZelUlvoRxQueue(handle_, 2)->ring, nullptr);
    EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 2, 1));

    SetUpQueue(3);
    VF_HANDLE other = Open(2);
    Close(other);
    EXPECT_NE(_ZelUlvoTxQueue(handle_, 3)->ring, nullptr) << "the ring was not the VF's";
    EXPECT_NE(_ZelUlvoRxQueue(handle_, 3)->ring, nullptr);
}

// A queue block is only set up when each of its queues is: a queue early in
// the block whose ring (or head write-back area, or receive buffer) gets no
// memory fails the block with that queue's failure, the queues after it are
// not taken (they cannot make up for it), and the close gives back what the
// block holds.
TEST_F(VfTest, AQueueWithoutMemoryFailsItsWholeBlock)
{
    const struct {
        const char *name;
        u32 index; // the VF; its block of two starts at queue 2 x index + 1
        bool transmit;
        u32 spared; // DMA blocks let through before the refusal
        STATUS_CODE expected;
    } cases[] = {
        {"transmit ring", 1, true, 0, ULVO_STATUS_VF_QUEUE_FAILED},
        {"transmit head write-back", 2, true, 1, ULVO_STATUS_VF_QUEUE_FAILED},
        {"receive ring", 3, false, 0, ZEL_RESOURCE_ALLOCATION_FAILED},
        {"receive buffer", 4, false, 1, ZEL_RESOURCE_ALLOCATION_FAILED},
    };
    ASSERT_GT(interface_->tx_queue_count, 12u);
    ASSERT_GT(interface_->rx_queue_count, 12u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VF_HANDLE vf = Open(c.index);
        ASSERT_NE(vf, nullptr);
        const u32 first = 2 * c.index + 1, direction = c.transmit ? 1 : 0;
        model().injected_faults().RefuseAllocations(1, c.spared);
        const STATUS_CODE status =
            c.transmit ? _ZelVfAllocateTransmitResources(vf, 2, 0) : _ZelVfAllocateReceiveResources(vf, 2, 0);
        model().injected_faults().Clear();
        EXPECT_EQ(status, c.expected);
        EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, first, direction)) << "the queue without memory";
        EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, first + 1, direction)) << "the block ends there";
        EXPECT_EQ(c.transmit ? (void *)_ZelUlvoTxQueue(handle_, first + 1)->ring
                             : (void *)_ZelUlvoRxQueue(handle_, first + 1)->ring,
                  nullptr);
        Close(vf);
    }
}

// A failed open hands back no VF, so what it had made on the PF would stay
// there for good: the transmit queue's VSI with its filter and the running
// queue go again whichever queue could not be turned on.
TEST_F(VfTest, AFailedOpenLeavesNoVsiOrQueueBehind)
{
    const struct {
        const char *name;
        u32 refused_enable;
    } cases[] = {{"receive queue", ULVO_QRX_ENA(1)}, {"transmit queue", ULVO_QTX_ENA(1)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const u32 vsis = Count(BrenmoorSwitch::kVsi);
        model().injected_faults().FailRegisters(0, c.refused_enable, c.refused_enable, zkt::sim::Faults::Access::Write,
                                                zkt::sim::Faults::kEvery);
        VF_HANDLE vf = nullptr;
        EXPECT_NE(_ZelVfInitializeAdapter(handle_, 0, &vf, 0), ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(vf, nullptr);
        EXPECT_EQ(Count(BrenmoorSwitch::kVsi), vsis);
        EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 1, 1));
        EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 1, 0));
    }
    Close(Open(0));
}

// Giving a receive block back: a queue that does not turn off is reported
// and answers the free's failure, and the queues after it are still turned
// off (the last one going does not make the free a success).
TEST_F(VfTest, AReceiveQueueThatStaysOnFailsTheBlockFree)
{
    VF_HANDLE vf = Open(1);
    ASSERT_NE(vf, nullptr);
    ASSERT_EQ(_ZelVfAllocateReceiveResources(vf, 2, 0), ZEL_SUCCESS);
    ASSERT_TRUE(_ZelUlvoIsQueueEnabled(handle_, 3, 0));
    ASSERT_TRUE(_ZelUlvoIsQueueEnabled(handle_, 4, 0));
    model().injected_faults().FailRegisters(0, ULVO_QRX_ENA(3), ULVO_QRX_ENA(3), zkt::sim::Faults::Access::Write);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { status = _ZelVfFreeReceiveResources(vf); });
    model().injected_faults().Clear();
    EXPECT_EQ(status, ULVO_STATUS_QUEUE_DISABLE_FAILED);
    EXPECT_NE(text.find("Failed to free RX Queue #3"), std::string::npos) << text;
    EXPECT_TRUE(_ZelUlvoIsQueueEnabled(handle_, 3, 0));
    EXPECT_FALSE(_ZelUlvoIsQueueEnabled(handle_, 4, 0)) << "the others are still freed";
    EXPECT_EQ(_ZelUlvoDisableQueue(handle_, 3, 0, nullptr), ZEL_SUCCESS);
    Close(vf);
}

// The VF's own admin queue is a part of the open the open does not depend
// on: without memory for its rings the VF still opens with no admin queue,
// and setting the queue up later answers the refusal (no entries: a
// refused count).
TEST_F(VfTest, AVfWithoutMemoryForItsRecordsIsRefused)
{
    // The handle record, then the VF hw record, refused: 0xC86A0002 and the
    // record's message; the VF opens once memory is there.
    const u32 sizes[] = {sizeof(ULVO_VF_HANDLE), sizeof(ulvo_vf_hw)};
    const char *messages[] = {"Unable to allocate memory for VF adapter", "Unable to allocate memory for VF interface"};
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(messages[n]);
        const u32 spared = n == 1 && sizes[1] == sizes[0] ? 1 : 0;
        std::string text;
        {
            zkt::sim::HeapShortage shortage(sizes[n], spared);
            text = DebugOutput(ZEL_DEBUG_INIT, [&] { Open(1, 1, ZEL_NOT_ENOUGH_SPACE); });
            EXPECT_EQ(shortage.refused(), 1u);
        }
        EXPECT_NE(text.find(messages[n]), std::string::npos) << text;
    }
    Close(Open(1));
}

TEST_F(VfTest, AVfAdminQueueWithoutMemoryIsRefusedAndTheVfStillOpens)
{
    model().injected_faults().RefuseAllocations(1);
    VF_HANDLE vf = Open(1);
    model().injected_faults().Clear();
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(Hw(vf)->aq_initialized, 0);
    EXPECT_EQ(_ZelUlvoVfInitializeAdminQ(vf, 0), ULVO_STATUS_AQ_FAILED) << "no entries";
    const struct {
        const char *name;
        u32 spared;
    } cases[] = {{"send ring", 0}, {"a later ring or buffer block", 1 + ULVO_VF_ADMINQ_ENTRIES}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model().injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_EQ(_ZelUlvoVfInitializeAdminQ(vf, ULVO_VF_ADMINQ_ENTRIES), ULVO_STATUS_VF_QUEUE_FAILED);
        model().injected_faults().Clear();
        EXPECT_EQ(Hw(vf)->aq_initialized, 0);
        EXPECT_EQ(Hw(vf)->hw.asq.count, 0u) << "the send ring is given back";
    }
    EXPECT_EQ(_ZelUlvoVfInitializeAdminQ(vf, ULVO_VF_ADMINQ_ENTRIES), ZEL_SUCCESS);
    Close(vf);
}

} // namespace
} // namespace zkt::test
