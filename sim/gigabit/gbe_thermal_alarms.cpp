// The JQ80 and JQ84 thermal alarms: thresholds with hysteresis, the alarm
// status and the temperature override.
#include "sim/gigabit/gbe_thermal_alarms.h"

#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr u32 kAlarmBits[3] = {1u << 30, 1u << 1, 1u << 0};
constexpr u32 kSign = 0x100;

int Decode(u32 value)
{
    // Sign and magnitude, not two's complement: 0x105 is -5 and 0x005 is 5.
    return (value & kSign) ? -(int)(value & 0xFF) : (int)(value & 0xFF);
}

} // namespace

bool GbeThermalAlarms::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key == "thermal-alarm-early";
    // Not an error: a foreign key returns true with *mine false, so the caller can offer it
    // elsewhere.
    if (!*mine)
        return true;
    if (value != "on" && value != "off")
        return RefuseSetting(error, "thermal-alarm-early must be on or off");
    early_ = value == "on";
    return true;
}

void GbeThermalAlarms::Attach(RegisterFile &registers)
{
    registers_ = &registers;
    registers.OnRead(kSensor, [this](u64, u32 stored) {
        const u32 override_value = registers_->Peek(kOverride);
        return (override_value & kOverrideOn) ? override_value & 0x1FF : stored;
    });
    // Only a write to the override evaluates the alarms; a new threshold takes effect at the next
    // one.
    registers.OnWrite(kOverride, [this](u64, u32, u32) { Evaluate(); });
}

int GbeThermalAlarms::Temperature() const
{
    const u32 override_value = registers_->Peek(kOverride);
    return Decode((override_value & kOverrideOn) ? override_value : registers_->Peek(kSensor));
}

void GbeThermalAlarms::Evaluate()
{
    const int temperature = Temperature();
    // Starts from the stored alarms so that those within the hysteresis band keep their state.
    u32 alarms = registers_->Peek(kAlarms);
    for (u32 i = 0; i < 3; i++) {
        const u32 threshold_register = registers_->Peek(kThreshold0 + 4 * i);
        const int threshold = (int)(threshold_register & 0xFF);
        const int hysteresis = (int)((threshold_register >> 16) & 0xFF);
        // A zero threshold is skipped, and its alarm bit stays as it was.
        if (threshold == 0)
            continue;
        // With threshold 100 and hysteresis 5 the alarm rises at 101 (at 100 when early), clears
        // at 94, and from 95 up to the rising point stays as it is.
        if (temperature > threshold - (early_ ? 1 : 0))
            alarms |= kAlarmBits[i];
        else if (temperature < threshold - hysteresis)
            alarms &= ~kAlarmBits[i];
    }
    registers_->Poke(kAlarms, alarms);
}

} // namespace zkt::sim
