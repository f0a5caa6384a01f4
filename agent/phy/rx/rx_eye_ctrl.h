// RxEyeCtrl: the receive eye-margining role of a PHY, with its defaults.
// The eye-height margining sweep of the SerDes PHYs overrides the run with
// parameters; the firmware-driven PHYs override the run without them.
#ifndef AGENT_PHY_RX_EYE_CTRL_H
#define AGENT_PHY_RX_EYE_CTRL_H

#include "adapter_types.h"
#include "phy_component.h"

class RxEyeCtrl : public PhyComponentObject {
public:
    RxEyeCtrl() = default;
    // Registers "RXEYECTRL".
    explicit RxEyeCtrl(CAdapter *adapter);
    // Runs and prints an eye-height margining measurement.
    virtual u32 runEhm(_EHM_PARAMS) { return ZEL_NOT_IMPLEMENTED; }
    // Runs the PHY's own eye test; the argument is not used.
    virtual u32 runEhm(void *) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 getCalibrationData() { return ZEL_NOT_IMPLEMENTED; }
};

#endif
