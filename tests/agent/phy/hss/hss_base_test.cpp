// The plain HSS object: every operation answers 0xC86A0003 in its own way
// (the printed refusal once per call, nothing, an error in the record, an
// error and "NA\r\n" under the read-out's key, or its own text), the
// receive-status placeholders, the construction values, copies of the
// setting record, and the two helpers the family classes share.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../shell/function_info_capture.h"
#include "adapter.h"
#include "function_info.h"
#include "hss_base.h"
#include "json_writer.h"
#include "link_status.h"
#include "phy.h"
#include "zel_status.h"

namespace hss_base_test {

constexpr const char *kRefusal = "Error: HSS Command Not Supported\r\n";

enum class Kind { Message, Silent, Record, RecordNa, Own };

struct Slot {
    const char *name;
    Kind kind;
    std::function<u32(HSS_Base &, CFunctionInfo *)> call;
    const char *key = "";   // RecordNa: the key; Own: the printed text
};

std::vector<Slot> Slots()
{
    std::string text;
    static JSONWriter a, b, c;
    static double number;
    static u32 offset, value;
    static bool flag;
    static std::vector<std::string> modes;
    static std::string out;
    HSS_SETTING s;
    return {
        {"ClearTestSettings", Kind::Message, [s](HSS_Base &h, CFunctionInfo *) { return h.ClearTestSettings(s); }},
        {"GetAne", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetAne(); }},
        {"GetLink", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetLink(); }},
        {"GetLinkMode", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetLinkMode(); }},
        {"GetTTL(record)", Kind::Message, [](HSS_Base &h, CFunctionInfo *r) { return h.GetTTL(r, 10, 10); }},
        {"GetTTL", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetTTL(5000, 1000); }},
        {"Get1GbAne", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.Get1GbAne(); }},
        {"GetLPAne", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetLPAne(); }},
        {"SetFunctions", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetFunctions(); }},
        {"SetLanes", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetLanes({{1, 1, 0, 0}}); }},
        {"SetLinkMode(u32)", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetLinkMode(6u); }},
        {"SetLinkMode(settings)", Kind::Message,
         [](HSS_Base &h, CFunctionInfo *) { return h.SetLinkMode(_tdLinkSettings{0}); }},
        {"SetLinkMode(setting)", Kind::Message, [s](HSS_Base &h, CFunctionInfo *) { return h.SetLinkMode(s); }},
        {"resetLink", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.resetLink(); }},
        {"SetPattern(code)", Kind::Message,
         [](HSS_Base &h, CFunctionInfo *) { return h.SetPattern(_DORV_IEEE_CONFORMANCE_TEST_SETTING{62}); }},
        {"SetTXFFE", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetTXFFE(1, 2, 3); }},
        {"SetHSS", Kind::Message, [s](HSS_Base &h, CFunctionInfo *) { return h.SetHSS(s, HSS_SET_MODE); }},
        {"SetInitTXFFE", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetInitTXFFE("0", 1, 2, 3); }},
        {"SetTXFFEForce", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetTXFFEForce("0", 1, 2, 3); }},
        {"GetTxffeAddress(lanes)", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetTxffeAddress(0xFu); }},
        {"ResetAutoNegotiation", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.ResetAutoNegotiation(); }},
        {"SetDirectAttach", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetDirectAttach(); }},
        {"SetSRLRAttach", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetSRLRAttach(); }},
        {"SetDefaultAttach", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetDefaultAttach(); }},
        {"BERPrbs31", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.BERPrbs31(5); }},
        {"GetDUTLPAbilities", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetDUTLPAbilities(); }},
        {"SetDUTLPAbilities", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetDUTLPAbilities(1, true); }},
        {"SetFECRequest", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetFECRequest(true); }},
        {"GetFECRequest", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetFECRequest(); }},
        {"SetFECAbility", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetFECAbility(true); }},
        {"GetFECAbility", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetFECAbility(); }},
        {"GetFECStatus", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetFECStatus(); }},
        {"SetPDD", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.SetPDD(true); }},
        {"GetPDD", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.GetPDD(); }},
        {"Get10GSerialDetect", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.Get10GSerialDetect(); }},
        {"Get10GParallelDetect", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.Get10GParallelDetect(); }},
        {"Get1GSerialDetect", Kind::Message, [](HSS_Base &h, CFunctionInfo *) { return h.Get1GSerialDetect(); }},
        {"GetRXFFE(record)", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRXFFE(r); }},
        {"GetRemoteTXFFE(lane)", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRemoteTXFFE(0, r); }},
        {"GetRXFFE(lane)", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRXFFE(0, r); }},
        {"GetRXDFE(lane)", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRXDFE(0, r); }},
        {"GetRXTDFE(lane)", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRXTDFE(0, r); }},
        {"GetVOM(lane)", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetVOM(0, 20, 2000, 13, 18, r); }},
        {"GetTXFFE", Kind::Record, [](HSS_Base &h, CFunctionInfo *r) { return h.GetTXFFE(r, 1); }},
        {"GetRXDFE", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRXDFE(r); }, "RXDFE"},
        {"GetRXTDFE", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetRXTDFE(r); }, "RXTDFE"},
        {"GetAGC", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetAGC(r); }, "AGC"},
        {"GetXTX", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetXTX(r); }, "XTX"},
        {"GetSNR", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetSNR(r); }, "SNR"},
        {"GetMSE", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetMSE(r); }, "MSE"},
        {"GetPPM", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetPPM(r); }, "PPM"},
        {"GetPPM(lane)", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetPPM(1, r); }, "PPM"},
        {"GetVGA(lane)", Kind::RecordNa, [](HSS_Base &h, CFunctionInfo *r) { return h.GetVGA(1, r); }, "VGA"},
        {"GetPCIVOM", Kind::Message, [](HSS_Base &h, CFunctionInfo *r) { return h.GetPCIVOM(0, r); }},
        {"ReadI2C", Kind::Own, [](HSS_Base &h, CFunctionInfo *) { return h.ReadI2C(0xA0, 1, &value); },
         "Error: RI2C Command Not Supported\r\n"},
        {"WriteI2C", Kind::Own, [](HSS_Base &h, CFunctionInfo *) { return h.WriteI2C(0xA0, 1, 2); },
         "Error: WI2C Command Not Supported\r\n"},
        {"SetPattern(setting)", Kind::Message, [s](HSS_Base &h, CFunctionInfo *) { return h.SetPattern(s); }},
        {"GetTxffeAddress(lane)", Kind::Silent,
         [](HSS_Base &h, CFunctionInfo *) { return h.GetTxffeAddress(std::string("0"), offset, flag); }},
        {"GetDSPState", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetDSPState(0, out); }},
        {"GetANState", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetANState(out); }},
        {"GetTFLState", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetTFLState(0, out); }},
        {"GetRemoteTXFFE(json)", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetRemoteTXFFE("0", a); }},
        {"GetRXFFE(json)", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetRXFFE("0", a, b); }},
        {"GetRXDFE(json)", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetRXDFE("0", a, b); }},
        {"GetRXTDFE(json)", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetRXTDFE("0", a, b); }},
        {"GetVOM(number)", Kind::Silent,
         [](HSS_Base &h, CFunctionInfo *) { return h.GetVOM(0, 20, 2000, 13, 18, number); }},
        {"GetPPM(json)", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetPPM("0", a); }},
        {"GetVGA(json)", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetVGA("0", a, b, c); }},
        {"GetEHM", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetEHM(0, a, b); }},
        {"LinkGetStatus", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.LinkGetStatus(out); }},
        {"GetLaneSummary", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetLaneSummary(out); }},
        {"ForceLinkUp", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.ForceLinkUp(true); }},
        {"RestartAN", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.RestartAN(); }},
        {"AutoNeg", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.AutoNeg(true); }},
        {"LinkFECRequest", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.LinkFECRequest(true); }},
        {"LinkFECAbility", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.LinkFECAbility(true); }},
        {"ANClause37", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.ANClause37(true); }},
        {"SetPMD", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.SetPMD("KR"); }},
        {"SetSpeed", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.SetSpeed("10G"); }},
        {"GetValidLinkModes", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.GetValidLinkModes(modes); }},
        {"SetCapability", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.SetCapability("KR"); }},
        {"ResetCapability", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.ResetCapability("KR"); }},
        {"PCSEnabled", Kind::Silent, [](HSS_Base &h, CFunctionInfo *) { return h.PCSEnabled(true); }},
    };
}

TEST(HssBase, EverySlotAnswersNotSupportedInItsOwnWay)
{
    const std::vector<Slot> slots = Slots();
    // All 84 operations but GETRXSTATUS, which has its own test below.
    EXPECT_EQ(slots.size() + 1, static_cast<size_t>(CountHssOperations()));
    HSS_Base hss;
    for (const Slot &slot : slots) {
        SCOPED_TRACE(slot.name);
        OutputCapture output;
        CFunctionInfo record;
        EXPECT_EQ(slot.call(hss, &record), ZEL_NOT_IMPLEMENTED);
        const std::string printed = output.channel->All();
        const std::vector<std::string> names(record.names.begin(), record.names.end());
        const std::vector<std::string> values(record.valueTexts.begin(), record.valueTexts.end());
        switch (slot.kind) {
        case Kind::Message:
            EXPECT_EQ(printed, kRefusal);
            EXPECT_TRUE(record.errors.empty());
            EXPECT_TRUE(names.empty());
            break;
        case Kind::Silent:
            EXPECT_EQ(printed, "");
            EXPECT_TRUE(record.errors.empty());
            break;
        case Kind::Record:
            EXPECT_EQ(printed, "");
            EXPECT_EQ(record.errors, std::list<std::string>{"HSS Command Not Supported\r\n"});
            EXPECT_TRUE(names.empty());
            break;
        case Kind::RecordNa:
            EXPECT_EQ(printed, "");
            EXPECT_EQ(record.errors, std::list<std::string>{"HSS Command Not Supported\r\n"});
            EXPECT_EQ(names, std::vector<std::string>{slot.key});
            EXPECT_EQ(values, std::vector<std::string>{"NA\r\n"});
            break;
        case Kind::Own:
            EXPECT_EQ(printed, slot.key);
            EXPECT_TRUE(record.errors.empty());
            break;
        }
    }
    // The plain object's own operations change nothing.
    EXPECT_EQ(hss.linkModeSelect, 9u);
    EXPECT_EQ(hss.linkMode, 0u);
    EXPECT_EQ(hss.laneCount, 0);
    EXPECT_TRUE(hss.physicalLanes.empty());
    EXPECT_FALSE(hss.linkUp);
}

TEST(HssBase, ReceiveStatusRefusalWithItsEightPlaceholders)
{
    HSS_Base hss;
    OutputCapture output;
    CFunctionInfo record;
    EXPECT_EQ(hss.GetRXStatus(_td_RX_STATUS_SETTING{}, &record), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(output.channel->All(), "Error: HSS Command 'GETRXSTATUS' Not Supported on this adapter\r\n");
    EXPECT_EQ(record.errors, std::list<std::string>{"HSS Command 'GETRXSTATUS' Not Supported on this adapter\r\n"});
    EXPECT_EQ(record.names, (std::list<std::string>{"Lane", "SAMPLECOUNT", "BER_ESTIMATE", "EHM12", "EHM12_PE",
                                                    "EHM12_PO", "EHM12_NE", "EHM12_NO"}));
    OutputCapture printed;
    record.PrintResults(10);
    EXPECT_EQ(printed.channel->All(), "Lane:0\r\nSAMPLECOUNT:0\r\nBER_ESTIMATE:1\r\nEHM12:1\r\nEHM12_PE:1\r\n"
                                      "EHM12_PO:1\r\nEHM12_NE:1\r\nEHM12_NO:1\r\n");
}

// A copy handed to an operation has its own list of pattern words.
TEST(HssBase, SettingCopiesCarryTheirOwnPatternWords)
{
    struct Keeper : HSS_Base {
        u32 SetPattern(HSS_SETTING setting) override
        {
            setting.userPattern.push_back(0xDEAD);
            seen = setting.userPattern.size();
            return 0;
        }
        size_t seen = 0;
    } keeper;
    HSS_SETTING setting;
    setting.userPattern = {1, 2};
    HSS_Base &hss = keeper;
    hss.SetPattern(setting);
    EXPECT_EQ(keeper.seen, 3u);
    EXPECT_EQ(setting.userPattern, (std::list<u32>{1, 2}));
}

TEST(HssBase, ModeNames)
{
    const std::pair<u32, const char *> cases[] = {
        {0, "UndefinedHSSMode"}, {5, "KR4AN"}, {10, "SFI10G"}, {23, "XLAUI"}, {38, "KR2"}, {39, "SkipHSSMode"}, {40, "NONE"}};
    for (const auto &[mode, name] : cases)
        EXPECT_STREQ(HssModeName(mode), name) << mode;
}

// A PHY whose link-status component writes a scripted text into the
// adapter's objects, and counts which side was asked.
class ScriptedLinkStatus : public LinkStatus {
public:
    explicit ScriptedLinkStatus(CAdapter *adapter) : LinkStatus(adapter), adapter_(adapter) {}
    u32 LinkGetStatusLineSide() override { return Write("LINK-STATUS", "line"); }
    u32 LinkGetStatusHostSide() override { return Write("LINK-STATUS", "host"); }
    u32 LaneGetStatusLineSide() override { return Write("LANE-STATUS", "line"); }
    u32 LaneGetStatusHostSide() override { return Write("LANE-STATUS", "host"); }
    bool writes = true;

private:
    u32 Write(const char *tag, const char *side)
    {
        if (writes)
            adapter_->selectJsonObj(std::string(tag))->AddKeyValue("SIDE", std::string(side));
        return 0;
    }
    CAdapter *adapter_;
};

TEST(HssBase, TaggedStatusReadOutTakesAndEmptiesTheObject)
{
    CAdapter adapter;
    auto *link = new JSONWriter("LINK-STATUS");
    auto *lane = new JSONWriter("LANE-STATUS");
    adapter.addJsonObj(link);
    adapter.addJsonObj(lane);
    auto *phy = new Phy("ONDEL_BNQ");
    ScriptedLinkStatus status(&adapter);
    phy->setLinkStatus(&status);
    adapter.addPhy(phy);

    std::string out;
    EXPECT_EQ(HssTaggedStatus(&adapter, HssStatusKind::Link, out), 0u);
    EXPECT_EQ(out, "{\r\n    \"SIDE\":\"line\"\r\n}");
    EXPECT_EQ(link->GetJsonString(), "{\r\n}");
    adapter.phySide = 1;
    EXPECT_EQ(HssTaggedStatus(&adapter, HssStatusKind::Lane, out), 0u);
    EXPECT_EQ(out, "{\r\n    \"SIDE\":\"host\"\r\n}");

    // Nothing written: not implemented, and the object stays as it is.
    status.writes = false;
    EXPECT_EQ(HssTaggedStatus(&adapter, HssStatusKind::Link, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(out, "{\r\n}");
    phy->setLinkStatus(nullptr);
}

} // namespace hss_base_test
