// The NVM behind the simulated 100-gigabit firmware: a flash image (a file,
// or a built 16 MiB image) with two 64 KiB shadow-RAM banks of which one is
// valid, the flash modules 7, 13 and 14 located by the valid bank's pointer
// and size words, each in two copies that the control word's bits 3, 4 and
// 5 choose between, ETrack words, a preserved-field area at word 0x200
// (pointer word 0x40) with the MAC-address TLVs 0x10F, 0x110, 0x133 and
// 0x11E and the part-number block 0x16 ("G12345-000"), and a correct
// checksum word. Flash modules other than 7, 13 and 14 are read where their
// pointer word puts them. The shadow
// RAM is the valid bank, as many words as the flash status register's size
// code says. Words can be made read-only.
#ifndef ZKT_SIM_OZUK_NVM_H
#define ZKT_SIM_OZUK_NVM_H

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class OzukNvm {
public:
    static constexpr u32 kFlashBytes = 16u << 20;
    static constexpr u32 kBankBytes = 0x10000;
    static constexpr u16 kChecksumBase = 0xBABA;
    static constexpr u16 kPfaWord = 0x200;
    // Pointer-word indexes (also the module type IDs of the NVM commands).
    static constexpr u16 kNvmModule = 0x42, kOromModule = 0x44, kNetlistModule = 0x46;

    // The built image; the control word's copy bits are `control_bits`. It
    // is made at its first use, so that functions whose NVM nobody reads
    // cost nothing.
    void Build(u8 control_bits = 0)
    {
        control_bits_ = control_bits;
        image_.clear();
    }
    // Words the built image carries besides its own layout (before the
    // checksum is made); set before the image's first use.
    void SetBuiltWords(std::vector<std::pair<u32, u16>> words) { built_words_ = std::move(words); }
    // The built image's checksum word one off what its words call for (a
    // corrupted NVM); set before the image's first use.
    void SetBuiltChecksumBad(bool bad) { built_checksum_bad_ = bad; }
    // An image from a file of up to 16 MiB; false when it cannot be read.
    bool Load(const std::string &path, std::string *error);

    std::vector<u8> &image()
    {
        Ready();
        return image_;
    }
    u32 valid_bank() const; // byte offset of the valid bank
    void SetShadowRamWords(u32 words) { sr_words_ = words; }
    u32 shadow_ram_words() const { return sr_words_; }
    u16 Word(u32 index) const;
    void SetWord(u32 index, u16 value);
    // Byte offset and size of a module by its pointer word, active copy; false
    // for an unknown pointer word or a module beyond the image.
    bool Module(u16 pointer_word, u32 *offset, u32 *size) const;
    // Where a read of any module finds it: the modules above, or where
    // another pointer word and the size word after it put one copy.
    bool Place(u16 pointer_word, u32 *offset, u32 *size) const;
    // Byte offset of a preserved-field TLV's length word and the bytes from
    // there to its end; false when the area has no such TLV.
    bool Tlv(u16 type, u32 *offset, u32 *size) const;
    // Entry `index` of the LAN address TLV 0x10F, the address the firmware
    // gives the port of that number at power-up; false when the image has
    // no such entry. A built image not made yet is not made for it (its
    // entries follow BuiltAddress).
    bool LanAddress(u32 index, std::array<u8, 6> *address) const;
    // The built image's address of a MAC-address TLV's entry:
    // 02:<type's low byte>:00:00:<index>:01.
    static std::array<u8, 6> BuiltAddress(u16 type, u16 index)
    {
        return {0x02, (u8)type, 0x00, 0x00, (u8)index, 0x01};
    }
    // The checksum the shadow RAM's words call for.
    u16 Checksum() const;
    void FixChecksum() { SetWord(0x3F, Checksum()); }
    std::set<u32> read_only_words;

private:
    void Ready() const;
    void Make() const;

    mutable std::vector<u8> image_;
    u8 control_bits_ = 0;
    std::vector<std::pair<u32, u16>> built_words_;
    bool built_checksum_bad_ = false;
    u32 sr_words_ = 8192;
};

} // namespace zkt::sim

#endif
