// The PCIe core of the simulated 40-gigabit function (LCB register space).
#include "sim/blocks/ondel_pcie_core.h"

#include "sim/core/machine.h"

#include "sim/blocks/clear_by_write.h"

namespace zkt::sim {

namespace {

// Error latches whose written ones clear them, and the two counts their
// clear words empty (the bits around them kept).
constexpr ClearByWrite kClearByWrite[] = {
    {OndelPcieCore::kFramingErrors, ~0u},         {OndelPcieCore::kLtssmErrors, ~0u},
    {OndelPcieCore::kElasticBuffer, ~0u},         {OndelPcieCore::kAerUncorrectable, ~0u},
    {OndelPcieCore::kAerCorrectable, ~0u},        {OndelPcieCore::kCrcErrors, 0x00007FFFu},
    {OndelPcieCore::kReceiverDetect, 0x7FFF0000u}};

constexpr u32 kUp = 3, kRecovery = 4, kConfig = 2;
constexpr u32 kRetrain = 1u << 20;
constexpr u32 kStartActive = 1u << 31, kStopActive = 1u << 31;
// The highest speed code each speed limit allows.
constexpr u32 kHighestSpeed[4] = {3, 1, 2, 1};

// The positions of a retrain (with a speed change, through REC_SPEED) and
// of a width change (through configuration), before UP_L0 again.
std::vector<OndelPcieCore::Position> RetrainWalk(bool speedChange)
{
    std::vector<OndelPcieCore::Position> walk = {{kRecovery, 2, 1200}};
    // A speed change makes the walk five positions instead of three: REC_SPEED and a second stay
    // in sub-state 2 come before the last two.
    if (speedChange) {
        walk.push_back({kRecovery, 4, 2000});
        walk.push_back({kRecovery, 2, 800});
    }
    walk.push_back({kRecovery, 1, 1500});
    walk.push_back({kRecovery, 3, 998});
    return walk;
}

std::vector<OndelPcieCore::Position> WidthWalk()
{
    std::vector<OndelPcieCore::Position> walk = {{kRecovery, 2, 1200}, {kRecovery, 1, 1500}};
    for (u32 sub = 0; sub <= 5; sub++)
        walk.push_back({kConfig, sub, 1000});
    return walk;
}

} // namespace

OndelPcieCore::OndelPcieCore() : slots_(kSlots, kEmptySlot)
{
    // These two must agree with the starting speed_ (3) and width_ (4), which ReadRegister does
    // not consult for either address.
    Define(0, kLinkSpeed, 3u << 16);
    Define(0, kLinkWidth, 4u << 1);
    Define(0, kAspmSupport, 3u << 10);
    Define(0, kAspmControl, 0);
    // The equalisation the link trained with on each of the eight lanes:
    // preset 7 on this side, the negotiated and the partner's coefficients
    // (CM1 17:12, C0 11:6, C1 5:0); signal detect on every lane.
    for (u32 lane = 0; lane < 8; lane++) {
        Define(0, kPresets + 2 * lane, 7u << 8);
        Define(0, kNegotiatedTxffe + 4 * lane, 6u << 12 | 36u << 6 | 12u);
        Define(0, kPartnerTxffe + 4 * lane, 4u << 12 | 40u << 6 | 8u);
    }
    Define(0, kSignalDetect, 0xFF);
}

void OndelPcieCore::SetLinkSink(std::function<void(u32, u32, bool)> sink)
{
    sink_ = std::move(sink);
    // Reports at once, so a new sink starts from the present link state rather than waiting for
    // the next retrain.
    Report(false);
}

void OndelPcieCore::ReportTo(SimFunction *function)
{
    if (!function)
        return;
    // The device's Link Capabilities fields in 0x304C: speeds, widths and exit
    // latencies from the function's capability; the ASPM support stays the core's.
    if (const u8 cap = function->config().FindCapability(kCapPciExpress)) {
        constexpr u32 kMirrored = 0x3F3FFu; // bits 17:12 and 9:0
        const u32 caps = function->config().Get(cap + 0x0C, 4);
        Poke(0, kAspmSupport, (Peek(0, kAspmSupport) & ~kMirrored) | (caps & kMirrored));
    }
    // The sink keeps the bare function pointer, so the function has to stay alive as long as this
    // sink is set.
    SetLinkSink([function](u32 speed, u32 width, bool training) {
        const u8 cap = function->config().FindCapability(kCapPciExpress);
        if (!cap)
            return;
        // Clears speed (3:0), width (9:4) and training (bit 11) and keeps the other bits; speed 3
        // at width 4 then gives 0x43.
        const u32 kept = function->config().Get(cap + 0x12, 2) & ~0x0BFFu;
        function->config().Set(cap + 0x12, 2, kept | speed | width << 4 | (training ? 0x0800u : 0));
    });
}

void OndelPcieCore::Report(bool training)
{
    if (sink_)
        sink_(speed_, width_, training);
}

u32 OndelPcieCore::ReadRegister(u32 address)
{
    u32 value = 0;
    switch (address) {
    case kLinkState:
        // Built from live state, not from storage: UP_L0 with link number 24 reads 0x30000301.
        return main_ << 28 | sub_ << 24 | linkNumber_ << 5 | 1;
    case kRecordIndex:
        return (started_ ? kStartActive : 0) | index_;
    case kRecord:
        return slots_[index_];
    case kStopTrigger:
        Read(0, address, 31, 0, value);
        return (value & ~kStopActive) | (stopped_ ? kStopActive : 0);
    default:
        Read(0, address, 31, 0, value);
        return value;
    }
}

void OndelPcieCore::WriteRegister(u32 address, u32 value)
{
    u32 before = 0;
    Read(0, address, 31, 0, before);
    switch (address) {
    case kRecordIndex:
        // The mask works because kSlots is a power of two, and it keeps the index in range:
        // writing 33 selects slot 1.
        index_ = value & (kSlots - 1);
        return;
    case kLinkSpeed: {
        WriteField(0, address, 31, 0, value);
        // The retrain bit reads back clear, while the requested target stays in the register even
        // when it is limited below.
        Poke(0, address, value & ~kRetrain);
        if (!(value & kRetrain))
            return;
        u32 target = (value >> 16) & 0xF;
        // Limit 2 with target 3 trains to 2, and target 0 is raised to 1. The comparison with
        // speed_ has to come before speed_ changes, because it picks the walk.
        const u32 highest = kHighestSpeed[(value >> 28) & 0x3];
        target = target < 1 ? 1 : target > highest ? highest : target;
        const bool change = target != speed_;
        Walk(RetrainWalk(change));
        speed_ = target;
        Report(false);
        return;
    }
    case kLinkWidth: {
        const u32 width = (value >> 1) & 0x3F;
        WriteField(0, address, 31, 0, value);
        Poke(0, address, value & ~1u);
        // Needs override and apply together and a width of 1, 4 or 8; 0x89 asks for 4 lanes. Any
        // other value is stored without touching the link.
        if ((value & 0x81) == 0x81 && (width == 1 || width == 4 || width == 8)) {
            Walk(WidthWalk());
            width_ = width;
            Report(false);
        }
        return;
    }
    case kLoggerControl:
        WriteField(0, address, 31, 0, value);
        // Only a 0 to 1 change restarts the logger; writing the register again with the bit still
        // set keeps the records and the trigger state.
        if ((value & 1) && !(before & 1)) {
            slots_.assign(kSlots, kEmptySlot);
            started_ = stopped_ = false;
        }
        return;
    default:
        WriteField(0, address, 31, 0, value);
        ApplyClearByWrite(kClearByWrite, *this, address, before, value);
        return;
    }
}

bool OndelPcieCore::Matches(const Trigger &t) const
{
    u32 value = 0;
    const_cast<OndelPcieCore *>(this)->Read(0, t.reg, 31, 0, value);
    if (!(value >> t.enable & 1))
        return false;
    // Any mask bit set takes the field out of the comparison. The arc is compared with 0, so an
    // unmasked arc field matches only when its code is 0.
    const auto field = [value](u32 codeLow, u32 maskLow, u32 actual) {
        return ((value >> maskLow) & 0xF) != 0 || ((value >> codeLow) & 0xF) == actual;
    };
    return field(t.mainCode, t.mainMask, main_) && field(t.subCode, t.subMask, sub_) && field(t.arcCode, t.arcMask, 0);
}

void OndelPcieCore::Leave(u64 ns)
{
    u32 control = 0;
    Read(0, kLoggerControl, 31, 0, control);
    if (!(control & 1) || !started_ || stopped_)
        return;
    // 1200 ns is stored as 600. From 262144 ns on, the count no longer fits 17 bits at 2 ns, so it
    // switches to 512 ns units, marked by bit 31, and very long stays saturate.
    const bool coarse = ns / 2 > 0x1FFFF;
    u64 count = coarse ? ns / 512 : ns / 2;
    if (count > 0x1FFFF)
        count = 0x1FFFF;
    // Records fill the first empty slot and are dropped once none is left, so the oldest survive.
    // Bits 13:8 stay 0, so a record cannot look like kEmptySlot.
    for (u32 &slot : slots_) {
        if (slot == kEmptySlot) {
            slot = (coarse ? 1u << 31 : 0) | static_cast<u32>(count) << 14 | main_ << 4 | sub_;
            return;
        }
    }
}

void OndelPcieCore::Enter(u32 main, u32 sub)
{
    main_ = main;
    sub_ = sub;
    u32 control = 0;
    Read(0, kLoggerControl, 31, 0, control);
    if (!(control & 1))
        return;
    static constexpr Trigger kStart = {kLoggerControl, 3, 4, 18, 8, 22, 14, 28};
    static constexpr Trigger kStop = {kStopTrigger, 0, 1, 15, 5, 19, 11, 25};
    // Walk calls Leave after Enter, so the start position is recorded and the stop position is
    // not. One entry cannot do both, and a stop holds until the enable bit is turned on again.
    if (!started_ && Matches(kStart))
        started_ = true;
    else if (started_ && !stopped_ && Matches(kStop))
        stopped_ = true;
}

void OndelPcieCore::Walk(const std::vector<Position> &positions)
{
    // The time spent in UP_L0 since the last walk, then each position's own.
    const u64 now = Now();
    Leave(now > since_ ? now - since_ : 0);
    for (const Position &position : positions) {
        Enter(position.main, position.sub);
        Leave(position.ns);
    }
    Enter(kUp, 0);
    // The positions' times go into the records only; nothing here advances the clock, so the walk
    // is over when the register write returns.
    since_ = Now();
}

} // namespace zkt::sim
