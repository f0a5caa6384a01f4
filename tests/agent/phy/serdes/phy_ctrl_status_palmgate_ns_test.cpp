// The PalmGateNS SerDes control and status against the simulated Jastro
// firmware's lane registers: lane addressing, transmit FFE write, refusals
// and read-back, the receive equaliser read-out with its TDFE positions, and
// the transmitter and pattern through the test programs.
#include <gtest/gtest.h>

#include "jastro_bit_prog.h"
#include "jastro_cpi.h"
#include "jastro_test_support.h"
#include "phy_ctrl_status_palmgate_ns.h"

namespace {

using zkt::sim::JastroFirmwareModel;

class PalmGateNsCtrlTest : public ::testing::Test, protected zkt::test::VirtualClockTest {
protected:
    PalmGateNsCtrlTest() { ctrl_.setBitProgObj(&prog_); }
    u32 WritesOf(u32 address) const { return static_cast<u32>(adapter_.firmware.WritesTo(address).size()); }
    zkt::test::JastroAdapter adapter_{&clock};
    JastroCPI cpi_{&adapter_};
    JastroBitProg prog_{&adapter_, &cpi_};
    PhyCtrlStatusPalmGateNS ctrl_{&adapter_};
};

TEST_F(PalmGateNsCtrlTest, LaneRegistersOfTheTwoHalves)
{
    const struct {
        u32 lane, address;
    } cases[] = {{0, 0x88658}, {3, 0x88658 + 0x6000}, {4, 0x88658 + 0x86000}, {7, 0x88658 + 0x80000}};
    for (const auto &c : cases) {
        adapter_.lane = c.lane;
        EXPECT_EQ(ctrl_.GetRegisterAddressBasedOnLane(9, 0x88658), c.address) << c.lane;
    }
}

TEST_F(PalmGateNsCtrlTest, TxffeFieldsKeepTheOtherBits)
{
    adapter_.lane = 4;
    const u32 reg = 0x88658 + 0x86000;
    adapter_.firmware.Poke(reg, 0xFFFFFFFFu);
    ASSERT_EQ(ctrl_.SetDfxTxffeValues(0, {5, 30, 9, 0, 0}), 0u);
    EXPECT_EQ(adapter_.firmware.Peek(reg), 0xFFFFC000u | 9u << 10 | 30u << 4 | 5u << 1 | 1u);
    std::list<s32> values = {7};
    ASSERT_EQ(ctrl_.GetDfxTxffeDataAll(0, values), 0u);
    EXPECT_EQ(values, (std::list<s32>{7, 5, 30, 9}));
}

// Values outside their fields would set bits of the neighbouring fields (a
// negative pre-cursor all of bits 31:14), and a failed read would write back
// bits never read: both are refused with nothing written.
TEST_F(PalmGateNsCtrlTest, TxffeRefusesWhatWouldSpillOrWasNotRead)
{
    const u32 reg = 0x88658;
    const TXFFE_COEF refused[] = {{-1, 30, 9, 0, 0}, {8, 30, 9, 0, 0}, {5, 64, 9, 0, 0}, {5, 30, 16, 0, 0},
                                  {5, -2, 9, 0, 0}};
    for (const TXFFE_COEF &c : refused)
        EXPECT_EQ(ctrl_.SetDfxTxffeValues(0, c), 1u) << c.pre << " " << c.main << " " << c.post;
    EXPECT_TRUE(adapter_.firmware.Log().empty());
    adapter_.firmware.failing = {reg};
    EXPECT_EQ(ctrl_.SetDfxTxffeValues(0, {7, 63, 15, 0, 0}), 1u);
    EXPECT_EQ(WritesOf(reg), 0u);
    std::list<s32> values;
    EXPECT_EQ(ctrl_.GetDfxTxffeDataAll(0, values), 1u);
    EXPECT_TRUE(values.empty());
}

// A port without a SerDes lane of its own (255 when no mapping was found)
// has no lane registers: the lane formula would wrap to a register far
// outside them, where a forced tap would be written and a read-out would
// pass for the port's. Nothing is touched and each answers not implemented.
TEST_F(PalmGateNsCtrlTest, NoLaneOfItsOwnTouchesNoRegister)
{
    for (const u32 lane : {8u, 255u}) {
        SCOPED_TRACE(lane);
        adapter_.lane = lane;
        adapter_.firmware.ClearLog();
        std::list<s32> taps;
        std::list<std::pair<std::string, s32>> equaliser;
        EXPECT_EQ(ctrl_.SetDfxTxffeValues(0, {5, 30, 9, 0, 0}), 0xC86A0003u);
        EXPECT_EQ(ctrl_.GetDfxTxffeDataAll(0, taps), 0xC86A0003u);
        EXPECT_EQ(ctrl_.GetDfxRxffeDataAll(0, equaliser), 0xC86A0003u);
        EXPECT_TRUE(taps.empty());
        EXPECT_TRUE(equaliser.empty());
        EXPECT_TRUE(adapter_.firmware.Log().empty());
    }
}

TEST_F(PalmGateNsCtrlTest, ReceiveEqualiserReadOut)
{
    adapter_.lane = 2;
    const u32 block = 0x88B34 + 2 * 0x2000;
    adapter_.firmware.Poke(block + 0x20, 0x1FF);                       // DFE-EVEN-0 -1, DFE-ODD-0 0
    adapter_.firmware.Poke(block + 0x2C, 0x80u << 24 | 0x7Fu);           // ODD-5 -128, EVEN-4 127
    adapter_.firmware.Poke(block + 0x50, 0xFFu << 21);                   // TDFE-ODD-0 -1
    adapter_.firmware.Poke(block + 0x40, 3u << 5 | 2u << 10 | 1u << 15); // delays 3 and 2
    std::list<std::pair<std::string, s32>> values;
    ASSERT_EQ(ctrl_.GetDfxRxffeDataAll(0, values), 0u);
    ASSERT_EQ(values.size(), 38u);
    std::map<std::string, s32> byName(values.begin(), values.end());
    EXPECT_EQ(byName["DFE-EVEN-0"], -1);
    EXPECT_EQ(byName["DFE-ODD-0"], 0);
    EXPECT_EQ(byName["DFE-EVEN-4"], 127);
    EXPECT_EQ(byName["DFE-ODD-5"], -128);
    EXPECT_EQ(byName["TDFE-ODD-0"], -1);
    EXPECT_EQ(byName["TDFE-DLY-1"], 3);
    EXPECT_EQ(byName["TDFE-DLY-2"], 2);
    std::vector<s32> positions;
    for (int n = 1; n <= 8; n++)
        positions.push_back(byName["TDFE-POSITION-" + std::to_string(n)]);
    EXPECT_EQ(positions, (std::vector<s32>{13, 14, 15, 16, 21, 22, 23, 24}));
    EXPECT_EQ(values.front().first, "DFE-EVEN-0");
    EXPECT_EQ(std::next(values.begin(), 29)->first, "TDFE-DLY-2");
    EXPECT_EQ(adapter_.firmware.Log().size(), 10u); // ten registers, each read once

    // A failing register ends the read-out; what came before stays.
    adapter_.firmware.failing = {block + 0x50};
    std::list<std::pair<std::string, s32>> partial;
    EXPECT_EQ(ctrl_.GetDfxRxffeDataAll(0, partial), 1u);
    EXPECT_EQ(partial.size(), 12u);
}

TEST_F(PalmGateNsCtrlTest, PatternAndTransmitterThroughTheTestPrograms)
{
    adapter_.lane = 1;
    const u32 start = 0x80000000u, txPrbs = 0x126u << 21, lane = 1u << 11;
    ASSERT_EQ(ctrl_.SetDfxPattern(1, "PRBS7", 2), 0u);
    EXPECT_EQ(adapter_.firmware.Programs(),
              (std::vector<u32>{start | txPrbs | 3u << 14 | lane, start | txPrbs | 7u << 14 | lane}));
    ASSERT_EQ(ctrl_.SetDfxPattern(1, "PRBS31", 1), 0u);
    EXPECT_EQ(adapter_.firmware.Programs().back(), start | txPrbs | 3u << 14 | lane | 1u);
    EXPECT_EQ(adapter_.firmware.Programs().size(), 4u); // PRBS31 twice
    EXPECT_EQ(ctrl_.SetDfxPattern(1, "prbs7", 1), 1u);
    ASSERT_EQ(ctrl_.SetDfxEnableTXSerdes(1, true), 0u);
    EXPECT_EQ(adapter_.firmware.Programs().back(), start | 0x86u << 21 | lane | 1u);

    PhyCtrlStatusPalmGateNS bare(&adapter_);
    EXPECT_EQ(bare.SetDfxPattern(1, "PRBS7", 1), 0xC86A0003u);
    EXPECT_EQ(bare.SetDfxEnableTXSerdes(1, true), 0xC86A0003u);
}

} // namespace
