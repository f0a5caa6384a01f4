// The LAN queues of the simulated 40-gigabit function as their enable
// registers show them: a request bit written by the driver, a status bit that
// follows it after a short virtual delay (unless a test holds a queue in its
// state), the transmit pre-disable register, and the port's maximum frame.
#ifndef ZKT_SIM_BRENMOOR_QUEUES_H
#define ZKT_SIM_BRENMOOR_QUEUES_H

#include <functional>
#include <set>
#include <utility>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;
class VirtualClock;

class BrenmoorQueues {
public:
    static constexpr u32 kTxEnable = 0x100000, kRxEnable = 0x120000, kTxTail = 0x108000, kRxTail = 0x128000,
                         kPreDisable = 0xE6500, kMaxFrame = 0x1E2140;
    static constexpr u32 kRequest = 0x1, kStatus = 0x4;
    // How long the status takes to follow a request.
    static constexpr u64 kSettleNs = 1000000;

    void Install(RegisterFile *registers, VirtualClock *clock, u32 queues, u16 max_frame);
    bool Enabled(bool transmit, u32 queue) const;
    // The queue keeps its status bit whatever is asked.
    void Hold(bool transmit, u32 queue, bool hold);
    u32 enabled_count() const;
    u32 queues() const { return queues_; }
    // Told of every write to an enable register with its request bit.
    void OnRequest(std::function<void(bool transmit, u32 queue, bool on)> hook) { on_request_ = std::move(hook); }

private:
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    u32 queues_ = 0;
    std::set<std::pair<bool, u32>> held_;
    std::function<void(bool, u32, bool)> on_request_;
};

} // namespace zkt::sim

#endif
