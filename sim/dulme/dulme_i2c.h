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
#ifndef ZKT_SIM_DULME_I2C_H
#define ZKT_SIM_DULME_I2C_H

#include <stdio.h>

#include <string>

#include "sim/blocks/i2c_line_bus.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/sfp_module.h"
#include "sim/blocks/thermal_sensor.h"

namespace zkt::sim {

class VirtualClock;

class DulmeI2c {
public:
    static constexpr const char *kSettings[] = {"module", "module-vendor", "i2c-trace"};

    // The control register's offset and bits.
    struct Layout {
        u32 reg, clk_in, clk_out, data_in, data_out, data_oe_n, bb_en, clk_oe_n;
    };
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
    void OnWrite(u32 value);
    u32 OnRead(u32 value);
    void Trace();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    Layout layout_ = kClassic;
    I2cLineBus bus_;
    SfpModule module_;
    ThermalSensor sensor_;
    std::string kind_, vendor_ = "corvane";
    bool configured_ = false;
    FILE *trace_ = nullptr;
    int traced_clock_ = -1, traced_data_ = -1;
    u64 traced_until_ = 0;
};

} // namespace zkt::sim

#endif
