// Adapter_Marlowen's lane operations: transmit status, test patterns, TX FFE
// forcing, receive status, the training log, the eye score, eye-height
// margining, XGMII loopback, polarity and the time to link, each through a
// component of the current PHY (the time to link always on the internal
// PHY). A component the PHY lacks answers 0xC86A0003.
#include "adapter_marlowen.h"
#include "family_lanes.h"
#include "io_controller.h"
#include "rx_eye_ctrl.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"

namespace {

struct MarlowenPattern {
    const char *name;
    u32 code;
};
// Compared exactly.
constexpr MarlowenPattern kMarlowenPatterns[] = {{"PRBS9", 59}, {"PRBS31", 62}, {"SQUARE8", 57}, {"HIGHFREQ", 56}};

constexpr u32 kMarlowenEhmPolls = 20;

} // namespace

u32 Adapter_Marlowen::TxGetStatus(std::string lane, std::string &json)
{
    Phy *phy = getCurrentPhy();
    if (phy && phy->getTag() == "LDRV")
        return ZEL_NOT_IMPLEMENTED;
    if (!FamilyLaneOk(*this, lane))
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    if (equaliser)
        equaliser->getTxCoefs(lane);
    if (TxLinkCtrl *link = CurrentComponent(*this, &Phy::getTxLinkCtrlObj))
        link->GetTxPolarity(lane);
    if (equaliser)
        equaliser->GetTxCalibrationData();
    std::string text;
    if (TakeFamilyResults(*this, "TX-STATUS", text) == 0)
        json = text;
    return 0;
}

// The generator's answer is passed on: a pattern the hardware did not take
// is not reported as set.
u32 Adapter_Marlowen::TxSetPattern(std::string lane, std::string pattern)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    for (const MarlowenPattern &row : kMarlowenPatterns) {
        if (pattern != row.name)
            continue;
        PHY_PARAM params;
        params.patternCode = row.code;
        TxPatGen *generator = CurrentComponent(*this, &Phy::getTxPatGenObj);
        return generator ? generator->setTxPattern(params) : ZEL_NOT_IMPLEMENTED;
    }
    vexasend("Error: Pattern is not supported\r\n", PRI_SILENT);
    return 0;
}

u32 Adapter_Marlowen::SetTXFFEForce(PHY_PARAM params)
{
    if (params.lane >= GetPhyLaneCount())
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setTxCoefs(params) : ZEL_NOT_IMPLEMENTED;
}

// The component's answer is passed on, so that a refused forcing is not
// reported as done.
u32 Adapter_Marlowen::EnableForcedTXFFE(std::string lane, bool enable)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setForceTxCoefs(lane, enable) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Marlowen::RxGetStatus(std::string lane, std::string &json)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    RxStatusPhy *status = CurrentComponent(*this, &Phy::getRxStatusPhyObj);
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    const u32 result = phySide ? status->RxGetStatusHostSide(lane) : status->RxGetStatusLineSide(lane);
    if (const u32 missing = TakeFamilyResults(*this, "RX-STATUS", json))
        return missing;
    return result;
}

u32 Adapter_Marlowen::GetTrainingCoeffLogs(std::string lane, std::string &json)
{
    if (!FamilyLaneOk(*this, lane, true))
        return 1;
    RxStatusPhy *status = CurrentComponent(*this, &Phy::getRxStatusPhyObj);
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    const u32 result = status->GetTrainingCoeffLogs(lane);
    if (const u32 missing = TakeFamilyResults(*this, "TRAINING-COEFF-LOG", json))
        return missing;
    return result;
}

u32 Adapter_Marlowen::RxGetEyeScore(std::string lane, std::string &json)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    RxStatusPhy *status = CurrentComponent(*this, &Phy::getRxStatusPhyObj);
    const u32 result = status ? status->GetEyeScore(lane) : ZEL_NOT_IMPLEMENTED;
    JSONWriter *writer = selectJsonObj("EYE-SCORE");
    if (!writer)
        return ZEL_NOT_IMPLEMENTED;
    json = writer->GetJsonString();
    if (json == "{\r\n}")
        return ZEL_NOT_IMPLEMENTED;
    writer->clear();
    return result;
}

u32 Adapter_Marlowen::RxGetEHM(_EHM_PARAMS &params, std::string lane, std::string &)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    params.polls = kMarlowenEhmPolls;
    RxEyeCtrl *eye = CurrentComponent(*this, &Phy::getRxEyeCtrlObj);
    return eye ? eye->runEhm(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Marlowen::SetLoopback(std::string mode, bool enable)
{
    if (mode != "XGMII")
        return ZEL_NOT_IMPLEMENTED;
    RxLinkCtrl *link = CurrentComponent(*this, &Phy::getRxLinkCtrlObj);
    return link ? link->SetPhyLoopback(mode, enable) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Marlowen::SetTxRxPolarity(std::string direction, bool invert, i32 lane)
{
    if (lane >= static_cast<i32>(GetPhyLaneCount()))
        return 1;
    const std::string text = std::to_string(lane);
    if (direction == "RX") {
        RxLinkCtrl *link = CurrentComponent(*this, &Phy::getRxLinkCtrlObj);
        return link ? link->SetRxPolarity(text, invert) : ZEL_NOT_IMPLEMENTED;
    }
    if (direction == "TX") {
        TxLinkCtrl *link = CurrentComponent(*this, &Phy::getTxLinkCtrlObj);
        return link ? link->SetTxPolarity(text, invert) : ZEL_NOT_IMPLEMENTED;
    }
    return ZEL_NOT_IMPLEMENTED;
}

// Always on the internal PHY, whichever PHY is current. The measurement's
// answer is passed on, so that a time to link that failed is not reported
// as measured.
u32 Adapter_Marlowen::getTTL(_TTL_PARAMS &params, std::string, std::string &)
{
    params.laneText = "L1";
    Phy *phy = selectPhy(std::string(kInternalTag));
    TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}
