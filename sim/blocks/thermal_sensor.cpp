// The EMC thermal-sensor chip's register pointer and registers.
#include "sim/blocks/thermal_sensor.h"

namespace zkt::sim {

// Answers bus transfers from a byte array through a pointer that outlives each transfer. Start
// selects the chip, and bytes move only while it is selected.
ThermalSensor::ThermalSensor()
{
    for (unsigned i = 0; i < 4; i++) {
        registers_[kTemperature[i]] = (u8)(40 + 5 * i);
        registers_[kLimit[i]] = 0x55; // 85 degrees after power-on
    }
}

bool ThermalSensor::Start(u8 address, bool read)
{
    selected_ = present_ && address == kAddress;
    // A read start leaves the pointer alone, so a read continues where the preceding write set it.
    if (selected_ && !read)
        pointer_given_ = false;
    return selected_;
}

bool ThermalSensor::WriteByte(u8 value)
{
    if (!selected_)
        return false;
    if (!pointer_given_) {
        pointer_ = value;
        pointer_given_ = true;
        return true;
    }
    for (u8 limit : kLimit) {
        if (limit == pointer_)
            limit_writes_++;
    }
    // The 8-bit pointer wraps from 255 to 0, staying inside the array.
    registers_[pointer_++] = value;
    return true;
}

u8 ThermalSensor::ReadByte()
{
    return selected_ ? registers_[pointer_++] : 0xFF;
}

void ThermalSensor::Stop()
{
    selected_ = false;
}

} // namespace zkt::sim
