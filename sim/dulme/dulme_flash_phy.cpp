// The external Nerida PHY: its flash and its over-temperature alarm.
#include "sim/dulme/dulme_flash_phy.h"

#include <cstdlib>

#include "sim/core/model_settings.h"
#include "sim/dulme/dulme_phy.h"

namespace zkt::sim {

namespace {

// Claims the external PHY's NVR registers for a flash model and overlays an over-temperature bit
// on the alarm register. Configure and SetTemperature change the temperatures, and the claim
// compares them at each alarm read, so a change made after Install shows at the next read.
// Accesses the claim declines, by returning false, are left to the PHY model.
bool Nvr(u32 device, u32 reg)
{
    return device == ExternalPhyFlash::kNvrDevice &&
           ((reg >= ExternalPhyFlash::kNvrControl && reg <= ExternalPhyFlash::kNvrDataLow) ||
            reg == ExternalPhyFlash::kNvrConfig);
}

bool ParseCelsius(const std::string &value, int *celsius)
{
    char *end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // An empty value needs its own test, since strtol stops at its end and yields 0. A character
    // left at end refuses a tail, so "45C" fails while "-40" and "150" pass.
    if (value.empty() || *end || number < -40 || number > 150)
        return false;
    *celsius = (int)number;
    return true;
}

} // namespace

bool DulmeFlashPhy::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == kSettings[0] || key == kSettings[1];
    if (!*handled)
        return false;
    if (!ParseCelsius(value, key == kSettings[0] ? &temperature_ : &alarm_at_))
        return RefuseSetting(error, key + " is whole degrees Celsius from -40 to 150");
    return true;
}

void DulmeFlashPhy::Install(DulmePhy *phy, VirtualClock *clock)
{
    flash_.SetClock(clock);
    phy_ = phy;
    installed_ = true;
    phy->SetRegisterClaim([this](bool write, u32 device, u32 reg, u16 *value) {
        if (!write && device == ExternalPhyFlash::kNvrDevice && reg == kGlobalAlarm) {
            *value = (u16)(phy_->Peek(device, reg) | (overheated() ? kOverTemperature : 0));
            return true;
        }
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
