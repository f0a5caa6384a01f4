// The SPI and Microwire EEPROM state machines of the gigabit device model.
#include "sim/blocks/gbe_eeprom.h"

#include <errno.h>
#include "sim/core/file_compat.h"

#include <string.h>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// SPI opcodes (the ninth address bit of 8-bit parts rides in bit 3).
constexpr u8 kSpiWriteStatusMask = 0x08;
constexpr u8 kSpiRead = 0x03;
constexpr u8 kSpiWrite = 0x02;
constexpr u8 kSpiWriteDisable = 0x04;
constexpr u8 kSpiReadStatus = 0x05;
constexpr u8 kSpiWriteEnable = 0x06;
constexpr u8 kSpiStatusBusy = 0x01;
constexpr u8 kSpiStatusWriteEnabled = 0x02;

// Microwire operations (after the start bit), as software sends them with
// the start bit in front.
constexpr u8 kMicrowireRead = 0x6;
constexpr u8 kMicrowireWrite = 0x5;
constexpr u8 kMicrowireErase = 0x7;
constexpr u8 kMicrowireEraseWriteEnable = 0x13;
constexpr u8 kMicrowireEraseWriteDisable = 0x10;

} // namespace

ImageFile::~ImageFile()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ImageFile::Open(const std::string &path, std::vector<u8> *bytes, std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = "image file \"" + path + "\" " + why;
        return false;
    };
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(std::string("cannot be opened: ") + strerror(errno));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail("is not a regular file");
    }
    std::vector<u8> content((size_t)info.st_size);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = pread(fd, content.data() + done, content.size() - done, (off_t)done);
        if (got <= 0) {
            close(fd);
            return fail("cannot be read");
        }
        done += (size_t)got;
    }
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
    path_ = path;
    *bytes = std::move(content);
    return true;
}

void ImageFile::Store(u64 offset, const void *data, size_t count)
{
    if (fd_ < 0)
        return;
    const u8 *bytes = static_cast<const u8 *>(data);
    while (count > 0) {
        const ssize_t put = pwrite(fd_, bytes, count, (off_t)offset);
        if (put <= 0)
            return;
        bytes += put;
        offset += (u64)put;
        count -= (size_t)put;
    }
}

void GbeEeprom::Configure(Kind kind, unsigned address_bits, unsigned words, unsigned page_bytes)
{
    kind_ = kind;
    address_bits_ = address_bits;
    page_bytes_ = page_bytes ? page_bytes : 8;
    if (file_.is_open())
        image_ = file_words_; // the file keeps its size and content
    else
        image_.assign(words, 0xFFFF);
    Release();
}

bool GbeEeprom::UseImageFile(const std::string &path, std::string *error)
{
    std::vector<u8> bytes;
    ImageFile file;
    if (!file.Open(path, &bytes, error))
        return false;
    if (bytes.size() % 2 != 0 || bytes.size() < 2 * 64 || bytes.size() > 2 * 32768) {
        if (error)
            *error = "image file \"" + path + "\" must hold 64 to 32768 little-endian words";
        return false;
    }
    file_words_.resize(bytes.size() / 2);
    for (size_t i = 0; i < file_words_.size(); i++)
        file_words_[i] = (u16)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::vector<u8> unused;
    if (!file_.Open(path, &unused, error))
        return false;
    image_ = file_words_;
    return true;
}

void GbeEeprom::Store(u32 index, u16 value)
{
    if (image_[index] == value)
        return;
    image_[index] = value;
    const u8 bytes[2] = {(u8)value, (u8)(value >> 8)};
    file_.Store(2ull * index, bytes, 2);
}

bool GbeEeprom::ConfigureByName(const std::string &name)
{
    if (name == "spi8")
        Configure(Kind::Spi, 8, 256, 8);
    else if (name == "spi16")
        Configure(Kind::Spi, 16, 512, 32);
    else if (name == "microwire6")
        Configure(Kind::Microwire, 6, 64, 0);
    else if (name == "microwire8")
        Configure(Kind::Microwire, 8, 256, 0);
    else
        return false;
    return true;
}

void GbeEeprom::SetWord(u32 index, u16 value)
{
    if (!image_.empty())
        Store((u32)(index % image_.size()), value);
}

void GbeEeprom::SetImage(const std::vector<u16> &words)
{
    for (size_t i = 0; i < image_.size(); i++)
        Store((u32)i, i < words.size() ? words[i] : 0xFFFF);
}

bool GbeEeprom::Busy() const
{
    if (stuck_)
        return true;
    return clock_ && clock_->Peek() < busy_until_ns_;
}

void GbeEeprom::StartProgramming()
{
    busy_until_ns_ = (clock_ ? clock_->Peek() : 0) + write_time_ns_;
}

u8 GbeEeprom::ByteAt(u32 byte_address) const
{
    const u16 word = Word(byte_address / 2);
    return (byte_address & 1) ? (u8)(word >> 8) : (u8)word;
}

void GbeEeprom::Release()
{
    selected_ = false;
    clock_pin_ = false;
    state_ = State::Idle;
    page_.clear();
    word_pending_ = false;
    stuck_ = false;
    data_out_ = true;
}

void GbeEeprom::Pins(bool clock, bool chip_select, bool data_in)
{
    const bool selected = kind_ == Kind::Spi ? !chip_select : chip_select;
    if (selected && !selected_)
        Select();
    else if (!selected && selected_)
        Deselect();
    if (selected && clock && !clock_pin_)
        RisingEdge(data_in);
    clock_pin_ = clock;
}

bool GbeEeprom::DataOut() const
{
    if (kind_ == Kind::Microwire && selected_ && state_ == State::Idle)
        return !Busy(); // ready (1) or still programming (0)
    return data_out_;
}

void GbeEeprom::Select()
{
    selected_ = true;
    state_ = kind_ == Kind::Spi ? State::Opcode : State::Idle;
    shift_ = 0;
    bits_ = 0;
    page_.clear();
    word_pending_ = false;
    reading_status_ = false;
}

void GbeEeprom::Deselect()
{
    selected_ = false;
    stuck_ = false;
    if (kind_ == Kind::Spi && !page_.empty()) {
        // The page buffer is programmed when the part is deselected.
        for (const auto &[address, byte] : page_) {
            const u32 index = address / 2;
            u16 word = Word(index);
            word = (address & 1) ? (u16)((word & 0x00FF) | (byte << 8)) : (u16)((word & 0xFF00) | byte);
            SetWord(index, word);
        }
        programmed_words_ += (u32)(page_.size() + 1) / 2;
        page_programs_++;
        write_enabled_ = false;
        StartProgramming();
    }
    if (kind_ == Kind::Microwire && word_pending_ && write_enabled_ && (int)address_ == failing_word_) {
        stuck_ = true;
    } else if (kind_ == Kind::Microwire && word_pending_ && write_enabled_) {
        if (address_ < image_.size())
            Store(address_, (u16)pending_word_);
        programmed_words_++;
        StartProgramming();
    }
    page_.clear();
    word_pending_ = false;
    state_ = State::Idle;
    data_out_ = true;
}

void GbeEeprom::RisingEdge(bool data_in)
{
    if (kind_ == Kind::Spi)
        SpiBit(data_in);
    else
        MicrowireBit(data_in);
}

void GbeEeprom::NextOutputBit()
{
    if (out_bits_left_ == 0) {
        if (reading_status_) {
            out_value_ = (Busy() ? kSpiStatusBusy : 0) | (write_enabled_ ? kSpiStatusWriteEnabled : 0);
        } else {
            address_++;
            const u32 limit = kind_ == Kind::Spi ? (u32)image_.size() * 2 : (u32)image_.size();
            address_ %= limit; // the part ignores the address bits above its size
            out_value_ = kind_ == Kind::Spi ? ByteAt(address_) : Word(address_);
        }
        out_bits_left_ = out_width_;
    }
    data_out_ = ((out_value_ >> (out_bits_left_ - 1)) & 1) != 0;
    out_bits_left_--;
}

void GbeEeprom::SpiBit(bool data_in)
{
    switch (state_) {
    case State::Opcode: {
        shift_ = (shift_ << 1) | (data_in ? 1 : 0);
        if (++bits_ < 8)
            return;
        opcode_ = (u8)shift_;
        AppendToLog(opcodes_, opcode_);
        shift_ = 0;
        bits_ = 0;
        const u8 base = address_bits_ == 8 ? (u8)(opcode_ & ~kSpiWriteStatusMask) : opcode_;
        if (opcode_ == kSpiWriteEnable) {
            write_enabled_ = !Busy();
            state_ = State::Ignore;
        } else if (opcode_ == kSpiWriteDisable) {
            write_enabled_ = false;
            state_ = State::Ignore;
        } else if (opcode_ == kSpiReadStatus) {
            reading_status_ = true;
            out_width_ = 8;
            out_value_ = (Busy() ? kSpiStatusBusy : 0) | (write_enabled_ ? kSpiStatusWriteEnabled : 0);
            out_bits_left_ = 8;
            state_ = State::Output;
        } else if (base == kSpiRead && !Busy()) {
            state_ = State::Address;
        } else if (base == kSpiWrite && !Busy() && write_enabled_) {
            state_ = State::Address;
        } else {
            state_ = State::Ignore; // unknown, or refused while programming or without the latch
        }
        return;
    }
    case State::Address: {
        shift_ = (shift_ << 1) | (data_in ? 1 : 0);
        if (++bits_ < address_bits_)
            return;
        address_ = shift_;
        AppendToLog(addresses_, shift_);
        if (address_bits_ == 8 && (opcode_ & kSpiWriteStatusMask))
            address_ |= 0x100;
        shift_ = 0;
        bits_ = 0;
        const u8 base = address_bits_ == 8 ? (u8)(opcode_ & ~kSpiWriteStatusMask) : opcode_;
        if (base == kSpiRead) {
            out_width_ = 8;
            out_value_ = ByteAt(address_);
            out_bits_left_ = 8;
            state_ = State::Output;
        } else {
            state_ = State::WriteData;
        }
        return;
    }
    case State::WriteData: {
        shift_ = (shift_ << 1) | (data_in ? 1 : 0);
        if (++bits_ < 8)
            return;
        page_.emplace_back(address_, (u8)shift_);
        const u32 page_base = address_ - address_ % page_bytes_;
        address_ = page_base + (address_ + 1 - page_base) % page_bytes_; // wraps inside the page
        shift_ = 0;
        bits_ = 0;
        return;
    }
    case State::Output:
        NextOutputBit();
        return;
    case State::Idle:
    case State::Ignore:
        return;
    }
}

void GbeEeprom::MicrowireBit(bool data_in)
{
    switch (state_) {
    case State::Idle:
        if (data_in) { // the start bit
            state_ = State::Opcode;
            shift_ = 0;
            bits_ = 0;
        }
        return;
    case State::Opcode:
        shift_ = (shift_ << 1) | (data_in ? 1 : 0);
        if (++bits_ < 2)
            return;
        opcode_ = (u8)shift_;
        shift_ = 0;
        bits_ = 0;
        state_ = State::Address;
        return;
    case State::Address: {
        shift_ = (shift_ << 1) | (data_in ? 1 : 0);
        if (++bits_ < address_bits_)
            return;
        address_ = shift_;
        shift_ = 0;
        bits_ = 0;
        switch (opcode_) {
        case 0x2: // read: a dummy zero, then the words
            AppendToLog(opcodes_, kMicrowireRead);
            data_out_ = false;
            out_width_ = 16;
            out_value_ = Word(address_);
            out_bits_left_ = 16;
            state_ = State::Output;
            return;
        case 0x1:
            AppendToLog(opcodes_, kMicrowireWrite);
            state_ = State::WriteData;
            return;
        case 0x3:
            AppendToLog(opcodes_, kMicrowireErase);
            if (write_enabled_ && address_ < image_.size()) {
                Store(address_, 0xFFFF);
                StartProgramming();
            }
            state_ = State::Ignore;
            return;
        default: {
            const u32 top = address_ >> (address_bits_ - 2);
            if (top == 0x3) {
                AppendToLog(opcodes_, kMicrowireEraseWriteEnable);
                write_enabled_ = true;
            } else if (top == 0x0) {
                AppendToLog(opcodes_, kMicrowireEraseWriteDisable);
                write_enabled_ = false;
            }
            state_ = State::Ignore;
            return;
        }
        }
    }
    case State::WriteData:
        shift_ = (shift_ << 1) | (data_in ? 1 : 0);
        if (++bits_ < 16)
            return;
        pending_word_ = shift_;
        word_pending_ = true;
        state_ = State::Ignore;
        return;
    case State::Output:
        NextOutputBit();
        return;
    case State::Ignore:
        return;
    }
}

} // namespace zkt::sim
