// Function-memory values against the engine peer: the query and commit
// commands with their waits, the buffers' images, the function-id checks,
// and the sizing passes for a requested QP count (cut to the engine's
// maximum, shrinking to fit the SDs, stopping when nothing can shrink or a
// block size is 0).
#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_cqp_cmd.h"
#include "zel/adapters/module5/ulviw_fpm.h"

namespace zkt::test {
namespace {

class IwarpFpmTest : public IwarpTest {
protected:
    void TearDown() override
    {
        if (hmc_info_.sd_table.addr.va)
            ulviw_free_virt_mem(&iwhw_, &hmc_info_.sd_table.addr);
        IwarpTest::TearDown();
    }
    // The engine with extra settings, the CQP up and the device's function
    // memory buffers and memory-cache record in place.
    void Start(const std::string &settings = "")
    {
        BuildEngine("iwarp-engine yes\n" + settings);
        ASSERT_NO_FATAL_FAILURE(StartCqp(8));
        query_ = Dma(ULVIW_FPM_BUF_SIZE, 4);
        commit_ = Dma(ULVIW_FPM_BUF_SIZE, 4);
        dev_->fpm_query_buf = static_cast<u64 *>(query_.va);
        dev_->fpm_query_buf_pa = query_.pa;
        dev_->fpm_commit_buf = static_cast<u64 *>(commit_.va);
        dev_->fpm_commit_buf_pa = commit_.pa;
        hmc_info_.hmc_obj = obj_;
        dev_->hmc_info = &hmc_info_;
    }
    u64 TotalBytes() const { return ulviw_fpm_bytes_needed(obj_); }

    ulviw_dma_mem query_ = {}, commit_ = {};
    ulviw_hmc_obj_info obj_[ULVIW_HMC_IW_MAX] = {};
    ulviw_hmc_info hmc_info_ = {};
};

TEST_F(IwarpFpmTest, QueryFillsTheLimitsAndTheSdTableCount)
{
    ASSERT_NO_FATAL_FAILURE(Start("iwarp-fpm-sds 3:20\niwarp-fpm-object 0:300000:10\niwarp-fpm-object 9:77:6\n"
                                  "iwarp-fpm-blocks 48:96\niwarp-fpm-hash-multiplier 7\n"
                                  "iwarp-fpm-timer-buckets 300\niwarp-fpm-ceqs 9"));
    ASSERT_EQ(ulviw_sc_init_iw_hmc(dev_.get(), 0), ULVIW_SUCCESS);
    const std::vector<u64> wqe = LastCqpWqe();
    EXPECT_EQ(Field(wqe[3], 32, 6), ULVIW_CQP_OP_QUERY_FPM_VALUES);
    EXPECT_EQ(wqe[2], 0u);
    EXPECT_EQ(wqe[4], query_.pa);

    EXPECT_EQ(hmc_info_.signature, ULVIW_SIG_HMC);
    EXPECT_EQ(hmc_info_.first_sd_index, 3u);
    EXPECT_EQ(dev_->hmc_fpm_misc.max_sds, 20u);
    EXPECT_EQ(hmc_info_.sd_table.sd_cnt, 23u) << "SDs of the function plus the first index";
    EXPECT_EQ(obj_[0].max_cnt, 300000u);
    EXPECT_EQ(obj_[0].size, 1024u);
    EXPECT_EQ(obj_[9].max_cnt, 77u);
    EXPECT_EQ(obj_[1].max_cnt, 32768u);
    EXPECT_EQ(obj_[4].size, 64u) << "word 5 feeds type 4";
    EXPECT_EQ(obj_[ULVIW_HMC_IW_PBLE].max_cnt, 0x80000u);
    const ulviw_hmc_fpm_misc &misc = dev_->hmc_fpm_misc;
    EXPECT_EQ(misc.xf_block_size, 48u);
    EXPECT_EQ(misc.q1_block_size, 96u);
    EXPECT_EQ(misc.ht_multiplier, 7u);
    EXPECT_EQ(misc.timer_bucket, 300u);
    EXPECT_EQ(misc.max_ceqs, 9u);
    // Sizes the query does not decide (the block sizes sit where types 8 and
    // 10 would carry theirs).
    const struct {
        u32 type;
        u64 size;
    } fixed[] = {{8, 4}, {10, 4}, {14, 8}, {5, 8192}};
    for (const auto &f : fixed)
        EXPECT_EQ(obj_[f.type].size, f.size) << "type " << f.type;
    EXPECT_EQ(obj_[5].max_cnt, 1u);
}

TEST_F(IwarpFpmTest, FunctionIdsOtherThanTheOwnAndTheVfsAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const u64 before = engine().commands;
    const struct {
        u8 id;
        ulviw_status status;
    } cases[] = {
        {47, ULVIW_ERR_INVALID_HMCFN_ID},
        {1, ULVIW_ERR_INVALID_HMCFN_ID}, // another PF's id
        {15, ULVIW_ERR_INVALID_HMCFN_ID},
        {16, ULVIW_ERR_BAD_PTR}, // a VF id without a VF record
        {46, ULVIW_ERR_BAD_PTR},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ulviw_sc_init_iw_hmc(dev_.get(), c.id), c.status) << int(c.id);
        EXPECT_EQ(ulviw_sc_configure_iw_fpm(dev_.get(), c.id), c.status) << int(c.id);
    }
    EXPECT_EQ(engine().commands, before) << "nothing reaches the engine";
    EXPECT_EQ(ulviw_sc_configure_iw_fpm(dev_.get(), 0), ULVIW_ERR_BAD_PTR) << "no signature before a query";
    dev_->hmc_info = nullptr;
    EXPECT_EQ(ulviw_config_fpm_values(dev_.get(), 8), ULVIW_ERR_BAD_PTR);
}

// The engine sizes the accelerated-port table itself: word 5 goes out as 0
// whatever the count says; every other word carries its type's count.
TEST_F(IwarpFpmTest, CommitSendsTheCountsWithWordFiveZero)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(ulviw_sc_init_iw_hmc(dev_.get(), 0), ULVIW_SUCCESS);
    for (u32 apbvt : {0u, 1u, 7u}) {
        for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++)
            obj_[type].cnt = 10 + type;
        obj_[ULVIW_HMC_IW_APBVT].cnt = apbvt;
        ASSERT_EQ(ulviw_sc_configure_iw_fpm(dev_.get(), 0), ULVIW_SUCCESS);
        EXPECT_EQ(Field(LastCqpWqe()[3], 32, 6), ULVIW_CQP_OP_COMMIT_FPM_VALUES);
        EXPECT_EQ(LastCqpWqe()[4], commit_.pa);
        for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++)
            EXPECT_EQ(engine().committed[type].requested, type == 5 ? 0u : 10 + type) << "type " << type;
        // The answer's bases (512-byte units) land in the objects; counts
        // the engine did not cut stay as committed.
        for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++)
            EXPECT_EQ(obj_[type].base, engine().committed[type].base) << "type " << type;
        EXPECT_EQ(obj_[0].cnt, 10u);
        EXPECT_EQ(obj_[5].cnt, 1u) << "the engine's one table";
    }
    // A count above the engine's maximum comes back cut.
    obj_[0].cnt = obj_[0].max_cnt + 100;
    ASSERT_EQ(ulviw_sc_configure_iw_fpm(dev_.get(), 0), ULVIW_SUCCESS);
    EXPECT_EQ(obj_[0].cnt, obj_[0].max_cnt);
}

TEST_F(IwarpFpmTest, CommitAnswerImage)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ulviw_dma_mem buffer = Dma(ULVIW_FPM_BUF_SIZE);
    u64 *words = static_cast<u64 *>(buffer.va);
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
        obj_[type].cnt = 50;
        set_64bit_val(words, type * 8, (u64)(type + 1) << 32);
    }
    set_64bit_val(words, 3 * 8, 0xFFFFFFFFull << 32 | 9);
    ASSERT_EQ(ulviw_sc_parse_fpm_commit_buf(words, obj_), ULVIW_SUCCESS);
    EXPECT_EQ(obj_[0].base, 512u);
    EXPECT_EQ(obj_[14].base, 15u * 512);
    EXPECT_EQ(obj_[3].base, 0xFFFFFFFFull * 512) << "the base is 32 bits of 512-byte units";
    EXPECT_EQ(obj_[3].cnt, 9u) << "a granted count replaces the request";
    EXPECT_EQ(obj_[4].cnt, 50u) << "bits 0-31 zero keep the count";
    EXPECT_EQ(ulviw_sc_parse_fpm_commit_buf(nullptr, obj_), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_sc_parse_fpm_query_buf(words, nullptr, &dev_->hmc_fpm_misc), ULVIW_ERR_BAD_PTR);
}

TEST_F(IwarpFpmTest, CommandWaits)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The CCQ wait needs the completion queue.
    ulviw_ccq_init_info info = CcqInfo(8);
    ASSERT_EQ(ulviw_sc_ccq_init(ccq_.get(), &info), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_ccq_create(ccq_.get(), 0, true, true), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_sc_query_fpm_values(cqp_.get(), 0, 0, &query_, true, ULVIW_FPM_WAIT_CCQ), ULVIW_SUCCESS);
    EXPECT_EQ(engine().fpm_queries, 1u);
    EXPECT_EQ(Word(query_.va, 0), 32ull << 32) << "the answer is in the buffer when the wait ends";

    // Not posted: the WQE is built and nothing reaches the engine.
    EXPECT_EQ(ulviw_sc_query_fpm_values(cqp_.get(), 0, 0x11, &query_, false, ULVIW_FPM_WAIT_POLL), ULVIW_SUCCESS);
    EXPECT_EQ(engine().fpm_queries, 1u);
    EXPECT_EQ(LastCqpWqe()[2], 0x11u);
    // Posted without a wait: the doorbell carries both WQEs; their
    // completions wait on the CCQ for the done calls.
    EXPECT_EQ(ulviw_sc_query_fpm_values(cqp_.get(), 0, 0x11, &query_, true, 0), ULVIW_SUCCESS);
    EXPECT_EQ(engine().fpm_queries, 3u);
    EXPECT_EQ(ulviw_sc_query_fpm_values_done(cqp_.get()), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_sc_query_fpm_values_done(cqp_.get()), ULVIW_SUCCESS);
    // A commit waited for on the CCQ is matched by its own opcode.
    EXPECT_EQ(ulviw_sc_commit_fpm_values(cqp_.get(), 0, 0, &commit_, true, ULVIW_FPM_WAIT_CCQ), ULVIW_SUCCESS);
    EXPECT_EQ(engine().fpm_commits, 1u);
    EXPECT_EQ(ulviw_sc_commit_fpm_values(cqp_.get(), 0, 0, &commit_, true, 0), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_sc_commit_fpm_values_done(cqp_.get()), ULVIW_SUCCESS);

    // A deferred query runs posted with no wait, whatever the request says.
    ulviw_cqp_request request = {};
    request.cqp_cmd = ULVIW_OP_QUERY_FPM_VALUES;
    request.in.fpm_values = {cqp_.get(), 0, 0, query_};
    EXPECT_EQ(ulviw_process_cqp_cmd(dev_.get(), &request), ULVIW_SUCCESS);
    EXPECT_EQ(engine().fpm_queries, 4u);
    EXPECT_EQ(ulviw_sc_query_fpm_values_done(cqp_.get()), ULVIW_SUCCESS);

    EXPECT_EQ(ulviw_sc_query_fpm_values(nullptr, 0, 0, &query_, true, 1), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_sc_commit_fpm_values(cqp_.get(), 0, 0, nullptr, true, 1), ULVIW_ERR_BAD_PTR);
}

TEST_F(IwarpFpmTest, TheEngineRefusesALayoutBeyondItsSds)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(ulviw_sc_init_iw_hmc(dev_.get(), 0), ULVIW_SUCCESS);
    // Every type at its maximum: more than 85 MB for the function's 64.
    for (ulviw_hmc_obj_info &o : obj_)
        o.cnt = o.max_cnt;
    EXPECT_EQ(ulviw_sc_configure_iw_fpm(dev_.get(), 0), ULVIW_ERR_CQP_COMPL_ERROR);
    EXPECT_EQ(engine().fpm_commits, 0u) << "a refused commit is not kept";
    EXPECT_EQ(obj_[6].cnt, obj_[6].max_cnt);
    EXPECT_EQ(model().registers().Peek(0x8880), 0x00080000u);
    // The error stays in the tail register: the next command is refused
    // before it is posted.
    const u64 commands = engine().commands;
    EXPECT_EQ(ulviw_sc_init_iw_hmc(dev_.get(), 0), ULVIW_ERR_CQP_COMPL_ERROR);
    EXPECT_EQ(engine().commands, commands);
}

TEST_F(IwarpFpmTest, SizingForQpCountsCommitsWhatFits)
{
    // Requested QP count -> the count used (the type-0 maximum is 600 here)
    // and the power of two behind the hash-table count.
    const struct {
        u32 requested, qps, power;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {3, 3, 4}, {128, 128, 128}, {500, 500, 512}, {1000, 600, 1024}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start("iwarp-fpm-object 0:600:9"));
        ASSERT_EQ(ulviw_config_fpm_values(dev_.get(), c.requested), ULVIW_SUCCESS) << c.requested;
        const ulviw_hmc_fpm_misc &misc = dev_->hmc_fpm_misc;
        EXPECT_EQ(misc.signature, ULVIW_SIG_HMC);
        EXPECT_EQ(obj_[0].cnt, c.qps) << c.requested;
        EXPECT_EQ(obj_[1].cnt, 2 * c.qps);
        EXPECT_EQ(obj_[3].cnt, c.power * misc.ht_multiplier) << c.requested;
        EXPECT_EQ(obj_[4].cnt, obj_[4].max_cnt);
        EXPECT_EQ(obj_[5].cnt, 1u);
        EXPECT_EQ(obj_[7].cnt, 2 * c.qps);
        EXPECT_EQ(obj_[8].cnt, 2 * c.qps / misc.xf_block_size);
        EXPECT_EQ(obj_[9].cnt, 32 * c.qps);
        EXPECT_EQ(obj_[10].cnt, 32 * c.qps / misc.q1_block_size);
        EXPECT_EQ(obj_[11].cnt, misc.timer_bucket * (c.qps / 512 + 1));
        EXPECT_EQ(obj_[2].cnt + obj_[12].cnt + obj_[13].cnt, 0u);
        EXPECT_EQ(obj_[6].cnt, 512u);
        EXPECT_EQ(obj_[ULVIW_HMC_IW_PBLE].cnt, 0x80000u) << "the first pass fits 32 SDs";
        // What the engine kept is what the objects say, and the SD table
        // follows the granted layout.
        EXPECT_EQ(engine().fpm_commits, 1u);
        for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
            EXPECT_EQ(engine().committed[type].count, obj_[type].cnt) << "type " << type;
            EXPECT_EQ(engine().committed[type].base, obj_[type].base) << "type " << type;
        }
        EXPECT_EQ(hmc_info_.sd_table.sd_cnt, (TotalBytes() >> 21) + 1);
        ASSERT_NE(hmc_info_.sd_table.sd_entry, nullptr);
        EXPECT_EQ(hmc_info_.sd_table.addr.size, (hmc_info_.sd_table.sd_cnt + hmc_info_.first_sd_index + 1) * 64);
        ulviw_free_virt_mem(&iwhw_, &hmc_info_.sd_table.addr);
        FreeMemory();
    }
}

TEST_F(IwarpFpmTest, SizingShrinksThePbleCountUntilTheObjectsFit)
{
    // 128 QPs with the default objects need 3 SDs of memory plus the margin
    // of 11 on the first pass; 13 SDs take one pass with 128000 fewer PBLEs.
    ASSERT_NO_FATAL_FAILURE(Start("iwarp-fpm-sds 2:13"));
    ASSERT_EQ(ulviw_config_fpm_values(dev_.get(), 128), ULVIW_SUCCESS);
    EXPECT_EQ(obj_[ULVIW_HMC_IW_PBLE].cnt, 0x80000u - 128000);
    EXPECT_EQ(obj_[6].cnt, 512u) << "512 is not above 10 x 128";
    EXPECT_LE((TotalBytes() >> 21) + 11, 13u);
    EXPECT_EQ(hmc_info_.first_sd_index, 2u);
    EXPECT_EQ(hmc_info_.sd_table.addr.size, (hmc_info_.sd_table.sd_cnt + 2 + 1) * 64);

    // With 10 QPs the type-6 count shrinks too (by 100 a pass).
    FreeMemory();
    ulviw_free_virt_mem(&iwhw_, &hmc_info_.sd_table.addr);
    ASSERT_NO_FATAL_FAILURE(Start("iwarp-fpm-sds 0:12\niwarp-fpm-object 6:8192:13"));
    ASSERT_EQ(ulviw_config_fpm_values(dev_.get(), 10), ULVIW_SUCCESS);
    EXPECT_LT(obj_[6].cnt, 512u);
    EXPECT_EQ((512u - obj_[6].cnt) % 100, 0u);
    EXPECT_EQ((0x80000u - obj_[ULVIW_HMC_IW_PBLE].cnt) % 10000, 0u);
    EXPECT_LE((TotalBytes() >> 21) + 11, 12u);
}

// When neither the PBLE nor the type-6 count can go lower, another pass
// would need the same SDs: the sizing stops with a status instead of looping,
// and nothing is committed. A block size of 0 stops it before the first
// pass (its counts are divided by it).
TEST_F(IwarpFpmTest, SizingStopsWhenItCannotFitOrABlockSizeIsZero)
{
    const struct {
        const char *settings;
        u32 qps;
        ulviw_status status;
    } cases[] = {
        {"iwarp-fpm-sds 0:11", 128, ULVIW_ERR_FPM_QP_COUNT_UNMET},
        {"iwarp-fpm-sds 0:13", 0, ULVIW_ERR_FPM_QP_COUNT_UNMET}, // no QPs: nothing is lowered
        {"iwarp-fpm-sds 0:3", 1, ULVIW_ERR_FPM_QP_COUNT_UNMET},
        {"iwarp-fpm-blocks 0:64", 128, ULVIW_ERR_INVALID_SIZE},
        {"iwarp-fpm-blocks 64:0", 128, ULVIW_ERR_INVALID_SIZE},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start(c.settings));
        EXPECT_EQ(ulviw_config_fpm_values(dev_.get(), c.qps), c.status) << c.settings << " " << c.qps;
        EXPECT_EQ(engine().fpm_commits, 0u) << c.settings;
        EXPECT_EQ(hmc_info_.sd_table.sd_entry, nullptr) << c.settings;
        FreeMemory();
    }
}

// An object type whose bytes pass 64 bits (two objects of 2^63 bytes) needs
// more than any function has: the sum is held at its largest value rather
// than wrapped to a total that would fit.
TEST_F(IwarpFpmTest, ObjectBytesPastSixtyFourBitsNeverFit)
{
    ASSERT_NO_FATAL_FAILURE(Start("iwarp-fpm-object 4:2:63"));
    EXPECT_EQ(ulviw_config_fpm_values(dev_.get(), 1), ULVIW_ERR_FPM_QP_COUNT_UNMET);
    EXPECT_EQ(engine().fpm_commits, 0u);
    EXPECT_EQ(TotalBytes(), ~0ull);
}

TEST_F(IwarpFpmTest, AFailedOrUnansweredQueryEndsTheSizing)
{
    const struct {
        bool refuse, hold;
        ulviw_status status;
    } cases[] = {{true, false, ULVIW_ERR_CQP_COMPL_ERROR}, {false, true, ULVIW_ERR_TIMEOUT}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start());
        if (c.refuse)
            engine().command_failures.push_back({0x0001, 0x0002});
        engine().hold_commands = c.hold;
        EXPECT_EQ(ulviw_config_fpm_values(dev_.get(), 16), c.status);
        EXPECT_EQ(engine().fpm_commits, 0u);
        EXPECT_EQ(hmc_info_.sd_table.sd_entry, nullptr);
    }
}

TEST_F(IwarpFpmTest, ARefusedCommitEndsTheSizingWithoutAnSdTable)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    engine().refuse_fpm_commit = true;
    EXPECT_EQ(ulviw_config_fpm_values(dev_.get(), 128), ULVIW_ERR_CQP_COMPL_ERROR);
    EXPECT_EQ(engine().fpm_queries, 1u);
    EXPECT_EQ(engine().fpm_commits, 0u);
    EXPECT_EQ(hmc_info_.sd_table.sd_entry, nullptr);
    EXPECT_EQ(obj_[0].cnt, 128u);
}

} // namespace
} // namespace zkt::test
