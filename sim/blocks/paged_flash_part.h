// A simulated paged serial flash part driven a byte at a time while
// selected: the JEDEC ID, the ready-form status 0xD7 (bit 7 ready, bit 0
// pages of a power of two), the page-size command 0x3D 2A 80 A6 that turns
// the built page size (528 or 264 bytes, or a part built with 512 or 256)
// into the power of two for good (at once, or at the next power cycle as
// the build says), reads 0x03 and 0x0B (0x0B with the
// part's dummy bytes), the page program (through the buffer, the page
// erased first, or straight into the cells), the 8-page block erase and the
// chip erase C7 94 80 9A. Addresses carry the page above the bits of the
// built page size in that mode and are linear once the pages are a power of
// two. Busy times run on the virtual clock; commands other than the status
// read are ignored while busy. Fault: a part stuck busy.
#ifndef ZKT_SIM_PAGED_FLASH_PART_H
#define ZKT_SIM_PAGED_FLASH_PART_H

#include <vector>

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

class VirtualClock;

// What a paged part is built as. The default is the 4 MiB part of 8192
// pages of 528 bytes.
struct PagedFlashGeometry {
    u8 id[3] = {0x1F, 0x27, 0x01};
    u32 pages = 8192;
    u32 built_page = 528;  // bytes of a page as the part comes
    u32 binary_page = 512; // bytes of a page once set to a power of two
    u8 program = 0x82;
    bool program_erases = true; // the program rewrites the whole page through the buffer
    u8 block_erase = 0x50;
    u32 fast_read_dummy = 1; // bytes between the address of 0x0B and its data
    u64 page_program_ns = 3000000;
    u64 block_erase_ns = 45000000;
    u64 chip_erase_ns = 2000000000;
    // The page-size command takes effect at the next power cycle rather
    // than at once; until then the part keeps its pages as they were.
    bool page_size_at_power_cycle = false;
};

class PagedFlashPart {
public:
    PagedFlashPart();
    // A part of the given build, erased and in its built page size.
    void Configure(const PagedFlashGeometry &geometry);
    const PagedFlashGeometry &geometry() const { return geometry_; }
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    FlashStore &store() { return store_; }
    void SetPowerOfTwo(bool on) { power_of_two_ = on; }
    bool power_of_two() const { return power_of_two_; }
    // A page-size command taken and waiting for the power cycle.
    bool page_size_change_pending() const { return power_of_two_pending_; }
    // Power off and on: a pending page-size change takes effect.
    void PowerCycle();
    u32 page_size() const { return power_of_two_ ? geometry_.binary_page : geometry_.built_page; }
    void SetStuckBusy(bool stuck) { stuck_busy_ = stuck; }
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
    size_t HeaderBytes(u8 opcode) const;

    PagedFlashGeometry geometry_;
    u32 page_shift_ = 10; // the page's place in an address of the built size
    FlashStore store_;
    VirtualClock *clock_ = nullptr;
    bool power_of_two_ = false;
    bool power_of_two_pending_ = false;
    bool stuck_busy_ = false;
    u64 busy_until_ns_ = 0;
    bool selected_ = false;
    std::vector<u8> frame_; // bytes taken in since selection
    u32 out_index_ = 0;
    std::vector<u8> opcodes_;
};

} // namespace zkt::sim

#endif
