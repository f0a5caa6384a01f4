// The flash part of the simulated 40-gigabit function as the host's serial
// bit interface of the flash access register reaches it: an SPI NOR chip
// (JEDEC ID and size of the fitted part) whose cells are the NVM's words.
// The cells are taken from the NVM when the host selects the chip and given
// back when it lets go after a program, erase or status write, so the
// firmware, the window and the lines all see one flash.
#ifndef ZKT_SIM_BRENMOOR_NVM_SERIAL_H
#define ZKT_SIM_BRENMOOR_NVM_SERIAL_H

#include <vector>

#include "sim/blocks/flash_spi_chip.h"

namespace zkt::sim {

class BrenmoorSerialFlash {
public:
    // Access register bits: the lines, and the data the chip drives.
    static constexpr u32 kClock = 0x1, kSelect = 0x2, kDataIn = 0x4, kDataOut = 0x8;

    // The part: its ID as the chip tables know it (0: a part no ID command
    // names) and its size in bytes.
    void Configure(u16 id, u32 bytes, VirtualClock *clock);
    // The access register written while the host holds the lines.
    void Drive(u32 value, std::vector<u16> &words);
    // The host gave the lines back.
    void Release(std::vector<u16> &words);
    bool DataOut() const { return chip_.DataOut(); }
    SpiFlashChip &chip() { return chip_; }

private:
    void Load(const std::vector<u16> &words);
    void Store(std::vector<u16> &words);

    SpiFlashChip chip_;
    bool selected_ = false;
    size_t operations_seen_ = 0;
};

} // namespace zkt::sim

#endif
