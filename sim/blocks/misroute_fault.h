// The wrong-queue fault of a port's receive side, for the models that steer
// received frames to queues: setting misroute-frame N:QUEUE makes the N-th
// frame the port steers from the setting on (N from 1) go to receive queue
// QUEUE whatever its classification says. Each setting arms one frame; the
// model gives the number of its queues, which QUEUE must stay below.
#ifndef ZKT_SIM_BLOCKS_MISROUTE_FAULT_H
#define ZKT_SIM_BLOCKS_MISROUTE_FAULT_H

#include <map>
#include <string>

#include "zel_types.h"

namespace zkt::sim {

class MisrouteFault {
public:
    static constexpr const char *kSetting = "misroute-frame";

    // False with the reason for a value it does not take.
    bool Configure(const std::string &value, u32 queues, std::string *error);
    // Counts one frame steered: the queue it goes to (`queue` unless armed).
    u32 Steer(u32 queue);

private:
    u64 steered_ = 0;           // frames steered since the model started
    std::map<u64, u32> armed_;  // frame number (in steered_) -> queue
};

} // namespace zkt::sim

#endif
