// A simulated paged serial flash part (density code 7, 8192 pages) driven a
// byte at a time while selected: the JEDEC ID, the ready-form status 0xD7
// (bit 7 ready, bit 0 pages of 512 bytes), the page-size command 0x3D 2A 80
// A6 that turns 528-byte pages into 512-byte pages for good, reads 0x03 and
// 0x0B (one dummy byte), the buffered page program 0x82, the 8-page block
// erase 0x50 and the chip erase C7 94 80 9A. Addresses carry the page above
// bit 10 in 528-byte mode and are linear in 512-byte mode. Busy times run on
// the virtual clock; commands other than the status read are ignored while
// busy. Fault: a part stuck busy.
#ifndef ZKT_SIM_PAGED_FLASH_PART_H
#define ZKT_SIM_PAGED_FLASH_PART_H

#include <vector>

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

class VirtualClock;

class PagedFlashPart {
public:
    static constexpr u32 kPages = 8192;
    static constexpr u32 kPhysicalPage = 528;

    PagedFlashPart();
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    FlashStore &store() { return store_; }
    void SetPowerOfTwo(bool on) { power_of_two_ = on; }
    bool power_of_two() const { return power_of_two_; }
    u32 page_size() const { return power_of_two_ ? 512 : kPhysicalPage; }
    void SetStuckBusy(bool stuck) { stuck_busy_ = stuck; }
    void SetTimes(u64 page_program_ns, u64 block_erase_ns, u64 chip_erase_ns);
    bool busy() const;

    void Select();
    u8 Exchange(u8 out);
    void Deselect();

    // The cell of an address as the part's current page size reads it.
    u64 CellOf(u32 address) const;
    const std::vector<u8> &opcodes() const { return opcodes_; }

private:
    u64 Now() const;
    u8 OutputByte();

    FlashStore store_;
    VirtualClock *clock_ = nullptr;
    bool power_of_two_ = false;
    bool stuck_busy_ = false;
    u64 busy_until_ns_ = 0;
    u64 page_program_ns_ = 3000000;
    u64 block_erase_ns_ = 45000000;
    u64 chip_erase_ns_ = 2000000000;
    bool selected_ = false;
    std::vector<u8> frame_; // bytes taken in since selection
    u32 out_index_ = 0;
    std::vector<u8> opcodes_;
};

} // namespace zkt::sim

#endif
