// The oNVM bank of the flash-less gigabit parts, its programmer and the
// shadow RAM a flash-less part loads from it.
#include "sim/gigabit/gbe_otp.h"

#include <bit>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"
#include "zel/adapters/module0/shared/tavo_onvm.h"

namespace zkt::sim {

namespace {

// Models memory whose bits software can set but not clear. The content lives in dwords_ and
// locks_, is mirrored in the register file for reading, and is written back to the image file as
// it changes. Attach installs the hooks that route register writes to Program, ProgramLock and
// WriteShadow, and the clock decides when the programmer is ready again. Reset copies the bank
// into the registers first and then lets a flash-less part rebuild its shadow words from them.
constexpr u32 kImageBytes = GbeOtp::kDwords * 4;
constexpr u32 kImageWithLocks = kImageBytes + GbeOtp::kLockBits;
constexpr u32 kVersionRecord = 61;


} // namespace

std::array<u32, GbeOtp::kDwords> GbeOtp::DefaultContent(const u8 mac[6])
{
    // Each record packs two address bytes, the lower-numbered one in the low half: a MAC starting
    // 02:11 gives the value 0x1102 for word 0. Dwords without a record stay zero.
    std::array<u32, kDwords> content{};
    for (u32 word = 0; word < 3; word++) {
        const u32 value = (u32)mac[2 * word] | (u32)mac[2 * word + 1] << 8;
        content[word] = TAVO_ONVM_WORD | word << TAVO_ONVM_WORD_ADDRESS_SHIFT | value << TAVO_ONVM_WORD_VALUE_SHIFT;
    }
    content[kVersionRecord] = 0x12u << 3 | 3u << 23; // version 1.2, image type 3
    return content;
}

bool GbeOtp::Configure(const std::string &key, const std::string &value, GbeEeprom &shadow, bool *handled,
                       std::string *error)
{
    *handled = true;
    if (key == "nvm") {
        if (value != "otp") {
            flashless_ = false;
            *handled = false; // a serial part: the model's own setting
            return true;
        }
        flashless_ = true;
        shadow.Configure(GbeEeprom::Kind::Spi, 16, kShadowWords, 32);
        if (registers_)
            FillDefault(); // made flash-less after attaching
        return true;
    }
    if (key == "otp-image") {
        std::vector<u8> bytes;
        if (!file_.Open(value, &bytes, error))
            return false;
        if (bytes.size() != kImageBytes && bytes.size() != kImageWithLocks)
            return RefuseSetting(error, "otp-image \"" + value + "\" must be 256 bytes, or 288 with the lock bits");
        // Only the arrays change here; the registers take the new dwords at the next Attach or
        // Reset.
        for (u32 i = 0; i < kDwords; i++)
            dwords_[i] = (u32)bytes[4 * i] | (u32)bytes[4 * i + 1] << 8 | (u32)bytes[4 * i + 2] << 16 |
                         (u32)bytes[4 * i + 3] << 24;
        // The size test comes first, so a 256-byte image is not read past its end and clears every
        // lock.
        for (u32 k = 0; k < kLockBits; k++)
            locks_[k] = bytes.size() == kImageWithLocks && bytes[kImageBytes + k] != 0;
        loaded_from_file_ = true;
        return true;
    }
    if (key == "otp-protected") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "otp-protected must be yes or no");
        protected_ = value == "yes";
        return true;
    }
    if (key == "eeprom-image")
        return shadow.UseImageFile(value, error);
    *handled = false;
    return true;
}

void GbeOtp::Attach(RegisterFile &registers, VirtualClock *clock, std::recursive_mutex &mutex, GbeEeprom &shadow,
                    const u8 mac[6])
{
    // The pointers are set before FillDefault, which pokes registers_. The hooks below capture
    // this and the mutex pointer, so both must outlive the hooks.
    registers_ = &registers;
    clock_ = clock;
    shadow_ = &shadow;
    for (u32 i = 0; i < 6; i++)
        mac_[i] = mac[i];
    if (flashless_)
        FillDefault();
    std::recursive_mutex *lock = &mutex;
    for (u32 i = 0; i < kDwords; i++) {
        const u32 offset = TAVO_ONVM + 4 * i;
        // The registers hold the bank; a write reaches the programmer, which
        // decides what the register keeps.
        registers.Define({.offset = offset}, nullptr);
        // Also needed for a part that is not flash-less: its dwords may come from an image, and
        // FillDefault was not called for it.
        registers.Poke(offset, dwords_[i]);
        registers.OnWrite(offset, [this, lock, i](u64, u32 before, u32 after) {
            std::lock_guard<std::recursive_mutex> guard(*lock);
            Program(i, before, after);
        });
    }
    for (u32 k = 0; k < kLockBits; k++) {
        const u32 offset = TAVO_OTP_LOCK + 4 * k;
        registers.OnRead(offset, [this, lock, k](u64, u32) {
            std::lock_guard<std::recursive_mutex> guard(*lock);
            return (u32)locks_[k];
        });
        registers.OnWrite(offset, [this, lock, k](u64, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> guard(*lock);
            ProgramLock(k, after);
        });
    }
    registers.Define({.offset = TAVO_OTP_PROTECT, .write_mask = 0}, nullptr);
    registers.OnRead(TAVO_OTP_PROTECT, [this, lock](u64, u32) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        return protected_ ? TAVO_OTP_PROTECT_ON : 0u;
    });
    registers.OnRead(TAVO_OTP_CONTROL, [this, lock](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        // The ready field is worked out at each read, so it turns ready by itself once the clock
        // reaches busy_until_ns_.
        const bool busy = programmer_stuck_ || Busy();
        return (stored & ~TAVO_OTP_READY_MASK) | (busy ? 0x4u : TAVO_OTP_READY);
    });
    registers.OnWrite(TAVO_SHADOW_RAM_WRITE, [this, lock](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        WriteShadow(after);
    });
}

// A flash-less part without an image file carries its MAC address and a
// version in its OTP; other parts have a blank one.
void GbeOtp::FillDefault()
{
    if (loaded_from_file_)
        return;
    const std::array<u32, kDwords> content = DefaultContent(mac_);
    for (u32 i = 0; i < kDwords; i++) {
        dwords_[i] = content[i];
        if (registers_)
            registers_->Poke(TAVO_ONVM + 4 * i, content[i]);
    }
}

void GbeOtp::Reset()
{
    busy_until_ns_ = 0;
    // LoadShadow reads through Dword, which peeks the registers, so the bank has to be copied back
    // before it runs.
    for (u32 i = 0; registers_ && i < kDwords; i++)
        registers_->Poke(TAVO_ONVM + 4 * i, dwords_[i]);
    if (flashless_)
        LoadShadow();
}

u32 GbeOtp::Dword(u32 index) const
{
    index %= kDwords;
    return registers_ ? registers_->Peek(TAVO_ONVM + 4 * index) : dwords_[index];
}

// Skips the enable, busy, lock, protection and stuck-bit checks of Program, can also clear bits,
// and leaves programs_ and the busy time alone.
void GbeOtp::Burn(u32 index, u32 value)
{
    index %= kDwords;
    dwords_[index] = value;
    if (registers_)
        registers_->Poke(TAVO_ONVM + 4 * index, value);
    Save(index);
}

void GbeOtp::BurnLock(u32 lock)
{
    locks_[lock % kLockBits] = 1;
    SaveLock(lock % kLockBits);
}

bool GbeOtp::Enabled() const
{
    // The whole register must equal the enable value; one extra bit set keeps the programmer
    // closed.
    return registers_ && registers_->Peek(TAVO_OTP_CONTROL) == TAVO_OTP_PROGRAM_ENABLE;
}

bool GbeOtp::Busy() const
{
    return clock_ && clock_->Peek() < busy_until_ns_;
}

void GbeOtp::StartBusy(u32 bits)
{
    // Three bits take 8000 + 3 * 500 = 9500 ns. Without a clock the time is stored, but Busy never
    // reports it.
    busy_until_ns_ = (clock_ ? clock_->Peek() : 0) + kProgramNs + kProgramBitNs * bits;
}

void GbeOtp::Program(u32 index, u32 before, u32 value)
{
    const u32 offset = TAVO_ONVM + 4 * index;
    registers_->Poke(offset, before); // a plain write changes nothing
    // Each lock guards a pair of dwords: index 7 gives 7 / 2 = lock 3, shared with index 6. A
    // refused write starts no busy time.
    if (!Enabled() || Busy() || programmer_stuck_ || protected_ || Locked(index / kDwordsPerLock))
        return;
    // Only 0 bits can be programmed to 1; a programmed bit stays.
    const u32 bits = value & ~before & ~stuck_[index];
    // With before 0x0F and value 0x35 the new bits are 0x30: two bits, 9000 ns, and the dword
    // becomes 0x3F. A write that adds no bit still costs the fixed 8000 ns, so this precedes the
    // return below.
    StartBusy((u32)std::popcount(bits));
    if (!bits)
        return;
    dwords_[index] = before | bits;
    registers_->Poke(offset, dwords_[index]);
    programs_++;
    Save(index);
}

void GbeOtp::ProgramLock(u32 lock, u32 value)
{
    if (!(value & 1) || !Enabled() || Busy() || programmer_stuck_ || protected_)
        return;
    // Programming a lock that is already set keeps the programmer busy for 8500 ns too, but is
    // neither counted nor saved again.
    StartBusy(1);
    if (locks_[lock])
        return;
    locks_[lock] = 1;
    lock_programs_++;
    SaveLock(lock);
}

void GbeOtp::WriteShadow(u32 value)
{
    if (!(value & TAVO_SHADOW_RAM_START) || !flashless_ || !shadow_)
        return; // no shadow RAM behind the register: the done bit never comes
    // Bits 15-2 hold the word index and bits 31-16 the data: 0x12340014 plus the start bit writes
    // 0x1234 to word 5. An index of 2048 or more stores nothing, yet the done bit is still set.
    const u32 word = (value >> 2) & 0x3FFF;
    if (word < kShadowWords)
        shadow_->SetWord(word, (u16)(value >> 16));
    registers_->Poke(TAVO_SHADOW_RAM_WRITE, (value & ~TAVO_SHADOW_RAM_START) | TAVO_SHADOW_RAM_DONE);
}

// The hardware's autoload: the word records of the record chain.
void GbeOtp::LoadShadow()
{
    if (!shadow_)
        return;
    // Words without a record read as 0xFFFF. If two records name the same word, the one further
    // along the chain wins.
    std::vector<u16> words(kShadowWords, 0xFFFF);
    for (u32 i = 0; i < kDwords;) {
        const u32 dword = Dword(i);
        const u32 type = dword & TAVO_ONVM_TYPE_MASK;
        if (type == TAVO_ONVM_END)
            break;
        if (type == TAVO_ONVM_WORD)
            words[(dword >> TAVO_ONVM_WORD_ADDRESS_SHIFT) & TAVO_ONVM_WORD_ADDRESS_MASK] =
                (u16)(dword >> TAVO_ONVM_WORD_VALUE_SHIFT);
        // The extra dwords of the longer records are payload and must be skipped, or their bits
        // would be taken for record types.
        i += type == TAVO_ONVM_CSR ? 2 : type == TAVO_ONVM_RSA_KEY ? 9 : 1;
    }
    shadow_->SetImage(words);
}

void GbeOtp::Save(u32 index)
{
    const u32 value = dwords_[index];
    // Low byte first, the order in which Configure puts the dwords of an image together.
    const u8 bytes[4] = {(u8)value, (u8)(value >> 8), (u8)(value >> 16), (u8)(value >> 24)};
    file_.Store(4ull * index, bytes, 4);
}

void GbeOtp::SaveLock(u32 lock)
{
    const u8 byte = 1;
    file_.Store(kImageBytes + lock, &byte, 1);
}

} // namespace zkt::sim
