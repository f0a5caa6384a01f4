// The simulated external copper PHY: its registers and the NVR interface
// that turns command words into SPI frames on the flash chip model.
#include "sim/blocks/ext_phy_flash.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

constexpr u16 kSoftReset = 0x8000;

} // namespace

void ExternalPhyFlash::Configure(const SpiFlashConfig &config, bool paged)
{
    config_ = config;
    paged_ = paged;
    flash_.Configure(config);
    paged_store_.Reset(paged ? config.size : 0);
    power_of_two_ = false;
    busy_until_ns_ = 0;
    selected_ = false;
}

u16 ExternalPhyFlash::Register(u32 device, u32 reg) const
{
    const auto found = registers_.find(Key(device, reg));
    return found == registers_.end() ? 0 : found->second;
}

u16 ExternalPhyFlash::Read(u32 device, u32 reg)
{
    return Register(device, reg);
}

void ExternalPhyFlash::Write(u32 device, u32 reg, u16 value)
{
    if (reg == 0x0000 && (device == 1 || device == kNvrDevice)) {
        registers_[Key(device, reg)] = value & ~kSoftReset; // the reset is over at once
        return;
    }
    if (device == kNvrDevice && reg == kNvrControl && (value & kStart)) {
        if (Register(device, reg) & kBusy)
            return; // a command still runs: the interface takes no other
        commands_.push_back(value);
        if (hang_) {
            registers_[Key(device, reg)] = value | kBusy;
            return;
        }
        registers_[Key(device, reg)] = value;
        Run(value);
        registers_[Key(device, reg)] = value & ~(kStart | kBusy);
        return;
    }
    registers_[Key(device, reg)] = value;
}

void ExternalPhyFlash::ClockOut(u8 byte)
{
    for (int bit = 7; bit >= 0; bit--) {
        const bool level = (byte >> bit) & 1;
        flash_.Pins(false, false, level);
        flash_.Pins(true, false, level);
        flash_.Pins(false, false, level);
    }
}

u8 ExternalPhyFlash::ClockIn()
{
    u8 value = 0;
    for (int bit = 0; bit < 8; bit++) {
        value = (u8)(value << 1 | (flash_.DataOut() ? 1 : 0));
        flash_.Pins(true, false, false);
        flash_.Pins(false, false, false);
    }
    return value;
}

void ExternalPhyFlash::Run(u16 command)
{
    const u16 config = Register(kNvrDevice, kNvrConfig);
    const u32 data_bytes = std::min<u32>((config >> 8) & 7, 4);
    const u32 dummy_bytes = (config >> 4) & 7;
    const u32 address_bytes = config & 3;
    u32 address = (u32)Register(kNvrDevice, kNvrAddressHigh) << 16 | Register(kNvrDevice, kNvrAddressLow);
    const u16 low = Register(kNvrDevice, kNvrDataLow);
    const u16 high = Register(kNvrDevice, kNvrDataHigh);
    u8 data[4] = {(u8)low, (u8)(low >> 8), (u8)high, (u8)(high >> 8)};
    const bool to_flash = (command & kToFlash) != 0;
    const bool keep = (command & kKeepSelected) != 0;

    if (paged_)
        PagedFlashFrame((u8)command, address_bytes ? address : 0, data, data_bytes, to_flash, keep);
    else
        SpiFrame((u8)command, address, address_bytes, dummy_bytes, data, data_bytes, to_flash, keep);
    if (!selected_ && address_bytes > 0) {
        address += data_bytes;
        registers_[Key(kNvrDevice, kNvrAddressHigh)] = (u16)(address >> 16);
        registers_[Key(kNvrDevice, kNvrAddressLow)] = (u16)address;
    }
    if (!to_flash) {
        registers_[Key(kNvrDevice, kNvrDataLow)] = (u16)(data[0] | data[1] << 8);
        registers_[Key(kNvrDevice, kNvrDataHigh)] = (u16)(data[2] | data[3] << 8);
    }
    selected_ = keep;
}

void ExternalPhyFlash::SpiFrame(u8 opcode, u32 address, u32 address_bytes, u32 dummy_bytes, u8 *data,
                                u32 data_bytes, bool to_flash, bool keep)
{
    if (!selected_) {
        flash_.Pins(false, true, false);
        flash_.Pins(false, false, false);
        ClockOut(opcode);
        for (u32 i = address_bytes; i > 0; i--)
            ClockOut((u8)(address >> (8 * (i - 1))));
        for (u32 i = 0; i < dummy_bytes; i++)
            ClockOut(0);
    }
    for (u32 i = 0; i < data_bytes; i++) {
        if (to_flash)
            ClockOut(data[i]);
        else
            data[i] = ClockIn();
    }
    if (!keep)
        flash_.Pins(false, true, false);
}

// The paged part, one frame at a time: its status (bit 7 ready, bit 0 the
// power-of-two page size), the page-size command and the chip erase with
// their confirmation bytes, the buffered page program and the read.
void ExternalPhyFlash::PagedFlashFrame(u8 opcode, u32 address, u8 *data, u32 data_bytes, bool to_flash, bool keep)
{
    static constexpr u8 kPageSizeConfirm[3] = {0x2A, 0x80, 0xA6};
    static constexpr u8 kEraseConfirm[3] = {0x94, 0x80, 0x9A};
    const u64 now = clock_ ? clock_->Peek() : 0;
    if (!selected_) {
        frame_opcode_ = opcode;
        frame_address_ = address;
        frame_data_.clear();
        frame_out_ = 0;
    }
    if (to_flash) {
        frame_data_.insert(frame_data_.end(), data, data + data_bytes);
    } else {
        for (u32 i = 0; i < data_bytes; i++, frame_out_++) {
            switch (frame_opcode_) {
            case 0x9F: {
                const u8 id[4] = {config_.manufacturer, config_.memory_type, config_.capacity, 0x00};
                data[i] = frame_out_ < 4 ? id[frame_out_] : 0xFF;
                break;
            }
            case 0xD7:
                data[i] = (u8)((now < busy_until_ns_ ? 0x00 : 0x80) | (power_of_two_ ? 0x01 : 0x00));
                break;
            case 0x0B:
                data[i] = paged_store_.Byte(frame_address_ + frame_out_);
                break;
            default:
                data[i] = 0xFF;
            }
        }
    }
    if (keep || now < busy_until_ns_)
        return;
    const auto confirmed = [&](const u8 *bytes) {
        return frame_data_.size() == 3 && std::equal(bytes, bytes + 3, frame_data_.begin());
    };
    if (frame_opcode_ == 0x3D && confirmed(kPageSizeConfirm)) {
        power_of_two_ = true;
    } else if (frame_opcode_ == 0xC7 && confirmed(kEraseConfirm)) {
        paged_store_.Erase(0, paged_store_.size());
        busy_until_ns_ = now + config_.page_program_ns * 16;
    } else if (frame_opcode_ == 0x82 && power_of_two_ && !frame_data_.empty()) {
        // Through the buffer: the page is erased and written as a whole.
        const u32 page = frame_address_ & ~0xFFu;
        std::vector<u8> cells(256, 0xFF);
        for (size_t i = 0; i < frame_data_.size(); i++)
            cells[(frame_address_ + i) & 0xFF] = frame_data_[i];
        paged_store_.Erase(page, 256);
        paged_store_.Program(page, cells.data(), 256);
        busy_until_ns_ = now + config_.page_program_ns;
    }
}

} // namespace zkt::sim
