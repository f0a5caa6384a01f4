// RxEyeCtrlJastro: the eye component of the PalmGateNS PHY. Its run starts
// the firmware's eye-height margining program and reports pass and margin in
// its own result object "RX-EYE-CTRL-EHM".
#ifndef AGENT_PHY_RX_EYE_CTRL_JASTRO_H
#define AGENT_PHY_RX_EYE_CTRL_JASTRO_H

#include "rx_eye_ctrl.h"

class JastroBitProg;
class JSONWriter;

class RxEyeCtrlJastro : public RxEyeCtrl {
public:
    static constexpr u32 kNoInterface = 0x486B7001u;

    explicit RxEyeCtrlJastro(CAdapter *adapter);
    // Takes its result object out of the adapter's list.
    ~RxEyeCtrlJastro() override;

    using RxEyeCtrl::runEhm;
    // Fetches the current PHY's test programs at each run.
    u32 runEhm(void *) override;

private:
    CAdapter *adapter_;
    JSONWriter *writer_;
    JastroBitProg *bitProg_ = nullptr;
};

#endif
