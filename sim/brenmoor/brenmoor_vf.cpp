// The per-VF admin queues of the simulated 40-gigabit function.
#include "sim/brenmoor/brenmoor_vf.h"

namespace zkt::sim {

// Gives each VF its own descriptor-queue engine and wraps the shared handler so that it learns the
// VF's index. The wrapper holds its own copy of the handler, so the caller's need not outlive this
// call.
void BrenmoorVfQueues::Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock,
                               const Handler &handler)
{
    engines_.clear();
    for (u32 i = 0; i < kVfs; i++) {
        engines_.push_back(std::make_unique<DescriptorQueueEngine>());
        engines_.back()->Install(registers, memory, clock, Send(i), Receive(i),
                                 [handler, i](QueueDescriptor &desc, std::vector<u8> &buffer) {
                                     return handler(i, desc, buffer);
                                 });
    }
}

bool BrenmoorVfQueues::Post(u32 vf, const QueueDescriptor &desc, const std::vector<u8> &payload)
{
    // The bound also refuses every VF before Install, while engines_ is empty.
    return vf < engines_.size() && engines_[vf]->PostEvent(desc, payload);
}

} // namespace zkt::sim
