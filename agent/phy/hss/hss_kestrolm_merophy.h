// HSS_KestrolmMeroPhy: the SerDes helper of the KestrolmDE family's MeroPhy
// device. Link mode and pattern go to the transmit components of the
// adapter's first PHY; every other operation keeps the base's answer.
#ifndef AGENT_PHY_HSS_KESTROLM_MEROPHY_H
#define AGENT_PHY_HSS_KESTROLM_MEROPHY_H

#include "hss_base.h"

class CAdapter;

class HSS_KestrolmMeroPhy : public HSS_Base {
public:
    explicit HSS_KestrolmMeroPhy(CAdapter *owner);

    using HSS_Base::SetLinkMode;
    using HSS_Base::SetPattern;
    // TxLinkCtrl::setMode of the first PHY with the record's mode.
    u32 SetLinkMode(HSS_SETTING setting) override;
    // The mode, then the pattern, each when its bit is in the set; 0.
    u32 SetHSS(HSS_SETTING setting, HSS_SET_CHK set) override;
    // TxPatGen::setTxPattern of the first PHY with the record's pattern.
    u32 SetPattern(HSS_SETTING setting) override;

    CAdapter *adapter = nullptr;
};

#endif
