// The simulated 40-gigabit queue enable registers.
#include "sim/brenmoor/brenmoor_queues.h"

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// Gives each queue's enable registers a write hook that makes the status bit follow the request
// bit, after kSettleNs on the clock or at once when there is none. The register itself is the
// record of a queue's state: settling and Enabled both read it back. A held queue still reports
// requests to the hook but schedules no settling.
void BrenmoorQueues::Install(RegisterFile *registers, VirtualClock *clock, u32 queues, u16 max_frame)
{
    registers_ = registers;
    clock_ = clock;
    queues_ = queues;
    registers->Poke(kMaxFrame, (u32)max_frame << 16);
    for (bool transmit : {true, false}) {
        for (u32 q = 0; q < queues; q++) {
            const u32 reg = (transmit ? kTxEnable : kRxEnable) + 4 * q;
            registers->Poke(reg, 0);
            registers->OnWrite(reg, [this, transmit, q, reg](u64, u32, u32 after) {
                if (on_request_)
                    on_request_(transmit, q, after & kRequest);
                if (held_.count({transmit, q}))
                    return;
                // Reads the register when it runs, so after off and on within the delay both
                // callbacks see the last request: 0x1 becomes 0x5.
                auto settle = [this, reg] {
                    const u32 value = registers_->Peek(reg);
                    registers_->Poke(reg, (value & kRequest) ? (value | kStatus) : (value & ~kStatus));
                };
                if (clock_)
                    clock_->ScheduleAfter(kSettleNs, settle);
                else
                    settle();
            });
        }
    }
}

bool BrenmoorQueues::Enabled(bool transmit, u32 queue) const
{
    return registers_ && (registers_->Peek((transmit ? kTxEnable : kRxEnable) + 4 * queue) & kStatus);
}

void BrenmoorQueues::Hold(bool transmit, u32 queue, bool hold)
{
    // Releasing a queue settles nothing by itself; the status moves at the next write.
    if (hold)
        held_.insert({transmit, queue});
    else
        held_.erase({transmit, queue});
}

u32 BrenmoorQueues::enabled_count() const
{
    u32 count = 0;
    for (bool transmit : {true, false})
        for (u32 q = 0; q < queues_; q++)
            count += Enabled(transmit, q);
    return count;
}

} // namespace zkt::sim
