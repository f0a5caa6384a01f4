// The iWARP control queue pair against the engine peer: encoded sizes, the
// host-context handshake, the ring's capacity and valid bit, register and
// CCQ waits, deferred commands, SD updates and the CCQ's checks of what the
// engine hands back.
#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_cqp_cmd.h"

namespace zkt::test {
namespace {

// The code is the base-2 logarithm, rounded down, less 1 for a control queue and less 2 for the
// others. So 2048 gives 11 - 1 = 10, 16384 gives 14 - 2 = 12, and 7 rounds down to the code of 4.
TEST(IwarpSizes, EncodedQueueSizes)
{
    const struct {
        u32 count;
        bool cqp;
        u8 expected;
    } cases[] = {{4, true, 1}, {7, true, 1}, {8, true, 2}, {2048, true, 10}, {4, false, 0},
                 {8, false, 1}, {16, false, 2}, {1024, false, 8}, {16384, false, 12}};
    for (const auto &c : cases)
        EXPECT_EQ(ulviw_get_encoded_wqe_size(c.count, c.cqp), c.expected) << c.count << " cqp " << c.cqp;
}

TEST_F(IwarpTest, CqpInitTakesPowersOfTwoFromFourTo2048)
{
    ASSERT_EQ(InitDevice(), ULVIW_SUCCESS);
    ulviw_cqp_init_info info = CqpInfo(4); // init only records the size
    // Both ends of the range are accepted. The refused sizes are split between those outside it
    // (2, 3 and 4096) and 12, which lies inside but is no power of two.
    const struct {
        u32 size;
        ulviw_status status;
        u8 encoded;
    } cases[] = {{4, ULVIW_SUCCESS, 1}, {2048, ULVIW_SUCCESS, 10}, {3, ULVIW_ERR_INVALID_SIZE, 0},
                 {2, ULVIW_ERR_INVALID_SIZE, 0}, {4096, ULVIW_ERR_INVALID_SIZE, 0}, {12, ULVIW_ERR_INVALID_SIZE, 0}};
    for (const auto &c : cases) {
        ulviw_sc_cqp cqp = {};
        // An accepted row leaves the device pointing at a cqp that ends with its pass of the loop.
        // Clearing the pointer drops that address and lets the next row show whether init stored
        // anything.
        dev_->cqp = nullptr;
        info.sq_size = c.size;
        EXPECT_EQ(ulviw_sc_cqp_init(&cqp, &info), c.status) << c.size;
        if (c.status == ULVIW_SUCCESS) {
            EXPECT_EQ(cqp.hw_sq_size, c.encoded);
            // Polarity starts at 0 and flips when slot 0 is taken, so the first pass over the ring
            // writes valid bits of 1.
            EXPECT_EQ(cqp.polarity, 0);
            EXPECT_EQ(dev_->cqp, &cqp);
        } else {
            EXPECT_EQ(dev_->cqp, nullptr) << "a refused size is not stored";
        }
    }
}

TEST_F(IwarpTest, DeviceInitNeedsTheEngineDoorbells)
{
    EXPECT_EQ(InitDevice(), ULVIW_SUCCESS);
    EXPECT_EQ(dev_->db_addr, iwhw_.hw_addr + 0x3F0000);
    EXPECT_EQ(dev_->dev_uk.signature, ULVIW_SIG_DEV);
    EXPECT_EQ(dev_->cqp_ops, &iw_cqp_ops);
    EXPECT_EQ(dev_->ccq_ops, &iw_ccq_ops);
    EXPECT_EQ(dev_->iw_vf_cqp_ops, &iw_vf_cqp_ops);

    // The same init, now on an engine built with the iWARP part switched off.
    BuildEngine("iwarp-engine no");
    EXPECT_EQ(InitDevice(), ULVIW_ERR_PE_DOORBELL_NOT_ENABLED);
}

TEST_F(IwarpTest, CqpCreateHandsTheEngineItsContext)
{
    ASSERT_NO_FATAL_FAILURE(StartCqp(4));
    EXPECT_EQ(Word(cqp_ctx_.va, 0), 1ull << 8) << "encoded size 1, structure version 0";
    EXPECT_EQ(Word(cqp_ctx_.va, 8), cqp_sq_.pa);
    // Kept in a local because it is looked up again after the destroy.
    const u64 context = Word(cqp_ctx_.va, 24);
    EXPECT_EQ(ulviw_record_lookup(context, ULVIW_SIG_CQP), cqp_.get());
    EXPECT_NE(context, (u64)(uintptr_t)cqp_.get()) << "the engine gets a handle, not the record's address";
    EXPECT_TRUE(engine().cqp_live());
    // Until a CCQ exists, SD updates have to wait on the tail register. Creating the CCQ replaces
    // this function with one that completes through it.
    EXPECT_EQ(cqp_->process_cqp_sds, &ulviw_update_sds_noccq);
    EXPECT_NE(cqp_->sdbuf.va, nullptr);

    EXPECT_EQ(ulviw_sc_cqp_destroy(cqp_.get()), ULVIW_SUCCESS);
    EXPECT_FALSE(engine().cqp_live());
    EXPECT_EQ(cqp_->sdbuf.va, nullptr);
    // Destroy retires the handle, so a late word from the engine that still carries it finds no
    // record.
    EXPECT_EQ(ulviw_record_lookup(context, ULVIW_SIG_CQP), nullptr);
}

TEST_F(IwarpTest, CqpCreateTimesOutWithTheEngineErrorCodes)
{
    engine().refuse_context = true;
    // The register holds both codes, the major one in the upper 16 bits and the minor one in the
    // lower: 0x0012 and 0x0034.
    model().registers().Poke(zkt::sim::BrenmoorIwarp::kCqpErrorCodes, 0x00120034);
    ASSERT_EQ(InitDevice(), ULVIW_SUCCESS);
    ulviw_cqp_init_info info = CqpInfo(4);
    ASSERT_EQ(ulviw_sc_cqp_init(cqp_.get(), &info), ULVIW_SUCCESS);
    u64 before = 0, after = 0;
    clock().Now(&before);
    u16 major = 0, minor = 0;
    EXPECT_EQ(ulviw_sc_cqp_create(cqp_.get(), false, &major, &minor), ULVIW_ERR_TIMEOUT);
    clock().Now(&after);
    EXPECT_EQ(major, 0x12);
    EXPECT_EQ(minor, 0x34);
    EXPECT_EQ(cqp_->sdbuf.va, nullptr) << "the SD buffer is given back";
    // 100,001 waits of 10,000 ns make 1,000,010,000 ns, just over the bound.
    EXPECT_GE(after - before, 1000000000ull) << "100,001 polls of 10 microseconds";
}

// Follows a ring from full to drained. A direct post is refused while it is full, a deferred one
// is kept in a list, and ulviw_process_bh runs the list once slots are free again.
TEST_F(IwarpTest, RingOfFourHoldsThreeCommands)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    // Held commands complete nothing, so the tail cannot move. The CCQ create has already used and
    // freed slot 0, so the three updates take slots 1, 2 and 3 and the head wraps round to 0.
    engine().hold_commands = true;
    ulviw_update_sds_info sds = {};
    sds.cnt = 1;
    sds.entry[0] = {0x80008000ull, 0x1001};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 0x100 + i), ULVIW_SUCCESS) << i;
    const ulviw_ring before = cqp_->sq_ring;
    // The fourth slot stays open: filling it would make head equal tail, which is how an empty
    // ring looks.
    EXPECT_TRUE(ulviw_ring_full(cqp_.get()));
    EXPECT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 0x200), ULVIW_ERR_RING_FULL);
    EXPECT_EQ(cqp_->sq_ring.head, before.head) << "a full ring takes nothing";

    // The same command deferred waits in the list, not counted yet.
    ulviw_cqp_request request = {};
    request.cqp_cmd = ULVIW_OP_UPDATE_PE_SDS;
    request.in.update_pe_sds.dev = dev_.get();
    request.in.update_pe_sds.info = sds;
    request.in.update_pe_sds.scratch = 0x300;
    // Success here means queued, not run. The count for this command rises only when it is issued,
    // as the next two checks show.
    EXPECT_EQ(ulviw_process_cqp_cmd(dev_.get(), &request), ULVIW_SUCCESS);
    EXPECT_FALSE(ulviw_list_is_empty(&dev_->cqp_cmd_head));
    EXPECT_EQ(dev_->cqp_cmd_stats[ULVIW_OP_UPDATE_PE_SDS], 0u);
    EXPECT_EQ(ulviw_process_bh(dev_.get()), ULVIW_SUCCESS) << "still full: nothing runs";
    EXPECT_FALSE(ulviw_list_is_empty(&dev_->cqp_cmd_head));

    engine().hold_commands = false;
    // Lifting the hold does not by itself make the engine look at the ring again; ringing the
    // doorbell does.
    ASSERT_EQ(ulviw_sc_cqp_post_sq(cqp_.get()), ULVIW_SUCCESS);
    for (int i = 0; i < 3; i++) {
        ulviw_ccq_cqe_info info = {};
        // Each wait consumes one completion and frees its slot. They arrive in the order of
        // posting, which the scratch values 0x100 to 0x102 show.
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, &info), ULVIW_SUCCESS);
        EXPECT_EQ(info.scratch, 0x100u + i);
    }
    EXPECT_EQ(ulviw_process_bh(dev_.get()), ULVIW_SUCCESS);
    EXPECT_TRUE(ulviw_list_is_empty(&dev_->cqp_cmd_head));
    EXPECT_EQ(dev_->cqp_cmd_stats[ULVIW_OP_UPDATE_PE_SDS], 1u);
    ulviw_ccq_cqe_info info = {};
    ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, &info), ULVIW_SUCCESS);
    EXPECT_EQ(info.scratch, 0x300u);
}

// Seven WQEs go through a ring of four, the CCQ create and six updates. Slots 0 to 3 carry a valid
// bit of 1 on the first pass, slots 0 to 2 one of 0 on the second.
TEST_F(IwarpTest, ValidBitFlipsEachPassOverTheRing)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    std::vector<int> valid = {(int)(Word(cqp_sq_.va, 24) >> 63)}; // the CCQ create in WQE 0
    ulviw_update_sds_info sds = {};
    for (int i = 0; i < 6; i++) {
        // The head is read before the post, because it names the slot the post is about to fill.
        const u32 index = cqp_->sq_ring.head;
        ASSERT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, i), ULVIW_SUCCESS);
        // WQEs are 64 bytes long, with the valid bit at the top of the header word at byte 24. For
        // index 2 that is byte 152.
        valid.push_back((int)(Word(cqp_sq_.va, index * 64 + 24) >> 63));
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, nullptr), ULVIW_SUCCESS);
    }
    EXPECT_EQ(valid, (std::vector<int>{1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(engine().commands, 7u) << "the engine took every WQE by its polarity";
    // The CCQ's expected bit starts at 1 and flips after the fourth completion. The other three do
    // not fill a second pass, so it stays at 0.
    EXPECT_EQ(ccq_->cq_uk.polarity, 0) << "seven completions on a CCQ of four";
}

TEST_F(IwarpTest, RegisterPollingCountsAndErrors)
{
    ASSERT_NO_FATAL_FAILURE(StartCqp(4));
    u64 before = 0, after = 0;
    clock().Now(&before);
    EXPECT_EQ(ulviw_cqp_poll_registers(cqp_.get(), 0, 0), ULVIW_ERR_TIMEOUT);
    clock().Now(&after);
    EXPECT_LT(after - before, 500u) << "count 0 reads no register (500 ns each) and waits not at all";

    ulviw_update_sds_info sds = {};
    sds.cnt = 2;
    EXPECT_EQ(ulviw_update_sds_noccq(dev_.get(), &sds), ULVIW_SUCCESS);
    // One command has completed. No CCQ was created here, so slot 0 was its own and the tail
    // stands at 1.
    EXPECT_EQ(cqp_->sq_ring.tail, 1u);
    engine().command_failures.push_back({7, 9});
    EXPECT_EQ(ulviw_update_sds_noccq(dev_.get(), &sds), ULVIW_ERR_CQP_COMPL_ERROR);
    // Only one failure was queued, so this third command is not failed itself; it reads the error
    // that the second one left in the register.
    EXPECT_EQ(ulviw_update_sds_noccq(dev_.get(), &sds), ULVIW_ERR_CQP_COMPL_ERROR)
        << "the tail register keeps its error bit";
}

// The code indexes a table, so it must be checked before use. Values at both ends and the largest
// a u8 can hold are refused, and the counters stay at zero.
TEST_F(IwarpTest, DeferredCodesOutsideTheTableAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    for (u8 code : {0, 31, 255}) {
        ulviw_cqp_request request = {};
        request.cqp_cmd = code;
        EXPECT_EQ(ulviw_exec_cqp_cmd(dev_.get(), &request), ULVIW_NOT_SUPPORTED) << (int)code;
    }
    u64 counted = 0;
    for (u64 count : dev_->cqp_cmd_stats)
        counted += count;
    EXPECT_EQ(counted, 0u);

    // An SD update runs posted whatever the request's flag says.
    const u64 commands = engine().commands;
    ulviw_cqp_request request = {};
    request.cqp_cmd = ULVIW_OP_UPDATE_PE_SDS;
    // A cleared flag would normally hold back the doorbell. The count rising by one shows that the
    // engine saw the command all the same.
    request.post_sq = 0;
    request.in.update_pe_sds.dev = dev_.get();
    EXPECT_EQ(ulviw_process_cqp_cmd(dev_.get(), &request), ULVIW_SUCCESS);
    EXPECT_EQ(engine().commands, commands + 1);
}

TEST_F(IwarpTest, SdUpdatesCarryThreeEntriesInTheWqeAndEightInTheBuffer)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    // The three counts cover a WQE partly used, one exactly full, and one that needs the whole
    // buffer as well.
    for (u32 count : {1u, 3u, 11u}) {
        engine().segment_descriptors.clear();
        // 128 bytes are the whole buffer, eight entries of 16 bytes. Clearing it each time lets a
        // row with up to three entries prove that it wrote nothing there.
        ulviw_zero_queue_memory(cqp_->sdbuf.va, 128);
        ulviw_update_sds_info sds = {};
        sds.cnt = count;
        // 0x45 & 0x3F is 0x05, the value expected in the WQE below.
        sds.hmc_fn_id = 0x45; // six bits travel
        for (u32 i = 0; i < count; i++)
            sds.entry[i] = {0xFFFFFFFF00000000ull | (0x80008000u + i), 0x200000ull * (i + 1) | 1};
        const u32 index = cqp_->sq_ring.head;
        ASSERT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 0), ULVIW_SUCCESS);
        const u8 *wqe = static_cast<u8 *>(cqp_sq_.va) + index * 64;
        const u64 header = Word(wqe, 24);
        EXPECT_EQ((header >> 32) & 0x3F, 0x1Fu);
        // The low four bits count only the entries that lie in the buffer: 11 - 3 = 8.
        EXPECT_EQ(header & 0xF, count > 3 ? count - 3 : 0) << count;
        EXPECT_EQ(Word(wqe, 0), 0x80008000ull) << "entry 0 without the valid bit, command cut to 32 bits";
        if (count > 3) {
            // The function id shares this word with the buffer's address and sits in its low bits,
            // so the buffer has to be aligned for the two not to mix.
            EXPECT_EQ(Word(wqe, 16), cqp_->sdbuf.pa | 0x05);
            // Entries 3 to 10 go into the buffer, so its last slot, the eighth, holds entry 10.
            EXPECT_EQ(Word(cqp_->sdbuf.va, 7 * 16), 0x80008000ull + 10);
        } else {
            EXPECT_EQ(Word(wqe, 16), 0x05u);
            EXPECT_EQ(Word(cqp_->sdbuf.va, 0), 0u) << "the buffer is untouched";
        }
        if (count >= 3) {
            // Entry 2 carries a valid bit of its own in bit 63, unlike entry 0.
            EXPECT_EQ(Word(wqe, 48), (1ull << 63) | 0x80008002ull);
        }
        ASSERT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, nullptr), ULVIW_SUCCESS);
        EXPECT_EQ(engine().segment_descriptors.size(), count);
    }
    // Twelve entries would run past the buffer: refused before a WQE is taken.
    ulviw_update_sds_info sds = {};
    sds.cnt = 12;
    const u32 head = cqp_->sq_ring.head;
    EXPECT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 0), ULVIW_ERR_INVALID_SIZE);
    EXPECT_EQ(cqp_->sq_ring.head, head);
}

TEST_F(IwarpTest, CcqCreateCompletesThroughTheCcq)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    // The first completion on the CCQ is that of its own creation, so a fresh one already has its
    // head at 1.
    EXPECT_EQ(ccq_->cq_uk.cq_ring.head, 1u);
    EXPECT_EQ(Word(ccq_shadow_.va, 0), 1u) << "the head mirrored into the shadow area";
    EXPECT_EQ(cqp_->sq_ring.tail, cqp_->sq_ring.head);
    EXPECT_EQ(cqp_->process_cqp_sds, &ulviw_cqp_sds_cmd);
    // The create was the first command, so it lies in slot 0, and its WQE can still be read there
    // after it has completed.
    const u64 header = Word(cqp_sq_.va, 24);
    EXPECT_EQ((header >> 32) & 0x3F, 0x03u);
    EXPECT_EQ((header >> 44) & 3, 1u) << "PBL chunk size";
    EXPECT_TRUE((header >> 46) & 1) << "overflow check";
    EXPECT_TRUE((header >> 61) & 1) << "64-byte entries";
    // The engine gets a handle for the CCQ as it does for the CQP, and returns it in place of an
    // address.
    EXPECT_EQ(ulviw_record_lookup(Word(cqp_sq_.va, 8), ULVIW_SIG_CQ), ccq_.get());

    EXPECT_EQ(ulviw_sc_ccq_destroy(ccq_.get(), 0, true), ULVIW_SUCCESS);
    EXPECT_EQ(engine().cqs.count(0), 0u);
}

TEST_F(IwarpTest, CommandErrorsReachTheWaiter)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    engine().command_failures.push_back({0x12, 0x34});
    ulviw_update_sds_info sds = {};
    ASSERT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 0x77), ULVIW_SUCCESS);
    ulviw_ccq_cqe_info info = {};
    // The status tells that the command failed; the info record is filled in all the same, and the
    // codes and the scratch value in it tell which one and why.
    EXPECT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, &info),
              ULVIW_ERR_CQP_COMPL_ERROR);
    EXPECT_TRUE(info.error);
    EXPECT_EQ(info.maj_err_code, 0x12);
    EXPECT_EQ(info.min_err_code, 0x34);
    EXPECT_EQ(info.op_code, ULVIW_CQP_OP_UPDATE_PE_SDS);
    EXPECT_EQ(info.scratch, 0x77u);
    EXPECT_EQ(info.cqp, cqp_.get());
}

// The engine's word 1 is looked up as a handle: an address, a handle of a
// record that went away, or an index beyond the CQP ring is not a completion.
TEST_F(IwarpTest, CcqEntriesNamingNoLiveCqpAreNotConsumed)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    const u64 handle = ulviw_record_lookup(Word(cqp_ctx_.va, 24), ULVIW_SIG_CQP) ? Word(cqp_ctx_.va, 24) : 0;
    ASSERT_NE(handle, 0u);
    // A record that is given a handle and then forgotten, so the handle is well formed but stale.
    ulviw_sc_cqp gone = {};
    gone.signature = ULVIW_SIG_CQP;
    const u64 gone_handle = ulviw_record_handle(&gone);
    ulviw_record_forget(&gone);
    // Only one thing is wrong in each row. The first two pair an index inside the ring with a bad
    // handle, the last two the live handle with a bad index; 4 is the first one past a ring of
    // four.
    const struct {
        u64 word1;
        u32 index;
    } cases[] = {{(u64)(uintptr_t)cqp_.get(), 1}, {gone_handle, 1}, {handle, 0x3FFF}, {handle, 4}};
    const u32 head = ccq_->cq_uk.cq_ring.head;
    u8 *entry = static_cast<u8 *>(ccq_ring_.va) + head * 64;
    for (const auto &c : cases) {
        set_64bit_val(reinterpret_cast<u64 *>(entry), 8, c.word1);
        // Bit 63 marks the entry as valid for the CCQ's first pass, and the WQE index starts at
        // bit 32.
        set_64bit_val(reinterpret_cast<u64 *>(entry), 24, 1ull << 63 | (u64)c.index << 32);
        ulviw_ccq_cqe_info info = {};
        EXPECT_EQ(ulviw_sc_ccq_get_cqe_info(ccq_.get(), &info), ULVIW_ERR_BAD_PTR) << std::hex << c.word1;
        // The head must not move, and every row relies on it by writing its entry into the same
        // slot.
        EXPECT_EQ(ccq_->cq_uk.cq_ring.head, head);
    }
    // With the valid bit gone the slot looks unwritten, and the same call reports an empty queue
    // in place of a bad entry.
    set_64bit_val(reinterpret_cast<u64 *>(entry), 24, 0);
    ulviw_ccq_cqe_info info = {};
    EXPECT_EQ(ulviw_sc_ccq_get_cqe_info(ccq_.get(), &info), ULVIW_ERR_QUEUE_EMPTY);
}

TEST_F(IwarpTest, CcqArmKeepsTheIndexAndAdvancesTheSequence)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    set_64bit_val(static_cast<u64 *>(ccq_shadow_.va), 32, 0x0003A123);
    EXPECT_EQ(ulviw_sc_ccq_arm(ccq_.get()), ULVIW_SUCCESS);
    // The low 14 bits, 0x2123, are kept. The two bits above them are the sequence and go from 2 to
    // 3, which turns 0xA123 into 0xE123. Bits 16 and 17 are cleared.
    EXPECT_EQ(Word(ccq_shadow_.va, 32), 0x0000E123u);
    EXPECT_TRUE(engine().cqs[0].armed);
}

TEST_F(IwarpTest, CcqInitLimits)
{
    ASSERT_NO_FATAL_FAILURE(StartCqp(4));
    // The limits are tested on both sides: 0xFFFFF entries pass and one more does not, CEQ 256
    // passes and 257 does not. The last row asks for a virtual map and gives no PBLE index.
    const struct {
        u32 entries;
        u32 ceq_id;
        u8 virtual_map;
        ulviw_status status;
    } cases[] = {{0, 0, 0, ULVIW_ERR_INVALID_SIZE},      {0x100000, 0, 0, ULVIW_ERR_INVALID_SIZE},
                 {0xFFFFF, 0, 0, ULVIW_SUCCESS},          {4, 256, 0, ULVIW_SUCCESS},
                 {4, 257, 0, ULVIW_ERR_INVALID_CEQ_ID},   {4, 0, 1, ULVIW_ERR_INVALID_PBLE_INDEX}};
    for (const auto &c : cases) {
        ulviw_sc_cq cq = {};
        // An accepted row stores the address of a cq that lives for one pass only, so it is
        // dropped before the next init.
        dev_->ccq = nullptr;
        ulviw_ccq_init_info info = {};
        info.dev = dev_.get();
        info.num_elem = c.entries;
        info.ceq_id = c.ceq_id;
        info.virtual_map = c.virtual_map;
        EXPECT_EQ(ulviw_sc_ccq_init(&cq, &info), c.status) << c.entries << " " << c.ceq_id;
        EXPECT_EQ(dev_->ccq, c.status == ULVIW_SUCCESS ? &cq : nullptr);
        if (c.status == ULVIW_SUCCESS) {
            EXPECT_EQ(cq.cq_type, 4);
            EXPECT_EQ(cq.cq_uk.polarity, 1);
        }
    }
    dev_->ccq = nullptr;
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(IwarpTest, FlowControlSequenceRewritesItsRegisters)
{
    ASSERT_EQ(InitDevice(), ULVIW_SUCCESS);
    // The old values have bits set outside the fields the call writes, which shows that those bits
    // survive: 0x12345678 becomes 0x12300800, with the upper 12 bits kept and the lower 20
    // replaced.
    const struct {
        u32 reg, before, after;
    } cases[] = {{0x1E4640, 0x10, 0x18},           {0x1E2400, 0xFFFFFFFF, 0xFFFFF00B}, {0x1E4580, 0x10000, 0x1FFFF},
                 {0x1E4600, 0xABCD1234, 0xABCD7FFF}, {0xAC580, 0xFFFFFFFF, 0xFFF00800},  {0xAC480, 0, 0x800},
                 {0xAC830, 0x12345678, 0x12300800},  {0xAC6A0, 0xFFFFFFFF, 0xFFF00200},  {0xAC5A0, 1, 0x200},
                 {0xAC834, 0xA0000000, 0xA0000200},  {0x1C0980, 0x100, 0x1FF}};
    // All registers are loaded first because one call rewrites the whole set.
    for (const auto &c : cases)
        model().registers().Poke(c.reg, c.before);
    ulviw_set_fc(dev_.get());
    for (const auto &c : cases)
        EXPECT_EQ(model().registers().Peek(c.reg), c.after) << std::hex << c.reg;
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// Both waits are bounded: one for a completion that never comes, one for a destroy that the engine
// does not acknowledge.
TEST_F(IwarpTest, WaitsRunOutOnAnEngineThatDoesNotAnswer)
{
    ASSERT_NO_FATAL_FAILURE(StartCcq(4));
    engine().hold_commands = true;
    ulviw_update_sds_info sds = {};
    ASSERT_EQ(ulviw_update_pe_sds(dev_.get(), &sds, 0), ULVIW_SUCCESS);
    const u32 tail = cqp_->sq_ring.tail;
    EXPECT_EQ(ulviw_sc_poll_for_cqp_op_done(cqp_.get(), ULVIW_CQP_OP_UPDATE_PE_SDS, nullptr), ULVIW_ERR_TIMEOUT);
    // The engine may still work on that WQE, so its slot must not be handed out again after a
    // timeout.
    EXPECT_EQ(cqp_->sq_ring.tail, tail) << "the WQE's slot is not reclaimed";

    engine().refuse_context = true;
    EXPECT_EQ(ulviw_sc_cqp_destroy(cqp_.get()), ULVIW_ERR_TIMEOUT);
    EXPECT_EQ(cqp_->sdbuf.va, nullptr) << "the SD buffer is given back either way";
}

} // namespace
} // namespace zkt::test
