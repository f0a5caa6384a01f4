// The frame faults of a port's way back (frame_faults.h).
#include "sim/blocks/frame_faults.h"

#include <algorithm>
#include <iterator>

#include "sim/core/model_settings.h"

namespace zkt::sim {

bool FrameFaults::Handles(const std::string &key)
{
    return std::any_of(std::begin(kSettings), std::end(kSettings), [&](const char *name) { return key == name; });
}

bool FrameFaults::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number) || number == 0)
        return RefuseSetting(error, key + " is the number of a frame sent, from 1");
    std::set<u64> &numbers = key == kSettings[0] ? lose_ : key == kSettings[1] ? damage_ : crc_error_;
    numbers.insert(number);
    return true;
}

FrameFaults::Fate FrameFaults::Apply(u64 number, Frame &frame) const
{
    if (lose_.count(number))
        return Fate::kLost;
    if (crc_error_.count(number))
        return Fate::kCrcError;
    if (damage_.count(number) && !frame.empty())
        frame.back() ^= 0xFF;
    return Fate::kDelivered;
}

} // namespace zkt::sim
