// Adapter_Brenmoor's Ethernet link side on a simulated function: the link
// mode from the port mode or the lane's PCS mode, the forced transmit mode,
// lane checks, and the operations passed on to the current PHY's
// components (recording fakes here; 0xC86A0003 without the component).
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "phy.h"
#include "rx_link_ctrl.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

// Checks how the adapter turns register contents into speed and mode texts, and how it hands link
// operations to the current PHY's components. The mode tests poke raw words into the simulated
// SerDes space, call a query for one lane and compare the texts it fills in. The operation tests
// put recording fakes into the PHY; these append one text per call to this shared list and return
// marker statuses, so both the arguments and the returned status can be checked. The list outlives
// a single test, so the fixture empties it before each one.
std::vector<std::string> linkCalls;

// The receive-side recorder. Flags go through std::to_string, so true is noted as 1 and false as
// 0: SetForceKX("2", true) leaves "kx 2 1".
struct FakeRxLink : RxLinkCtrl {
    explicit FakeRxLink(CAdapter *adapter) : RxLinkCtrl(adapter) {}
    u32 SetRxPolarity(std::string lane, bool on) override { return Note("rx-polarity " + lane + " " + std::to_string(on)); }
    u32 SetForceKX(std::string lane, bool on) override { return Note("kx " + lane + " " + std::to_string(on)); }
    u32 SetForceKX4(std::string lane, bool on) override { return Note("kx4 " + lane + " " + std::to_string(on)); }
    u32 SetPhyLoopback(std::string kind, bool on) override { return Note("loopback " + kind + " " + std::to_string(on)); }
    // Static so that the other fakes can log to the same list without a receive object. The result
    // 0x77 is neither 0 nor one of the adapter's own refusals checked here (1 and 0xC86A0003), so
    // a test that sees it knows the component's status came back unchanged.
    static u32 Note(const std::string &call)
    {
        linkCalls.push_back(call);
        return 0x77;
    }
};

struct FakeTxLink : TxLinkCtrl {
    explicit FakeTxLink(CAdapter *adapter) : TxLinkCtrl(adapter) {}
    u32 SetTxPolarity(std::string lane, bool on) override
    {
        return FakeRxLink::Note("tx-polarity " + lane + " " + std::to_string(on));
    }
    // The mode text goes last in the note, after the lane and the flag, so an exchange of the two
    // texts on the way here would show in the comparison.
    u32 SetForcedMode(std::string lane, bool on, std::string mode) override
    {
        return FakeRxLink::Note("forced " + lane + " " + std::to_string(on) + " " + mode);
    }
};

// Unlike the other fakes it keeps the adapter itself, because its interrupt query answers through
// the adapter's JSON objects and not through the call list.
struct FakeLinkStatus : LinkStatus {
    explicit FakeLinkStatus(CAdapter *adapter) : owner(adapter) {}
    u32 GetInterruptMonitor() override
    {
        // The object is created and registered only when the adapter has none under this name; a
        // later call adds to the one already there.
        JSONWriter *writer = owner->selectJsonObj("INTERRUPT-STATUS");
        if (!writer) {
            writer = new JSONWriter("INTERRUPT-STATUS");
            owner->addJsonObj(writer);
        }
        writer->AddKeyValue("LINK-INTERRUPT", true);
        // A status other than 0 although the text was written: the test expects the adapter to
        // return both the status and the JSON.
        return 0xC86A1234u;
    }
    u32 ClearAllFECCounters(std::string lane) override { return FakeRxLink::Note("clear-fec " + lane); }
    CAdapter *owner;
};

struct FakeTtl : TtlCtrl {
    explicit FakeTtl(CAdapter *adapter) : TtlCtrl(adapter) {}
    // The comma operator records the call first, then yields 0xC86B0001, a failure status that
    // must not be flattened to 0 by the caller.
    u32 runTtl(_TTL_PARAMS params) override { return FakeRxLink::Note("ttl " + params.laneText), 0xC86B0001u; }
};

// Gives every test an opened adapter with four lanes whose logical numbers differ from the
// physical ones, so a register address built from the logical lane misses the poked word.
class BrenmoorLinkTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        // Must come first, as the lines below go through adapter_; the fatal-failure check leaves
        // SetUp before the pointer is used if opening failed.
        ASSERT_NO_FATAL_FAILURE(Open());
        linkCalls.clear();
        HSS_Base *hss = adapter_->internalHss;
        hss->laneCount = 4;
        // Logical lane n is physical lane n + 4. Per-lane registers are poked at physical lane *
        // 0x1000 + offset, so lane 1's 0x8C8 lies at 0x58C8.
        hss->physicalLanes = {4, 5, 6, 7};
    }
    zkt::sim::TeskSpace &serdes() { return model().windows().serdes(); }
    // Sets the two port-wide words together so no case inherits one from the case before. Bit 29
    // of the control word makes the current-mode query use the port mode; with it clear the lane's
    // PCS code decides. In the mode word the class starts at bit 22 and the sub-mode at bit 24.
    void PortMode(u32 control, u32 mode)
    {
        serdes().Poke(zkt::sim::BrenmoorHssModel::kMac, 0x8C264, control);
        serdes().Poke(zkt::sim::BrenmoorHssModel::kMac, 0x8C204, mode);
    }
    // A PHY with the fake components, made current.
    void FakePhy()
    {
        // The result is used without a null check, so a PHY with this tag must already be
        // registered when this helper runs.
        Phy *phy = adapter_->selectPhy("ONDEL_BNQ");
        phy->setRxLinkCtrl(phy->own(new FakeRxLink(adapter_)));
        phy->setTxLinkCtrl(phy->own(new FakeTxLink(adapter_)));
        phy->setLinkStatus(phy->own(new FakeLinkStatus(adapter_)));
        phy->setTtlCtrl(phy->own(new FakeTtl(adapter_)));
    }
};

TEST_F(BrenmoorLinkTest, LinkModeFromThePortMode)
{
    struct Case {
        u32 modeClass, subMode;
        const char *speed, *mode;
    };
    // Class 2 is split further by the sub-mode: class 2 with sub-mode 4 gives the word 0x04800000
    // and reads as 40GP CR4/KR4. Unlisted sub-modes still return 0, with both texts set to
    // "Invalid".
    const Case cases[] = {{0, 0, "1G", "KX"},        {1, 0, "10GP", "KX4"},         {2, 3, "10GS", "KR"},
                          {2, 4, "40GP", "CR4/KR4"}, {2, 5, "20G", "KR2"},          {2, 7, "Invalid", "Invalid"},
                          {2, 0, "Invalid", "Invalid"}, {3, 6, "AN", "AN"}};
    for (const Case &c : cases) {
        PortMode(1u << 29, c.modeClass << 22 | c.subMode << 24);
        std::string speed = "x", mode = "y";
        EXPECT_EQ(adapter_->GetCurrentLinkMode("1", speed, mode), 0u);
        EXPECT_EQ(speed + "/" + mode, std::string(c.speed) + "/" + c.mode) << c.modeClass << " " << c.subMode;
    }
}

TEST_F(BrenmoorLinkTest, LinkModeFromTheLanePcsMode)
{
    struct Case {
        u32 code, subMode;
        const char *speed, *mode;
    };
    // The PCS code alone decides most rows, but codes 3 and 5 also need the port sub-mode: code 3
    // is 10GS CR1 with sub-mode 3 and 40GP CR4 with sub-mode 4. Codes 10, 12 and 15 guard the
    // width of the field: cut to three bits they would become 2, 4 and 7, which are valid modes.
    const Case cases[] = {
        {0, 0, "10GS", "KR"},   {1, 0, "40GP", "KR4"},   {2, 0, "10GS", "SFI"},      {3, 3, "10GS", "CR1"},
        {3, 4, "40GP", "CR4"},  {4, 0, "40GP", "XLAUI"}, {5, 5, "20G", "KR2"},       {5, 3, "40GP", "XLPPI"},
        {6, 0, "10GP", "KX4"},  {7, 0, "10GP", "XAUI"},  {8, 0, "1G", "KX"},         {9, 0, "1G", "BX"},
        {10, 0, "Invalid", "Invalid"}, {12, 5, "Invalid", "Invalid"}, {15, 0, "Invalid", "Invalid"},
    };
    for (const Case &c : cases) {
        PortMode(0, c.subMode << 24);
        // The low bits 0x7 lie outside the code and must not change the answer; code 3 is stored
        // as 0x1807.
        serdes().Poke(0, 6 * 0x1000 + 0x8C8, c.code << 11 | 0x7);  // lane 2 is physical lane 6
        std::string speed, mode;
        EXPECT_EQ(adapter_->GetCurrentLinkMode("2", speed, mode), 0u);
        EXPECT_EQ(speed + "/" + mode, std::string(c.speed) + "/" + c.mode) << c.code << " " << c.subMode;
    }
}

TEST_F(BrenmoorLinkTest, LaneTextsOutsideTheLaneCount)
{
    // Text must be plain digits below the lane count of 4. 4294967296 is 2^32, which would wrap to
    // the valid lane 0 in 32-bit arithmetic. A refused lane returns 1 and leaves both texts alone.
    for (const char *lane : {"", "-1", "4", "x", "1 ", "+1", "99999999999", "4294967296"}) {
        std::string speed = "kept", mode = "kept";
        EXPECT_EQ(adapter_->GetCurrentLinkMode(lane, speed, mode), 1u) << lane;
        EXPECT_EQ(adapter_->GetTxForceMode(lane, speed, mode), 1u) << lane;
        EXPECT_EQ(speed + mode, "keptkept");
    }
    std::string speed, mode;
    EXPECT_EQ(adapter_->GetCurrentLinkMode("0", speed, mode), 0u);
    EXPECT_EQ(adapter_->GetTxForceMode("03", speed, mode), 0u);
    EXPECT_EQ(adapter_->GetTxForceMode("0000000000003", speed, mode), 0u) << "leading zeros of any length";
}

TEST_F(BrenmoorLinkTest, ForcedTransmitModes)
{
    struct Case {
        u32 bits;       // bits of 0x8C8 besides the class
        u32 modeClass;
        u32 subMode;    // port sub-mode
        u32 fortyGig;   // 0x814
        const char *speed, *mode;
    };
    // The class picks which bits name the mode: bit 10 for class 0, bits 8-9 for class 1, bits 6-7
    // for class 2. In the class 6 rows with sub-mode 4, bits 16-17 of 0x814 choose XLAUI, XLPPI,
    // CR4/KR4 or RSV for 0 to 3, so 0x20002 gives 2, CR4/KR4.
    const Case cases[] = {
        {0, 0, 0, 0, "1G", "SFI-1G"},          {1u << 10, 0, 0, 0, "1G", "KX/BX"},
        {1u << 8, 1, 0, 0, "10G-P", "KX4"},    {3u << 8, 1, 0, 0, "10G-P", "RSV"},
        {2u << 6, 2, 0, 0, "10G-S", "SFI"},    {3u << 6, 2, 0, 0, "10G-S", "CR1"},
        {0, 3, 0, 0, "AN", "AN"},              {0, 6, 5, 0, "20G", "KR2"},
        {0, 6, 4, 0x2, "40G-P", "XLAUI"},      {0, 6, 4, 0x10002, "40G-P", "XLPPI"},
        {0, 6, 4, 0xFFFFFFFF, "40G-P", "RSV"}, {0, 6, 4, 0x20002, "40G-P", "CR4/KR4"},
        {0, 6, 0, 0, "40G-P", "UsePCSMode"},   {0, 6, 0, 0x30000, "40G-P", "UsePCSMode"},
        {0, 4, 0, 0, "Invalid", "Invalid"},    {0, 5, 0, 0, "Invalid", "Invalid"},
        {0, 7, 0, 0, "Invalid", "Invalid"},
    };
    for (const Case &c : cases) {
        PortMode(0, c.subMode << 24);
        // The class occupies bits 3-5, so class 6 adds 0x30; physical lane 5 is logical lane 1,
        // the lane queried below.
        serdes().Poke(0, 5 * 0x1000 + 0x8C8, c.bits | c.modeClass << 3);
        serdes().Poke(0, 5 * 0x1000 + 0x814, c.fortyGig);
        std::string speed, mode;
        EXPECT_EQ(adapter_->GetTxForceMode("1", speed, mode), 0u);
        EXPECT_EQ(speed + "/" + mode, std::string(c.speed) + "/" + c.mode) << c.modeClass << " " << std::hex << c.bits;
    }
}

// A register the mode queries cannot read ends them: with 1 for most reads,
// with the read's own status for the port-mode read of PCS codes 3 and 5
// (current mode) and for the SerDes reads (forced mode); the texts keep what
// they held, except the forced speed already named before its sub-field.
TEST_F(BrenmoorLinkTest, AnUnreadableRegisterEndsTheModeQueries)
{
    // The simulated space refuses with kRefused, but a read that fails this way reaches the caller
    // as kPassedOn; the two values are meant to differ.
    constexpr u32 kMac = zkt::sim::BrenmoorHssModel::kMac, kRefused = 0xC86A2002u, kPassedOn = 0xC86A0A02u;
    struct Case {
        bool forced;          // GetTxForceMode, else GetCurrentLinkMode
        u32 control, pcs;     // 0x8C264, lane 1's 0x8C8 (physical lane 5)
        u32 device, offset;   // the read that fails
        u32 status;
        const char *texts;    // speed/mode after the call
    };
    const Case cases[] = {
        {false, 1u << 29, 0, kMac, 0x8C264, 1, "x/y"},
        {false, 1u << 29, 0, kMac, 0x8C204, 1, "x/y"},
        {false, 0, 0, 0, 5 * 0x1000 + 0x8C8, 1, "x/y"},
        {false, 0, 3u << 11, kMac, 0x8C204, kPassedOn, "x/y"},
        {false, 0, 5u << 11, kMac, 0x8C204, kPassedOn, "x/y"},
        {true, 0, 0, 0, 5 * 0x1000 + 0x8C8, kPassedOn, "x/y"},
        {true, 0, 6u << 3, kMac, 0x8C204, 1, "x/y"},
        {true, 0, 6u << 3, 0, 5 * 0x1000 + 0x814, kPassedOn, "40G-P/y"},
    };
    for (const Case &c : cases) {
        // Sub-mode 4 stays set for all rows, because the forced query in the last row has to get
        // as far as reading 0x814.
        PortMode(c.control, 4u << 24);
        serdes().Poke(0, 5 * 0x1000 + 0x8C8, c.pcs);
        serdes().FailReads(c.device, c.offset, kRefused);
        std::string speed = "x", mode = "y";
        const u32 status = c.forced ? adapter_->GetTxForceMode("1", speed, mode)
                                    : adapter_->GetCurrentLinkMode("1", speed, mode);
        EXPECT_EQ(status, c.status) << c.forced << " " << std::hex << c.offset;
        EXPECT_EQ(speed + "/" + mode, c.texts) << c.forced << " " << std::hex << c.offset;
        // Status 0 lifts the refusal again; otherwise the next row would still meet this row's
        // failing register and stop too early.
        serdes().FailReads(c.device, c.offset, 0);
    }
}

TEST_F(BrenmoorLinkTest, OperationsPassedToTheComponents)
{
    // Without the components: not implemented, nothing called.
    ASSERT_NO_FATAL_FAILURE(StripInternalPhy());
    EXPECT_EQ(adapter_->SetForceKX("0", true), 0xC86A0003u);
    EXPECT_EQ(adapter_->SetTxRxPolarity("TX", true, 1), 0xC86A0003u);
    EXPECT_EQ(adapter_->SetPCSConfig("a", "b", "c", "d", "e"), 0xC86A0003u);
    EXPECT_EQ(adapter_->EnableForcedTXFFE("0", true), 0xC86A0003u);
    FakePhy();
    EXPECT_EQ(adapter_->SetForceKX("2", true), 0x77u);
    EXPECT_EQ(adapter_->SetForceKX4("3", false), 0x77u);
    EXPECT_EQ(adapter_->SetLoopback("DEEP-PCS", true), 0x77u);
    EXPECT_EQ(adapter_->TxSetForceMode("1", true, "KX4"), 0x77u);
    EXPECT_EQ(adapter_->ClearFecCounters("0"), 0x77u);
    // The polarity call takes a number and passes it on as text without a range check, so -2
    // arrives as "-2".
    EXPECT_EQ(adapter_->SetTxRxPolarity("TX", true, -2), 0x77u);
    EXPECT_EQ(adapter_->SetTxRxPolarity("RX", false, 3), 0x77u);
    // Only the exact texts "TX" and "RX" are taken. The list is compared after this loop, so a
    // refused direction that still reached a component would show up as an extra entry.
    for (const char *direction : {"rx", "Tx", "", "RX "})
        EXPECT_EQ(adapter_->SetTxRxPolarity(direction, true, 0), 1u) << direction;
    const std::vector<std::string> expected = {"kx 2 1",         "kx4 3 0",           "loopback DEEP-PCS 1",
                                               "forced 1 1 KX4", "clear-fec 0",       "tx-polarity -2 1",
                                               "rx-polarity 3 0"};
    EXPECT_EQ(linkCalls, expected);

    PHY_PARAM param;
    param.lane = 4;
    EXPECT_EQ(adapter_->SetTXFFEForce(param), 1u) << "lane 4 of 4";
}

TEST_F(BrenmoorLinkTest, InterruptMonitorAndTimeToLink)
{
    FakePhy();
    std::string json = "old";
    EXPECT_EQ(adapter_->GetInterruptMonitor(json), 0xC86A1234u);
    EXPECT_EQ(json, "{\r\n    \"LINK-INTERRUPT\":true\r\n}");
    // The object stays registered after its text has been handed out; only its contents are
    // cleared, so the next query does not repeat old keys.
    EXPECT_EQ(adapter_->selectJsonObj("INTERRUPT-STATUS")->GetJsonString(), "{\r\n}") << "emptied";

    // The time-to-link run's own status comes back (a failed run is not 0).
    adapter_->addPhy(new Phy("OTHER"));
    // With another PHY current, the recorded run proves that getTTL switches to ONDEL_BNQ by
    // itself, and that PHY is still current afterwards. The component gets the lane text "L1"
    // although "7" is passed as the second argument.
    adapter_->setCurrentPhy("OTHER");
    _TTL_PARAMS params;
    std::string out;
    EXPECT_EQ(adapter_->getTTL(params, "7", out), 0xC86B0001u);
    EXPECT_EQ(params.laneText, "L1");
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "ONDEL_BNQ");
    EXPECT_EQ(linkCalls, (std::vector<std::string>{"ttl L1"}));
}

TEST_F(BrenmoorLinkTest, SetLinkModeSwitchesLinkManagementOn)
{
    // Link management is switched off first, so the 0x00 seen later must come from SetLinkMode and
    // not from the starting state. Even an undefined mode switches it back on and returns 0.
    adapter_->AQPhyLinkManage(false);
    EXPECT_EQ(model().firmware().port.state.phy_debug, 0x10);
    EXPECT_EQ(adapter_->SetLinkMode(HSS_MODE_UNDEFINED), 0u);
    EXPECT_EQ(model().firmware().port.state.phy_debug, 0x00);
    EXPECT_TRUE(adapter_->aqLinkFwManaged);
}

} // namespace
