// The external Nerida PHY of the 10-gigabit parts that have one: the flash
// behind it, an SPI flash (sim/blocks/ext_phy_flash) that answers the PHY's
// NVR registers on MDIO device 0x1E (command and status 0x100, address
// 0x102/0x103, data 0x104/0x105, configuration 0xC450), and its temperature:
// the over-temperature alarm, bit 6 of the global alarm register 0x1E.0xCC00,
// reads set while the die is at or above the alarm temperature. Every other
// PHY register (and the other alarm bits) stays the PHY model's.
//
// Settings: nerida-temperature (the die temperature, whole degrees Celsius,
// -40 to 150, default 45), nerida-alarm-at (the alarm temperature, default
// 110).
#ifndef ZKT_SIM_DULME_FLASH_PHY_H
#define ZKT_SIM_DULME_FLASH_PHY_H

#include <string>

#include "sim/blocks/ext_phy_flash.h"

namespace zkt::sim {

class DulmePhy;

class DulmeFlashPhy {
public:
    static constexpr const char *kSettings[] = {"nerida-temperature", "nerida-alarm-at"};
    static constexpr u32 kGlobalAlarm = 0xCC00;
    static constexpr u16 kOverTemperature = 0x40;

    void Install(DulmePhy *phy, VirtualClock *clock);
    ExternalPhyFlash &flash() { return flash_; }
    bool installed() const { return installed_; }
    // False when the key is not one of these settings; else its verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void SetTemperature(int celsius) { temperature_ = celsius; }
    bool overheated() const { return temperature_ >= alarm_at_; }

private:
    ExternalPhyFlash flash_;
    DulmePhy *phy_ = nullptr;
    bool installed_ = false;
    int temperature_ = 45;
    int alarm_at_ = 110;
};

} // namespace zkt::sim

#endif
