// The MeroPhy SerDes helper: mode and pattern through the first PHY.
#include "hss_kestrolm_merophy.h"

#include "adapter.h"
#include "phy.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"

HSS_KestrolmMeroPhy::HSS_KestrolmMeroPhy(CAdapter *owner) : adapter(owner) { port = owner->phyPort; }

u32 HSS_KestrolmMeroPhy::SetLinkMode(HSS_SETTING setting)
{
    Phy *phy = adapter->selectPhy(0u);
    TxLinkCtrl *link = phy ? phy->getTxLinkCtrlObj() : nullptr;
    return link ? link->setMode(setting.hssMode) : ZEL_NOT_IMPLEMENTED;
}

u32 HSS_KestrolmMeroPhy::SetHSS(HSS_SETTING setting, HSS_SET_CHK set)
{
    if (set & HSS_SET_MODE)
        SetLinkMode(setting);
    if (set & HSS_SET_PATTERN)
        SetPattern(setting);
    return 0;
}

u32 HSS_KestrolmMeroPhy::SetPattern(HSS_SETTING setting)
{
    Phy *phy = adapter->selectPhy(0u);
    TxPatGen *generator = phy ? phy->getTxPatGenObj() : nullptr;
    return generator ? generator->setTxPattern(setting.pattern) : ZEL_NOT_IMPLEMENTED;
}
