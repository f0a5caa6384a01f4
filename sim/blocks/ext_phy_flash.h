// A simulated external copper PHY with an SPI flash behind its NVR
// interface, answering clause-45 registers by device and register number.
// Device 30 holds the NVR registers: control 0x0100 (bits 0-7 opcode, bit 10
// keep the flash selected for the next command, bit 14 data go to the flash,
// bit 15 start, reading 1 until the command ends, bit 8 busy), address
// 0x0102/0x0103, data 0x0104/0x0105 (byte 0 is the low byte of 0x0105),
// configuration 0xC450 (bits 8-10 data bytes, 4-6 dummy bytes, 0-1 address
// bytes); a command is clocked into the flash chip model as one SPI frame, or
// as the continuation of the frame a previous command kept open; a command
// with address bytes advances the address by its data bytes. Register 0x0000
// of devices 1 and 30 has a self-clearing soft-reset bit 15. Every other
// register keeps what was written or set. Fault: an NVR that never finishes.
// The flash is an SPI NOR chip model, or the paged flash part of
// paged_flash_part.h with the chip's identity and size and 256-byte pages.
#ifndef ZKT_SIM_EXT_PHY_FLASH_H
#define ZKT_SIM_EXT_PHY_FLASH_H

#include <map>
#include <vector>

#include "sim/blocks/flash_spi_chip.h"
#include "sim/blocks/paged_flash_part.h"

namespace zkt::sim {

class ExternalPhyFlash {
public:
    static constexpr u32 kNvrDevice = 30;
    static constexpr u32 kNvrControl = 0x0100;
    static constexpr u32 kNvrAddressHigh = 0x0102;
    static constexpr u32 kNvrAddressLow = 0x0103;
    static constexpr u32 kNvrDataHigh = 0x0104;
    static constexpr u32 kNvrDataLow = 0x0105;
    static constexpr u32 kNvrConfig = 0xC450;
    static constexpr u16 kStart = 0x8000;
    static constexpr u16 kBusy = 0x0100;
    static constexpr u16 kKeepSelected = 0x0400;
    static constexpr u16 kToFlash = 0x4000;

    SpiFlashChip &flash() { return flash_; }
    // The flash fitted: the chip model, or the paged part with the same
    // identity and size (its page size not yet a power of two).
    void Configure(const SpiFlashConfig &config, bool paged);
    PagedFlashPart &paged_part() { return paged_; }
    FlashStore &store() { return is_paged_ ? paged_.store() : flash_.store(); }
    bool power_of_two() const { return paged_.power_of_two(); }
    void SetClock(VirtualClock *clock)
    {
        flash_.SetClock(clock);
        paged_.SetClock(clock);
    }

    u16 Read(u32 device, u32 reg);
    void Write(u32 device, u32 reg, u16 value);
    // A register value as the PHY's firmware sets it.
    void SetRegister(u32 device, u32 reg, u16 value) { registers_[Key(device, reg)] = value; }
    u16 Register(u32 device, u32 reg) const;

    void SetNvrHang(bool hang) { hang_ = hang; }
    // The command words run, the most recent ones, for tests.
    const std::vector<u16> &commands() const { return commands_; }

private:
    static u32 Key(u32 device, u32 reg) { return device << 16 | (reg & 0xFFFF); }
    void Run(u16 command);
    void SpiFrame(u8 opcode, u32 address, u32 address_bytes, u32 dummy_bytes, u8 *data, u32 data_bytes,
                  bool to_flash, bool keep);
    void PagedFlashFrame(u8 opcode, u32 address, u32 address_bytes, u32 dummy_bytes, u8 *data, u32 data_bytes,
                         bool to_flash, bool keep);
    void ClockOut(u8 byte);
    u8 ClockIn();

    SpiFlashChip flash_;
    PagedFlashPart paged_;
    bool is_paged_ = false;
    std::map<u32, u16> registers_;
    bool selected_ = false; // a frame kept open by the previous command
    bool hang_ = false;
    std::vector<u16> commands_;
};

} // namespace zkt::sim

#endif
