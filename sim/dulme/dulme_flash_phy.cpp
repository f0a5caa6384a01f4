// The flash behind the external Nerida PHY.
#include "sim/dulme/dulme_flash_phy.h"

#include "sim/dulme/dulme_phy.h"

namespace zkt::sim {

namespace {

bool Nvr(u32 device, u32 reg)
{
    return device == ExternalPhyFlash::kNvrDevice &&
           ((reg >= ExternalPhyFlash::kNvrControl && reg <= ExternalPhyFlash::kNvrDataLow) ||
            reg == ExternalPhyFlash::kNvrConfig);
}

} // namespace

void DulmeFlashPhy::Install(DulmePhy *phy, VirtualClock *clock)
{
    flash_.SetClock(clock);
    installed_ = true;
    phy->SetRegisterClaim([this](bool write, u32 device, u32 reg, u16 *value) {
        if (!Nvr(device, reg))
            return false;
        if (write)
            flash_.Write(device, reg, *value);
        else
            *value = flash_.Read(device, reg);
        return true;
    });
}

} // namespace zkt::sim
