// HSS_Drummet: the SerDes helper of the Drummet family. It touches no
// register itself: the time to link goes to the current PHY's time-to-link
// component (not on the Orrimo OR4223), the link mode to its transmit lane
// control, the patterns PRBS9, SQUARE8 and PRBS31 to the diagnostics
// library's IEEE tests, status and link controls to the PHY's link
// components (the status after the adapter's admin-queue keys). Every other
// operation keeps the base's answer.
#ifndef AGENT_PHY_HSS_DRUMMET_H
#define AGENT_PHY_HSS_DRUMMET_H

#include "hss_base.h"
#include "hss_phy_forward.h"

class CAdapter;

class HSS_Drummet : public HSS_Base {
public:
    // The patterns that start an IEEE test, and their codes.
    static constexpr u32 kPatternPrbs9 = 12, kPatternSquare8 = 18, kPatternPrbs31 = 15;
    static constexpr u32 kIeeePrbs9 = 59, kIeeeSquare8 = 57, kIeeePrbs31 = 62;
    // The external PHY whose time to link is not measured.
    static constexpr const char *kNoTtlPhy = "ORRIMO_OR4223";

    explicit HSS_Drummet(CAdapter *owner);

    // GetTTL: the component's measurement with the fixed parameters, 0;
    // without a record 0xC86A0003 and no measurement on the OR4223.
    // SetLinkMode: the current PHY's TxLinkCtrl::setMode with the record's
    // mode; its status. SetHSS: the mode, then the pattern; 0.
    // SetPattern: the IEEE test of the pattern, or nothing; 0.
    // LinkGetStatus: the adapter's admin-queue keys, then the tagged
    // read-out; GetLaneSummary and the link controls as Marlowen's.
    HSS_PHY_HELPER_OVERRIDES

    CAdapter *adapter = nullptr;
};

#endif
