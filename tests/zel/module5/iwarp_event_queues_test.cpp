// iWARP event queues: CEQ and AEQ limits at init, their commands, CEQ
// entries that name no live CQ, AEQ entries decoded by their source, and the
// repost limit.
#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_event_queues.h"

namespace zkt::test {
namespace {

// Feeds hand-built entries to the CEQ and AEQ code and checks what is decoded, along with the size
// limits of both queues and the commands that create and destroy a CEQ. A test writes 64-bit words
// straight into ring memory, with bit 63 as the valid bit, and calls the consumer, which advances
// past an entry it accepts. Entries name a CQ or QP by the context value the library gives out for
// its record, not by address. The queues are locals whose address the device stores at init, which
// is why several tests set the device's slots back to null.
class IwarpEventTest : public IwarpTest {
protected:
    void SetUp() override
    {
        IwarpTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartCcq(16, 8));
    }
};

TEST_F(IwarpEventTest, CeqInitLimits)
{
    // Each refused row breaks one limit and keeps the other value legal: id 256 comes with a count
    // of 4, counts 131072 and 0 with id 0. That pins the accepted ranges at ids up to 255 and
    // counts from 1 to 131071 (2^17 - 1).
    const struct {
        u32 id, count;
        ulviw_status status;
    } cases[] = {{255, 131071, ULVIW_SUCCESS},           {256, 4, ULVIW_ERR_INVALID_CEQ_ID},
                 {0, 131072, ULVIW_ERR_INVALID_SIZE},     {0, 0, ULVIW_ERR_INVALID_SIZE},
                 {0, 1, ULVIW_SUCCESS}};
    for (const auto &c : cases) {
        ulviw_sc_ceq ceq = {};
        ulviw_ceq_init_info info = {};
        info.dev = dev_.get();
        info.ceq_id = c.id;
        info.elem_cnt = c.count;
        EXPECT_EQ(ulviw_sc_ceq_init(&ceq, &info), c.status) << c.id << " " << c.count;
        if (c.status == ULVIW_SUCCESS) {
            EXPECT_EQ(dev_->ceq[c.id], &ceq);
            EXPECT_EQ(ceq.polarity, 1);
            // The queue dies with this iteration, so the device must not keep its address.
            // Emptying the slot also lets the loop below demand null everywhere.
            dev_->ceq[c.id] = nullptr;
        }
    }
    for (ulviw_sc_ceq *slot : dev_->ceq)
        EXPECT_EQ(slot, nullptr) << "a refused CEQ is not stored";
}

TEST_F(IwarpEventTest, AeqInitLimits)
{
    // Both limits are tested one step apart: 0x7FFFF (2^19 - 1) passes and 0x80000 does not, 1
    // passes and 0 does not.
    for (const auto &c : {std::pair<u32, ulviw_status>{0x7FFFF, ULVIW_SUCCESS}, {0x80000, ULVIW_ERR_INVALID_SIZE},
                          {0, ULVIW_ERR_INVALID_SIZE}, {1, ULVIW_SUCCESS}}) {
        ulviw_sc_aeq aeq = {};
        // Drops the pointer to the previous iteration's local, so a null after a refusal proves
        // that the refused init stored nothing.
        dev_->aeq = nullptr;
        ulviw_aeq_init_info info = {};
        info.dev = dev_.get();
        info.elem_cnt = c.first;
        EXPECT_EQ(ulviw_sc_aeq_init(&aeq, &info), c.second) << c.first;
        EXPECT_EQ(dev_->aeq, c.second ? nullptr : &aeq);
    }
    dev_->aeq = nullptr;
}

TEST_F(IwarpEventTest, CeqCommandsAndTheSdHandlerOnDestroy)
{
    ulviw_sc_ceq ceq = {};
    ulviw_dma_mem ring = Dma(4 * 8);
    ulviw_ceq_init_info info = {};
    info.dev = dev_.get();
    info.ceq_id = 5;
    info.elem_cnt = 4;
    info.ceqe_base = static_cast<u64 *>(ring.va);
    info.ceqe_pa = ring.pa;
    info.tph_en = 1;
    info.tph_val = 0x33;
    ASSERT_EQ(ulviw_sc_ceq_init(&ceq, &info), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_cceq_create(&ceq, 0), ULVIW_SUCCESS);
    // The create command's words: 2 holds the entry count, 4 the ring's physical address, 7 the
    // tph_val, and 3 packs the CEQ id in bits 0-7 with the opcode in bits 32-37.
    std::vector<u64> w = LastCqpWqe();
    EXPECT_EQ(w[2], 4u);
    EXPECT_EQ(w[4], ring.pa);
    EXPECT_EQ(w[7], 0x33u);
    EXPECT_EQ(Field(w[3], 0, 8), 5u);
    EXPECT_EQ(Field(w[3], 32, 6), 0x16u);
    EXPECT_EQ(Field(w[3], 60, 1), 1u);
    EXPECT_EQ(engine().ceqs.count(5), 1u);
    ASSERT_EQ(ulviw_sc_ceq_destroy(&ceq, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_cceq_destroy_done(&ceq), ULVIW_SUCCESS);
    // Once the destroy has completed, the CQP's SD updates must go through this handler.
    EXPECT_EQ(cqp_->process_cqp_sds, &ulviw_update_sds_noccq);
    EXPECT_EQ(engine().ceqs.count(5), 0u);
}

TEST_F(IwarpEventTest, CeqEntriesThatNameNoLiveCqAreNotConsumed)
{
    ulviw_sc_ceq ceq = {};
    ulviw_dma_mem ring = Dma(4 * 8);
    ulviw_ceq_init_info info = {};
    info.dev = dev_.get();
    info.elem_cnt = 4;
    info.ceqe_base = static_cast<u64 *>(ring.va);
    ASSERT_EQ(ulviw_sc_ceq_init(&ceq, &info), ULVIW_SUCCESS);
    auto cq = MakeCq(1, 4);
    const u64 context = ulviw_cq_context_value(&cq->cq);
    // A context is obtained for this record and the record is then forgotten, so the value was
    // once a genuine handle and fails just because its CQ is gone.
    ulviw_sc_cq gone = {};
    gone.cq_uk.signature = ULVIW_SIG_CQ;
    const u64 gone_context = ulviw_cq_context_value(&gone);
    ulviw_record_forget(&gone);
    const struct {
        u64 entry;
        const char *why;
    } refused[] = {{1ull << 63, "a value of 0"},
                   {context, "valid bit not matching"},
                   {1ull << 63 | (u64)(uintptr_t)&cq->cq >> 1, "the record's address is no handle"},
                   {1ull << 63 | gone_context, "the handle of a CQ that went away"}};
    for (const auto &c : refused) {
        // A refused entry leaves the tail at 0, so each case can overwrite the same slot and the
        // good entry afterwards is still read from there.
        set_64bit_val(static_cast<u64 *>(ring.va), 0, c.entry);
        EXPECT_EQ(ulviw_sc_process_ceq(dev_.get(), &ceq), nullptr) << c.why;
        EXPECT_EQ(ceq.ceq_ring.tail, 0u) << c.why;
    }
    set_64bit_val(static_cast<u64 *>(ring.va), 0, 1ull << 63 | context);
    EXPECT_EQ(ulviw_sc_process_ceq(dev_.get(), &ceq), &cq->cq);
    EXPECT_EQ(ceq.ceq_ring.tail, 1u);
    // One acknowledgement in total: the four refused entries caused none.
    EXPECT_EQ(engine().acknowledged, (std::vector<u32>{1}));
    dev_->ceq[0] = nullptr;
}

TEST_F(IwarpEventTest, AeqEntriesAreDecodedBySource)
{
    ulviw_sc_aeq aeq = {};
    ulviw_dma_mem ring = Dma(16 * 16);
    ulviw_aeq_init_info info = {};
    info.dev = dev_.get();
    info.elem_cnt = 16;
    info.aeqe_base = static_cast<u64 *>(ring.va);
    info.aeq_elem_pa = ring.pa;
    ASSERT_EQ(ulviw_sc_aeq_init(&aeq, &info), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_aeq_create(&aeq, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_aeq_create_done(&aeq), ULVIW_SUCCESS);
    auto cq = MakeCq(1, 4);
    ulviw_qp_uk qp = {};
    qp.signature = ULVIW_SIG_QP;
    const u64 qp_context = ulviw_qp_completion_context(&qp);
    const u64 cq_context = ulviw_cq_context_value(&cq->cq);

    struct Expected {
        bool qp, cq, sq, in, out, wqe;
    };
    const Expected none = {}, qp_row = {true, false, false, false, false, true},
                   sq_row = {true, false, true, false, false, true}, in_row = {true, false, false, true, false, false},
                   out_row = {true, false, false, false, true, false}, cq_row = {false, true, false, false, false, false};
    // Indexed by source. The low two bits pick the kind: 0 none, 2 a CQ, odd a QP; for a QP the
    // upper two bits pick the row. Source 13 is binary 1101, so a QP with upper bits 3, the
    // out_rdrsp row.
    const Expected rows[16] = {none, qp_row, cq_row, qp_row,  none, sq_row, cq_row, sq_row,
                               none, in_row, cq_row, in_row, none, out_row, cq_row, out_row};
    for (u32 source = 0; source < 16; source++) {
        const Expected &e = rows[source];
        // Sources that name nothing still get a valid QP context here, so the zero compl_ctx
        // expected for them shows that the source decides, not the word.
        const u64 word0 = e.cq ? cq_context : qp_context;
        // Each field gets its own bit pattern so that a wrong shift shows: id from bit 0, WQE
        // index from 18, a flag at 33, event id from 34, source from 50, the two states from 54
        // and 57, two status bits from 61, valid at 63.
        const u64 word1 = 0x2ABCDull | 0x1555ull << 18 | 1ull << 33 | 0x1234ull << 34 | (u64)source << 50 |
                          5ull << 54 | 0xAull << 57 | 2ull << 61 | 1ull << 63;
        u64 *entry = static_cast<u64 *>(ring.va) + 2 * source;
        set_64bit_val(entry, 0, word0);
        set_64bit_val(entry, 8, word1);
        ulviw_aeqe_info got = {};
        // A marker that tells untouched from zeroed: CQ sources leave 0x7777 in place, source 5
        // stores 0x1555, and source 9 stores 0.
        got.wqe_idx = 0x7777;
        ASSERT_EQ(ulviw_sc_get_next_aeqe(&aeq, &got), ULVIW_SUCCESS) << source;
        EXPECT_EQ(got.qp_cq_id, 0x2ABCDu);
        EXPECT_EQ(got.ae_id, 0x1234);
        EXPECT_EQ(got.iwarp_state, 5);
        EXPECT_EQ(got.tcp_state, 0xA);
        EXPECT_EQ(got.status_bits61_62, 2);
        EXPECT_TRUE(got.status_bit33);
        EXPECT_EQ(got.qp, e.qp) << source;
        EXPECT_EQ(got.cq, e.cq) << source;
        EXPECT_EQ(got.sq, e.sq) << source;
        EXPECT_EQ(got.in_rdrsp_wr, e.in) << source;
        EXPECT_EQ(got.out_rdrsp, e.out) << source;
        EXPECT_EQ(got.wqe_idx, e.cq ? 0x7777 : e.wqe ? 0x1555 : 0) << source;
        const u64 record = e.cq ? (u64)(uintptr_t)&cq->cq : e.qp ? (u64)(uintptr_t)&qp : 0;
        EXPECT_EQ(got.compl_ctx, record) << source;
    }
    ulviw_aeqe_info got = {};
    // Sixteen entries have been taken from a ring of 16, so the next read is at entry 0 again,
    // whose bit 63 is still 1 from the first pass and now counts as stale.
    EXPECT_EQ(ulviw_sc_get_next_aeqe(&aeq, &got), ULVIW_ERR_QUEUE_EMPTY) << "the next pass expects valid 0";
    EXPECT_EQ(aeq.polarity, 0);
    ulviw_record_forget(&qp);
}

TEST_F(IwarpEventTest, RepostLimit)
{
    // The refused count must not reach the engine: its tally stays at 0, and the largest accepted
    // count, 255, then arrives whole.
    EXPECT_EQ(ulviw_sc_repost_aeq_entries(dev_.get(), 256), ULVIW_ERR_INVALID_SIZE);
    EXPECT_EQ(engine().aeq_allocated, 0u);
    EXPECT_EQ(ulviw_sc_repost_aeq_entries(dev_.get(), 255), ULVIW_SUCCESS);
    EXPECT_EQ(engine().aeq_allocated, 255u);
}

} // namespace
} // namespace zkt::test
