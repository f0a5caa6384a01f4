// The 40-gigabit family adapter with a QLLN external PHY on the simulated
// host: the simulated Quillon PHY sits behind the controller's MDIO master,
// reached through the admin queue's PHY register commands. The adapter's
// link status, PCS configuration, PMD, interrupt monitor, receive polarity
// and receive status reach the PHY's registers; the firmware answers the
// external PHY's link when it manages the link.
#include <gtest/gtest.h>

#include <string>

#include "brenmoor_family_support.h"
#include "hss_base.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "link_status_osml.h"
#include "rx_status_phy.h"
#include "phy.h"
#include "phy_builder.h"
#include "tests/agent/shell/function_info_capture.h"

namespace zkt::test {
namespace {

class BrenmoorQuillonTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open({"ext-phy qlln"}));
        ASSERT_NE(model().mdio().quillon(), nullptr);
        // The QLLN PHY as the adapter builds it for its forcing flags (the
        // probe does not look for this part).
        qlln_ = adapter_;
        qlln_->externalPhyType = 10;
        qlln_->addPhy(PhyBuilder().createExternalPhy(qlln_, PHY_TYPE_QLLN, "QLLN"));
        ASSERT_EQ(qlln_->setCurrentPhy("QLLN"), 0u);
    }
    zkt::sim::QuillonPhyModel &phy() { return *model().mdio().quillon(); }

    Adapter_Brenmoor *qlln_ = nullptr;
};

TEST_F(BrenmoorQuillonTest, PolarityInterruptsAndReceiveStatusReachThePhy)
{
    // Receive polarity: the flag goes to the PHY inverted.
    EXPECT_EQ(qlln_->SetTxRxPolarity("RX", true, 0), 0u);
    EXPECT_EQ(phy().Peek(3, 0xF20B) & 1u << 13, 0u);
    EXPECT_EQ(qlln_->SetTxRxPolarity("RX", false, 1), 0u);
    EXPECT_NE(phy().Peek(3, 0xF28B) & 1u << 13, 0u);
    EXPECT_EQ(qlln_->SetTxRxPolarity("RX", false, 4), 1u);

    phy().Poke(3, 0xA001, 1u << 10);
    phy().Poke(31, 0xF420, 1u << 0);
    std::string json;
    EXPECT_EQ(qlln_->GetInterruptMonitor(json), 0u);
    EXPECT_NE(json.find("\"LOCAL-FAULT-RECEIVED-INTERRUPT\":true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"LINE-INTERRUPT\":true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"GPIO-5\":false"), std::string::npos) << json;

    phy().Poke(3, 0xF201, 1u << 7);
    RxStatusPhy *rx = qlln_->getCurrentPhy()->getRxStatusPhyObj();
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->GetAllRx("0"), 0u);
    EXPECT_NE(qlln_->selectJsonObj(std::string("RX-STATUS"))->GetJsonString().find("\"SIGNAL-DETECT\":1"),
              std::string::npos);
}

TEST_F(BrenmoorQuillonTest, LinkControlAndStatusOfTheSelectedLane)
{
    Phy *phyObject = qlln_->getCurrentPhy();
    LinkCtrl *ctrl = phyObject->getLinkCtrlObj();
    LinkStatus *status = phyObject->getLinkStatusObj();
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(status, nullptr);
    qlln_->laneArgument = "2";
    EXPECT_EQ(ctrl->SetPMD("P25LR-P25LR"), 0u);
    EXPECT_EQ(ctrl->SetANEnable(true), 0u);
    EXPECT_NE(phy().Peek(7, 0x0400) & 1u << 12, 0u);
    phy().Poke(7, 0x0430, 1u << 13);
    std::string speed, mode, fec;
    auto *quillon = dynamic_cast<LinkStatusOSML *>(status);
    ASSERT_NE(quillon, nullptr);
    EXPECT_EQ(quillon->GetLinkMode(speed, mode, fec), 0u);
    EXPECT_EQ(mode, "25GBASE-KR-CR");
    // The PCS configuration runs on the line side as one port.
    EXPECT_EQ(ctrl->SetPCSConfig("10G", "NA", "NA", "BASE-R", "10G-SFI"), 0u);
    EXPECT_EQ(phy().Peek(3, 0xF000) & 7, 3u);
    // With the firmware managing the link, the firmware answers the
    // external PHY's link; the simulated port's link is up.
    qlln_->aqLinkFwManaged = true;
    auto *osml = dynamic_cast<LinkStatusOSML *>(status);
    ClearSent();
    EXPECT_EQ(osml->LinkStatusOSML::getPhyLinkUpStatus(), 1u);
    ASSERT_EQ(SentOpcodes(), std::vector<u16>{0x0626});
}

// The transmit side: the TX status (polarity and final taps of the lane's
// SerDes), forcing taps, inverting polarity and sending a pattern.
TEST_F(BrenmoorQuillonTest, StatusForcingPolarityAndPatternReachThePhy)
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
