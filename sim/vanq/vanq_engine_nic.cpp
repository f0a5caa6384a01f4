// The NIC engine of an iWARP cluster function: the WQE doorbell, send WQEs
// turned into frames with send CQEs, frames written into posted receive
// buffers with receive CQEs carrying the length.
#include <string.h>

#include "sim/vanq/vanq_engine.h"

namespace zkt::sim {

namespace vanq_engine_nic {

constexpr u32 kValid = 0x80000000u, kSend = 0x01000000u, kSignalled = 0x80000000u;
constexpr u32 kSendDoorbell = 0x00800000u;
constexpr u32 kLargestFrame = 16384; // what one send WQE may carry
constexpr u8 kBadBuffer = 0x01;     // error bits of a send whose buffer cannot be read
} // namespace vanq_engine_nic

using namespace vanq_engine;
using namespace vanq_engine_nic;

bool VanqEngine::TxEnabled() const
{
    return model_.Indexed(kTxEnable + model_.bank()) & 1;
}

bool VanqEngine::RxEnabled() const
{
    return model_.Indexed(kRxEnable + model_.bank()) & 1;
}

// count << 24 | send bit | queue ID: a control queue ID (below the NIC ID)
// runs control WQEs; the queue pair's ID posts sends or receives.
void VanqEngine::Doorbell(u32 value)
{
    const u32 queue = value & 0x3FFFF;
    const u32 count = value >> 24;
    if (queue < nic_id()) {
        Log("doorbell " + Hex(value));
        RunControl(count);
        return;
    }
    if (!qp_.present || queue != qp_.id) {
        Log("doorbell for queue " + std::to_string(queue) + " without a queue pair");
        return;
    }
    if (value & kSendDoorbell) {
        qp_.sends_pending += count;
        RunSends();
    } else {
        qp_.receives_posted += count;
        if (qp_.receives_posted > kWorkQueueWqes)
            qp_.receives_posted = kWorkQueueWqes;
    }
}

// The posted sends, in ring order, while the transmit unit is on; a send
// made while it is off waits for it.
void VanqEngine::RunSends()
{
    if (running_sends_)
        return; // a frame looped back while sending: the outer loop goes on
    running_sends_ = true;
    while (qp_.present && qp_.sends_pending && TxEnabled()) {
        u8 wqe[kWqeBytes] = {};
        const u32 slot = qp_.send_index;
        qp_.send_index = (qp_.send_index + 1) % kWorkQueueWqes;
        qp_.sends_pending--;
        ReadDma(qp_.send_ring + (u64)slot * kWqeBytes, wqe, sizeof(wqe));
        const bool signalled = Get32(wqe, 0) & kSignalled;
        const u32 length = Get32(wqe, 4);
        Frame frame(length <= kLargestFrame ? length : 0);
        u8 error_bits = 0;
        if (frame.empty() || !ReadDma(Get64(wqe, 24), frame.data(), frame.size()))
            error_bits = kBadBuffer;
        sends_seen_++;
        bool lost = false;
        for (auto it = send_faults_.begin(); it != send_faults_.end();) {
            if (it->nth != sends_seen_) {
                ++it;
                continue;
            }
            error_bits |= it->error_bits;
            lost = lost || it->lost;
            it = send_faults_.erase(it);
        }
        if (!(error_bits & kBadBuffer))
            model_.SendFrame(frame);
        if (!qp_.present)
            break; // the frame's way back tore the queue pair down
        if (signalled && !lost)
            WriteNicCqe(kValid | kSend | (u32)error_bits << 16);
    }
    running_sends_ = false;
}

void VanqEngine::FrameArrived(const Frame &frame)
{
    if (!qp_.present || !RxEnabled() || qp_.receives_posted == 0) {
        missed_++;
        return;
    }
    u8 wqe[kWqeBytes] = {};
    const u32 slot = qp_.receive_index;
    if (!ReadDma(qp_.receive_ring + (u64)slot * kWqeBytes, wqe, sizeof(wqe))) {
        missed_++;
        return;
    }
    const u32 room = Get32(wqe, 0);
    const u32 length = (u32)(frame.size() < room ? frame.size() : room);
    if (!WriteDma(Get64(wqe, 8), frame.data(), length)) {
        missed_++;
        return;
    }
    qp_.receive_index = (qp_.receive_index + 1) % kWorkQueueWqes;
    qp_.receives_posted--;
    WriteNicCqe(kValid | (length & 0xFFFF));
}

// A CQE in the queue pair's CQ, when the host has given an entry back.
bool VanqEngine::WriteNicCqe(u32 state)
{
    auto it = cqs_.find(qp_.id);
    if (it == cqs_.end() || it->second.credits == 0) {
        dropped_cqes_++;
        return false;
    }
    Cq &cq = it->second;
    u8 cqe[kNicCqeBytes] = {};
    memcpy(cqe + 12, &state, 4);
    WriteDma(cq.ring + (u64)cq.write_index * kNicCqeBytes, cqe, sizeof(cqe));
    cq.write_index = (cq.write_index + 1) % cq.entries;
    cq.credits--;
    RaiseEvent(cq);
    return true;
}

} // namespace zkt::sim
