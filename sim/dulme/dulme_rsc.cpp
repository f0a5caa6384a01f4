// Receive-side coalescing of the 10-gigabit port's receive queues (the
// description is in dulme_dma.h).
#include <algorithm>

#include "sim/core/virtual_clock.h"
#include "sim/dulme/dulme_dma.h"

namespace zkt::sim {

namespace {

// Coalescing keeps a short queue of open TCP flows per receive queue, oldest first. Coalesce
// appends the payload of an in-order segment to the first frame of its flow, and WriteRscFlow
// repairs the headers and hands the result to Land. A flow closes on a sequence gap, a push flag,
// the segment limit, eviction, the throttle timer or coalescing being turned off. WriteRscFlow
// does not remove the flow, so its callers must erase it afterwards.
constexpr size_t kRscFlowsPerQueue = 16;
constexpr u32 kRscMostSegments = 15;
constexpr u32 kRscThrottleRegister = 0x820;
constexpr u64 kRscThrottleUnitNs = 2000;
constexpr u8 kTcpFin = 0x01, kTcpSyn = 0x02, kTcpRst = 0x04, kTcpPsh = 0x08, kTcpUrg = 0x20;

struct Segment {
    Frame key;
    u32 sequence = 0;
    size_t payload_at = 0;
    u8 flags = 0;
};

u32 Be32(const Frame &f, size_t at)
{
    return (u32)f[at] << 24 | (u32)f[at + 1] << 16 | (u32)f[at + 2] << 8 | f[at + 3];
}

// A TCP/IPv4 segment with payload that may be coalesced.
bool ReadSegment(const Frame &frame, Segment *s)
{
    const FrameLayout layout = ReadLayout(frame);
    // The 20 bytes of the fixed TCP header must lie within the frame before the flags, ports and
    // sequence number are read.
    if (!layout.valid || layout.ip_version != 4 || layout.protocol != 6 || layout.ah_length ||
        layout.l4_offset + 20 > frame.size())
        return false;
    s->payload_at = layout.l4_offset + layout.l4_length;
    s->flags = frame[layout.l4_offset + 13];
    if (s->payload_at >= frame.size() || (s->flags & (kTcpFin | kTcpSyn | kTcpRst | kTcpUrg)))
        return false;
    // The key is 12 bytes: both IPv4 addresses, then both TCP ports.
    s->key.assign(frame.begin() + layout.ip_offset + 12, frame.begin() + layout.ip_offset + 20);
    s->key.insert(s->key.end(), frame.begin() + layout.l4_offset, frame.begin() + layout.l4_offset + 4);
    s->sequence = Be32(frame, layout.l4_offset + 4);
    return true;
}

} // namespace

// Returns true when the frame was taken into a flow, even if that flow was written out at once;
// false means it was not taken.
bool DulmeDma::Coalesce(const Classified &where, const Frame &frame, u8 errors)
{
    const u32 queue = where.queue;
    if (queue >= rsc_.size())
        return false;
    std::deque<RscFlow> &flows = rsc_[queue];
    if (!(Reg(RscControl(queue)) & 1u)) {
        // Coalescing turned off: what still waits goes first.
        for (RscFlow &flow : flows)
            WriteRscFlow(flow);
        flows.clear();
        return false;
    }
    Segment s;
    if (errors || !ReadSegment(frame, &s))
        return false;
    const u32 payload = (u32)(frame.size() - s.payload_at);
    auto flow = std::find_if(flows.begin(), flows.end(), [&s](const RscFlow &f) { return f.key == s.key; });
    // After a segment at sequence 1000 with 1460 payload bytes, only 2460 continues the flow.
    // Otherwise the old flow is written first and this segment opens a new one.
    if (flow != flows.end() && flow->next_sequence != s.sequence) {
        WriteRscFlow(*flow);
        flows.erase(flow);
        flow = flows.end();
    }
    if (flow == flows.end()) {
        if (flows.size() == kRscFlowsPerQueue) {
            WriteRscFlow(flows.front());
            flows.pop_front();
        }
        flows.push_back({frame, errors, where, s.key, s.sequence + payload, 1});
        // Adding to the deque invalidates its iterators, so the new flow is looked up again.
        flow = flows.end() - 1;
        ScheduleRscFlush();
    } else {
        flow->frame.insert(flow->frame.end(), frame.begin() + (long)s.payload_at, frame.end());
        const FrameLayout layout = ReadLayout(flow->frame);
        // The merged frame keeps the first segment's header, so flags of later segments, such as
        // push, have to be added to it.
        flow->frame[layout.l4_offset + 13] |= s.flags;
        flow->next_sequence += payload;
        flow->segments++;
    }
    if ((s.flags & kTcpPsh) || flow->segments == kRscMostSegments) {
        WriteRscFlow(*flow);
        flows.erase(flow);
    }
    return true;
}

void DulmeDma::WriteRscFlow(RscFlow &flow)
{
    Classified where = flow.where;
    if (flow.segments > 1) {
        // One frame of all the payloads: its IPv4 length and checksums made right.
        const FrameLayout layout = ReadLayout(flow.frame);
        // Counts from the IPv4 header: 20 + 20 header bytes and two payloads of 1460 give 2960,
        // stored as 0x0B, 0x90.
        const size_t ip_total = flow.frame.size() - layout.ip_offset;
        flow.frame[layout.ip_offset + 2] = (u8)(ip_total >> 8);
        flow.frame[layout.ip_offset + 3] = (u8)ip_total;
        TxOffload checksums;
        checksums.ip_checksum = checksums.l4_checksum = true;
        flow.frame = ApplyTxOffload(flow.frame, checksums).front();
        where.coalesced = flow.segments;
    }
    Land(where, flow.frame, flow.errors);
}

void DulmeDma::FlushRsc()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (std::deque<RscFlow> &flows : rsc_) {
        for (RscFlow &flow : flows)
            WriteRscFlow(flow);
        flows.clear();
    }
}

// The throttle timer runs while its interval is not 0: the flows waiting
// when it expires are written out.
void DulmeDma::ScheduleRscFlush()
{
    // Bits 11:3 hold the interval in units of 2000 ns, so a register value of 0x50 means 10 units,
    // or 20 microseconds. Expiry flushes the flows of all queues, including ones opened after this
    // timer started.
    const u32 interval = (Reg(kRscThrottleRegister) >> 3) & 0x1FF;
    if (interval && clock_)
        clock_->ScheduleAfter(interval * kRscThrottleUnitNs, [this] { FlushRsc(); });
}

} // namespace zkt::sim
