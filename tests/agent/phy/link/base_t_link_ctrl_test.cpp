// The LDRV-family copper link control over a simulated LDRV PHY: the two
// ability tables, the autonegotiation restart, read-modify-writes that stop
// at a failed read, and the base's defaults.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "base_t_link_ctrl_variants.h"
#include "copper_test_support.h"

namespace base_t_link_ctrl_test {

using zkt::test::CopperMdioAdapter;

// Checks copper link controls against a simulated PHY by seeding a register, calling the control
// and comparing the register or the count of writes afterwards. The fixture gives each test a
// fresh adapter, which every control built in that test shares, so register contents carry over
// from one call to the next unless they are seeded again. The last test needs no adapter and
// covers only the splitting of comma lists.
class CopperLinkCtrl : public ::testing::Test {
protected:
    CopperMdioAdapter adapter;
};

TEST_F(CopperLinkCtrl, AbilityTablesOfEachClass)
{
    BaseTLinkCtrlLDRV ldrv(&adapter);
    BaseTLinkCtrlLDRVInt ldrvInt(&adapter);
    BaseTLinkCtrlTRVQ trvq(&adapter);
    BaseTLinkCtrlTRVQInt trvqInt(&adapter);
    struct Case {
        BaseTLinkCtrl *ctrl;
        const char *word;
        u32 result;
        u16 reg, bit;
    };
    // Rows with result 1 are words that class refuses, so their register and bit are unused.
    // Matching is exact: "1gbaset" is refused even by the class with the larger table.
    const Case cases[] = {
        {&ldrv, "10GBASET", 0, 0x0020, 12},     {&ldrv, "1GBASET", 0, 0xC400, 15},
        {&ldrv, "100BASETX", 0, 0x0010, 8},     {&ldrv, "2.5GBASET", 1, 0, 0},
        {&trvq, "5GBASET", 1, 0, 0},            {&ldrvInt, "2.5GBASET", 0, 0xC400, 10},
        {&ldrvInt, "5GBASET", 0, 0xC400, 11},   {&trvqInt, "10GBASET-EEE", 0, 0x003C, 3},
        {&trvqInt, "1GBASET-EEE", 0, 0x003C, 2}, {&ldrvInt, "1gbaset", 1, 0, 0},
        {&ldrvInt, "", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // The seed sets bits 0 and 8 so that a lost neighbouring bit shows. For "10GBASET" (bit
        // 12) setting gives 0x1101 and resetting 0x0101; for "100BASETX" bit 8 is already set, so
        // setting keeps 0x0101 and resetting gives 0x0001.
        for (u16 reg : {0x0010, 0x0020, 0x003C, 0xC400})
            adapter.phy.Poke(7, reg, 0x0101);
        // Counted after seeding, so a difference can only come from the control's own calls.
        const size_t writes = adapter.phy.Written().size();
        EXPECT_EQ(c.ctrl->SetANCapabilities(c.word), c.result);
        if (c.result != 0) {
            EXPECT_EQ(c.ctrl->ResetANCapabilities(c.word), c.result);
            EXPECT_EQ(adapter.phy.Written().size(), writes) << "nothing touched";
            continue;
        }
        EXPECT_EQ(adapter.phy.Peek(7, c.reg), 0x0101 | 1u << c.bit);
        EXPECT_EQ(c.ctrl->ResetANCapabilities(c.word), 0u);
        EXPECT_EQ(adapter.phy.Peek(7, c.reg), 0x0101 & ~(1u << c.bit));
        u32 mmd = 0, reg = 0, bit = 0;
        EXPECT_EQ(c.ctrl->GetCapabilitiesAddress(c.word, mmd, reg, bit), 0u);
        EXPECT_EQ(mmd, 7u);
        EXPECT_EQ(reg, c.reg);
        EXPECT_EQ(bit, c.bit);
    }
}

TEST_F(CopperLinkCtrl, RestartKeepsTheControlWordAndStopsAtAFailedRead)
{
    BaseTLinkCtrlTRVQ trvq(&adapter);
    adapter.phy.Poke(7, 0, 0x1000); // autonegotiation enabled
    EXPECT_EQ(trvq.restartAn(), 0u);
    EXPECT_EQ(adapter.phy.Peek(7, 0), 0x1200);
    // Seeded again because 0x1200 from the first restart would satisfy the next check without any
    // write. The argument false still restarts: 0x1000 gains bit 9.
    adapter.phy.Poke(7, 0, 0x1000);
    EXPECT_EQ(trvq.SetANRestart(false), 0u);
    EXPECT_EQ(adapter.phy.Peek(7, 0), 0x1200);

    // A failed read writes nothing back: the word read would clear
    // autonegotiation enable (or set every bit).
    adapter.phy.failing_reads = {7u << 16 | 0x0000, 7u << 16 | 0xC400};
    adapter.phy.Poke(7, 0, 0x1000);
    // Both calls below must leave this count unchanged, which also catches a write that happens to
    // store the same value.
    const size_t writes = adapter.phy.Written().size();
    EXPECT_EQ(trvq.restartAn(), CopperMdioAdapter::kReadFailed);
    EXPECT_EQ(trvq.SetANCapabilities("1GBASET"), CopperMdioAdapter::kReadFailed);
    EXPECT_EQ(adapter.phy.Written().size(), writes);
    EXPECT_EQ(adapter.phy.Peek(7, 0), 0x1000);
}

TEST_F(CopperLinkCtrl, BaseDefaults)
{
    BaseTLinkCtrl base(&adapter);
    OutputCapture printed;
    EXPECT_EQ(base.restartAn(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(printed.Text(), "Warning: restartAn() is not implemented\r\n");
    u32 a = 0, b = 0, c = 0;
    EXPECT_EQ(base.GetCapabilitiesAddress("10GBASET", a, b, c), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SetEeeMode("10G", "IEEE-EEE", 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SoftReset(), ZEL_NOT_IMPLEMENTED);
    // Comparing the whole text again shows that the three calls after restartAn() printed nothing.
    EXPECT_EQ(printed.Text(), "Warning: restartAn() is not implemented\r\n") << "only restartAn speaks";
}

TEST(CopperWords, CommaListsKeepEmptyWords)
{
    // The word count is one more than the comma count, so empty text gives one empty word. Spaces
    // are kept, as " 5G" shows.
    EXPECT_EQ(BaseTWords(""), std::vector<std::string>{""});
    EXPECT_EQ(BaseTWords("10G,,1G"), (std::vector<std::string>{"10G", "", "1G"}));
    EXPECT_EQ(BaseTWords("10G,"), (std::vector<std::string>{"10G", ""}));
    EXPECT_EQ(BaseTWords(" 5G"), std::vector<std::string>{" 5G"});
}

} // namespace base_t_link_ctrl_test
