// Gigabit NVM images (1024 little-endian words) the fault matrices arm with
// an eeprom-image setting, each written beside the run's topology: a blank
// one, a blank one with the checksum fix-up bits set, one whose port
// sections' checksums hold but that carries no signature, and one with its
// signature whose first checksum word is off by one.
#ifndef ZKT_TESTS_SUPPORT_NVM_IMAGES_H
#define ZKT_TESTS_SUPPORT_NVM_IMAGES_H

#include <fstream>
#include <string>

namespace zkt::test {

inline constexpr unsigned kNvmImageWords = 1024;

inline void PutNvmWord(std::string &bytes, unsigned word, unsigned value)
{
    bytes[2 * word] = (char)(value & 0xFF);
    bytes[2 * word + 1] = (char)((value >> 8) & 0xFF);
}

// Zero words with each 64-word port section (at 0, 0x80, 0xC0 and 0x100)
// adding up to 0xBABA.
inline std::string SummedBlankNvm()
{
    std::string bytes(2 * kNvmImageWords, '\0');
    for (unsigned start : {0x000u, 0x080u, 0x0C0u, 0x100u})
        PutNvmWord(bytes, start + 0x3F, 0xBABA);
    return bytes;
}

// The signature (word 0x12 bits 15:14 01, counted in the first section's
// sum) with every section holding except the first, whose checksum word is
// one more than it should be.
inline std::string BadChecksumNvm()
{
    std::string bytes = SummedBlankNvm();
    PutNvmWord(bytes, 0x12, 0x4000);
    PutNvmWord(bytes, 0x3F, 0xBABA - 0x4000 + 1);
    return bytes;
}

// Writes the images into `dir`: blank.eeprom (zero words, no checksum
// holds), fixed-up-blank.eeprom (the same with the checksum fix-up bits set,
// word 0x03 bit 0 and word 0x19 bit 6: the chipset LAN's open writes the
// checksum anew of an NVM without them, so only this one keeps its wrong
// checksum there), unsigned.eeprom (SummedBlankNvm) and bad-checksum.eeprom
// (BadChecksumNvm). A setting names one with "{dir}/NAME".
inline void WriteNvmImages(const std::string &dir)
{
    std::string blank(2 * kNvmImageWords, '\0');
    std::ofstream(dir + "/blank.eeprom", std::ios::binary) << blank;
    PutNvmWord(blank, 0x03, 0x0001);
    PutNvmWord(blank, 0x19, 0x0040);
    std::ofstream(dir + "/fixed-up-blank.eeprom", std::ios::binary) << blank;
    std::ofstream(dir + "/unsigned.eeprom", std::ios::binary) << SummedBlankNvm();
    std::ofstream(dir + "/bad-checksum.eeprom", std::ios::binary) << BadChecksumNvm();
}

} // namespace zkt::test

#endif
