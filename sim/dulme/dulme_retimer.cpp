// The OR4227 retimer and the port expander that drives its reset line.
#include "sim/dulme/dulme_retimer.h"

#include "sim/blocks/shared_by_key.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Two bus slaves keep their state between calls: a transfer opens with Start, moves bytes through
// WriteByte or ReadByte, and ends with Stop. The retimer collects written bytes until a checksum
// falls due and only then touches its register map. Expander writes end in Apply, which turns the
// output and configuration bytes into a level for the retimer's ResetLine. The retimer's mutex is
// recursive because its bus methods call Get and Set while holding it.
u8 OnesAdd(u8 a, u8 b)
{
    u32 sum = (u32)a + b;
    if (sum > 0xFF)
        sum = (sum & 0xFF) + 1;
    return (u8)sum;
}

u8 Checksum(const std::vector<u8> &bytes, size_t count)
{
    u8 sum = 0;
    for (size_t i = 0; i < count; i++)
        sum = OnesAdd(sum, bytes[i]);
    return (u8)~sum;
}

} // namespace

DulmeRetimer::DulmeRetimer(VirtualClock *clock) : clock_(clock)
{
    regs_[kFuseLoad] = 1;
    regs_[kEepromStatus] = 1;
}

bool DulmeRetimer::Start(u8 address, bool read)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The constant holds the 8-bit form, so 0xBE is compared as 0x5F. While the reset line is low
    // the retimer does not acknowledge its address.
    selected_ = address == (kAddress >> 1) && line_high_;
    if (!selected_)
        return false;
    if (!read) {
        bytes_.clear();
        reading_ = false;
        return true;
    }
    // A read after the register and its checksum.
    if (bytes_.size() != 3 || !(bytes_[0] & 1))
        return false;
    reading_ = true;
    // Register bits 14:8 travel in bits 7:1 of the first byte: 0xA1, 0x01 gives 0xA0 << 7 | 0x01 =
    // 0x5001.
    const u16 value = Get((u16)((bytes_[0] & 0xFE) << 7 | bytes_[1]));
    out_[0] = (u8)(value >> 8);
    out_[1] = (u8)value;
    out_[2] = (u8)~OnesAdd(out_[0], out_[1]);
    out_index_ = 0;
    return true;
}

bool DulmeRetimer::WriteByte(u8 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!selected_ || reading_)
        return false;
    bytes_.push_back(value);
    const bool read_request = bytes_[0] & 1;
    if (read_request && bytes_.size() == 3 && Checksum(bytes_, 2) != value) {
        bad_checksums_++;
        return false;
    }
    if (!read_request && bytes_.size() == 5) {
        // Writing 0x1234 to register 0x0002 sends 00 02 12 34; these sum to 0x48, so the fifth
        // byte must be 0xB7.
        if (Checksum(bytes_, 4) != value) {
            bad_checksums_++;
            return false;
        }
        Set((u16)((bytes_[0] & 0xFE) << 7 | bytes_[1]), (u16)(bytes_[2] << 8 | bytes_[3]));
    }
    return bytes_.size() <= 5;
}

u8 DulmeRetimer::ReadByte()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return out_index_ < 3 ? out_[out_index_++] : 0xFF;
}

void DulmeRetimer::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    selected_ = false;
    reading_ = false;
}

void DulmeRetimer::ResetLine(bool high)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Apply runs on every expander register write, so an unchanged level must not count as another
    // reset.
    if (high == line_high_)
        return;
    line_high_ = high;
    if (!high) {
        regs_.clear();
        regs_[kFuseLoad] = 0;
        return;
    }
    resets_++;
    const u64 generation = ++generation_;
    auto loaded = [this, generation] {
        std::lock_guard<std::recursive_mutex> inner(mutex_);
        // A load scheduled before a later reset finds a newer generation, or the line low, and
        // must not mark the fuses loaded early.
        if (generation != generation_ || !line_high_)
            return;
        regs_[kFuseLoad] = 1;
        regs_[kEepromStatus] = 1;
    };
    if (clock_ && fuse_ns_)
        clock_->ScheduleAfter(fuse_ns_, loaded);
    else
        loaded();
}

u16 DulmeRetimer::Get(u16 reg) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (reg == kIdentityRegister)
        return kIdentity;
    auto found = regs_.find(reg);
    return found == regs_.end() ? 0 : found->second;
}

void DulmeRetimer::Set(u16 reg, u16 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (reg != kIdentityRegister)
        regs_[reg] = value;
}

bool DulmePortExpander::Start(u8 address, bool read)
{
    selected_ = address == (kAddress >> 1);
    // A read start keeps the register chosen by the preceding write; only a write start expects a
    // new register number.
    if (selected_ && !read)
        have_register_ = false;
    return selected_;
}

bool DulmePortExpander::WriteByte(u8 value)
{
    if (!selected_)
        return false;
    if (!have_register_) {
        reg_ = value & 7;
        have_register_ = true;
        return true;
    }
    // The register number does not advance, so further data bytes overwrite the same register.
    regs_[reg_] = value;
    Apply();
    return true;
}

u8 DulmePortExpander::ReadByte()
{
    return regs_[reg_];
}

void DulmePortExpander::Stop()
{
    selected_ = false;
}

void DulmePortExpander::Apply()
{
    // A pin set as input floats high.
    const bool driven = !(regs_[kConfig] & kRetimerReset);
    retimer_->ResetLine(!driven || (regs_[kOutput] & kRetimerReset));
}

std::shared_ptr<DulmeRetimerBoard> DulmeRetimerBoard::Of(const std::string &adapter)
{
    return SharedByKey<DulmeRetimerBoard>(adapter);
}

} // namespace zkt::sim
