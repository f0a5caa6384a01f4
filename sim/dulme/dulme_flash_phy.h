// The flash behind the external Nerida PHY of the 10-gigabit parts that have
// one: an SPI flash (sim/blocks/ext_phy_flash) that answers the PHY's NVR
// registers on MDIO device 0x1E (command and status 0x100, address
// 0x102/0x103, data 0x104/0x105, configuration 0xC450); every other PHY
// register stays the PHY model's.
#ifndef ZKT_SIM_DULME_FLASH_PHY_H
#define ZKT_SIM_DULME_FLASH_PHY_H

#include "sim/blocks/ext_phy_flash.h"

namespace zkt::sim {

class DulmePhy;

class DulmeFlashPhy {
public:
    void Install(DulmePhy *phy, VirtualClock *clock);
    ExternalPhyFlash &flash() { return flash_; }
    bool installed() const { return installed_; }

private:
    ExternalPhyFlash flash_;
    bool installed_ = false;
};

} // namespace zkt::sim

#endif
