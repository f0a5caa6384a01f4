// The simulated 100-gigabit SPI flash controller: its operations on the
// flash image and its status.
#include "sim/ozuk/ozuk_spi.h"

#include <algorithm>

namespace zkt::sim {

// Runs flash operations behind register hooks. Writing the operation register empties the staged
// write data, so the data dwords must come after it and before the control write whose bit 31
// calls Start. Start carries out the operation on the image at once and leaves the status; read
// results wait in a queue that the read-data register hands out one dword per access, then all
// ones. Busy time is simulated by counting control reads: with a count of 2, two reads show bit 31
// and the third shows the stored value.
void OzukSpiController::Install(RegisterFile *file, std::function<std::vector<u8> &()> image)
{
    file_ = file;
    image_ = std::move(image);
    file->OnWrite(kOperation, [this](u64, u32, u32) { write_data_.clear(); });
    file->OnWrite(kWriteData, [this](u64, u32, u32 after) { write_data_.push_back(after); });
    file->OnRead(kReadData, [this](u64, u32) { return read_at_ < read_data_.size() ? read_data_[read_at_++] : ~0u; });
    file->OnRead(kControl, [this](u64, u32 stored) {
        if (busy_left_) {
            busy_left_--;
            return stored | 0x80000000u;
        }
        return stored;
    });
    file->OnWrite(kControl, [this](u64, u32, u32 after) {
        if (after & 0x80000000u)
            Start(after);
    });
}

void OzukSpiController::Start(u32 control)
{
    operations_++;
    last_control_ = control;
    busy_left_ = busy_reads_;
    started_.push_back({file_->Peek(kOperation), file_->Peek(kAddress)});
    if (stuck_)
        return; // bit 31 stays set
    const u32 operation = file_->Peek(kOperation), address = file_->Peek(kAddress), length = file_->Peek(kLength);
    std::vector<u8> &image = image_();
    u32 status = 0;
    // A forced failure uses up one count and ends before the image is touched, with the chosen
    // status bits in place of a computed status.
    if (fail_count_) {
        fail_count_--;
        file_->Poke(kStatus, fail_bits_);
        file_->Poke(kControl, control & ~0x80000000u);
        return;
    }
    // The sum is taken in 64 bits, so an address near 4 GiB cannot wrap round and pass as inside.
    const bool inside = (u64)address + length <= std::min<u64>(readable_, image.size());
    switch (operation) {
    case kRead:
        read_data_.clear();
        read_at_ = 0;
        // Bits 15-8 of control hold the dword count: a 16-byte read needs 4 there.
        if (((control >> 8) & 0xFF) * 4 != length)
            status |= 0x40000000u;
        else if (!inside)
            status |= 0x80000000u;
        for (u32 i = 0; status == 0 && i + 4 <= length; i += 4) {
            const u8 *at = &image[address + i];
            read_data_.push_back((u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24);
        }
        break;
    case kWrite:
        if (write_data_.size() * 4 != length)
            status |= 0x40000000u;
        else if (!inside)
            status |= 0x80000000u;
        for (u32 i = 0; status == 0 && i < write_data_.size(); i++) {
            for (u32 b = 0; b < 4; b++)
                image[address + 4 * i + b] = (u8)(write_data_[i] >> (8 * b));
        }
        write_data_.clear();
        break;
    case kErase: {
        // Any address within a sector erases all of it: 0x12345 clears 0x12000 to 0x12FFF.
        const u32 sector = address & ~0xFFFu;
        if ((u64)sector + 4096 > image.size())
            status |= 0x80000000u;
        else
            std::fill(image.begin() + sector, image.begin() + sector + 4096, 0xFF);
        break;
    }
    default:
        status |= 0x80000000u;
    }
    file_->Poke(kStatus, status);
    file_->Poke(kControl, control & ~0x80000000u);
}

} // namespace zkt::sim
