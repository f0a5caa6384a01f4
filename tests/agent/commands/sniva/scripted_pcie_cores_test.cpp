// The scripted adapter's LCB and analog accesses reach the simulated PCIe
// cores: the Ondel PHY's link and receive components on the three-argument
// LCB form and the analog window (the 40-gigabit core), the 100-gigabit PHY's link, transmit and
// logger components on the spaces of the four-argument form.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "json_writer.h"
#include "ltssm_logger.h"
#include "pcie_link_ondel.h"
#include "pcie_link_okl.h"
#include "pcie_rx.h"
#include "pcie_tx.h"
#include "sniva_test_support.h"

namespace {

using namespace zkt::test;

class ScriptedPcieCoresTest : public SnivaTest {
protected:
    void SetUp() override
    {
        SnivaTest::SetUp();
        adapter_ = AddScripted(1);
    }
    ScriptedAdapter *adapter_ = nullptr;
};

TEST_F(ScriptedPcieCoresTest, OndelComponentsReachTheOndelCore)
{
    zkt::sim::BrenmoorWindows &ondel = adapter_->pcieCores.ondel();
    ondel.lcb().Poke(0, 0x7168, 0x08);
    ondel.lcb().Poke(0, 0x7180, 1u << 0);
    PCIeRxOndel rx(adapter_);
    JSONWriter json;
    EXPECT_EQ(rx.GetRxDetect(3, json), 0u);
    EXPECT_NE(json.GetJsonString().find("true"), std::string::npos) << json.GetJsonString();
    EXPECT_EQ(rx.GetRxDetect(8, json), 1u);
    ondel.serdes().Poke(zkt::sim::BrenmoorHssModel::kAnalog, 0x2000 + 0x7F4, 1u << 25);
    JSONWriter ctle;
    EXPECT_EQ(rx.GetCtle(2, ctle), 0u);
    EXPECT_NE(ctle.GetJsonString().find("\"CTLE-BP\":1"), std::string::npos) << ctle.GetJsonString();

    PCIeLinkOndel link(adapter_);
    EXPECT_EQ(link.ClearPhyLogicErrors(), 0u);
    EXPECT_EQ(ondel.lcb().Peek(0, 0x7180), 0u);
    // The 100-gigabit core is not touched by the Ondel road.
    EXPECT_EQ(adapter_->pcieCores.okl().core().writes().size(), 0u);
}

TEST_F(ScriptedPcieCoresTest, OklComponentsReachBothSpacesAndTheLogger)
{
    zkt::sim::OzukLcbWindow &okl = adapter_->pcieCores.okl();
    okl.core().Poke(0, 0x070, 0x00C0u << 16);
    PCIeLinkOKL link(adapter_);
    int retimers = 0;
    EXPECT_EQ(link.GetRetimerDetection(retimers), 0u);
    EXPECT_EQ(retimers, 2);

    okl.core().Poke(1, 0x7C84, 1u << 6);
    PCIeTxOKL tx(adapter_);
    TXFFE_COEF coef{};
    EXPECT_EQ(tx.GetNegotiatedCoeffs(coef, 1, "GEN3", true), 0u);
    EXPECT_EQ(coef.main, 1);
    EXPECT_EQ(tx.GetNegotiatedCoeffs(coef, 1, "gen3", true), 1u);

    LTSSMLoggerOKL logger(adapter_);
    EXPECT_EQ(logger.SetLog(true, 5, 2), 0u);
    EXPECT_EQ(okl.logger().Read(0xB40), 0x28005u);
    EXPECT_EQ(logger.SetLog(true, 64, 0), 1u);
}

} // namespace
