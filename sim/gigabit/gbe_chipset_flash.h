// The chipset LAN's hardware-sequencing flash controller and the gigabit
// region of the platform's SPI flash behind it. The region holds the NVM
// twice, as bank 0 and bank 1 of equal size; word 0x13 of a bank carries its
// signature (bits 14-15 = 10b: valid). The flash behaves as NOR flash: a
// program cycle only clears bits, an erase sets a whole erase block to 0xFF.
//
// Registers (offsets in the flash-register window):
//   0x00 region   base sector bits 0-12, last sector bits 16-28 (4 KB sectors; read only)
//   0x04 status   0 done, 1 error, 2 access error (write one to clear), 3-4 erase
//                 block code, 5 cycle in progress, 14 descriptor valid
//   0x06 control  0 go, 1-2 cycle (0 read, 2 write, 3 erase), 8-9 byte count - 1
//   0x08 address  flash linear address, bits 0-23
//   0x10 data0    data, least significant byte first
// The 16-bit view (generations 19 to 24, a separate register window) takes 16
// and 32-bit accesses; a 32-bit access at 0x04 carries status in bits 0-15
// and control in bits 16-31. The 32-bit view (generation 25 on, the flash in
// the MAC register space) takes only 32-bit accesses, counts other widths as
// refused accesses, and places the region at flash address 0.
//
// Topology settings it answers (the chipset model offers them first):
//   flash-bank-words        words per NVM bank: 1024 to 32768, a multiple of 1024 (default 2048)
//   flash-base-sector       first 4 KB sector of the region, 16-bit view (default 16)
//   flash-erase-block       256 | 4k | 8k | 64k (default 4k)
//   flash-valid-bank        0 | 1 | none: the bank with the valid signature (default 0)
//   flash-image             a file holding the region (2 banks of bytes); every change goes back to it
//   flash-power-loss-after  flash cycles after which the power fails: later cycles end with an
//                           error until the next reset (default 0: never)
//   flash-stuck             yes | no: the controller never finishes a cycle (default no)
//   flash-descriptor        valid | invalid (default valid)
#ifndef ZKT_SIM_GBE_CHIPSET_FLASH_H
#define ZKT_SIM_GBE_CHIPSET_FLASH_H

#include <string>
#include <vector>

#include "sim/core/device_model.h"
#include "sim/blocks/gbe_eeprom.h"
#include "zel_types.h"

namespace zkt::sim {

class GbeChipsetFlash {
public:
    static constexpr u32 kRegion = 0x00;
    static constexpr u32 kStatus = 0x04;
    static constexpr u32 kControl = 0x06;
    static constexpr u32 kAddress = 0x08;
    static constexpr u32 kData0 = 0x10;
    static constexpr u32 kWindowBytes = 0x1000;
    static constexpr u32 kSectorBytes = 4096;
    static constexpr u32 kSignatureWord = 0x13;
    static constexpr u32 kNvmWords = 2048;

    static constexpr u16 kStatusDone = 0x0001;
    static constexpr u16 kStatusError = 0x0002;
    static constexpr u16 kStatusAccessError = 0x0004;
    static constexpr u16 kStatusInProgress = 0x0020;
    static constexpr u16 kStatusDescriptorValid = 0x4000;
    static constexpr u16 kControlGo = 0x0001;

    GbeChipsetFlash();

    // A topology setting; false when the key is not the flash's, *error set
    // when it is but the value is refused.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"flash-bank-words", "flash-base-sector", "flash-erase-block", "flash-valid-bank", "flash-image", "flash-power-loss-after", "flash-stuck", "flash-descriptor"};
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    // Without an image file or flash-image setting the region's valid bank
    // holds the words given (the port's eeprom-image) or, with none, the
    // default NVM with the port's address (its mac-address setting).
    void Attach(const DeviceHost &host, const u8 mac[6], const std::vector<u16> *words = nullptr);
    // Register accesses; offset inside the flash-register window.
    u64 Read(u32 offset, unsigned width);
    void Write(u32 offset, unsigned width, u64 value);
    // Device reset: the controller idles, power comes back, the content stays.
    void Reset();

    // The register view: 32-bit only with the region at flash address 0
    // (generation 25 on), or the separate 16-bit window.
    void SetDwordView(bool on);
    bool dword_view() const { return dword_view_; }

    // Geometry.
    u32 bank_words() const { return bank_words_; }
    u32 base_sector() const { return dword_view_ ? 0 : base_sector_; }
    u32 region_base() const { return base_sector() * kSectorBytes; } // flash address of bank 0
    u32 region_bytes() const { return (u32)content_.size(); }
    // The HW_STRAPS bits 1-5 that announce this bank size (generation 25 on).
    u32 StrapsBankField() const { return ((bank_words_ / 1024) - 1) & 0x1F; }

    // Content. The NVM image (up to 2048 words) goes into the given bank with a
    // valid signature and the other bank is erased; the default is bank 0 with
    // the image of the gigabit model's default content.
    void SetNvmImage(const std::vector<u16> &image, unsigned bank = 0);
    // The bank whose signature is valid (bank 0 first), -1 for none: what the
    // hardware reports after a reset.
    int ValidBank() const;
    u16 Word(unsigned bank, u32 index) const;
    u8 Byte(u32 region_offset) const;
    // Direct content change, as a programmer would make it (no NOR rules).
    void PokeWord(unsigned bank, u32 index, u16 value);
    const std::vector<u8> &content() const { return content_; }

    // Knobs.
    void SetEraseBlockCode(u32 code) { erase_code_ = code & 3; }
    void SetDescriptorValid(bool valid) { descriptor_valid_ = valid; }
    void SetStuck(bool stuck) { stuck_ = stuck; }
    // The power fails after this many more cycles (0: never); a reset brings it back.
    void SetPowerLossAfter(u32 cycles);
    bool power_lost() const { return power_lost_; }
    // Another master (the firmware) runs a cycle for this long from now: the
    // in-progress bit shows it and a go meanwhile ends with an error.
    void SetBusyFor(u64 nanoseconds);
    // The next n cycles at any address end with the error bit.
    void FailNextCycles(u32 n) { fail_next_ = n; }
    // The next n cycles whose bytes include this flash address end with the
    // error bit (a weak cell).
    void FailAddress(u32 address, u32 n)
    {
        fail_address_ = address;
        fail_address_count_ = n;
    }

    // What happened, for tests: the last cycles that ran (at most 8192).
    struct CycleRecord {
        u32 kind; // 0 read, 2 write, 3 erase
        u32 address;
        u32 bytes;
        bool ok;
    };
    const std::vector<CycleRecord> &cycle_log() const { return log_; }
    void ClearCycleLog() { log_.clear(); }
    u32 cycles() const { return cycles_; }
    const std::vector<u32> &erases() const { return erases_; } // flash addresses of erase cycles
    u32 write_cycles() const { return write_cycles_; }
    u32 refused_accesses() const { return refused_accesses_; }
    u64 status_reads() const { return status_reads_; } // reads of the status register, for the pollers' cost

private:
    bool Busy() const;
    u16 Status() const;
    void WriteStatus(u16 value);
    void WriteControl(u16 value);
    void RunCycle();
    bool InRegion(u32 address, u32 bytes) const;
    void Resize(u32 bank_words);
    void Store(u32 region_offset, u32 count);
    void FillDefault(const u8 mac[6], const std::vector<u16> *words);
    void Log(u32 kind, u32 address, u32 bytes, bool ok);

    DeviceHost host_;
    ImageFile file_;
    std::vector<u8> content_;
    bool dword_view_ = false;
    bool content_set_ = false;
    u32 bank_words_ = 2048;
    u32 base_sector_ = 16;
    u32 erase_code_ = 1;
    int initial_bank_ = 0;
    bool descriptor_valid_ = true;
    bool stuck_ = false;
    u32 power_loss_at_ = 0; // the cycle count after which the power is gone
    bool power_lost_ = false;
    u64 busy_until_ns_ = 0;
    u32 fail_next_ = 0;
    u32 fail_address_ = 0;
    u32 fail_address_count_ = 0;
    std::vector<CycleRecord> log_;

    u16 status_flags_ = 0; // done, error, access error, in progress
    u16 control_ = 0;
    u32 address_ = 0;
    u32 data0_ = 0;

    u32 cycles_ = 0;
    u64 status_reads_ = 0;
    u32 write_cycles_ = 0;
    u32 refused_accesses_ = 0;
    std::vector<u32> erases_;
};

} // namespace zkt::sim

#endif
