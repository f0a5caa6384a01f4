// The paged serial flash part's command handling, frame by frame.
#include "sim/blocks/paged_flash_part.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Bytes clocked in through Exchange collect in frame_ between Select and Deselect. Reads and
// status are answered within the frame by OutputByte once their header is complete, while
// programs, erases and the page-size command act in Deselect on the collected bytes. Both paths
// turn addresses into cells of a store that is laid out in built-size pages in either mode, so a
// change of page size moves no data. Busy time is a deadline compared with the clock on demand, so
// nothing has to be scheduled.
constexpr u8 kPageSizeConfirm[3] = {0x2A, 0x80, 0xA6};
constexpr u8 kEraseConfirm[3] = {0x94, 0x80, 0x9A};

} // namespace

PagedFlashPart::PagedFlashPart() { Configure(PagedFlashGeometry()); }

void PagedFlashPart::Configure(const PagedFlashGeometry &geometry)
{
    geometry_ = geometry;
    page_shift_ = 0;
    // Finds the smallest power of two that holds a built page: 528 bytes give shift 10, 512 and
    // 264 give 9.
    while ((1u << page_shift_) < geometry.built_page)
        page_shift_++;
    store_.Reset((u64)geometry.pages * geometry.built_page);
    power_of_two_ = false;
    power_of_two_pending_ = false;
    busy_until_ns_ = 0;
    selected_ = false;
    frame_.clear();
    opcodes_.clear();
}

// The cells, the opcode log and a stuck-busy setting outlast the cycle; a running busy period does
// not.
void PagedFlashPart::PowerCycle()
{
    if (power_of_two_pending_)
        power_of_two_ = true;
    power_of_two_pending_ = false;
    busy_until_ns_ = 0;
    selected_ = false;
    frame_.clear();
}

// Without a clock time stands at 0, so a busy period once started does not run out by itself.
u64 PagedFlashPart::Now() const { return clock_ ? clock_->Peek() : 0; }

bool PagedFlashPart::busy() const { return stuck_busy_ || Now() < busy_until_ns_; }

u64 PagedFlashPart::CellOf(u32 address) const
{
    address &= 0xFFFFFF;
    const u32 built = geometry_.built_page;
    if (power_of_two_) {
        // With 512-byte pages kept in 528-byte ones, address 1541 is page 3, byte 5, so cell 3 *
        // 528 + 5 = 1589.
        const u32 binary = geometry_.binary_page;
        return (u64)(address / binary % geometry_.pages) * built + address % binary;
    }
    // Here cell 1589 has address 0xC05: page 3 above bit 10, byte 5. Byte numbers beyond the page,
    // 528 to 1023, are held at its last byte.
    const u32 byte = std::min<u32>(address & ((1u << page_shift_) - 1), built - 1);
    return (u64)((address >> page_shift_) % geometry_.pages) * built + byte;
}

size_t PagedFlashPart::HeaderBytes(u8 opcode) const
{
    switch (opcode) {
    case 0x03:
        return 4;
    case 0x0B:
        return 4 + geometry_.fast_read_dummy;
    case 0x9F:
    case 0xD7:
        return 1;
    default:
        return 0; // a command taking bytes in, acted on at deselection
    }
}

void PagedFlashPart::Select()
{
    selected_ = true;
    frame_.clear();
    out_index_ = 0;
}

u8 PagedFlashPart::OutputByte()
{
    const u8 opcode = frame_[0];
    const u32 index = out_index_++;
    switch (opcode) {
    case 0x9F:
        return index < 3 ? geometry_.id[index] : 0x00;
    case 0xD7:
        return (u8)((busy() ? 0x00 : 0x80) | (power_of_two_ ? 0x01 : 0x00));
    case 0x03:
    case 0x0B: {
        if (busy())
            return 0xFF;
        const u32 address = (u32)frame_[1] << 16 | (u32)frame_[2] << 8 | frame_[3];
        if (power_of_two_)
            return store_.Byte(CellOf(address + index));
        // A read runs on into the next page.
        const u32 built = geometry_.built_page;
        // Starting at byte 527 of page 3, index 1 gives 528, which carries into page 4, byte 0.
        // The modulo below brings the last page back round to page 0.
        const u32 byte = std::min<u32>(address & ((1u << page_shift_) - 1), built - 1) + index;
        const u32 page = (address >> page_shift_) + byte / built;
        return store_.Byte((u64)(page % geometry_.pages) * built + byte % built);
    }
    default:
        return 0xFF;
    }
}

u8 PagedFlashPart::Exchange(u8 out)
{
    if (!selected_)
        return 0xFF;
    // Bytes after the command header of a read or status are answers; the
    // byte clocked in with them is ignored.
    if (!frame_.empty()) {
        const size_t header = HeaderBytes(frame_[0]);
        // frame_ stops growing at the header length, which keeps the address intact while
        // out_index_ counts the answers.
        if (header && frame_.size() >= header)
            return OutputByte();
    }
    if (frame_.empty())
        opcodes_.push_back(out);
    frame_.push_back(out);
    return 0xFF;
}

void PagedFlashPart::Deselect()
{
    if (!selected_)
        return;
    selected_ = false;
    if (frame_.empty() || (busy() && frame_[0] != 0xD7))
        return;
    const u8 opcode = frame_[0];
    const auto confirmed = [&](const u8 *bytes) {
        // The length must match exactly: a fifth byte makes the command void.
        return frame_.size() == 4 && std::equal(bytes, bytes + 3, frame_.begin() + 1);
    };
    const u32 address = frame_.size() >= 4 ? ((u32)frame_[1] << 16 | (u32)frame_[2] << 8 | frame_[3]) : 0;
    const u32 built = geometry_.built_page;
    if (opcode == 0x3D && confirmed(kPageSizeConfirm)) {
        if (geometry_.page_size_at_power_cycle)
            power_of_two_pending_ = !power_of_two_;
        else
            power_of_two_ = true;
    } else if (opcode == 0xC7 && confirmed(kEraseConfirm)) {
        store_.Erase(0, store_.size());
        busy_until_ns_ = Now() + geometry_.chip_erase_ns;
    } else if (opcode == geometry_.program && frame_.size() >= 4) {
        // The bytes wrap inside the page. Through the buffer the page is
        // erased and written as a whole; otherwise the bytes sent only
        // clear bits of the cells.
        const u32 size = page_size();
        const u64 first = CellOf(address);
        const u64 page = first - first % built;
        u32 byte = (u32)(first - page);
        if (geometry_.program_erases) {
            // Cells that receive no byte end up 0xFF, so a frame with an address and no data
            // leaves the page erased.
            std::vector<u8> cells(built, 0xFF);
            for (size_t i = 4; i < frame_.size(); i++, byte = (byte + 1) % size)
                cells[byte] = frame_[i];
            store_.Erase(page, built);
            store_.Program(page, cells.data(), built);
        } else {
            for (size_t i = 4; i < frame_.size(); i++, byte = (byte + 1) % size)
                store_.Program(page + byte, &frame_[i], 1);
        }
        busy_until_ns_ = Now() + geometry_.page_program_ns;
    } else if (opcode == geometry_.block_erase && frame_.size() >= 4) {
        const u64 page = CellOf(address) / built;
        // Rounds down to a multiple of 8 pages: an address in page 13 erases pages 8 to 15.
        store_.Erase((page & ~7ull) * built, 8ull * built);
        busy_until_ns_ = Now() + geometry_.block_erase_ns;
    }
}

} // namespace zkt::sim
