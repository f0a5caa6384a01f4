// SerDes initialisation on simulated lanes: the default record and its rate
// interrupts, the loopback check and its warning, init_mode 4, the P1 address
// rules, default widths written back, the transmit-only and receive-only
// forms, and parallel initialisation with its refusals.
#include <algorithm>

#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

// Runs lane initialisation in its full, quick, transmit-only, receive-only and parallel forms on
// simulated lanes and checks the interrupts, the returned count, init_status and the log. SetUp
// builds a default record and TearDown frees it; tests change fields in it and pass it to the
// library. Initialisation writes the status and the default widths back into the record, so what
// one call leaves is input to the next, and tests that need fresh defaults build a record of their
// own.
class SdalSerdesInit : public SdalLaneTest {
protected:
    void SetUp() override { config_ = kelvra_serdes_init_config_construct(sdal_); }
    void TearDown() override { kelvra_serdes_init_config_destruct(sdal_, config_); }
    // Looks for an interrupt code in the lane's whole history, whatever its data. An entry has the
    // code in the upper 16 bits and the data in the lower, so 0x00020235 is code 0x02 with data
    // 0x235.
    bool Served(std::uint32_t lane, std::uint32_t code)
    {
        for (std::uint32_t s : Scpu().Interrupts(lane)) {
            if ((s >> 16) == code)
                return true;
        }
        return false;
    }

    Kelvra_serdes_init_config_t *config_ = nullptr;
};

TEST_F(SdalSerdesInit, RecordHas31FieldsAndTheDefaults)
{
    // 31 fields of four bytes make 124 with no padding, so a field added or widened stops the
    // build here.
    static_assert(sizeof(Kelvra_serdes_init_config_t) == 31 * 4);
    EXPECT_EQ(config_->sbus_reset, 1u);
    EXPECT_EQ(config_->tx_divider, 10u);
    EXPECT_EQ(config_->tx_datapath.mask, 0xFu);
    EXPECT_EQ(config_->tx_datapath.gray, 1u);
    EXPECT_EQ(config_->rx_datapath.swizzle, 1u);
    EXPECT_EQ(config_->rate_sel, 1u);
    EXPECT_EQ(config_->signal_ok_threshold, -2);
    EXPECT_EQ(config_->init_mode, 0u);
}

TEST_F(SdalSerdesInit, DefaultRecordOnDesign2ProvesTheLaneClean)
{
    UseDesign(2);
    EXPECT_EQ(kelvra_serdes_init(sdal_, kLane, config_), 0) << Log();
    EXPECT_EQ(config_->init_status, 0);
    // The low byte 0x0A is the divider 10. Bit 15 is set when the receiver shares it, and then no
    // 0x06 follows; DividersAndModes shows 0x100A plus a 0x06 when the two differ.
    EXPECT_EQ(ControlOf(0x05), (Sent{{0x05, 0x900A}}));
    EXPECT_TRUE(ControlOf(0x06).empty());
    EXPECT_EQ(ControlOf(0x02), (Sent{{0x02, 0x125}, {0x02, 0x235}}));
    EXPECT_EQ(ControlOf(0x03), (Sent{{0x03, 0x203}}));
    EXPECT_EQ(config_->tx_width, 40u);
    EXPECT_EQ(config_->rx_width, 40u);
    int tx = 0, rx = 0;
    EXPECT_EQ(kelvra_serdes_get_tx_rx_ready(sdal_, kLane, &tx, &rx), 0);
    EXPECT_EQ(tx + rx, 2);
    // The default mode leaves the loopback on after its check, while modes 1 and 3 in the tests
    // below end with it off.
    EXPECT_EQ(kelvra_serdes_get_rx_input_loopback(sdal_, kLane), 1);
}

TEST_F(SdalSerdesInit, DefaultInitialisationOnEachDesign)
{
    // Design 2 has its own test above, and design 3 has address rules, tested in P1AddressRules.
    for (uint sdrev : {1u, 4u, 5u, 6u, 7u, 9u, 10u}) {
        SCOPED_TRACE(sdrev);
        UseDesign(sdrev);
        // A new record for each design, because the widths written back differ: 40 on design 2, 80
        // on design 5. A reused record would ask for the previous design's width.
        Kelvra_serdes_init_config_t *config = kelvra_serdes_init_config_construct(sdal_);
        EXPECT_EQ(kelvra_serdes_init(sdal_, kLane, config), 0) << Log();
        EXPECT_EQ(config->init_status, 0);
        EXPECT_EQ(sdal_->return_code, 0) << Log();
        // M4 lanes tune before comparing; design 4 (LSB revision 8, each
        // selection sent twice) restarts both PRBS ends.
        EXPECT_EQ(ControlOf(0x0A).size(), sdrev >= 5 && sdrev <= 7 ? 1u : 0u);
        EXPECT_EQ(ControlOf(0x02).size(), sdrev == 4 ? 8u : 2u);
        if (sdrev == 4) {
            EXPECT_EQ(Scpu().Lsb(kLane, 0, 31), 0x1604);
        }
        kelvra_serdes_init_config_destruct(sdal_, config);
    }
}

TEST_F(SdalSerdesInit, DividersAndModes)
{
    UseDesign(2);
    config_->rx_divider = 20;
    config_->init_mode = 4;
    EXPECT_EQ(kelvra_serdes_init(sdal_, kLane, config_), 0) << Log();
    // Compared with 0x900A, bit 15 is gone, so the receiver gets its own divider interrupt with
    // 20.
    EXPECT_EQ(ControlOf(0x05), (Sent{{0x05, 0x100A}}));
    EXPECT_EQ(ControlOf(0x06), (Sent{{0x06, 20}}));
    EXPECT_TRUE(ControlOf(0x02).empty()) << "init_mode 4 sends no pattern";
    EXPECT_TRUE(ControlOf(0x08).empty());

    UseDesign(2);
    config_->init_mode = 3; // core data with the external input
    EXPECT_EQ(kelvra_serdes_init(sdal_, kLane, config_), 0) << Log();
    EXPECT_EQ(kelvra_serdes_get_tx_data_sel(sdal_, kLane), KELVRA_DATA_SEL_CORE);
    EXPECT_EQ(kelvra_serdes_get_rx_input_loopback(sdal_, kLane), 0);
}

TEST_F(SdalSerdesInit, LoopbackErrorsAreAWarning)
{
    UseDesign(2);
    config_->sbus_reset = 0;
    Scpu().SetLossOfSignal(kLane, true);
    Verbose(0);
    const int errors = kelvra_serdes_init(sdal_, kLane, config_);
    EXPECT_GT(errors, 0);
    // Bit 3 records the failed loopback check and is masked out because other bits may be set too.
    // The direct call below starts from a cleared status and must give exactly 8.
    EXPECT_EQ(config_->init_status & 8, 8);
    EXPECT_TRUE(Logged("PRBS errors detected during ILB check of SerDes")) << Log();
    EXPECT_TRUE(Logged("during serdes_init to div 10. Use this SerDes with caution.")) << Log();
    // The check on its own: the signal is still missing; without the
    // transmitter it does not run.
    config_->init_status = 0;
    EXPECT_GT(kelvra_serdes_loopback_test(sdal_, kLane, config_), 0);
    EXPECT_EQ(config_->init_status, 8);
    config_->init_tx = 0;
    EXPECT_EQ(kelvra_serdes_loopback_test(sdal_, kLane, config_), 0);
}

TEST_F(SdalSerdesInit, QuickFormReportsALaneThatNeverBecameReady)
{
    // The ready wait's time-out is only a warning and the full form keeps
    // it in init_status bit 2; the quick form frees its record, so it
    // answers -1 rather than a clean count.
    UseDesign(2);
    // A ready lane goes first: the 0 here shows that the -1 below comes from never_ready.
    EXPECT_EQ(kelvra_serdes_init_quick(sdal_, kLane, 10), 0) << Log();
    UseDesign(2);
    LaneState().never_ready = true;
    Verbose(0);
    // Zero does not mean ready here, so a caller of the full form has to look at init_status as
    // well.
    EXPECT_EQ(kelvra_serdes_init(sdal_, kLane, config_), 0);
    EXPECT_EQ(config_->init_status & 4, 4);
    EXPECT_EQ(kelvra_serdes_init_quick(sdal_, kLane, 10), -1);
    EXPECT_TRUE(Logged("TX/RX RDY check timed out after 21 loops.")) << Log();
}

TEST_F(SdalSerdesInit, P1AddressRules)
{
    UseDesign(3);
    Verbose(0);
    config_->skip_crc = 1;
    // A single lane of a P1 is refused. Lane field 0xF3 passes this rule and so reaches the
    // divider check below, where 20 no longer matches the transmit divider of 10.
    EXPECT_EQ(kelvra_serdes_init(sdal_, kelvra_make_sbus_lane_addr(kLane, 2), config_), -1);
    EXPECT_TRUE(Logged("SerDes P1 requires quad or chip level initialization.")) << Log();
    config_->rx_divider = 20;
    EXPECT_EQ(kelvra_serdes_init(sdal_, kelvra_make_sbus_lane_addr(kLane, 0xF3), config_), -1);
    EXPECT_TRUE(Logged("SerDes P1 requires Tx and Rx dividers to match.")) << Log();
    config_->rx_divider = 10;
    config_->init_mode = 4;
    Mark();
    kelvra_serdes_init(sdal_, kelvra_make_sbus_lane_addr(kLane, 0xF3), config_);
    // A P1 that is not octal is initialised as lanes 0-3 (slice field 8).
    EXPECT_TRUE(Served(kLane, 0x811));
    // The slice field sits above the low byte: 0x811 is field 8 with interrupt 0x11, while 0x1811
    // would be field 0x18, a different selection of lanes.
    EXPECT_FALSE(Served(kLane, 0x1811));
}

TEST_F(SdalSerdesInit, M4DefaultWidthIsWrittenBack)
{
    UseDesign(5);
    config_->init_mode = 4;
    EXPECT_EQ(kelvra_serdes_init(sdal_, kLane, config_), 0) << Log();
    // Design 2 gets 40 where this one gets 80; the caller learns the chosen width from its own
    // record.
    EXPECT_EQ(config_->tx_width, 80u);
    EXPECT_EQ(config_->rx_width, 80u);
    EXPECT_EQ(kelvra_serdes_get_tx_line_encoding(sdal_, kLane), 1);
}

TEST_F(SdalSerdesInit, TransmitAndReceiveOnlyForms)
{
    UseDesign(2);
    // Receiver on, transmitter off: the transmit-only form has to raise its own end without
    // dropping the other.
    ASSERT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 0, 1, 0), 0);
    EXPECT_EQ(kelvra_serdes_tx_init(sdal_, kLane, config_), 0) << Log();
    int tx = 0, rx = 0;
    kelvra_serdes_get_tx_rx_ready(sdal_, kLane, &tx, &rx);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(rx, 1) << "the receiver stays as found";
    EXPECT_EQ(kelvra_serdes_get_tx_data_sel(sdal_, kLane), KELVRA_PRBS31);
    EXPECT_EQ(config_->tx_width, 40u);

    Mark();
    config_->init_mode = 1;
    EXPECT_EQ(kelvra_serdes_rx_init(sdal_, kLane, config_), 0) << Log();
    EXPECT_EQ(ControlOf(0x06), (Sent{{0x06, 10}}));
    EXPECT_EQ(kelvra_serdes_get_rx_cmp_data(sdal_, kLane), KELVRA_PRBS31);
    EXPECT_EQ(kelvra_serdes_get_rx_input_loopback(sdal_, kLane), 0);
    kelvra_serdes_get_tx_rx_ready(sdal_, kLane, &tx, &rx);
    // The transmitter brought up earlier has to survive the receive-only form.
    EXPECT_EQ(tx + rx, 2);
}

TEST_F(SdalSerdesInit, TransmitOnlyFormWithoutPatternStillAnswersItsFailures)
{
    // init_mode 4 skips the pattern, not the result: a refused width shows
    // in the answer as it does with the pattern.
    for (uint mode : {0u, 4u}) {
        SCOPED_TRACE(mode);
        UseDesign(2);
        config_->init_mode = mode;
        config_->tx_width = 30;
        Verbose(0);
        EXPECT_LT(kelvra_serdes_tx_init(sdal_, kLane, config_), 0);
        // The expected text stops at the slash, so the receive width printed after it is left
        // open.
        EXPECT_TRUE(Logged("invalid width(s) 30/")) << Log();
    }
}

TEST_F(SdalSerdesInit, ParallelRefusalsTouchNoLane)
{
    UseDesign(2);
    auto list = Lanes({1, 2});
    // Pointers to members let one loop clear a single field of an otherwise default record, so
    // each refusal has one cause.
    const struct {
        uint Kelvra_serdes_init_config_t::*field;
        const char *message;
    } kCases[] = {
        {&Kelvra_serdes_init_config_t::sbus_reset, "sbus_reset must be enabled to use this function."},
        {&Kelvra_serdes_init_config_t::scpu_reset, "scpu_reset must be enabled to use this function."},
        {&Kelvra_serdes_init_config_t::init_rx, "init_tx and init_rx must be enabled to use this function."},
    };
    Verbose(0);
    for (const auto &c : kCases) {
        Kelvra_serdes_init_config_t *config = kelvra_serdes_init_config_construct(sdal_);
        config->*c.field = 0;
        chip_.ClearAccesses();
        // The served interrupts are a running history, so lane 2 is compared with its count from
        // before the call.
        const std::size_t served2 = Scpu().Interrupts(2).size();
        EXPECT_EQ(kelvra_parallel_serdes_init(sdal_, list.data(), config), -1);
        EXPECT_EQ(config->init_status, -1);
        EXPECT_TRUE(Logged(c.message)) << Log();
        EXPECT_TRUE(chip_.Accesses().empty());
        EXPECT_TRUE(Control().empty());
        EXPECT_EQ(Scpu().Interrupts(2).size(), served2);
        kelvra_serdes_init_config_destruct(sdal_, config);
    }
}

TEST_F(SdalSerdesInit, ParallelInitialisationCountsEachLane)
{
    UseDesign(2);
    auto list = Lanes({1, 2});
    EXPECT_EQ(kelvra_parallel_serdes_init(sdal_, list.data(), config_), 0) << Log();
    EXPECT_EQ(config_->init_status, 0);
    EXPECT_EQ(list[0].bigint_results, 0u);
    EXPECT_EQ(list[1].bigint_results, 0u);
    for (uint lane : {1u, 2u}) {
        const auto all = Scpu().Interrupts(lane);
        // Searches the history for 0x00020235, the second pattern selection of the single-lane run
        // above, to show that both lanes received it.
        EXPECT_NE(std::find(all.begin(), all.end(), 0x02u << 16 | 0x235), all.end()) << lane;
        int tx = 0, rx = 0;
        kelvra_serdes_get_tx_rx_ready(sdal_, lane, &tx, &rx);
        EXPECT_EQ(tx + rx, 2) << lane;
    }
    Verbose(0);
    Kelvra_addr_t mixed[2];
    kelvra_addr_init(&mixed[0]);
    kelvra_addr_init(&mixed[1]);
    kelvra_addr_to_struct(1, &mixed[0]);
    kelvra_addr_to_struct(0xFD, &mixed[1]); // the SBus master
    mixed[0].next = &mixed[1];
    // The answer 0 means that the list does not pass: a lane and the SBus master are different
    // kinds.
    EXPECT_EQ(kelvra_parallel_verify_addr_list(sdal_, mixed), 0);
    EXPECT_TRUE(Logged("Inconsistent types in list")) << Log();
}

} // namespace
} // namespace zkt::test
