// iWARP work requests and completions: WQE sizes, SQ quanta that never
// straddle a 128-byte line, the WQE forms and their refusals, the doorbell
// decision and push doorbell, the completion poll with its error flush and
// its checks of what the engine hands back, and the clean of a QP's entries.
#include "iwarp_test_support.h"

namespace zkt::test {
namespace {

TEST(IwarpWqeSizes, ShiftsAndSizesByFragmentsAndInlineLength)
{
    // The size is shifted left by the fragment count's shift, and both value and product are
    // bounded. With 4 fragments, 4096 becomes 16384 and passes, while 8192 becomes 32768 and is
    // refused. Sizes 3 and 12 fail as no powers of two, and 2 is below the smallest size of 4.
    const struct {
        u32 size, fragments;
        ulviw_status status;
        u8 shift;
    } shifts[] = {{4, 1, ULVIW_SUCCESS, 0},         {4, 4, ULVIW_SUCCESS, 2},          {2048, 3, ULVIW_SUCCESS, 1},
                  {4096, 4, ULVIW_SUCCESS, 2},      {8192, 4, ULVIW_ERR_INVALID_SIZE, 2}, {3, 1, ULVIW_ERR_INVALID_SIZE, 0},
                  {2, 0, ULVIW_ERR_INVALID_SIZE, 0}, {12, 1, ULVIW_ERR_INVALID_SIZE, 0}};
    for (const auto &c : shifts) {
        // Preset to a value no case expects: the shift must be written even when the size is
        // refused.
        u8 shift = 9;
        EXPECT_EQ(ulviw_get_wqe_shift(c.size, c.fragments, &shift), c.status) << c.size << "/" << c.fragments;
        EXPECT_EQ(shift, c.shift);
    }
    // The first quantum holds 16 inline bytes and each further one 32, so 17 to 48 bytes need 64
    // and 49 needs 96. The SQ allows a 96-byte WQE, but the RQ steps from 64 straight to 128, as
    // its 4 fragments show.
    const struct {
        ulviw_status (*fn)(u32, u32 *);
        u32 in;
        ulviw_status status;
        u32 bytes;
    } sizes[] = {{ulviw_fragcnt_to_wqesize_sq, 0, ULVIW_SUCCESS, 32},
                 {ulviw_fragcnt_to_wqesize_sq, 3, ULVIW_SUCCESS, 64},
                 {ulviw_fragcnt_to_wqesize_sq, 5, ULVIW_SUCCESS, 96},
                 {ulviw_fragcnt_to_wqesize_sq, 7, ULVIW_SUCCESS, 128},
                 {ulviw_fragcnt_to_wqesize_sq, 8, ULVIW_ERR_INVALID_FRAG_COUNT, 0},
                 {ulviw_fragcnt_to_wqesize_rq, 3, ULVIW_SUCCESS, 64},
                 {ulviw_fragcnt_to_wqesize_rq, 4, ULVIW_SUCCESS, 128},
                 {ulviw_fragcnt_to_wqesize_rq, 8, ULVIW_ERR_INVALID_FRAG_COUNT, 0},
                 {ulviw_inline_data_size_to_wqesize, 16, ULVIW_SUCCESS, 32},
                 {ulviw_inline_data_size_to_wqesize, 17, ULVIW_SUCCESS, 64},
                 {ulviw_inline_data_size_to_wqesize, 49, ULVIW_SUCCESS, 96},
                 {ulviw_inline_data_size_to_wqesize, 112, ULVIW_SUCCESS, 128},
                 {ulviw_inline_data_size_to_wqesize, 113, ULVIW_ERR_INVALID_IMM_DATA_SIZE, 0}};
    for (const auto &c : sizes) {
        u32 bytes = 0;
        EXPECT_EQ(c.fn(c.in, &bytes), c.status) << c.in;
        EXPECT_EQ(bytes, c.bytes) << c.in;
    }
}

// Fixture holding one QP. Tests that look at queue memory alone call Init and read the WQEs back;
// those that need completions from the engine build the QP with MakeQp instead. memory_ owns the
// queues and id arrays that qp_ uses, so it has to stay in place as long as qp_ is used.
class IwarpWqeTest : public IwarpTest {
protected:
    void SetUp() override
    {
        IwarpTest::SetUp();
        // A fatal assertion in a helper just returns from that helper; the wrapper makes the
        // caller stop as well.
        ASSERT_NO_FATAL_FAILURE(StartCcq(16, 8));
    }
    // A QP of sq_size WQEs of up to sq_frags fragments, not on the engine.
    void Init(u32 sq_size, u8 sq_frags, u32 rq_size = 4, u8 rq_frags = 1)
    {
        memory_ = QpSetup(7, sq_size, rq_size, sq_frags, rq_frags);
        ASSERT_EQ(ulviw_sc_qp_init(&qp_, &memory_->info), ULVIW_SUCCESS);
    }
    void TearDown() override
    {
        // Forgotten while qp_ still exists, because the completion context handed out for a QP is
        // looked up again when entries are polled.
        ulviw_record_forget(&qp_.qp_uk);
        IwarpTest::TearDown();
    }
    // Reads one 8-byte word of a 32-byte quantum; word 3 is the header. SqWord(4, 3) reads byte 4
    // * 32 + 3 * 8 = 152.
    u64 SqWord(u32 quantum, u32 word) { return Word(memory_->sq.va, quantum * 32 + word * 8); }
    ulviw_qp_uk &uk() { return qp_.qp_uk; }

    std::unique_ptr<QpMemory> memory_;
    ulviw_sc_qp qp_ = {};
};

// A fresh SQ starts at quantum 1, so the first WQE lands there and quantum 0 stays zero. This
// holds for the first pass: once the head has wrapped, quantum 0 is used like the others.
TEST_F(IwarpWqeTest, QuantumZeroIsNeverHandedOut)
{
    ASSERT_NO_FATAL_FAILURE(Init(4, 1));
    EXPECT_EQ(uk().sq_ring.head, 1u);
    EXPECT_EQ(uk().sq_ring.tail, 1u);
    EXPECT_EQ(uk().swqe_polarity, 1);
    EXPECT_EQ(uk().rwqe_polarity, 0);
    ASSERT_EQ(ulviw_nop(&uk(), 0x42, true, false), ULVIW_SUCCESS);
    EXPECT_EQ(memory_->sq_ids[1], 0x42u);
    // Header layout used throughout these tests: bit 63 is the valid bit, bit 62 asks for a
    // completion, and the operation code sits from bit 32, 0x0C being the NOP.
    EXPECT_EQ(SqWord(1, 3), 1ull << 63 | 1ull << 62 | 0x0Cull << 32);
    EXPECT_EQ(SqWord(0, 3), 0u);

    ulviw_qp_uk bad = {};
    ulviw_qp_uk_init_info info = memory_->info.qp_uk_init_info;
    // Seven fragments fill the largest WQE of 128 bytes, so eight is the first count to be
    // refused.
    info.max_sq_frag_cnt = 8;
    EXPECT_EQ(ulviw_qp_uk_init(&bad, &info), ULVIW_ERR_INVALID_FRAG_COUNT);
}

TEST_F(IwarpWqeTest, WqesNeverStraddleALine)
{
    // Four WQEs of up to seven fragments: 16 quanta.
    ASSERT_NO_FATAL_FAILURE(Init(4, 7));
    // Seven fragments need 128 bytes, a shift of 2, so 4 << 2 = 16 quanta, or four lines of four.
    ASSERT_EQ(uk().sq_ring.size, 16u);
    // Filling the ring with ones sets every valid bit beforehand, so a header that reads as zero
    // later must have been cleared by the posting code.
    std::vector<u8> ones(16 * 32, 0xFF);
    ulviw_write_queue_memory(memory_->sq.va, ones.data(), (u32)ones.size());
    std::vector<ulviw_sge> fragments(7, ulviw_sge{0x1000, 8, 0});
    ulviw_post_sq_info send = {};
    send.wr_id = 9;
    send.op_type = ULVIWQP_OP_RDMA_SEND;
    send.op.send = {fragments.data(), 7};
    ASSERT_EQ(ulviw_send(&uk(), &send, 0, false), ULVIW_SUCCESS);
    // The head stands at quantum 1 and a 128-byte WQE needs a whole line, so quanta 1 to 3 become
    // NOPs. Their low word counts the fillers from 0.
    for (u32 q = 1; q <= 3; q++)
        EXPECT_EQ(SqWord(q, 3), 1ull << 63 | 0x0Cull << 32 | (q - 1)) << "filler NOP " << q;
    EXPECT_EQ(memory_->sq_ids[4], 9u) << "a 128-byte WQE starts the next line";
    // The header stores the fragments beyond the first, here 7 - 1 = 6.
    EXPECT_EQ(Field(SqWord(4, 3), 38, 3), 6u);
    EXPECT_EQ(uk().sq_ring.head, 8u);

    // Three NOPs bring the head to offset 96; a 64-byte WQE pads one NOP.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(ulviw_nop(&uk(), 20 + i, false, false), ULVIW_SUCCESS);
    send.wr_id = 30;
    send.op.send.num_sges = 2;
    ASSERT_EQ(ulviw_send(&uk(), &send, 0, false), ULVIW_SUCCESS);
    // The NOPs took quanta 8 to 10. Quantum 11 is the last of its line and cannot hold two quanta,
    // so it is filled and the send takes 12 and 13. The filler count goes on from the earlier
    // three, hence 3.
    EXPECT_EQ(SqWord(11, 3), 1ull << 63 | 0x0Cull << 32 | 3) << "one filler NOP";
    EXPECT_EQ(memory_->sq_ids[12], 30u);
    EXPECT_EQ(uk().sq_ring.head, 14u);
    // Without this clearing, the ones left at quantum 14 would carry a valid bit equal to the
    // current polarity and look like a posted WQE.
    EXPECT_EQ(SqWord(14, 3), 0u) << "the quantum after a WQE ending inside a line is marked stale";
}

TEST_F(IwarpWqeTest, InlineDataOf16And17Bytes)
{
    ASSERT_NO_FATAL_FAILURE(Init(8, 3));
    // One byte more than the inline limit, so the refused length of 113 still describes real
    // memory.
    u8 data[113];
    for (u32 i = 0; i < sizeof(data); i++)
        data[i] = (u8)(0xA0 + i);
    ulviw_post_sq_info inl = {};
    inl.op_type = ULVIWQP_OP_RDMA_SEND;
    inl.op.inline_send = {data, 16};
    ASSERT_EQ(ulviw_inline_send(&uk(), &inl, 0, false), ULVIW_SUCCESS);
    EXPECT_EQ(uk().sq_ring.head, 2u) << "16 bytes take one quantum";
    // Inline WQEs carry the byte length from bit 48 and are marked by bit 57.
    EXPECT_EQ(Field(SqWord(1, 3), 48, 7), 16u);
    EXPECT_EQ(Field(SqWord(1, 3), 57, 1), 1u);
    EXPECT_EQ(SqWord(1, 0), 0xA7A6A5A4A3A2A1A0ull);

    inl.op.inline_send.len = 17;
    ASSERT_EQ(ulviw_inline_send(&uk(), &inl, 0, false), ULVIW_SUCCESS);
    EXPECT_EQ(uk().sq_ring.head, 4u) << "17 bytes take two";
    // Bytes 16 to 31 of the WQE hold word 2 and the header, so the payload jumps over them. The
    // second WQE starts at quantum 2, which puts payload byte 16, 0xA0 + 16 = 0xB0, at the start
    // of quantum 3. The mask drops the rest of the word, which is not payload.
    EXPECT_EQ(SqWord(3, 0) & 0xFF, 0xB0u) << "byte 16 at WQE byte 32";

    inl.op.inline_send.len = 113;
    EXPECT_EQ(ulviw_inline_send(&uk(), &inl, 0, false), ULVIW_ERR_INVALID_IMM_DATA_SIZE);
    EXPECT_EQ(uk().sq_ring.head, 4u);
}

TEST_F(IwarpWqeTest, RdmaWriteLimitsAreCheckedBeforeSpaceIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(Init(8, 3));
    // The first two lengths add up to 0x7FC00000, which is accepted; the third fragment's single
    // byte takes the sum over the limit.
    ulviw_sge halves[3] = {{0x1000, 0x3FE00000, 1}, {0x2000, 0x3FE00000, 1}, {0x3000, 1, 1}};
    ulviw_post_sq_info write = {};
    write.op.rdma_write.lo_sg_list = halves;
    write.op.rdma_write.rem_addr = {0xFEED0000, 0, 0x1234};
    // The accepted case comes last, so its WQE sits at quantum 1 if none of the refusals took
    // space. The list has three entries, so the refusal of four has to come from the count alone.
    const struct {
        u8 fragments;
        u32 remote_stag;
        ulviw_status status;
    } cases[] = {{3, 0x1234, ULVIW_ERR_QP_INVALID_MSG_SIZE},
                 {2, 0, ULVIW_ERR_BAD_STAG},
                 {4, 0x1234, ULVIW_ERR_INVALID_FRAG_COUNT},
                 {2, 0x1234, ULVIW_SUCCESS}};
    for (const auto &c : cases) {
        write.op.rdma_write.num_lo_sges = c.fragments;
        write.op.rdma_write.rem_addr.stag = c.remote_stag;
        const u32 head = uk().sq_ring.head;
        EXPECT_EQ(ulviw_rdma_write(&uk(), &write, false), c.status) << (int)c.fragments << " " << c.remote_stag;
        if (c.status) {
            EXPECT_EQ(uk().sq_ring.head, head);
        }
    }
    // Word 2 is the remote offset and the low half of the header the remote stag. Fragment 0 fills
    // words 0 and 1, with the length in the low half of word 1 and its stag in the high half.
    EXPECT_EQ(SqWord(1, 2), 0xFEED0000u);
    EXPECT_EQ(SqWord(1, 3) & 0xFFFFFFFF, 0x1234u);
    EXPECT_EQ(Field(SqWord(1, 3), 38, 3), 1u);
    EXPECT_EQ(SqWord(1, 1), 0x3FE00000ull | 1ull << 32);
    EXPECT_EQ(SqWord(2, 0), 0x2000u) << "fragment 1 from byte 32";
}

// Full rings: one slot always stays empty, so the request after the last
// free one answers "too many work requests" (-20) and leaves the ring, its
// polarity and the request ids as they were; a receive with more fragments
// than the RQ takes is refused (-21) before any space is taken.
TEST_F(IwarpWqeTest, FullRingsRefuseTheNextRequestAndStayAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(Init(4, 1, 4, 1));
    u32 posted = 0;
    ulviw_status status = ULVIW_SUCCESS;
    // The bound of 64 ends the loop even if the ring never reports itself full. With 4 quanta,
    // three NOPs fit and the fourth is refused.
    while (posted < 64 && (status = ulviw_nop(&uk(), 0x100 + posted, true, false)) == ULVIW_SUCCESS)
        posted++;
    EXPECT_EQ(status, ULVIW_ERR_QP_TOOMANY_WRS_POSTED);
    EXPECT_EQ(posted, uk().sq_ring.size - 1) << "one slot stays empty";
    const u32 sq_head = uk().sq_ring.head;
    const u8 sq_polarity = uk().swqe_polarity;
    ulviw_sge fragment = {0x1000, 8, 0};
    ulviw_post_sq_info send = {};
    send.wr_id = 0xDEAD;
    send.op.send.sg_list = &fragment;
    send.op.send.num_sges = 1;
    EXPECT_EQ(ulviw_send(&uk(), &send, 0, false), ULVIW_ERR_QP_TOOMANY_WRS_POSTED);
    EXPECT_EQ(uk().sq_ring.head, sq_head);
    EXPECT_EQ(uk().swqe_polarity, sq_polarity);
    // The id array is written along with a WQE, so finding 0xDEAD here would mean that the refused
    // send had left a trace.
    for (u32 i = 0; i < uk().sq_ring.size; i++)
        EXPECT_NE(memory_->sq_ids[i], 0xDEADu) << i;

    ulviw_sge two[2] = {{0x2000, 8, 0}, {0x3000, 8, 0}};
    ulviw_post_rq_info receive = {};
    receive.sg_list = two;
    receive.num_sges = 2;
    // The RQ was set up for one fragment per receive, so two are refused while the ring is still
    // empty.
    EXPECT_EQ(ulviw_post_receive(&uk(), &receive), ULVIW_ERR_INVALID_FRAG_COUNT);
    EXPECT_EQ(uk().rq_ring.head, 0u);
    receive.num_sges = 1;
    u32 received = 0;
    while (received < 64 && (status = ulviw_post_receive(&uk(), &receive)) == ULVIW_SUCCESS)
        received++;
    EXPECT_EQ(status, ULVIW_ERR_QP_TOOMANY_WRS_POSTED);
    EXPECT_EQ(received, uk().rq_ring.size - 1);
    // The RQ starts at index 0, unlike the SQ, so after three receives in four slots the head
    // equals their number.
    EXPECT_EQ(uk().rq_ring.head, received);
}

// A WQE that has to pad to the line end finds a full ring: the quantum after
// the head is then the oldest WQE the engine has not completed, and the
// refusal leaves it (and the free quantum at the head) as posted.
TEST_F(IwarpWqeTest, APaddedRequestRefusedOnAFullRingLeavesThePostedWqes)
{
    ASSERT_NO_FATAL_FAILURE(Init(4, 4));
    ASSERT_EQ(uk().sq_ring.size, 16u);
    u32 posted = 0;
    // Fifteen NOPs fill quanta 1 to 15 and the head wraps to 0.
    while (posted < 64 && ulviw_nop(&uk(), 0x100 + posted, true, false) == ULVIW_SUCCESS)
        posted++;
    // Completions up to quantum 7 are in; NOPs fill the ring again up to
    // quantum 6, two quanta before a line end.
    uk().sq_ring.tail = 7;
    // With the tail at 7, six more NOPs fit in quanta 0 to 5, and quantum 6 stays empty as the gap
    // before the tail.
    while (posted < 64 && ulviw_nop(&uk(), 0x100 + posted, true, false) == ULVIW_SUCCESS)
        posted++;
    ASSERT_EQ(uk().sq_ring.head, 6u);
    // Both headers are kept from before the refused send: quantum 7 is still owned by the engine,
    // and quantum 6 still shows its NOP of the first pass.
    const u64 oldest = SqWord(7, 3), at_head = SqWord(6, 3);
    ASSERT_EQ(Field(oldest, 32, 6), 0x0Cu);

    // Four fragments need three quanta: one fragment in the first and two in each further one.
    // From quantum 6 only two are left in the line, so padding would cover 6 and 7. Space must
    // therefore be checked before any filler is written, or the WQE at 7 would be overwritten.
    ulviw_sge fragments[4] = {{0x1000, 8, 0}, {0x2000, 8, 0}, {0x3000, 8, 0}, {0x4000, 8, 0}};
    ulviw_post_sq_info send = {};
    send.wr_id = 0xDEAD;
    send.op.send = {fragments, 4};
    EXPECT_EQ(ulviw_send(&uk(), &send, 0, false), ULVIW_ERR_QP_TOOMANY_WRS_POSTED);
    EXPECT_EQ(SqWord(7, 3), oldest) << "the oldest posted WQE keeps its header";
    EXPECT_EQ(SqWord(6, 3), at_head);
    EXPECT_EQ(uk().sq_ring.head, 6u);
}

TEST_F(IwarpWqeTest, DoorbellRingsOnlyWhenTheEngineHasNotCaughtUp)
{
    ASSERT_NO_FATAL_FAILURE(Init(8, 1));
    // The doorbell rings when the engine's tail lies from the initial head up to, but not
    // including, the new head, counted around the ring of 8. From 6 to 2 that is 6, 7, 0 and 1, so
    // 7 and 1 ring while 4 does not. A tail equal to the new head means that the engine has caught
    // up.
    const struct {
        u32 initial, head, hw_tail;
        bool rings;
    } cases[] = {{1, 3, 3, false}, {1, 3, 1, true}, {1, 3, 2, true}, {1, 3, 0, false},
                 {6, 2, 7, true},  {6, 2, 1, true}, {6, 2, 4, false}};
    for (const auto &c : cases) {
        uk().initial_ring.head = c.initial;
        uk().sq_ring.head = c.head;
        // The engine's tail is read from the first word of the shadow area, so writing it here
        // stands for the engine's progress.
        set_64bit_val(uk().shadow_area, 0, c.hw_tail);
        const u64 before = engine().sq_doorbells;
        ulviw_qp_post_wr(&uk());
        EXPECT_EQ(engine().sq_doorbells - before, c.rings ? 1u : 0u)
            << c.initial << " " << c.head << " " << c.hw_tail;
        // The initial head moves up whether or not the doorbell rang, so the next decision covers
        // just the WQEs posted after this one.
        EXPECT_EQ(uk().initial_ring.head, c.head);
    }
}

TEST_F(IwarpWqeTest, PushDoorbellCarriesTheLineIndex)
{
    ASSERT_NO_FATAL_FAILURE(Init(8, 3));
    // Plain memory takes the place of the push page and its doorbell, so that what was written can
    // be read back.
    ulviw_dma_mem page = Dma(128), doorbell = Dma(64);
    uk().push_wqe = static_cast<u8 *>(page.va);
    uk().push_db = static_cast<u32 *>(doorbell.va);
    u8 data[20];
    for (u32 i = 0; i < sizeof(data); i++)
        data[i] = (u8)i;
    ulviw_post_sq_info inl = {};
    inl.op_type = ULVIWQP_OP_RDMA_SEND;
    inl.op.inline_send = {data, 20};
    const u64 doorbells = engine().sq_doorbells;
    ASSERT_EQ(ulviw_inline_send(&uk(), &inl, 0, true), ULVIW_SUCCESS);
    EXPECT_EQ(Field(SqWord(1, 3), 56, 1), 1u);
    // The 20 bytes take quanta 1 and 2. Within the 128-byte line these start at bytes 32 and 64,
    // so the header of quantum 1 is at 32 + 24 = 56.
    EXPECT_EQ(Word(page.va, 32), SqWord(1, 0)) << "the WQE copied at its line offset";
    EXPECT_EQ(Word(page.va, 56), SqWord(1, 3));
    EXPECT_EQ(Word(page.va, 64), SqWord(2, 0));
    EXPECT_EQ(Word(doorbell.va, 0) & 0xFFFFFFFF, 7u) << "QP id, line 0";
    EXPECT_EQ(engine().sq_doorbells, doorbells) << "no ordinary doorbell";
}

// Completions fabricated in a CQ's memory: the poll's checks of what the
// engine hands back.
class IwarpPollTest : public IwarpWqeTest {
protected:
    // Adds a CQ of four entries that no engine writes to; the tests place entries with Cqe and
    // poll them. The QP has 8 SQ quanta and 4 RQ slots, the bounds for the indices in those
    // entries.
    void SetUp() override
    {
        IwarpWqeTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Init(8, 1, 4));
        ring_ = Dma(4 * 32);
        shadow_ = Dma(64);
        ulviw_cq_uk_init_info info = {};
        info.cq_base = static_cast<u8 *>(ring_.va);
        info.shadow_area = static_cast<u64 *>(shadow_.va);
        info.cq_size = 4;
        ASSERT_EQ(ulviw_cq_uk_init(&cq_, &info), ULVIW_SUCCESS);
        // Entries name their QP by this context, not by its address, and the poll accepts no other
        // value for it.
        context_ = ulviw_qp_completion_context(&uk());
    }
    // Word 0 holds the byte count, word 1 the QP's context, word 2 immediate data with the QP id
    // above it, and word 3 the flags and the WQE index from bit 32. An entry counts as new when
    // bit 63 of word 3 equals the CQ's polarity, which is 1 on the first pass.
    void Cqe(u32 index, u64 w0, u64 w1, u64 w2, u64 w3)
    {
        u64 *entry = reinterpret_cast<u64 *>(static_cast<u8 *>(ring_.va) + index * 32);
        set_64bit_val(entry, 0, w0);
        set_64bit_val(entry, 8, w1);
        set_64bit_val(entry, 16, w2);
        set_64bit_val(entry, 24, w3);
    }

    ulviw_dma_mem ring_ = {}, shadow_ = {};
    ulviw_cq_uk cq_ = {};
    u64 context_ = 0;
};

TEST_F(IwarpPollTest, EntriesNamingNoQpAreConsumedAsInvalid)
{
    constexpr u64 kValid = 1ull << 63, kSq = 1ull << 62;
    const struct {
        u64 w1, w3;
        const char *why;
    } cases[] = {{(u64)(uintptr_t)&qp_.qp_uk, kValid | kSq | 1ull << 32, "the QP's address is no handle"},
                 {0, kValid | 1ull << 52, "a shared receive queue"},
                 // The 14-bit index would run past the tracking array of 8.
                 {0, kValid | kSq | 0x3FFFull << 32, "an SQ index beyond the ring"}};
    u32 index = 0;
    for (const auto &c : cases) {
        // A zero w1 in the table stands for the valid context, so the second and third cases are
        // refused for their word 3 alone.
        Cqe(index, 0, c.w1 ? c.w1 : context_, 7ull << 32, c.w3);
        ulviw_cq_poll_info info = {};
        EXPECT_EQ(ulviw_cq_poll_completion(&cq_, &info, true), ULVIW_ERR_INVALID_QP) << c.why;
        // A refused entry is stepped over all the same; otherwise it would stay at the head and
        // block the completions behind it.
        EXPECT_EQ(cq_.cq_ring.head, ++index) << "consumed: " << c.why;
    }
}

TEST_F(IwarpPollTest, ReceiveCompletionsWithAndWithoutImmediateData)
{
    constexpr u64 kValid = 1ull << 63;
    Cqe(0, 100, context_, 0xBEEF | 7ull << 32, kValid | 1ull << 32);
    Cqe(1, 200, context_, 0xCAFE | 7ull << 32, kValid | 1ull << 53 | 2ull << 32);
    // Distinct ids per slot show which slot the poll read; index 1 must give 41.
    for (u32 i = 0; i < 4; i++)
        memory_->rq_ids[i] = 40 + i;
    ulviw_cq_poll_info info = {};
    // Preset so that a completion without bit 53 can be seen to leave the field alone.
    info.imm_data = 0xDEAD;
    ASSERT_EQ(ulviw_cq_poll_completion(&cq_, &info, true), ULVIW_SUCCESS);
    EXPECT_EQ(info.bytes_xfered, 100u);
    EXPECT_EQ(info.wr_id, 41u) << "index 1 x 4 / multiplier 4";
    EXPECT_FALSE(info.imm_valid);
    EXPECT_EQ(info.imm_data, 0xDEADu) << "left untouched";
    EXPECT_EQ(info.op_type, ULVIW_OP_TYPE_REC);
    // The tail moves just past the completed slot, from index 1 to 2.
    EXPECT_EQ(uk().rq_ring.tail, 2u);
    ASSERT_EQ(ulviw_cq_poll_completion(&cq_, &info, true), ULVIW_SUCCESS);
    EXPECT_TRUE(info.imm_valid);
    EXPECT_EQ(info.imm_data, 0xCAFEu);
    EXPECT_EQ(Word(shadow_.va, 0), 2u) << "the head mirrored";
}

TEST_F(IwarpPollTest, AFullCqAnswersRingFullAndKeepsTheEntry)
{
    constexpr u64 kValid = 1ull << 63;
    for (u32 i = 0; i < 4; i++)
        Cqe(i, 0, context_, 0, kValid | (u64)i << 32);
    ulviw_cq_poll_info info = {};
    // With false as the last argument the poll does not give entries back, so the tail stays at 0
    // and three of the four slots can be read before the ring counts as full.
    for (u32 i = 0; i < 3; i++)
        ASSERT_EQ(ulviw_cq_poll_completion(&cq_, &info, false), ULVIW_SUCCESS) << i;
    EXPECT_EQ(ulviw_cq_poll_completion(&cq_, &info, false), ULVIW_ERR_RING_FULL);
    EXPECT_EQ(cq_.cq_ring.head, 3u);
    // Giving the three entries back makes room, and the entry kept at index 3 can now be read. The
    // head then wraps to 0 and the polarity flips from 1 to 0.
    ASSERT_EQ(ulviw_cq_post_entries(&cq_, 3), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_cq_poll_completion(&cq_, &info, false), ULVIW_SUCCESS);
    EXPECT_EQ(cq_.cq_ring.head, 0u);
    EXPECT_EQ(cq_.polarity, 0);
}

TEST_F(IwarpPollTest, CleanStopsAtTheFirstStaleEntryAfterAWrap)
{
    ulviw_qp_uk other = {};
    other.signature = ULVIW_SIG_QP;
    const u64 other_context = ulviw_qp_completion_context(&other);
    // Starting at 2 makes the walk cross the end of the ring. Entries 2 and 3 are valid with bit
    // 63 set, entry 0 with it clear, and entry 1, still set, ends the walk.
    cq_.cq_ring.head = 2;
    Cqe(2, 0, context_, 0, 1ull << 63);
    Cqe(3, 0, other_context, 0, 1ull << 63);
    Cqe(0, 0, context_, 0, 0);      // after the wrap the valid bit is 0
    Cqe(1, 0, context_, 0, 1ull << 63); // stale: left alone
    ASSERT_EQ(ulviw_clean_cq(&uk(), &cq_), ULVIW_SUCCESS);
    const u8 *ring = static_cast<u8 *>(ring_.va);
    // Cleaning zeroes the context word of this QP's entries and leaves the entry itself in the
    // ring; the other QP's context must survive.
    EXPECT_EQ(Word(ring, 2 * 32 + 8), 0u);
    EXPECT_EQ(Word(ring, 3 * 32 + 8), other_context);
    EXPECT_EQ(Word(ring, 0 * 32 + 8), 0u);
    EXPECT_EQ(Word(ring, 1 * 32 + 8), context_);
    // The other QP is a local variable, so it is forgotten before it goes out of scope.
    ulviw_record_forget(&other);
}

TEST_F(IwarpPollTest, NotificationRequestArmsTheCq)
{
    // All bits from 0 to 17 are set: index 0x3FFF, the two arming bits 14 and 15, and sequence 3.
    // This shows which bits a request keeps and which it rewrites.
    set_64bit_val(cq_.shadow_area, 32, 0x3FFFF);
    ASSERT_EQ(ulviw_cq_request_notification(&cq_, ULVIW_CQ_COMPL_SOLICITED), ULVIW_SUCCESS);
    EXPECT_EQ(Word(shadow_.va, 32), 0x0BFFFu) << "index kept, bit 15, solicited only, sequence 3 + 1 = 0";
    ASSERT_EQ(ulviw_cq_request_notification(&cq_, ULVIW_CQ_COMPL_EVENT), ULVIW_SUCCESS);
    // A request for any event also sets bit 14, which the solicited one had cleared, and the
    // sequence goes from 0 to 1.
    EXPECT_EQ(Word(shadow_.va, 32), 0x1FFFFu);
}

// Against the engine: a flushed SQ with three WQEs outstanding.
TEST_F(IwarpWqeTest, OneFlushCompletionReportsEveryOutstandingWqe)
{
    auto cq = MakeCq(1, 8);
    memory_ = QpSetup(3, 8, 4);
    ASSERT_NO_FATAL_FAILURE(MakeQp(&qp_, memory_.get(), 1, 1, {1, 1}, {2, 2}));
    // Sends (a NOP would be skipped by the walk like a filler).
    ulviw_sge data = {0x1000, 16, 0};
    for (u64 id : {10, 11, 12}) {
        ulviw_post_sq_info send = {};
        send.wr_id = id;
        send.op_type = ULVIWQP_OP_RDMA_SEND;
        send.op.send = {&data, 1};
        ASSERT_EQ(ulviw_send(&uk(), &send, 0, false), ULVIW_SUCCESS);
    }
    for (u64 id : {20, 21}) {
        ulviw_sge sge = {0x1000, 16, 0};
        ulviw_post_rq_info rq = {id, &sge, 1};
        ASSERT_EQ(ulviw_post_receive(&uk(), &rq), ULVIW_SUCCESS);
    }
    ulviw_qp_flush_info flush = {};
    // Flushing both queues should give one completion entry each, from which the poll has to
    // report three sends and two receives.
    flush.sq = flush.rq = true;
    ASSERT_EQ(ulviw_sc_qp_flush_wqes(&qp_, &flush, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_FLUSH_WQES, nullptr), ULVIW_SUCCESS);

    std::vector<u64> ids;
    std::vector<u32> heads;
    ulviw_cq_poll_info info = {};
    while (ulviw_cq_poll_completion(&cq->cq.cq_uk, &info, true) == ULVIW_SUCCESS) {
        EXPECT_EQ(info.comp_status, 1u);
        ids.push_back(info.wr_id);
        heads.push_back(cq->cq.cq_uk.cq_ring.head);
        // Cleared on each round so that an id or status left from the previous poll cannot pass
        // for a new one.
        info = {};
    }
    EXPECT_EQ(ids, (std::vector<u64>{10, 11, 12, 20, 21}));
    // The CQ head moves on when the last outstanding WQE of a queue has been reported. Ids 10 and
    // 11 leave it at 0 and 12 takes it to 1; 20 leaves it at 1 and 21 takes it to 2.
    EXPECT_EQ(heads, (std::vector<u32>{0, 0, 1, 1, 2})) << "one entry per queue";
    EXPECT_EQ(uk().sq_ring.tail, uk().sq_ring.head);
    EXPECT_EQ(uk().rq_ring.tail, uk().rq_ring.head);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// Round trips through the engine across many wraps of the SQ and the CQ:
// each pass flips the valid bit both sides expect.
TEST_F(IwarpWqeTest, SignaledNopsRoundTripAcrossWraps)
{
    auto cq = MakeCq(1, 8);
    memory_ = QpSetup(4, 8, 4);
    ASSERT_NO_FATAL_FAILURE(MakeQp(&qp_, memory_.get(), 1, 1, {1, 1}, {2, 2}));
    for (u64 id = 1; id <= 40; id++) {
        // The last argument rings the doorbell with each NOP, so its completion is there for the
        // poll that follows. As each one is polled before the next is posted, neither ring fills
        // up.
        ASSERT_EQ(ulviw_nop(&uk(), id, true, true), ULVIW_SUCCESS) << id;
        ulviw_cq_poll_info info = {};
        ASSERT_EQ(ulviw_cq_poll_completion(&cq->cq.cq_uk, &info, true), ULVIW_SUCCESS) << id;
        ASSERT_EQ(info.wr_id, id);
        ASSERT_EQ(info.op_type, ULVIWQP_OP_NOP);
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(IwarpWqeTest, OneQuantumWqeForms)
{
    ASSERT_NO_FATAL_FAILURE(Init(8, 1));
    ulviw_post_sq_info bind = {};
    bind.wr_id = 1;
    bind.read_fence = true;
    bind.op.bind_window = {0x1234, 0x8000, 0xABC000, ULVIW_ADDR_TYPE_VA_BASED, 1, 0, 0x5678};
    ASSERT_EQ(ulviw_mw_bind(&uk(), &bind, false), ULVIW_SUCCESS);
    // Word 0 is the window's address, word 1 the two stags with the first in the low half, and
    // word 2 the length.
    EXPECT_EQ(SqWord(1, 0), 0xABC000u);
    EXPECT_EQ(SqWord(1, 1), 0x1234ull | 0x5678ull << 32);
    EXPECT_EQ(SqWord(1, 2), 0x8000u);
    // Bit 60 is the read fence; bits 53 and 50 come from the address type and the access flag set
    // to 1.
    EXPECT_EQ(SqWord(1, 3), 1ull << 63 | 1ull << 60 | 1ull << 53 | 1ull << 50 | 0x08ull << 32);

    ulviw_post_sq_info invalidate = {};
    invalidate.local_fence = true;
    invalidate.op.inv_local_stag.target_stag = 0x4321;
    ASSERT_EQ(ulviw_stag_local_invalidate(&uk(), &invalidate, false), ULVIW_SUCCESS);
    EXPECT_EQ(SqWord(2, 1), 0x4321ull << 32);
    // The local fence is bit 61, next to the read fence. Each form takes a single quantum, so the
    // three WQEs sit at 1, 2 and 3.
    EXPECT_EQ(SqWord(2, 3), 1ull << 63 | 1ull << 61 | 0x0Aull << 32);

    ulviw_post_sq_info read = {};
    read.signaled = true;
    read.op.rdma_read = {{0x1000, 64, 0x11}, {0x2000, 64, 0x22}};
    ASSERT_EQ(ulviw_rdma_read(&uk(), &read, true, false), ULVIW_SUCCESS);
    EXPECT_EQ(SqWord(3, 2), 0x2000u);
    // The third argument selects operation code 0x0B, the read that also invalidates the local
    // stag. The low half of the header is the remote stag 0x22.
    EXPECT_EQ(SqWord(3, 3), 1ull << 63 | 1ull << 62 | 0x0Bull << 32 | 0x22) << "read with local invalidate";
}

TEST(IwarpUkInit, RingSizeLimits)
{
    ulviw_cq_uk cq = {};
    ulviw_cq_uk_init_info cq_info = {};
    // The largest CQ has 0xFFFFF entries. That value is no power of two, so unlike the SQ a CQ may
    // have other sizes.
    for (const auto &c : {std::pair<u32, ulviw_status>{0, ULVIW_ERR_INVALID_SIZE}, {0x100000, ULVIW_ERR_INVALID_SIZE},
                          {0xFFFFF, ULVIW_SUCCESS}, {1, ULVIW_SUCCESS}}) {
        cq_info.cq_size = c.first;
        EXPECT_EQ(ulviw_cq_uk_init(&cq, &cq_info), c.second) << c.first;
    }
    EXPECT_EQ(cq.polarity, 1);

    ulviw_qp_uk qp = {};
    ulviw_qp_uk_init_info qp_info = {};
    // Six is refused as no power of two, although the RQ size of 4 is fine. The next call has a
    // good SQ size and fails on the empty RQ.
    qp_info.sq_size = 6;
    qp_info.rq_size = 4;
    EXPECT_EQ(ulviw_qp_uk_init(&qp, &qp_info), ULVIW_ERR_INVALID_SIZE);
    qp_info.sq_size = 4;
    qp_info.rq_size = 0;
    EXPECT_EQ(ulviw_qp_uk_init(&qp, &qp_info), ULVIW_ERR_INVALID_SIZE);
    // A QP on a shared receive queue has no RQ to size.
    qp.use_srq = true;
    EXPECT_EQ(ulviw_qp_uk_init(&qp, &qp_info), ULVIW_SUCCESS);
    EXPECT_EQ(qp.rq_wqe_size_multiplier, 0);
}

} // namespace
} // namespace zkt::test
