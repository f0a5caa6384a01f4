// Receiver tuning on simulated lanes: tuning words with held values, the
// status and its waits on the virtual clock, loss of signal, pause and resume
// by firmware, and the DFE state with its text forms.
#include <ctime>

#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

// Drives receiver tuning on one simulated lane and checks the interrupts the library sends as well
// as what it makes of the lane's answers. A test picks a design, scripts the lane through
// LaneState with parameters, tuning words and the tuning flag, calls the library, then compares
// the recorded interrupts, the log and the return code. Waits are measured on the simulated clock
// read by Ns. Mark starts a new stretch of the interrupt record, so later checks leave out what
// was sent before it.
class SdalSerdesDfe : public SdalLaneTest {
protected:
    // Changes the mode alone, so held values a test does not set, such as 0x38 for parameter 0x22
    // below, are the ones kelvra_serdes_tune_init put there.
    Kelvra_serdes_dfe_tune_t Request(int mode)
    {
        Kelvra_serdes_dfe_tune_t tune;
        kelvra_serdes_tune_init(sdal_, &tune);
        tune.tune_mode = mode;
        return tune;
    }
};

TEST_F(SdalSerdesDfe, TuningWords)
{
    UseDesign(2);
    LaneState().params[0x5B] = 0x03;
    Kelvra_serdes_dfe_tune_t ical = Request(KELVRA_DFE_ICAL);
    EXPECT_EQ(kelvra_serdes_tune(sdal_, kLane, &ical), 1) << Log();
    // Interrupt 0x126 reads parameter 0x5B and 0x26 writes it, with the number in the high byte
    // and the value in the low byte. The seeded 0x03 goes back as 0x02: bit 0 follows tune_option
    // and bit 1 is kept.
    EXPECT_EQ(Control(), (Sent{{0x126, 0x5B00}, {0x26, 0x5B02}, {0x0A, 1}}));

    Kelvra_serdes_dfe_tune_t held = Request(KELVRA_DFE_ICAL_ONLY);
    held.ctle_hold[0] = held.ctle_hold[1] = held.ctle_hold[3] = 1;
    held.tune_option = 1;
    Mark();
    EXPECT_EQ(kelvra_serdes_tune(sdal_, kLane, &held), 1);
    EXPECT_EQ(Control(), (Sent{{0x26, 0x2238}, {0x26, 0x210C}, {0x26, 0x230F}, {0x126, 0x5B00}, {0x26, 0x5B03},
                               {0x0A, 0x40 | 0x80 | 0x100 | 0x400 | 1}}));

    held.tune_mode = KELVRA_DFE_STOP_ADAPTIVE;
    Mark();
    EXPECT_EQ(kelvra_serdes_tune(sdal_, kLane, &held), 1);
    EXPECT_EQ(ControlOf(0x0A), (Sent{{0x0A, 2}})) << "no held-value bits";
}

TEST_F(SdalSerdesDfe, HeldValuesOfDesigns6And7GoToTheHalTables)
{
    UseDesign(7);
    Kelvra_serdes_dfe_tune_t tune = Request(KELVRA_DFE_PCAL);
    tune.ctle_hold[0] = 1;
    tune.ctle_value[0] = 44;
    // Entry 8 of table 1 starts as binary 1010. Holding index 0 sets bit 0 and releasing index 3
    // clears bit 3, while bit 1 survives, so 0xA ends as 0x3.
    kelvra_serdes_hal_set(sdal_, kLane, 1, 8, 0xA);
    tune.ctle_hold[3] = 0; // release BW
    Mark();
    EXPECT_EQ(kelvra_serdes_tune(sdal_, kLane, &tune), 1);
    EXPECT_EQ(kelvra_serdes_hal_get(sdal_, kLane, 9, 2), 44);
    EXPECT_EQ(kelvra_serdes_hal_get(sdal_, kLane, 1, 8), (0xA | 1) & ~8);
    EXPECT_EQ(ControlOf(0x0A), (Sent{{0x0A, 2}}));
}

TEST_F(SdalSerdesDfe, WaitsRunOnTheVirtualClock)
{
    UseDesign(2);
    LaneState().tuning_words = {0x11, 0x01, 0x10};
    Kelvra_serdes_dfe_tune_t ical = Request(KELVRA_DFE_ICAL);
    ASSERT_EQ(kelvra_serdes_tune(sdal_, kLane, &ical), 1);
    u64 before = Ns();
    EXPECT_EQ(kelvra_serdes_dfe_running(sdal_, kLane), 1);
    EXPECT_EQ(kelvra_serdes_dfe_wait(sdal_, kLane), 1);
    EXPECT_GE(Ns() - before, 80ull * 1000000ull);

    // Tuning that never stops: the M4 wait of firmware 0x1054 and newer is
    // 200,000 ms, spent on the virtual clock.
    UseDesign(5);
    LaneState().tuning_words.assign(6000, 0x11);
    ASSERT_EQ(kelvra_serdes_tune(sdal_, kLane, &ical), 1);
    Verbose(0);
    before = Ns();
    const std::clock_t cpu = std::clock();
    EXPECT_EQ(kelvra_serdes_dfe_wait(sdal_, kLane), 0);
    // The two bounds allow less than one second of overshoot. std::clock counts processor time, so
    // the check after them limits the computing spent on the simulated wait.
    EXPECT_GE(Ns() - before, 200000ull * 1000000ull);
    EXPECT_LT(Ns() - before, 201000ull * 1000000ull);
    EXPECT_LT(std::clock() - cpu, 30 * CLOCKS_PER_SEC);
    EXPECT_TRUE(Logged("DFE tuning stop timed out, loop_time=200000 ms.")) << Log();
    EXPECT_EQ(sdal_->return_code, 0) << "a time-out is not a counted failure";
}

TEST_F(SdalSerdesDfe, OldFirmwareGetsTheWorkaroundWhileWaiting)
{
    Set("fw-rev", "0x1043");
    UseDesign(2);
    LaneState().tuning = true;
    LaneState().tuning_words = {0x10, 0x10};
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_dfe_wait_timeout(sdal_, kLane, 1000), 1) << Log();
    // Design 2 keeps DMEM in the LSB space, so the simulator's Lsb view shows the word.
    EXPECT_EQ(Scpu().Lsb(kLane, 0, 0x200) & 0x40, 0x40); // DMEM 0x200 bit 6
    EXPECT_TRUE(Logged("Running DFE Workaround")) << Log();

    // The same lane script one revision later: the two runs together fix the boundary between
    // 0x1043 and 0x1044.
    Set("fw-rev", "0x1044");
    UseDesign(2);
    LaneState().tuning = true;
    LaneState().tuning_words = {0x10, 0x10};
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_dfe_wait_timeout(sdal_, kLane, 1000), 1) << Log();
    EXPECT_FALSE(Logged("Running DFE Workaround")) << Log();
}

TEST_F(SdalSerdesDfe, LossOfSignalEndsTheWaitAtOnce)
{
    UseDesign(2);
    Scpu().SetLossOfSignal(kLane, true);
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_dfe_los(sdal_, kLane), 1);
    // Taken after the signal query, so the drop of exactly one below belongs to the wait. A
    // time-out leaves return_code alone.
    const int rc = sdal_->return_code;
    const u64 before = Ns();
    EXPECT_EQ(kelvra_serdes_dfe_wait(sdal_, kLane), -1);
    EXPECT_EQ(sdal_->return_code, rc - 1);
    EXPECT_LT(Ns() - before, 40ull * 1000000ull);
    EXPECT_TRUE(Logged("DFE tuning no signal")) << Log();
    EXPECT_EQ(kelvra_serdes_interpret_dfe_status(sdal_, kLane), -1);
    EXPECT_TRUE(Logged("DFE Loss of Signal.")) << Log();
}

TEST_F(SdalSerdesDfe, PauseAndResumeByFirmware)
{
    Set("fw-rev", "0x1049");
    UseDesign(2);
    uint state = 7;
    EXPECT_EQ(kelvra_serdes_dfe_pause(sdal_, kLane, &state), 0) << Log();
    EXPECT_EQ(state, 0u);
    // On this design both saved states resume with 0xF, so the state does not change the word
    // sent.
    for (uint saved : {0u, 1u})
        EXPECT_EQ(kelvra_serdes_dfe_resume(sdal_, kLane, saved), 0);
    EXPECT_EQ(ControlOf(0x0A), (Sent{{0x0A, 0}, {0x0A, 0xF}, {0x0A, 0xF}}));

    UseDesign(5); // M4: only continuous adaptation is paused and resumed
    LaneState().tuning = true;
    LaneState().tuning_words = {0x40};
    EXPECT_EQ(kelvra_serdes_dfe_pause(sdal_, kLane, &state), 0) << Log();
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(kelvra_serdes_dfe_resume(sdal_, kLane, state), 0);
    EXPECT_EQ(ControlOf(0x0A), (Sent{{0x0A, 2}, {0x0A, 6}}));
}

TEST_F(SdalSerdesDfe, StateAndItsText)
{
    UseDesign(2);
    // DC, LF, HF and BW come from parameters 0x22, 0x21, 0x20 and 0x23, which is not numeric
    // order; distinct values expose a swap.
    LaneState().params[0x22] = 0x38;
    LaneState().params[0x21] = 0x0C;
    LaneState().params[0x20] = 0x01;
    LaneState().params[0x23] = 0x0F;
    LaneState().params[0x30] = 0x5;
    Kelvra_serdes_dfe_state_t state = {};
    EXPECT_EQ(kelvra_serdes_get_dfe_state(sdal_, kLane, &state), 0) << Log();
    EXPECT_EQ(state.dc, 0x38);
    EXPECT_EQ(state.lf, 0x0C);
    EXPECT_EQ(state.hf, 0x01);
    EXPECT_EQ(state.bw, 0x0F);
    EXPECT_EQ(state.dfe_gain, 5);
    char *line = kelvra_serdes_dfe_state_to_str(sdal_, kLane, &state, 1, 0, 0);
    // The one-line form prints decimal, 0x38 as 56, while the table form below prints the
    // equaliser values as two hex digits.
    EXPECT_STREQ(line, "DC: 56 LF: 12 HF: 1 BW: 15 DFEGAIN: 5 ");
    sdal_free(sdal_, line, "test");
    char *table = kelvra_serdes_dfe_state_to_str(sdal_, kLane, &state, 0, 0, 0);
    EXPECT_NE(std::string(table).find("|38 0c 01 0f -- | 5   \n\n"), std::string::npos) << table;
    sdal_free(sdal_, table, "test");
    char *header = kelvra_serdes_dfe_state_to_str(sdal_, 0, &state, 0, 0, 1);
    EXPECT_STREQ(header, "          CTLE       | DFE\n  Addr|DC LF HF BW SC|G1 G2\n------+--------------+-----\n");
    sdal_free(sdal_, header, "test");

    UseDesign(7); // equaliser values and gains from the HAL tables
    kelvra_serdes_hal_set(sdal_, kLane, 9, 2, 40);
    kelvra_serdes_hal_set(sdal_, kLane, 9, 5, 3);
    kelvra_serdes_hal_set(sdal_, kLane, 11, 1, 9);
    // Cleared so that the DC of 56 left from design 2 cannot hide a failed read.
    state = {};
    EXPECT_EQ(kelvra_serdes_get_dfe_state(sdal_, kLane, &state), 0);
    EXPECT_EQ(state.dc, 40);
    EXPECT_EQ(state.hal9_values[1], 3);
    EXPECT_EQ(state.dfe_gain2, 9);
}

} // namespace
} // namespace zkt::test
