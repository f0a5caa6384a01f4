// The engine peer's data path between two connected QPs: RDMA writes and
// reads through registered STags, inline sends, immediate data, and the
// error completions of a bad STag and of a send without a posted receive, and
// the statistics counters the traffic advances.
#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_pestat.h"

namespace zkt::test {
namespace {

// Drives two connected QPs against each other on the engine peer: A posts the sends, writes and
// reads, B supplies the receives, and each side's results are read from its own CQ. SetUp
// registers one 4096-byte block per side, so a test fills a block by offset, names the same bytes
// in a work request by virtual address and STag, polls, and then compares the other block. No test
// waits between a post and its poll, so the completion has to be ready when the post returns. Each
// signaled post is paired with one poll, since a completion left behind would answer the next one.
constexpr u64 kLocalVa = 0x40000000, kRemoteVa = 0x50000000;
// An STag carries the region's index from bit 8 up and an 8-bit key below it: 3 << 8 | 0x33 is
// 0x333, which SetUp splits again into index 3 and key 0x33.
constexpr u32 kLocalStag = 3u << 8 | 0x33, kRemoteStag = 4u << 8 | 0x44;

class IwarpDatapathTest : public IwarpTest {
protected:
    // The QPs come last because their completions go to the CQs made here, A's to cq_a_ and B's to
    // cq_b_. The fatal-failure guards are needed because an ASSERT inside a helper returns from
    // that helper alone.
    void SetUp() override
    {
        IwarpTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartCcq(16, 8));
        cq_a_ = MakeCq(1, 16);
        cq_b_ = MakeCq(2, 16);
        local_ = Dma(4096);
        remote_ = Dma(4096);
        // Registration ties a virtual base to the block: byte n of local_ is kLocalVa + n in a
        // work request, whatever its host pointer is.
        ASSERT_NO_FATAL_FAILURE(Register(local_, kLocalStag >> 8, (u8)kLocalStag, kLocalVa));
        ASSERT_NO_FATAL_FAILURE(Register(remote_, kRemoteStag >> 8, (u8)kRemoteStag, kRemoteVa));
        memory_a_ = QpSetup(10, 16, 8, 2, 2);
        memory_b_ = QpSetup(11, 16, 8, 2, 2);
        // The address pairs mirror each other: A's local 0xC0A80001 port 4000 is B's remote, and
        // the reverse. The engine pairs connections by this tuple, so changing one end alone
        // leaves A without a partner.
        ASSERT_NO_FATAL_FAILURE(MakeQp(&a_, memory_a_.get(), 1, 1, {0xC0A80001, 4000}, {0xC0A80002, 4001}));
        ASSERT_NO_FATAL_FAILURE(MakeQp(&b_, memory_b_.get(), 2, 2, {0xC0A80002, 4001}, {0xC0A80001, 4000}));
    }
    // The records are forgotten while their objects still exist; a handle left registered would go
    // on resolving to memory that dies with the fixture.
    void TearDown() override
    {
        ulviw_record_forget(&a_.qp_uk);
        ulviw_record_forget(&b_.qp_uk);
        ulviw_record_forget(&cq_a_->cq);
        ulviw_record_forget(&cq_b_->cq);
        IwarpTest::TearDown();
    }
    // Copies by byte offset without a bounds check, so offset + length has to stay within the
    // block's 4096 bytes.
    std::vector<u8> Bytes(const ulviw_dma_mem &block, u32 offset, u32 length)
    {
        std::vector<u8> bytes(length);
        ulviw_read_queue_memory(bytes.data(), static_cast<u8 *>(block.va) + offset, length);
        return bytes;
    }
    void Fill(const ulviw_dma_mem &block, u32 offset, const std::vector<u8> &bytes)
    {
        ulviw_write_queue_memory(static_cast<u8 *>(block.va) + offset, bytes.data(), (u32)bytes.size());
    }
    // Takes one completion and does not retry. An empty queue is recorded as a test failure, but
    // the struct is returned all the same, so a zero comp_status alone does not prove that
    // anything completed.
    ulviw_cq_poll_info Poll(CqMemory &cq)
    {
        ulviw_cq_poll_info info = {};
        EXPECT_EQ(ulviw_cq_poll_completion(&cq.cq.cq_uk, &info, true), ULVIW_SUCCESS);
        return info;
    }
    // Receives go to B and point into remote_, so a test reads the arrived bytes back at the same
    // offset. A failed post ends this helper but not the calling test.
    void PostReceive(u64 id, u32 offset, u32 length)
    {
        ulviw_sge sge = {kRemoteVa + offset, length, kRemoteStag};
        ulviw_post_rq_info rq = {id, &sge, 1};
        ASSERT_EQ(ulviw_post_receive(&b_.qp_uk, &rq), ULVIW_SUCCESS);
    }

    std::unique_ptr<CqMemory> cq_a_, cq_b_;
    std::unique_ptr<QpMemory> memory_a_, memory_b_;
    ulviw_dma_mem local_ = {}, remote_ = {};
    ulviw_sc_qp a_ = {}, b_ = {};
};

TEST_F(IwarpDatapathTest, RdmaWriteLandsInTheRemoteRegionAndABadKeyFails)
{
    const std::vector<u8> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Fill(local_, 100, data);
    // Two adjacent pieces, bytes 100-104 and 105-111, gather into one 12-byte write; a piece
    // skipped, swapped or cut short would show in the comparison.
    ulviw_sge pieces[2] = {{kLocalVa + 100, 5, kLocalStag}, {kLocalVa + 105, 7, kLocalStag}};
    ulviw_post_sq_info write = {};
    write.wr_id = 1;
    write.signaled = true;
    write.op.rdma_write = {pieces, 2, {kRemoteVa + 2000, 12, kRemoteStag}};
    ASSERT_EQ(ulviw_rdma_write(&a_.qp_uk, &write, true), ULVIW_SUCCESS);
    ulviw_cq_poll_info info = Poll(*cq_a_);
    EXPECT_EQ(info.comp_status, 0u);
    EXPECT_EQ(info.wr_id, 1u);
    EXPECT_EQ(Bytes(remote_, 2000, 12), data);

    write.wr_id = 2;
    // 0x444 becomes 0x445: index 4 still names the registered region, so the key is the one thing
    // wrong.
    write.op.rdma_write.rem_addr.stag = kRemoteStag ^ 0x01; // another key
    ASSERT_EQ(ulviw_rdma_write(&a_.qp_uk, &write, true), ULVIW_SUCCESS);
    info = Poll(*cq_a_);
    EXPECT_EQ(info.comp_status, 1u);
    EXPECT_EQ(info.wr_id, 2u);
    EXPECT_EQ(info.major_err, 0x07);
    // Replacing the whole address also restores the valid STag, which leaves the range as the sole
    // error: 4090 + 12 = 4102, six bytes beyond 4096.
    write.op.rdma_write.rem_addr = {kRemoteVa + 4090, 12, kRemoteStag}; // past the region's end
    write.wr_id = 3;
    ASSERT_EQ(ulviw_rdma_write(&a_.qp_uk, &write, true), ULVIW_SUCCESS);
    EXPECT_EQ(Poll(*cq_a_).comp_status, 1u);
}

// A destroy the engine refuses leaves the QP and its CQ in service: the
// caller still holds them (a connection's record still shows them), so the
// QP's completions and the CQ's context must still name them.
TEST_F(IwarpDatapathTest, RefusedDestroysKeepTheQueuesInService)
{
    const u64 cq_context = ulviw_cq_context_value(&cq_a_->cq);
    engine().refused_ops = {ULVIW_CQP_OP_DESTROY_QP, ULVIW_CQP_OP_DESTROY_CQ};
    // Posting the destroy succeeds; the refusal shows up when its completion is polled, which is
    // why the two calls expect different statuses.
    ASSERT_EQ(ulviw_sc_qp_destroy(&a_, 0, false, false, true), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_DESTROY_QP, nullptr), ULVIW_ERR_CQP_COMPL_ERROR);
    ASSERT_EQ(ulviw_sc_cq_destroy(&cq_a_->cq, 0, true), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_DESTROY_CQ, nullptr), ULVIW_ERR_CQP_COMPL_ERROR);
    engine().refused_ops.clear();
    EXPECT_EQ(ulviw_record_lookup(cq_context, ULVIW_SIG_CQ), &cq_a_->cq);

    ulviw_sge piece = {kLocalVa, 4, kLocalStag};
    ulviw_post_sq_info write = {};
    write.wr_id = 41;
    write.signaled = true;
    write.op.rdma_write = {&piece, 1, {kRemoteVa, 4, kRemoteStag}};
    ASSERT_EQ(ulviw_rdma_write(&a_.qp_uk, &write, true), ULVIW_SUCCESS);
    const ulviw_cq_poll_info info = Poll(*cq_a_);
    EXPECT_EQ(info.comp_status, 0u);
    EXPECT_EQ(info.wr_id, 41u);
    // The completion must resolve to A's own record, which it could not do if the refused destroy
    // had already dropped it.
    EXPECT_EQ(info.qp_handle, &a_.qp_uk);
}

TEST_F(IwarpDatapathTest, RdmaReadBringsTheRemoteBytes)
{
    const std::vector<u8> data = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    Fill(remote_, 300, data);
    ulviw_post_sq_info read = {};
    read.wr_id = 5;
    read.signaled = true;
    // The local destination comes first and the remote source second: five bytes travel from
    // remote offset 300 to local offset 10.
    read.op.rdma_read = {{kLocalVa + 10, 5, kLocalStag}, {kRemoteVa + 300, 5, kRemoteStag}};
    ASSERT_EQ(ulviw_rdma_read(&a_.qp_uk, &read, false, true), ULVIW_SUCCESS);
    const ulviw_cq_poll_info info = Poll(*cq_a_);
    EXPECT_EQ(info.op_type, ULVIWQP_OP_RDMA_READ);
    EXPECT_EQ(Bytes(local_, 10, 5), data);
}

TEST_F(IwarpDatapathTest, InlineSendWithImmediateDataAndASendWithoutAReceive)
{
    PostReceive(30, 0, 64);
    // Queued ahead of the post, because the receive's completion already exists when the post
    // returns.
    engine().immediate_data.push_back(0xFACE);
    const char text[] = "twenty bytes inline!";
    ulviw_post_sq_info send = {};
    send.wr_id = 7;
    send.op_type = ULVIWQP_OP_RDMA_SEND;
    send.signaled = true;
    send.op.inline_send = {text, 20};
    ASSERT_EQ(ulviw_inline_send(&a_.qp_uk, &send, 0, true), ULVIW_SUCCESS);
    const ulviw_cq_poll_info received = Poll(*cq_b_);
    EXPECT_EQ(received.wr_id, 30u);
    EXPECT_EQ(received.bytes_xfered, 20u);
    EXPECT_TRUE(received.imm_valid);
    EXPECT_EQ(received.imm_data, 0xFACEu);
    const std::vector<u8> arrived = Bytes(remote_, 0, 20);
    EXPECT_EQ(std::string(arrived.begin(), arrived.end()), std::string(text, 20));
    EXPECT_EQ(Poll(*cq_a_).wr_id, 7u);

    // Nothing posted on B: the sender's completion is an error. The walk
    // from the SQ tail finds this WQE only if the inline send before it
    // moved the tail by its two quanta (its fragment field says one).
    send.wr_id = 8;
    ASSERT_EQ(ulviw_inline_send(&a_.qp_uk, &send, 0, true), ULVIW_SUCCESS);
    const ulviw_cq_poll_info failed = Poll(*cq_a_);
    EXPECT_EQ(failed.comp_status, 1u);
    EXPECT_EQ(failed.wr_id, 8u);
    EXPECT_EQ(failed.major_err, 0x04);
}

TEST_F(IwarpDatapathTest, AReceiveTooSmallForTheSendCompletesInError)
{
    // Eight bytes of room for a 32-byte send: both ends must report it, so each CQ is polled for
    // an error.
    PostReceive(40, 0, 8);
    const std::vector<u8> data(32, 0x5A);
    Fill(local_, 0, data);
    ulviw_sge sge = {kLocalVa, 32, kLocalStag};
    ulviw_post_sq_info send = {};
    send.wr_id = 9;
    send.op_type = ULVIWQP_OP_RDMA_SEND;
    send.signaled = true;
    send.op.send = {&sge, 1};
    ASSERT_EQ(ulviw_send(&a_.qp_uk, &send, 0, true), ULVIW_SUCCESS);
    EXPECT_EQ(Poll(*cq_b_).comp_status, 1u);
    EXPECT_EQ(Poll(*cq_a_).comp_status, 1u);
}

// The counters the engine advances with its traffic, read through the
// statistics block: a 32-bit counter that wraps between two reads still
// adds only the requests made.
TEST_F(IwarpDatapathTest, TrafficAdvancesTheStatisticsCountersOfEitherSet)
{
    const struct {
        bool vf;
        u32 function;
        u32 requests_register;
    } cases[] = {{false, 0, 0x10600}, {true, 3, 0x1860C}};
    for (const auto &c : cases) {
        // The engine peer must count into the same set that the statistics block below is set up
        // to read, so both take their function and kind from the case.
        engine().stats_vf = c.vf;
        engine().stats_function = c.function;
        // Two requests follow, so the register goes from 0xFFFFFFFF through 0 to 1 while the total
        // must grow by 2. The value is planted before ulviw_hw_stat_init so that counting starts
        // from it.
        model().registers().Poke(c.requests_register, 0xFFFFFFFF);
        ulviw_dev_pestat stats = {};
        ASSERT_EQ(ulviw_device_init_pestat(&stats), ULVIW_SUCCESS);
        ulviw_hw_stat_init(&stats, (u8)c.function, &iwhw_, !c.vf);

        PostReceive(50, 0, 64);
        ulviw_post_sq_info send = {};
        send.op_type = ULVIWQP_OP_RDMA_SEND;
        send.signaled = true;
        send.op.inline_send = {"counted bytes", 13};
        ASSERT_EQ(ulviw_inline_send(&a_.qp_uk, &send, 0, true), ULVIW_SUCCESS);
        EXPECT_EQ(Poll(*cq_b_).bytes_xfered, 13u);
        EXPECT_EQ(Poll(*cq_a_).comp_status, 0u);
        // No receive posted: a failed request, nothing sent or received.
        ASSERT_EQ(ulviw_inline_send(&a_.qp_uk, &send, 0, true), ULVIW_SUCCESS);
        EXPECT_EQ(Poll(*cq_a_).comp_status, 1u);
        EXPECT_EQ(model().registers().Peek(c.requests_register), 1u) << "the register wrapped";

        u64 values[ULVIW_PESTAT_COUNT] = {};
        ASSERT_EQ(ulviw_hw_stat_read_all(&stats, values), ULVIW_SUCCESS);
        // Pairs of total index and expected value. Two requests were made and one failed, so the
        // message totals 9 and 11 hold 1 and the byte totals 10 and 12 hold 13, the length of the
        // one send that arrived.
        const u64 expected[][2] = {{0, 2}, {1, 1}, {9, 1}, {10, 13}, {11, 1}, {12, 13}};
        for (const auto &e : expected)
            EXPECT_EQ(values[e[0]], e[1]) << (c.vf ? "VF" : "PF") << " total " << e[0];
    }
}

} // namespace
} // namespace zkt::test
