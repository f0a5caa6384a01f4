// The PF side of the 10-gigabit controller model's VF mailboxes: per-VF
// control registers 0x4B00 + 4v whose lock bit (8) only holds while the VF
// does not hold its own lock, the message buffers 0x13000 + 64v (plain
// storage), the request/acknowledge indications 0x0710-0x071C cleared by
// writing their bits back, and the VF reset indications 0x700/0x704 (mirrored
// at 0x600/0x1C0 on the ZV59, where the PF reads them) cleared the same way;
// and the VFs' own control registers 0x4C00 + 4p (what a VF's 0x02FC reaches
// through its parent): the VF lock (bit 2, held only while the PF's bit 3 is
// clear), the PF's message and acknowledge (bits 4 and 5, set by the PF's
// control writes, cleared by a read), the reset indications (6 while a VF
// reset is pending, 7 done, cleared by a read); a VF request or acknowledge
// raises the PF's indication and calls the request hook (the PF peer).
#ifndef ZKT_SIM_DULME_MAILBOX_H
#define ZKT_SIM_DULME_MAILBOX_H

#include <array>
#include <functional>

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
    // What the PF peer does: bits 4 and 5 (and 7) for the VF to read.
    void PostToVf(u32 vf, u32 bits);
    // Called with the VF's number when it writes its request bit.
    void OnVfRequest(std::function<void(u32)> hook) { on_request_ = std::move(hook); }
    // The request indication of a VF: pending (not yet taken by the PF) or not.
    bool RequestPending(u32 vf);
    void ClearRequest(u32 vf);

private:
    void Raise(u32 reg, u32 bit);
    u32 VfControlRead(u32 vf);
    void VfControlWrite(u32 vf, u32 value);

    RegisterFile *registers_ = nullptr;
    bool mirror_ = false;
    std::array<bool, kVfs> vf_lock_{};
    std::array<u32, kVfs> vf_pending_{};
    std::function<void(u32)> on_request_;
};

} // namespace zkt::sim

#endif
