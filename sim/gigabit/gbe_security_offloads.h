// The offload units of the simulated gigabit port, attached and reset
// together by the model: the IPsec security-association tables, the receive
// classification (Ethertype filters, RSS) and the time-synchronisation unit.
// They watch the data path through its frame tap: a frame sent may latch the
// transmit time stamp; a frame received is classified to a queue and may
// latch the receive time stamp. The timer's kind follows the port's device ID.
#ifndef ZKT_SIM_GBE_SECURITY_OFFLOADS_H
#define ZKT_SIM_GBE_SECURITY_OFFLOADS_H

#include "sim/core/device_model.h"
#include "sim/gigabit/gbe_dma_rings.h"
#include "sim/gigabit/gbe_rss.h"
#include "sim/gigabit/gbe_security.h"
#include "sim/blocks/gbe_timesync.h"

namespace zkt::sim {

class GbeOffloadUnits final : public FrameTap {
public:
    void Attach(RegisterFile *registers, const DeviceHost &host, GbeDmaEngine &dma);
    void Reset();

    GbeSecurity &security() { return security_; }
    GbeRss &rss() { return rss_; }
    GbeTimesync &timesync() { return timesync_; }

    void Sent(const Frame &frame, bool stamp) override;
    u32 Received(const Frame &frame, u32 queue) override;

    // The timer kind of a device ID (the port's generation).
    static GbeTimesync::ClockKind ClockKindOf(u16 device_id);

private:
    GbeSecurity security_;
    GbeRss rss_;
    GbeTimesync timesync_;
};

} // namespace zkt::sim

#endif
