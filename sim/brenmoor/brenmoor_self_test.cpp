// What the family's self-tests reach on the simulated 40-gigabit function:
// the register-test block (0x38000 + 0x80 x k, 12 bits wide) and registers
// with a stuck bit, the transmit FIFO's backpressure registers, the NVM
// auto-load applied at global and core resets, and the software interrupt of
// dynamic control register 0 (cause bits 0 and 31, the message of vector 0).
#include "sim/blocks/software_interrupt.h"
#include "sim/brenmoor/brenmoor_autoload.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/interrupt_delivery.h"

namespace zkt::sim {

namespace {

constexpr u32 kTestBlock = 0x38000, kTestBlockStride = 0x80, kTestBlockCount = 3, kTestBlockMask = 0xFFF;
// The backpressure control and status register, and the bits of the two
// port sides it arms.
constexpr u32 kBackpressure = 0x88180, kBackpressureBits = 0x0004 | 0x1000;
// The cause register and dynamic control register 0 of the software interrupt.
constexpr u32 kInterruptCause = 0x38780, kDynamicControlZero = 0x38480;

} // namespace

void BrenmoorModel::InstallSelfTestBlocks()
{
    RegisterFile &r = registers();
    for (u32 k = 0; k < kTestBlockCount; k++) {
        RegisterSpec spec;
        spec.offset = kTestBlock + kTestBlockStride * k;
        spec.write_mask = stuck_bits_.Writable((u32)spec.offset, kTestBlockMask);
        r.Define(spec, nullptr);
    }
    stuck_bits_.Install(&r, [](u32 reg) {
        return reg >= kTestBlock && reg < kTestBlock + kTestBlockStride * kTestBlockCount &&
               (reg - kTestBlock) % kTestBlockStride == 0;
    });
    // Writing a side's bit arms it and clears what an earlier drain showed
    // for that side; the bit reads back once the MAC saw the backpressure of
    // a drain after the write. A side not written keeps what it showed.
    r.OnWrite(kBackpressure, [this](u64, u32 before, u32 after) {
        const u32 armed = after & kBackpressureBits;
        backpressure_armed_ |= armed;
        registers().Poke(kBackpressure, (after & ~kBackpressureBits) | (before & kBackpressureBits & ~armed));
    });
    datapath_.SetBurstSink([this](u32 frames) { FramesDrained(frames); });
    SoftwareInterrupt::Install(&r, kInterruptCause, kDynamicControlZero, interrupt_, [this] {
        if (host_.function && host_.memory)
            SignalInterrupt(*host_.function, *host_.memory, 0);
    });
}

void BrenmoorModel::FramesDrained(u32)
{
    if (!backpressure_armed_ || !backpressure_asserts_)
        return;
    // The state register shows the signal only while the burst drains (it
    // is inactive again once the pass over the ring ends); the control
    // register keeps that the MAC saw it.
    RegisterFile &r = registers();
    r.Poke(kBackpressure, r.Peek(kBackpressure) | backpressure_armed_);
    r.Poke(kGpioStatus, r.Peek(kGpioStatus) & ~backpressure_armed_);
    backpressure_armed_ = 0;
}

void BrenmoorModel::ApplyAutoload(u16 pointer_word)
{
    // Only the generated image's modules: an image from a file may hold any
    // words at the pointers, and its records could name the reset registers.
    if (image_from_file_)
        return;
    u32 differing = autoload_differ_;
    for (const auto &[reg, value] : brenmoor_autoload::Registers(firmware_.nvm.words, pointer_word)) {
        // The registers set to differ keep another value than the NVM's.
        registers().Write32(reg, differing ? ~value : value);
        if (differing)
            differing--;
    }
}

} // namespace zkt::sim
