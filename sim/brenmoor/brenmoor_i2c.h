// The two-wire bus the 40-gigabit controller model drives by hand through
// MAC register 0x881B8 (clock out bit 9, data out bit 10, data in bit 12,
// clock in bit 11), with a module's serial-ID EEPROM at address 0xA0 on it
// (sim/blocks/sfp_module.h). Every line change can go to a VCD file.
//
// Settings:
//   i2c-trace  a file the line changes are written to (VCD)
//   i2c-ack    normal | none (no device acknowledges) | late (an
//              acknowledge shows only from the fifth read on)
#ifndef ZKT_SIM_BRENMOOR_I2C_H
#define ZKT_SIM_BRENMOOR_I2C_H

#include <string>

#include "sim/blocks/i2c_line_bus.h"
#include "sim/blocks/i2c_register_port.h"
#include "sim/blocks/sfp_module.h"

namespace zkt::sim {

class BrenmoorI2c {
public:
    static constexpr const char *kSettings[] = {"i2c-trace", "i2c-ack"};
    static constexpr I2cRegisterPort::Layout kLayout = {0x881B8, 0x800, 0x200, 0x1000, 0x400, 0, 0, 0};

    BrenmoorI2c() { bus_.Attach(&eeprom_); }

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
    {
        return port_.Configure(key, value, error, handled);
    }
    void Install(RegisterFile *registers, VirtualClock *clock) { port_.Install(registers, clock, kLayout); }

    I2cLineBus &bus() { return bus_; }
    SfpModule &eeprom() { return eeprom_; }

private:
    I2cLineBus bus_;
    SfpModule eeprom_;
    I2cRegisterPort port_{&bus_};
};

} // namespace zkt::sim

#endif
