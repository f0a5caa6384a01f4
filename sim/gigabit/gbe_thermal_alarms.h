// The thermal alarms of the JQ80 and JQ84: three thresholds (0x8104, 0x8108,
// 0x810C: the temperature in the low byte, the hysteresis in bits 23:16)
// raise alarm bits 30, 1 and 0 of the alarm status (0x8110) when the
// temperature goes above them and clear them once it falls below the
// threshold minus the hysteresis. The temperature override (0x811C: bit 31
// on, the temperature in bits 8:0, sign and magnitude) replaces what the
// sensor (0x8100) reads; the alarms follow each override written.
//
// Topology setting of a "gigabit-zv15" function:
//   thermal-alarm-early  on | off: each alarm comes one degree early, at the
//                        threshold itself (default off)
#ifndef ZKT_SIM_GBE_THERMAL_ALARMS_H
#define ZKT_SIM_GBE_THERMAL_ALARMS_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;

class GbeThermalAlarms {
public:
    static constexpr u32 kSensor = 0x8100, kThreshold0 = 0x8104, kAlarms = 0x8110, kOverride = 0x811C;
    static constexpr u32 kOverrideOn = 0x80000000u;
    static constexpr const char *kSettings[] = {"thermal-alarm-early"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);

    // Installs the registers (the JQ80 and JQ84 only: the caller decides).
    void Attach(RegisterFile &registers);
    void SetEarly(bool early) { early_ = early; }

private:
    // The temperature the sensor reports, in degrees (sign applied).
    int Temperature() const;
    void Evaluate();

    RegisterFile *registers_ = nullptr;
    bool early_ = false;
};

} // namespace zkt::sim

#endif
