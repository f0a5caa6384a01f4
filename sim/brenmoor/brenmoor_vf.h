// The per-VF admin queues of the simulated 40-gigabit function: for VF i
// the send ring at 0x80800/0x81000 (base), 0x81800 (length), 0x82000/0x82800
// (head, tail) plus 4i and the receive ring at 0x80C00/0x81400, 0x81C00,
// 0x82400/0x82C00 plus 4i, each pair on the shared descriptor-queue engine.
// Commands a VF sends are answered by the firmware peer, told which VF sent
// them; the PF's messages to a VF arrive as events on its receive ring.
#ifndef ZKT_SIM_BRENMOOR_VF_H
#define ZKT_SIM_BRENMOOR_VF_H

#include <functional>
#include <memory>
#include <vector>

#include "sim/blocks/descriptor_queue.h"

namespace zkt::sim {

class BrenmoorVfQueues {
public:
    static constexpr u32 kVfs = 32;
    static RingRegisters Send(u32 i) { return {0x82800 + 4 * i, 0x82000 + 4 * i, 0x81800 + 4 * i, 0x80800 + 4 * i, 0x81000 + 4 * i}; }
    static RingRegisters Receive(u32 i) { return {0x82C00 + 4 * i, 0x82400 + 4 * i, 0x81C00 + 4 * i, 0x80C00 + 4 * i, 0x81400 + 4 * i}; }

    // The command handler of VF i's send ring.
    using Handler = std::function<DescriptorQueueEngine::Outcome(u32 vf, QueueDescriptor &, std::vector<u8> &)>;
    void Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock, const Handler &handler);
    DescriptorQueueEngine &engine(u32 vf) { return *engines_.at(vf); }
    // An event on VF i's receive ring: false without such a VF or a posted buffer.
    bool Post(u32 vf, const QueueDescriptor &desc, const std::vector<u8> &payload);

private:
    std::vector<std::unique_ptr<DescriptorQueueEngine>> engines_;
};

} // namespace zkt::sim

#endif
