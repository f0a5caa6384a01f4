// The 40-gigabit HSS object's link side: the flags from the admin queue,
// the arbitration state names, the LINK-STATUS read-out by its three paths
// (LDRV tagged, admin queue once asked for, the register path's 23 calls in
// order), the lane summary, the ability bits and the forwarding table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hss_brenmoor_test_support.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "phy.h"
#include "zel_status.h"

namespace hss_brenmoor_link_test {

using zkt::test::BrenmoorHssFixture;

struct Link : BrenmoorHssFixture {
    Link() : BrenmoorHssFixture(0x1B1B, 0, 0, 0xF, 0x0F, 3)
    {
        adapter.addJsonObj(new JSONWriter("LINK-STATUS"));
        adapter.addJsonObj(new JSONWriter("LANE-STATUS"));
        Build();
    }
};

// A link-status component that adds each read-out it was asked for, by its
// name, to the object it writes (when writing is on).
class NamingStatus : public LinkStatus {
public:
    explicit NamingStatus(CAdapter *adapter) : LinkStatus(adapter), adapter_(adapter) {}
#define NAMING(op, tag)                                                                                               \
    u32 op() override { return Note(#op, tag); }
    NAMING(GetLinkState, "LINK-STATUS") NAMING(GetRemoteFault, "LINK-STATUS") NAMING(GetLocalFault, "LINK-STATUS")
    NAMING(GetMacReadyState, "LINK-STATUS") NAMING(GetPcsReadyState, "LINK-STATUS")
    NAMING(GetMacLinkSpeed, "LINK-STATUS") NAMING(GetPcsLinkState, "LINK-STATUS") NAMING(GetPCSHighBER, "LINK-STATUS")
    NAMING(GetPCSEnabled, "LINK-STATUS") NAMING(GetANCapabilities, "LINK-STATUS") NAMING(GetANEnable, "LINK-STATUS")
    NAMING(GetClause37AN, "LINK-STATUS") NAMING(GetFECRequested, "LINK-STATUS") NAMING(GetFECAbility, "LINK-STATUS")
    NAMING(GetForceLinkUp, "LINK-STATUS") NAMING(GetLinkSpeed, "LINK-STATUS") NAMING(GetLinkMode, "LINK-STATUS")
    NAMING(GetPMDSpeed, "LINK-STATUS") NAMING(GetPMDMode, "LINK-STATUS")
    NAMING(GetLinkPartnerAbilities, "LINK-STATUS") NAMING(GetFECMode, "LINK-STATUS") NAMING(GetPCSMode, "LINK-STATUS")
    NAMING(GetPCSBlockLock, "LINK-STATUS") NAMING(GetLaneStatus, "LANE-STATUS")
    NAMING(LinkGetStatusLineSide, "LINK-STATUS") NAMING(LinkGetStatusHostSide, "LINK-STATUS")
    NAMING(LaneGetStatusLineSide, "LANE-STATUS")
#undef NAMING
    u32 GetValidLinkModes(std::vector<std::string> &modes) override
    {
        modes = {"KR", "XLAUI"};
        return 5;
    }
    std::vector<std::string> calls;
    bool writes = true;

private:
    u32 Note(const char *name, const char *tag)
    {
        calls.push_back(name);
        if (writes)
            adapter_->selectJsonObj(std::string(tag))->AddKeyValue(name, true);
        return 0;
    }
    CAdapter *adapter_;
};

// Queue operations of the adapter as it would answer them: the link-status
// object gets their names.
struct QueueAdapterNotes {
    static void Add(CAdapter &adapter, const char *key)
    {
        adapter.selectJsonObj(std::string("LINK-STATUS"))->AddKeyValue(key, true);
    }
};

TEST(BrenmoorLinkSide, FlagsFromTheAdminQueueAndStateNames)
{
    Link f;
    HSS_Brenmoor &hss = *f.hss;
    f.adapter.model.linkStatus.linkInfo = 0xFE;
    f.adapter.model.linkStatus.anInfo = 0x01;
    EXPECT_EQ(hss.GetLink(), 0u);
    EXPECT_EQ(hss.GetAne(), 0u);
    EXPECT_FALSE(hss.linkUp);
    EXPECT_TRUE(hss.anEnabled);

    const std::pair<u32, const char *> states[] = {
        {0x0, "CHANGE_SPEED_ENTRY"}, {0x8, "AN_GOOD_CHECK"},  {0x29, "AN_GOOD"}, {0x6000000A, "NEXT_PAGE_WAIT"},
        {0x1B, "INVALID STATE"},     {0xF, "INVALID STATE"},
    };
    for (const auto &[value, name] : states) {
        f.adapter.model.Poke(f.adapter.model.kMac, 0x8C20C, value);  // port 3
        std::string out;
        EXPECT_EQ(hss.GetANState(out), 0u);
        EXPECT_EQ(out, name) << std::hex << value;
    }
    f.adapter.model.FailReads(f.adapter.model.kMac, 0x8C20C, 0xC86A2002);
    std::string kept = "kept";
    EXPECT_EQ(hss.GetANState(kept), 0xC86A2002u);
    EXPECT_EQ(kept, "kept");
}

TEST(BrenmoorLinkSide, RegisterPathCallsTheComponentInOrderAndEmptiesTheObject)
{
    Link f;
    auto *phy = new Phy("ONDEL_BNQ");
    NamingStatus status(&f.adapter);
    phy->setLinkStatus(&status);
    f.adapter.addPhy(phy);
    std::string out;
    EXPECT_EQ(f.hss->LinkGetStatus(out), 0u);
    EXPECT_EQ(status.calls,
              (std::vector<std::string>{"GetLinkState", "GetRemoteFault", "GetLocalFault", "GetMacReadyState",
                                        "GetPcsReadyState", "GetMacLinkSpeed", "GetPcsLinkState", "GetPCSHighBER",
                                        "GetPCSEnabled", "GetANCapabilities", "GetANEnable", "GetClause37AN",
                                        "GetFECRequested", "GetFECAbility", "GetForceLinkUp", "GetLinkSpeed",
                                        "GetLinkMode", "GetPMDSpeed", "GetPMDMode", "GetLinkPartnerAbilities",
                                        "GetFECMode", "GetPCSMode", "GetPCSBlockLock"}));
    EXPECT_EQ(out.find("{\r\n    \"GetLinkState\":true"), 0u) << out;
    EXPECT_LT(out.find("GetFECMode"), out.find("GetPCSBlockLock")) << out;
    EXPECT_EQ(f.adapter.selectJsonObj(std::string("LINK-STATUS"))->GetJsonString(), "{\r\n}");

    // Nothing written: not implemented.
    status.writes = false;
    EXPECT_EQ(f.hss->LinkGetStatus(out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(f.hss->GetLaneSummary(out), ZEL_NOT_IMPLEMENTED);
    status.writes = true;
    status.calls.clear();
    EXPECT_EQ(f.hss->GetLaneSummary(out), 0u);
    EXPECT_EQ(status.calls, std::vector<std::string>{"GetLaneStatus"});

    // Once the admin-queue flag is set, the queue's path: no component call,
    // and an empty object still answers 0.
    f.adapter.adminqLinkStatus = true;
    status.calls.clear();
    EXPECT_EQ(f.hss->LinkGetStatus(out), 0u);
    EXPECT_EQ(out, "{\r\n}");
    EXPECT_TRUE(status.calls.empty());
    QueueAdapterNotes::Add(f.adapter, "ADMINQ");
    EXPECT_EQ(f.hss->LinkGetStatus(out), 0u);
    EXPECT_EQ(out, "{\r\n    \"ADMINQ\":true\r\n}");

    // On an LDRV PHY the tagged read-out of the line side.
    phy->setTag("LDRV");
    EXPECT_EQ(f.hss->LinkGetStatus(out), 0u);
    EXPECT_EQ(status.calls, std::vector<std::string>{"LinkGetStatusLineSide"});
    std::vector<std::string> modes;
    EXPECT_EQ(f.hss->GetValidLinkModes(modes), 5u);
    EXPECT_EQ(modes, (std::vector<std::string>{"KR", "XLAUI"}));
    phy->setLinkStatus(nullptr);
}

TEST(BrenmoorLinkSide, AbilityBits)
{
    struct Bits : HSS_Brenmoor {
        using HSS_Brenmoor::HSS_Brenmoor;
        u64 SupportedPhysicalLayerBits() override { return supported; }
        u64 supported = 0;
    };
    struct Case {
        u64 supported, abilities;
    };
    const Case cases[] = {
        {1u << 15 | 1u << 16, 1u << 16 | 1u << 17 | 1u << 26 | 1u << 27},
        {1u << 21, 1u << 8 | 1u << 11},
        {1u << 0 | 1u << 9 | 1u << 24, 1u << 24 | 1u << 4 | 1u << 15},
        {1u << 5 | 1u << 8 | 1u << 10 | 1u << 13 | 1u << 22 | u64{1} << 40, 0},  // bits without a meaning
    };
    zkt::test::BrenmoorTestAdapter adapter(0x1B1B, 0, 0, 0xF, 0x0F, 0);
    Bits hss(&adapter);
    for (const Case &c : cases) {
        hss.supported = c.supported;
        hss.partnerAbilities = 0xFF;
        EXPECT_EQ(hss.GetDUTLPAbilities(), 0u);
        EXPECT_EQ(hss.dutAbilities, c.abilities) << std::hex << c.supported;
        EXPECT_EQ(hss.partnerAbilities, 0u);
    }
}

// The byte-argument forms answer not-implemented and say nothing; the
// interface's bool forms keep their default, which says so.
TEST(BrenmoorLinkSide, ByteArgumentFormsBesideTheInterface)
{
    zkt::test::BrenmoorTestAdapter adapter(0x1B1B, 0, 0, 0xF, 0x0F, 0);
    HSS_Brenmoor hss(&adapter);
    OutputCapture capture;
    const u8 on = 1;
    EXPECT_EQ(hss.SetDUTLPAbilities(17u, on), 0xC86A0003u);
    EXPECT_EQ(hss.SetFECRequest(on), 0xC86A0003u);
    EXPECT_EQ(hss.SetFECAbility(on), 0xC86A0003u);
    EXPECT_EQ(hss.SetPDD(on), 0xC86A0003u);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(hss.SetFECRequest(true), 0xC86A0003u);
    EXPECT_EQ(capture.Text(), "Error: HSS Command Not Supported\r\n");
}

TEST(BrenmoorLinkSide, ForwardingToTheLinkControl)
{
    struct Recording : LinkCtrl {
        using LinkCtrl::LinkCtrl;
        u32 SetForceLinkUp(bool on) override { return Note("SetForceLinkUp", on); }
        u32 SetANRestart(bool on) override { return Note("SetANRestart", on); }
        u32 SetANEnable(bool on) override { return Note("SetANEnable", on); }
        u32 SetFECRequested(bool on) override { return Note("SetFECRequested", on); }
        u32 SetFECAbility(bool on) override { return Note("SetFECAbility", on); }
        u32 ANClause37(bool on) override { return Note("ANClause37", on); }
        u32 PCSEnabled(bool on) override { return Note("PCSEnabled", on); }
        u32 SetANCapabilities(std::string name) override { return Note("SetANCapabilities " + name, true); }
        u32 ResetANCapabilities(std::string name) override { return Note("ResetANCapabilities " + name, true); }
        u32 SetSpeed(std::string name) override { return Note("SetSpeed " + name, true); }
        u32 SetPMD(std::string name) override { return Note("SetPMD " + name, true); }
        u32 Note(const std::string &call, bool on)
        {
            calls.push_back(call + (on ? "" : " off"));
            return static_cast<u32>(calls.size());
        }
        std::vector<std::string> calls;
    };
    Link f;
    HSS_Brenmoor &hss = *f.hss;
    EXPECT_EQ(hss.RestartAN(), ZEL_NOT_IMPLEMENTED) << "no PHY yet";
    auto *phy = new Phy("ONDEL_BNQ");
    Recording control(&f.adapter);
    phy->setLinkCtrl(&control);
    f.adapter.addPhy(phy);
    EXPECT_EQ(hss.ForceLinkUp(false), 1u);
    EXPECT_EQ(hss.RestartAN(), 2u);
    EXPECT_EQ(hss.AutoNeg(true), 3u);
    EXPECT_EQ(hss.LinkFECRequest(true), 4u);
    EXPECT_EQ(hss.LinkFECAbility(false), 5u);
    EXPECT_EQ(hss.ANClause37(true), 6u);
    EXPECT_EQ(hss.PCSEnabled(false), 7u);
    EXPECT_EQ(hss.SetCapability("10G-KR"), 8u);
    EXPECT_EQ(hss.ResetCapability("1G-KX"), 9u);
    EXPECT_EQ(hss.SetSpeed("40GP"), 10u);
    EXPECT_EQ(hss.SetPMD("KX"), 11u);
    EXPECT_EQ(control.calls,
              (std::vector<std::string>{"SetForceLinkUp off", "SetANRestart", "SetANEnable", "SetFECRequested",
                                        "SetFECAbility off", "ANClause37", "PCSEnabled off", "SetANCapabilities 10G-KR",
                                        "ResetANCapabilities 1G-KX", "SetSpeed 40GP", "SetPMD KX"}));
    phy->setLinkCtrl(nullptr);
}

} // namespace hss_brenmoor_link_test
