// The PCIe transmit components over LCB register maps: the coefficient
// word's fields, the generation and lane checks before any access, the
// register each lane, generation and flag reads (and in which space), the
// FS/LF layouts, and the forms a variant leaves to the base.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "pcie_tx.h"

namespace {

// LCB spaces as maps keyed by (space, address); the Ondel window is space 0.
class TxLcbAdapter : public CAdapter {
public:
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode) override
    {
        return ExecutePCIeLCB(address, value, mode, E_REGISTER_SPACE_PCIE_LCB(0));
    }
    u32 ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB, E_REGISTER_SPACE_PCIE_LCB space) override
    {
        reads.push_back({(u32)space, address});
        if (address == failing)
            return 0xC86B8013u;
        value = lcb[{(u32)space, address}];
        return 0;
    }
    std::map<std::pair<u32, u32>, u32> lcb;
    std::vector<std::pair<u32, u32>> reads;
    u32 failing = 0;
};

bool SameCoefficients(const TXFFE_COEF &a, const TXFFE_COEF &b)
{
    return a.pre == b.pre && a.main == b.main && a.post == b.post && a.extra1 == b.extra1 && a.extra2 == b.extra2;
}

TEST(PCIeTxTest, CoefficientRegistersByLaneGenerationAndFlag)
{
    TxLcbAdapter adapter;
    PCIeTxOKL okl(&adapter);
    PCIeTxOndel ondel(&adapter);
    const u32 word = 0x3F000u | 1u << 6 | 1u; // C-1 63, C0 1, C+1 1
    const struct {
        const char *generation; // nullptr: the Ondel form
        u16 lane;
        bool negotiated;
        u32 space, address;
    } cases[] = {
        {"GEN4", 2, false, 1, 0x6A48}, {"GEN4", 15, true, 1, 0x6A3C}, {"GEN3", 0, true, 1, 0x7C80},
        {"GEN3", 3, false, 1, 0x7CCC}, {nullptr, 7, true, 0, 0x759C}, {nullptr, 1, false, 0, 0x75C4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        adapter.reads.clear();
        adapter.lcb[{c.space, c.address}] = word;
        TXFFE_COEF coef{};
        const u32 status = c.generation ? okl.GetNegotiatedCoeffs(coef, c.lane, c.generation, c.negotiated)
                                        : ondel.GetNegotiatedCoeffs(coef, c.lane, c.negotiated);
        ASSERT_EQ(status, 0u);
        EXPECT_EQ(adapter.reads, (std::vector<std::pair<u32, u32>>{{c.space, c.address}}));
        EXPECT_TRUE(SameCoefficients(coef, TXFFE_COEF{63, 1, 1, -64, -64}));
    }
    // Refused before any access, nothing filled.
    adapter.reads.clear();
    TXFFE_COEF untouched{5, 5, 5, 5, 5};
    for (const char *generation : {"gen3", "Gen4", "GEN2", ""})
        EXPECT_EQ(okl.GetNegotiatedCoeffs(untouched, 0, generation, true), 1u) << generation;
    EXPECT_EQ(okl.GetNegotiatedCoeffs(untouched, 16, "GEN3", true), 1u);
    EXPECT_EQ(ondel.GetNegotiatedCoeffs(untouched, 8, true), 1u);
    EXPECT_TRUE(adapter.reads.empty());
    EXPECT_TRUE(SameCoefficients(untouched, TXFFE_COEF{5, 5, 5, 5, 5}));
    // A failing read fills nothing.
    adapter.failing = 0x7C80;
    EXPECT_EQ(okl.GetNegotiatedCoeffs(untouched, 0, "GEN3", true), 0xC86B8013u);
    EXPECT_TRUE(SameCoefficients(untouched, TXFFE_COEF{5, 5, 5, 5, 5}));
}

TEST(PCIeTxTest, FullSwingAndLowFrequencyLayouts)
{
    TxLcbAdapter adapter;
    PCIeTxOKL okl(&adapter);
    PCIeTxOndel ondel(&adapter);
    FS_LF_STATUS gen3{}, gen4{};
    adapter.lcb[{0, 0xBB0}] = 0x0FC00000u;
    ASSERT_EQ(okl.GetFsLf(gen3, gen4), 0u);
    EXPECT_EQ(gen4.lowFrequency, 63u);
    EXPECT_EQ(gen4.fullSwing, 0u);
    EXPECT_TRUE(gen4.fullSwingLanesSynced && gen4.lowFrequencyLanesSynced && gen3.fullSwingLanesSynced);
    adapter.lcb[{0, 0xBB0}] = 0x00002A15u;
    ASSERT_EQ(okl.GetFsLf(gen3, gen4), 0u);
    EXPECT_EQ(gen3.fullSwing, 0x15u);
    EXPECT_EQ(gen3.lowFrequency, 0x2Au);

    // Partner: Gen3 full swing 0x3F unsynced, low frequency 1 synced; Gen4
    // full swing 2 synced, low frequency 0x20 unsynced.
    adapter.lcb[{0, 0xB9C}] = 0x3Fu | 0x81u << 8 | (0x82u | 0x20u << 8) << 16;
    ASSERT_EQ(okl.GetPartnerFsLf(gen3, gen4), 0u);
    EXPECT_EQ(gen3.fullSwing, 0x3Fu);
    EXPECT_FALSE(gen3.fullSwingLanesSynced);
    EXPECT_EQ(gen3.lowFrequency, 1u);
    EXPECT_TRUE(gen3.lowFrequencyLanesSynced);
    EXPECT_EQ(gen4.fullSwing, 2u);
    EXPECT_TRUE(gen4.fullSwingLanesSynced);
    EXPECT_EQ(gen4.lowFrequency, 0x20u);
    EXPECT_FALSE(gen4.lowFrequencyLanesSynced);

    FS_LF_STATUS fs{};
    adapter.lcb[{0, 0x71B0}] = 0x3Fu << 22 | 0x05u << 16 | 0xFFFF;
    ASSERT_EQ(ondel.GetFsLf(fs), 0u);
    EXPECT_EQ(fs.fullSwing, 0x3Fu);
    EXPECT_EQ(fs.lowFrequency, 5u);
    EXPECT_TRUE(fs.fullSwingLanesSynced && fs.lowFrequencyLanesSynced);
    adapter.lcb[{0, 0x719C}] = 0x11u | 0x22u << 8 | 1u << 17;
    ASSERT_EQ(ondel.GetPartnerFsLf(fs), 0u);
    EXPECT_EQ(fs.fullSwing, 0x11u);
    EXPECT_EQ(fs.lowFrequency, 0x22u);
    EXPECT_FALSE(fs.fullSwingLanesSynced);
    EXPECT_TRUE(fs.lowFrequencyLanesSynced);

    // Each variant leaves the other's forms to the base.
    TXFFE_COEF coef{};
    EXPECT_EQ(okl.GetFsLf(fs), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(okl.GetNegotiatedCoeffs(coef, 0, true), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ondel.GetPartnerFsLf(gen3, gen4), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ondel.GetNegotiatedCoeffs(coef, 0, "GEN3", true), ZEL_NOT_IMPLEMENTED);
}

} // namespace
