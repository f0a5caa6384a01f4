// The copper (BaseT) PHY roles: the link control changes the PHY's link
// settings (abilities and restart, fast retrain, EEE, crossover,
// master/slave, loopback, pause and jumbo frames, line faults, limited
// reach, temperature warnings, 1588, resets), the link status reports them.
// The defaults answer 0xC86A0003; only restartAn's says so. The variants of
// the link control are in base_t_link_ctrl_variants.h.
#ifndef AGENT_PHY_BASE_T_LINK_H
#define AGENT_PHY_BASE_T_LINK_H

#include <string>
#include <vector>

#include "phy_component.h"

#define BASE_T_LINK_CTRL_SLOTS(X)                                                                                      \
    X(u32, SetANCapabilities, (std::string /*ability*/), ZEL_NOT_IMPLEMENTED)                                          \
    X(u32, ResetANCapabilities, (std::string /*ability*/), ZEL_NOT_IMPLEMENTED)                                        \
    X(u32, SetANRestart, (bool), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, restartAn, (), PhyWarnNotImplemented("restartAn"))                                                          \
    X(u32, SetPausedFrameMode, (bool), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, ReplaceLineFaults, (bool), ZEL_NOT_IMPLEMENTED)                                                             \
    X(u32, SetLimitedReachMode, (std::string /*mode*/, std::string /*kind*/), ZEL_NOT_IMPLEMENTED)                     \
    X(u32, Set1588Mode, (bool), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, SoftReset, (), ZEL_NOT_IMPLEMENTED)                                                                         \
    X(u32, SetJumboPkt, (bool), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, SetMSConfig, (std::string), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, SetMDIX, (std::string), ZEL_NOT_IMPLEMENTED)                                                                \
    X(u32, SetPCSLoopback, (std::string), ZEL_NOT_IMPLEMENTED)                                                         \
    X(u32, SetLowerTemperatureWarning, (s16 /*level*/, s16 /*margin*/, s16 /*enable*/), ZEL_NOT_IMPLEMENTED)           \
    X(u32, SetUpperTemperatureWarning, (s16 /*level*/, s16 /*margin*/, s16 /*enable*/), ZEL_NOT_IMPLEMENTED)           \
    X(u32, SetEeeMode, (std::string /*speeds*/, std::string /*modes*/, u16 /*threshold*/), ZEL_NOT_IMPLEMENTED)        \
    X(u32, ClearEEEStat, (), ZEL_NOT_IMPLEMENTED)                                                                      \
    X(u32, TriggerFastRetrain, (), ZEL_NOT_IMPLEMENTED)                                                                \
    X(u32, SetFRCapabilities, (std::string), ZEL_NOT_IMPLEMENTED)                                                      \
    X(u32, SetSubLfRfStatus, (std::string), ZEL_NOT_IMPLEMENTED)                                                       \
    X(u32, GetCapabilitiesAddress, (std::string /*ability*/, u32 & /*mmd*/, u32 & /*reg*/, u32 & /*bit*/),             \
      ZEL_NOT_IMPLEMENTED)

class BaseTLinkCtrl : public PhyComponentObject {
public:
    BaseTLinkCtrl() = default;
    // Registers nothing and leaves the adapter field null: a variant that
    // needs the adapter keeps it in a field of its own.
    explicit BaseTLinkCtrl(CAdapter *) {}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
    BASE_T_LINK_CTRL_SLOTS(PHY_DECLARE_SLOT)
#pragma GCC diagnostic pop
};
static_assert(0 BASE_T_LINK_CTRL_SLOTS(PHY_COUNT_SLOT) == 21, "21 link-control operations");

// A comma list as words, empty words kept ("" is one empty word).
std::vector<std::string> BaseTWords(const std::string &list);

// The 33 link-status operations in slot order. getPhyLinkUpStatus answers
// whether the copper link is up (non-zero); the others add their keys to the
// adapter's first "LINK-STATUS" writer. The variants (LDRV, TRVQ, YSKA) are
// in base_t_link_status_variants.h.
#define BASE_T_LINK_STATUS_SLOTS(X)                                                                                    \
    X(u32, GetLocalReceiverStatus, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, GetRemoteReceiverStatus, (), ZEL_NOT_IMPLEMENTED)                                                           \
    X(u32, GetPhysicalLayerStatus, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, GetPMDSignalAllPairs, (), ZEL_NOT_IMPLEMENTED)                                                              \
    X(u32, GetLinkPartnerFWRevision, (), ZEL_NOT_IMPLEMENTED)                                                          \
    X(u32, GetMDIXConnectionState, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, GetCDRScheme, (), ZEL_NOT_IMPLEMENTED)                                                                      \
    X(u32, GetMDIConnectionState, (), ZEL_NOT_IMPLEMENTED)                                                             \
    X(u32, GetRFITrainingEventCount, (), ZEL_NOT_IMPLEMENTED)                                                          \
    X(u32, GetEnergyDetect, (), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, GetLinkPulseDetected, (), ZEL_NOT_IMPLEMENTED)                                                              \
    X(u32, GetANCapabilities, (), ZEL_NOT_IMPLEMENTED)                                                                 \
    X(u32, GetDataLayerStatus, (), ZEL_NOT_IMPLEMENTED)                                                                \
    X(u32, GetEEEAbilities, (), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, GetLimitedReachMode, (), ZEL_NOT_IMPLEMENTED)                                                               \
    X(u32, GetLineFaultsReplaced, (), ZEL_NOT_IMPLEMENTED)                                                             \
    X(u32, GetPauseFrameMode, (), ZEL_NOT_IMPLEMENTED)                                                                 \
    X(u32, BaseTGetLowerTemperatureWarning, (), ZEL_NOT_IMPLEMENTED)                                                   \
    X(u32, BaseTGetUpperTemperatureWarning, (), ZEL_NOT_IMPLEMENTED)                                                   \
    X(u32, BaseTGetCurrentTemperature, (), ZEL_NOT_IMPLEMENTED)                                                        \
    X(u32, BaseTGet1588Mode, (), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, BaseTGetCurrentVoltage, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, BaseTGetCurrentJumboPktInfo, (), ZEL_NOT_IMPLEMENTED)                                                       \
    X(u32, BaseTGetCurrentMSConfig, (), ZEL_NOT_IMPLEMENTED)                                                           \
    X(u32, BaseTGetEEEMode, (), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, GetLpANCapabilities, (), ZEL_NOT_IMPLEMENTED)                                                               \
    X(u32, GetMacLinkSpeed, (), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, getPhyLinkUpStatus, (), 1)                                                                                  \
    X(u32, GetPhyLinkStatus, (), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, GetFrameType, (), ZEL_NOT_IMPLEMENTED)                                                                      \
    X(u32, GetEEEStatistics, (), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, GetSuccessfulFastRetrainCounter, (), ZEL_NOT_IMPLEMENTED)                                                   \
    X(u32, GetSubLfRfStatus, (), ZEL_NOT_IMPLEMENTED)

class BaseTLinkStatus : public PhyComponentObject {
public:
    BaseTLinkStatus() = default;
    // Registers nothing and leaves the adapter field null: a variant that
    // needs the adapter keeps it in a field of its own.
    explicit BaseTLinkStatus(CAdapter *) {}
    BASE_T_LINK_STATUS_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 BASE_T_LINK_STATUS_SLOTS(PHY_COUNT_SLOT) == 33, "33 link-status operations");

#endif
