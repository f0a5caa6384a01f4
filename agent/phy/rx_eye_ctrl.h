// The receive eye-margining role as the EHM command drives it. A stand-in:
// the eye components and their registered result objects come with the
// receive eye control; until then this is the one operation EHM calls.
#ifndef AGENT_PHY_RX_EYE_CTRL_H
#define AGENT_PHY_RX_EYE_CTRL_H

#include "adapter_types.h"

class RxEyeCtrl {
public:
    virtual ~RxEyeCtrl() = default;
    // Runs and prints an eye-height margining measurement.
    virtual u32 runEhm(_EHM_PARAMS params) = 0;
};

#endif
