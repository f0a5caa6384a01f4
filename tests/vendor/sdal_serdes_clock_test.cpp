// Clock selection on simulated lanes: the interrupt 0x30 word built from the
// read-back registers, the receiver clocks written directly on designs 2 and
// 9, their read-back and log line, and the status record's clock field.
#include "sdal_lane_fixture.h"

namespace zkt::test {
namespace {

class SdalSerdesClock : public SdalLaneTest {};

TEST_F(SdalSerdesClock, ProcessorClockKeepsThePllFieldOnArchitecture2)
{
    UseDesign(10);
    ASSERT_EQ(sdal_get_pcs_architecture(sdal_, kLane), 2);
    SetEsb(10, 1048, 2285); // a third clock field the lane reports
    ASSERT_EQ(kelvra_serdes_set_tx_pll_clk_src(sdal_, kLane, 0x10), 0) << Log();
    EXPECT_EQ(kelvra_serdes_get_tx_pll_clk_src(sdal_, kLane), 0x10);
    Mark();
    EXPECT_EQ(kelvra_serdes_set_scpu_clk_src(sdal_, kLane, 2), 0) << Log();
    EXPECT_EQ(Control(), (Sent{{0x30, 0x12}}));
    EXPECT_EQ(kelvra_serdes_get_scpu_clk_src(sdal_, kLane), 2);
    EXPECT_EQ(sdal_serdes_get_int30_bits(sdal_, kLane, 0xFFF), 0x812u);
}

TEST_F(SdalSerdesClock, ArchitectureOneCarriesTheThirdField)
{
    UseDesign(2); // process B, IP revision 0: architecture 1
    ASSERT_EQ(sdal_get_pcs_architecture(sdal_, kLane), 1);
    SetEsb(2, 193, 3 << 8); // bit 3 clear: third field 3 present
    EXPECT_EQ(kelvra_serdes_set_scpu_clk_src(sdal_, kLane, 14), 0) << Log(); // TX_F20 goes as its low bits
    EXPECT_EQ(Control(), (Sent{{0x30, 0x800 | 3 << 8 | 6}}));
}

TEST_F(SdalSerdesClock, Design2DfeClockIsWrittenDirectly)
{
    UseDesign(2);
    const struct {
        int source;
        std::uint16_t q, p;
    } kCases[] = {{0, 1, 2}, {1, 1, 8}, {2, 1, 4}, {3, 8, 2}};
    for (const auto &c : kCases) {
        EXPECT_EQ(kelvra_serdes_set_rx_dfe_clock(sdal_, kLane, c.source), 1);
        EXPECT_EQ(GetEsb(2, 183) >> 12, c.q) << c.source;
        EXPECT_EQ(GetEsb(2, 147) >> 12, c.p) << c.source;
    }
    EXPECT_TRUE(ControlOf(0x0F).empty());
    // Data clock: PD and rclk directly, the others by interrupt.
    EXPECT_EQ(kelvra_serdes_set_rx_data_clock(sdal_, kLane, 1), 1);
    EXPECT_EQ(ControlOf(0x0F), (Sent{{0x0F, 0x10}}));
}

TEST_F(SdalSerdesClock, Design2ReadAndItsLogLine)
{
    UseDesign(2);
    SetEsb(2, 147, 1 << 3);
    SetEsb(2, 183, 1 << 3);
    Kelvra_serdes_rx_clocks_t rec = {};
    Verbose(0);
    EXPECT_EQ(kelvra_serdes_rx_clock_read(sdal_, kLane, &rec), 0);
    EXPECT_EQ(rec.data, 1u); // P bit 3 wins over Q bit 3
    EXPECT_FALSE(Logged("Read Rx clocks")) << Log();
    Verbose(4);
    EXPECT_EQ(kelvra_serdes_rx_clock_read(sdal_, kLane, &rec), 0);
    EXPECT_TRUE(Logged("Read Rx clocks structure: { Data : iclk, Edge : PD, Test : PD, DFE : PD, CDC : DATA }"))
        << Log();
}

TEST_F(SdalSerdesClock, ApplyWritesFlaggedMembersInOrder)
{
    UseDesign(1);
    const Kelvra_serdes_rx_clocks_t rec = {1, 2, 3, 2, 9};
    EXPECT_EQ(kelvra_serdes_rx_clock_apply(sdal_, kLane, KELVRA_RX_CLK_DATA | KELVRA_RX_CLK_TEST | KELVRA_RX_CLK_CDC, &rec),
              0);
    EXPECT_EQ(Control(), (Sent{{0x0F, 0x10}, {0x0F, 0x34}, {0x0F, 0x12}}));
    char *text = kelvra_serdes_rx_clock_print(sdal_, kLane, KELVRA_RX_CLK_EDGE | KELVRA_RX_CLK_CDC, &rec);
    EXPECT_STREQ(text, "\n    Edge : qclk\n    CDC  : ~iclk");
    sdal_free(sdal_, text, "test");
}

TEST_F(SdalSerdesClock, StatusRecordReportsTheProcessorClock)
{
    UseDesign(2);
    ASSERT_EQ(kelvra_serdes_set_scpu_clk_src(sdal_, kLane, 3), 0) << Log();
    Kelvra_scpu_status_record_t record;
    kelvra_scpu_status(sdal_, kLane, 0, &record);
    EXPECT_EQ(record.clk, 3u);
}

} // namespace
} // namespace zkt::test
