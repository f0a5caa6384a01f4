// The copper components of the YSKA PHY on the Halvik board: receive status
// per pair from the simulated PHY, with the error texts of failed readings.
#include <gtest/gtest.h>

#include "base_t_link_ctrl_variants.h"
#include "base_t_link_status_variants.h"
#include "base_t_rx_status.h"
#include "json_writer.h"
#include "quenwick_family_support.h"

namespace base_t_yska_test {

class YskaComponents : public zkt::test::QuenwickFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    BaseTRxStatusPhy &Rx() { return *adapter_->externalPhy->getBaseTRxStatusPhyObj(); }
    BaseTLinkStatus &Status() { return *adapter_->externalPhy->getBaseTLinkStatusObj(); }
    BaseTLinkCtrl &Ctrl() { return *adapter_->externalPhy->getBaseTLinkCtrlObj(); }
    u16 Bits(u16 mmd, u16 reg, u16 mask) { return phy().Peek(mmd, reg) & mask; }
    // The mailbox commands since the last call, as code and first words.
    std::vector<std::vector<u16>> Commands(size_t words)
    {
        std::vector<std::vector<u16>> out;
        for (const auto &logged : mailbox().log()) {
            std::vector<u16> row{logged.code};
            row.insert(row.end(), logged.args.begin(), logged.args.begin() + words);
            out.push_back(row);
        }
        mailbox().ClearLog();
        return out;
    }
    size_t Writes() { return model().mdio().written().size(); }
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

TEST_F(YskaComponents, AdvertisementWordLists)
{
    struct Case {
        bool fastRetrain;
        const char *list;
        u32 result;
        u16 control10G, control1000, advertise; // 7.0020, 7.FFE9 b9..8, 7.FFE4 b8..7 after
    };
    const Case cases[] = {
        {false, "10G,1G", 0, 0x1FFF & ~0x0180, 0x0300, 0x0000},
        {false, "5G,2.5G,100M,5G", 0, 0x1FFF & ~0x1000, 0x0000, 0x0180},
        {false, "10G,,1G", 1, 0x1FFF, 0x0300, 0x0180},
        {false, "", 1, 0x1FFF, 0x0300, 0x0180},
        {false, "10g", 1, 0x1FFF, 0x0300, 0x0180},
        {true, "2.5G", 0, 0x1FFF & ~0x0042, 0x0300, 0x0180},
        {true, "1G", 1, 0x1FFF, 0x0300, 0x0180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        phy().Poke(7, 0x0020, 0x1FFF);
        phy().Poke(7, 0xFFE9, 0x0300);
        phy().Poke(7, 0xFFE4, 0x0180);
        const size_t writes = Writes();
        EXPECT_EQ(c.fastRetrain ? Ctrl().SetFRCapabilities(c.list) : Ctrl().SetANCapabilities(c.list), c.result);
        EXPECT_EQ(phy().Peek(7, 0x0020), c.control10G);
        EXPECT_EQ(Bits(7, 0xFFE9, 0x0300), c.control1000);
        EXPECT_EQ(Bits(7, 0xFFE4, 0x0180), c.advertise);
        if (c.result) {
            EXPECT_EQ(Writes(), writes) << "the PHY untouched";
        }
    }
}

TEST_F(YskaComponents, EeeModeWords)
{
    mailbox().ClearLog();
    EXPECT_EQ(Ctrl().SetEeeMode("10G,1G", "IEEE-EEE,NO-EEE", 100), 0u);
    EXPECT_EQ(Commands(4), (std::vector<std::vector<u16>>{{0x8009, 1, 0, 100, 0x480}}));
    EXPECT_EQ(Ctrl().SetEeeMode("5G,2.5G,100M,5G", "IEEE-EEE,IEEE-EEE,IEEE-EEE,NO-EEE", 7), 0u);
    EXPECT_EQ(Commands(4), (std::vector<std::vector<u16>>{{0x8009, 1u << 4 | 1u << 2, 0, 7, 0x480}}));
    const char *refused[][2] = {
        {"10G", "IEEE-EEE,NO-EEE"},           // counts differ
        {"10G", "AUTOGREEN-FIXED-LATENCY"},   // not settable here
        {"10G,1G", "IEEE-EEE,ieee-eee"},      // case
        {"25G", "IEEE-EEE"},                  // no such speed
        {"", "IEEE-EEE"},
    };
    for (auto &words : refused)
        EXPECT_EQ(Ctrl().SetEeeMode(words[0], words[1], 100), 1u) << words[0] << " " << words[1];
    EXPECT_TRUE(Commands(0).empty());
    mailbox().FailCode(0x8009);
    EXPECT_EQ(Ctrl().SetEeeMode("10G", "IEEE-EEE", 0), 1u) << "a firmware error";
}

TEST_F(YskaComponents, SettingWordsAndMailboxSettings)
{
    // Crossover and master/slave words, exactly as listed.
    EXPECT_EQ(Ctrl().SetMDIX("SWAP"), 0u);
    EXPECT_EQ(Bits(7, 0x9000, 0x4000), 0x4000);
    EXPECT_EQ(Bits(7, 0x900E, 0x0080), 0x0080);
    EXPECT_EQ(Ctrl().SetMSConfig("MASTER"), 0u);
    EXPECT_EQ(Bits(7, 0xFFE9, 0x1800), 0x1800);
    EXPECT_EQ(Ctrl().SetMSConfig("SLAVE"), 0u);
    EXPECT_EQ(Bits(7, 0xFFE9, 0x1800), 0x1000);
    const size_t writes = Writes();
    EXPECT_EQ(Ctrl().SetMDIX("swap"), 1u);
    EXPECT_EQ(Ctrl().SetMSConfig("Master"), 1u);
    EXPECT_EQ(Ctrl().SetPCSLoopback("6"), 1u);
    EXPECT_EQ(Ctrl().SetPCSLoopback("x"), 1u);
    EXPECT_EQ(Writes(), writes);
    phy().Poke(3, 0, 0x4000);
    phy().Poke(7, 0xFFE0, 0x4000);
    EXPECT_EQ(Ctrl().SetPCSLoopback("0"), 0u);
    EXPECT_EQ(Bits(3, 0, 0x4000) | Bits(7, 0xFFE0, 0x4000), 0);
    EXPECT_EQ(Ctrl().SetPCSLoopback("3"), 0u);
    EXPECT_EQ(Bits(3, 0, 0x4000), 0x4000);

    mailbox().ClearLog();
    EXPECT_EQ(Ctrl().SetJumboPkt(true), 0u);
    EXPECT_EQ(Ctrl().SetJumboPkt(false), 0u);
    EXPECT_EQ(Ctrl().SetSubLfRfStatus("FALSE"), 0u);
    EXPECT_EQ(Ctrl().SetSubLfRfStatus("yes"), 0u);
    EXPECT_EQ(Ctrl().SetSubLfRfStatus("TRUE"), 0u);
    EXPECT_EQ(Ctrl().SetLowerTemperatureWarning(-5, 3, 1), 0u);
    EXPECT_EQ(Commands(3), (std::vector<std::vector<u16>>{{0x801C, 1, 1, 0},
                                                          {0x801C, 0, 0, 0},
                                                          {0x8010, 0, 0, 0},
                                                          {0x8010, 0, 0, 0},
                                                          {0x8011, 0, 0, 0},
                                                          {0x8034, 0xFFFB, 3, 1}}));
    EXPECT_EQ(Ctrl().SetLimitedReachMode("ENABLE", "FORCED"), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(Ctrl().SetLimitedReachMode("ON", "FORCED"), 1u);
    EXPECT_EQ(Ctrl().ReplaceLineFaults(true), ZEL_NOT_IMPLEMENTED);
    // A mailbox error answers 1; the register operations always 0.
    mailbox().FailCode(0x8020);
    EXPECT_EQ(Ctrl().SetPausedFrameMode(true), 1u);
    mailbox().SetNeverReady(true);
    EXPECT_EQ(Ctrl().Set1588Mode(true), 1u);
    EXPECT_EQ(Ctrl().TriggerFastRetrain(), 0u);
    EXPECT_EQ(Bits(30, 0x4058, 1), 1);
}

TEST_F(YskaComponents, OtherCopperPhyRestartsThroughTheAccessLayer)
{
    BaseTLinkCtrlOtherBaseTPhy other(adapter_);
    phy().Poke(0, 0, 0x1140);
    EXPECT_EQ(other.restartAn(), 0u);
    EXPECT_EQ(phy().Peek(0, 0), 0x9140);
}

TEST_F(YskaComponents, LinkStatusReadings)
{
    auto &state = mailbox().state;
    state.temperature = -5;
    state.voltages = {10000, 11000, 18000, 25000};
    state.ieee1588 = 1;
    state.jumbo = {1, 3};
    phy().link = {true, 0, 2};
    struct Case {
        u32 (BaseTLinkStatus::*op)();
        u32 result;
        std::string json;
    };
    const Case cases[] = {
        {&BaseTLinkStatus::GetPhyLinkStatus, 0,
         "{\r\n    \"PHY-LINK-UP\":true,\r\n    \"PCS-LINK-UP\":true,\r\n    \"CURRENT-LINK-SPEED\":\"INVALID-SPEED\",\r\n"
         "    \"LINK-MODE\":\"INVALID-SPEED\"\r\n}"},
        {&BaseTLinkStatus::GetFrameType, 0, One("\"FRAME-TYPE\":\"NBASET\"")},
        {&BaseTLinkStatus::BaseTGetCurrentTemperature, 0, One("\"CURRENT-TEMPERATURE\":\"-5\"")},
        {&BaseTLinkStatus::BaseTGetCurrentVoltage, 0,
         "{\r\n    \"CURRENT-VOLTAGE-1.0V\":\"1.000000\",\r\n    \"CURRENT-VOLTAGE-1.1V\":\"1.100000\",\r\n"
         "    \"CURRENT-VOLTAGE-1.8V\":\"1.800000\",\r\n    \"CURRENT-VOLTAGE-2.5V\":\"2.500000\"\r\n}"},
        {&BaseTLinkStatus::BaseTGet1588Mode, 0,
         "{\r\n    \"IEEE-1588-ENABLED\":true,\r\n    \"IEEE-1588-ERROR\":\"None\"\r\n}"},
        // Size code 3 is none of the three sizes: the first key only.
        {&BaseTLinkStatus::BaseTGetCurrentJumboPktInfo, 1, One("\"CURRENT-JUMBO-PKT-ENABLED\":true")},
        {&BaseTLinkStatus::GetLinkPartnerFWRevision, ZEL_NOT_IMPLEMENTED, "{\r\n}"},
        {&BaseTLinkStatus::GetLimitedReachMode, ZEL_NOT_IMPLEMENTED, "{\r\n}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ((Status().*c.op)(), c.result);
        EXPECT_EQ(Json("LINK-STATUS"), c.json);
    }
    EXPECT_EQ(Status().getPhyLinkUpStatus(), 1u);
    phy().link.up = false;
    EXPECT_EQ(Status().getPhyLinkUpStatus(), 0u);

    // A mailbox held busy: the error text in place of the values.
    mailbox().SetNeverReady(true);
    EXPECT_EQ(Status().BaseTGetCurrentTemperature(), 0u);
    EXPECT_EQ(Json("LINK-STATUS"), One("\"CURRENT-TEMPERATURE\":\"Timeout\""));
    EXPECT_EQ(Status().BaseTGet1588Mode(), 0u);
    EXPECT_EQ(Json("LINK-STATUS"), One("\"IEEE-1588-ERROR\":\"Timeout\""));
    EXPECT_EQ(Status().GetPauseFrameMode(), 1u);
    EXPECT_EQ(Status().GetEEEStatistics(), TQM7740::kFirstStatsFailed);
    // The readings that give up on a failed command write no key at all
    // (no warning level, jumbo or EEE mode read as off).
    EXPECT_EQ(Status().BaseTGetLowerTemperatureWarning(), 1u);
    EXPECT_EQ(Status().BaseTGetUpperTemperatureWarning(), 1u);
    EXPECT_EQ(Status().BaseTGetCurrentJumboPktInfo(), 1u);
    EXPECT_EQ(Status().BaseTGetEEEMode(), 1u);
    EXPECT_EQ(Json("LINK-STATUS"), "{\r\n}");
    mailbox().SetNeverReady(false);

    // The MAC's link speed register unreadable: its status, no speed.
    const u32 speedRegister = 0x1E2420 + 4 * adapter_->phyPort;
    model().injected_faults().FailRegisters(0, speedRegister, speedRegister + 3, zkt::sim::Faults::Access::Read);
    EXPECT_NE(Status().GetMacLinkSpeed(), 0u);
    EXPECT_EQ(Json("LINK-STATUS"), "{\r\n}");
    EXPECT_EQ(Status().GetMacLinkSpeed(), 0u);
    EXPECT_NE(Json("LINK-STATUS").find("CURRENT-MAC-LINK-SPEED"), std::string::npos);
}

TEST_F(YskaComponents, AdvertisementAndModeReadings)
{
    phy().Poke(7, 0x0020, 1u << 12 | 1u << 1);
    phy().Poke(7, 0xFFE9, 1u << 9 | 1u << 12 | 1u << 11);
    phy().Poke(7, 0xFFE4, 0);
    phy().Poke(7, 0x003C, 1u << 2);
    phy().Poke(7, 0x003E, 0);
    EXPECT_EQ(Status().GetANCapabilities(), 0u);
    EXPECT_EQ(Json("LINK-STATUS"), One("\"ADVERTIZED-CAPABILITIES\":\r\n\t[\r\n\t\t\"10G\",\r\n\t\t\"10G-FR\",\r\n"
                                      "\t\t\"1000BT-FULL-DUPLEX\",\r\n\t\t\"1000BT-EEE\"\r\n\t]"));
    EXPECT_EQ(Status().BaseTGetCurrentMSConfig(), 0u);
    EXPECT_EQ(Json("LINK-STATUS"), One("\"CURRENT-MS-CONFIG\":\"MASTER\""));
    mailbox().state.eee = {1u | 2u << 2 | 3u << 6, 0, 100, 0x480};
    EXPECT_EQ(Status().BaseTGetEEEMode(), 0u);
    EXPECT_EQ(Json("LINK-STATUS"),
              "{\r\n    \"CURRENT-EEE-MODE-10G\":\"IEEE-EEE\",\r\n    \"CURRENT-EEE-MODE-5G\":\"AUTOGREEN-VARIABLE-LATENCY\",\r\n"
              "    \"CURRENT-EEE-MODE-2p5G\":\"NO-EEE\",\r\n    \"CURRENT-EEE-MODE-1G-100M\":\"AUTOGREEN-FIXED-LATENCY\",\r\n"
              "    \"EEE-AUTOGREEN-THRESHOLD-LOW\":100,\r\n    \"EEE-AUTOGREEN-CONST-LATENCY\":1152\r\n}");
}

} // namespace base_t_yska_test
