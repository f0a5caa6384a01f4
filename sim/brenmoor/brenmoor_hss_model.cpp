// The 40-gigabit family's shared SerDes block with its autonegotiation
// sequencer.
#include "sim/brenmoor/brenmoor_hss_model.h"

namespace zkt::sim {

namespace bs = brenmoor_serdes;

BrenmoorHssModel::BrenmoorHssModel(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u8 activePorts)
{
    Define(kSerdes, bs::kMux0, mux0);
    Define(kSerdes, bs::kMux1, mux1);
    Define(kSerdes, bs::kLaneReg2, reg2);
    Define(kSerdes, bs::kLaneReg3, reg3);
    // With activePorts 0x5, ports 1 and 3 get the inactive value. The link state starts as up for
    // all four, active or not.
    for (u32 port = 0; port < 4; port++) {
        const u32 pcs = bs::kPcsBase + port * bs::kPcsSpan;
        Define(kSerdes, pcs + 0x4C, (activePorts >> port) & 1 ? 0 : 0x00800000);
        Define(kSerdes, pcs + 0x90, 0);
        Define(kMac, bs::kAnState + 4 * port, bs::kLinkUpState);
        Define(kMac, bs::kLinkConfig + 4 * port, 0);
    }
}

void BrenmoorHssModel::SetLinkUp(u32 port, bool up)
{
    // A new generation voids the steps still scheduled by an earlier restart, which would
    // otherwise overwrite the state set here.
    generation_[port & 3]++;
    Poke(kMac, bs::kAnState + 4 * (port & 3), up ? linkUpState : 0);
}

// Each step carries the generation it was scheduled under and does nothing if the port has moved
// on since. Without a clock no step is queued, so a restarted port stays at state 0.
void BrenmoorHssModel::Schedule(u32 port, u32 afterMs, u32 state, u32 generation)
{
    if (!clock_)
        return;
    // Widened before the multiplication, because 32 bits would overflow beyond 4294 ms.
    clock_->ScheduleAfter(u64{afterMs} * 1000000, [this, port, state, generation] {
        if (generation == generation_[port])
            Poke(kMac, bs::kAnState + 4 * port, state);
    });
}

void BrenmoorHssModel::RestartAutoNegotiation(u32 port)
{
    port &= 3;
    restarts++;
    // An ignored restart is still counted, but it keeps the generation, so steps already pending
    // run on.
    if (timing.restartIgnored)
        return;
    const u32 generation = ++generation_[port];
    Poke(kMac, bs::kAnState + 4 * port, 0);
    if (timing.neverUp)
        return;
    Schedule(port, timing.trainingAfterMs, 8, generation);
    Schedule(port, timing.upAfterMs, linkUpState, generation);
    // With a drop of 100 and the default times, the link is up at 50 ms, down at 150, training at
    // 170 and up again at 200. It drops once per restart.
    if (timing.dropAfterUpMs) {
        const u32 drop = timing.upAfterMs + timing.dropAfterUpMs;
        Schedule(port, drop, 0, generation);
        Schedule(port, drop + timing.trainingAfterMs, 8, generation);
        Schedule(port, drop + timing.upAfterMs, linkUpState, generation);
    }
}

u32 BrenmoorHssModel::WriteAnalog(u32 address, u32 value)
{
    const u32 status = WriteField(kAnalog, address, 31, 0, value);
    // The empty check also protects the size minus one below. One counter serves all lanes, so
    // writes on different lanes take successive pairs.
    if ((address & 0xFFF) == 0x658 && !pcieReadings.empty()) {
        const u32 at = pcieSamples < pcieReadings.size() ? pcieSamples : static_cast<u32>(pcieReadings.size()) - 1;
        pcieSamples++;
        const u32 lane = address & ~0xFFFu;
        Poke(kAnalog, lane + 0x630, pcieReadings[at].first);
        Poke(kAnalog, lane + 0x634, pcieReadings[at].second);
    }
    return status;
}

u32 BrenmoorHssModel::Write(u32 device, u32 offset, u32 msb, u32 lsb, u32 value)
{
    const u32 status = WriteField(device, offset, msb, lsb, value);
    // Only a write of exactly bit 0 with value 1 starts a measurement; a wider write covering that
    // bit merely stores it.
    const bool vomStart = device == kSerdes && (offset & 0xFFF) == 0x660 && lsb == 0 && msb == 0 && (value & 1);
    if (status || !vomStart)
        return status;
    // Counted before the stuck test, so stuck starts use up a sample position too. Starts are
    // numbered across all lanes together.
    const u32 start = vom.starts++;
    bool stuck = vom.stuck;
    for (u32 which : vom.stuckStarts)
        stuck = stuck || which == start;
    if (stuck || !clock_)
        return status;
    const u32 sample = vom.samples.empty() ? 0 : vom.samples[start < vom.samples.size() ? start : vom.samples.size() - 1];
    const u32 lane = offset & ~0xFFFu;
    // The sample is chosen at the start but stored at the end, before the busy bit clears, so a
    // poller seeing the bit clear finds the result ready. The register is read again then, to keep
    // other bits written meanwhile.
    clock_->ScheduleAfter(u64{vom.busyMs} * 1000000, [this, lane, sample] {
        Poke(kSerdes, lane + 0x630, sample);
        Poke(kSerdes, lane + 0x660, Peek(kSerdes, lane + 0x660) & ~1u);
    });
    return status;
}

} // namespace zkt::sim
