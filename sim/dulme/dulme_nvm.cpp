// The NVM side of the 10-gigabit controller model: EEC and its SPI EEPROM,
// the EEPROM read register and EEWR.
#include "sim/dulme/dulme_nvm.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Smallest n with 64 << n at least the word count, the form EEC's size field reports: 256 words
// give 2, and 64 or fewer give 0.
u32 SizeField(u32 words)
{
    u32 field = 0;
    while ((64u << field) < words)
        field++;
    return field;
}

} // namespace

DulmeNvm::DulmeNvm()
{
    Reconfigure();
}

std::vector<u16> DulmeNvm::DefaultImage(u32 words)
{
    std::vector<u16> image(words, 0xFFFF);
    for (u16 i = 0; i < 0x3F && i < words; i++)
        image[i] = (u16)(0x1000 + i * 0x11);
    // These are pointer words, and 0xFFFF marks one as absent, which UseWq72Checksum skips. The
    // filler values would otherwise be followed as addresses.
    for (u16 i = 0x03; i <= 0x0E; i++)
        image[i] = 0xFFFF;
    image[0x2B] = 0xFFFF; // no module init-sequence list
    // A configured image's word 0: signature bits 7:6 01, the size field
    // (bits 11:8, 64 << n words) matching the part.
    u16 field = 0;
    while ((64u << field) < words)
        field++;
    // For 256 words the filler 0x1000 becomes 0x1240: signature 0x40 plus size field 2 in bits
    // 11:8.
    if (words)
        image[0] = (u16)((image[0] & ~0x0FC0u) | 0x40u | (u16)(field << 8));
    // One pointer block of four words at 0x80.
    image[0x06] = 0x80;
    image[0x80] = 4;
    for (u16 i = 1; i <= 4; i++)
        image[0x80 + i] = (u16)(0xA000 + i);
    // The sum takes in words 0 to 0x3E and the block's four data words, but not its length word.
    // Adding the checksum word at 0x3F then gives 0xBABA modulo 0x10000.
    u16 sum = 0;
    for (u16 i = 0; i < 0x3F; i++)
        sum = (u16)(sum + image[i]);
    for (u16 i = 1; i <= 4; i++)
        sum = (u16)(sum + image[0x80 + i]);
    image[0x3F] = (u16)(0xBABA - sum);
    return image;
}

// Rebuilds the part from the current settings. Without an image file the contents return to the
// default image, so UseWq72Checksum and UseWq70ModuleLayout have to run after the last setting
// that gets here.
void DulmeNvm::Reconfigure()
{
    eeprom_.Configure(GbeEeprom::Kind::Spi, sixteen_bit_ ? 16 : 8, words_, page_bytes_);
    if (!eeprom_.has_file()) {
        std::vector<u16> image = DefaultImage(words_);
        // A negative word0_ means the setting was not given.
        if (word0_ >= 0) {
            // The checksum word takes up the difference, so the sum holds.
            image[0x3F] = (u16)(image[0x3F] + image[0] - (u16)word0_);
            image[0] = (u16)word0_;
        }
        eeprom_.SetImage(image);
    }
    KeepBank();
}

// Makes the present EEPROM contents the committed ones too, in the active flash bank when a flash
// is attached, else in a plain copy.
void DulmeNvm::KeepBank()
{
    if (banks_.attached())
        banks_.Store(banks_.active());
    else
        bank_ = eeprom_.image();
}

void DulmeNvm::AttachFlash(SpiFlashChip *chip, u32 bank_bytes)
{
    banks_.Attach(chip, &eeprom_, bank_bytes, second_sector_valid_ ? 1 : 0);
}

// An unknown key returns false with handled cleared and error untouched. A known key with a bad
// value also returns false, but leaves handled set.
bool DulmeNvm::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    unsigned long number = 0;
    if (key == "eeprom") {
        if (value != "spi8" && value != "spi16")
            return RefuseSetting(error, "eeprom is spi8 or spi16");
        sixteen_bit_ = value == "spi16";
    } else if (key == "eeprom-words") {
        // A power of two shares no bit with the number below it: 96 & 95 is 64, so 96 is refused.
        if (!ParseSettingNumber(value, 32768, &number) || number < 64 || (number & (number - 1)))
            return RefuseSetting(error, "eeprom-words is a power of two from 64 to 32768");
        words_ = (u32)number;
    } else if (key == "eeprom-page") {
        if (!ParseSettingNumber(value, 256, &number) || number < 2 || (number & (number - 1)))
            return RefuseSetting(error, "eeprom-page is a power of two from 2 to 256 bytes");
        page_bytes_ = (u32)number;
    } else if (key == "eeprom-present") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "eeprom-present is on or off");
        // Returns without rebuilding, since EecValue looks at the flag on each read and the image
        // does not depend on it.
        present_ = value == "on";
        return true;
    } else if (key == "eeprom-word0") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "eeprom-word0 is a 16-bit number");
        word0_ = (int)number;
    } else if (key == "eeprom-image") {
        if (!eeprom_.UseImageFile(value, error))
            return false;
        // The file decides the size, so the rebuild below must use its word count.
        words_ = eeprom_.word_count();
    } else {
        *handled = false;
        return false;
    }
    Reconfigure();
    return true;
}

void DulmeNvm::Install(RegisterFile *registers, VirtualClock *clock, u32 eec, bool shadow_ram)
{
    registers_ = registers;
    eec_ = eec;
    clock_ = clock;
    shadow_ram_ = shadow_ram;
    KeepBank();
    eeprom_.SetClock(clock);
    registers_->Poke(eec_, kCs);
    registers_->OnRead(eec_, [this](u64, u32 value) { return EecValue(value); });
    registers_->OnWrite(eec_, [this](u64, u32, u32 after) { OnEecWrite(after); });
    for (u32 reg : {kEerd, kEewr}) {
        registers_->Poke(reg, 0x2u); // idle: done
        registers_->OnRead(reg, [this, reg](u64, u32 value) { return OnRegisterRead(reg, value); });
        registers_->OnWrite(reg, [this, reg](u64, u32, u32 after) {
            // Without the start bit nothing is transferred; the value is kept with done set.
            if (!(after & 0x1)) {
                registers_->Poke(reg, (after & ~0x3u) | 0x2u);
                return;
            }
            // The word address sits in bits 15:2 and the data in bits 31:16. Writing 0x29 to EERD
            // reads word 0x0A and leaves its data above 0x002A.
            const u32 word = (after >> 2) & 0x3FFF;
            if (reg == kEewr)
                eeprom_.SetWord(word, (u16)(after >> 16));
            const u32 data = reg == kEerd ? (u32)eeprom_.Word(word) << 16 : after & 0xFFFF0000u;
            registers_->Poke(reg, data | word << 2 | 0x2u);
            // The transfer has already happened; only the done bit is held back, for this many
            // reads, with separate counts for EERD and EEWR.
            reads_left_[reg == kEewr] = reads_until_done_;
        });
    }
}

// The stored value carries done, and this masks it while polls remain: with a count of 2 the third
// read shows it. A word set to fail keeps EERD from finishing.
u32 DulmeNvm::OnRegisterRead(u32 reg, u32 value)
{
    u32 &left = reads_left_[reg == kEewr];
    if (done_stuck_ || (reg == kEerd && ReadFails((value >> 2) & 0x3FFF)))
        return value & ~0x2u;
    if (left) {
        left--;
        return value & ~0x2u;
    }
    return value;
}

// Status bits are worked out afresh on each read, so whatever software wrote into them is dropped.
// Data out shows only under the grant.
u32 DulmeNvm::EecValue(u32 stored) const
{
    u32 value = stored & ~(kDo | kGnt | kPresent | kAddressSize | 0x7800u);
    if ((stored & kReq) && !grant_withheld_)
        value |= kGnt;
    if ((value & kGnt) && eeprom_.DataOut())
        value |= kDo;
    if (present_)
        value |= kPresent;
    if (sixteen_bit_)
        value |= kAddressSize;
    // 256 words put 2 into bits 14:11, that is 0x1000.
    value |= SizeField(eeprom_.word_count()) << 11;
    if (shadow_ram_) {
        value &= ~(kFlashUpdate | kSecondSectorValid | kFlashDone);
        if (commit_done_)
            value |= kFlashDone;
        else
            value |= kFlashUpdate;
        if (second_sector_valid_)
            value |= kSecondSectorValid;
        value &= ~kBankOneActive;
        if (banks_.attached() && banks_.active())
            value |= kBankOneActive;
    }
    return value;
}

void DulmeNvm::Commit()
{
    // Flipping first sends the image to the other bank, leaving the one used until now as it was.
    second_sector_valid_ = !second_sector_valid_;
    if (banks_.attached())
        banks_.Store(second_sector_valid_ ? 1 : 0);
    else
        bank_ = eeprom_.image();
    commit_done_ = true;
}

void DulmeNvm::OnEecWrite(u32 after)
{
    // An update request during a pending commit is ignored and not counted. This comes before the
    // grant check, so a commit does not need the grant.
    if (shadow_ram_ && (after & kFlashUpdate) && commit_done_) {
        commits_++;
        commit_done_ = false;
        if (!commit_stuck_) {
            // The image is taken when the timer fires, so EEWR writes made during the delay are
            // committed too.
            if (clock_)
                clock_->ScheduleAfter(commit_ns_, [this] { Commit(); });
            else
                Commit();
        }
    }
    if (!(after & kReq) || grant_withheld_) {
        eeprom_.Release(); // the pins are the hardware's without the grant
        return;
    }
    eeprom_.Pins((after & kSk) != 0, (after & kCs) != 0, (after & kDi) != 0);
}

} // namespace zkt::sim

namespace zkt::sim {

// Recomputes word 0x3F over words 0 to 0x41, itself left out, plus the modules that the pointer
// words 0x02 to 0x0E lead to. A file's image keeps its own checksum.
void DulmeNvm::UseWq72Checksum()
{
    if (eeprom_.has_file())
        return;
    const u32 size = eeprom_.word_count();
    auto word = [&](u32 index) { return eeprom_.Word(index); };
    u16 sum = 0;
    for (u32 i = 0; i <= 0x41; i++) {
        if (i != 0x3F)
            sum = (u16)(sum + word(i));
    }
    for (u32 at = 0x02; at <= 0x0E; at++) {
        const u16 pointer = word(at);
        if (at == 0x04 || at == 0x05 || pointer == 0 || pointer == 0xFFFF || pointer >= size)
            continue;
        // These modules have a fixed length and no length word, so the sum starts at the pointer
        // itself.
        const u32 fixed = at == 0x06 ? 0x24 : (at == 0x07 || at == 0x08) ? 8 : 0;
        if (fixed) {
            for (u32 i = 0; i < fixed; i++)
                sum = (u16)(sum + word(pointer + i));
            continue;
        }
        const u16 length = word(pointer);
        // The last word, pointer + length, must lie inside the part, or the module is left out
        // whole.
        if (length == 0 || length == 0xFFFF || (u32)pointer + length >= size)
            continue;
        for (u32 i = 1; i <= length; i++)
            sum = (u16)(sum + word(pointer + i));
    }
    eeprom_.SetWord(0x3F, (u16)(0xBABA - sum));
    KeepBank();
}

void DulmeNvm::UseWq70ModuleLayout()
{
    if (eeprom_.has_file())
        return;
    static constexpr struct {
        u32 word;
        u16 pointer;
    } kModules[] = {{15, 0x8080}, {62, 0x80C0}};
    u16 checksum = eeprom_.Word(0x3F);
    for (const auto &module : kModules) {
        // Both words are covered by the checksum, so it absorbs each change. Word 62 going from
        // 0x141E to 0x80C0 adds 0x141E - 0x80C0 modulo 0x10000.
        checksum = (u16)(checksum + eeprom_.Word(module.word) - module.pointer);
        eeprom_.SetWord(module.word, module.pointer);
    }
    eeprom_.SetWord(0x3F, checksum);
    KeepBank();
}

} // namespace zkt::sim
