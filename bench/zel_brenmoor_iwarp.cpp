// iWARP work-request round trips per second through the simulated engine
// peer: a signaled NOP posted with its doorbell and its completion polled,
// with the queue memory mapped into the process against the access layer's
// device-memory copy path (the reference), in one run.
#include "bench_support.h"
#include "sim/core/physical_memory.h"
#include "sim/core/simulation.h"
#include "tests/zel/module5/brenmoor_topology.h"
#include "zel/adapters/module5/ulviw_commands.h"
#include "zel/adapters/module5/ulviw_ctrl.h"
#include "zel/adapters/module5/ulviw_osdep.h"
#include "zel/adapters/module5/ulviw_uk.h"
#include "zel_adapter.h"
#include "zel_generic.h"

namespace {

zkt::sim::PhysicalMemory *g_memory = nullptr;

// The process address of device memory: what a mapping of the block gives.
void *MapQueueMemory(void *device_address, u32 length)
{
    const u64 kernel = (u64)(uintptr_t)device_address;
    if (!g_memory || kernel < zkt::sim::PhysicalMemory::kDirectMapBase)
        return nullptr;
    return g_memory->Resolve(kernel - zkt::sim::PhysicalMemory::kDirectMapBase, length);
}

// The engine up with one CQ and one QP of 64 WQEs on it.
struct Engine {
    Engine()
    {
        std::string error;
        zkt::sim::Simulation *sim =
            zkt::sim::InstallTopology(zkt::test::BrenmoorTopology("iwarp-engine yes", 0x4E30), "bench", &error);
        if (!sim || ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        g_memory = &sim->memory;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        if (ZelInitializeAdapter(location, nullptr, &handle, 0) != ZEL_SUCCESS)
            return;
        hw.hw_addr = static_cast<u8 *>(_ZelHandleToStructurePtr(handle)->RegisterBase);
        hw.back = handle;
        ok = Start();
    }
    ~Engine()
    {
        ulviw_set_queue_memory_map(nullptr);
        for (ulviw_dma_mem &block : blocks)
            ulviw_free_dma_mem(&hw, &block);
        ulviw_record_forget(&qp.qp_uk);
        ulviw_record_forget(&cq);
        ulviw_record_forget(&ccq);
        ulviw_record_forget(&cqp);
        if (handle)
            ZelReleaseAdapter(handle);
        g_memory = nullptr;
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    ulviw_dma_mem Dma(u32 size)
    {
        ulviw_dma_mem block = {};
        if (ulviw_allocate_dma_mem(&hw, &block, size, 128) == ULVIW_SUCCESS) {
            ulviw_zero_queue_memory(block.va, size);
            blocks.push_back(block);
        }
        return block;
    }
    bool Start()
    {
        ulviw_device_init_info device = {};
        device.hw = &hw;
        device.bar0 = hw.hw_addr;
        device.is_pf = true;
        if (ulviw_device_init(&dev, &device))
            return false;
        const ulviw_dma_mem sq = Dma(4 * 64), ctx = Dma(64), ccq_ring = Dma(4 * 64), ccq_shadow = Dma(64);
        ulviw_cqp_init_info cqp_info = {};
        cqp_info.dev = &dev;
        cqp_info.sq = static_cast<u8 *>(sq.va);
        cqp_info.sq_pa = sq.pa;
        cqp_info.host_ctx = static_cast<u64 *>(ctx.va);
        cqp_info.host_ctx_pa = ctx.pa;
        cqp_info.scratch_array = scratch;
        cqp_info.sq_size = 4;
        u16 major = 0, minor = 0;
        if (ulviw_sc_cqp_init(&cqp, &cqp_info) || ulviw_sc_cqp_create(&cqp, false, &major, &minor))
            return false;
        ulviw_ccq_init_info ccq_info = {};
        ccq_info.dev = &dev;
        ccq_info.cq_base = static_cast<u8 *>(ccq_ring.va);
        ccq_info.cq_pa = ccq_ring.pa;
        ccq_info.shadow_area = static_cast<u64 *>(ccq_shadow.va);
        ccq_info.shadow_area_pa = ccq_shadow.pa;
        ccq_info.num_elem = 4;
        ccq_info.cqe_size_64 = true;
        if (ulviw_sc_ccq_init(&ccq, &ccq_info) || ulviw_sc_ccq_create(&ccq, 0, true, true))
            return false;

        const ulviw_dma_mem ring = Dma(64 * 32), shadow = Dma(64);
        ulviw_cq_init_info cq_info = {};
        cq_info.dev = &dev;
        cq_info.cq_pa = ring.pa;
        cq_info.shadow_area_pa = shadow.pa;
        cq_info.cq_uk_init_info.cq_base = static_cast<u8 *>(ring.va);
        cq_info.cq_uk_init_info.shadow_area = static_cast<u64 *>(shadow.va);
        cq_info.cq_uk_init_info.cq_size = 64;
        cq_info.cq_uk_init_info.cq_id = 1;
        if (ulviw_sc_cq_init(&cq, &cq_info) || ulviw_sc_cq_create(&cq, 0, false, true) ||
            ulviw_sc_poll_for_cqp_op_done(&cqp, ULVIW_CQP_OP_CREATE_CQ, nullptr))
            return false;

        const ulviw_dma_mem qp_sq = Dma(64 * 32), qp_rq = Dma(8 * 32), qp_shadow = Dma(64),
                            qp_ctx = Dma(ULVIW_QP_CTX_SIZE);
        ulviw_sc_pd_init(&dev, &pd, 1);
        ulviw_qp_init_info qp_info = {};
        qp_info.pd = &pd;
        qp_info.sq_pa = qp_sq.pa;
        qp_info.rq_pa = qp_rq.pa;
        qp_info.shadow_area_pa = qp_shadow.pa;
        qp_info.host_ctx_pa = qp_ctx.pa;
        qp_info.qp_uk_init_info.sq = static_cast<u8 *>(qp_sq.va);
        qp_info.qp_uk_init_info.rq = static_cast<u8 *>(qp_rq.va);
        qp_info.qp_uk_init_info.shadow_area = static_cast<u64 *>(qp_shadow.va);
        qp_info.qp_uk_init_info.sq_wrtrk_array = sq_ids;
        qp_info.qp_uk_init_info.rq_wrid_array = rq_ids;
        qp_info.qp_uk_init_info.qp_id = 1;
        qp_info.qp_uk_init_info.sq_size = 64;
        qp_info.qp_uk_init_info.rq_size = 8;
        qp_info.qp_uk_init_info.max_sq_frag_cnt = 1;
        qp_info.qp_uk_init_info.max_rq_frag_cnt = 1;
        if (ulviw_sc_qp_init(&qp, &qp_info))
            return false;
        ulviw_qp_host_ctx_info ctx_info = {};
        ctx_info.qp_compl_ctx = ulviw_qp_completion_context(&qp.qp_uk);
        ctx_info.send_cq_num = 1;
        ctx_info.rcv_cq_num = 1;
        ulviw_create_qp_info create = {};
        return ulviw_sc_qp_setctx(&qp, static_cast<u64 *>(qp_ctx.va), &ctx_info) == ULVIW_SUCCESS &&
               ulviw_sc_send_rtt(&qp, false) == ULVIW_SUCCESS && ulviw_sc_qp_create(&qp, &create, 0, true) == ULVIW_SUCCESS &&
               ulviw_sc_poll_for_cqp_op_done(&cqp, ULVIW_CQP_OP_CREATE_QP, nullptr) == ULVIW_SUCCESS;
    }
    // One signaled NOP posted and its completion polled; false when it did
    // not come back.
    bool RoundTrip(u64 id)
    {
        if (ulviw_nop(&qp.qp_uk, id, true, true) != ULVIW_SUCCESS)
            return false;
        ulviw_cq_poll_info info = {};
        return ulviw_cq_poll_completion(&cq.cq_uk, &info, true) == ULVIW_SUCCESS && info.wr_id == id;
    }

    ADAPTER_HANDLE handle = nullptr;
    ulviw_hw hw = {};
    ulviw_sc_dev dev = {};
    ulviw_sc_cqp cqp = {};
    ulviw_sc_cq ccq = {}, cq = {};
    ulviw_sc_pd pd = {};
    ulviw_sc_qp qp = {};
    u64 scratch[4] = {}, sq_ids[64] = {}, rq_ids[8] = {};
    std::vector<ulviw_dma_mem> blocks;
    bool ok = false;
};

void BM_IwarpNopRoundTripMappedVsCopyPath(benchmark::State &state)
{
    Engine engine;
    if (!engine.ok) {
        state.SkipWithError("the iWARP engine did not come up on the simulated host");
        return;
    }
    bool lost = false;
    auto round_trip = [&](long i) { lost |= !engine.RoundTrip((u64)i + 1); };
    ulviw_set_queue_memory_map(MapQueueMemory);
    for (auto _ : state)
        round_trip(0);
    const double mapped = zkt::bench::NanosecondsPerCall(round_trip, 20000);
    ulviw_set_queue_memory_map(nullptr);
    const double copied = zkt::bench::NanosecondsPerCall(round_trip, 20000);
    if (lost) {
        state.SkipWithError("a NOP's completion did not come back");
        return;
    }
    zkt::bench::ReportRatio(state, mapped, copied);
    state.counters["mapped_round_trips_per_second"] = mapped > 0 ? 1e9 / mapped : 0;
    state.counters["copy_path_round_trips_per_second"] = copied > 0 ? 1e9 / copied : 0;
}
BENCHMARK(BM_IwarpNopRoundTripMappedVsCopyPath)->Iterations(2000);

} // namespace
