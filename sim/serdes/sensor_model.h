// The sensor blocks of the simulated SBus chip. A classic thermal sensor (IP
// type 17) starts a conversion on register 0 <- 2 and shows its results in
// registers 65 + n (temperature, bit 15 done, bits 0-11 the raw reading) and
// 74 + n (voltage, bit 15 done, millivolts in bits 1-11) once `delay` result
// reads have passed. The newer sensor (IP type 27) sits behind an APB bridge:
// register 11 takes a short address (bit 16 strobes the read), registers 10
// and 6 a long one (6 <- 1 strobes), and register 21 answers busy (bits 0-2)
// for `delay` reads, then the APB word in bits 16-31. APB register 7 and
// 8 + n carry the temperature (bit 11 valid, bits 0-10 raw), 17 + n the raw
// voltage reading.
#ifndef ZKT_SIM_SERDES_SENSOR_MODEL_H
#define ZKT_SIM_SERDES_SENSOR_MODEL_H

#include <cstdint>
#include <map>

namespace zkt::sim {

struct SensorSettings {
    std::uint32_t temperature = 200; // raw reading: 25 degrees on a classic sensor
    std::uint32_t voltage = 900;     // classic: millivolts; type 27: the raw 11-bit reading
    unsigned delay = 0;              // reads before a result is done (type 27: busy polls)
};

class SensorModel {
public:
    explicit SensorModel(const SensorSettings *settings) : settings_(settings) {}
    void Clear() { sensors_.clear(); }
    static bool IsSensor(std::uint32_t ip_type) { return ip_type == 17 || ip_type == 27; }
    // After the chip stored a write of a sensor device.
    void Written(std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg, std::uint32_t value,
                 std::uint32_t long_address);
    // A read of a sensor device; may replace the stored value.
    std::uint32_t Read(std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg, std::uint32_t stored);

private:
    struct Sensor {
        unsigned countdown = 0;
        std::uint32_t apb = 0; // the word the bridge returns
    };
    std::uint32_t ApbRegister(std::uint32_t reg) const;

    const SensorSettings *settings_;
    std::map<std::uint32_t, Sensor> sensors_;
};

} // namespace zkt::sim

#endif
