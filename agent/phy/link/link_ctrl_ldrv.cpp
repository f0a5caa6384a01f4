// LinkCtrlLDRV: host-side autonegotiation restart, advertisement and FEC bits
// of the LDRV PHY, and the hand-over of line-side requests to the copper
// link control of the current PHY.
#include "link_ldrv.h"

#include "adapter.h"
#include "base_t_link.h"
#include "phy.h"

namespace {

constexpr u32 kAn = 7, kAnControl = 0xC300, kAdvertisement = 0xC311, kFec = 0xC312;
constexpr u16 kRestart = 1u << 9, kFecRequested = 1u << 15, kFecAbility = 1u << 14;

struct Ability {
    const char *name;
    u16 bit;
};
constexpr Ability kAbilities[] = {{"1G-KX", 1u << 5}, {"10G-KR", 1u << 7}};

// The copper link control of the adapter's current PHY, or null.
BaseTLinkCtrl *CopperCtrl(CAdapter *adapter)
{
    Phy *phy = adapter->getCurrentPhy();
    return phy ? phy->getBaseTLinkCtrlObj() : nullptr;
}

// A read that fails is the answer, with nothing written: the register built
// on a value never read would set or clear every other bit of it. A write
// that fails is the answer too.
u32 Change(CAdapter *adapter, u32 port, u32 reg, u16 bits, bool on)
{
    u16 value = 0;
    if (const u32 status = adapter->AQ_API_MDIO_ReadStatus(port, kAn, reg, &value))
        return status;
    return adapter->AQ_API_MDIO_WriteStatus(port, kAn, reg, on ? value | bits : value & static_cast<u16>(~bits));
}

} // namespace

LinkCtrlLDRV::LinkCtrlLDRV(CAdapter *adapter) : LinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort) {}

bool LinkCtrlLDRV::HostSide() const
{
    return adapter_->phySide != 0;
}

u32 LinkCtrlLDRV::restartAn()
{
    if (!HostSide())
        return CallPhyRole(CopperCtrl(adapter_), [](BaseTLinkCtrl &c) { return c.SetANRestart(true); });
    return Change(adapter_, port_, kAnControl, kRestart, true);
}

u32 LinkCtrlLDRV::ChangeAbility(const std::string &ability, bool on)
{
    if (!HostSide())
        return CallPhyRole(CopperCtrl(adapter_), [&](BaseTLinkCtrl &c) {
            return on ? c.SetANCapabilities(ability) : c.ResetANCapabilities(ability);
        });
    for (const Ability &a : kAbilities)
        if (ability == a.name)
            return Change(adapter_, port_, kAdvertisement, a.bit, on);
    return 1;
}

u32 LinkCtrlLDRV::SetANCapabilities(std::string ability)
{
    return ChangeAbility(ability, true);
}

u32 LinkCtrlLDRV::ResetANCapabilities(std::string ability)
{
    return ChangeAbility(ability, false);
}

u32 LinkCtrlLDRV::SetFECRequested(bool on)
{
    return Change(adapter_, port_, kFec, kFecRequested, on);
}

u32 LinkCtrlLDRV::SetFECAbility(bool on)
{
    return Change(adapter_, port_, kFec, kFecAbility, on);
}
