// The Marlowen family's SerDes helper: everything through the PHYs'
// components.
#include "hss_marlowen.h"

#include "adapter.h"
#include "phy.h"
#include "tx_pat_gen.h"

HSS_Marlowen::HSS_Marlowen(CAdapter *owner) : adapter(owner)
{
    port = owner ? owner->phyPort : 0;
}

u32 HSS_Marlowen::GetTTL(u64, u64)
{
    return HssPhyTimeToLink(adapter);
}

u32 HSS_Marlowen::SetLinkMode(HSS_SETTING)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Marlowen::SetHSS(HSS_SETTING setting, HSS_SET_CHK set)
{
    return HssPhyModeAndPattern(*this, setting, set);
}

u32 HSS_Marlowen::SetPattern(HSS_SETTING setting)
{
    Phy *phy = adapter ? adapter->selectPhy(0u) : nullptr;
    TxPatGen *generator = phy ? phy->getTxPatGenObj() : nullptr;
    if (!generator)
        return 1;
    generator->setTxPattern(setting.pattern);
    return 0;
}

u32 HSS_Marlowen::LinkGetStatus(std::string &out)
{
    return HssTaggedStatus(adapter, HssStatusKind::Link, out);
}

#define DEFINE_FORWARDED(name, params, call) HSS_PHY_DEFINE_FORWARDED(HSS_Marlowen, name, params, call)
HSS_PHY_TTL_OPERATION(DEFINE_FORWARDED)
HSS_PHY_FORWARDED_OPERATIONS(DEFINE_FORWARDED)
#undef DEFINE_FORWARDED
