// The iWARP virtual channel over the PF-VF admin-queue messages: a VF's
// shared-code device on a running PF engine learns its channel version and
// HMC function from the engine's function table, asks for its statistics,
// has its memory-cache objects built and dropped in the function memory the
// PF commits for it, and hears of failures on the road: a refused
// function-table command, an answer that never comes, a send the firmware
// refuses and a VF without its admin queue.
#include <errno.h>

#include <functional>

#include "driver_request.h"
#include "iwarp_engine_glue_test_support.h"
#include "zel/adapters/module5/ulviw_ctrl.h"
#include "zel/adapters/module5/ulviw_vchnl.h"
#include "zel/adapters/module5/ulvo_pe_vchnl.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class VchnlRoadTest : public PeGlueTest {
protected:
    void SetUp() override
    {
        PeGlueTest::SetUp();
        // VFs open on a started PF.
        ASSERT_EQ(Reopen(0x81000000), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
        dev_ = _ZelUlvoGetProtocolEngineDevice(handle_);
        ASSERT_NE(dev_, nullptr);
        ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 0, 1), 0u);
    }
    void TearDown() override
    {
        for (auto &vf : vfs_)
            _ZelUlvoPeDisconnectVf(&vf->dev);
        for (auto &vf : vfs_)
            _ZelVfReleaseAdapter(vf->handle);
        vfs_.clear();
        if (handle_)
            _ZelUlvoReleaseProtocolEngine(handle_);
        PeGlueTest::TearDown();
    }

    struct Vf {
        VF_HANDLE handle = nullptr;
        ulviw_sc_dev dev = {};
        ulviw_hw hw = {};
    };
    // VF index opened on the PF (with its admin queue or without).
    Vf *Open(u32 index, u32 with_aq = 1)
    {
        auto vf = std::make_unique<Vf>();
        EXPECT_EQ(_ZelVfInitializeAdapter(handle_, index, &vf->handle, with_aq), ZEL_SUCCESS) << index;
        vfs_.push_back(std::move(vf));
        return vfs_.back().get();
    }
    STATUS_CODE Connect(Vf *vf, ulviw_status *shared = nullptr)
    {
        return _ZelUlvoPeConnectVf(vf->handle, &vf->dev, &vf->hw, shared);
    }
    // The PF's record of the VF with that id, or null.
    ulviw_vfdev *PfRecord(u32 vf_id)
    {
        for (void *slot : dev_->vf_dev)
            if (slot && static_cast<ulviw_vfdev *>(slot)->vf_id == vf_id)
                return static_cast<ulviw_vfdev *>(slot);
        return nullptr;
    }
    size_t EngineLines(const std::string &text)
    {
        size_t count = 0;
        for (const std::string &line : engine().log)
            count += line.find(text) != std::string::npos;
        return count;
    }

    std::vector<std::unique_ptr<Vf>> vfs_;
};

// Each VF's device asks over its admin send queue, the PF's engine gives VF
// i the HMC function 16 + i through its function table, and the answers
// come back on the VF's admin receive queue.
TEST_F(VchnlRoadTest, AVfDeviceLearnsItsFunctionFromThePfsEngine)
{
    for (u32 index : {2u, 5u}) {
        SCOPED_TRACE(index);
        Vf *vf = Open(index);
        ulviw_status shared = 1;
        ASSERT_EQ(Connect(vf, &shared), ZEL_SUCCESS);
        EXPECT_EQ(shared, ULVIW_SUCCESS);
        EXPECT_FALSE(vf->dev.is_pf);
        EXPECT_EQ(vf->dev.hmc_fn_id, 16 + index);
        ulviw_vfdev *record = PfRecord(index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->pmf_index, 16 + index);
        EXPECT_EQ(record->msg_count, 0u) << "the request is complete";
    }
    EXPECT_EQ(EngineLines(" op 15 "), 2u) << "one function-table command per VF";

    // Asked again, the function comes from the PF's record, not the engine.
    u16 function = 0;
    EXPECT_EQ(ulviw_vchnl_vf_get_hmc_fcn(&vfs_[0]->dev, &function), ULVIW_SUCCESS);
    EXPECT_EQ(function, 18u);
    EXPECT_EQ(EngineLines(" op 15 "), 2u);
    u32 version = 7;
    EXPECT_EQ(ulviw_vchnl_vf_get_ver(&vfs_[1]->dev, &version), ULVIW_SUCCESS);
    EXPECT_EQ(version, 0u);

    // The statistics are the PF's reading of the VF's counters (its VF set
    // at the index it took when the record was made): all 35 arrive, the
    // 32-bit ones first.
    model().registers().Poke(0x18600, 7);
    model().registers().Poke(0x18200, 5);
    u64 stats[35];
    std::fill(std::begin(stats), std::end(stats), ~0ull);
    EXPECT_EQ(ulviw_vchnl_vf_get_pe_stats(&vfs_[1]->dev, stats), ULVIW_SUCCESS);
    for (u32 i = 0; i < 35; i++)
        EXPECT_EQ(stats[i], i == 0 ? 7u : i == 9 ? 5u : 0u) << i;

    // An add or delete runs as the PF's deferred work: the PF queries and
    // commits the VF's function memory on its engine once, then builds and
    // drops the objects. The VF's query used to be awaited on the registers,
    // which left its completion on the control completion queue and its WQE
    // on the four-entry ring: a few requests later the ring was full and the
    // engine could no longer be released.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vfs_[0]->dev, 0, 0, 1), ULVIW_SUCCESS);
        EXPECT_EQ(ulviw_vchnl_vf_del_hmc_obj(&vfs_[0]->dev, 0, 0, 1), ULVIW_SUCCESS);
        EXPECT_EQ(PfRecord(2)->msg_count, 0u);
    }
    EXPECT_EQ(EngineLines("fpm-query function 18"), 1u) << "the VF's memory cache is set up once";
    EXPECT_EQ(EngineLines("fpm-commit function 18"), 1u);
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_EQ(EngineObjects(), "");
    // With the PF's engine gone its VFs are off the channel.
    EXPECT_EQ(ulviw_vchnl_vf_get_ver(&vfs_[0]->dev, &version), ULVIW_ERR_BAD_PTR);
}

// A VF's add builds its objects in the function memory the PF committed
// for it (one SD at the engine's VF layout): the SD's backing page in the
// PF's record of the VF, programmed on the engine for the VF's function,
// direct for every type but the PBLEs; the delete drops both. Adds and
// deletes repeat on the same range.
TEST_F(VchnlRoadTest, AVfsAddAndDeleteBuildAndDropItsObjects)
{
    Vf *vf = Open(3);
    ASSERT_EQ(Connect(vf), ZEL_SUCCESS);
    const u8 function = 19;
    const auto &committed = engine().vf_committed;
    auto engine_sd = [&]() -> u64 {
        auto it = engine().hmc.sds.find({function, 0});
        return it == engine().hmc.sds.end() ? 0 : it->second;
    };
    const struct {
        const char *what;
        u32 type, count;
        u32 entry_type;
    } cases[] = {
        {"queue pairs", 0, 16, ULVIW_SD_TYPE_DIRECT},
        {"type 6", 6, 64, ULVIW_SD_TYPE_DIRECT},
        {"PBLEs", 14, 0x30000, ULVIW_SD_TYPE_PAGED},
    };
    for (const auto &c : cases) {
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
            ASSERT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vf->dev, c.type, 0, c.count), ULVIW_SUCCESS);
            ulviw_vfdev *record = PfRecord(3);
            ASSERT_NE(record, nullptr);
            const ulviw_hmc_sd_table &table = record->hmc_info.sd_table;
            ASSERT_EQ(table.sd_cnt, 1u);
            ASSERT_NE(table.sd_entry, nullptr);
            EXPECT_TRUE(table.sd_entry[0].valid);
            EXPECT_EQ(table.sd_entry[0].entry_type, c.entry_type);
            EXPECT_EQ(record->hmc_obj[c.type].cnt, c.count);
            // The record's layout is the one the engine gave the function.
            ASSERT_EQ(committed.count(function), 1u);
            EXPECT_EQ(record->hmc_obj[c.type].base, committed.at(function)[c.type].base);
            const u64 sd = engine_sd();
            EXPECT_EQ(sd & 1, 1u) << "programmed";
            EXPECT_EQ((sd & 2) != 0, c.entry_type == ULVIW_SD_TYPE_DIRECT);

            ASSERT_EQ(ulviw_vchnl_vf_del_hmc_obj(&vf->dev, c.type, 0, c.count), ULVIW_SUCCESS);
            EXPECT_FALSE(table.sd_entry[0].valid);
            EXPECT_EQ(table.sd_entry[0].entry_type, 0u);
            EXPECT_EQ(table.ref_cnt, 0u);
            EXPECT_EQ(engine_sd(), 0u);
            EXPECT_EQ(record->msg_count, 0u);
        }
    }
    EXPECT_EQ(EngineLines("fpm-commit function 19"), 1u);

    // Two types share the SD: deleting one leaves it with the other.
    ASSERT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vf->dev, 0, 0, 16), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vf->dev, 6, 0, 64), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_vchnl_vf_del_hmc_obj(&vf->dev, 0, 0, 16), ULVIW_SUCCESS);
    EXPECT_TRUE(PfRecord(3)->hmc_info.sd_table.sd_entry[0].valid);
    EXPECT_NE(engine_sd(), 0u);
    ASSERT_EQ(ulviw_vchnl_vf_del_hmc_obj(&vf->dev, 6, 0, 64), ULVIW_SUCCESS);
    EXPECT_EQ(engine_sd(), 0u);

    // Objects the VF still holds when the engine goes are freed with its
    // record (the sanitizer's leak check sees the rest).
    ASSERT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vf->dev, 0, 0, 16), ULVIW_SUCCESS);
    const size_t blocks = sim_->memory.BlockCount();
    _ZelUlvoPeDisconnectVf(&vf->dev);
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_LT(sim_->memory.BlockCount(), blocks);
}

// A VF's function memory the engine will not commit, or an SD page the
// host cannot give: the VF's add gets the failure as its answer, and
// neither the PF's record nor the engine keeps anything of it; once the
// fault is gone the same add succeeds.
TEST_F(VchnlRoadTest, AFailedAddLeavesNothingBehind)
{
    Vf *vf = Open(4);
    ASSERT_EQ(Connect(vf), ZEL_SUCCESS);
    const u8 function = 20;
    const struct {
        const char *what;
        std::function<void()> fault;
        ulviw_status status;
        bool committed; // the function memory was committed before the fault
    } cases[] = {
        {"commit refused", [&] { engine().refused_ops.insert(0x21); }, ULVIW_ERR_CQP_COMPL_ERROR, false},
        {"no SD page", [&] { sim_->driver.InjectFailure(ZEL_GROUP_ADAPTER, 10,
                                                         zkt::sim::SimulatedDriver::Failure::SystemCall, ENOMEM, 1); },
         ULVIW_ERR_NO_MEMORY, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t blocks = sim_->memory.BlockCount();
        c.fault();
        EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vf->dev, 0, 0, 16), c.status);
        engine().refused_ops.clear();
        ulviw_vfdev *record = PfRecord(4);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->msg_count, 0u);
        EXPECT_EQ(record->pf_hmc_initialized, c.committed);
        EXPECT_EQ(record->hmc_info.sd_table.sd_entry != nullptr, c.committed);
        if (c.committed) {
            EXPECT_FALSE(record->hmc_info.sd_table.sd_entry[0].valid);
            EXPECT_EQ(record->hmc_info.sd_table.ref_cnt, 0u);
        }
        EXPECT_EQ(engine().vf_committed.count(function), c.committed ? 1u : 0u);
        EXPECT_EQ(engine().hmc.sds.count({function, 0}), 0u);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks);

        ASSERT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vf->dev, 0, 0, 16), ULVIW_SUCCESS);
        EXPECT_EQ(engine().hmc.sds.count({function, 0}), 1u);
        ASSERT_EQ(ulviw_vchnl_vf_del_hmc_obj(&vf->dev, 0, 0, 16), ULVIW_SUCCESS);
    }
}

// Failures on the road reach the VF's caller with a status, and a VF whose
// set-up failed leaves no connection behind.
// A VF device already on the channel, or a PF whose engine is not running,
// is refused before anything is sent: the first device stays connected.
TEST_F(VchnlRoadTest, AConnectionNeedsAFreshDeviceAndARunningPfEngine)
{
    Vf *first = Open(2);
    ASSERT_EQ(Connect(first), ZEL_SUCCESS);
    const size_t commands = EngineLines(" op 15 ");
    EXPECT_EQ(Connect(first), 0xC86A2001u) << "the same device twice";
    EXPECT_EQ(EngineLines(" op 15 "), commands);
    u16 function = 0;
    EXPECT_EQ(ulviw_vchnl_vf_get_hmc_fcn(&first->dev, &function), ULVIW_SUCCESS);
    EXPECT_EQ(function, 18u);

    ASSERT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    Vf *second = Open(3);
    ulviw_status shared = ULVIW_SUCCESS;
    EXPECT_EQ(Connect(second, &shared), 0xC86A2001u) << "no running PF engine";
    EXPECT_EQ(second->dev.hmc_fn_id, 0u);
    EXPECT_EQ(PfRecord(3), nullptr);
}

// An answer that names no waiting request (one the VF gave up on, or
// anything else on its receive queue) does not end a wait: the VF takes the
// answer to its own request, or, when the PF drops that request, hears
// nothing and gives up.
TEST_F(VchnlRoadTest, AStrayAnswerDoesNotStandInForTheAnswerWaitedFor)
{
    Vf *vf = Open(2);
    ASSERT_EQ(Connect(vf), ZEL_SUCCESS);
    u8 stray[ULVIW_VCHNL_LEN_GET_HMC_FCN_RESP] = {};
    stray[8] = ULVIW_VCHNL_LEN_GET_HMC_FCN_RESP; // context 0, status 0
    stray[16] = 77;                              // a function nobody asked for
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped);
        ASSERT_EQ(dev_->vchnl_send(dev_, 2, stray, sizeof(stray)), ULVIW_SUCCESS);
        PfRecord(2)->msg_count = dropped ? 1 : 0; // a request in progress drops the next
        u16 function = 0xAAAA;
        EXPECT_EQ(ulviw_vchnl_vf_get_hmc_fcn(&vf->dev, &function), dropped ? ULVIW_ERR_TIMEOUT : ULVIW_SUCCESS);
        EXPECT_EQ(function, dropped ? 0xAAAA : 18);
    }
    PfRecord(2)->msg_count = 0;
}

TEST_F(VchnlRoadTest, FailuresOnTheRoadReachTheVf)
{
    const struct {
        const char *what;
        u8 refused_op;       // a control command the PF's engine refuses
        u16 refused_aq;      // an admin command the firmware refuses
        u32 with_aq;
        STATUS_CODE status;
        ulviw_status shared; // the VF device's set-up status
        bool waited;         // the VF waited out its polls
        bool record;         // the PF keeps a record of the VF
    } cases[] = {
        // The PF answers the failed command with its error and drops the
        // record, so the VF may ask again.
        {"function table refused", 0x15, 0, 1, 0xC86A8001, ULVIW_ERR_CQP_COMPL_ERROR, false, false},
        // The PF's answer cannot be sent: only logged there, the VF hears
        // nothing and gives up after its polls.
        {"answer not carried", 0, 0x0802, 1, 0xC86A8001, ULVIW_ERR_TIMEOUT, true, false},
        // The firmware refuses the VF's message: the send's failure.
        {"request not carried", 0, 0x0801, 1, 0xC86A8001, ULVIW_ERR_PARAM, false, false},
        {"VF without its admin queue", 0, 0, 0, 0xC86A0005, ULVIW_SUCCESS, false, false},
    };
    u32 index = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        engine().refused_ops.clear();
        if (c.refused_op)
            engine().refused_ops.insert(c.refused_op);
        if (c.refused_aq)
            firmware().SetReturnCode(c.refused_aq, 2, 100);
        Vf *vf = Open(index, c.with_aq);
        const u64 before = Now();
        ulviw_status shared = ULVIW_SUCCESS;
        EXPECT_EQ(Connect(vf, &shared), c.status);
        EXPECT_EQ(shared, c.shared);
        const u64 waited = Now() - before;
        if (c.waited)
            EXPECT_GE(waited, ULVO_PE_VCHNL_WAIT_POLLS * 1000000ull);
        else
            EXPECT_LT(waited, 50000000ull);
        EXPECT_EQ(PfRecord(index) != nullptr, c.record);
        firmware().SetReturnCode(c.refused_aq, 0, 0);

        // Once the road is clear the same VF connects.
        engine().refused_ops.clear();
        if (c.with_aq) {
            ASSERT_EQ(Connect(vf), ZEL_SUCCESS);
            EXPECT_EQ(vf->dev.hmc_fn_id, 16 + index);
        }
        index++;
    }
}

} // namespace
} // namespace zkt::test
