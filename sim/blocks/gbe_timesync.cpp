// The simulated gigabit port's system timer and time-stamp latches.
#include "sim/blocks/gbe_timesync.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Keeps the port's timer by catching up with virtual time on demand: Update turns the nanoseconds
// since its last call into counts, and code that samples or moves the running timer calls it
// first. Attach installs the register hooks through which software reads, sets and adjusts the
// timer, while Sent and Received copy its value into the stamp registers. The mutex is recursive
// because Attach holds it while Reset locks it again.
constexpr u32 kStampValid = 1u << 0;
constexpr u32 kEnable = 1u << 4;
constexpr u32 kStop = 1u << 31;
constexpr u64 kCounterTickNs = 16;
constexpr u64 kNanosecondTickNs = 8;

// The Ethertype of a frame, behind one VLAN tag if there is one; the offset of its payload.
u16 Ethertype(const Frame &frame, size_t *payload)
{
    // A frame this short gives type 0 and leaves payload as the caller set it.
    if (frame.size() < 14)
        return 0;
    size_t at = 12;
    // The size test keeps frame[17] in range. The payload then starts at byte 18, or at 14 without
    // a tag.
    if (frame[12] == 0x81 && frame[13] == 0x00 && frame.size() >= 18)
        at = 16;
    *payload = at + 2;
    return (u16)(frame[at] << 8 | frame[at + 1]);
}

} // namespace

void GbeTimesync::Attach(RegisterFile *registers, VirtualClock *clock, std::function<ClockKind()> kind,
                         const Layout &layout)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    layout_ = layout;
    registers_ = registers;
    clock_ = clock;
    kind_ = std::move(kind);
    // The hooks are built from registers_ and layout_, so both must be set before this call.
    InstallHooks();
    Reset();
}

void GbeTimesync::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    value_ = 0;
    fraction_ = 0;
    pending_ns_ = 0;
    last_ns_ = clock_ ? clock_->Peek() : 0;
    increment_ = 0;
    running_ = true;
    latched_low_ = latched_high_ = 0;
    low_latched_ = false;
}

void GbeTimesync::Update()
{
    // Without a clock the elapsed time comes out as 0 and the timer stands still.
    const u64 now = clock_ ? clock_->Peek() : last_ns_;
    const u64 elapsed = now - last_ns_;
    // Moved on even while stopped, so that stopped time is dropped instead of being counted after
    // a restart.
    last_ns_ = now;
    if (!running_)
        return;
    pending_ns_ += elapsed;
    if (Counts()) {
        const u64 period = increment_ >> 24;
        if (period == 0) {
            pending_ns_ = 0; // an increment period of 0 stops the timer
            return;
        }
        // With period 2 and value 5 a step is 32 ns: 100 pending ns add 3 × 5 = 15 and leave 4 ns
        // for the next call.
        const u64 step = period * kCounterTickNs;
        value_ += (pending_ns_ / step) * (increment_ & 0xFFFFFFu);
        pending_ns_ %= step;
        return;
    }
    const u64 ticks = pending_ns_ / kNanosecondTickNs;
    pending_ns_ %= kNanosecondTickNs;
    value_ += ticks * kNanosecondTickNs;
    // The 128-bit product is needed after a long gap between updates. With increment 0x40000000 (a
    // quarter ns a tick), 6 ticks add 48 ns plus 1 whole ns, and fraction_ keeps 0x80000000, half
    // a ns.
    const unsigned __int128 fine = (unsigned __int128)ticks * (increment_ & 0x7FFFFFFFu) + fraction_;
    const u64 whole = (u64)(fine >> 32);
    fraction_ = (u64)(fine & 0xFFFFFFFFu);
    value_ = (increment_ & 0x80000000u) ? value_ - whole : value_ + whole;
}

void GbeTimesync::Adjust(bool negative, u64 magnitude)
{
    Update();
    // Unsigned arithmetic wraps modulo 2^64 in both directions.
    value_ = negative ? value_ - magnitude : value_ + magnitude;
}

u64 GbeTimesync::Now()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Update();
    return value_;
}

void GbeTimesync::InstallHooks()
{
    RegisterFile &r = *registers_;
    const Layout &l = layout_;
    r.OnRead(l.system_low, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // After a residue read, the low half must come from that same instant, so the timer is not
        // sampled again. The flag serves one read only.
        if (!low_latched_) {
            Update();
            latched_low_ = (u32)value_;
            latched_high_ = (u32)(value_ >> 32);
        }
        low_latched_ = false;
        return latched_low_;
    });
    r.OnRead(l.system_high, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return latched_high_;
    });
    if (l.residue) {
        r.OnRead(l.residue, [this](u64, u32) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            Update();
            latched_low_ = (u32)value_;
            latched_high_ = (u32)(value_ >> 32);
            low_latched_ = true;
            return (u32)(fraction_ & 0xFFFFFFFFu);
        });
    }
    r.OnWrite(l.system_low, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Brings last_ns_ up to now, so earlier time is not added on top of the value written.
        Update();
        value_ = (value_ & ~0xFFFFFFFFull) | after;
        fraction_ = 0;
        pending_ns_ = 0;
    });
    r.OnWrite(l.system_high, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Update();
        value_ = (value_ & 0xFFFFFFFFull) | (u64)after << 32;
    });
    r.OnWrite(l.increment, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Update(); // the time so far at the old increment
        increment_ = after;
    });
    r.OnWrite(l.aux_control, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Runs under the old running_ state: a stop still counts the time up to it, and a restart
        // skips the time spent stopped.
        Update();
        running_ = !(after & kStop);
    });
    r.OnWrite(l.adjust_low, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // For example, 0x80000064 takes 100 off the timer at once.
        if (DirectAdjust())
            Adjust((after & 0x80000000u) != 0, after & 0x3FFFFFFFu);
    });
    r.OnWrite(l.adjust_high, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The low half is read back from its register, so software writes it first: 500 there and
        // then 0x80000000 here subtracts 500.
        if (!DirectAdjust())
            Adjust((after & 0x80000000u) != 0,
                   (u64)(after & 0x7FFFFFFFu) << 32 | registers_->Peek(layout_.adjust_low));
    });
    // Reading the high half of a time stamp frees the latch for the next one.
    for (const auto &[high, control] : {std::pair{l.tx_high, l.tx_control}, std::pair{l.rx_high, l.rx_control}}) {
        // A plain copy, because lambdas cannot portably capture a structured binding before C++20.
        const u32 control_register = control;
        r.OnRead(high, [this, control_register](u64, u32 value) {
            registers_->Poke(control_register, registers_->Peek(control_register) & ~kStampValid);
            return value;
        });
    }
}

void GbeTimesync::Sent(const Frame &, bool stamp)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 control = registers_->Peek(layout_.tx_control);
    // A stamp not yet read is kept, and later frames go unstamped until the valid bit is cleared.
    if (!stamp || !(control & kEnable) || (control & kStampValid))
        return;
    Update();
    registers_->Poke(layout_.tx_low, (u32)value_);
    registers_->Poke(layout_.tx_high, (u32)(value_ >> 32));
    registers_->Poke(layout_.tx_control, control | kStampValid);
}

void GbeTimesync::Received(const Frame &frame, bool marked)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 control = registers_->Peek(layout_.rx_control);
    if (!(control & kEnable) || (control & kStampValid))
        return;
    size_t payload = 0;
    // The payload offset also locates the sequence ID below, which goes into the register's upper
    // half: bytes 0x12 0x34 become 0x12340000.
    const u16 type = Ethertype(frame, &payload);
    const u16 configured = layout_.rx_message_type ? (u16)registers_->Peek(layout_.rx_message_type) : 0;
    // A marked frame skips the type match. Type 0 is refused so that a short frame cannot match an
    // unset message type.
    if (!marked && (type == 0 || type != configured))
        return;
    Update();
    registers_->Poke(layout_.rx_low, (u32)value_);
    registers_->Poke(layout_.rx_high, (u32)(value_ >> 32));
    registers_->Poke(layout_.rx_control, control | kStampValid);
    // The sequence ID of a precision-time message: bytes 30 and 31 of its header.
    if (type == kPtpEthertype && frame.size() >= payload + 32)
        registers_->Poke(layout_.rx_sequence, (u32)(frame[payload + 30] << 8 | frame[payload + 31]) << 16);
}

} // namespace zkt::sim
