// The 100-gigabit PHY's PCIe link, transmit and LTSSM logger components over
// the family adapter's own LCB window, against the simulated PCIe core:
// register spaces 0 and 1 by the window, framing errors and their clear,
// the local FS/LF word, Gen4 coefficients in space 1 and the logger mounted
// in space 0.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "ltssm_logger.h"
#include "oskaland_test_support.h"
#include "pcie_link_okl.h"
#include "pcie_tx.h"

namespace zkt::test {
namespace {

class OskalandPcieCoreTest : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
    }
    sim::OzukLcbWindow &core() { return Model(0).lcb(); }
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandPcieCoreTest, LinkAndTransmitComponentsReadBothSpaces)
{
    PCIeLinkOKL link(adapter_);
    core().core().Poke(0, 0x99C, 1u << 16 | 1u << 25 | 0xFFFF);
    std::list<std::string> framing;
    EXPECT_EQ(link.GetFramingErrorInfo(framing), 0u);
    EXPECT_EQ(framing, (std::list<std::string>{"DW1_ERR", "DUMP_IN-DLLP_ERR"}));
    EXPECT_EQ(link.ClearPhyLogicErrors(), 0u);
    EXPECT_EQ(core().core().Peek(0, 0x99C), 0xFFFFu);
    framing.clear();
    EXPECT_EQ(link.GetFramingErrorInfo(framing), 0u);
    EXPECT_TRUE(framing.empty());

    PCIeTxOKL tx(adapter_);
    core().core().Poke(0, 0xBB0, 0x0FC00000);
    FS_LF_STATUS gen3{}, gen4{};
    EXPECT_EQ(tx.GetFsLf(gen3, gen4), 0u);
    EXPECT_EQ(gen4.lowFrequency, 63u);
    EXPECT_EQ(gen4.fullSwing, 0u);
    // Gen4 partner coefficients of lane 2 come from space 1 only.
    core().core().Poke(1, 0x6A48, 63u << 12 | 1u << 6 | 1u);
    core().core().Poke(0, 0x6A48, 0);
    TXFFE_COEF coef{};
    EXPECT_EQ(tx.GetNegotiatedCoeffs(coef, 2, "GEN4", false), 0u);
    EXPECT_EQ(coef.pre, 63);
    EXPECT_EQ(coef.main, 1);
    EXPECT_EQ(coef.post, 1);
}

TEST_F(OskalandPcieCoreTest, LoggerIsMountedInSpaceZero)
{
    LTSSMLoggerOKL logger(adapter_);
    EXPECT_EQ(logger.SetLog(true, 5, 2), 0u);
    EXPECT_EQ(core().logger().Read(0xB40), 0x28005u);
    EXPECT_EQ(core().core().Peek(0, 0xB40), 0u) << "the logger, not plain storage";
    // An empty log appends nothing.
    std::list<std::string> texts;
    float speed = 0;
    EXPECT_EQ(logger.GetLog(texts, speed), 0u);
    EXPECT_TRUE(texts.empty());
}

} // namespace
} // namespace zkt::test
