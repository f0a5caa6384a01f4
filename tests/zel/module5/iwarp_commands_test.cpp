// The iWARP control-command builders and initialisers against the engine
// peer: id limits, header bits, the termination actions, flush memory, the
// quad hash, the waits of the commands that wait themselves, the QP host
// context and the connection set-up WQEs.
#include <functional>

#include "iwarp_test_support.h"

namespace zkt::test {
namespace {

// Typed as u64 so that shifts up to bit 63 stay defined; a plain int 1 would overflow long before
// that.
constexpr u64 kBit = 1;

// Gives each test a running control queue pair, its completion queue and an initialised QP 5 with
// both queues sized 8. Most tests then call a builder with the post flag false and read the words
// back with LastCqpWqe, so the WQE layout is checked without the engine acting on it; tests that
// pass true also have to consume the completion.
class IwarpCommandTest : public IwarpTest {
protected:
    void SetUp() override
    {
        IwarpTest::SetUp();
        // A fatal assertion inside a helper returns from that helper alone. The wrapper makes
        // SetUp stop as well, before the QP is built on a queue that did not start.
        ASSERT_NO_FATAL_FAILURE(StartCcq(64, 8));
        // Kept as a member because the tests later compare WQE and context words with the physical
        // addresses in it and read the send queue through it.
        memory_ = QpSetup(5, 8, 8);
        ASSERT_EQ(ulviw_sc_qp_init(&qp_, &memory_->info), ULVIW_SUCCESS);
    }
    void TearDown() override
    {
        // The record table hands object addresses back, so the entry for qp_ has to go before the
        // fixture and the QP inside it are destroyed.
        ulviw_record_forget(&qp_.qp_uk);
        IwarpTest::TearDown();
    }
    // Posts nothing: builds the command and answers its status.
    ulviw_status Completed(ulviw_status built, u8 opcode, ulviw_ccq_cqe_info *info = nullptr)
    {
        // A builder that failed has posted nothing, so no completion would arrive to wait for; its
        // own status is the answer.
        if (built)
            return built;
        // The builder ran while the arguments were evaluated, so its command must already be
        // posted: callers pass true as the builder's post flag.
        return ulviw_sc_poll_for_cqp_op_done(cqp_.get(), opcode, info);
    }

    std::unique_ptr<QpMemory> memory_;
    ulviw_sc_qp qp_ = {};
};

TEST_F(IwarpCommandTest, QpInitSetsDoorbellSizesAndType)
{
    EXPECT_EQ(qp_.qp_uk.wqe_alloc_reg, (u32 *)(iwhw_.hw_addr + 0x4E3000));
    EXPECT_EQ(qp_.qp_type, 1) << "type 0 becomes 1";
    EXPECT_EQ(qp_.hw_sq_size, ulviw_get_encoded_wqe_size(8, false));
    EXPECT_EQ(qp_.hw_rq_size, ulviw_get_encoded_wqe_size(8, false));
    EXPECT_EQ(qp_.llp_stream_handle, (void *)~(uintptr_t)0);

    // With virtual_map set the two queue addresses are taken as PBLE indexes instead, and even
    // index 0 is out of range here.
    ulviw_sc_qp mapped = {};
    auto memory = QpSetup(6, 8, 8);
    memory->info.virtual_map = 1;
    memory->info.sq_pa = 0;
    memory->info.rq_pa = 0;
    EXPECT_EQ(ulviw_sc_qp_init(&mapped, &memory->info), ULVIW_ERR_INVALID_PBLE_INDEX) << "no PBLEs without an HMC";
}

TEST_F(IwarpCommandTest, QpCreateIdLimitsAndHeader)
{
    ulviw_create_qp_info info = {};
    info.next_iwarp_state = 2;
    info.create_flag42 = info.create_flag53 = true;
    // The id field is 18 bits wide: 0x3FFFF is the largest value it holds and 0x40000 would need
    // bit 18. The accepted id stands last so that LastCqpWqe below reads that command.
    const struct {
        u32 id;
        ulviw_status status;
    } cases[] = {{0, ULVIW_ERR_INVALID_QP_ID}, {0x40000, ULVIW_ERR_INVALID_QP_ID}, {0x3FFFF, ULVIW_SUCCESS}};
    for (const auto &c : cases) {
        qp_.qp_uk.qp_id = c.id;
        const u32 head = cqp_->sq_ring.head;
        EXPECT_EQ(ulviw_sc_qp_create(&qp_, &info, 0, false), c.status) << std::hex << c.id;
        EXPECT_EQ(cqp_->sq_ring.head, c.status ? head : head + 1) << "refused before a WQE is taken";
    }
    const std::vector<u64> w = LastCqpWqe();
    EXPECT_EQ(Field(w[3], 0, 18), 0x3FFFFu);
    // Bits 32 to 37 hold the opcode, which is 0 for create; BuilderWords checks the same field for
    // its own rows.
    EXPECT_EQ(Field(w[3], 32, 6), 0x00u);
    EXPECT_EQ(Field(w[3], 42, 1), 1u);
    EXPECT_EQ(Field(w[3], 53, 1), 1u);
    EXPECT_EQ(Field(w[3], 48, 2), 1u) << "QP type";
    EXPECT_EQ(Field(w[3], 60, 3), 2u) << "next state";
    // Words 2 and 5 give the engine the physical addresses of the host context and the shadow
    // area; the destroy command carries the same pair.
    EXPECT_EQ(w[2], memory_->context.pa);
    EXPECT_EQ(w[5], memory_->shadow.pa);
}

TEST_F(IwarpCommandTest, CqCreateIdLimits)
{
    // Filled by hand with no init call, so the signature has to be set here: the record lookup at
    // the end of the test asks for it.
    ulviw_sc_cq cq = {};
    cq.dev = dev_.get();
    cq.cq_uk.signature = ULVIW_SIG_CQ;
    cq.cq_uk.cq_size = 8;
    // ceq_id is judged differently depending on ceq_valid, which says whether it goes into the
    // WQE. The row with 127 has to stay last, because the word checks after the loop read the most
    // recent command.
    const struct {
        u32 cq_id, ceq_id;
        bool ceq_valid;
        ulviw_status status;
        const char *why;
    } cases[] = {
        {0x20000, 0, false, ULVIW_ERR_INVALID_CQ_ID, "17-bit id"},
        {0x1FFFF, 256, false, ULVIW_SUCCESS, "an id that does not travel passes"},
        {1, 257, false, ULVIW_ERR_INVALID_CEQ_ID, "above 256"},
        // Bits 24-30 would carry 256 as CEQ 0: the command is refused instead.
        {1, 256, true, ULVIW_ERR_INVALID_CEQ_ID, "256 would arrive as 0"},
        {1, 128, true, ULVIW_ERR_INVALID_CEQ_ID, "128 would arrive as 0"},
        {1, 127, true, ULVIW_SUCCESS, "the largest id seven bits carry"},
    };
    for (const auto &c : cases) {
        cq.cq_uk.cq_id = c.cq_id;
        cq.ceq_id = c.ceq_id;
        cq.ceq_id_valid = c.ceq_valid;
        EXPECT_EQ(ulviw_sc_cq_create(&cq, 0, false, false), c.status) << c.why;
    }
    const std::vector<u64> w = LastCqpWqe();
    EXPECT_EQ(Field(w[3], 24, 7), 127u);
    EXPECT_EQ(Field(w[3], 49, 1), 1u);
    // Word 1 is not compared with a pointer directly. It is a value that the record table must
    // resolve back to this CQ, which is how a completion can be traced to its object.
    EXPECT_EQ(ulviw_record_lookup(w[1], ULVIW_SIG_CQ), &cq);
    // cq lives on the stack. Left in the table, its record would hand out a dangling address once
    // the test returns.
    ulviw_record_forget(&cq);
}

TEST_F(IwarpCommandTest, ArpIndexLimitsAndEntries)
{
    // 4096 is one past what the 12-bit index field holds; cut to 12 bits it would name entry 0, so
    // all three commands have to refuse it.
    ulviw_add_arp_cache_entry_info arp = {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, 7, 4096, true};
    EXPECT_EQ(ulviw_sc_add_arp_cache_entry(cqp_.get(), &arp, 0, true), ULVIW_ERR_INVALID_ARP_INDEX);
    EXPECT_EQ(ulviw_sc_del_arp_cache_entry(cqp_.get(), 0, 4096, true), ULVIW_ERR_INVALID_ARP_INDEX);
    EXPECT_EQ(ulviw_sc_query_arp_cache_entry(cqp_.get(), 0, 4096, true), ULVIW_ERR_INVALID_ARP_INDEX);

    arp.arp_index = 4095;
    ASSERT_EQ(Completed(ulviw_sc_add_arp_cache_entry(cqp_.get(), &arp, 0, true), ULVIW_CQP_OP_MANAGE_ARP),
              ULVIW_SUCCESS);
    const std::vector<u64> w = LastCqpWqe();
    EXPECT_EQ(w[2], 0x021122334455ull) << "the MAC word, byte 0 highest";
    EXPECT_EQ(w[1], 7u);
    EXPECT_EQ(Field(w[3], 0, 12), 4095u);
    // Looks at the engine's own table, so this covers the effect of the command as well as the
    // words that were built.
    EXPECT_EQ(engine().arp.count(4095), 1u);
    // The answer to a query comes back in the completion and not in the WQE, hence the info passed
    // to the wait; 1 means the entry was found.
    ulviw_ccq_cqe_info info = {};
    ASSERT_EQ(Completed(ulviw_sc_query_arp_cache_entry(cqp_.get(), 0, 4095, true), ULVIW_CQP_OP_MANAGE_ARP, &info),
              ULVIW_SUCCESS);
    EXPECT_EQ(info.op_ret_val, 1u);
    ASSERT_EQ(Completed(ulviw_sc_del_arp_cache_entry(cqp_.get(), 0, 4095, true), ULVIW_CQP_OP_MANAGE_ARP),
              ULVIW_SUCCESS);
    EXPECT_EQ(engine().arp.count(4095), 0u);
}

TEST_F(IwarpCommandTest, RemoteAccessBitsSetBit53)
{
    // 0x0C is the mask of the two remote rights. For 0x10 the result is 0x10 & 0x0C = 0, so bit 53
    // stays clear while bits 48 to 52 still carry 0x10; for 0x04 both fields are set.
    for (u16 rights : {0x04, 0x08, 0x0C, 0x03, 0x10}) {
        const bool remote = rights & 0x0C;
        ulviw_reg_ns_stag_info ns = {};
        ns.access_rights = rights;
        ns.stag_idx = 3;
        ns.addr_type = 0;
        ns.fbo = 0x123;
        ns.va = 0xABCD000;
        ASSERT_EQ(ulviw_sc_mr_reg_non_shared(dev_.get(), &ns, 0, false), ULVIW_SUCCESS);
        std::vector<u64> w = LastCqpWqe();
        EXPECT_EQ(Field(w[3], 53, 1), remote ? 1u : 0u) << rights;
        EXPECT_EQ(Field(w[3], 48, 5), rights);
        EXPECT_EQ(w[0], 0x123u) << "zero-based: the first-byte offset";

        ulviw_register_shared_stag shared = {};
        shared.access_rights = rights;
        shared.va = 0xABCDE123;
        shared.addr_type = 0;
        ASSERT_EQ(ulviw_sc_mr_reg_shared(dev_.get(), &shared, 0, false), ULVIW_SUCCESS);
        w = LastCqpWqe();
        EXPECT_EQ(Field(w[3], 53, 1), remote ? 1u : 0u) << rights;
        EXPECT_EQ(w[0], 0x123u) << "zero-based: the low 12 bits of the address";
        // Give the ring back.
        ASSERT_EQ(ulviw_sc_cqp_post_sq(cqp_.get()), ULVIW_SUCCESS);
        // One post hands over both commands, and the waits follow the order of building. Waiting
        // for REG_SMR first would drop the REG_MR completion as a mismatch, and the second wait
        // would then find nothing.
        for (int i = 0; i < 2; i++)
            ulviw_sc_poll_for_cqp_op_done(cqp_.get(), (u8)(i ? ULVIW_CQP_OP_REG_SMR : ULVIW_CQP_OP_REG_MR), nullptr);
    }
}

TEST_F(IwarpCommandTest, ModifyTerminationActions)
{
    // In state 5 dont_send_term adds 2 and dont_send_fin adds 1, so both together give 3 in bits
    // 56 and 57. In states 4 and 1 the field stays 0 although the flags are set.
    const struct {
        u8 state;
        bool term, fin;
        u64 actions;
    } cases[] = {{5, true, true, 3}, {5, true, false, 2}, {5, false, true, 1}, {4, true, true, 0}, {1, true, false, 0}};
    for (const auto &c : cases) {
        ulviw_modify_qp_info info = {};
        info.next_iwarp_state = c.state;
        info.dont_send_term = c.term;
        info.dont_send_fin = c.fin;
        info.termlen = 9;
        info.new_mss = 0x1234;
        ASSERT_EQ(ulviw_sc_qp_modify(&qp_, &info, 0, false), ULVIW_SUCCESS);
        const std::vector<u64> w = LastCqpWqe();
        EXPECT_EQ(Field(w[3], 56, 2), c.actions) << (int)c.state << c.term << c.fin;
        EXPECT_EQ(Field(w[1], 48, 4), 9u) << "termlen whatever the state";
        EXPECT_EQ(Field(w[1], 32, 14), 0x1234u);
    }
}

TEST_F(IwarpCommandTest, PushPageIndexTravelsInTenBits)
{
    // 1023 is the largest index ten bits hold. The second value, 0x2A, comes out in word 2.
    ulviw_cqp_manage_push_page_info push = {1023, 0x2A, false};
    ASSERT_EQ(ulviw_sc_manage_push_page(cqp_.get(), &push, 0, false), ULVIW_SUCCESS);
    EXPECT_EQ(Field(LastCqpWqe()[3], 0, 10), 1023u);
    EXPECT_EQ(LastCqpWqe()[2], 0x2Au);
    // 1024 and up would arrive as another page: refused.
    for (u32 index : {1024u, 4095u, 4096u}) {
        // Cut to ten bits, 1024 and 4096 would both name page 0 and 4095 would name page 1023.
        push.push_idx = index;
        const u32 head = cqp_->sq_ring.head;
        EXPECT_EQ(ulviw_sc_manage_push_page(cqp_.get(), &push, 0, false), ULVIW_ERR_INVALID_PUSH_PAGE_INDEX) << index;
        EXPECT_EQ(cqp_->sq_ring.head, head);
    }
}

TEST_F(IwarpCommandTest, VfIndexLimitOfTheFunctionTable)
{
    // Seven bits could carry 127, so this limit is a rule of the builder and not a matter of field
    // width; 126 is the last index it takes.
    EXPECT_EQ(ulviw_sc_manage_hmc_pm_func_table(cqp_.get(), 0, 127, false, true), ULVIW_ERR_INVALID_VF_ID);
    ASSERT_EQ(ulviw_sc_manage_hmc_pm_func_table(cqp_.get(), 0, 126, true, true), ULVIW_SUCCESS);
    // This command was posted, so its completion is consumed through its own done call. The WQE
    // words are still in the ring afterwards and can be read.
    EXPECT_EQ(ulviw_sc_manage_hmc_pm_func_table_done(cqp_.get()), ULVIW_SUCCESS);
    EXPECT_EQ(Field(LastCqpWqe()[3], 0, 7), 126u);
    EXPECT_EQ(Field(LastCqpWqe()[3], 62, 1), 1u);
}

TEST_F(IwarpCommandTest, FlushRemembersWhatWasFlushed)
{
    ulviw_qp_flush_info flush = {};
    flush.sq = flush.rq = true;
    flush.userflushcode = true;
    flush.sq_major_code = 0x11;
    flush.sq_minor_code = 0x22;
    flush.rq_major_code = 0x33;
    flush.rq_minor_code = 0x44;
    flush.generate_ae = true;
    flush.ae_code = 0x501;
    flush.ae_source = 3;
    ASSERT_EQ(ulviw_sc_qp_flush_wqes(&qp_, &flush, 0, false), ULVIW_SUCCESS);
    const std::vector<u64> w = LastCqpWqe();
    // Four 16-bit codes from the top down: SQ major, SQ minor, RQ major, RQ minor.
    EXPECT_EQ(w[2], 0x0011002200330044ull);
    // The event source sits above the 16-bit code: 3 << 16 | 0x501 = 0x30501.
    EXPECT_EQ(w[1], 0x30501ull);
    EXPECT_EQ(Field(w[3], 59, 4), 0xFu) << "AE, user codes, SQ and RQ";
    EXPECT_EQ(Field(w[3], 0, 18), 5u);

    const u32 head = cqp_->sq_ring.head;
    // The QP remembers that both queues were flushed, so a repeat is a success and not an error. A
    // caller must not wait for a completion after it, since no command was queued.
    EXPECT_EQ(ulviw_sc_qp_flush_wqes(&qp_, &flush, 0, false), ULVIW_SUCCESS);
    EXPECT_EQ(cqp_->sq_ring.head, head) << "nothing new to flush takes no WQE";
}

TEST_F(IwarpCommandTest, QuadHashCarriesTheSourceOnlyForType1)
{
    // The same input goes through both types, so whatever differs in the WQE comes from
    // entry_type: type 2 leaves the source port and source address at 0.
    for (u32 type : {1u, 2u}) {
        ulviw_qhash_table_info q = {};
        q.entry_type = type;
        q.ipv4_valid = true;
        q.dest_port = 0x1111;
        // One bit wider than a port. The 16-bit field keeps 0x2222 for type 1.
        q.src_port = 0x12222;
        q.qp_num = 7;
        q.dest_ip[0] = 0x0A000001;
        q.src_ip[0] = 0x0A000002;
        q.vlan_valid = true;
        q.vlan_id = 0x123;
        q.manage = 2;
        ASSERT_EQ(ulviw_sc_manage_qhash_table_entry(cqp_.get(), &q, 0, false), ULVIW_SUCCESS);
        const std::vector<u64> w = LastCqpWqe();
        EXPECT_EQ(Field(w[1], 16, 16), type == 1 ? 0x2222u : 0u);
        EXPECT_EQ(w[4], type == 1 ? 0x0A000002u : 0u);
        EXPECT_EQ(w[5], 0u);
        EXPECT_EQ(w[6], 0x0A000001u);
        EXPECT_EQ(Field(w[1], 32, 18), 7u);
        EXPECT_EQ(Field(w[2], 32, 12), 0x123u);
        EXPECT_EQ(Field(w[3], 42, 3), type);
        EXPECT_EQ(Field(w[3], 61, 2), 2u);
    }
}

TEST_F(IwarpCommandTest, AMismatchedCompletionIsDroppedAndTheWaitGoesOn)
{
    // Two commands are outstanding, told apart by scratch 1 and 2. The NOP was posted first, so
    // its completion is the first one the wait for the second command meets.
    ASSERT_EQ(ulviw_sc_cqp_nop(cqp_.get(), 1, true), ULVIW_SUCCESS);
    ulviw_update_sds_info sds = {};
    ASSERT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 2), ULVIW_SUCCESS);
    ulviw_ccq_cqe_info info = {};
    const std::string text = DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] {
        EXPECT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, &info), ULVIW_SUCCESS);
    });
    // The message prints the wanted opcode in hex and the returned one in decimal; 24 is the NOP.
    EXPECT_NE(text.find("opcode mismatch for my op code 0x1f, returned opcode 24"), std::string::npos) << text;
    EXPECT_EQ(info.scratch, 2u);
    // One wait was enough to free both slots: a dropped completion still moves the tail on,
    // otherwise each mismatch would cost the ring an entry.
    EXPECT_EQ(cqp_->sq_ring.tail, cqp_->sq_ring.head);
}

TEST_F(IwarpCommandTest, CommandsThatWaitThemselves)
{
    // With the post flag set this call waits for its own completion, so no poll follows. Function
    // id 0x41 loses bit 6 and travels as 0x41 & 0x3F = 0x01.
    EXPECT_EQ(ulviw_sc_STATIC_hmc_pages_allocated(cqp_.get(), 0, 0x41, true, false), ULVIW_SUCCESS);
    EXPECT_EQ(LastCqpWqe()[2], 0x01u) << "six bits of the function id";
    EXPECT_EQ(ulviw_sc_set_hmc_resource_profile(cqp_.get(), 0, 5, 9, true, false), ULVIW_SUCCESS);
    EXPECT_EQ(LastCqpWqe()[2], 5ull | 9ull << 32);
    // Without posting, the call cannot wait either: it returns once the WQE is built, and the test
    // has to post and poll for it by hand.
    EXPECT_EQ(ulviw_sc_STATIC_hmc_pages_allocated(cqp_.get(), 0, 1, false, false), ULVIW_SUCCESS)
        << "built, not posted";
    ASSERT_EQ(ulviw_sc_cqp_post_sq(cqp_.get()), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_SHMC_PAGES_ALLOCATED, nullptr), ULVIW_SUCCESS);
    // Makes the engine fail the next command it runs. That call does its own waiting, so the
    // failure comes back as its return value. This part stays at the end because the error remains
    // in the register and blocks later commands of this kind.
    engine().command_failures.push_back({1, 2});
    EXPECT_EQ(ulviw_sc_set_hmc_resource_profile(cqp_.get(), 0, 1, 0, true, false), ULVIW_ERR_CQP_COMPL_ERROR);
    // The tail register now shows the error: refused before posting.
    const u64 commands = engine().commands;
    EXPECT_EQ(ulviw_sc_STATIC_hmc_pages_allocated(cqp_.get(), 0, 1, true, false), ULVIW_ERR_CQP_COMPL_ERROR);
    EXPECT_EQ(engine().commands, commands);
}

TEST_F(IwarpCommandTest, CqModifyStoresWhatItSends)
{
    ulviw_sc_cq cq = {};
    cq.dev = dev_.get();
    cq.cq_uk.cq_id = 3;
    cq.cq_uk.cq_size = 8;
    ulviw_modify_cq_info info = {};
    info.cq_resize = true;
    info.cq_size = 32;
    info.cq_pa = 0x5000;
    info.ceq_change = true;
    info.ceq_valid = true;
    info.ceq_id = 9;
    info.check_overflow_change = true;
    info.check_overflow = true;
    ASSERT_EQ(ulviw_sc_cq_modify(&cq, &info, 0, false), ULVIW_SUCCESS);
    std::vector<u64> w = LastCqpWqe();
    EXPECT_EQ(w[0], 32u);
    EXPECT_EQ(w[4], 0x5000u);
    EXPECT_EQ(Field(w[3], 24, 7), 9u);
    EXPECT_EQ(Field(w[3], 43, 1), 1u);
    EXPECT_EQ(Field(w[3], 46, 1), 1u);
    // The CQ's own fields change while the command is built, here before anything is posted. The
    // next modify takes its values from them.
    EXPECT_EQ(cq.cq_uk.cq_size, 32u);
    EXPECT_TRUE(cq.ceq_id_valid);
    // A second modify without changes keeps the stored binding and check.
    ulviw_modify_cq_info same = {};
    same.cq_pa = 0x5000;
    ASSERT_EQ(ulviw_sc_cq_modify(&cq, &same, 0, false), ULVIW_SUCCESS);
    w = LastCqpWqe();
    // The second request leaves cq_size at 0, so 32 can only come from the CQ. Bit 43 marks a
    // resize and is clear this time, while the CEQ id and the overflow check are sent again as
    // stored.
    EXPECT_EQ(w[0], 32u);
    EXPECT_EQ(Field(w[3], 24, 7), 9u);
    EXPECT_EQ(Field(w[3], 43, 1), 0u);
    EXPECT_EQ(Field(w[3], 46, 1), 1u);
    info.ceq_id = 200;
    EXPECT_EQ(ulviw_sc_cq_modify(&cq, &info, 0, false), ULVIW_ERR_INVALID_CEQ_ID) << "200 would arrive as 72";
    ulviw_record_forget(&cq);
}

TEST_F(IwarpCommandTest, HostContextWithNeitherInfoWritesOnlyTheCommonWords)
{
    // Fills the context with a known pattern, so a word that setctx skips still shows it. The
    // vector is copied by ULVIW_QP_CTX_SIZE, so its 31 words must cover that many bytes.
    std::vector<u64> pattern(31, 0xA5A5A5A5A5A5A5A5ull);
    ulviw_write_queue_memory(memory_->context.va, pattern.data(), ULVIW_QP_CTX_SIZE);
    ulviw_qp_host_ctx_info info = {};
    info.qp_compl_ctx = 0x77;
    info.send_cq_num = 1;
    info.rcv_cq_num = 2;
    info.push_idx = 3;
    ASSERT_EQ(ulviw_sc_qp_setctx(&qp_, static_cast<u64 *>(memory_->context.va), &info), ULVIW_SUCCESS);
    for (u32 word = 0; word < 31; word++) {
        // The words written without TCP or iWARP info: 0 to 3, 7, 17, 21 and 22. A builder that
        // starts writing another common word needs it added here.
        const bool written = word <= 3 || word == 7 || word == 17 || word == 21 || word == 22;
        if (!written) {
            EXPECT_EQ(Word(memory_->context.va, word * 8), pattern[word]) << word;
        }
    }
    // Word 7 holds fields of the two absent infos, yet it is cleared rather than left alone, so
    // nothing from an earlier use of the memory survives in it.
    EXPECT_EQ(Word(memory_->context.va, 7 * 8), 0u);
    EXPECT_EQ(Word(memory_->context.va, 8), memory_->sq.pa);
    // The send CQ number takes the low half and the receive CQ number the high half.
    EXPECT_EQ(Word(memory_->context.va, 17 * 8), 1ull | 2ull << 32);
    EXPECT_EQ(Word(memory_->context.va, 21 * 8), 0x77u);
    EXPECT_EQ(Field(Word(memory_->context.va, 0), 32, 10), 3u);
}

TEST_F(IwarpCommandTest, HostContextTcpAndIwarpWords)
{
    ulviw_tcp_offload_info tcp = {};
    tcp.ipv4 = true;
    tcp.dest_ip_addr3 = 0xC0A80002;
    tcp.local_ipaddr3 = 0xC0A80001;
    // This and the ARP index below are wider than their fields on purpose, so the checks can show
    // where each value is cut.
    tcp.snd_mss = 0x7FFF;
    tcp.arp_idx = 0x1FFF;
    tcp.src_port = 0x1234;
    tcp.dst_port = 0x5678;
    tcp.tcp_state = 4;
    ulviw_iwarp_offload_info iw = {};
    iw.pd_id = 0x7FFF;
    iw.ord_size = 0x7F;
    iw.rd_enable = true;
    ulviw_qp_host_ctx_info info = {};
    info.tcp_info = &tcp;
    info.iwarp_info = &iw;
    info.tcp_info_valid = info.iwarp_info_valid = true;
    u64 *ctx = static_cast<u64 *>(memory_->context.va);
    ASSERT_EQ(ulviw_sc_qp_setctx(&qp_, ctx, &info), ULVIW_SUCCESS);
    EXPECT_EQ(Word(ctx, 4 * 8), 0xC0A80002u) << "IPv4 in the low half";
    EXPECT_EQ(Word(ctx, 23 * 8), 0xC0A80001u);
    EXPECT_EQ(Field(Word(ctx, 6 * 8), 16, 14), 0x3FFFu) << "MSS cut to 14 bits";
    // The bit that was cut off would have landed in bit 30; these two bits show that it did not
    // spill over.
    EXPECT_EQ(Field(Word(ctx, 6 * 8), 30, 2), 0u);
    // Read 16 bits wide although the index has 12, so a surplus bit in 60 to 63 would show as
    // well.
    EXPECT_EQ(Field(Word(ctx, 6 * 8), 48, 16), 0xFFFu) << "ARP index cut to 12 bits";
    // The destination port is in the top 16 bits, with the source port right below it.
    EXPECT_EQ(Word(ctx, 3 * 8) >> 32, 0x56781234u);
    EXPECT_EQ(Field(Word(ctx, 7 * 8), 48, 15), 0x7FFFu);
    EXPECT_EQ(Field(Word(ctx, 7 * 8), 28, 4), 4u);
    EXPECT_EQ(Field(Word(ctx, 20 * 8), 0, 7), 0x7Fu);
    EXPECT_EQ(Field(Word(ctx, 0), 3, 1), 1u);

    // lsmm_present never reaches the context.
    std::vector<u64> before(31), after(31);
    // Both copies come from the same QP and info, with one flag changed between the calls, so any
    // difference would be due to lsmm_present.
    ulviw_read_queue_memory(before.data(), ctx, ULVIW_QP_CTX_SIZE);
    iw.lsmm_present = true;
    ASSERT_EQ(ulviw_sc_qp_setctx(&qp_, ctx, &info), ULVIW_SUCCESS);
    ulviw_read_queue_memory(after.data(), ctx, ULVIW_QP_CTX_SIZE);
    EXPECT_EQ(before, after);
}

TEST_F(IwarpCommandTest, ConnectionSetupWqesGoToQuantumZero)
{
    // Each call below rewrites the same first quantum, so its words have to be checked before the
    // next call replaces them.
    u8 *sq = static_cast<u8 *>(memory_->sq.va);
    ASSERT_EQ(ulviw_sc_send_rtt(&qp_, false), ULVIW_SUCCESS);
    EXPECT_EQ(Word(sq, 8), 0u) << "a zero-length write leaves w1 at 0";
    // The term 0ull << 32 adds nothing; it spells out the opcode of the write, beside 1 and 3 in
    // the same place further down.
    EXPECT_EQ(Word(sq, 24), kBit << 63 | 0ull << 32);
    ASSERT_EQ(ulviw_sc_send_rtt(&qp_, true), ULVIW_SUCCESS);
    EXPECT_EQ(Word(sq, 8), 0xABCDull << 32);
    EXPECT_EQ(Word(sq, 24), kBit << 63 | 1ull << 32 | 0x1234);
    ASSERT_EQ(ulviw_sc_send_lsmm(&qp_, (void *)0x9000, 48, 0x501), ULVIW_SUCCESS);
    EXPECT_EQ(Word(sq, 0), 0x9000u);
    EXPECT_EQ(Word(sq, 8), 48ull | 0x501ull << 32);
    EXPECT_EQ(Word(sq, 24), kBit << 63 | 3ull << 32 | kBit << 58 | kBit << 59);
    ASSERT_EQ(ulviw_sc_send_lsmm_nostag(&qp_, (void *)0x9000, 48), ULVIW_SUCCESS);
    // The variant without a tag leaves the upper half of word 1 at 0. The call before left 0x501
    // there, so this also shows that the whole word is written anew.
    EXPECT_EQ(Word(sq, 8), 48u);
    EXPECT_EQ(qp_.qp_uk.sq_ring.head, 1u) << "posting still starts at quantum 1";
    // rfind with position 0 matches at the start of the line and nowhere else, so this rejects log
    // lines that begin with "sq ".
    for (const std::string &line : engine().log)
        EXPECT_NE(line.rfind("sq ", 0), 0u) << "no doorbell: " << line;
}

TEST_F(IwarpCommandTest, FastRegisterOnAFullSendQueueWritesNothing)
{
    // An SQ of 8 quanta starting at quantum 1 holds 7 one-quantum WQEs.
    u32 posted = 0;
    while (ulviw_nop(&qp_.qp_uk, posted, false, false) == ULVIW_SUCCESS)
        posted++;
    EXPECT_EQ(posted, 7u);
    // 256 bytes are the whole send queue, 8 quanta of 32 bytes, so a stray write to any slot would
    // show in the comparison.
    std::vector<u8> before(256), after(256);
    ulviw_read_queue_memory(before.data(), memory_->sq.va, 256);
    ulviw_fast_reg_stag_info info = {};
    info.stag_idx = 4;
    info.va = 0x1000;
    info.addr_type = 1;
    info.signaled = true;
    EXPECT_EQ(ulviw_sc_mr_fast_register(&qp_, &info, true), ULVIW_ERR_QP_TOOMANY_WRS_POSTED);
    ulviw_read_queue_memory(after.data(), memory_->sq.va, 256);
    EXPECT_EQ(before, after);
}

TEST_F(IwarpCommandTest, FastRegisterWords)
{
    ulviw_fast_reg_stag_info info = {};
    info.wr_id = 0x55;
    info.reg_addr_pa = 0x123456789ABCull;
    // The index is split over two words: the upper part, 0xABC, shares word 1 with the address,
    // whose low 12 bits are cleared for it, and the lower 16 bits, 0x1234, go to the top of word
    // 2.
    info.first_pm_pbl_index = 0x0ABC1234;
    info.total_len = 0x2000;
    info.stag_idx = 0x42;
    info.stag_key = 0x9;
    info.chunk_size = 1;
    info.page_size = 3;
    info.access_rights = 0x1F;
    info.addr_type = 1;
    info.va = 0x7000;
    info.signaled = info.local_fence = true;
    ASSERT_EQ(ulviw_sc_mr_fast_register(&qp_, &info, false), ULVIW_SUCCESS);
    // The first WQE goes to quantum 1, 32 bytes into the queue, because quantum 0 is kept for the
    // connection set-up.
    const u8 *wqe = static_cast<u8 *>(memory_->sq.va) + 32;
    EXPECT_EQ(Word(wqe, 0), 0x7000u);
    EXPECT_EQ(Word(wqe, 8), 0x123456789000ull | 0xABC);
    EXPECT_EQ(Word(wqe, 16), 0x2000ull | 0x1234ull << 48);
    // From the bottom: key 0x9, STag index from bit 8, opcode 9 from bit 32, chunk size from 44,
    // page size from 46 and the access rights from 48. signaled and local_fence account for bits
    // 61 and 62.
    EXPECT_EQ(Word(wqe, 24), 0x9ull | 0x42ull << 8 | 9ull << 32 | 1ull << 44 | 3ull << 46 | 0x1Full << 48 |
                                 kBit << 53 | kBit << 61 | kBit << 62 | kBit << 63);
    // The caller's id is not part of the WQE. It stays on the host in the slot with the number of
    // the WQE's quantum, here 1.
    EXPECT_EQ(memory_->sq_ids[1], 0x55u);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The words of the remaining builders: one row per command, the fields that
// carry its arguments.
TEST_F(IwarpCommandTest, BuilderWords)
{
    // One expected field: the index of the 64-bit word, its lowest bit, its width in bits and the
    // value it must hold.
    struct Check {
        unsigned word, low, count;
        u64 value;
    };
    ulviw_allocate_stag_info alloc = {};
    alloc.total_len = 0x123456789AULL;
    alloc.stag_idx = 0x55;
    alloc.pd_id = 0x7FFF;
    alloc.access_rights = 0x1F;
    alloc.chunk_size = 2;
    alloc.page_size = 1;
    alloc.remote_access = true;
    // Wider than its field: six bits keep 0x45 & 0x3F = 0x05. The two flags set next fill bits 60
    // and 61, hence the 3 in the row.
    alloc.hmc_fcn_index = 0x45;
    alloc.use_hmc_fcn_index = alloc.use_pf_rid = true;
    ulviw_dealloc_stag_info dealloc = {0x66, 9, true};
    ulviw_upload_context_info upload = {0xABC000, true, true, 0x2345, 0xF};
    ulviw_apbvt_info port = {0x1F90, true};
    ulviw_local_mac_ipaddr_entry_info local = {{1, 2, 3, 4, 5, 6}, 0x3F};
    // Used after the table: suspend and resume send the handle in word 2.
    qp_.qs_handle = 0x3AB;
    // The lambdas capture by reference and run in the loop, so the argument structs must outlive
    // it. Some rows share an opcode and differ by a flag: bit 43 separates a memory region from a
    // window under 0x09, and bit 62 separates delete from add under 0x0E.
    const struct {
        const char *name;
        std::function<ulviw_status()> build;
        u8 opcode;
        std::vector<Check> checks;
    } rows[] = {
        {"alloc stag", [&] { return ulviw_sc_alloc_stag(dev_.get(), &alloc, 0, false); }, 0x09,
         {{1, 0, 46, 0x123456789A}, {1, 48, 15, 0x7FFF}, {2, 8, 24, 0x55}, {5, 0, 6, 0x05}, {3, 43, 1, 1},
          {3, 44, 2, 2}, {3, 46, 1, 1}, {3, 48, 5, 0x1F}, {3, 53, 1, 1}, {3, 60, 2, 3}}},
        {"window", [&] { return ulviw_sc_mw_alloc(dev_.get(), 0, 0x77, 3, false); }, 0x09,
         {{1, 48, 15, 3}, {2, 8, 24, 0x77}, {3, 43, 1, 0}}},
        {"query", [&] { return ulviw_sc_query_stag(dev_.get(), 0, 0x88, false); }, 0x0B, {{2, 8, 24, 0x88}}},
        {"dealloc", [&] { return ulviw_sc_dealloc_stag(dev_.get(), &dealloc, 0, false); }, 0x0D,
         {{1, 48, 15, 9}, {2, 8, 24, 0x66}, {3, 43, 1, 1}}},
        {"upload", [&] { return ulviw_sc_qp_upload_context(dev_.get(), &upload, 0, false); }, 0x13,
         {{2, 0, 64, 0xABC000}, {3, 0, 18, 0x2345}, {3, 48, 4, 0xF}, {3, 61, 2, 3}}},
        {"apbvt", [&] { return ulviw_sc_manage_apbvt_entry(cqp_.get(), &port, 0, false); }, 0x23,
         {{2, 0, 16, 0x1F90}, {3, 62, 1, 1}}},
        {"add local", [&] { return ulviw_sc_add_local_mac_ipaddr_entry(cqp_.get(), &local, 0, false); }, 0x0E,
         {{4, 0, 48, 0x010203040506}, {3, 0, 6, 0x3F}, {3, 62, 1, 0}}},
        {"delete local", [&] { return ulviw_sc_del_local_mac_ipaddr_entry(cqp_.get(), 0, 7, 1, false); }, 0x0E,
         {{3, 0, 6, 7}, {3, 61, 2, 3}}},
        {"allocate local", [&] { return ulviw_sc_alloc_local_mac_ipaddr_entry(cqp_.get(), 0, false); }, 0x14, {}},
        {"destroy", [&] { return ulviw_sc_qp_destroy(&qp_, 0, true, false, false); }, 0x02,
         {{2, 0, 64, memory_->context.pa}, {5, 0, 64, memory_->shadow.pa}, {3, 0, 18, 5}, {3, 54, 2, 2}}},
    };
    for (const auto &row : rows) {
        ASSERT_EQ(row.build(), ULVIW_SUCCESS) << row.name;
        const std::vector<u64> w = LastCqpWqe();
        EXPECT_EQ(Field(w[3], 32, 6), row.opcode) << row.name;
        // Bit 63 is compared with the queue's current polarity instead of a fixed 1, because the
        // valid value depends on which pass over the ring the WQE belongs to.
        EXPECT_EQ(Field(w[3], 63, 1), cqp_->polarity) << row.name;
        for (const Check &c : row.checks)
            EXPECT_EQ(Field(w[c.word], c.low, c.count), c.value) << row.name << " w" << c.word << " bit " << c.low;
    }
    // Suspend and resume are posted whatever happens: the engine sees them.
    const u64 commands = engine().commands;
    ASSERT_EQ(ulviw_sc_suspend_qp(cqp_.get(), &qp_, 0), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_resume_qp(cqp_.get(), &qp_, 0), ULVIW_SUCCESS);
    EXPECT_EQ(LastCqpWqe()[2], 0x3ABu);
    // At least two, not exactly two: the rows above were built without posting, and the first post
    // here hands them to the engine as well.
    EXPECT_GE(engine().commands, commands + 2);
}

} // namespace
} // namespace zkt::test
