// The RDA register window of the simulated 100-gigabit device, the bit-bang
// register behind it and the SPI NOR chip its lines drive.
#include "sim/ozuk/ozuk_rda_window.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Plays the register window by hooking the control register: a write to it runs Request, and reads
// of it count down the busy time. Request checks the set-up words and the configured faults, then
// either passes the written value through Drive to the SPI chip's pins or puts the line state into
// the read registers. The chip's cells are filled from the flash image on first use by Mirror, and
// later changes flow back. Configure must set chip-size and chip-times before Install, which hands
// them to the chip.
constexpr u32 kSetup0Value = 0xC0000002u, kSetup0Write = 0x20000u, kSetup1Value = 0x001C000Fu,
              kSetup2Value = 0x00000300u;
constexpr u32 kStatusError = 0x80000000u, kStatusBadLength = 0x40000000u;
constexpr u32 kWrongTarget = 1;

// Splits at the first colon; an empty key is refused, an empty rest is not. The key is stored
// before the rest is cut, so it must not be the same string as the value.
bool SplitRdaPair(const std::string &value, std::string *key, std::string *rest)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    *key = value.substr(0, colon);
    *rest = value.substr(colon + 1);
    return true;
}

} // namespace

bool OzukRdaWindow::Configure(const std::string &value, std::string *error)
{
    std::string key, rest;
    unsigned long number = 0, count = 0;
    if (!SplitRdaPair(value, &key, &rest))
        return RefuseSetting(error, "rda is key:value");
    if (key == "busy-reads") {
        if (!ParseSettingNumber(rest, 100000000, &number))
            return RefuseSetting(error, "rda busy-reads is a count");
        busy_reads_ = (u32)number;
        return true;
    }
    // Both are two-word switches, so they share the parsing and differ in the words and the flag
    // set.
    if (key == "stuck" || key == "chip-times") {
        const char *yes = key == "stuck" ? "yes" : "fast", *no = key == "stuck" ? "no" : "real";
        if (rest != yes && rest != no)
            return RefuseSetting(error, "rda " + key + " is " + yes + " or " + no);
        (key == "stuck" ? stuck_ : fast_) = rest == yes;
        return true;
    }
    if (key == "error") {
        std::string code = rest, times;
        // Without a second colon the split fails and code keeps the whole text. "error:3" thus
        // fails all requests with code 3, "error:3:2" the next two, and "error:3:0" ends the
        // failures.
        const bool counted = SplitRdaPair(rest, &code, &times);
        if (!ParseSettingNumber(code, 7, &number) || number == 0 ||
            (counted && !ParseSettingNumber(times, 1000000, &count)))
            return RefuseSetting(error, "rda error is code[:count], code 1 to 7");
        error_code_ = (u32)number;
        error_count_ = counted ? (u32)count : 0;
        error_always_ = !counted;
        return true;
    }
    if (key == "bad-length") {
        if (!ParseSettingNumber(rest, 1000000, &number))
            return RefuseSetting(error, "rda bad-length is a count");
        bad_length_count_ = (u32)number;
        return true;
    }
    if (key == "trace") {
        if (rest.empty() || !StartTrace(rest))
            return RefuseSetting(error, "rda trace: the file cannot be written");
        return true;
    }
    if (key == "chip-size") {
        // A power of two shares no bit with the number below it: 0x30000 & 0x2FFFF leaves 0x20000
        // and is refused.
        if (!ParseSettingNumber(rest, 0x1000000, &number) || number < 0x10000 || (number & (number - 1)))
            return RefuseSetting(error, "rda chip-size is a power of two from 64 KiB to 16 MiB");
        chip_size_ = (u32)number;
        return true;
    }
    return RefuseSetting(error, "rda knows busy-reads, stuck, error, bad-length, trace, chip-size, chip-times");
}

bool OzukRdaWindow::StartTrace(const std::string &path)
{
    if (!trace_.Open(path, "1 us", "spi", {"CS", "SCK", "MOSI", "MISO"}))
        return false;
    // Time restarts at 0 and the present lines are sampled at once, so the trace has a starting
    // state before the first change.
    trace_time_ = 0;
    Trace();
    return true;
}

void OzukRdaWindow::Install(RegisterFile *registers, VirtualClock *clock, std::function<std::vector<u8> &()> image)
{
    // The handlers below capture this window, so it must stay in place for as long as the register
    // file can call them. The image function is stored here, not called.
    registers_ = registers;
    clock_ = clock;
    image_ = std::move(image);
    SpiFlashConfig config;
    config.size = chip_size_;
    if (fast_) {
        config.page_program_ns = config.pair_program_ns = config.write_status_ns = 0;
        config.sector_erase_ns = config.block_erase_ns = config.chip_erase_ns_per_mib = 0;
    }
    chip_.Configure(config);
    chip_.SetClock(clock);
    registers_->OnWrite(kControl, [this](u64, u32, u32 after) { Request(after); });
    registers_->OnRead(kControl, [this](u64, u32 value) {
        // A stuck window leaves the countdown untouched, so it goes on from there once the window
        // is released.
        if (stuck_)
            return value | kBusy;
        if (busy_left_ > 0) {
            busy_left_--;
            return value | kBusy;
        }
        // The request word itself has bit 31 set, so the bit has to be masked off for the window
        // to look idle. With busy-reads 2, two reads show busy and the third is clear.
        return value & ~kBusy;
    });
}

// The chip's cells start as the image's bytes and every change the chip
// makes is copied back, so the other roads to the flash see it.
void OzukRdaWindow::Mirror()
{
    if (mirrored_)
        return;
    mirrored_ = true;
    chip_.store().Reset(chip_size_);
    std::vector<u8> &image = image_();
    for (u64 at = 0; at < chip_size_ && at < image.size(); at++)
        chip_.store().Poke(at, image[at]);
    // Set after the fill, so the fill itself is not copied back. The image is fetched anew at each
    // change, as its vector may have been replaced, and changes past its end are dropped.
    chip_.store().SetChangeListener([this](u64 offset, u64 length) {
        std::vector<u8> &bytes = image_();
        for (u64 at = offset; at < offset + length && at < bytes.size(); at++)
            bytes[at] = chip_.store().Byte(at);
    });
}

void OzukRdaWindow::Request(u32 word)
{
    // Refused requests are counted too, and they show busy just like the others.
    requests_++;
    busy_left_ = busy_reads_;
    const bool write = word == kRequestWrite;
    const u32 setup0 = registers_->Peek(kSetup0);
    // A write needs 0xC0020002 in the first set-up word and a read 0xC0000002, so set-up words
    // left from the other direction do not match.
    const bool target = (word == kRequestWrite || word == kRequestRead) &&
                        setup0 == (kSetup0Value | (write ? kSetup0Write : 0)) &&
                        registers_->Peek(kSetup1) == kSetup1Value && registers_->Peek(kSetup2) == kSetup2Value;
    u32 status = 0, code = 0;
    // A configured error takes the place of the target check, and a counted one is used up by one
    // request.
    if (error_always_ || error_count_ > 0) {
        if (error_count_ > 0)
            error_count_--;
        code = error_code_;
    } else if (!target) {
        code = kWrongTarget;
    }
    if (bad_length_count_ > 0) {
        bad_length_count_--;
        status |= kStatusBadLength;
    }
    if (code)
        status |= kStatusError;
    // Both registers are written on success as well, which clears an earlier failure. Code 3 is
    // stored as 0x18000000.
    registers_->Poke(kStatus, status);
    registers_->Poke(kError, code << 27);
    // A failed request moves no line and leaves the read registers with their earlier data.
    if (status)
        return;
    if (write) {
        Drive((u64)registers_->Peek(kWriteHigh) << 32 | registers_->Peek(kWriteLow));
        return;
    }
    // Bit 7 comes from the chip and the other bits are the last driven ones. Before the first
    // write this gives 0x3, plus 0x80 if the chip's output is high.
    const u64 value = (lines_ & ~(u64)kDataIn) | (chip_.DataOut() ? kDataIn : 0);
    registers_->Poke(kReadLow, (u32)value);
    registers_->Poke(kReadHigh, (u32)(value >> 32));
}

void OzukRdaWindow::Drive(u64 value)
{
    // The cells must hold the image before the chip sees its first pin change.
    Mirror();
    lines_ = value & ~(u64)kDataIn;
    if (!(value & kEnable))
        chip_.Release();
    else
        chip_.Pins((value & kClock) != 0, (value & kDeselect) != 0, (value & kDataOut) != 0);
    // Sampled after the chip has reacted, so MISO shows its answer to this change.
    Trace();
}

void OzukRdaWindow::Trace()
{
    if (!trace_.is_open())
        return;
    // One microsecond a line change: the decoder sees every edge apart.
    trace_.Sample(trace_time_, {(lines_ & kDeselect) ? 1 : 0, (lines_ & kClock) ? 1 : 0,
                                (lines_ & kDataOut) ? 1 : 0, chip_.DataOut() ? 1 : 0});
    // Trace time counts driven values, including repeated ones, and is independent of the virtual
    // clock.
    trace_time_++;
    trace_.Mark(trace_time_);
}

} // namespace zkt::sim
