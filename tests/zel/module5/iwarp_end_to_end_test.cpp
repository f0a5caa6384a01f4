// The iWARP shared code end to end on the engine peer: device, control queue
// pair and completion queue, CEQ 0 and the AEQ; two connected QPs with their
// CQs and registered buffers; five receives on one and five 1024-byte sends
// on the other give ten completions and the payload byte for byte; a
// completion event and an asynchronous event; everything destroyed in
// reverse; and an independent model of the formats decodes the engine's log
// and agrees with what was issued.
#include <sstream>

#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_event_queues.h"

namespace zkt::test {
namespace {

// The test keeps two accounts of one run. Each control operation is issued through the shared code
// and its name appended to a list in the same order, while payload moves from QP A to QP B and is
// checked through their CQs. At the end that list and the traffic totals are rendered as the exact
// text the Python decoder must print from the engine's log, so adding, dropping or reordering an
// operation means changing the list with it.
constexpr u32 kBuffers = 5, kBufferBytes = 1024;
constexpr u64 kSendVa = 0x10000000, kReceiveVa = 0x20000000;
// An STag is an index shifted left by 8 with a key in the low byte: 1 and 0x11 give 0x111, 2 and
// 0x22 give 0x222. Registration takes the two halves apart again, the work requests carry the
// whole value, and deallocation uses the index alone.
constexpr u32 kSendStag = 1u << 8 | 0x11, kReceiveStag = 2u << 8 | 0x22;

// Renders names as the decoder prints a list, with a comma and a space between items: A and B
// become ["A", "B"], and no names give []. Nothing is escaped, so a name must not contain a quote
// or backslash.
std::string Quoted(const std::vector<std::string> &names)
{
    std::string text = "[";
    for (size_t i = 0; i < names.size(); i++)
        text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "]";
}

TEST_F(IwarpTest, TwoConnectedQueuePairsMovePayloadThroughTheEngine)
{
    std::vector<std::string> issued;
    ASSERT_NO_FATAL_FAILURE(StartCcq(4, 4));
    issued.push_back("CREATE_CQ");

    // CEQ 0 and the AEQ.
    ulviw_sc_ceq ceq = {};
    // 16 entries of 8 bytes; the size must stay in step with elem_cnt below. The AEQ ring is
    // likewise 8 entries of 16 bytes.
    ulviw_dma_mem ceq_ring = Dma(16 * 8);
    ulviw_ceq_init_info ceq_info = {};
    ceq_info.dev = dev_.get();
    ceq_info.ceqe_base = static_cast<u64 *>(ceq_ring.va);
    ceq_info.ceqe_pa = ceq_ring.pa;
    ceq_info.elem_cnt = 16;
    ASSERT_EQ(ulviw_sc_ceq_init(&ceq, &ceq_info), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_cceq_create(&ceq, 0), ULVIW_SUCCESS);
    issued.push_back("CREATE_CEQ");
    ulviw_sc_aeq aeq = {};
    ulviw_dma_mem aeq_ring = Dma(8 * 16);
    ulviw_aeq_init_info aeq_info = {};
    aeq_info.dev = dev_.get();
    aeq_info.aeqe_base = static_cast<u64 *>(aeq_ring.va);
    aeq_info.aeq_elem_pa = aeq_ring.pa;
    aeq_info.elem_cnt = 8;
    ASSERT_EQ(ulviw_sc_aeq_init(&aeq, &aeq_info), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_aeq_create(&aeq, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_aeq_create_done(&aeq), ULVIW_SUCCESS);
    issued.push_back("CREATE_AEQ");

    // Two CQs (the second reports to CEQ 0), two buffers, two QPs.
    auto cq_a = MakeCq(1, 8);
    auto cq_b = MakeCq(2, 8, true);
    issued.insert(issued.end(), {"CREATE_CQ", "CREATE_CQ"});
    ulviw_dma_mem send = Dma(kBuffers * kBufferBytes), receive = Dma(kBuffers * kBufferBytes);
    ASSERT_NO_FATAL_FAILURE(Register(send, kSendStag >> 8, (u8)kSendStag, kSendVa));
    ASSERT_NO_FATAL_FAILURE(Register(receive, kReceiveStag >> 8, (u8)kReceiveStag, kReceiveVa));
    issued.insert(issued.end(), {"REG_MR", "REG_MR"});
    auto memory_a = QpSetup(1, 8, 8), memory_b = QpSetup(2, 8, 8);
    ulviw_sc_qp qp_a = {}, qp_b = {};
    // The two endpoints are passed in opposite order to the two QPs, so each names the other as
    // its peer.
    ASSERT_NO_FATAL_FAILURE(MakeQp(&qp_a, memory_a.get(), 1, 1, {0x0A000001, 5000}, {0x0A000002, 6000}));
    ASSERT_NO_FATAL_FAILURE(MakeQp(&qp_b, memory_b.get(), 2, 2, {0x0A000002, 6000}, {0x0A000001, 5000}));
    issued.insert(issued.end(), {"CREATE_QP", "CREATE_QP"});
    // Armed before any traffic, so that the receives completing on B's CQ raise the event checked
    // later. A's CQ is never armed.
    ASSERT_EQ(ulviw_cq_request_notification(&cq_b->cq.cq_uk, ULVIW_CQ_COMPL_EVENT), ULVIW_SUCCESS);

    std::vector<u8> payload(kBuffers * kBufferBytes);
    // The i * 7 term alone repeats every 256 bytes and would make all five buffers identical.
    // Adding the buffer number tells them apart: byte 0 is 0, byte 1024 is 7168 + 1, stored as 1,
    // so swapped buffers fail the comparison.
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = (u8)(i * 7 + i / kBufferBytes);
    ulviw_write_queue_memory(send.va, payload.data(), (u32)payload.size());

    // Receives go first so that every send finds a buffer waiting. Their ids run from 200 and the
    // sends' from 100, which keeps the two kinds apart in the completions.
    for (u32 i = 0; i < kBuffers; i++) {
        ulviw_sge sge = {kReceiveVa + i * kBufferBytes, kBufferBytes, kReceiveStag};
        ulviw_post_rq_info rq = {200 + i, &sge, 1};
        ASSERT_EQ(qp_b.qp_uk.ops.iw_post_receive(&qp_b.qp_uk, &rq), ULVIW_SUCCESS) << i;
    }
    for (u32 i = 0; i < kBuffers; i++) {
        ulviw_sge sge = {kSendVa + i * kBufferBytes, kBufferBytes, kSendStag};
        ulviw_post_sq_info sq = {};
        sq.wr_id = 100 + i;
        sq.op_type = ULVIWQP_OP_RDMA_SEND;
        sq.signaled = true;
        sq.op.send = {&sge, 1};
        ASSERT_EQ(qp_a.qp_uk.ops.iw_send(&qp_a.qp_uk, &sq, 0, true), ULVIW_SUCCESS) << i;
    }

    // Ten completions: five sends on A's CQ, five receives on B's.
    for (u32 i = 0; i < kBuffers; i++) {
        ulviw_cq_poll_info info = {};
        ASSERT_EQ(cq_a->cq.cq_uk.ops.iw_cq_poll_completion(&cq_a->cq.cq_uk, &info, true), ULVIW_SUCCESS) << i;
        EXPECT_EQ(info.wr_id, 100u + i);
        EXPECT_EQ(info.op_type, ULVIWQP_OP_RDMA_SEND);
        EXPECT_EQ(info.qp_handle, &qp_a.qp_uk);
        EXPECT_EQ(info.comp_status, 0u);
        // Cleared so that values left from A's completion cannot satisfy the checks on B's.
        info = {};
        ASSERT_EQ(cq_b->cq.cq_uk.ops.iw_cq_poll_completion(&cq_b->cq.cq_uk, &info, true), ULVIW_SUCCESS) << i;
        EXPECT_EQ(info.wr_id, 200u + i);
        EXPECT_EQ(info.op_type, ULVIW_OP_TYPE_REC);
        EXPECT_EQ(info.bytes_xfered, kBufferBytes);
        EXPECT_EQ(info.qp_id, 2u);
        EXPECT_EQ(info.qp_handle, &qp_b.qp_uk);
    }
    ulviw_cq_poll_info none = {};
    EXPECT_EQ(ulviw_cq_poll_completion(&cq_a->cq.cq_uk, &none, true), ULVIW_ERR_QUEUE_EMPTY);
    std::vector<u8> arrived(payload.size());
    ulviw_read_queue_memory(arrived.data(), receive.va, (u32)arrived.size());
    EXPECT_EQ(arrived, payload) << "the payload arrives byte for byte";

    // The armed CQ's event, once, acknowledged.
    EXPECT_EQ(ulviw_sc_process_ceq(dev_.get(), &ceq), &cq_b->cq);
    // Five receives completed, but one arming yields one event, so the second call finds nothing.
    EXPECT_EQ(ulviw_sc_process_ceq(dev_.get(), &ceq), nullptr);
    EXPECT_EQ(engine().acknowledged, (std::vector<u32>{2}));

    // A flush that asks for an event: the AEQ names B.
    ulviw_qp_flush_info flush = {};
    // All ten work requests have completed by now, so the flush has none left to fail and the
    // decoder's error count stays 0.
    flush.sq = flush.rq = true;
    flush.generate_ae = true;
    // 0x502 is the 1282 in the expected text.
    flush.ae_code = 0x502;
    flush.ae_source = 1;
    ASSERT_EQ(ulviw_sc_qp_flush_wqes(&qp_b, &flush, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_FLUSH_WQES, nullptr), ULVIW_SUCCESS);
    issued.push_back("FLUSH_WQES");
    ulviw_aeqe_info event = {};
    ASSERT_EQ(ulviw_sc_get_next_aeqe(&aeq, &event), ULVIW_SUCCESS);
    EXPECT_TRUE(event.qp);
    EXPECT_EQ(event.qp_cq_id, 2u);
    EXPECT_EQ(event.ae_id, 0x502);
    EXPECT_EQ(event.compl_ctx, (u64)(uintptr_t)&qp_b.qp_uk);
    EXPECT_EQ(ulviw_sc_repost_aeq_entries(dev_.get(), 1), ULVIW_SUCCESS);
    EXPECT_EQ(engine().aeq_allocated, 1u);

    // Down in reverse.
    for (ulviw_sc_qp *qp : {&qp_b, &qp_a}) {
        ASSERT_EQ(ulviw_sc_qp_destroy(qp, 0, false, false, true), ULVIW_SUCCESS);
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_DESTROY_QP, nullptr), ULVIW_SUCCESS);
        ulviw_record_forget(&qp->qp_uk); // destroyed: its completions name nothing
        issued.push_back("DESTROY_QP");
    }
    for (u32 stag : {kReceiveStag, kSendStag}) {
        ulviw_dealloc_stag_info dealloc = {stag >> 8, 1, true};
        ASSERT_EQ(ulviw_sc_dealloc_stag(dev_.get(), &dealloc, 0, true), ULVIW_SUCCESS);
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_DEALLOC_STAG, nullptr), ULVIW_SUCCESS);
        issued.push_back("DEALLOC_STAG");
    }
    for (ulviw_sc_cq *cq : {&cq_b->cq, &cq_a->cq}) {
        ASSERT_EQ(ulviw_sc_cq_destroy(cq, 0, true), ULVIW_SUCCESS);
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_DESTROY_CQ, nullptr), ULVIW_SUCCESS);
        ulviw_record_forget(cq);
        issued.push_back("DESTROY_CQ");
    }
    ASSERT_EQ(ulviw_sc_aeq_destroy(&aeq, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_aeq_destroy_done(&aeq), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_ceq_destroy(&ceq, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_cceq_destroy_done(&ceq), ULVIW_SUCCESS);
    // The control queue pair must already have switched to the update routine that works without
    // the CCQ, which is destroyed next.
    EXPECT_EQ(cqp_->process_cqp_sds, &ulviw_update_sds_noccq);
    ASSERT_EQ(ulviw_sc_ccq_destroy(ccq_.get(), 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_cqp_destroy(cqp_.get()), ULVIW_SUCCESS);
    issued.insert(issued.end(), {"DESTROY_AEQ", "DESTROY_CEQ", "DESTROY_CQ"});
    EXPECT_TRUE(engine().qps.empty());
    EXPECT_TRUE(engine().cqs.empty());
    EXPECT_TRUE(engine().stags.empty());
    EXPECT_TRUE(engine().ceqs.empty());
    EXPECT_FALSE(engine().aeq_exists);
    EXPECT_FALSE(engine().cqp_live());

    // The independent decoder of the engine's log agrees (the CCQ's own
    // destroy completes by register polling, without an entry).
    int status = -1;
    const std::string decoded = Python("iwarp_log.py", {log_path_}, &status);
    ASSERT_EQ(status, 0) << decoded;
    std::ostringstream expected;
    // Nineteen operations were issued, so the CCQ count is 18. The 5s and 5120 (5 * 1024) are
    // literals and must be edited if kBuffers or kBufferBytes changes; only the SEND list follows
    // kBuffers.
    expected << "{\"aeqe\": [{\"event\": 1282, \"id\": 2, \"source\": 1}], \"ccq\": " << issued.size() - 1
             << ", \"ccq_errors\": 0, \"ceqe\": 1, \"cqe\": {\"errors\": 0, \"rq\": 5, \"rq_bytes\": 5120, \"sq\": 5}, "
             << "\"cqp_ops\": " << Quoted(issued) << ", \"cqp_sizes\": [4], \"sq_ops\": "
             << Quoted(std::vector<std::string>(kBuffers, "SEND")) << "}\n";
    EXPECT_EQ(decoded, expected.str());
}

} // namespace
} // namespace zkt::test
