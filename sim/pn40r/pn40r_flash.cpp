// The switch's SPI flash controller, its lock and the chips behind it.
#include "sim/pn40r/pn40r_flash.h"

#include "sim/blocks/model_log.h"
#include "sim/pn40r/pn40r_nvm_layout.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Both Owns and AppendSettingNames read this list, so a new key needs an entry here as well as a
// branch in Configure.
constexpr const char *kFlashSettings[] = {"flash-chip", "flash-page-size", "flash-image",
                                          "flash-lock", "spi-busy-ns",     "flash-stuck-busy",
                                          "flash-layout"};

// The three identification bytes spell the setting's name, ef4016; the size is 4 MiB.
SpiFlashConfig ChipConfig()
{
    SpiFlashConfig config;
    config.manufacturer = 0xEF;
    config.memory_type = 0x40;
    config.capacity = 0x16;
    config.size = 0x400000;
    return config;
}

// The paged parts: the 4 MiB one of 528-byte pages with its buffered
// program and block erase 0x50, and the 512 KiB one of 1024 pages whose
// program 0x02 writes straight into the cells, block erase is 0x20 and
// read 0x0B takes no dummy byte.
PagedFlashGeometry PagedConfig(const std::string &name)
{
    PagedFlashGeometry geometry;
    // The switch's parts take a new page size only when next powered up.
    geometry.page_size_at_power_cycle = true;
    if (name == "1f4401") {
        geometry.id[1] = 0x44;
        geometry.pages = 1024;
        geometry.program = 0x02;
        geometry.program_erases = false;
        geometry.block_erase = 0x20;
        geometry.fast_read_dummy = 0;
    }
    return geometry;
}

} // namespace

// The NOR chip is the default choice and is set up at once; the paged part gets its geometry only
// when a setting picks it.
Pn40rFlash::Pn40rFlash() { chip_.Configure(ChipConfig()); }

bool Pn40rFlash::Owns(const std::string &key)
{
    for (const char *name : kFlashSettings)
        if (key == name)
            return true;
    return false;
}

void Pn40rFlash::AppendSettingNames(std::vector<std::string> *names) { AppendSettings(names, kFlashSettings); }

bool Pn40rFlash::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (key == "flash-chip") {
        if (value != "ef4016" && value != "1f4401" && value != "1f2701")
            return RefuseSetting(error, "flash-chip takes ef4016, 1f4401 or 1f2701");
        chip_name_ = value;
        // This flag decides which chip store(), Select, Deselect and Exchange work on.
        paged_ = value != "ef4016";
        if (paged_)
            paged_part_.Configure(PagedConfig(value));
    } else if (key == "flash-page-size") {
        if (value != "528" && value != "512")
            return RefuseSetting(error, "flash-page-size takes 528 or 512");
        // Zero remains when this key is not given, which lets Attach choose by part.
        start_page_size_ = value == "512" ? 512 : 528;
    } else if (key == "flash-image") {
        if (value.empty())
            return RefuseSetting(error, "flash-image takes a file path");
        image_ = value;
    } else if (key == "flash-lock") {
        if (value != "free" && value != "held")
            return RefuseSetting(error, "flash-lock takes free or held");
        lock_held_ = value == "held";
    } else if (key == "spi-busy-ns") {
        if (value == "never")
            spi_busy_ns_ = kNever;
        else if (ParseSettingNumber(value, 1000000000ul, &number))
            spi_busy_ns_ = number;
        else
            return RefuseSetting(error, "spi-busy-ns takes 0 to 1000000000 or never");
    } else if (key == "flash-stuck-busy") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "flash-stuck-busy takes on or off");
        stuck_busy_ = value == "on";
        // Both chips get the flag, so it holds whichever of flash-chip and flash-stuck-busy is set
        // first.
        chip_.SetStuckBusy(stuck_busy_);
        paged_part_.SetStuckBusy(stuck_busy_);
    } else if (key == "flash-layout") {
        if (!ParsePn40rNvmLayout(value, &layout_))
            return RefuseSetting(error, "flash-layout takes base, blank, stale-pointer or bad-checksum");
    } else {
        return RefuseSetting(error, "unknown flash setting " + key);
    }
    return true;
}

// Settings for the chip, page size, image and layout must come before this call, since they are
// read here to fill the store.
void Pn40rFlash::Attach(VirtualClock *clock)
{
    clock_ = clock;
    chip_.SetClock(clock);
    paged_part_.SetClock(clock);
    // The small paged part comes already set to 512-byte pages.
    const u32 start = start_page_size_ ? start_page_size_ : chip_name_ == "1f4401" ? 512 : 528;
    paged_part_.SetPowerOfTwo(start == 512);
    // A kept image has its own content; a flash in memory starts with the NVM.
    if (!image_.empty())
        store().OpenImage(image_, store().size(), nullptr);
    else
        LayOutPn40rNvm(store(), layout_);
}

// Time stands at 0 until Attach supplies a clock.
u64 Pn40rFlash::Now() const { return clock_ ? clock_->Peek() : 0; }

// The count of lock reads is not reset here; a caller has to compare it before and after.
void Pn40rFlash::ClearHistory()
{
    transactions_.clear();
    transaction_count_ = 0;
    accesses_.clear();
    register_reads_ = 0;
}

bool Pn40rFlash::Read(u64 offset, u32 *value)
{
    switch (offset) {
    case kTransmit:
        *value = transmit_;
        break;
    case kReceive:
        *value = receive_;
        break;
    case kHeader:
        *value = header_;
        break;
    case kControl: {
        // Busy is worked out at each read from the virtual time, so no event has to clear it.
        const bool busy = spi_busy_ns_ == kNever || Now() < busy_until_ns_;
        *value = (control_ & ~kBusy) | (busy ? kBusy : 0);
        break;
    }
    case kLock: {
        lock_reads_++;
        // The free reads are used up first, then the held ones. After SetLockHeldForReads(10, 2),
        // reads 1 and 2 show the ordinary state, 3 to 12 show the bit set, and 13 is ordinary
        // again. Each read of the register moves these counters.
        bool held = lock_held_ || Now() < held_until_ns_;
        if (lock_free_reads_ > 0) {
            lock_free_reads_--;
        } else if (lock_held_reads_ > 0) {
            lock_held_reads_--;
            held = true;
        }
        *value = lock_ | (held ? 1u : 0u);
        break;
    }
    case kPairLow:
        *value = pair_low_;
        break;
    case kPairHigh:
        *value = pair_high_;
        break;
    default:
        return false;
    }
    // Reached only for the controller's own offsets; the default case has already returned.
    register_reads_++;
    return true;
}

bool Pn40rFlash::Write(u64 offset, u32 value)
{
    switch (offset) {
    case kTransmit:
        transmit_ = value;
        return true;
    // The receive word cannot be written: the write is accepted and dropped.
    case kReceive:
        return true;
    case kHeader:
        header_ = value;
        return true;
    case kControl:
        // The busy bit is never stored, as Read supplies it.
        control_ = value & ~kBusy;
        // 0x6800 is bits 11, 13 and 14: shift header, shift data, end. A write of only speed or
        // enable bits starts nothing.
        if (value & 0x6800)
            Run(value);
        return true;
    case kLock:
        lock_ = value;
        break;
    case kPairLow:
        pair_low_ = value;
        break;
    case kPairHigh:
        pair_high_ = value;
        break;
    default:
        return false;
    }
    // Lock and pair writes break out of the switch to be logged here in order; the other registers
    // return before this.
    AppendToLog(accesses_, {offset, value});
    return true;
}

void Pn40rFlash::Select()
{
    // Does nothing when already selected, so one flash command can span several control writes,
    // and the header and data phases may both call it.
    if (selected_)
        return;
    selected_ = true;
    if (paged_) {
        paged_part_.Select();
    } else {
        // Select high, then low, gives the chip a falling edge to start a command on.
        chip_.Pins(false, true, false);
        chip_.Pins(false, false, false);
    }
}

void Pn40rFlash::Deselect()
{
    if (!selected_)
        return;
    selected_ = false;
    if (paged_)
        paged_part_.Deselect();
    else
        chip_.Pins(false, true, false);
}

// One byte out and one in at the same clocks, most significant bit first.
u8 Pn40rFlash::Exchange(u8 out)
{
    if (paged_)
        return paged_part_.Exchange(out);
    u8 in = 0;
    for (int bit = 7; bit >= 0; bit--) {
        const bool level = (out >> bit) & 1;
        // The outgoing bit is set and the chip's bit read while the clock is low; the rising edge
        // follows, and the clock ends low for the next bit.
        chip_.Pins(false, false, level);
        in = (u8)(in << 1 | (chip_.DataOut() ? 1 : 0));
        chip_.Pins(true, false, level);
        chip_.Pins(false, false, level);
    }
    return in;
}

// Carries out one control write: header, then data, then end, as its bits ask. The chip stays
// selected afterwards unless the end bit is set, so the next call continues the same flash
// command.
void Pn40rFlash::Run(u32 control)
{
    Transaction transaction;
    transaction.control = control;
    transaction.header = header_;
    if (control & (1u << 10)) {
        if (control & (1u << 11)) {
            Select();
            // With header 0x12345678, code 1 sends 78, code 2 sends 12 34, code 3 sends 34 56 78
            // and code 0 sends all four bytes. Note that two bytes come from the upper half, the
            // other short forms from the low end.
            const u32 code = (control >> 15) & 3;
            if (code == 1) {
                transaction.header_bytes = {(u8)header_};
            } else if (code == 2) {
                transaction.header_bytes = {(u8)(header_ >> 24), (u8)(header_ >> 16)};
            } else {
                const u32 count = code == 0 ? 4 : 3;
                for (u32 i = count; i > 0; i--)
                    transaction.header_bytes.push_back((u8)(header_ >> (8 * (i - 1))));
            }
            for (u8 byte : transaction.header_bytes)
                Exchange(byte);
        }
        if (control & (1u << 13)) {
            Select();
            const u32 chunk = (control >> 19) & 3;
            const u32 single = (control >> 17) & 3;
            // A nonzero chunk overrides the single count, where 0 stands for 4: chunk 3 with
            // single 0 moves three bytes.
            const u32 count = chunk ? chunk : single == 0 ? 4 : single;
            u32 received = 0;
            for (u32 i = count; i > 0; i--) {
                // With transmit 0x11223344 and a count of 2, this sends 33, then 44.
                const u8 out = (u8)(transmit_ >> (8 * (i - 1)));
                const u8 in = Exchange(out);
                transaction.data_out.push_back(out);
                transaction.data_in.push_back(in);
                received = received << 8 | in;
            }
            // Gathered from zero, so after a two-byte transfer the upper half reads 0 and nothing
            // of the previous word remains.
            receive_ = received;
            // The low 24 bits of the header are compared as the flash address. Disarming first
            // makes the hold happen once, and it begins after the data has been delivered.
            if (hold_armed_ && (header_ & 0xFFFFFF) == hold_at_) {
                hold_armed_ = false;
                held_until_ns_ = Now() + hold_ns_;
            }
        }
    }
    // Outside the enable test, so the chip can be released even while the controller is disabled.
    if (control & (1u << 14)) {
        Deselect();
        transaction.ended = true;
    }
    // With kNever, Read reports busy regardless of the time, and adding the all-ones value would
    // wrap.
    if (spi_busy_ns_ != kNever)
        busy_until_ns_ = Now() + spi_busy_ns_;
    // The log is given a limit on its entries, so the total is counted separately; the transaction
    // is moved from and must not be used after this.
    AppendToLog(transactions_, std::move(transaction), kModelCommandLogEntries);
    transaction_count_++;
}

} // namespace zkt::sim
