// The SPI NOR flash chip's command state machine.
#include "sim/blocks/flash_spi_chip.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

constexpr u8 kWriteStatus = 0x01;
constexpr u8 kPageProgram = 0x02;
constexpr u8 kRead = 0x03;
constexpr u8 kWriteDisable = 0x04;
constexpr u8 kReadStatus = 0x05;
constexpr u8 kWriteEnable = 0x06;
constexpr u8 kFastRead = 0x0B;
constexpr u8 kLegacyId15 = 0x15;
constexpr u8 kEnableWriteStatus = 0x50;
constexpr u8 kLegacyId90 = 0x90;
constexpr u8 kJedecId = 0x9F;
constexpr u8 kReadyStatus = 0xD7;
constexpr u8 kLegacyIdAb = 0xAB;
constexpr u8 kAutoIncrementWord = 0xAD;
constexpr u8 kAutoIncrementByte = 0xAF;
constexpr u8 kStatusBusy = 0x01;
constexpr u8 kStatusWriteEnabled = 0x02;
constexpr u8 kStatusWritable = 0xBC; // protection bits and the status-write lock
constexpr u64 kMiB = 1u << 20;

} // namespace

SpiFlashChip::SpiFlashChip()
{
    Configure(SpiFlashConfig{});
}

void SpiFlashChip::Configure(const SpiFlashConfig &config)
{
    config_ = config;
    if (config_.page_size == 0)
        config_.page_size = 1;
    store_.Reset(config.size);
    status_bits_ = config.protected_at_start ? 0x1C : 0;
    write_enabled_ = false;
    write_status_enabled_ = false;
    auto_increment_active_ = false;
    busy_until_ns_ = 0;
    powered_ = true;
    Release();
}

u64 SpiFlashChip::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

bool SpiFlashChip::busy() const
{
    return stuck_busy_ || Now() < busy_until_ns_;
}

u8 SpiFlashChip::status() const
{
    return (u8)(status_bits_ | (write_enabled_ ? kStatusWriteEnabled : 0) | (busy() ? kStatusBusy : 0));
}

void SpiFlashChip::Release()
{
    selected_ = false;
    phase_ = Phase::Idle;
    data_out_ = true;
}

void SpiFlashChip::ClearHistory()
{
    operations_.clear();
    opcodes_.clear();
    status_reads_ = 0;
}

void SpiFlashChip::CutPowerDuring(u32 operation, u32 per_mille)
{
    cut_countdown_ = operation;
    cut_per_mille_ = per_mille > 1000 ? 1000 : per_mille;
}

void SpiFlashChip::PowerOn()
{
    powered_ = true;
    busy_until_ns_ = 0;
    write_enabled_ = false;
    auto_increment_active_ = false;
    Release();
}

bool SpiFlashChip::DataOut() const
{
    if (!powered_)
        return true; // the line floats high
    return data_out_;
}

void SpiFlashChip::Pins(bool clock, bool chip_select, bool data_in)
{
    if (!powered_) {
        clock_line_ = clock;
        return;
    }
    const bool select = !chip_select; // the line is active low
    if (select && !selected_)
        Select();
    else if (!select && selected_)
        Deselect();
    if (selected_ && clock != clock_line_) {
        if (clock)
            RisingEdge(data_in);
        else
            FallingEdge();
    }
    clock_line_ = clock;
}

void SpiFlashChip::Select()
{
    selected_ = true;
    phase_ = Phase::Opcode;
    shift_in_ = 0;
    bits_in_ = 0;
    address_ = 0;
    address_bytes_ = 0;
    data_.clear();
    out_bit_ = -1;
    data_out_ = true;
}

void SpiFlashChip::RisingEdge(bool data_in)
{
    shift_in_ = (u8)(shift_in_ << 1 | (data_in ? 1 : 0));
    if (++bits_in_ % 8 == 0)
        ByteIn(shift_in_);
}

void SpiFlashChip::FallingEdge()
{
    if (phase_ != Phase::Output)
        return;
    if (out_bit_ < 0) {
        out_byte_ = NextOutputByte();
        out_bit_ = 7;
    }
    data_out_ = ((out_byte_ >> out_bit_) & 1) != 0;
    out_bit_--;
}

void SpiFlashChip::StartOutput()
{
    phase_ = Phase::Output;
    out_index_ = 0;
    out_bit_ = -1;
}

u8 SpiFlashChip::NextOutputByte()
{
    const u64 index = out_index_++;
    switch (opcode_) {
    case kReadStatus:
        status_reads_++;
        return status();
    case kReadyStatus:
        if (!config_.ready_status)
            return 0xFF;
        status_reads_++;
        // The ready form: bit 0 tells pages of a power-of-two size, bit 1 protection.
        return (u8)((busy() ? 0x00 : 0x80) | 0x01 | ((status_bits_ & 0x3C) ? 0x02 : 0x00));
    case kJedecId: {
        const u8 answer[3] = {config_.manufacturer, config_.memory_type, config_.capacity};
        return index < 3 ? answer[index] : 0xFF;
    }
    case kLegacyId90:
    case kLegacyIdAb:
    case kLegacyId15:
        return index % 2 == 0 ? (u8)(config_.legacy_id >> 8) : (u8)config_.legacy_id;
    case kRead:
    case kFastRead:
        return store_.Byte((address_ + index) % (store_.size() ? store_.size() : 1));
    default:
        return 0xFF;
    }
}

void SpiFlashChip::ByteIn(u8 value)
{
    switch (phase_) {
    case Phase::Opcode:
        opcode_ = value;
        opcodes_.push_back(value);
        if (value == kReadyStatus && config_.ready_status) {
            StartOutput();
            return;
        }
        if (busy() && value != kReadStatus) {
            phase_ = Phase::Ignore;
            return;
        }
        switch (value) {
        case kReadStatus:
            StartOutput();
            return;
        case kJedecId:
            if (config_.jedec)
                StartOutput();
            else
                phase_ = Phase::Ignore;
            return;
        case kLegacyId15:
            if (config_.legacy_id != 0xFFFF)
                StartOutput();
            else
                phase_ = Phase::Ignore;
            return;
        case kWriteEnable:
        case kWriteDisable:
        case kEnableWriteStatus:
            phase_ = Phase::Idle; // acted on when chip select rises
            return;
        case kWriteStatus:
            phase_ = Phase::Data;
            return;
        case kAutoIncrementWord:
        case kAutoIncrementByte:
            if (!config_.auto_increment) {
                phase_ = Phase::Ignore;
                return;
            }
            phase_ = auto_increment_active_ ? Phase::Data : Phase::Address;
            return;
        case kRead:
        case kFastRead:
        case kPageProgram:
        case kLegacyId90:
        case kLegacyIdAb:
            phase_ = Phase::Address;
            return;
        default:
            if (config_.erase_units.count(value)) {
                phase_ = config_.erase_units.at(value) == 0 ? Phase::Idle : Phase::Address;
                return;
            }
            phase_ = Phase::Ignore;
            return;
        }
    case Phase::Address:
        address_ = (address_ << 8 | value) & 0xFFFFFF;
        if (++address_bytes_ < 3)
            return;
        if (opcode_ == kRead)
            StartOutput();
        else if (opcode_ == kFastRead)
            phase_ = Phase::Dummy;
        else if (opcode_ == kLegacyId90 || opcode_ == kLegacyIdAb)
            (config_.legacy_id != 0xFFFF) ? StartOutput() : (void)(phase_ = Phase::Ignore);
        else if (opcode_ == kPageProgram || opcode_ == kAutoIncrementWord || opcode_ == kAutoIncrementByte)
            phase_ = Phase::Data;
        else
            phase_ = Phase::Idle; // an erase, acted on when chip select rises
        return;
    case Phase::Dummy:
        StartOutput();
        return;
    case Phase::Data:
        data_.push_back(value);
        return;
    default:
        return;
    }
}

void SpiFlashChip::Deselect()
{
    selected_ = false;
    data_out_ = true;
    const Phase phase = phase_;
    phase_ = Phase::Idle;
    if (phase == Phase::Ignore || phase == Phase::Output || bits_in_ % 8 != 0 || bits_in_ == 0)
        return; // reads end here; a frame cut inside a byte does nothing
    switch (opcode_) {
    case kWriteEnable:
        write_enabled_ = true;
        return;
    case kWriteDisable:
        write_enabled_ = false;
        auto_increment_active_ = false;
        return;
    case kEnableWriteStatus:
        write_status_enabled_ = true;
        return;
    case kWriteStatus: {
        if ((!write_enabled_ && !write_status_enabled_) || data_.empty())
            return;
        u32 cut = 1000;
        if (!BeginOperation({Operation::WriteStatus, 0, 1, false}, config_.write_status_ns, &cut))
            return;
        status_bits_ = (u8)(data_[0] & kStatusWritable);
        write_enabled_ = false;
        write_status_enabled_ = false;
        return;
    }
    case kPageProgram:
        ProgramPage();
        return;
    case kAutoIncrementWord:
    case kAutoIncrementByte:
        ProgramPair();
        return;
    default:
        if (config_.erase_units.count(opcode_))
            EraseAt(opcode_);
        return;
    }
}

bool SpiFlashChip::Protected(u64 address, u64 length) const
{
    const u32 level = (status_bits_ >> 2) & 0x7;
    if (level == 0)
        return false;
    const u64 size = store_.size();
    const u64 from = level == 7 ? 0 : size - (size >> (7 - level));
    return address + length > from;
}

bool SpiFlashChip::BeginOperation(Operation operation, u64 busy_ns, u32 *per_mille)
{
    operations_.push_back(operation);
    *per_mille = 1000;
    if (cut_countdown_ > 0 && --cut_countdown_ == 0) {
        *per_mille = cut_per_mille_;
        powered_ = false;
        write_enabled_ = false;
        return false;
    }
    busy_until_ns_ = Now() + busy_ns;
    return true;
}

// The page buffer keeps the last page-size bytes sent; addresses past the
// end of the page wrap to its start.
void SpiFlashChip::ProgramPage()
{
    if (!write_enabled_ || data_.empty())
        return;
    write_enabled_ = false;
    const u64 page = config_.page_size;
    const u64 page_start = address_ - address_ % page;
    const u64 first = address_ % page;
    const bool wrapped = first + data_.size() > page;
    if (Protected(page_start, page))
        return;
    std::vector<u8> buffer(page, 0xFF);
    const u64 skip = data_.size() > page ? data_.size() - page : 0;
    for (u64 i = skip; i < data_.size(); i++)
        buffer[(first + i) % page] &= data_[i];
    u32 cut = 1000;
    const bool whole = BeginOperation({Operation::Program, address_, data_.size(), wrapped}, config_.page_program_ns, &cut);
    store_.ProgramPart(page_start, buffer.data(), page, whole ? 1000 : cut);
}

void SpiFlashChip::ProgramPair()
{
    if (!write_enabled_ || data_.size() < 2)
        return;
    if (!auto_increment_active_) {
        auto_increment_active_ = true;
        auto_increment_address_ = address_ & ~1u;
    }
    const u64 address = auto_increment_address_;
    auto_increment_address_ += 2;
    if (Protected(address, 2))
        return;
    u32 cut = 1000;
    const bool whole = BeginOperation({Operation::Program, address, 2, false}, config_.pair_program_ns, &cut);
    store_.ProgramPart(address, data_.data(), 2, whole ? 1000 : cut);
    if (!whole)
        auto_increment_active_ = false;
}

void SpiFlashChip::EraseAt(u8 opcode)
{
    if (!write_enabled_)
        return;
    write_enabled_ = false;
    const u64 unit = config_.erase_units.at(opcode);
    const u64 start = unit == 0 ? 0 : address_ - address_ % unit;
    const u64 length = unit == 0 ? store_.size() : unit;
    if (Protected(start, length))
        return;
    u64 time = unit == 0 ? config_.chip_erase_ns_per_mib * (store_.size() + kMiB - 1) / kMiB
               : unit <= 4096 ? config_.sector_erase_ns
                              : config_.block_erase_ns;
    u32 cut = 1000;
    const bool whole = BeginOperation({Operation::Erase, start, length, false}, time, &cut);
    store_.ErasePart(start, length, whole ? 1000 : cut);
}

bool SpiFlashChip::ControllerErase(u8 opcode, u64 start, u64 length)
{
    if (!config_.erase_units.count(opcode))
        return false;
    const u64 unit = config_.erase_units.at(opcode);
    for (u64 at = start; powered_ && at < start + length; at += unit ? unit : store_.size()) {
        write_enabled_ = true;
        address_ = (u32)at;
        EraseAt(opcode);
    }
    return true;
}

void SpiFlashChip::ControllerProgram(u64 offset, const u8 *data, u64 length)
{
    if (!powered_ || length == 0 || offset + length > store_.size() || Protected(offset, length))
        return;
    u32 cut = 1000;
    const bool whole = BeginOperation({Operation::Program, offset, length, false}, config_.page_program_ns, &cut);
    store_.ProgramPart(offset, data, length, whole ? 1000 : cut);
}

u8 SpiFlashChip::WindowRead(u64 offset) const
{
    return powered_ ? store_.Byte(offset) : 0xFF;
}

void SpiFlashChip::WindowProgram(u64 offset, u8 value)
{
    if (!powered_ || busy() || offset >= store_.size() || Protected(offset, 1))
        return;
    u32 cut = 1000;
    const bool whole = BeginOperation({Operation::Program, offset, 1, false}, 0, &cut);
    store_.ProgramPart(offset, &value, 1, whole ? 1000 : cut);
}

} // namespace zkt::sim
