// The simulated 100-gigabit function's PCIe link in its LCB registers.
#include "sim/ozuk/ozuk_pcie_link.h"

#include <algorithm>

#include "sim/core/config_space.h"
#include "sim/core/machine.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Keeps one link's speed_ and width_ and mirrors them into PCI Express Link Status and the core's
// registers. Attach works the pair out; later a width request comes in through Written and ends in
// ChangeWidth, and a new speed comes in through Retrained. These paths settle the pair first, then
// Link Status, and call Publish last, because it also writes the configuration dump. Until a
// function with a PCI Express capability is attached, Written and Retrained do nothing.
constexpr u32 kLinkCapabilitiesAt = 0x0C, kLinkControlAt = 0x10, kLinkStatusAt = 0x12;
constexpr u32 kGen3Equalised = 0xFu << 17, kOneRetimer = 1u << 22, kTwoRetimers = 1u << 23;
constexpr u32 kLanes = 16;
// Coefficient bases in space 1: Gen3 negotiated, Gen3 partner, Gen4
// negotiated, Gen4 partner, with each one's trained CM1, C0 and C1.
constexpr struct {
    u32 base, cm1, c0, c1;
} kCoefficients[] = {{0x7C80, 6, 36, 12}, {0x7CC0, 4, 40, 8}, {0x6A00, 5, 38, 10}, {0x6A40, 3, 42, 6}};

// One position left: main state, sub-state, exit arc and the time spent.
struct Step {
    u32 main, sub, arc, ns;
};

u32 RecordWord(const Step &step)
{
    // 2 ns counts, or 512 ns counts when they do not fit 17 bits.
    const bool coarse = step.ns / 2 > 0x1FFFF;
    // The cap keeps a very long time out of the coarse flag at bit 31. 128000 ns is 64000 fine
    // counts; 1000000 ns would need 500000, so it becomes 1953 coarse ones.
    const u32 count = std::min<u32>(coarse ? step.ns / 512 : step.ns / 2, 0x1FFFF);
    return (coarse ? 1u << 31 : 0) | count << 14 | step.arc << 10 | step.main << 4 | step.sub;
}

void Append(std::vector<u32> &path, std::initializer_list<Step> steps)
{
    for (const Step &step : steps)
        path.push_back(RecordWord(step));
}

u32 Capability(SimFunction *function)
{
    return function ? function->config().FindCapability(kCapPciExpress) : 0;
}

} // namespace

std::vector<u32> OzukPcieLink::TrainingPath(u32 speed)
{
    std::vector<u32> path;
    // DET_QUIET, DET_ACT_128US, POL_ACTIVE, POL_CONFIG, the configuration
    // states, then L0 at 2.5 GT/s.
    Append(path, {{0, 2, 1, 12000},
                  {0, 3, 1, 128000},
                  {1, 0, 4, 24000},
                  {1, 1, 1, 2000},
                  {2, 0, 4, 1500},
                  {2, 1, 1, 800},
                  {2, 2, 1, 600},
                  {2, 3, 1, 600},
                  {2, 4, 2, 400},
                  {2, 5, 1, 300},
                  {3, 0, 12, 5000}});
    // The first L0 is at generation 1, so a higher speed comes only from this recovery: 11 records
    // plus 3 for speed 1, or plus 7 for speed 4.
    const std::vector<u32> recovery = RecoveryPath(1, speed);
    path.insert(path.end(), recovery.begin(), recovery.end());
    return path;
}

// The target generation travels in the arc field of the last speed-change record; one change
// covers any distance, so 1 to 4 does not pass through 2 and 3.
std::vector<u32> OzukPcieLink::RecoveryPath(u32 from, u32 to)
{
    std::vector<u32> path;
    if (from != to) {
        // REC_RCVRLOCK, REC_RCVRCFG_SPEED, REC_SPEED, then the change to
        // generation `to` (REC_WAIT_FOR_GEN_TRANS, arc G1-G4).
        Append(path, {{4, 2, 2, 1200}, {4, 5, 1, 900}, {4, 4, 1, 2000}, {4, 6, to, 1000}});
    }
    // REC_RCVRLOCK, REC_RCVRCFG, REC_IDLE back to L0.
    Append(path, {{4, 2, 1, 1500}, {4, 1, 2, 800}, {4, 3, 10, 600}});
    return path;
}

SimFunction *OzukPcieLink::Above() const
{
    if (!function_ || !function_->machine())
        return nullptr;
    // Bus numbers can repeat between segments, so both must match.
    for (SimFunction *port : function_->machine()->Functions()) {
        if (port != function_ && port->is_bridge() && port->secondary_bus() == function_->address().bus &&
            port->address().segment == function_->address().segment && Capability(port))
            return port;
    }
    return nullptr;
}

void OzukPcieLink::Attach(SimFunction *function, VirtualClock *clock, TeskSpace *core, OzukLtssmLogger *logger)
{
    function_ = function;
    clock_ = clock;
    core_ = core;
    logger_ = logger;
    const u32 own = Capability(function_);
    if (!own)
        return;
    const u32 capabilities = function_->config().Get(own + kLinkCapabilitiesAt, 4);
    // Bits 3:0 are the speed code and bits 9:4 the width: 0x104 here and 0x083 at the port above
    // settle on speed 3 and width 8.
    speed_ = capabilities & 0xF;
    width_ = capabilities >> 4 & 0x3F;
    if (SimFunction *port = Above()) {
        const u32 cap = Capability(port);
        const u32 above = port->config().Get(cap + kLinkCapabilitiesAt, 4);
        speed_ = std::min(speed_, above & 0xF);
        width_ = std::min(width_, above >> 4 & 0x3F);
        SetLinkStatus(port);
    }
    SetLinkStatus(function_);
    core_->Poke(0, 0x988, 12);      // replay timer
    core_->Poke(0, 0x940, 5u << 11); // ACK timer
    // Partner: Gen3 FS 60, LF 20; Gen4 FS 62, LF 21, all synced. Own: 48, 16.
    core_->Poke(0, kPartnerFsLf, 1u << 31 | 21u << 24 | 1u << 23 | 62u << 16 | 1u << 15 | 20u << 8 | 1u << 7 | 60u);
    core_->Poke(0, kFsLf, 16u << 22 | 48u << 16 | 16u << 8 | 48u);
    Publish();
}

void OzukPcieLink::SetLinkStatus(SimFunction *function)
{
    const u32 cap = Capability(function);
    if (!cap)
        return;
    const u32 status = function->config().Get(cap + kLinkStatusAt, 2) & ~0x03FFu;
    function->config().Set(cap + kLinkStatusAt, 2, status | width_ << 4 | speed_);
}

void OzukPcieLink::Publish()
{
    const u32 own = Capability(function_);
    if (!own)
        return;
    core_->Poke(0, kLinkCapabilities, function_->config().Get(own + kLinkCapabilitiesAt, 4));
    core_->Poke(0, kAspmControl, function_->config().Get(own + kLinkControlAt, 2) & 3);
    u32 status2 = core_->Peek(0, kLinkStatus2) & ~(kGen3Equalised | kOneRetimer | kTwoRetimers);
    if (speed_ >= 3)
        status2 |= kGen3Equalised;
    status2 |= retimers_ >= 2 ? kTwoRetimers : retimers_ == 1 ? kOneRetimer : 0;
    core_->Poke(0, kLinkStatus2, status2);
    core_->Poke(0, kGen4Status, speed_ >= 4 ? 0xFu : 0);
    // Width 8 gives 0xFF. The field can hold up to 63, and shifting a 32-bit value by 32 or more
    // is undefined, hence the separate case.
    core_->Poke(0, kReceivers, width_ >= 32 ? 0xFFFFu : ((1u << width_) - 1) & 0xFFFF);
    // Lanes beyond the width are zeroed so that a narrowed link shows no coefficients from before.
    // The first base's word for a trained lane is 6 << 12 | 36 << 6 | 12 = 0x690C.
    for (u32 lane = 0; lane < kLanes; lane++)
        for (const auto &c : kCoefficients)
            core_->Poke(1, c.base + 4 * lane, lane < width_ ? c.cm1 << 12 | c.c0 << 6 | c.c1 : 0);
    // The configuration dump shows both Link Status registers as they are now.
    if (function_->machine())
        function_->machine()->WriteConfigDump();
}

void OzukPcieLink::Written(u32 address, u32 value)
{
    const u32 own = Capability(function_);
    if (!own)
        return;
    if (address == kAspmControl) {
        const u32 control = function_->config().Get(own + kLinkControlAt, 2) & ~3u;
        function_->config().Set(own + kLinkControlAt, 2, control | (value & 3));
        return;
    }
    if (address != kWidthControl || !(value & 1))
        return;
    const u32 requested = value >> 1 & 0x3F;
    if (!clock_) {
        ChangeWidth(requested);
        return;
    }
    // Only the requested width is captured; the limits of both ends are read when the change runs.
    // The callback holds `this`, so the object has to stay in place until then.
    clock_->ScheduleAfter(kTrainingNs, [this, requested] { ChangeWidth(requested); });
}

void OzukPcieLink::ChangeWidth(u32 requested)
{
    core_->Poke(0, kWidthControl, core_->Peek(0, kWidthControl) & ~1u);
    // Taken from the capabilities and not from width_, so a link narrowed to 4 lanes can grow back
    // to 16 if both ends allow it.
    u32 widest = function_->config().Get(Capability(function_) + kLinkCapabilitiesAt, 4) >> 4 & 0x3F;
    SimFunction *port = Above();
    if (port)
        widest = std::min(widest, port->config().Get(Capability(port) + kLinkCapabilitiesAt, 4) >> 4 & 0x3F);
    // A request of 0 keeps the current width, but the training walk is still recorded.
    if (requested >= 1)
        width_ = std::min(requested, widest);
    if (logger_)
        logger_->Walk(TrainingPath(speed_));
    if (port)
        SetLinkStatus(port);
    SetLinkStatus(function_);
    Publish();
}

void OzukPcieLink::Retrained(u32 speed)
{
    if (!Capability(function_))
        return;
    // The walk needs the old speed, so it is recorded before speed_ changes.
    if (logger_)
        logger_->Walk(RecoveryPath(speed_, speed));
    speed_ = speed;
    SetLinkStatus(function_);
    Publish();
}

} // namespace zkt::sim
