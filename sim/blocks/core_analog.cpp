// The core analog control register of a 10-gigabit function.
#include "sim/blocks/core_analog.h"

#include "sim/blocks/model_log.h"

namespace zkt::sim {

u8 CoreAnalog::Peek(u32 page, u8 reg) const
{
    const auto found = pages_.find(page & 0xFF);
    return found == pages_.end() ? 0 : found->second[reg];
}

// Fills all 256 pages but adds nothing to the write log and does not call the watcher.
void CoreAnalog::Poke(u8 reg, u8 value)
{
    last_[reg] = value;
    for (u32 page = 0; page < 256; page++)
        pages_[page][reg] = value;
}

void CoreAnalog::Install(RegisterFile *registers, u32 offset)
{
    registers_ = registers;
    offset_ = offset;
    registers_->OnWrite(offset_, [this](u64, u32, u32 after) {
        const u8 reg = (u8)(after >> 8);
        const u8 byte = (u8)after;
        // A read request stores nothing: 0x10500 only puts the current page's register 5 into bits
        // 7:0.
        if (after & kRead) {
            registers_->Poke(offset_, (after & ~0xFFu) | Peek(page_, reg));
            return;
        }
        // The page changes before the store, so 0x0103 puts 3 into register 1 of page 3, and the
        // watcher is given page 3.
        if (reg == kPageSelect)
            page_ = byte;
        pages_[page_][reg] = byte;
        last_[reg] = byte;
        AppendToLog(writes_, {reg, byte});
        if (watcher_)
            watcher_(page_, reg, byte);
    });
}

} // namespace zkt::sim
