// The shadow-RAM banks in the 10-gigabit controller's serial flash.
#include "sim/dulme/dulme_shadow_banks.h"

#include <algorithm>
#include <vector>

namespace zkt::sim {

namespace {
// Store copies the shadow RAM into a flash bank, and OnFlashChange carries later changes of the
// active bank back the other way. The storing_ flag separates the two directions.
constexpr u8 kSignatureMask = 0xC0, kSignatureValid = 0x40;
}

void DulmeShadowBanks::Attach(SpiFlashChip *chip, GbeEeprom *shadow, u32 bank_bytes, unsigned active)
{
    chip_ = chip;
    shadow_ = shadow;
    bank_bytes_ = bank_bytes;
    active_ = active & 1;
    // The listener captures this object, so it must stay in place while the flash store can call
    // it.
    chip_->store().SetChangeListener([this](u64 offset, u64 length) { OnFlashChange(offset, length); });
    if (!Valid(0) && !Valid(1))
        Store(active_);
    else if (Valid(active_))
        OnFlashChange((u64)active_ * bank_bytes_, bank_bytes_);
}

bool DulmeShadowBanks::Valid(unsigned bank) const
{
    return chip_ && (chip_->store().Byte((u64)bank * bank_bytes_) & kSignatureMask) == kSignatureValid;
}

u16 DulmeShadowBanks::Word(unsigned bank, u32 index) const
{
    // Words outside the bank read as 0xFFFF, like erased flash.
    if (!chip_ || (u64)index * 2 + 1 >= bank_bytes_)
        return 0xFFFF;
    const u64 at = (u64)(bank & 1) * bank_bytes_ + (u64)index * 2;
    return (u16)(chip_->store().Byte(at) | chip_->store().Byte(at + 1) << 8);
}

void DulmeShadowBanks::Store(unsigned bank)
{
    if (!chip_)
        return;
    FlashStore &store = chip_->store();
    active_ = bank & 1;
    const u64 start = (u64)active_ * bank_bytes_;
    const u32 words = std::min<u32>(shadow_->word_count(), bank_bytes_ / 2);
    // Bank bytes beyond the shadow RAM's words stay 0xFF.
    std::vector<u8> bytes(bank_bytes_, 0xFF);
    for (u32 i = 0; i < words; i++) {
        const u16 word = shadow_->Word(i);
        bytes[2 * i] = (u8)word;
        bytes[2 * i + 1] = (u8)(word >> 8);
    }
    // Erase and Program report changes too; the flag keeps them from being loaded back into the
    // shadow RAM.
    storing_ = true;
    store.Erase(start, bank_bytes_);
    store.Program(start, bytes.data(), bytes.size());
    // The bank left behind is no longer the one to load.
    const u64 other = (u64)(active_ ^ 1) * bank_bytes_;
    // Programming flash can clear bits without an erase: 0x5A becomes 0x1A, whose signature bits
    // 00 are invalid. A first byte of 0xFF is already invalid and is left alone.
    const u8 invalid = (u8)(store.Byte(other) & ~kSignatureMask);
    if (store.Byte(other) != 0xFF)
        store.Program(other, &invalid, 1);
    storing_ = false;
}

void DulmeShadowBanks::OnFlashChange(u64 offset, u64 length)
{
    if (storing_ || !shadow_ || !Valid(active_))
        return;
    const u64 start = (u64)active_ * bank_bytes_;
    const u64 from = std::max(offset, start), to = std::min(offset + length, start + bank_bytes_);
    // Rounds down to a whole word, so a change of only byte 5 in the bank reloads word 2.
    for (u64 at = from & ~1ull; at < to; at += 2) {
        const u32 index = (u32)((at - start) / 2);
        if (index < shadow_->word_count())
            shadow_->SetWord(index, Word(active_, index));
    }
}

} // namespace zkt::sim
