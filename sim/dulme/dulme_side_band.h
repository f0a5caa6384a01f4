// The side-band window of the embedded WQ72 models: control 0x11044 (bits
// 27:0 the register, bits 31:28 the target; bit 31 reads busy while an access
// runs, bits 19:18 the response status and 27:20 the completion error after
// it) and data 0x11048. A control write starts an access that completes after
// the busy time; a data write while it runs makes it a write. The targets
// are the devices of the port's Ravesk TESK space (sim/ravesk/ravesk_port.h;
// LAN 1's copy of a block sits at its own addresses, +0x4000): writes reach
// its link state machine, a read fault injected there completes the access
// with a response error. The WQ72EM_a firmware's internal-PHY command (0x0B)
// reaches the same space as target 0; a fault injected there makes the
// firmware answer status 2 (a read with no data). The data register shares its address
// with the flash straps: it answers an access's data once (the read value
// after a read), and the straps otherwise, so that a later open still finds
// its flash.
#ifndef ZKT_SIM_DULME_SIDE_BAND_H
#define ZKT_SIM_DULME_SIDE_BAND_H

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "sim/blocks/register_file.h"
#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

class DulmeFirmware;
class VirtualClock;

class DulmeSideBand {
public:
    static constexpr u32 kControl = 0x11044, kData = 0x11048, kBusy = 0x80000000u;
    static constexpr u8 kInternalPhyCommand = 0x0B;

    // The window reaches `space` (the port's TESK registers).
    void Install(RegisterFile *registers, VirtualClock *clock, TeskSpace *space);
    // Answers the firmware's internal-PHY command from the space (target 0).
    void AnswerFirmware(DulmeFirmware *firmware);

    // Knobs: the busy time of one access (~0: never completes); the next
    // `count` accesses complete with a response error (bits 27:20 `error`).
    void SetBusyTimeNs(u64 nanoseconds) { busy_ns_ = nanoseconds; }
    void FailNext(u32 count, u8 error)
    {
        failures_ = count;
        error_ = error;
    }

    // The space's register as it stands, and set without an access.
    u32 Get(u32 target, u32 reg) const;
    void Set(u32 target, u32 reg, u32 value);
    u32 accesses() const { return accesses_; }
    // Told of every access the window completed: write or read, target,
    // register and the value written or read.
    using Observer = std::function<void(bool write, u32 target, u32 reg, u32 value)>;
    void OnAccess(Observer observer) { observer_ = std::move(observer); }
    // Appends every completed access to `file` as a line
    // "R|W <target> <register in hex> <value in hex>".
    void LogTo(const std::string &file);

private:
    void Start(u32 control);
    void Complete();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    TeskSpace *space_ = nullptr;
    mutable std::recursive_mutex mutex_;
    u64 busy_ns_ = 2000;
    u32 failures_ = 0;
    u8 error_ = 0;
    bool running_ = false, write_ = false;
    u32 target_ = 0, reg_ = 0, accesses_ = 0;
    u32 data_ = 0;        // the value written, or the one read
    bool unread_ = false; // a read's value the host has not taken yet
    Observer observer_;
};

} // namespace zkt::sim

#endif
