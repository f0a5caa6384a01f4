// The iWARP virtual channel over the PF-VF admin-queue messages: a VF's
// shared-code device on a running PF engine learns its channel version and
// HMC function from the engine's function table, asks for its statistics
// and for memory-cache work, and hears of failures on the road: a refused
// function-table command, an answer that never comes, a send the firmware
// refuses and a VF without its admin queue.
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

    // An add or delete runs as the PF's deferred work: the PF queries the
    // VF's function memory on its engine and answers with its memory
    // cache's status (-35: the VF's function memory is never committed
    // here, so its memory cache has no SD table). The VF's query used to be
    // awaited on the registers, which left its completion on the control
    // completion queue and its WQE on the four-entry ring: a few requests
    // later the ring was full and the engine could no longer be released.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(&vfs_[0]->dev, 0, 0, 1), ULVIW_ERR_INVALID_SD_INDEX);
        EXPECT_EQ(ulviw_vchnl_vf_del_hmc_obj(&vfs_[0]->dev, 0, 0, 1), ULVIW_ERR_INVALID_SD_INDEX);
        EXPECT_EQ(PfRecord(2)->msg_count, 0u);
    }
    EXPECT_EQ(EngineLines("fpm-query function 18"), 1u) << "the VF's memory cache is set up once";
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_EQ(EngineObjects(), "");
    // With the PF's engine gone its VFs are off the channel.
    EXPECT_EQ(ulviw_vchnl_vf_get_ver(&vfs_[0]->dev, &version), ULVIW_ERR_BAD_PTR);
}

// Failures on the road reach the VF's caller with a status, and a VF whose
// set-up failed leaves no connection behind.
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
