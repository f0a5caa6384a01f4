// The second PCIe-LTSSM family's SerDes helper: everything through the
// current PHY's components.
#include "hss_tirhaven.h"

#include "adapter.h"
#include "base_t_link.h"
#include "hss_phy_forward.h"
#include "mac_link_status.h"
#include "phy.h"

namespace {

// The copper status getters, in the order their keys appear.
constexpr u32 (BaseTLinkStatus::*kCopperStatus[])() = {
    &BaseTLinkStatus::GetPhysicalLayerStatus,  &BaseTLinkStatus::GetMDIXConnectionState,
    &BaseTLinkStatus::GetLinkPulseDetected,    &BaseTLinkStatus::GetCDRScheme,
    &BaseTLinkStatus::GetLocalReceiverStatus,  &BaseTLinkStatus::GetRemoteReceiverStatus,
    &BaseTLinkStatus::GetLinkPartnerFWRevision, &BaseTLinkStatus::GetMDIConnectionState,
    &BaseTLinkStatus::GetRFITrainingEventCount, &BaseTLinkStatus::GetEnergyDetect,
    &BaseTLinkStatus::GetPMDSignalAllPairs,    &BaseTLinkStatus::GetANCapabilities,
    &BaseTLinkStatus::GetEEEAbilities,
};

// The current PHY's copper link control on the line side; null on the host
// side or without one.
BaseTLinkCtrl *CopperControl(CAdapter *adapter)
{
    if (!adapter || HssOnHostSide(adapter))
        return nullptr;
    Phy *phy = adapter->getCurrentPhy();
    return phy ? phy->getBaseTLinkCtrlObj() : nullptr;
}

} // namespace

HSS_Tirhaven::HSS_Tirhaven(CAdapter *owner) : adapter(owner)
{
    port = owner ? owner->phyPort : 0;
}

#define DEFINE_FORWARDED(name, params, call) HSS_PHY_DEFINE_FORWARDED(HSS_Tirhaven, name, params, call)
HSS_PHY_TTL_OPERATION(DEFINE_FORWARDED)
#undef DEFINE_FORWARDED

u32 HSS_Tirhaven::GetTTL(u64, u64)
{
    return HssPhyTimeToLink(adapter);
}

u32 HSS_Tirhaven::LinkGetStatus(std::string &out)
{
    if (!adapter || HssOnHostSide(adapter))
        return ZEL_NOT_IMPLEMENTED;
    Phy *phy = adapter->getCurrentPhy();
    if (MacLinkStatus *mac = phy ? phy->getMacLinkStatusObj() : nullptr)
        mac->GetLinkState();
    if (BaseTLinkStatus *copper = phy ? phy->getBaseTLinkStatusObj() : nullptr) {
        for (auto getter : kCopperStatus)
            (copper->*getter)();
    }
    return HssTakeTaggedObject(adapter, "LINK-STATUS", out);
}

u32 HSS_Tirhaven::RestartAN()
{
    BaseTLinkCtrl *control = CopperControl(adapter);
    return control ? control->SetANRestart(true) : ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Tirhaven::SetCapability(std::string capability)
{
    BaseTLinkCtrl *control = CopperControl(adapter);
    return control ? control->SetANCapabilities(capability) : ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Tirhaven::ResetCapability(std::string capability)
{
    BaseTLinkCtrl *control = CopperControl(adapter);
    return control ? control->ResetANCapabilities(capability) : ZEL_NOT_IMPLEMENTED;
}
