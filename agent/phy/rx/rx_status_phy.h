// RxStatusPhy: the receive-status role of a PHY (equaliser, gain, slicers,
// PLL lock, eye measurements, PPM, training logs, eye score), with its
// defaults; the eye-height monitor record; the three receive placeholders
// that nothing creates.
#ifndef AGENT_PHY_RX_STATUS_PHY_H
#define AGENT_PHY_RX_STATUS_PHY_H

#include <string>

#include "phy_component.h"

// Eye-height monitor results of one lane: twelve words, six pairs.
struct _td_ehm_results {
    u32 words[12];
};
static_assert(sizeof(_td_ehm_results) == 48, "the eye-height record is twelve words");

#define NOT_IMPL ZEL_NOT_IMPLEMENTED
// The 50 operations in slot order: the lane-numbered getters at the end
// answer 0 by default, the others 0xC86A0003.
#define RX_STATUS_PHY_SLOTS(X)                                                                                         \
    X(u32, RxGetStatusLineSide, (std::string), NOT_IMPL)                                                               \
    X(u32, RxGetStatusHostSide, (std::string), NOT_IMPL)                                                               \
    X(u32, GetAllRx, (std::string /*lane*/), NOT_IMPL)                                                                 \
    X(u32, GetPcsLinkState, (), NOT_IMPL)                                                                              \
    X(u32, GetLinkMode, (), NOT_IMPL)                                                                                  \
    X(u32, GetANState, (), NOT_IMPL)                                                                                   \
    X(u32, GetFECState, (), NOT_IMPL)                                                                                  \
    X(u32, GetLinkSpeed, (), NOT_IMPL)                                                                                 \
    X(u32, GetRemoteFault, (), NOT_IMPL)                                                                               \
    X(u32, GetLocalFault, (), NOT_IMPL)                                                                                \
    X(u32, GetPhyLinkStates, (), NOT_IMPL)                                                                             \
    X(u32, GetPhyLaneStates, (), NOT_IMPL)                                                                             \
    X(u32, GetTrainingCoeffLogs, (std::string /*lane*/), NOT_IMPL)                                                     \
    X(u32, GetVGA, (), NOT_IMPL)                                                                                       \
    X(u32, GetRXFFE, (), NOT_IMPL)                                                                                     \
    X(u32, GetRXDFE, (), NOT_IMPL)                                                                                     \
    X(u32, GetRXTDFE, (), NOT_IMPL)                                                                                    \
    X(u32, GetRXAutomaticGainControl, (), NOT_IMPL)                                                                    \
    X(u32, GetRXCDR, (), NOT_IMPL)                                                                                     \
    X(u32, GetAdaptiveLogs, (), NOT_IMPL)                                                                              \
    X(u32, GetSlicerTargetCalibration, (), NOT_IMPL)                                                                   \
    X(u32, GetCurrentSlicerTarget, (), NOT_IMPL)                                                                       \
    X(u32, GetDataSlicerCoef, (), NOT_IMPL)                                                                            \
    X(u32, GetDataSlicerSign, (), NOT_IMPL)                                                                            \
    X(u32, GetMonitorSlicerCoef, (), NOT_IMPL)                                                                         \
    X(u32, GetMonitorSlicerSign, (), NOT_IMPL)                                                                         \
    X(u32, GetERRPSlicerCoef, (), NOT_IMPL)                                                                            \
    X(u32, GetERRNSlicerCoef, (), NOT_IMPL)                                                                            \
    X(u32, GetERRPSlicerSign, (), NOT_IMPL)                                                                            \
    X(u32, GetERRNSlicerSign, (), NOT_IMPL)                                                                            \
    X(u32, GetPLLLockStatus, (), NOT_IMPL)                                                                             \
    X(u32, GetFFEOffsetAmplitude, (), NOT_IMPL)                                                                        \
    X(u32, GetFFEOffsetReplica, (), NOT_IMPL)                                                                          \
    X(u32, GetVGAGainOffset, (), NOT_IMPL)                                                                             \
    X(u32, calculateTDFECoEfficientDelay, (), NOT_IMPL)                                                                \
    X(u32, GetVOM, (std::string /*lane*/), NOT_IMPL)                                                                   \
    X(u32, GetEyeScore, (std::string /*lane*/), NOT_IMPL)                                                              \
    X(u32, GetRxSignalDetect, (std::string /*lane*/), NOT_IMPL)                                                        \
    X(u32, MeasureRxPPM, (std::string /*lane*/), NOT_IMPL)                                                             \
    X(u32, GetChannelEstimation, (), NOT_IMPL)                                                                         \
    X(u32, GetVOMImproved, (u16 /*lane*/), NOT_IMPL)                                                                   \
    X(u32, GetAllRxImproved, (u16 /*lane*/), NOT_IMPL)                                                                 \
    X(u32, GetPPM, (u16 /*lane*/), 0)                                                                                  \
    X(u32, GetRemoteTXFFE, (u16 /*lane*/), 0)                                                                          \
    X(u32, GetRXFFE, (u16 /*lane*/), 0)                                                                                \
    X(u32, GetVGA, (u16 /*lane*/), 0)                                                                                  \
    X(u32, GetRXDFE, (u16 /*lane*/), 0)                                                                                \
    X(u32, GetRXTDFE, (u16 /*lane*/), 0)                                                                               \
    X(u32, GetEHM_info, (u16 /*lane*/, bool, _td_ehm_results *), 0)                                                    \
    X(u32, GetEHM, (u16 /*lane*/), 0)

class RxStatusPhy : public PhyComponentObject {
public:
    RxStatusPhy() = default;
    // Registers "RXSTATUS".
    explicit RxStatusPhy(CAdapter *adapter);
    RX_STATUS_PHY_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 RX_STATUS_PHY_SLOTS(PHY_COUNT_SLOT) == 50, "receive status has 50 operations");

// The receive placeholders: the equaliser control, the pattern checker (a
// PHY keeps a role pointer for it that stays empty) and the MAC's receive
// status. No PHY kind creates them; they hold nothing, register no result
// object and touch no adapter.
class RxEqCtrl {
public:
    RxEqCtrl();
    ~RxEqCtrl();
};

class RxPatChk {
public:
    RxPatChk();
    ~RxPatChk();
};

class RxStatusMac {
public:
    RxStatusMac();
    ~RxStatusMac();
};

#undef NOT_IMPL
#endif
