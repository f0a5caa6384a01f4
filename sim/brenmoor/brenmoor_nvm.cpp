// The simulated 40-gigabit NVM image: generation, checksum and loading.
#include "sim/brenmoor/brenmoor_nvm.h"

#include "sim/brenmoor/brenmoor_autoload.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zkt::sim {

u16 BrenmoorNvm::Checksum(const std::vector<u16> &image, u32 sr_words)
{
    const u32 vpd = image[kVpdPointerWord];
    const u32 alt = image[kAltPointerWord];
    u16 sum = 0;
    for (u32 i = 0; i < sr_words && i < image.size(); i++) {
        if (i == kChecksumWord || (i >= vpd && i < vpd + 512) || (i >= alt && i < alt + 512))
            continue;
        sum = (u16)(sum + image[i]);
    }
    return (u16)(0xBABA - sum);
}

void BrenmoorNvm::FixChecksum(std::vector<u16> &image, u32 sr_words)
{
    image[kChecksumWord] = Checksum(image, sr_words);
}

std::vector<u16> BrenmoorNvm::DefaultImage(u32 sr_words)
{
    std::vector<u16> image(kFlashWords, 0xFFFF);
    for (u32 i = 0; i < sr_words; i++)
        image[i] = (u16)(i * 0x9E37u ^ 0x5A5Au);
    image[0x00] = 0x0040; // control word: a valid bank
    const char pba[] = "BM4E00-001";
    image[0x15] = 0xFAFA;
    image[0x16] = kPbaPointer;
    image[kPbaPointer] = 6; // size word and five words of text
    for (u32 i = 0; i < 5; i++)
        image[kPbaPointer + 1 + i] = (u16)(pba[2 * i] << 8 | pba[2 * i + 1]);
    image[0x17] = kBootConfigPointer;
    image[kBootConfigPointer + 1] = 0x130; // section size in bytes
    image[kBootConfigPointer + 0x83] = 0x0001;
    image[kBootConfigPointer + 0x84] = 0x0203;
    image[0x18] = 0x0640;
    image[0x0B] = kEmpModulePointer; // its version word follows the firmware's
    image[0x2D] = 0x1234;
    image[0x2E] = 0x8000;
    // Two module windows left out of the checksum; the second overlaps the
    // first. Small shadow RAMs keep both pointers inside them.
    image[kVpdPointerWord] = (u16)(sr_words >= 2048 ? 0x0200 : 0x0080);
    image[kAltPointerWord] = (u16)(sr_words >= 2048 ? 0x0300 : 0x0100);
    image[0x30] = sr_words >= 2048 ? 0x0600 : 0xFFFF;
    image[0x31] = 0xFFFF;
    image[0x33] = 0x0001;
    image[0x37] = sr_words >= 2048 ? 0x0610 : 0xFFFF;
    if (sr_words >= 2048) {
        image[0x0600] = 3;
        image[0x0610] = 1;
        image[kPortModulePointerWord] = kPortModule;
        image[kPortModule] = 0; // no inner offset
        image[kPortModule + 43] = 0x0000; // byte 86: bit 15 clear
    } else {
        image[kPortModulePointerWord] = 0xFFFF;
    }
    brenmoor_autoload::AddDefaultModules(image, sr_words);
    FixChecksum(image, sr_words);
    return image;
}

bool BrenmoorNvm::Load(const std::string &path, std::string *error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error)
            *error = "cannot read NVM image " + path;
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty() || bytes.size() % 2 || bytes.size() > kMaxFlashWords * 2) {
        if (error)
            *error = "NVM image " + path + " must hold 1 to 4194304 words";
        return false;
    }
    words.assign(std::max<size_t>(std::max<size_t>(words.size(), kFlashWords), bytes.size() / 2), 0xFFFF);
    for (size_t i = 0; i < bytes.size() / 2; i++)
        words[i] = (u16)((u8)bytes[2 * i] | (u8)bytes[2 * i + 1] << 8);
    return true;
}

} // namespace zkt::sim
