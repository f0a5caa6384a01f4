// The extended interrupt-cause registers of the ZV15 generation and later and
// the MSI-X messages they send.
#include "sim/gigabit/gbe_extended_causes.h"

#include "sim/blocks/register_file.h"
#include "sim/core/interrupt_delivery.h"
#include "sim/core/machine.h"

namespace zkt::sim {

namespace {

constexpr u32 kFirstExtendedCode = 61;
constexpr u32 kVectorsOfZv15 = 25;

} // namespace

void GbeExtendedCauses::Attach(RegisterFileModel &model, const DeviceHost &host, u32 code)
{
    host_ = host;
    code_ = code;
    bar_ = model.Bar(0);
    if (code < kFirstExtendedCode || !bar_ || !host.function)
        return;
    RegisterFile &bar = *bar_;
    bar.Define({.offset = kEicr, .read_to_clear = 0xFFFFFFFFu}, nullptr);
    bar.OnWrite(kEics, [this](u64, u32, u32 after) { Raise(after); });
    bar.OnWrite(kEims, [this](u64, u32, u32 after) {
        mask_ |= after;
        bar_->Poke(kEims, mask_);
    });
    bar.OnWrite(kEimc, [this](u64, u32, u32 after) {
        mask_ &= ~after;
        bar_->Poke(kEims, mask_);
    });
    const MsixLayout msix = MsixLayoutOf(*host.function);
    if (!msix.capability)
        return;
    // Lifting a vector's mask sends what waited on it.
    if (RegisterFile *table = model.Bar(msix.table_bar)) {
        for (unsigned vector = 0; vector < msix.table_size; vector++) {
            table->OnWrite(msix.table_offset + 16ull * vector + 12, [this](u64, u32 before, u32 after) {
                if ((before & 1) && !(after & 1) && host_.memory) {
                    messages_ += (unsigned)SendPendingMsix(*host_.function, *host_.memory).size();
                    MirrorPendingBits();
                }
            });
        }
    }
}

void GbeExtendedCauses::MirrorPendingBits()
{
    const MsixLayout msix = MsixLayoutOf(*host_.function);
    if (msix.capability)
        bar_->Poke(kPbacl, (u32)host_.function->model()->Read(msix.pba_bar, msix.pba_offset, 4));
}

int GbeExtendedCauses::VectorOf(u32 bit) const
{
    if (code_ != kFirstExtendedCode) {
        for (int b = 0; b < 32; b++) {
            if (bit == (1u << b))
                return b;
        }
        return -1;
    }
    for (u32 vector = 0; vector < kVectorsOfZv15; vector++) {
        if (bar_->Peek(kVectorAllocation + 4 * vector) & bit)
            return (int)vector;
    }
    return -1;
}

void GbeExtendedCauses::Raise(u32 causes)
{
    if (!bar_ || !host_.function || !host_.memory)
        return;
    bar_->Poke(kEicr, bar_->Peek(kEicr) | causes);
    bar_->Poke(kEics, 0);
    for (u32 b = 0; b < 32; b++) {
        const u32 bit = 1u << b;
        if (!(causes & bit) || !(mask_ & bit))
            continue;
        const int vector = VectorOf(bit);
        if (vector < 0)
            continue;
        const InterruptSignal signal = SignalInterrupt(*host_.function, *host_.memory, (unsigned)vector);
        if (signal.route == InterruptSignal::Route::None)
            continue;
        if (!signal.pending)
            messages_++;
        MirrorPendingBits();
        if (bar_->Peek(kEiac) & bit)
            bar_->Poke(kEicr, bar_->Peek(kEicr) & ~bit);
    }
}

} // namespace zkt::sim
