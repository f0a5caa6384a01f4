// The one-time-programmable memory (oNVM) of the flash-less gigabit parts:
// 64 dwords behind read-only registers, 32 lock bits each guarding two
// dwords, a protection bit, and the programmer that opens with its enable
// value, programs only 0 bits to 1 (never back), keeps locked dwords as they
// are and is busy for a few microseconds of virtual time after each program.
// A flash-less part keeps its NVM here: at reset its shadow RAM (the words
// behind the EEPROM read register) is loaded from the word records, and the
// shadow-RAM write register fills it from software.
//
// Topology settings ("setting <key> <value>") it adds to the gigabit model:
//   nvm            otp: the part is flash-less and keeps its NVM in the OTP
//   otp-image      a file of 256 bytes (the dwords, little-endian) or 288
//                  (and one byte a lock bit); programming is written back
//   otp-protected  yes | no: the protection bit            (default no)
//   eeprom-image   a file of little-endian EEPROM words; writes go back to it
#ifndef ZKT_SIM_GBE_OTP_H
#define ZKT_SIM_GBE_OTP_H

#include <array>
#include <mutex>
#include <string>

#include "sim/blocks/gbe_eeprom.h"

namespace zkt::sim {

class RegisterFile;
class VirtualClock;

class GbeOtp {
public:
    static constexpr u32 kDwords = 64;
    static constexpr u32 kLockBits = 32;
    static constexpr u32 kDwordsPerLock = 2;
    static constexpr u32 kShadowWords = 2048;
    static constexpr u64 kProgramNs = 8000;      // a program's fixed part
    static constexpr u64 kProgramBitNs = 500;   // and each bit it sets

    // The NVM settings of a gigabit model; *handled tells whether the key was
    // one of them.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"otp-image", "otp-protected", "eeprom-image"};
    bool Configure(const std::string &key, const std::string &value, GbeEeprom &shadow, bool *handled,
                   std::string *error);
    // Hooks the OTP's registers into the register file. Without an image file
    // a flash-less part starts with word records of the MAC address and a
    // version record, any other part with a blank OTP.
    void Attach(RegisterFile &registers, VirtualClock *clock, std::recursive_mutex &mutex, GbeEeprom &shadow,
                const u8 mac[6]);
    // Device reset: the programmer closes; a flash-less part's shadow RAM is
    // loaded from the word records.
    void Reset();

    bool flashless() const { return flashless_; }
    u32 Dword(u32 index) const;
    bool Locked(u32 lock) const { return locks_[lock % kLockBits] != 0; }
    // Content as a factory would burn it (no rules, written to the file).
    void Burn(u32 index, u32 value);
    void BurnLock(u32 lock);

    // Knobs for failures.
    void SetProtected(bool on) { protected_ = on; }
    void SetStuckBits(u32 index, u32 mask) { stuck_[index % kDwords] = mask; } // bits that never program
    void SetProgrammerStuck(bool stuck) { programmer_stuck_ = stuck; }        // never ready again

    // What happened, for tests.
    u32 programs() const { return programs_; }     // dword programs that reached the bank
    u32 lock_programs() const { return lock_programs_; }

    // The default content: word records of a MAC address from dword 0 and a
    // version record (version 1.2, image type 3) at dword 61.
    static std::array<u32, kDwords> DefaultContent(const u8 mac[6]);

private:
    bool Enabled() const;
    bool Busy() const;
    void StartBusy(u32 bits);
    void Program(u32 index, u32 before, u32 value);
    void ProgramLock(u32 lock, u32 value);
    void WriteShadow(u32 value);
    void LoadShadow();
    void FillDefault();
    void Save(u32 index);
    void SaveLock(u32 lock);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    GbeEeprom *shadow_ = nullptr;
    bool flashless_ = false;
    bool protected_ = false;
    bool programmer_stuck_ = false;
    bool loaded_from_file_ = false;
    u64 busy_until_ns_ = 0;
    u8 mac_[6] = {};
    std::array<u32, kDwords> dwords_{};
    std::array<u8, kLockBits> locks_{};
    std::array<u32, kDwords> stuck_{};
    ImageFile file_;
    u32 programs_ = 0;
    u32 lock_programs_ = 0;
};

} // namespace zkt::sim

#endif
