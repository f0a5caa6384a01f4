// The time-aware transmit shaper of the simulated JQ40 and JQ63 ports.
#include "sim/gigabit/gbe_shaper.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"
#include "sim/gigabit/gbe_dma_rings.h"

namespace zkt::sim {

namespace {

// Transmission is taken over from the DMA engine and paced on the virtual clock. The engine asks
// Gate about a queue; with shaping on, Gate books an event through Schedule, the event runs Drain,
// and Drain sends what is due, charges its wire time and books the next event. Under stream
// reservation each queue has its own next free time, otherwise all share one for the link. At most
// one booked event is live, and a generation number disarms the rest.
constexpr u32 kCtrl = 0x0000;
constexpr u32 kTctl = 0x0400;
constexpr u32 kRctl = 0x0100;
constexpr u32 kQavMode = 0x1;
constexpr u32 kStreamReservation = 0x100;
constexpr u32 kCreditSr = 0x80000000u;
constexpr u64 kFrameBits = 8192; // the shaping tests' 1024-byte frames
constexpr u32 kFullSlope = 61034;
constexpr u64 kNsPerSecond = 1000000000ull;

} // namespace

void GbeShaper::Attach(RegisterFile *registers, VirtualClock *clock, GbeDmaEngine *dma,
                       std::function<bool()> applies, std::function<bool()> jq63, std::function<u64()> timer,
                       std::function<u32()> phy_speed)
{
    phy_speed_ = std::move(phy_speed);
    registers_ = registers;
    clock_ = clock;
    dma_ = dma;
    applies_ = std::move(applies);
    jq63_ = std::move(jq63);
    timer_ = std::move(timer);
    dma_->SetTransmitGate([this](u32 queue) { return Gate(queue); });
    dma_->SetSentObserver([this](u32 queue) { Count(queue); });
    // The packet counters sit inside the packet buffer's window.
    dma_->SetWindowOwner([this](u32 offset) {
        // Claims just 0x10014, 0x10114, 0x10214 and 0x10314. The lower bound is tested first
        // because the unsigned subtraction would wrap for smaller offsets.
        return applies_ && applies_() && offset >= kPacketCounter && (offset - kPacketCounter) % 0x100 == 0 &&
               (offset - kPacketCounter) / 0x100 < kQueues;
    });
}

// False means either another unit's key or a bad value; only the bad value fills in the error
// text.
bool GbeShaper::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (key != "shaper-ignores")
        return false;
    if (value != "none" && value != "slope" && value != "priority" && value != "launch-time") {
        if (error)
            *error = "shaper-ignores takes none, slope, priority or launch-time";
        return false;
    }
    ignore_slope_ = value == "slope";
    ignore_priority_ = value == "priority";
    ignore_launch_time_ = value == "launch-time";
    return true;
}

// An event already booked stays in the clock, but the new generation makes it do nothing when it
// fires. The settings and the round-robin position survive.
void GbeShaper::Reset()
{
    std::fill(std::begin(next_ns_), std::end(next_ns_), 0);
    link_free_ns_ = 0;
    generation_++;
    scheduled_ns_ = 0;
}

bool GbeShaper::Active()
{
    return registers_ && clock_ && applies_ && applies_() && (registers_->Peek(kShapingControl) & kQavMode);
}

// Does not ask whether shaping is on, so frames sent in the ordinary way are counted too.
void GbeShaper::Count(u32 queue)
{
    if (!registers_ || !applies_ || !applies_() || queue >= kQueues)
        return;
    const u32 counter = kPacketCounter + 0x100 * queue;
    registers_->Poke(counter, registers_->Peek(counter) + 1);
}

bool GbeShaper::Gate(u32 queue)
{
    if (!Active() || queue >= kQueues)
        return false;
    // Drain books the next event itself when it finishes, so a request arriving while it sends
    // need not.
    if (!draining_)
        Schedule();
    return true;
}

u64 GbeShaper::LineRate()
{
    // In MAC loopback the MAC's forced speed, else the PHY's.
    if (((registers_->Peek(kRctl) >> 6) & 3) != 1 && phy_speed_ && phy_speed_() != 0)
        return (u64)phy_speed_() * 1000000ull;
    switch ((registers_->Peek(kCtrl) >> 8) & 3) {
    case 0:
        return 10000000ull;
    case 1:
        return 100000000ull;
    default:
        return 1000000000ull;
    }
}

u64 GbeShaper::FrameTimeNs(u32 queue)
{
    u64 rate = LineRate();
    const bool sr = (registers_->Peek(kShapingControl) & kStreamReservation) != 0;
    if (sr && queue < 2 && !ignore_slope_) {
        const u32 credit = registers_->Peek(0x3004 + 0x40 * queue);
        if (credit & kCreditSr) {
            const u64 slope = credit & 0xFFFF;
            // Multiplying before dividing keeps the integer result exact enough. At 1 Gb/s a slope
            // of 30517 gives 500 Mb/s on the JQ40, so a frame takes 16384 ns instead of 8192; the
            // JQ63 factor of 5/2 makes it 1.25 Gb/s and 6553 ns.
            rate = rate * slope * (jq63_() ? 5 : 2) / (kFullSlope * 2);
            if (rate == 0)
                return ~0ull; // no credit ever comes
        }
    }
    // Every frame is charged as 1024 bytes, whatever its real length.
    return kFrameBits * kNsPerSecond / rate;
}

u64 GbeShaper::LaunchAt(u32 queue, u64 now)
{
    u32 launch = 0;
    if (ignore_launch_time_ || !dma_->PeekLaunchTime(queue, &launch))
        return now;
    // The launch time is a position within the timer's second.
    const u64 timer = timer_ ? timer_() : now;
    const u64 within = jq63_() ? (launch & 0x3FFFFFFFu) % kNsPerSecond : (u64)(launch & 0x01FFFFFFu) * 32 % kNsPerSecond;
    const u64 position = timer % kNsPerSecond;
    // A launch time below the current position belongs to the next second: at position 999999000,
    // a launch time of 1000 means a wait of 2000 ns. Waits above half a second count as late, so a
    // frame cannot be held longer than that.
    u64 wait = within >= position ? within - position : within + kNsPerSecond - position;
    // A launch time just passed is late, not a second away.
    if (wait > kNsPerSecond / 2)
        wait = 0;
    return now + wait;
}

void GbeShaper::Drain()
{
    if (!Active() || !(registers_->Peek(kTctl) & 0x2u))
        return;
    draining_ = true;
    const u64 now = clock_->Peek();
    const bool sr = (registers_->Peek(kShapingControl) & kStreamReservation) != 0;
    // The bound limits one event to 100000 frames; Schedule picks up any that remain.
    for (u32 guard = 0; guard < 100000; guard++) {
        // The next frame to leave: per queue under SR, by priority under SP.
        int chosen = -1;
        u64 at = ~0ull;
        for (u32 k = 0; k < kQueues; k++) {
            const u32 q = (sr || !ignore_priority_) ? k : (round_robin_ + k) % kQueues;
            if (!dma_->HasPending(q))
                continue;
            const u64 ready = std::max(LaunchAt(q, now), sr ? next_ns_[q] : link_free_ns_);
            // Without stream reservation the first pending queue is taken even if its launch time
            // is still ahead, so a lower-priority queue cannot overtake it.
            if (!sr) {
                chosen = (int)q;
                at = ready;
                break;
            }
            // Strictly less, so the lower queue number wins a tie.
            if (ready < at) {
                chosen = (int)q;
                at = ready;
            }
        }
        if (chosen < 0 || at > now)
            break;
        const u32 q = (u32)chosen;
        // Launch descriptors go with their frame.
        dma_->TransmitFrames(q, 1);
        const u64 frame = FrameTimeNs(q);
        // Charging starts from the later of the old free time and this departure, so an idle queue
        // saves up no credit: a frame leaving at 1000 ns at 1 Gb/s frees its queue at 9192 ns.
        if (sr)
            next_ns_[q] = std::max(next_ns_[q], at) + frame;
        else
            link_free_ns_ = std::max(link_free_ns_, at) + frame;
        round_robin_ = q + 1;
    }
    draining_ = false;
    Schedule();
}

void GbeShaper::Schedule()
{
    if (!Active())
        return;
    const u64 now = clock_->Peek();
    const bool sr = (registers_->Peek(kShapingControl) & kStreamReservation) != 0;
    u64 at = ~0ull;
    for (u32 q = 0; q < kQueues; q++) {
        if (dma_->HasPending(q))
            at = std::min(at, std::max(LaunchAt(q, now), sr ? next_ns_[q] : link_free_ns_));
    }
    // With nothing pending no event is booked, and the next Gate call starts the cycle again.
    if (at == ~0ull)
        return;
    // At least 1 ns ahead, so events cannot repeat at the same instant without time moving on.
    at = std::max(at, now + 1);
    // One pending event at a time: a later request for an earlier time wins.
    if (scheduled_ns_ > now && scheduled_ns_ <= at)
        return;
    scheduled_ns_ = at;
    // Raising the generation cancels the event being replaced: if one is booked for 9192 ns and a
    // request for 5000 ns arrives, the older one still fires but returns at once.
    const u64 generation = ++generation_;
    clock_->ScheduleAt(at, [this, generation] {
        if (generation != generation_)
            return;
        scheduled_ns_ = 0;
        Drain();
    });
}

} // namespace zkt::sim
