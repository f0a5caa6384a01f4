// The 10-gigabit controller's serial flash behind its flash access register.
#include "sim/dulme/dulme_flash.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {
constexpr u8 kSectorEraseOpcode = 0x20, kChipEraseOpcode = 0xC7;
}

void DulmeFlash::Install(RegisterFile *registers, VirtualClock *clock, u32 fla)
{
    registers_ = registers;
    clock_ = clock;
    fla_ = fla;
    chip_.SetClock(clock);
    registers->OnRead(fla, [this](u64, u32 stored) { return OnRead(stored); });
    registers->OnWrite(fla, [this](u64, u32, u32 after) { OnWrite(after); });
}

void DulmeFlash::InstallWindow(u32 strap, u32 present_mask, u32 default_strap, u32 eec)
{
    strap_ = strap;
    present_mask_ = present_mask;
    eec_ = eec;
    registers_->Poke(strap, default_strap);
}

bool DulmeFlash::WindowRead(u64 offset, unsigned width, u64 *value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!present_mask_ || !(registers_->Peek(strap_) & present_mask_) || offset + width > chip_.config().size)
        return false;
    u64 result = 0;
    for (unsigned i = 0; i < width; i++)
        result |= (u64)chip_.WindowRead(offset + i) << (8 * i);
    *value = result;
    return true;
}

bool DulmeFlash::WindowWrite(u64 offset, unsigned width, u64 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!present_mask_ || !(registers_->Peek(strap_) & present_mask_) || offset + width > chip_.config().size)
        return false;
    if ((registers_->Peek(eec_) & 0x30) == 0x20) {
        for (unsigned i = 0; i < width; i++)
            chip_.WindowProgram(offset + i, (u8)(value >> (8 * i)));
    }
    return true;
}

std::vector<u32> DulmeFlash::erases() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return erases_;
}

u32 DulmeFlash::OnRead(u32 stored)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u32 value = stored & ~(kGrant | kDataOut | kBusy);
    if (granted_)
        value |= kGrant;
    if (granted_ && chip_.DataOut())
        value |= kDataOut;
    if (clock_ && clock_->Peek() < busy_until_)
        value |= kBusy;
    return value;
}

void DulmeFlash::OnWrite(u32 after)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (after & (kSectorErase | kDeviceErase)) {
        const SpiFlashConfig &config = chip_.config();
        u64 busy_ns = config.sector_erase_ns;
        if (after & kDeviceErase) {
            chip_.ControllerErase(kChipEraseOpcode, 0, config.size);
            erases_.push_back(~0u);
            busy_ns = config.chip_erase_ns_per_mib * (config.size >> 20 ? config.size >> 20 : 1);
        } else {
            const u32 sector = (after >> 20) & 0x1FF;
            chip_.ControllerErase(kSectorEraseOpcode, (u64)sector * kSectorBytes, kSectorBytes);
            erases_.push_back(sector);
        }
        busy_until_ = (clock_ ? clock_->Peek() : 0) + busy_ns;
        // The command bits do not stay set.
        registers_->Poke(fla_, after & ~(kSectorErase | kDeviceErase | (0x1FFu << 20)));
        return;
    }
    granted_ = (after & kRequest) != 0;
    if (!granted_) {
        chip_.Release();
        return;
    }
    chip_.Pins((after & kClock) != 0, (after & kSelect) != 0, (after & kDataIn) != 0);
}

} // namespace zkt::sim
