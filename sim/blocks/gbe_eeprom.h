// The serial EEPROM behind a gigabit controller's EEPROM control pins: an SPI
// part (read, write with page buffer and write-enable latch, read-status with
// a busy bit) or a Microwire part (start bit, read, write, erase/write enable
// and disable, ready on the data-out pin). Software drives the clock,
// chip-select and data-in pins and samples data-out; programming takes
// virtual time. The controller's own word engine reads and writes the same
// image directly. The words can live in an image file that every change is
// written back to.
#ifndef ZKT_SIM_GBE_EEPROM_H
#define ZKT_SIM_GBE_EEPROM_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

// A device's image file, kept open so every change goes back to it at once.
class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;
    ~ImageFile();
    // Opens a regular file for reading and writing and reads it whole; false
    // with the reason when it cannot.
    bool Open(const std::string &path, std::vector<u8> *bytes, std::string *error);
    bool is_open() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }
    // Writes bytes at an offset of the file (nothing without a file).
    void Store(u64 offset, const void *data, size_t count);

private:
    int fd_ = -1;
    std::string path_;
};

class GbeEeprom {
public:
    enum class Kind { Spi, Microwire };

    // A part with the given kind, address bits and size in 16-bit words;
    // page_bytes is the SPI write page (unused for Microwire).
    void Configure(Kind kind, unsigned address_bits, unsigned words, unsigned page_bytes);
    // "spi8", "spi16", "microwire6" or "microwire8"; false for another text.
    bool ConfigureByName(const std::string &name);
    // Takes the words from an image file (little-endian words, 64 to 32768 of
    // them; the file's size sets the part's size) and writes every change
    // back to it.
    bool UseImageFile(const std::string &path, std::string *error);
    bool has_file() const { return file_.is_open(); }
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    void SetWriteTimeNs(u64 nanoseconds) { write_time_ns_ = nanoseconds; }
    // A fault on demand: a Microwire write of this word is lost, and the
    // part shows busy on its ready pin until it is next deselected (-1: no
    // such word).
    void SetFailingWord(int index) { failing_word_ = index; }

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

    // What happened, for tests; the opcodes and addresses keep their most
    // recent entries (model_log.h).
    u32 programmed_words() const { return programmed_words_; }
    u32 page_programs() const { return page_programs_; }
    std::vector<u8> opcodes() const { return opcodes_; }
    // The SPI address fields as sent (without the opcode's address bit).
    std::vector<u32> addresses() const { return addresses_; }
    void ClearHistory()
    {
        opcodes_.clear();
        addresses_.clear();
    }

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
    void Store(u32 index, u16 value);

    Kind kind_ = Kind::Spi;
    unsigned address_bits_ = 16;
    unsigned page_bytes_ = 32;
    std::vector<u16> image_ = std::vector<u16>(256, 0xFFFF);
    ImageFile file_;
    std::vector<u16> file_words_; // the file's content when it was opened
    VirtualClock *clock_ = nullptr;
    u64 write_time_ns_ = 2000000; // 2 ms a page or a word
    u64 busy_until_ns_ = 0;
    int failing_word_ = -1;
    bool stuck_ = false; // a lost write holds the ready pin low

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
    std::vector<u32> addresses_;
};

} // namespace zkt::sim

#endif
