// Adapter_KestrolmDE's lane operations: test patterns through the current
// HSS object, transmit and receive status and the training log from the
// tagged result objects, eye-height margining, TX FFE forcing, XGMII
// loopback, polarity and the time to link, each through a component of the
// current PHY. A component the PHY lacks (the MeroPhy variant has only the
// transmit ones) answers 0xC86A0003.
#include "adapter_kestrolm_de.h"
#include "family_lanes.h"
#include "io_controller.h"
#include "json_writer.h"
#include "phy.h"
#include "rx_eye_ctrl.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"

namespace {

struct PatternRow {
    const char *name;
    u32 setting;
    const char *line;
};
// Compared exactly, in this order.
constexpr PatternRow kPatterns[] = {
    {"PRBS9", 59, "PATTERN:PRBS9\r\n"},       {"PRBS31", 62, "PATTERN:PRBS31\r\n"},
    {"SQUARE8", 57, "PATTERN:SQUARE8\r\n"},   {"LOWFREQ", 55, "PATTERN:LOWFREQ\r\n"},
    {"HIGHFREQ", 56, "PATTERN:HIGHFREQ\r\n"},
};

constexpr u32 kEhmPolls = 20;

} // namespace

bool Adapter_KestrolmDE::LaneOk(const std::string &lane, bool whole) { return FamilyLaneOk(*this, lane, whole); }

u32 Adapter_KestrolmDE::TakeResults(const char *tag, std::string &json) { return TakeFamilyResults(*this, tag, json); }

// The set-up's answer is passed on: a pattern the hardware did not take is
// not reported as set.
u32 Adapter_KestrolmDE::TxSetPattern(std::string lane, std::string pattern)
{
    if (!LaneOk(lane))
        return 1;
    const PatternRow *chosen = nullptr;
    for (const PatternRow &row : kPatterns) {
        if (pattern == row.name) {
            chosen = &row;
            break;
        }
    }
    if (!chosen) {
        vexasend("Error: Pattern is not supported\r\n", PRI_SILENT);
        return 0;
    }
    vexasend(chosen->line, PRI_SILENT);
    HSS_SETTING setting;
    setting.ieeeTest = static_cast<_DORV_IEEE_CONFORMANCE_TEST_SETTING>(chosen->setting);
    return currentHss ? currentHss->SetPattern(setting) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_KestrolmDE::TxGetStatus(std::string lane, std::string &json)
{
    if (!LaneOk(lane))
        return 1;
    TxLinkCtrl *link = CurrentComponent(*this, &Phy::getTxLinkCtrlObj);
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    if (!link || !equaliser)
        return ZEL_NOT_IMPLEMENTED;
    FirstFailure failed;
    failed(link->GetTxPolarity(lane));
    failed(equaliser->getTxCoefs(lane));
    return failed.Or(TakeResults("TX-STATUS", json));
}

u32 Adapter_KestrolmDE::RxGetStatus(std::string lane, std::string &json)
{
    if (!LaneOk(lane))
        return 1;
    RxLinkCtrl *link = CurrentComponent(*this, &Phy::getRxLinkCtrlObj);
    RxStatusPhy *status = CurrentComponent(*this, &Phy::getRxStatusPhyObj);
    if (!link || !status)
        return ZEL_NOT_IMPLEMENTED;
    link->GetRxSignalDetect(lane);
    link->GetRxPolarity(lane);
    link->GetPhyLoopback();
    status->GetVGA();
    status->GetRXFFE();
    status->GetRXDFE();
    status->GetRXTDFE();
    return TakeResults("RX-STATUS", json);
}

u32 Adapter_KestrolmDE::GetTrainingCoeffLogs(std::string lane, std::string &json)
{
    if (!LaneOk(lane, true))
        return 1;
    RxStatusPhy *status = CurrentComponent(*this, &Phy::getRxStatusPhyObj);
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    const u32 result = status->GetTrainingCoeffLogs(lane);
    if (const u32 missing = TakeResults("TRAINING-COEFF-LOG", json))
        return missing;
    return result;
}

u32 Adapter_KestrolmDE::RxGetEHM(_EHM_PARAMS &params, std::string lane, std::string &)
{
    if (!LaneOk(lane))
        return 1;
    params.polls = kEhmPolls;
    RxEyeCtrl *eye = CurrentComponent(*this, &Phy::getRxEyeCtrlObj);
    return eye ? eye->runEhm(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_KestrolmDE::SetTXFFEForce(PHY_PARAM params)
{
    if (params.lane >= GetPhyLaneCount())
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setTxCoefs(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_KestrolmDE::EnableForcedTXFFE(std::string lane, bool enable)
{
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setForceTxCoefs(lane, enable) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_KestrolmDE::SetLoopback(std::string mode, bool enable)
{
    if (mode != "XGMII")
        return ZEL_NOT_IMPLEMENTED;
    RxLinkCtrl *link = CurrentComponent(*this, &Phy::getRxLinkCtrlObj);
    return link ? link->SetPhyLoopback(mode, enable) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_KestrolmDE::SetTxRxPolarity(std::string direction, bool invert, i32 lane)
{
    if (lane >= static_cast<i32>(GetPhyLaneCount()))
        return 1;
    const std::string text = std::to_string(lane);
    if (direction == "RX") {
        RxLinkCtrl *link = CurrentComponent(*this, &Phy::getRxLinkCtrlObj);
        if (!link)
            return ZEL_NOT_IMPLEMENTED;
        link->SetRxPolarity(text, invert);
    } else if (direction == "TX") {
        TxLinkCtrl *link = CurrentComponent(*this, &Phy::getTxLinkCtrlObj);
        if (!link)
            return ZEL_NOT_IMPLEMENTED;
        link->SetTxPolarity(text, invert);
    }
    return 0;
}

// The measurement's answer is passed on, so that a time to link that
// failed is not reported as measured.
u32 Adapter_KestrolmDE::getTTL(_TTL_PARAMS &params, std::string, std::string &)
{
    params.laneText = "L1";
    Phy *phy = selectPhy(std::string("RAVESK"));
    TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}
