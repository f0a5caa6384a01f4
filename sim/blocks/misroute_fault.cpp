// The wrong-queue fault of a port's receive side.
#include "sim/blocks/misroute_fault.h"

#include "sim/core/model_settings.h"

namespace zkt::sim {

// Arms single receive steerings by their running number, which Steer counts and looks up, so each
// armed entry diverts one call and is then erased.
bool MisrouteFault::Configure(const std::string &value, u32 queues, std::string *error)
{
    const size_t colon = value.find(':');
    unsigned long number = 0, queue = 0;
    if (colon == std::string::npos || !queues || !ParseSettingNumber(value.substr(0, colon), 0xFFFFFFFFul, &number) ||
        number == 0 || !ParseSettingNumber(value.substr(colon + 1), queues - 1, &queue))
        return RefuseSetting(error, std::string(kSetting) + " takes N:QUEUE (N from 1, QUEUE below " +
                                        std::to_string(queues) + ")");
    // N counts from now: after 10 steerings, "3:2" arms number 13, and the third call from here
    // returns queue 2.
    armed_[steered_ + number] = (u32)queue;
    return true;
}

u32 MisrouteFault::Steer(u32 queue)
{
    const auto found = armed_.find(++steered_);
    if (found == armed_.end())
        return queue;
    queue = found->second;
    armed_.erase(found);
    return queue;
}

} // namespace zkt::sim
