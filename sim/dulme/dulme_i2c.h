// The two-wire bus of a 10-gigabit controller model's module cage: the I2C
// control register (0x28 with clock-in 0x1, clock-out 0x2, data-in 0x4,
// data-out 0x8; from WQ72 on 0x15F5C with clock-in 0x4000, clock-out 0x200,
// data-in 0x1000, data-out 0x400, data-output-disable 0x800, bit-bang enable
// 0x100, clock-output-disable 0x2000, a set disable bit releasing its line)
// drives a line bus (sim/blocks/i2c_line_bus.h) with the cage's module
// (SFP+ at 0xA0/0xA2, or QSFP+ bytes 0-255 at 0xA0) and a thermal sensor
// at 0xF8. Every line change can go to a VCD file (signals scl and sda, time
// in nanoseconds of the virtual clock) that sigrok reads.
//
// Settings:
//   module         none (an empty cage) | sr | lr | er | da-passive | da-active |
//                  1000base-t | sx | lx | sx-sr (dual rate) | lx-lr (dual rate) |
//                  qsfp-sr | qsfp-lr | qsfp-passive | qsfp-active
//                  (default sr on ZV58 and ZV59, else none)
//   module-vendor  corvane (the maker, OUI 00:1E:5A) | tyco | finisar | kelvra |
//                  other (default corvane)
//   i2c-trace      a file the line changes are written to (VCD)
//   i2c-ack        normal | none (no device acknowledges) | late (an
//                  acknowledge shows only from the fifth read on)
#ifndef ZKT_SIM_DULME_I2C_H
#define ZKT_SIM_DULME_I2C_H

#include <string>

#include "sim/blocks/i2c_line_bus.h"
#include "sim/blocks/i2c_register_port.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/sfp_module.h"
#include "sim/blocks/thermal_sensor.h"

namespace zkt::sim {

class VirtualClock;

class DulmeI2c {
public:
    static constexpr const char *kSettings[] = {"module", "module-vendor", "i2c-trace", "i2c-ack"};

    // The control register's offset and bits.
    using Layout = I2cRegisterPort::Layout;
    static constexpr Layout kClassic = {0x28, 0x1, 0x2, 0x4, 0x8, 0, 0, 0};
    static constexpr Layout kWq72 = {0x15F5C, 0x4000, 0x200, 0x1000, 0x400, 0x800, 0x100, 0x2000};

    DulmeI2c();
    ~DulmeI2c();
    DulmeI2c(const DulmeI2c &) = delete;
    DulmeI2c &operator=(const DulmeI2c &) = delete;

    // False when the key is not an I2C setting; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Installs the control register; the default module applies unless a
    // setting chose one.
    void Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout, bool sfp_cage);

    // A module of a kind and vendor by the settings' names; false for others.
    bool SetModule(const std::string &kind, const std::string &vendor);
    I2cLineBus &bus() { return bus_; }
    SfpModule &module() { return module_; }
    ThermalSensor &sensor() { return sensor_; }

private:
    I2cLineBus bus_;
    SfpModule module_;
    ThermalSensor sensor_;
    I2cRegisterPort port_{&bus_};
    std::string kind_, vendor_ = "corvane";
    bool configured_ = false;
};

} // namespace zkt::sim

#endif
