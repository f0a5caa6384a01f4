// The LDRV link control, link status and receive status over the simulated
// LDRV PHY: host-side decodings and advertisement edits, the line side
// handed to recording copper components, the three reports in their key
// order, and the eye score by model.
#include <gtest/gtest.h>

#include "base_t_link.h"
#include "base_t_rx_status.h"
#include "jastro_test_support.h"
#include "json_writer.h"
#include "ldrv_config.h"
#include "link_ldrv.h"
#include "mac_link_status.h"
#include "phy.h"
#include "rx_status_phy_ldrv.h"

namespace {

std::vector<std::string> gCalls;

#define RECORD_SLOT(result, name, params, answer)                                                                      \
    result name params override                                                                                        \
    {                                                                                                                  \
        gCalls.push_back(#name);                                                                                       \
        return 0;                                                                                                      \
    }
class RecordingCopperStatus : public BaseTLinkStatus {
public:
    BASE_T_LINK_STATUS_SLOTS(RECORD_SLOT)
};
#undef RECORD_SLOT

class RecordingCopperCtrl : public BaseTLinkCtrl {
public:
    u32 SetANRestart(bool on) override { return Record("SetANRestart", on ? "true" : "false"); }
    u32 SetANCapabilities(std::string a) override { return Record("SetANCapabilities", a); }
    u32 ResetANCapabilities(std::string a) override { return Record("ResetANCapabilities", a); }

private:
    u32 Record(const char *name, const std::string &arg)
    {
        gCalls.push_back(std::string(name) + " " + arg);
        return 0x77;
    }
};

class RecordingCopperRx : public BaseTRxStatusPhy {
public:
#define RECORD_PAIR(result, name, params, answer)                                                                      \
    result name(std::string pair) override                                                                             \
    {                                                                                                                  \
        gCalls.push_back(std::string(#name) + " " + pair);                                                             \
        return 5;                                                                                                      \
    }
    BASE_T_RX_STATUS_SLOTS(RECORD_PAIR)
#undef RECORD_PAIR
};

class RecordingMacStatus : public MacLinkStatus {
public:
    RecordingMacStatus() : MacLinkStatus(nullptr) {}
    u32 GetLinkState() override
    {
        gCalls.push_back("GetLinkState");
        return 0;
    }
};

class LdrvTest : public ::testing::Test, protected zkt::test::VirtualClockTest {
protected:
    LdrvTest()
    {
        gCalls.clear();
        auto *first = new Phy("JASTRO");
        first->setMacLinkStatus(&mac_);
        adapter_.addPhy(first);
        auto *phy = new Phy("LDRV");
        phy->setLinkCtrl(&ctrl_);
        phy->setLinkStatus(&status_);
        phy->setRxStatusPhy(&rx_);
        phy->setBaseTLinkStatus(&copperStatus_);
        phy->setBaseTLinkCtrl(&copperCtrl_);
        phy->setBaseTRxStatusPhy(&copperRx_);
        adapter_.addPhy(phy);
        adapter_.setCurrentPhy("LDRV");
    }
    std::string Text(const char *tag) { return adapter_.selectJsonObj(std::string(tag))->GetJsonString(); }
    void Clear(const char *tag) { adapter_.selectJsonObj(std::string(tag))->clear(); }
    // The eye score of lane 0 with the PHY reporting `model` and the reads in
    // `failing` refused, from an empty "EYE-SCORE" writer.
    u32 EyeScoreOfModel(u16 model, std::vector<std::uint32_t> failing = {})
    {
        std::string error;
        EXPECT_TRUE(adapter_.phy.Configure("model-id", std::to_string(model), &error)) << error;
        adapter_.phy.failing_reads = std::move(failing);
        Clear("EYE-SCORE");
        return rx_.GetEyeScore("0");
    }
    zkt::test::JastroAdapter adapter_{&clock};
    RecordingMacStatus mac_;
    RecordingCopperStatus copperStatus_;
    RecordingCopperCtrl copperCtrl_;
    RecordingCopperRx copperRx_;
    LinkCtrlLDRV ctrl_{&adapter_};
    LinkStatusLDRV status_{&adapter_};
    RxStatusPhyLDRV rx_{&adapter_};
};

TEST_F(LdrvTest, ConnectionStatusDecodings)
{
    const struct {
        u16 reg;
        bool an, rx, tx;
        const char *speed, *mode;
    } cases[] = {
        {0x9318, true, false, true, "10G", "RSVD"},  {0xD318, false, false, true, "10G", "RSVD"},
        {0x2648, false, true, false, "POWER-DOWN", "OFF"}, {0x8230, true, false, false, "1G", "SGMII"},
        {0x0F08, false, false, false, "RSVD", "BACKPLANE-KX"}, {0x0000, false, false, false, "10M", "BACKPLANE-KR"},
    };
    for (const auto &c : cases) {
        adapter_.phy.Poke(4, 0xE812, c.reg);
        Clear("LINK-STATUS");
        for (u32 (LinkStatusLDRV::*get)() : {&LinkStatusLDRV::GetANComplete, &LinkStatusLDRV::GetRxLink,
                                             &LinkStatusLDRV::GetTxReady, &LinkStatusLDRV::GetLinkSpeed,
                                             &LinkStatusLDRV::GetLinkMode})
            EXPECT_EQ((status_.*get)(), 0u);
        JSONWriter expected;
        expected.AddKeyValue("AUTO-NEG-COMPLETE", c.an);
        expected.AddKeyValue("RX-LINK", c.rx);
        expected.AddKeyValue("TX-READY", c.tx);
        expected.AddKeyValue("CURRENT-LINK-SPEED", c.speed);
        expected.AddKeyValue("CURRENT-LINK-MODE", c.mode);
        EXPECT_EQ(Text("LINK-STATUS"), expected.GetJsonString()) << std::hex << c.reg;
    }
}

TEST_F(LdrvTest, TrainingStateAndAbilities)
{
    // Without a "LANE-STATUS" object the lane getters write nothing.
    EXPECT_EQ(status_.GetTRNState(), 0u);
    adapter_.addJsonObj(new JSONWriter("LANE-STATUS"));
    const struct {
        u16 reg;
        const char *state;
    } states[] = {{0x0070, "INVALID"}, {0x0050, "SEND_DATA"}, {0x0000, "INITIALIZE"}, {0x00F0, "INVALID"}};
    for (const auto &c : states) {
        adapter_.phy.Poke(4, 0xC44C, c.reg);
        Clear("LANE-STATUS");
        ASSERT_EQ(status_.GetTRNState(), 0u);
        JSONWriter expected;
        expected.AddKeyValue("TRN-STATE", c.state);
        EXPECT_EQ(Text("LANE-STATUS"), expected.GetJsonString()) << c.reg;
    }
    const struct {
        u16 reg;
        std::vector<std::string> abilities;
    } abilities[] = {{0x00A0, {"1G-KX", "10G-KR"}}, {0x0080, {"10G-KR"}}, {0x0000, {}}};
    for (const auto &c : abilities) {
        adapter_.phy.Poke(7, 0xC311, c.reg);
        Clear("LINK-STATUS");
        ASSERT_EQ(status_.GetANCapabilities(), 0u);
        JSONWriter expected;
        expected.AddKeyValue("CAPABILITIES", c.abilities);
        EXPECT_EQ(Text("LINK-STATUS"), expected.GetJsonString()) << c.reg;
    }
}

TEST_F(LdrvTest, HostSideEditsKeepTheOtherBits)
{
    adapter_.phySide = 1;
    adapter_.phy.Poke(7, 0xC311, 0x1100);
    ASSERT_EQ(ctrl_.SetANCapabilities("1G-KX"), 0u);
    EXPECT_EQ(adapter_.phy.Peek(7, 0xC311), 0x1120);
    ASSERT_EQ(ctrl_.SetANCapabilities("10G-KR"), 0u);
    ASSERT_EQ(ctrl_.ResetANCapabilities("1G-KX"), 0u);
    EXPECT_EQ(adapter_.phy.Peek(7, 0xC311), 0x1180);
    const size_t written = adapter_.phy.Written().size();
    EXPECT_EQ(ctrl_.SetANCapabilities("10G-KX"), 1u);
    EXPECT_EQ(ctrl_.ResetANCapabilities("1g-kx"), 1u);
    EXPECT_EQ(adapter_.phy.Written().size(), written);
    ASSERT_EQ(ctrl_.SetANRestart(false), 0u);
    EXPECT_EQ(adapter_.phy.Restarts(), 1u);
    EXPECT_TRUE(gCalls.empty());

    // FEC bits on either side.
    adapter_.phy.Poke(7, 0xC312, 0xFFFF);
    for (u8 side : {0, 1}) {
        adapter_.phySide = side;
        ASSERT_EQ(ctrl_.SetFECRequested(false), 0u);
        EXPECT_EQ(adapter_.phy.Peek(7, 0xC312), 0x7FFF);
        ASSERT_EQ(ctrl_.SetFECAbility(false), 0u);
        EXPECT_EQ(adapter_.phy.Peek(7, 0xC312), 0x3FFF);
        ASSERT_EQ(ctrl_.SetFECRequested(true), 0u);
        ASSERT_EQ(ctrl_.SetFECAbility(true), 0u);
        EXPECT_EQ(adapter_.phy.Peek(7, 0xC312), 0xFFFF);
    }
}

// A host-side register the PHY cannot read: each edit of it answers the
// read's status and writes nothing, where the register built on the failed
// read's 0xFFFF would have set every other bit of it, and answered 0.
TEST_F(LdrvTest, HostSideEditOfAnUnreadRegisterWritesNothing)
{
    using Edit = u32 (*)(LinkCtrlLDRV &);
    const struct {
        const char *name;
        u32 failing;
        Edit edit;
    } cases[] = {
        {"SetANRestart", 7u << 16 | 0xC300, [](LinkCtrlLDRV &c) { return c.SetANRestart(true); }},
        {"restartAn", 7u << 16 | 0xC300, [](LinkCtrlLDRV &c) { return c.restartAn(); }},
        {"SetANCapabilities", 7u << 16 | 0xC311, [](LinkCtrlLDRV &c) { return c.SetANCapabilities("1G-KX"); }},
        {"ResetANCapabilities", 7u << 16 | 0xC311, [](LinkCtrlLDRV &c) { return c.ResetANCapabilities("10G-KR"); }},
        {"SetFECRequested", 7u << 16 | 0xC312, [](LinkCtrlLDRV &c) { return c.SetFECRequested(false); }},
        {"SetFECAbility", 7u << 16 | 0xC312, [](LinkCtrlLDRV &c) { return c.SetFECAbility(true); }},
    };
    adapter_.phySide = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        adapter_.phy.failing_reads = {c.failing};
        const size_t written = adapter_.phy.Written().size();
        const u32 restarts = adapter_.phy.Restarts();
        EXPECT_EQ(c.edit(ctrl_), zkt::test::JastroAdapter::kMdioReadFailed);
        EXPECT_EQ(adapter_.phy.Written().size(), written);
        EXPECT_EQ(adapter_.phy.Restarts(), restarts);
        // A write the PHY refuses is the edit's answer as well.
        adapter_.phy.failing_reads.clear();
        adapter_.failing_writes = {c.failing};
        EXPECT_EQ(c.edit(ctrl_), zkt::test::JastroAdapter::kMdioWriteFailed);
        adapter_.failing_writes.clear();
    }
    // The FEC edits do not consult the side: the line side's fail alike.
    adapter_.phySide = 0;
    adapter_.phy.failing_reads = {7u << 16 | 0xC312};
    EXPECT_EQ(ctrl_.SetFECRequested(true), zkt::test::JastroAdapter::kMdioReadFailed);
    EXPECT_TRUE(adapter_.phy.Written().empty());
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(LdrvTest, LineSideGoesToTheCopperControl)
{
    adapter_.phySide = 0;
    EXPECT_EQ(ctrl_.restartAn(), 0x77u);
    EXPECT_EQ(ctrl_.SetANCapabilities("ANY"), 0x77u);
    EXPECT_EQ(ctrl_.ResetANCapabilities("1G-KX"), 0x77u);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"SetANRestart true", "SetANCapabilities ANY",
                                                "ResetANCapabilities 1G-KX"}));
    EXPECT_TRUE(adapter_.phy.Written().empty());
    // A current PHY without copper control: not implemented.
    adapter_.setCurrentPhy("JASTRO");
    EXPECT_EQ(ctrl_.restartAn(), 0xC86A0003u);
}

TEST_F(LdrvTest, ReportsInTheirOrder)
{
    adapter_.phy.Poke(7, 0xC311, 0x0020);
    adapter_.phy.Poke(7, 0xC312, 0x8000);
    adapter_.phy.Poke(4, 0xE812, 0xB318);
    ASSERT_EQ(status_.LinkGetStatusHostSide(), 0u);
    JSONWriter host;
    host.AddKeyValue("CAPABILITIES", std::vector<std::string>{"1G-KX"});
    host.AddKeyValue("FEC-REQUEST", true);
    host.AddKeyValue("FEC-CAPABILITY", false);
    host.AddKeyValue("CURRENT-LINK-SPEED", "10G");
    host.AddKeyValue("CURRENT-LINK-MODE", "RSVD");
    host.AddKeyValue("AUTO-NEG-COMPLETE", true);
    host.AddKeyValue("TX-READY", true);
    host.AddKeyValue("RX-LINK", true);
    EXPECT_EQ(Text("LINK-STATUS"), host.GetJsonString());

    adapter_.addJsonObj(new JSONWriter("LANE-STATUS"));
    adapter_.phy.Poke(4, 0xC44C, 0x0040);
    adapter_.phy.Poke(1, 0x0097, 0x0005);
    ASSERT_EQ(status_.LaneGetStatusHostSide(), 0u);
    JSONWriter lane;
    lane.AddKeyValue("TRN-STATE", "LINK_READY");
    lane.AddKeyValue("RX-READY", true);
    lane.AddKeyValue("FRAMELOCK-STATUS", false);
    lane.AddKeyValue("STARTUP-COMPLETE", true);
    lane.AddKeyValue("TRAINING-FAILURE", false);
    EXPECT_EQ(Text("LANE-STATUS"), lane.GetJsonString());
    EXPECT_EQ(status_.LaneGetStatusLineSide(), 0xC86A0003u);

    ASSERT_EQ(status_.LinkGetStatusLineSide(), 0u);
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "GetLinkState", "GetPhysicalLayerStatus", "GetMDIXConnectionState", "GetLinkPulseDetected",
                          "GetCDRScheme", "GetLocalReceiverStatus", "GetRemoteReceiverStatus",
                          "GetLinkPartnerFWRevision", "GetMDIConnectionState", "GetRFITrainingEventCount",
                          "GetEnergyDetect", "GetPMDSignalAllPairs", "GetANCapabilities"}));
}

TEST_F(LdrvTest, MacLinkUp)
{
    EXPECT_EQ(status_.getMacLinkUpStatus(), 0u); // the read fails
    adapter_.mac[0x1E2420] = 1u << 30;
    EXPECT_EQ(status_.getMacLinkUpStatus(), 1u);
    adapter_.mac[0x1E2420] = ~(1u << 30);
    EXPECT_EQ(status_.getMacLinkUpStatus(), 0u);
}

// Lane texts are checked whole: "259" would reach pair 3 only by wrapping
// modulo 256 and is refused, as is "256" for the eye score's lane 0.
TEST_F(LdrvTest, LineSideReceiveStatusTakesPairsZeroToThree)
{
    ASSERT_EQ(rx_.RxGetStatusLineSide("3"), 0u);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"GetSNROperatingMargin 3", "GetSNRMinimumOperatingMargin 3",
                                                "GetMDIPairPolarity 3", "GetPMDSignal 3", "GetRxSignalPower 3",
                                                "GetSkewDelay 3"}));
    gCalls.clear();
    for (const char *lane : {"4", "259", "", "x1", "-1", "99999999999"})
        EXPECT_EQ(rx_.RxGetStatusLineSide(lane), 1u) << lane;
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(rx_.RxGetStatusHostSide("0"), 0xC86A0003u);
}

TEST_F(LdrvTest, EyeScoreByModel)
{
    std::string error;
    ASSERT_TRUE(adapter_.phy.Configure("eye-score", "4660", &error));
    const struct {
        u16 model;
        bool hasScore;
    } cases[] = {{kLdrvModelIds[0], true}, {kLdrvModelIds[1], true}, {kLdrvModelIds[2], true}, {0x1234, false}};
    for (const auto &c : cases) {
        ASSERT_EQ(EyeScoreOfModel(c.model), 0u);
        JSONWriter expected;
        if (c.hasScore)
            expected.AddKeyValue("EYE-SCORE", u32{4660});
        else
            expected.AddKeyValue("EYE-SCORE", "NA");
        EXPECT_EQ(Text("EYE-SCORE"), expected.GetJsonString()) << c.model;
    }
    Clear("EYE-SCORE");
    for (const char *lane : {"1", "256", ""})
        EXPECT_EQ(rx_.GetEyeScore(lane), 1u) << lane;
    EXPECT_EQ(Text("EYE-SCORE"), JSONWriter().GetJsonString());
    EXPECT_EQ(rx_.GetEyeScore("0000000000"), 0u) << "leading zeros: still lane 0";
    // The agent and the simulated PHY know the same three models.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(kLdrvModelIds[i], zkt::sim::LdrvPhyModel::kModelIds[i]);
}

// A host-side register the PHY cannot read: each getter of it answers the
// read's status with nothing written, where the failed read's 0xFFFF was
// decoded as set flags, both abilities, a "RSVD" speed and mode and an
// "INVALID" training state. The host-side report leaves out only the keys of
// that register and answers 0 as before.
TEST_F(LdrvTest, HostSideReadFailureIsTheReadsStatus)
{
    adapter_.addJsonObj(new JSONWriter("LANE-STATUS"));
    using Getter = u32 (LinkStatusLDRV::*)();
    using L = LinkStatusLDRV;
    const struct {
        u32 failing;
        const char *tag;
        std::vector<Getter> getters;
    } cases[] = {
        {7u << 16 | 0xC311, "LINK-STATUS", {&L::GetANCapabilities}},
        {7u << 16 | 0xC312, "LINK-STATUS", {&L::GetFECRequested, &L::GetFECAbility}},
        {4u << 16 | 0xE812,
         "LINK-STATUS",
         {&L::GetANComplete, &L::GetRxLink, &L::GetTxReady, &L::GetLinkSpeed, &L::GetLinkMode}},
        {4u << 16 | 0xC44C, "LANE-STATUS", {&L::GetTRNState}},
        {1u << 16 | 0x0097,
         "LANE-STATUS",
         {&L::GetRxReadyStatus, &L::GetFramelockStatus, &L::GetStartupStatus, &L::GetTrainingStatus}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.failing >> 16) + "." + std::to_string(c.failing & 0xFFFF));
        adapter_.phy.failing_reads = {c.failing};
        for (Getter get : c.getters) {
            Clear(c.tag);
            EXPECT_EQ((status_.*get)(), zkt::test::JastroAdapter::kMdioReadFailed);
            EXPECT_EQ(Text(c.tag), "{\r\n}");
        }
    }

    // The FEC register failing: the rest of the host side as it reads.
    adapter_.phy.failing_reads = {7u << 16 | 0xC312};
    adapter_.phy.Poke(7, 0xC311, 0x0080);
    adapter_.phy.Poke(4, 0xE812, 0x9318);
    Clear("LINK-STATUS");
    EXPECT_EQ(status_.LinkGetStatusHostSide(), 0u);
    JSONWriter host;
    host.AddKeyValue("CAPABILITIES", std::vector<std::string>{"10G-KR"});
    host.AddKeyValue("CURRENT-LINK-SPEED", "10G");
    host.AddKeyValue("CURRENT-LINK-MODE", "RSVD");
    host.AddKeyValue("AUTO-NEG-COMPLETE", true);
    host.AddKeyValue("TX-READY", true);
    host.AddKeyValue("RX-LINK", false);
    EXPECT_EQ(Text("LINK-STATUS"), host.GetJsonString());
}

// An eye score whose model or score register cannot be read is that read's
// status with nothing written: the failed read's 0xFFFF would otherwise
// stand as a measured score (or as "NA" for a model that is there), and the
// eye-score command, finding the writer empty, answers not implemented
// rather than a number the PHY never gave.
TEST_F(LdrvTest, EyeScoreReadFailureIsTheReadsStatus)
{
    std::string error;
    ASSERT_TRUE(adapter_.phy.Configure("eye-score", "4660", &error));
    const struct {
        u16 model;
        u32 failing;
    } cases[] = {{kLdrvModelIds[0], 30u << 16 | 0x0003}, {kLdrvModelIds[0], 30u << 16 | 0x2D55},
                 {kLdrvModelIds[2], 30u << 16 | 0x2D65}, {0x1234, 30u << 16 | 0x0003}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.failing & 0xFFFF));
        EXPECT_EQ(EyeScoreOfModel(c.model, {c.failing}), zkt::test::JastroAdapter::kMdioReadFailed);
        EXPECT_EQ(Text("EYE-SCORE"), "{\r\n}");
    }
    // The score register of the other models failing leaves the first's alone.
    EXPECT_EQ(EyeScoreOfModel(kLdrvModelIds[0], {30u << 16 | 0x2D65}), 0u);
    EXPECT_EQ(Text("EYE-SCORE"), "{\r\n    \"EYE-SCORE\":4660\r\n}");
}

// The internal-register variant answers as the LDRV receive status does and
// adds one more "RX-STATUS" writer after those of its bases.
TEST_F(LdrvTest, InternalVariantAddsItsOwnWriter)
{
    zkt::test::JastroAdapter adapter{&clock};
    const size_t before = adapter.jsonObjList.size();
    RxStatusPhyLDRVInt rx{&adapter};
    ASSERT_EQ(adapter.jsonObjList.size(), before + 4);
    EXPECT_EQ(adapter.jsonObjList[before]->getTag(), "RXSTATUS");
    EXPECT_EQ(adapter.jsonObjList[before + 1]->getTag(), "RX-STATUS");
    EXPECT_EQ(adapter.jsonObjList[before + 2]->getTag(), "EYE-SCORE");
    EXPECT_EQ(adapter.jsonObjList[before + 3]->getTag(), "RX-STATUS");
    RxStatusPhy &component = rx;
    EXPECT_EQ(component.RxGetStatusHostSide("0"), 0xC86A0003u);
    EXPECT_EQ(component.GetEyeScore("1"), 1u);
    EXPECT_EQ(component.RxGetStatusLineSide("4"), 1u);
}

} // namespace
