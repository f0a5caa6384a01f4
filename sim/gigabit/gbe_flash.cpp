// The flash of a simulated gigabit port: its registers, lines and windows.
#include "sim/gigabit/gbe_flash.h"

#include <stdlib.h>

#include <algorithm>
#include <map>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr u32 kEecd = 0x10;
constexpr u32 kEecdFlashWriteMask = GbeFlash::kFlashWriteBits, kEecdFlashWriteEnable = 0x20;
constexpr u32 kSizeFull = 0x2000;
constexpr u32 kSecured = 0x40;
constexpr u32 kSecuredSizeShift = 17;
// The lines software drives. WriteAccess compares them to notice changes made without a grant.
constexpr u32 kLines = GbeFlash::kClock | GbeFlash::kSelect | GbeFlash::kDataIn;


// A number in decimal or with 0x, with an optional K or M suffix.

// "0xd7:4k,0xd8:64k,0xc7:chip": opcodes and the unit each erases (0: the chip).
bool ParseEraseOpcodes(const std::string &text, std::map<u8, u32> *units)
{
    static const std::map<std::string, u32> kUnits = {
        {"256", 256}, {"4k", 4096}, {"32k", 32768}, {"64k", 65536}, {"chip", 0}};
    std::map<u8, u32> parsed;
    size_t start = 0;
    // The bound includes text.size() so that an empty text or a trailing comma yields an empty
    // item, which has no colon and is refused.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        const size_t colon = item.find(':');
        u64 opcode = 0;
        if (colon == std::string::npos || !ParseSettingSize(item.substr(0, colon), &opcode) || opcode > 0xFF ||
            !kUnits.count(item.substr(colon + 1)))
            return false;
        // A repeated opcode keeps its last unit. "0xd7:4k,0xc7:chip" gives 0xd7 = 4096 and 0xc7 =
        // 0. The caller's map is replaced only after every item has parsed.
        parsed[(u8)opcode] = kUnits.at(item.substr(colon + 1));
        start = end + 1;
    }
    *units = parsed;
    return !parsed.empty();
}

} // namespace

// Does nothing unless an SPI chip is fitted and Attach has run, since the erase opcode comes from
// the opcode register.
void GbeFlash::CommitNvm(const std::vector<u8> &nvm)
{
    constexpr u64 kNvmArea = 4096;
    if (!fitted_ || parallel_fitted_ || !registers_)
        return;
    nvm_commits_++;
    // The sector-erase opcode sits in bits 15:8, so a register value of 0x2000 gives opcode 0x20.
    // It is read at each commit, so software can change it in between.
    const u8 opcode = (u8)(registers_->Peek(kOpcodes) >> 8);
    // Flash programming can only clear bits, so the erase must come first. It covers 8192 bytes
    // while at most 4096 are programmed, and a longer NVM is cut off there.
    chip_.ControllerErase(opcode, 0, 2 * kNvmArea);
    chip_.ControllerProgram(0, nvm.data(), std::min<u64>(nvm.size(), kNvmArea));
}

GbeFlash::GbeFlash()
{
    // The capacity byte is a power of two: 0x14 is 20, and 2^20 = 0x100000, the size on the next
    // line. The two fields are separate and have to be kept in step.
    config_.capacity = 0x14; // 1 MiB
    config_.size = 0x100000;
    Rebuild();
}

// Each accepted setting is stored and then Rebuild applies the whole configuration again, so
// settings may come in any order. Unlike the port's faults, a key without the flash prefix returns
// false with *mine false.
bool GbeFlash::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key.rfind("mac-flash-", 0) == 0;
    if (!*mine)
        return false;
    u64 number = 0;
    if (key == "mac-flash-chip") {
        if (value != "none" && value != "spi" && value != "parallel")
            return RefuseSetting(error, "mac-flash-chip must be none, spi or parallel");
        fitted_ = value != "none";
        parallel_fitted_ = value == "parallel";
    } else if (key == "mac-flash-parallel-id") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFF)
            return RefuseSetting(error, "mac-flash-parallel-id must be 16 bits");
        parallel_config_.id = (u16)number;
    } else if (key == "mac-flash-jedec" && value == "none") {
        // This branch must stand before the general mac-flash-jedec one, which would try to parse
        // "none" as a number.
        config_.jedec = false;
        config_.legacy_id = 0xFFFF;
    } else if (key == "mac-flash-erase-opcodes") {
        if (!ParseEraseOpcodes(value, &config_.erase_units))
            return RefuseSetting(error, "mac-flash-erase-opcodes must list opcode:unit pairs, units 256, 4k, 32k, 64k or chip");
    } else if (key == "mac-flash-jedec") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFFFF)
            return RefuseSetting(error, "mac-flash-jedec must be three bytes, e.g. 0xef4014, or none");
        config_.jedec = true;
        config_.manufacturer = (u8)(number >> 16);
        config_.memory_type = (u8)(number >> 8);
        config_.capacity = (u8)number;
    } else if (key == "mac-flash-size") {
        if (!ParseSettingSize(value, &number) || number < 0x1000 || number > 0x1000000)
            return RefuseSetting(error, "mac-flash-size must be 4K to 16M");
        // Both chips get the size, whichever is fitted, so mac-flash-chip may come before or
        // after. The JEDEC capacity byte is left alone.
        config_.size = number;
        parallel_config_.size = number;
    } else if (key == "mac-flash-window") {
        if (value == "none") {
            window_ = Window::None;
        } else if (value == "after-registers") {
            // The two BAR forms below cut their prefixes by length, 4 for "bar:" and 14 for
            // "sequencer:bar:". The number must be below 6, as a PCI function has BARs 0 to 5.
            window_ = Window::AfterRegisters;
        } else if (value.rfind("bar:", 0) == 0 && ParseSettingSize(value.substr(4), &number) && number < 6) {
            window_ = Window::Bar;
            window_bar_ = (int)number;
        } else if (value.rfind("sequencer:bar:", 0) == 0 && ParseSettingSize(value.substr(14), &number) && number < 6) {
            window_ = Window::Sequencer;
            window_bar_ = (int)number;
        } else {
            return RefuseSetting(error, "mac-flash-window must be none, bar:<n>, after-registers or sequencer:bar:<n>");
        }
    } else if (key == "mac-flash-grant") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "mac-flash-grant must be yes or no");
        grant_withheld_ = value == "no";
    } else if (key == "mac-flash-size-register" || key == "mac-flash-id-register") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFFFFFFull)
            return RefuseSetting(error, key + " must be a 32-bit value");
        (key == "mac-flash-id-register" ? id_register_set_ : size_register_set_) = true;
        (key == "mac-flash-id-register" ? id_register_ : size_register_) = (u32)number;
    } else if (key == "mac-flash-secured") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "mac-flash-secured must be yes or no");
        secured_ = value == "yes";
    } else if (key == "mac-flash-chip-erase-ns") {
        if (!ParseSettingSize(value, &number) || number > 10000000000ull)
            return RefuseSetting(error, "mac-flash-chip-erase-ns must be at most 10 s");
        // This is the time of the chip's own erases; the erase run by the MAC takes erase_ns_
        // instead.
        config_.sector_erase_ns = number;
        config_.block_erase_ns = number;
    } else if (key == "mac-flash-erase-ms") {
        if (!ParseSettingSize(value, &number) || number > 600000)
            return RefuseSetting(error, "mac-flash-erase-ms must be at most 600000");
        erase_ns_ = number * 1000000;
    } else if (key == "mac-flash-image") {
        if (value.empty())
            return RefuseSetting(error, "mac-flash-image needs a file name");
        image_ = value;
    } else {
        return RefuseSetting(error, "unknown setting " + key);
    }
    Rebuild();
    // Rebuild passes no place for an error when it opens the image, so a failure shows only here,
    // as a store whose path is not the one asked for.
    if (!image_.empty() && store().image_path() != image_)
        return RefuseSetting(error, "flash image " + image_ + " cannot be used");
    return true;
}

// The image is opened after both chips are configured, and on the store of the chip fitted now, so
// changing the chip type moves the image to the other store.
void GbeFlash::Rebuild()
{
    chip_.Configure(config_);
    parallel_.Configure(parallel_config_);
    if (!image_.empty())
        store().OpenImage(image_, config_.size, nullptr);
}

// The handlers keep references to the mutex and to this object, so both must outlive them. The
// mutex is recursive, which lets a thread that already holds it make a register access.
void GbeFlash::Attach(RegisterFile &registers, VirtualClock *clock, std::recursive_mutex &mutex)
{
    registers_ = &registers;
    clock_ = clock;
    chip_.SetClock(clock);
    parallel_.SetClock(clock);
    // Both access registers drive the same chip, but each handler works on the stored value of its
    // own register, so a request made in one is not seen in the other.
    for (u32 access : {kAccess, kAccessJq}) {
        registers.OnRead(access, [this, &mutex](u64, u32 stored) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            return ReadAccess(stored);
        });
        registers.OnWrite(access, [this, &mutex](u64 offset, u32 before, u32 after) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            WriteAccess(offset, before, after);
        });
    }
    for (u32 size : {kSizeZv20, kSizeJq80}) {
        registers.OnRead(size, [this, &mutex](u64, u32) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            return SizeRegister();
        });
    }
    registers.OnRead(kIdRegister, [this, &mutex](u64, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return IdRegister();
    });
}

// An erase under way is not cancelled: its busy time and the scheduled wipe stay.
void GbeFlash::Reset()
{
    chip_.Release();
}

u64 GbeFlash::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

bool GbeFlash::Busy() const
{
    // The flag erasing_ is never cleared; the end time decides when busy drops. A stuck erase
    // holds busy from the first erase on, for as long as the knob is set.
    return erasing_ && (erase_stuck_ || Now() < busy_until_ns_);
}

u32 GbeFlash::ReadAccess(u32 stored)
{
    // These bits are worked out at each read, so whatever software wrote to them is masked out
    // first.
    u32 value = stored & ~(kDataOut | kGrant | kBusy | kErase);
    const bool granted = (stored & kRequest) && !grant_withheld_;
    if (granted)
        value |= kGrant;
    if (granted && fitted_ && !parallel_fitted_ && chip_.DataOut())
        value |= kDataOut;
    if (Busy())
        value |= kBusy;
    if (secured_)
        value |= kSecured | SizeExponent() << kSecuredSizeShift;
    return value;
}

void GbeFlash::WriteAccess(u64 offset, u32 before, u32 after)
{
    // The erase needs no request or grant. One that comes while another runs is logged but neither
    // restarts nor extends it.
    if (after & kErase) {
        AppendToLog(erase_writes_, after);
        registers_->Poke(offset, after & ~kErase);
        if (fitted_ && !Busy()) {
            erasing_ = true;
            busy_until_ns_ = Now() + erase_ns_;
            if (clock_ && !erase_stuck_) {
                // The content is wiped when the time is up, not at the start, so reads during the
                // busy time still see the old data. The stuck knob is tested again because it may
                // be set while the erase runs.
                clock_->ScheduleAt(busy_until_ns_, [this] {
                    if (!erase_stuck_)
                        store().Erase(0, store().size());
                });
            }
        }
    }
    const bool granted = (after & kRequest) && !grant_withheld_;
    if (!granted) {
        // A write that drops the request and moves a line at once counts too: from 0x12 to 0x00
        // the select bit changes without a grant.
        if ((before ^ after) & kLines)
            ungranted_line_writes_++;
        chip_.Release();
        return;
    }
    if (fitted_ && !parallel_fitted_)
        chip_.Pins((after & kClock) != 0, (after & kSelect) != 0, (after & kDataIn) != 0);
}

// Finds the smallest exponent, up to 7, whose 64 KiB << exponent holds the chip. 1 MiB gives 4,
// sizes up to 64 KiB give 0, and both 8 MiB and 16 MiB give 7.
u32 GbeFlash::SizeExponent() const
{
    u32 exponent = 0;
    while (exponent < 7 && (0x10000ull << exponent) < config_.size)
        exponent++;
    return exponent;
}

u32 GbeFlash::SizeRegister() const
{
    if (size_register_set_)
        return size_register_;
    if (!fitted_ || window_ != Window::AfterRegisters)
        return 0;
    // 1 MiB reads as 4 << 8 | 0x2000 = 0x2400.
    return SizeExponent() << 8 | kSizeFull;
}

u32 GbeFlash::IdRegister() const
{
    if (id_register_set_)
        return id_register_;
    if (!fitted_)
        return 0xFFFFFFFFu;
    // JEDEC bytes 0xef4014 read as 0x1440EF00, the manufacturer in byte 1 and byte 0 left at zero.
    return (u32)config_.manufacturer << 8 | (u32)config_.memory_type << 16 | (u32)config_.capacity << 24;
}

bool GbeFlash::WritesEnabled() const
{
    // Both bits are compared, so 0x30 and 0x10 keep writes off just as 0x00 does; only 0x20 lets
    // them through.
    return registers_ && (registers_->Peek(kEecd) & kEecdFlashWriteMask) == kEecdFlashWriteEnable;
}

// The offset is not checked against the chip's size, and *window_offset is left untouched when the
// answer is false.
bool GbeFlash::InWindow(int bar, u64 offset, u64 *window_offset) const
{
    if (!fitted_)
        return false;
    if ((window_ == Window::Bar || window_ == Window::Sequencer) && bar == window_bar_) {
        *window_offset = offset;
        return true;
    }
    if (window_ == Window::AfterRegisters && bar == 0 && offset >= kRegisterWindow) {
        *window_offset = offset - kRegisterWindow;
        return true;
    }
    return false;
}

u64 GbeFlash::WindowRead(u64 window_offset, unsigned width)
{
    if (window_ == Window::Sequencer)
        return sequencer_.Read((u32)window_offset, width);
    u64 value = 0;
    // Bytes are put together little-endian: 0x11 followed by 0x22 reads as 0x2211 at width 2. The
    // width must not exceed 8, or the shift would pass the end of the value.
    for (unsigned i = 0; i < width; i++) {
        const u8 byte = parallel_fitted_ ? parallel_.Read(window_offset + i) : chip_.WindowRead(window_offset + i);
        value |= (u64)byte << (8 * i);
    }
    return value;
}

void GbeFlash::WindowWrite(u64 window_offset, unsigned width, u64 value)
{
    // The sequencer comes before the write enable test, so its registers can be written whatever
    // the control bits say.
    if (window_ == Window::Sequencer) {
        sequencer_.Write((u32)window_offset, width, value);
        return;
    }
    if (!WritesEnabled())
        return;
    // Counts accesses, not bytes, and leaves out those dropped above.
    window_writes_++;
    for (unsigned i = 0; i < width; i++) {
        if (parallel_fitted_)
            parallel_.Write(window_offset + i, (u8)(value >> (8 * i)));
        else
            chip_.WindowProgram(window_offset + i, (u8)(value >> (8 * i)));
    }
}

u64 GbeFlash::IoRead(u32 address, u64 port_offset, unsigned width)
{
    if (!fitted_)
        return ~0ull;
    // The address must be at least 0x80000, or the subtraction wraps. Its low two bits are
    // replaced by those of the data port offset: address 0x80106 with port offset 1 reads from
    // byte 0x105.
    const u64 base = ((address - kIoWindow) & ~3u) + (port_offset & 3);
    u64 value = 0;
    for (unsigned i = 0; i < width; i++)
        value |= (u64)chip_.WindowRead(base + i) << (8 * i);
    return value;
}

void GbeFlash::IoWrite(u32 address, u64 port_offset, unsigned width, u64 value)
{
    if (!fitted_)
        return;
    // Folded as in IoRead: address 0x80200 with port offset 2 gives byte 0x202.
    const u64 base = ((address - kIoWindow) & ~3u) + (port_offset & 3);
    WindowWrite(base, width, value);
}

} // namespace zkt::sim
