// The switch's SPI flash controller as a PEP sees it in BAR 4, with the
// flash lock and the 64-bit pair saved while the flash is owned. Words by
// index (byte offset = 4 x index): transmit data 0xC26, receive data 0xC27,
// header 0xC28, control 0xC29 (bits 0-9 speed, 10 enable, 11 shift the
// header, 13 shift data, 14 end the transaction, 15-16 header bytes 1, 2 or
// 0 for 4, 17-18 data bytes 1, 2 or 0 for 4, 19-20 a streamed chunk's bytes
// when not 0, 21 busy), lock 0x800 (bit 0), the pair 0x442/0x443. A
// transaction shifts the header (one byte: bits 0-7; two: bits 31-16; four:
// bits 31-0, most significant first) and the data (the low bytes of the
// transmit word, most significant first, while the bytes shifted in gather
// at the low end of the receive word) with the chip selected from its first
// byte until the end bit; with the controller disabled nothing is shifted.
//
// Settings: flash-chip ef4016|1f4401|1f2701 (ef4016: the 4 MiB SPI NOR chip;
// 1f4401: the 512 KiB paged part; 1f2701: the 4 MiB paged part),
// flash-page-size 528|512 (the paged parts' start: 528 on 1f2701, 512 on
// 1f4401; the page-size command takes effect at the part's next power
// cycle),
// flash-image <path> (the cells in a file), flash-lock free|held (held: an
// other owner keeps the lock bit), spi-busy-ns n|never (the controller's
// busy time after a transaction, 0), flash-stuck-busy on|off, flash-layout
// base|blank|stale-pointer|bad-checksum (the NVM a flash without an image
// starts with, pn40r_nvm_layout.h).
#ifndef ZKT_SIM_PN40R_PN40R_FLASH_H
#define ZKT_SIM_PN40R_PN40R_FLASH_H

#include <string>
#include <vector>

#include "sim/blocks/flash_spi_chip.h"
#include "sim/blocks/paged_flash_part.h"
#include "sim/pn40r/pn40r_nvm_layout.h"

namespace zkt::sim {

class VirtualClock;

class Pn40rFlash {
public:
    static constexpr u64 kTransmit = 0xC26 * 4, kReceive = 0xC27 * 4, kHeader = 0xC28 * 4, kControl = 0xC29 * 4;
    static constexpr u64 kLock = 0x800 * 4, kPairLow = 0x442 * 4, kPairHigh = 0x443 * 4;
    static constexpr u32 kBusy = 1u << 21;
    static constexpr u64 kNever = ~0ull;

    Pn40rFlash();
    static bool Owns(const std::string &key);
    static void AppendSettingNames(std::vector<std::string> *names);
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    // Puts the chip in place (the image opened) and the clock in use.
    void Attach(VirtualClock *clock);

    // BAR 4 accesses: false for offsets that are not the controller's.
    bool Read(u64 offset, u32 *value);
    bool Write(u64 offset, u32 value);

    bool paged() const { return paged_; }
    SpiFlashChip &chip() { return chip_; }
    PagedFlashPart &paged_part() { return paged_part_; }
    FlashStore &store() { return paged_ ? paged_part_.store() : chip_.store(); }
    void SetLockHeld(bool held) { lock_held_ = held; }
    // Another owner keeps the lock for `reads` reads of the lock register
    // only, starting after the next `after` reads: one acquisition (ten
    // attempts) fails, those before and after it work.
    void SetLockHeldForReads(u32 reads, u32 after = 0)
    {
        lock_held_reads_ = reads;
        lock_free_reads_ = after;
    }
    // Reads of the lock register so far (an acquisition reads it once per
    // attempt, a release once).
    u32 lock_reads() const { return lock_reads_; }
    void SetSpiBusy(u64 ns) { spi_busy_ns_ = ns; }
    // For tests: another owner takes the lock for `ns` of virtual time, from
    // now or right after the flash is next read at `address` (once).
    void HoldLockFor(u64 ns) { held_until_ns_ = Now() + ns; }
    void HoldLockAfterReadAt(u32 address, u64 ns)
    {
        hold_armed_ = true;
        hold_at_ = address;
        hold_ns_ = ns;
    }

    // For tests: every transaction the controller ran, and the writes to the
    // lock and the pair in their order.
    struct Transaction {
        u32 control = 0;
        u32 header = 0;
        std::vector<u8> header_bytes;
        std::vector<u8> data_out;
        std::vector<u8> data_in;
        bool ended = false;
    };
    struct Access {
        u64 offset;
        u32 value;
    };
    // The most recent transactions (model_log.h), and how many there were
    // since the history was last cleared.
    const std::vector<Transaction> &transactions() const { return transactions_; }
    size_t transaction_count() const { return transaction_count_; }
    const std::vector<Access> &accesses() const { return accesses_; }
    size_t register_reads() const { return register_reads_; }
    void ClearHistory();

private:
    u64 Now() const;
    void Run(u32 control);
    u8 Exchange(u8 out);
    void Select();
    void Deselect();

    SpiFlashChip chip_;
    PagedFlashPart paged_part_;
    VirtualClock *clock_ = nullptr;
    bool paged_ = false;
    u32 start_page_size_ = 0; // 0: the part's own
    std::string chip_name_ = "ef4016";
    std::string image_;
    Pn40rNvmLayout layout_ = Pn40rNvmLayout::kBase;
    bool lock_held_ = false;
    bool hold_armed_ = false;
    u32 hold_at_ = 0;
    u64 hold_ns_ = 0, held_until_ns_ = 0;
    u32 lock_held_reads_ = 0;
    u32 lock_free_reads_ = 0;
    u32 lock_reads_ = 0;
    bool stuck_busy_ = false;
    u64 spi_busy_ns_ = 0;
    u64 busy_until_ns_ = 0;
    bool selected_ = false;
    u32 transmit_ = 0, receive_ = 0, header_ = 0, control_ = 0, lock_ = 0, pair_low_ = 0, pair_high_ = 0;
    std::vector<Transaction> transactions_;
    size_t transaction_count_ = 0;
    std::vector<Access> accesses_;
    size_t register_reads_ = 0;
};

} // namespace zkt::sim

#endif
