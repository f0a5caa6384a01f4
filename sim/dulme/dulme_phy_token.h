// The WQ72EM_a firmware's PHY token (host-interface command 0x0A: LAN id,
// request 0 / release 1): granted (answer 1) unless the firmware holds it or
// was told to answer "retry" (0x80) a number of times first.
#ifndef ZKT_SIM_DULME_PHY_TOKEN_H
#define ZKT_SIM_DULME_PHY_TOKEN_H

#include <mutex>

#include "zel_types.h"

namespace zkt::sim {

class DulmeFirmware;

class DulmePhyToken {
public:
    static constexpr u8 kCommand = 0x0A, kGranted = 1, kRetry = 0x80;

    void Answer(DulmeFirmware *firmware);

    // Knobs: the next `count` requests answer retry; the firmware keeps the
    // token (every request answers retry until released by the knob).
    void RetryNext(u32 count) { retries_ = count; }
    void SetHeldByFirmware(bool held) { firmware_holds_ = held; }

    bool held() const { return held_; }
    u32 requests() const { return requests_; }
    u32 releases() const { return releases_; }

private:
    mutable std::mutex mutex_;
    u32 retries_ = 0, requests_ = 0, releases_ = 0;
    bool firmware_holds_ = false, held_ = false;
};

} // namespace zkt::sim

#endif
