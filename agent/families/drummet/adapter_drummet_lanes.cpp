// Adapter_Drummet's own lane operations: transmit status, test patterns
// (with the transmitter put into the COMPLIANCE DFX mode first), TX FFE
// coefficients, DFX mode, eye-height margining and the time to link, each
// through a component of the current PHY (the time to link always on the
// internal PHY); the others are Ravesk73FamilyAdapter's. A component the PHY
// lacks answers 0xC86A0003.
#include "adapter_drummet.h"
#include "family_lanes.h"
#include "io_controller.h"
#include "ravesk73_lanes.h"
#include "rx_eye_ctrl.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"

namespace {

struct DrummetPattern {
    const char *name;
    u32 code;
    const char *line;
};
// Compared exactly.
constexpr DrummetPattern kDrummetPatterns[] = {
    {"PRBS9", 59, "PATTERN:PRBS9\r\n"}, {"PRBS31", 62, "PATTERN:PRBS31\r\n"}, {"SQUARE8", 57, "PATTERN:SQUARE8\r\n"}};

constexpr u32 kDrummetEhmPolls = 20;
// The lane byte SetTXFFEForce lets through to the component.
constexpr u8 kDrummetTxffeLastLane = 3;

} // namespace

u32 Adapter_Drummet::TxGetStatus(std::string lane, std::string &json)
{
    return ravesk73_lanes::TxStatus(*this, lane, json, true);
}

// The answers of the DFX mode and of the generator are passed on (the
// generator's first): a pattern the hardware did not take is not reported
// as set.
u32 Adapter_Drummet::TxSetPattern(std::string lane, std::string pattern)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    for (const DrummetPattern &row : kDrummetPatterns) {
        if (pattern != row.name)
            continue;
        vexasend(row.line, PRI_SILENT);
        TxLinkCtrl *link = CurrentComponent(*this, &Phy::getTxLinkCtrlObj);
        const u32 compliance = link ? link->SetDfxMode("0", "COMPLIANCE") : ZEL_NOT_IMPLEMENTED;
        PHY_PARAM params;
        params.patternCode = row.code;
        TxPatGen *generator = CurrentComponent(*this, &Phy::getTxPatGenObj);
        const u32 programmed = generator ? generator->setTxPattern(params) : ZEL_NOT_IMPLEMENTED;
        return programmed != 0 ? programmed : compliance;
    }
    vexasend("Error: Pattern is not supported\r\n", PRI_SILENT);
    return 0;
}

u32 Adapter_Drummet::SetTXFFEForce(PHY_PARAM params)
{
    if (params.lane > kDrummetTxffeLastLane)
        return 1;
    TxEqCtrl *equaliser = CurrentComponent(*this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setTxCoefs(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Drummet::SetDfxMode(std::string lane, std::string mode)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    TxLinkCtrl *link = CurrentComponent(*this, &Phy::getTxLinkCtrlObj);
    return link ? link->SetDfxMode(lane, mode) : ZEL_NOT_IMPLEMENTED;
}

// Always 20 polls, written back into the caller's record; the calibration
// data first.
u32 Adapter_Drummet::RxGetEHM(_EHM_PARAMS &params, std::string lane, std::string &)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    params.polls = kDrummetEhmPolls;
    RxEyeCtrl *eye = CurrentComponent(*this, &Phy::getRxEyeCtrlObj);
    if (!eye)
        return ZEL_NOT_IMPLEMENTED;
    eye->getCalibrationData();
    return eye->runEhm(params);
}

u32 Adapter_Drummet::getTTL(_TTL_PARAMS &params, std::string, std::string &)
{
    return ravesk73_lanes::TimeToLink(*this, params, kInternalTag);
}
