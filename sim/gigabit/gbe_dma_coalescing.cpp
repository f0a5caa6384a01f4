// The JQ40 and JQ63 DMA-coalescing counter.
#include "sim/gigabit/gbe_dma_coalescing.h"

#include "sim/blocks/register_file.h"
#include "sim/gigabit/gbe_dma_rings.h"

namespace zkt::sim {

void GbeDmaCoalescing::Attach(RegisterFile &registers, GbeDmaEngine &dma)
{
    registers_ = &registers;
    dma.SetDmaObserver([this] { FrameMoved(); });
    // The hook receives the value from before the write and pokes it back, so the host cannot
    // change the counter while FrameMoved can still step it.
    registers.OnWrite(kCounter, [this](u64, u32 before, u32) { registers_->Poke(kCounter, before); });
}

void GbeDmaCoalescing::FrameMoved()
{
    if (registers_ && (registers_->Peek(kControl) & kEnable))
        registers_->Poke(kCounter, registers_->Peek(kCounter) + 1);
}

} // namespace zkt::sim
