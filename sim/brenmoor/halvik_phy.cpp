// The least Halvik PHY: storage, identity and the timed PMA/PCS resets.
#include "sim/brenmoor/halvik_phy.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// Keeps the PHY's registers in a map keyed by device and register, where an absent entry reads as
// 0. Write turns a PMA or PCS reset into a deadline that Read holds against the clock, while Peek
// looks past the deadline at the stored word.
HalvikPhy::HalvikPhy()
{
    regs_[Key(1, 0x0002)] = 0x31C3;
    regs_[Key(1, 0x0003)] = 0x1C12;
    regs_[Key(1, 0)] = kIdle;
    regs_[Key(3, 0)] = kIdle;
}

std::uint16_t HalvikPhy::Peek(unsigned mmd, unsigned reg) const
{
    const auto found = regs_.find(Key(mmd, reg));
    return found == regs_.end() ? 0 : found->second;
}

std::uint16_t HalvikPhy::Read(unsigned mmd, unsigned reg) const
{
    const auto busy = busy_until_.find(Key(mmd, reg));
    if (busy != busy_until_.end() && (!clock_ || clock_->Peek() < busy->second))
        return 0x8000;
    return Peek(mmd, reg);
}

void HalvikPhy::Write(unsigned mmd, unsigned reg, std::uint16_t value)
{
    if (mmd == 30 && reg == 0x4191 && (value & 1))
        vendor_resets_++;
    if ((mmd == 1 || mmd == 3) && reg == 0 && (value & 0x8000)) {
        busy_until_[Key(mmd, reg)] = (clock_ ? clock_->Peek() : 0) + reset_ns;
        // The idle value is stored at once and shows when the deadline passes; the other bits
        // written along with the reset are dropped.
        regs_[Key(mmd, reg)] = kIdle;
        return;
    }
    regs_[Key(mmd, reg)] = value;
}

} // namespace zkt::sim
