// The shared parts of the SerDes helpers that forward to their PHY.
#include "hss_phy_forward.h"

#include "adapter.h"
#include "phy.h"
#include "ttl_ctrl.h"

_TTL_PARAMS HssPhyTtlParams()
{
    _TTL_PARAMS params;
    params.laneText = "L1";
    params.timeoutMs = 15000;
    params.initialWaitMs = 0;
    params.reserved1 = params.reserved2 = 0;
    params.linkDownMethod = LINKDOWN_AN_RESTART;
    params.glitchDurationMs = 0;
    params.glitchSampleIntervalMs = 1000;
    params.pollIntervalMs = 0;
    return params;
}

u32 HssPhyTimeToLink(CAdapter *adapter)
{
    Phy *phy = adapter ? adapter->getCurrentPhy() : nullptr;
    if (TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr)
        ttl->runTtl(HssPhyTtlParams());
    return 0;
}

u32 HssPhyModeAndPattern(HSS_Base &hss, const HSS_SETTING &setting, HSS_SET_CHK set)
{
    if (set & HSS_SET_MODE)
        hss.SetLinkMode(setting);
    if (set & HSS_SET_PATTERN)
        hss.SetPattern(setting);
    return 0;
}

bool HssOnHostSide(const CAdapter *adapter)
{
    return adapter && adapter->phySide == 1;
}
