// PMD link training on simulated lanes: the interrupts a training start sends
// for each lane configuration, the reset wait of older firmware, refused
// addresses, the training state, the wait with its time-out and progress, and
// the training statistics with their table and memory-log line.
#include <regex>

#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

// Fixture for the training tests. A test picks a simulated design with UseDesign, builds a record
// with Request(), calls the library, and then checks three things: the return value, the
// interrupts the lane received and the log. The record belongs to the fixture until TearDown, so a
// test that destructs it earlier must also set request_ to null.
class SdalPmd : public SdalLaneTest {
protected:
    // A request for lane 1 with the record's defaults.
    Kelvra_serdes_pmd_config_t *Request()
    {
        // The previous pointer is overwritten without a destruct, so a test that needs a second
        // record has to destruct the first one itself.
        request_ = kelvra_serdes_pmd_config_construct(sdal_);
        request_->sbus_addr = kLane;
        return request_;
    }
    void TearDown() override
    {
        // The pointer is null when no record was made or when the test already destructed it.
        // Without the check such a record would be destructed twice.
        if (request_)
            kelvra_serdes_pmd_config_destruct(sdal_, request_);
    }
    // The INFO messages of the log without their prefixes.
    std::string InfoText() const
    {
        // The prefix is removed wherever it occurs, not just at the start, so output logged in
        // several pieces joins into one text that can be compared as a whole. The pattern is
        // static so that it is compiled once.
        static const std::regex kPrefix("INFO \\([^)]*\\): ");
        return std::regex_replace(Log(), kPrefix, "");
    }
    Kelvra_serdes_pmd_config_t *request_ = nullptr;
};

TEST_F(SdalPmd, TrainingStartSendsTheLaneConfiguration)
{
    // The last entry of sent is always interrupt 0x04, whose data is the mode with 0x10 added for
    // the control flag: mode 1 with the flag gives 0x11. The 0x3D entries before it carry the lane
    // set-up. Request bits are added to 0x1000, so bits 0 and 1 give 0x1003 and bit 2 gives
    // 0x1004.
    const struct {
        const char *name;
        // A seed of 0 selects a default for the lane, such as 0x72D for cl91 lane 2. Other seeds
        // are cut to 11 bits: 0x1801 leaves 0x001 and is sent as 0x4001. The cl136 configuration
        // sends the upper bits as well: 0x1ABC becomes 0x2BC in 0x42BC, and the remaining 3 goes
        // out in 0x4803.
        uint train_mode, control_flag, lane_config, lane, seed, bit0, bit1, bit2;
        // Pairs of interrupt code and data in the order in which the lane must receive them.
        Sent sent;
        const char *warning; // the caller name the lane WARNING is logged under
    } kCases[] = {
        {"control only", 0, 0, 4, 2, 0, 0, 0, 0, {{0x04, 0}}, nullptr},
        {"control only with flag", 0, 1, 4, 2, 0, 0, 0, 0, {{0x04, 0x10}}, nullptr},
        {"cl91 lane 2", 2, 0, 4, 2, 0, 0, 0, 0, {{0x3D, 0x3002}, {0x3D, 0x472D}, {0x3D, 0x2001}, {0x04, 2}}, nullptr},
        {"cl91 seed keeps 11 bits", 1, 1, 4, 0, 0x1801, 0, 0, 0,
         {{0x3D, 0x3000}, {0x3D, 0x4001}, {0x3D, 0x2001}, {0x04, 0x11}}, nullptr},
        {"cl136 lane 1", 2, 0, 5, 1, 0, 0, 0, 0,
         {{0x3D, 0x3009}, {0x3D, 0x4741}, {0x3D, 0x4800}, {0x3D, 0x2001}, {0x04, 2}}, nullptr},
        {"cl136 long seed", 2, 0, 5, 1, 0x1ABC, 0, 0, 0,
         {{0x3D, 0x3009}, {0x3D, 0x42BC}, {0x3D, 0x4803}, {0x3D, 0x2001}, {0x04, 2}}, nullptr},
        {"cl84 lane 5", 2, 0, 3, 5, 0, 0, 0, 0, {{0x3D, 0x3004}, {0x3D, 0x4002}, {0x3D, 0x2003}, {0x04, 2}},
         "serdes_pmd_cl84_lane_config"},
        {"cl136 lane 4", 2, 0, 5, 4, 0, 0, 0, 0,
         {{0x3D, 0x3008}, {0x3D, 0x40AB}, {0x3D, 0x4800}, {0x3D, 0x2001}, {0x04, 2}}, "serdes_pmd_cl136_lane_config"},
        {"request bit 2", 1, 0, 1, 0, 0, 0, 0, 1, {{0x3D, 0x1004}, {0x04, 1}}, nullptr},
        {"request bits 0 and 1", 2, 0, 1, 0, 0, 1, 1, 0, {{0x3D, 0x1003}, {0x04, 2}}, nullptr},
        {"other mode without configuration", 7, 0, 2, 0, 0, 0, 0, 0, {{0x04, 0}}, nullptr},
    };
    UseDesign(4); // LSB revision 8: the lane configurations apply
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        // Interrupts are counted from here, so those of the previous case do not appear in the
        // comparison below.
        Mark();
        // Both lane warnings share most of their text, so the log has to be empty before each case
        // for a match to prove anything.
        sdal_log_clear(sdal_);
        Kelvra_serdes_pmd_config_t *r = Request();
        r->train_mode = c.train_mode;
        r->control_flag = c.control_flag;
        r->lane_config = c.lane_config;
        r->lane = c.lane;
        r->seed = c.seed;
        r->request_bit0 = c.bit0;
        r->request_bit1 = c.bit1;
        r->request_bit2 = c.bit2;
        // Even a lane out of range returns 1: the library warns, falls back to lane 0 and still
        // starts the training.
        EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, r), 1) << Log();
        // The whole list is compared, so an extra interrupt or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(Control(), c.sent);
        if (c.warning) {
            EXPECT_TRUE(Logged(std::string("WARNING (") + c.warning)) << Log();
            // The message names the requested lane, 5 or 4, while the words sent are those of lane
            // 0: 0x3004 for cl84 and 0x3008 for cl136.
            EXPECT_TRUE(Logged("PMD lane " + std::to_string(c.lane) +
                               " is beyond valid range of 0-3 for SBus :1.  Configuring as PMD lane 0.\n"))
                << Log();
        }
        // The record is given back in each round because the next Request() overwrites the
        // pointer. Setting it to null keeps TearDown away from it.
        kelvra_serdes_pmd_config_destruct(sdal_, r);
        request_ = nullptr;
    }
}

TEST_F(SdalPmd, LaneConfigurationOnlyOnNewerLanesOrProcessE)
{
    const struct {
        uint sdrev;
        bool configured;
    } kCases[] = {{1, false}, {4, true}, {10, true}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.sdrev);
        UseDesign(c.sdrev);
        Kelvra_serdes_pmd_config_t *r = Request();
        // The other fields keep their defaults, and with them the start below carries 2, as mode 2
        // without the control flag does in the table of the previous test.
        r->lane_config = 4;
        EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, r), 1) << Log();
        // The cl91 set-up takes three 0x3D interrupts: the lane, the seed and a closing word. On
        // design 1 they are left out without an error, and the start is sent all the same.
        EXPECT_EQ(ControlOf(0x3D).size(), c.configured ? 3u : 0u);
        EXPECT_EQ(ControlOf(0x04), (Sent{{0x04, 2}}));
        kelvra_serdes_pmd_config_destruct(sdal_, r);
        request_ = nullptr;
    }
}

TEST_F(SdalPmd, OlderFirmwareWaitsForThePmdReset)
{
    // The firmware revision is chosen before the design is set up, and it still holds for the
    // second UseDesign below.
    Set("fw-rev", "0x1046");
    UseDesign(4);
    // The restart shows up only after a number of reads, so the call must poll for it and log the
    // wait instead of passing on the first read.
    Scpu().Pmd(kLane).restart_reads = 30;
    Request();
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, request_), 1) << Log();
    EXPECT_TRUE(Logged("DOING wait for PMD reset\n")) << Log();

    // A restart that never shows aborts before anything is sent.
    UseDesign(4);
    // The flag is set after UseDesign, which also starts a new record of interrupts: the start
    // sent above is no longer in the list that must be empty below.
    Scpu().Pmd(kLane).never_restarts = true;
    // A reset that times out gives -1, whereas a refused address or a missing echo gives 0.
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, request_), -1);
    EXPECT_TRUE(Control().empty());
    EXPECT_TRUE(Logged("serdes_pmd_train RESTART command sent before initiating training timed out for sbus_addr "
                       "0001.  Training aborted.\n"))
        << Log();

    // Control only: no reset wait.
    Mark();
    // The lane still never restarts, so a return of 1 proves that mode 0 does not enter the wait
    // at all.
    request_->train_mode = 0;
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, request_), 1);
    EXPECT_EQ(Control(), (Sent{{0x04, 0}}));
}

TEST_F(SdalPmd, RefusedAddressesAndUnechoedControl)
{
    // An octal lane (IP type 22) and a lane of IP type 1 on a process other
    // than B, E or F are refused without an interrupt.
    UseDesign(3);
    // A refusal returns 0, and the empty interrupt list shows that the address is checked before
    // anything is sent.
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, Request()), 0);
    EXPECT_TRUE(Logged("is not supported by kelvra_serdes_pmd_train")) << Log();
    EXPECT_TRUE(Control().empty());

    UseDesign(2);
    // Only the handle's idea of the process is changed; the simulated lane stays as design 2 made
    // it.
    sdal_->process_id[0] = 7;
    // The text expected next is the one the octal lane produced, so the earlier message must be
    // gone first.
    sdal_log_clear(sdal_);
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, request_), 0);
    EXPECT_TRUE(Logged("is not supported by kelvra_serdes_pmd_train")) << Log();
    EXPECT_TRUE(Control().empty());

    UseDesign(2);
    // The lane now answers interrupt 0x04 with 0x05. A start counts as accepted only when the lane
    // echoes the interrupt's own code.
    Scpu().SetAnswer(kLane, 0x04, 0x05);
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, request_), 0);
    EXPECT_TRUE(Logged("ERROR (kelvra_serdes_pmd_train")) << Log();

    // A lane configuration request that the SBus refuses: the control
    // interrupt after it is still echoed, but the training was started with
    // a lane set-up that never arrived, so the start is no success.
    UseDesign(4);
    sdal_register_sbus_fn(
        sdal_,
        [](Sdal_t *s, uint addr, unsigned char reg, unsigned char command, uint *data) -> uint {
            // An interrupt is a write, command 1, to register 3 with the code in the upper half of
            // the data: 0x003D3001 shifted right by 16 gives 0x3D. Just these writes are refused;
            // everything else goes on to the normal routine.
            if (command == 1 && reg == 3 && (*data >> 16) == 0x3D)
                return 0;
            return AgentSbusRoutine(s, addr, reg, command, data);
        },
        AgentOpenClose, AgentOpenClose);
    // Zeroed so that the negative value checked at the end can only come from the training call.
    sdal_->return_code = 0;
    request_->lane_config = 4;
    EXPECT_EQ(kelvra_serdes_pmd_train(sdal_, request_), 0);
    EXPECT_EQ(ControlOf(0x04), (Sent{{0x04, 2}}));
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalPmd, StatusFromCoreStatus)
{
    // The words fit this order of precedence: bit 1 gives 2 whatever else is set, as in 0x37; then
    // bit 0 gives 0, even with bit 2 set as in 0x35; then bit 2 gives 1, the trained state. With
    // none of the three, as in 0x30, the result is -1.
    const struct {
        std::uint16_t word;
        int status;
    } kCases[] = {{0x02, 2}, {0x37, 2}, {0x34, 1}, {0x0C, 1}, {0x31, 0}, {0x35, 0}, {0x30, -1}, {0x00, -1}};
    // The two designs keep the state word at different addresses, 0x27 and 0xEF, but its bits must
    // be read alike.
    for (uint sdrev : {1u, 3u}) {
        UseDesign(sdrev);
        for (const auto &c : kCases) {
            SCOPED_TRACE(testing::Message() << "design " << sdrev << " word " << c.word);
            Scpu().SetLsb(kLane, 0, sdrev == 3 ? 0xEF : 0x27, c.word);
            Scpu().Pmd(kLane).never_restarts = true;
            EXPECT_EQ(kelvra_serdes_pmd_status(sdal_, kLane), c.status);
        }
    }
}

TEST_F(SdalPmd, WaitForTraining)
{
    UseDesign(1);
    auto lanes = Lanes({kLane, 2});
    // The last two arguments are the interval and the time-out in milliseconds, and a time-out of
    // 0 means no limit. A null list must therefore be refused at once, or the call would never
    // return.
    EXPECT_EQ(kelvra_serdes_pmd_wait(sdal_, nullptr, 1, 0), -1);
    // No lane with its transmitter output enabled.
    EXPECT_EQ(kelvra_serdes_pmd_wait(sdal_, lanes.data(), 1, 0), -1);

    // Lane 2 stays without its transmitter output. The wait passes over such lanes, which is why
    // it can succeed below when only this lane trains.
    ASSERT_EQ(kelvra_serdes_set_tx_output_enable(sdal_, kLane, 1), 0);
    Scpu().Pmd(kLane).never_trains = true;
    Scpu().SetLsb(kLane, 0, 0x27, 0x30);
    // Time-outs of 1 and 2 both allow one more read after one interval.
    for (int timeout : {1, 2, 10}) {
        SCOPED_TRACE(timeout);
        const u64 start = Ns();
        EXPECT_EQ(kelvra_serdes_pmd_wait(sdal_, lanes.data(), 1, timeout), -1);
        const u64 slept = (Ns() - start) / 1000000ull;
        // The wait sleeps one interval less than the time-out holds, but at least once: 10 gives 9
        // ms, while 1 and 2 both give 1 ms.
        EXPECT_EQ(slept, timeout == 10 ? 9u : 1u);
    }

    // Without a limit the wait lasts until the lane trains: a start, then
    // 200 reads of the state word.
    Scpu().Pmd(kLane).never_trains = false;
    Scpu().Pmd(kLane).train_reads = 200;
    Kelvra_serdes_pmd_config_t *r = Request();
    r->train_mode = 0;
    r->control_flag = 0;
    // The interrupt is sent directly, without the training call. Its result is the echoed code.
    ASSERT_EQ(kelvra_serdes_scpu_int(sdal_, kLane, 0x04, 2), 0x04u);
    const u64 start = Ns();
    EXPECT_EQ(kelvra_serdes_pmd_wait(sdal_, lanes.data(), 5, 0), 0);
    // Between 200 reads lie 199 intervals of 5 ms, so at least 995 ms must pass.
    EXPECT_GE((Ns() - start) / 1000000ull, 199u * 5);
    EXPECT_EQ(kelvra_serdes_pmd_status(sdal_, kLane), 1);
}

TEST_F(SdalPmd, WaitReportsProgressWhenVerbose)
{
    UseDesign(1);
    auto lanes = Lanes({kLane});
    ASSERT_EQ(kelvra_serdes_set_tx_output_enable(sdal_, kLane, 1), 0);
    Scpu().Pmd(kLane).never_trains = true;
    // With 0x31 the status is 0, so the wait goes on until its time-out and has this word to
    // print.
    Scpu().SetLsb(kLane, 0, 0x27, 0x31);
    sdal_->verbose = 1;
    sdal_log_clear(sdal_);
    // Interval 500: every 3rd counted read reports, the 15th with the state
    // word again; a time-out of 9000 ms expires after 17 sleeps.
    EXPECT_EQ(kelvra_serdes_pmd_wait(sdal_, lanes.data(), 500, 9000), -1);
    // Reads 3, 6, 9 and 12 each add a dot and read 15 prints the word again. The next report would
    // be due at read 18, which the time-out forestalls.
    EXPECT_EQ(InfoText(), "Waiting for PMD:o_core_status(:1)=0x31....o_core_status(:1)=0x31\n");
}

TEST_F(SdalPmd, RequestWordsDecodeTapByTap)
{
    // Each tap takes two bits from the bottom up: 0x0016 is 01 01 10, so pre is DEC (10) while
    // cursor and post are INC (01). Bits 13 and 12 command all taps together and override the
    // pairs; 0x3015 has both set, and PRESET wins over INITIALIZE.
    const struct {
        uint word;
        const char *pre, *cursor, *post;
    } kCases[] = {
        {0x0016, "DEC", "INC", "INC"}, {0x2000, "PRESET", " ", " "}, {0x3015, "PRESET", " ", " "},
        {0x1000, "INITIALIZE", " ", " "}, {0x003F, "RSVD", "RSVD", "RSVD"}, {0x0000, "HOLD", "HOLD", "HOLD"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.word);
        // A command for all taps is named under tap 0 only. The other two give a single blank, not
        // an empty text.
        EXPECT_STREQ(kelvra_serdes_pmd_request_name(c.word, 0), c.pre);
        EXPECT_STREQ(kelvra_serdes_pmd_request_name(c.word, 1), c.cursor);
        EXPECT_STREQ(kelvra_serdes_pmd_request_name(c.word, 2), c.post);
    }
}

// The firmware's statistics of the golden table below.
const std::pair<std::uint16_t, std::uint16_t> kStats[] = {
    {0xD008, 3},  {0xD009, 1},  {0xD00C, 0},  {0xD00D, 12}, {0xD108, 10}, {0xD109, 2},  {0xD10C, 4},
    {0xD10D, 40}, {0xD208, 5},  {0xD209, 7},  {0xD20C, 1},  {0xD20D, 20}, {0xD00A, 2},  {0xD00B, 0},
    {0xD00E, 0},  {0xD00F, 8},  {0xD10A, 6},  {0xD10B, 3},  {0xD10E, 2},  {0xD10F, 30}, {0xD20A, 1},
    {0xD20B, 9},  {0xD20E, 0},  {0xD20F, 15}, {0xD004, 1},  {0xD005, 2},  {0xD006, 4},  {0xD003, 300},
    {0xD002, 0x16}, {0xD300, 0x2000}, {0xD301, 0x1000}, {0xD302, 0x16}, {0xD303, 1}, {0xD304, 4},
    {0xD305, 0x10}, {0xD306, 0x3F}, {0xD307, 0},
};

// Compared character by character, so the column padding counts. The INC row, for example, takes
// 3, 10 and 5 from codes 0xD008, 0xD108 and 0xD208 for the remote side, and 2, 6 and 1 from
// 0xD00A, 0xD10A and 0xD20A for the local side. The local command is the word 0x16 of code 0xD002.
constexpr const char *kGoldenTable = R"(Rx Eq Metric: 300 (0x012c)
+------+----------------------+----------------------+
|      |   Remote Tx Requests |    Local Tx Requests |
|  REQ |    PRE CURSOR   POST |    PRE CURSOR   POST |
+------+----------------------+----------------------+
|  PRE |      2               |      4               |
| INIT |      1               |      0               |
|  INC |      3     10      5 |      2      6      1 |
|  DEC |      1      2      7 |      0      3      9 |
|  MAX |     12     40     20 |      8     30     15 |
|  MIN |      0      4      1 |      0      2      0 |
+------+----------------------+----------------------+
|  CMD | PRESET               |    DEC    INC    INC |
|  CMD | INITIALIZE               |                      |
|  CMD |    DEC    INC    INC |                      |
|  CMD |    INC   HOLD   HOLD |                      |
|  CMD |   HOLD    INC   HOLD |                      |
|  CMD |   HOLD   HOLD    INC |                      |
|  CMD |   RSVD   RSVD   RSVD |                      |
|  CMD |   HOLD   HOLD   HOLD |                      |
+------+----------------------+----------------------+
)";

TEST_F(SdalPmd, StatisticsFillPrintAndClear)
{
    UseDesign(1);
    for (const auto &[code, value] : kStats)
        Scpu().Pmd(kLane).stats[code] = value;
    Kelvra_serdes_pmd_debug_t *record = kelvra_serdes_pmd_debug_construct(sdal_);
    ASSERT_NE(record, nullptr);
    // The record's reset field is still at its default here, and the zero clears checked next show
    // that a plain read leaves the firmware's counters alone.
    kelvra_serdes_pmd_debug(sdal_, kLane, record);
    EXPECT_EQ(Scpu().Pmd(kLane).clears, 0u);
    EXPECT_EQ(record->remote_stats->atten->max, 40u);
    EXPECT_EQ(record->local_stats->post->dec, 9u);
    EXPECT_EQ(record->local_stats->initialize, 0u); // no firmware read exists for it
    EXPECT_EQ(record->remote_cmd[6], 0x3Fu);

    sdal_log_clear(sdal_);
    kelvra_serdes_pmd_debug_print(sdal_, record);
    EXPECT_EQ(InfoText(), kGoldenTable);

    sdal_log_clear(sdal_);
    kelvra_serdes_pmd_debug_print_repeat(sdal_, record);
    // The complete log is compared, without stripping: this form has no prefix and no line break,
    // and it ends in a blank. It puts MIN before MAX, unlike the table.
    EXPECT_EQ(Log(), "REMOTE_PRESET: 2 REMOTE_INITIALIZE: 1 "
                     "REMOTE_PRE1_INC: 3 REMOTE_PRE1_DEC: 1 REMOTE_PRE1_MIN: 0 REMOTE_PRE1_MAX: 12 "
                     "REMOTE_ATTN_INC: 10 REMOTE_ATTN_DEC: 2 REMOTE_ATTN_MIN: 4 REMOTE_ATTN_MAX: 40 "
                     "REMOTE_POST_INC: 5 REMOTE_POST_DEC: 7 REMOTE_POST_MIN: 1 REMOTE_POST_MAX: 20 "
                     "LOCAL_PRESET: 4 LOCAL_INITIALIZE: 0 "
                     "LOCAL_PRE1_INC: 2 LOCAL_PRE1_DEC: 0 LOCAL_PRE1_MIN: 0 LOCAL_PRE1_MAX: 8 "
                     "LOCAL_ATTN_INC: 6 LOCAL_ATTN_DEC: 3 LOCAL_ATTN_MIN: 2 LOCAL_ATTN_MAX: 30 "
                     "LOCAL_POST_INC: 1 LOCAL_POST_DEC: 9 LOCAL_POST_MIN: 0 LOCAL_POST_MAX: 15 ");

    // With reset set the statistics are cleared after the reads.
    record->reset = 1;
    kelvra_serdes_pmd_debug(sdal_, kLane, record);
    EXPECT_EQ(Scpu().Pmd(kLane).clears, 1u);
    EXPECT_EQ(record->rx_metric, 300u);
    kelvra_serdes_pmd_debug(sdal_, kLane, record);
    // The first call with reset still delivered 300 because it read before it cleared. This second
    // call finds the counters empty.
    EXPECT_EQ(record->rx_metric, 0u);
    kelvra_serdes_pmd_debug_destruct(sdal_, record);
}

} // namespace
} // namespace zkt::test
