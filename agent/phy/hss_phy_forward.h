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

#endif
