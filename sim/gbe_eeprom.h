// The serial EEPROM behind a gigabit controller's EEPROM control pins: an SPI
// part (read, write with page buffer and write-enable latch, read-status with
// a busy bit) or a Microwire part (start bit, read, write, erase/write enable
// and disable, ready on the data-out pin). Software drives the clock,
// chip-select and data-in pins and samples data-out; programming takes
// virtual time. The controller's own word engine reads and writes the same
// image directly.
#ifndef ZKT_SIM_GBE_EEPROM_H
#define ZKT_SIM_GBE_EEPROM_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

class GbeEeprom {
public:
    enum class Kind { Spi, Microwire };

    // A part with the given kind, address bits and size in 16-bit words;
    // page_bytes is the SPI write page (unused for Microwire).
    void Configure(Kind kind, unsigned address_bits, unsigned words, unsigned page_bytes);
    // "spi8", "spi16", "microwire6" or "microwire8"; false for another text.
    bool ConfigureByName(const std::string &name);
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    void SetWriteTimeNs(u64 nanoseconds) { write_time_ns_ = nanoseconds; }

    Kind kind() const { return kind_; }
    unsigned address_bits() const { return address_bits_; }
    unsigned page_bytes() const { return page_bytes_; }
    unsigned word_count() const { return (unsigned)image_.size(); }

    // The pins as the controller drives them after a write of its control
    // register; edges are found against the previous state.
    void Pins(bool clock, bool chip_select, bool data_in);
    // The data-out pin.
    bool DataOut() const;
    // Back to no command in progress (the pins are released).
    void Release();

    // The image, for the word engine, tests and the default content. Like a
    // real part, the EEPROM ignores the address bits above its size.
    u16 Word(u32 index) const { return image_.empty() ? 0xFFFF : image_[index % image_.size()]; }
    void SetWord(u32 index, u16 value);
    const std::vector<u16> &image() const { return image_; }
    void SetImage(const std::vector<u16> &words);

    // What happened, for tests.
    u32 programmed_words() const { return programmed_words_; }
    u32 page_programs() const { return page_programs_; }
    std::vector<u8> opcodes() const { return opcodes_; }
    void ClearHistory() { opcodes_.clear(); }

private:
    enum class State { Idle, Opcode, Address, Output, WriteData, Ignore };
    bool Busy() const;
    void StartProgramming();
    u8 ByteAt(u32 byte_address) const;
    void Select();
    void Deselect();
    void RisingEdge(bool data_in);
    void SpiBit(bool data_in);
    void MicrowireBit(bool data_in);
    void NextOutputBit();

    Kind kind_ = Kind::Spi;
    unsigned address_bits_ = 16;
    unsigned page_bytes_ = 32;
    std::vector<u16> image_ = std::vector<u16>(256, 0xFFFF);
    VirtualClock *clock_ = nullptr;
    u64 write_time_ns_ = 2000000; // 2 ms a page or a word
    u64 busy_until_ns_ = 0;

    bool clock_pin_ = false;
    bool selected_ = false;
    bool data_out_ = true;
    State state_ = State::Idle;
    u32 shift_ = 0;
    unsigned bits_ = 0;
    u8 opcode_ = 0;
    u32 address_ = 0;
    bool write_enabled_ = false;

    // Output stream: the byte (SPI) or word (Microwire) being shifted out.
    bool reading_status_ = false;
    u32 out_value_ = 0;
    unsigned out_bits_left_ = 0;
    unsigned out_width_ = 8;

    // SPI page buffer: byte address -> data of the write in progress.
    std::vector<std::pair<u32, u8>> page_;
    // Microwire word write in progress.
    bool word_pending_ = false;
    u32 pending_word_ = 0;

    u32 programmed_words_ = 0;
    u32 page_programs_ = 0;
    std::vector<u8> opcodes_;
};

} // namespace zkt::sim

#endif
