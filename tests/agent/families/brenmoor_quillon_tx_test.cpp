// The 40-gigabit family adapter's transmit side with a QLLN external PHY on
// the simulated host: the TX status (polarity and final taps of the lane's
// SerDes), forcing taps, inverting polarity and sending a pattern reach the
// simulated Quillon PHY behind the controller's MDIO master.
#include <gtest/gtest.h>

#include <string>

#include "brenmoor_family_support.h"
#include "phy.h"
#include "phy_builder.h"
#include "tests/agent/shell/function_info_capture.h"

namespace zkt::test {
namespace {

class BrenmoorQuillonTxTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open({"external-phy qlln"}));
        ASSERT_NE(model().mdio().quillon(), nullptr);
        qlln_ = adapter_;
        qlln_->externalPhyType = 10;
        qlln_->addPhy(PhyBuilder().createExternalPhy(qlln_, PHY_TYPE_QLLN, "QLLN"));
        ASSERT_EQ(qlln_->setCurrentPhy("QLLN"), 0u);
    }
    zkt::sim::QuillonPhyModel &phy() { return *model().mdio().quillon(); }

    Adapter_Brenmoor *qlln_ = nullptr;
};

TEST_F(BrenmoorQuillonTxTest, StatusForcingPolarityAndPatternReachThePhy)
{
    const u32 lanes = qlln_->GetPhyLaneCount();
    ASSERT_GE(lanes, 1u);
    // Line lane 0 at speed code 1 (the driver's record: group 0, low bytes
    // too), autonegotiation off; its SerDes (5) holds 4, 20, 6.
    phy().Poke(3, 0xF000, 1);
    auto &serdes = phy().Chip().Scpu().Lane(5).tx_eq;
    serdes[0] = 4, serdes[4] = 20, serdes[8] = 6;
    EXPECT_EQ(qlln_->SetTxRxPolarity("TX", false, 0), 0u);
    EXPECT_NE(phy().Peek(3, 0xF20B) & 1u << 12, 0u);
    std::string json;
    EXPECT_EQ(qlln_->TxGetStatus("0", json), 0u);
    for (const char *key : {"\"INVERT-POLARITY\":true", "\"FINAL-CM1\":4", "\"FINAL-C0\":20", "\"FINAL-C1\":6",
                            "\"FORCED-C0\":0"})
        EXPECT_NE(json.find(key), std::string::npos) << key << json;
    // The status object is handed over and cleared.
    EXPECT_EQ(qlln_->selectJsonObj(std::string("TX-STATUS"))->GetJsonString(), "{\r\n}");

    // Forcing goes through the driver into the taps' registers.
    PHY_PARAM taps;
    taps.cm1 = 2, taps.c0 = 18, taps.c1 = 5;
    EXPECT_EQ(qlln_->SetTXFFEForce(taps), 0u);
    EXPECT_EQ(phy().Peek(3, 0xF215) & 0xFF, 18u);
    EXPECT_EQ(serdes[4], 18) << "the lane's SerDes took the taps on its soft reset";

    OutputCapture capture;
    EXPECT_EQ(qlln_->TxSetPattern("0", "PRBS31"), 0u);
    EXPECT_EQ(capture.Text(), "PATTERN:PRBS31\r\n");
    EXPECT_EQ(phy().Peek(3, 0xF100) & 0x30, 0x30u) << "PRBS enabled on lane 0";
}

} // namespace
} // namespace zkt::test
