// The paged serial flash part's command handling, frame by frame.
#include "sim/blocks/paged_flash_part.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

constexpr u8 kPageSizeConfirm[3] = {0x2A, 0x80, 0xA6};
constexpr u8 kEraseConfirm[3] = {0x94, 0x80, 0x9A};

} // namespace

PagedFlashPart::PagedFlashPart() { store_.Reset((u64)kPages * kPhysicalPage); }

void PagedFlashPart::SetTimes(u64 page_program_ns, u64 block_erase_ns, u64 chip_erase_ns)
{
    page_program_ns_ = page_program_ns;
    block_erase_ns_ = block_erase_ns;
    chip_erase_ns_ = chip_erase_ns;
}

u64 PagedFlashPart::Now() const { return clock_ ? clock_->Peek() : 0; }

bool PagedFlashPart::busy() const { return stuck_busy_ || Now() < busy_until_ns_; }

u64 PagedFlashPart::CellOf(u32 address) const
{
    address &= 0x3FFFFF;
    if (power_of_two_)
        return (u64)(address / 512) * kPhysicalPage + address % 512;
    const u32 byte = std::min<u32>(address & 0x3FF, kPhysicalPage - 1);
    return (u64)((address >> 10) % kPages) * kPhysicalPage + byte;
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
    case 0x9F: {
        const u8 id[4] = {0x1F, 0x27, 0x01, 0x00};
        return index < 4 ? id[index] : 0x00;
    }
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
        const u32 byte = (address & 0x3FF) + index;
        const u32 page = (address >> 10) + byte / kPhysicalPage;
        return store_.Byte((u64)(page % kPages) * kPhysicalPage + byte % kPhysicalPage);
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
        const u8 opcode = frame_[0];
        const size_t header = opcode == 0x03 ? 4 : opcode == 0x0B ? 5 : opcode == 0x9F || opcode == 0xD7 ? 1 : 0;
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
        return frame_.size() == 4 && std::equal(bytes, bytes + 3, frame_.begin() + 1);
    };
    const u32 address = frame_.size() >= 4 ? ((u32)frame_[1] << 16 | (u32)frame_[2] << 8 | frame_[3]) : 0;
    if (opcode == 0x3D && confirmed(kPageSizeConfirm)) {
        power_of_two_ = true;
    } else if (opcode == 0xC7 && confirmed(kEraseConfirm)) {
        store_.Erase(0, store_.size());
        busy_until_ns_ = Now() + chip_erase_ns_;
    } else if (opcode == 0x82 && frame_.size() >= 4) {
        // Through the buffer: the page is erased and written as a whole,
        // the bytes wrapping inside the page.
        const u32 size = page_size();
        const u64 first = CellOf(address);
        const u64 page = first - first % kPhysicalPage;
        std::vector<u8> cells(kPhysicalPage, 0xFF);
        u32 byte = (u32)(first - page);
        for (size_t i = 4; i < frame_.size(); i++, byte = (byte + 1) % size)
            cells[byte] = frame_[i];
        store_.Erase(page, kPhysicalPage);
        store_.Program(page, cells.data(), kPhysicalPage);
        busy_until_ns_ = Now() + page_program_ns_;
    } else if (opcode == 0x50 && frame_.size() >= 4) {
        const u64 first = CellOf(address);
        const u64 page = first / kPhysicalPage;
        store_.Erase((page & ~7ull) * kPhysicalPage, 8ull * kPhysicalPage);
        busy_until_ns_ = Now() + block_erase_ns_;
    }
}

} // namespace zkt::sim
