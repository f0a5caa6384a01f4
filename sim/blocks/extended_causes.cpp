// Extended interrupt causes and the MSI-X messages they send.
#include "sim/blocks/extended_causes.h"

#include "sim/blocks/register_file.h"
#include "sim/core/interrupt_delivery.h"
#include "sim/core/machine.h"

namespace zkt::sim {

// Hooks on BAR 0 keep a shadow mask and turn writes to the cause-set register into Raise, the same
// path device events take. Raise latches the causes, picks a vector for those let through and
// signals it. A message held back by a masked vector is sent and counted later, by the hook on
// that vector's table entry. Attach must run first, as Raise does nothing without a BAR, function
// and memory.
void ExtendedCauses::Attach(RegisterFileModel &model, const DeviceHost &host, const ExtendedCauseLayout &layout)
{
    host_ = host;
    layout_ = layout;
    bar_ = model.Bar(0);
    if (!bar_ || !host.function)
        return;
    RegisterFile &bar = *bar_;
    bar.Define({.offset = layout.cause, .read_to_clear = 0xFFFFFFFFu}, nullptr);
    bar.OnWrite(layout.cause_set, [this](u64, u32, u32 after) { Raise(after); });
    bar.OnWrite(layout.mask_set, [this](u64, u32, u32 after) {
        mask_ |= after;
        // Both mask hooks store the whole mask in the set register, so it reads back the mask in
        // force and not the last word written.
        bar_->Poke(layout_.mask_set, mask_);
    });
    bar.OnWrite(layout.mask_clear, [this](u64, u32, u32 after) {
        mask_ &= ~after;
        bar_->Poke(layout_.mask_set, mask_);
    });
    const MsixLayout msix = MsixLayoutOf(*host.function);
    if (!msix.capability)
        return;
    // Lifting a vector's mask sends what waited on it.
    if (RegisterFile *table = model.Bar(msix.table_bar)) {
        for (unsigned vector = 0; vector < msix.table_size; vector++) {
            // A table entry is 16 bytes with its control word at byte 12, so vector 3 is hooked at
            // table offset 60.
            table->OnWrite(msix.table_offset + 16ull * vector + 12, [this](u64, u32 before, u32 after) {
                if ((before & 1) && !(after & 1) && host_.memory) {
                    messages_ += (unsigned)SendPendingMsix(*host_.function, *host_.memory).size();
                    MirrorPendingBits();
                }
            });
        }
    }
}

void ExtendedCauses::MirrorPendingBits()
{
    const MsixLayout msix = MsixLayoutOf(*host_.function);
    if (msix.capability && layout_.pending_mirror)
        bar_->Poke(layout_.pending_mirror, (u32)host_.function->model()->Read(msix.pba_bar, msix.pba_offset, 4));
}

int ExtendedCauses::VectorOf(u32 bit) const
{
    if (!layout_.vector_allocation) {
        for (int b = 0; b < 32; b++) {
            if (bit == (1u << b))
                return b;
        }
        return -1;
    }
    for (u32 vector = 0; vector < layout_.allocation_registers; vector++) {
        // The lowest vector holding the bit wins: for cause 0x20, a register 2 with 0x30 gives
        // vector 2 if registers 0 and 1 lack that bit.
        if (bar_->Peek(layout_.vector_allocation + 4 * vector) & bit)
            return (int)vector;
    }
    return -1;
}

void ExtendedCauses::Raise(u32 causes)
{
    if (!bar_ || !host_.function || !host_.memory)
        return;
    // Causes are latched before the mask is looked at, so software can still read a masked one.
    bar_->Poke(layout_.cause, bar_->Peek(layout_.cause) | causes);
    bar_->Poke(layout_.cause_set, 0);
    for (u32 b = 0; b < 32; b++) {
        const u32 bit = 1u << b;
        if (!(causes & bit) || !(mask_ & bit) || (lost_ & bit))
            continue;
        const int vector = VectorOf(bit);
        if (vector < 0)
            continue;
        const InterruptSignal signal = SignalInterrupt(*host_.function, *host_.memory, (unsigned)vector);
        if (signal.route == InterruptSignal::Route::None)
            continue;
        // A pending message is left out here because the unmask hook counts it when it is sent;
        // counting both would double it.
        if (!signal.pending)
            messages_++;
        MirrorPendingBits();
        if (bar_->Peek(layout_.auto_clear) & bit)
            bar_->Poke(layout_.cause, bar_->Peek(layout_.cause) & ~bit);
    }
}

} // namespace zkt::sim
