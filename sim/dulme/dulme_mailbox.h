// The PF side of the 10-gigabit controller model's VF mailboxes: per-VF
// control registers 0x4B00 + 4v whose lock bit (8) only holds while the VF
// does not hold its own lock, the message buffers 0x13000 + 64v (plain
// storage), the request/acknowledge indications 0x0710-0x071C cleared by
// writing their bits back, and the VF reset indications 0x700/0x704 (mirrored
// at 0x600/0x1C0 on the ZV59, where the PF reads them) cleared the same way.
#ifndef ZKT_SIM_DULME_MAILBOX_H
#define ZKT_SIM_DULME_MAILBOX_H

#include <array>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class DulmeMailbox {
public:
    static constexpr u32 kVfs = 64;
    void Install(RegisterFile *registers, bool zv59_reset_mirror);

    // The VF's side of the handshake, as a test or a VF model drives it.
    void RaiseRequest(u32 vf);
    void RaiseAck(u32 vf);
    void RaiseReset(u32 vf);
    void SetVfLock(u32 vf, bool held) { vf_lock_[vf % kVfs] = held; }

private:
    void Raise(u32 reg, u32 bit);

    RegisterFile *registers_ = nullptr;
    bool mirror_ = false;
    std::array<bool, kVfs> vf_lock_{};
};

} // namespace zkt::sim

#endif
