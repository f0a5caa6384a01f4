// The simulated gigabit port's offload units together, and their frame tap.
#include "sim/gigabit/gbe_security_offloads.h"

#include "sim/core/machine.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace zkt::sim {

namespace {

// Shared-code MAC types of the generations whose timer counts nanoseconds,
// and of those among them that apply small adjustments directly.
constexpr u8 kFirstNanosecondType = 31; // ZV20
constexpr u8 kFirstDirectAdjustType = 34; // JQ40
constexpr u8 kLastDirectAdjustType = 36; // JQ63
// The first generation whose receive addresses select pools one bit each.
constexpr u8 kFirstOneHotPoolType = 30; // ZV16

} // namespace

GbeTimesync::ClockKind GbeOffloadUnits::ClockKindOf(u16 device_id)
{
    const u8 type = zel::gbe::MacTypeOf(device_id);
    if (type >= kFirstDirectAdjustType && type <= kLastDirectAdjustType)
        return GbeTimesync::ClockKind::NanosecondsDirectAdjust;
    if (type >= kFirstNanosecondType && type < kFirstDirectAdjustType)
        return GbeTimesync::ClockKind::Nanoseconds;
    return GbeTimesync::ClockKind::Counter;
}

void GbeOffloadUnits::Attach(RegisterFile *registers, const DeviceHost &host, GbeDmaEngine &dma)
{
    SimFunction *function = host.function;
    security_.Attach(registers, host.clock);
    rss_.Attach(registers);
    rss_.SetOneHotPools([function] {
        return function && zel::gbe::MacTypeOf((u16)function->config().Get(0x02, 2)) >= kFirstOneHotPoolType;
    });
    timesync_.Attach(registers, host.clock, [function] {
        return function ? ClockKindOf((u16)function->config().Get(0x02, 2)) : GbeTimesync::ClockKind::Counter;
    });
    dma.SetTap(this);
    GbeSecurity *security = &security_;
    GbeRss *rss = &rss_;
    dma.SetSecurity([security](Frame &frame, u32 index) { security->Protect(frame, index); },
                    [security, rss](const Frame &frame) {
                        const GbeSecurity::Marks marks = security->Inspect(frame);
                        GbeDmaEngine::SecurityMarks out{marks.word0, marks.word2};
                        // The Ethertype filter that matched: bit 15 and its
                        // index in bits 6:4 of the packet information.
                        const GbeRss::Decision decision = rss->Classify(frame, 0);
                        if (decision.filter >= 0)
                            out.word0 |= 0x8000u | (u32)decision.filter << 4;
                        if (decision.hashed) {
                            out.word0 |= decision.type;
                            out.word1 = decision.hash;
                        }
                        return out;
                    });
}

void GbeOffloadUnits::Reset()
{
    security_.Reset();
    timesync_.Reset();
}

void GbeOffloadUnits::Sent(const Frame &frame, bool stamp)
{
    timesync_.Sent(frame, stamp);
}

u32 GbeOffloadUnits::Received(const Frame &frame, u32 queue)
{
    const GbeRss::Decision decision = rss_.Classify(frame, queue);
    timesync_.Received(frame, decision.stamp);
    return decision.queue % GbeDmaEngine::kQueues;
}

} // namespace zkt::sim
