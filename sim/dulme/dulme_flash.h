// The 10-gigabit controller's serial flash behind its flash access register
// (FLA): an SPI NOR chip whose lines the register drives while the grant is
// given (bit 0 clock, bit 1 chip select, bit 2 data to the chip, bit 3 data
// from it, bit 4 request, bit 5 grant), and the register-set erase (bits
// 20-28 sector with bit 29, or bit 31 for the device), busy (bit 30) for the
// chip's erase time on the virtual clock. The flash opcode register keeps
// what is written to it. A memory window above the registers reads the chip
// while the strap register shows the flash (WQ70 0x110F4 bits 0x2700, WQ72
// 0x11048 bits 0x1C4) and programs bytes while EEC enables writes.
#ifndef ZKT_SIM_DULME_DULME_FLASH_H
#define ZKT_SIM_DULME_DULME_FLASH_H

#include <mutex>
#include <vector>

#include "sim/blocks/flash_spi_chip.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeFlash {
public:
    static constexpr u32 kClock = 0x1, kSelect = 0x2, kDataIn = 0x4, kDataOut = 0x8, kRequest = 0x10,
                         kGrant = 0x20, kSectorErase = 0x20000000u, kBusy = 0x40000000u,
                         kDeviceErase = 0x80000000u;
    static constexpr u32 kSectorBytes = 4096;

    void Install(RegisterFile *registers, VirtualClock *clock, u32 fla);
    SpiFlashChip &chip() { return chip_; }
    // Bit 6 of the access register: the flash is reached through the
    // firmware (the WQ72 family's normal state).
    static constexpr u32 kThroughFirmware = 0x40;
    void SetThroughFirmware(bool on)
    {
        registers_->Poke(fla_, on ? registers_->Peek(fla_) | kThroughFirmware : registers_->Peek(fla_) & ~kThroughFirmware);
    }
    // The window: the strap register and the bits that show it, the control
    // register whose bits 4-5 = 10 enable writes; the straps' default for a
    // 2 MiB chip kept whole.
    void InstallWindow(u32 strap, u32 present_mask, u32 default_strap, u32 eec);
    // An access at `offset` into the window; false when there is none.
    bool WindowRead(u64 offset, unsigned width, u64 *value);
    bool WindowWrite(u64 offset, unsigned width, u64 value);

    // The register-set erases in order: the sector, or ~0 for the device.
    std::vector<u32> erases() const;

private:
    u32 OnRead(u32 stored);
    void OnWrite(u32 after);

    mutable std::recursive_mutex mutex_;
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    u32 fla_ = 0;
    u32 strap_ = 0, present_mask_ = 0, eec_ = 0;
    SpiFlashChip chip_;
    bool granted_ = false;
    u64 busy_until_ = 0;
    std::vector<u32> erases_;
};

} // namespace zkt::sim

#endif
