// The interrupt-cause registers of a device model and their attachment to a
// simulated function and the simulated kernel driver.
#include "sim/blocks/interrupt_causes.h"

#include "sim/core/interrupt_delivery.h"
#include "sim/core/simulation.h"

namespace zkt::sim {

// Keeps causes and their mask in the register file itself and turns unmasked causes into calls of
// the deliver function. Register writes arrive through the hooks Attach installs, and a model's
// own events through Raise; both end in Signal, which maps causes to vectors. The hooks share
// ownership of the block, while the block holds the register file by reference. The mutex guards
// the routing and the signal count, not the registers.
InterruptCauses::InterruptCauses(RegisterFile &bar, const InterruptCauseLayout &layout, Deliver deliver)
    : bar_(bar), layout_(layout), deliver_(std::move(deliver))
{
}

std::shared_ptr<InterruptCauses> InterruptCauses::Attach(RegisterFile &bar, const InterruptCauseLayout &layout,
                                                         Deliver deliver)
{
    auto block = std::make_shared<InterruptCauses>(bar, layout, std::move(deliver));
    bar.Poke(layout.mask_set, 0);
    bar.OnWrite(layout.cause_set, [block](u64 offset, u32, u32 after) {
        if (!block->layout_.keep_written)
            block->bar_.Poke(offset, 0);
        block->Raise(after & ~block->layout_.cause_set_ignores);
    });
    // The hook sees the stored mask as `before` and the written bits as `after`, so writing 0x4
    // over mask 0x1 stores 0x5 and can only newly signal cause 0x4.
    bar.OnWrite(layout.mask_set, [block](u64, u32 before, u32 after) { block->SetMask(before, before | after); });
    bar.OnWrite(layout.mask_clear, [block](u64 offset, u32, u32 after) {
        if (!block->layout_.keep_written)
            block->bar_.Poke(offset, 0);
        // The mask lives in the mask-set register, so it is read from there: mask 0x7 with 0x2
        // written becomes 0x5. Clearing adds no bits, so SetMask signals nothing here.
        const u32 mask = block->mask();
        block->SetMask(mask, mask & ~after);
    });
    return block;
}

void InterruptCauses::Raise(u32 causes)
{
    bar_.Poke(layout_.cause, bar_.Peek(layout_.cause) | causes);
    // Masked causes stay recorded in the cause register, where SetMask finds them when they are
    // enabled.
    Signal(causes & mask());
}

void InterruptCauses::Route(u32 causes, unsigned vector)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (unsigned bit = 0; bit < 32; bit++) {
        if (causes & (1u << bit))
            vectors_[bit] = vector;
    }
}

u32 InterruptCauses::mask() const
{
    return bar_.Peek(layout_.mask_set);
}

u32 InterruptCauses::raised() const
{
    return bar_.Peek(layout_.cause);
}

unsigned InterruptCauses::signals() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return signals_;
}

void InterruptCauses::SetMask(u32 before, u32 mask)
{
    bar_.Poke(layout_.mask_set, mask);
    // Causes waiting behind the mask signal once it lets them through.
    Signal(raised() & mask & ~before);
}

void InterruptCauses::Signal(u32 causes)
{
    if (!causes)
        return;
    // One signal a vector, for the causes routed to it.
    std::map<unsigned, bool> vectors;
    {
        // With bits 0 and 2 routed to vector 1 and bit 3 unrouted, causes 0x0D give vectors 0 and
        // 1: two signals, not three.
        std::lock_guard<std::mutex> lock(mutex_);
        for (unsigned bit = 0; bit < 32; bit++) {
            if (!(causes & (1u << bit)))
                continue;
            auto routed = vectors_.find(bit);
            vectors[routed == vectors_.end() ? 0 : routed->second] = true;
        }
        signals_ += (unsigned)vectors.size();
    }
    // Delivery runs with the mutex released, because a handler that calls Route or signals() would
    // otherwise block on the non-recursive lock.
    for (const auto &[vector, unused] : vectors)
        if (deliver_)
            deliver_(vector);
}

std::shared_ptr<InterruptCauses> AttachInterruptCauses(Simulation &simulation, SimFunction &function, int bar,
                                                       const InterruptCauseLayout &layout)
{
    auto *model = dynamic_cast<RegisterFileModel *>(function.model());
    RegisterFile *file = model ? model->Bar(bar) : nullptr;
    if (!file)
        return nullptr;
    // The callbacks keep these raw pointers, so the simulation and the function must outlive their
    // use.
    SimulatedDriver *driver = &simulation.driver;
    SimFunction *target = &function;
    auto block = InterruptCauses::Attach(*file, layout,
                                         [driver, target](unsigned vector) { driver->RaiseInterrupt(*target, vector); });
    // Lifting a vector's mask sends what waited on it.
    const MsixLayout msix = MsixLayoutOf(function);
    if (RegisterFile *table = msix.capability ? model->Bar(msix.table_bar) : nullptr) {
        for (unsigned vector = 0; vector < msix.table_size; vector++) {
            // An MSI-X table entry is 16 bytes with its control word at offset 12, where bit 0 is
            // the mask. Vector 2 of a table at 0x2000 is watched at 0x202C, and only a change from
            // 1 to 0 sends.
            table->OnWrite(msix.table_offset + 16ull * vector + 12, [driver, target](u64, u32 before, u32 after) {
                if ((before & 1) && !(after & 1))
                    driver->SendPendingInterrupts(*target);
            });
        }
    }
    return block;
}

} // namespace zkt::sim
