// Test patterns and error counting on simulated lanes: data selection and the
// retried pattern interrupt, the comparator, error injection and the counter
// in internal loopback, the error timer and its limit, timed counting alone
// and in parallel, and the auxiliary counter.
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

// The tests that use the helper rely on its order: the width and the loopback are set before the
// generator and the comparator, and the error counter is reset last, so that errors from the
// switchover are not counted.
class SdalSerdesPattern : public SdalLaneTest {
protected:
    // A design-2 lane at 40 bits, PRBS31 looped back internally and compared.
    void LoopedPrbs31()
    {
        UseDesign(2);
        ASSERT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, kLane, 40, 40), 0) << Log();
        ASSERT_EQ(kelvra_serdes_set_rx_input_loopback(sdal_, kLane, 1), 0);
        ASSERT_EQ(kelvra_serdes_set_tx_data_sel(sdal_, kLane, KELVRA_PRBS31), 0) << Log();
        ASSERT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_PRBS31), 0) << Log();
        // This call reports success as 1, unlike the setters above, which return 0.
        ASSERT_EQ(kelvra_serdes_error_reset(sdal_, kLane), 1);
        // Marking after the setup makes a later Control() list hold only what the test itself
        // sends.
        Mark();
    }
};

TEST_F(SdalSerdesPattern, SelectionsAndTheirInterrupts)
{
    // Selecting a source takes interrupt 0x08, where the loopback sets the extra bit 0x10. PRBS31
    // and the core source need a second interrupt, 0x02, to set up the generator, and that one
    // must come after 0x08.
    const struct {
        int sel;
        Sent sent;
    } kCases[] = {
        {KELVRA_DATA_SEL_LOOPBACK, {{0x08, 0x210}}},
        {KELVRA_PRBS31, {{0x08, 0x200}, {0x02, 0x125}}},
        {KELVRA_DATA_SEL_CORE, {{0x08, 0x200}, {0x02, 0x1FF}}},
        {KELVRA_DATA_SEL_PMD, {{0x08, 0x200}}},
    };
    UseDesign(2);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.sel);
        Mark();
        EXPECT_EQ(kelvra_serdes_set_tx_data_sel(sdal_, kLane, c.sel), 0) << Log();
        EXPECT_EQ(Control(), c.sent);
        // PMD sends only the 0x200 word that also begins the PRBS31 and core cases, so its traffic
        // holds nothing that would tell it apart on a read back.
        if (c.sel != KELVRA_DATA_SEL_PMD) {
            EXPECT_EQ(kelvra_serdes_get_tx_data_sel(sdal_, kLane), c.sel);
        }
    }
    EXPECT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_PRBS9), 0);
    EXPECT_EQ(kelvra_serdes_get_rx_cmp_data(sdal_, kLane), KELVRA_PRBS9);
    EXPECT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_CMP_DATA_OFF), 0);
    EXPECT_EQ(kelvra_serdes_get_rx_cmp_data(sdal_, kLane), KELVRA_CMP_DATA_OFF);
}

TEST_F(SdalSerdesPattern, PatternInterruptIsRetriedEightTimes)
{
    UseDesign(2);
    // Seven refusals leave exactly one attempt, the eighth, to succeed. With eight refusals,
    // below, the call gives up after the same eight sends and never makes a ninth.
    LaneState().refusals_02 = 7;
    EXPECT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_PRBS31), 0) << Log();
    EXPECT_EQ(ControlOf(0x02).size(), 8u);
    Verbose(0);
    LaneState().refusals_02 = 8;
    Mark();
    EXPECT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_PRBS31), -1);
    EXPECT_EQ(ControlOf(0x02).size(), 8u);
    EXPECT_TRUE(Logged("PRBS reconfigure timed out.")) << Log();
}

TEST_F(SdalSerdesPattern, LoopedPrbsCountsOnlyInjectedErrors)
{
    LoopedPrbs31();
    EXPECT_EQ(kelvra_serdes_get_errors(sdal_, kLane, KELVRA_LSB, 0), 0);
    EXPECT_EQ(kelvra_serdes_tx_inject_error(sdal_, kLane, 5), 0);
    // The last argument asks the read to clear the counter: this read returns the 5 injected
    // errors and the next one starts from 0.
    EXPECT_EQ(kelvra_serdes_get_errors(sdal_, kLane, KELVRA_LSB, 1), 5);
    EXPECT_EQ(kelvra_serdes_get_errors(sdal_, kLane, KELVRA_LSB, 0), 0) << "the read reset the counter";
    EXPECT_EQ(kelvra_serdes_count_errors(sdal_, kLane, 1000000), 0) << Log();
    // A comparator on another pattern sees errors.
    ASSERT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_PRBS7), 0);
    // The generator still sends PRBS31 while the comparator now expects PRBS7. This shows that the
    // zero counts above come from a working comparison and not from a dead counter.
    EXPECT_GT(kelvra_serdes_count_errors(sdal_, kLane, 1000000), 0);
}

TEST_F(SdalSerdesPattern, ErrorTimerWordsAndLimit)
{
    LoopedPrbs31();
    EXPECT_EQ(kelvra_serdes_get_rx_register_clock(sdal_, kLane), 40);
    // The timer counts clocks of 40 bits and rounds up, so 5 bits need one clock. The count goes
    // out in halves, the low 16 bits with code 0x103 and then the high 16 with 0x203.
    EXPECT_EQ(kelvra_serdes_set_error_timer(sdal_, kLane, 5), 0);
    EXPECT_EQ(Control(), (Sent{{0x103, 1}, {0x203, 0}}));
    Mark();
    EXPECT_EQ(kelvra_serdes_set_error_timer(sdal_, kLane, 40ll * 0x12345678), 0);
    EXPECT_EQ(Control(), (Sent{{0x103, 0x5678}, {0x203, 0x1234}}));
    Verbose(0);
    Mark();
    // The largest count is 0x3FFFFFFF clocks, or 1073741823 * 40 = 42949672920 bits. One bit more
    // would round up to another clock, so the call refuses it before sending either half.
    EXPECT_EQ(kelvra_serdes_set_error_timer(sdal_, kLane, 40ll * 0x3FFFFFFF + 1), -1);
    EXPECT_TRUE(Control().empty());
    EXPECT_TRUE(Logged("Requested dwell bits exceeds hardware capability: requested = 42949672921, max = 42949672920"))
        << Log();
    // Here 0 means that counting did not start, whereas the timer call above returns 0 on success.
    EXPECT_EQ(kelvra_serdes_count_errors_start(sdal_, kLane, 0), 0);
    EXPECT_TRUE(Logged("Invalid dwell_bits value (0); positive value required.")) << Log();
}

TEST_F(SdalSerdesPattern, ChunkLimitUsesPam4OnlyWhenEveryLaneIsPam4)
{
    UseDesign(5);
    ASSERT_EQ(kelvra_serdes_set_tx_rx_width_pam(sdal_, 1, 80, 80, 1, 1), 0) << Log();
    ASSERT_EQ(kelvra_serdes_set_tx_rx_width_pam(sdal_, 2, 80, 80, 1, 1), 0) << Log();
    auto list = Lanes({1, 2});
    // PAM4 carries two bits per symbol, which doubles the limit to 85899345840 bits. Rounding down
    // to a multiple of 160 removes 80 and leaves 85899345760.
    const int64_t both = 2ll * 40 * 0x3FFFFFFF;
    EXPECT_EQ(kelvra_serdes_count_chunk_limit(sdal_, list.data()), both - both % 160);
    // One NRZ lane is enough to halve the limit for the whole list, since the lanes share a chunk
    // size. The limit becomes 42949672920 - 120 = 42949672800 bits.
    ASSERT_EQ(kelvra_serdes_set_tx_rx_width_pam(sdal_, 2, 80, 80, 0, 0), 0) << Log();
    const int64_t one = 1ll * 40 * 0x3FFFFFFF;
    EXPECT_EQ(kelvra_serdes_count_chunk_limit(sdal_, list.data()), one - one % 160);
    // A null list is accepted and gives the PAM4 limit: 0x13FFFFFF60 is 85899345760.
    EXPECT_EQ(kelvra_serdes_count_chunk_limit(sdal_, nullptr), 0x13FFFFFF60ll);
}

TEST_F(SdalSerdesPattern, ParallelCountingSumsEachLane)
{
    UseDesign(2);
    for (uint lane : {1u, 2u}) {
        ASSERT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, lane, 40, 40), 0);
        ASSERT_EQ(kelvra_serdes_set_rx_input_loopback(sdal_, lane, 1), 0);
        ASSERT_EQ(kelvra_serdes_set_tx_data_sel(sdal_, lane, KELVRA_PRBS31), 0);
        ASSERT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, lane, KELVRA_PRBS31), 0);
    }
    ASSERT_EQ(kelvra_serdes_set_rx_input_loopback(sdal_, 2, 0), 0); // lane 2 sees nothing
    auto list = Lanes({1, 2});
    // The timeout is noted here because the call must leave the handle's setting as it found it,
    // whatever it uses while waiting.
    const int timeout = sdal_->scpu_int_timeout;
    // More than one chunk: the lanes are waited on and restarted.
    EXPECT_EQ(kelvra_serdes_parallel_count_errors(sdal_, list.data(), 0x1FFFFFFFFll), 1) << Log();
    EXPECT_EQ(list[0].bigint_results, 0u);
    EXPECT_GT(list[1].bigint_results, 0u);
    EXPECT_EQ(sdal_->scpu_int_timeout, timeout);
}

// Lane 2's processor refuses the counting wait (int 0x1D); everything else
// goes to the simulated firmware.
int (*g_firmware)(Sdal_t *, uint, int, int) = nullptr;
// The hook is a plain function pointer and cannot carry state, so the original handler is kept in
// g_firmware. Returning 0 reports the interrupt as not accepted without passing it on to the
// simulated firmware.
int RefuseWaitOnLane2(Sdal_t *sdal, uint addr, int code, int data)
{
    if (code == 0x1D && addr == 2)
        return 0;
    return g_firmware(sdal, addr, code, data);
}

TEST_F(SdalSerdesPattern, FailedWaitStillCollectsTheLanesBeforeIt)
{
    UseDesign(2);
    for (uint lane : {1u, 2u}) {
        ASSERT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, lane, 40, 40), 0);
        ASSERT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, lane, KELVRA_PRBS31), 0); // nothing looped back: errors
    }
    auto list = Lanes({1, 2});
    Mark();
    // The original has to be saved before the hook is replaced, because the replacement forwards
    // all other interrupts through it.
    g_firmware = sdal_->serdes_int_fn;
    sdal_->serdes_int_fn = RefuseWaitOnLane2;
    // Lane 1 was restarted with the next chunk before lane 2's wait failed:
    // that chunk is still collected (and its timer stopped) before the call
    // gives up, so lane 1 is waited on twice.
    EXPECT_EQ(kelvra_serdes_parallel_count_errors(sdal_, list.data(), 0x1FFFFFFFFll), 0);
    sdal_->serdes_int_fn = g_firmware;
    // The refused wait on lane 2 never reaches the firmware, so both recorded waits belong to lane
    // 1.
    EXPECT_EQ(ControlOf(0x1D).size(), 2u);

}

TEST_F(SdalSerdesPattern, AuxiliaryCounterDropsTheLowHalfWhenTheHighHalfMoves)
{
    UseDesign(2);
    EXPECT_EQ(kelvra_serdes_aux_counter_start(sdal_, kLane), 1);
    LaneState().aux_count = 0x2FFF0;
    // The count steps once within each call. The first call reads a high half of 2, the count
    // moves to 0x30010, and the second high read gives 3. Joining 2 with the new low half would
    // give 0x20010, a value the counter never had, so the low half is dropped. The next call steps
    // by 1, sees 3 both times and returns 0x30011.
    LaneState().aux_step = 0x20; // the low half wraps between the two high reads
    EXPECT_EQ(kelvra_serdes_aux_counter_read(sdal_, kLane), 0x20000);
    LaneState().aux_step = 1;
    EXPECT_EQ(kelvra_serdes_aux_counter_read(sdal_, kLane), 0x30011);
    EXPECT_EQ(kelvra_serdes_aux_counter_disable(sdal_, kLane), 1);
}

TEST_F(SdalSerdesPattern, ReceiveErrorInjectionAndCapture)
{
    UseDesign(2);
    Scpu().SetLsb(kLane, 0, 43, 0x8003);
    chip_.ClearAccesses();
    EXPECT_EQ(kelvra_serdes_rx_inject_error(sdal_, kLane, 2), 0) << Log();
    std::vector<std::uint32_t> writes;
    for (std::uint32_t served : Scpu().Interrupts(kLane)) {
        // Code 0x8000 | n writes LSB register n, while 0x4000 | n reads it, so only the writes to
        // register 43 are collected.
        if ((served >> 16) == (0x8000 | 43))
            writes.push_back(served & 0xFFFF);
    }
    // Each requested error is one rise of bit 1, from 0x8271 to 0x8273, so two errors give two
    // pairs. The last write brings back the starting value 0x8003 with bit 1 cleared, which is
    // 0x8001.
    EXPECT_EQ(writes, (std::vector<std::uint32_t>{0x8271, 0x8273, 0x8271, 0x8273, 0x8001}));

    for (std::uint32_t i = 0; i < 8; i++)
        Scpu().SetFirmwareReg(kLane, 4 + i, (std::uint16_t)(0x400 | (i + 1)));
    ASSERT_EQ(kelvra_serdes_set_rx_cmp_data(sdal_, kLane, KELVRA_PRBS15), 0);
    int64_t words[4] = {};
    EXPECT_EQ(kelvra_serdes_get_rx_data(sdal_, kLane, words), 0) << Log();
    // Each result joins two 10-bit registers, the lower one first. The 0x400 planted in every
    // register lies above those ten bits and must be masked off, so the first pair, 0x401 and
    // 0x402, gives 1 | 2 << 10 = 2049.
    EXPECT_EQ(words[0], 1 | 2 << 10);
    EXPECT_EQ(words[3], 7 | 8 << 10);
    EXPECT_EQ(kelvra_serdes_get_rx_cmp_data(sdal_, kLane), KELVRA_PRBS15) << "the comparator is restored";

    Set("lsb-rev", "2");
    Set("process", "190");
    Set("ip-types", "1");
    Set("revision", "0");
    // The new attributes describe another chip, so it has to be discovered again before the call
    // can see the older LSB revision.
    Discover();
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_rx_inject_error(sdal_, kLane, 1), -1);
    EXPECT_TRUE(Logged("LSB revisions 01 & 02 don't support RX ERROR injection.")) << Log();
}

TEST_F(SdalSerdesPattern, UserDataAndComparatorMode)
{
    UseDesign(5);
    const int64_t pattern[4] = {0x12345, 0xABCDE, 0, 0xFFFFF};
    EXPECT_EQ(kelvra_serdes_set_tx_user_data(sdal_, kLane, pattern), 0) << Log();
    EXPECT_EQ(Control(), (Sent{{0x08, 0x200}, {0x02, 0x127}}));
    std::vector<std::uint32_t> words;
    for (std::uint32_t served : Scpu().Interrupts(kLane)) {
        if ((served >> 16) == 0x19)
            words.push_back(served & 0xFFFF);
    }
    // Each 20-bit value is sent as two 10-bit words, low half first: 0x12345 splits into 0x345 and
    // 0x12345 >> 10 = 0x48. The words are taken from the served interrupts because the Control()
    // list above does not show code 0x19.
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0x345, 0x48, 0x0DE, 0x2AF, 0, 0, 0x3FF, 0x3FF}));
    Mark();
    EXPECT_EQ(kelvra_serdes_set_rx_cmp_mode(sdal_, kLane, KELVRA_CMP_MODE_XOR), 0);
    EXPECT_EQ(Control(), (Sent{{0x03, 0x153}}));
    EXPECT_EQ(Scpu().Lsb(kLane, 0, 109) & 0x800, 0x800);
}

} // namespace
} // namespace zkt::test
