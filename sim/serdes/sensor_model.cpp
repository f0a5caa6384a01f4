// The simulated sensor blocks: conversions with their done delay and the APB
// bridge of the IP-type-27 sensor.
#include "sim/serdes/sensor_model.h"

namespace zkt::sim {

std::uint32_t SensorModel::ApbRegister(std::uint32_t reg) const
{
    if (reg >= 7 && reg <= 16)
        return 0x800 | (settings_->temperature & 0x7FF);
    if (reg >= 17 && reg <= 24)
        return settings_->voltage & 0x7FF;
    return 0;
}

void SensorModel::Written(std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg, std::uint32_t value,
                          std::uint32_t long_address)
{
    Sensor &sensor = sensors_[address & 0xFFFF];
    if (ip_type == 17) {
        if (reg == 0 && (value & 2))
            sensor.countdown = settings_->delay;
        return;
    }
    if (reg == 11 && (value & 0x10000)) {
        sensor.apb = ApbRegister(value & 0xFFFF);
        sensor.countdown = settings_->delay;
    } else if (reg == 6 && value == 1) {
        sensor.apb = ApbRegister(long_address);
        sensor.countdown = settings_->delay;
    }
}

std::uint32_t SensorModel::Read(std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg, std::uint32_t stored)
{
    Sensor &sensor = sensors_[address & 0xFFFF];
    if (ip_type == 17) {
        const bool temperature = reg >= 65 && reg <= 73, voltage = reg >= 74 && reg <= 81;
        if (!temperature && !voltage)
            return stored;
        const std::uint32_t raw = temperature ? settings_->temperature & 0xFFF : (settings_->voltage << 1) & 0xFFE;
        if (sensor.countdown > 0) {
            sensor.countdown--;
            return raw;
        }
        return 0x8000 | raw;
    }
    if (reg != 21)
        return stored;
    if (sensor.countdown > 0) {
        sensor.countdown--;
        return 1;
    }
    return sensor.apb << 16;
}

} // namespace zkt::sim
