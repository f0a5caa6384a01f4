// The simulated 100-gigabit device's RDA register window and the flash
// bit-bang register behind it. A request is three set-up words (0xB68F4,
// 0xB68F8, 0xB68FC), for a write the data in 0xB6900 (low) and 0xB6904
// (high), then the request word in 0xB6820 (0x80000004 write, 0x80000103
// read); bit 31 of 0xB6820 reads busy while the request runs (`busy-reads`
// reads), the status 0xB6824 shows bit 31 error and bit 30 bad length, the
// error register 0xB6AFC the error code in bits 29-27, and a read's data
// stands in 0xB6B00 (low) and 0xB6B04 (high). The bit-bang register is the
// target of the set-up words 0xC0000002 (bit 17 set for a write),
// 0x001C000F, 0x00000300; other set-up words answer error code 1.
// Bit-bang register: bit 0 enable, bit 1 chip select (1 = deselected), bit 3
// clock, bit 5 data to the flash, bit 7 data from the flash (read only). Its
// lines drive an SPI NOR chip (sim/blocks/flash_spi_chip.h) whose cells are
// the first bytes of the device's flash image, kept in step with it; the
// lines CS, SCK, MOSI and MISO can be written as a VCD trace.
// Settings ("setting rda key:value"):
//   busy-reads:n   reads of 0xB6820 that show busy after each request   (0)
//   stuck:yes|no   the window never leaves busy                         (no)
//   error:code[:n] the next n requests (all without n) answer the code
//   bad-length:n   the next n requests answer bad length
//   trace:file     the VCD trace of the lines
//   chip-size:bytes the SPI chip's size, 64 KiB to 16 MiB     (2 MiB)
//   chip-times:real|fast  programming and erasing take the chip's times, or
//                  none                                             (real)
#ifndef ZKT_SIM_OZUK_RDA_WINDOW_H
#define ZKT_SIM_OZUK_RDA_WINDOW_H

#include <functional>
#include <string>
#include <vector>

#include "sim/blocks/flash_spi_chip.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/vcd_writer.h"

namespace zkt::sim {

class VirtualClock;

class OzukRdaWindow {
public:
    static constexpr u32 kControl = 0xB6820, kStatus = 0xB6824, kSetup0 = 0xB68F4, kSetup1 = 0xB68F8,
                         kSetup2 = 0xB68FC, kWriteLow = 0xB6900, kWriteHigh = 0xB6904, kError = 0xB6AFC,
                         kReadLow = 0xB6B00, kReadHigh = 0xB6B04;
    static constexpr u32 kRequestWrite = 0x80000004u, kRequestRead = 0x80000103u;
    static constexpr u32 kBusy = 0x80000000u;
    static constexpr u32 kEnable = 0x1, kDeselect = 0x2, kClock = 0x8, kDataOut = 0x20, kDataIn = 0x80;

    bool Configure(const std::string &value, std::string *error);
    // The window on the registers; the chip's cells are the image's first
    // bytes (the image is fetched lazily, as it may be built late).
    void Install(RegisterFile *registers, VirtualClock *clock, std::function<std::vector<u8> &()> image);

    SpiFlashChip &chip()
    {
        Mirror();
        return chip_;
    }
    u32 chip_size() const { return chip_size_; }
    // Knobs.
    void SetBusyReads(u32 reads) { busy_reads_ = reads; }
    void SetStuck(bool stuck) { stuck_ = stuck; }
    void FailNext(u32 requests, u32 code) { error_count_ = requests, error_code_ = code; }
    void BadLengthNext(u32 requests) { bad_length_count_ = requests; }
    bool StartTrace(const std::string &path);
    void StopTrace() { trace_.Close(); }
    // What was asked: requests served, and the bit-bang register's value.
    u32 requests() const { return requests_; }
    u64 lines() const { return lines_; }

private:
    void Request(u32 word);
    void Drive(u64 value);
    void Trace();
    void Mirror();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::function<std::vector<u8> &()> image_;
    SpiFlashChip chip_;
    bool mirrored_ = false;
    u32 chip_size_ = 0x200000;
    bool fast_ = false;
    u32 busy_reads_ = 0, busy_left_ = 0;
    bool stuck_ = false;
    u32 error_count_ = 0, error_code_ = 0;
    bool error_always_ = false;
    u32 bad_length_count_ = 0;
    u32 requests_ = 0;
    u64 lines_ = kEnable | kDeselect;
    VcdWriter trace_;
    u64 trace_time_ = 0;
};

} // namespace zkt::sim

#endif
