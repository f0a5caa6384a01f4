// The copper components of the YSKA PHY on the Halvik board: receive status
// per pair from the simulated PHY, with the error texts of failed readings.
#include <gtest/gtest.h>

#include "base_t_rx_status.h"
#include "json_writer.h"
#include "quenwick_family_support.h"

namespace base_t_yska_test {

class YskaComponents : public zkt::test::QuenwickFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    BaseTRxStatusPhy &Rx() { return *adapter_->externalPhy->getBaseTRxStatusPhyObj(); }
    std::string Json(const std::string &tag)
    {
        JSONWriter *writer = adapter_->selectJsonObj(tag);
        const std::string text = writer ? writer->GetJsonString() : "(none)";
        if (writer)
            writer->clear();
        return text;
    }
    static std::string One(const std::string &pair) { return "{\r\n    " + pair + "\r\n}"; }
};

TEST_F(YskaComponents, ReceiveStatusPerPair)
{
    for (u16 k = 0; k < 4; k++)
        phy().Poke(1, 0x0085 + k, (u16)(0x8000 + 10 * (k + 1)));
    phy().Poke(1, 0x0092, 0x7F);   // pair C skew -1
    phy().Poke(1, 0x0082, 1u << 11); // pair D reversed
    phy().Poke(1, 0x000A, 1u << 2);  // pair B signal
    struct Case {
        u32 (BaseTRxStatusPhy::*op)(std::string);
        const char *pair;
        u32 result;
        std::string json;
    };
    const Case cases[] = {
        {&BaseTRxStatusPhy::GetSNROperatingMargin, "2", 0, One("\"SNR-OP-MARGIN\":3")},
        {&BaseTRxStatusPhy::GetSkewDelay, "2", 0, One("\"SKEW-DELAY-TO-PAIR-A\":-1")},
        {&BaseTRxStatusPhy::GetSkewDelay, "0", 0, "{\r\n}"},
        {&BaseTRxStatusPhy::GetMDIPairPolarity, "3", 0, One("\"POLARITY\":\"REVERSED\"")},
        {&BaseTRxStatusPhy::GetMDIPairPolarity, "0", 0, One("\"POLARITY\":\"NORMAL\"")},
        {&BaseTRxStatusPhy::GetPMDSignalDetected, "1", 0, One("\"PMD-SIGNAL-DETECTED\":true")},
        {&BaseTRxStatusPhy::GetPMDSignalDetected, "2", 0, One("\"PMD-SIGNAL-DETECTED\":false")},
        {&BaseTRxStatusPhy::GetRxSignalPower, "0", ZEL_NOT_IMPLEMENTED, "{\r\n}"},
        {&BaseTRxStatusPhy::GetPMDSignal, "0", ZEL_NOT_IMPLEMENTED, "{\r\n}"},
        {&BaseTRxStatusPhy::GetSNROperatingMargin, "4", 1, "{\r\n}"},
        {&BaseTRxStatusPhy::GetSkewDelay, "A", 1, "{\r\n}"},
        {&BaseTRxStatusPhy::GetPMDSignalDetected, "", 1, "{\r\n}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json + " pair " + c.pair);
        EXPECT_EQ((Rx().*c.op)(c.pair), c.result);
        EXPECT_EQ(Json("RX-STATUS"), c.json);
    }
}

TEST_F(YskaComponents, FailedMarginReadingsWriteTheirErrorText)
{
    // Out of range after a refresh: "Invalid"; a mailbox that stays busy
    // during the refresh: "Timeout"; a refused refresh: "Execution error".
    auto stale = [this] {
        for (u16 k = 0; k < 4; k++)
            phy().Poke(1, 0x0085 + k, 0x8080);
    };
    stale();
    mailbox().SetSnrOutOfRange(true);
    EXPECT_EQ(Rx().GetSNROperatingMargin("0"), 0u);
    EXPECT_EQ(Json("RX-STATUS"), One("\"SNR-OP-MARGIN\":\"Invalid\""));
    stale();
    mailbox().FailCode(0x8030);
    EXPECT_EQ(Rx().GetSNRMinimumOperatingMargin("1"), 0u);
    EXPECT_EQ(Json("RX-STATUS"), One("\"SNR-MIN-OP-MARGIN\":\"Execution error\""));
    mailbox().SetNeverReady(true);
    EXPECT_EQ(Rx().GetSNROperatingMargin("1"), 0u);
    EXPECT_EQ(Json("RX-STATUS"), One("\"SNR-OP-MARGIN\":\"Timeout\""));
}

} // namespace base_t_yska_test
