// HSS_Marlowen: the SerDes helper of the Marlowen family. It touches no
// register itself: the time to link goes to the current PHY's time-to-link
// component, patterns to the first PHY's pattern generator, status and link
// controls to the current PHY's link components; a link mode is not taken.
// Every other operation keeps the base's answer.
#ifndef AGENT_PHY_HSS_MARLOWEN_H
#define AGENT_PHY_HSS_MARLOWEN_H

#include "hss_base.h"
#include "hss_phy_forward.h"

class CAdapter;

class HSS_Marlowen : public HSS_Base {
public:
    explicit HSS_Marlowen(CAdapter *owner);

    // GetTTL: the component's measurement with the fixed parameters, 0.
    // SetLinkMode: not taken, 0xC86A0003 without a message, nothing changed.
    // SetHSS: the mode, then the pattern, each with its bit; 0.
    // SetPattern: the first PHY's pattern generator with the record's
    // pattern; 1 when that PHY has none, else 0.
    // LinkGetStatus and GetLaneSummary: the tagged read-outs; the link
    // controls forwarded (autonegotiation on or off keeps the base's silent
    // refusal).
    HSS_PHY_HELPER_OVERRIDES

    CAdapter *adapter = nullptr;
};

#endif
