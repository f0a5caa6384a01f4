// Chip diagnostics on the simulated chip: the request's defaults, SBus dumps
// (the process monitor's short range, base-2 values), the process monitor
// metric with and without a working soft reset, phase-slip measurements and
// SCPU single steps.
#include <regex>

#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

constexpr uint kPmroAddr = 2, kSensorAddr = 3;

class SdalDiag : public SdalLaneTest {
protected:
    void UseMixedChip()
    {
        Set("devices", "3");
        Set("ip-types", "1,11,17");
        Discover();
    }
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
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.soft_reset);
        Set("pmro-soft-reset", c.soft_reset);
        Set("pmro-metric", "0x2345");
        UseMixedChip();
        const u64 start = clock_.Peek();
        EXPECT_EQ(kelvra_pmro_get_metric(sdal_, kPmroAddr), 0x2345u);
        EXPECT_EQ(clock_.Peek() - start, c.pauses_ms * 1000000ull);
        EXPECT_EQ(Logged("WARNING (kelvra_pmro_get_metric"), c.workaround) << Log();
        EXPECT_EQ(Logged("Working around non-implemented soft SBus reset.\n"), c.workaround) << Log();
    }
    // Not a monitor, or a server that measures it itself: 0 and no access.
    EXPECT_EQ(kelvra_pmro_get_metric(sdal_, kSensorAddr), 0u);
    EXPECT_TRUE(Logged("is not supported by kelvra_pmro_get_metric")) << Log();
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
    kelvra_serdes_phase_cal_diag(sdal_, kLane, 7);
    for (const char *name : {"TX core -> LSB", "TX LSB -> ESB", "RX ESB -> LSB"})
        EXPECT_TRUE(Logged(std::string(name) +
                           ": number of slips to first transition: -1. Size of first full window: 0\n"))
            << Log();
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
    EXPECT_EQ(ControlOf(0x0D).size(), (std::size_t)tx);
    EXPECT_TRUE(ControlOf(0x0E).empty());
    EXPECT_EQ(Count("## "), (std::size_t)tx);
}

TEST_F(SdalDiag, SingleSteps)
{
    UseMixedChip();
    sdal_->stream_err_logging = 0;
    const struct {
        uint addr;
        std::uint8_t reg;
        std::vector<std::uint32_t> writes;
    } kCases[] = {{1, 0x20, {0x43}}, {0xFD, 5, {0x41, 0x43}}, {kSensorAddr, 0x20, {}}, {kSensorAddr, 5, {}}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.addr);
        const std::size_t before = chip_.WritesTo(c.addr, c.reg).size();
        kelvra_scpu_single_step(sdal_, c.addr, 0x40);
        const auto all = chip_.WritesTo(c.addr, c.reg);
        EXPECT_EQ(std::vector<std::uint32_t>(all.begin() + (long)before, all.end()), c.writes);
    }
}

} // namespace
} // namespace zkt::test
