// The Marlowen and Drummet SerDes helpers over their PHYs' real Ravesk
// link components on the simulated Ravesk space (port 1): the link status
// keys come from the Ravesk73 status in its order (Drummet's admin-queue
// keys first where the adapter has them), an empty read-out answers
// 0xC86A0003, and the link controls land in the control register 0x420C.
#include <gtest/gtest.h>

#include <string>

#include "hss_drummet.h"
#include "hss_marlowen.h"
#include "json_writer.h"
#include "link_ctrl_ravesk73.h"
#include "link_status_ravesk73.h"
#include "phy.h"
#include "tx_eq_test_support.h"

namespace hss_ravesk_test {

constexpr u32 kLink = 0x4200, kControl = 0x420C;

class HssRaveskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Phy *phy = new Phy(tag_);
        adapter_.addPhy(phy);
        adapter_.setCurrentPhy(tag_);
        phy->setLinkStatus(phy->own(new LinkStatusRavesk73MLW(&adapter_)));
        phy->setLinkCtrl(phy->own(new LinkCtrlRavesk73MLW(&adapter_)));
        adapter_.ravesk.Poke(1, kLink, 1u << 29 | 1u << 27 | 1u << 28 | 3u << 24 | 2u << 22);
        adapter_.ravesk.Poke(1, kControl, 0x20050000);
    }
    const char *tag_ = "RAVESK73_MLW";
    zkt::test::TxEqPortAdapter<1> adapter_;
};

TEST_F(HssRaveskTest, StatusAndControlsThroughTheRaveskComponents)
{
    HSS_Marlowen marlowen(&adapter_);
    HSS_Drummet drummet(&adapter_);
    EXPECT_EQ(marlowen.port, 1u);
    for (HSS_Base *hss : {static_cast<HSS_Base *>(&marlowen), static_cast<HSS_Base *>(&drummet)}) {
        std::string out;
        ASSERT_EQ(hss->LinkGetStatus(out), 0u);
        const size_t ready = out.find("\"PCS-READY\""), mode = out.find("\"CURRENT-LINK-MODE\":\"10G-S\"");
        EXPECT_NE(ready, std::string::npos) << out;
        EXPECT_LT(ready, mode) << out;
        EXPECT_EQ(adapter_.selectJsonObj("LINK-STATUS")->GetJsonString(), "{\r\n}");
        // The Ravesk73 statuses have no host side.
        adapter_.phySide = 1;
        EXPECT_EQ(hss->LinkGetStatus(out), ZEL_NOT_IMPLEMENTED);
        adapter_.phySide = 0;

        adapter_.ravesk.Poke(1, kControl, 0x20050000);
        EXPECT_EQ(hss->RestartAN(), 0u);
        EXPECT_EQ(adapter_.ravesk.Peek(1, kControl) & 0x80000000u, 0x80000000u);
        adapter_.ravesk.Poke(1, kControl, 0x20050000);
        EXPECT_EQ(hss->SetCapability("10G-KR-EEE"), 0u);
        EXPECT_EQ(adapter_.ravesk.Peek(1, kControl), 0x20050000u | 1u << 26);
        EXPECT_EQ(hss->LinkFECRequest(true), 0u);
        EXPECT_EQ(adapter_.ravesk.Peek(1, kControl) & 1u << 14, 1u << 14);
        // A name outside the ability table changes nothing.
        const u32 before = adapter_.ravesk.Peek(1, kControl);
        EXPECT_EQ(hss->ResetCapability("NOT-AN-ABILITY"), 1u);
        EXPECT_EQ(adapter_.ravesk.Peek(1, kControl), before);
    }
}

} // namespace hss_ravesk_test
