// The EMC thermal-sensor chip on a two-wire bus: a register file of 256
// bytes behind a register pointer (the first byte of a write sets it, further
// bytes are stored, reads continue from it), with the temperature registers
// of its internal sensor and three external diodes and their limit
// registers. A chip taken off the bus answers no address.
#ifndef ZKT_SIM_THERMAL_SENSOR_H
#define ZKT_SIM_THERMAL_SENSOR_H

#include <array>

#include "sim/blocks/i2c_slave.h"

namespace zkt::sim {

class ThermalSensor : public I2cSlave {
public:
    static constexpr u8 kAddress = 0x7C; // 0xF8 in the write form
    // Temperature and limit registers by sensor index 0 (internal) to 3.
    static constexpr u8 kTemperature[4] = {0x00, 0x01, 0x23, 0x2A};
    static constexpr u8 kLimit[4] = {0x20, 0x19, 0x1A, 0x30};

    ThermalSensor();

    void SetPresent(bool present) { present_ = present; }
    void SetTemperature(unsigned sensor, u8 celsius) { registers_[kTemperature[sensor & 3]] = celsius; }
    u8 Limit(unsigned sensor) const { return registers_[kLimit[sensor & 3]]; }
    u8 Register(u8 offset) const { return registers_[offset]; }
    unsigned limit_writes() const { return limit_writes_; }

    bool Start(u8 address, bool read) override;
    bool WriteByte(u8 value) override;
    u8 ReadByte() override;
    void Stop() override;

private:
    std::array<u8, 256> registers_{};
    bool present_ = true;
    bool selected_ = false;
    bool pointer_given_ = false;
    u8 pointer_ = 0;
    unsigned limit_writes_ = 0;
};

} // namespace zkt::sim

#endif
