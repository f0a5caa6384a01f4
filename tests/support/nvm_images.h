// Gigabit NVM images (1024 little-endian words) the fault matrices arm with
// an eeprom-image setting, each written beside the run's topology: a blank
// one, a blank one with the checksum fix-up bits set, one whose port
// sections' checksums hold but that carries no signature, and one with its
// signature whose first checksum word is off by one; and two OTP images
// (256 bytes of records) of the JQ40's built-in port, its lock word set or
// clear, with the ONVM configuration of the first.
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

// An OTP word record (type 1, the reset kind in bits 5:3, the word in bits
// 15:9, its value in the high half), little-endian.
inline void PutOtpWordRecord(std::string &bytes, unsigned word, unsigned value, unsigned reset = 3)
{
    const unsigned dword = 1 | reset << 3 | word << 9 | value << 16;
    for (int i = 0; i < 4; i++)
        bytes.push_back((char)((dword >> (8 * i)) & 0xFF));
}

// The port's address words (02:5A:1E:00:21:00) and the lock word 0x0A,
// whose bit 15 protects the OTP, then unprogrammed dwords to 256 bytes: 16
// bytes programmed.
inline std::string OtpImage(bool locked)
{
    std::string bytes;
    PutOtpWordRecord(bytes, 0, 0x5A02);
    PutOtpWordRecord(bytes, 1, 0x001E);
    PutOtpWordRecord(bytes, 2, 0x0021);
    PutOtpWordRecord(bytes, 0x0A, locked ? 0x8123 : 0x0123, 0);
    bytes.resize(256, '\0');
    return bytes;
}

// Writes the images into `dir`: blank.eeprom (zero words, no checksum
// holds), fixed-up-blank.eeprom (the same with the checksum fix-up bits set,
// word 0x03 bit 0 and word 0x19 bit 6: the chipset LAN's open writes the
// checksum anew of an NVM without them, so only this one keeps its wrong
// checksum there), unsigned.eeprom (SummedBlankNvm) and bad-checksum.eeprom
// (BadChecksumNvm), locked.otp and unlocked.otp (OtpImage), and locked.conf,
// the ONVM configuration file that asks for what locked.otp holds (its MAC
// words are the port's own and never compared). A setting names one with
// "{dir}/NAME"; the tool, run in `dir`, finds the file by its name.
inline void WriteNvmImages(const std::string &dir)
{
    std::string blank(2 * kNvmImageWords, '\0');
    std::ofstream(dir + "/blank.eeprom", std::ios::binary) << blank;
    PutNvmWord(blank, 0x03, 0x0001);
    PutNvmWord(blank, 0x19, 0x0040);
    std::ofstream(dir + "/fixed-up-blank.eeprom", std::ios::binary) << blank;
    std::ofstream(dir + "/unsigned.eeprom", std::ios::binary) << SummedBlankNvm();
    std::ofstream(dir + "/bad-checksum.eeprom", std::ios::binary) << BadChecksumNvm();
    std::ofstream(dir + "/locked.otp", std::ios::binary) << OtpImage(true);
    std::ofstream(dir + "/unlocked.otp", std::ios::binary) << OtpImage(false);
    std::ofstream(dir + "/locked.conf") << "WALD 0x0A=0x8123 LPG_RST\n";
}

} // namespace zkt::test

#endif
