// The iWARP virtual channel end to end: VF devices and a PF device joined
// by a loopback transport, the PF's memory-cache work recorded by an
// operation table of the test's own. Covers the five requests, answers at
// once and through the deferred callbacks, the VF records and their limit,
// requests dropped or refused, and the VF's handling of odd responses.
#include "iwarp_test_support.h"
#include "iwarp_vchnl_loopback.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulviw_vchnl.h"

namespace zkt::test {
namespace {

// What the PF asked of the memory cache.
struct HmcCall {
    bool create;
    ulviw_hmc_info *hmc_info;
    u32 type, start, count, entry_type;
    bool is_pf;
};
std::vector<HmcCall> g_hmc_calls;
ulviw_status g_hmc_status = ULVIW_SUCCESS;
// The function-memory layout the PF's query finds for a VF: per type the
// object limit and size; type t is based at t << 32 so no two share an SD.
struct ObjLayout {
    u32 max_cnt;
    u64 size;
};
ObjLayout g_layout[ULVIW_HMC_IW_MAX];
std::vector<u8> g_init_calls;

ulviw_status RecordInit(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    g_init_calls.push_back(hmc_fn_id);
    for (void *slot : dev->vf_dev) {
        auto *record = static_cast<ulviw_vfdev *>(slot);
        if (!record || record->pmf_index != hmc_fn_id)
            continue;
        for (u32 t = 0; t < ULVIW_HMC_IW_MAX; t++) {
            record->hmc_obj[t].max_cnt = g_layout[t].max_cnt;
            record->hmc_obj[t].size = g_layout[t].size;
            record->hmc_obj[t].base = (u64)t << 32;
        }
        return ULVIW_SUCCESS;
    }
    return ULVIW_ERR_BAD_PTR;
}

ulviw_status RecordCreate(ulviw_sc_dev *, ulviw_hmc_create_obj_info *info)
{
    g_hmc_calls.push_back(
        {true, info->hmc_info, info->rsrc_type, info->start_idx, info->count, info->entry_type, info->is_pf});
    return g_hmc_status;
}
ulviw_status RecordDelete(ulviw_sc_dev *, ulviw_hmc_del_obj_info *info)
{
    g_hmc_calls.push_back({false, info->hmc_info, info->rsrc_type, info->start_idx, info->count, 0, info->is_pf});
    return g_hmc_status;
}

ulviw_hmc_ops RecordingHmcOps()
{
    ulviw_hmc_ops ops = {};
    ops.init_iw_hmc = RecordInit;
    ops.create_hmc_object = RecordCreate;
    ops.del_hmc_object = RecordDelete;
    return ops;
}
const ulviw_hmc_ops kRecordingHmcOps = RecordingHmcOps();

// A raw request: header (code, version 0, claimed length, context) and a
// payload; the claimed length defaults to the real one.
std::vector<u8> Request(u16 op, u64 ctx, std::vector<u8> payload, int claimed = -1)
{
    std::vector<u8> bytes(ULVIW_VCHNL_HEADER_SIZE);
    const u16 length = claimed < 0 ? (u16)(bytes.size() + payload.size()) : (u16)claimed;
    memcpy(&bytes[0], &op, 2);
    memcpy(&bytes[4], &length, 2);
    memcpy(&bytes[8], &ctx, 8);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}
std::vector<u8> Range(u16 type, u32 start, u32 count)
{
    ulviw_virtchnl_hmc_obj_range range = {};
    range.obj_type = type;
    range.start_index = start;
    range.obj_count = count;
    std::vector<u8> bytes(sizeof(range));
    memcpy(bytes.data(), &range, sizeof(range));
    return bytes;
}
std::vector<u8> GetFcn(u64 ctx) { return Request(ULVIW_VCHNL_OP_GET_HMC_FCN, ctx, {0}); }
std::vector<u8> GetVer(u64 ctx) { return Request(ULVIW_VCHNL_OP_GET_VER, ctx, {0}); }
std::vector<u8> Add(u64 ctx, u16 type, u32 start, u32 count)
{
    return Request(ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE, ctx, Range(type, start, count));
}
std::vector<u8> Del(u64 ctx, u16 type, u32 start, u32 count)
{
    return Request(ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE, ctx, Range(type, start, count));
}
std::vector<u8> Stats(u64 ctx) { return Request(ULVIW_VCHNL_OP_GET_STATS, ctx, std::vector<u8>(280)); }

class IwarpVchnlTest : public IwarpTest {
protected:
    void SetUp() override
    {
        IwarpTest::SetUp();
        g_hmc_calls.clear();
        g_init_calls.clear();
        g_hmc_status = ULVIW_SUCCESS;
        for (ObjLayout &layout : g_layout)
            layout = {64, 256};
        loop_ = std::make_unique<VchnlLoopback>();
        loop_->SetPf(dev_.get());
        ulviw_device_init_info info = {};
        info.hw = &iwhw_;
        info.bar0 = iwhw_.hw_addr;
        info.is_pf = true;
        info.vchnl_send = VchnlLoopback::SendHandler;
        ASSERT_EQ(ulviw_device_init(dev_.get(), &info), ULVIW_SUCCESS);
        dev_->hmc_ops = &kRecordingHmcOps;
    }
    void TearDown() override
    {
        ulviw_vchnl_free_vf_devs(dev_.get());
        loop_.reset();
        IwarpTest::TearDown();
    }

    // A VF device on the channel as VF vf_id; its initialisation asks the
    // PF for the version and its HMC function.
    ulviw_sc_dev *MakeVf(u32 vf_id, ulviw_status expected = ULVIW_SUCCESS)
    {
        vfs_.push_back(std::make_unique<ulviw_sc_dev>());
        ulviw_sc_dev *vf = vfs_.back().get();
        loop_->AddVf(vf, vf_id);
        ulviw_device_init_info info = {};
        info.hw = &iwhw_;
        info.bar0 = iwhw_.hw_addr;
        info.is_pf = false;
        info.vchnl_send = VchnlLoopback::SendHandler;
        EXPECT_EQ(ulviw_device_init(vf, &info), expected);
        return vf;
    }
    ulviw_vfdev *Record(u32 vf_id)
    {
        for (void *slot : dev_->vf_dev)
            if (slot && static_cast<ulviw_vfdev *>(slot)->vf_id == vf_id)
                return static_cast<ulviw_vfdev *>(slot);
        return nullptr;
    }
    // A VF known to the PF (raw requests) with its function index.
    ulviw_vfdev *KnownVf(u32 vf_id)
    {
        loop_->Inject(vf_id, GetFcn(1));
        loop_->Pump();
        ulviw_vfdev *record = Record(vf_id);
        EXPECT_NE(record, nullptr);
        return record;
    }
    size_t Answers(u32 vf_id) const
    {
        size_t count = 0;
        for (const auto &r : loop_->responses)
            count += r.vf_id == vf_id;
        return count;
    }

    std::unique_ptr<VchnlLoopback> loop_;
    std::vector<std::unique_ptr<ulviw_sc_dev>> vfs_;
};

TEST_F(IwarpVchnlTest, VfInitialisationLearnsItsFunctionFromThePf)
{
    ulviw_sc_dev *first = MakeVf(7);
    EXPECT_EQ(iwhw_.hmc_fn_id, 16) << "the VF's hardware record takes its function";
    ulviw_sc_dev *second = MakeVf(9);
    EXPECT_EQ(first->hmc_fn_id, 16);
    EXPECT_EQ(second->hmc_fn_id, 17);
    ASSERT_NE(Record(7), nullptr);
    EXPECT_EQ(Record(7)->pmf_index, 16);
    EXPECT_EQ(Record(7)->iw_vf_idx, 0);
    EXPECT_EQ(Record(9)->iw_vf_idx, 1);
    EXPECT_EQ(Record(7)->pf_dev, dev_.get());
    EXPECT_EQ(Record(7)->hmc_info.hmc_obj, Record(7)->hmc_obj);
    EXPECT_TRUE(Record(7)->stats_initialized);
    EXPECT_EQ(Record(7)->msg_count, 0u);

    // Asking again gives the same index and leaves the VF free.
    u16 fcn = 0;
    EXPECT_EQ(ulviw_vchnl_vf_get_hmc_fcn(first, &fcn), ULVIW_SUCCESS);
    EXPECT_EQ(fcn, 16);
    u32 version = 99;
    EXPECT_EQ(ulviw_vchnl_vf_get_ver(first, &version), ULVIW_SUCCESS);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(Record(7)->msg_count, 0u);
}

TEST_F(IwarpVchnlTest, AddAndDeleteReachTheMemoryCacheForTheVf)
{
    ulviw_sc_dev *vf = MakeVf(3);
    ulviw_vfdev *record = Record(3);
    ASSERT_NE(record, nullptr);

    // PBLEs go into paged SDs, every other type into direct ones.
    EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(vf, 14, 0, 40), ULVIW_SUCCESS);
    EXPECT_TRUE(record->pf_hmc_initialized);
    EXPECT_EQ(g_init_calls, std::vector<u8>{16});
    EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(vf, 2, 0, 10), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_vchnl_vf_del_hmc_obj(vf, 2, 4, 6), ULVIW_SUCCESS);
    ASSERT_EQ(g_hmc_calls.size(), 3u);
    const HmcCall expected[] = {{true, &record->hmc_info, 14, 0, 40, ULVIW_SD_TYPE_PAGED, false},
                                {true, &record->hmc_info, 2, 0, 10, ULVIW_SD_TYPE_DIRECT, false},
                                {false, &record->hmc_info, 2, 4, 6, 0, false}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(g_hmc_calls[i].create, expected[i].create) << i;
        EXPECT_EQ(g_hmc_calls[i].hmc_info, expected[i].hmc_info) << i;
        EXPECT_EQ(g_hmc_calls[i].type, expected[i].type) << i;
        EXPECT_EQ(g_hmc_calls[i].start, expected[i].start) << i;
        EXPECT_EQ(g_hmc_calls[i].count, expected[i].count) << i;
        EXPECT_EQ(g_hmc_calls[i].entry_type, expected[i].entry_type) << i;
        EXPECT_FALSE(g_hmc_calls[i].is_pf) << i;
    }
    // A successful add leaves the type's count at what was asked.
    EXPECT_EQ(record->hmc_obj[14].cnt, 40u);
    EXPECT_EQ(record->hmc_obj[2].cnt, 10u);
    EXPECT_EQ(record->hmc_obj[0].cnt, 64u);

    // A failure of the memory cache is the VF's result and changes no count.
    g_hmc_status = -36;
    EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(vf, 2, 0, 5), -36);
    EXPECT_EQ(record->hmc_obj[2].cnt, 10u);
    EXPECT_EQ(record->msg_count, 0u);
    EXPECT_EQ(g_init_calls.size(), 1u) << "the bookkeeping is set up once";
}

TEST_F(IwarpVchnlTest, DeleteBeforeAnyAddSucceedsWithoutTheMemoryCache)
{
    ulviw_sc_dev *vf = MakeVf(3);
    EXPECT_EQ(ulviw_vchnl_vf_del_hmc_obj(vf, 2, 0, 1), ULVIW_SUCCESS);
    EXPECT_TRUE(g_hmc_calls.empty());
}

TEST_F(IwarpVchnlTest, StatisticsCarryTheVfCounters)
{
    ulviw_sc_dev *vf = MakeVf(5);
    // 32-bit counter 0 and 64-bit counter 0 of the VF register set.
    model().registers().Poke(0x18600, 7);
    model().registers().Poke(0x18200, 0x10);
    model().registers().Poke(0x18204, 0x1);
    u64 stats[35] = {};
    ASSERT_EQ(ulviw_vchnl_vf_get_pe_stats(vf, stats), ULVIW_SUCCESS);
    EXPECT_EQ(stats[0], 7u);
    EXPECT_EQ(stats[9], 0x100000010ull);
    EXPECT_EQ(loop_->responses.back().length, 296u);
}

// The version is answered at once, even while the same VF waits for an add
// whose answer is deferred; a second request of that VF meanwhile is
// dropped without an answer.
TEST_F(IwarpVchnlTest, GetVersionIsAnsweredDuringAnotherRequest)
{
    ulviw_sc_dev *vf = MakeVf(4);
    loop_->run_deferred = false;
    u32 version = 77;
    ulviw_status inner = 1;
    size_t dropped_before = 0, dropped_after = 0;
    loop_->during_wait = [&] {
        loop_->Pump(); // the add reaches the PF and is queued as work
        EXPECT_EQ(loop_->work_.size(), 1u);
        EXPECT_EQ(Record(4)->msg_count, 1u);
        inner = ulviw_vchnl_vf_get_ver(vf, &version);
        dropped_before = Answers(4);
        loop_->Inject(4, GetFcn(0x55));
        dropped_after = Answers(4);
        loop_->run_deferred = true;
    };
    EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(vf, 1, 0, 3), ULVIW_SUCCESS);
    EXPECT_EQ(inner, ULVIW_SUCCESS);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(dropped_after, dropped_before) << "a request during another one gets no answer";
    EXPECT_EQ(g_hmc_calls.size(), 1u);
    EXPECT_EQ(loop_->work_slots.back(), Record(4)->iw_vf_idx);
}

TEST_F(IwarpVchnlTest, ThirtyThirdVfIsRefused)
{
    for (u32 vf = 0; vf < 32; vf++)
        KnownVf(100 + vf);
    EXPECT_EQ(loop_->next_fcn, 48);
    loop_->responses.clear();
    EXPECT_EQ(loop_->Inject(200, GetFcn(0xABC)), ULVIW_SUCCESS);
    ASSERT_EQ(loop_->responses.size(), 1u);
    EXPECT_EQ(loop_->responses[0].status, ULVIW_ERR_NO_MEMORY);
    EXPECT_EQ(loop_->responses[0].ctx, 0xABCu);
    EXPECT_EQ(loop_->responses[0].length, 17u);
    EXPECT_EQ(Record(200), nullptr);
    EXPECT_TRUE(loop_->commands_.empty());
    // A VF device that is the 33rd fails its initialisation with the status.
    ulviw_sc_dev *vf = MakeVf(201, ULVIW_ERR_NO_MEMORY);
    EXPECT_EQ(vf->hmc_fn_id, 0);
}

// A VF whose record the PF cannot allocate is answered -9 with nothing kept
// (no slot taken, no command), and its next request is served.
TEST_F(IwarpVchnlTest, AVfWithoutMemoryForItsRecordIsRefusedAndServedLater)
{
    loop_->responses.clear();
    {
        zkt::sim::HeapShortage shortage(ULVIW_VFDEV_SIZE);
        EXPECT_EQ(loop_->Inject(200, GetFcn(0xABC)), ULVIW_SUCCESS);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    ASSERT_EQ(loop_->responses.size(), 1u);
    EXPECT_EQ(loop_->responses[0].status, ULVIW_ERR_NO_MEMORY);
    EXPECT_EQ(loop_->responses[0].ctx, 0xABCu);
    EXPECT_EQ(Record(200), nullptr);
    EXPECT_TRUE(loop_->commands_.empty());
    KnownVf(200);
    EXPECT_NE(Record(200), nullptr);
    EXPECT_EQ(Record(200)->iw_vf_idx, 0) << "the refused request took no slot";
}

// Malformed requests are answered with -5 and reach no record, no queue and
// no memory cache: the stored request of the VF stays the last good one.
TEST_F(IwarpVchnlTest, MalformedRequestsAreRefusedWithoutTouchingAnything)
{
    ulviw_vfdev *record = KnownVf(6);
    ASSERT_NE(record, nullptr);
    loop_->Inject(6, Add(1, 3, 0, 4));
    loop_->Pump();
    ASSERT_EQ(g_hmc_calls.size(), 1u);
    std::vector<u8> stored(record->vf_msg_buffer, record->vf_msg_buffer + sizeof(record->vf_msg_buffer));

    const struct {
        const char *what;
        u32 vf_id;
        std::vector<u8> bytes;
    } cases[] = {
        {"version one byte short", 6, Request(ULVIW_VCHNL_OP_GET_VER, 9, {})},
        {"version with extra bytes", 6, Request(ULVIW_VCHNL_OP_GET_VER, 9, {0, 0, 0})},
        {"function of a new VF, long", 60, Request(ULVIW_VCHNL_OP_GET_HMC_FCN, 9, {0, 0, 0, 0})},
        {"claimed length differs", 60, Request(ULVIW_VCHNL_OP_GET_HMC_FCN, 9, {0}, 18)},
        {"add short payload", 6, Request(ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE, 9, std::vector<u8>(11))},
        {"add long payload", 6, Request(ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE, 9, std::vector<u8>(13))},
        {"add type 15", 6, Add(9, 15, 0, 1)},
        {"add type 0xFFFF", 6, Add(9, 0xFFFF, 0, 1)},
        {"add count 0", 6, Add(9, 3, 0, 0)},
        {"add past 2^32", 6, Add(9, 3, 0xFFFFFFF0u, 0x20)},
        {"delete type 15", 6, Del(9, 15, 0, 1)},
        {"delete past 2^32", 6, Del(9, 3, 2, 0xFFFFFFFFu)},
        {"statistics short", 6, Request(ULVIW_VCHNL_OP_GET_STATS, 9, std::vector<u8>(279))},
        {"statistics header only", 6, Request(ULVIW_VCHNL_OP_GET_STATS, 9, {})},
    };
    for (const auto &c : cases) {
        loop_->responses.clear();
        EXPECT_EQ(loop_->Inject(c.vf_id, c.bytes), ULVIW_SUCCESS) << c.what;
        ASSERT_EQ(loop_->responses.size(), 1u) << c.what;
        EXPECT_EQ(loop_->responses[0].status, ULVIW_ERR_PARAM) << c.what;
        EXPECT_EQ(loop_->responses[0].ctx, 9u) << c.what;
        EXPECT_TRUE(loop_->work_.empty()) << c.what;
        EXPECT_TRUE(loop_->commands_.empty()) << c.what;
        EXPECT_EQ(Record(60), nullptr) << c.what;
        EXPECT_EQ(record->msg_count, 0u) << c.what;
        EXPECT_EQ(std::vector<u8>(record->vf_msg_buffer, record->vf_msg_buffer + sizeof(record->vf_msg_buffer)), stored)
            << c.what;
    }
    EXPECT_EQ(g_hmc_calls.size(), 1u);
    EXPECT_EQ(record->hmc_obj[3].cnt, 4u);

    // Shorter than a header: nothing to answer to.
    loop_->responses.clear();
    EXPECT_EQ(loop_->Inject(6, std::vector<u8>(15)), ULVIW_ERR_PARAM);
    EXPECT_TRUE(loop_->responses.empty());
}

// Ranges that are well formed but lie outside the VF's objects, or span
// more SDs than one memory-cache call can list, are answered with a status
// and never reach the memory cache.
TEST_F(IwarpVchnlTest, RangesOutsideTheObjectsAreRefused)
{
    ulviw_vfdev *record = KnownVf(8);
    ASSERT_NE(record, nullptr);
    for (ObjLayout &layout : g_layout)
        layout = {100, 64};
    g_layout[5] = {0x2000000, 0x1000}; // 512 objects per 2-MB SD
    const struct {
        bool add;
        u16 type;
        u32 start, count;
        ulviw_status status;
    } cases[] = {
        {true, 1, 100, 1, -39},  {true, 1, 99, 2, -40},    {true, 1, 99, 1, 0},
        {false, 1, 100, 1, -39}, {false, 1, 50, 51, -40},   {false, 1, 50, 50, 0},
        {true, 5, 0, 4096 * 512, 0}, {true, 5, 0, 4096 * 512 + 1, -35}, {true, 5, 1, 4096 * 512, -35},
    };
    for (const auto &c : cases) {
        g_hmc_calls.clear();
        loop_->responses.clear();
        if (c.type == 5)
            record->hmc_obj[5].cnt = record->hmc_obj[5].max_cnt;
        loop_->Inject(8, c.add ? Add(3, c.type, c.start, c.count) : Del(3, c.type, c.start, c.count));
        loop_->Pump();
        ASSERT_EQ(loop_->responses.size(), 1u) << c.start << "+" << c.count;
        EXPECT_EQ(loop_->responses[0].status, c.status) << c.start << "+" << c.count;
        EXPECT_EQ(g_hmc_calls.size(), c.status ? 0u : 1u) << c.start << "+" << c.count;
        EXPECT_EQ(record->msg_count, 0u);
        if (!c.status && c.add)
            record->hmc_obj[c.type].cnt = record->hmc_obj[c.type].max_cnt;
    }
}

// Requests that get no answer: adds, deletes and statistics of a VF without
// a record; a request while one is in progress. Unknown codes are answered
// with -46 and end the VF's request.
TEST_F(IwarpVchnlTest, UnknownVfsAndCodes)
{
    for (const auto &bytes : {Add(1, 2, 0, 1), Del(1, 2, 0, 1), Stats(1)}) {
        EXPECT_EQ(loop_->Inject(12, bytes), ULVIW_SUCCESS);
        loop_->Pump();
    }
    EXPECT_TRUE(loop_->responses.empty());
    EXPECT_EQ(Record(12), nullptr);

    ulviw_vfdev *record = KnownVf(12);
    loop_->responses.clear();
    loop_->Inject(12, Request(9, 0x77, {0}));
    ASSERT_EQ(loop_->responses.size(), 1u);
    EXPECT_EQ(loop_->responses[0].status, ULVIW_ERR_VCHNL_INVALID_OPCODE);
    EXPECT_EQ(record->msg_count, 0u);
    // A VF without a record gets the same answer.
    loop_->Inject(13, Request(5, 0x78, {0}));
    EXPECT_EQ(loop_->responses.back().status, ULVIW_ERR_VCHNL_INVALID_OPCODE);
    EXPECT_EQ(loop_->responses.back().vf_id, 13u);
}

// The deferred roads: without a connected worker (this system's hooks) an
// add is never answered and keeps the VF busy; connected, the worker's run
// answers. A get-function command that completes with an error drops the
// record (-29); one the hook refuses does too, so the VF can ask again.
TEST_F(IwarpVchnlTest, DeferredCallbacks)
{
    ulviw_vfdev *record = KnownVf(2);
    ulviw_vchnl_set_transport_hooks(nullptr);
    loop_->responses.clear();
    loop_->Inject(2, Add(5, 0, 0, 1));
    EXPECT_TRUE(loop_->responses.empty());
    EXPECT_EQ(record->msg_count, 1u);
    EXPECT_TRUE(g_hmc_calls.empty());
    loop_->Inject(2, Stats(6));
    EXPECT_TRUE(loop_->responses.empty()) << "the VF is still busy";
    // The work itself, run later, answers and frees the VF.
    record->msg_count = 0;
    loop_->Connect();
    loop_->run_deferred = false;
    loop_->Inject(2, Add(5, 0, 0, 1));
    EXPECT_TRUE(loop_->responses.empty());
    ASSERT_TRUE(loop_->RunOneDeferred());
    ASSERT_EQ(loop_->responses.size(), 1u);
    EXPECT_EQ(loop_->responses[0].status, 0);
    EXPECT_EQ(loop_->responses[0].ctx, 5u);
    EXPECT_EQ(record->msg_count, 0u);

    loop_->fail_fcn_command = true;
    loop_->Inject(20, GetFcn(0x31));
    EXPECT_NE(Record(20), nullptr) << "the record waits for the command";
    ASSERT_TRUE(loop_->RunOneDeferred());
    EXPECT_EQ(loop_->responses.back().status, ULVIW_ERR_CQP_COMPL_ERROR);
    EXPECT_EQ(loop_->responses.back().ctx, 0x31u);
    EXPECT_EQ(Record(20), nullptr);

    loop_->fail_fcn_command = false;
    loop_->fcn_command_status = -29;
    loop_->Inject(21, GetFcn(0x32));
    EXPECT_EQ(loop_->responses.back().status, -29);
    EXPECT_EQ(Record(21), nullptr);
    loop_->fcn_command_status = ULVIW_SUCCESS;
    loop_->Inject(21, GetFcn(0x33));
    ASSERT_TRUE(loop_->RunOneDeferred());
    EXPECT_EQ(loop_->responses.back().status, 0);
    ASSERT_NE(Record(21), nullptr);
    EXPECT_EQ(Record(21)->pmf_index, loop_->next_fcn - 1);
}

TEST_F(IwarpVchnlTest, PfReceiveArguments)
{
    std::vector<u8> bytes = GetVer(1);
    EXPECT_EQ(ulviw_vchnl_recv_pf(nullptr, 0, bytes.data(), (u16)bytes.size()), ULVIW_ERR_PARAM);
    EXPECT_EQ(ulviw_vchnl_recv_pf(dev_.get(), 0, nullptr, 17), ULVIW_ERR_PARAM);
    EXPECT_EQ(ulviw_vchnl_recv_pf(dev_.get(), 0, bytes.data(), 0), ULVIW_ERR_PARAM);
    dev_->vchnl_send = nullptr;
    EXPECT_EQ(ulviw_vchnl_recv_pf(dev_.get(), 0, bytes.data(), (u16)bytes.size()), ULVIW_ERR_NOT_READY);
    EXPECT_TRUE(loop_->responses.empty());
}

// The VF's side of odd answers: a response of the wrong length keeps the
// caller's buffer but delivers the status; one naming no waiting request
// (stale or forged context) is ignored; without a sender, or when the send
// fails, the request ends with that status.
TEST_F(IwarpVchnlTest, VfSideOfOddResponses)
{
    ulviw_sc_dev *vf = MakeVf(1);
    loop_->rewrite_response = [](std::vector<u8> &bytes) {
        bytes.push_back(0);
        const s16 status = -7;
        memcpy(&bytes[10], &status, 2);
    };
    u32 version = 0xDEAD;
    EXPECT_EQ(ulviw_vchnl_vf_get_ver(vf, &version), -7);
    EXPECT_EQ(version, 0xDEADu);
    loop_->rewrite_response = nullptr;

    // A response whose context named a request that is over.
    std::vector<u8> stale;
    loop_->rewrite_response = [&](std::vector<u8> &bytes) { stale = bytes; };
    EXPECT_EQ(ulviw_vchnl_vf_get_ver(vf, &version), ULVIW_SUCCESS);
    loop_->rewrite_response = nullptr;
    EXPECT_EQ(ulviw_vchnl_recv_vf(vf, 1, stale.data(), (u16)stale.size()), ULVIW_ERR_PARAM);
    std::vector<u8> forged = stale;
    const u64 address = reinterpret_cast<uintptr_t>(&version);
    memcpy(forged.data(), &address, 8);
    EXPECT_EQ(ulviw_vchnl_recv_vf(vf, 1, forged.data(), (u16)forged.size()), ULVIW_ERR_PARAM);

    loop_->vf_send_status = -27;
    EXPECT_EQ(ulviw_vchnl_vf_add_hmc_objs(vf, 1, 0, 1), -27);
    loop_->vf_send_status = ULVIW_SUCCESS;
    vf->vchnl_send = nullptr;
    EXPECT_EQ(ulviw_vchnl_vf_get_pe_stats(vf, nullptr), ULVIW_ERR_NOT_READY);
}

// A failed send ends a VF request with the send's status and is logged
// under the request's step name (the version and delete requests only with
// the short line); on the PF a failed answer is only logged.
TEST_F(IwarpVchnlTest, FailedSendsAreLogged)
{
    ulviw_sc_dev *vf = MakeVf(1);
    u64 stats[35] = {};
    u32 version = 0;
    u16 fcn = 0;
    const struct {
        const char *step;
        bool long_line;
        std::function<ulviw_status()> call;
    } cases[] = {
        {"vchnl_vf_send_get_ver_req", false, [&] { return ulviw_vchnl_vf_get_ver(vf, &version); }},
        {"vchnl_vf_send_get_hmc_fcn_req", true, [&] { return ulviw_vchnl_vf_get_hmc_fcn(vf, &fcn); }},
        {"vchnl_vf_send_add_hmc_objs_req", true, [&] { return ulviw_vchnl_vf_add_hmc_objs(vf, 1, 0, 1); }},
        {"vchnl_vf_send_del_hmc_objs_req", false, [&] { return ulviw_vchnl_vf_del_hmc_obj(vf, 1, 0, 1); }},
        {"vchnl_vf_send_get_pe_stats_req", true, [&] { return ulviw_vchnl_vf_get_pe_stats(vf, stats); }},
    };
    loop_->vf_send_status = -27;
    for (const auto &c : cases) {
        ulviw_status status = 0;
        const std::string log = CaptureDebug(ZEL_DEBUG_SHARED_CODE, [&] { status = c.call(); });
        EXPECT_EQ(status, -27) << c.step;
        EXPECT_NE(log.find(std::string(c.step) + " Send message failed 0xffffffe5"), std::string::npos) << log;
        EXPECT_EQ(log.find(std::string(c.step) + ": ") != std::string::npos, c.long_line) << log;
    }
    const std::string fcn_log = CaptureDebug(ZEL_DEBUG_SHARED_CODE, [&] { ulviw_vchnl_vf_get_hmc_fcn(vf, &fcn); });
    EXPECT_NE(fcn_log.find("vchnl_vf_send_get_hmc_fcn_req: vchnl_send_get_hmc_fcn_req: virt channel send failed"),
              std::string::npos)
        << fcn_log;
    loop_->vf_send_status = ULVIW_SUCCESS;

    loop_->pf_send_status = -27;
    const std::string log = CaptureDebug(ZEL_DEBUG_SHARED_CODE, [&] {
        EXPECT_EQ(loop_->Inject(1, GetVer(1)), ULVIW_SUCCESS);
        EXPECT_EQ(loop_->Inject(1, Stats(1)), ULVIW_SUCCESS);
        EXPECT_EQ(loop_->Inject(1, Request(7, 1, {0})), ULVIW_SUCCESS);
    });
    EXPECT_NE(log.find("vchnl_pf_send_get_ver_resp: vchnl_pf_send_get_ver_resp: virt channel send failed"),
              std::string::npos) << log;
    EXPECT_NE(log.find("ulviw_vchnl_recv_pf: vchnl_pf_send_get_pe_stats_resp: virt channel send failed"),
              std::string::npos) << log;
    EXPECT_NE(log.find("vchnl_pf_send_error_resp: vchnl_send_unsupported_resp: virt channel send failed"),
              std::string::npos) << log;
    EXPECT_EQ(Record(1)->msg_count, 0u);
}

} // namespace
} // namespace zkt::test
