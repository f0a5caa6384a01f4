// The external Vantri PHY of a simulated 40 GbE platform port: a device on
// the I2C line buses of the function's ports 0-2 that speaks the checksummed
// register protocol (the retimer's, sim/brenmoor/brenmoor_i2c_ports.h),
// answers its identity 0x03E5 at register 0, logs every register write and
// resets (reloads) on 0xDEAD in register 13.
//
// Setting "vantri-phy": none (default), 0xBE or 0xB0, the PHY's 8-bit I2C
// address.
#ifndef ZKT_SIM_BRENMOOR_VANTRI_H
#define ZKT_SIM_BRENMOOR_VANTRI_H

#include <memory>
#include <string>

#include "sim/brenmoor/brenmoor_i2c_ports.h"

namespace zkt::sim {

class BrenmoorVantri {
public:
    static constexpr const char *kSettings[] = {"vantri-phy"};

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Puts the PHY on the line buses (when a setting asked for one).
    void Attach(BrenmoorI2cPorts *ports);

    // Null without a PHY. Its register writes are the slave's writes(), its
    // resets the EEPROM model's reloads().
    RetimerI2cSlave *phy() const { return phy_.get(); }
    u8 address() const { return address_; }

private:
    u8 address_ = 0;
    std::unique_ptr<RetimerI2cSlave> phy_;
};

} // namespace zkt::sim

#endif
