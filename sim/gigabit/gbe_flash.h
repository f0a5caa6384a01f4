// The flash fitted to a simulated gigabit port, as the MAC presents it: an SPI
// flash chip behind the MAC's bit-banged flash lines (the flash access
// register, which hands the lines to the software only after a request is
// granted), the whole-flash erase the MAC runs on the access register's erase
// bit with its busy bit, the flash opcode register, the flash size register
// of the ZV20 and later parts, the flash ID register of the JQ40 generation,
// the memory window on a BAR of its own or after the 128-KiB register window,
// and the window reached through the I/O BAR's address/data pair at
// addresses from 0x80000.
//
// Registers (BAR 0):
//   0x0001C / 0x1201C flash access: bit 0 clock, bit 1 chip select, bit 2 data
//          in, bit 3 data out (read only), bit 4 request, bit 5 grant (read
//          only), bit 30 busy (read only), bit 31 erase the whole flash
//          (self-clearing); the other bits are plain storage
//   0x0103C flash opcodes (plain storage)
//   0x05BBC / 0x05BFC flash size: bits 10:8 log2(size / 64 KiB), bit 13 the
//          window shows the whole flash
//   0x12068 flash ID: byte 0 0x00, bytes 1-3 the JEDEC bytes; all ones
//          without a flash
// The window: EEPROM/flash control bits 5:4 = 10 let window writes program
// bytes; otherwise writes are dropped.
// A part whose NVM lives in this flash commits it on its own (CommitNvm):
// the NVM's two 4-KiB areas at the flash's start are erased with the
// sector-erase opcode of the flash opcode register, which the chip must
// know, and the NVM is programmed into the first.
//
// Topology settings:
//   mac-flash-chip            none | spi | parallel        (default none; a parallel
//                             chip's bus cycles are the window's byte accesses)
//   mac-flash-parallel-id     the parallel chip's ID       (default 0xbfd5)
//   mac-flash-jedec           the JEDEC bytes, e.g. 0xef4014, or none: the chip answers
//                             no ID command (default 0xef4014)
//   mac-flash-erase-opcodes   the erase opcodes the chip knows and what each erases, e.g.
//                             0xd7:4k,0xd8:64k,0xc7:chip (default: every common one)
//   mac-flash-size            chip size, K or M suffix     (default 1M)
//   mac-flash-window          none | bar:<n> | after-registers | sequencer:bar:<n>
//                             (default none; the last puts a chipset's software-
//                             sequencing flash controller on that BAR instead of
//                             a window, sim/gigabit/gbe_flash_swseq.h)
//   mac-flash-grant           yes | no: the MAC grants the lines (default yes)
//   mac-flash-size-register   the size register's value (default from the size)
//   mac-flash-id-register     the ID register's value (default from the JEDEC bytes)
//   mac-flash-erase-ms        how long the MAC's erase keeps the busy bit (default 100)
//   mac-flash-chip-erase-ns   how long the chip's own sector and block erases take
//   mac-flash-secured         yes | no: the flash is secured; the access register
//                             reads bit 6 and the size as log2(size / 64 KiB) in
//                             bits 19:17 (default no)
//   mac-flash-image           a file holding the chip's content
#ifndef ZKT_SIM_GBE_FLASH_H
#define ZKT_SIM_GBE_FLASH_H

#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/flash_parallel_chip.h"
#include "sim/blocks/flash_spi_chip.h"
#include "sim/gigabit/gbe_flash_swseq.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class GbeFlash {
public:
    static constexpr u32 kAccess = 0x0001C;
    static constexpr u32 kAccessJq = 0x1201C;
    static constexpr u32 kOpcodes = 0x0103C;
    static constexpr u32 kSizeZv20 = 0x05BBC;
    static constexpr u32 kSizeJq80 = 0x05BFC;
    static constexpr u32 kIdRegister = 0x12068;
    static constexpr u32 kClock = 0x01, kSelect = 0x02, kDataIn = 0x04, kDataOut = 0x08;
    static constexpr u32 kRequest = 0x10, kGrant = 0x20, kBusy = 0x40000000u, kErase = 0x80000000u;
    static constexpr u64 kRegisterWindow = 0x20000;
    static constexpr u32 kIoWindow = 0x80000;
    // EEPROM/flash control bits 5:4, 10 letting window writes program.
    static constexpr u32 kFlashWriteBits = 0x30;

    GbeFlash();

    // False when the key is not one of the flash's; *error set when it is
    // but the value is bad.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"mac-flash-chip", "mac-flash-parallel-id", "mac-flash-jedec", "mac-flash-erase-opcodes", "mac-flash-size", "mac-flash-window", "mac-flash-grant", "mac-flash-size-register", "mac-flash-id-register", "mac-flash-secured", "mac-flash-chip-erase-ns", "mac-flash-erase-ms", "mac-flash-image"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);
    void Attach(RegisterFile &registers, VirtualClock *clock, std::recursive_mutex &mutex);
    // The NVM committed into the flash (little-endian words).
    void CommitNvm(const std::vector<u8> &nvm);
    u32 nvm_commits() const { return nvm_commits_; }
    // Device reset: the request is dropped and the lines let go.
    void Reset();

    bool fitted() const { return fitted_; }
    // Whether a BAR access at an offset is one of the window's; the offset
    // inside the window.
    bool InWindow(int bar, u64 offset, u64 *window_offset) const;
    u64 WindowRead(u64 window_offset, unsigned width);
    void WindowWrite(u64 window_offset, unsigned width, u64 value);
    // The I/O window: the address port's value from 0x80000 on, the data
    // port's byte offset (0-3) and the width.
    static bool InIoWindow(u32 address) { return address >= kIoWindow; }
    u64 IoRead(u32 address, u64 port_offset, unsigned width);
    void IoWrite(u32 address, u64 port_offset, unsigned width, u64 value);

    SpiFlashChip &chip() { return chip_; }
    ParallelFlashChip &parallel_chip() { return parallel_; }
    GbeFlashSequencer &sequencer() { return sequencer_; }
    FlashStore &store() { return parallel_fitted_ ? parallel_.store() : chip_.store(); }

    // Knobs and what happened.
    void SetGrantWithheld(bool withheld) { grant_withheld_ = withheld; }
    void SetEraseStuck(bool stuck) { erase_stuck_ = stuck; }
    void SetSecured(bool secured) { secured_ = secured; }
    // Every value written to the access register with the erase bit set.
    const std::vector<u32> &erase_writes() const { return erase_writes_; }
    // Line changes the MAC dropped because the lines were not granted.
    u32 ungranted_line_writes() const { return ungranted_line_writes_; }
    u32 window_writes() const { return window_writes_; }

private:
    void Rebuild();
    u32 ReadAccess(u32 stored);
    void WriteAccess(u64 offset, u32 before, u32 after);
    bool Busy() const;
    u64 Now() const;
    u32 SizeExponent() const;
    u32 SizeRegister() const;
    u32 IdRegister() const;
    bool WritesEnabled() const;

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    SpiFlashConfig config_;
    SpiFlashChip chip_;
    std::string image_;
    bool fitted_ = false;
    bool parallel_fitted_ = false;
    ParallelFlashConfig parallel_config_;
    ParallelFlashChip parallel_;
    enum class Window { None, Bar, AfterRegisters, Sequencer } window_ = Window::None;
    GbeFlashSequencer sequencer_{chip_};
    int window_bar_ = -1;
    bool grant_withheld_ = false;
    bool erase_stuck_ = false;
    bool secured_ = false;
    bool size_register_set_ = false;
    u32 size_register_ = 0;
    bool id_register_set_ = false;
    u32 id_register_ = 0;
    u64 erase_ns_ = 100000000;
    u64 busy_until_ns_ = 0;
    bool erasing_ = false;
    std::vector<u32> erase_writes_;
    u32 ungranted_line_writes_ = 0;
    u32 window_writes_ = 0;
    u32 nvm_commits_ = 0;
};

} // namespace zkt::sim

#endif
