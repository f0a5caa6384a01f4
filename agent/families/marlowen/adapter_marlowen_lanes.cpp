// Adapter_Marlowen's own lane operations: transmit status, test patterns,
// TX FFE coefficients, eye-height margining and the time to link, each
// through a component of the current PHY (the time to link always on the
// internal PHY); the others are Ravesk73FamilyAdapter's. A component the PHY
// lacks answers 0xC86A0003.
#include "adapter_marlowen.h"
#include "family_lanes.h"
#include "io_controller.h"
#include "ravesk73_lanes.h"
#include "rx_eye_ctrl.h"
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
    return ravesk73_lanes::TxStatus(*this, lane, json, false);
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

u32 Adapter_Marlowen::RxGetEHM(_EHM_PARAMS &params, std::string lane, std::string &)
{
    if (!FamilyLaneOk(*this, lane))
        return 1;
    params.polls = kMarlowenEhmPolls;
    RxEyeCtrl *eye = CurrentComponent(*this, &Phy::getRxEyeCtrlObj);
    return eye ? eye->runEhm(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Marlowen::getTTL(_TTL_PARAMS &params, std::string, std::string &)
{
    return ravesk73_lanes::TimeToLink(*this, params, kInternalTag);
}
