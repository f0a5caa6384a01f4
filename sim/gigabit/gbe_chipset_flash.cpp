// The chipset LAN's hardware-sequencing flash controller and the NVM region of
// the SPI flash behind it: register views, cycles (read, NOR program, block
// erase), the two NVM banks with their signatures, an image file that every
// change goes back to, and the failures a test injects.
#include "sim/gigabit/gbe_chipset_flash.h"

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

#include "sim/blocks/model_log.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Models a flash controller as a set of registers in front of a byte array that holds two equal
// banks. Software clears old flags, sets address and data, then writes the control register with
// the go bit; RunCycle does the whole cycle within that write and leaves the result in the status
// flags. Busy time comes from SetBusyFor or the stuck setting, not from the length of a cycle.
// Attach fills the array with default content unless content has been set before, and later
// changes pass through Store to the image file when one is open.
constexpr u32 kEraseBlocks[4] = {256, 4096, 8192, 65536};
constexpr u32 kLinearMask = 0x00FFFFFFu;
constexpr u16 kStatusEraseShift = 3;
constexpr u16 kStatusFlagMask =
    GbeChipsetFlash::kStatusDone | GbeChipsetFlash::kStatusError | GbeChipsetFlash::kStatusAccessError;


} // namespace

GbeChipsetFlash::GbeChipsetFlash()
{
    Resize(bank_words_);
}

void GbeChipsetFlash::Resize(u32 bank_words)
{
    bank_words_ = bank_words;
    // Two banks of 16-bit words take four bytes for each word of a bank, so 2048 words make 8192
    // bytes, which start out erased.
    content_.assign((size_t)bank_words * 4, 0xFF);
}

// Returns true for each key it knows, even when the value is refused; the refusal shows only in
// *error. False means the key is not one of these.
bool GbeChipsetFlash::Configure(const std::string &key, const std::string &value, std::string *error)
{
    auto refuse = [&](const std::string &why) {
        if (error)
            *error = key + ": " + why;
        return true;
    };
    u64 number = 0;
    if (key == "flash-bank-words") {
        if (!ParseSettingU64(value, &number) || number < 1024 || number > 32768 || number % 1024 != 0)
            return refuse("a bank holds 1024 to 32768 words, a multiple of 1024");
        if (file_.is_open())
            return refuse("the image file sets the size");
        Resize((u32)number);
        // Cleared so that the next Attach fills the resized region, which would otherwise stay
        // erased.
        content_set_ = false;
        return true;
    }
    if (key == "flash-base-sector") {
        if (!ParseSettingU64(value, &number) || number > 0x1FFF)
            return refuse("a sector number 0 to 8191");
        base_sector_ = (u32)number;
        return true;
    }
    if (key == "flash-erase-block") {
        // Same order as kEraseBlocks: the position found here is the code that indexes that table
        // and shows in the status register.
        static const char *const kNames[4] = {"256", "4k", "8k", "64k"};
        for (u32 code = 0; code < 4; code++) {
            if (value == kNames[code]) {
                erase_code_ = code;
                return true;
            }
        }
        return refuse("256, 4k, 8k or 64k");
    }
    if (key == "flash-valid-bank") {
        if (value == "0" || value == "1")
            initial_bank_ = value == "1" ? 1 : 0;
        else if (value == "none")
            initial_bank_ = -1;
        else
            return refuse("0, 1 or none");
        content_set_ = false;
        return true;
    }
    if (key == "flash-image") {
        // The size first: a refused file is never opened for writing.
        struct stat info {};
        if (stat(value.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_size < 8192 || info.st_size > 131072 || info.st_size % 4096 != 0))
            return refuse("the image holds two banks: 8 to 128 KB in 4 KB steps");
        std::vector<u8> bytes;
        std::string why;
        if (!file_.Open(value, &bytes, &why))
            return refuse(why);
        if (bytes.size() < 8192 || bytes.size() > 131072 || bytes.size() % 4096 != 0)
            return refuse("the image changed size while it was read");
        // The two banks share the file evenly: 8192 bytes give 2048 words a bank.
        bank_words_ = (u32)(bytes.size() / 4);
        content_ = bytes;
        content_set_ = true;
        return true;
    }
    if (key == "flash-power-loss-after") {
        if (!ParseSettingU64(value, &number) || number > 0xFFFFFFFFull)
            return refuse("a count of flash cycles");
        SetPowerLossAfter((u32)number);
        return true;
    }
    if (key == "flash-stuck" || key == "flash-descriptor") {
        const bool yes = key == "flash-stuck" ? value == "yes" : value == "valid";
        const bool no = key == "flash-stuck" ? value == "no" : value == "invalid";
        if (!yes && !no)
            return refuse(key == "flash-stuck" ? "yes or no" : "valid or invalid");
        if (key == "flash-stuck")
            stuck_ = yes;
        else
            descriptor_valid_ = yes;
        return true;
    }
    return false;
}

void GbeChipsetFlash::Attach(const DeviceHost &host, const u8 mac[6], const std::vector<u16> *words)
{
    host_ = host;
    // Content from an image file or an earlier fill is kept while the flag stands, so attaching
    // again does not undo what software has programmed.
    if (!content_set_)
        FillDefault(mac, words);
}

void GbeChipsetFlash::FillDefault(const u8 mac[6], const std::vector<u16> *words)
{
    if (words) {
        // The words as they are: a checksum that does not hold stays so.
        SetNvmImage(*words, initial_bank_ < 0 ? 0 : (unsigned)initial_bank_);
        return;
    }
    std::vector<u16> image = GigabitModel::DefaultImage(kNvmWords, mac, "CHIPSET-LAN");
    // The checksum fix-up bits are set: the image needs no fix-up commit.
    image[0x03] |= 0x0001;
    image[0x19] |= 0x0040;
    // The valid bank's signature is part of the checksummed words.
    image[kSignatureWord] = (u16)((image[kSignatureWord] & 0x3FFF) | 0x8000);
    // Has to come after the signature bits are set. SetNvmImage writes the same two bits again,
    // which then changes nothing the checksum covers.
    GigabitModel::FixChecksum(image);
    SetNvmImage(image, initial_bank_ < 0 ? 0 : (unsigned)initial_bank_);
    if (initial_bank_ < 0) {
        // Neither signature is valid: bank 0 carries 11b, bank 1 is erased.
        PokeWord(0, kSignatureWord, (u16)(Word(0, kSignatureWord) | 0xC000));
    }
}

void GbeChipsetFlash::SetNvmImage(const std::vector<u16> &image, unsigned bank)
{
    bank &= 1;
    // Both banks are erased first, so the other bank loses its signature and words beyond a short
    // image read 0xFFFF.
    std::fill(content_.begin(), content_.end(), 0xFF);
    for (u32 i = 0; i < bank_words_ && i < image.size(); i++)
        PokeWord(bank, i, image[i]);
    PokeWord(bank, kSignatureWord, (u16)((Word(bank, kSignatureWord) & 0x3FFF) | 0x8000));
    // PokeWord has stored the words it wrote; this store also carries the erased bytes to the
    // file.
    Store(0, (u32)content_.size());
    content_set_ = true;
}

u16 GbeChipsetFlash::Word(unsigned bank, u32 index) const
{
    // The index wraps within its bank: with 2048 words a bank, index 2049 in bank 1 is word 1
    // there, at byte (2048 + 1) * 2 = 4098.
    const size_t at = ((size_t)(bank & 1) * bank_words_ + index % bank_words_) * 2;
    return (u16)(content_[at] | (content_[at + 1] << 8));
}

u8 GbeChipsetFlash::Byte(u32 region_offset) const
{
    return region_offset < content_.size() ? content_[region_offset] : 0xFF;
}

void GbeChipsetFlash::PokeWord(unsigned bank, u32 index, u16 value)
{
    const size_t at = ((size_t)(bank & 1) * bank_words_ + index % bank_words_) * 2;
    content_[at] = (u8)value;
    content_[at + 1] = (u8)(value >> 8);
    Store((u32)at, 2);
}

int GbeChipsetFlash::ValidBank() const
{
    for (unsigned bank = 0; bank < 2; bank++) {
        // Bits 15 and 14 must read 10b. Erased flash gives 11b and does not match, and bank 0 wins
        // when both banks do.
        if ((Word(bank, kSignatureWord) & 0xC000) == 0x8000)
            return (int)bank;
    }
    return -1;
}

void GbeChipsetFlash::Store(u32 region_offset, u32 count)
{
    if (file_.is_open() && region_offset + count <= content_.size())
        file_.Store(region_offset, content_.data() + region_offset, count);
}

void GbeChipsetFlash::SetPowerLossAfter(u32 cycles)
{
    // With 5 cycles run and a count of 2, cycles 6 and 7 still work and cycle 8 finds the power
    // gone. A count of zero disarms it.
    power_loss_at_ = cycles ? cycles_ + cycles : 0;
}

void GbeChipsetFlash::SetDwordView(bool on)
{
    dword_view_ = on;
}

void GbeChipsetFlash::SetBusyFor(u64 nanoseconds)
{
    const u64 now = host_.clock ? host_.clock->Peek() : 0;
    busy_until_ns_ = now + nanoseconds;
}

bool GbeChipsetFlash::Busy() const
{
    // RunCycle leaves the in-progress flag behind only when the flash is stuck, so this holds
    // until Reset or until the setting is turned off.
    if (stuck_ && (status_flags_ & kStatusInProgress))
        return true;
    return host_.clock && host_.clock->Peek() < busy_until_ns_;
}

u16 GbeChipsetFlash::Status() const
{
    // The in-progress bit is masked out here and taken from Busy() below, so a flag left by a
    // stuck cycle does not outlast the setting.
    u16 status = (u16)(status_flags_ & kStatusFlagMask);
    status |= (u16)(erase_code_ << kStatusEraseShift);
    if (Busy())
        status |= kStatusInProgress;
    if (descriptor_valid_)
        status |= kStatusDescriptorValid;
    return status;
}

u64 GbeChipsetFlash::Read(u32 offset, unsigned width)
{
    if (dword_view_ && width != 4) {
        refused_accesses_++;
        return 0;
    }
    // The first sector goes in the low half and the last one, inclusive, in the high half: base 3
    // with two sectors reads 0x00040003.
    const u32 region =
        dword_view_ ? 0 : (base_sector_ | ((base_sector_ + (u32)content_.size() / kSectorBytes - 1) << 16));
    switch (offset) {
    case kRegion:
        return width == 2 ? (region & 0xFFFF) : region;
    case kRegion + 2:
        return region >> 16;
    case kStatus:
        status_reads_++;
        return width == 4 ? ((u32)Status() | ((u32)control_ << 16)) : Status();
    case kControl:
        return control_;
    case kAddress:
        return width == 2 ? (address_ & 0xFFFF) : address_;
    case kAddress + 2:
        return address_ >> 16;
    case kData0:
        return width == 2 ? (data0_ & 0xFFFF) : data0_;
    case kData0 + 2:
        return data0_ >> 16;
    default:
        return 0;
    }
}

void GbeChipsetFlash::Write(u32 offset, unsigned width, u64 value)
{
    if (dword_view_ && width != 4) {
        refused_accesses_++;
        return;
    }
    switch (offset) {
    case kStatus:
        // Status goes first: the control half may start a cycle, and clearing flags after it could
        // wipe that cycle's own done flag.
        WriteStatus((u16)value);
        if (width == 4)
            WriteControl((u16)(value >> 16));
        break;
    case kControl:
        WriteControl((u16)value);
        break;
    case kAddress:
        address_ = width == 2 ? ((address_ & 0xFFFF0000u) | (u32)(value & 0xFFFF)) : (u32)value & kLinearMask;
        break;
    case kAddress + 2:
        address_ = ((address_ & 0xFFFF) | ((u32)value << 16)) & kLinearMask;
        break;
    case kData0:
        data0_ = width == 2 ? ((data0_ & 0xFFFF0000u) | (u32)(value & 0xFFFF)) : (u32)value;
        break;
    case kData0 + 2:
        data0_ = (data0_ & 0xFFFF) | ((u32)value << 16);
        break;
    default:
        break; // the region register and the rest are read only
    }
}

void GbeChipsetFlash::WriteStatus(u16 value)
{
    // A written 1 clears its flag, a 0 leaves it, and bits outside the mask are ignored.
    status_flags_ = (u16)(status_flags_ & ~(value & kStatusFlagMask));
}

void GbeChipsetFlash::WriteControl(u16 value)
{
    // The go bit is not stored, so software reads the control register back without it.
    control_ = (u16)(value & ~kControlGo);
    if (value & kControlGo)
        RunCycle();
}

bool GbeChipsetFlash::InRegion(u32 address, u32 bytes) const
{
    const u64 base = region_base();
    return address >= base && (u64)address + bytes <= base + content_.size();
}

void GbeChipsetFlash::Log(u32 kind, u32 address, u32 bytes, bool ok)
{
    // Drops the oldest half at 8192 entries to bound long runs, so an index into the log does not
    // stay valid across that.
    if (log_.size() >= 8192)
        log_.erase(log_.begin(), log_.begin() + 4096);
    AppendToLog(log_, {kind, address, bytes, ok});
}

void GbeChipsetFlash::RunCycle()
{
    // A control value of 0x0304 gives kind 2 and count 4. Kind 0 reads, 2 programs and 3 erases; 1
    // is refused further down.
    const u32 kind = (control_ >> 1) & 3;
    const u32 count = ((control_ >> 8) & 3) + 1;
    const u32 address = address_ & kLinearMask;
    // Done is set along with the error, so software that polls for done stops waiting.
    auto fail = [&](u16 flags) {
        status_flags_ |= flags | kStatusDone;
        Log(kind, address, count, false);
    };
    if (Busy()) {
        fail(kStatusError);
        return;
    }
    cycles_++;
    // Counts as a cycle but does not finish: the in-progress flag set here makes Busy() true, so
    // the next cycle is refused with an error.
    if (stuck_) {
        status_flags_ = (u16)((status_flags_ & ~kStatusDone) | kStatusInProgress);
        Log(kind, address, count, false);
        return;
    }
    if (power_loss_at_ && cycles_ > power_loss_at_)
        power_lost_ = true;
    if (power_lost_ || fail_next_) {
        if (fail_next_)
            fail_next_--;
        fail(kStatusError);
        return;
    }
    // A 4-byte cycle at 0x1000 hits a fail address of 0x1002. Erases are exempt, and the count
    // drops on hits only.
    if (fail_address_count_ && kind != 3 && fail_address_ >= address && fail_address_ < address + count) {
        fail_address_count_--;
        fail(kStatusError);
        return;
    }
    if (kind == 3) {
        const u32 block = kEraseBlocks[erase_code_];
        // Rounds down to the start of the block: 0x3456 with 4096-byte blocks gives 0x3000.
        const u32 start = address / block * block;
        // A block that reaches outside the region is refused whole: the
        // descriptor guards the other regions of the flash.
        if (!InRegion(start, block)) {
            fail(kStatusError | kStatusAccessError);
            return;
        }
        const u32 at = start - region_base();
        std::fill(content_.begin() + at, content_.begin() + at + block, 0xFF);
        Store(at, block);
        AppendToLog(erases_, start);
        status_flags_ |= kStatusDone;
        Log(kind, address, count, true);
        return;
    }
    if ((kind != 0 && kind != 2) || !InRegion(address, count)) {
        fail(kStatusError | kStatusAccessError);
        return;
    }
    const u32 at = address - region_base();
    if (kind == 0) {
        // Cleared first because the bytes are ORed in, lowest address in the low byte: 0x34 then
        // 0x12 read as 0x1234, with the unused upper bytes 0.
        data0_ = 0;
        for (u32 i = 0; i < count; i++)
            data0_ |= (u32)content_[at + i] << (8 * i);
    } else {
        // NOR programming: bits only go from 1 to 0.
        for (u32 i = 0; i < count; i++)
            content_[at + i] &= (u8)(data0_ >> (8 * i));
        Store(at, count);
        write_cycles_++;
    }
    status_flags_ |= kStatusDone;
    Log(kind, address, count, true);
}

// Clears the registers and ends an injected power loss, whether armed or in effect. The flash
// content, the settings, the counters and the logs stay.
void GbeChipsetFlash::Reset()
{
    status_flags_ = 0;
    control_ = 0;
    address_ = 0;
    data0_ = 0;
    power_lost_ = false;
    power_loss_at_ = 0;
    busy_until_ns_ = 0;
}

} // namespace zkt::sim
