// Adapter_Brenmoor's SerDes reports and test patterns on a simulated
// function: lane checks, the tagged writers taken and emptied, the summary,
// the PCIe transmit coefficients from the LCB space, the 32 patterns and
// their road through the IEEE set-up (recorded here) or an external PHY's
// pattern generator.
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "json_writer.h"
#include "phy.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"
#include "zel_link_mode.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

std::vector<std::string> serdesSeen;

// Writes one member into the adapter's writer of the tag.
u32 ReportInto(CAdapter *adapter, const char *tag, const std::string &what)
{
    serdesSeen.push_back(what);
    JSONWriter *writer = adapter->selectJsonObj(tag);
    if (!writer) {
        writer = new JSONWriter(tag);
        adapter->addJsonObj(writer);
    }
    writer->AddKeyValue(what, true);
    return 0;
}

struct ReportingTxLink : TxLinkCtrl {
    explicit ReportingTxLink(CAdapter *a) : TxLinkCtrl(a), owner(a) {}
    u32 GetTxPolarity(std::string lane) override { return ReportInto(owner, "TX-STATUS", "polarity-" + lane); }
    u32 GetPcsPmdModeType(std::string lane) override { return ReportInto(owner, "TX-STATUS", "pcs-" + lane); }
    u32 GetForcedModeStatus(std::string lane) override { return ReportInto(owner, "TX-STATUS", "forced-" + lane); }
    CAdapter *owner;
};

struct ReportingRxStatus : RxStatusPhy {
    explicit ReportingRxStatus(CAdapter *a) : owner(a) {}
    u32 GetAllRx(std::string lane) override { return ReportInto(owner, "RX-STATUS", "all-" + lane); }
    // eyeFailure, when set, is answered with nothing written, as a component
    // whose register read failed answers.
    u32 GetEyeScore(std::string lane) override
    {
        return eyeFailure ? eyeFailure : ReportInto(owner, "EYE-SCORE", "eye-" + lane);
    }
    u32 eyeFailure = 0;
    u32 GetVOM(std::string lane) override { return ReportInto(owner, "VOM", "vom-" + lane), 0xC86A0011u; }
    u32 GetTrainingCoeffLogs(std::string) override { return 0xC86A0012u; }
    CAdapter *owner;
};

struct RecordingPatterns : TxPatGen {
    explicit RecordingPatterns(CAdapter *adapter) : TxPatGen(adapter) {}
    u32 selectTxPattern(std::string lane, std::string pattern) override
    {
        serdesSeen.push_back("pattern " + lane + " " + pattern);
        return 0x55;
    }
};

// The library calls of the pattern road, recorded; forcing answers
// 0xC86A0003 for the two 1G BX link modes as the library does.
struct IeeeCall {
    u32 mode, port, setting;
};
std::vector<IeeeCall> ieeeCalls;
STATUS_CODE RecordForce(ADAPTER_HANDLE, u32 mode, u32 port)
{
    ieeeCalls.push_back({mode, port, 0});
    const u32 code = mode & 0xFF;
    return code == 24 || code == 10 ? ZEL_NOT_IMPLEMENTED : 0;
}
STATUS_CODE RecordSetup(_ADAPTER_NODE *, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    ieeeCalls.push_back({settings->LinkMode, 0, setting});
    return 0;
}

class BrenmoorSerdesTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        serdesSeen.clear();
        ieeeCalls.clear();
        BrenmoorIeee() = {RecordForce, RecordSetup};
    }
    void TearDown() override
    {
        BrenmoorIeee() = DefaultBrenmoorIeee();
        BrenmoorFamilyTest::TearDown();
    }
    // The PHY of the tag with only the recording components (the family
    // PHY's own components taken off).
    Phy *Fake(const std::string &tag)
    {
        if (tag == "ONDEL_BNQ")
            StripInternalPhy();
        Phy *phy = adapter_->selectPhy(tag);
        if (!phy) {
            phy = new Phy(tag);
            adapter_->addPhy(phy);
        }
        phy->setTxLinkCtrl(phy->own(new ReportingTxLink(adapter_)));
        phy->setRxStatusPhy(phy->own(new ReportingRxStatus(adapter_)));
        phy->setTxPatGen(phy->own(new RecordingPatterns(adapter_)));
        adapter_->setCurrentPhy(tag);
        return phy;
    }
};

TEST_F(BrenmoorSerdesTest, LaneChecksAndEmptyWriters)
{
    std::string out = "kept";
    for (const char *lane : {"", "-1", "x1", "4", " 0"}) {
        EXPECT_EQ(adapter_->TxGetStatus(lane, out), 1u) << lane;
        EXPECT_EQ(adapter_->RxGetStatus(lane, out), 1u) << lane;
        EXPECT_EQ(adapter_->GetTrainingCoeffLogs(lane, out), 1u) << lane;
        EXPECT_EQ(adapter_->RxGetEyeScore(lane, out), 1u) << lane;
    }
    EXPECT_EQ(out, "kept");
    // A PHY without components: nothing reported.
    ASSERT_NO_FATAL_FAILURE(StripInternalPhy());
    EXPECT_EQ(adapter_->TxGetStatus("3", out), 0xC86A0003u);
    EXPECT_EQ(out, "{\r\n}");
    EXPECT_EQ(adapter_->RxGetStatus("0", out), 0xC86A0003u);
    EXPECT_EQ(adapter_->RxGetVOM("9", out), 0xC86A0003u);
    EXPECT_EQ(out, "{\r\n}");
}

TEST_F(BrenmoorSerdesTest, ComponentsFillTheTaggedWriters)
{
    Fake("ONDEL_BNQ");
    std::string out;
    EXPECT_EQ(adapter_->TxGetStatus("2", out), 0u);
    EXPECT_EQ(out, "{\r\n    \"polarity-2\":true,\r\n    \"pcs-2\":true,\r\n    \"forced-2\":true\r\n}");
    EXPECT_EQ(adapter_->selectJsonObj("TX-STATUS")->GetJsonString(), "{\r\n}") << "emptied";
    EXPECT_EQ(adapter_->RxGetStatus("1", out), 0u);
    EXPECT_EQ(out, "{\r\n    \"all-1\":true\r\n}");
    EXPECT_EQ(adapter_->RxGetVOM("1", out), 0xC86A0011u) << "the component's status";
    EXPECT_EQ(out, "{\r\n    \"vom-1\":true\r\n}");
    EXPECT_EQ(adapter_->GetTrainingCoeffLogs("0", out), 0xC86A0012u);
    EXPECT_EQ(out, "{\r\n}");
    // The eye score's lane is checked by its low 8 bits, as the components
    // read a lane (256 passes as lane 0; 260, lane 4, is past the lanes), and
    // the component gets the text; the other lane commands check the whole
    // number.
    EXPECT_EQ(adapter_->RxGetEyeScore("256", out), 0u);
    EXPECT_EQ(out, "{\r\n    \"eye-256\":true\r\n}");
    EXPECT_EQ(adapter_->RxGetEyeScore("260", out), 1u);
    EXPECT_EQ(adapter_->RxGetStatus("256", out), 1u);

    // A copper PHY of the family: no transmit status whatever the lane.
    Fake("LDRV");
    out = "kept";
    EXPECT_EQ(adapter_->TxGetStatus("x", out), 0xC86A0003u);
    EXPECT_EQ(out, "kept");
}

// The eye score reduces a lane to its low 8 bits however many digits it has:
// a lane word past 32 bits keeps its own low byte (2^32 is lane 0, 2^64 + 3
// lane 3) instead of passing or failing by a saturated value.
TEST_F(BrenmoorSerdesTest, EyeScoreLaneOfAnyLengthByItsLowByte)
{
    Fake("ONDEL_BNQ");
    const struct {
        const char *lane;
        u32 answer;
    } cases[] = {
        {"4294967296", 0}, {"4294967299", 0}, {"18446744073709551619", 0}, {"0000000000000000000000259", 0},
        {"4294967300", 1}, {"4294967295", 1}, {"18446744073709551620", 1},
    };
    for (const auto &c : cases) {
        std::string out = "kept";
        EXPECT_EQ(adapter_->RxGetEyeScore(c.lane, out), c.answer) << c.lane;
        EXPECT_EQ(out, c.answer ? "kept" : std::string("{\r\n    \"eye-") + c.lane + "\":true\r\n}") << c.lane;
    }
}

// A component that writes no score: a failing register read's status is the
// command's answer (it was 0xC86A0003 whatever the cause), the component's
// refusal of a lane (1) stays the unsupported answer, and a score written
// later is answered as before.
TEST_F(BrenmoorSerdesTest, EyeScoreFailureIsTheComponentsStatus)
{
    Phy *phy = Fake("LDRV");
    auto *status = static_cast<ReportingRxStatus *>(phy->getRxStatusPhyObj());
    const struct {
        u32 failure, answer;
    } cases[] = {{0xC86A2007u, 0xC86A2007u}, {0xC86A0011u, 0xC86A0011u}, {1u, ZEL_NOT_IMPLEMENTED}};
    std::string out;
    for (const auto &c : cases) {
        status->eyeFailure = c.failure;
        out = "kept";
        EXPECT_EQ(adapter_->RxGetEyeScore("0", out), c.answer) << std::hex << c.failure;
        EXPECT_EQ(out, "{\r\n}");
    }
    status->eyeFailure = 0;
    EXPECT_EQ(adapter_->RxGetEyeScore("0", out), 0u);
    EXPECT_EQ(out, "{\r\n    \"eye-0\":true\r\n}");
}

// The family PHY's own components on the model: a forced-mode or forced-tap
// register the SerDes window cannot read fails the transmit status with the
// failing component's status (not a report of status 0 with the key
// missing); what was read before it stays in the output and the writer is
// emptied for the next command.
TEST_F(BrenmoorSerdesTest, UnreadableTransmitRegisterFailsTheStatus)
{
    struct Case {
        u32 offset;
        const char *missing;
    };
    const Case cases[] = {{0x814, "\"FORCE-MODE\""}, {0x834, "\"FORCED-C0\""}};
    auto &serdes = model().windows().serdes();
    std::string out;
    ASSERT_EQ(adapter_->TxGetStatus("1", out), 0u);
    for (const Case &c : cases)
        EXPECT_NE(out.find(c.missing), std::string::npos) << out;
    for (const Case &c : cases) {
        for (u32 quad = 0; quad < 8; quad++)
            serdes.FailReads(0, quad * 0x1000 + c.offset, 0xC86A2002u);
        out.clear();
        // The admin queue's answer to the failed register read, passed on.
        EXPECT_EQ(adapter_->TxGetStatus("1", out), 0xC86A0A02u) << std::hex << c.offset;
        EXPECT_NE(out.find("\"INVERT-POLARITY\""), std::string::npos) << out;
        EXPECT_EQ(out.find(c.missing), std::string::npos) << out;
        EXPECT_EQ(adapter_->selectJsonObj("TX-STATUS")->GetJsonString(), "{\r\n}");
        for (u32 quad = 0; quad < 8; quad++)
            serdes.FailReads(0, quad * 0x1000 + c.offset, 0);
    }
}

TEST_F(BrenmoorSerdesTest, PcieTransmitCoefficients)
{
    auto &lcb = model().windows().lcb();
    lcb.Poke(0, 0x71B0, 0x0FFF0000u);
    lcb.Poke(0, 0x719C, 0x00002A15u);
    JSONWriter local, partner;
    EXPECT_EQ(adapter_->GetTxEqData("7", local), 0u);
    EXPECT_EQ(local.GetJsonString(), "{\r\n    \"FULL-SWING-COEFF\":63,\r\n    \"LOW-FREQ-COEFF\":63\r\n}");
    EXPECT_EQ(adapter_->GetPartnerTxEqData("0", partner), 0u);
    EXPECT_EQ(partner.GetJsonString(),
              "{\r\n    \"PARTNER-FULL-SWING-COEFF\":21,\r\n    \"PARTNER-LOW-FREQ-COEFF\":42\r\n}");
    JSONWriter untouched;
    for (const char *lane : {"8", "", "-0", "07x"})
        EXPECT_EQ(adapter_->GetTxEqData(lane, untouched), 1u) << lane;
    EXPECT_EQ(untouched.GetJsonString(), "{\r\n}");
}

// An LCB window that stays busy ends both coefficient reads with its status
// and adds nothing to the caller's writer.
TEST_F(BrenmoorSerdesTest, ABusyLcbWindowAddsNoCoefficients)
{
    model().windows().SetLcbBusyReads(1000);
    JSONWriter local, partner;
    EXPECT_EQ(adapter_->GetTxEqData("7", local), 0xC86B8013u);
    EXPECT_EQ(adapter_->GetPartnerTxEqData("0", partner), 0xC86B8013u);
    EXPECT_EQ(local.GetJsonString(), "{\r\n}");
    EXPECT_EQ(partner.GetJsonString(), "{\r\n}");
    model().windows().SetLcbBusyReads(0);
}

TEST_F(BrenmoorSerdesTest, PatternsThroughTheIeeeSetUp)
{
    std::vector<std::string> names = {"before"};
    EXPECT_EQ(adapter_->TxGetValidPatterns(names), 0u);
    EXPECT_EQ(adapter_->TxGetValidPatterns(names), 0u);
    ASSERT_EQ(names.size(), 65u);
    EXPECT_EQ(names[1], "SFI1G-PRBS9");
    EXPECT_EQ(names[32], "XLPPI-SQUARE8");

    EXPECT_EQ(adapter_->SetZKTPattern("40gcr4-hf"), 1u);
    EXPECT_TRUE(ieeeCalls.empty());
    // A BX link mode: stored, then refused by the forcing step.
    EXPECT_EQ(adapter_->SetZKTPattern("1000BASEKX-HF"), 0xC86A0003u);
    EXPECT_EQ(adapter_->ieeeSettings.LinkMode, _ZelMakeLinkMode(10, "BX 1gb"));
    EXPECT_EQ(adapter_->ieeeSettings.TestMode, 56u);
    ASSERT_EQ(ieeeCalls.size(), 1u);
    ieeeCalls.clear();
    EXPECT_EQ(adapter_->SetZKTPattern("40GCR4-HF"), 0u);
    ASSERT_EQ(ieeeCalls.size(), 2u);
    EXPECT_EQ(ieeeCalls[0].mode, _ZelMakeLinkMode(32, "CR4 40gb"));
    EXPECT_EQ(ieeeCalls[0].port, 1u);
    EXPECT_EQ(ieeeCalls[1].setting, 56u);
    EXPECT_EQ(ieeeCalls[1].mode, _ZelMakeLinkMode(32, "CR4 40gb"));
    // The 1GKX patterns that use the SFI link mode.
    ieeeCalls.clear();
    EXPECT_EQ(adapter_->SetZKTPattern("1GKX-PRBS11"), 0u);
    EXPECT_EQ(ieeeCalls[0].mode, _ZelMakeLinkMode(14, "SFI 1gb"));
    EXPECT_EQ(ieeeCalls[1].setting, 60u);

    // TxSetPattern: the family PHY ignores the lane, an external PHY's
    // generator takes both texts, another PHY is not supported.
    ieeeCalls.clear();
    EXPECT_EQ(adapter_->TxSetPattern("garbage", "XLPPI-PRBS9"), 0u);
    EXPECT_EQ(ieeeCalls.size(), 2u);
    Fake("OSML");
    EXPECT_EQ(adapter_->TxSetPattern("3", "PRBS31"), 0x55u);
    EXPECT_EQ(serdesSeen, (std::vector<std::string>{"pattern 3 PRBS31"}));
    Fake("LDRV");
    EXPECT_EQ(adapter_->TxSetPattern("0", "XLPPI-PRBS9"), 0xC86A0003u);
}

TEST_F(BrenmoorSerdesTest, SummaryWithoutAnExternalPhy)
{
    std::string out;
    EXPECT_EQ(adapter_->GetSummaryStatus(out), 0u);
    for (const char *key : {"\"DEVICE-ID\"", "\"ETRACK-ID\"", "\"NVM-REVISION\"", "\"FIRMWARE-REVISION\":\"FW:6.1",
                            "\"DEBUG-MODE\":\"Disabled\"", "\"LANES-PRIMARY-PHY-LINE\":4", "\"LANES-PRIMARY-PHY-HOST\":0"})
        EXPECT_NE(out.find(key), std::string::npos) << key << "\n" << out;
    EXPECT_EQ(out.find("LANES-COMPANION-PHY-LINE"), std::string::npos) << out;
    EXPECT_LT(out.find("ETRACK-ID"), out.find("NVM-REVISION"));
    EXPECT_LT(out.find("FIRMWARE-REVISION"), out.find("DEBUG-MODE"));
}

// A summary step that fails ends the summary with its status and leaves the
// caller's text as it was: the firmware version the firmware refuses, the
// debug-mode register the admin queue cannot read.
TEST_F(BrenmoorSerdesTest, AFailedSummaryStepLeavesTheTextAlone)
{
    const struct {
        u16 opcode;
        const char *step;
    } cases[] = {{0x0001, "firmware version"}, {0xFF03, "register read"}};
    for (const auto &c : cases) {
        model().injected_faults().SetCommandAnswer("admin", c.opcode, 5, zkt::sim::Faults::kEvery);
        std::string out = "kept";
        EXPECT_NE(adapter_->GetSummaryStatus(out), 0u) << c.step;
        EXPECT_EQ(out, "kept") << c.step;
        model().injected_faults().SetCommandAnswer("admin", c.opcode, 0, 0);
    }
    std::string out;
    EXPECT_EQ(adapter_->GetSummaryStatus(out), 0u);
}

} // namespace
