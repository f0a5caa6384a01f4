// The Marlowen and Drummet SerDes helpers over recording components: SetHSS
// takes the mode before the pattern; Marlowen refuses a mode silently and
// sends patterns to its first PHY's generator (1 without one); Drummet hands
// the mode to the current PHY's transmit lane control and starts IEEE tests
// for PRBS9, SQUARE8 and PRBS31 only; both measure the time to link with
// the fixed parameters (Drummet not on the OR4223), read "LINK-STATUS" and
// "LANE-STATUS" (Drummet after the adapter's admin-queue keys) and forward
// the link controls; the HSS command's keywords reach the Drummet patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adapter/gigabit_port_support.h"
#include "adapter.h"
#include "function_info.h"
#include "hss_drummet.h"
#include "hss_marlowen.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "phy.h"
#include "traffic_library.h"
#include "ttl_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"

namespace hss_forwarding_test {

std::vector<std::string> forwardCalls;
bool forwardReports = true;

// Logs the call; answers the fake's status.
u32 Record(const std::string &call, u32 answer = 0)
{
    forwardCalls.push_back(call);
    return answer;
}

// Adds its key to the object of the tag while reporting.
void Report(CAdapter *adapter, const char *tag, const char *key)
{
    if (forwardReports)
        FillPhyResult(adapter, tag, [&](JSONWriter &json) { json.AddKeyValue(key, 1u); });
}

struct RecordingStatus : LinkStatus {
    explicit RecordingStatus(CAdapter *adapter) : LinkStatus(adapter)
    {
        initTags(adapter, {"LINK-STATUS", "LANE-STATUS"});
    }
    u32 LinkGetStatusLineSide() override { return Answer("LinkGetStatusLineSide", "LINK-STATUS", "LINE-LINK"); }
    u32 LinkGetStatusHostSide() override { return Answer("LinkGetStatusHostSide", "LINK-STATUS", "HOST-LINK"); }
    u32 LaneGetStatusLineSide() override { return Answer("LaneGetStatusLineSide", "LANE-STATUS", "LINE-LANE"); }
    u32 Answer(const char *call, const char *tag, const char *key)
    {
        Record(call);
        Report(getAdapter(), tag, key);
        return 0;
    }
};

struct RecordingControl : LinkCtrl {
    using LinkCtrl::LinkCtrl;
    u32 SetANRestart(bool on) override { return Note("SetANRestart", on); }
    u32 SetForceLinkUp(bool on) override { return Note("SetForceLinkUp", on); }
    u32 SetFECRequested(bool on) override { return Note("SetFECRequested", on); }
    u32 SetFECAbility(bool on) override { return Note("SetFECAbility", on); }
    u32 SetANCapabilities(std::string name) override { return Record("SetANCapabilities " + name, 0x21); }
    u32 ResetANCapabilities(std::string name) override { return Record("ResetANCapabilities " + name, 0x22); }
    u32 Note(const char *name, bool on) { return Record(std::string(name) + (on ? " true" : " false"), 0x20); }
};

struct RecordingTxLink : TxLinkCtrl {
    using TxLinkCtrl::TxLinkCtrl;
    u32 setMode(_tdHSSMode mode) override { return Record("setMode " + std::to_string(mode), 0x31); }
};

struct RecordingPatterns : TxPatGen {
    using TxPatGen::TxPatGen;
    using TxPatGen::setTxPattern;
    u32 setTxPattern(_tdHSS_Patterns pattern) override { return Record("setTxPattern " + std::to_string(pattern), 0x41); }
};

struct RecordingTtl : TtlCtrl {
    using TtlCtrl::TtlCtrl;
    u32 runTtl(_TTL_PARAMS params) override
    {
        return Record("runTtl " + params.laneText + " " + std::to_string(params.timeoutMs), kTtlMeasurementFailed);
    }
};

STATUS_CODE RecordIeeeTest(_ADAPTER_NODE *, u32 code, IEEE_ADAPTER_SETTINGS *)
{
    return Record("ieeeSetupTest " + std::to_string(code));
}

// The Drummet adapter's own admin-queue keys.
struct DrummetLikeAdapter : CAdapter {
    u32 GetAdminqStatus() override
    {
        Record("GetAdminqStatus");
        Report(this, "LINK-STATUS", "ADMINQ-ACCESS");
        return 0;
    }
    u32 GetAQLinkFWManagementStatus() override
    {
        Record("GetAQLinkFWManagementStatus");
        Report(this, "LINK-STATUS", "LINK-FIRMWARE-MANAGEMENT");
        return 0;
    }
};

// One adapter with a full PHY "RAVESK73" (current) and, where a test adds
// it, a second PHY.
class HssForwardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forwardCalls.clear();
        forwardReports = true;
        Traffic().ieeeSetupTest = RecordIeeeTest;
        adapter_.addPhy(Full("RAVESK73"));
        adapter_.setCurrentPhy("RAVESK73");
    }
    void TearDown() override { Traffic() = DefaultTraffic(); }
    Phy *Full(const char *tag)
    {
        Phy *phy = new Phy(tag);
        phy->setLinkStatus(phy->own(new RecordingStatus(&adapter_)));
        phy->setLinkCtrl(phy->own(new RecordingControl(&adapter_)));
        phy->setTxLinkCtrl(phy->own(new RecordingTxLink(&adapter_)));
        phy->setTxPatGen(phy->own(new RecordingPatterns(&adapter_)));
        phy->setTtlCtrl(phy->own(new RecordingTtl(&adapter_)));
        return phy;
    }
    std::string Object(const char *tag) { return adapter_.selectJsonObj(tag)->GetJsonString(); }

    DrummetLikeAdapter adapter_;
    HSS_Marlowen marlowen_{&adapter_};
    HSS_Drummet drummet_{&adapter_};
};

TEST_F(HssForwardingTest, SetHssModeBeforePattern)
{
    HSS_SETTING setting;
    setting.hssMode = HSS_MODE_KR;
    setting.pattern = static_cast<_tdHSS_Patterns>(HSS_Drummet::kPatternPrbs31);
    const struct {
        HSS_Base *hss;
        u8 set;
        std::vector<std::string> calls;
    } cases[] = {
        // A Marlowen mode changes nothing; its pattern goes to the generator.
        {&marlowen_, HSS_SET_MODE, {}},
        {&marlowen_, HSS_SET_MODE | HSS_SET_PATTERN | HSS_SET_C0, {"setTxPattern 15"}},
        {&drummet_, HSS_SET_MODE | HSS_SET_PATTERN, {"setMode 11", "ieeeSetupTest 62"}},
        {&drummet_, HSS_SET_CM1 | HSS_SET_LANES | HSS_SET_CAP, {}},
        {&drummet_, 0, {}},
    };
    for (const auto &c : cases) {
        forwardCalls.clear();
        EXPECT_EQ(c.hss->SetHSS(setting, static_cast<HSS_SET_CHK>(c.set)), 0u) << int(c.set);
        EXPECT_EQ(forwardCalls, c.calls) << int(c.set);
    }
    // Direct: Marlowen's refusal is silent; Drummet passes the mode's status.
    EXPECT_EQ(marlowen_.SetLinkMode(setting), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(drummet_.SetLinkMode(setting), 0x31u);
}

TEST_F(HssForwardingTest, DrummetPatternsStartTheirIeeeTests)
{
    const struct {
        u32 pattern;
        std::vector<std::string> calls;
    } cases[] = {
        {12, {"ieeeSetupTest 59"}}, {18, {"ieeeSetupTest 57"}}, {15, {"ieeeSetupTest 62"}},
        {2, {}},  {11, {}},  {13, {}},  {21, {}},  {22, {}},
    };
    for (const auto &c : cases) {
        forwardCalls.clear();
        HSS_SETTING setting;
        setting.pattern = static_cast<_tdHSS_Patterns>(c.pattern);
        EXPECT_EQ(drummet_.SetPattern(setting), 0u) << c.pattern;
        EXPECT_EQ(forwardCalls, c.calls) << c.pattern;
    }
}

// The generator of the first PHY, even when another PHY is current; a
// first PHY without one answers 1.
TEST_F(HssForwardingTest, MarlowenPatternsGoToTheFirstPhy)
{
    adapter_.addPhy(Full("OTHER"));
    adapter_.setCurrentPhy("OTHER");
    HSS_SETTING setting;
    setting.pattern = HSS_PATTERN_CJPAT;
    EXPECT_EQ(marlowen_.SetPattern(setting), 0u);
    EXPECT_EQ(forwardCalls, std::vector<std::string>{"setTxPattern 2"});
    adapter_.selectPhy(0u)->setTxPatGen(nullptr);
    EXPECT_EQ(marlowen_.SetPattern(setting), 1u);
}

TEST_F(HssForwardingTest, TimeToLinkWithTheFixedParameters)
{
    CFunctionInfo record;
    for (HSS_Base *hss : {static_cast<HSS_Base *>(&marlowen_), static_cast<HSS_Base *>(&drummet_)}) {
        forwardCalls.clear();
        EXPECT_EQ(hss->GetTTL(5000, 1000), 0u);
        EXPECT_EQ(hss->GetTTL(&record, 1, 1), 0u);
        EXPECT_EQ(forwardCalls, (std::vector<std::string>{"runTtl L1 15000", "runTtl L1 15000"}));
    }
    // The OR4223 current: Drummet measures nothing and says nothing.
    adapter_.addPhy(Full(HSS_Drummet::kNoTtlPhy));
    adapter_.setCurrentPhy(HSS_Drummet::kNoTtlPhy);
    forwardCalls.clear();
    EXPECT_EQ(drummet_.GetTTL(5000, 1000), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(forwardCalls.empty());
    EXPECT_EQ(marlowen_.GetTTL(5000, 1000), 0u);
    EXPECT_EQ(forwardCalls, std::vector<std::string>{"runTtl L1 15000"});
}

TEST_F(HssForwardingTest, StatusReadOuts)
{
    std::string out;
    ASSERT_EQ(drummet_.LinkGetStatus(out), 0u);
    EXPECT_EQ(forwardCalls, (std::vector<std::string>{"GetAdminqStatus", "GetAQLinkFWManagementStatus",
                                                       "LinkGetStatusLineSide"}));
    EXPECT_LT(out.find("ADMINQ-ACCESS"), out.find("LINK-FIRMWARE-MANAGEMENT")) << out;
    EXPECT_LT(out.find("LINK-FIRMWARE-MANAGEMENT"), out.find("LINE-LINK")) << out;
    EXPECT_EQ(Object("LINK-STATUS"), "{\r\n}");

    ASSERT_EQ(marlowen_.LinkGetStatus(out), 0u);
    EXPECT_NE(out.find("LINE-LINK"), std::string::npos) << out;
    EXPECT_EQ(out.find("ADMINQ-ACCESS"), std::string::npos) << out;
    for (HSS_Base *hss : {static_cast<HSS_Base *>(&marlowen_), static_cast<HSS_Base *>(&drummet_)}) {
        ASSERT_EQ(hss->GetLaneSummary(out), 0u);
        EXPECT_NE(out.find("LINE-LANE"), std::string::npos) << out;
        EXPECT_EQ(Object("LANE-STATUS"), "{\r\n}");
    }
    adapter_.phySide = 1;
    ASSERT_EQ(marlowen_.LinkGetStatus(out), 0u);
    EXPECT_NE(out.find("HOST-LINK"), std::string::npos) << out;

    // Nothing reported: 0xC86A0003, the object as it was.
    forwardReports = false;
    for (HSS_Base *hss : {static_cast<HSS_Base *>(&marlowen_), static_cast<HSS_Base *>(&drummet_)}) {
        EXPECT_EQ(hss->LinkGetStatus(out), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(hss->GetLaneSummary(out), ZEL_NOT_IMPLEMENTED);
    }
    EXPECT_EQ(Object("LINK-STATUS"), "{\r\n}");
}

TEST_F(HssForwardingTest, LinkControlsAreForwarded)
{
    for (HSS_Base *hss : {static_cast<HSS_Base *>(&marlowen_), static_cast<HSS_Base *>(&drummet_)}) {
        forwardCalls.clear();
        EXPECT_EQ(hss->ForceLinkUp(true), 0x20u);
        EXPECT_EQ(hss->RestartAN(), 0x20u);
        EXPECT_EQ(hss->LinkFECRequest(false), 0x20u);
        EXPECT_EQ(hss->LinkFECAbility(true), 0x20u);
        EXPECT_EQ(hss->SetCapability("10GBASE-KR"), 0x21u);
        EXPECT_EQ(hss->ResetCapability("1000BASE-KX"), 0x22u);
        // Autonegotiation on or off is refused silently, nothing called.
        EXPECT_EQ(hss->AutoNeg(true), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(forwardCalls,
                  (std::vector<std::string>{"SetForceLinkUp true", "SetANRestart true", "SetFECRequested false",
                                            "SetFECAbility true", "SetANCapabilities 10GBASE-KR",
                                            "ResetANCapabilities 1000BASE-KX"}));
    }
    // No link control on the current PHY: not implemented.
    adapter_.getCurrentPhy()->setLinkCtrl(nullptr);
    EXPECT_EQ(drummet_.RestartAN(), ZEL_NOT_IMPLEMENTED);
}

// The HSS command's pattern keywords on a port whose SerDes helper is the
// Drummet one: PRBS9, SQUARE8, its other name "8180" and PRBS31 start their
// tests; other keywords nothing.
class DrummetHssCommandTest : public zkt::test::GigabitPortTest {
protected:
    void TearDown() override
    {
        if (adapter_)
            adapter_->currentHss = nullptr;
        Traffic() = DefaultTraffic();
        GigabitPortTest::TearDown();
    }
};

TEST_F(DrummetHssCommandTest, PatternKeywords)
{
    AddPort();
    HSS_Drummet drummet(adapter_);
    adapter_->currentHss = &drummet;
    Traffic().ieeeSetupTest = RecordIeeeTest;
    const struct {
        const char *word;
        std::vector<std::string> calls;
    } cases[] = {
        {"PRBS9", {"ieeeSetupTest 59"}},   {"SQUARE8", {"ieeeSetupTest 57"}}, {"8180", {"ieeeSetupTest 57"}},
        {"PRBS31", {"ieeeSetupTest 62"}},  {"PRBS7", {}},                     {"CJPAT", {}},
        {"SQUARE128", {}},
    };
    for (const auto &c : cases) {
        forwardCalls.clear();
        EXPECT_EQ(Run(std::string("HSS PATTERN:") + c.word), "") << c.word;
        EXPECT_EQ(forwardCalls, c.calls) << c.word;
    }
}

} // namespace hss_forwarding_test
