// The PBLE pool against the engine peer: its levels from the PBLE count and
// base, chunks backed on demand by a direct SD at a 2-MB boundary or by
// paged SDs elsewhere, exhaustion and index checks, release of all backing,
// registrations whose pages the engine reads through the pool's PBLEs, the
// VF-side pool and the PF's services for a VF's pages.
#include "iwarp_hmc_support.h"
#include "zel/adapters/module5/ulviw_vchnl.h"

namespace zkt::test {
namespace {

class IwarpPbleTest : public IwarpHmcTest {
protected:
    // A PBLE object of count entries at base, the pool set up over it.
    ulviw_status Pool(u32 count, u64 base)
    {
        Object(ULVIW_HMC_IW_PBLE, base, 8, count);
        MakePool();
        return ulviw_sc_pf_hmc_init_pble(dev_.get());
    }
    u32 Alloc(u32 level)
    {
        u32 chunk = 0xFFFF;
        EXPECT_EQ(ulviw_sc_pf_hmc_alloc_pble(dev_.get(), level, &chunk), ULVIW_SUCCESS) << "level " << level;
        return chunk;
    }
    ulviw_status Release() { return ulviw_sc_pf_hmc_del_pble_objects(dev_.get(), 0); }
};

TEST_F(IwarpPbleTest, LevelsFollowTheCountAndTheBase)
{
    const struct {
        u32 count;
        u64 base;
        ulviw_status status;
        u32 first_4k, chunks_4k, first_256, chunks_256;
    } cases[] = {
        {1000, 0, ULVIW_ERR_INVALID_SIZE, 0, 0, 0, 0}, // not a multiple of 1024
        {2048, 0, ULVIW_SUCCESS, 0, 2, 1024, 32},
        // 256 PBLEs up to the page boundary are skipped, and one 4-KB chunk.
        {2048, 0x800, ULVIW_SUCCESS, 256, 1, 768, 32},
        {4096, 0x200000, ULVIW_SUCCESS, 0, 4, 2048, 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_EQ(Pool(c.count, c.base), c.status);
        if (c.status)
            continue;
        EXPECT_EQ(pble_.signature, ULVIW_SIG_PBLE);
        EXPECT_EQ(Level(1).first_fpm_idx, c.first_4k);
        EXPECT_EQ(Level(1).max_chunk_cnt, c.chunks_4k);
        EXPECT_EQ(Level(1).chunk_size, 512u);
        EXPECT_EQ(Level(0).first_fpm_idx, c.first_256);
        EXPECT_EQ(Level(0).max_chunk_cnt, c.chunks_256);
        EXPECT_EQ(Level(0).chunk_size, 32u);
        for (u32 level : {0u, 1u})
            EXPECT_EQ(Level(level).last_added_chunk, -1);
        EXPECT_EQ(Level(2).max_chunk_cnt, 0u);
    }
    hmc_->signature = 0;
    EXPECT_EQ(ulviw_sc_pf_hmc_init_pble(dev_.get()), ULVIW_ERR_BAD_PTR);
    hmc_->signature = ULVIW_SIG_HMC;
    dev_->dev_uk.signature = 0;
    EXPECT_EQ(ulviw_sc_pf_hmc_init_pble(dev_.get()), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_sc_pf_hmc_alloc_pble(dev_.get(), 1, nullptr), ULVIW_ERR_BAD_PTR);
}

TEST_F(IwarpPbleTest, ChunksInADirectSdComeFromItsPage)
{
    ASSERT_EQ(Pool(2048, 0), ULVIW_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(DirectSd(0));
    EXPECT_EQ(Alloc(1), 0u);
    const u64 page = (u64)(uintptr_t)Sd(0).u.bp.addr.va;
    // All chunks of the level are backed at once (cut to the level's two).
    EXPECT_EQ(Level(1).last_added_chunk, 1);
    EXPECT_EQ(chunks_4k_[0].va, page);
    EXPECT_EQ(chunks_4k_[1].va, page + 4096);
    EXPECT_EQ(chunks_4k_[1].fpm_idx, 512u);
    EXPECT_EQ(Alloc(1), 1u);
    EXPECT_EQ(SdCommandHeaders().size(), 1u) << "no new backing for chunk 1";

    // A full level, and chunk indexes at and past the count.
    u32 chunk = 0;
    EXPECT_EQ(ulviw_sc_pf_hmc_alloc_pble(dev_.get(), 1, &chunk), ULVIW_ERR_NO_PBLCHUNKS_AVAILABLE);
    EXPECT_EQ(ulviw_sc_pfvf_hmc_free_pble(dev_.get(), 1, 2), ULVIW_ERR_INVALID_PBLE_INDEX);
    u64 va = 0;
    u32 fpm = 0;
    EXPECT_EQ(ulviw_sc_pf_hmc_pble_get_va(dev_.get(), 1, 2, &va), ULVIW_ERR_INVALID_PBLE_INDEX);
    EXPECT_EQ(ulviw_sc_pf_hmc_pble_get_first_fpm_idx(dev_.get(), 1, 2, &fpm), ULVIW_ERR_INVALID_PBLE_INDEX);
    EXPECT_EQ(ulviw_sc_pf_hmc_pble_get_va(dev_.get(), 3, 0, &va), ULVIW_ERR_BAD_PTR);
    ASSERT_EQ(ulviw_sc_pf_hmc_pble_get_va(dev_.get(), 1, 1, &va), ULVIW_SUCCESS);
    EXPECT_EQ(va, page + 4096);
    ASSERT_EQ(ulviw_sc_pf_hmc_pble_get_first_fpm_idx(dev_.get(), 1, 1, &fpm), ULVIW_SUCCESS);
    EXPECT_EQ(fpm, 512u);
    ASSERT_EQ(ulviw_sc_pfvf_hmc_free_pble(dev_.get(), 1, 1), ULVIW_SUCCESS);
    EXPECT_EQ(chunks_4k_[1].valid, 1) << "the backing stays";
    EXPECT_EQ(Alloc(1), 1u);

    // Level 0 lies in the same direct page: its 32 chunks are backed at once.
    EXPECT_EQ(Alloc(0), 0u);
    EXPECT_EQ(Level(0).last_added_chunk, 31);
    EXPECT_EQ(chunks_256_[0].va, page + 1024 * 8);
    EXPECT_EQ(chunks_256_[31].fpm_idx, 1024u + 31 * 32);

    ASSERT_EQ(Release(), ULVIW_SUCCESS);
    EXPECT_EQ(EngineSd(0), 0u);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(IwarpPbleTest, ChunksAwayFromABoundaryArePagedOnePageAtATime)
{
    ASSERT_EQ(Pool(2048, 0x800), ULVIW_SUCCESS);
    EXPECT_EQ(Alloc(1), 0u); // PBLE 256: byte 0x1000, PD 1 of SD 0
    ASSERT_EQ(Sd(0).entry_type, ULVIW_SD_TYPE_PAGED);
    ASSERT_TRUE(Pd(1).valid);
    EXPECT_FALSE(Pd(0).valid);
    EXPECT_EQ(chunks_4k_[0].va, (u64)(uintptr_t)Pd(1).bp.addr.va);
    EXPECT_EQ(Slot(0, 1), Pd(1).bp.addr.pa | 1);
    EXPECT_EQ(EngineSd(0), Sd(0).u.pd_table.pd_page_addr.pa | 0x801);
    ASSERT_EQ(engine().hmc.invalidations.size(), 1u);
    EXPECT_EQ(engine().hmc.invalidations[0].value, 0x18000u);

    // Level 0 starts at PBLE 768, byte 0x2000: one page gives 16 chunks.
    EXPECT_EQ(Alloc(0), 0u);
    EXPECT_EQ(Level(0).last_added_chunk, 15);
    EXPECT_EQ(chunks_256_[15].va, (u64)(uintptr_t)Pd(2).bp.addr.va + 15 * 256);
    EXPECT_EQ(chunks_256_[16].valid, 0);
    for (u32 i = 1; i < 16; i++)
        EXPECT_EQ(Alloc(0), i);
    EXPECT_FALSE(Pd(3).valid);
    EXPECT_EQ(Alloc(0), 16u);
    EXPECT_TRUE(Pd(3).valid);
    EXPECT_EQ(Level(0).last_added_chunk, 31);
    EXPECT_EQ(SdCommandHeaders().size(), 1u) << "one SD for all";

    ASSERT_EQ(Release(), ULVIW_SUCCESS);
    EXPECT_EQ(engine().hmc.invalidations.size(), 3u + 3u) << "each PD invalidated as it goes";
    EXPECT_EQ(EngineSd(0), 0u) << "the SD no longer maps the freed directory";
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

// At a 2-MB boundary a direct SD is tried first: with its 2-MB page one
// level-1 allocation backs the 512 chunks the SD holds. Where the kernel
// cannot give 2 MB in one piece the SD is paged and one chunk is backed.
TEST_F(IwarpPbleTest, AtABoundaryADirectSdBacksItsWholePage)
{
    const struct {
        const char *what;
        u64 largest_block;
        u32 entry_type;
        s32 last_added;
    } cases[] = {
        {"2-MB pages granted", 64ull << 20, ULVIW_SD_TYPE_DIRECT, 511},
        {"at most 1 MB in one piece", 1ull << 20, ULVIW_SD_TYPE_PAGED, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LargestDmaBlock(c.largest_block);
        ASSERT_EQ(Pool(0x80000, 0), ULVIW_SUCCESS); // 512 chunks of 4 KB fill SD 0
        EXPECT_EQ(Alloc(1), 0u);
        EXPECT_EQ(Sd(0).entry_type, c.entry_type);
        EXPECT_EQ(Level(1).last_added_chunk, c.last_added);
        EXPECT_EQ(SdCommandHeaders().size(), 1u);
        if (c.entry_type == ULVIW_SD_TYPE_DIRECT) {
            const u64 page = (u64)(uintptr_t)Sd(0).u.bp.addr.va;
            EXPECT_EQ(chunks_4k_[511].va, page + 511 * 4096ull);
            EXPECT_EQ(chunks_4k_[511].fpm_idx, 511u * 512);
            EXPECT_EQ(Alloc(1), 1u);
            EXPECT_EQ(SdCommandHeaders().size(), 1u) << "no new backing for chunk 1";
        } else {
            EXPECT_TRUE(Pd(0).valid);
            EXPECT_EQ(Alloc(1), 1u);
            EXPECT_EQ(Level(1).last_added_chunk, 1) << "a page per chunk";
        }
        ASSERT_EQ(Release(), ULVIW_SUCCESS);
        EXPECT_EQ(EngineSd(0), 0u);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
        engine().log.clear();
    }
}

TEST_F(IwarpPbleTest, BackingThatCannotBeProgrammedIsNotKept)
{
    ASSERT_EQ(Pool(2048, 0), ULVIW_SUCCESS);
    engine().command_failures.push_back({0x1, 0x2});
    u32 chunk = 0;
    EXPECT_NE(ulviw_sc_pf_hmc_alloc_pble(dev_.get(), 1, &chunk), ULVIW_SUCCESS);
    EXPECT_EQ(Level(1).last_added_chunk, -1);
    EXPECT_EQ(chunks_4k_[0].in_use, 0);
    EXPECT_FALSE(Sd(0).valid);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

// The engine's bring-up order: the PBLE object's SDs are made with the other
// objects, the pool backs pages in them, and a registration over a buffer
// list reaches its pages through the programmed SD and the page directory.
TEST_F(IwarpPbleTest, RegistrationsReachThePagesTheirPblesName)
{
    ASSERT_EQ(Pool(2048, 0), ULVIW_SUCCESS);
    ASSERT_EQ(Create(ULVIW_HMC_IW_PBLE, 0, 2048), ULVIW_SUCCESS);
    EXPECT_EQ(Alloc(0), 0u);
    EXPECT_EQ(Sd(0).entry_type, ULVIW_SD_TYPE_PAGED) << "the object's SD is already paged";
    ulviw_dma_mem pages[2] = {Dma(4096, 4096), Dma(4096, 4096)};
    u64 *list = reinterpret_cast<u64 *>((uintptr_t)chunks_256_[0].va);
    set_64bit_val(list, 0, pages[0].pa);
    set_64bit_val(list, 8, pages[1].pa);

    ulviw_ccq_init_info ccq = CcqInfo();
    ASSERT_EQ(ulviw_sc_ccq_init(ccq_.get(), &ccq), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_ccq_create(ccq_.get(), 0, true, true), ULVIW_SUCCESS);
    auto reg = [&](u32 stag_idx, u32 first_pble) {
        ulviw_reg_ns_stag_info mr = {};
        mr.va = 0x70000100;
        mr.total_len = 4096;
        mr.addr_type = ULVIW_ADDR_TYPE_VA_BASED;
        mr.chunk_size = 1;
        mr.first_pm_pbl_index = first_pble;
        mr.stag_idx = stag_idx;
        mr.stag_key = 0x11;
        mr.pd_id = 1;
        EXPECT_EQ(ulviw_sc_mr_reg_non_shared(dev_.get(), &mr, 0, true), ULVIW_SUCCESS);
        return ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_REG_MR, nullptr);
    };
    ASSERT_EQ(reg(5, chunks_256_[0].fpm_idx), ULVIW_SUCCESS);
    const auto &stag = engine().stags.at(5);
    ASSERT_EQ(stag.pages.size(), 2u) << "offset 0x100 and 4096 bytes span two pages";
    EXPECT_EQ(stag.pages[0], pages[0].pa);
    EXPECT_EQ(stag.pages[1], pages[1].pa);
    EXPECT_EQ(stag.pa, pages[0].pa + 0x100);
    // PBLE 1536 lies in a page the pool has not backed.
    EXPECT_NE(reg(6, 1536), ULVIW_SUCCESS);
    EXPECT_EQ(engine().stags.count(6), 0u);

    ASSERT_EQ(Delete(ULVIW_HMC_IW_PBLE, 0, 2048), ULVIW_SUCCESS);
    ASSERT_EQ(Release(), ULVIW_SUCCESS);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
}

// An RDMA write into a region over a buffer list lands in the page its
// PBLE names; a write across two pages that are not adjacent fails instead
// of running past the first.
TEST_F(IwarpPbleTest, RdmaWritesLandInTheBufferListsPages)
{
    ASSERT_EQ(Pool(2048, 0), ULVIW_SUCCESS);
    ASSERT_EQ(Create(ULVIW_HMC_IW_PBLE, 0, 2048), ULVIW_SUCCESS);
    EXPECT_EQ(Alloc(0), 0u);
    const ulviw_dma_mem first = Dma(4096, 4096), spacer = Dma(4096, 4096), second = Dma(4096, 4096);
    (void)spacer;
    u64 *list = reinterpret_cast<u64 *>((uintptr_t)chunks_256_[0].va);
    set_64bit_val(list, 0, first.pa);
    set_64bit_val(list, 8, second.pa);

    ulviw_ccq_init_info ccq = CcqInfo(8);
    ASSERT_EQ(ulviw_sc_ccq_init(ccq_.get(), &ccq), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_ccq_create(ccq_.get(), 0, true, true), ULVIW_SUCCESS);
    auto cq_a = MakeCq(1, 16), cq_b = MakeCq(2, 16);
    const ulviw_dma_mem local = Dma(4096);
    ASSERT_NO_FATAL_FAILURE(Register(local, 3, 0x33, 0x40000000));
    ulviw_reg_ns_stag_info mr = {};
    mr.va = 0x50000000;
    mr.total_len = 8192;
    mr.addr_type = ULVIW_ADDR_TYPE_VA_BASED;
    mr.chunk_size = 1;
    mr.first_pm_pbl_index = chunks_256_[0].fpm_idx;
    mr.stag_idx = 4;
    mr.stag_key = 0x44;
    mr.pd_id = 1;
    mr.access_rights = ULVIW_ACCESS_FLAGS_REMOTEWRITE;
    ASSERT_EQ(ulviw_sc_mr_reg_non_shared(dev_.get(), &mr, 0, true), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_REG_MR, nullptr), ULVIW_SUCCESS);
    auto memory_a = QpSetup(10, 16, 8), memory_b = QpSetup(11, 16, 8);
    ulviw_sc_qp a = {}, b = {};
    ASSERT_NO_FATAL_FAILURE(MakeQp(&a, memory_a.get(), 1, 1, {0xC0A80001, 4000}, {0xC0A80002, 4001}));
    ASSERT_NO_FATAL_FAILURE(MakeQp(&b, memory_b.get(), 2, 2, {0xC0A80002, 4001}, {0xC0A80001, 4000}));

    const std::vector<u8> data = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xAA, 0xBB};
    ulviw_write_queue_memory(local.va, data.data(), (u32)data.size());
    const struct {
        u64 offset;
        const ulviw_dma_mem *page;
        u32 at;
    } writes[] = {{50, &first, 50}, {4096 + 100, &second, 100}, {4090, nullptr, 0}};
    for (const auto &w : writes) {
        SCOPED_TRACE(w.offset);
        ulviw_sge piece = {0x40000000, (u32)data.size(), 3u << 8 | 0x33};
        ulviw_post_sq_info write = {};
        write.wr_id = w.offset;
        write.signaled = true;
        write.op.rdma_write = {&piece, 1, {0x50000000 + w.offset, (u32)data.size(), 4u << 8 | 0x44}};
        ASSERT_EQ(ulviw_rdma_write(&a.qp_uk, &write, true), ULVIW_SUCCESS);
        ulviw_cq_poll_info info = {};
        ASSERT_EQ(ulviw_cq_poll_completion(&cq_a->cq.cq_uk, &info, true), ULVIW_SUCCESS);
        EXPECT_EQ(info.comp_status, w.page ? 0u : 1u);
        if (w.page) {
            std::vector<u8> landed(data.size());
            ulviw_read_queue_memory(landed.data(), static_cast<u8 *>(w.page->va) + w.at, (u32)landed.size());
            EXPECT_EQ(landed, data);
        }
    }
    std::vector<u8> tail(6);
    ulviw_read_queue_memory(tail.data(), static_cast<u8 *>(first.va) + 4090, 6);
    EXPECT_EQ(tail, std::vector<u8>(6, 0)) << "nothing written past the first page";

    for (void *record : {(void *)&a.qp_uk, (void *)&b.qp_uk, (void *)&cq_a->cq, (void *)&cq_b->cq})
        ulviw_record_forget(record);
    ASSERT_EQ(Delete(ULVIW_HMC_IW_PBLE, 0, 2048), ULVIW_SUCCESS);
    ASSERT_EQ(Release(), ULVIW_SUCCESS);
}

// The ranges a VF device asks its PF for, from a send that refuses them.
std::vector<ulviw_virtchnl_hmc_obj_range> g_asked;
ulviw_status RefuseAndRecord(ulviw_sc_dev *, u32, u8 *msg, u16)
{
    const auto *op = reinterpret_cast<const ulviw_virtchnl_op_buf *>(msg);
    ulviw_virtchnl_hmc_obj_range range = {};
    memcpy(&range, op->iw_chnl_buf, sizeof(range));
    g_asked.push_back(range);
    return ULVIW_ERR_NOT_READY;
}

// A VF device backing PBLEs asks its PF for the objects it is adding: the
// range starts at the first PBLE of the new chunks, not at the level's first
// one, which later backings would name again while the new chunks stay
// unknown to the PF. A refusal leaves those chunks unbacked.
TEST_F(IwarpPbleTest, AVfDeviceAsksForThePblesItBacks)
{
    ASSERT_EQ(Pool(2048, 0x800), ULVIW_SUCCESS);
    EXPECT_EQ(Alloc(0), 0u); // chunks 0-15 in the page at PBLE 768
    ASSERT_EQ(Level(0).last_added_chunk, 15);
    dev_->is_pf = false;
    dev_->vchnl_send = RefuseAndRecord;
    g_asked.clear();
    for (u32 i = 1; i < 16; i++)
        ASSERT_EQ(Alloc(0), i);
    EXPECT_TRUE(g_asked.empty()) << "backed chunks need no request";
    u32 chunk = 0;
    EXPECT_EQ(ulviw_sc_pf_hmc_alloc_pble(dev_.get(), 0, &chunk), ULVIW_ERR_NOT_READY);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].obj_type, ULVIW_HMC_IW_PBLE);
    EXPECT_EQ(g_asked[0].start_index, 768u + 16 * 32);
    EXPECT_EQ(g_asked[0].obj_count, 16u * 32);
    EXPECT_EQ(Level(0).last_added_chunk, 15);
    EXPECT_EQ(chunks_256_[16].valid, 0);
    dev_->is_pf = true;
    dev_->vchnl_send = nullptr;
}

TEST_F(IwarpPbleTest, AVfPoolTakesItsPagesFromTheCaller)
{
    ASSERT_EQ(Pool(2048, 0), ULVIW_SUCCESS);
    u32 fpm = 0, chunk = 0, index = 0;
    u64 va = 0;
    EXPECT_EQ(ulviw_vf_hmc_alloc_pble(dev_.get(), 1, &fpm, &va, &chunk), ULVIW_ERR_INVALID_BP_PAGE_CNT)
        << "no backing yet";
    ulviw_dma_mem page = {};
    ASSERT_EQ(ulviw_allocate_dma_mem(&iwhw_, &page, 4096, 4096), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &page, ULVIW_SD_TYPE_PAGED, 1, nullptr), ULVIW_ERR_BAD_PTR);
    EXPECT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), nullptr, ULVIW_SD_TYPE_PAGED, 1, &index), ULVIW_ERR_BAD_PTR);
    ASSERT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &page, ULVIW_SD_TYPE_PAGED, 1, &index), ULVIW_SUCCESS);
    EXPECT_EQ(index, 0u) << "PD 0";
    EXPECT_EQ(Level(1).last_added_chunk, 0);
    ASSERT_EQ(ulviw_vf_hmc_alloc_pble(dev_.get(), 1, &fpm, &va, &chunk), ULVIW_SUCCESS);
    EXPECT_EQ(chunk, 0u);
    EXPECT_EQ(fpm, 0u);
    EXPECT_EQ(va, (u64)(uintptr_t)page.va);
    EXPECT_EQ(Level(1).next_avail, 1u);

    // A direct page for an SD that is already valid is refused.
    ulviw_dma_mem big = {};
    ASSERT_EQ(ulviw_allocate_dma_mem(&iwhw_, &big, 4096, 4096), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &big, ULVIW_SD_TYPE_DIRECT, 1, &index), ULVIW_ERR_INVALID_PBLE_INDEX);
    ASSERT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &big, ULVIW_SD_TYPE_PAGED, 1, &index), ULVIW_SUCCESS);
    EXPECT_EQ(index, 1u);
    ASSERT_EQ(ulviw_vf_hmc_alloc_pble(dev_.get(), 1, &fpm, &va, &chunk), ULVIW_SUCCESS);
    EXPECT_EQ(chunk, 1u);
    EXPECT_EQ(fpm, 512u);
    EXPECT_EQ(Level(1).next_avail, 0u) << "wrapped";
    EXPECT_EQ(ulviw_vf_hmc_alloc_pble(dev_.get(), 1, &fpm, &va, &chunk), ULVIW_ERR_NO_PBLCHUNKS_AVAILABLE);
    ulviw_dma_mem extra = {};
    EXPECT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &extra, ULVIW_SD_TYPE_PAGED, 1, &index), ULVIW_ERR_INVALID_BP_PAGE_CNT)
        << "every chunk is backed";
    ASSERT_EQ(ulviw_sc_pfvf_hmc_free_pble(dev_.get(), 1, 0), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_vf_hmc_alloc_pble(dev_.get(), 1, &fpm, &va, &chunk), ULVIW_SUCCESS);
    EXPECT_EQ(chunk, 0u);

    ulviw_vf_free_pbl_chunk_bp(dev_.get());
    EXPECT_FALSE(Sd(0).valid);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_) << "the pages handed in are freed";
}

// A direct page whose 512 chunks do not fit the rest of the 4-KB level is
// refused and stays the caller's: its SD does not record it, so the pool
// neither frees it at release nor keeps the SD from a page that fits.
TEST_F(IwarpPbleTest, AVfPageThatDoesNotFitStaysTheCallers)
{
    ASSERT_EQ(Pool(600 * 1024, 0), ULVIW_SUCCESS);
    ASSERT_EQ(Level(1).max_chunk_cnt, 600u);
    ulviw_dma_mem first = {}, refused = {}, paged = {};
    for (ulviw_dma_mem *page : {&first, &refused, &paged})
        ASSERT_EQ(ulviw_allocate_dma_mem(&iwhw_, page, 4096, 4096), ULVIW_SUCCESS);
    u32 index = 0;
    ASSERT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &first, ULVIW_SD_TYPE_DIRECT, 1, &index), ULVIW_SUCCESS);
    ASSERT_EQ(Level(1).last_added_chunk, 511);
    EXPECT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &refused, ULVIW_SD_TYPE_DIRECT, 1, &index),
              ULVIW_ERR_INVALID_BP_PAGE_CNT);
    EXPECT_FALSE(Sd(1).valid);
    EXPECT_EQ(Level(1).last_added_chunk, 511);
    ASSERT_EQ(ulviw_vf_hmc_add_bp(dev_.get(), &paged, ULVIW_SD_TYPE_PAGED, 1, &index), ULVIW_SUCCESS)
        << "the SD takes a page that fits";
    EXPECT_EQ(index, 512u);

    ulviw_free_dma_mem(&iwhw_, &refused);
    ulviw_vf_free_pbl_chunk_bp(dev_.get());
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(IwarpPbleTest, ThePfProgramsAVfsPblePages)
{
    ulviw_vfdev *vf = AddVf(2, 20);
    vf->hmc_obj[ULVIW_HMC_IW_PBLE] = {0, 0x80000, 0x80000, 8}; // SDs 0 and 1
    const u64 page_pa = 0x123456000ull, big_pa = 0x40000000ull;
    const struct {
        u8 fn;
        ulviw_status status;
    } functions[] = {{47, ULVIW_ERR_INVALID_HMCFN_ID}, {10, ULVIW_ERR_INVALID_HMCFN_ID},
                     {21, ULVIW_ERR_INVALID_HMCFN_ID}}; // 21 has no record
    for (const auto &f : functions) {
        EXPECT_EQ(ulviw_pf_configure_vf_bp_for_pbles(dev_.get(), f.fn, 1, 3, page_pa), f.status) << (int)f.fn;
        EXPECT_EQ(ulviw_pf_unconfigure_vf_pble_bp(dev_.get(), f.fn),
                  f.fn == 21 ? ULVIW_ERR_BAD_PTR : ULVIW_ERR_INVALID_HMCFN_ID)
            << (int)f.fn;
    }

    ASSERT_EQ(ulviw_pf_configure_vf_bp_for_pbles(dev_.get(), 20, ULVIW_SD_TYPE_PAGED, 3, page_pa), ULVIW_SUCCESS);
    const ulviw_hmc_sd_entry &sd0 = vf->hmc_info.sd_table.sd_entry[0];
    EXPECT_EQ(EngineSd(0, 20), sd0.u.pd_table.pd_page_addr.pa | 0x801) << "a directory of the PF's own";
    EXPECT_EQ(Word(sd0.u.pd_table.pd_page_addr.va, 3 * 8), page_pa | 1);
    ASSERT_EQ(engine().hmc.invalidations.size(), 1u);
    EXPECT_EQ(engine().hmc.invalidations[0].function, 20);
    EXPECT_EQ(ulviw_pf_configure_vf_bp_for_pbles(dev_.get(), 20, ULVIW_SD_TYPE_PAGED, 3, page_pa),
              ULVIW_ERR_INVALID_PAGE_DESC_INDEX);

    ASSERT_EQ(ulviw_pf_configure_vf_bp_for_pbles(dev_.get(), 20, ULVIW_SD_TYPE_DIRECT, 1, big_pa), ULVIW_SUCCESS);
    EXPECT_EQ(EngineSd(1, 20), big_pa | 0x803);
    EXPECT_EQ(ulviw_pf_configure_vf_bp_for_pbles(dev_.get(), 20, ULVIW_SD_TYPE_DIRECT, 1, big_pa),
              ULVIW_ERR_INVALID_SD_INDEX);
    EXPECT_EQ(vf->hmc_info.sd_table.ref_cnt, 2u);

    ASSERT_EQ(ulviw_pf_unconfigure_vf_pble_bp(dev_.get(), 20), ULVIW_SUCCESS);
    EXPECT_EQ(EngineSd(0, 20), 0u);
    EXPECT_EQ(EngineSd(1, 20), 0u);
    EXPECT_EQ(vf->hmc_info.sd_table.ref_cnt, 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_) << "the PF's directory freed, the VF's pages left alone";
}

TEST_F(IwarpPbleTest, VfBackingPageCommandWords)
{
    ulviw_manage_vf_pble_info info = {};
    info.sd_index = 0xABC;
    info.first_pd_index = 0x1FF;
    info.pd_entry_cnt = 0x3FF;
    info.inv_pd_ent = true;
    info.pd_pl_pba = 0x12345677;
    ASSERT_EQ(dev_->iw_vf_cqp_ops->manage_vf_pble_bp(cqp_.get(), &info, 0, false), ULVIW_SUCCESS);
    const std::vector<u64> w = LastCqpWqe();
    EXPECT_EQ(w[2], 0x3FFull | 0x1FFull << 16 | 0xABCull << 32);
    EXPECT_EQ(w[4], 0x12345670u) << "low 3 bits cleared";
    EXPECT_EQ(Field(w[3], 32, 6), 0x10u);
    EXPECT_EQ(Field(w[3], 62, 1), 1u);
    EXPECT_EQ(Field(w[3], 63, 1), cqp_->polarity);
    EXPECT_EQ(ulviw_manage_vf_pble_bp(cqp_.get(), nullptr, 0, false), ULVIW_ERR_BAD_PTR);
}

} // namespace
} // namespace zkt::test
