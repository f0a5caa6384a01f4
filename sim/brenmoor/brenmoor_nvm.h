// The NVM of the simulated 40-gigabit function: a flash image of 16-bit
// words whose first words are the shadow RAM, either read from a file or
// generated (valid control word, PBA block, boot configuration with the OEM
// version, version and EETRACK words, two 512-word module windows that
// overlap, protected blocks, the port-count module at pointer word 0x48, the
// auto-load modules at 0x3B and 0x3C, and the checksum word making the
// shadow RAM add up to 0xBABA).
#ifndef ZKT_SIM_BRENMOOR_NVM_H
#define ZKT_SIM_BRENMOOR_NVM_H

#include <set>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

struct BrenmoorNvm {
    static constexpr u32 kFlashWords = 0x10000; // 128 KiB of flash
    static constexpr u16 kChecksumWord = 0x3F;
    static constexpr u16 kVpdPointerWord = 0x2F;
    static constexpr u16 kAltPointerWord = 0x3E;
    static constexpr u16 kPbaPointer = 0x0100;
    static constexpr u16 kBootConfigPointer = 0x0120;
    static constexpr u16 kPortModulePointerWord = 0x48;
    static constexpr u16 kPortModule = 0x0700;
    // The EMP image's pointer (word 11): 4 KiB sector 12, byte 0xC000.
    static constexpr u16 kEmpModulePointer = 0x800C;

    std::vector<u16> words = std::vector<u16>(kFlashWords, 0xFFFF);
    // Flash words the firmware keeps as they are (an update touching one is refused).
    std::set<u32> read_only;
    bool TouchesReadOnly(u32 start_byte, u32 length) const
    {
        for (u32 word : read_only)
            if (word * 2 + 1 >= start_byte && word * 2 < start_byte + length)
                return true;
        return false;
    }

    // The generated image for a shadow RAM of the given size in words.
    static std::vector<u16> DefaultImage(u32 sr_words);
    // The checksum the shadow RAM's first sr_words need in word 0x3F.
    static u16 Checksum(const std::vector<u16> &image, u32 sr_words);
    static void FixChecksum(std::vector<u16> &image, u32 sr_words);
    // The largest flash the model holds.
    static constexpr u32 kMaxFlashWords = 0x400000; // 8 MiB
    // A little-endian file of words (at most the flash's size); false with the reason.
    bool Load(const std::string &path, std::string *error);
};

} // namespace zkt::sim

#endif
