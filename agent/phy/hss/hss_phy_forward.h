// What the SerDes helpers of the families that hand every request to their
// PHY's components share: the time to link through the current PHY's
// time-to-link component with its fixed parameters, the mode-then-pattern
// order of SetHSS, and the host-side test.
#ifndef AGENT_PHY_HSS_PHY_FORWARD_H
#define AGENT_PHY_HSS_PHY_FORWARD_H

#include "hss_base.h"

class CAdapter;

// "L1", 15000 ms, no initial wait, autonegotiation restart, no glitch check
// (sampled every 1000 ms when asked for), polls without pause.
_TTL_PARAMS HssPhyTtlParams();

// Runs the current PHY's time-to-link component with HssPhyTtlParams (it
// prints its own report); answers 0 whatever the component answered, and
// also without a PHY or component.
u32 HssPhyTimeToLink(CAdapter *adapter);

// SetHSS of these helpers: the helper's own SetLinkMode with the mode bit,
// then its own SetPattern with the pattern bit, each with a copy of the
// record; every other bit is ignored. 0.
u32 HssPhyModeAndPattern(HSS_Base &hss, const HSS_SETTING &setting, HSS_SET_CHK set);

// True when the adapter's PHY-side choice is the host side.
bool HssOnHostSide(const CAdapter *adapter);

// The operations these helpers hand on unchanged: the lane summary as the
// tagged read-out, the link controls to the current PHY's link control
// (HssForwardLinkOp), each with the component's status. X(name, parameters,
// call) declares or defines them in a class with an `adapter` member.
#define HSS_PHY_FORWARDED_OPERATIONS(X)                                                                                \
    X(GetLaneSummary, (std::string & out), HssTaggedStatus(adapter, HssStatusKind::Lane, out))                          \
    X(ForceLinkUp, (bool on), HssForwardLinkOp(adapter, HssLinkOp::ForceLinkUp, on))                                   \
    X(RestartAN, (), HssForwardLinkOp(adapter, HssLinkOp::RestartAN))                                                  \
    X(LinkFECRequest, (bool on), HssForwardLinkOp(adapter, HssLinkOp::FecRequest, on))                                 \
    X(LinkFECAbility, (bool on), HssForwardLinkOp(adapter, HssLinkOp::FecAbility, on))                                 \
    X(SetCapability, (std::string capability), HssForwardLinkOp(adapter, HssLinkOp::SetCapability, false, capability)) \
    X(ResetCapability, (std::string capability),                                                                       \
      HssForwardLinkOp(adapter, HssLinkOp::ResetCapability, false, capability))
// The time to link with the record (row 6 of these helpers): the PHY's
// component with the fixed parameters, 0.
#define HSS_PHY_TTL_OPERATION(X) X(GetTTL, (CFunctionInfo *, u64, u64), HssPhyTimeToLink(adapter))
#define HSS_PHY_DECLARE_FORWARDED(name, params, call) u32 name params override;
#define HSS_PHY_DEFINE_FORWARDED(Class, name, params, call)                                                            \
    u32 Class::name params { return call; }

// What the Marlowen and Drummet helpers both override: the time to link,
// SetHSS's mode-then-pattern, the mode and pattern themselves and the link
// status (their own), and the forwarded operations.
#define HSS_PHY_HELPER_OVERRIDES                                                                                       \
    using HSS_Base::GetTTL;                                                                                            \
    using HSS_Base::SetLinkMode;                                                                                       \
    using HSS_Base::SetPattern;                                                                                        \
    HSS_PHY_TTL_OPERATION(HSS_PHY_DECLARE_FORWARDED)                                                                   \
    u32 GetTTL(u64 timeout, u64 stable) override;                                                                      \
    u32 SetLinkMode(HSS_SETTING setting) override;                                                                     \
    u32 SetHSS(HSS_SETTING setting, HSS_SET_CHK set) override;                                                         \
    u32 SetPattern(HSS_SETTING setting) override;                                                                      \
    u32 LinkGetStatus(std::string &out) override;                                                                      \
    HSS_PHY_FORWARDED_OPERATIONS(HSS_PHY_DECLARE_FORWARDED)

#endif
