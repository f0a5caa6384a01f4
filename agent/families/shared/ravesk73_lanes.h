// Lane operations the Ravesk73-based SerDes families (Marlowen, Drummet)
// answer alike, each through a component of the adapter's current PHY: the
// transmit status, the time to link, the receive status on the selected side, the training log, the eye score,
// forced TX FFE, XGMII loopback and polarity. A component the PHY lacks
// answers 0xC86A0003; a bad lane answers 1 before anything is touched.
#ifndef AGENT_FAMILIES_RAVESK73_LANES_H
#define AGENT_FAMILIES_RAVESK73_LANES_H

#include <string>

#include "family_lanes.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"

namespace ravesk73_lanes {

// The transmit status ("TX-STATUS"): coefficients, polarity, calibration
// and, with `dfxMode`, the DFX mode; 0, or the first component that failed
// (the text then holds what the others reported), 0xC86A0003 on an LDRV PHY
// before the lane is looked at.
inline u32 TxStatus(CAdapter &adapter, const std::string &lane, std::string &json, bool dfxMode)
{
    Phy *phy = adapter.getCurrentPhy();
    if (phy && phy->getTag() == "LDRV")
        return ZEL_NOT_IMPLEMENTED;
    if (!FamilyLaneOk(adapter, lane))
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(adapter, &Phy::getTxEqControl);
    TxLinkCtrl *link = CurrentComponent(adapter, &Phy::getTxLinkCtrlObj);
    FirstFailure failed;
    if (equaliser)
        failed(equaliser->getTxCoefs(lane));
    if (link)
        failed(link->GetTxPolarity(lane));
    if (equaliser)
        failed(equaliser->GetTxCalibrationData());
    if (link && dfxMode)
        failed(link->GetDfxMode(lane));
    std::string text;
    if (TakeFamilyResults(adapter, "TX-STATUS", text) == 0)
        json = text;
    return failed.Or(0);
}

// The time to link ("L1") always on the internal PHY of the tag, whichever
// PHY is current. The measurement's answer is passed on, so that a time to
// link that failed is not reported as measured.
inline u32 TimeToLink(CAdapter &adapter, _TTL_PARAMS &params, const char *internalTag)
{
    params.laneText = "L1";
    Phy *phy = adapter.selectPhy(std::string(internalTag));
    TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}

// The receive status of the line or host side; the "RX-STATUS" text.
inline u32 RxStatus(CAdapter &adapter, const std::string &lane, std::string &json)
{
    if (!FamilyLaneOk(adapter, lane))
        return 1;
    RxStatusPhy *status = CurrentComponent(adapter, &Phy::getRxStatusPhyObj);
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    const u32 result = adapter.phySide ? status->RxGetStatusHostSide(lane) : status->RxGetStatusLineSide(lane);
    if (const u32 missing = TakeFamilyResults(adapter, "RX-STATUS", json))
        return missing;
    return result;
}

// The lane's whole number is checked, not its low byte.
inline u32 TrainingLog(CAdapter &adapter, const std::string &lane, std::string &json)
{
    if (!FamilyLaneOk(adapter, lane, true))
        return 1;
    RxStatusPhy *status = CurrentComponent(adapter, &Phy::getRxStatusPhyObj);
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    const u32 result = status->GetTrainingCoeffLogs(lane);
    if (const u32 missing = TakeFamilyResults(adapter, "TRAINING-COEFF-LOG", json))
        return missing;
    return result;
}

// Only an "EYE-SCORE" object something was added to is answered (and
// emptied); otherwise 0xC86A0003, or the status of the register read the
// component could not make.
inline u32 EyeScore(CAdapter &adapter, const std::string &lane, std::string &json)
{
    if (!FamilyLaneOk(adapter, lane))
        return 1;
    RxStatusPhy *status = CurrentComponent(adapter, &Phy::getRxStatusPhyObj);
    const u32 result = status ? status->GetEyeScore(lane) : ZEL_NOT_IMPLEMENTED;
    JSONWriter *writer = adapter.selectJsonObj("EYE-SCORE");
    if (!writer)
        return ZEL_NOT_IMPLEMENTED;
    json = writer->GetJsonString();
    // Nothing written: a failing status is the answer; a lane the component
    // refuses (1) is a lane without a score.
    if (json == "{\r\n}")
        return result != 0 && result != 1 ? result : ZEL_NOT_IMPLEMENTED;
    writer->clear();
    return result;
}

inline u32 ForcedTxffe(CAdapter &adapter, const std::string &lane, bool enable)
{
    if (!FamilyLaneOk(adapter, lane))
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(adapter, &Phy::getTxEqControl);
    return equaliser ? equaliser->setForceTxCoefs(lane, enable) : ZEL_NOT_IMPLEMENTED;
}

// Only "XGMII".
inline u32 Loopback(CAdapter &adapter, const std::string &mode, bool enable)
{
    if (mode != "XGMII")
        return ZEL_NOT_IMPLEMENTED;
    RxLinkCtrl *link = CurrentComponent(adapter, &Phy::getRxLinkCtrlObj);
    return link ? link->SetPhyLoopback(mode, enable) : ZEL_NOT_IMPLEMENTED;
}

// "RX" or "TX" (exactly); a lane below the lane count, compared signed.
inline u32 Polarity(CAdapter &adapter, const std::string &direction, bool invert, i32 lane)
{
    if (lane >= static_cast<i32>(adapter.GetPhyLaneCount()))
        return 1;
    const std::string text = std::to_string(lane);
    if (direction == "RX") {
        RxLinkCtrl *link = CurrentComponent(adapter, &Phy::getRxLinkCtrlObj);
        return link ? link->SetRxPolarity(text, invert) : ZEL_NOT_IMPLEMENTED;
    }
    if (direction == "TX") {
        TxLinkCtrl *link = CurrentComponent(adapter, &Phy::getTxLinkCtrlObj);
        return link ? link->SetTxPolarity(text, invert) : ZEL_NOT_IMPLEMENTED;
    }
    return ZEL_NOT_IMPLEMENTED;
}

} // namespace ravesk73_lanes

#endif
