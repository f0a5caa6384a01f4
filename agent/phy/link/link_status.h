// LinkStatus: the link-status role of a PHY (link state, faults,
// autonegotiation, training, FEC, PCS and PMD state, lanes, interrupts,
// temperatures, packet counters), with its defaults, and the TRVQ variant
// that only registers its "LINK-STATUS" result object.
#ifndef AGENT_PHY_LINK_STATUS_H
#define AGENT_PHY_LINK_STATUS_H

#include <string>
#include <vector>

#include "phy_component.h"

#define NOT_IMPL ZEL_NOT_IMPLEMENTED
// The 70 operations in slot order. Lanes in text are decimal.
#define LINK_STATUS_SLOTS(X)                                                                                           \
    X(void, initClassMembers, (), void())                                                                              \
    X(u32, GetANCapabilities, (), NOT_IMPL)                                                                            \
    X(u32, GetLinkState, (), NOT_IMPL)                                                                                 \
    X(u32, GetLocalFault, (), NOT_IMPL)                                                                                \
    X(u32, GetRemoteFault, (), NOT_IMPL)                                                                               \
    X(u32, GetANEnable, (), NOT_IMPL)                                                                                  \
    X(u32, GetFECRequested, (), NOT_IMPL)                                                                              \
    X(u32, GetFECAbility, (), NOT_IMPL)                                                                                \
    X(u32, GetANStates, (), NOT_IMPL)                                                                                  \
    X(u32, GetTRNState, (), NOT_IMPL)                                                                                  \
    X(u32, GetFlexState, (), NOT_IMPL)                                                                                 \
    X(u32, GetERRPValue, (), NOT_IMPL)                                                                                 \
    X(u32, GetERRNValue, (), NOT_IMPL)                                                                                 \
    X(u32, GetPcsLinkState, (), NOT_IMPL)                                                                              \
    X(u32, GetPcsReadyState, (), NOT_IMPL)                                                                             \
    X(u32, GetMacReadyState, (), NOT_IMPL)                                                                             \
    X(u32, GetForceLinkUp, (), NOT_IMPL)                                                                               \
    X(u32, GetLinkSpeed, (), NOT_IMPL)                                                                                 \
    X(u32, GetLinkSpeedImproved, (), NOT_IMPL)                                                                         \
    X(u32, GetMacLinkSpeed, (), NOT_IMPL)                                                                              \
    X(u32, GetLinkMode, (), NOT_IMPL)                                                                                  \
    X(u32, GetGlobalInterrupts, (), NOT_IMPL)                                                                          \
    X(u32, GetClause37AN, (), NOT_IMPL)                                                                                \
    X(u32, GetPMDSpeed, (), NOT_IMPL)                                                                                  \
    X(u32, GetPCSEnabled, (), NOT_IMPL)                                                                                \
    X(u32, GetPMDMode, (), NOT_IMPL)                                                                                   \
    X(u32, GetForcedSpeed, (), NOT_IMPL)                                                                               \
    X(u32, GetForcedPMD, (), NOT_IMPL)                                                                                 \
    X(u32, GetSGMIIAN, (), NOT_IMPL)                                                                                   \
    X(u32, GetCL37AN, (), NOT_IMPL)                                                                                    \
    X(u32, getForcedSpeed, (), NOT_IMPL)                                                                               \
    X(u32, getANCapabilities, (), NOT_IMPL)                                                                            \
    X(u32, GetInitFSMState, (), NOT_IMPL)                                                                              \
    X(u32, GetLaneStatus, (), NOT_IMPL)                                                                                \
    X(u32, GetANComplete, (), NOT_IMPL)                                                                                \
    X(u32, GetRxLink, (), NOT_IMPL)                                                                                    \
    X(u32, GetTxReady, (), NOT_IMPL)                                                                                   \
    X(u32, getMacLinkUpStatus, (), 1)                                                                                  \
    X(u32, GetValidLinkModes, (std::vector<std::string> & /*modes*/), NOT_IMPL)                                        \
    X(u32, GetRxReadyStatus, (), NOT_IMPL)                                                                             \
    X(u32, GetFramelockStatus, (), NOT_IMPL)                                                                           \
    X(u32, GetStartupStatus, (), NOT_IMPL)                                                                             \
    X(u32, GetTrainingStatus, (), NOT_IMPL)                                                                            \
    X(u32, LinkGetStatusLineSide, (), NOT_IMPL)                                                                        \
    X(u32, LinkGetStatusHostSide, (), NOT_IMPL)                                                                        \
    X(u32, LaneGetStatusLineSide, (), NOT_IMPL)                                                                        \
    X(u32, LaneGetStatusHostSide, (), NOT_IMPL)                                                                        \
    X(u32, GetLinkPartnerAbilities, (), NOT_IMPL)                                                                      \
    X(u32, GetInterruptMonitor, (), NOT_IMPL)                                                                          \
    X(u32, GetAQLinkStatus, (), NOT_IMPL)                                                                              \
    X(u32, GetAQPhyAbilities, (), NOT_IMPL)                                                                            \
    X(u32, GetAQLinkFWManagementStatus, (), NOT_IMPL)                                                                  \
    X(u32, GetAQStatus, (), NOT_IMPL)                                                                                  \
    X(u32, GetFECMode, (), NOT_IMPL)                                                                                   \
    X(u32, GetPCSMode, (), NOT_IMPL)                                                                                   \
    X(u32, getPhyLinkUpStatus, (), 1)                                                                                  \
    X(u32, GetFECState, (), NOT_IMPL)                                                                                  \
    X(u32, GetPhyLinkStates, (), NOT_IMPL)                                                                             \
    X(u32, GetLinkBandwidth, (std::string /*lane*/), NOT_IMPL)                                                         \
    X(u32, GetPacketRegisterOffsets, (u16 /*lane*/), NOT_IMPL)                                                         \
    X(u32, GetPacketStatus, (std::string /*lane*/), NOT_IMPL)                                                          \
    X(u32, GetCurrentPhySpeed, (u16 /*lane*/), 8) /* speed codes are 0 to 7: 8 is none */                              \
    X(u32, ClearAllFECCounters, (std::string /*lane*/), NOT_IMPL)                                                      \
    X(u32, GetPCSBlockLock, (), NOT_IMPL)                                                                              \
    X(u32, GetPCSHighBER, (), NOT_IMPL)                                                                                \
    X(u32, GetCoreTemperature, (std::string &), NOT_IMPL)                                                              \
    X(u32, GetSerdesTemperature, (std::string &), NOT_IMPL)                                                            \
    X(u32, GetSerdesFwRevision, (std::string &), NOT_IMPL)                                                             \
    X(u32, AQLinkStatus, (), NOT_IMPL)                                                                                 \
    X(u32, GetANCapabilitiesImproved, (), NOT_IMPL)

class LinkStatus : public PhyComponentObject {
public:
    LinkStatus() = default;
    // Registers "LINKSTATUS", "LINKSTATUS-getANCapabilities" and
    // "LINKSTATUS-getForcedSpeed", in that order.
    explicit LinkStatus(CAdapter *adapter);
    LINK_STATUS_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 LINK_STATUS_SLOTS(PHY_COUNT_SLOT) == 70, "link status has 70 operations");

// Overrides nothing; registers "LINK-STATUS". No PHY kind creates it.
class LinkStatusTRVQ : public LinkStatus {
public:
    explicit LinkStatusTRVQ(CAdapter *adapter);
    // The adapter and its port number, taken at construction.
    CAdapter *Adapter() const { return adapter_; }
    u32 Port() const { return port_; }

private:
    CAdapter *adapter_;
    u32 port_;
    std::string tag_ = "LINK-STATUS";
};

#undef NOT_IMPL
#endif
