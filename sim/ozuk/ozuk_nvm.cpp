// The simulated 100-gigabit NVM: the built image's layout, module lookup
// and the shadow-RAM checksum.
#include "sim/ozuk/ozuk_nvm.h"

#include <algorithm>

#include <stdio.h>

namespace zkt::sim {

namespace {

struct BuiltModule {
    u16 pointer_word;
    u16 pointer; // bit 15: in 4 KiB sectors
    u16 sectors;
    u8 copy_bit;
};
const BuiltModule kModules[] = {
    {OzukNvm::kNvmModule, 0x8100, 0x40, 0x20},
    {OzukNvm::kOromModule, 0x8200, 0x20, 0x08},
    {OzukNvm::kNetlistModule, 0x8300, 0x10, 0x10},
};
constexpr u32 kAreaWords = 512;

// The preserved-field area of the built image: the MAC-address TLVs, each
// entry's first three words an address (OzukNvm::BuiltAddress).
struct BuiltTlv {
    u16 type;
    u16 entries;
    u16 entry_words;
};
const BuiltTlv kPfaTlvs[] = {{0x10F, 21, 4}, {0x110, 32, 3}, {0x133, 1, 4}, {0x11E, 60, 3}};

} // namespace

void OzukNvm::Ready() const
{
    if (image_.empty())
        Make();
}

void OzukNvm::Make() const
{
    const u8 control_bits = control_bits_;
    image_.assign(kFlashBytes, 0xFF);
    // Recognisable module contents: each byte from its offset.
    for (u32 at = 0x20000; at < kFlashBytes; at++)
        image_[at] = (u8)((at >> 8) ^ (at * 7));
    for (u32 bank = 0; bank < 2; bank++) {
        for (u32 at = 0; at < kBankBytes; at += 2) {
            const u16 word = (u16)(at / 2 * 3 + bank);
            image_[bank * kBankBytes + at] = (u8)word;
            image_[bank * kBankBytes + at + 1] = (u8)(word >> 8);
        }
    }
    // Bank 0 valid (bits 7:6 of the control word's low byte 01), bank 1 not.
    image_[0] = (u8)(0x40 | (control_bits & 0x38));
    image_[1] = 0;
    image_[kBankBytes] = 0x80;
    image_[kBankBytes + 1] = 0;
    OzukNvm *self = const_cast<OzukNvm *>(this);
    self->SetWord(0x2D, 0x8001); // ETrack, low
    self->SetWord(0x2E, 0x5A5A); // ETrack, high
    self->SetWord(0x2F, 0x0400); // the two areas the checksum leaves out
    self->SetWord(0x3E, 0x0800);
    for (const BuiltModule &m : kModules) {
        self->SetWord(m.pointer_word, m.pointer);
        self->SetWord(m.pointer_word + 1u, m.sectors);
    }
    self->SetWord(0x40, kPfaWord);
    u32 at = kPfaWord + 1;
    for (const BuiltTlv &tlv : kPfaTlvs) {
        self->SetWord(at++, tlv.type);
        self->SetWord(at++, (u16)(tlv.entries * tlv.entry_words));
        for (u16 i = 0; i < tlv.entries; i++, at += tlv.entry_words) {
            const std::array<u8, 6> address = BuiltAddress(tlv.type, i);
            for (u32 j = 0; j < 3; j++)
                self->SetWord(at + j, (u16)(address[2 * j] | address[2 * j + 1] << 8));
            for (u32 j = 3; j < tlv.entry_words; j++)
                self->SetWord(at + j, 0);
        }
    }
    // The part-number block: its size in words, then the characters.
    static const char kPartNumber[] = "G12345-000";
    self->SetWord(at++, 0x16);
    self->SetWord(at++, 6);
    self->SetWord(at++, 6);
    for (u32 i = 0; i < 10; i += 2)
        self->SetWord(at++, (u16)(kPartNumber[i] << 8 | kPartNumber[i + 1]));
    self->SetWord(kPfaWord, (u16)(at - kPfaWord));
    for (const auto &[index, value] : built_words_)
        self->SetWord(index, value);
    self->FixChecksum();
    if (built_checksum_bad_)
        self->SetWord(0x3F, (u16)(Word(0x3F) ^ 1));
}

bool OzukNvm::Load(const std::string &path, std::string *error)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "flash-image cannot be read: " + path;
        return false;
    }
    image_.assign(kFlashBytes, 0xFF);
    const size_t got = fread(image_.data(), 1, kFlashBytes, file);
    fclose(file);
    if (got < 2 * kBankBytes) {
        *error = "flash-image holds less than both shadow-RAM banks";
        return false;
    }
    return true;
}

u32 OzukNvm::valid_bank() const
{
    Ready();
    return (image_[0] & 0xC0) == 0x40 ? 0 : kBankBytes;
}

u16 OzukNvm::Word(u32 index) const
{
    Ready();
    const u32 at = valid_bank() + 2 * index;
    return at + 1 < image_.size() ? (u16)(image_[at] | image_[at + 1] << 8) : 0xFFFF;
}

void OzukNvm::SetWord(u32 index, u16 value)
{
    Ready();
    const u32 at = valid_bank() + 2 * index;
    if (at + 1 >= image_.size())
        return;
    image_[at] = (u8)value;
    image_[at + 1] = (u8)(value >> 8);
}

bool OzukNvm::Module(u16 pointer_word, u32 *offset, u32 *size) const
{
    Ready();
    u8 copy_bit = 0;
    for (const BuiltModule &m : kModules) {
        if (m.pointer_word == pointer_word)
            copy_bit = m.copy_bit;
    }
    if (!copy_bit)
        return false;
    const u16 pointer = Word(pointer_word);
    const u32 start = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 4096 : (u32)pointer * 2;
    *size = (u32)Word(pointer_word + 1u) * 4096;
    *offset = start + (image_[valid_bank()] & copy_bit ? *size : 0);
    return (u64)*offset + *size <= image_.size();
}

bool OzukNvm::Place(u16 pointer_word, u32 *offset, u32 *size) const
{
    if (Module(pointer_word, offset, size))
        return true;
    if (pointer_word >= sr_words_ - 1)
        return false;
    const u16 pointer = Word(pointer_word);
    *offset = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 4096 : (u32)pointer * 2;
    *size = (u32)Word(pointer_word + 1u) * 4096;
    return (u64)*offset + *size <= image_.size();
}

bool OzukNvm::Tlv(u16 type, u32 *offset, u32 *size) const
{
    const u32 pointer = Word(0x40), length = Word(pointer);
    for (u32 at = pointer + 1; at + 1 < pointer + length; at += Word(at + 1) + 2u) {
        if (Word(at) == type) {
            *offset = valid_bank() + 2 * (at + 1);
            *size = 2 * (Word(at + 1) + 1u);
            return true;
        }
    }
    return false;
}

bool OzukNvm::LanAddress(u32 index, std::array<u8, 6> *address) const
{
    constexpr u16 kLanTlv = 0x10F;
    constexpr u32 kLanEntryWords = 4;
    if (image_.empty() && built_words_.empty()) {
        for (const BuiltTlv &tlv : kPfaTlvs)
            if (tlv.type == kLanTlv && index < tlv.entries) {
                *address = BuiltAddress(kLanTlv, (u16)index);
                return true;
            }
        return false;
    }
    u32 offset = 0, size = 0;
    if (!Tlv(kLanTlv, &offset, &size) || 2 + 2 * kLanEntryWords * (index + 1) > size)
        return false;
    const u32 at = offset + 2 + 2 * kLanEntryWords * index;
    std::copy(image_.begin() + at, image_.begin() + at + 6, address->begin());
    return true;
}

u16 OzukNvm::Checksum() const
{
    const u32 a = Word(0x2F), b = Word(0x3E);
    u16 sum = 0;
    for (u32 i = 0; i < sr_words_; i++) {
        if (i == 0x3F || (i >= a && i < a + kAreaWords) || (i >= b && i < b + kAreaWords))
            continue;
        sum = (u16)(sum + Word(i));
    }
    return (u16)(kChecksumBase - sum);
}

} // namespace zkt::sim
