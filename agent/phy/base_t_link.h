// The copper (BaseT) PHY roles as the time-to-link measurement uses them:
// the link control restarts autonegotiation, the link status tells whether
// the copper link is up. The copper family's PHY kinds derive from these and
// add the rest of their operations.
#ifndef AGENT_PHY_BASE_T_LINK_H
#define AGENT_PHY_BASE_T_LINK_H

#include <string>

#include "phy_component.h"

#define BASE_T_LINK_CTRL_SLOTS(X)                                                                                      \
    X(u32, restartAn, (), PhyWarnNotImplemented("restartAn"))                                                          \
    X(u32, SetANRestart, (bool), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, SetANCapabilities, (std::string /*ability*/), ZEL_NOT_IMPLEMENTED)                                          \
    X(u32, ResetANCapabilities, (std::string /*ability*/), ZEL_NOT_IMPLEMENTED)

class BaseTLinkCtrl : public PhyComponentObject {
public:
    BaseTLinkCtrl() = default;
    // Keeps the adapter; registers no result object.
    explicit BaseTLinkCtrl(CAdapter *adapter) { initTags(adapter, {}); }
    BASE_T_LINK_CTRL_SLOTS(PHY_DECLARE_SLOT)
};

// getPhyLinkUpStatus: the low byte is non-zero while the link is up.
// The other getters add their copper status keys to "LINK-STATUS".
#define BASE_T_LINK_STATUS_SLOTS(X)                                                                                    \
    X(u32, getPhyLinkUpStatus, (), 1)                                                                                  \
    X(u32, GetPhysicalLayerStatus, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, GetMDIXConnectionState, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, GetLinkPulseDetected, (), ZEL_NOT_IMPLEMENTED)                                                              \
    X(u32, GetCDRScheme, (), ZEL_NOT_IMPLEMENTED)                                                                      \
    X(u32, GetLocalReceiverStatus, (), ZEL_NOT_IMPLEMENTED)                                                            \
    X(u32, GetRemoteReceiverStatus, (), ZEL_NOT_IMPLEMENTED)                                                           \
    X(u32, GetLinkPartnerFWRevision, (), ZEL_NOT_IMPLEMENTED)                                                          \
    X(u32, GetMDIConnectionState, (), ZEL_NOT_IMPLEMENTED)                                                             \
    X(u32, GetRFITrainingEventCount, (), ZEL_NOT_IMPLEMENTED)                                                          \
    X(u32, GetEnergyDetect, (), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(u32, GetPMDSignalAllPairs, (), ZEL_NOT_IMPLEMENTED)                                                              \
    X(u32, GetANCapabilities, (), ZEL_NOT_IMPLEMENTED)                                                                 \
    X(u32, GetEEEAbilities, (), ZEL_NOT_IMPLEMENTED)

class BaseTLinkStatus : public PhyComponentObject {
public:
    BaseTLinkStatus() = default;
    // Keeps the adapter; registers no result object.
    explicit BaseTLinkStatus(CAdapter *adapter) { initTags(adapter, {}); }
    BASE_T_LINK_STATUS_SLOTS(PHY_DECLARE_SLOT)
};

#endif
