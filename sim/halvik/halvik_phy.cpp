// The simulated Halvik PHY: storage, identity, the timed PMA/PCS resets,
// the status word, the SerDes window and the mailbox registers.
#include "sim/halvik/halvik_phy.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Marks a key as one of the SerDes bank.
constexpr std::uint32_t kSerdesBank = 0x80000000u;

} // namespace

HalvikPhy::HalvikPhy() : mailbox_(*this)
{
    // The identifier the copper family knows its external PHY by.
    regs_[Key(1, 0x0002)] = 0x03A1;
    regs_[Key(1, 0x0003)] = 0xB4E0;
    regs_[Key(1, 0)] = kIdle;
    regs_[Key(3, 0)] = kIdle;
    // Operating and minimum SNR margins of pairs A-D (tenths of a dB + 0x8000).
    const std::uint16_t margins[] = {0x8078, 0x8070, 0x8064, 0x805A, 0x8050, 0x8046, 0x8030, 0x8028};
    // Fills 1.0085 to 1.008C: the first four are the operating margins that mailbox command 0x8030
    // may refresh, the last four the minimum ones. 0x8078 is 120 tenths, or 12.0 dB.
    for (unsigned k = 0; k < 8; k++)
        regs_[Key(1, 0x0085 + k)] = margins[k];
}

// The same register number can hold two values, one in each bank. The bank bit in the returned key
// tells Peek() and Poke() which map to use, and opening or closing a window loses neither value.
std::uint32_t HalvikPhy::Route(unsigned mmd, unsigned reg) const
{
    auto open = [this](std::uint16_t window) {
        const auto found = regs_.find(Key(kVendor, window));
        return found != regs_.end() && found->second == kWindowOpen;
    };
    if (mmd == 1 && reg >= 0xD000 && reg <= 0xDFFF && open(kWindowA))
        return Key(mmd, reg) | kSerdesBank;
    if (mmd == 3 && reg == 0xA040 && open(kWindowB))
        return Key(mmd, reg) | kSerdesBank;
    return Key(mmd, reg);
}

std::uint16_t HalvikPhy::Peek(unsigned mmd, unsigned reg) const
{
    if (mmd == kVendor && reg == kStatusWord) {
        const auto stored = regs_.find(Key(mmd, reg));
        // Bits 2-5 and 9-10 come from `link`; the others keep their stored value, among them the
        // image check in bits 14-15. Link up at speed 6 with frame type 1 gives 0x20 + 0x18 +
        // 0x200 = 0x0238.
        const std::uint16_t rest = stored == regs_.end() ? 0 : (std::uint16_t)(stored->second & ~0x063Cu);
        return (std::uint16_t)(rest | (link.up ? 0x20 : 0) | (link.speed & 7) << 2 | (link.frame_type & 3) << 9);
    }
    if (mmd == kVendor && reg == HalvikMailbox::kStatus)
        return mailbox_.PeekStatus();
    const std::uint32_t key = Route(mmd, reg);
    const auto &bank = (key & kSerdesBank) ? serdes_ : regs_;
    const auto found = bank.find(key);
    return found == bank.end() ? 0 : found->second;
}

std::uint16_t HalvikPhy::Read(unsigned mmd, unsigned reg)
{
    if (mmd == kVendor && reg == HalvikMailbox::kStatus)
        return mailbox_.ReadStatus();
    const auto busy = busy_until_.find(Key(mmd, reg));
    // Without a clock a reset never ends, and the register keeps reading 0x8000.
    if (busy != busy_until_.end() && (!clock_ || clock_->Peek() < busy->second))
        return 0x8000;
    return Peek(mmd, reg);
}

void HalvikPhy::Poke(unsigned mmd, unsigned reg, std::uint16_t value)
{
    const std::uint32_t key = Route(mmd, reg);
    ((key & kSerdesBank) ? serdes_ : regs_)[key] = value;
}

void HalvikPhy::Write(unsigned mmd, unsigned reg, std::uint16_t value)
{
    if (mmd == kVendor && reg == 0x4191 && (value & 1))
        vendor_resets_++;
    // Must come before the reset branch below, which returns early.
    if (mmd == 1 && reg == 0 && (value & 0x8000))
        ImageChecked();
    if ((mmd == 1 || mmd == 3) && reg == 0 && (value & 0x8000)) {
        // The idle value is stored at once and only Read() hides it until the deadline, so Peek()
        // shows 0x2040 during the reset. The written reset bit itself is never stored.
        busy_until_[Key(mmd, reg)] = (clock_ ? clock_->Peek() : 0) + reset_ns;
        regs_[Key(mmd, reg)] = kIdle;
        return;
    }
    // The value is stored before anything reacts to it. The mailbox takes its arguments from the
    // registers, so they have to be written before the command code.
    Poke(mmd, reg, value);
    if (mmd == 1)
        RamWritten(reg, value);
    if (mmd == kVendor && reg == HalvikMailbox::kCommand)
        mailbox_.Command(value);
}

} // namespace zkt::sim
