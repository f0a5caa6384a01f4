// The Quillon PHYs' receive polarity: the flag handed to the driver
// inverted (so a set "true" reads back as not inverted), the lane checks and
// the external-type selection.
#include <gtest/gtest.h>

#include <string>

#include "json_writer.h"
#include "phy_quillon.h"
#include "quillon_test_support.h"
#include "rx_link_ctrl_osml.h"

namespace {

class RxLinkCtrlOsmlTest : public zkt::test::OsmlPhyTest {
protected:
    std::string Status() { return adapter_.selectJsonObj("RX-STATUS")->GetJsonString(); }
};

TEST_F(RxLinkCtrlOsmlTest, PolarityReadsBackInverted)
{
    RxLinkCtrlQLLN rx(&adapter_);  // the QLLN class is the same component
    EXPECT_EQ(rx.SetRxPolarity("0", true), 0u);
    EXPECT_EQ(rx.GetRxPolarity("0"), 0u);
    EXPECT_NE(Status().find("false"), std::string::npos) << Status();
    EXPECT_EQ(Status().find("true"), std::string::npos) << Status();
    EXPECT_EQ(rx.SetRxPolarity("0", false), 0u);
    EXPECT_EQ(rx.GetRxPolarity("0"), 0u);
    EXPECT_NE(Status().find("true"), std::string::npos) << Status();
}

TEST_F(RxLinkCtrlOsmlTest, RefusedLanesAndTypesTouchNothing)
{
    RxLinkCtrlOSML rx(&adapter_);
    // One line-side lane on the OSML PHY. "65536" would wrap to lane 0 if
    // truncated to 16 bits; it is refused instead.
    for (const char *lane : {"1", "", "x", "-1", "0x0", " 0", "65536"}) {
        adapter_.quillon.ClearLog();
        EXPECT_EQ(rx.SetRxPolarity(lane, true), 1u) << lane;
        EXPECT_EQ(rx.GetRxPolarity(lane), 1u) << lane;
        EXPECT_TRUE(adapter_.quillon.Log().empty()) << lane;
    }
    adapter_.externalPhyType = 5;
    EXPECT_EQ(rx.SetRxPolarity("0", true), 0xC86A0003u);
    EXPECT_EQ(rx.GetRxPolarity("0"), 0xC86A0003u);
    // The QLLN type without a QLLN PHY object.
    adapter_.externalPhyType = 10;
    EXPECT_EQ(rx.SetRxPolarity("0", true), 1u);
}

TEST_F(RxLinkCtrlOsmlTest, FailedDriverCallAnswersOne)
{
    RxLinkCtrlOSML rx(&adapter_);
    adapter_.quillon.ClearLog();
    EXPECT_EQ(rx.SetRxPolarity("0", true), 0u);
    ASSERT_FALSE(adapter_.quillon.Writes().empty());
    const auto [key, value] = adapter_.quillon.Writes().front();
    adapter_.quillon.FailWrite(key >> 16, key & 0xFFFF);
    adapter_.quillon.FailRead(key >> 16, key & 0xFFFF);
    EXPECT_EQ(rx.SetRxPolarity("0", true), 1u);
    EXPECT_EQ(rx.GetRxPolarity("0"), 1u);
}

} // namespace
