// Queue contexts and LAN transmit queues of the shared code: the packer and
// unpacker on the four tables, the context writers' queue limits and
// registers, the add/disable commands' size checks and the VSI queue
// operations' refusals before anything is sent.
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_qctx.h"
#include "zel/adapters/module7/ozuk_txrx.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

class OzukQueueContext : public OzukHostTest {
protected:
    hw_100g *hw() { return &block().Hw; }
    zkt::sim::RegisterFile &regs() { return Model(0).registers(); }
};

u64 ImageBits(const u8 *image, u32 lsb, u32 width)
{
    u64 value = 0;
    for (u32 i = 0; i < width; i++)
        if (image[(lsb + i) / 8] >> ((lsb + i) % 8) & 1)
            value |= 1ull << i;
    return value;
}

TEST(OzukContextPacker, ReceiveBaseLiesAtBits32To88WithBits21To31Clear)
{
    ozuk_rlan_ctx context = {};
    context.base = 0x123456789ull;
    context.cpuid = 0xFF;
    context.head = 0x1FFF;
    u8 image[OZUK_RLAN_CTX_BYTES + 8] = {};
    ASSERT_EQ(ozuk_set_ctx(reinterpret_cast<const u8 *>(&context), image, ozuk_rlan_ctx_info), OZUK_SUCCESS);
    EXPECT_EQ(ImageBits(image, 32, 57), 0x123456789ull);
    EXPECT_EQ(ImageBits(image, 21, 11), 0u);
    EXPECT_EQ(ImageBits(image, 0, 21), 0x1FFFFFull);
}

// Every member set to all ones comes back as its field's width allows.
template <typename Record> void RoundTrip(const ozuk_ctx_ele *table, bool stops_early)
{
    Record full;
    memset(&full, 0xFF, sizeof(full));
    u8 image[96] = {};
    const s32 packed = ozuk_set_ctx(reinterpret_cast<const u8 *>(&full), image, table);
    EXPECT_EQ(packed, stops_early ? OZUK_ERR_INVAL_SIZE : OZUK_SUCCESS);
    Record back;
    memset(&back, 0, sizeof(back));
    ozuk_get_ctx(image, reinterpret_cast<u8 *>(&back), table);
    for (const ozuk_ctx_ele *e = table; e->width; e++) {
        if (e->size_of > 8 || e->width > 8u * e->size_of || (e->lsb % 8u) + e->width > 8u * e->size_of)
            continue; // the field does not fit its member's access
        u64 value = 0;
        memcpy(&value, reinterpret_cast<const u8 *>(&back) + e->offset, e->size_of);
        EXPECT_EQ(value, e->width >= 64 ? ~0ull : (1ull << e->width) - 1) << "field at bit " << e->lsb;
    }
}

TEST(OzukContextPacker, PackThenUnpackGivesBackEveryFieldThatFits)
{
    RoundTrip<ozuk_tlan_ctx>(ozuk_tlan_ctx_info, false);
    RoundTrip<ozuk_rlan_ctx>(ozuk_rlan_ctx_info, false);
    RoundTrip<ozuk_tx_drbell_q_ctx>(ozuk_tx_drbell_q_ctx_info, false);
    RoundTrip<ozuk_tx_cmpltnq_ctx>(ozuk_tx_cmpltnq_ctx_info, true);
}

TEST(OzukContextPacker, OneByteStateMemberWritesOnlyBits171To175)
{
    ozuk_tlan_ctx context = {};
    context.int_q_state = 0xFF;
    u8 image[OZUK_TLAN_CTX_BYTES + 8] = {};
    ASSERT_EQ(ozuk_set_ctx(reinterpret_cast<const u8 *>(&context), image, ozuk_tlan_ctx_info), OZUK_SUCCESS);
    EXPECT_EQ(image[21], 0xF8);
    EXPECT_EQ(image[22], 0);
}

TEST_F(OzukQueueContext, WritersStopAtTheirQueueLimitsBeforeAnyRegister)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    // Queue 2048's first register would be queue 0's second.
    regs().Poke(0x282000, 0xA5A5A5A5);
    ozuk_rlan_ctx rx = {};
    rx.base = 1;
    EXPECT_EQ(ozuk_write_rxq_ctx(hw(), &rx, 2048), OZUK_ERR_PARAM);
    EXPECT_EQ(regs().Peek(0x282000), 0xA5A5A5A5u);
    EXPECT_EQ(ozuk_write_rxq_ctx(hw(), nullptr, 0), OZUK_ERR_BAD_PTR);
    ozuk_tx_drbell_q_ctx drbell = {};
    EXPECT_EQ(ozuk_write_tx_drbell_q_ctx(hw(), &drbell, 256), OZUK_ERR_PARAM);
    ozuk_tx_cmpltnq_ctx cq = {};
    EXPECT_EQ(ozuk_write_tx_cmpltnq_ctx(hw(), &cq, 512), OZUK_ERR_PARAM);
    const struct {
        s32 (*clear)(hw_100g *, u32);
        u32 beyond;
    } kClears[] = {{ozuk_clear_rxq_ctx, 2048}, {ozuk_clear_tx_drbell_q_ctx, 256}, {ozuk_clear_tx_cmpltnq_ctx, 512}};
    for (const auto &c : kClears) {
        EXPECT_EQ(c.clear(hw(), c.beyond), OZUK_ERR_PARAM);
        EXPECT_EQ(c.clear(hw(), c.beyond - 1), OZUK_SUCCESS);
    }
    EXPECT_EQ(regs().Peek(0x282000), 0xA5A5A5A5u);
}

// A clear whose register write did not reach the device once answered
// success, leaving part of the old context (its ring address among it)
// unseen: it now says so, and still clears the other words.
TEST_F(OzukQueueContext, AClearWhoseWriteIsLostSaysSo)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    const struct {
        s32 (*clear)(hw_100g *, u32);
        u32 second; // the queue's register of the second word
        u32 third;
    } kClears[] = {{ozuk_clear_rxq_ctx, 0x282000 + 4 * 5, 0x284000 + 4 * 5},
                   {ozuk_clear_tx_drbell_q_ctx, 0x2D0400 + 4 * 5, 0x2D0800 + 4 * 5},
                   {ozuk_clear_tx_cmpltnq_ctx, 0xF1000 + 4 * 5, 0xF1800 + 4 * 5}};
    for (const auto &c : kClears) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.second);
        regs().Poke(c.second, 0x11111111);
        regs().Poke(c.third, 0x22222222);
        Model(0).injected_faults().FailRegisters(0, c.second, c.second + 3, Access::Write, 1);
        EXPECT_EQ(c.clear(hw(), 5), (s32)ZEL_OS_IO_FAILURE);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.second), 0x11111111u) << "the lost write";
        EXPECT_EQ(regs().Peek(c.third), 0u) << "the words after it";
        EXPECT_EQ(c.clear(hw(), 5), OZUK_SUCCESS);
        EXPECT_EQ(regs().Peek(c.second), 0u);
    }
}

TEST_F(OzukQueueContext, ReceiveWriterForcesItsLastFieldAndWritesEightRegisters)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    ozuk_rlan_ctx rx = {};
    rx.base = 0x123456789ull;
    rx.qlen = 64;
    ASSERT_EQ(ozuk_write_rxq_ctx(hw(), &rx, 7), OZUK_SUCCESS);
    EXPECT_EQ(rx.prefena, 1);
    EXPECT_EQ(regs().Peek(0x280000 + 0x2000 * 1 + 28), 0x23456789u);
    EXPECT_EQ(regs().Peek(0x280000 + 0x2000 * 2 + 28), 0x1u | (64u << 25));
    EXPECT_EQ(regs().Peek(0x280000 + 0x2000 * 6 + 28), 1u << 9) << "bit 201";
}

TEST_F(OzukQueueContext, CompletionWriterWritesAll22RegistersAlthoughThePackerStops)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    for (u32 i = 0; i < 22; i++)
        regs().Poke(0xF0800 + 0x800 * i + 4 * 9, 0xEEEEEEEE);
    ozuk_tx_cmpltnq_ctx cq = {};
    cq.base = 0x1000;
    cq.q_len = 32;
    memset(cq.cmpl_q_state, 0xFF, sizeof(cq.cmpl_q_state));
    ASSERT_EQ(ozuk_write_tx_cmpltnq_ctx(hw(), &cq, 9), OZUK_SUCCESS);
    EXPECT_EQ(regs().Peek(0xF0800 + 4 * 9), 0x1000u);
    EXPECT_EQ(regs().Peek(0xF0800 + 0x800 * 2 + 4 * 9), 32u);
    for (u32 i = 3; i < 22; i++)
        EXPECT_EQ(regs().Peek(0xF0800 + 0x800 * i + 4 * 9), 0u) << "register " << i;
}

TEST_F(OzukQueueContext, DisableListsMustMatchTheirGroupSizes)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    u8 list[32] = {};
    auto group = [&](u32 at, u8 queues) { list[at + 4] = queues; };
    const struct {
        const char *name;
        u8 groups;
        u8 first_queues, second_queues;
        u16 size;
        s32 status;
    } kCases[] = {
        {"one queue in 8 bytes", 1, 1, 0, 8, OZUK_SUCCESS},
        {"one queue in 6 bytes", 1, 1, 0, 6, OZUK_ERR_PARAM},
        {"two groups of one queue", 2, 1, 1, 16, OZUK_SUCCESS},
        {"two groups in 14 bytes", 2, 1, 1, 14, OZUK_ERR_PARAM},
        // An even count is padded to keep each group on four bytes: two
        // queues take 12, not the unpadded 10.
        {"a group of two queues", 1, 2, 0, 12, OZUK_SUCCESS},
        {"a group of two queues unpadded", 1, 2, 0, 10, OZUK_ERR_PARAM},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        memset(list, 0, sizeof(list));
        group(0, c.first_queues);
        group(c.first_queues % 2 ? 8 : 10, c.second_queues);
        Model(0).firmware().ClearCommands();
        EXPECT_EQ(ozuk_aq_dis_lan_txq(hw(), c.groups, reinterpret_cast<ozuk_aqc_dis_txq_item *>(list), c.size, 0, 0,
                                      nullptr),
                  c.status);
        EXPECT_EQ(SentTo(0, 0x0C31).size(), c.status == OZUK_SUCCESS ? 1u : 0u);
    }
    EXPECT_EQ(ozuk_aq_dis_lan_txq(hw(), 0, nullptr, 0, 0, 0, nullptr), OZUK_ERR_PARAM) << "no list, no reset";
    EXPECT_EQ(ozuk_aq_dis_lan_txq(hw(), 128, reinterpret_cast<ozuk_aqc_dis_txq_item *>(list), 8, 0, 0, nullptr),
              OZUK_ERR_PARAM);
    ASSERT_EQ(ozuk_aq_dis_lan_txq(hw(), 0, nullptr, 0, 1, 0x7FF, nullptr), OZUK_SUCCESS);
    const auto sent = SentTo(0, 0x0C31);
    EXPECT_EQ(sent.back()[16], 9) << "VM reset";
    EXPECT_EQ(zkt::sim::DescGet16(sent.back(), 18), 0x3FF | 0x1400);
}

TEST_F(OzukQueueContext, MoveRefusesWhatItCannotDo)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    u32 blocked = 0;
    u8 buf[8] = {};
    EXPECT_EQ(ozuk_aq_move_recfg_lan_txq(hw(), 1, true, false, false, false, 51, nullptr, buf, 8, nullptr, nullptr),
              OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_move_recfg_lan_txq(hw(), 1, false, false, false, false, 1, nullptr, buf, 8, nullptr, nullptr),
              OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_move_recfg_lan_txq(hw(), 1, false, true, false, false, 1, nullptr, buf, 8, nullptr, nullptr),
              OZUK_ERR_PARAM);
    EXPECT_TRUE(SentTo(0, 0x0C32).empty());
    u8 moved = 0;
    ASSERT_EQ(ozuk_aq_move_recfg_lan_txq(hw(), 3, true, true, false, false, 50, &blocked, buf, 8, &moved, nullptr),
              OZUK_SUCCESS);
    EXPECT_EQ(moved, 3);
    const auto sent = SentTo(0, 0x0C32);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][16], 3);
    EXPECT_EQ(sent[0][19], 200);
}

TEST_F(OzukQueueContext, VsiQueueOperationsRefuseBeforeSending)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    port_info_100g *pi = hw()->port_info;
    Model(0).firmware().ClearCommands();
    // No TEID of the list is in the tree: nothing is sent.
    const u16 index = 0;
    const u32 teid = 0xDEAD;
    EXPECT_EQ(ozuk_dis_vsi_txq(pi, hw()->fw_vsi_num, 0, 1, nullptr, &index, &teid, 0, 0, nullptr),
              OZUK_ERR_DOES_NOT_EXIST);
    // A queue handle the VSI does not have.
    ozuk_aqc_add_tx_qgrp group = {};
    group.num_txqs = 1;
    EXPECT_EQ(ozuk_ena_vsi_txq(pi, hw()->fw_vsi_num, 0, 5, 1, &group, sizeof(group), nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_ena_vsi_txq(pi, hw()->fw_vsi_num, 0, 0, 2, &group, sizeof(group), nullptr), OZUK_ERR_MAX_LIMIT);
    EXPECT_EQ(ozuk_ena_vsi_txq(nullptr, hw()->fw_vsi_num, 0, 0, 1, &group, sizeof(group), nullptr), OZUK_ERR_CFG);
    EXPECT_TRUE(Model(0).firmware().commands().empty());
}

TEST_F(OzukQueueContext, AQueueTheFirmwareAlreadyHasIsAccepted)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    const u32 teid = _ZelOzukTxQueue(handle_, 0)->queue_teid;
    // Set up once more: the firmware answers return code 13 (exists).
    ASSERT_EQ(_ZelOzukSetupTransmitStructuresPerQueue(handle_, 0), ZEL_SUCCESS);
    const auto &adds = Model(0).firmware().commands();
    EXPECT_EQ(zkt::sim::DescGet16(adds.back().answer, 6), 13) << "the firmware's answer";
    EXPECT_EQ(Model(0).datapath().tx_queues().at(0).teid, teid);
}

} // namespace
