// Chip diagnostics on the simulated chip: the request's defaults, SBus dumps
// (the process monitor's short range, base-2 values), the process monitor
// metric with and without a working soft reset, phase-slip measurements and
// SCPU single steps.
#include <regex>

#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

// Tests seed the simulated chip through settings or poked registers, make a library call on the
// shared handle sdal_, and check what comes back: log text, recorded register writes or elapsed
// clock time. Most expectations are exact log lines, so a change to a format string or to the
// order of output fails here. Log and write record build up within a test, which is why a later
// step first clears them, sets a new mark or subtracts an earlier count. The last test fills data
// memory word by word and compares the entire decoded report.
constexpr uint kPmroAddr = 2, kSensorAddr = 3;

class SdalDiag : public SdalLaneTest {
protected:
    // Addresses count from 1, so the list gives address 1 type 1, address 2 (kPmroAddr) type 11
    // and address 3 (kSensorAddr) type 17. Reordering the types means changing those constants
    // too. The settings have to be in place before Discover runs.
    void UseMixedChip()
    {
        Set("devices", "3");
        Set("ip-types", "1,11,17");
        Discover();
    }
    // Counts occurrences rather than lines: the search resumes one character after each hit, so
    // overlapping matches count as well.
    std::size_t Count(const std::string &text) const
    {
        const std::string log = Log();
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            n++;
        return n;
    }
};

TEST_F(SdalDiag, RequestDefaults)
{
    Kelvra_diag_config_t *config = kelvra_diag_config_construct(sdal_);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(std::vector<uint>({config->sbus_dump, config->reserved4, config->state_dump, config->pmd_debug,
                                 config->dma_dump, config->dmem_dump, config->imem_dump, config->show_bits,
                                 config->columns, config->reserved36, config->serdes_init, config->first_divider_only,
                                 config->cycles, config->ref_value}),
              std::vector<uint>({1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 20, 156250000}));
    const std::vector<int> dividers(config->dividers, config->dividers + 15);
    EXPECT_EQ(dividers, std::vector<int>({10, 20, 30, 40, 50, 60, 66, 70, 80, 90, 100, 110, 120, 165, -1}));
    kelvra_diag_config_destruct(sdal_, config);
}

TEST_F(SdalDiag, SbusDumps)
{
    UseMixedChip();
    sdal_->verbose = 1;
    kelvra_diag_sbus_dump(sdal_, kPmroAddr, 0);
    EXPECT_TRUE(Logged("SBus dump for SBus address :2\n")) << Log();
    EXPECT_EQ(Count("INFO"), 9u) << Log(); // the heading and registers 248 to 255
    EXPECT_TRUE(Logged(":2 0xf8: 0x00000000  \n")) << Log();
    // Register 0xFF holds the device type, here 0x0b = 11 as set by UseMixedChip, which also keeps
    // this row in the dump that skips zeros.
    EXPECT_TRUE(Logged(":2 0xff: 0x0000000b  \n")) << Log();
    EXPECT_FALSE(Logged(":2 0xf7:")) << Log();

    // Without verbose only the registers that are not zero, here with bits.
    sdal_->verbose = 0;
    sdal_log_clear(sdal_);
    chip_.Poke(kPmroAddr, 0xF9, 0x80000001);
    chip_.Poke(kPmroAddr, 0x40, 5); // below the monitor's range
    kelvra_diag_sbus_dump(sdal_, kPmroAddr, 1);
    EXPECT_TRUE(Logged(":2 0xf9: 0x80000001  10000000_00000000_00000000_00000001\n")) << Log();
    EXPECT_TRUE(Logged(":2 0xff: 0x0000000b  00000000_00000000_00000000_00001011\n")) << Log();
    // The heading, 0xf9 and 0xff; register 0x40 is not zero either but adds no row.
    EXPECT_EQ(Count("INFO"), 3u) << Log();

    // Other devices: all 256 registers.
    sdal_->verbose = 1;
    sdal_log_clear(sdal_);
    kelvra_diag_sbus_dump(sdal_, kSensorAddr, 0);
    EXPECT_EQ(Count("INFO"), 257u);
}

TEST_F(SdalDiag, ProcessMonitorMetric)
{
    const struct {
        const char *soft_reset;
        bool workaround;
        u64 pauses_ms;
    } kCases[] = {{"1", false, 0}, {"0", true, 2}};
    // The case without the workaround runs first, so no warning left in the log by the other one
    // can upset its check for silence.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.soft_reset);
        Set("pmro-soft-reset", c.soft_reset);
        Set("pmro-metric", "0x2345");
        UseMixedChip();
        const u64 start = clock_.Peek();
        EXPECT_EQ(kelvra_pmro_get_metric(sdal_, kPmroAddr), 0x2345u);
        // Exact equality works because the clock is simulated: 0 for a working soft reset, 2 *
        // 1000000 for the workaround.
        EXPECT_EQ(clock_.Peek() - start, c.pauses_ms * 1000000ull);
        EXPECT_EQ(Logged("WARNING (kelvra_pmro_get_metric"), c.workaround) << Log();
        EXPECT_EQ(Logged("Working around non-implemented soft SBus reset.\n"), c.workaround) << Log();
    }
    // Not a monitor, or a server that measures it itself: 0 and no access.
    EXPECT_EQ(kelvra_pmro_get_metric(sdal_, kSensorAddr), 0u);
    EXPECT_TRUE(Logged("is not supported by kelvra_pmro_get_metric")) << Log();
    // Drops the accesses recorded by the loop above, which did reach kPmroAddr.
    chip_.ClearAccesses();
    sdal_->capabilities = 0x10;
    EXPECT_EQ(kelvra_pmro_get_metric(sdal_, kPmroAddr), 0u);
    EXPECT_TRUE(Touched(kPmroAddr).empty());
}

TEST_F(SdalDiag, PhaseSlipsThatNeverChange)
{
    UseDesign(2);
    int tx = 0, rx = 0;
    ASSERT_EQ(kelvra_serdes_get_tx_rx_width(sdal_, kLane, &tx, &rx), 0);
    sdal_log_clear(sdal_);
    Mark();
    // The last argument is a bit mask of measurements; 7 selects the three named below.
    kelvra_serdes_phase_cal_diag(sdal_, kLane, 7);
    for (const char *name : {"TX core -> LSB", "TX LSB -> ESB", "RX ESB -> LSB"})
        EXPECT_TRUE(Logged(std::string(name) +
                           ": number of slips to first transition: -1. Size of first full window: 0\n"))
            << Log();
    // A width of 10 is sampled as often as a width of 20: both give 40 samples, while 40 gives 80.
    const std::size_t rx_samples = rx == 10 ? 40 : 2 * rx;
    EXPECT_EQ(ControlOf(0x0D).size(), 3u * tx);
    EXPECT_EQ(ControlOf(0x0E), Sent(rx_samples, {0x0E, 1}));
    EXPECT_EQ(ControlOf(0x0D).front(), (std::pair<std::uint32_t, std::uint32_t>{0x0D, 1}));
    EXPECT_EQ(ControlOf(0x0D).back(), (std::pair<std::uint32_t, std::uint32_t>{0x0D, 0x100}));

    // Only the selected measurements run; verbose shows each sample.
    Mark();
    sdal_log_clear(sdal_);
    sdal_->verbose = 1;
    kelvra_serdes_phase_cal_diag(sdal_, kLane, 2);
    // Mask 2 accounts for tx of the 3 * tx writes seen with mask 7, so the other measurements make
    // the remaining 2 * tx.
    EXPECT_EQ(ControlOf(0x0D).size(), (std::size_t)tx);
    EXPECT_TRUE(ControlOf(0x0E).empty());
    EXPECT_EQ(Count("## "), (std::size_t)tx);
}

TEST_F(SdalDiag, SingleSteps)
{
    UseMixedChip();
    sdal_->stream_err_logging = 0;
    // Expected values are the 0x40 passed to the call with low bits added: 0x43 is 0x40 | 3 and
    // 0x41 is 0x40 | 1. Address 0xFD is stepped through register 5 with two writes, address 1
    // through register 0x20 with one, and the sensor must get none on either register.
    const struct {
        uint addr;
        std::uint8_t reg;
        std::vector<std::uint32_t> writes;
    } kCases[] = {{1, 0x20, {0x43}}, {0xFD, 5, {0x41, 0x43}}, {kSensorAddr, 0x20, {}}, {kSensorAddr, 5, {}}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.addr);
        // WritesTo returns the whole history, including writes made during setup, so only the tail
        // past this count belongs to the call.
        const std::size_t before = chip_.WritesTo(c.addr, c.reg).size();
        kelvra_scpu_single_step(sdal_, c.addr, 0x40);
        const auto all = chip_.WritesTo(c.addr, c.reg);
        EXPECT_EQ(std::vector<std::uint32_t>(all.begin() + (long)before, all.end()), c.writes);
    }
}

TEST_F(SdalDiag, ScpuTraceInterruptRecordAndStack)
{
    UseDesign(1); // data memory behind its own port
    // Interrupt entries (code 0x100 + n at 0x203 + 3n), the next one going
    // to entry 2: entry 1 is the newest, then 0, then 7 down to 2.
    const std::uint16_t sources[3] = {0x0000, 0xC000, 0x8000};
    // The source word cycles with n % 3: 0x0000 prints as SBM, 0xC000 as Core and 0x8000 as SBus.
    // Entry 7 starts at 0x203 + 21 = 0x218 and gets sources[1], hence Core.
    for (int n = 0; n < 8; n++) {
        Scpu().SetDmem(kLane, 0x203 + 3 * n, (std::uint16_t)(0x100 + n));
        Scpu().SetDmem(kLane, 0x204 + 3 * n, (std::uint16_t)(0x50 + n));
        Scpu().SetDmem(kLane, 0x205 + 3 * n, sources[n % 3]);
    }
    // The word at 0x202 is an offset in words, not an entry number: 6 / 3 = entry 2, at 0x209,
    // which is about to be overwritten and so is listed as the oldest.
    Scpu().SetDmem(kLane, 0x202, 6);
    for (int i = 0; i < 8; i++)
        Scpu().SetDmem(kLane, 0x3F8 + i, (std::uint16_t)(i + 1));
    // The upper half is the stack pointer, 0x03F8, and the lower half the PC, 0x0123. The pointer
    // matches the first of the eight words filled above.
    chip_.Poke(kLane, 0x25, 0x03F80123);
    sdal_log_clear(sdal_);
    EXPECT_EQ(kelvra_scpu_diag(sdal_, kLane, 0), 0) << Log();
    // Removes the level and function name in front of each message, so the comparison covers only
    // the report itself.
    static const std::regex kPrefix("INFO \\([^)]*\\): ");
    const std::string text = std::regex_replace(Log(), kPrefix, "");
    // Each return address joins two stack words as (first << 10) | second: 1 and 2 give 0x0402, 3
    // and 4 give 0x0c04. Rows advance by two words, so Ret2 of one row is Ret1 of the next. Words
    // beyond 0x3FF show as 0, as in the last row.
    EXPECT_EQ(text,
              "\n########## Printing 0 subsequent values of SCPU's PC for SBus address :1 ##########\n"
              "\n########## Last 8 interrupts received for SBus address :1. ##########\n"
              "          Interrupt     Data     Source  (DMEM address)\n"
              " Newest      0x0101   0x0051       Core  (0x0206)\n"
              "             0x0100   0x0050        SBM  (0x0203)\n"
              "             0x0107   0x0057       Core  (0x0218)\n"
              "             0x0106   0x0056        SBM  (0x0215)\n"
              "             0x0105   0x0055       SBus  (0x0212)\n"
              "             0x0104   0x0054       Core  (0x020f)\n"
              "             0x0103   0x0053        SBM  (0x020c)\n"
              " Oldest      0x0102   0x0052       SBus  (0x0209)\n"
              "\n########## Stack dump for SBus address :1. ##########\n"
              "PC: 0x0123  SP: 0x03f8\n"
              "    SP (sp+0 sp+1 sp+2 sp+3)   Ret1   Ret2\n"
              "0x03f8 (   1    2    3    4) 0x0402 0x0c04 ## \n"
              "0x03fa (   3    4    5    6) 0x0c04 0x1406 ## \n"
              "0x03fc (   5    6    7    8) 0x1406 0x1c08 ## \n"
              "0x03fe (   7    8    0    0) 0x1c08 0x0000 ## \n");

    // Steps: one heading, a row per cycle, a single step after each; no
    // stack pointer gives the note.
    chip_.Poke(kLane, 0x25, 0x00000042);
    chip_.Poke(kLane, 0x27, 0xF9050123);
    // Operand pairs are packed low half first: OP1 is 1111 and OP2 is 2222. Register 0x2B is split
    // the same way into A 3333 and B 4444.
    chip_.Poke(kLane, 0x28, 0x22221111);
    chip_.Poke(kLane, 0x29, 0xDEADBEEF);
    chip_.Poke(kLane, 0x2B, 0x44443333);
    sdal_log_clear(sdal_);
    const std::size_t steps = chip_.WritesTo(kLane, 0x20).size();
    kelvra_scpu_diag(sdal_, kLane, 3);
    EXPECT_EQ(Count("  PC   SP ER SCNOZ INS  OP1  OP2   RESULT ST    A    B\n"), 1u) << Log();
    // Stepping leaves the poked registers as they are, so the three cycles print identical rows.
    EXPECT_EQ(Count("0042 0000 1f S-N-Z 123 1111 2222 deadbeef"), 3u) << Log();
    EXPECT_TRUE(Logged("3333 4444  \n")) << Log();
    EXPECT_TRUE(Logged("NOTE: Stack pointer either 0 or not available on this hardware revision.\n")) << Log();
    // A lower bound, since the diagnostic may write register 0x20 for more than the three steps.
    EXPECT_GE(chip_.WritesTo(kLane, 0x20).size() - steps, 3u);
}

} // namespace
} // namespace zkt::test
