// The PF side of the 10-gigabit controller model's VF mailboxes.
#include "sim/dulme/dulme_mailbox.h"

namespace zkt::sim {

namespace {
constexpr u32 kControl = 0x4B00, kIndication = 0x0710, kLockBit = 8;
constexpr u32 kVfControl = 0x4C00, kVfRequest = 1, kVfAck = 2, kVfLockBit = 4, kPfMessage = 0x10, kPfAck = 0x20,
              kReadToClear = 0xB0;
constexpr u32 kResetLow = 0x700, kResetHigh = 0x704, kMirrorLow = 0x600, kMirrorHigh = 0x1C0;
} // namespace

void DulmeMailbox::Install(RegisterFile *registers, bool zv59_reset_mirror)
{
    registers_ = registers;
    mirror_ = zv59_reset_mirror;
    RegisterSpec clear_on_one;
    // Plain writes change nothing in these registers; writing a one clears that bit, and only the
    // model sets bits, through Poke.
    clear_on_one.write_mask = 0;
    clear_on_one.write_one_to_clear = 0xFFFFFFFFu;
    for (u32 i = 0; i < 4; i++) {
        clear_on_one.offset = kIndication + 4 * i;
        registers->Define(clear_on_one, nullptr);
    }
    for (u32 reg : {kResetLow, kResetHigh}) {
        clear_on_one.offset = reg;
        registers->Define(clear_on_one, nullptr);
        if (!mirror_)
            continue;
        const u32 mirror = reg == kResetLow ? kMirrorLow : kMirrorHigh;
        registers->OnWrite(reg, [this, mirror](u64, u32 before, u32 after) {
            // The bits this write cleared are the ones set before and not after: from 0x6, writing
            // 0x2 leaves 0x4, so only 0x2 goes from the mirror and its other bits stay.
            registers_->Poke(mirror, registers_->Peek(mirror) & ~(before & ~after));
        });
    }
    for (u32 vf = 0; vf < kVfs; vf++) {
        registers->OnWrite(kControl + 4 * vf, [this, vf](u64 offset, u32, u32 after) {
            // The PF's lock bit is taken out again while the VF holds the buffer, so the PF has to
            // read the register back to learn whether it got it.
            if ((after & kLockBit) && vf_lock_[vf])
                registers_->Poke(offset, after & ~kLockBit);
            if (after & 1)
                vf_pending_[vf] |= kPfMessage;
            if (after & 2)
                vf_pending_[vf] |= kPfAck;
        });
        registers->OnRead(kVfControl + 4 * vf, [this, vf](u64, u32) { return VfControlRead(vf); });
        registers->OnWrite(kVfControl + 4 * vf, [this, vf](u64, u32, u32 after) { VfControlWrite(vf, after); });
    }
}

u32 DulmeMailbox::VfControlRead(u32 vf)
{
    // The value comes from the lock and pending state, not from the register file. Reading has a
    // side effect: the bits in 0xB0 are reported once and then gone, while the lock bit stays.
    const u32 value = (vf_lock_[vf] ? kVfLockBit : 0u) | vf_pending_[vf];
    vf_pending_[vf] &= ~kReadToClear;
    return value;
}

void DulmeMailbox::VfControlWrite(u32 vf, u32 value)
{
    // The VF gets the buffer only while the PF does not hold it; any write
    // without the bit gives it back.
    const bool pf_holds = (registers_->Peek(kControl + 4 * vf) & kLockBit) != 0;
    // A VF that already holds the buffer keeps it when it writes the bit again. One that writes
    // the request bit alone gives the buffer back and signals in the same write.
    vf_lock_[vf] = (value & kVfLockBit) ? (vf_lock_[vf] || !pf_holds) : false;
    if (value & kVfAck)
        RaiseAck(vf);
    if (value & kVfRequest) {
        // The indication is raised before the callback, so a handler that calls RequestPending or
        // ClearRequest finds the request there.
        RaiseRequest(vf);
        if (on_request_)
            on_request_(vf);
    }
}

void DulmeMailbox::PostToVf(u32 vf, u32 bits)
{
    vf_pending_[vf % kVfs] |= bits;
}

bool DulmeMailbox::RequestPending(u32 vf)
{
    // Each indication register serves sixteen VFs, requests in the low half and acknowledgements
    // in the high half: VF 19 has bit 3 of 0x0714 for its request and bit 19 for its
    // acknowledgement.
    return (registers_->Peek(kIndication + 4 * (vf % kVfs / 16)) & (1u << (vf % 16))) != 0;
}

void DulmeMailbox::ClearRequest(u32 vf)
{
    const u32 reg = kIndication + 4 * (vf % kVfs / 16);
    // Poke stores the value as given, so the bit is masked out here instead of being written as a
    // one; the acknowledgement bits stay.
    registers_->Poke(reg, registers_->Peek(reg) & ~(1u << (vf % 16)));
}

void DulmeMailbox::Raise(u32 reg, u32 bit)
{
    registers_->Poke(reg, registers_->Peek(reg) | bit);
}

void DulmeMailbox::RaiseRequest(u32 vf)
{
    Raise(kIndication + 4 * (vf % kVfs / 16), 1u << (vf % 16));
}

void DulmeMailbox::RaiseAck(u32 vf)
{
    Raise(kIndication + 4 * (vf % kVfs / 16), 0x10000u << (vf % 16));
}

void DulmeMailbox::RaiseReset(u32 vf)
{
    const bool high = vf % kVfs >= 32;
    Raise(high ? kResetHigh : kResetLow, 1u << (vf % 32));
    // The mirror gets the same bit as the reset register, and the write handler from Install takes
    // it away again when the PF clears the original.
    if (mirror_)
        Raise(high ? kMirrorHigh : kMirrorLow, 1u << (vf % 32));
}

} // namespace zkt::sim
