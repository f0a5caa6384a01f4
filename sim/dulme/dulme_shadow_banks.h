// The two shadow-RAM banks at the start of the 10-gigabit controller's
// serial flash (WQ70: 4 KB each at 0 and 4096; the WQ72 family: 0x4000 each
// at 0 and 0x4000). A bank is valid when bits 7:6 of its first byte are 01.
// A commit writes the shadow RAM into the bank that turns active and clears
// the signature of the other one; a change the flash takes in the active,
// valid bank (a host-interface write, the memory window, the serial lines)
// is loaded into the shadow RAM, as the firmware reloads it from the bank.
#ifndef ZKT_SIM_DULME_SHADOW_BANKS_H
#define ZKT_SIM_DULME_SHADOW_BANKS_H

#include "sim/blocks/flash_spi_chip.h"
#include "sim/blocks/gbe_eeprom.h"

namespace zkt::sim {

class DulmeShadowBanks {
public:
    // The flash that holds the banks, the shadow RAM and a bank's size. When
    // neither bank is valid the shadow RAM is written into `active`; else
    // the shadow RAM is loaded from the active bank when that one is valid.
    void Attach(SpiFlashChip *chip, GbeEeprom *shadow, u32 bank_bytes, unsigned active);
    bool attached() const { return chip_ != nullptr; }
    u32 bank_bytes() const { return bank_bytes_; }

    // The shadow RAM written into `bank`, which turns active; the other
    // bank's signature is cleared.
    void Store(unsigned bank);
    // A word of a bank as the flash holds it.
    u16 Word(unsigned bank, u32 index) const;
    bool Valid(unsigned bank) const;
    // The bank the shadow RAM follows (a test knob may move it).
    void SetActive(unsigned bank) { active_ = bank & 1; }
    unsigned active() const { return active_; }

private:
    void OnFlashChange(u64 offset, u64 length);

    SpiFlashChip *chip_ = nullptr;
    GbeEeprom *shadow_ = nullptr;
    u32 bank_bytes_ = 0;
    unsigned active_ = 0;
    bool storing_ = false;
};

} // namespace zkt::sim

#endif
