// The Yorskman PHY's own behaviour in the gigabit PHY: the power-down line
// from the MAC and the energy-detect bit of its specific status register.
#include "sim/gigabit/gbe_phy.h"

#include "zel/adapters/module0/shared/tavo_phy_ids.h"

namespace zkt::sim {

namespace {

constexpr u16 kEnergyDetected = 0x0010; // register 17 bit 4

} // namespace

bool GbePhy::IsYorskman() const
{
    return id_ == TAVO_PHY_ID_YQD || id_ == TAVO_PHY_ID_YQD_2;
}

u16 GbePhy::YorskmanStatusBits() const
{
    if (!IsYorskman())
        return 0;
    const bool partner = wire_up_ || (partner_probe_ && partner_probe_());
    return partner ? kEnergyDetected : 0;
}

void GbePhy::SetMacPowerDown(bool down)
{
    if (!IsYorskman() || power_down_ignored_ || down == mac_power_down_)
        return;
    mac_power_down_ = down;
    if (down)
        LinkDown();
    else
        Reset();
}

} // namespace zkt::sim
