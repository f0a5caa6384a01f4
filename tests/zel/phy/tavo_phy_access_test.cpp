// The PHY roads beside plain MDIO: the five-step clause-45 sequence through
// the PHY table's slots (stopping at the first failure, and end to end on the
// simulated PHY's registers 13 and 14), the mPHY handshake, the interconnect
// registers and the page-to-address rules.
#include "../module0/kzq6x_test_support.h"
#include "sim/gigabit/gbe_phy.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_phy_access.h"

#include <vector>

namespace zkt::test {
namespace {

// A PHY table whose register slots note each step and can fail one.
struct Steps {
    struct Step {
        bool read;
        u32 reg;
        u16 value;
    };
    static inline std::vector<Step> steps;
    static inline size_t fail_at = ~size_t{0};
    static s32 Read(tavo_hw *, u32 reg, u16 *value)
    {
        steps.push_back({true, reg, 0});
        if (steps.size() - 1 == fail_at)
            return TAVO_E_PHY;
        *value = 0xD00D;
        return TAVO_OK;
    }
    static s32 Write(tavo_hw *, u32 reg, u16 value)
    {
        steps.push_back({false, reg, value});
        return steps.size() - 1 == fail_at ? TAVO_E_PHY : TAVO_OK;
    }
};

TEST(TavoXmdio, FiveStepsThroughTheSlotsAndTheFirstFailureEndsThem)
{
    tavo_hw hw = {};
    hw.phy.ops.read_reg = &Steps::Read;
    hw.phy.ops.write_reg = &Steps::Write;
    Steps::steps.clear();
    Steps::fail_at = ~size_t{0};
    u16 value = 0;
    ASSERT_EQ(tavo_read_xmdio_reg(&hw, 0x8001, 7, &value), TAVO_OK);
    EXPECT_EQ(value, 0xD00D);
    ASSERT_EQ(Steps::steps.size(), 5u);
    const Steps::Step expected[] = {
        {false, 13, 7}, {false, 14, 0x8001}, {false, 13, 0x4007}, {true, 14, 0}, {false, 13, 0}};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(Steps::steps[i].read, expected[i].read) << i;
        EXPECT_EQ(Steps::steps[i].reg, expected[i].reg) << i;
        EXPECT_EQ(Steps::steps[i].value, expected[i].value) << i;
    }
    Steps::steps.clear();
    ASSERT_EQ(tavo_write_xmdio_reg(&hw, 0x20, 3, 0xABCD), TAVO_OK);
    ASSERT_EQ(Steps::steps.size(), 5u);
    EXPECT_FALSE(Steps::steps[3].read);
    EXPECT_EQ(Steps::steps[3].value, 0xABCD);
    // A failure at any step is the answer and no later step runs.
    for (size_t fail = 0; fail < 5; fail++) {
        Steps::steps.clear();
        Steps::fail_at = fail;
        value = 0x1111;
        EXPECT_EQ(tavo_read_xmdio_reg(&hw, 1, 1, &value), TAVO_E_PHY) << fail;
        EXPECT_EQ(Steps::steps.size(), fail + 1) << fail;
        if (fail < 4) {
            EXPECT_EQ(value, 0x1111) << "no data before step four";
        }
    }
    EXPECT_EQ(tavo_read_xmdio_reg(&hw, 1, 1, nullptr), TAVO_E_PARAM);
}

TEST(TavoPhyPages, AddressOfAPage)
{
    struct Row {
        u32 page, offset, yqd, ekw;
    } rows[] = {
        {0, 25, 1, 2}, {0, 31, 1, 2}, {0, 24, 2, 2}, {0, 16, 2, 2}, {767, 800 * 32, 2, 2}, {768, 0, 1, 1},
        {769, 17, 1, 1}, {800, 17, 1, 1},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tavo_get_phy_addr_for_yqd_page(row.page, row.offset), row.yqd) << row.page << "/" << row.offset;
        EXPECT_EQ(tavo_get_phy_addr_for_ekw_page(row.page), row.ekw) << row.page;
    }
}

class GbePhyRoads : public GbeAdapterTest {
protected:
    void SetUp() override
    {
        GbeAdapterTest::SetUp();
        ASSERT_EQ(Open(), ZEL_SUCCESS);
    }
};

TEST_F(GbePhyRoads, ClauseFortyFiveRegistersOnTheSimulatedPhy)
{
    zkt::sim::GbePhy &phy = model().phy();
    phy.PokeMmd(3, 0x0014, 0x1234);
    u16 value = 0;
    ASSERT_EQ(tavo_read_xmdio_reg(&hw(), 0x0014, 3, &value), TAVO_OK);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(tavo_write_xmdio_reg(&hw(), 0x003C, 7, 0x0006), TAVO_OK);
    EXPECT_EQ(phy.PeekMmd(7, 0x003C), 0x0006);
    EXPECT_EQ(phy.PeekMmd(3, 0x003C), 0) << "another device's register";
    EXPECT_EQ(phy.Peek(13), 0) << "the control register is left on address function";
}

TEST_F(GbePhyRoads, MphyHandshake)
{
    std::vector<u32> control_writes;
    regs().OnWrite(0x0024, [&](u64, u32, u32 after) { control_writes.push_back(after); });
    regs().Poke(0x0024, 0x80000000u); // a request is pending
    regs().Poke(0x0E10, 0xCAFEF00Du);
    u32 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_mphy(&hw(), 0x1234, &value), TAVO_OK);
    EXPECT_EQ(value, 0xCAFEF00Du);
    ASSERT_EQ(control_writes.size(), 3u);
    EXPECT_EQ(control_writes[0], 0xC0000000u) << "the request acknowledged";
    EXPECT_EQ(control_writes[1], 0xC0001234u) << "the address, no line override on a read";
    EXPECT_EQ(control_writes.back(), 0x80000000u);
    control_writes.clear();
    regs().Poke(0x0024, 0);
    ASSERT_EQ(tavo_write_phy_reg_mphy(&hw(), 0x0042, 0x11223344u, true), TAVO_OK);
    EXPECT_EQ(regs().Peek(0x0E10), 0x11223344u);
    ASSERT_EQ(control_writes.size(), 2u);
    EXPECT_EQ(control_writes[0], 0x20000042u);
    EXPECT_EQ(control_writes[1], 0x80000000u);
    // Busy on both looks: a PHY error, nothing written.
    control_writes.clear();
    regs().Poke(0x0024, 0x00010000u);
    EXPECT_EQ(tavo_read_phy_reg_mphy(&hw(), 1, &value), TAVO_E_PHY);
    EXPECT_TRUE(control_writes.empty());
}

TEST_F(GbePhyRoads, InterconnectRegisters)
{
    std::vector<u32> writes;
    regs().OnWrite(0x0034, [&](u64, u32, u32 after) {
        writes.push_back(after);
        if (after & 0x00200000u)
            regs().Poke(0x0034, after | 0xBEEF);
    });
    u16 value = 0;
    ASSERT_EQ(tavo_read_tlsk_reg_locked(&hw(), 0x25, &value), TAVO_OK);
    EXPECT_EQ(value, 0xBEEF);
    ASSERT_EQ(tavo_write_tlsk_reg_locked(&hw(), 3, 0x0102), TAVO_OK);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], 0x00250000u) << "five offset bits with the read enable";
    EXPECT_EQ(writes[1], 0x00030102u);
    // The shared code's own entries take the PHY around the same access.
    writes.clear();
    ASSERT_EQ(tavo_read_tlsk_reg(&hw(), 0x07, &value), TAVO_OK);
    ASSERT_EQ(tavo_write_tlsk_reg(&hw(), 0x07, 0x0002), TAVO_OK);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], 0x00270000u);
    EXPECT_EQ(writes[1], 0x00070002u);
}

} // namespace
} // namespace zkt::test
