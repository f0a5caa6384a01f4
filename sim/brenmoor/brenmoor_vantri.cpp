// The external Vantri PHY on the 40-gigabit function's I2C line buses.
#include "sim/brenmoor/brenmoor_vantri.h"

#include "sim/core/model_settings.h"

namespace zkt::sim {

bool BrenmoorVantri::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == kSettings[0];
    if (!*handled)
        return false;
    if (value == "none") {
        address_ = 0;
        return true;
    }
    unsigned long number = 0;
    if (!ParseSettingNumber(value, 0xFF, &number) || (number != 0xBE && number != 0xB0))
        return RefuseSetting(error, "vantri-phy is none, 0xBE or 0xB0");
    address_ = (u8)number;
    return true;
}

void BrenmoorVantri::Attach(BrenmoorI2cPorts *ports)
{
    if (!address_)
        return;
    // The line buses take 7-bit addresses.
    phy_ = std::make_unique<RetimerI2cSlave>((u8)(address_ >> 1));
    for (unsigned port = 0; port + 1 < BrenmoorI2cPorts::kPorts; port++)
        ports->bus(port).Attach(phy_.get());
}

} // namespace zkt::sim
