// Adapter_Brenmoor's Ethernet SerDes reports and test patterns: transmit
// and receive status, VOM, eye score and training logs of a lane through
// the current PHY's components and the adapter's tagged writers, the
// summary, the PCIe link's transmit coefficients, and the 32 transmit test
// patterns set through the IEEE test set-up or an external PHY's generator.
#include <string>

#include "adapter_brenmoor.h"
#include "command_checks.h"
#include "dorv_ieee_ulvo.h"
#include "family_lanes.h"
#include "json_writer.h"
#include "phy.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"
#include "traffic_library.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"
#include "zel_link_mode.h"

namespace {

constexpr const char *kEmptyObject = "{\r\n}";
constexpr u32 kLocalCoefficients = 0x71B0, kPartnerCoefficients = 0x719C;

struct TestPattern {
    const char *name;
    u32 linkModeCode;
    const char *linkModeName;
    u32 setting;
};
// In the order of the valid-pattern list.
constexpr TestPattern kPatterns[] = {
    {"SFI1G-PRBS9", 14, "SFI 1gb", 59},
    {"SFI1G-PRBS31", 14, "SFI 1gb", 62},
    {"SFI1G-SQUARE8", 14, "SFI 1gb", 57},
    {"1GKX-HF", 24, "KX/BX 1gb", 56},
    {"1GKX-LF", 24, "KX/BX 1gb", 55},
    {"1GKX-SQUARE8", 24, "KX/BX 1gb", 57},
    {"1GKX-CJPAT", 14, "SFI 1gb", 53},
    {"1GKX-PRBS11", 14, "SFI 1gb", 60},
    {"1000BASEKX-HF", 10, "BX 1gb", 56},
    {"1000BASEKX-LF", 10, "BX 1gb", 55},
    {"1000BASEKX-CJPAT", 10, "BX 1gb", 53},
    {"SFI10G-PRBS9", 16, "SFI 10gb Serial No Backplane AN", 59},
    {"SFI10G-PRBS31", 16, "SFI 10gb Serial No Backplane AN", 62},
    {"SFI10G-SQUARE8", 16, "SFI 10gb Serial No Backplane AN", 57},
    {"10GKR-HF", 17, "KR 10gb Serial No Backplane AN", 56},
    {"10GKR-LF", 17, "KR 10gb Serial No Backplane AN", 55},
    {"10GKR-SQUARE8", 17, "KR 10gb Serial No Backplane AN", 57},
    {"10GKR-PRBS9", 17, "KR 10gb Serial No Backplane AN", 59},
    {"10GKR-PRBS11", 17, "KR 10gb Serial No Backplane AN", 60},
    {"10GKR-PRBS31", 17, "KR 10gb Serial No Backplane AN", 62},
    {"10GKX4-HF", 12, "KX4 10gb No AN", 56},
    {"10GKX4-LF", 12, "KX4 10gb No AN", 55},
    {"10GKX4-SQUARE8", 12, "KX4 10gb No AN", 57},
    {"10GKX4-CJPAT", 12, "KX4 10gb No AN", 53},
    {"10GKX4-PRBS11", 12, "KX4 10gb No AN", 60},
    {"40GCR4-PRBS9", 32, "CR4 40gb", 59},
    {"40GCR4-PRBS31", 32, "CR4 40gb", 62},
    {"40GCR4-SQUARE8", 32, "CR4 40gb", 57},
    {"40GCR4-HF", 32, "CR4 40gb", 56},
    {"XLPPI-PRBS9", 30, "XLPPI", 59},
    {"XLPPI-PRBS31", 30, "XLPPI", 62},
    {"XLPPI-SQUARE8", 30, "XLPPI", 57},
};
static_assert(std::size(kPatterns) == 32, "32 transmit test patterns");

STATUS_CODE LibrarySetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    return Traffic().ieeeSetupTest(node, setting, settings);
}

// Takes the writer's text; with `emptyMeansUnsupported`, "{}" answers
// 0xC86A0003 (the writer is left as it is) and anything else clears it.
u32 TakeWriter(Adapter_Brenmoor *adapter, const std::string &tag, std::string &out, bool emptyMeansUnsupported,
               u32 status)
{
    JSONWriter &writer = adapter->ResultWriter(tag);
    out = writer.GetJsonString();
    if (emptyMeansUnsupported) {
        if (out == kEmptyObject)
            return ZEL_NOT_IMPLEMENTED;
        writer.clear();
        return 0;
    }
    writer.clear();
    return status;
}

bool LaneNumber(const std::string &lane, u32 *number)
{
    return LaneTextValue(lane, number);
}

} // namespace

const BrenmoorIeeeCalls &DefaultBrenmoorIeee()
{
    static const BrenmoorIeeeCalls calls = {_IeeeUlvoForceLinkMode, LibrarySetupTest};
    return calls;
}

BrenmoorIeeeCalls &BrenmoorIeee()
{
    static BrenmoorIeeeCalls calls = DefaultBrenmoorIeee();
    return calls;
}

bool Adapter_Brenmoor::ValidPhyLane(const std::string &lane)
{
    u32 number = 0;
    return LaneNumber(lane, &number) && number < GetPhyLaneCount();
}

u32 Adapter_Brenmoor::TxGetStatus(std::string lane, std::string &out)
{
    Phy *phy = getCurrentPhy();
    if (phy && phy->getTag() == "LDRV")
        return ZEL_NOT_IMPLEMENTED;
    if (!ValidPhyLane(lane))
        return 1;
    FirstFailure failed;
    if (TxLinkCtrl *link = phy ? phy->getTxLinkCtrlObj() : nullptr) {
        failed(link->GetTxPolarity(lane));
        failed(link->GetPcsPmdModeType(lane));
        failed(link->GetForcedModeStatus(lane));
    }
    if (TxEqCtrl *equaliser = phy ? phy->getTxEqControl() : nullptr)
        failed(equaliser->getTxCoefs(lane));
    return failed.Or(TakeWriter(this, "TX-STATUS", out, true, 0));
}

u32 Adapter_Brenmoor::RxGetStatus(std::string lane, std::string &out)
{
    if (!ValidPhyLane(lane))
        return 1;
    Phy *phy = getCurrentPhy();
    RxStatusPhy *status = phy ? phy->getRxStatusPhyObj() : nullptr;
    if (phy && phy->getTag() == "LDRV") {
        if (status)
            phySide ? status->RxGetStatusHostSide(lane) : status->RxGetStatusLineSide(lane);
    } else {
        if (status)
            status->GetAllRx(lane);
        if (RxLinkCtrl *link = phy ? phy->getRxLinkCtrlObj() : nullptr) {
            link->GetRxPolarity(lane);
            link->GetPhyLoopback();
        }
    }
    return TakeWriter(this, "RX-STATUS", out, true, 0);
}

u32 Adapter_Brenmoor::RxGetVOM(std::string lane, std::string &out)
{
    Phy *phy = getCurrentPhy();
    RxStatusPhy *status = phy ? phy->getRxStatusPhyObj() : nullptr;
    const u32 result = status ? status->GetVOM(lane) : ZEL_NOT_IMPLEMENTED;
    return TakeWriter(this, "VOM", out, false, result);
}

u32 Adapter_Brenmoor::RxGetEyeScore(std::string lane, std::string &out)
{
    // The eye score checks the lane as the components read one, by its low
    // 8 bits (lane 256 is lane 0), unlike the family's other lane commands;
    // the component gets the text unchanged.
    u32 low = 0;
    if (!LaneLowByte(lane, &low) || low >= GetPhyLaneCount())
        return 1;
    Phy *phy = getCurrentPhy();
    RxStatusPhy *status = phy ? phy->getRxStatusPhyObj() : nullptr;
    const u32 result = status ? status->GetEyeScore(lane) : 0;
    const u32 taken = TakeWriter(this, "EYE-SCORE", out, true, 0);
    // Nothing written: a register read the component could not make is its
    // status; a lane it refuses (1) is a lane without a score.
    if (taken == ZEL_NOT_IMPLEMENTED && result != 0 && result != 1)
        return result;
    return taken;
}

u32 Adapter_Brenmoor::GetTrainingCoeffLogs(std::string lane, std::string &out)
{
    if (!ValidPhyLane(lane))
        return 1;
    Phy *phy = getCurrentPhy();
    RxStatusPhy *status = phy ? phy->getRxStatusPhyObj() : nullptr;
    const u32 result = status ? status->GetTrainingCoeffLogs(lane) : ZEL_NOT_IMPLEMENTED;
    return TakeWriter(this, "TRAINING-COEFF-LOG", out, false, result);
}

u32 Adapter_Brenmoor::GetSummaryStatus(std::string &out)
{
    JSONWriter writer;
    u32 status = GetSummaryGeneral(writer);
    if (status != 0)
        return status;
    // The text members, each from its own read.
    struct TextMember {
        const char *key;
        u32 (Adapter_Brenmoor::*read)(std::string &);
    };
    const TextMember members[] = {{"ETRACK-ID", &Adapter_Brenmoor::GetEtrackId},
                                  {"NVM-REVISION", &Adapter_Brenmoor::GetNVMVersion},
                                  {"FIRMWARE-REVISION", &Adapter_Brenmoor::GetFirmwareVersion},
                                  {"DEBUG-MODE", &Adapter_Brenmoor::GetDebugMode}};
    for (const TextMember &member : members) {
        std::string text;
        status = (this->*member.read)(text);
        if (status != 0)
            return status;
        writer.AddKeyValue(member.key, text);
    }
    writer.AddKeyValue("LANES-PRIMARY-PHY-LINE", lanesPrimaryPhyLine);
    writer.AddKeyValue("LANES-PRIMARY-PHY-HOST", lanesPrimaryPhyHost);
    if (externalPhyType != 0) {
        status = GetExternalPhySummary(writer);
        if (status != 0)
            return status;
        writer.AddKeyValue("LANES-COMPANION-PHY-LINE", lanesCompanionPhyLine);
        writer.AddKeyValue("LANES-COMPANION-PHY-HOST", lanesCompanionPhyHost);
    }
    out = writer.GetJsonString();
    return 0;
}

// The two coefficient fields of an LCB register into the caller's writer.
static u32 AddCoefficients(Adapter_Brenmoor *adapter, const std::string &lane, u32 reg, const char *first,
                           u32 firstLow, const char *second, u32 secondLow, JSONWriter &out)
{
    u32 number = 0;
    if (!LaneNumber(lane, &number) || number > 7)
        return 1;
    u32 value = 0;
    const u32 status = adapter->ExecutePCIeLCB(reg, value, PCIE_LCB_READ);
    if (status != 0)
        return status;
    out.AddKeyValue(first, (value >> firstLow) & 0x3F);
    out.AddKeyValue(second, (value >> secondLow) & 0x3F);
    return 0;
}

u32 Adapter_Brenmoor::GetTxEqData(std::string lane, JSONWriter &out)
{
    return AddCoefficients(this, lane, kLocalCoefficients, "FULL-SWING-COEFF", 22, "LOW-FREQ-COEFF", 16, out);
}

u32 Adapter_Brenmoor::GetPartnerTxEqData(std::string lane, JSONWriter &out)
{
    return AddCoefficients(this, lane, kPartnerCoefficients, "PARTNER-FULL-SWING-COEFF", 0, "PARTNER-LOW-FREQ-COEFF",
                           8, out);
}

u32 Adapter_Brenmoor::TxGetValidPatterns(std::vector<std::string> &names)
{
    for (const TestPattern &pattern : kPatterns)
        names.emplace_back(pattern.name);
    return 0;
}

u32 Adapter_Brenmoor::TxSetPattern(std::string lane, std::string pattern)
{
    Phy *phy = getCurrentPhy();
    const std::string tag = phy ? phy->getTag() : "";
    if (tag == "ONDEL_BNQ")
        return SetZKTPattern(pattern);
    if (tag == "OSML" || tag == "QLLN") {
        TxPatGen *generator = phy->getTxPatGenObj();
        return generator ? generator->selectTxPattern(lane, pattern) : ZEL_NOT_IMPLEMENTED;
    }
    return ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetZKTPattern(std::string pattern)
{
    for (const TestPattern &row : kPatterns) {
        if (pattern != row.name)
            continue;
        const u32 mode = _ZelMakeLinkMode(row.linkModeCode, row.linkModeName);
        ieeeSettings.LinkMode = mode;
        ieeeSettings.TestMode = row.setting;
        const u32 status = BrenmoorIeee().forceLinkMode(Handle(), mode, phyPort);
        if (status != 0)
            return status;
        return BrenmoorIeee().setupTest(nodeInUse, row.setting, &ieeeSettings);
    }
    return 1;
}
