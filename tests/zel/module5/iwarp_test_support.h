// Fixture of the iWARP shared-code tests: the 40-gigabit function with its
// engine peer enabled, the iWARP hardware record over the mapped register
// base, device memory taken through the shared code's hook, and helpers that
// bring up the device, the control queue pair and its completion queue.
#ifndef ZKT_TESTS_ZEL_MODULE5_IWARP_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_IWARP_TEST_SUPPORT_H

#include <memory>
#include <vector>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulviw_ctrl.h"
#include "zel/adapters/module5/ulviw_commands.h"
#include "zel/adapters/module5/ulviw_osdep.h"
#include "zel/adapters/module5/ulviw_uk.h"

namespace zkt::test {

// Bits [low, low + count) of a queue word.
inline u64 Field(u64 word, unsigned low, unsigned count)
{
    return count >= 64 ? word >> low : (word >> low) & ((1ull << count) - 1);
}

class IwarpTest : public BrenmoorTest {
protected:
    void SetUp() override { BuildEngine("iwarp-engine yes"); }
    void TearDown() override
    {
        FreeMemory();
        Teardown();
    }

    void BuildEngine(const std::string &settings)
    {
        FreeMemory();
        log_path_ = scratch_.file("iwarp.log");
        Build(settings + "\niwarp-log " + log_path_, kSecondGeneration);
        iwhw_.hw_addr = static_cast<u8 *>(_ZelHandleToStructurePtr(handle_)->RegisterBase);
        iwhw_.back = handle_;
        dev_ = std::make_unique<ulviw_sc_dev>();
        cqp_ = std::make_unique<ulviw_sc_cqp>();
        ccq_ = std::make_unique<ulviw_sc_cq>();
    }
    void FreeMemory()
    {
        for (ulviw_dma_mem &block : blocks_)
            ulviw_free_dma_mem(&iwhw_, &block);
        blocks_.clear();
        if (cqp_)
            ulviw_record_forget(cqp_.get());
        if (ccq_)
            ulviw_record_forget(ccq_.get());
    }

    zkt::sim::BrenmoorIwarp &engine() { return model().iwarp(); }

    // Zeroed device memory, freed with the fixture.
    ulviw_dma_mem Dma(u32 size, u32 alignment = 128)
    {
        ulviw_dma_mem block = {};
        EXPECT_EQ(ulviw_allocate_dma_mem(&iwhw_, &block, size, alignment), ULVIW_SUCCESS);
        ulviw_zero_queue_memory(block.va, size);
        blocks_.push_back(block);
        return block;
    }
    static u64 Word(const void *base, u32 byte_offset)
    {
        u64 value = 0;
        get_64bit_val(static_cast<const u64 *>(base), byte_offset, &value);
        return value;
    }

    ulviw_status InitDevice(bool is_pf = true)
    {
        ulviw_device_init_info info = {};
        info.hw = &iwhw_;
        info.bar0 = iwhw_.hw_addr;
        info.is_pf = is_pf;
        info.hmc_fn_id = 0;
        return ulviw_device_init(dev_.get(), &info);
    }
    // The CQP's ring, context and scratch array for sq_size WQEs.
    ulviw_cqp_init_info CqpInfo(u32 sq_size)
    {
        cqp_sq_ = Dma(sq_size * 64);
        cqp_ctx_ = Dma(64);
        scratch_array_.assign(sq_size, 0);
        ulviw_cqp_init_info info = {};
        info.dev = dev_.get();
        info.sq = static_cast<u8 *>(cqp_sq_.va);
        info.sq_pa = cqp_sq_.pa;
        info.host_ctx = static_cast<u64 *>(cqp_ctx_.va);
        info.host_ctx_pa = cqp_ctx_.pa;
        info.scratch_array = scratch_array_.data();
        info.sq_size = sq_size;
        return info;
    }
    // CQP init and create with a ring of sq_size WQEs.
    void StartCqp(u32 sq_size = 4)
    {
        ASSERT_EQ(InitDevice(), ULVIW_SUCCESS);
        ulviw_cqp_init_info info = CqpInfo(sq_size);
        ASSERT_EQ(ulviw_sc_cqp_init(cqp_.get(), &info), ULVIW_SUCCESS);
        u16 major = 0, minor = 0;
        ASSERT_EQ(ulviw_sc_cqp_create(cqp_.get(), false, &major, &minor), ULVIW_SUCCESS);
    }
    ulviw_ccq_init_info CcqInfo(u32 entries = 4)
    {
        ccq_ring_ = Dma(entries * 64);
        ccq_shadow_ = Dma(64);
        ulviw_ccq_init_info info = {};
        info.dev = dev_.get();
        info.cq_base = static_cast<u8 *>(ccq_ring_.va);
        info.cq_pa = ccq_ring_.pa;
        info.shadow_area = static_cast<u64 *>(ccq_shadow_.va);
        info.shadow_area_pa = ccq_shadow_.pa;
        info.num_elem = entries;
        info.cqe_size_64 = true;
        info.pbl_chunk_size = 1;
        return info;
    }
    // CQP and CCQ up, the CCQ's create completed through itself.
    void StartCcq(u32 sq_size = 4, u32 entries = 4)
    {
        ASSERT_NO_FATAL_FAILURE(StartCqp(sq_size));
        ulviw_ccq_init_info info = CcqInfo(entries);
        ASSERT_EQ(ulviw_sc_ccq_init(ccq_.get(), &info), ULVIW_SUCCESS);
        ASSERT_EQ(ulviw_sc_ccq_create(ccq_.get(), 0, true, true), ULVIW_SUCCESS);
    }

    // The words of control WQE index (8 of them).
    std::vector<u64> CqpWqe(u32 index)
    {
        std::vector<u64> words(8);
        for (u32 i = 0; i < 8; i++)
            words[i] = Word(cqp_sq_.va, index * 64 + i * 8);
        return words;
    }
    // The WQE the last command took.
    std::vector<u64> LastCqpWqe() { return CqpWqe((cqp_->sq_ring.head + cqp_->sq_ring.size - 1) % cqp_->sq_ring.size); }

    // A kernel-side QP's memory and init record: the SQ of sq_size WQEs,
    // the RQ of rq_size, the shadow area, the host context and the
    // work-request arrays.
    struct QpMemory {
        ulviw_dma_mem sq, rq, shadow, context;
        std::vector<u64> sq_ids, rq_ids;
        ulviw_sc_pd pd = {};
        ulviw_qp_init_info info = {};
    };
    std::unique_ptr<QpMemory> QpSetup(u32 qp_id, u32 sq_size, u32 rq_size, u8 sq_frags = 1, u8 rq_frags = 1)
    {
        auto m = std::make_unique<QpMemory>();
        u8 sq_shift = 0, rq_shift = 0;
        ulviw_get_wqe_shift(sq_size, sq_frags, &sq_shift);
        ulviw_get_wqe_shift(rq_size, rq_frags, &rq_shift);
        m->sq = Dma((sq_size << sq_shift) * 32);
        m->rq = Dma((rq_size << rq_shift) * 32);
        m->shadow = Dma(64);
        m->context = Dma(ULVIW_QP_CTX_SIZE);
        m->sq_ids.assign(sq_size << sq_shift, 0);
        m->rq_ids.assign(rq_size, 0);
        ulviw_sc_pd_init(dev_.get(), &m->pd, 1);
        ulviw_qp_init_info &info = m->info;
        info.pd = &m->pd;
        info.sq_pa = m->sq.pa;
        info.rq_pa = m->rq.pa;
        info.shadow_area_pa = m->shadow.pa;
        info.host_ctx_pa = m->context.pa;
        info.qp_uk_init_info.sq = static_cast<u8 *>(m->sq.va);
        info.qp_uk_init_info.rq = static_cast<u8 *>(m->rq.va);
        info.qp_uk_init_info.shadow_area = static_cast<u64 *>(m->shadow.va);
        info.qp_uk_init_info.sq_wrtrk_array = m->sq_ids.data();
        info.qp_uk_init_info.rq_wrid_array = m->rq_ids.data();
        info.qp_uk_init_info.qp_id = qp_id;
        info.qp_uk_init_info.sq_size = sq_size;
        info.qp_uk_init_info.rq_size = rq_size;
        info.qp_uk_init_info.max_sq_frag_cnt = sq_frags;
        info.qp_uk_init_info.max_rq_frag_cnt = rq_frags;
        return m;
    }

    // A CQ of size entries (32-byte entries) made and created on the engine.
    struct CqMemory {
        ulviw_dma_mem ring, shadow;
        ulviw_sc_cq cq = {};
    };
    std::unique_ptr<CqMemory> MakeCq(u32 cq_id, u32 size, bool ceq = false)
    {
        auto m = std::make_unique<CqMemory>();
        m->ring = Dma(size * 32);
        m->shadow = Dma(64);
        ulviw_cq_init_info info = {};
        info.dev = dev_.get();
        info.cq_pa = m->ring.pa;
        info.shadow_area_pa = m->shadow.pa;
        info.ceq_id = 0;
        info.ceq_id_valid = ceq;
        info.cq_uk_init_info.cq_base = static_cast<u8 *>(m->ring.va);
        info.cq_uk_init_info.shadow_area = static_cast<u64 *>(m->shadow.va);
        info.cq_uk_init_info.cq_size = size;
        info.cq_uk_init_info.cq_id = cq_id;
        EXPECT_EQ(ulviw_sc_cq_init(&m->cq, &info), ULVIW_SUCCESS);
        EXPECT_EQ(ulviw_sc_cq_create(&m->cq, 0, false, true), ULVIW_SUCCESS);
        EXPECT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_CREATE_CQ, nullptr), ULVIW_SUCCESS);
        return m;
    }
    // A QP connected from local to remote (IPv4 addresses and ports), its
    // host context written and the QP created on the engine.
    struct Endpoint {
        u32 ip;
        u16 port;
    };
    void MakeQp(ulviw_sc_qp *qp, QpMemory *memory, u32 send_cq, u32 receive_cq, Endpoint local, Endpoint remote)
    {
        ASSERT_EQ(ulviw_sc_qp_init(qp, &memory->info), ULVIW_SUCCESS);
        ulviw_tcp_offload_info tcp = {};
        tcp.ipv4 = true;
        tcp.local_ipaddr3 = local.ip;
        tcp.src_port = local.port;
        tcp.dest_ip_addr3 = remote.ip;
        tcp.dst_port = remote.port;
        tcp.snd_mss = 1460;
        ulviw_iwarp_offload_info iw = {};
        iw.pd_id = 1;
        iw.rd_enable = iw.wr_rdresp_en = true;
        ulviw_qp_host_ctx_info ctx = {};
        ctx.qp_compl_ctx = ulviw_qp_completion_context(&qp->qp_uk);
        ctx.tcp_info = &tcp;
        ctx.iwarp_info = &iw;
        ctx.tcp_info_valid = ctx.iwarp_info_valid = true;
        ctx.send_cq_num = send_cq;
        ctx.rcv_cq_num = receive_cq;
        ASSERT_EQ(ulviw_sc_qp_setctx(qp, static_cast<u64 *>(memory->context.va), &ctx), ULVIW_SUCCESS);
        // The connection's set-up WQE in quantum 0: on the next pass its valid
        // bit is the stale one.
        ASSERT_EQ(ulviw_sc_send_rtt(qp, false), ULVIW_SUCCESS);
        ulviw_create_qp_info create = {};
        create.next_iwarp_state = 2;
        ASSERT_EQ(ulviw_sc_qp_create(qp, &create, 0, true), ULVIW_SUCCESS);
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_CREATE_QP, nullptr), ULVIW_SUCCESS);
    }
    // Registers a buffer as a VA-based region (STag index << 8 | key).
    void Register(const ulviw_dma_mem &buffer, u32 stag_index, u8 key, u64 va)
    {
        ulviw_reg_ns_stag_info mr = {};
        mr.reg_addr_pa = buffer.pa;
        mr.va = va;
        mr.total_len = buffer.size;
        mr.addr_type = ULVIW_ADDR_TYPE_VA_BASED;
        mr.stag_idx = stag_index;
        mr.stag_key = key;
        mr.pd_id = 1;
        mr.access_rights = ULVIW_ACCESS_FLAGS_LOCALWRITE | ULVIW_ACCESS_FLAGS_REMOTEWRITE;
        ASSERT_EQ(ulviw_sc_mr_reg_non_shared(dev_.get(), &mr, 0, true), ULVIW_SUCCESS);
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_REG_MR, nullptr), ULVIW_SUCCESS);
    }

    ulviw_hw iwhw_ = {};
    std::unique_ptr<ulviw_sc_dev> dev_;
    std::unique_ptr<ulviw_sc_cqp> cqp_;
    std::unique_ptr<ulviw_sc_cq> ccq_;
    ulviw_dma_mem cqp_sq_ = {}, cqp_ctx_ = {}, ccq_ring_ = {}, ccq_shadow_ = {};
    std::vector<u64> scratch_array_;
    std::vector<ulviw_dma_mem> blocks_;
    std::string log_path_;
};

} // namespace zkt::test

#endif
