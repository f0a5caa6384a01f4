// The Yardmoss family adapter: its M46K PHY current from construction, and
// the transmitter test modes by mode word reaching the simulated M46K PHY's
// registers (the adapter's PHY register access answered by the model, the
// generator's waits on a virtual clock).
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "../shell/function_info_capture.h"
#include "adapter_yardmoss.h"
#include "os_platform.h"
#include "phy.h"
#include "sim/core/virtual_clock.h"
#include "sim/m46k/m46k_phy.h"

namespace {

// An adapter whose PHY registers are the model's.
struct YardmossOnModel : Adapter_Yardmoss {
    YardmossOnModel() { BuildPhy(); }
    u32 ReadPhy(u32 page, u32 reg, u16 *value) override { return m46k.Read(page, reg, *value); }
    u32 WritePhy(u32 page, u32 reg, u16 value) override { return m46k.Write(page, reg, value); }
    zkt::sim::M46kPhyModel m46k;
};

struct YardmossTest : ::testing::Test {
    YardmossTest()
    {
        zel::os::SetClock(&clock);
        adapter.m46k.SetClock(&clock);
    }
    ~YardmossTest() override { zel::os::SetClock(nullptr); }
    zkt::sim::VirtualClock clock;
    YardmossOnModel adapter;
};

TEST_F(YardmossTest, BuildsTheM46kPhy)
{
    EXPECT_EQ(adapter.GetClassName(), "Adapter_Yardmoss");
    ASSERT_NE(adapter.getCurrentPhy(), nullptr);
    EXPECT_EQ(adapter.getCurrentPhy()->getTag(), "M46K");
    EXPECT_EQ(adapter.internalPhyType, 14u);
    std::string out;
    EXPECT_EQ(adapter.getHelp("TX SET-PATTERN", out), ZEL_NOT_IMPLEMENTED);
}

TEST_F(YardmossTest, ModeWordsToCodes)
{
    struct Case {
        std::list<std::string> words;
        u32 code;
    } const cases[] = {
        {{"P:2P5G4DT3"}, 36}, {{"LANE:0", "P:G2"}, 17}, {{"P:G1", "P:G4"}, 19}, {{"P:g1"}, 0},
        {{"PATTERN:G1"}, 0},  {{"P:G1:X"}, 16},         {{"P:"}, 0},          {{"P:G0"}, 15},
        {{"P:2P5G7"}, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.back());
        std::list<std::string> words = c.words;
        std::string out = "kept";
        // The mode word's code reaches the generator: one the generator
        // does not take prints its line after resetting the test modes.
        const size_t before = adapter.m46k.writes().size();
        OutputCapture output;
        EXPECT_EQ(adapter.TxSetPattern(words, out), 0u);
        EXPECT_EQ(out, "kept");
        const bool refused = output.channel->All() == "Pattern not supported\r\n";
        EXPECT_EQ(refused, c.code == 0 || (c.code > 19 && c.code < 32) || c.code == 33 || c.code == 41)
            << output.channel->All();
        EXPECT_GT(adapter.m46k.writes().size(), before);
    }
    EXPECT_EQ(Adapter_Yardmoss::TestModeCode("2P5G4DT3"), 36u);
    EXPECT_EQ(Adapter_Yardmoss::TestModeCode("G4"), 19u);
    EXPECT_EQ(Adapter_Yardmoss::TestModeCode("2P5G1"), 31u);
}

TEST_F(YardmossTest, TestModeRegistersOnTheModel)
{
    // Code 36 writes its value into register 132 of page 1 last.
    std::list<std::string> words = {"P:2P5G4DT3"};
    std::string out;
    ASSERT_EQ(adapter.TxSetPattern(words, out), 0u);
    EXPECT_EQ(adapter.m46k.Peek(1, 132), 0x9000);
}

TEST_F(YardmossTest, NoWordsAndFailingAccess)
{
    std::list<std::string> none;
    std::string out;
    EXPECT_EQ(adapter.TxSetPattern(none, out), 1u);
    EXPECT_TRUE(adapter.m46k.writes().empty());
    adapter.m46k.FailReads(0, 9, ZEL_HARDWARE_FAILURE);
    std::list<std::string> words = {"P:G1"};
    EXPECT_EQ(adapter.TxSetPattern(words, out), ZEL_HARDWARE_FAILURE);
}

} // namespace
