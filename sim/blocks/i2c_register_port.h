// A two-wire bus driven by hand through bits of one MAC register: writes of
// the register drive the clock and data lines of a line bus
// (sim/blocks/i2c_line_bus.h), reads sense them into the register's input
// bits, and every line change can go to a VCD file (signals scl and sda,
// time in nanoseconds of the virtual clock) that sigrok reads. The layout
// names the register and its bits; output-disable bits, where a layout has
// them, release their line when set.
#ifndef ZKT_SIM_I2C_REGISTER_PORT_H
#define ZKT_SIM_I2C_REGISTER_PORT_H

#include <stdio.h>

#include <string>

#include "sim/blocks/i2c_line_bus.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/vcd_writer.h"

namespace zkt::sim {

class VirtualClock;

class I2cRegisterPort {
public:
    struct Layout {
        u32 reg, clk_in, clk_out, data_in, data_out, data_oe_n, bb_en, clk_oe_n;
    };

    explicit I2cRegisterPort(I2cLineBus *bus) : bus_(bus) {}
    I2cRegisterPort(const I2cRegisterPort &) = delete;
    I2cRegisterPort &operator=(const I2cRegisterPort &) = delete;

    // The register starts with both lines released.
    void Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout);
    // Starts a VCD trace in the file; false when it cannot be written.
    bool OpenTrace(const std::string &path);
    // The settings of a model's bus: "i2c-trace" (a VCD file) and "i2c-ack"
    // (normal, none, late: every acknowledge shows only from the fifth read
    // of the data line on). False when refused; *handled false for others.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    static constexpr unsigned kLateAckSenses = 4;

private:
    void OnWrite(u32 value);
    u32 OnRead(u32 value);
    void Trace();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    I2cLineBus *bus_ = nullptr;
    Layout layout_ = {};
    VcdWriter trace_;
    int traced_clock_ = -1, traced_data_ = -1;
    u64 traced_until_ = 0;
};

} // namespace zkt::sim

#endif
