// Transmit and receive path control on lanes of several design revisions:
// enables and the readiness wait, output enable, inversion, data-path coding,
// widths, termination and loopback read back from the lane's registers.
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class SdalSerdesPath : public SdalLaneTest {};

TEST_F(SdalSerdesPath, EnableWithNothingRequestedSendsTheInterruptAndDoesNotPoll)
{
    UseDesign(2);
    const u64 before = Ns();
    // The low two bits of interrupt 0x01 carry the two path enables and bit 2 the output enable,
    // so the arguments 0, 0, 1 become 0x4. With neither path requested there is no ready bit to
    // wait for.
    EXPECT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 0, 0, 1), 0) << Log();
    // Only the interrupt: no LSB 38 read (0x4026) and no waiting.
    EXPECT_EQ(Control(), (Sent{{0x01, 0x4}}));
    for (std::uint32_t served : Scpu().Interrupts(kLane))
        EXPECT_NE(served >> 16, 0x4026u);
    EXPECT_LT(Ns() - before, 1000000ull); // no 1 ms wait
}

TEST_F(SdalSerdesPath, EnableWaitsForTheReadyBitsAndGivesUpAfter21Polls)
{
    UseDesign(2);
    // The lane turns ready only after some polls, so a return of 0 here proves that the call keeps
    // polling instead of judging the first read.
    LaneState().ready_polls = 3;
    EXPECT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 1, 1), 0) << Log();
    int tx = 0, rx = 0;
    EXPECT_EQ(kelvra_serdes_get_tx_rx_ready(sdal_, kLane, &tx, &rx), 0);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(rx, 1);

    LaneState().never_ready = true;
    Verbose(0);
    Mark();
    const u64 before = Ns();
    EXPECT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 1, 1), -1);
    EXPECT_TRUE(Logged("TX/RX RDY check timed out after 21 loops. mask: 0x3")) << Log();
    int polls = 0;
    const auto all = Scpu().Interrupts(kLane);
    // Each served entry packs the interrupt code in its upper 16 bits and the data in its lower
    // 16. Code 0x4026 is 0x4000 | 38, a read of LSB 38, so each match is one poll. Starting at
    // mark_ leaves out the polls of the successful enable above.
    for (std::size_t i = mark_; i < all.size(); i++)
        polls += (all[i] >> 16) == 0x4026;
    // The wait lies between polls, not after the last one: 21 polls have 20 gaps, so the elapsed
    // time falls from 20 ms up to, but not including, 21 ms.
    EXPECT_EQ(polls, 21);
    // 1 ms between polls, on the virtual clock.
    EXPECT_GE(Ns() - before, 20ull * 1000000ull);
    EXPECT_LT(Ns() - before, 21ull * 1000000ull);
}

TEST_F(SdalSerdesPath, EnableFailureRunsOneDiagnosticDumpPerCount)
{
    UseDesign(2);
    LaneState().never_ready = true;
    // The field is a budget that each failed enable with a dump uses up. The first failure takes
    // it from 1 to 0, and the second one, with the same cause, must fail without dumping.
    sdal_->enable_failure_dumps = 1;
    EXPECT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 1, 1), -1);
    EXPECT_EQ(sdal_->enable_failure_dumps, 0u);
    EXPECT_TRUE(Logged("SerDes state dump for SBus address :1 ")) << Log();
    EXPECT_FALSE(Logged("SerDes DMEM dump")) << Log();
    // Without this clear the text of the first dump would still be in the log and the check below
    // would find it.
    sdal_log_clear(sdal_);
    EXPECT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 1, 1), -1);
    EXPECT_FALSE(Logged("SerDes state dump")) << Log();
}

TEST_F(SdalSerdesPath, OutputEnableKeepsTheEnableBits)
{
    UseDesign(2);
    // Both paths must be on first, because the output calls below send the complete enable word
    // again. If they lost the path bits, the words would be 0x0 and 0x4 instead of 0x3 and 0x7.
    ASSERT_EQ(kelvra_serdes_set_tx_rx_enable(sdal_, kLane, 1, 1, 1), 0);
    EXPECT_EQ(kelvra_serdes_get_tx_output_enable(sdal_, kLane), 1);
    Mark();
    EXPECT_EQ(kelvra_serdes_set_tx_output_enable(sdal_, kLane, 0), 0);
    EXPECT_EQ(kelvra_serdes_set_tx_output_enable(sdal_, kLane, 1), 0);
    EXPECT_EQ(Control(), (Sent{{0x01, 0x3}, {0x01, 0x7}}));
}

TEST_F(SdalSerdesPath, WidthCodeSpacesAreNotInverse)
{
    const struct {
        int width, code;
    } kCodes[] = {{10, 0}, {16, 4}, {20, 2}, {32, 5}, {40, 3}, {64, 6}, {80, 7}, {30, -1}, {0, -1}};
    // A width without a code gives -1, which callers have to test before using the result as a
    // field value.
    for (const auto &c : kCodes)
        EXPECT_EQ(kelvra_serdes_width_to_bits(c.width), c.code) << c.width;
    // The two functions use different tables: 40 bits encodes to 3, but 3 decodes to 32. Feeding
    // the result of one into the other gives a wrong width. For 0xC the low three bits are 4,
    // which decodes to 40, although 4 is the code that 16 bits encodes to.
    EXPECT_EQ(kelvra_serdes_bits_to_width(3), 32);
    EXPECT_EQ(kelvra_serdes_bits_to_width(7), 80);
    EXPECT_EQ(kelvra_serdes_bits_to_width(0xC), 40); // low three bits only
}

TEST_F(SdalSerdesPath, WidthsAndInversionRoundTripOnEachDesign)
{
    for (uint sdrev : {1u, 2u, 4u, 5u, 7u, 9u, 10u}) {
        SCOPED_TRACE(sdrev);
        UseDesign(sdrev);
        // Design 1 keeps its widths in bits 1-2 of the field code: 10, 20,
        // 40 or 80 bits.
        const int tx_width = 20, rx_width = sdrev == 1 ? 40 : 32;
        // The two widths differ on purpose, so that swapped transmit and receive fields would show
        // up in the values read back.
        EXPECT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, kLane, tx_width, rx_width), 0) << Log();
        int tx = 0, rx = 0;
        EXPECT_EQ(kelvra_serdes_get_tx_rx_width(sdal_, kLane, &tx, &rx), 0);
        EXPECT_EQ(tx, tx_width);
        EXPECT_EQ(rx, rx_width);
        // On comes before off so that the second pass has a set bit to clear. Off alone would pass
        // on a lane that ignores the call.
        for (int on : {1, 0}) {
            EXPECT_EQ(kelvra_serdes_set_tx_invert(sdal_, kLane, on), 0);
            EXPECT_EQ(kelvra_serdes_set_rx_invert(sdal_, kLane, on), 0);
            EXPECT_EQ(kelvra_serdes_get_tx_invert(sdal_, kLane), on);
            EXPECT_EQ(kelvra_serdes_get_rx_invert(sdal_, kLane), on);
            EXPECT_EQ(kelvra_serdes_set_rx_input_loopback(sdal_, kLane, on), 0);
            EXPECT_EQ(kelvra_serdes_get_rx_input_loopback(sdal_, kLane), on);
        }
        // The inversion and loopback getters return the setting itself, so return_code is checked
        // as well for an error raised anywhere in the round.
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

TEST_F(SdalSerdesPath, DesignOneWidthFieldsAreReadInPlace)
{
    // ESB 769 holds the transmit field in bits 1-2 and the receive field in
    // bits 4-5, each read as bits 1-2 of the field code: the lane's default
    // width of 40 bits reads back as 40, not as 10.
    UseDesign(1);
    struct Case {
        std::uint16_t reg;
        int tx, rx;
    } cases[] = {{0x00, 10, 10}, {0x02 | 0x20, 20, 40}, {0x04 | 0x10, 40, 20}, {0x06 | 0x30, 80, 80}};
    // The two-bit codes 0, 1, 2 and 3 stand for 10, 20, 40 and 80 bits. For 0x22 the transmit code
    // is (0x22 >> 1) & 3 = 1, or 20 bits, and the receive code is (0x22 >> 4) & 3 = 2, or 40 bits.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        SetEsb(1, 769, c.reg);
        int tx = 0, rx = 0;
        EXPECT_EQ(kelvra_serdes_get_tx_rx_width(sdal_, kLane, &tx, &rx), 0) << Log();
        EXPECT_EQ(tx, c.tx);
        EXPECT_EQ(rx, c.rx);
    }
    const int width = kelvra_serdes_get_default_width(sdal_, kLane);
    ASSERT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, kLane, width, width), 0) << Log();
    int tx = 0, rx = 0;
    kelvra_serdes_get_tx_rx_width(sdal_, kLane, &tx, &rx);
    EXPECT_EQ(tx, width);
    EXPECT_EQ(rx, width);
}

TEST_F(SdalSerdesPath, GrayCodingReachesOnlyPam4Lanes)
{
    // The first member selects which of the following settings apply: 0xF takes all four, while
    // 0x4 further down takes precode alone. The last three are gray, precode and swizzle.
    Kelvra_serdes_datapath_t rec = {0xF, 1, 1, 0, 1};
    UseDesign(2); // NRZ
    EXPECT_EQ(kelvra_serdes_set_tx_datapath(sdal_, kLane, &rec), 0) << Log();
    // The record asks for gray and swizzle too, yet an NRZ lane is sent 0x101 only. The same
    // record on the PAM4 lane below adds 0x400, 2 and 8.
    EXPECT_EQ(ControlOf(0x13), (Sent{{0x13, 0x101}}));

    UseDesign(5); // an M4 lane switched to PAM4 both ways
    // The last two arguments choose PAM4 for transmit and receive. This has to come before the
    // data-path call, which decides by the lane's current encoding what it may send.
    ASSERT_EQ(kelvra_serdes_set_tx_rx_width_pam(sdal_, kLane, 40, 40, 1, 1), 0) << Log();
    EXPECT_EQ(kelvra_serdes_get_tx_line_encoding(sdal_, kLane), 1);
    Mark();
    EXPECT_EQ(kelvra_serdes_set_tx_datapath(sdal_, kLane, &rec), 0) << Log();
    EXPECT_EQ(ControlOf(0x13), (Sent{{0x13, 0x100 | 1 | 0x400 | 2 | 8}}));
    Kelvra_serdes_datapath_t back;
    EXPECT_EQ(kelvra_serdes_get_tx_datapath(sdal_, kLane, &back), 0);
    EXPECT_EQ(back.gray, 1u);
    EXPECT_EQ(back.precode, 0u);
    EXPECT_EQ(back.swizzle, 1u);
    // Setting only precode keeps gray and swizzle as the lane has them.
    Kelvra_serdes_datapath_t precode = {0x4, 0, 0, 1, 0};
    Mark();
    EXPECT_EQ(kelvra_serdes_set_rx_datapath(sdal_, kLane, &precode), 0) << Log();
    EXPECT_EQ(ControlOf(0x13), (Sent{{0x13, 0x800 | 0x40}}));
}

TEST_F(SdalSerdesPath, WidthRefusals)
{
    UseDesign(3);
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, kelvra_make_sbus_lane_addr(kLane, 0xF1), 40, 20), -1);
    EXPECT_TRUE(Logged("SerDes P1 requires Tx and Rx widths to match.")) << Log();
    UseDesign(2);
    // 30 bits has no width code, so the pair is refused although 40 is valid. No interrupt 0x14
    // may go out, or half of a rejected request would reach the lane.
    EXPECT_EQ(kelvra_serdes_set_tx_rx_width(sdal_, kLane, 40, 30), -1);
    EXPECT_TRUE(Logged("invalid width(s) 40/30 requested.")) << Log();
    EXPECT_TRUE(ControlOf(0x14).empty());
}

TEST_F(SdalSerdesPath, TerminationByInterruptReadsBack)
{
    for (uint sdrev : {2u, 10u}) {
        SCOPED_TRACE(sdrev);
        UseDesign(sdrev);
        for (int term : {KELVRA_TERM_FLOAT, KELVRA_TERM_AVDD, KELVRA_TERM_AGND}) {
            EXPECT_EQ(kelvra_serdes_set_rx_term(sdal_, kLane, term), 0) << Log();
            EXPECT_EQ(kelvra_serdes_get_rx_term(sdal_, kLane), term);
        }
        EXPECT_EQ(ControlOf(0x2B), (Sent{{0x2B, 2}, {0x2B, 1}, {0x2B, 0}}));
    }
}

TEST_F(SdalSerdesPath, LowPowerModeOnProcessBLanes)
{
    UseDesign(2);
    // The return value is the previous state of the mode, not a status, so 0 here and 1 for the
    // later calls are both normal results.
    EXPECT_EQ(kelvra_serdes_enable_low_power_mode(sdal_, kLane, 1), 0) << "it was off";
    EXPECT_EQ(Control(), (Sent{{0x0F, 0x100}}));
    // The shift binds tighter than the mask, so this reads bits 8-11 of the register.
    EXPECT_EQ(GetEsb(2, 147) >> 8 & 0xF, 4);
    EXPECT_EQ(GetEsb(2, 190) & 0xF0F, 0xF0F);
    EXPECT_EQ(kelvra_serdes_enable_low_power_mode(sdal_, kLane, 0), 1) << "it was on";
    EXPECT_EQ(GetEsb(2, 144) & 0x7F0, 0x260);
    EXPECT_EQ(GetEsb(2, 185) & 0xF000, 0x5000);
    UseDesign(7);
    SetEsb(7, 216, 0x8000);
    EXPECT_EQ(kelvra_serdes_enable_low_power_mode(sdal_, kLane, 1), 0);
    EXPECT_EQ(GetEsb(7, 139), 0xFFFF);
    EXPECT_EQ(GetEsb(7, 246) & 0xFF, 0x0F);
    EXPECT_EQ(GetEsb(7, 204) & 0xFF, 0xF0);
    EXPECT_EQ(kelvra_serdes_enable_low_power_mode(sdal_, kLane, 1), 1);
    UseDesign(1); // not process B: nothing
    EXPECT_EQ(kelvra_serdes_enable_low_power_mode(sdal_, kLane, 1), 0);
    EXPECT_TRUE(Control().empty());
    EXPECT_EQ(kelvra_serdes_enable_pcs_fifo_clock(sdal_, kLane, 0), 1);
    EXPECT_EQ(Scpu().Esb(kLane, 194), 15);
}

TEST_F(SdalSerdesPath, DefaultWidthsAndSlips)
{
    const struct {
        uint sdrev;
        int width;
    } kDefaults[] = {{5, 80}, {7, 80}, {9, 16}, {2, 40}, {1, 40}};
    for (const auto &d : kDefaults) {
        UseDesign(d.sdrev);
        EXPECT_EQ(kelvra_serdes_get_default_width(sdal_, kLane), d.width) << d.sdrev;
    }
    UseDesign(1);
    EXPECT_EQ(kelvra_serdes_slip_bits(sdal_, kLane, 0x85), 1);
    EXPECT_EQ(kelvra_serdes_slip_rx_phase(sdal_, kLane, 0x41, 1), 1);
    EXPECT_EQ(kelvra_serdes_slip_tx_phase(sdal_, kLane, 0x21, 0), 1);
    EXPECT_EQ(kelvra_serdes_enable_core_bit_slip(sdal_, kLane, 1, 1), 1);
    EXPECT_EQ(kelvra_serdes_enable_core_to_cntl(sdal_, kLane, 1, 1), 1);
    // Each count is cut to its field before sending: 0x85 goes out as 0x05 and 0x21 as 0x01. The
    // receive phase puts its count at bit 8 and its last argument at bit 15, so 0x41 with 1
    // becomes 0x0100 | 0x8000 = 0x8100. The two core slip flags land in bits 8 and 9, giving
    // 0x300.
    EXPECT_EQ(Control(), (Sent{{0x0C, 0x05}, {0x0E, 0x8100}, {0x0D, 0x01}, {0x0C, 0x300}, {0x27, 3}}));
}

} // namespace
} // namespace zkt::test
