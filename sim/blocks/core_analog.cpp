// The core analog control register of a 10-gigabit function.
#include "sim/blocks/core_analog.h"

namespace zkt::sim {

void CoreAnalog::Install(RegisterFile *registers, u32 offset)
{
    registers_ = registers;
    offset_ = offset;
    registers_->OnWrite(offset_, [this](u64, u32, u32 after) {
        const u8 reg = (u8)(after >> 8);
        if (after & kRead) {
            registers_->Poke(offset_, (after & ~0xFFu) | bytes_[reg]);
            return;
        }
        bytes_[reg] = (u8)after;
        writes_.emplace_back(reg, (u8)after);
    });
}

} // namespace zkt::sim
