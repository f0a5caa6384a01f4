// A simulated software-sequenced flash engine over a flash store: a control
// register taking a 24-bit address and an opcode (0 read, 1 write, 2 erase
// the 4 KB sector), a burst-count register and a data register that moves
// one 32-bit word (little-endian, the lowest address in bits 0-7) per access.
// Control reads back bit 28 once a command was accepted, bit 29 while a cycle
// runs, bit 30 when done and bit 31 when the whole burst has moved. Writes and
// erases need the flash ownership the port grants; data words written
// without it are dropped. Programs and erases take time on the virtual
// clock. Faults: an engine that never reports done, one that rejects every
// command.
#ifndef ZKT_SIM_FLASH_SWSEQ_ENGINE_H
#define ZKT_SIM_FLASH_SWSEQ_ENGINE_H

#include <functional>
#include <utility>
#include <vector>

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

class VirtualClock;

class SoftwareSequencedFlash {
public:
    static constexpr u32 kAccepted = 0x10000000;
    static constexpr u32 kCycle = 0x20000000;
    static constexpr u32 kDone = 0x40000000;
    static constexpr u32 kBurstDone = 0x80000000;
    static constexpr u32 kSector = 4096;

    void Attach(FlashStore *store, VirtualClock *clock, std::function<bool()> owned)
    {
        store_ = store;
        clock_ = clock;
        owned_ = std::move(owned);
    }

    u32 ReadControl() const;
    void WriteControl(u32 value);
    void WriteCount(u32 value) { count_ = value & 0xFFF; }
    u32 count() const { return count_; }
    u32 ReadData();
    void WriteData(u32 value);

    void SetNeverDone(bool never) { never_done_ = never; }
    void SetRejects(bool rejects) { rejects_ = rejects; }
    void SetTimes(u64 word_program_ns, u64 sector_erase_ns)
    {
        word_program_ns_ = word_program_ns;
        sector_erase_ns_ = sector_erase_ns;
    }

    // What happened, for tests.
    u32 commands() const { return commands_; }
    u32 dropped_words() const { return dropped_words_; }
    const std::vector<u32> &erased_sectors() const { return erased_sectors_; }
    // Write commands as (address, burst bytes).
    const std::vector<std::pair<u32, u32>> &write_bursts() const { return write_bursts_; }

private:
    u64 Now() const;
    bool Busy() const;
    void StartCycle(u64 nanoseconds);

    FlashStore *store_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::function<bool()> owned_;
    u32 control_ = 0;
    u32 count_ = 0;
    u32 opcode_ = 0;
    u32 address_ = 0;
    u32 remaining_ = 0;
    u32 last_word_ = 0;
    bool accepted_ = false;
    u64 busy_until_ns_ = 0;
    bool never_done_ = false;
    bool rejects_ = false;
    u64 word_program_ns_ = 2000;
    u64 sector_erase_ns_ = 1000000;
    u32 commands_ = 0;
    u32 dropped_words_ = 0;
    std::vector<u32> erased_sectors_;
    std::vector<std::pair<u32, u32>> write_bursts_;
};

} // namespace zkt::sim

#endif
