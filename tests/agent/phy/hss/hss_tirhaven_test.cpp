// The second PCIe-LTSSM family's SerDes helper over recording components:
// the link status asks the MAC link state, then the copper getters in their
// order, and hands out "LINK-STATUS" (an empty one stays and answers
// 0xC86A0003); the host side refuses status, restart and capabilities
// without touching a component; the time to link uses the fixed parameters
// whatever the command gave, and answers 0 whatever the component did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter.h"
#include "base_t_link.h"
#include "function_info.h"
#include "hss_tirhaven.h"
#include "json_writer.h"
#include "mac_link_status.h"
#include "phy.h"
#include "ttl_ctrl.h"

namespace hss_tirhaven_test {

std::vector<std::string> tirhavenCalls;
bool tirhavenReporting = true;

// Adds one key per call (while tirhavenReporting) and logs the call.
void Note(CAdapter *adapter, const char *name)
{
    tirhavenCalls.push_back(name);
    if (tirhavenReporting)
        FillPhyResult(adapter, "LINK-STATUS", [&](JSONWriter &json) { json.AddKeyValue(name, 1u); });
}

struct RecordingMac : MacLinkStatus {
    explicit RecordingMac(CAdapter *adapter) : MacLinkStatus(adapter) { initTags(adapter, {"LINK-STATUS"}); }
    u32 GetLinkState() override
    {
        Note(getAdapter(), "GetLinkState");
        return 0;
    }
};

// A copper base leaves its adapter field null: the component keeps its own.
struct RecordingCopper : BaseTLinkStatus {
    explicit RecordingCopper(CAdapter *adapter) : BaseTLinkStatus(adapter), adapter_(adapter) {}
    CAdapter *adapter_;
#define RECORD_GETTER(result, name, params, answer)                                                                    \
    result name params override                                                                                        \
    {                                                                                                                  \
        Note(adapter_, #name);                                                                                         \
        return 5;                                                                                                      \
    }
    BASE_T_LINK_STATUS_SLOTS(RECORD_GETTER)
#undef RECORD_GETTER
};

struct RecordingControl : BaseTLinkCtrl {
    using BaseTLinkCtrl::BaseTLinkCtrl;
    u32 SetANRestart(bool on) override
    {
        tirhavenCalls.push_back(std::string("SetANRestart ") + (on ? "true" : "false"));
        return 0x11;
    }
    u32 SetANCapabilities(std::string name) override
    {
        tirhavenCalls.push_back("SetANCapabilities " + name);
        return 0x12;
    }
    u32 ResetANCapabilities(std::string name) override
    {
        tirhavenCalls.push_back("ResetANCapabilities " + name);
        return 0x13;
    }
};

struct RecordingTtl : TtlCtrl {
    using TtlCtrl::TtlCtrl;
    u32 runTtl(_TTL_PARAMS params) override
    {
        runs.push_back(params);
        return kTtlMeasurementFailed;
    }
    std::vector<_TTL_PARAMS> runs;
};

class HssTirhavenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tirhavenCalls.clear();
        tirhavenReporting = true;
        Phy *phy = new Phy("TRVQ");
        adapter_.addPhy(phy);
        adapter_.setCurrentPhy("TRVQ");
        phy->setMacLinkStatus(phy->own(new RecordingMac(&adapter_)));
        phy->setBaseTLinkStatus(phy->own(new RecordingCopper(&adapter_)));
        phy->setBaseTLinkCtrl(phy->own(new RecordingControl(&adapter_)));
        ttl_ = new RecordingTtl(&adapter_);
        phy->setTtlCtrl(phy->own(ttl_));
    }
    std::string Object() { return adapter_.selectJsonObj("LINK-STATUS")->GetJsonString(); }

    CAdapter adapter_;
    HSS_Tirhaven hss_{(adapter_.phyPort = 2, &adapter_)};  // the port is copied at construction
    RecordingTtl *ttl_ = nullptr;
};

TEST_F(HssTirhavenTest, LinkStatusInTheGettersOrder)
{
    EXPECT_EQ(hss_.port, 2u);
    std::string out;
    ASSERT_EQ(hss_.LinkGetStatus(out), 0u);
    const std::vector<std::string> order = {
        "GetLinkState",          "GetPhysicalLayerStatus",  "GetMDIXConnectionState",   "GetLinkPulseDetected",
        "GetCDRScheme",          "GetLocalReceiverStatus",  "GetRemoteReceiverStatus",  "GetLinkPartnerFWRevision",
        "GetMDIConnectionState", "GetRFITrainingEventCount", "GetEnergyDetect",          "GetPMDSignalAllPairs",
        "GetANCapabilities",     "GetEEEAbilities"};
    EXPECT_EQ(tirhavenCalls, order);
    size_t at = 0;
    for (const std::string &key : order) {
        const size_t found = out.find("\"" + key + "\"");
        ASSERT_NE(found, std::string::npos) << key << "\n" << out;
        EXPECT_GT(found, at) << key;
        at = found;
    }
    // The copper getters' own statuses do not count; the object is emptied.
    EXPECT_EQ(Object(), "{\r\n}");
}

// Nothing reported: 0xC86A0003 and the object as it was (still empty).
TEST_F(HssTirhavenTest, EmptyLinkStatusIsNotImplemented)
{
    tirhavenReporting = false;
    std::string out;
    EXPECT_EQ(hss_.LinkGetStatus(out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(tirhavenCalls.size(), 14u);
    EXPECT_EQ(Object(), "{\r\n}");
}

TEST_F(HssTirhavenTest, LineSideReachesTheCopperControl)
{
    EXPECT_EQ(hss_.RestartAN(), 0x11u);
    EXPECT_EQ(hss_.SetCapability("1000BASE-T"), 0x12u);
    EXPECT_EQ(hss_.ResetCapability("10GBASE-T"), 0x13u);
    EXPECT_EQ(tirhavenCalls, (std::vector<std::string>{"SetANRestart true", "SetANCapabilities 1000BASE-T",
                                                "ResetANCapabilities 10GBASE-T"}));
}

TEST_F(HssTirhavenTest, HostSideRefusesWithoutTouchingAComponent)
{
    adapter_.phySide = 1;
    // Something left in the object by another component stays there.
    adapter_.selectJsonObj("LINK-STATUS")->AddKeyValue("LEFT", 1u);
    const std::string before = Object();
    std::string out = "kept";
    EXPECT_EQ(hss_.LinkGetStatus(out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(hss_.RestartAN(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(hss_.SetCapability("1000BASE-T"), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(hss_.ResetCapability("1000BASE-T"), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(tirhavenCalls.empty());
    EXPECT_EQ(Object(), before);
}

// Both forms run the component once with the fixed record; the command's
// time-out and stable time change nothing, and a failed run still answers 0.
TEST_F(HssTirhavenTest, TimeToLinkWithTheFixedParameters)
{
    CFunctionInfo record;
    EXPECT_EQ(hss_.GetTTL(&record, 1, 2), 0u);
    EXPECT_EQ(hss_.GetTTL(90000, 1000), 0u);
    ASSERT_EQ(ttl_->runs.size(), 2u);
    for (const _TTL_PARAMS &p : ttl_->runs) {
        EXPECT_EQ(p.laneText, "L1");
        EXPECT_EQ(p.timeoutMs, 15000u);
        EXPECT_EQ(p.initialWaitMs, 0u);
        EXPECT_EQ(p.reserved1 + p.reserved2, 0u);
        EXPECT_EQ(p.linkDownMethod, LINKDOWN_AN_RESTART);
        EXPECT_EQ(p.glitchDurationMs, 0u);
        EXPECT_EQ(p.glitchSampleIntervalMs, 1000u);
        EXPECT_EQ(p.pollIntervalMs, 0u);
    }
    // Without the component there is nothing to run, and still 0.
    adapter_.getCurrentPhy()->setTtlCtrl(nullptr);
    EXPECT_EQ(hss_.GetTTL(5000, 1000), 0u);
}

} // namespace hss_tirhaven_test
