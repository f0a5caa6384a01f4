// The fan-fail signal of the simulated fan-equipped 10-gigabit adapter.
#include "sim/dulme/dulme_fan.h"

#include "sim/core/model_settings.h"

namespace zkt::sim {

bool DulmeFan::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == kSettings[0];
    if (!*handled)
        return false;
    if (value != "on" && value != "off")
        return RefuseSetting(error, "fan-failed is on or off");
    failed_ = value == "on";
    return true;
}

u32 DulmeFan::PinsRead(u32 value) const
{
    if (value & kPinOutput)
        return value;
    // The pin is worked out at each read: a failed fan turns 0x0 into 0x2, a working one clears
    // the bit.
    return failed_ ? value | kPin : value & ~kPin;
}

} // namespace zkt::sim
