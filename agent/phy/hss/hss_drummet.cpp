// The Drummet family's SerDes helper: everything through the current PHY's
// components and the diagnostics library's IEEE tests.
#include "hss_drummet.h"

#include "adapter.h"
#include "phy.h"
#include "traffic_library.h"
#include "tx_link_ctrl.h"

namespace {

struct PatternTest {
    u32 pattern, code;
};
constexpr PatternTest kPatternTests[] = {
    {HSS_Drummet::kPatternPrbs9, HSS_Drummet::kIeeePrbs9},
    {HSS_Drummet::kPatternSquare8, HSS_Drummet::kIeeeSquare8},
    {HSS_Drummet::kPatternPrbs31, HSS_Drummet::kIeeePrbs31},
};

} // namespace

HSS_Drummet::HSS_Drummet(CAdapter *owner) : adapter(owner)
{
    port = owner ? owner->phyPort : 0;
}

u32 HSS_Drummet::GetTTL(u64, u64)
{
    Phy *phy = adapter ? adapter->getCurrentPhy() : nullptr;
    if (phy && phy->getTag() == kNoTtlPhy)
        return ZEL_NOT_IMPLEMENTED;
    return HssPhyTimeToLink(adapter);
}

u32 HSS_Drummet::SetLinkMode(HSS_SETTING setting)
{
    Phy *phy = adapter ? adapter->getCurrentPhy() : nullptr;
    TxLinkCtrl *link = phy ? phy->getTxLinkCtrlObj() : nullptr;
    return link ? link->setMode(setting.hssMode) : ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Drummet::SetHSS(HSS_SETTING setting, HSS_SET_CHK set)
{
    return HssPhyModeAndPattern(*this, setting, set);
}

u32 HSS_Drummet::SetPattern(HSS_SETTING setting)
{
    for (const PatternTest &test : kPatternTests) {
        if (adapter && setting.pattern == test.pattern) {
            Traffic().ieeeSetupTest(&adapter->adapterNode, test.code, &adapter->ieeeSettings);
            break;
        }
    }
    return 0;
}

// The adapter's admin-queue and link firmware-management keys come first in
// "LINK-STATUS".
u32 HSS_Drummet::LinkGetStatus(std::string &out)
{
    if (!adapter)
        return ZEL_NOT_IMPLEMENTED;
    adapter->GetAdminqStatus();
    adapter->GetAQLinkFWManagementStatus();
    return HssTaggedStatus(adapter, HssStatusKind::Link, out);
}

#define DEFINE_FORWARDED(name, params, call) HSS_PHY_DEFINE_FORWARDED(HSS_Drummet, name, params, call)
HSS_PHY_TTL_OPERATION(DEFINE_FORWARDED)
HSS_PHY_FORWARDED_OPERATIONS(DEFINE_FORWARDED)
#undef DEFINE_FORWARDED
